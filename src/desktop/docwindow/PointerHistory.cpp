#include "docwindow/PointerHistory.h"

#include <QGuiApplication>
#include <algorithm>
#include <cstdlib>

#ifdef ZV_HAVE_XCB
#include <xcb/xcb.h>
#endif

namespace zv {

std::vector<QPoint> systemPointerHistory(uint64_t since) {
  std::vector<QPoint> out;
#ifdef ZV_HAVE_XCB
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  xcb_connection_t* c = x11 ? x11->connection() : nullptr;
  if (!c) return out;
  const xcb_setup_t* setup = xcb_get_setup(c);
  if (!setup || setup->motion_buffer_size == 0) return out;
  const xcb_screen_iterator_t screens = xcb_setup_roots_iterator(setup);
  if (!screens.rem) return out;
  // 0 is the server's "now" (a start of 0 would ask for nothing).
  const xcb_timestamp_t start = xcb_timestamp_t(std::max<uint64_t>(since, 1)), stop = XCB_CURRENT_TIME;
  xcb_get_motion_events_reply_t* r =
      xcb_get_motion_events_reply(c, xcb_get_motion_events(c, screens.data->root, start, stop), nullptr);
  if (!r) return out;
  const xcb_timecoord_t* t = xcb_get_motion_events_events(r);
  const int n = xcb_get_motion_events_events_length(r);
  out.reserve(size_t(std::max(n, 0)));
  for (int i = 0; i < n; ++i)
    // A button or key of a device without axes is kept as the screen's corner.
    if (t[i].x != 0 || t[i].y != 0) out.emplace_back(t[i].x, t[i].y);
  std::free(r);
#else
  (void)since;
#endif
  return out;
}

std::vector<QPoint> missingPointerSamples(const std::vector<QPoint>& history, QPoint from, QPoint to) {
  // The run opens after the press's own position; moves made before the press within
  // its millisecond come earlier and are not the stroke's.
  const size_t n = history.size();
  size_t begin = 0;
  while (begin < n && history[begin] != from) ++begin;
  if (begin == n) begin = 0;
  while (begin < n && history[begin] == from) ++begin;
  size_t end = begin;
  while (end < n && history[end] != to) ++end;
  if (end == n) return {};
  return {history.begin() + std::ptrdiff_t(begin), history.begin() + std::ptrdiff_t(end)};
}

}  // namespace zv
