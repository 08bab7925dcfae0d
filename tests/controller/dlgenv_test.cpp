#include "dlgenv.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "dlgenv_modal.h"
#include "font_chooser.h"
#include "ini_file.h"
#include "settings.h"

namespace zentaline::controller {
namespace {

using test::OnModal;

class FakeWatcher : public WatcherControl {
 public:
  void DisableWatcher() override { calls.push_back("disable"); }
  void TakeCurrentStampAsSeen() override { calls.push_back("stamp"); }
  void EnableWatcher() override { calls.push_back("enable"); }
  void Broadcast(ControlCode code) override { calls.push_back("broadcast " + std::to_string(code)); }

  std::vector<std::string> calls;
};

const std::vector<std::string> kApplyCalls{"disable", "broadcast 0", "stamp", "enable"};

// What the dialog shows, in comparable form.
struct Shown {
  std::string caption;
  std::string backColor;  // "#rrggbb"
  std::string fontName;
  std::string fontSize;
  std::string fontColor;
  bool transparent = false;
  bool stayOnTop = false;

  bool operator==(const Shown&) const = default;
};

void PrintTo(const Shown& s, std::ostream* os) {
  *os << "{" << s.caption << ", back " << s.backColor << ", " << s.fontName << " " << s.fontSize
      << " " << s.fontColor << ", transparent " << s.transparent << ", on top " << s.stayOnTop
      << "}";
}

const Shown kDefaults{"ウィンドウ(0)の設定", "#ffffff", "ＭＳ Ｐゴシック", "12", "#000000",
                      false, false};

class dlgenv : public ::testing::Test {
 protected:
  ~dlgenv() override { delete dialog.data(); }

  void Write(const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }
  std::string Bytes() const {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
  }

  // The tray menu entry of window n.
  void Open(int n) { OpenSettingsDialog(dialog, n, ini, watcher); }

  // The menu entry chosen from the event loop, as the tray chooses it; returns the texts
  // of the error boxes it showed, in order, each confirmed as it came.
  std::vector<std::string> OpenThroughErrorBoxes(int n) {
    std::vector<std::string> texts;
    bool opened = false;
    QTimer boxes;
    QObject::connect(&boxes, &QTimer::timeout, [&] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        texts.push_back(box->text().toStdString());
        box->accept();
      }
    });
    boxes.start(5);
    QTimer::singleShot(0, [&] {
      Open(n);
      opened = true;
    });
    while (!opened) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    return texts;
  }

  template <class T>
  T* Control(const char* name) const {
    T* control = dialog->findChild<T*>(name);
    EXPECT_NE(control, nullptr) << name;
    return control;
  }

  Shown Now() const {
    return {dialog->windowTitle().toStdString(),
            Control<ColorReview>("PN_BackColorReview")->Color().name().toStdString(),
            Control<QLineEdit>("ED_FontName")->text().toStdString(),
            Control<QLineEdit>("ED_FontSize")->text().toStdString(),
            Control<ColorReview>("PN_FontColorReview")->Color().name().toStdString(),
            Control<QCheckBox>("CK_TransParent")->isChecked(),
            Control<QCheckBox>("CK_StayOnTop")->isChecked()};
  }

  // The font the font chooser opens on (it is cancelled).
  FontSpec ChooserFont() {
    FontSpec font;
    OnModal<FontChooser> chooser([&](FontChooser* c) {
      font = c->Chosen();
      c->reject();
    });
    Control<QPushButton>("BT_FontChange")->click();
    return font;
  }

  // Lets a dialog that closed free itself.
  static void Settle() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
  }

  QTemporaryDir dir;
  std::string path = dir.filePath("zentaline.ini").toStdString();
  IniFile ini{path};
  FakeWatcher watcher;
  QPointer<TFM_DlgEnv> dialog;
};

TEST_F(dlgenv, loading_a_section_fills_every_control) {
  struct Case {
    const char* name;
    std::string file;
    Shown shown;
    std::uint8_t style;
  };
  const Case cases[] = {
      {"example section",
       "[WINDOW0]\nbackcolor=00FF8000\nfontname=IPAGothic\nfontstylebold=1\n"
       "fontstyleitalic=0\nfontstyleunderline=1\nfontstylestrikeout=0\nfontsize=20\n"
       "fontcolor=000000ff\ntransparent=1\nstayontop=5\nscrolldir=2\n",
       // Stay-on-top takes any non-zero value.
       {"ウィンドウ(0)の設定", "#0080ff", "IPAGothic", "20", "#ff0000", true, true},
       kFontBold | kFontUnderline},
      {"missing section", "[WINDOW1]\nbackcolor=00000000\n", kDefaults, 0},
      {"face stored in Shift_JIS", "[window0]\nFontName=\x82\x6c\x82\x72\nFONTSTYLESTRIKEOUT=1\n",
       {"ウィンドウ(0)の設定", "#ffffff", "ＭＳ", "12", "#000000", false, false},
       kFontStrikeout},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Write(c.file);
    Open(0);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(Now(), c.shown);
    EXPECT_EQ(ChooserFont().style, c.style);
    delete dialog.data();
  }
}

TEST_F(dlgenv, apply_writes_the_keys_the_user_changed) {
  Write("; edited by hand\n[SYSTEM]\nchildcount=2\n[WINDOW0]\nscrolldir=2\nfontstylebold=0\n"
        "[WINDOW1]\nfontsize=30\n");
  Open(0);
  {
    OnModal<FontChooser> chooser([](FontChooser* c) {
      c->findChild<QListWidget*>("styleList")->setCurrentRow(2);  // 太字
      c->accept();
    });
    Control<QPushButton>("BT_FontChange")->click();
  }
  Control<QCheckBox>("CK_StayOnTop")->setChecked(true);
  Control<QPushButton>("BT_Save")->click();

  EXPECT_EQ(Bytes(),
            "; edited by hand\n[SYSTEM]\nchildcount=2\n[WINDOW0]\nscrolldir=2\nfontstylebold=1\n"
            "stayontop=1\n[WINDOW1]\nfontsize=30\n");
  EXPECT_EQ(watcher.calls, kApplyCalls);
  EXPECT_TRUE(dialog->isVisible());

  // What the apply wrote is what the dialog now starts from: unticked again, only that
  // key changes.
  Control<QCheckBox>("CK_StayOnTop")->setChecked(false);
  Control<QPushButton>("BT_Save")->click();
  EXPECT_EQ(ini.ReadString("WINDOW0", "stayontop", ""), "0");
  EXPECT_EQ(ini.ReadString("WINDOW0", "fontstylebold", ""), "1");
}

TEST_F(dlgenv, an_untouched_dialog_and_font_chooser_write_nothing) {
  // A colour's high byte, a Shift_JIS face, a style value and a transparency outside
  // their ranges (told in a box), which a rewrite would all change.
  const std::string before =
      "[WINDOW0]\nbackcolor=ff123456\nfontname=\x82\x6c\x82\x72\nfontstyleitalic=7\n"
      "fontsize=11\nfontcolor=01000000\ntransparent=3\n";
  Write(before);
  EXPECT_EQ(OpenThroughErrorBoxes(0).size(), 1u);
  // Confirming the font chooser without a change changes nothing either.
  OnModal<FontChooser> chooser([&](FontChooser* c) { c->accept(); });
  Control<QPushButton>("BT_FontChange")->click();
  Control<QPushButton>("BT_Ok")->click();
  Settle();

  EXPECT_EQ(dialog, nullptr);
  EXPECT_EQ(Bytes(), before);
  EXPECT_EQ(watcher.calls, kApplyCalls);
}

TEST_F(dlgenv, a_chosen_face_is_written_in_the_encoding_the_file_already_uses) {
  struct Case {
    const char* name;
    std::string before;  // the file; empty: none
    const char* face;    // chosen in the font chooser
    std::string after;   // [WINDOW0]'s fontname line as written
  };
  const std::string sjisComment = "; \x93\xfa\x96\x7b\x8c\xea\n";  // "日本語" in Shift_JIS
  const Case cases[] = {
      {"Shift_JIS file", sjisComment + "[WINDOW0]\nfontname=IPAGothic\n", "ＭＳ 明朝",
       "fontname=\x82\x6c\x82\x72 \x96\xbe\x92\xa9\n"},
      {"UTF-8 file", "; 日本語\n[WINDOW0]\nfontname=IPAGothic\n", "ＭＳ 明朝",
       "fontname=ＭＳ 明朝\n"},
      {"ASCII file", "[WINDOW0]\nfontname=IPAGothic\n", "ＭＳ 明朝", "fontname=ＭＳ 明朝\n"},
      {"new file", "", "ＭＳ 明朝", "fontname=ＭＳ 明朝\n"},
      // Bytes that are neither UTF-8 nor Shift_JIS throughout say nothing about the file.
      {"file in neither", "; \xff\xfe\n[WINDOW0]\nfontname=IPAGothic\n", "ＭＳ 明朝",
       "fontname=ＭＳ 明朝\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(path);
    if (!c.before.empty()) Write(c.before);
    Open(0);
    {
      OnModal<FontChooser> chooser([&](FontChooser* f) {
        f->findChild<QLineEdit*>("faceEdit")->setText(QString::fromUtf8(c.face));
        f->accept();
      });
      Control<QPushButton>("BT_FontChange")->click();
    }
    Control<QPushButton>("BT_Save")->click();
    const std::string bytes = Bytes();
    EXPECT_NE(bytes.find(c.after), std::string::npos) << bytes;
    // What the user did not change stays as it was.
    const std::size_t kept = c.before.find("fontname=");
    if (!c.before.empty()) {
      EXPECT_EQ(bytes.substr(0, kept), c.before.substr(0, kept));
    }
    EXPECT_EQ(Control<QLineEdit>("ED_FontName")->text().toStdString(), c.face);
    delete dialog.data();
  }
}

TEST_F(dlgenv, cancelled_font_chooser_changes_nothing) {
  Write("[WINDOW0]\nfontname=IPAMincho\nfontsize=14\nfontcolor=00FF0000\nfontstyleitalic=1\n");
  Open(0);
  const Shown before = Now();
  {
    OnModal<FontChooser> chooser([](FontChooser* c) {
      c->findChild<QLineEdit*>("faceEdit")->setText("IPAGothic");
      c->findChild<QLineEdit*>("sizeEdit")->setText("40");
      c->findChild<QListWidget*>("styleList")->setCurrentRow(2);
      c->reject();
    });
    Control<QPushButton>("BT_FontChange")->click();
  }
  EXPECT_EQ(Now(), before);
  EXPECT_EQ(ChooserFont(), (FontSpec{"IPAMincho", 14, 0x00FF0000, kFontItalic}));
}

TEST_F(dlgenv, colour_chooser_opens_at_the_colour_shown) {
  Write("[WINDOW0]\nbackcolor=00FF0000\n[WINDOW1]\nbackcolor=0100FF00\n");
  const auto choose = [&](const QColor& pick) {
    QColor opened;
    OnModal<QColorDialog> chooser([&](QColorDialog* c) {
      opened = c->currentColor();
      if (pick.isValid()) {
        c->setCurrentColor(pick);
        c->accept();
      } else {
        c->reject();
      }
    });
    Control<QPushButton>("BT_BackColorChange")->click();
    return opened.name().toStdString();
  };

  Open(0);
  EXPECT_EQ(choose(QColor(0x12, 0x34, 0x56)), "#0000ff");
  EXPECT_EQ(Now().backColor, "#123456");
  EXPECT_EQ(choose(QColor()), "#123456");  // cancelled: nothing changes
  EXPECT_EQ(Now().backColor, "#123456");
  Control<QPushButton>("BT_Save")->click();
  EXPECT_EQ(ini.ReadString("WINDOW0", "backcolor", ""), "00563412");

  // Reloading for another window opens at that window's colour; confirming it unchanged
  // keeps the value as the file has it, high byte and all.
  Open(1);
  EXPECT_EQ(Now().backColor, "#00ff00");
  EXPECT_EQ(choose(QColor(0x00, 0xff, 0x00)), "#00ff00");
  Control<QPushButton>("BT_Save")->click();
  EXPECT_EQ(ini.ReadString("WINDOW1", "backcolor", ""), "0100FF00");
}

TEST_F(dlgenv, closing_without_apply_writes_nothing) {
  struct Case {
    const char* name;
    std::function<void(TFM_DlgEnv&)> close;
  };
  const Case cases[] = {
      {"キャンセル", [](TFM_DlgEnv& d) { d.findChild<QPushButton*>("BT_Cancel")->click(); }},
      {"Esc",
       [](TFM_DlgEnv& d) {
         QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
         QCoreApplication::sendEvent(&d, &esc);
       }},
      {"window frame", [](TFM_DlgEnv& d) { d.close(); }},
  };
  const std::string before = "[WINDOW0]\r\nfontsize=9\r\nbackcolor=00ffffff\r\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Write(before);
    Open(0);
    {
      OnModal<FontChooser> chooser([](FontChooser* f) {
        f->findChild<QLineEdit*>("sizeEdit")->setText("30");
        f->accept();
      });
      Control<QPushButton>("BT_FontChange")->click();
    }
    EXPECT_EQ(Now().fontSize, "30");
    Control<QCheckBox>("CK_TransParent")->setChecked(true);
    {
      OnModal<QColorDialog> chooser([](QColorDialog* f) {
        f->setCurrentColor(Qt::red);
        f->accept();
      });
      Control<QPushButton>("BT_BackColorChange")->click();
    }
    c.close(*dialog);
    Settle();
    EXPECT_EQ(dialog, nullptr);
    EXPECT_EQ(Bytes(), before);
    EXPECT_TRUE(watcher.calls.empty());
  }
}

TEST_F(dlgenv, opening_for_another_window_reloads_the_same_dialog) {
  const std::string window0 = "[WINDOW0]\nbackcolor=000000FF\nfontname=IPAMincho\nfontsize=9\n";
  Write(window0 + "[WINDOW1]\nbackcolor=0000FF00\nfontname=IPAGothic\nfontsize=40\n"
                  "fontcolor=00FFFFFF\nstayontop=1\nfontstylebold=1\n");
  Open(0);
  EXPECT_EQ(Now().fontName, "IPAMincho");
  Control<QCheckBox>("CK_TransParent")->setChecked(true);  // discarded by the reload
  TFM_DlgEnv* const first = dialog.data();

  Open(1);
  EXPECT_EQ(dialog.data(), first);
  EXPECT_EQ(dialog->WindowNo(), 1);
  EXPECT_EQ(Now(),
            (Shown{"ウィンドウ(1)の設定", "#00ff00", "IPAGothic", "40", "#ffffff", false, true}));
  EXPECT_EQ(ChooserFont().style, kFontBold);

  // The reload is what an apply compares with: window 0's tick was discarded.
  Control<QCheckBox>("CK_StayOnTop")->setChecked(false);
  Control<QPushButton>("BT_Save")->click();
  EXPECT_EQ(Bytes().substr(0, window0.size()), window0);
  EXPECT_EQ(ini.ReadString("WINDOW1", "stayontop", ""), "0");
  EXPECT_EQ(ini.ReadString("WINDOW1", "transparent", "missing"), "missing");
}

TEST_F(dlgenv, each_malformed_colour_shows_its_error_and_the_rest_loads) {
  struct Case {
    const char* name;
    std::string window1;
    bool openForWindow0First;
    std::vector<std::string> messages;  // how each problem begins, in order, all in one box
    Shown shown;
  };
  const std::string window0 =
      "[WINDOW0]\nbackcolor=00FF0000\nfontname=IPAMincho\nfontsize=9\nfontcolor=0000FF00\n"
      "transparent=1\n";
  const Case cases[] = {
      {"font colour with a prefix, dialog open for window 0",
       "[WINDOW1]\nbackcolor=000000FF\nfontname=IPAGothic\nfontsize=30\nfontcolor=0xFF\n"
       "stayontop=1\n",
       true,
       {"'0xFF' は整数ではありません。\nセクション [WINDOW1]、キー fontcolor、設定ファイル "},
       // All of window 1, its font colour at the default; nothing of window 0 stays.
       {"ウィンドウ(1)の設定", "#ff0000", "IPAGothic", "30", "#000000", false, true}},
      {"both colours malformed, new dialog",
       "[WINDOW1]\nbackcolor=\nfontname=IPAPMincho\nfontsize=30\nfontstylebold=1\n"
       "fontcolor=red\ntransparent=1\nstayontop=1\n",
       false,
       {"'' は整数ではありません。\nセクション [WINDOW1]、キー backcolor、設定ファイル ",
        "'red' は整数ではありません。\nセクション [WINDOW1]、キー fontcolor、設定ファイル "},
       {"ウィンドウ(1)の設定", "#ffffff", "IPAPMincho", "30", "#000000", true, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string before = window0 + c.window1;
    Write(before);
    if (c.openForWindow0First) Open(0);
    // One box: each message, then where the value stands, a blank line between two.
    const std::vector<std::string> texts = OpenThroughErrorBoxes(1);
    std::string expected;
    for (const std::string& message : c.messages)
      expected += (expected.empty() ? "" : "\n\n") + message + path;
    EXPECT_EQ(texts, std::vector<std::string>{expected});
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(Now(), c.shown);

    // An apply without a change keeps every value as the file has it, the malformed ones
    // included.
    Control<QPushButton>("BT_Save")->click();
    EXPECT_EQ(Bytes(), before);
    delete dialog.data();
  }
}

TEST_F(dlgenv, failed_write_leaves_the_file_and_restarts_the_watcher) {
  const std::string before = "[WINDOW0]\nfontsize=9\n";
  Write(before);
  Open(0);
  Control<QCheckBox>("CK_StayOnTop")->setChecked(true);

  // The settings directory goes away while the dialog is open.
  const std::string moved = dir.path().toStdString() + "-moved";
  std::filesystem::rename(dir.path().toStdString(), moved);
  // The handler itself: an exception unwinding through the button's own code would leave
  // that code's bookkeeping behind, which a leak checker reports.
  std::string message;
  try {
    dialog->BT_OkClick();
  } catch (const WriteError& error) {
    message = error.what();
  }
  std::filesystem::rename(moved, dir.path().toStdString());

  EXPECT_EQ(message, path + " に書き込めません");
  EXPECT_EQ(Bytes(), before);
  EXPECT_EQ(watcher.calls, (std::vector<std::string>{"disable", "enable"}));
  Settle();
  ASSERT_NE(dialog, nullptr);  // OK did not close it
  EXPECT_TRUE(dialog->isVisible());

  watcher.calls.clear();
  Control<QPushButton>("BT_Save")->click();
  EXPECT_EQ(ini.ReadString("WINDOW0", "stayontop", ""), "1");
  EXPECT_EQ(watcher.calls, kApplyCalls);
}

TEST_F(dlgenv, freed_while_its_choosers_run_without_harm) {
  // The controller frees an open dialog when it ends, also while a chooser runs in it:
  // here the colour chooser of the font chooser.
  Open(0);
  OnModal<QColorDialog> colours([&](QColorDialog*) { delete dialog.data(); });
  OnModal<FontChooser> fonts([](FontChooser* c) {
    auto* combo = c->findChild<QComboBox*>("color");
    emit combo->activated(combo->count() - 1);  // その他の色...
  });
  Control<QPushButton>("BT_FontChange")->click();
  EXPECT_EQ(dialog, nullptr);

  Open(0);
  OnModal<QColorDialog> back([&](QColorDialog*) { delete dialog.data(); });
  Control<QPushButton>("BT_BackColorChange")->click();
  EXPECT_EQ(dialog, nullptr);
}

TEST_F(dlgenv, tab_walks_the_controls_in_order_and_enter_presses_ok) {
  Open(0);
  std::vector<std::string> chain;
  for (QWidget* w = dialog->nextInFocusChain(); w != dialog; w = w->nextInFocusChain()) {
    if ((w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(dialog)) {
      chain.push_back(w->objectName().toStdString());
    }
  }
  EXPECT_EQ(chain, (std::vector<std::string>{"BT_BackColorChange", "ED_FontName", "ED_FontSize",
                                             "BT_FontChange", "BT_Ok", "BT_Cancel", "BT_Save",
                                             "CK_TransParent", "CK_StayOnTop"}));

  // Enter on a control that is not a button presses the default button. (The focus moves
  // as a user moves it: in the active window.)
  while (!dialog->isActiveWindow()) {
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
  }
  Control<QCheckBox>("CK_StayOnTop")->setChecked(true);
  Control<QCheckBox>("CK_StayOnTop")->setFocus();
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QCoreApplication::sendEvent(dialog.data(), &enter);
  Settle();
  EXPECT_EQ(dialog, nullptr);
  EXPECT_EQ(ini.ReadString("WINDOW0", "stayontop", ""), "1");
  EXPECT_EQ(watcher.calls, kApplyCalls);
}

}  // namespace
}  // namespace zentaline::controller
