// draw.exe on a virtual desktop under Wine, started and steered as the controller and a
// user would: by its command line, the settings file and broadcast control codes.

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "wine_desktop.h"

namespace zentaline::test {
namespace {

using namespace std::chrono_literals;

const std::wstring kTitle = L"Zentaline Draw";

class DrawDesktop : public ::testing::Test {
 protected:
  void SetUp() override { SetEnvironmentVariableW(L"ZENTALINE_INI", Ini().c_str()); }

  std::wstring Ini() const { return m_dir.File(L"zentaline.ini"); }
  std::wstring Report(const std::wstring& number) const {
    return m_dir.File((L"report-" + number).c_str());
  }

  // Starts `draw.exe <argument>` (the argument as it stands on the command line).
  Process StartDraw(const std::wstring& argument, const std::wstring& reportName = L"x") {
    SetEnvironmentVariableW(L"ZENTALINE_TICK_REPORT", Report(reportName).c_str());
    return Process(L"\"" + BuildProgram(L"bin", L"draw.exe") + L"\" " + argument);
  }

  // The caption window's probe once it is shown.
  std::map<std::string, std::string> Shown(const std::wstring& caption) {
    std::map<std::string, std::string> probe;
    const bool shown = WaitUntil([&] {
      probe = Probe(caption);
      return probe["count"] == "1" && probe["visible"] == "1";
    });
    EXPECT_TRUE(shown) << "no window " << Utf8(caption);
    return probe;
  }

  // The message box of `process` with the application's title, once it shows.
  HWND Box(const Process& process) {
    HWND box = nullptr;
    EXPECT_TRUE(WaitUntil([&] { return (box = FindMessageBox(process.Id(), kTitle)) != nullptr; }));
    return box;
  }

  TempDir m_dir;
};

RECT Rect(const std::string& text) {
  RECT rect{};
  std::sscanf(text.c_str(), "%ld %ld %ld %ld", &rect.left, &rect.top, &rect.right, &rect.bottom);
  return rect;
}

unsigned long Hex(const std::string& text) { return std::strtoul(text.c_str(), nullptr, 16); }

TEST_F(DrawDesktop, opens_at_its_saved_geometry_as_a_borderless_tool_window_with_its_caption) {
  // A window number that is not a number: used as it stands, for the section and the caption.
  WriteBytes(
      Ini(),
      "[WINDOWabc]\r\nleft=120\r\ntop=140\r\nwidth=500\r\nheight=90\r\nfixedtext=Zentaline\r\n");
  Process draw = StartDraw(L"abc");
  std::map<std::string, std::string> probe = Shown(L"Zentaline Draw (abc)");
  const RECT rect = Rect(probe["rect"]);
  EXPECT_EQ(rect.left, 120);
  EXPECT_EQ(rect.top, 140);
  EXPECT_EQ(rect.right - rect.left, 500);
  // The one-line layout: the height follows the text (16-pixel font), not the file.
  EXPECT_GT(rect.bottom - rect.top, 10);
  EXPECT_LT(rect.bottom - rect.top, 40);
  const unsigned long style = Hex(probe["style"]);
  const unsigned long exStyle = Hex(probe["exstyle"]);
  EXPECT_TRUE(style & WS_POPUP);
  EXPECT_FALSE(style & (WS_CAPTION | WS_THICKFRAME));
  EXPECT_TRUE(exStyle & WS_EX_TOOLWINDOW) << "no taskbar button";
  EXPECT_EQ(probe["topmost"], "0");
  EXPECT_EQ(probe["layered"], "0");
}

HWND Hwnd(std::map<std::string, std::string>& probe) {
  return reinterpret_cast<HWND>(
      static_cast<UINT_PTR>(std::strtoull(probe["hwnd"].c_str(), nullptr, 16)));
}

LPARAM ScreenPoint(int x, int y) { return MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)); }

// The X pointer, moved and pressed by xdotool as a user's mouse would be: the system's
// move and resize loops follow the X server's pointer, which input injected into Wine
// alone (SendInput) never moves.
void MouseTo(int x, int y) {
  RunUnix({"xdotool", "mousemove", std::to_string(x), std::to_string(y)});
}
void MouseDown() { RunUnix({"xdotool", "mousedown", "1"}); }
void MouseUp() { RunUnix({"xdotool", "mouseup", "1"}); }

// Presses the button to start a move that the window manager carries out, and returns once
// it has taken it: motion before that would be lost to it, as the press reaches it only
// through Wine. Its loop holds the keyboard. (Wine sizes a window without a sizing frame
// in a loop of its own, which sees every motion: a plain press serves there.)
void MouseDownForDrag() {
  RunUnix({"xdotool", "mousedown", "1"});
  EXPECT_TRUE(WaitUntil([] {
    return UnixStatus({"python3", ZENTALINE_TEST_SOURCE_DIR "/keyboard_grabbed.py"}) == 0;
  })) << "the window manager did not take the drag";
}

TEST_F(DrawDesktop, the_system_moves_and_resizes_it_from_its_hit_codes) {
  WriteBytes(
      Ini(),
      "[WINDOW0]\r\nleft=200\r\ntop=200\r\nwidth=400\r\nfixedtext=Zentaline\r\nscrolldir=2\r\n"
      "height=100\r\n");
  Process draw = StartDraw(L"0");
  std::map<std::string, std::string> probe = Shown(L"Zentaline Draw (0)");
  const HWND window = Hwnd(probe);
  const RECT rect = Rect(probe["rect"]);
  ASSERT_EQ(rect.right - rect.left, 400);
  ASSERT_EQ(rect.bottom - rect.top, 100);

  // What the window answers the system for points of its edges and inside (screen
  // coordinates, as the system asks); corners resize along one axis, left and right winning.
  struct Case {
    const char* why;
    int x, y;
    LRESULT code;
  };
  const Case cases[] = {
      {"x = 1: left edge", 1, 50, HTLEFT},       {"x = width - 2: right edge", 398, 50, HTRIGHT},
      {"y = 1: top edge", 200, 1, HTTOP},        {"y = height - 2: bottom edge", 200, 98, HTBOTTOM},
      {"x = 2, y = 2: inside", 2, 2, HTCAPTION}, {"the middle", 200, 50, HTCAPTION},
      {"top-left corner", 0, 0, HTLEFT},         {"bottom-right corner", 399, 99, HTRIGHT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(SendMessageW(window, WM_NCHITTEST, 0, ScreenPoint(rect.left + c.x, rect.top + c.y)),
              c.code);
  }

  // A drag inside moves it; a drag at the right edge widens it.
  MouseTo(rect.left + 200, rect.top + 50);
  MouseDownForDrag();
  MouseTo(rect.left + 260, rect.top + 90);
  MouseUp();
  RECT moved{};
  EXPECT_TRUE(WaitUntil(
      [&] { return (moved = Rect(Probe(L"Zentaline Draw (0)")["rect"])).left == rect.left + 60; },
      5s))
      << moved.left << "," << moved.top;
  EXPECT_EQ(moved.top, rect.top + 40);
  MouseTo(moved.right - 2, moved.top + 50);
  MouseDown();
  MouseTo(moved.right + 48, moved.top + 50);
  MouseUp();
  RECT wider{};
  EXPECT_TRUE(WaitUntil(
      [&] {
        return (wider = Rect(Probe(L"Zentaline Draw (0)")["rect"])).right == moved.right + 50;
      },
      5s))
      << wider.left << "-" << wider.right;
  EXPECT_EQ(wider.left, moved.left);

  // The close saves where the user left it.
  Broadcast({1});
  EXPECT_EQ(draw.Wait(10s), 0u);
  const std::string saved = ReadBytes(Ini());
  EXPECT_NE(saved.find("left=" + std::to_string(wider.left) + "\r\n"), std::string::npos) << saved;
  EXPECT_NE(saved.find("width=" + std::to_string(wider.right - wider.left) + "\r\n"),
            std::string::npos)
      << saved;
}

// A block window is at least as wide as its widest line: the system's sizing is told so
// (anew when the font changes, never for a one-line window), and a drag of its right edge
// far past the line stops there, the width the close saves.
TEST_F(DrawDesktop, a_block_window_is_dragged_no_narrower_than_its_widest_line) {
  const auto write = [&](const std::string& keys) {
    WriteBytes(Ini(), "[WINDOW0]\r\nleft=300\r\ntop=300\r\nheight=100\r\n" + keys);
  };
  // The system's minimum track size as the window answers it (1 where it leaves it alone).
  const auto minimumWidth = [](HWND window) {
    MINMAXINFO info{};
    info.ptMinTrackSize = {1, 1};
    SendMessageW(window, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    return info.ptMinTrackSize.x;
  };
  const auto width = [] {
    const RECT rect = Rect(Probe(L"Zentaline Draw (0)")["rect"]);
    return rect.right - rect.left;
  };

  // The widest line's width: what a window given almost none opens with.
  write("width=1\r\nscrolldir=2\r\nfixedtext=Zentaline\r\n");
  Process first = StartDraw(L"0");
  std::map<std::string, std::string> probe = Shown(L"Zentaline Draw (0)");
  const HWND block = Hwnd(probe);
  const long widest = width();
  ASSERT_GT(widest, 1);
  ASSERT_LT(widest, 300);
  EXPECT_EQ(minimumWidth(block), widest);
  write("width=1\r\nscrolldir=2\r\nfixedtext=Zentaline\r\nfontsize=24\r\n");
  Broadcast({0});
  EXPECT_TRUE(WaitUntil([&] { return width() > widest && minimumWidth(block) == width(); }))
      << minimumWidth(block) << " for " << width();
  write("width=400\r\nscrolldir=0\r\nfixedtext=Zentaline\r\n");
  Broadcast({2});
  EXPECT_TRUE(WaitUntil([&] { return minimumWidth(block) == 1; })) << "one line";
  Broadcast({1});
  ASSERT_EQ(first.Wait(10s), 0u);

  write("width=400\r\nscrolldir=2\r\nfixedtext=Zentaline\r\n");
  Process draw = StartDraw(L"0");
  const RECT start = Rect(Shown(L"Zentaline Draw (0)")["rect"]);
  ASSERT_EQ(start.right - start.left, 400);
  MouseTo(start.right - 2, start.top + 50);
  MouseDown();
  MouseTo(start.right - 200, start.top + 50);
  MouseTo(start.left + 8, start.top + 50);
  MouseUp();
  RECT now{};
  EXPECT_TRUE(WaitUntil([&] {
    now = Rect(Probe(L"Zentaline Draw (0)")["rect"]);
    return now.left == start.left && now.right - now.left == widest;
  })) << now.left << " " << now.right - now.left << " (" << widest << " the line's)";
  Broadcast({1});
  EXPECT_EQ(draw.Wait(10s), 0u);
  const std::string saved = ReadBytes(Ini());
  EXPECT_NE(saved.find("width=" + std::to_string(widest) + "\r\n"), std::string::npos) << saved;
}

// A one-line window's height follows its text: the system is told its top and bottom
// edges move it, as its inside does; its sides resize it.
TEST_F(DrawDesktop, a_one_line_window_answers_its_top_and_bottom_edges_as_its_inside) {
  WriteBytes(Ini(), "[WINDOW0]\r\nleft=200\r\ntop=200\r\nwidth=400\r\nfixedtext=Zentaline\r\n");
  Process draw = StartDraw(L"0");
  std::map<std::string, std::string> probe = Shown(L"Zentaline Draw (0)");
  const HWND window = Hwnd(probe);
  const RECT rect = Rect(probe["rect"]);
  const int height = rect.bottom - rect.top;
  ASSERT_GT(height, 10);
  struct Case {
    const char* why;
    int x, y;
    LRESULT code;
  };
  const Case cases[] = {
      {"y = 1: top edge", 200, 1, HTCAPTION},
      {"y = height - 2: bottom edge", 200, height - 2, HTCAPTION},
      {"x = 1: left edge", 1, height / 2, HTLEFT},
      {"x = width - 2: right edge", 398, height / 2, HTRIGHT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(SendMessageW(window, WM_NCHITTEST, 0, ScreenPoint(rect.left + c.x, rect.top + c.y)),
              c.code);
  }
  Broadcast({1});
  EXPECT_EQ(draw.Wait(10s), 0u);
}

// A reload of the look while the user moves the window: the move ends where the pointer
// left the window, with the bigger font's height, and that is what the close saves.
TEST_F(DrawDesktop, code_0_during_a_system_move_follows_the_pointer_and_takes_the_new_height) {
  const auto write = [&](int fontSize) {
    WriteBytes(Ini(), "[WINDOW0]\r\nleft=300\r\ntop=300\r\nwidth=400\r\nfixedtext=Alpha\r\n"
                      "fontsize=" + std::to_string(fontSize) + "\r\n");
  };
  write(12);
  Process draw = StartDraw(L"0");
  const RECT start = Rect(Shown(L"Zentaline Draw (0)")["rect"]);
  const long height12 = start.bottom - start.top;

  MouseTo(start.left + 200, start.top + height12 / 2);
  MouseDownForDrag();
  MouseTo(start.left + 230, start.top + height12 / 2 + 20);
  write(20);
  Broadcast({0});
  // Received inside the system's move loop (the report counts it).
  EXPECT_TRUE(WaitUntil([&] { return ReadReport(Report(L"x"))["control"] == "1"; }));
  MouseTo(start.left + 260, start.top + height12 / 2 + 40);
  MouseUp();
  RECT now{};
  EXPECT_TRUE(WaitUntil([&] {
    now = Rect(Probe(L"Zentaline Draw (0)")["rect"]);
    return now.left == start.left + 60 && now.top == start.top + 40 &&
           now.right - now.left == 400 && now.bottom - now.top > height12;
  }, 5s)) << now.left << "," << now.top << " " << now.right - now.left << "x"
          << now.bottom - now.top << " (" << height12 << " before)";

  Broadcast({1});
  EXPECT_EQ(draw.Wait(10s), 0u);
  // The move is saved; the height is the text's, which the file leaves to it.
  const std::string saved = ReadBytes(Ini());
  EXPECT_NE(saved.find("left=360\r\ntop=340\r\n"), std::string::npos) << saved;
  EXPECT_EQ(saved.find("height="), std::string::npos) << saved;
}

// Minimized by another program, it still stands where it stood: a close saves that place,
// not the system's parking place of minimized windows.
TEST_F(DrawDesktop, a_minimized_window_saves_where_it_stood) {
  WriteBytes(Ini(), "[WINDOW0]\r\nleft=230\r\ntop=170\r\nwidth=300\r\nfixedtext=Zentaline\r\n");
  Process draw = StartDraw(L"0");
  std::map<std::string, std::string> probe = Shown(L"Zentaline Draw (0)");
  const HWND window = Hwnd(probe);
  ShowWindow(window, SW_MINIMIZE);
  ASSERT_TRUE(WaitUntil([&] { return IsIconic(window) != FALSE; }));
  Broadcast({1});
  EXPECT_EQ(draw.Wait(10s), 0u);
  const std::string saved = ReadBytes(Ini());
  EXPECT_NE(saved.find("left=230\r\ntop=170\r\nwidth=300\r\n"), std::string::npos) << saved;
  EXPECT_EQ(saved.find("height="), std::string::npos) << saved;
}

TEST_F(DrawDesktop, log_off_closes_it_and_saves_its_geometry) {
  WriteBytes(Ini(), "[WINDOW0]\r\nleft=30\r\ntop=40\r\nwidth=300\r\nfixedtext=Zentaline\r\n");
  Process draw = StartDraw(L"0");
  std::map<std::string, std::string> probe = Shown(L"Zentaline Draw (0)");
  // Moved by another program, so that the save shows.
  SetWindowPos(Hwnd(probe), nullptr, 60, 70, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  ASSERT_TRUE(WaitUntil([&] { return Rect(Probe(L"Zentaline Draw (0)")["rect"]).left == 60; }));
  Process endSession(L"wineboot.exe --end-session");
  EXPECT_TRUE(endSession.Wait(30s));
  EXPECT_EQ(draw.Wait(10s), 0u);
  const std::string saved = ReadBytes(Ini());
  EXPECT_NE(saved.find("left=60\r\ntop=70\r\nwidth=300\r\n"), std::string::npos) << saved;
  EXPECT_EQ(saved.find("height="), std::string::npos) << saved;
}

TEST_F(DrawDesktop, without_a_window_number_it_says_so_and_exits_with_code_1) {
  const wchar_t* const arguments[] = {L"", L"\"\""};
  for (const wchar_t* argument : arguments) {
    SCOPED_TRACE(Utf8(argument));
    Process draw = StartDraw(argument);
    const HWND box = Box(draw);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(MessageBoxText(box), L"このアプリケーションは単独で動作させる事はできません。");
    PostMessageW(box, WM_COMMAND, IDOK, 0);
    EXPECT_EQ(draw.Wait(10s), 1u);
  }
  EXPECT_EQ(GetFileAttributesW(Ini().c_str()), INVALID_FILE_ATTRIBUTES)
      << "the settings file was touched";
}

// The leftmost column of the window's row band that is not the back colour.
int InkLeft(const RECT& window, std::uint32_t back) {
  const ScreenPixels screen = CaptureScreen(window);
  for (int x = 0; x < screen.width; ++x)
    for (int y = 0; y < screen.height; ++y)
      if (screen.At(x, y) != back) return x;
  return -1;
}

TEST_F(DrawDesktop, text_moves_left_by_movepix_per_tick) {
  WriteBytes(
      Ini(),
      "[WINDOW0]\r\nleft=100\r\ntop=300\r\nwidth=900\r\nfixedtext=Zentaline\r\nfontsize=20\r\n"
      "backcolor=00ffffff\r\nfontcolor=00000000\r\nmovepix=7\r\ndrawinterval=40\r\n");
  Process draw = StartDraw(L"0");
  const RECT window = Rect(Shown(L"Zentaline Draw (0)")["rect"]);
  std::vector<int> positions;
  ASSERT_TRUE(WaitUntil([&] {
    // Column 0 is no position: a window not painted yet, or text that leaves on the left.
    const int x = InkLeft(window, 0x00FFFFFF);
    if (x > 0 && (positions.empty() || positions.back() != x)) positions.push_back(x);
    return positions.size() >= 6;
  }));
  for (std::size_t i = 1; i < positions.size(); ++i) {
    SCOPED_TRACE(i);
    const int moved = positions[i - 1] - positions[i];
    EXPECT_GT(moved, 0) << "moves left";
    EXPECT_EQ(moved % 7, 0) << "by whole steps of movepix";
  }
  Broadcast({1});
  EXPECT_EQ(draw.Wait(10s), 0u);
}

TEST_F(DrawDesktop, control_codes_act_once_on_every_window_in_place_and_code_1_saves_the_geometry) {
  const std::string look = "fixedtext=Zentaline\r\nbackcolor=00ffffff\r\nwidth=400\r\n";
  WriteBytes(Ini(), "[WINDOW0]\r\nleft=50\r\ntop=100\r\n" + look +
                        "[WINDOW1]\r\nleft=50\r\ntop=400\r\n" + look);
  const std::wstring numbers[] = {L"0", L"1"};
  std::vector<Process> draws;
  std::map<std::string, std::string> before[2];
  for (int i = 0; i < 2; ++i) {
    draws.push_back(StartDraw(numbers[i], numbers[i]));
    before[i] = Shown(L"Zentaline Draw (" + numbers[i] + L")");
  }
  auto probe = [&](int i) { return Probe(L"Zentaline Draw (" + numbers[i] + L")"); };

  // An unknown code changes nothing.
  Broadcast({3});
  Sleep(500);
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(probe(i)["rect"], before[i]["rect"]);
  }

  // Hand edits of both sections, then code 0: the look changes on the same windows.
  const std::string look0 =
      "stayontop=1\r\nfontsize=24\r\ntransparent=1\r\nbackcolor=00ff00ff\r\n"
      "fixedtext=Zentaline\r\nwidth=400\r\n";
  WriteBytes(Ini(), "[WINDOW0]\r\nleft=50\r\ntop=100\r\n" + look0 +
                        "[WINDOW1]\r\nleft=50\r\ntop=400\r\n" + look0);
  Broadcast({0});
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    // The key is set before the text is rendered anew: wait for both.
    const RECT was = Rect(before[i]["rect"]);
    std::map<std::string, std::string> after;
    RECT is{};
    EXPECT_TRUE(WaitUntil([&] {
      after = probe(i);
      is = Rect(after["rect"]);
      return after["key"] == "00ff00ff" && is.bottom - is.top > was.bottom - was.top;
    })) << "the new key and the bigger font's height";
    EXPECT_EQ(after["hwnd"], before[i]["hwnd"]) << "the window was re-created";
    EXPECT_EQ(after["topmost"], "1");
    EXPECT_EQ(after["layered"], "1");
    EXPECT_EQ(is.left, was.left) << "code 0 does not move the window";
  }

  // Code 2 takes the geometry from the file as well; code 0 off again.
  const std::string look2 = "fixedtext=Zentaline\r\nbackcolor=00ffffff\r\nwidth=300\r\n";
  WriteBytes(Ini(), "[WINDOW0]\r\nleft=70\r\ntop=100\r\n" + look2 +
                        "[WINDOW1]\r\nleft=70\r\ntop=400\r\n" + look2);
  Broadcast({2});
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    // The place and the width from the file, and both states off: wait for all of them.
    std::map<std::string, std::string> after;
    EXPECT_TRUE(WaitUntil([&] {
      after = probe(i);
      const RECT is = Rect(after["rect"]);
      return is.left == 70 && is.right == 370 && after["topmost"] == "0" &&
             after["layered"] == "0";
    })) << after["rect"] << " topmost " << after["topmost"] << " layered " << after["layered"];
    EXPECT_EQ(after["hwnd"], before[i]["hwnd"]);
  }

  std::map<std::string, std::string> last[2] = {probe(0), probe(1)};
  Broadcast({1});
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(draws[i].Wait(10s), 0u);
    // Each of the four broadcasts reached each window once.
    EXPECT_EQ(ReadReport(Report(numbers[i]))["control"], "4");
  }
  const std::string saved = ReadBytes(Ini());
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    const RECT rect = Rect(last[i]["rect"]);
    const std::string section = "[WINDOW" + std::to_string(i) + "]";
    const std::size_t at = saved.find(section);
    ASSERT_NE(at, std::string::npos);
    const std::string body = saved.substr(at, saved.find("[WINDOW", at + 1) - at);
    for (const auto& [key, value] : {std::pair{"left=", rect.left},
                                     {"top=", rect.top},
                                     {"width=", rect.right - rect.left}})
      EXPECT_NE(body.find(std::string(key) + std::to_string(value) + "\r\n"), std::string::npos)
          << key << value << " in " << body;
    // Nobody resized it: the height stays the text's, as the file (which gives none) says.
    EXPECT_EQ(body.find("height="), std::string::npos) << body;
  }
}

// The width of the ink (what is not the back colour) in the window while it stands whole
// inside; 0 while there is none or it touches an edge.
int InkWidth(const RECT& window, std::uint32_t back) {
  const ScreenPixels screen = CaptureScreen(window);
  int left = screen.width, right = -1;
  for (int y = 0; y < screen.height; ++y)
    for (int x = 0; x < screen.width; ++x)
      if (screen.At(x, y) != back) {
        left = std::min(left, x);
        right = std::max(right, x);
      }
  if (right < 0 || left == 0 || right == screen.width - 1) return 0;
  return right - left + 1;
}

// A malformed back colour is shown naming where it stands and takes its default, white;
// the rest of the start goes on: the window stands where the file says and scrolls behind
// the box, and its geometry is saved on close.
TEST_F(DrawDesktop, a_malformed_colour_names_its_key_and_file_and_the_rest_of_the_start_goes_on) {
  WriteBytes(Ini(),
             "[WINDOW0]\r\nbackcolor=red\r\nfontcolor=00000000\r\nleft=10\r\ntop=30\r\n"
             "width=400\r\nfixedtext=Zentaline\r\nfontsize=20\r\nmovepix=3\r\ndrawinterval=20\r\n");
  Process draw = StartDraw(L"0");
  const HWND box = Box(draw);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(MessageBoxText(box),
            L"'red' は整数ではありません。\nセクション [WINDOW0]、キー backcolor、設定ファイル " + Ini());

  const RECT rect = Rect(Shown(L"Zentaline Draw (0)")["rect"]);
  EXPECT_EQ(rect.left, 10);
  EXPECT_EQ(rect.top, 30);
  EXPECT_EQ(rect.right - rect.left, 400);
  std::vector<int> positions;
  EXPECT_TRUE(WaitUntil([&] {
    const int x = InkLeft(rect, 0x00FFFFFF);
    if (x > 0 && (positions.empty() || positions.back() != x)) positions.push_back(x);
    return positions.size() >= 3;
  })) << "black text moving on white";

  PostMessageW(box, WM_COMMAND, IDOK, 0);
  Broadcast({1});
  EXPECT_EQ(draw.Wait(10s), 0u);
  const std::string saved = ReadBytes(Ini());
  EXPECT_NE(saved.find("left=10\r\n"), std::string::npos) << saved;
  EXPECT_NE(saved.find("width=400\r\n"), std::string::npos) << saved;
}

// Numbers that are none or lie outside their key's range are told in one box, each
// naming where it stands, in the order the start reads them, and the window goes on with
// what the key says: the desktop's width for a negative one, the default font size.
TEST_F(DrawDesktop, bad_numbers_are_told_in_one_box_and_the_window_goes_on_with_their_defaults) {
  WriteBytes(Ini(), "[WINDOW0]\r\nfixedtext=Zentaline\r\nwidth=-100\r\nfontsize=0\r\n"
                    "scrolldir=7\r\nmovepix=abc\r\n");
  Process draw = StartDraw(L"0");
  const HWND box = Box(draw);
  ASSERT_NE(box, nullptr);
  const std::wstring where = L"\nセクション [WINDOW0]、キー ";
  const std::wstring file = L"、設定ファイル " + Ini();
  EXPECT_EQ(MessageBoxText(box),
            L"'0' は範囲（1～1638）の外です。既定値 12 を使います。" + where + L"fontsize" + file +
                L"\n\n'7' は範囲（0～3）の外です。既定値 0 を使います。" + where + L"scrolldir" +
                file + L"\n\n'abc' は整数ではありません。" + where + L"movepix" + file +
                L"\n\n'-100' は範囲（0～32767）の外です。最も近い 0 を使います。" + where +
                L"width" + file);
  const RECT rect = Rect(Shown(L"Zentaline Draw (0)")["rect"]);
  EXPECT_EQ(rect.right - rect.left, GetSystemMetrics(SM_CXVIRTUALSCREEN));
  EXPECT_GT(rect.bottom - rect.top, 10) << "a 12-point font's height";
  PostMessageW(box, WM_COMMAND, IDOK, 0);
  Broadcast({1});
  EXPECT_EQ(draw.Wait(10s), 0u);
}

// A malformed value is told once: reloads that find it as it was say nothing more; a new
// text of it is told again, quoted as it stands.
TEST_F(DrawDesktop, a_malformed_value_is_told_again_only_when_its_text_changes) {
  const std::string section = "[WINDOW0]\r\nfixedtext=Zentaline\r\n";
  // Each edit replaces the file whole, as the programs' own writer does: a reload while a
  // plain rewrite has emptied the file would find the value gone (mended) and then back.
  const auto edit = [&](const std::string& text) {
    const std::wstring next = m_dir.File(L"edit.ini");
    WriteBytes(next, text);
    ASSERT_TRUE(MoveFileExW(next.c_str(), Ini().c_str(), MOVEFILE_REPLACE_EXISTING))
        << GetLastError();
  };
  WriteBytes(Ini(), section + "backcolor=red\r\n");
  Process draw = StartDraw(L"0");
  const HWND first = Box(draw);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(MessageBoxText(first).substr(0, 17), L"'red' は整数ではありません。");
  PostMessageW(first, WM_COMMAND, IDOK, 0);
  ASSERT_TRUE(WaitUntil([&] { return !IsWindow(first); }));
  edit(section + "backcolor=red\r\nmovepix=2\r\n");
  Broadcast({2});
  edit(section + "backcolor=red\r\nmovepix=2\r\nlinechgcount=2\r\n");
  Broadcast({2, 0});
  edit(section + "backcolor=blue\r\n");
  Broadcast({2});
  // The loads come in order: the first box after the edits is the new text's.
  const HWND next = Box(draw);
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(MessageBoxText(next).substr(0, 18), L"'blue' は整数ではありません。");
  PostMessageW(next, WM_COMMAND, IDOK, 0);
  Broadcast({1});
  EXPECT_EQ(draw.Wait(10s), 0u);
}

// A hand edit of fixedtext, or filename pointed at another file, shows after code 2 without
// any chginterval: the new text comes in at the end of the pass.
TEST_F(DrawDesktop, a_reload_all_shows_a_hand_edited_text_source) {
  const std::string section =
      "[WINDOW0]\r\nleft=50\r\ntop=200\r\nwidth=700\r\nfontsize=20\r\nbackcolor=00ffffff\r\n"
      "fontcolor=00000000\r\nmovepix=8\r\ndrawinterval=2\r\n";
  WriteBytes(Ini(), section + "fixedtext=ab\r\n");
  Process draw = StartDraw(L"0");
  const RECT rect = Rect(Shown(L"Zentaline Draw (0)")["rect"]);
  int shortWidth = 0;
  ASSERT_TRUE(WaitUntil([&] { return (shortWidth = InkWidth(rect, 0x00FFFFFF)) > 0; }));
  ASSERT_LT(shortWidth, 60);

  WriteBytes(Ini(), section + "fixedtext=abcdefghijklmnopqrstuvwxyz\r\n");
  Broadcast({2});
  EXPECT_TRUE(WaitUntil([&] { return InkWidth(rect, 0x00FFFFFF) > 200; })) << "the edited fixedtext";

  const std::wstring other = m_dir.File(L"other.txt");
  WriteBytes(other, "xy\r\n");
  WriteBytes(Ini(), section + "fixedtext=abcdefghijklmnopqrstuvwxyz\r\nfilename=" + Utf8(other) +
                        "\r\n");
  Broadcast({2});
  EXPECT_TRUE(WaitUntil([&] {
    const int width = InkWidth(rect, 0x00FFFFFF);
    return width > 0 && width < 60;
  })) << "the file now named";

  Broadcast({1});
  EXPECT_EQ(draw.Wait(10s), 0u);
}

// A long file does not hold back another source: after code 2 the new text comes in at the
// end of the line's pass, not after the file's last line.
TEST_F(DrawDesktop, another_source_shows_at_the_end_of_the_pass_on_the_screen) {
  std::string lines;
  for (int i = 0; i < 5000; ++i) lines += "line " + std::to_string(i) + " of a long message file\r\n";
  const std::wstring longFile = m_dir.File(L"long.txt");
  const std::wstring shortFile = m_dir.File(L"short.txt");
  WriteBytes(longFile, lines);
  WriteBytes(shortFile, "xy\r\n");
  const std::string section =
      "[WINDOW0]\r\nleft=20\r\ntop=100\r\nwidth=700\r\nfontsize=18\r\nmovepix=8\r\n"
      "drawinterval=2\r\nfilename=";
  WriteBytes(Ini(), section + Utf8(longFile) + "\r\n");
  Process draw = StartDraw(L"0", L"0");
  Shown(L"Zentaline Draw (0)");
  const auto imageWidth = [&] { return std::atoi(ReadReport(Report(L"0"))["image"].c_str()); };
  ASSERT_TRUE(WaitUntil([&] { return imageWidth() > 200; }));

  WriteBytes(Ini(), section + Utf8(shortFile) + "\r\n");
  Broadcast({2});
  EXPECT_TRUE(WaitUntil([&] {
    const int width = imageWidth();
    return width > 0 && width < 200;
  })) << "the file now named";
  Broadcast({1});
  EXPECT_EQ(draw.Wait(10s), 0u);
}

// A relative filename is found beside the settings file, wherever draw.exe was started
// from (here the test's own directory, not the settings file's).
TEST_F(DrawDesktop, a_relative_filename_is_found_beside_the_settings_file) {
  WriteBytes(m_dir.File(L"messages.txt"), "xy\r\n");
  WriteBytes(Ini(), "[WINDOW0]\r\nleft=20\r\ntop=100\r\nwidth=700\r\nfontsize=18\r\n"
                    "filename=messages.txt\r\n");
  Process draw = StartDraw(L"0", L"0");
  Shown(L"Zentaline Draw (0)");
  std::string image;
  EXPECT_TRUE(WaitUntil([&] { return !(image = ReadReport(Report(L"0"))["image"]).empty(); }));
  // Two letters, not the missing-file message (each of its lines is far wider).
  EXPECT_LT(std::atoi(image.c_str()), 200) << image;
  Broadcast({1});
  EXPECT_EQ(draw.Wait(10s), 0u);
}

// The missing-file message names the file on a line of its own: as a block it is the size
// of a file's block holding those two lines (a long name is the wider line; no line end
// after it, as a block measures a line with its line end).
TEST_F(DrawDesktop, a_missing_message_file_is_named_after_the_message) {
  const std::wstring missing = m_dir.File((std::wstring(100, L'n') + L".txt").c_str());
  const std::wstring twoLines = m_dir.File(L"two lines.txt");
  WriteBytes(twoLines,
             "メッセージテキストファイルがありません。これはデフォルトメッセージです。\r\nファイル " +
                 Utf8(missing));
  auto section = [](int n, const std::wstring& file) {
    return "[WINDOW" + std::to_string(n) + "]\r\nleft=20\r\ntop=" + std::to_string(100 + 200 * n) +
           "\r\nwidth=300\r\nheight=100\r\nscrolldir=2\r\nfilename=" + Utf8(file) + "\r\n";
  };
  WriteBytes(Ini(), section(0, missing) + section(1, twoLines));
  Process shownMissing = StartDraw(L"0", L"0");
  Process shownFile = StartDraw(L"1", L"1");
  std::string images[2];
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    const std::wstring number = std::to_wstring(i);
    Shown(L"Zentaline Draw (" + number + L")");
    EXPECT_TRUE(WaitUntil([&] { return !(images[i] = ReadReport(Report(number))["image"]).empty(); }));
  }
  EXPECT_EQ(images[0], images[1]);
  Broadcast({1});
  EXPECT_EQ(shownMissing.Wait(10s), 0u);
  EXPECT_EQ(shownFile.Wait(10s), 0u);
}

// A line longer than a piece is cut between characters: the first piece of 4094 'x' and
// a character that straddles the cut renders as the 'x' alone, in UTF-8 and in the code
// page's double-byte characters, not with a glyph for a lone lead byte.
TEST_F(DrawDesktop, long_lines_are_cut_between_characters) {
  const std::string xs(4094, 'x');
  const char* ends[] = {"\xE3\x81\x82" "END\r\n", "\x82\xA0" "END\r\n", ""};
  std::string ini;
  for (int i = 0; i < 3; ++i) {
    const std::wstring file = m_dir.File((L"text" + std::to_wstring(i) + L".txt").c_str());
    WriteBytes(file, xs + ends[i]);
    ini += "[WINDOW" + std::to_string(i) + "]\r\ntop=" + std::to_string(100 + 100 * i) +
           "\r\nwidth=300\r\nfontsize=8\r\nmovepix=1\r\ndrawinterval=1000\r\nfilename=" +
           Utf8(file) + "\r\n";
  }
  WriteBytes(Ini(), ini);
  std::vector<Process> draws;
  std::string images[3];
  for (int i = 0; i < 3; ++i) {
    const std::wstring number = std::to_wstring(i);
    draws.push_back(StartDraw(number, number));
    Shown(L"Zentaline Draw (" + number + L")");
    EXPECT_TRUE(WaitUntil([&] { return !(images[i] = ReadReport(Report(number))["image"]).empty(); }));
  }
  EXPECT_EQ(images[0], images[2]) << "UTF-8";
  EXPECT_EQ(images[1], images[2]) << "the code page";
  Broadcast({1});
  for (Process& draw : draws) EXPECT_EQ(draw.Wait(10s), 0u);
}

TEST_F(DrawDesktop, a_window_number_that_would_break_the_file_never_writes_into_another_section) {
  struct Case {
    const char* why;
    std::wstring argument;
    std::wstring caption;
  };
  const Case cases[] = {
      {"a ] ends the section name", L"\"1]\"", L"Zentaline Draw (1])"},
      {"a line break starts a section of its own", L"\"1\r\n[WINDOW0]\"",
       L"Zentaline Draw (1\r\n[WINDOW0])"},
  };
  const std::string settings = "[WINDOW0]\r\nleft=10\r\ntop=20\r\nwidth=30\r\nheight=40\r\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    WriteBytes(Ini(), settings);
    Process draw = StartDraw(c.argument);
    Shown(c.caption);
    Broadcast({1});
    // The refused write is shown, and the window closes all the same.
    const HWND box = Box(draw);
    ASSERT_NE(box, nullptr);
    EXPECT_NE(MessageBoxText(box).find(L"に書き込めません"), std::wstring::npos)
        << Utf8(MessageBoxText(box));
    PostMessageW(box, WM_COMMAND, IDOK, 0);
    EXPECT_EQ(draw.Wait(10s), 0u);
    EXPECT_EQ(ReadBytes(Ini()), settings);
  }
}

// The desktop's root shows a grid of these two colours (scripts/desktop).
constexpr std::uint32_t kGridLine = 0x00C04020;
constexpr std::uint32_t kGridField = 0x0020C0E0;

std::map<std::uint32_t, int> Colours(const RECT& rect) {
  std::map<std::uint32_t, int> count;
  for (const std::uint32_t pixel : CaptureScreen(rect).pixels) ++count[pixel];
  return count;
}

TEST_F(DrawDesktop, transparency_shows_the_desktop_through_the_back_colour_and_switches_in_place) {
  const std::string common =
      "[WINDOW0]\r\nleft=100\r\ntop=500\r\nwidth=600\r\nfixedtext=Zentaline\r\n"
      "backcolor=00ffffff\r\nfontcolor=00000000\r\nfontsize=30\r\n";
  WriteBytes(Ini(), common + "transparent=1\r\n");
  Process draw = StartDraw(L"0");
  std::map<std::string, std::string> before = Shown(L"Zentaline Draw (0)");
  const RECT window = Rect(before["rect"]);
  EXPECT_EQ(before["layered"], "1");
  EXPECT_EQ(before["key"], "00ffffff");
  std::map<std::uint32_t, int> colours;
  EXPECT_TRUE(WaitUntil([&] {
    // Wine applies the key to what is on the screen a moment after the first copy.
    colours = Colours(window);
    return colours[0x00000000] > 0 && colours[kGridField] > 0 && colours[kGridLine] > 0 &&
           colours.count(0x00FFFFFF) == 0;
  })) << "the text on the desktop's grid, and no back-colour pixel";

  WriteBytes(Ini(), common + "transparent=0\r\n");
  Broadcast({0});
  EXPECT_TRUE(WaitUntil([&] {
    colours = Colours(window);
    return colours.count(kGridField) == 0 && colours.count(kGridLine) == 0 &&
           colours[0x00FFFFFF] > 0;
  })) << "opaque again";
  std::map<std::string, std::string> after = Probe(L"Zentaline Draw (0)");
  EXPECT_EQ(after["hwnd"], before["hwnd"]);
  EXPECT_EQ(after["layered"], "0");
  Broadcast({1});
  EXPECT_EQ(draw.Wait(10s), 0u);
}

// The colour that covers most of `rect` on screen.
std::uint32_t Topmost(const RECT& rect) {
  std::map<std::uint32_t, int> colours = Colours(rect);
  std::uint32_t most = 0;
  int count = -1;
  for (const auto& [colour, n] : colours)
    if (n > count) std::tie(most, count) = std::tie(colour, n);
  return most;
}

TEST_F(DrawDesktop, stay_on_top_keeps_it_above_windows_opened_later_and_switches_in_place) {
  // Three plain colour blocks (the text stays outside: movepix 0) overlapping at `overlap`.
  auto section = [](int n, int left, const char* colour, int stayOnTop) {
    return "[WINDOW" + std::to_string(n) + "]\r\nleft=" + std::to_string(left) +
           "\r\ntop=100\r\nwidth=300\r\nheight=100\r\nscrolldir=2\r\nmovepix=0\r\nfixedtext=x\r\n"
           "backcolor=" +
           colour + "\r\nstayontop=" + std::to_string(stayOnTop) + "\r\n";
  };
  constexpr std::uint32_t kRed = 0x000000FF, kGreen = 0x0000FF00, kBlue = 0x00FF0000;
  const RECT overlap{220, 120, 280, 180};
  WriteBytes(Ini(), section(0, 100, "000000ff", 1) + section(1, 150, "0000ff00", 0) +
                        section(2, 200, "00ff0000", 0));
  Process red = StartDraw(L"0");
  std::map<std::string, std::string> before = Shown(L"Zentaline Draw (0)");
  EXPECT_EQ(before["topmost"], "1");
  Process green = StartDraw(L"1");
  Shown(L"Zentaline Draw (1)");
  EXPECT_TRUE(WaitUntil([&] { return Topmost(overlap) == kRed; }, 3s))
      << std::hex << Topmost(overlap);

  WriteBytes(Ini(), section(0, 100, "000000ff", 0) + section(1, 150, "0000ff00", 0) +
                        section(2, 200, "00ff0000", 0));
  Broadcast({0});
  std::map<std::string, std::string> after;
  EXPECT_TRUE(WaitUntil([&] { return (after = Probe(L"Zentaline Draw (0)"))["topmost"] == "0"; }));
  EXPECT_EQ(after["hwnd"], before["hwnd"]);
  Process blue = StartDraw(L"2");
  Shown(L"Zentaline Draw (2)");
  EXPECT_TRUE(WaitUntil([&] { return Topmost(overlap) == kBlue; }, 3s))
      << std::hex << Topmost(overlap);
  EXPECT_NE(Topmost(overlap), kGreen);

  Broadcast({1});
  for (Process* draw : {&red, &green, &blue}) EXPECT_EQ(draw->Wait(10s), 0u);
}

// The bounding box (window coordinates) of the pixels of `rect` on screen for which
// `ink` holds; nothing when there is none.
std::optional<RECT> InkBox(const RECT& rect, const std::function<bool(std::uint32_t)>& ink) {
  const ScreenPixels screen = CaptureScreen(rect);
  RECT box{screen.width, screen.height, -1, -1};
  for (int y = 0; y < screen.height; ++y)
    for (int x = 0; x < screen.width; ++x) {
      if (!ink(screen.At(x, y))) continue;
      box.left = std::min<LONG>(box.left, x);
      box.top = std::min<LONG>(box.top, y);
      box.right = std::max<LONG>(box.right, x + 1);
      box.bottom = std::max<LONG>(box.bottom, y + 1);
    }
  if (box.right < 0) return std::nullopt;
  return box;
}

// Text moving right whose first glyph touches its image's left edge, opaque and
// transparent: no trail of it runs from the window's left edge to the text.
TEST_F(DrawDesktop, text_moving_right_leaves_no_trail_behind_it) {
  for (const char* transparent : {"0", "1"}) {
    SCOPED_TRACE(std::string("transparent=") + transparent);
    // A bold Z's bottom stroke starts at the image's very first column.
    WriteBytes(Ini(), std::string("[WINDOW0]\r\nleft=60\r\ntop=200\r\nwidth=700\r\n"
                                  "fixedtext=ZZ\r\nfontstylebold=1\r\nfontsize=20\r\n"
                                  "scrolldir=1\r\n"
                                  "backcolor=00ffffff\r\nfontcolor=00000000\r\nmovepix=3\r\n"
                                  "drawinterval=10\r\ntransparent=") +
                          transparent + "\r\n");
    Process draw = StartDraw(L"0");
    const RECT window = Rect(Shown(L"Zentaline Draw (0)")["rect"]);
    std::optional<RECT> box;
    EXPECT_TRUE(WaitUntil([&] {
      box = InkBox(window, [](std::uint32_t pixel) { return pixel == 0x00000000; });
      return box && box->right > 350 && box->right - box->left < 80;
    })) << (box ? box->left : -1) << "-" << (box ? box->right : -1);
    Broadcast({1});
    EXPECT_EQ(draw.Wait(10s), 0u);
  }
}

// A vertical window whose text shrinks (a smaller font from code 0) or whose colour
// changes: around the new image it shows its colour, nothing of the old image.
TEST_F(DrawDesktop, a_smaller_rendering_or_new_colour_leaves_nothing_of_the_old_one) {
  const std::wstring lines = m_dir.File(L"lines.txt");
  WriteBytes(lines, "Zentaline first line\r\nand the second\r\n");
  auto settings = [&](const char* fontSize, const char* backColor) {
    return "[WINDOW0]\r\nfilename=" + Utf8(lines) +
           "\r\nscrolldir=3\r\nleft=60\r\ntop=60\r\nwidth=900\r\nheight=300\r\nmovepix=1\r\n"
           "drawinterval=20\r\nfontcolor=00000000\r\nfontsize=" + fontSize +
           "\r\nbackcolor=" + backColor + "\r\n";
  };
  constexpr std::uint32_t kWhite = 0x00FFFFFF, kBlue = 0x00FF0000;
  // The 30-point block once all of it is inside the window.
  auto bigBlock = [&](const RECT& window, std::optional<RECT>& box) {
    return WaitUntil([&] {
      box = InkBox(window, [](std::uint32_t pixel) { return pixel != kWhite; });
      return box && box->top > 20 && box->bottom < 280 && box->bottom - box->top > 60;
    });
  };
  {
    SCOPED_TRACE("fontsize 30 to 12");
    WriteBytes(Ini(), settings("30", "00ffffff"));
    Process draw = StartDraw(L"0");
    const RECT window = Rect(Shown(L"Zentaline Draw (0)")["rect"]);
    std::optional<RECT> big;
    ASSERT_TRUE(bigBlock(window, big));
    WriteBytes(Ini(), settings("12", "00ffffff"));
    Broadcast({0});
    // The 12-point block in view, and nothing else: less than half as wide and tall.
    std::optional<RECT> small;
    EXPECT_TRUE(WaitUntil([&] {
      small = InkBox(window, [](std::uint32_t pixel) { return pixel != kWhite; });
      return small && (small->right - small->left) * 10 < (big->right - big->left) * 6 &&
             (small->bottom - small->top) * 10 < (big->bottom - big->top) * 6;
    })) << "30-point text " << big->right - big->left << " wide, now "
        << (small ? small->right - small->left : -1);
    Broadcast({1});
    EXPECT_EQ(draw.Wait(10s), 0u);
  }
  {
    SCOPED_TRACE("back colour white to blue");
    WriteBytes(Ini(), settings("30", "00ffffff"));
    Process draw = StartDraw(L"0");
    const RECT window = Rect(Shown(L"Zentaline Draw (0)")["rect"]);
    std::optional<RECT> big;
    ASSERT_TRUE(bigBlock(window, big));
    WriteBytes(Ini(), settings("30", "00ff0000"));
    Broadcast({0});
    std::map<std::uint32_t, int> colours;
    EXPECT_TRUE(WaitUntil([&] {
      colours = Colours(window);
      return colours[kBlue] > 0 && colours.count(kWhite) == 0;
    })) << colours[kWhite] << " pixels of the old colour";
    Broadcast({1});
    EXPECT_EQ(draw.Wait(10s), 0u);
  }
}

// A vertical window that its text widens past the right edge of the screen, as the demo's
// fourth window: it is shown within the screen. Nobody moved or resized it, so it saves what
// it loaded: its place and the width it was given.
TEST_F(DrawDesktop, a_window_nobody_moved_saves_what_it_loaded) {
  WriteBytes(Ini(), "[WINDOW0]\r\nfixedtext=Zentaline caption text\r\nscrolldir=2\r\n"
                    "left=1000\r\ntop=100\r\nwidth=100\r\nheight=80\r\nfontsize=30\r\n");
  Process draw = StartDraw(L"0");
  const RECT shown = Rect(Shown(L"Zentaline Draw (0)")["rect"]);
  EXPECT_GT(shown.right - shown.left, 100);
  EXPECT_LE(shown.right, GetSystemMetrics(SM_CXVIRTUALSCREEN));
  Broadcast({1});
  EXPECT_EQ(draw.Wait(10s), 0u);
  const std::string saved = ReadBytes(Ini());
  for (const auto& [key, value] :
       {std::pair{"left=", 1000}, {"top=", 100}, {"width=", 100}, {"height=", 80}})
    EXPECT_NE(saved.find(std::string(key) + std::to_string(value) + "\r\n"), std::string::npos)
        << key << value << " in " << saved;
}

// Sizes nobody changed are written back as the file has them: 0 for the desktop's width, no
// height for the text's.
TEST_F(DrawDesktop, sizes_nobody_changed_keep_the_keys_as_the_file_had_them) {
  WriteBytes(Ini(), "[WINDOW0]\r\nleft=120\r\ntop=140\r\nwidth=0\r\nfixedtext=Zentaline\r\n");
  Process draw = StartDraw(L"0");
  const RECT shown = Rect(Shown(L"Zentaline Draw (0)")["rect"]);
  EXPECT_EQ(shown.right - shown.left, GetSystemMetrics(SM_CXVIRTUALSCREEN));
  Broadcast({1});
  EXPECT_EQ(draw.Wait(10s), 0u);
  EXPECT_EQ(ReadBytes(Ini()),
            "[WINDOW0]\r\nleft=120\r\ntop=140\r\nwidth=0\r\nfixedtext=Zentaline\r\n");
}

// A hand edit of a key that is no geometry key leaves a window moved by another program
// where it stands; an edit of a geometry key puts it where the file says.
TEST_F(DrawDesktop, an_edit_of_other_keys_keeps_a_move) {
  const std::string keys = "[WINDOW0]\r\nleft=100\r\ntop=200\r\nwidth=400\r\nfixedtext=Zentaline\r\n";
  WriteBytes(Ini(), keys);
  Process draw = StartDraw(L"0");
  std::map<std::string, std::string> probe = Shown(L"Zentaline Draw (0)");
  SetWindowPos(Hwnd(probe), nullptr, 100, 400, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  ASSERT_TRUE(WaitUntil([&] { return Rect(Probe(L"Zentaline Draw (0)")["rect"]).top == 400; }));
  WriteBytes(Ini(), keys + "movepix=2\r\nfontsize=16\r\n");
  Broadcast({2});
  const long height = Rect(probe["rect"]).bottom - Rect(probe["rect"]).top;
  RECT now{};
  // The edit has shown (the bigger font's height), and the window stands where it was moved.
  EXPECT_TRUE(WaitUntil([&] {
    now = Rect(Probe(L"Zentaline Draw (0)")["rect"]);
    return now.bottom - now.top > height;
  }, 5s));
  EXPECT_EQ(now.top, 400);
  WriteBytes(Ini(), keys + "movepix=2\r\nfontsize=16\r\nheight=50\r\n");
  Broadcast({2});
  EXPECT_TRUE(WaitUntil([&] { return Rect(Probe(L"Zentaline Draw (0)")["rect"]).top == 200; }, 5s))
      << Probe(L"Zentaline Draw (0)")["rect"];
  Broadcast({1});
  EXPECT_EQ(draw.Wait(10s), 0u);
}

// A size larger than the desktop is cut to it; a mended size puts the window where the
// file says again.
TEST_F(DrawDesktop, a_huge_size_is_cut_to_the_desktop_and_a_mended_one_shows_at_its_place) {
  const std::string keys = "[WINDOW0]\r\nleft=100\r\ntop=200\r\nfixedtext=Zentaline\r\n";
  WriteBytes(Ini(), keys + "width=30000\r\n");
  Process draw = StartDraw(L"0");
  const RECT shown = Rect(Shown(L"Zentaline Draw (0)")["rect"]);
  EXPECT_EQ(shown.right - shown.left, GetSystemMetrics(SM_CXVIRTUALSCREEN));
  // The window manager may keep it on the screen.
  EXPECT_GE(shown.left, 0);
  EXPECT_LE(shown.left, 100);
  EXPECT_EQ(shown.top, 200);
  WriteBytes(Ini(), keys + "width=800\r\n");
  Broadcast({2});
  RECT now{};
  EXPECT_TRUE(WaitUntil([&] {
    now = Rect(Probe(L"Zentaline Draw (0)")["rect"]);
    return now.left == 100 && now.top == 200 && now.right - now.left == 800;
  }, 5s)) << now.left << "," << now.top << " " << now.right - now.left;
  Broadcast({1});
  EXPECT_EQ(draw.Wait(10s), 0u);
  EXPECT_NE(ReadBytes(Ini()).find("width=800\r\n"), std::string::npos);
}

TEST_F(DrawDesktop, a_close_waits_for_the_pacing_thread_to_end_its_sleep) {
  // A sleep long enough that the steps below, each a Wine program's start, all fall inside
  // it on a busy machine too.
  WriteBytes(Ini(),
             "[WINDOW0]\r\nleft=30\r\ntop=40\r\nwidth=300\r\nfixedtext=Zentaline\r\ndrawinterval="
             "10000\r\n");
  Process draw = StartDraw(L"0");
  Shown(L"Zentaline Draw (0)");
  Sleep(500);  // the pacing thread is inside its first sleep
  Broadcast({1});
  Sleep(500);
  EXPECT_EQ(Probe(L"Zentaline Draw (0)")["count"], "1") << "the first close request is refused";
  EXPECT_EQ(draw.Wait(20s), 0u) << "the window closes once the sleep has ended";
  EXPECT_NE(ReadBytes(Ini()).find("left=30\r\ntop=40\r\nwidth=300\r\n"), std::string::npos);
}

// A smooth window (smooth=1) covers movepix / drawinterval pixels per millisecond of real
// time: the distance between two screenshots differs from the asked speed times the time
// between them by no more than the screenshots' own length, two display frames and a step
// allow.
TEST_F(DrawDesktop, a_smooth_window_moves_at_the_speed_its_settings_ask) {
  WriteBytes(Ini(),
             "[WINDOW0]\r\nleft=0\r\ntop=300\r\nwidth=1200\r\nfixedtext=Zentaline\r\nfontsize=20\r\n"
             "backcolor=00ffffff\r\nfontcolor=00000000\r\nmovepix=3\r\ndrawinterval=8\r\nsmooth=1\r\n");
  Process draw = StartDraw(L"0");
  const RECT window = Rect(Shown(L"Zentaline Draw (0)")["rect"]);
  const double speed = 1000.0 * 3 / 8;
  struct Sample {
    int left = -1;
    double time = 0, leeway = 0;
  };
  const auto sample = [&] {
    LARGE_INTEGER frequency, before, after;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&before);
    const int left = InkLeft(window, 0x00FFFFFF);
    QueryPerformanceCounter(&after);
    const double start = double(before.QuadPart) / double(frequency.QuadPart);
    const double end = double(after.QuadPart) / double(frequency.QuadPart);
    return Sample{left, (start + end) / 2, (end - start) / 2};
  };
  // The text's left edge well inside, then at least 300 pixels on; a pass that ended in
  // between is tried again. A busy machine may show a frame late now and then, so of three
  // measures one must hold: a wrong speed fails all of them.
  std::string measured;
  bool held = false;
  for (int measure = 0; measure < 3 && !held; ++measure) {
    Sample first, second;
    for (int attempt = 0; attempt < 10 && second.left <= 0; ++attempt) {
      ASSERT_TRUE(WaitUntil([&] { return (first = sample()).left > 800; }, 30s));
      ASSERT_TRUE(WaitUntil([&] {
        second = sample();
        return second.left <= 0 || second.left < first.left - 300;
      }, 30s));
    }
    ASSERT_GT(second.left, 0);
    const double moved = first.left - second.left;
    const double seconds = second.time - first.time;
    const double allowed = speed * (first.leeway + second.leeway + 2 * 16.7e-3) + 3 + 1;
    held = std::abs(moved - speed * seconds) <= allowed;
    measured += std::to_string(moved) + " px in " + std::to_string(seconds) + " s; ";
  }
  EXPECT_TRUE(held) << measured;
  Broadcast({1});
  EXPECT_EQ(draw.Wait(10s), 0u);
}

// Codes 0, 2 and 1 act on a smooth window as they do on any other; transparency shows the
// desktop through the back colour while it moves.
TEST_F(DrawDesktop, a_smooth_window_takes_codes_0_1_2_and_shows_the_desktop_when_transparent) {
  const std::string common =
      "[WINDOW0]\r\ntop=500\r\nwidth=600\r\nfixedtext=Zentaline\r\nbackcolor=00ffffff\r\n"
      "fontcolor=00000000\r\nsmooth=1\r\nmovepix=2\r\ndrawinterval=4\r\n";
  WriteBytes(Ini(), common + "left=100\r\nfontsize=14\r\n");
  Process draw = StartDraw(L"0");
  std::map<std::string, std::string> before = Shown(L"Zentaline Draw (0)");
  const RECT was = Rect(before["rect"]);

  WriteBytes(Ini(), common + "left=100\r\nfontsize=28\r\ntransparent=1\r\n");
  Broadcast({0});
  std::map<std::uint32_t, int> colours;
  EXPECT_TRUE(WaitUntil([&] {
    const RECT is = Rect(Probe(L"Zentaline Draw (0)")["rect"]);
    if (is.bottom - is.top <= was.bottom - was.top) return false;
    colours = Colours(is);
    return colours[0x00000000] > 0 && colours[kGridField] > 0 && colours.count(0x00FFFFFF) == 0;
  })) << "the bigger font's height, the text on the desktop's grid, no back-colour pixel";

  WriteBytes(Ini(), common + "left=150\r\nfontsize=28\r\ntransparent=1\r\n");
  Broadcast({2});
  EXPECT_TRUE(WaitUntil([&] { return Rect(Probe(L"Zentaline Draw (0)")["rect"]).left == 150; }));
  std::map<std::string, std::string> last = Probe(L"Zentaline Draw (0)");
  EXPECT_EQ(last["hwnd"], before["hwnd"]);

  Broadcast({1});
  EXPECT_EQ(draw.Wait(10s), 0u);
  EXPECT_NE(ReadBytes(Ini()).find("left=150\r\n"), std::string::npos);
}

// A smooth window waits for display frames, not for drawinterval: a close is not held
// back by a long one.
TEST_F(DrawDesktop, a_smooth_window_closes_while_it_waits_for_a_frame) {
  const std::string settings =
      "[WINDOW0]\r\nleft=30\r\ntop=40\r\nwidth=300\r\nfixedtext=Zentaline\r\nsmooth=1\r\n"
      "drawinterval=600000\r\n";
  WriteBytes(Ini(), settings);
  Process draw = StartDraw(L"0");
  Shown(L"Zentaline Draw (0)");
  Broadcast({1});
  EXPECT_EQ(draw.Wait(20s), 0u);
  // Nobody moved or resized it: the close left the file as it was.
  EXPECT_EQ(ReadBytes(Ini()), settings);
}

int Presses(const std::string& clicks) {
  int count = 0;
  for (std::size_t at = clicks.find("press "); at != std::string::npos;
       at = clicks.find("press ", at + 1))
    ++count;
  return count;
}

TEST_F(DrawDesktop, clickthrough_lets_clicks_reach_the_window_beneath_until_code_2_turns_it_off) {
  const std::wstring clicks = m_dir.File(L"clicks.txt");
  // An ordinary window, which the caption (on top) covers in part.
  Process target(L"\"" + BuildProgram(L"tests", L"click_target.exe") + L"\" 150 150 500 300 \"" +
                 clicks + L"\"");
  ASSERT_TRUE(WaitUntil([&] { return Probe(L"click_target")["visible"] == "1"; }));
  const std::string window =
      "[WINDOW0]\r\nleft=250\r\ntop=250\r\nwidth=300\r\nheight=60\r\nscrolldir=2\r\n"
      "fixedtext=Zentaline\r\nstayontop=1\r\n";
  WriteBytes(Ini(), window + "clickthrough=1\r\n");
  Process draw = StartDraw(L"0");
  std::map<std::string, std::string> probe = Shown(L"Zentaline Draw (0)");
  EXPECT_EQ(probe["transparent"], "1");
  EXPECT_EQ(probe["layered"], "1");
  const RECT rect = Rect(probe["rect"]);
  ASSERT_EQ(rect.left, 250);

  // A click on the caption reaches the window beneath, where the caption is.
  MouseTo(300, 270);
  RunUnix({"xdotool", "click", "1"});
  EXPECT_TRUE(WaitUntil([&] {
    return ReadBytes(clicks).find("press 300 270\n") != std::string::npos;
  })) << ReadBytes(clicks);
  // So does a drag's press: the caption stays where it is.
  MouseTo(350, 280);
  MouseDown();
  MouseTo(380, 300);
  MouseUp();
  EXPECT_TRUE(WaitUntil([&] { return Presses(ReadBytes(clicks)) == 2; })) << ReadBytes(clicks);
  EXPECT_EQ(Rect(Probe(L"Zentaline Draw (0)")["rect"]).left, 250);

  // Set back to 0, code 2: opaque to the pointer, and not layered, again; it can be dragged.
  WriteBytes(Ini(), window + "clickthrough=0\r\n");
  Broadcast({2});
  ASSERT_TRUE(WaitUntil([&] { return Probe(L"Zentaline Draw (0)")["transparent"] == "0"; }));
  EXPECT_EQ(Probe(L"Zentaline Draw (0)")["layered"], "0");
  MouseTo(300, 270);
  MouseDownForDrag();
  MouseTo(340, 290);
  MouseUp();
  RECT moved{};
  EXPECT_TRUE(WaitUntil([&] {
    return (moved = Rect(Probe(L"Zentaline Draw (0)")["rect"])).left == 290;
  }, 5s)) << moved.left << "," << moved.top;
  EXPECT_EQ(Presses(ReadBytes(clicks)), 2) << "a press went through the caption";

  Broadcast({1});
  EXPECT_EQ(draw.Wait(10s), 0u);
  EXPECT_NE(ReadBytes(Ini()).find("left=290\r\n"), std::string::npos) << ReadBytes(Ini());
}

// Wine takes its monitors from the X server's CRTCs: on this desktop it lists one, the
// whole screen, and monitors set with xrandr --setmonitor never show in it (nor does any
// notice of their change reach it). What it can show: a window loaded on no monitor is put
// on the nearest one and saves what it loaded.
TEST_F(DrawDesktop, a_window_loaded_on_no_monitor_is_shown_on_one_and_saves_what_it_loaded) {
  WriteBytes(Ini(), "[WINDOW0]\r\nleft=-2000\r\ntop=3000\r\nwidth=300\r\nfixedtext=Zentaline\r\n");
  Process draw = StartDraw(L"0");
  std::map<std::string, std::string> probe = Shown(L"Zentaline Draw (0)");
  ASSERT_EQ(probe["monitors"], "1");
  EXPECT_TRUE(WaitUntil([&] { return Probe(L"Zentaline Draw (0)")["onmonitor"] == "1"; }, 5s))
      << Probe(L"Zentaline Draw (0)")["rect"];
  EXPECT_EQ(Rect(Probe(L"Zentaline Draw (0)")["rect"]).left, 0);
  Broadcast({1});
  EXPECT_EQ(draw.Wait(10s), 0u);
  const std::string saved = ReadBytes(Ini());
  EXPECT_NE(saved.find("left=-2000\r\n"), std::string::npos) << saved;
  EXPECT_NE(saved.find("top=3000\r\n"), std::string::npos) << saved;
}

}  // namespace
}  // namespace zentaline::test
