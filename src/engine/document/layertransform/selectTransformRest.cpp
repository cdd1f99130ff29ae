// The picture of a resting frame: while the user drags, the display samples the layer
// nearest through the snapshot's centre map, which keeps each frame of the drag cheap;
// once the frame rests, the apply's own renderers (bicubic on ripmaps) draw the layer once
// as it will be left, and the display shows that until the frame moves again.
//
// The apply's renderers rebuild the position maps and ripmaps they sample, which the
// display's own renderers also use. The picture is drawn on the merge thread while the
// window may merge a view box, so a private transformer draws it: a copy of the frame
// with maps and grids of its own. The finished picture is read-only and published under
// FRestLock, so passes on the window thread and on the merge thread may read it at once.
#include <algorithm>
#include <new>

#include "document/layers/Layer.h"
#include "transform/selectTransform.h"
#include "transform/transformRenderCommon.h"

namespace zv {
using namespace trender;

bool TSelectTransform::QuickPreview() const {
  return FQuickPreview.load(std::memory_order_relaxed);
}

TSelectTransform& TSelectTransform::restRenderer() {
  if (!FRestRenderer) {
    FRestRenderer = std::make_unique<TSelectTransform>(FLayerMngr, FMaskMngr, FActiveLayerIndex);
    FRestRenderer->FStopOwner = this;
  }
  TSelectTransform& R = *FRestRenderer;
  // The grids are laid out for the source rectangle, the target and the selection: another
  // of any of them makes them again.
  if (!(R.FFirstPoints == FFirstPoints) || R.FTransformTarget != FTransformTarget || R.FBaseMask != FBaseMask) {
    R.FRipmapArray.clear();
    R.FRipmapMaskArray.clear();
    R.FRipmapSelectionArray.clear();
    R.FXRipmapCount = R.FYRipmapCount = 0;
    R.FImageGridKey = R.FMaskGridKey = R.FSelGridKey = {};
  }
  // What the apply's renderers and their map builders read of the frame.
  R.FIsTransformSelect = FIsTransformSelect;
  R.FIsTransformImage = FIsTransformImage;
  R.FViewPoints = FViewPoints;
  R.FSnapViewPoints = FSnapViewPoints;
  R.FTransPoints = FTransPoints;
  R.FFirstPoints = FFirstPoints;
  R.FFirstWidth = FFirstWidth;
  R.FFirstHeight = FFirstHeight;
  R.FBaseMask = FBaseMask;
  R.FTransformTarget = FTransformTarget;
  R.FTransformMethod = FTransformMethod;
  R.FTransformMode = FTransformMode;
  R.FMappingType = FMappingType;
  R.FPerspectiveRatio = FPerspectiveRatio;
  R.FSnapPerspectiveRatio = FSnapPerspectiveRatio;
  R.FPaperSize = FPaperSize;
  R.FTransformProcVersion = FTransformProcVersion;
  R.FCalcBilinearColorProc = FCalcBilinearColorProc;
  R.FIsSimpleTrans = FIsSimpleTrans;
  R.FModify = FModify;
  R.FIsSetFirstParam = FIsSetFirstParam;
  R.invalidateMaps();
  return R;
}

bool TSelectTransform::renderRestPicture(CLayerData& S) {
  prepareRestPictures();
  return drawRestPicture(S);
}

void TSelectTransform::prepareRestPictures() {
  const std::lock_guard<std::mutex> one(FRestRenderLock);
  restRenderer();
}

bool TSelectTransform::drawRestPicture(CLayerData& S, const std::function<bool()>& abandoned) {
  // Everything about the frame is read from the private copy: the window may go on with
  // the frame meanwhile (it takes a new snapshot, and stops this first, before the display
  // reads it).
  std::unique_lock<std::mutex> one(FRestRenderLock);
  if (!FRestRenderer) return false;
  TSelectTransform& T = *FRestRenderer;
  if (!T.FIsSetFirstParam || T.FTransformTarget == ttSelection) return false;
  // A layer set moves only its linked mask; the paper says when it moves.
  const bool setMask = S.layerType() == ltSetEnd;
  if (setMask && !(S.HasLayerMask() && S.readLinkMask())) return false;
  const eTransformTarget target = T.FTransformTarget;
  const bool withSel = target == ttLayerImageWithSelection || target == ttLayerMaskWithSelection;
  const bool maskOnly = setMask || target == ttLayerMask || target == ttLayerMaskWithSelection;
  if ((!maskOnly && !S.imageTC) || (withSel && !CMaskData::hasMask(T.FBaseMask.get()))) return false;
  // The apply reads the frame, the display the snapshot: the picture serves both only when
  // they agree, and the apply refuses a concave frame.
  if (!(T.FViewPoints == T.FSnapViewPoints) || T.FPerspectiveRatio != T.FSnapPerspectiveRatio ||
      !T.transformPointsIsConvex())
    return false;
  const bool maskMoves = S.HasLayerMask() && (maskOnly || S.readLinkMask());
  if (maskOnly && !maskMoves) return false;
  sRect r;
  T.calcTransformRect(r);
  r = {std::max(r.x0, 0), std::max(r.y0, 0), std::min(r.x1, T.FPaperSize.x), std::min(r.y1, T.FPaperSize.y)};
  if (r.x0 >= r.x1 || r.y0 >= r.y1) return false;
  auto pic = std::make_shared<SRestPicture>();
  pic->layer = &S;
  pic->P = T.FSnapViewPoints;
  pic->ratio = T.FSnapPerspectiveRatio;
  pic->version = T.FTransformProcVersion;
  pic->rect = r;
  pic->withSel = withSel;
  const int32_t w = r.x1 - r.x0, h = r.y1 - r.y0;
  const sBox all{0, 0, w, h};
  // The apply renders with the ripmap method whatever the display used. Within a selection
  // the renderers write every pixel of the box from its paper position, so the transform
  // rectangle's part on the paper is rendered as the apply renders it in its larger box.
  bool ok = true;
  {
    // The pass's own test joins the stop flag in every loop of the drawing, for as long as
    // this holds the renderer.
    struct Probe {
      TSelectTransform& T;
      ~Probe() { T.FAbandoned = nullptr; }
    } probe{T};
    if (abandoned) T.FAbandoned = &abandoned;
    try {
      T.changeMappingType(mmAnisotropic);
      if (!maskOnly) {
        pic->image = std::make_unique<TMTC>(w, h);
        ok = pic->image->isEnable();
        // Cleared a band of rows at a time, asking between bands: the picture of a large
        // frame is tens of megabytes.
        for (int32_t y = 0; ok && y < h; y += kGridBandRows) {
          pic->image->fillRows(y, std::min(h, y + kGridBandRows), 0x00FFFFFFu);
          if (T.stopAsked()) ok = false;
        }
        if (ok) {
          if (withSel)
            T.CopyTransformImageWithSelection(*pic->image, S, &all, r.x0, r.y0, 0);
          else
            T.CopyTransformImage(*pic->image, S, &all, r.x0, r.y0, 0);
        }
      }
      if (ok && maskMoves && !T.stopAsked()) {
        pic->mask = std::make_unique<TChannel>(w, h);
        ok = pic->mask->isEnable();
        // Cleared likewise: a page-by-page write of a large mask holds a stop for a tenth of
        // a second.
        const uint8_t def = S.readDefaultMaskValue();
        for (int32_t y = 0; ok && y < h; y += kGridBandRows) {
          sBox band{0, y, w, std::min(kGridBandRows, h - y)};
          pic->mask->fillBox(band, def);
          if (T.stopAsked()) ok = false;
        }
        if (ok) {
          if (withSel)
            T.CopyTransformMaskWithSelection(*pic->mask, S, &all, r.x0, r.y0, 0);
          else
            T.CopyTransformMask(*pic->mask, S, &all, r.x0, r.y0, 0);
        }
      }
    } catch (const std::bad_alloc&) {
      ok = false;
    }
    // A stopped render left the picture unfinished: it is never kept, and the grids it
    // filled part of carry no key, so the next picture fills them again.
    if (T.stopAsked()) ok = false;
  }
  if (!ok) return false;
  one.unlock();
  std::lock_guard<std::mutex> g(FRestLock);
  std::erase_if(FRestPictures, [&](const auto& p) { return p->layer == &S; });
  FRestPictures.push_back(std::move(pic));
  return true;
}

void TSelectTransform::dropRestPictures() {
  std::vector<std::shared_ptr<const SRestPicture>> gone;
  {
    std::lock_guard<std::mutex> g(FRestLock);
    gone.swap(FRestPictures);
  }
  // A pass still holding a picture frees it when it lets go.
}

std::shared_ptr<const TSelectTransform::SRestPicture> TSelectTransform::restPicture(const CLayerData& S) const {
  std::lock_guard<std::mutex> g(FRestLock);
  for (const auto& p : FRestPictures)
    if ((p->layer == &S || (S.layerSetPair() && p->layer == S.layerSetPair())) && p->P == FSnapViewPoints && p->ratio == FSnapPerspectiveRatio &&
        p->version == FTransformProcVersion)
      return p;
  return nullptr;
}

bool TSelectTransform::hasRestPicture(const CLayerData& S) const {
  return restPicture(S) != nullptr;
}

// Level L pixel (x, y) of the resting picture is the mean of the 2^L x 2^L level-0 pixels
// under it (colours weighted by alpha). Outside the transform rectangle nothing lands: the
// moved image is transparent there and the moved mask at its default value, and within a
// selection both keep what the apply leaves of them in place (the selected part cut out,
// by the apply's own arithmetic), so that level 0 is the apply's picture everywhere.
bool TSelectTransform::restLayer(const SRestPicture& P, CLayerData& S, int32_t L, const sBox& B, TMTC* D,
                                 TChannel* DM, bool imageMoves, bool maskMoves) const {
  CBlockVMTC* img = D ? S.imageTC : nullptr;
  if (D && !img) return false;
  const TPoint vp = S.ViewPos;
  const int64_t iw = img ? img->Width() : 0, ih = img ? img->Height() : 0;
  CBlockVCH* mask = DM ? S.GetFullLayerMask() : nullptr;
  if (DM && !mask) return false;
  const uint8_t def = S.readDefaultMaskValue();
  const TPoint mvp = mask ? S.readMaskViewPos() : TPoint{0, 0};
  CBlockVCH* sel = P.withSel && FBaseMask ? FBaseMask->getMaskImage(0) : nullptr;
  if (P.withSel && !sel) return false;
  const TPoint svp = sel ? FBaseMask->viewPosition() : TPoint{0, 0};
  const sRect& r = P.rect;
  auto inRange = [](int64_t x, int64_t y) { return x >= INT32_MIN && x <= INT32_MAX && y >= INT32_MIN && y <= INT32_MAX; };
  auto layerAt = [&](int64_t x, int64_t y) {
    x += vp.x, y += vp.y;
    return x >= 0 && x < iw && y >= 0 && y < ih ? sBGRA::fromU32(img->getColor(int32_t(x), int32_t(y)))
                                                : sBGRA::fromU32(0x00FFFFFFu);
  };
  auto maskAt = [&](int64_t x, int64_t y) {
    x += mvp.x, y += mvp.y;
    return inRange(x, y) ? uint32_t(mask->pixelGet2(int32_t(x), int32_t(y), def)) : uint32_t(def);
  };
  auto selAt = [&](int64_t x, int64_t y) {
    x += svp.x, y += svp.y;
    return sel && inRange(x, y) ? uint32_t(sel->pixelGet2(int32_t(x), int32_t(y), 0)) : 0u;
  };
  // Level-0 pixels where the picture has none.
  auto imageOut = [&](int64_t x, int64_t y) {
    if (!P.withSel) return sBGRA::fromU32(0x00FFFFFFu);
    sBGRA c = layerAt(x, y);
    c.A = mulDiv255(uint32_t(c.A) * (255 - selAt(x, y)));
    return c;
  };
  auto maskOut = [&](int64_t x, int64_t y) {
    return P.withSel ? uint32_t(lerp255(maskAt(x, y), def, selAt(x, y))) : uint32_t(def);
  };
  auto in = [&](int64_t x, int64_t y) { return x >= r.x0 && x < r.x1 && y >= r.y0 && y < r.y1; };
  auto image0 = [&](int64_t x, int64_t y) {
    return in(x, y) ? *P.image->pixel(int32_t(x - r.x0), int32_t(y - r.y0)) : imageOut(x, y);
  };
  auto mask0 = [&](int64_t x, int64_t y) {
    return in(x, y) ? uint32_t(*P.mask->byteAt(int32_t(x - r.x0), int32_t(y - r.y0))) : maskOut(x, y);
  };
  const int64_t side = int64_t(1) << L;
  const uint64_t n = uint64_t(side * side);
  for (int32_t j = 0; j < B.h; ++j) {
    const int64_t Y = (int64_t(B.y) + j) << L;
    const bool rowTouches = Y < r.y1 && Y + side > r.y0;
    sBGRA* out = D ? D->pixel(0, j) : nullptr;
    uint8_t* mout = DM ? DM->byteAt(0, j) : nullptr;
    for (int32_t i = 0; i < B.w; ++i) {
      const int64_t X = (int64_t(B.x) + i) << L;
      // A block clear of the rectangle shows its corner pixel, as the quick display does.
      const bool touches = rowTouches && X < r.x1 && X + side > r.x0;
      if (out) {
        if (!imageMoves) {
          out[i] = layerAt(X, Y);
        } else if (L == 0 || !touches) {
          out[i] = image0(X, Y);
        } else {
          uint64_t a = 0, cb = 0, cg = 0, cr = 0;
          for (int64_t y = Y; y < Y + side; ++y)
            for (int64_t x = X; x < X + side; ++x) {
              const sBGRA c = image0(x, y);
              a += c.A, cb += uint64_t(c.B) * c.A, cg += uint64_t(c.G) * c.A, cr += uint64_t(c.R) * c.A;
            }
          if (a == 0) {
            out[i] = sBGRA::fromU32(0x00FFFFFFu);
          } else {
            auto ch = [&](uint64_t v) { return uint8_t((v + a / 2) / a); };
            out[i] = sBGRA{ch(cb), ch(cg), ch(cr), uint8_t((a + n / 2) / n)};
          }
        }
      }
      if (!mout) continue;
      if (!maskMoves) {
        mout[i] = uint8_t(maskAt(X, Y));
      } else if (L == 0 || !touches) {
        mout[i] = uint8_t(mask0(X, Y));
      } else {
        uint64_t sum = 0;
        for (int64_t y = Y; y < Y + side; ++y)
          for (int64_t x = X; x < X + side; ++x) sum += mask0(x, y);
        mout[i] = uint8_t((sum + n / 2) / n);
      }
    }
  }
  return true;
}

}  // namespace zv
