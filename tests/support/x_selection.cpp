// x_selection: tells who owns X selections on $DISPLAY.
//
//   x_selection [--wait SECONDS] NAME...
//
// Prints one line "NAME 0xWINDOW" or "NAME none" per selection and exits 0 when every named
// selection has an owner, 1 when one has none, 2 on a usage or connection error. With
// --wait it first waits (polling) until all of them are owned or the time is up.
// scripts/desktop uses it to learn when the tray (_NET_SYSTEM_TRAY_S0) and the compositor
// (_NET_WM_CM_S0) are really running.
#include <xcb/xcb.h>

#include "x_connection.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

using zentaline::platform::InternAtom;
using zentaline::platform::SelectionOwner;

int Usage() {
  std::fprintf(stderr, "usage: x_selection [--wait SECONDS] NAME...\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  double waitSeconds = 0;
  std::vector<std::string> names;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--wait") == 0) {
      if (++i >= argc) return Usage();
      char* end = nullptr;
      waitSeconds = std::strtod(argv[i], &end);
      if (*end != '\0' || waitSeconds < 0) return Usage();
    } else {
      names.emplace_back(argv[i]);
    }
  }
  if (names.empty()) return Usage();

  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(c)) {
    std::fprintf(stderr, "x_selection: cannot connect to display '%s'\n",
                 std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "");
    xcb_disconnect(c);
    return 2;
  }
  std::vector<xcb_atom_t> atoms;
  for (const std::string& name : names) atoms.push_back(InternAtom(c, name.c_str()));

  const auto deadline = std::chrono::steady_clock::now() +
                        std::chrono::duration<double>(waitSeconds);
  std::vector<xcb_window_t> owners(atoms.size());
  for (;;) {
    bool all = true;
    for (size_t i = 0; i < atoms.size(); ++i) {
      owners[i] = SelectionOwner(c, atoms[i]);
      all = all && owners[i] != XCB_WINDOW_NONE;
    }
    if (all || std::chrono::steady_clock::now() >= deadline || xcb_connection_has_error(c)) {
      for (size_t i = 0; i < names.size(); ++i) {
        if (owners[i] == XCB_WINDOW_NONE)
          std::printf("%s none\n", names[i].c_str());
        else
          std::printf("%s 0x%x\n", names[i].c_str(), owners[i]);
      }
      const bool broken = xcb_connection_has_error(c) != 0;
      xcb_disconnect(c);
      return broken ? 2 : all ? 0 : 1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}
