#pragma once

// Looking at and acting on the windows of the X display in $DISPLAY, as a user or a window
// manager would: for desktop tests, which run on their own virtual desktop (scripts/desktop).
//
//   XDesktop x;                                        // throws when there is no display
//   std::vector<xcb_window_t> w;
//   ASSERT_TRUE(WaitUntil([&] { return (w = x.FindWindows("Zentaline")).size() == 1; }));
//   XDesktop::Rect r = x.Geometry(w[0]).value();       // client area, root coordinates
//   EXPECT_TRUE(x.HasState(w[0], "_NET_WM_STATE_ABOVE"));
//   EXPECT_FALSE(x.Decorated(w[0]));
//   QImage shot = x.Grab(r);                           // what the screen shows there
//   EXPECT_GT(CountPixels(shot, qRgb(0x20, 0x40, 0xc0)), 0);
//   x.Close(w[0]);                                     // as the window manager's close does
//
// Windows are the managed top-level clients (_NET_CLIENT_LIST of the window manager, or the
// windows that carry WM_STATE where it keeps no such list), so this needs a running window
// manager. Every call talks to the server at once; nothing is cached but atoms. Calls on a
// window that has gone away return nothing / false.

#include <xcb/xcb.h>

#include <QImage>
#include <QRgb>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zentaline::test {

class XDesktop {
 public:
  struct Rect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    friend bool operator==(const Rect&, const Rect&) = default;
  };
  struct Extents {
    std::uint32_t left = 0, right = 0, top = 0, bottom = 0;
  };

  XDesktop();
  ~XDesktop();
  XDesktop(const XDesktop&) = delete;
  XDesktop& operator=(const XDesktop&) = delete;

  xcb_connection_t* connection() const { return m_c; }
  xcb_window_t root() const { return m_root; }
  Rect ScreenSize() const;
  xcb_atom_t Atom(std::string_view name);
  // Waits until the server has processed every request sent so far on this connection.
  void Sync();

  // The managed client windows, in the window manager's order.
  std::vector<xcb_window_t> ClientWindows();
  // Client windows whose title (_NET_WM_NAME, else WM_NAME) is exactly `title` (UTF-8).
  std::vector<xcb_window_t> FindWindows(std::string_view title);
  // Client windows whose _NET_WM_PID is `pid`.
  std::vector<xcb_window_t> WindowsOfPid(std::uint32_t pid);
  std::string Title(xcb_window_t window);
  std::optional<std::uint32_t> Pid(xcb_window_t window);

  // The window's own area (inside any frame of the window manager) in root coordinates.
  std::optional<Rect> Geometry(xcb_window_t window);
  bool Mapped(xcb_window_t window);
  // The atoms in _NET_WM_STATE, by name ("_NET_WM_STATE_ABOVE", "_NET_WM_STATE_SKIP_TASKBAR").
  std::vector<std::string> States(xcb_window_t window);
  bool HasState(xcb_window_t window, std::string_view state);
  // _NET_FRAME_EXTENTS as set by the window manager; nothing when it set none.
  std::optional<Extents> FrameExtents(xcb_window_t window);
  // Whether the window manager draws a frame: frame extents not all 0; without frame
  // extents, _MOTIF_WM_HINTS decides (no hints: decorated).
  bool Decorated(xcb_window_t window);
  // A property as 32-bit items (CARDINAL, ATOM, WINDOW, ...); empty when missing.
  std::vector<std::uint32_t> Property32(xcb_window_t window, std::string_view property);

  // The screen's content of a root rectangle (clipped to the screen), as QImage::Format_RGB32.
  QImage Grab(const Rect& area);

  // Asks the window manager to close the window (_NET_CLOSE_WINDOW to the root), which is
  // what its close button does: the client gets WM_DELETE_WINDOW.
  void Close(xcb_window_t window);
  // Sends WM_DELETE_WINDOW to the client directly, as a window manager would.
  void SendDeleteWindow(xcb_window_t window);

  // The children of a window, bottom to top.
  std::vector<xcb_window_t> Children(xcb_window_t window);
  // The child of the root that holds `window` (a window manager's frame, or the window
  // itself); 0 when it has gone away.
  xcb_window_t TopLevel(xcb_window_t window);
  // Moves the pointer to (x, y) of the root and returns the child of the root that a press
  // there reaches: the server traces the pointer through input shapes, so a window that lets
  // the pointer through is not it. 0 when the root itself is under the pointer.
  xcb_window_t TopLevelUnderPointer(int x, int y);
  // The tray icon of process `pid`: its mapped window that the tray has embedded (so it
  // is not a child of the root, and no window manager manages it). 0 when there is none.
  xcb_window_t TrayIcon(std::uint32_t pid);
  // Whether process `pid` shows a popup (a mapped override-redirect top-level, as a menu is).
  bool PopupShown(std::uint32_t pid);
  // That popup's window; 0 when none is shown.
  xcb_window_t Popup(std::uint32_t pid);

  // Whether another client holds the keyboard grabbed. A window manager's move or size
  // loop (openbox's) grabs it, for the keys that steer or cancel it, while a press in a
  // window grabs only the pointer: so it tells that the window manager has taken a drag
  // and follows the pointer from now on. The check takes a grab of its own and lets it go
  // while it holds the server, so that no other client's request comes between the two:
  // openbox gives a move up when its keyboard grab fails, and a window manager that began a
  // drag just then would find the check's grab in its way.
  bool KeyboardGrabbed();

  // The owner of a selection such as "_NET_WM_CM_S0"; nothing when unowned.
  std::optional<xcb_window_t> SelectionOwner(std::string_view selection);

 private:
  std::string StringProperty(xcb_window_t window, xcb_atom_t property, xcb_atom_t type);

  xcb_connection_t* m_c = nullptr;
  xcb_screen_t* m_screen = nullptr;
  xcb_window_t m_root = 0;
  std::map<std::string, xcb_atom_t, std::less<>> m_atoms;
};

// Pixels of `image` within `tolerance` (per channel, 0-255) of `color`; alpha is ignored.
int CountPixels(const QImage& image, QRgb color, int tolerance = 0);
// Pixels that differ between two images of the same size by more than `tolerance` in a
// channel; -1 when the sizes differ.
int CountDifferentPixels(const QImage& a, const QImage& b, int tolerance = 0);

}  // namespace zentaline::test
