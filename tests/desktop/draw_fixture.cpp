#include "draw_fixture.h"

#include <xcb/shape.h>

#include <algorithm>
#include <cstdlib>

#include "ini_file.h"

namespace zentaline::test {

void DrawTest::TearDown() {
  if (draw && draw->Running()) draw->Kill();
}

void DrawTest::Start(const std::string& keys, const std::string& number,
                     const std::vector<std::string>& env, const std::string& cwd) {
  Launch(keys, number, env, cwd);
  const std::string title = "Zentaline Draw (" + number + ")";
  std::vector<xcb_window_t> found;
  ASSERT_TRUE(WaitUntil([&] {
    found = x.FindWindows(title);
    // Without a window manager there is no client list: the window stands on the root.
    if (found.empty() && !x.SelectionOwner("WM_S0")) {
      for (const xcb_window_t child : x.Children(x.root()))
        if (x.Title(child) == title) found.push_back(child);
    }
    return found.size() == 1 && x.Mapped(found[0]);
  }, 20s)) << draw->Errors();
  window = found[0];
}

void DrawTest::Launch(const std::string& keys, const std::string& number,
                      const std::vector<std::string>& env, const std::string& cwd) {
  section = "WINDOW" + number;
  ini = dir.Write("zentaline.ini", "[" + section + "]\nfontname=DejaVu Sans\nbackcolor=" +
                                       kBackSetting + "\nfontcolor=" + kTextSetting + "\n" +
                                       keys);
  std::vector<std::string> environment = env;
  environment.push_back("ZENTALINE_INI=" + ini);
  draw = Child::Start({bin("draw"), number}, {.env = environment, .cwd = cwd});
}

void DrawTest::Set(const std::string& key, const std::string& value) {
  IniFile(ini).WriteString(section, key, value);
}

std::string DrawTest::Get(const std::string& key) {
  return IniFile(ini).ReadString(section, key, "<missing>");
}

void DrawTest::Send(const std::vector<std::string>& codes) {
  std::vector<std::string> argv = {tool("control_send")};
  argv.insert(argv.end(), codes.begin(), codes.end());
  const RunResult r = test::Run(argv);
  ASSERT_EQ(r.exitCode, 0) << r.err;
}

int DrawTest::WaitExit() {
  const std::optional<ExitStatus> status = draw->Wait(20s);
  return status ? status->exitCode : -1;
}

QImage DrawTest::Shot() {
  const auto rect = Geometry();
  return rect ? x.Grab(*rect) : QImage();
}

std::uint8_t DrawTest::Depth() {
  std::uint8_t depth = 0;
  if (auto* reply = xcb_get_geometry_reply(x.connection(),
                                           xcb_get_geometry(x.connection(), window), nullptr)) {
    depth = reply->depth;
    std::free(reply);
  }
  return depth;
}

bool DrawTest::BoundingShaped() {
  bool shaped = false;
  if (auto* reply = xcb_shape_query_extents_reply(
          x.connection(), xcb_shape_query_extents(x.connection(), window), nullptr)) {
    shaped = reply->bounding_shaped != 0;
    std::free(reply);
  }
  return shaped;
}

int DrawTest::ShapeRectangles() {
  int count = -1;
  if (auto* reply = xcb_shape_get_rectangles_reply(
          x.connection(), xcb_shape_get_rectangles(x.connection(), window, XCB_SHAPE_SK_BOUNDING),
          nullptr)) {
    count = reply->rectangles_len;
    std::free(reply);
  }
  return count;
}

WithoutMoveResizeSupport::WithoutMoveResizeSupport(XDesktop& x)
    : m_x(x), m_saved(x.Property32(x.root(), "_NET_SUPPORTED")) {
  std::vector<std::uint32_t> reduced = m_saved;
  std::erase(reduced, m_x.Atom("_NET_WM_MOVERESIZE"));
  Write(reduced);
}

WithoutMoveResizeSupport::~WithoutMoveResizeSupport() { Write(m_saved); }

void WithoutMoveResizeSupport::Write(const std::vector<std::uint32_t>& atoms) {
  xcb_change_property(m_x.connection(), XCB_PROP_MODE_REPLACE, m_x.root(),
                      m_x.Atom("_NET_SUPPORTED"), XCB_ATOM_ATOM, 32,
                      static_cast<std::uint32_t>(atoms.size()), atoms.data());
  // A round trip: the server has the change before anybody reads it.
  std::free(xcb_get_input_focus_reply(m_x.connection(), xcb_get_input_focus(m_x.connection()),
                                      nullptr));
}

std::optional<QRect> BoundingBox(const QImage& image, QRgb color) {
  int left = image.width(), top = image.height(), right = -1, bottom = -1;
  for (int y = 0; y < image.height(); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      if ((row[x] & 0xFFFFFF) != (color & 0xFFFFFF)) continue;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  if (right < 0) return std::nullopt;
  return QRect(QPoint(left, top), QPoint(right, bottom));
}

void Xdotool(const std::vector<std::string>& args) {
  std::vector<std::string> argv = {"xdotool"};
  argv.insert(argv.end(), args.begin(), args.end());
  const RunResult r = test::Run(argv);
  ASSERT_EQ(r.exitCode, 0) << r.err;
}

}  // namespace zentaline::test
