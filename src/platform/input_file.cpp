#include "input_file.h"

namespace zentaline::platform {

bool ReadFully(InputFile& file, char* data, std::size_t size, std::size_t& got) {
  got = 0;
  while (got < size) {
    const std::ptrdiff_t n = file.Read(data + got, size - got);
    if (n < 0) return false;
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace zentaline::platform
