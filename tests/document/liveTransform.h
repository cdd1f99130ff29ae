// A free transform as the user applies one: started on its target, its frame dragged by
// an offset and scaled from its top-left corner, then applied with its event and undo record.
#pragma once
#include <cstdint>
#include <vector>

#include "document/Paper.h"
#include "transform/selectTransform.h"

namespace zvtest {

enum class eLiveTarget { selection, layer, layerMask, chosen };

// chosen: the layers the chosen-layers form transforms. False when the transform could not
// start or was refused; the transformer is gone either way.
inline bool liveTransform(zv::TPaper& p, eLiveTarget what, zv::TPoint by, float scale = 1.0f,
                          const std::vector<int32_t>& chosen = {}) {
  using namespace zv;
  const TEditMode was = p.EditMode();
  if (what == eLiveTarget::layerMask) p.writeEditMode(emLayerMask);
  const bool started = what == eLiveTarget::selection ? p.doSelectTransform(mmAnisotropic)
                       : what == eLiveTarget::chosen  ? p.doSelectedLayersTransform(chosen, tmFreeTransform,
                                                                                   mmAnisotropic)
                                                      : p.doLayerTransform(tmFreeTransform, mmAnisotropic);
  if (what == eLiveTarget::layerMask) p.writeEditMode(was);
  if (!started || !p.FreeTransformer()) return false;
  TSelectTransform& T = *p.FreeTransformer();
  const TPointF tl = T.ViewMarkerPoint(mtTopLeft);
  TPointF pts[4] = {T.ViewMarkerPoint(mtTopLeft), T.ViewMarkerPoint(mtTopRight), T.ViewMarkerPoint(mtBottomRight),
                    T.ViewMarkerPoint(mtBottomLeft)};
  for (TPointF& q : pts) q = {tl.x + (q.x - tl.x) * scale + float(by.x), tl.y + (q.y - tl.y) * scale + float(by.y)};
  // The frame as the apply's packet states it, so that a replay sets up the same transformer.
  T.setTransformMethod(tmHomography);
  T.setTransformPoints(pts, 4);
  T.changePerspectiveRatio(0);
  T.setTransformProcVersion(3);
  T.setSimpleMove(false);
  const bool ok =
      what == eLiveTarget::chosen
          ? p.eventSelectedLayersTransform(chosen, tmHomography, pts, 4, false, T.Target(), mmAnisotropic, 0, 3, true)
          : p.eventFreeTransformEx(tmHomography, pts, 4, false, T.Target(), mmAnisotropic, 0, 3, true);
  if (!ok) T.transformCancel();
  TSelectTransform* t = p.FreeTransformer();
  p.setFreeTransformer(nullptr);
  delete t;
  return ok;
}

}  // namespace zvtest
