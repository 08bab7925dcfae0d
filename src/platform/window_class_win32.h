#pragma once

#include <windows.h>

#include <functional>
#include <unordered_map>

// A top-level window owned by a C++ object. One static window procedure finds the object
// from the window's user data and hands each message to the member handler registered
// for it; messages without a handler get the default handling. An exception never leaves
// a handler into the system: it is shown in the application's error box (see
// application_win32.h), the handler is abandoned and the program runs on.
namespace zentaline::platform {

class Window {
 public:
  using Handler = std::function<LRESULT(WPARAM, LPARAM)>;

  Window() = default;
  virtual ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // Null before Create and after the window has been destroyed.
  HWND Handle() const { return m_window; }

 protected:
  // Registers the window class `className` (once per process) and creates the window.
  // Throws std::runtime_error with the system's error when either fails.
  void Create(const wchar_t* className, UINT classStyle, DWORD exStyle, DWORD style,
              const wchar_t* title, int x, int y, int width, int height);

  // Sends `message` to `handler` from now on (a later call for it replaces the handler).
  void On(UINT message, Handler handler);

  // The default handling of a message, for handlers that add to it.
  LRESULT Default(UINT message, WPARAM wParam, LPARAM lParam) const;

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  HWND m_window = nullptr;
  std::unordered_map<UINT, Handler> m_handlers;
};

}  // namespace zentaline::platform
