// control_send: broadcasts control codes to all top-level windows, as the controller does.
//
//   control_send.exe CODE [CODE...]
//
// Each CODE is a decimal integer that fits in 32 bits (signed, or unsigned: 4294967295 is
// sent as -1). The codes are posted in order.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "control_message_win32.h"

int main(int argc, char** argv) {
  std::vector<std::int32_t> codes;
  for (int i = 1; i < argc; ++i) {
    char* end = nullptr;
    errno = 0;
    const long long value = std::strtoll(argv[i], &end, 10);
    if (end == argv[i] || *end != '\0' || errno == ERANGE || value < INT32_MIN ||
        value > static_cast<long long>(UINT32_MAX)) {
      std::fprintf(stderr, "control_send: '%s' is not a 32-bit code\n", argv[i]);
      return 2;
    }
    codes.push_back(static_cast<std::int32_t>(static_cast<std::uint32_t>(value)));
  }
  if (codes.empty()) {
    std::fprintf(stderr, "usage: control_send CODE [CODE...]\n");
    return 2;
  }
  const zentaline::platform::ControlChannel channel;
  for (const std::int32_t code : codes) channel.Broadcast(code);
  return 0;
}
