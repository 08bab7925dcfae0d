#include "application_win32.h"

#include <windows.h>

#include <cstddef>
#include <cstdio>
#include <exception>
#include <vector>
#include <string>
#include <utility>

#include "text.h"
#include "wide_text_win32.h"

namespace zentaline::platform {
namespace {

std::wstring& Title() {
  static std::wstring title;
  return title;
}

// Puts the box this thread is about to show into the topmost band, where MB_TOPMOST asks
// for it. WORKAROUND: Wine ignores MB_TOPMOST, so the box is moved there as it activates.
thread_local HHOOK t_boxHook = nullptr;

LRESULT CALLBACK MakeBoxTopmost(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HCBT_ACTIVATE) {
    SetWindowPos(reinterpret_cast<HWND>(wParam), HWND_TOPMOST, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    UnhookWindowsHookEx(t_boxHook);
    t_boxHook = nullptr;
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

}  // namespace

void SetApplicationTitle(std::wstring title) { Title() = std::move(title); }

const std::wstring& ApplicationTitle() { return Title(); }

std::wstring ErrorText(std::string_view message) { return WideFromBytes(ErrorBoxText(message)); }

void ShowError(std::string_view message) {
  // A program started without a standard error has none here; the write then fails quietly.
  std::fprintf(stderr, "%s\n", ErrorBoxText(message).c_str());
  std::fflush(stderr);
  // Topmost: caption windows kept on top never cover it.
  if (t_boxHook == nullptr)
    t_boxHook = SetWindowsHookExW(WH_CBT, &MakeBoxTopmost, nullptr, GetCurrentThreadId());
  MessageBoxW(nullptr, ErrorText(message).c_str(), ApplicationTitle().c_str(),
              MB_OK | MB_ICONERROR | MB_TASKMODAL | MB_TOPMOST);
  if (t_boxHook != nullptr) {
    UnhookWindowsHookEx(t_boxHook);
    t_boxHook = nullptr;
  }
}

void ShowCurrentException() { ShowError(CurrentExceptionMessage()); }

namespace {

struct Watched {
  std::vector<HANDLE> handles;
  std::vector<std::function<void()>> signalled;
};

Watched& WatchedHandles() {
  static Watched watched;
  return watched;
}

}  // namespace

void WatchHandle(HANDLE handle, std::function<void()> signalled) {
  UnwatchHandle(handle);
  Watched& watched = WatchedHandles();
  watched.handles.push_back(handle);
  watched.signalled.push_back(std::move(signalled));
}

void UnwatchHandle(HANDLE handle) {
  Watched& watched = WatchedHandles();
  for (std::size_t i = 0; i < watched.handles.size(); ++i) {
    if (watched.handles[i] != handle) continue;
    watched.handles.erase(watched.handles.begin() + static_cast<std::ptrdiff_t>(i));
    watched.signalled.erase(watched.signalled.begin() + static_cast<std::ptrdiff_t>(i));
    return;
  }
}

int RunMessageLoop() {
  MSG message;
  Watched& watched = WatchedHandles();
  for (;;) {
    if (watched.handles.empty()) {
      if (GetMessageW(&message, nullptr, 0, 0) <= 0) break;
      TranslateMessage(&message);
      DispatchMessageW(&message);
      continue;
    }
    // One wait for the messages and the handles; the messages that came are all handled
    // before the next wait.
    const auto count = static_cast<DWORD>(watched.handles.size());
    const DWORD woke = MsgWaitForMultipleObjectsEx(count, watched.handles.data(), INFINITE,
                                                   QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    if (woke < WAIT_OBJECT_0 + count) {
      // A copy: the handler may watch or unwatch.
      const std::function<void()> signalled = watched.signalled[woke - WAIT_OBJECT_0];
      signalled();
      continue;
    }
    bool quit = false;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (message.message == WM_QUIT) {
        quit = true;
        break;
      }
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    if (quit) break;
  }
  return static_cast<int>(message.wParam);
}

}  // namespace zentaline::platform
