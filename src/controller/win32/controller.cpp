// The tray program on Windows: starts the caption windows and steers them.
#include <windows.h>

#include <commctrl.h>

#include <string>

#include "application_win32.h"
#include "main.h"
#include "settings_path.h"
#include "wide_text.h"

namespace {

// The message loop, with the keys of the modeless settings dialog (Tab, Enter, Esc)
// handled by the dialog.
int RunLoop(const zentaline::controller::TFM_Main& main) {
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    const HWND dialog = main.DialogHandle();
    if (dialog && IsDialogMessageW(dialog, &message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return 0;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  zentaline::platform::SetApplicationTitle(L"Zentaline Controller");
  try {
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    // Every caption window started from here uses the same settings file.
    const std::string iniPath = zentaline::CurrentSettingsFile().path;
    SetEnvironmentVariableW(L"ZENTALINE_INI", zentaline::controller::FromUtf8(iniPath).c_str());
    zentaline::controller::TFM_Main main(iniPath);
    main.FormCreate();
    RunLoop(main);
  } catch (...) {
    zentaline::platform::ShowCurrentException();
  }
  return 0;
}
