#include "window_shape_x11.h"

#include <xcb/shape.h>

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace zentaline::platform {

WindowShapeX11::WindowShapeX11(const WindowConnectionX11& x) : m_x(x) {}

WindowShapeX11::~WindowShapeX11() {
  if (m_x.connection == nullptr || m_holder == 0) return;
  xcb_destroy_window(m_x.connection, m_holder);
  xcb_flush(m_x.connection);
}

void WindowShapeX11::SetMask(ShapeMask mask) {
  m_mask = std::move(mask);
  m_valid = false;
}

void WindowShapeX11::SetWindowSize(int width, int height) {
  m_windowWidth = width;
  m_windowHeight = height;
  // The region the server holds was cut around the old size.
  m_valid = false;
}

void WindowShapeX11::Hide() {
  m_valid = false;
  xcb_shape_rectangles(m_x.connection, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING,
                       XCB_CLIP_ORDERING_YX_BANDED, m_x.window, 0, 0, 0, nullptr);
}

void WindowShapeX11::Clear() {
  m_valid = false;
  xcb_shape_mask(m_x.connection, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, m_x.window, 0, 0,
                 XCB_NONE);
  if (m_frame != 0)
    xcb_shape_mask(m_x.connection, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, m_frame, 0, 0,
                   XCB_NONE);
}

void WindowShapeX11::Frame(int x, int y) {
  const QPoint at(x, y);
  bool moveHeld = false;
  if (m_valid) {
    // The span the held region was cut to, moved along with the image since.
    const QPoint moved = at - m_setAt;
    const long long left = static_cast<long long>(m_span.x()) + moved.x();
    const long long top = static_cast<long long>(m_span.y()) + moved.y();
    moveHeld = left <= 0 && top <= 0 && left + m_span.width() >= m_windowWidth &&
               top + m_span.height() >= m_windowHeight;
  }
  if (moveHeld && at == m_at) return;
  if (!moveHeld) {
    FindFrame();
    ReadEventMask();
  }
  // The shape requests below expose the whole outline each time; no tick needs those
  // exposes, as the copy follows in the same batch. Other exposes still come.
  const bool quiet = (m_eventMask & XCB_EVENT_MASK_EXPOSURE) != 0;
  if (quiet) SetEventMask(m_eventMask & ~std::uint32_t{XCB_EVENT_MASK_EXPOSURE});
  // The outermost window gives back all it covered before it takes its new shape. While it
  // is empty the clip of what lies beneath is one rectangle, and the server repaints what
  // was uncovered rectangle by rectangle of that clip; uncovered under the new shape, every
  // one of them would be tried against every rectangle of the text's outline.
  xcb_shape_rectangles(m_x.connection, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING,
                       XCB_CLIP_ORDERING_YX_BANDED, m_frame != 0 ? m_frame : m_x.window, 0, 0, 0,
                       nullptr);
  if (!moveHeld) {
    SetShape(x, y);
  } else if (at != m_at) {
    xcb_shape_offset(m_x.connection, XCB_SHAPE_SK_BOUNDING, m_holder,
                     static_cast<std::int16_t>(x - m_at.x()),
                     static_cast<std::int16_t>(y - m_at.y()));
    m_at = at;
  }
  // The window first, inside its still empty frame, then the frame, so that no pixel of
  // the frame's own shows.
  xcb_shape_combine(m_x.connection, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, XCB_SHAPE_SK_BOUNDING,
                    m_x.window, 0, 0, m_holder);
  if (m_frame != 0)
    xcb_shape_combine(m_x.connection, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING,
                      XCB_SHAPE_SK_BOUNDING, m_frame, static_cast<std::int16_t>(m_frameOffset.x()),
                      static_cast<std::int16_t>(m_frameOffset.y()), m_holder);
  if (quiet) SetEventMask(m_eventMask);
}

void WindowShapeX11::ReadEventMask() {
  if (auto* attributes = xcb_get_window_attributes_reply(
          m_x.connection, xcb_get_window_attributes(m_x.connection, m_x.window), nullptr)) {
    m_eventMask = attributes->your_event_mask;
    std::free(attributes);
  }
}

void WindowShapeX11::SetEventMask(std::uint32_t mask) {
  xcb_change_window_attributes(m_x.connection, m_x.window, XCB_CW_EVENT_MASK, &mask);
}

void WindowShapeX11::FindFrame() {
  m_frame = 0;
  const auto treeCookie = xcb_query_tree(m_x.connection, m_x.window);
  xcb_window_t parent = 0;
  if (auto* tree = xcb_query_tree_reply(m_x.connection, treeCookie, nullptr)) {
    parent = tree->parent;
    std::free(tree);
  }
  if (parent == 0 || parent == m_x.root) return;
  if (auto* offset = xcb_translate_coordinates_reply(
          m_x.connection, xcb_translate_coordinates(m_x.connection, m_x.window, parent, 0, 0),
          nullptr)) {
    m_frame = parent;
    m_frameOffset = QPoint(offset->dst_x, offset->dst_y);
    std::free(offset);
  }
}

void WindowShapeX11::SendShape(xcb_window_t target) {
  // In pieces that fit a request: the first sets, the others add.
  constexpr std::size_t kHeader = 16;
  const std::size_t perRequest =
      (static_cast<std::size_t>(xcb_get_maximum_request_length(m_x.connection)) * 4 - kHeader) /
      sizeof(xcb_rectangle_t);
  std::size_t sent = 0;
  do {
    const std::size_t count = std::min(perRequest, m_rects.size() - sent);
    xcb_shape_rectangles(m_x.connection, sent == 0 ? XCB_SHAPE_SO_SET : XCB_SHAPE_SO_UNION,
                         XCB_SHAPE_SK_BOUNDING, XCB_CLIP_ORDERING_YX_BANDED, target, 0, 0,
                         static_cast<std::uint32_t>(count), m_rects.data() + sent);
    sent += count;
  } while (sent < m_rects.size());
}

void WindowShapeX11::SetShape(int x, int y) {
  // The window and a margin of its own size on each side (less when that would leave
  // 16-bit coordinates once moved by up to a margin): the next set comes after the image
  // has moved by a margin.
  auto margin = [](int size) { return std::clamp(std::min(size, (kMaxCoordinate - size) / 2), 0, kMaxCoordinate); };
  const int marginX = margin(m_windowWidth);
  const int marginY = margin(m_windowHeight);
  const QRect span(-marginX, -marginY, m_windowWidth + 2 * marginX, m_windowHeight + 2 * marginY);

  // First a rectangle far outside the window, where no move by up to a margin brings it in.
  // Working out whether a shaped window can be seen, the server tries its rectangles one by
  // one against its parent's clip until the answer is mixed; one outside makes it mixed at
  // once. Then the mask in image coordinates, the span moved into them.
  m_rects.assign(1, {kMinCoordinate / 2, kMinCoordinate / 2, 1, 1});
  for (const ShapeMask::Rect& r : m_mask.Cut(span.translated(-x, -y))) {
    m_rects.push_back({static_cast<std::int16_t>(r.x + x), static_cast<std::int16_t>(r.y + y),
                       static_cast<std::uint16_t>(r.width), static_cast<std::uint16_t>(r.height)});
  }
  if (m_holder == 0) {
    // Never mapped: moving its region costs the server no clip work.
    m_holder = xcb_generate_id(m_x.connection);
    xcb_create_window(m_x.connection, XCB_COPY_FROM_PARENT, m_holder, m_x.window, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
  }
  SendShape(m_holder);
  m_valid = true;
  m_setAt = m_at = QPoint(x, y);
  m_span = span;
}

void SetClickThrough(const WindowConnectionX11& x, bool on) {
  if (x.connection == nullptr) return;
  if (on)
    xcb_shape_rectangles(x.connection, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT,
                         XCB_CLIP_ORDERING_UNSORTED, x.window, 0, 0, 0, nullptr);
  else
    xcb_shape_mask(x.connection, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, x.window, 0, 0, XCB_NONE);
  xcb_flush(x.connection);
}

}  // namespace zentaline::platform
