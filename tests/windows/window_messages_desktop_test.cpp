// The platform layer's window and control channel as the system passes values to them, in
// the 64-bit and the 32-bit build alike: the object a window procedure finds in the
// window's user data (wherever in the address space the object lives), message parameters
// of full pointer width sent and posted, and every control code through the broadcast.
// Runs on a desktop of its own, so that its broadcasts reach no other test's windows.

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <new>
#include <vector>

#include "control_message_win32.h"
#include "window_class_win32.h"
#include "wine_desktop.h"

namespace zentaline::test {
namespace {

using platform::ControlChannel;

// Stores its wParam where its lParam points and returns the object its handler runs on.
constexpr UINT kEcho = WM_APP + 1;

class EchoWindow final : public platform::Window {
 public:
  explicit EchoWindow(const ControlChannel& channel) {
    On(kEcho, [this](WPARAM wParam, LPARAM lParam) -> LRESULT {
      *reinterpret_cast<WPARAM*>(lParam) = wParam;
      return reinterpret_cast<LRESULT>(this);
    });
    On(channel.Message(), [this](WPARAM wParam, LPARAM lParam) -> LRESULT {
      const KeyedCode received = ControlChannel::Received(wParam, lParam);
      codes.push_back(received.code);
      keys.push_back(received.key);
      return 0;
    });
    Create(L"ZentalineEchoWindow", 0, WS_EX_TOOLWINDOW, WS_POPUP, L"Zentaline Echo", 0, 0, 10, 10);
  }

  std::vector<std::int32_t> codes;
  std::vector<std::uint32_t> keys;
};

void Pump() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

// Memory for one object at the top of the address space: above 4 GiB in the 64-bit build,
// where a pointer cut to 32 bits points elsewhere.
struct TopDownMemory {
  TopDownMemory()
      : bytes(VirtualAlloc(nullptr, sizeof(EchoWindow), MEM_RESERVE | MEM_COMMIT | MEM_TOP_DOWN,
                           PAGE_READWRITE)) {}
  ~TopDownMemory() { VirtualFree(bytes, 0, MEM_RELEASE); }
  void* bytes;
};

TEST(window, finds_its_object_and_passes_pointer_wide_parameters_wherever_the_object_lives) {
  const ControlChannel channel;
  TopDownMemory top;
  ASSERT_NE(top.bytes, nullptr) << GetLastError();
  if constexpr (sizeof(void*) == 8) {
    ASSERT_GT(reinterpret_cast<std::uintptr_t>(top.bytes), std::uintptr_t{0xFFFFFFFF});
  }
  struct Case {
    const char* name;
    std::function<EchoWindow*()> make;
    std::function<void(EchoWindow*)> free;
  };
  const Case cases[] = {
      {"on the heap", [&] { return new EchoWindow(channel); }, [](EchoWindow* w) { delete w; }},
      {"at the top of the address space", [&] { return new (top.bytes) EchoWindow(channel); },
       [](EchoWindow* w) { w->~EchoWindow(); }},
  };
  // Every bit of a WPARAM set but the lowest few: a value cut to 32 bits, or widened from
  // 32 bits, differs from it in the 64-bit build.
  const WPARAM wide = ~WPARAM{0x5A};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EchoWindow* window = c.make();
    ASSERT_NE(window->Handle(), nullptr);

    WPARAM sent = 0;
    const LRESULT found = SendMessageW(window->Handle(), kEcho, wide, reinterpret_cast<LPARAM>(&sent));
    EXPECT_EQ(found, reinterpret_cast<LRESULT>(window)) << "the procedure found another object";
    EXPECT_EQ(sent, wide);

    WPARAM posted = 0;
    ASSERT_TRUE(PostMessageW(window->Handle(), kEcho, wide, reinterpret_cast<LPARAM>(&posted)));
    EXPECT_TRUE(WaitUntil([&] {
      Pump();
      return posted != 0;
    }));
    EXPECT_EQ(posted, wide);
    c.free(window);
  }
}

TEST(control_channel, every_code_and_key_arrives_whole_through_the_broadcast) {
  const ControlChannel channel;
  EchoWindow window(channel);
  const std::vector<std::int32_t> codes = {0,  1,  2,  3, std::numeric_limits<std::int32_t>::max(),
                                           -1, -2, std::numeric_limits<std::int32_t>::min(), 0x12345678};
  // Keys with the top bit set as well: lParam is signed, and 32 bits wide on 32-bit Windows.
  const std::vector<std::uint32_t> keys = {0, 1, 0x89abcdefu, 0xffffffffu};
  for (std::size_t i = 0; i < codes.size(); ++i) channel.Broadcast({codes[i], keys[i % keys.size()]});
  EXPECT_TRUE(WaitUntil([&] {
    Pump();
    return window.codes.size() >= codes.size();
  }));
  EXPECT_EQ(window.codes, codes);
  for (std::size_t i = 0; i < window.keys.size(); ++i)
    EXPECT_EQ(window.keys[i], keys[i % keys.size()]) << i;
}

}  // namespace
}  // namespace zentaline::test
