#include "x_desktop.h"

#include "x_connection.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace zentaline::test {

namespace {

struct FreeDeleter {
  void operator()(void* p) const { std::free(p); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeDeleter>;

constexpr std::uint32_t kMotifDecorationsFlag = 2;

}  // namespace

XDesktop::XDesktop() {
  int screenNumber = 0;
  m_c = xcb_connect(nullptr, &screenNumber);
  if (xcb_connection_has_error(m_c)) {
    xcb_disconnect(m_c);
    const char* display = std::getenv("DISPLAY");
    throw std::runtime_error(std::string("cannot connect to X display '") +
                             (display ? display : "") + "'");
  }
  m_screen = platform::ScreenOf(m_c, screenNumber);
  m_root = m_screen->root;
}

XDesktop::~XDesktop() { xcb_disconnect(m_c); }

XDesktop::Rect XDesktop::ScreenSize() const {
  return {0, 0, m_screen->width_in_pixels, m_screen->height_in_pixels};
}

xcb_atom_t XDesktop::Atom(std::string_view name) {
  if (auto found = m_atoms.find(name); found != m_atoms.end()) return found->second;
  const xcb_atom_t atom = platform::InternAtom(m_c, std::string(name).c_str());
  m_atoms.emplace(std::string(name), atom);
  return atom;
}

void XDesktop::Sync() {
  std::free(xcb_get_input_focus_reply(m_c, xcb_get_input_focus(m_c), nullptr));
}

std::vector<std::uint32_t> XDesktop::Property32(xcb_window_t window, std::string_view property) {
  Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
      m_c, xcb_get_property(m_c, 0, window, Atom(property), XCB_GET_PROPERTY_TYPE_ANY, 0, 1 << 16),
      nullptr));
  if (!reply || reply->format != 32) return {};
  const auto* data = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
  const int count = xcb_get_property_value_length(reply.get()) / 4;
  return std::vector<std::uint32_t>(data, data + count);
}

std::string XDesktop::StringProperty(xcb_window_t window, xcb_atom_t property, xcb_atom_t type) {
  Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
      m_c, xcb_get_property(m_c, 0, window, property, type, 0, 1 << 16), nullptr));
  if (!reply || reply->format != 8) return {};
  return std::string(static_cast<const char*>(xcb_get_property_value(reply.get())),
                     static_cast<size_t>(xcb_get_property_value_length(reply.get())));
}

std::vector<xcb_window_t> XDesktop::ClientWindows() {
  std::vector<std::uint32_t> list = Property32(m_root, "_NET_CLIENT_LIST");
  if (!list.empty()) return std::vector<xcb_window_t>(list.begin(), list.end());
  // A window manager that keeps no such list (weston's): the windows it manages carry a
  // WM_STATE other than withdrawn (0), at the top level or in the frame it put around them.
  const auto managedByIt = [this](xcb_window_t window) {
    const std::vector<std::uint32_t> state = Property32(window, "WM_STATE");
    return !state.empty() && state[0] != 0;
  };
  std::vector<xcb_window_t> managed;
  for (xcb_window_t top : Children(m_root)) {
    if (managedByIt(top)) managed.push_back(top);
    for (xcb_window_t child : Children(top))
      if (managedByIt(child)) managed.push_back(child);
  }
  return managed;
}

std::string XDesktop::Title(xcb_window_t window) {
  std::string title = StringProperty(window, Atom("_NET_WM_NAME"), Atom("UTF8_STRING"));
  if (title.empty()) title = StringProperty(window, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY);
  return title;
}

std::vector<xcb_window_t> XDesktop::FindWindows(std::string_view title) {
  std::vector<xcb_window_t> found;
  for (xcb_window_t w : ClientWindows())
    if (Title(w) == title) found.push_back(w);
  return found;
}

std::optional<std::uint32_t> XDesktop::Pid(xcb_window_t window) {
  std::vector<std::uint32_t> pid = Property32(window, "_NET_WM_PID");
  if (pid.empty()) return std::nullopt;
  return pid[0];
}

std::vector<xcb_window_t> XDesktop::WindowsOfPid(std::uint32_t pid) {
  std::vector<xcb_window_t> found;
  for (xcb_window_t w : ClientWindows())
    if (Pid(w) == pid) found.push_back(w);
  return found;
}

std::optional<XDesktop::Rect> XDesktop::Geometry(xcb_window_t window) {
  Reply<xcb_get_geometry_reply_t> geometry(
      xcb_get_geometry_reply(m_c, xcb_get_geometry(m_c, window), nullptr));
  Reply<xcb_translate_coordinates_reply_t> origin(xcb_translate_coordinates_reply(
      m_c, xcb_translate_coordinates(m_c, window, m_root, 0, 0), nullptr));
  if (!geometry || !origin) return std::nullopt;
  return Rect{origin->dst_x, origin->dst_y, geometry->width, geometry->height};
}

bool XDesktop::Mapped(xcb_window_t window) {
  Reply<xcb_get_window_attributes_reply_t> attributes(
      xcb_get_window_attributes_reply(m_c, xcb_get_window_attributes(m_c, window), nullptr));
  return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
}

std::vector<std::string> XDesktop::States(xcb_window_t window) {
  std::vector<std::string> names;
  for (std::uint32_t atom : Property32(window, "_NET_WM_STATE")) {
    Reply<xcb_get_atom_name_reply_t> name(
        xcb_get_atom_name_reply(m_c, xcb_get_atom_name(m_c, atom), nullptr));
    if (name)
      names.emplace_back(xcb_get_atom_name_name(name.get()),
                         static_cast<size_t>(xcb_get_atom_name_name_length(name.get())));
  }
  return names;
}

bool XDesktop::HasState(xcb_window_t window, std::string_view state) {
  std::vector<std::string> states = States(window);
  return std::find(states.begin(), states.end(), state) != states.end();
}

std::optional<XDesktop::Extents> XDesktop::FrameExtents(xcb_window_t window) {
  std::vector<std::uint32_t> e = Property32(window, "_NET_FRAME_EXTENTS");
  if (e.size() < 4) return std::nullopt;
  return Extents{e[0], e[1], e[2], e[3]};
}

bool XDesktop::Decorated(xcb_window_t window) {
  if (std::optional<Extents> e = FrameExtents(window))
    return e->left || e->right || e->top || e->bottom;
  std::vector<std::uint32_t> hints = Property32(window, "_MOTIF_WM_HINTS");
  if (hints.size() >= 3 && (hints[0] & kMotifDecorationsFlag)) return hints[2] != 0;
  return true;
}

QImage XDesktop::Grab(const Rect& area) {
  const Rect screen = ScreenSize();
  const int x0 = std::clamp(area.x, 0, screen.width);
  const int y0 = std::clamp(area.y, 0, screen.height);
  const int x1 = std::clamp(area.x + area.width, 0, screen.width);
  const int y1 = std::clamp(area.y + area.height, 0, screen.height);
  if (x1 <= x0 || y1 <= y0) return QImage();
  const int width = x1 - x0;
  const int height = y1 - y0;

  Reply<xcb_get_image_reply_t> reply(xcb_get_image_reply(
      m_c,
      xcb_get_image(m_c, XCB_IMAGE_FORMAT_Z_PIXMAP, m_root, static_cast<int16_t>(x0),
                    static_cast<int16_t>(y0), static_cast<uint16_t>(width),
                    static_cast<uint16_t>(height), ~0u),
      nullptr));
  if (!reply) throw std::runtime_error("GetImage of the root window failed");
  // The desktop runs at depth 24 with 32 bits per pixel in the machine's byte order, which
  // is the layout of QImage::Format_RGB32 but for the unused top byte.
  const int length = xcb_get_image_data_length(reply.get());
  if (length < width * height * 4) throw std::runtime_error("unexpected root pixel format");
  const auto* data = reinterpret_cast<const std::uint32_t*>(xcb_get_image_data(reply.get()));
  const int stride = length / 4 / height;
  QImage image(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y) {
    auto* line = reinterpret_cast<std::uint32_t*>(image.scanLine(y));
    for (int x = 0; x < width; ++x) line[x] = 0xff000000u | data[y * stride + x];
  }
  return image;
}

void XDesktop::Close(xcb_window_t window) {
  xcb_client_message_event_t event{};
  event.response_type = XCB_CLIENT_MESSAGE;
  event.format = 32;
  event.window = window;
  event.type = Atom("_NET_CLOSE_WINDOW");
  event.data.data32[0] = XCB_CURRENT_TIME;
  event.data.data32[1] = 2;  // source: a pager, i.e. the user's direct action
  xcb_send_event(m_c, 0, m_root,
                 XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                 reinterpret_cast<const char*>(&event));
  xcb_flush(m_c);
}

void XDesktop::SendDeleteWindow(xcb_window_t window) {
  xcb_client_message_event_t event{};
  event.response_type = XCB_CLIENT_MESSAGE;
  event.format = 32;
  event.window = window;
  event.type = Atom("WM_PROTOCOLS");
  event.data.data32[0] = Atom("WM_DELETE_WINDOW");
  event.data.data32[1] = XCB_CURRENT_TIME;
  xcb_send_event(m_c, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
  xcb_flush(m_c);
}

std::vector<xcb_window_t> XDesktop::Children(xcb_window_t window) {
  std::vector<xcb_window_t> children;
  if (auto* reply = xcb_query_tree_reply(m_c, xcb_query_tree(m_c, window), nullptr)) {
    const xcb_window_t* list = xcb_query_tree_children(reply);
    children.assign(list, list + xcb_query_tree_children_length(reply));
    std::free(reply);
  }
  return children;
}

xcb_window_t XDesktop::TopLevel(xcb_window_t window) {
  for (;;) {
    Reply<xcb_query_tree_reply_t> tree(
        xcb_query_tree_reply(m_c, xcb_query_tree(m_c, window), nullptr));
    if (!tree) return 0;
    if (tree->parent == m_root || tree->parent == XCB_WINDOW_NONE) return window;
    window = tree->parent;
  }
}

xcb_window_t XDesktop::TopLevelUnderPointer(int x, int y) {
  xcb_warp_pointer(m_c, XCB_WINDOW_NONE, m_root, 0, 0, 0, 0, static_cast<std::int16_t>(x),
                   static_cast<std::int16_t>(y));
  Reply<xcb_query_pointer_reply_t> pointer(
      xcb_query_pointer_reply(m_c, xcb_query_pointer(m_c, m_root), nullptr));
  return pointer ? pointer->child : 0;
}

bool XDesktop::KeyboardGrabbed() {
  xcb_grab_server(m_c);
  const auto cookie = xcb_grab_keyboard(m_c, 0, m_root, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC,
                                        XCB_GRAB_MODE_ASYNC);
  xcb_ungrab_keyboard(m_c, XCB_CURRENT_TIME);
  xcb_ungrab_server(m_c);
  Reply<xcb_grab_keyboard_reply_t> reply(xcb_grab_keyboard_reply(m_c, cookie, nullptr));
  return reply && reply->status == XCB_GRAB_STATUS_ALREADY_GRABBED;
}

xcb_window_t XDesktop::TrayIcon(std::uint32_t pid) {
  std::vector<xcb_window_t> pending = Children(m_root);
  while (!pending.empty()) {
    const xcb_window_t window = pending.back();
    pending.pop_back();
    for (xcb_window_t child : Children(window)) {
      // The icon is embedded by the tray and never managed: a window that carries WM_STATE
      // is one of the program's own dialogs in the window manager's frame, which may be on
      // its way out.
      if (Pid(child) == pid && Property32(child, "WM_STATE").empty() && Mapped(child))
        return child;
      pending.push_back(child);
    }
  }
  return 0;
}

xcb_window_t XDesktop::Popup(std::uint32_t pid) {
  for (xcb_window_t window : Children(m_root)) {
    if (Pid(window) != pid || !Mapped(window)) continue;
    auto* attributes =
        xcb_get_window_attributes_reply(m_c, xcb_get_window_attributes(m_c, window), nullptr);
    const bool popup = attributes && attributes->override_redirect;
    std::free(attributes);
    if (popup) return window;
  }
  return 0;
}

bool XDesktop::PopupShown(std::uint32_t pid) { return Popup(pid) != 0; }

std::optional<xcb_window_t> XDesktop::SelectionOwner(std::string_view selection) {
  const xcb_window_t owner = platform::SelectionOwner(m_c, Atom(selection));
  if (owner == XCB_WINDOW_NONE) return std::nullopt;
  return owner;
}

namespace {

bool Near(QRgb a, QRgb b, int tolerance) {
  return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
         std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

}  // namespace

int CountPixels(const QImage& image, QRgb color, int tolerance) {
  const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
  int count = 0;
  for (int y = 0; y < rgb.height(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
    for (int x = 0; x < rgb.width(); ++x) count += Near(line[x], color, tolerance) ? 1 : 0;
  }
  return count;
}

int CountDifferentPixels(const QImage& a, const QImage& b, int tolerance) {
  if (a.size() != b.size()) return -1;
  const QImage ra = a.convertToFormat(QImage::Format_RGB32);
  const QImage rb = b.convertToFormat(QImage::Format_RGB32);
  int count = 0;
  for (int y = 0; y < ra.height(); ++y) {
    const auto* la = reinterpret_cast<const QRgb*>(ra.constScanLine(y));
    const auto* lb = reinterpret_cast<const QRgb*>(rb.constScanLine(y));
    for (int x = 0; x < ra.width(); ++x) count += Near(la[x], lb[x], tolerance) ? 0 : 1;
  }
  return count;
}

}  // namespace zentaline::test
