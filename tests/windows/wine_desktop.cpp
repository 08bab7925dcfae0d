#include "wine_desktop.h"

#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <thread>
#include <utility>

namespace zentaline::test {

std::wstring BuildProgram(const wchar_t* directory, const wchar_t* name) {
  // Wine's drive Z: is the Unix root.
  const std::string unix = std::string(ZENTALINE_BUILD_DIR) + "/";
  std::wstring path = L"Z:";
  for (const char c : unix) path += c == '/' ? L'\\' : static_cast<wchar_t>(c);
  return path + directory + L"\\" + name;
}

TempDir::TempDir() {
  wchar_t base[MAX_PATH];
  GetTempPathW(MAX_PATH, base);
  m_path = std::wstring(base) + L"zentaline-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
           std::to_wstring(GetTickCount64());
  EXPECT_TRUE(CreateDirectoryW(m_path.c_str(), nullptr)) << GetLastError();
}

TempDir::~TempDir() {
  WIN32_FIND_DATAW entry;
  const HANDLE find = FindFirstFileW((m_path + L"\\*").c_str(), &entry);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      DeleteFileW((m_path + L"\\" + entry.cFileName).c_str());  // "." and ".." fail, on purpose
    } while (FindNextFileW(find, &entry));
    FindClose(find);
  }
  RemoveDirectoryW(m_path.c_str());
}

void WriteBytes(const std::wstring& path, const std::string& bytes) {
  // Shared as an editor shares it: a program that is reading the file does not make the
  // write fail.
  const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE) << GetLastError();
  DWORD written = 0;
  WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(file);
  ASSERT_EQ(written, bytes.size());
}

std::string ReadBytes(const std::wstring& path) {
  const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return {};
  std::string bytes;
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) bytes.append(buffer, got);
  CloseHandle(file);
  return bytes;
}

Process::Process(const std::wstring& commandLine) {
  std::wstring line = commandLine;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &info)) {
    ADD_FAILURE() << "cannot start " << Utf8(commandLine) << ": error " << GetLastError();
    return;
  }
  CloseHandle(info.hThread);
  m_process = info.hProcess;
  m_id = info.dwProcessId;
}

Process::~Process() {
  if (m_process == nullptr) return;
  if (WaitForSingleObject(m_process, 0) == WAIT_TIMEOUT) {
    TerminateProcess(m_process, 99);
    WaitForSingleObject(m_process, 5000);
  }
  CloseHandle(m_process);
}

Process::Process(Process&& other) noexcept
    : m_process(std::exchange(other.m_process, nullptr)), m_id(other.m_id) {}

std::optional<DWORD> Process::Wait(std::chrono::milliseconds timeout) {
  if (m_process == nullptr) return 0xFFFFFFFF;
  if (WaitForSingleObject(m_process, static_cast<DWORD>(timeout.count())) != WAIT_OBJECT_0)
    return std::nullopt;
  DWORD code = 0;
  GetExitCodeProcess(m_process, &code);
  return code;
}

void RunUnix(const std::vector<std::string>& arguments) {
  EXPECT_EQ(UnixStatus(arguments), 0) << "cannot run " << arguments.front();
}

long UnixStatus(const std::vector<std::string>& arguments) {
  // WORKAROUND: Wine runs no Unix program through CreateProcess; ntdll's own spawn (which
  // Wine's browser launcher uses) does, and waits for it when asked.
  using Spawn = LONG(WINAPI*)(char* const argv[], int wait);
  static const auto spawn = reinterpret_cast<Spawn>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "__wine_unix_spawnvp")));
  if (spawn == nullptr) {
    ADD_FAILURE() << "not running under Wine";
    return -1;
  }
  std::vector<std::string> copies = arguments;
  std::vector<char*> argv;
  for (std::string& argument : copies) argv.push_back(argument.data());
  argv.push_back(nullptr);
  return spawn(argv.data(), 1);
}

std::string RunForOutput(const std::wstring& commandLine) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE readEnd = nullptr, writeEnd = nullptr;
  if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) return {};
  SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
  std::wstring line = commandLine;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = writeEnd;
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  PROCESS_INFORMATION info{};
  const BOOL started = CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE,
                                      CREATE_NO_WINDOW, nullptr, nullptr, &startup, &info);
  CloseHandle(writeEnd);
  std::string output;
  if (started) {
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(readEnd, buffer, sizeof buffer, &got, nullptr) && got > 0)
      output.append(buffer, got);
    WaitForSingleObject(info.hProcess, 10000);
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
  } else {
    ADD_FAILURE() << "cannot start " << Utf8(commandLine) << ": error " << GetLastError();
  }
  CloseHandle(readEnd);
  return output;
}

bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (done()) return true;
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

namespace {

std::map<std::string, std::string> KeyValueLines(const std::string& text) {
  std::map<std::string, std::string> values;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::size_t blank = line.find(' ');
    if (blank == std::string::npos) continue;
    values[line.substr(0, blank)] = line.substr(blank + 1);
  }
  return values;
}

}  // namespace

std::map<std::string, std::string> Probe(const std::wstring& caption) {
  return KeyValueLines(RunForOutput(L"\"" + BuildProgram(L"tests", L"window_probe.exe") + L"\" \"" +
                                    caption + L"\""));
}

void Broadcast(const std::vector<std::int32_t>& codes) {
  std::wstring line = L"\"" + BuildProgram(L"tests", L"control_send.exe") + L"\"";
  for (const std::int32_t code : codes) line += L" " + std::to_wstring(code);
  Process sender(line);
  EXPECT_EQ(sender.Wait(std::chrono::seconds(20)), 0u);
}

std::map<std::string, std::string> ReadReport(const std::wstring& path) {
  return KeyValueLines(ReadBytes(path));
}

ScreenPixels CaptureScreen(const RECT& rect) {
  ScreenPixels result;
  result.width = rect.right - rect.left;
  result.height = rect.bottom - rect.top;
  if (result.width <= 0 || result.height <= 0) return result;
  const HDC screen = GetDC(nullptr);
  const HDC memory = CreateCompatibleDC(screen);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = result.width;
  info.bmiHeader.biHeight = -result.height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  const HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  const HGDIOBJ old = SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, result.width, result.height, screen, rect.left, rect.top, SRCCOPY);
  GdiFlush();
  const auto* rgb = static_cast<const std::uint32_t*>(bits);
  result.pixels.resize(static_cast<std::size_t>(result.width) * result.height);
  for (std::size_t i = 0; i < result.pixels.size(); ++i) {
    const std::uint32_t p = rgb[i] & 0x00FFFFFF;
    result.pixels[i] = ((p & 0xFF) << 16) | (p & 0xFF00) | (p >> 16);
  }
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  return result;
}

namespace {

struct BoxSearch {
  DWORD pid;
  std::wstring title;
  HWND found = nullptr;
};

BOOL CALLBACK VisitBox(HWND window, LPARAM data) {
  auto& search = *reinterpret_cast<BoxSearch*>(data);
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  wchar_t className[64] = {};
  GetClassNameW(window, className, 64);
  wchar_t title[256] = {};
  GetWindowTextW(window, title, 256);
  if (pid == search.pid && std::wstring(className) == L"#32770" && search.title == title &&
      IsWindowVisible(window)) {
    search.found = window;
    return FALSE;
  }
  return TRUE;
}

}  // namespace

HWND FindMessageBox(DWORD pid, const std::wstring& title) {
  BoxSearch search{pid, title};
  EnumWindows(&VisitBox, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

std::wstring MessageBoxText(HWND box) {
  // A message box's text is its static control 0xFFFF.
  wchar_t text[1024] = {};
  GetDlgItemTextW(box, 0xFFFF, text, 1024);
  return text;
}

std::string Utf8(const std::wstring& text) {
  if (text.empty()) return {};
  const int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                         nullptr, 0, nullptr, nullptr);
  std::string bytes(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), bytes.data(), length,
                      nullptr, nullptr);
  return bytes;
}

}  // namespace zentaline::test
