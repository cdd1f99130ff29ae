// The older apply path of the free transform, kept to replay the oldest recordings: the
// layer's source is cut out with a one-pixel transparent margin, the layer is cleared where
// it was taken from, and the source is mapped back in through the inverse bilinear map of
// the frame's four corners (nearest for the selection, an area average for the image).
#include <algorithm>
#include <cmath>
#include <new>

#include "document/layers/Layer.h"
#include "document/layers/layer2.h"
#include "pixels/mask2Mngr.h"
#include "transform/selectTransform.h"

namespace zv {

void TSelectTransform::freeOldSources() {
  FTrnsImage.reset();
  FBaseLayer.reset();
  FDelLayer.reset();
}

bool TSelectTransform::setTransImage(CLayerData* L) {
  FModify = false;
  sRect content;
  if (!L || !L->GetImage(0) || !L->findRect(content)) return false;
  sRect r = content;
  if (FIsTransformSelect) {
    sRect sr;
    if (!FBaseMask || !FTrnsSelection || !FBaseMask->getMaskEnbRect(sr)) return false;
    r = {sr.x0 + L->ViewPos.x, sr.y0 + L->ViewPos.y, sr.x1 + L->ViewPos.x, sr.y1 + L->ViewPos.y};
  }
  if (int64_t(r.x1) - r.x0 > kMaxTransformSourceSide || int64_t(r.y1) - r.y0 > kMaxTransformSourceSide)
    return false;
  const sBox box{r.x0 - 1, r.y0 - 1, r.x1 - r.x0 + 2, r.y1 - r.y0 + 2};
  auto del = std::make_unique<CLayerData>(-1, false);
  if (!del->createLayer(*L)) throw std::bad_alloc();
  del->copyAttr(*L, false);
  del->ViewPos = L->ViewPos;
  auto img = std::make_unique<TMTC>(box.w, box.h);
  if (!img->isEnable()) throw std::bad_alloc();
  img->fillAll(0);
  auto base = std::make_unique<CLayerData>(L->index, false);
  if (!base->createLayer(*L)) throw std::bad_alloc();
  base->ViewPos = L->ViewPos;
  FDelLayer = std::move(del);
  FTrnsImage = std::move(img);
  FBaseLayer = std::move(base);
  if (FIsTransformSelect) {
    splitTransImage(*L, box, content);
  } else {
    sPos d{0, 0};
    sBox b = box;
    L->GetImage(0)->bltTo(*FTrnsImage, d, b, 255, true);
    FDelLayer->GetImage(0)->clearImage(LM_STD);
    FDelLayer->GetImage(0)->setAlphaAll(0);
  }
  FTrnsImageViewPos = L->ViewPos;
  FLastUdtBox = rectToBox(calcPointsRect(FViewPoints.p));
  FTrnsImagePos = {FLastUdtBox.x, FLastUdtBox.y};
  FLyrTrans = L->Opacity();
  FIsTransformImage = true;
  return true;
}

// The selected pixels go to the source (the rest of it transparent), the unselected ones stay
// in the delete copy; the selection is read as hard: any value above 0 takes the whole pixel.
void TSelectTransform::splitTransImage(CLayerData& L, const sBox& box, const sRect& content) {
  CBlockVMTC& src = *L.GetImage(0);
  CBlockVMTC& del = *FDelLayer->GetImage(0);
  const TChannel& sel = *FTrnsSelection;
  for (int32_t j = 0; j < box.h; ++j)
    for (int32_t i = 0; i < box.w; ++i) {
      sBGRA* t = FTrnsImage->pixel(i, j);
      if (i == 0 || j == 0 || i == box.w - 1 || j == box.h - 1) {
        *t = sBGRA::fromU32(0x00FFFFFFu);
        continue;
      }
      const int32_t sx = i - 1, sy = j - 1;
      const uint8_t s = sx < sel.width() && sy < sel.height() ? *sel.byteAt(sx, sy) : uint8_t(0);
      const int32_t x = box.x + i, y = box.y + j;
      if (x < content.x0 || y < content.y0 || x > content.x1 || y > content.y1) {
        *t = sBGRA::fromU32(0x00FFFFFFu);
        continue;
      }
      const sBGRA p = sBGRA::fromU32(src.getColor2(x, y));
      *t = p;
      if (s != 0) {
        if (sBGRA* dp = del.seekPixel(x, y)) dp->A = 0;
      } else {
        t->A = 0;
      }
    }
}

void TSelectTransform::setLastUpdateBox() {
  sRect r;
  if (!FBaseLayer || !FBaseLayer->findRect(r)) return;
  const sRectF f = calcPointsRectF(FViewPoints.p);
  auto lo = [](float v) { return int32_t(std::clamp<double>(std::floor(double(v)), INT32_MIN / 2, INT32_MAX / 2)); };
  auto hi = [](float v) { return int32_t(std::clamp<double>(std::ceil(double(v)), INT32_MIN / 2, INT32_MAX / 2)); };
  r = {std::min(r.x0, lo(f.x0)), std::min(r.y0, lo(f.y0)), std::max(r.x1, hi(f.x1)), std::max(r.y1, hi(f.y1))};
  FLastUdtBox = rectToBox(r);
}

void TSelectTransform::transformImage(bool aa) {
  if (FMarkerTypeNow == mtAnchor || !FIsTransformImage || !FTrnsImage || !FDelLayer) return;
  if (!FLayerMngr || !FLayerMngr->chkIndex(FActiveLayerIndex)) return;
  CLayerData& L = *FLayerMngr->getLayer(FActiveLayerIndex);
  CBlockVMTC* img = L.GetImage(0);
  CBlockVMTC* del = FDelLayer->GetImage(0);
  if (!img || !del) return;
  FModify = true;
  sBox nowBox = rectToBox(calcPointsRect(FViewPoints.p));
  if (aa) {
    nowBox.x += FTrnsImageViewPos.x;
    nowBox.y += FTrnsImageViewPos.y;
  }
  const sBox box = getUpdateBox(nowBox, FLastUdtBox);
  // The area the source was taken from comes back from the delete copy first.
  const int64_t rw = int64_t(box.w) + FTrnsImageViewPos.x, rh = int64_t(box.h) + FTrnsImageViewPos.y;
  const int32_t x0 = std::max(box.x, 0), y0 = std::max(box.y, 0);
  const int32_t x1 = int32_t(std::min<int64_t>(int64_t(box.x) + std::max<int64_t>(rw, 0), img->Width()));
  const int32_t y1 = int32_t(std::min<int64_t>(int64_t(box.y) + std::max<int64_t>(rh, 0), img->Height()));
  for (int32_t y = y0; y < y1; ++y)
    for (int32_t x = x0; x < x1; ++x) {
      const uint32_t c = del->getColor2(x, y);
      if (img->getColor2(x, y) != c) img->setPixel(x, y, c);
    }
  const TPoint vp = L.ViewPos;
  const TStdTransformPoints keep = FViewPoints;
  if (vp.x != 0 || vp.y != 0)
    for (int i = mtTopLeft; i <= mtBottomLeft; ++i) {
      FViewPoints[i].x += float(vp.x);
      FViewPoints[i].y += float(vp.y);
    }
  if (aa && FIsSimpleTrans)
    simpleMoveImage(*img, *FTrnsImage);
  else
    transformImage(*img, *FTrnsImage, aa);
  FViewPoints = keep;
  FLastUdtBox = box;
}

bool TSelectTransform::simpleMoveMask(TChannel& dst, const TChannel& src, const sRect& out) {
  if (!FIsSimpleTrans) return false;
  const int32_t W = dst.width(), H = dst.height();
  if (W <= 0 || H <= 0) return true;
  const int32_t right = std::clamp(std::max(out.x1 - 1, 0), 0, W - 1), left = std::clamp(out.x0, 0, W - 1);
  const int32_t bottom = std::clamp(std::max(out.y1 - 1, 0), 0, H - 1), top = std::clamp(out.y0, 0, H - 1);
  if (left >= right || top >= bottom) return true;
  const int64_t sx = out.x0 < 0 ? -int64_t(out.x0) : 0, sy = out.y0 < 0 ? -int64_t(out.y0) : 0;
  // A recorded frame may claim a whole-pixel move while it scales: only what the source
  // holds is copied.
  for (int32_t y = top; y <= bottom; ++y) {
    const int64_t ry = sy + (y - top);
    if (ry >= src.height()) break;
    const int64_t n = std::min<int64_t>(right - left + 1, src.width() - sx);
    if (n <= 0) break;
    std::copy_n(src.byteAt(int32_t(sx), int32_t(ry)), n, dst.byteAt(left, y));
  }
  return true;
}

bool TSelectTransform::mapMaskBilinear(TChannel& dst, const TChannel& src, const sRect& r, const sRect& out) {
  const TStdTransformPoints& V = FViewPoints;
  auto rd = [](float a) { return roundOff(a); };
  const TPoint e3{rd(V[mtBottomRight].x - V[mtTopRight].x - V[mtBottomLeft].x + V[mtTopLeft].x),
                  rd(V[mtBottomRight].y - V[mtTopRight].y - V[mtBottomLeft].y + V[mtTopLeft].y)};
  const TPoint e2{rd(V[mtBottomLeft].x - V[mtTopLeft].x), rd(V[mtBottomLeft].y - V[mtTopLeft].y)};
  const TPoint e1{rd(V[mtTopRight].x - V[mtTopLeft].x), rd(V[mtTopRight].y - V[mtTopLeft].y)};
  const TPoint right{rd(V[mtBottomRight].x - V[mtTopRight].x), rd(V[mtBottomRight].y - V[mtTopRight].y)};
  const TPoint bottom{rd(V[mtBottomRight].x - V[mtBottomLeft].x), rd(V[mtBottomRight].y - V[mtBottomLeft].y)};
  const int32_t W = dst.width(), H = dst.height();
  if (W <= 0 || H <= 0 || src.width() <= 0 || src.height() <= 0) return false;
  const int32_t xr = std::clamp(std::max(out.x1 - 1, 0), 0, W - 1), xl = std::clamp(out.x0, 0, W - 1);
  const int32_t yb = std::clamp(std::max(out.y1 - 1, 0), 0, H - 1), yt = std::clamp(out.y0, 0, H - 1);
  if (xl == xr || yt == yb) return false;
  const float rw = float(r.x1 - r.x0), rh = float(r.y1 - r.y0);
  for (int32_t y = yt; y <= yb; ++y)
    for (int32_t x = xl; x <= xr; ++x) {
      const TPoint q{rd(float(x) - V[mtTopLeft].x), rd(float(y) - V[mtTopLeft].y)};
      float u, v;
      if (!inverseBilinearInside(e1, e2, e3, q, bottom, right, u, v)) continue;
      const int32_t sx = std::clamp(int32_t(std::trunc(rw * u + float(r.x0) + 0.5f)), 0, src.width() - 1);
      const int32_t sy = std::clamp(int32_t(std::trunc(rh * v + float(r.y0) + 0.5f)), 0, src.height() - 1);
      *dst.byteAt(x, y) = *src.byteAt(sx, sy);
    }
  return true;
}

bool TSelectTransform::transformMask() {
  if (FMarkerTypeNow == mtAnchor || !FIsTransformSelect || !FTrnsSelection || !FTrnsResultSelection) return false;
  FModify = true;
  FTrnsResultSelection->PixelFill(uint8_t(0));
  const sRect out = calcPointsRect(FViewPoints.p);
  if (FIsSimpleTrans)
    simpleMoveMask(*FTrnsResultSelection, *FTrnsSelection, out);
  else
    mapMaskBilinear(*FTrnsResultSelection, *FTrnsSelection, FTrnsMaskRect, out);
  CMaskData* m = FMaskMngr ? FMaskMngr->getActiveMask() : nullptr;
  if (!m || !m->Image()) return false;
  m->setViewPosition({0, 0});
  m->Image()->copy(*FTrnsResultSelection, 0, 0);
  m->updateMipmap();
  sSize vs = FPaperSize;
  if (FLayerMngr && FLayerMngr->chkIndex(FActiveLayerIndex)) vs = FLayerMngr->getLayer(FActiveLayerIndex)->viewSize;
  m->updatePreview(vs.x, vs.y);
  return true;
}

void TSelectTransform::transformApply(bool undo) {
  const TPointF tl = FFirstPoints[mtTopLeft];
  FIsSimpleTrans = FIsSimpleTrans && std::fabs(tl.x - std::trunc(tl.x)) < 0.1f &&
                   std::fabs(tl.y - std::trunc(tl.y)) < 0.1f;
  if (FIsTransformSelect && !undo) transformMask();
  if (FIsTransformImage && FLayerMngr && FLayerMngr->chkIndex(FActiveLayerIndex)) {
    CLayerData& L = *FLayerMngr->getLayer(FActiveLayerIndex);
    L.ViewPos = FTrnsImageViewPos;
    transformImage(true);
    if (CBlockVMTC* img = L.GetImage(0)) img->shrinkMemory(true);
    L.updateMipmapCaches(false);
    L.updatePreview();
  }
  FIsTransformSelect = false;
  FIsTransformImage = false;
  FTrnsSelection.reset();
  FTrnsResultSelection.reset();
  FBaseMask.reset();
  freeOldSources();
}

}  // namespace zv
