#pragma once

#include <windows.h>

namespace zentaline::controller {

// The about box, from the dialog resource IDD_ABOUTBOX: the program's icon, name,
// version, maker and a note, and an OK button that closes it.
class TAboutBox {
 public:
  // Shows the box modally over `owner` and returns when it is dismissed.
  static void ShowModal(HWND owner);

 private:
  static INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
};

}  // namespace zentaline::controller
