// Replay of the oldest free transform (four corners and a whole-pixel flag) and of the
// transform of several selected layers.
#include <cmath>
#include <vector>

#include "document/Paper.h"
#include "playback/evntPlayer.h"

namespace zv {

// A record that ends just before resv is accepted, since only the bytes in front of that field are
// demanded. The event code goes on to the paper's command unchanged, so one routine can serve
// several codes.
bool CEventPlayer::playFreeTransformOld(const TRec& r, uint8_t code) {
  if (!r.has(0, offsetof(SEvFreeTransformOld, resv))) return shortRead(r);
  const auto t = r.as<SEvFreeTransformOld>();
  TPointF c[4];
  for (size_t i = 0; i < 4; ++i) {
    c[i] = {t.corners[i].x, t.corners[i].y};
    // A corner with inf or NaN stops the replay here, before the update flags or the paper are
    // touched.
    if (!std::isfinite(c[i].x) || !std::isfinite(c[i].y)) return bad(r, "corner not finite");
  }
  // The layer forms redraw the marching ants as well: the frame that was shown goes away.
  playUpdt.add(updtRefresh);
  playUpdt.add(updtAnts);
  return result(paper()->eventFreeTransform(c[0], c[1], c[2], c[3], t.wholePixels != 0, code), r,
                "eventFreeTransform");
}

// The record is a fixed head, then layerCount 16-bit layer indexes, then count control points. All
// of it is checked and copied out before the paper's command runs, so a refused record leaves the
// document as it was.
bool CEventPlayer::playSelectedLayersTransform(const TRec& r) {
  const auto t = r.as<SEvFreeTransform>();
  const uint8_t method = t.method, target = t.target, mapping = t.mapping, version = t.version;
  const uint16_t count = t.count, listCount = t.layerCount;
  if (!r.has(sizeof t, size_t(listCount) * 2 + size_t(count) * sizeof(SEvPointF))) return shortRead(r);
  if (count < 4) return bad(r, "fewer than four control points");
  // The raw bytes are compared with their enum limits here because the casts in the call below
  // check nothing.
  if (method > tmHomography || mapping > mmAnisotropic || version > 3 ||
      (target != ttLayerImage && target != ttLayerImageWithSelection))
    return bad(r, "no such transform");
  TPaper* p = paper();
  std::vector<int32_t> list(listCount);
  for (size_t i = 0; i < listCount; ++i) {
    list[i] = r.u16(sizeof t + 2 * i);
    if (!p->getLayerMngr()->chkIndex(list[i])) return bad(r, "no such layer");
  }
  // Three layers put the first point 6 bytes after the head.
  const size_t off = sizeof t + 2 * size_t(listCount);
  std::vector<TPointF> pts(count);
  for (size_t i = 0; i < count; ++i) {
    const auto q = r.as<SEvPointF>(off + sizeof(SEvPointF) * i);
    pts[i] = {q.x, q.y};
    if (!std::isfinite(pts[i].x) || !std::isfinite(pts[i].y)) return bad(r, "control point not finite");
  }
  playUpdt.add(updtRefresh);
  playUpdt.add(updtAnts);
  return result(p->eventSelectedLayersTransform(list, eTransformMethod(method), pts.data(), count,
                                                t.simple != 0, eTransformTarget(target),
                                                eMappingMethod(mapping), t.perspective, version, false),
                r, "eventSelectedLayersTransform");
}

}  // namespace zv
