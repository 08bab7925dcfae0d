// control_send: broadcasts control codes to all top-level windows, as the controller does.
//
//   control_send.exe CODE [CODE...]
//
// Each CODE is a decimal integer that fits in 32 bits (signed, or unsigned: 4294967295 is
// sent as -1). The codes are posted in order, bare (for every window), as the programs
// before the settings file's key did.
#include <cstdint>
#include <vector>

#include "control_codes_arg.h"
#include "control_message_win32.h"

int main(int argc, char** argv) {
  std::vector<std::int32_t> codes;
  if (!zentaline::test::ParseControlCodes(argc, argv, codes)) return 2;
  const zentaline::platform::ControlChannel channel;
  for (const std::int32_t code : codes) channel.Broadcast({code, zentaline::kEveryWindowKey});
  return 0;
}
