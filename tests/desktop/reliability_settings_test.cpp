// Broken settings through the real caption window: every key of a window's section set to
// every kind of bad value, and message files that are not plain files. Each window must
// start (showing the error of a bad colour or number), close on code 1 and save its
// geometry.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "reliability_support.h"

namespace zentaline::test {
namespace {

enum class Kind { Colour, Integer, Text };

struct Key {
  const char* name;
  Kind kind;
  // The range of an integer key; outside it, or not a number, the window says so in a box.
  long long min = INT32_MIN;
  long long max = INT32_MAX;
};

const Key kKeys[] = {
    {"backcolor", Kind::Colour},           {"fontcolor", Kind::Colour},
    {"fontname", Kind::Text},              {"fontstylebold", Kind::Integer, 0, 1},
    {"fontstyleitalic", Kind::Integer, 0, 1}, {"fontstyleunderline", Kind::Integer, 0, 1},
    {"fontstylestrikeout", Kind::Integer, 0, 1}, {"fontsize", Kind::Integer, 1, 1638},
    {"transparent", Kind::Integer, 0, 1},  {"stayontop", Kind::Integer},
    {"scrolldir", Kind::Integer, 0, 3},    {"movepix", Kind::Integer, 0, 32767},
    {"drawinterval", Kind::Integer},       {"threadpri", Kind::Integer},
    {"linechgcount", Kind::Integer, 1},    {"chginterval", Kind::Integer},
    {"filename", Kind::Text},              {"fixedtext", Kind::Text},
    {"left", Kind::Integer},               {"top", Kind::Integer},
    {"width", Kind::Integer, 0, 32767},    {"height", Kind::Integer, 0, 32767},
};

struct Value {
  const char* name;
  std::string text;
  std::optional<int> integer;  // what the text means as an integer; nothing: malformed
};

const std::vector<Value>& Values() {
  static const std::vector<Value> values = {
      {"empty", "", std::nullopt},
      {"blanks", "   ", std::nullopt},
      {"junk", "zz!?", std::nullopt},
      {"0x prefix", "0xFF", 255},
      {"$ prefix", "$FF", 255},
      {"minus one", "-1", -1},
      {"beyond 32 bits", "99999999999", std::nullopt},
      {"negative", "-300", -300},
      // Nine significant hex digits: too many for a colour, not a decimal number.
      {"nine hex digits", "1ABCDEF23", std::nullopt},
      // Digits only, but cut to 2047 of them when read: still far beyond 32 bits.
      {"3000 bytes", std::string(3000, '7'), std::nullopt},
      {"invalid UTF-8", "\xff\xfe\x80", std::nullopt},
      {"Shift_JIS", "\x83\x65\x83\x58\x83\x67", std::nullopt},
  };
  return values;
}

struct Row {
  const Key* key = nullptr;
  const Value* value = nullptr;
  std::string number;
  std::string base;  // the section's other keys
  std::optional<Caption> caption;
  bool boxShown = false;
  XDesktop::Rect geometry;
  // The section's geometry keys as the file had them while the window ran.
  std::map<std::string, std::string> stored;
};

std::string BaseKeys(int slot, const char* tested) {
  const std::vector<std::pair<std::string, std::string>> keys = {
      {"fixedtext", "row " + std::to_string(slot)},
      {"fontname", "DejaVu Sans"},
      {"fontsize", "9"},
      {"drawinterval", "10"},
      {"left", std::to_string(40 + (slot % 8) * 150)},
      {"top", std::to_string(40 + (slot / 8) * 150)},
      {"width", "140"},
      {"height", "30"},
  };
  std::string text;
  for (const auto& [name, value] : keys)
    if (name != tested) text += name + "=" + value + "\n";
  return text;
}

// Where a `left` or `top` row puts the window. A negative position is left out: the window
// manager keeps part of the window on the screen.
std::optional<int> ExpectedPosition(const Row& row) {
  const std::string key = row.key->name;
  if (key != "left" && key != "top") return std::nullopt;
  const int position = row.value->integer.value_or(0);
  if (position < 0) return std::nullopt;
  return position;
}

void RunBatch(XDesktop& x, std::vector<Row>& rows) {
  TempDir dir;
  std::string content;
  for (const Row& row : rows)
    content += "[WINDOW" + row.number + "]\n" + row.base + row.key->name + "=" + row.value->text +
               "\n";
  const std::string ini = dir.Write("zentaline.ini", content);
  for (Row& row : rows) row.caption = StartCaption(dir, ini, row.number);

  for (Row& row : rows) {
    SCOPED_TRACE(std::string(row.key->name) + " = " + row.value->name);
    Caption& caption = *row.caption;
    // A bad colour's or number's box opens once the window is up and scrolling; a text has
    // none. Every value here is a bad colour; a number is bad when it is none or lies
    // outside its key's range.
    const std::optional<int> number = row.value->integer;
    const bool told =
        row.key->kind == Kind::Colour ||
        (row.key->kind == Kind::Integer &&
         (!number || *number < row.key->min || *number > row.key->max));
    xcb_window_t box = 0;
    ASSERT_TRUE(WaitUntil([&] {
      box = MessageBoxOf(x, caption.process.pid());
      const auto report = ReadTickReport(caption.tickReport);
      return report && report->handled > 0 && (box != 0 || !told);
    }, 60s)) << caption.process.Errors();
    row.boxShown = box != 0;
    EXPECT_EQ(row.boxShown, told);
    if (box != 0) {
      DismissMessageBox(x, box);
    }
    xcb_window_t window = 0;
    ASSERT_TRUE(WaitUntil([&] { return (window = CaptionWindow(x, row.number)) != 0; }, 30s));
    const auto geometry = x.Geometry(window);
    ASSERT_TRUE(geometry);
    row.geometry = *geometry;
    if (const auto position = ExpectedPosition(row)) {
      EXPECT_EQ(std::string(row.key->name) == "left" ? geometry->x : geometry->y, *position);
    }
  }

  for (Row& row : rows) row.stored = StoredGeometry(ini, "WINDOW" + row.number);
  Broadcast({"1"});
  for (Row& row : rows) {
    SCOPED_TRACE(std::string(row.key->name) + " = " + row.value->name);
    const auto status = row.caption->process.Wait(30s);
    ASSERT_TRUE(status) << "still running after code 1";
    EXPECT_EQ(status->exitCode, 0) << row.caption->process.Errors();
    // Nobody resized the window: its size keys stay as they were.
    std::map<std::string, std::string> shown = row.stored;
    shown["left"] = std::to_string(row.geometry.x);
    shown["top"] = std::to_string(row.geometry.y);
    // Nobody moved the window: a position the window manager changed to keep it on the
    // screen is saved as it was loaded (a malformed one as its default, 0).
    const std::string key = row.key->name;
    if (key == "left" || key == "top") shown[key] = std::to_string(row.value->integer.value_or(0));
    EXPECT_EQ(StoredGeometry(ini, "WINDOW" + row.number), shown);
  }
}

TEST(reliability_settings, every_key_with_every_bad_value_starts_closes_and_saves) {
  XDesktop x;
  const auto& values = Values();
  int rowsTried = 0;
  for (std::size_t first = 0; first < values.size(); first += 2) {
    std::vector<Row> rows;
    for (std::size_t v = first; v < std::min(first + 2, values.size()); ++v) {
      for (std::size_t k = 0; k < std::size(kKeys); ++k) {
        const int slot = static_cast<int>(rows.size());
        Row row;
        row.key = &kKeys[k];
        row.value = &values[v];
        row.number = std::to_string(static_cast<int>(v) * 100 + slot);
        row.base = BaseKeys(slot, kKeys[k].name);
        rows.push_back(std::move(row));
      }
    }
    RunBatch(x, rows);
    rowsTried += static_cast<int>(rows.size());
    if (HasFatalFailure()) return;
  }
  std::printf("bad settings: %d rows tried\n", rowsTried);
}

// A directory shows the missing-file message; a FIFO without a writer reads as empty at
// once; /dev/zero and a 100 MB file end at the reader's bound (16 MiB or 100,000 lines).
// The missing-file message names the file on a line of its own: as a block, it is as wide
// and high as a file holding those two lines (a long name is the wider line; no line end
// after it, as a block measures a line with its line end).
TEST(reliability_settings, message_file_that_is_no_plain_file_starts_and_closes) {
  XDesktop x;
  TempDir dir;
  std::filesystem::create_directory(dir.File("a directory"));
  ASSERT_EQ(::mkfifo(dir.File("fifo").c_str(), 0600), 0);
  {
    std::ofstream big(dir.File("big.txt"), std::ios::binary);
    const std::string line = "a line of the 100 MB message file\n";
    for (std::size_t written = 0; written < 100u * 1024 * 1024; written += line.size()) big << line;
  }
  struct Case {
    const char* name;
    std::string filename;
    const char* scrolldir;
  };
  const std::string longName = dir.File(std::string(100, 'n') + ".txt");
  const std::string twoLines = dir.Write(
      "two lines.txt",
      "メッセージテキストファイルがありません。これはデフォルトメッセージです。\nファイル " + longName);
  const Case cases[] = {
      {"missing", dir.File("missing.txt"), "0"},
      {"directory", dir.File("a directory"), "0"},
      {"fifo", dir.File("fifo"), "0"},
      {"/dev/zero", "/dev/zero", "2"},
      {"100 MB file", dir.File("big.txt"), "2"},
      {"missing, as a block", longName, "2"},
      {"the two lines it shows", twoLines, "2"},
  };
  std::string content;
  for (std::size_t i = 0; i < std::size(cases); ++i)
    content += "[WINDOW" + std::to_string(i) + "]\n" + BaseKeys(static_cast<int>(i), "") +
               "filename=" + cases[i].filename + "\nscrolldir=" + cases[i].scrolldir + "\n";
  const std::string ini = dir.Write("zentaline.ini", content);
  std::vector<Caption> captions;
  for (std::size_t i = 0; i < std::size(cases); ++i)
    captions.push_back(StartCaption(dir, ini, std::to_string(i)));

  std::vector<TickReport> reports;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    std::optional<TickReport> report;
    ASSERT_TRUE(WaitUntil([&] {
      report = ReadTickReport(captions[i].tickReport);
      return report && report->handled > 0;
    }, 60s)) << captions[i].process.Errors();
    EXPECT_EQ(MessageBoxOf(x, captions[i].process.pid()), 0u);
    reports.push_back(*report);
  }
  EXPECT_EQ(reports[1].imageWidth, reports[0].imageWidth);
  EXPECT_EQ(reports[1].imageHeight, reports[0].imageHeight);
  EXPECT_EQ(reports[5].imageWidth, reports[6].imageWidth);
  EXPECT_EQ(reports[5].imageHeight, reports[6].imageHeight);

  Broadcast({"1"});
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    const auto status = captions[i].process.Wait(30s);
    ASSERT_TRUE(status) << "still running after code 1";
    EXPECT_EQ(status->exitCode, 0) << captions[i].process.Errors();
    // The place is written; the size nobody changed stays as the file gives it.
    EXPECT_EQ(StoredGeometry(ini, "WINDOW" + std::to_string(i)).count("left"), 1u);
  }
}

}  // namespace
}  // namespace zentaline::test
