// window_probe: prints the Win32 state of the top-level windows with a given caption, as
// another program on the desktop sees it, one "key value" line each:
//
//   window_probe.exe CAPTION
//
//   count N                 windows with exactly that caption
//   hwnd 0x...              the first of them
//   pid N                   its process (Windows process id)
//   visible 0|1
//   style 0x... / exstyle 0x...
//   topmost 0|1             WS_EX_TOPMOST
//   layered 0|1             WS_EX_LAYERED
//   key RRGGBB              the colour key (ColorValue as 8 hex digits) when LWA_COLORKEY is set
//   rect LEFT TOP RIGHT BOTTOM
//   transparent 0|1         WS_EX_TRANSPARENT (the pointer passes through a layered window)
//   onmonitor 0|1           the system finds a monitor under the window (MonitorFromRect)
//   monitors N              the monitors EnumDisplayMonitors lists, then for each of them
//   monitor LEFT TOP RIGHT BOTTOM
//
// Exits 1 when no window has the caption. States that Wine's X11 side cannot show on
// screen (topmost among popups, the layered key) are read back here.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

struct Search {
  std::wstring caption;
  std::vector<HWND> found;
};

BOOL CALLBACK AddMonitor(HMONITOR, HDC, LPRECT rect, LPARAM data) {
  reinterpret_cast<std::vector<RECT>*>(data)->push_back(*rect);
  return TRUE;
}

BOOL CALLBACK Visit(HWND window, LPARAM data) {
  auto& search = *reinterpret_cast<Search*>(data);
  wchar_t title[512];
  const int length = GetWindowTextW(window, title, 512);
  if (search.caption == std::wstring(title, length)) search.found.push_back(window);
  return TRUE;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: window_probe CAPTION\n");
    return 2;
  }
  Search search{argv[1], {}};
  EnumWindows(&Visit, reinterpret_cast<LPARAM>(&search));
  std::printf("count %zu\n", search.found.size());
  if (search.found.empty()) return 1;
  const HWND window = search.found.front();
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  const LONG style = GetWindowLongW(window, GWL_STYLE);
  const LONG exStyle = GetWindowLongW(window, GWL_EXSTYLE);
  std::printf("hwnd 0x%llx\npid %lu\nvisible %d\nstyle 0x%08lx\nexstyle 0x%08lx\n",
              static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(window)), pid,
              IsWindowVisible(window) ? 1 : 0, static_cast<unsigned long>(style),
              static_cast<unsigned long>(exStyle));
  std::printf("topmost %d\nlayered %d\n", (exStyle & WS_EX_TOPMOST) ? 1 : 0,
              (exStyle & WS_EX_LAYERED) ? 1 : 0);
  COLORREF key = 0;
  BYTE alpha = 0;
  DWORD flags = 0;
  if ((exStyle & WS_EX_LAYERED) && GetLayeredWindowAttributes(window, &key, &alpha, &flags) &&
      (flags & LWA_COLORKEY))
    std::printf("key %08lx\n", static_cast<unsigned long>(key));
  RECT rect{};
  GetWindowRect(window, &rect);
  std::printf("rect %ld %ld %ld %ld\n", rect.left, rect.top, rect.right, rect.bottom);
  std::printf("transparent %d\n", (exStyle & WS_EX_TRANSPARENT) ? 1 : 0);
  std::printf("onmonitor %d\n", MonitorFromRect(&rect, MONITOR_DEFAULTTONULL) != nullptr ? 1 : 0);
  std::vector<RECT> monitors;
  EnumDisplayMonitors(nullptr, nullptr, &AddMonitor, reinterpret_cast<LPARAM>(&monitors));
  std::printf("monitors %zu\n", monitors.size());
  for (const RECT& m : monitors)
    std::printf("monitor %ld %ld %ld %ld\n", m.left, m.top, m.right, m.bottom);
  return 0;
}
