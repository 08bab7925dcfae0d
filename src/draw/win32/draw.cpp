// Entry point of the caption window program: `draw.exe <window number>`.

#include <windows.h>

#include <shellapi.h>

#include <memory>
#include <string>

#include "application_win32.h"
#include "caption_surface_win32.h"
#include "wide_text_win32.h"

namespace {

constexpr wchar_t kTitle[] = L"Zentaline Draw";

// The first argument as the user gave it; empty when there is none.
std::wstring FirstArgument() {
  int count = 0;
  LPWSTR* arguments = CommandLineToArgvW(GetCommandLineW(), &count);
  if (arguments == nullptr) return {};
  std::wstring first = count > 1 ? arguments[1] : L"";
  LocalFree(arguments);
  return first;
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  // Settings are screen pixels: the system scales nothing of this program.
  SetProcessDPIAware();
  zentaline::platform::SetApplicationTitle(kTitle);

  const std::wstring windowNumber = FirstArgument();
  if (windowNumber.empty()) {
    MessageBoxW(nullptr, L"このアプリケーションは単独で動作させる事はできません。", kTitle, MB_OK);
    return 1;
  }

  std::unique_ptr<zentaline::CaptionSurfaceWin32> form;
  try {
    // The settings file holds the number in the ANSI code page, as the controller writes it.
    form = std::make_unique<zentaline::CaptionSurfaceWin32>(
        zentaline::platform::AnsiFromWide(windowNumber), windowNumber);
    form->ShowFirst();
  } catch (...) {
    zentaline::platform::ShowCurrentException();
    return 0;
  }
  if (form->Finished()) return 0;
  zentaline::platform::RunMessageLoop();
  return 0;
}
