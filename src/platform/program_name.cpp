#include "program_name.h"

namespace zentaline::platform {
namespace {

std::string& Name() {
  static std::string name = "controller";
  return name;
}

bool EndsWithExe(std::string_view name) {
  if (name.size() <= 4) return false;
  const std::string_view tail = name.substr(name.size() - 4);
  for (std::size_t i = 0; i < 4; ++i) {
    const char c = tail[i] >= 'A' && tail[i] <= 'Z' ? static_cast<char>(tail[i] - 'A' + 'a') : tail[i];
    if (c != ".exe"[i]) return false;
  }
  return true;
}

}  // namespace

std::string ProgramBaseName(std::string_view argv0) {
  // Both separators: a Windows path may use either, and neither is part of a name.
  const std::size_t slash = argv0.find_last_of("/\\");
  std::string_view name = slash == std::string_view::npos ? argv0 : argv0.substr(slash + 1);
  if (EndsWithExe(name)) name.remove_suffix(4);
  return std::string(name);
}

void SetProgramName(std::string_view argv0) {
  std::string name = ProgramBaseName(argv0);
  if (!name.empty()) Name() = std::move(name);
}

const std::string& ProgramName() { return Name(); }

}  // namespace zentaline::platform
