// click_target: an ordinary window (the window manager frames and stacks it below windows
// that stay on top) that records the presses of the left button it receives, for tests of
// windows that let the pointer through.
//
//   click_target.exe X Y WIDTH HEIGHT FILE
//
// Each press appends "press X Y" (screen coordinates) to FILE, which it creates empty when
// its window is shown. It runs until its window is closed or the process is ended.
#include <windows.h>
#include <windowsx.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

std::wstring g_file;

void Append(const char* line) {
  if (std::FILE* file = _wfopen(g_file.c_str(), L"ab")) {
    std::fputs(line, file);
    std::fclose(file);
  }
}

LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_LBUTTONDOWN: {
      char line[64];
      POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      ClientToScreen(window, &at);
      std::snprintf(line, sizeof line, "press %ld %ld\n", at.x, at.y);
      Append(line);
      return 0;
    }
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 6) {
    std::fprintf(stderr, "usage: click_target X Y WIDTH HEIGHT FILE\n");
    return 2;
  }
  g_file = argv[5];
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = &Procedure;
  windowClass.hInstance = instance;
  windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  windowClass.lpszClassName = L"ZentalineClickTarget";
  RegisterClassW(&windowClass);
  const HWND window = CreateWindowExW(
      0, windowClass.lpszClassName, L"click_target", WS_OVERLAPPEDWINDOW,
      static_cast<int>(std::wcstol(argv[1], nullptr, 10)),
      static_cast<int>(std::wcstol(argv[2], nullptr, 10)),
      static_cast<int>(std::wcstol(argv[3], nullptr, 10)),
      static_cast<int>(std::wcstol(argv[4], nullptr, 10)), nullptr, nullptr, instance, nullptr);
  if (window == nullptr) return 1;
  ShowWindow(window, SW_SHOWNOACTIVATE);
  UpdateWindow(window);
  Append("");
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return 0;
}
