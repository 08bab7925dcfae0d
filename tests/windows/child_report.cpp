// A started child of the child-process test: writes its arguments (one a line) and then
// its current directory, as UTF-8, to the file named by ZENTALINE_CHILD_REPORT.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "wide_text_win32.h"

int main(int argc, char** argv) {
  const char* report = std::getenv("ZENTALINE_CHILD_REPORT");
  if (report == nullptr) return 2;
  std::string text;
  for (int i = 1; i < argc; ++i) text += std::string(argv[i]) + "\n";
  wchar_t dir[MAX_PATH];
  const DWORD length = GetCurrentDirectoryW(MAX_PATH, dir);
  text += zentaline::platform::Utf8FromWide(std::wstring_view(dir, length)) + "\n";
  const std::string temp = std::string(report) + ".part";
  std::FILE* out = std::fopen(temp.c_str(), "wb");
  if (out == nullptr) return 1;
  std::fwrite(text.data(), 1, text.size(), out);
  std::fclose(out);
  return MoveFileA(temp.c_str(), report) ? 0 : 1;
}
