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

}  // namespace

void SetApplicationTitle(std::wstring title) { Title() = std::move(title); }

const std::wstring& ApplicationTitle() { return Title(); }

std::wstring ErrorText(std::string_view message) { return WideFromBytes(ErrorBoxText(message)); }

void ShowError(std::string_view message) {
  // A program started without a standard error has none here; the write then fails quietly.
  std::fprintf(stderr, "%s\n", ErrorBoxText(message).c_str());
  std::fflush(stderr);
  MessageBoxW(nullptr, ErrorText(message).c_str(), ApplicationTitle().c_str(),
              MB_OK | MB_ICONERROR | MB_TASKMODAL);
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
