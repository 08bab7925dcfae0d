// The Win32 services of the portable core under the system they run on: the settings
// file against the system's own profile reader, its writes, file stamps, the text reader,
// the pacing thread's priorities and child processes.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "drawctl_thread.h"
#include "file_stamp.h"
#include "ini_file.h"
#include "ini_read_fixtures.h"
#include "message_text.h"
#include "processinfo.h"
#include "settings_location.h"
#include "settings_path.h"
#include "test_support.h"
#include "thread_priority_win32.h"
#include "wide_text_win32.h"

namespace zentaline {
namespace {

using test::kDefault;
using test::ReadBytes;
using test::TempDir;
using test::WriteBytes;

std::wstring Wide(const std::string& text) { return platform::WideFromBytes(text); }

std::string Program(const char* name) {
  return platform::ProgramDirectory() + "\\" + name + ".exe";
}

// The system's own reader, as the original programs read their settings.
std::string SystemRead(const std::string& path, const char* section, const char* key) {
  char value[4096] = {};
  GetPrivateProfileStringA(section, key, kDefault, value, sizeof value, path.c_str());
  return value;
}

// Rows where our reader and GetPrivateProfileStringA of Wine differ, and why ours holds.
struct KnownDifference {
  const char* fixture;
  const char* section;
  const char* key;
  const char* reason;
};
const KnownDifference kDifferences[] = {
    {"untidy", "\xC3\x84PFEL", "K",
     "the system reads the file in the ANSI code page (CP932), where the UTF-8 byte 0x84 "
     "is a lead byte that joins the next letter into one character, so the ASCII case rule "
     "no longer reaches that letter; we compare the bytes, ASCII letters without case"},
    {"untidy", "Misc", ";semi",
     "the system keeps a line that begins with ';' as an entry whose key begins with ';'; "
     "for us such a line is a comment, as the profile rules say"},
    {"untidy", "Misc", "; indented", "the same, for an indented ';' line"},
    {"empty-named", "", "f",
     "the system finds nothing under the name \"\" for a \"[]\" header; for us \"[]\" is the "
     "section \"\" when no entry stands before the first header"},
    {"long", "L", "long",
     "the system gives as much of a value as the caller's buffer holds (here 4096 bytes); "
     "we cut every value at 2047 bytes, as the profile rules say"},
    {"long", "L", "quoted", "the same, for a quoted value"},
};

bool Differs(const std::string& fixture, const char* section, const char* key) {
  return std::any_of(std::begin(kDifferences), std::end(kDifferences), [&](const auto& d) {
    return fixture == d.fixture && std::string(section) == d.section && std::string(key) == d.key;
  });
}

TEST(profile_oracle, our_reader_agrees_with_the_system_reader) {
  TempDir dir;
  struct Lookup {
    std::string fixture;
    std::string path;
    const char* section;
    const char* key;
  };
  std::vector<Lookup> lookups;
  // Each fixture in a file of its own: the system reader caches what it read.
  const std::string untidy = dir.Write("untidy.ini", test::kUntidy);
  for (const test::ReadCase& c : test::kUntidyCases) {
    lookups.push_back({"untidy", untidy, c.section, c.key});
  }
  const std::string emptyNamed = dir.Write("empty-named.ini", test::kEmptyNamed);
  for (const test::ReadCase& c : test::kEmptyNamedCases) {
    lookups.push_back({"empty-named", emptyNamed, c.section, c.key});
  }
  const std::string longValues = dir.Write("long.ini", test::LongValues());
  for (const char* key : {"long", "quoted", "exact"}) {
    lookups.push_back({"long", longValues, "L", key});
  }
  int n = 0;
  for (const test::LineEndFixture& f : test::LineEndFixtures()) {
    const std::string path = dir.Write("line-end-" + std::to_string(n++) + ".ini", f.bytes);
    for (const auto& [section, key] : {std::pair{"A", "k"}, {"B", "k"}, {"B", "last"}}) {
      lookups.push_back({f.name, path, section, key});
    }
  }
  for (const Lookup& l : lookups) {
    SCOPED_TRACE(l.fixture + ": [" + l.section + "] " + l.key);
    const std::string ours = IniFile(l.path).ReadString(l.section, l.key, kDefault);
    const std::string system = SystemRead(l.path, l.section, l.key);
    if (Differs(l.fixture, l.section, l.key)) {
      EXPECT_NE(ours, system) << "now agrees: drop the row from kDifferences";
    } else {
      EXPECT_EQ(ours, system);
    }
  }
}

TEST(settings_file, a_write_replaces_the_file_and_leaves_only_the_lock_file_beside_it) {
  TempDir dir;
  const std::string path = dir.File("zentaline.ini");
  WriteBytes(path, "; kept\r\n[SYSTEM]\r\nchildcount=1\r\n");
  IniFile ini(path);
  ini.WriteString("SYSTEM", "childcount", "2");
  ini.WriteString("WINDOW0", "fontname", "ＭＳ ゴシック");
  EXPECT_EQ(ReadBytes(path),
            "; kept\r\n[SYSTEM]\r\nchildcount=2\r\n[WINDOW0]\r\nfontname=ＭＳ ゴシック\r\n");
  EXPECT_EQ(SystemRead(path, "SYSTEM", "childcount"), "2");
  EXPECT_EQ(test::ListDir(dir.path()), (std::vector<std::string>{".zentaline.ini.lock",
                                                                "zentaline.ini"}));
}

TEST(settings_file, a_reader_holding_the_file_open_does_not_stop_a_write) {
  TempDir dir;
  const std::string path = dir.File("zentaline.ini");
  WriteBytes(path, "[A]\r\nk=1\r\n");
  const HANDLE reader = CreateFileW(Wide(path).c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(reader, INVALID_HANDLE_VALUE);
  IniFile(path).WriteString("A", "k", "2");
  EXPECT_EQ(IniFile(path).ReadString("A", "k", kDefault), "2");
  CloseHandle(reader);
}

TEST(settings_file, a_read_only_file_or_a_missing_directory_is_a_write_error) {
  TempDir dir;
  const std::string path = dir.File("zentaline.ini");
  WriteBytes(path, "[A]\r\nk=1\r\n");
  ASSERT_TRUE(SetFileAttributesW(Wide(path).c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_THROW(IniFile(path).WriteString("A", "k", "2"), WriteError);
  EXPECT_EQ(ReadBytes(path), "[A]\r\nk=1\r\n");
  EXPECT_THROW(IniFile(dir.File("none/zentaline.ini")).WriteString("A", "k", "2"), WriteError);
  EXPECT_EQ(test::ListDir(dir.path()), std::vector<std::string>{"zentaline.ini"});
}

TEST(settings_file, the_file_keeps_its_attributes) {
  TempDir dir;
  const std::string path = dir.File("zentaline.ini");
  WriteBytes(path, "[A]\r\nk=1\r\n");
  ASSERT_TRUE(SetFileAttributesW(Wide(path).c_str(), FILE_ATTRIBUTE_HIDDEN));
  IniFile(path).WriteString("A", "k", "2");
  const DWORD attributes = GetFileAttributesW(Wide(path).c_str());
  EXPECT_NE(attributes & FILE_ATTRIBUTE_HIDDEN, 0u);
  EXPECT_EQ(IniFile(path).ReadString("A", "k", kDefault), "2");
}

// Several processes at once, each adding its own keys: every key of every writer is in
// the file at the end, and no temporary file is left.
TEST(settings_file, many_processes_writing_at_once_lose_nothing) {
  constexpr int kWriters = 8;
  constexpr int kKeys = 15;
  TempDir dir;
  const std::string path = dir.File("zentaline.ini");
  WriteBytes(path, "[SYSTEM]\r\nchildcount=0\r\n");
  std::vector<PROCESS_INFORMATION> writers;
  for (int w = 0; w < kWriters; ++w) {
    std::wstring command = L"\"" + Wide(Program("ini_writer")) + L"\" \"" + Wide(path) +
                           L"\" w" + std::to_wstring(w) + L" " + std::to_wstring(kKeys);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION child{};
    ASSERT_TRUE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                               nullptr, &startup, &child))
        << GetLastError();
    writers.push_back(child);
  }
  for (const PROCESS_INFORMATION& child : writers) {
    EXPECT_EQ(WaitForSingleObject(child.hProcess, 120000), WAIT_OBJECT_0);
    DWORD code = 1;
    GetExitCodeProcess(child.hProcess, &code);
    EXPECT_EQ(code, 0u);
    CloseHandle(child.hThread);
    CloseHandle(child.hProcess);
  }
  const IniFile ini(path);
  const IniFile::Load load(ini);
  for (int w = 0; w < kWriters; ++w) {
    for (int k = 0; k < kKeys; ++k) {
      const std::string key = "w" + std::to_string(w) + "-" + std::to_string(k);
      EXPECT_EQ(ini.ReadString("W", key, kDefault), std::to_string(k)) << key;
    }
  }
  EXPECT_EQ(ini.ReadString("SYSTEM", "childcount", kDefault), "0");
  EXPECT_EQ(test::ListDir(dir.path()), (std::vector<std::string>{".zentaline.ini.lock",
                                                                "zentaline.ini"}));
}

// Sets the file's last-write time to a local time.
void SetLocalWriteTime(const std::string& path, WORD year, WORD month, WORD day, WORD hour,
                       WORD minute, WORD second) {
  SYSTEMTIME local{year, month, 0, day, hour, minute, second, 0};
  FILETIME localTime{};
  FILETIME utc{};
  ASSERT_TRUE(SystemTimeToFileTime(&local, &localTime));
  ASSERT_TRUE(LocalFileTimeToFileTime(&localTime, &utc));
  const HANDLE file = CreateFileW(Wide(path).c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(SetFileTime(file, nullptr, nullptr, &utc));
  CloseHandle(file);
}

TEST(file_stamp, is_the_local_dos_date_time_or_minus_one) {
  TempDir dir;
  const std::string path = dir.Write("zentaline.ini", "[A]\r\n");
  struct Case {
    WORD year, month, day, hour, minute, second;
    std::uint32_t expected;
  } cases[] = {
      {1980, 1, 1, 0, 0, 0, 0x00210000u},
      {2026, 12, 24, 10, 30, 59, (46u << 25 | 12u << 21 | 24u << 16 | 10u << 11 | 30u << 5 | 29u)},
      {2044, 1, 1, 0, 0, 0, 64u << 25 | 1u << 21 | 1u << 16},  // the top bit set
      {2107, 12, 31, 23, 59, 58, (127u << 25 | 12u << 21 | 31u << 16 | 23u << 11 | 59u << 5 | 29u)},
      {1979, 12, 31, 23, 59, 59, 0xFFFFFFFFu},
      {2108, 1, 1, 0, 0, 0, 0xFFFFFFFFu},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.year);
    SetLocalWriteTime(path, c.year, c.month, c.day, c.hour, c.minute, c.second);
    EXPECT_EQ(static_cast<std::uint32_t>(FileStamp(path)), c.expected);
  }
  EXPECT_EQ(FileStamp(dir.File("absent.ini")), -1);
  EXPECT_EQ(FileStamp(dir.path()), -1);
}

TEST(file_stamp, the_watch_stamp_sees_a_change_within_the_same_two_seconds) {
  TempDir dir;
  const std::string path = dir.Write("zentaline.ini", "[A]\r\nk=1\r\n");
  SetLocalWriteTime(path, 2026, 1, 1, 12, 0, 0);
  const WatchStamp first = ReadWatchStamp(path);
  const std::int32_t dos = FileStamp(path);
  EXPECT_TRUE(first.exists);
  EXPECT_EQ(ReadWatchStamp(path), first);
  IniFile(path).WriteString("A", "k", "2");  // another file now, of the same size
  SetLocalWriteTime(path, 2026, 1, 1, 12, 0, 1);
  EXPECT_EQ(FileStamp(path), dos);
  EXPECT_NE(ReadWatchStamp(path), first);
  EXPECT_FALSE(ReadWatchStamp(dir.File("absent.ini")).exists);
  EXPECT_FALSE(ReadWatchStamp(dir.path()).exists);
}

TEST(text, bytes_are_utf8_when_valid_else_the_ansi_code_page) {
  struct Case {
    const char* bytes;
    const wchar_t* text;
  } cases[] = {
      {"abc", L"abc"},
      {"\xE6\x96\x87\xE5\xAD\x97", L"文字"},    // UTF-8
      {"\x95\xB6\x8E\x9A", L"文字"},            // Shift_JIS (CP932)
      {"\x83\x65\x83\x4C\x83\x58\x83\x67", L"テキスト"},
      {"", L""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(platform::WideFromBytes(c.bytes), c.text);
  }
  EXPECT_EQ(platform::Utf8FromWide(L"ＭＳ Ｐゴシック"), "ＭＳ Ｐゴシック");
}

TEST(message_text, a_file_reads_in_text_mode_and_a_directory_or_missing_file_not_at_all) {
  TempDir dir;
  const auto lines = ReadMessageFile(dir.Write("text.txt", "one\r\ntwo\r\nthree\x1A" "after\r\n"));
  ASSERT_TRUE(lines.has_value());
  EXPECT_EQ(*lines, (std::vector<std::string>{"one\n", "two\n", "three"}));
  EXPECT_FALSE(ReadMessageFile(dir.File("missing.txt")).has_value());
  EXPECT_FALSE(ReadMessageFile(dir.path()).has_value());
}

TEST(settings_location, the_file_beside_the_programs_unless_the_environment_names_one) {
  ASSERT_TRUE(SetEnvironmentVariableW(L"ZENTALINE_INI", nullptr));
  const SettingsChoice beside = CurrentSettingsFile();
  EXPECT_EQ(beside.place, SettingsPlace::BesidePrograms);
  EXPECT_EQ(Wide(beside.path), Wide(platform::ProgramDirectory() + "\\zentaline.ini"));
  ASSERT_TRUE(SetEnvironmentVariableW(L"ZENTALINE_INI", L"C:\\設定\\my.ini"));
  const SettingsChoice named = CurrentSettingsFile();
  EXPECT_EQ(named.place, SettingsPlace::Environment);
  EXPECT_EQ(named.path, "C:\\設定\\my.ini");
  SetEnvironmentVariableW(L"ZENTALINE_INI", nullptr);
}

// The UI thread of a test: tasks posted to it run when the test pumps them.
class PumpedUiThread final : public UiThread {
 public:
  void Post(std::function<void()> task) override {
    const std::lock_guard lock(m_mutex);
    m_tasks.push_back(std::move(task));
  }
  // Runs what is queued until `done` or the time is up.
  bool PumpUntil(const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done() && std::chrono::steady_clock::now() < end) {
      std::deque<std::function<void()>> tasks;
      {
        const std::lock_guard lock(m_mutex);
        tasks.swap(m_tasks);
      }
      for (auto& task : tasks) task();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
  }

 private:
  std::mutex m_mutex;
  std::deque<std::function<void()>> m_tasks;
};

TEST(drawctl_thread, runs_at_the_levels_of_the_setting_and_ends_on_the_ui_thread) {
  auto ui = std::make_shared<PumpedUiThread>();
  std::atomic<int> posted{0};
  bool ended = false;
  std::thread::id endThread;
  auto* thread = new TDrawCtl_Thread(ui, [&posted] { return ++posted > 0; }, [&] {
    ended = true;
    endThread = std::this_thread::get_id();
  });
  thread->SetPriority(0);  // before the start: applied when it begins
  thread->SetDrawInterval(1);
  // Joined once its end handler has run (the thread then frees itself and ends at once);
  // left running where the test failed before it could stop it.
  struct Joined {
    std::thread thread;
    const bool& ended;
    ~Joined() {
      if (ended)
        thread.join();
      else
        thread.detach();
    }
  } run{thread->Start(), ended};
  ASSERT_TRUE(ui->PumpUntil([&] { return thread->ThreadId() != 0 && posted > 0; }));
  const HANDLE handle =
      OpenThread(THREAD_QUERY_INFORMATION, FALSE, static_cast<DWORD>(thread->ThreadId()));
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(GetThreadPriority(handle), THREAD_PRIORITY_IDLE);
  struct Case {
    std::int32_t threadpri;
    int level;
  } cases[] = {
      {0, -15}, {1, -2}, {2, -1}, {3, 0}, {4, 1}, {5, 2}, {6, 15},
      {7, 0},      // outside 0..6: normal
      {-1, 0},     // low byte 255: normal
      {0x105, 2},  // only the low byte counts
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.threadpri);
    thread->SetPriority(c.threadpri);
    EXPECT_EQ(GetThreadPriority(handle), c.level);
    EXPECT_EQ(platform::SystemPriorityValue(thread->AppliedPriority()), c.level);
  }
  CloseHandle(handle);
  thread->Terminate();
  ASSERT_TRUE(ui->PumpUntil([&] { return ended; }));
  EXPECT_EQ(endThread, std::this_thread::get_id());
}

// What a started child wrote: its arguments and its current directory, one a line.
std::string WaitForReport(const std::string& path) {
  for (int i = 0; i < 3000; ++i) {
    if (GetFileAttributesW(Wide(path).c_str()) != INVALID_FILE_ATTRIBUTES) return ReadBytes(path);
    Sleep(10);
  }
  return "(no report)";
}

std::string CurrentDirectory() {
  wchar_t dir[MAX_PATH];
  const DWORD length = GetCurrentDirectoryW(MAX_PATH, dir);
  return platform::Utf8FromWide(std::wstring_view(dir, length));
}

TEST(child_process, starts_the_command_line_with_its_argument_in_this_directory) {
  TempDir dir;
  // A program path with blanks, unquoted as the settings reader leaves it: the system
  // tries the longer prefixes itself.
  const std::string spaced = dir.path() + "/dir with space";
  ASSERT_TRUE(CreateDirectoryW(Wide(spaced).c_str(), nullptr));
  const std::string copy = spaced + "/child report.exe";
  ASSERT_TRUE(CopyFileW(Wide(Program("child_report")).c_str(), Wide(copy).c_str(), TRUE));
  struct Case {
    const char* name;
    std::string command;
  } cases[] = {
      {"quoted", "\"" + Program("child_report") + "\" 0"},
      {"blanks unquoted", copy + " 7"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string report = dir.File("report" + std::to_string(n++));
    ASSERT_TRUE(SetEnvironmentVariableW(L"ZENTALINE_CHILD_REPORT", Wide(report).c_str()));
    controller::TProcessInfo record;
    ASSERT_TRUE(record.SetCommandLine(c.command));
    ASSERT_EQ(controller::StartChild(record), 0);
    const controller::ProcessInformation info = record.ProcessInfo();
    EXPECT_GT(info.dwProcessId, 0);
    EXPECT_GT(info.dwThreadId, 0);
    const std::string argument = c.command.substr(c.command.size() - 1);
    EXPECT_EQ(WaitForReport(report), argument + "\n" + CurrentDirectory() + "\n");

    // Freeing the record closes both handles; the child goes on (it has ended here).
    const auto process = reinterpret_cast<HANDLE>(info.hProcess);
    const auto mainThread = reinterpret_cast<HANDLE>(info.hThread);
    DWORD flags = 0;
    EXPECT_TRUE(GetHandleInformation(process, &flags));
    EXPECT_TRUE(GetHandleInformation(mainThread, &flags));
    record.CloseHandles();
    EXPECT_FALSE(GetHandleInformation(process, &flags));
    EXPECT_FALSE(GetHandleInformation(mainThread, &flags));
  }
  SetEnvironmentVariableW(L"ZENTALINE_CHILD_REPORT", nullptr);
}

TEST(child_process, a_missing_program_gives_the_system_error_and_no_handles) {
  controller::TProcessInfo record;
  ASSERT_TRUE(record.SetCommandLine("zentaline-no-such-program 0"));
  EXPECT_EQ(controller::StartChild(record), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(record.ProcessInfo().hProcess, platform::kNoProcessHandle);
  EXPECT_EQ(record.ProcessInfo().hThread, 0);
}

}  // namespace
}  // namespace zentaline
