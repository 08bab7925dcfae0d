// One writer process of the concurrency test: writes keys "<prefix>-0" ..
// "<prefix>-<count-1>" of section [W] into the settings file, one write each.
//   ini_writer PATH PREFIX COUNT
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "ini_file.h"

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  try {
    zentaline::IniFile ini(argv[1]);
    const int count = std::atoi(argv[3]);
    for (int i = 0; i < count; ++i) {
      ini.WriteString("W", std::string(argv[2]) + "-" + std::to_string(i), std::to_string(i));
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "ini_writer: %s\n", error.what());
    return 1;
  }
  return 0;
}
