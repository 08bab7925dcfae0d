#include "sleep.h"

#include <windows.h>

namespace zentaline::platform {

void SleepMilliseconds(std::int32_t ms) { Sleep(ms > 0 ? static_cast<DWORD>(ms) : 0); }

}  // namespace zentaline::platform
