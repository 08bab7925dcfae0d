// The Win32 calls the Windows build relies on, as the Wine the tests run under answers
// them: if one of these fails, the platform layer's tests cannot be trusted here.

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <string>
#include <thread>

#include "test_support.h"

namespace {

std::string Narrow(const std::wstring& text, UINT codePage = CP_ACP) {
  std::string bytes(
      WideCharToMultiByte(codePage, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr), '\0');
  WideCharToMultiByte(codePage, 0, text.c_str(), -1, bytes.data(), static_cast<int>(bytes.size()),
                      nullptr, nullptr);
  bytes.pop_back();
  return bytes;
}

// Texts in test messages are UTF-8, as the terminal that shows them expects.
std::string Utf8(const std::wstring& text) { return Narrow(text, CP_UTF8); }

// The ANSI code page's bytes of a text written here in UTF-8.
std::string Ansi(const char* utf8) {
  std::wstring wide(MultiByteToWideChar(CP_UTF8, 0, utf8, -1, nullptr, 0), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8, -1, wide.data(), static_cast<int>(wide.size()));
  wide.pop_back();
  return Narrow(wide);
}

}  // namespace

TEST(wine_system, is_japanese) { EXPECT_EQ(GetACP(), 932u); }

TEST(wine_system, japanese_faces_are_replaced_by_ipa_fonts) {
  // Wine reports the replaced face under the name asked for as its family; the full
  // name, in the system's language, tells which font file really draws it.
  struct Case {
    const wchar_t* face;
    const wchar_t* drawnBy;
  };
  const Case cases[] = {
      {L"ＭＳ Ｐゴシック", L"IPA Pゴシック"},
      {L"ＭＳ ゴシック", L"IPAゴシック"},
      {L"ＭＳ 明朝", L"IPA明朝"},
      {L"ＭＳ Ｐ明朝", L"IPA P明朝"},
      {L"MS UI Gothic", L"IPA Pゴシック"},
      {L"Meiryo", L"IPA Pゴシック"},
      {L"Yu Gothic UI", L"IPA Pゴシック"},
  };
  const HDC dc = CreateCompatibleDC(nullptr);
  ASSERT_NE(dc, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf8(c.face));
    LOGFONTW request{};
    request.lfHeight = -16;
    request.lfCharSet = SHIFTJIS_CHARSET;
    wcscpy_s(request.lfFaceName, c.face);
    const HFONT font = CreateFontIndirectW(&request);
    ASSERT_NE(font, nullptr);
    const HGDIOBJ previous = SelectObject(dc, font);

    const UINT size = GetOutlineTextMetricsW(dc, 0, nullptr);
    ASSERT_GT(size, 0u);
    std::string buffer(size, '\0');
    auto* metrics = reinterpret_cast<OUTLINETEXTMETRICW*>(buffer.data());
    ASSERT_EQ(GetOutlineTextMetricsW(dc, size, metrics), size);
    const std::wstring fullName(reinterpret_cast<const wchar_t*>(
        buffer.data() + reinterpret_cast<size_t>(metrics->otmpFaceName)));
    EXPECT_EQ(fullName, c.drawnBy) << Utf8(fullName);
    // and it has the kana the captions show
    WORD glyph = 0;
    EXPECT_EQ(GetGlyphIndicesW(dc, L"あ", 1, &glyph, GGI_MARK_NONEXISTING_GLYPHS), 1u);
    EXPECT_NE(glyph, 0xffff);

    SelectObject(dc, previous);
    DeleteObject(font);
  }
  DeleteDC(dc);
}

TEST(thread_priority, every_level_is_read_back) {
  const int levels[] = {THREAD_PRIORITY_IDLE,         THREAD_PRIORITY_LOWEST,
                        THREAD_PRIORITY_BELOW_NORMAL, THREAD_PRIORITY_NORMAL,
                        THREAD_PRIORITY_ABOVE_NORMAL, THREAD_PRIORITY_HIGHEST,
                        THREAD_PRIORITY_TIME_CRITICAL};
  // On a thread of std::thread, as the pacing thread will be.
  std::thread([&] {
    for (const int level : levels) {
      SCOPED_TRACE(level);
      EXPECT_TRUE(SetThreadPriority(GetCurrentThread(), level)) << GetLastError();
      EXPECT_EQ(GetThreadPriority(GetCurrentThread()), level);
    }
  }).join();
}

TEST(child_process, exit_code_is_returned) {
  std::wstring command = L"cmd /c exit 3";  // CreateProcessW may write into the command line
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION child{};
  ASSERT_TRUE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW,
                             nullptr, nullptr, &startup, &child))
      << GetLastError();
  CloseHandle(child.hThread);
  EXPECT_EQ(WaitForSingleObject(child.hProcess, 30000), WAIT_OBJECT_0);
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeProcess(child.hProcess, &code));
  EXPECT_EQ(code, 3u);
  CloseHandle(child.hProcess);
}

TEST(child_process, missing_program_fails_to_start) {
  std::wstring command = L"zentaline-no-such-program.exe";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION child{};
  EXPECT_FALSE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW,
                              nullptr, nullptr, &startup, &child));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST(profile, system_reader_reads_a_file) {
  const zentaline::test::TempDir dir;
  const std::wstring path =
      std::filesystem::path(dir.File("zentaline.ini")).make_preferred().wstring();
  const char text[] = "[Main]\r\nwindows = 3\r\nquoted=\"a b\"\r\n[日本語]\r\nname=文字\r\n";
  const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  // The file holds the ANSI code page's bytes, as a Japanese system writes them.
  const std::string bytes = Ansi(text);
  DWORD written = 0;
  ASSERT_TRUE(WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
  CloseHandle(file);
  const std::string narrowPath = Narrow(path);

  struct Case {
    const char* section;
    const char* key;
    const char* expected;
  };
  const Case cases[] = {
      {"Main", "windows", "3"},     // blanks around the value dropped
      {"main", "WINDOWS", "3"},     // names compared without case
      {"Main", "quoted", "a b"},    // one pair of quotes removed
      {"Main", "missing", "dflt"},  // the default for a key not there
      {"日本語", "name", "文字"},   // CP932 section and value
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.section) + "/" + c.key);
    char value[256] = {};
    GetPrivateProfileStringA(Ansi(c.section).c_str(), c.key, "dflt", value, sizeof value,
                             narrowPath.c_str());
    EXPECT_EQ(std::string(value), Ansi(c.expected));
  }
}
