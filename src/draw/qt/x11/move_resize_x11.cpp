#include "move_resize_x11.h"

#include "window_state_x11.h"

#include <Qt>

#include <cstdlib>

namespace zentaline::platform {
namespace {

void SendMoveResize(const WindowConnectionX11& x, std::uint32_t direction, QPoint rootPointer) {
  xcb_client_message_event_t event{};
  event.response_type = XCB_CLIENT_MESSAGE;
  event.format = 32;
  event.window = x.window;
  event.type = x.Atom("_NET_WM_MOVERESIZE");
  event.data.data32[0] = static_cast<std::uint32_t>(rootPointer.x());
  event.data.data32[1] = static_cast<std::uint32_t>(rootPointer.y());
  event.data.data32[2] = direction;
  event.data.data32[3] = 1;  // the left button
  event.data.data32[4] = 1;  // source: an application
  xcb_send_event(x.connection, 0, x.root,
                 XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                 reinterpret_cast<const char*>(&event));
  xcb_flush(x.connection);
}

}  // namespace

bool StartSystemMoveResize(const WindowConnectionX11& x, QPoint rootPointer, int edge) {
  if (x.connection == nullptr || !WindowManagerSupports(x, x.Atom("_NET_WM_MOVERESIZE")))
    return false;

  // _NET_WM_MOVERESIZE directions.
  std::uint32_t direction = 8;  // move
  if (edge == Qt::LeftEdge) direction = 7;
  if (edge == Qt::RightEdge) direction = 3;
  if (edge == Qt::TopEdge) direction = 1;
  if (edge == Qt::BottomEdge) direction = 5;

  // The pointer comes from the press event itself: Qt's cached window position may be
  // stale right after the window manager placed the window.
  xcb_ungrab_pointer(x.connection, XCB_CURRENT_TIME);
  SendMoveResize(x, direction, rootPointer);
  return true;
}

void CancelSystemMoveResize(const WindowConnectionX11& x) {
  if (x.connection == nullptr) return;
  constexpr std::uint32_t kCancel = 11;  // _NET_WM_MOVERESIZE_CANCEL
  SendMoveResize(x, kCancel, QPoint());
}

bool LeftButtonDown(const WindowConnectionX11& x) {
  if (x.connection == nullptr) return false;
  bool down = false;
  if (auto* reply = xcb_query_pointer_reply(x.connection, xcb_query_pointer(x.connection, x.window),
                                            nullptr)) {
    down = (reply->mask & XCB_BUTTON_MASK_1) != 0;
    std::free(reply);
  }
  return down;
}

}  // namespace zentaline::platform
