// The free-transform engine's life: creation, the start frame, the source copies, the
// snapshot, frames set from outside, key moves, flips and cancel.
#include "transform/selectTransform.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "document/layers/Layer.h"
#include "pixels/mask2Mngr.h"
#include "platform/Status.h"
#include "transform/transformPosCommon.h"

namespace zv {

TSelectTransform::TSelectTransform(CLayerMngr* ALayerMngr, CMaskMngr* AMaskMngr, int32_t AActiveLayerIndex)
    : FMaskMngr(AMaskMngr), FActiveLayerIndex(AActiveLayerIndex), FLayerMngr(ALayerMngr) {
  initBicubicTable();
}

TSelectTransform::~TSelectTransform() = default;

eMarkerType TSelectTransform::getSymmetricMarker(eMarkerType t) {
  switch (t) {
    case mtTopLeft:
      return mtBottomRight;
    case mtBottomRight:
      return mtTopLeft;
    case mtTopRight:
      return mtBottomLeft;
    case mtBottomLeft:
      return mtTopRight;
    case mtTop:
      return mtBottom;
    case mtBottom:
      return mtTop;
    case mtRight:
      return mtLeft;
    case mtLeft:
      return mtRight;
    default:
      return mtNone;
  }
}

sBox TSelectTransform::getUpdateBox(const sBox& a, const sBox& b) {
  const int64_t x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
  const int64_t x1 = std::max(int64_t(a.x) + a.w, int64_t(b.x) + b.w);
  const int64_t y1 = std::max(int64_t(a.y) + a.h, int64_t(b.y) + b.h);
  return {int32_t(x0), int32_t(y0), int32_t(std::min<int64_t>(x1 - x0, INT32_MAX)),
          int32_t(std::min<int64_t>(y1 - y0, INT32_MAX))};
}

void TSelectTransform::getAllUpdateRect(sRect& R) const {
  float x0 = FFirstPoints[mtTopLeft].x, y0 = FFirstPoints[mtTopLeft].y;
  float x1 = FFirstPoints[mtBottomRight].x, y1 = FFirstPoints[mtBottomRight].y;
  for (int i = mtTopLeft; i <= mtBottomLeft; ++i) {
    x0 = std::min(x0, FViewPoints[i].x);
    y0 = std::min(y0, FViewPoints[i].y);
    x1 = std::max(x1, FViewPoints[i].x);
    y1 = std::max(y1, FViewPoints[i].y);
  }
  R = {roundOff(x0), roundOff(y0), roundOff(x1), roundOff(y1)};
}

// ---- start ----------------------------------------------------------------------------

void TSelectTransform::buildFirstPoints(const sRect& r) {
  const float x0 = float(r.x0), y0 = float(r.y0), x1 = float(r.x1), y1 = float(r.y1);
  const float cx = float((double(r.x0) + r.x1) / 2), cy = float((double(r.y0) + r.y1) / 2);
  TStdTransformPoints& F = FFirstPoints;
  F[mtTopLeft] = {x0, y0};
  F[mtTopRight] = {x1, y0};
  F[mtBottomRight] = {x1, y1};
  F[mtBottomLeft] = {x0, y1};
  F[mtTop] = {cx, y0};
  F[mtBottom] = {cx, y1};
  F[mtLeft] = {x0, cy};
  F[mtRight] = {x1, cy};
  F[mtCenter] = {cx, cy};
}

int32_t TSelectTransform::allocateRipmaps() {
  const int32_t W = int32_t(std::trunc(FFirstPoints[mtRight].x - FFirstPoints[mtLeft].x));
  const int32_t H = int32_t(std::trunc(FFirstPoints[mtBottom].y - FFirstPoints[mtTop].y));
  FXRipmapCount = highestBit(uint32_t(std::max(W, 0))) + 1;
  FYRipmapCount = highestBit(uint32_t(std::max(H, 0))) + 1;
  const size_t n = size_t(FXRipmapCount) * size_t(FYRipmapCount);
  const bool image = FTransformTarget != ttSelection;
  const bool sel = FTransformTarget == ttSelection || FTransformTarget == ttLayerImageWithSelection ||
                   FTransformTarget == ttLayerMaskWithSelection;
  try {
    FRipmapArray.clear();
    FRipmapMaskArray.clear();
    FRipmapSelectionArray.clear();
    if (image) {
      FRipmapArray.resize(n);
      FRipmapMaskArray.resize(n);
    }
    if (sel) FRipmapSelectionArray.resize(n);
    int32_t h = H;
    for (int32_t j = 0; j < FYRipmapCount; ++j, h = (h + 1) / 2) {
      int32_t w = W;
      for (int32_t i = 0; i < FXRipmapCount; ++i, w = (w + 1) / 2) {
        // An empty store costs its block table only; a zero side is kept at one pixel.
        const int32_t ew = std::max(w, 1), eh = std::max(h, 1);
        const size_t k = size_t(j) * size_t(FXRipmapCount) + size_t(i);
        if (image) {
          FRipmapArray[k] = std::make_unique<CBlockVMTC>(ew, eh);
          FRipmapMaskArray[k] = std::make_unique<CBlockVCH>(ew, eh);
          if (!FRipmapArray[k]->isEnable() || !FRipmapMaskArray[k]->isEnable()) throw std::bad_alloc();
        }
        if (sel) {
          FRipmapSelectionArray[k] = std::make_unique<CBlockVCH>(ew, eh);
          if (!FRipmapSelectionArray[k]->isEnable()) throw std::bad_alloc();
        }
      }
    }
  } catch (const std::bad_alloc&) {
    FRipmapArray.clear();
    FRipmapMaskArray.clear();
    FRipmapSelectionArray.clear();
    return ST_OUT_OF_MEMORY;
  }
  return ST_OK;
}

int32_t TSelectTransform::setFirstParam(const sRect& R, eTransformTarget ATarget, sSize APaper,
                                        eMappingMethod AMapping) {
  FPreviewContent.valid = false;  // a new transform: its source may have changed
  // A source or a paper beyond any real layer is refused before anything is sized from it.
  if (int64_t(R.x1) - R.x0 > kMaxTransformSourceSide || int64_t(R.y1) - R.y0 > kMaxTransformSourceSide ||
      int64_t(R.x0) < -kMaxPosMapSide || int64_t(R.y0) < -kMaxPosMapSide || int64_t(R.x1) > kMaxPosMapSide ||
      int64_t(R.y1) > kMaxPosMapSide || APaper.x > kMaxTransformSourceSide || APaper.y > kMaxTransformSourceSide)
    return ST_OUT_OF_MEMORY;
  FTransformTarget = ATarget;
  FPaperSize = APaper;
  FMappingType = AMapping;
  const bool withSel = ATarget == ttLayerImageWithSelection || ATarget == ttLayerMaskWithSelection;
  // The selection's content rectangle in paper coordinates, when a selection is the source.
  sRect selRect{};
  bool hasSelRect = false;
  if (withSel && CMaskData::hasMask(FBaseMask.get()) && FBaseMask->Image()->findRect(selRect)) {
    const TPoint vp = FBaseMask->viewPosition();
    selRect = {selRect.x0 - vp.x, selRect.y0 - vp.y, selRect.x1 - vp.x, selRect.y1 - vp.y};
    hasSelRect = true;
  }
  // Within a selection the frame holds the selected content, whatever the sampling the
  // transform starts with: the grids and the apply read the selection under this frame, and
  // the recording, which always carries the ripmap method, replays its points against it.
  // A frame around the whole layer for one method only gave its recorded moves back as
  // scales on replay.
  buildFirstPoints(hasSelRect ? selRect : R);
  const int64_t pw = std::max(APaper.x, 0), ph = std::max(APaper.y, 0);
  FMaps = TTransformPosMaps{};
  FAntsMaps = TTransformPosMaps{};
  if (AMapping == mmIntegration) {
    auto flat = [](int64_t w, int64_t h) {
      return w >= 0 && h >= 0 && w <= kMaxPosMapSide && h <= kMaxPosMapSide && w * h <= kMaxPosMapEntries;
    };
    try {
      const int64_t rw = int64_t(R.x1) - R.x0, rh = int64_t(R.y1) - R.y0;
      if (ATarget != ttSelection) {
        if (!flat(rw, rh)) return ST_OUT_OF_MEMORY;
        FBaseImage = std::make_unique<TMTC>(int32_t(rw), int32_t(rh));
      }
      if (withSel) {
        if (!flat(rw, rh)) return ST_OUT_OF_MEMORY;
        FSplitSelection = std::make_unique<TChannel>(int32_t(rw), int32_t(rh));
        if (hasSelRect)
          FBaseSelection = std::make_unique<TChannel>(selRect.x1 - selRect.x0, selRect.y1 - selRect.y0);
      } else if (ATarget == ttSelection) {
        if (!flat(rw, rh)) return ST_OUT_OF_MEMORY;
        FBaseSelection = std::make_unique<TChannel>(int32_t(rw), int32_t(rh));
      }
    } catch (const std::bad_alloc&) {
      return ST_OUT_OF_MEMORY;
    }
    // Laid out unwritten, as the anisotropic records below: a preview writes the corners of
    // the box it draws before reading them.
    if (!posmap::sizeMapUnfilled(FMaps.FCalcPosArray, pw + 1, ph + 1)) return ST_OUT_OF_MEMORY;
    FMaps.FPosPaperWide = true;
  } else if (AMapping == mmAnisotropic) {
    // Laid out without being written: every pass writes the records of the part it builds
    // before anything reads there, and each reader keeps to the part built for it. Clearing
    // the paper-wide array here (144 MB at 4000 x 3000) was the larger part of starting a
    // transform.
    if (!posmap::sizeMapUnfilled(FMaps.FTransformInfoArray, pw, ph)) return ST_OUT_OF_MEMORY;
    FMaps.FInfoPaperWide = true;
    FMaps.FInfoUnfilled = true;
    if (const int32_t st = allocateRipmaps(); st != ST_OK) return st;
  }
  // Anchor placement by the profile's choice.
  if (FTransformAnchorPos == 0) {
    FFirstPoints[mtAnchor] = FFirstPoints[mtCenter];
    FMarkerTypeOnAnchor = mtCenter;
    FIsMovedAnchor = false;
  } else if (FTransformAnchorPos == 1) {
    const TPointF pc{float(APaper.x / 2.0), float(APaper.y / 2.0)};
    FFirstPoints[mtAnchor] = pc;
    FIsMovedAnchor = pc.x != FFirstPoints[mtCenter].x || pc.y != FFirstPoints[mtCenter].y;
    FMarkerTypeOnAnchor = FIsMovedAnchor ? mtNone : mtCenter;
  }
  FViewPoints = FFirstPoints;
  FTransPoints = FFirstPoints;
  FFirstWidth = int32_t(std::trunc(FViewPoints[mtTopRight].x - FViewPoints[mtTopLeft].x));
  FFirstHeight = int32_t(std::trunc(FViewPoints[mtBottomRight].y - FViewPoints[mtTopRight].y));
  FDatumPos = FLastDatumPos = FViewPoints[mtCenter];
  FMaps.invalidate();
  FAntsMaps.invalidate();
  FIsSimpleTrans = true;
  FIsSetFirstParam = true;
  return ST_OK;
}

void TSelectTransform::setSrcMask(CMaskData* M, int32_t, int32_t) {
  sRect r;
  if (!CMaskData::hasMask(M) || !M->getMaskEnbRect(r)) return;
  FModify = false;
  FBaseMask = std::make_unique<CMaskData>(*M);
  // A copy without the image could not be made whole (it warned): the transform would
  // take the whole layer for the selected part.
  if (!FBaseMask->hasMask()) throw std::bad_alloc();
  FBaseMask->setViewPosition(M->viewPosition());
  M->setViewPosition({0, 0});
  FIsTransformSelect = true;
}

void TSelectTransform::setTransMask(CMaskData* M) {
  if (!M) return;
  FModify = false;
  FTrnsMaskViewPos = M->viewPosition();
  FBaseMask = std::make_unique<CMaskData>(*M);
  if (CMaskData::hasMask(M) && !FBaseMask->hasMask()) throw std::bad_alloc();
  FBaseMask->setViewPosition(M->viewPosition());
  M->setViewPosition({0, 0});
  sRect r;
  if (!CMaskData::hasMask(M) || !M->getMaskEnbRect(r)) return;
  FBeforeMaskRect = r;
  FTrnsMaskRect = {0, 0, r.x1 - r.x0, r.y1 - r.y0};
  CBlockVCH& img = *M->Image();
  FTrnsSelection = std::make_unique<TChannel>(r.x1 - r.x0, r.y1 - r.y0);
  FTrnsResultSelection = std::make_unique<TChannel>(img.Width(), img.Height());
  if (!FTrnsSelection->isEnable() || !FTrnsResultSelection->isEnable()) throw std::bad_alloc();
  FTrnsSelection->PixelFill(uint8_t(0));
  FTrnsResultSelection->PixelFill(uint8_t(0));
  sPos dp{0, 0};
  sBox box{r.x0, r.y0, r.x1 - r.x0, r.y1 - r.y0};
  img.copyTo(*FTrnsSelection, dp, box, true);
  FTrnsMaskPos = {r.x0, r.y0};
  FIsTransformSelect = true;
}

void TSelectTransform::changeMappingType(eMappingMethod v) {
  if (v != FMappingType) invalidateMaps();
  FMappingType = v;
}

void TSelectTransform::changePerspectiveRatio(uint32_t v) {
  const uint16_t r = uint16_t(std::min<uint32_t>(v, 100));
  if (r == FPerspectiveRatio) return;
  FPerspectiveRatio = r;
}

// ---- snapshot and frames from outside ------------------------------------------------------

void TSelectTransform::SnapViewPoints() {
  if (!(FSnapViewPoints == FViewPoints) || FSnapPerspectiveRatio != FPerspectiveRatio) invalidateMaps();
  FSnapViewPoints = FViewPoints;
  FSnapPerspectiveRatio = FPerspectiveRatio;
}

void TSelectTransform::SnapViewPoints(bool& IsChanged) {
  if (!(FSnapViewPoints == FViewPoints) || FSnapPerspectiveRatio != FPerspectiveRatio) IsChanged = true;
  SnapViewPoints();
}

void TSelectTransform::setTransformPoints(TPointF tl, TPointF tr, TPointF br, TPointF bl) {
  FViewPoints[mtTopLeft] = tl;
  FViewPoints[mtTopRight] = tr;
  FViewPoints[mtBottomRight] = br;
  FViewPoints[mtBottomLeft] = bl;
  calcSidePoints(FViewPoints);
  FViewPoints[mtCenter] = calcCenterPoint(FViewPoints);
}

void TSelectTransform::setTransformPoints(const TPointF* A, int32_t n) {
  const int32_t k = std::clamp(n, 0, 10);
  for (int32_t i = 0; i < k; ++i) FViewPoints[i] = FSnapViewPoints[i] = FTransPoints[i] = A[i];
  FMaps.invalidate();
  FAntsMaps.invalidate();
}

void TSelectTransform::setTransformOfs(TPoint ofs) {
  const TPointF c0 = FDragStartTransPoints[mtCenter];
  for (int i = mtTopLeft; i <= mtBottomLeft; ++i) {
    FViewPoints[i].x += float(ofs.x);
    FViewPoints[i].y += float(ofs.y);
  }
  calcSidePoints(FViewPoints);
  FViewPoints[mtCenter] = calcCenterPoint(FViewPoints);
  if (FIsMovedAnchor) {
    if (FMarkerTypeOnAnchor <= mtLeft) FViewPoints[mtAnchor] = FViewPoints[FMarkerTypeOnAnchor];
  } else if (FViewPoints[mtAnchor] == c0) {
    FViewPoints[mtAnchor] = FViewPoints[mtCenter];
  }
  // A key move is a step of its own, and the drag end that follows must carry it into the
  // editing frame. Left at the last turn, that drag end folded the turn into the frame angle
  // a second time, and (a turn about the centre does not move the pivot) skipped the move,
  // so the next drag rebuilt a turned frame from where it was before, at twice its angle.
  FRotateAngle = 0;
  FTransformCommand = tcMove;
  FModify = true;
}

// After a flip the editing frame is the view frame turned back about the pivot, and the
// pivot is the flipped frame's centre. Mirrored about an anchor off the centre, the frame's
// centre moves: with the pivot and the centre entries left where they were, the next drag
// of a turned frame (or the drag end of an anchor move) rebuilt it about the old centre and
// the frame jumped.
void TSelectTransform::flipFinish() {
  calcSidePoints(FViewPoints);
  FViewPoints[mtCenter] = calcCenterPoint(FViewPoints);
  FDatumPos = FLastDatumPos = FViewPoints[mtCenter];
  for (int i = mtTopLeft; i <= mtBottomLeft; ++i)
    FTransPoints[i] = rotatePoint(FViewPoints[i], FDatumPos, -FFrameAngle);
  calcSidePoints(FTransPoints);
  FTransPoints[mtCenter] = calcCenterPoint(FTransPoints);
  FModify = true;
}

void TSelectTransform::flipHorizontal() {
  const float ax = FViewPoints[mtAnchor].x;
  for (int i = mtTopLeft; i <= mtBottomLeft; ++i) FViewPoints[i].x = 2 * ax - FViewPoints[i].x;
  flipFinish();
}

void TSelectTransform::flipVertical() {
  const float ay = FViewPoints[mtAnchor].y;
  for (int i = mtTopLeft; i <= mtBottomLeft; ++i) FViewPoints[i].y = 2 * ay - FViewPoints[i].y;
  flipFinish();
}

void TSelectTransform::transformCancel() {
  if (FIsTransformSelect && FMaskMngr && FBaseMask) {
    if (CMaskData* m = FMaskMngr->getActiveMask(); m && m->Image() && FBaseMask->Image()) {
      m->Image()->simpleCopy(FBaseMask->Image());
      m->setViewPosition(FBaseMask->viewPosition());
    }
  }
  FIsTransformSelect = false;
  FIsTransformImage = false;
  freeOldSources();
}

}  // namespace zv
