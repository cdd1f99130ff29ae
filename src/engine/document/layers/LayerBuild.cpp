// Layers built from a layer: the enlarged copy an in-place merge draws into, the base a
// merge or a clipping group starts from, and the compositing of a text layer's image.
#include "document/layers/Layer.h"
#include "pixels/ColorMath.h"
#include "document/layers/LayerLoops.h"

namespace zv {

namespace {
sBox levelBox(const CLayerData& l) {
  const sSize s = l.imageSize();
  return {0, 0, s.x, s.y};
}
}  // namespace

std::unique_ptr<CLayerData> CLayerData::createResizeLayer(sSize size, TPoint pos, int32_t previewSize) {
  if (!imageTC) return nullptr;
  try {
    auto R = std::make_unique<CLayerData>(index, hasUndo());
    if (!R->createLayer(size.x, size.y, previewSize, GetMode(), ltRaster)) return nullptr;
    R->ViewPos = {ViewPos.x + pos.x, ViewPos.y + pos.y};
    R->viewSize = viewSize;
    SCompOpts copy;
    copy.fn = putColor;
    copy.blend = true;
    if (!compositeTiledToTiled(*R->imageTC, *imageTC, levelBox(*this), pos, copy)) return nullptr;
    return R;
  } catch (const std::bad_alloc&) {
    noteMemoryShortfall();  // counted: a caller can tell a layer refused for memory
    return nullptr;
  }
}

std::unique_ptr<CLayerData> CLayerData::getBindBaseLayer(sSize ASize, TPoint AShiftViewPos, bool AMergeLayerMask,
                                                         int32_t previewSize) {
  const bool text = isTextLayer();
  if (!text && !imageTC) return nullptr;
  try {
    auto R = std::make_unique<CLayerData>(index, hasUndo());
    if (!R->createLayer(ASize.x, ASize.y, previewSize, GetMode(), ltRaster)) return nullptr;
    R->copyAttr(*this, !text);
    R->FLayerType = ltRaster;
    R->ViewPos = text ? AShiftViewPos : TPoint{ViewPos.x + AShiftViewPos.x, ViewPos.y + AShiftViewPos.y};
    R->viewSize = viewSize;
    R->FLayerMask = TLayerMaskData{};
    R->ditherEnable = false;
    SCompOpts o;
    o.fn = putColor;
    o.blend = true;
    if (text) {
      if (TMTC* t = GetTextImage(0); t && t->isEnable())
        compositeFlatToTiled(*R->imageTC, *t, {0, 0, t->width(), t->height()},
                             {FTextBox.x + R->ViewPos.x, FTextBox.y + R->ViewPos.y}, o);
    } else {
      compositeTiledToTiled(*R->imageTC, *imageTC, levelBox(*this), AShiftViewPos, o);
    }
    // The opacity, and the mask when it is merged, go into the alpha. The product is
    // taken per pixel in this order so merges keep their exact values.
    const bool burn = AMergeLayerMask && EnabledLayerMask();
    CBlockVCH* mask = burn ? GetLayerMask(0) : nullptr;
    const TPoint mvp = readMaskViewPos();
    const uint8_t outside = readDefaultMaskValue();
    const uint32_t op = Opacity();
    if (op != 255 || burn) {
      CBlockVMTC& img = *R->imageTC;
      for (int32_t y = 0; y < img.Height(); ++y)
        for (int32_t x = 0; x < img.Width(); ++x) {
          if (!(img.getColor(x, y) >> 24)) continue;
          sBGRA* p = img.seekPixelNC(x, y);
          if (!p) return nullptr;
          uint32_t a = mulW(p->A, op);
          if (mask) a = mulW(a, mask->pixelGet2(x - R->ViewPos.x + mvp.x, y - R->ViewPos.y + mvp.y, outside));
          p->A = uint8_t(a);
        }
    }
    if (!AMergeLayerMask && HasLayerMask() && !R->CreateLayerMask(&maskOwner().FLayerMask, 0, 0)) return nullptr;
    R->FOpacity = 255;
    R->FClipped = false;
    R->imageTC->shrinkMemory(nullptr, true);
    R->updateMipmapCaches(true);
    return R;
  } catch (const std::bad_alloc&) {
    noteMemoryShortfall();  // counted: a caller can tell a layer refused for memory
    return nullptr;
  }
}

bool CLayerData::burnTone() {
  CPatObj* tone = readEffectTone() ? readTone() : nullptr;
  if (!tone) return true;
  if (!imageTC) return false;
  CBlockVMTC& img = *imageTC;
  for (int32_t y = 0; y < img.Height(); ++y)
    for (int32_t x = 0; x < img.Width(); ++x) {
      if (!(img.getColor(x, y) >> 24)) continue;
      sBGRA* p = img.seekPixelNC(x, y);
      if (!p) return false;
      p->A = uint8_t(mulW(p->A, tone->getValue(x - ViewPos.x, y - ViewPos.y, 0)));
    }
  SetEffectTone(false);
  return true;
}

bool CLayerData::bltTextImage(CLayerData& ASrcLayer, uint8_t AAlpha, fptrPixelPut4core ABlendFunc) {
  if (!ASrcLayer.isTextLayer()) return false;
  const TMTC* t = ASrcLayer.GetTextImage(0);
  if (!t || !t->isEnable()) return true;
  const TPoint at{ASrcLayer.FTextBox.x + ViewPos.x, ASrcLayer.FTextBox.y + ViewPos.y};
  return bltTextImage(ASrcLayer, at, {0, 0, t->width(), t->height()}, 0, AAlpha, ABlendFunc, 0x7FFFFFFF);
}

bool CLayerData::bltTextImage(CLayerData& ASrcLayer, TPoint ADstPos, sBox ASrcBox, int32_t AImageIndex,
                              uint8_t AAlpha, fptrPixelPut4core ABlendFunc, int32_t AVersion) {
  if (!ASrcLayer.isTextLayer()) return false;
  CBlockVMTC* dst = GetImage(AImageIndex);
  if (!dst) return false;
  // Old documents drew the merged layer's own text images, which a merge leaves empty.
  CLayerData& from = AVersion <= 0x70000 ? *this : ASrcLayer;
  const TMTC* t = from.GetTextImage(AImageIndex);
  if (!t || !t->isEnable()) return true;
  const bool old = AVersion <= 0x70000;
  CBlockVCH* mask = !old && ASrcLayer.EnabledLayerMask() ? ASrcLayer.GetLayerMask(AImageIndex) : nullptr;
  CPatObj* tone = !old && ASrcLayer.readEffectTone() ? ASrcLayer.readTone() : nullptr;
  if (!mask && !tone) {
    if (AImageIndex == 0) return bltFromEx(*t, ADstPos, ABlendFunc, AAlpha, ASrcBox);
    sPos d{ADstPos.x, ADstPos.y};
    return dst->bltFromEx(*t, d, ASrcBox, AAlpha, ABlendFunc);
  }
  // The mask and the tone are read from where the text box lies on the paper, on the
  // level's scale.
  const TPoint mvp = ASrcLayer.readMaskViewPos();
  const int32_t tx = mipmapOrigin(ASrcLayer.FTextBox.x, AImageIndex);
  const int32_t ty = mipmapOrigin(ASrcLayer.FTextBox.y, AImageIndex);
  const sPos maskPos{tx + mipmapOrigin(mvp.x, AImageIndex), ty + mipmapOrigin(mvp.y, AImageIndex)};
  const sPos patPos{tx, ty};
  sPos d{ADstPos.x, ADstPos.y};
  const uint8_t outside = ASrcLayer.readDefaultMaskValue();
  if (mask && tone)
    return dst->bltFromExWithPatternAndMask(*t, *tone, *mask, d, maskPos, ASrcBox, &patPos, AAlpha, outside,
                                            ABlendFunc);
  if (mask) return dst->bltFromExWithMask(*t, *mask, d, maskPos, ASrcBox, AAlpha, outside, ABlendFunc);
  return dst->bltFromExWithPattern(*t, *tone, d, ASrcBox, &patPos, AAlpha, ABlendFunc);
}

}  // namespace zv
