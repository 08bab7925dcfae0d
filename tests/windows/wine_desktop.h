#pragma once

// Support for the end-to-end tests of the Win32 programs: they run under Wine on a virtual
// X desktop (tests/windows/desktop-run), start the real programs as a user would, and read
// back what the desktop shows (the screen) and the Win32 state Wine's X11 side cannot show
// (window_probe.exe).
#include <windows.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace zentaline::test {

// A program of the build (bin/ or tests/) as a Windows path.
std::wstring BuildProgram(const wchar_t* directory, const wchar_t* name);

// A temporary directory of its own, removed with what is in it.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::wstring& Path() const { return m_path; }
  std::wstring File(const wchar_t* name) const { return m_path + L"\\" + name; }

 private:
  std::wstring m_path;
};

void WriteBytes(const std::wstring& path, const std::string& bytes);
std::string ReadBytes(const std::wstring& path);

// A started program. The destructor ends a program that still runs (a test that failed
// half-way leaves nothing behind).
class Process {
 public:
  // `commandLine` as CreateProcessW takes it; the environment is this process's.
  explicit Process(const std::wstring& commandLine);
  ~Process();
  Process(Process&& other) noexcept;
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  DWORD Id() const { return m_id; }
  // The exit code, or nothing while it still runs after `timeout`.
  std::optional<DWORD> Wait(std::chrono::milliseconds timeout);

 private:
  HANDLE m_process = nullptr;
  DWORD m_id = 0;
};

// Runs a program of the Unix side (found on PATH) to its end, through Wine's own spawn;
// a test failure when it cannot be run or does not exit 0.
void RunUnix(const std::vector<std::string>& arguments);
// The same, giving what it ended with: 0 when it exited 0.
long UnixStatus(const std::vector<std::string>& arguments);

// Runs `commandLine` to its end and gives its standard output.
std::string RunForOutput(const std::wstring& commandLine);

// Waits until `done` is true, checking every 50 ms; false when `timeout` passed first.
bool WaitUntil(const std::function<bool()>& done,
               std::chrono::milliseconds timeout = std::chrono::seconds(20));

// window_probe.exe's answer for a caption: its "key value" lines ("count" is always there).
std::map<std::string, std::string> Probe(const std::wstring& caption);

// control_send.exe: broadcasts the codes to all top-level windows.
void Broadcast(const std::vector<std::int32_t>& codes);

// The "key value..." lines of a caption window's report file (ZENTALINE_TICK_REPORT).
std::map<std::string, std::string> ReadReport(const std::wstring& path);

// Pixels of the screen (ColorValue 0x00BBGGRR) in `rect`, row by row.
struct ScreenPixels {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;
  std::uint32_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};
ScreenPixels CaptureScreen(const RECT& rect);

// The message box (dialog class #32770) with `title` that process `pid` shows, or null.
HWND FindMessageBox(DWORD pid, const std::wstring& title);
// The text of a message box.
std::wstring MessageBoxText(HWND box);

// UTF-8 for test messages.
std::string Utf8(const std::wstring& text);

}  // namespace zentaline::test
