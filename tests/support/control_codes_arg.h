#pragma once

// The control codes a sender tool is given on its command line: decimal integers that fit
// in 32 bits, signed or unsigned (4294967295 is -1). Used by both faces' control_send.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace zentaline::test {

// The codes of argv[1..]; false, after saying why, when one is no code or none is given.
inline bool ParseControlCodes(int argc, char** argv, std::vector<std::int32_t>& codes) {
  for (int i = 1; i < argc; ++i) {
    char* end = nullptr;
    errno = 0;
    const long long value = std::strtoll(argv[i], &end, 10);
    if (end == argv[i] || *end != '\0' || errno == ERANGE || value < INT32_MIN ||
        value > static_cast<long long>(UINT32_MAX)) {
      std::fprintf(stderr, "control_send: '%s' is not a 32-bit code\n", argv[i]);
      return false;
    }
    codes.push_back(static_cast<std::int32_t>(static_cast<std::uint32_t>(value)));
  }
  if (codes.empty()) {
    std::fprintf(stderr, "usage: control_send CODE [CODE...]\n");
    return false;
  }
  return true;
}

}  // namespace zentaline::test
