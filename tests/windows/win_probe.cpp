// Reads and drives the Win32 state of other programs' windows for the Wine desktop
// tests, where the X side shows too little (which window is a menu, a dialog's client
// layout) or where clicking by position would depend on fonts. Titles are UTF-8 on the
// command line. Waits give up after 20 seconds with exit code 1.
//
//   win_probe window TITLE        prints the visible top-level window's rect: x y w h
//   win_probe gone TITLE          waits until no visible window has that title
//   win_probe menu                prints the rect of the open popup menu
//   win_probe nomenu MS           exit 0 when no popup menu is open for MS milliseconds
//   win_probe layout TITLE        prints "client W H", then "ID x y w h" for each control
//   win_probe topmost TITLE       prints 1 when the window is in the topmost band, else 0
//   win_probe checked TITLE ID    prints 1 or 0
//   win_probe text TITLE ID       prints the control's text
//   win_probe click TITLE ID      posts a click to the dialog's control ID
//   win_probe command CLASS ID    posts the command ID to the window of that class, shown or not
//   win_probe untray CLASS ID     removes the tray icon ID of the window of that class, as
//                                 a restarting taskbar loses every icon
//   win_probe broadcast NAME      posts the registered window message NAME to all top-level windows
#include <windows.h>

#include <shellapi.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

struct Found {
  const wchar_t* className;
  const wchar_t* title;
  HWND window;
};

BOOL CALLBACK FindVisible(HWND window, LPARAM context) {
  auto* found = reinterpret_cast<Found*>(context);
  if (!IsWindowVisible(window)) return TRUE;
  wchar_t text[512];
  if (found->className) {
    GetClassNameW(window, text, 512);
    if (std::wcscmp(text, found->className) != 0) return TRUE;
  }
  if (found->title) {
    GetWindowTextW(window, text, 512);
    if (std::wcscmp(text, found->title) != 0) return TRUE;
  }
  found->window = window;
  return FALSE;
}

HWND Visible(const wchar_t* className, const wchar_t* title) {
  Found found{className, title, nullptr};
  EnumWindows(&FindVisible, reinterpret_cast<LPARAM>(&found));
  return found.window;
}

HWND WaitVisible(const wchar_t* className, const wchar_t* title) {
  for (int i = 0; i < 400; ++i) {
    if (HWND window = Visible(className, title)) return window;
    Sleep(50);
  }
  return nullptr;
}

void PrintRect(HWND window) {
  RECT rect;
  GetWindowRect(window, &rect);
  std::printf("%ld %ld %ld %ld\n", rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
}

BOOL CALLBACK PrintControl(HWND control, LPARAM dialog) {
  RECT rect;
  GetWindowRect(control, &rect);
  MapWindowPoints(nullptr, reinterpret_cast<HWND>(dialog), reinterpret_cast<POINT*>(&rect), 2);
  std::printf("%d %ld %ld %ld %ld\n", GetDlgCtrlID(control), rect.left, rect.top, rect.right - rect.left,
              rect.bottom - rect.top);
  return TRUE;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) return 2;
  const std::wstring command = argv[1];
  if (command == L"menu") {
    const HWND menu = WaitVisible(L"#32768", nullptr);
    if (!menu) return 1;
    PrintRect(menu);
    return 0;
  }
  if (command == L"nomenu" && argc == 3) {
    for (int waited = 0; waited < _wtoi(argv[2]); waited += 50) {
      if (Visible(L"#32768", nullptr)) return 1;
      Sleep(50);
    }
    return 0;
  }
  if (command == L"command" && argc == 4) {
    const HWND target = FindWindowW(argv[2], nullptr);
    return target && PostMessageW(target, WM_COMMAND, _wtoi(argv[3]), 0) ? 0 : 1;
  }
  if (command == L"untray" && argc == 4) {
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof data;
    data.hWnd = FindWindowW(argv[2], nullptr);
    data.uID = static_cast<UINT>(_wtoi(argv[3]));
    return data.hWnd && Shell_NotifyIconW(NIM_DELETE, &data) ? 0 : 1;
  }
  if (command == L"broadcast" && argc == 3) {
    const UINT message = RegisterWindowMessageW(argv[2]);
    return message && PostMessageW(HWND_BROADCAST, message, 0, 0) ? 0 : 1;
  }
  if (argc < 3) return 2;
  if (command == L"gone") {
    for (int i = 0; i < 400; ++i) {
      if (!Visible(nullptr, argv[2])) return 0;
      Sleep(50);
    }
    return 1;
  }
  const HWND window = WaitVisible(nullptr, argv[2]);
  if (!window) return 1;
  if (command == L"window") {
    PrintRect(window);
    return 0;
  }
  if (command == L"topmost") {
    std::printf("%d\n", (GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0 ? 1 : 0);
    return 0;
  }
  if (command == L"layout") {
    RECT client;
    GetClientRect(window, &client);
    std::printf("client %ld %ld\n", client.right, client.bottom);
    EnumChildWindows(window, &PrintControl, reinterpret_cast<LPARAM>(window));
    return 0;
  }
  if (argc < 4) return 2;
  const int id = _wtoi(argv[3]);
  if (command == L"checked") {
    std::printf("%d\n", IsDlgButtonChecked(window, id) == BST_CHECKED ? 1 : 0);
    return 0;
  }
  if (command == L"text") {
    wchar_t text[512];
    const int length = GetDlgItemTextW(window, id, text, 512);
    char bytes[2048];
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, length, bytes, sizeof bytes, nullptr, nullptr);
    std::printf("%.*s\n", size, bytes);
    return 0;
  }
  if (command == L"click") {
    // Posted, not sent: a click that opens a modal chooser must not hold the probe.
    return PostMessageW(GetDlgItem(window, id), BM_CLICK, 0, 0) ? 0 : 1;
  }
  return 2;
}
