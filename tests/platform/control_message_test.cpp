// The control message between real processes on a desktop with a window manager: a plain
// xcb client and a Qt Widgets program with a framed window both receive each broadcast
// exactly once, in order, and nothing else.
#include "control_message.h"
#include "test_support.h"
#include "x_desktop.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <string>
#include <vector>

namespace zentaline::test {
namespace {

const char kWindowTitle[] = "control receiver \xce\xa9";

// A listener program that prints "ready" and then "code N" lines.
struct Listener {
  std::string name;
  Child child;
};

class ControlMessage : public ::testing::Test {
 protected:
  void SetUp() override {
    m_listeners.push_back({"control_listen", Child::Start({tool("control_listen")})});
    m_listeners.push_back({"Qt window", Child::Start({tool("control_window"), kWindowTitle})});
    for (Listener& l : m_listeners)
      ASSERT_TRUE(WaitUntil([&] { return l.child.Output().starts_with("ready\n"); }))
          << l.name << " did not get ready: " << l.child.Errors();
    // The Qt window is managed and framed by the window manager before anything is sent.
    std::vector<xcb_window_t> windows;
    ASSERT_TRUE(WaitUntil([&] {
      windows = m_x.FindWindows(kWindowTitle);
      return windows.size() == 1 && m_x.Decorated(windows[0]);
    })) << "no framed window titled '" << kWindowTitle << "'";
  }

  void Send(const std::vector<std::string>& codes) {
    std::vector<std::string> argv{tool("control_send")};
    argv.insert(argv.end(), codes.begin(), codes.end());
    const RunResult r = zentaline::test::Run(argv);
    ASSERT_EQ(r.exitCode, 0) << r.err;
  }

  // Sends a last code and waits until every listener has printed it. The server delivers
  // events to a client in the order it processed them, so after that line nothing sent
  // earlier can still arrive: the output is complete.
  void ExpectReceivedExactly(const std::string& lines) {
    Send({"424242"});
    const std::string expected = "ready\n" + lines + "code 424242\n";
    for (Listener& l : m_listeners) {
      SCOPED_TRACE(l.name);
      WaitUntil([&] { return l.child.Output().size() >= expected.size(); });
      EXPECT_EQ(l.child.Output(), expected);
    }
  }

  XDesktop m_x;
  std::vector<Listener> m_listeners;
};

TEST_F(ControlMessage, every_listener_gets_each_code_once_in_order) {
  Send({"0", "1", "2"});
  Send({"3", "-7", "2147483647", "-2147483648", "4294967295"});
  ExpectReceivedExactly(
      "code 0\ncode 1\ncode 2\n"
      "code 3\ncode -7\ncode 2147483647\ncode -2147483648\ncode -1\n");
}

TEST_F(ControlMessage, other_client_messages_are_not_taken_for_it) {
  xcb_connection_t* c = m_x.connection();
  const xcb_atom_t ours = m_x.Atom(kControlMessageName);
  struct Case {
    const char* why;
    xcb_atom_t type;
    std::uint8_t format;
    xcb_window_t window;
  };
  const Case cases[] = {
      {"another message type", m_x.Atom("_ZENTALINE_OTHER_MESSAGE"), 32, m_x.root()},
      {"format 8", ours, 8, m_x.root()},
      {"format 16", ours, 16, m_x.root()},
      {"about another window", ours, 32, m_x.FindWindows(kWindowTitle).at(0)},
  };
  for (const Case& k : cases) {
    xcb_client_message_event_t event;
    std::memset(&event, 0, sizeof event);
    event.response_type = XCB_CLIENT_MESSAGE;
    event.type = k.type;
    event.format = k.format;
    event.window = k.window;
    event.data.data32[0] = 1;
    xcb_send_event(c, 0, m_x.root(), XCB_EVENT_MASK_PROPERTY_CHANGE,
                   reinterpret_cast<const char*>(&event));
  }
  m_x.Sync();
  ExpectReceivedExactly("");
}

}  // namespace
}  // namespace zentaline::test
