/*
 * Turns raw pen samples into evenly spaced dabs. Each sample is averaged with its neighbours, fed
 * to a four-sample window that yields the newest piece of curve, and that piece is walked by arc
 * length, with a dab where each step lands. The distance left over, the dab count and the update
 * rectangles live in the manager and carry over between calls. A stroke runs InitStroke, start,
 * then add followed by one stroker call per sample, since stroker draws the newest piece again if
 * called twice.
 */
#include "brush/legacy/Stroke5.h"

#include <algorithm>
#include <cmath>

#include "pixels/channel.h"

namespace zv {

SStrokeParam defaultStrokeParam() {
  // Opacity and spacing are in thousandths and gamma in hundredths, so these stand for 1.0, 0.1
  // and an exponent of 1.
  SStrokeParam p{};
  p.autoSpace = 1;
  p.opaque = 1000;
  p.prsGamma = 100;
  p.spacing = 100;
  p.smooth = 1;
  p.interpolateType = iptBSpline;
  p.startDist = 10;
  p.endDist = 10;
  return p;
}

void SStrokeRects::add(int32_t x, int32_t y, int32_t w, int32_t h, bool restart, bool firstOfStroke) {
  const sRect r{x - w - 2, y - h - 2, x + w + 2, y + h + 2};
  auto unite = [](sRect& a, const sRect& b) {
    a = {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
  };
  // Both rectangles are replaced here, so the zero rectangle left by a reset never drags the union
  // to the origin.
  if (firstOfStroke) {
    part = all = r;
    return;
  }
  if (restart)
    part = r;
  else
    unite(part, r);
  unite(all, r);
}

sBox SStrokeRects::evenBox(const sRect& r) {
  if (r.x1 <= r.x0 || r.y1 <= r.y0) return {0, 0, 0, 0};
  // Clearing the low bit rounds down for negatives too: x0 = -3, x1 = 8 gives x = -4 and width 12.
  const int32_t x = r.x0 & ~1, y = r.y0 & ~1;
  return {x, y, ((r.x1 + 1) & ~1) - x, ((r.y1 + 1) & ~1) - y};
}

// ---- smoother ----------------------------------------------------------------------------------

bool CSmoother::setSmoothLevel(int32_t n) {
  if (n < 0) return false;
  sampleCount = n;
  return true;
}

bool CSmoother::start(const SStrokeData& s) {
  try {
    // The whole window starts as the first sample, so the average is defined from the first add.
    // The level must not change after this without another start, because it also indexes the
    // window.
    strokeDataArray.assign(size_t(2 * sampleCount + 1), s);
  } catch (const std::bad_alloc&) {
    strokeDataArray.clear();
    return false;
  }
  dataCount = 0;
  prevXSum = prevYSum = 0;
  isFirstCalc = true;
  return true;
}

bool CSmoother::add(const SStrokeData& s) {
  if (!isEnabled()) return false;
  const size_t n = strokeDataArray.size(), N = size_t(sampleCount);
  const SStrokeData oldest = strokeDataArray[n - 1];
  for (size_t k = n - 1; k > 0; --k) strokeDataArray[k] = strokeDataArray[k - 1];
  strokeDataArray[0] = s;
  ++dataCount;
  // With level 0 the window holds just the new sample, which passes through raw; going on would
  // divide by zero.
  if (N == 0) return true;
  float sx, sy;
  if (isFirstCalc) {
    sx = sy = 0;
    for (size_t k = 0; k < n; ++k)
      if (k != N) sx += strokeDataArray[k].x, sy += strokeDataArray[k].y;
    isFirstCalc = false;
  } else {
    sx = prevXSum + s.x;
    sy = prevYSum + s.y;
  }
  (void)oldest;
  // The centre becomes the mean of its 2N neighbours; it then stands for itself in
  // the averages to come, so the output mixes newer raw samples with older smoothed ones.
  strokeDataArray[N].x = sx / float(2 * N);
  strokeDataArray[N].y = sy / float(2 * N);
  // Prepares the sum for the next shift, when the last entry drops out and entry N-1 becomes the
  // centre. With N = 1, a start at 0 and an add of 10, the centre is 5 and the kept sum 5; adding
  // 20 gives 25, the same as 20 + 5.
  prevXSum = sx - strokeDataArray[n - 1].x - strokeDataArray[N - 1].x + strokeDataArray[N].x;
  prevYSum = sy - strokeDataArray[n - 1].y - strokeDataArray[N - 1].y + strokeDataArray[N].y;
  return true;
}

// ---- interpolator ------------------------------------------------------------------------------

bool CInterpolater::setType(eInterpolateType t) {
  if (t == iptType) return false;
  iptType = t;
  return true;
}

bool CInterpolater::start(const SStrokeData& s) {
  // Only one sample counts as received, so the B-spline yields nothing until three more are added.
  for (auto& d : strokeDataArray) d = s;
  dataCount = 1;
  return true;
}

void CInterpolater::add(const SStrokeData& s) {
  for (int32_t k = 3; k > 0; --k) strokeDataArray[k] = strokeDataArray[k - 1];
  strokeDataArray[0] = s;
  ++dataCount;
}

namespace {

// The weights sum to 6, being 1, 4, 1, 0 at t = 0 and 0, 1, 4, 1 at t = 1, so each piece begins
// where the previous one ended. Pressure is linear between the two newest samples.
SStrokeData bspline(const SStrokeData* P, float t) {
  // P[3] is the oldest of the four samples.
  const float u = 1.0f - t, t2 = t * t, t3 = t2 * t;
  const float b3 = u * u * u, b2 = 3 * t3 - 6 * t2 + 4, b1 = -3 * t3 + 3 * t2 + 3 * t + 1, b0 = t3;
  return {(b3 * P[3].x + b2 * P[2].x + b1 * P[1].x + b0 * P[0].x) / 6.0f,
          (b3 * P[3].y + b2 * P[2].y + b1 * P[1].y + b0 * P[0].y) / 6.0f, t * P[0].p + (1.0f - t) * P[1].p};
}

void refine(const SStrokeData* P, float tlo, float thi, const SStrokeData& lo, const SStrokeData& hi,
            std::vector<SStrokeData>& out) {
  // Emits the points strictly between lo and hi, in order of the parameter.
  if (thi - tlo < 1.0f / 16) return;
  const float tm = (tlo + thi) / 2;
  const SStrokeData m = bspline(P, tm);
  const float dx = m.x - (lo.x + hi.x) / 2, dy = m.y - (lo.y + hi.y) / 2;
  // A midpoint within half a pixel of the chord's middle counts as straight.
  if (dx * dx + dy * dy < 0.25f) return;
  refine(P, tlo, tm, lo, m, out);
  out.push_back(m);
  refine(P, tm, thi, m, hi, out);
}

}  // namespace

bool CInterpolater::getInterpolatePoints(std::vector<SStrokeData>* list) const {
  if (!list) return false;
  list->clear();
  if (iptType == iptLinear) {
    list->push_back(strokeDataArray[1]);
    list->push_back(strokeDataArray[0]);
    return true;
  }
  if (dataCount < 4) return true;
  const SStrokeData a = bspline(strokeDataArray, 0.0f), b = bspline(strokeDataArray, 1.0f);
  list->push_back(a);
  refine(strokeDataArray, 0.0f, 1.0f, a, b, *list);
  list->push_back(b);
  return true;
}

// ---- manager -----------------------------------------------------------------------------------

CStrokeMngr5::CStrokeMngr5(TStroke* stroke, CPenRender5* render)
    : Fstroke(stroke), FPenRender(render), strokeParam(defaultStrokeParam()) {
  FInterpolater.setType(iptBSpline);
}

bool CStrokeMngr5::setSmoothLevel(int32_t n) {
  if (n < 0 || n == strokeParam.smooth) return false;
  strokeParam.smooth = n;
  return true;
}

bool CStrokeMngr5::InitStroke(int32_t layerIndex, TMTC* image, TStroke* stroke, TChannel* channel) {
  setTarget(image, channel);
  Fstroke = stroke;
  // Fstroke must be set before this, as its own layer takes precedence over the argument.
  ResetStroke(layerIndex);
  setObject(stroke);
  return true;
}

void CStrokeMngr5::ResetStroke(int32_t layerIndex) {
  FPenCount = FPenPutCount = 0;
  FResidueDist = FLastRadius = 0;
  FInterpolater.reset();
  rects = {};
  layerIdx = Fstroke ? Fstroke->DrawLayer() : layerIndex;
}

void CStrokeMngr5::syncStroke() {
  if (!Fstroke) return;
  // Truncated to thousandths, which dab divides back: 0.5 becomes 500.
  strokeParam.opaque = int32_t(std::trunc(Fstroke->getOpaque() * 1000.0f));
  if (FPenRender) FPenRender->updatePenColor();
}

bool CStrokeMngr5::start(const SStrokeData& s, const CMaskData* maskData, uint32_t eraseColor, int32_t maskOffsetY,
                         int32_t maskOffsetX) {
  FSmoother.setSmoothLevel(strokeParam.smooth);
  FInterpolater.setType(eInterpolateType(strokeParam.interpolateType > 1 ? 1 : strokeParam.interpolateType));
  if (!FSmoother.start(s)) return false;
  FInterpolater.start(s);
  if (Fstroke) Fstroke->setPenProgress(0);
  syncStroke();
  // The offsets and the position go in as y before x, with pressure ahead of both.
  if (FPenRender) FPenRender->startRender(FTargetImage, maskData, eraseColor, maskOffsetY, maskOffsetX, s.p, s.y, s.x);
  return true;
}

void CStrokeMngr5::add(const SStrokeData& s) {
  if (FSmoother.add(s)) FInterpolater.add(FSmoother.getSmoothData());
}

void CStrokeMngr5::stroker() {
  if (!FSmoother.isEnabled()) return;
  // Makes the first rectangle added by this call replace the part box; if no points come out, the
  // previous box stays.
  isFirst = true;
  FInterpolater.getInterpolatePoints(&FPoints);
  for (size_t i = 1; i < FPoints.size(); ++i) segment(FPoints[i - 1], FPoints[i]);
}

float CStrokeMngr5::dab(float x, float y, float p) {
  const float R = FPenRender ? FPenRender->getRadius() : 0.0f;
  if (!(R > 0.0f)) return 0.0f;
  float Rmin = R, dR = 0;
  if (strokeParam.enbPrsRadius) {
    Rmin = FPenRender->getMinRadius();
    dR = R - Rmin;
  }
  // Pressure blends between the two radii: R = 10, Rmin = 2 and p = 0.5 give 6.
  const float r = std::max(0.1f, Rmin + dR * p);
  const float o = strokeParam.enbPrsOpaque ? p : 1.0f;
  float step = FPenRender->calcPenSpace(float(strokeParam.spacing) / 1000.0f, r);
  // Keeps tiny dabs from crowding: a radius of 0.8 advances at least 0.4.
  if (r <= 1.0f) step = std::max(step, r / 2);
  // The third field carries the dab's opacity here, not the pen pressure.
  const SStrokeData sample{x, y, float(strokeParam.opaque) / 1000.0f * o};
  // The watercolour follows the pressure switch of the stroke settings for this dab only.
  const bool saved = Fstroke ? Fstroke->PenIfTrans() : false;
  if (Fstroke && FPenRender->renderAttr().renderMode == PRMODE_WC) Fstroke->SetPenIfTrans(strokeParam.enbPrsOpaque);
  FPenRender->Rendering(FTargetImage, FTargetChannel, FPenRender->penColor().fgCol.u32(), r, sample);
  if (Fstroke) Fstroke->SetPenIfTrans(saved);
  const sSize sz = FPenRender->getRenderingSize();
  rects.add(int32_t(std::nearbyint(x)), int32_t(std::nearbyint(y)), sz.x, sz.y, isFirst, FPenPutCount == 0);
  isFirst = false;
  ++FPenPutCount;
  return step;
}

void CStrokeMngr5::segment(SStrokeData P, SStrokeData Q) {
  rects.add(int32_t(std::nearbyint(P.x)), int32_t(std::nearbyint(P.y)), 8, 8, isFirst, FPenPutCount == 0);
  const float g = float(strokeParam.prsGamma) / 100.0f;
  // Negative pressure is cut to zero first, since pow with a fractional exponent would give NaN.
  P.p = std::pow(std::max(P.p, 0.0f), g);
  Q.p = std::pow(std::max(Q.p, 0.0f), g);
  const float dx = Q.x - P.x, dy = Q.y - P.y, dp = Q.p - P.p;
  const float L = std::sqrt(dx * dx + dy * dy);
  // A pen at rest gets a single dab, and the division by L below is avoided.
  if (L < 1.0f / 128) {
    const float step = dab(P.x, P.y, P.p);
    if (Fstroke) Fstroke->AddPenProgress(step);
    return;
  }
  const float ux = dx / L, uy = dy / L, up = dp / L;
  // The next dab lies beyond this segment, so only the distance is used up.
  if (FResidueDist > L) {
    FResidueDist -= L;
    return;
  }
  float x = P.x, y = P.y, p = P.p, t = FResidueDist;
  if (FResidueDist > 1.0f / 128) {
    x += FResidueDist * ux;
    y += FResidueDist * uy;
    p += FResidueDist * up;
  }
  if (!FPenRender || !(FPenRender->getRadius() > 0.0f)) return;
  while (t < L) {
    const float step = dab(x, y, p);
    // A zero step would never reach the end of the segment.
    if (!(step > 0.0f)) break;
    t += step;
    x += step * ux;
    y += step * uy;
    p = std::clamp(p + step * up, 0.0f, 1.0f);
    if (Fstroke) Fstroke->AddPenProgress(step);
  }
  // With L = 10, a residue of 3 and steps of 4, dabs fall at 3 and 7 and t ends at 11, so the next
  // one lies 1 into the following segment.
  FResidueDist = t - L;
}

void CStrokeMngr5::clearFlowAlpha(const sBox* box, bool force) {
  if (!FTargetChannel || !(force || (FPenRender && FPenRender->isEnbRender1()))) return;
  clearFlowMask(*FTargetChannel, box);
}

}  // namespace zv
