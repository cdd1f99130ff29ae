#include "filters/PreviewZoom.h"

#include <algorithm>
#include <cmath>

namespace zv {

// With M the largest zoom and m the smallest, k = (M - 1) / (1 - m) and m' = m k make
// z(t) = (m' + (M - m') t) / (k - t (k - 1)) a curve through z(0) = m, z(1/2) = 1 and
// z(1) = M; zoomToTrack is its inverse.
double trackToZoom(double t, double min, double max) {
  t = std::clamp(t, 0.0, 1.0);
  if (min == 1.0 || max <= min) return min + (max - min) * t;
  // The curve passes through 1 at the middle, but rounding misses it by an ulp for about a
  // third of the minimums a layer gives: the middle is 100 % on the nose.
  if (t == 0.5) return 1.0;
  const double k = (max - 1.0) / (1.0 - min), mk = min * k;
  return (mk + (max - mk) * t) / (k - t * (k - 1.0));
}

double zoomToTrack(double z, double min, double max) {
  if (max <= min) return 0;
  z = std::clamp(z, min, max);
  if (min == 1.0) return (z - min) / (max - min);
  if (z == 1.0) return 0.5;
  const double k = (max - 1.0) / (1.0 - min), mk = min * k;
  return std::clamp((z * k - mk) / (z * (k - 1.0) + (max - mk)), 0.0, 1.0);
}

double previewMinZoom(int32_t dstW, int32_t dstH, int32_t srcW, int32_t srcH) {
  if (srcW <= 0 || srcH <= 0) return 100.0;
  const double fit = std::min(double(dstW) * 100.0 / srcW, double(dstH) * 100.0 / srcH);
  return std::min(fit, 100.0);
}

void SPreviewGeometry::setZoom(double percent) {
  const int32_t oldW = cropW, oldH = cropH;
  const double z = percent / 100.0, g = 100.0 / percent;
  dstW = std::clamp(int32_t(std::min<double>(boxW, std::trunc(srcW * z + 0.5))), 1, std::max(boxW, 1));
  dstH = std::clamp(int32_t(std::min<double>(boxH, std::trunc(srcH * z + 0.5))), 1, std::max(boxH, 1));
  cropW = std::max(1, int32_t(std::trunc(dstW * g + 0.5)));
  cropH = std::max(1, int32_t(std::trunc(dstH * g + 0.5)));
  setSrcLeft(srcLeft - (cropW - oldW) / 2);
  setSrcTop(srcTop - (cropH - oldH) / 2);
}

void SPreviewGeometry::setSrcLeft(int32_t v) {
  const int32_t hi = srcW - cropW;
  srcLeft = hi < 0 ? hi : std::clamp(v, 0, hi);
}

void SPreviewGeometry::setSrcTop(int32_t v) {
  const int32_t hi = srcH - cropH;
  srcTop = hi < 0 ? hi : std::clamp(v, 0, hi);
}

void SPreviewGeometry::centreOn(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  setSrcLeft((x0 + x1 - cropW) / 2);
  setSrcTop((y0 + y1 - cropH) / 2);
}

}  // namespace zv
