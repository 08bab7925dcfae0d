#include "application_win32.h"

#include <windows.h>

#include <cstdio>
#include <exception>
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

int RunMessageLoop() {
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return static_cast<int>(message.wParam);
}

}  // namespace zentaline::platform
