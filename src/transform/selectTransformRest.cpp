// The picture of a resting frame: while the user drags, the display samples the layer
// nearest through the snapshot's centre map, which keeps each frame of the drag cheap;
// once the frame rests, the apply's own renderers (bicubic on ripmaps) draw the layer once
// as it will be left, and the display shows that until the frame moves again.
//
// The apply's renderers rebuild the position maps and ripmaps that the quick display also
// uses, so the picture is rendered only while no merge pass runs; the finished picture is
// read-only and published under FRestLock, so passes on the window thread and on the merge
// thread may read it at the same time.
#include <algorithm>
#include <new>

#include "document/layers/Layer.h"
#include "transform/selectTransform.h"

namespace zv {

bool TSelectTransform::renderRestPicture(CLayerData& S) {
  if (!FIsSetFirstParam || !S.imageTC) return false;
  const bool maskOnly = FTransformTarget == ttLayerMask;
  if (FTransformTarget != ttLayerImage && !maskOnly) return false;
  // The apply reads the frame, the display the snapshot: the picture serves both only when
  // they agree, and the apply refuses a concave frame.
  if (!(FViewPoints == FSnapViewPoints) || FPerspectiveRatio != FSnapPerspectiveRatio || !transformPointsIsConvex())
    return false;
  const bool maskMoves = S.HasLayerMask() && (maskOnly || S.readLinkMask());
  if (maskOnly && !maskMoves) return false;
  sRect r;
  calcTransformRect(r);
  r = {std::max(r.x0, 0), std::max(r.y0, 0), std::min(r.x1, FPaperSize.x), std::min(r.y1, FPaperSize.y)};
  if (r.x0 >= r.x1 || r.y0 >= r.y1) return false;
  auto pic = std::make_shared<SRestPicture>();
  pic->layer = &S;
  pic->P = FSnapViewPoints;
  pic->ratio = FSnapPerspectiveRatio;
  pic->version = FTransformProcVersion;
  pic->rect = r;
  const int32_t w = r.x1 - r.x0, h = r.y1 - r.y0;
  const sBox all{0, 0, w, h};
  // The apply renders with the ripmap method whatever the display used.
  const eMappingMethod was = FMappingType;
  bool ok = true;
  try {
    changeMappingType(mmAnisotropic);
    if (!maskOnly) {
      pic->image = std::make_unique<TMTC>(w, h);
      ok = pic->image->isEnable();
      if (ok) {
        pic->image->fillAll(0x00FFFFFFu);
        CopyTransformImage(*pic->image, S, &all, r.x0, r.y0, 0);
      }
    }
    if (ok && maskMoves) {
      pic->mask = std::make_unique<TChannel>(w, h);
      ok = pic->mask->isEnable();
      if (ok) {
        pic->mask->PixelFill(S.readDefaultMaskValue());
        CopyTransformMask(*pic->mask, S, &all, r.x0, r.y0, 0);
      }
    }
  } catch (const std::bad_alloc&) {
    ok = false;
  }
  changeMappingType(was);
  // The renderers left box-local maps behind: the quick display builds its own again.
  invalidateMaps();
  FPreviewKey.level = -1;
  // A stopped render left the picture unfinished.
  if (!ok || StopMergeFlag()) return false;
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
    if (p->layer == &S && p->P == FSnapViewPoints && p->ratio == FSnapPerspectiveRatio &&
        p->version == FTransformProcVersion)
      return p;
  return nullptr;
}

bool TSelectTransform::hasRestPicture(const CLayerData& S) const {
  return restPicture(S) != nullptr;
}

// Level L pixel (x, y) of the resting picture is the mean of the 2^L x 2^L level-0 pixels
// under it (colours weighted by alpha); the parts of the block outside the transform
// rectangle count as transparent (the image) or as the mask's default value.
bool TSelectTransform::restLayer(const SRestPicture& P, CLayerData& S, int32_t L, const sBox& B, TMTC& D,
                                 TChannel* DM, bool imageMoves, bool maskMoves) const {
  CBlockVMTC& img = *S.imageTC;
  const TPoint vp = S.ViewPos;
  const int64_t iw = img.Width(), ih = img.Height();
  CBlockVCH* mask = DM ? S.GetFullLayerMask() : nullptr;
  const uint8_t def = S.readDefaultMaskValue();
  const TPoint mvp = mask ? S.readMaskViewPos() : TPoint{0, 0};
  const sRect& r = P.rect;
  const int64_t side = int64_t(1) << L;
  const uint64_t n = uint64_t(side * side);
  for (int32_t j = 0; j < B.h; ++j) {
    const int64_t Y = (int64_t(B.y) + j) << L;
    const int64_t ry0 = std::max<int64_t>(Y, r.y0), ry1 = std::min<int64_t>(Y + side, r.y1);
    sBGRA* out = D.pixel(0, j);
    uint8_t* mout = DM ? DM->byteAt(0, j) : nullptr;
    for (int32_t i = 0; i < B.w; ++i) {
      const int64_t X = (int64_t(B.x) + i) << L;
      const int64_t rx0 = std::max<int64_t>(X, r.x0), rx1 = std::min<int64_t>(X + side, r.x1);
      const bool inside = rx0 < rx1 && ry0 < ry1;
      if (!imageMoves) {
        const int64_t x = X + vp.x, y = Y + vp.y;
        out[i] = x >= 0 && x < iw && y >= 0 && y < ih ? sBGRA::fromU32(img.getColor(int32_t(x), int32_t(y)))
                                                       : sBGRA::fromU32(0x00FFFFFFu);
      } else if (!inside) {
        out[i] = sBGRA::fromU32(0x00FFFFFFu);
      } else if (L == 0) {
        out[i] = *P.image->pixel(int32_t(X - r.x0), int32_t(Y - r.y0));
      } else {
        uint64_t a = 0, cb = 0, cg = 0, cr = 0;
        for (int64_t y = ry0; y < ry1; ++y) {
          const sBGRA* row = P.image->pixel(0, int32_t(y - r.y0));
          for (int64_t x = rx0; x < rx1; ++x) {
            const sBGRA c = row[x - r.x0];
            a += c.A, cb += uint64_t(c.B) * c.A, cg += uint64_t(c.G) * c.A, cr += uint64_t(c.R) * c.A;
          }
        }
        if (a == 0) {
          out[i] = sBGRA::fromU32(0x00FFFFFFu);
        } else {
          auto ch = [&](uint64_t v) { return uint8_t((v + a / 2) / a); };
          out[i] = sBGRA{ch(cb), ch(cg), ch(cr), uint8_t((a + n / 2) / n)};
        }
      }
      if (!mout) continue;
      if (!maskMoves) {
        const int64_t x = X + mvp.x, y = Y + mvp.y;
        mout[i] = x < INT32_MIN || x > INT32_MAX || y < INT32_MIN || y > INT32_MAX
                      ? def
                      : uint8_t(mask->pixelGet2(int32_t(x), int32_t(y), def));
      } else if (!inside) {
        mout[i] = def;
      } else if (L == 0) {
        mout[i] = *P.mask->byteAt(int32_t(X - r.x0), int32_t(Y - r.y0));
      } else {
        uint64_t sum = uint64_t(def) * (n - uint64_t((rx1 - rx0) * (ry1 - ry0)));
        for (int64_t y = ry0; y < ry1; ++y) {
          const uint8_t* row = P.mask->byteAt(0, int32_t(y - r.y0));
          for (int64_t x = rx0; x < rx1; ++x) sum += row[x - r.x0];
        }
        mout[i] = uint8_t((sum + n / 2) / n);
      }
    }
  }
  return true;
}

}  // namespace zv
