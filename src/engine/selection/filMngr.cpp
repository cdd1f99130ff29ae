/*
 * Draws filled boxes, polygons and ellipses into an image, mask or channel, one horizontal span at
 * a time. Each shape has an init call that checks the input, clips the bounds and sizes the
 * coverage array, and a fill call that does nothing unless the init succeeded. The fill puts the
 * row, its coverage, the span ends and their slopes into shared scan members and calls scanLine,
 * which clips the span, weighs each pixel and hands it to the put function of the current mode.
 */
#include "selection/filMngr.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace zv {

namespace {

sFRect rectF(const sRect& r) {
  return {float(r.x0), float(r.y0), float(r.x1), float(r.y1)};
}

}  // namespace

CFillMngr::CFillMngr(const SFillSetup& setup, TEditMode AEditMode, bool AAntiAlias)
    : FSetup(setup), FAntiAlias(AAntiAlias), FEditMode(AEditMode) {
  clipRect = setup.clip;
  if (clipRect.x1 < clipRect.x0 || clipRect.y1 < clipRect.y0) clipRect = {0, 0, 0, 0};
  clipFRect = rectF(clipRect);
  if (AEditMode == emLayerMask)
    setAlphaMaskMode(setup.maskValue);
  else
    fillScanLine = eScan::image;
}

void CFillMngr::setAlphaMode(uint8_t cc) {
  color = cc;
  fillScanLine = eScan::alpha;
}

void CFillMngr::setAlphaMaskMode(uint8_t cc) {
  color = cc;
  fillScanLine = eScan::mask;
}

// The three shapes share this step. fillBox is renewed only when the rectangle meets the clip;
// otherwise initOk stays false and the fills return 0.
bool CFillMngr::setFillBoxFrom(const sFRect& r) {
  fillFRect = r;
  initOk = intersectRectF(fillFRect, clipFRect);
  if (!initOk) return false;
  fillBox = rectFToBox(fillFRect);
  return true;
}

bool CFillMngr::initBoxFill(const TPointF& p0, const TPointF& p1) {
  initOk = false;
  if (!std::isfinite(p0.x) || !std::isfinite(p0.y) || !std::isfinite(p1.x) || !std::isfinite(p1.y))
    return false;
  if (!setFillBoxFrom(boundsOfPointsF(p0, p1))) return false;
  try {
    efctArray.assign(size_t(fillBox.w) + 8, 1.0f);
  } catch (const std::bad_alloc&) {
    initOk = false;
    shortOfMemory = true;
  }
  return initOk;
}

int32_t CFillMngr::boxFill(CDibCore& tc) {
  if (!initOk) return 0;
  imageTC = &tc;
  // Upright sides: so small a slope gives no ramp in MakeEdgeCoverage.
  scanDY0 = scanDY1 = 0.01f;
  const float y0 = fillFRect.y0, y1 = fillFRect.y1;
  const int32_t h = fillBox.h;
  for (int32_t i = 0; i < h; ++i) {
    scanIY = fillBox.y + i;
    // The first and last rows are weighted by the part the box covers. With y0 = 10.25 and
    // fillBox.y = 10 the top gets 0.75; y1 = 20.25 gives the bottom 1 - (21 - 20.25) = 0.25.
    if (i == 0)
      scanFA = float(fillBox.y) + 1.0f - y0;
    else if (i == h - 1)
      scanFA = 1.0f - (std::ceil(y1) - y1);
    else
      scanFA = 1.0f;
    // Set again for each row because scanLine clamps these members in place.
    scanFX0 = fillFRect.x0;
    scanFX1 = fillFRect.x1;
    scanLine();
  }
  imageTC = nullptr;
  return h;
}

// Works out how much of each pixel lies inside slanting sides. A side that moves dy columns a row
// gains e = 1 / |dy| of coverage per pixel, going inwards; at one column or less there is no ramp,
// and scanLine's end fractions do the softening.
void CFillMngr::MakeEdgeCoverage(int32_t n) {
  if (n <= 0 || size_t(n) > efctArray.size()) return;
  std::fill(efctArray.begin(), efctArray.begin() + n, 1.0f);
  auto ramp = [&](float dy, bool fromLeft) {
    const float e = dy == 0.0f ? 1000.0f : 1.0f / std::fabs(dy);
    if (!(e < 1.0f)) return;
    float g = 0;
    for (int32_t j = 0; j < n; ++j) {
      if (g >= 1.0f) break;
      const float g1 = g + e;
      // The pixel's average is the mean of g and g1, less what would pass 1. For dy = 4 the values
      // are 0.125, 0.375, 0.625, 0.875; for dy = 2.5 they are 0.2, 0.6 and (2.0 - 0.1) / 2 = 0.95.
      float v = g + g1;
      if (g1 > 1.0f) v -= (g1 - 1.0f) * (g1 - 1.0f) / e;
      v = std::clamp(v / 2.0f, 0.0f, 1.0f);
      float& slot = efctArray[size_t(fromLeft ? j : n - 1 - j)];
      // On a narrow span the two ramps can overlap; the lower coverage counts.
      slot = std::min(slot, v);
      g = g1;
    }
  };
  ramp(scanDY0, true);
  ramp(scanDY1, false);
}

void CFillMngr::scanLine() {
  if (scanFA <= 0 || scanIY < clipRect.y0 || scanIY >= clipRect.y1 || !imageTC) return;
  if (!std::isfinite(scanFX0) || !std::isfinite(scanFX1)) return;
  // Far beyond the clip only the clipped part is drawn; this keeps the coverage
  // array bounded by the clip width.
  scanFX0 = std::max(scanFX0, float(clipRect.x0) - 1.0f);
  scanFX1 = std::min(scanFX1, float(clipRect.x1) + 1.0f);
  // Fails for a span wholly beyond one side of the clip, as the clamping has then reversed its
  // ends.
  if (!(scanFX0 <= scanFX1)) return;
  const double fxs = std::floor(double(scanFX0)), fxe = std::ceil(double(scanFX1));
  if (fxe < clipRect.x0 || fxs >= clipRect.x1) return;
  int32_t xs = int32_t(fxs), xe = int32_t(fxe);
  const int32_t n = xe - xs + 1;
  if (n <= 0 || size_t(n) > efctArray.size()) return;
  MakeEdgeCoverage(n);
  // Covered parts of the first and last pixel: a span from 3.25 to 7.25 has xs = 3 and xe = 8,
  // which gives 0.75 for column 3 and 0.25 for column 7.
  float fL = float(xs) + 1.0f - scanFX0;
  float fR = 1.0f - (float(xe) - scanFX1);
  int32_t ci = 0;
  if (xs < clipRect.x0) {
    // Skips the coverage slots of the columns cut off. The partial end column is among them, so
    // the first one drawn counts as full.
    ci = clipRect.x0 - xs;
    xs = clipRect.x0;
    fL = 1.0f;
  }
  if (xe > clipRect.x1) {
    xe = clipRect.x1;
    fR = 1.0f;
  }
  const int32_t count = xe - xs;
  if (count <= 0) return;
  // One column holds both ends: 3.25 to 3.75 gives 0.75 + 0.75 - 1 = 0.5.
  if (count == 1) fL = std::max(0.0f, fL + fR - 1.0f);
  const float a = FSetup.opacity * scanFA;
  const float a255 = a * 255.0f;
  const int32_t y = scanIY;
  for (int32_t i = 0; i < count; ++i) {
    const float cov = efctArray[size_t(ci + i)];
    int32_t w;
    // Between the ends, masks and channels cut a255 to a whole number before weighting and images
    // don't: at 127.5 and coverage 0.992 an image gets 126, a mask 125.
    if (FAntiAlias) {
      if (i == 0)
        w = int32_t(a * fL * cov * 255.0f);
      else if (i == count - 1)
        w = int32_t(a * fR * cov * 255.0f);
      else
        w = fillScanLine == eScan::image ? int32_t(a255 * cov) : int32_t(float(int32_t(a255)) * cov);
    } else if (fillScanLine == eScan::alpha) {
      w = 255;
    } else {
      w = FFillWithAlpha ? int32_t(a255) : 255;
    }
    if (w <= 0) continue;
    const uint8_t wb = uint8_t(std::min(w, 255));
    const int32_t x = xs + i;
    // The pixel size must fit the put function, because the pointer from seek is cast; otherwise
    // nothing is written.
    switch (fillScanLine) {
      case eScan::image:
        if (FSetup.imagePut && imageTC->getPixelBytes() == 4)
          FSetup.imagePut(FSetup.putContext, static_cast<sBGRA*>(imageTC->seek(x, y)), x, y, wb, FSetup.drawColor);
        break;
      case eScan::mask:
        if (FSetup.maskPut && imageTC->getPixelBytes() == 1)
          FSetup.maskPut(FSetup.putContext, static_cast<uint8_t*>(imageTC->seek(x, y)), x, y, wb, color);
        break;
      case eScan::alpha:
        if (FSetup.channelPut && imageTC->getPixelBytes() == 1)
          FSetup.channelPut(static_cast<uint8_t*>(imageTC->seek(x, y)), color, wb);
        break;
    }
  }
}

// ---------------------------------------------------------------- polygons

bool CPolygonFiller::initPolygonFill(const TPointF* plist, int32_t n) {
  initOk = false;
  if (!plist || n < 3) return false;
  try {
    fPosArray.assign(plist, plist + n);
    idxYArray.resize(size_t(n));
    edgeArray.clear();
    edgeArray.reserve(size_t(n));
  } catch (const std::bad_alloc&) {
    shortOfMemory = true;
    return false;
  }
  nump = n;
  float x0 = plist[0].x, y0 = plist[0].y, x1 = x0, y1 = y0;
  for (int32_t i = 0; i < n; ++i) {
    if (!std::isfinite(plist[i].x) || !std::isfinite(plist[i].y)) return false;
    x0 = std::min(x0, plist[i].x);
    x1 = std::max(x1, plist[i].x);
    y0 = std::min(y0, plist[i].y);
    y1 = std::max(y1, plist[i].y);
  }
  // The extra pixel keeps the bounds from being empty for a polygon without width or height.
  sFRect b{x0, y0, x1 + 1.0f, y1 + 1.0f};
  if (!setFillBoxFrom(b)) return false;
  // The scan walks the clipped rows, so the span width is bounded by the clip.
  const double l = std::max<double>(std::floor(double(x0)), clipRect.x0 - 1.0);
  const double r = std::min<double>(std::ceil(double(x1) + 1.0), clipRect.x1 + 1.0);
  xRng = {int32_t(l), int32_t(r)};
  try {
    efctArray.assign(size_t(std::max(0, xRng.max - xRng.min)) + 8, 1.0f);
  } catch (const std::bad_alloc&) {
    initOk = false;
    shortOfMemory = true;
  }
  return initOk;
}

int32_t CPolygonFiller::polygonFill(CDibCore& tc) {
  if (!initOk) return 0;
  const int32_t n = nump;
  for (int32_t i = 0; i < n; ++i) idxYArray[size_t(i)] = i;
  std::stable_sort(idxYArray.begin(), idxYArray.end(),
                   [&](int32_t a, int32_t b) { return fPosArray[size_t(a)].y < fPosArray[size_t(b)].y; });
  float ymin = fPosArray[size_t(idxYArray[0])].y, ymax = fPosArray[size_t(idxYArray[size_t(n - 1)])].y;
  // A row counts when its centre, y + 0.5, lies within the polygon's height: ymin = 2.3 starts at
  // ceil(1.8) = 2, ymax = 7.2 ends at floor(6.7) = 6.
  const int32_t rowTop = int32_t(std::max<double>(std::ceil(double(ymin) - 0.5), clipRect.y0));
  const int32_t rowBot = int32_t(std::min<double>(std::floor(double(ymax) - 0.5), clipRect.y1));
  const int32_t rows = rowBot - rowTop + 1;
  if (rows < 1) return 0;
  imageTC = &tc;
  edgeArray.clear();
  int32_t next = 0;
  // Advance the vertices above the first row without drawing.
  auto touch = [&](int32_t y) {
    while (next < n && fPosArray[size_t(idxYArray[size_t(next)])].y <= float(y) + 0.5f) {
      const int32_t c = idxYArray[size_t(next)];
      ++next;
      // Edge e joins vertices e and e + 1, so vertex c touches edges c - 1 and c; other is the far
      // end.
      for (int32_t e : {(c + n - 1) % n, c}) {
        const TPointF a = fPosArray[size_t(e)], b = fPosArray[size_t((e + 1) % n)];
        const int32_t other = e == c ? (c + 1) % n : e;
        const float w = fPosArray[size_t(other)].y;
        auto it = std::find_if(edgeArray.begin(), edgeArray.end(), [&](const SEdge& s) { return s.v == e; });
        // An edge is done once its far end is at or above the previous row's centre, and begins if
        // that end is below this row's centre. A flat edge never enters the list, so the division
        // by the height can't meet 0.
        if (float(y) - 0.5f >= w) {
          if (it != edgeArray.end()) edgeArray.erase(it);
        } else if (float(y) + 0.5f < w && it == edgeArray.end()) {
          const TPointF lo = a.y < b.y ? a : b, hi = a.y < b.y ? b : a;
          const float dx = (hi.x - lo.x) / (hi.y - lo.y);
          // Starts at this row's centre: from (10, 1.2) with dx = 2, row 1 begins at 10 + 0.3 * 2
          // = 10.6.
          edgeArray.push_back({lo.x + (float(y) + 0.5f - lo.y) * dx, dx, e});
        }
      }
    }
  };
  for (int32_t y = rowTop; y <= rowBot; ++y) {
    touch(y);
    // Edges that began above the first row start at this row's centre.
    std::sort(edgeArray.begin(), edgeArray.end(), [](const SEdge& a, const SEdge& b) { return a.x < b.x; });
    // Sorted crossings are taken in pairs, so parts that the outline covers twice stay empty.
    for (size_t i = 0; i + 1 < edgeArray.size(); i += 2) {
      const SEdge& l = edgeArray[i];
      const SEdge& r = edgeArray[i + 1];
      if (!(l.x < r.x)) continue;
      scanIY = y;
      scanFA = 1.0f;
      scanFX0 = l.x;
      scanDY0 = l.dx;
      scanFX1 = r.x;
      scanDY1 = r.dx;
      scanLine();
    }
    // Must come before the next touch, whose new edges already start at their own row's centre.
    for (auto& e : edgeArray) e.x += e.dx;
  }
  imageTC = nullptr;
  return rows;
}

// ---------------------------------------------------------------- ellipses

bool CEllipseFiller::initEllipseFill(const TPointF& p0, const TPointF& p1) {
  initOk = false;
  const sFRect b = boundsOfPointsF(p0, p1);
  const float ym = (b.y0 + b.y1) / 2.0f;
  // The left and right middles of the box are two vertices and its top middle is the third point.
  // A box without width or height makes them coincide or line up and is refused.
  pos0 = {b.x0, ym};
  pos1 = {b.x1, ym};
  pos2 = {(b.x0 + b.x1) / 2.0f, b.y0};
  ClearRotEllipse(re);
  if (!SetRotEllipse(re, pos0, pos1, pos2)) return false;
  if (int64_t(re.rngY.max) - re.rngY.min > 1000000) return false;
  if (!MakeEllipsePoints(fPosArray, re, false, dots)) {
    // With the rows in range, only memory fails the points.
    const int64_t rows = int64_t(re.rngY.max) - re.rngY.min + 1;
    shortOfMemory = re.enable && rows > 0 && rows <= (int64_t(1) << 24);
    return false;
  }
  if (dots < 1) return false;
  rngX = {fPosArray[0].x, fPosArray[0].x};
  for (int32_t i = 0; i < dots; ++i) {
    rngX.min = std::min(rngX.min, fPosArray[size_t(i)].x);
    rngX.max = std::max(rngX.max, fPosArray[size_t(i)].x);
  }
  const sFRect full{rngX.min, re.rngFY.min, rngX.max, re.rngFY.max};
  // The box before clipping, so that the slopes follow the whole ellipse; version 0 uses the
  // clipped one.
  fillBoxNC = rectFToBox(full);
  if (!setFillBoxFrom(full)) return false;
  if (version == 0) fillBoxNC = fillBox;
  const double w = std::min(std::ceil(double(rngX.max)) - std::floor(double(rngX.min)) + 5,
                            double(clipRect.x1) - clipRect.x0 + 8);
  try {
    efctArray.assign(size_t(w), 1.0f);
  } catch (const std::bad_alloc&) {
    initOk = false;
    shortOfMemory = true;
  }
  return initOk;
}

// At c rows from the centre the side moves c * (w / 2) / (b * sqrt(b * b - c * c)) columns a row.
// In a 20 x 20 box row 4 has c = -6 and a root of 8, so h = -0.75.
void CEllipseFiller::SetEllipseSlopes() {
  const float b = float(fillBoxNC.h) / 2.0f;
  const float c = float(scanIY - fillBoxNC.y) - b;
  const float q = b * b - c * c;
  // In the box's top row c is -b and the root 0; the 0.1 avoids dividing by it and gives a long
  // ramp.
  const float g = q <= 0 ? 0.1f : std::sqrt(q);
  float h = g == 0.0f ? 10.0f : c * (float(fillBoxNC.w) / 2.0f) / (b * g);
  if (h == 0.0f) h = 0.1f;
  scanDY0 = -h;
  scanDY1 = h;
}

int32_t CEllipseFiller::ellipseFill(CDibCore& tc) {
  if (!initOk || dots < 1) return 0;
  imageTC = &tc;
  const float fy0 = re.rngFY.min, fy1 = re.rngFY.max;
  const int32_t firstRow = int32_t(std::floor(fPosArray[0].y));
  const int32_t lastRow = int32_t(std::floor(fPosArray[size_t(dots - 1)].y));
  int32_t rows = 0;
  for (int32_t i = 0; i < dots;) {
    const TPointF p = fPosArray[size_t(i)];
    // Two points with the same y are one row's left and right crossings; a lone one makes a span
    // of no width.
    const bool two = i + 1 < dots && fPosArray[size_t(i + 1)].y == p.y;
    scanIY = int32_t(std::floor(p.y));
    scanFX0 = p.x;
    scanFX1 = two ? fPosArray[size_t(i + 1)].x : p.x;
    if (scanIY == firstRow)
      scanFA = std::floor(fy0) + 1.0f - fy0;
    else if (scanIY == lastRow)
      scanFA = 1.0f - (std::ceil(fy1) - fy1);
    else
      scanFA = 1.0f;
    SetEllipseSlopes();
    scanLine();
    ++rows;
    i += two ? 2 : 1;
  }
  imageTC = nullptr;
  return rows;
}

}  // namespace zv
