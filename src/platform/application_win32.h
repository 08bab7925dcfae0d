#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <string_view>

// The application layer of a Win32 Zentaline program: its title, the default handler that
// shows an exception which leaves an event handler (the program runs on), and the message
// loop.
namespace zentaline::platform {

void SetApplicationTitle(std::wstring title);
const std::wstring& ApplicationTitle();

// The message text of an error box: ErrorBoxText of `message` (a "." after its first line
// when that line's last byte sorts after "."), shown through WideFromBytes.
std::wstring ErrorText(std::string_view message);

// The error box: the application title, the error icon, one OK button. Its text also goes
// to standard error, as there is no log file.
void ShowError(std::string_view message);

// Shows the current exception (call only inside a catch block) with ShowError.
void ShowCurrentException();

// Runs the thread's message loop until WM_QUIT; returns its exit code. Between messages it
// also waits for the handles watched below.
int RunMessageLoop();

// While watched, `signalled` runs in RunMessageLoop's thread each time `handle` is
// signalled (an auto-reset object, such as a waitable timer without manual reset). Nested
// loops (an error box, the system's move loop) do not wait for it. Same thread only.
void WatchHandle(HANDLE handle, std::function<void()> signalled);
void UnwatchHandle(HANDLE handle);

}  // namespace zentaline::platform
