// Replay of the free transform: the record's frame, method, mapping and version given to a
// transformer set up as the live command set it up, then the same apply.
#include <cmath>
#include <vector>

#include "document/Paper.h"
#include "playback/evntPlayer.h"

namespace zv {

bool CEventPlayer::playFreeTransformEx(const TRec& r) {
  const auto t = r.as<SEvFreeTransform>();
  const uint8_t method = t.method, target = t.target, mapping = t.mapping, version = t.version;
  const uint16_t count = t.count;
  if (!r.has(sizeof t, size_t(count) * sizeof(SEvPointF))) return shortRead(r);
  if (count < 4) return bad(r, "fewer than four control points");
  if (method > tmHomography || target > ttLayerMaskWithSelection || mapping > mmAnisotropic || version > 3)
    return bad(r, "no such transform");
  std::vector<TPointF> pts(count);
  for (size_t i = 0; i < count; ++i) {
    const auto q = r.as<SEvPointF>(sizeof t + sizeof(SEvPointF) * i);
    pts[i] = {q.x, q.y};
    if (!std::isfinite(pts[i].x) || !std::isfinite(pts[i].y)) return bad(r, "control point not finite");
  }
  TPaper* p = paper();
  if (!p->getLayerMngr()->chkIndex(int32_t(t.index))) return bad(r, "no such layer");
  playUpdt.add(updtRefresh);
  playUpdt.add(updtAnts);
  return result(p->eventFreeTransformEx(eTransformMethod(method), pts.data(), count, t.simple != 0,
                                        eTransformTarget(target), eMappingMethod(mapping), t.perspective,
                                        version, false),
                r, "eventFreeTransformEx");
}

}  // namespace zv
