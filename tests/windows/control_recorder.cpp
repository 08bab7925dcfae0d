// A stand-in caption window for the controller's tests under Wine, started as
// "control_recorder.exe N". Its one hidden top-level window receives the control
// message; each code received is appended as a line to recorder-N.log beside the
// settings file named by ZENTALINE_INI, and code 1 ends it after writing "closed".
// A copy of a broadcast that Wine also posts to a hidden IME window never reaches this
// window's procedure, so each broadcast is one line.
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

UINT g_controlMessage = 0;
std::wstring g_log;

void Append(const char* line) {
  if (FILE* file = _wfopen(g_log.c_str(), L"ab")) {
    std::fprintf(file, "%s\n", line);
    std::fclose(file);
  }
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == g_controlMessage && g_controlMessage != 0) {
    Append(std::to_string(static_cast<int>(wParam)).c_str());
    if (wParam == 1) {
      Append("closed");
      PostQuitMessage(0);
    }
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) return 1;
  wchar_t ini[MAX_PATH] = L"";
  GetEnvironmentVariableW(L"ZENTALINE_INI", ini, MAX_PATH);
  std::wstring dir = ini;
  dir = dir.substr(0, dir.find_last_of(L"\\/") + 1);
  g_log = dir + L"recorder-" + argv[1] + L".log";

  g_controlMessage = RegisterWindowMessageW(L"__marquee_window_control_message__");
  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = &WindowProc;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.lpszClassName = L"ZentalineControlRecorder";
  RegisterClassW(&windowClass);
  if (!CreateWindowExW(0, windowClass.lpszClassName, argv[1], WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                       windowClass.hInstance, nullptr))
    return 1;
  Append("started");
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
  return 0;
}
