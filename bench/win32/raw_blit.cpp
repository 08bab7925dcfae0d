// raw_blit: the least a caption window's tick can cost on Windows, to compare draw.exe
// with. A borderless tool window, an image of the given size in a DIB section, and a
// pacing thread that posts WM_USER + 200 and sleeps 1 ms; each tick is one BitBlt of the
// image at a position moved by one pixel. Control code 1 closes it, as it does draw.exe.
//
//   raw_blit.exe LEFT TOP WIDTH HEIGHT IMAGE_WIDTH IMAGE_HEIGHT REPORT_PATH
//
// REPORT_PATH gets "posted N" and "handled N" lines, every 250 ms and at the end.
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>
#include <thread>

#include "control_message_win32.h"

namespace {

constexpr UINT kTick = WM_USER + 200;
constexpr UINT_PTR kReportTimer = 1;

std::atomic<bool> g_stop{false};
std::atomic<long long> g_posted{0};
long long g_handled = 0;
HDC g_windowDc = nullptr;
HDC g_imageDc = nullptr;
int g_imageWidth = 0, g_imageHeight = 0, g_windowWidth = 0, g_x = 0;
UINT g_control = 0;
std::wstring g_report;

void WriteReport() {
  const std::wstring temporary = g_report + L".new";
  if (std::FILE* file = _wfopen(temporary.c_str(), L"w")) {
    std::fprintf(file, "posted %lld\nhandled %lld\n", g_posted.load(), g_handled);
    std::fclose(file);
    MoveFileExW(temporary.c_str(), g_report.c_str(), MOVEFILE_REPLACE_EXISTING);
  }
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kTick) {
    ++g_handled;
    BitBlt(g_windowDc, g_x, 0, g_imageWidth, g_imageHeight, g_imageDc, 0, 0, SRCCOPY);
    if (--g_x < -g_imageWidth / 2) g_x = g_windowWidth;
    return 0;
  }
  if (message == g_control && wParam == 1) {
    DestroyWindow(window);
    return 0;
  }
  switch (message) {
    case WM_TIMER:
      WriteReport();
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 8) {
    std::fprintf(stderr, "usage: raw_blit LEFT TOP WIDTH HEIGHT IMAGE_WIDTH IMAGE_HEIGHT REPORT\n");
    return 2;
  }
  SetProcessDPIAware();
  const int left = _wtoi(argv[1]), top = _wtoi(argv[2]);
  g_windowWidth = _wtoi(argv[3]);
  const int height = _wtoi(argv[4]);
  g_imageWidth = _wtoi(argv[5]);
  g_imageHeight = _wtoi(argv[6]);
  g_report = argv[7];
  g_x = g_windowWidth;
  g_control = zentaline::platform::ControlChannel().Message();

  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.style = CS_OWNDC;
  windowClass.lpfnWndProc = &WindowProc;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.lpszClassName = L"ZentalineRawBlit";
  RegisterClassExW(&windowClass);
  const HWND window = CreateWindowExW(WS_EX_TOOLWINDOW, windowClass.lpszClassName, L"raw_blit", WS_POPUP,
                                      left, top, g_windowWidth, height, nullptr, nullptr,
                                      windowClass.hInstance, nullptr);
  g_windowDc = GetDC(window);

  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = g_imageWidth;
  info.bmiHeader.biHeight = -g_imageHeight;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  g_imageDc = CreateCompatibleDC(nullptr);
  SelectObject(g_imageDc, CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
  // Something to copy: a block of text colour on the back colour, as a caption has.
  auto* pixels = static_cast<std::uint32_t*>(bits);
  for (int y = 0; y < g_imageHeight; ++y)
    for (int x = 0; x < g_imageWidth; ++x)
      pixels[y * g_imageWidth + x] = (x < g_imageWidth / 2 && (x / 7 + y / 5) % 3 == 0) ? 0 : 0xFFFFFF;

  ShowWindow(window, SW_SHOW);
  SetTimer(window, kReportTimer, 250, nullptr);
  std::thread pacing([window] {
    while (!g_stop.load()) {
      if (PostMessageW(window, kTick, 0, 0)) g_posted.fetch_add(1);
      Sleep(1);
    }
  });

  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  g_stop = true;
  pacing.join();
  WriteReport();
  return 0;
}
