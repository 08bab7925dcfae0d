#include "window_class_win32.h"

#include <stdexcept>
#include <string>

#include "application_win32.h"

namespace zentaline::platform {
namespace {

std::runtime_error SystemError(const char* what) {
  return std::runtime_error(std::string(what) + " failed (error " +
                            std::to_string(GetLastError()) + ")");
}

}  // namespace

Window::~Window() {
  if (m_window != nullptr) DestroyWindow(m_window);
}

void Window::Create(const wchar_t* className, UINT classStyle, DWORD exStyle, DWORD style,
                    const wchar_t* title, int x, int y, int width, int height) {
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW existing{};
  existing.cbSize = sizeof existing;
  if (!GetClassInfoExW(instance, className, &existing)) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.style = classStyle;
    windowClass.lpfnWndProc = &Window::WindowProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.lpszClassName = className;
    if (RegisterClassExW(&windowClass) == 0) throw SystemError("RegisterClassExW");
  }
  if (CreateWindowExW(exStyle, className, title, style, x, y, width, height, nullptr, nullptr,
                      instance, this) == nullptr)
    throw SystemError("CreateWindowExW");
}

void Window::On(UINT message, Handler handler) { m_handlers[message] = std::move(handler); }

LRESULT Window::Default(UINT message, WPARAM wParam, LPARAM lParam) const {
  return DefWindowProcW(m_window, message, wParam, lParam);
}

LRESULT CALLBACK Window::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* self = reinterpret_cast<Window*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (message == WM_NCCREATE) {
    self = static_cast<Window*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    self->m_window = window;
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  if (self == nullptr) return DefWindowProcW(window, message, wParam, lParam);
  LRESULT result = 0;
  if (const auto handler = self->m_handlers.find(message); handler != self->m_handlers.end()) {
    // No exception crosses the system's frames: the handler is abandoned, the error shown,
    // and the program runs on.
    try {
      result = handler->second(wParam, lParam);
    } catch (...) {
      ShowCurrentException();
    }
  } else {
    result = DefWindowProcW(window, message, wParam, lParam);
  }
  if (message == WM_NCDESTROY) {
    SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    self->m_window = nullptr;
  }
  return result;
}

}  // namespace zentaline::platform
