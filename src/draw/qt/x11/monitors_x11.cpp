#include "monitors_x11.h"

#include <xcb/randr.h>

#include <cstdlib>

namespace zentaline::platform {

MonitorsX11::MonitorsX11(const WindowConnectionX11& x) : m_x(x) {
  if (m_x.connection == nullptr) return;
  const xcb_query_extension_reply_t* extension =
      xcb_get_extension_data(m_x.connection, &xcb_randr_id);
  if (extension == nullptr || !extension->present) return;
  if (auto* version = xcb_randr_query_version_reply(
          m_x.connection, xcb_randr_query_version(m_x.connection, 1, 5), nullptr)) {
    m_available = version->major_version > 1 ||
                  (version->major_version == 1 && version->minor_version >= 5);
    std::free(version);
  }
  if (!m_available) return;
  m_firstEvent = extension->first_event;
  xcb_randr_select_input(m_x.connection, m_x.root,
                         XCB_RANDR_NOTIFY_MASK_SCREEN_CHANGE | XCB_RANDR_NOTIFY_MASK_CRTC_CHANGE |
                             XCB_RANDR_NOTIFY_MASK_OUTPUT_CHANGE);
  xcb_flush(m_x.connection);
}

std::vector<QRect> MonitorsX11::Read() const {
  std::vector<QRect> monitors;
  if (!m_available) return monitors;
  auto* reply = xcb_randr_get_monitors_reply(
      m_x.connection, xcb_randr_get_monitors(m_x.connection, m_x.root, 1), nullptr);
  if (reply == nullptr) return monitors;
  for (auto it = xcb_randr_get_monitors_monitors_iterator(reply); it.rem > 0;
       xcb_randr_monitor_info_next(&it))
    monitors.emplace_back(it.data->x, it.data->y, it.data->width, it.data->height);
  std::free(reply);
  return monitors;
}

bool MonitorsX11::IsChange(const xcb_generic_event_t* event) const {
  if (!m_available) return false;
  const int type = event->response_type & 0x7F;
  return type == m_firstEvent + XCB_RANDR_SCREEN_CHANGE_NOTIFY ||
         type == m_firstEvent + XCB_RANDR_NOTIFY;
}

}  // namespace zentaline::platform
