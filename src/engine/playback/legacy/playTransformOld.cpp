// Replay of the oldest free transform (four corners and a whole-pixel flag) and of the
// transform of several selected layers.
#include <cmath>
#include <vector>

#include "document/Paper.h"
#include "playback/evntPlayer.h"

namespace zv {

bool CEventPlayer::playFreeTransformOld(const TRec& r, uint8_t code) {
  if (!r.has(0, 33)) return shortRead(r);
  TPointF c[4];
  for (size_t i = 0; i < 4; ++i) {
    c[i] = {r.f32(8 * i), r.f32(8 * i + 4)};
    if (!std::isfinite(c[i].x) || !std::isfinite(c[i].y)) return bad(r, "corner not finite");
  }
  // The layer forms redraw the marching ants as well: the frame that was shown goes away.
  playUpdt.add(updtRefresh);
  playUpdt.add(updtAnts);
  return result(paper()->eventFreeTransform(c[0], c[1], c[2], c[3], r.u8(32) != 0, code), r, "eventFreeTransform");
}

bool CEventPlayer::playSelectedLayersTransform(const TRec& r) {
  const uint8_t method = r.u8(2), target = r.u8(4), mapping = r.u8(5), version = r.u8(7);
  const uint16_t count = r.u16(8), listCount = r.u16(10);
  if (!r.has(14, size_t(listCount) * 2 + size_t(count) * 8)) return shortRead(r);
  if (count < 4) return bad(r, "fewer than four control points");
  if (method > tmHomography || mapping > mmAnisotropic || version > 3 ||
      (target != ttLayerImage && target != ttLayerImageWithSelection))
    return bad(r, "no such transform");
  TPaper* p = paper();
  std::vector<int32_t> list(listCount);
  for (size_t i = 0; i < listCount; ++i) {
    list[i] = r.u16(14 + 2 * i);
    if (!p->getLayerMngr()->chkIndex(list[i])) return bad(r, "no such layer");
  }
  const size_t off = 14 + 2 * size_t(listCount);
  std::vector<TPointF> pts(count);
  for (size_t i = 0; i < count; ++i) {
    pts[i] = {r.f32(off + 8 * i), r.f32(off + 8 * i + 4)};
    if (!std::isfinite(pts[i].x) || !std::isfinite(pts[i].y)) return bad(r, "control point not finite");
  }
  playUpdt.add(updtRefresh);
  playUpdt.add(updtAnts);
  return result(p->eventSelectedLayersTransform(list, eTransformMethod(method), pts.data(), count, r.u8(3) != 0,
                                                eTransformTarget(target), eMappingMethod(mapping), r.u8(6), version,
                                                false),
                r, "eventSelectedLayersTransform");
}

}  // namespace zv
