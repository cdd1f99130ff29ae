// Replay of the free transform: the record's frame, method, mapping and version given to a
// transformer set up as the live command set it up, then the same apply.
#include <cmath>
#include <vector>

#include "document/Paper.h"
#include "playback/evntPlayer.h"

namespace zv {

bool CEventPlayer::playFreeTransformEx(const TRec& r) {
  const uint8_t method = r.u8(2), target = r.u8(4), mapping = r.u8(5), version = r.u8(7);
  const uint16_t count = r.u16(8);
  if (!r.has(14, size_t(count) * 8)) return shortRead(r);
  if (count < 4) return bad(r, "fewer than four control points");
  if (method > tmHomography || target > ttLayerMaskWithSelection || mapping > mmAnisotropic || version > 3)
    return bad(r, "no such transform");
  std::vector<TPointF> pts(count);
  for (size_t i = 0; i < count; ++i) {
    pts[i] = {r.f32(14 + 8 * i), r.f32(18 + 8 * i)};
    if (!std::isfinite(pts[i].x) || !std::isfinite(pts[i].y)) return bad(r, "control point not finite");
  }
  TPaper* p = paper();
  if (!p->getLayerMngr()->chkIndex(int32_t(r.u16(0)))) return bad(r, "no such layer");
  playUpdt.add(updtRefresh);
  playUpdt.add(updtAnts);
  return result(p->eventFreeTransformEx(eTransformMethod(method), pts.data(), count, r.u8(3) != 0,
                                        eTransformTarget(target), eMappingMethod(mapping), r.u8(6), version,
                                        false),
                r, "eventFreeTransformEx");
}

}  // namespace zv
