/*
 * Turns pen samples into dabs and paints them into a 32-bit image or an 8-bit channel. The
 * corrector keeps the last three samples and yields a segment from P0 to P1; stroker() walks it,
 * works out opacity and radius, and passes dabs through putDab() to the renderer. CPenRender lays
 * a dab out in renderParam and prepares its tip map, then loops over the clipped rectangle, asking
 * coverage() for a pixel's strength and calling the shared put context. startRender() must run
 * before the dabs, since it fixes the nib's starting zoom, the erase colour and the working data
 * of the mode.
 */
#include "brush/legacy/Stroke4.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "brush/PutScope.h"
#include "pixels/channel.h"
#include "pixels/vtc.h"

namespace zv {

namespace {

// Rounds by the current floating-point mode, which by default takes halves to the even neighbour:
// 2.5 gives 2 and 3.5 gives 4.
int32_t rnd(double v) {
  return int32_t(std::nearbyint(v));
}

void EraseAlphaPut4(sBGRA* p, uint32_t v, uint8_t c) {
  EraseAlphaCoverage(p, v, c);
}

}  // namespace

// ---- renderer ----------------------------------------------------------------------------------

CPenRender::CPenRender(TStroke* stroke, bool useStdOnly) : Fstroke(stroke), FUseStdOnly(useStdOnly) {
  // The table is created before the shape map takes its address. shapeMap goes on pointing at this
  // renderer's own mapObj.
  mapObj.Create(2048);
  shapeMap = CPenShape(&mapObj);
  shapeMap.switchAreaMap(true);
  penParam = InitPenParam(10);
  penColor.fgCol = sBGRA{255, 255, 255, 0};
  penColor.bgCol = sBGRA{0, 0, 0, 0};
  renderAttr.renderVersion = prVersion4;
}

TStroke* CPenRender::setStroke(TStroke* s) {
  TStroke* old = Fstroke;
  Fstroke = s;
  return old;
}

bool CPenRender::changePenParam(const SPenParam& p) {
  return changeIfDifferent(penParam, p);
}

bool CPenRender::changePenAttr(const SPenAttr& a) {
  return changeIfDifferent(penAttr, a);
}

// The shape map is refreshed only when the fall-off really changed; without updateGradeMap() it
// would not be told of the new settings.
bool CPenRender::changeGradeParam(const SGradeMapParam& g) {
  if (!mapObj.setParam(g)) return false;
  shapeMap.updateGradeMap();
  return true;
}

bool CPenRender::changeMode(uint8_t renderMode, uint8_t shapeMode, uint8_t renderType, int32_t subRenderMode) {
  return changePenRenderMode(renderAttr, renderMode, shapeMode, renderType, subRenderMode);
}

bool CPenRender::changeRenderAttr(const SPenRenderAttr& a) {
  return changePenRenderAttr(renderAttr, a);
}

bool CPenRender::updatePenColor() {
  return takeStrokeColours(penColor, Fstroke);
}

// Binds a nib that has an image, or goes back to the standard tip. A nib without an image still
// hands over the records the flags ask for; a null one only unbinds. The renderer keeps the
// pointer, so the nib must outlive its use here.
bool CPenRender::setPenShapeObj(CPenShapeObj* shape, bool takeGradeMap, bool takeParam, bool takeAttr) {
  if (shape && shape->hasImage()) {
    shapeObj = shape;
    bShapeImg = true;
    shapeMap.buildImage(shape, true);
  } else {
    shapeObj = nullptr;
    bShapeImg = false;
    shapeImgR = 0;
  }
  if (!shape) return true;
  if (takeGradeMap) changeGradeParam(shape->getGradeMap());
  if (takeParam) changePenParam(shape->getPenParam());
  if (takeAttr) changePenAttr(shape->getPenAttr());
  return true;
}

// For a round tip radiusMin counts thousandths of r. For an image tip the result is a zoom
// percentage between the nib's lowest zoom and the starting one, in whole numbers: lowest 10,
// start 110 and radiusMin 500 give 10 + 50 * 100 / 100 = 60.
float CPenRender::getPenMinRadius(float r) const {
  if (!usesImageTip()) return float(penParam.radiusMin) / 1000.0f * r;
  const int32_t lo = shapeObj->ZoomRange().min;
  return float(lo + (penParam.radiusMin / 10) * (shapeImgR - lo) / 100);
}

// For an image tip r is not used: the spacing follows the picture's radius at the starting zoom. A
// spacing of 0.1 with ImageR 200 and zoom 50 gives 10 pixels.
float CPenRender::calcPenSpacing(float spacing, float r) const {
  if (!usesImageTip()) return spacing * r;
  return spacing * float(shapeObj->ImageR()) * float(shapeImgR) * 0.01f;
}

// An image tip reports the size of the map built last, so this must be asked after the dab has
// been rendered, as stroker() does.
sSize CPenRender::calcEffectivePenSize(float r) const {
  if (usesImageTip()) return {fxCeil(shapeMap.ShapeSize().x), fxCeil(shapeMap.ShapeSize().y)};
  const int32_t c = int32_t(std::ceil(r));
  return {c, c};
}

// prepare() changes the nib's zoom for each dab, so the zoom noted by startRender() is put back
// here. Otherwise the next stroke would start from the size of the last dab.
void CPenRender::endRender() {
  if (usesImageTip() && shapeImgR > 0) shapeObj->changeZoom(shapeImgR);
}

// Must be called before each blur dab, since the length scales with its radius: an effect of 50
// and r 10 give a length of 5, so 11 columns of four sums. The source is only borrowed.
void CPenRender::setBlurParam(CBlockVMTC* source, float r) {
  const int32_t effect = int32_t(renderAttr.param1 & 0xFFFF);
  blurLen = rnd(double(effect) * r / 100.0);
  refImage = source;
  // The window's column sums follow the blur length, not the radius: a strong blur of
  // a small pen needs more columns than the pen is wide.
  const size_t need = size_t(2 * std::max(blurLen, 1) + 1) * 4;
  if (sumAry.size() < need) sumAry.resize(need);
}

void CPenRender::startRender(TMTC* image, uint32_t eraseColor, float x, float y, float /*p*/) {
  // Notes the zoom before any dab changes it; the minimum radius, the spacing and endRender() all
  // work from this value.
  shapeImgR = usesImageTip() ? shapeObj->getZoomRate() : 0;
  FEraseColor = eraseColor;
  const int32_t e1 = int32_t(renderAttr.param1 & 0xFFFF);
  switch (renderAttr.renderMode) {
    case PRMODE_GammaL: {
      // Sub-mode 0 uses the factor and the others its reciprocal, so the two bend the curve
      // opposite ways. A param of 100 gives 1.2 or about 0.83.
      const float k = 1.0f + float(e1) * 0.002f;
      BuildLightnessCurve(FLightness, renderAttr.subRenderMode == 0 ? k : 1.0f / k);
      break;
    }
    case PRMODE_WC: {
      if (!image || image->width() <= 0 || image->height() <= 0) break;
      // The starting colour is the mean of the 11 x 11 pixels around the start, hence the 121.
      // Coordinates are clamped, so near a border the edge pixels count more than once.
      const int32_t ix = int32_t(std::trunc(x)), iy = int32_t(std::trunc(y));
      uint32_t sb = 0, sg = 0, sr = 0;
      for (int32_t dy = -5; dy <= 5; ++dy)
        for (int32_t dx = -5; dx <= 5; ++dx) {
          const sBGRA c = *image->pixel(std::clamp(ix + dx, 0, image->width() - 1),
                                        std::clamp(iy + dy, 0, image->height() - 1));
          sb += c.B, sg += c.G, sr += c.R;
        }
      FWork.firstCol = penColor.fgCol;
      FWork.firstCol.B = uint8_t(sb / 121);
      FWork.firstCol.G = uint8_t(sg / 121);
      FWork.firstCol.R = uint8_t(sr / 121);
      FWork.penCol = {float(FWork.firstCol.R), float(FWork.firstCol.G), float(FWork.firstCol.B), 0};
      FWork.blendCol[0] = FWork.firstCol;
      // The amount falls from 255 at a param of 0 to 0 at 100 and is clamped for larger values.
      blendPixelTable(&FWork.blendCol[0], penColor.fgCol.u32(),
                      uint8_t(std::clamp(255 - int32_t(std::trunc(float(e1) * 255.0f / 100.0f)), 0, 255)));
      break;
    }
    case PRMODE_Blur:
      sumAry.resize(size_t(penParam.radius / 100 + 1) * 4);
      break;
    case PRMODE_RubSingle:
    case PRMODE_RubDouble:
      // The rub modes need the picked-up tip before the first dab, because the single mode paints
      // with it before picking up again.
      if (Fstroke && image) Fstroke->initRubPen(*image, x, y, 1.0f, getPenRadius());
      break;
    default:
      break;
  }
}

// Sets the dab up in 16.16 fixed point and clips it to a W x H target. False means there is
// nothing to draw: no pressure, or a rectangle wholly outside. The negated test also turns away a
// NaN pressure.
bool CPenRender::setupDab(float x, float y, float p, float sx, float sy, uint32_t colour, int32_t W, int32_t H) {
  if (!(p > 0.0f)) return false;
  if (sx <= 0.1f) sx = 0.1f;
  if (sy <= 0.1f) sy = 0.1f;
  SPenRenderParam4& d = renderParam;
  d.pos = {rnd(double(x) * 65536.0), rnd(double(y) * 65536.0)};
  d.pres = rnd(double(p) * 65536.0);
  d.sizeR = {rnd(double(sx) * 65536.0), rnd(double(sy) * 65536.0)};
  d.color = sBGRA::fromU32(colour);
  const sRect full{fxFloor(d.pos.x - d.sizeR.x), fxFloor(d.pos.y - d.sizeR.y), fxCeil(d.pos.x + d.sizeR.x),
                   fxCeil(d.pos.y + d.sizeR.y)};
  // The rectangle is half-open. ofs holds what was cut off at the left and top: x 3 with a
  // half-width of 5 starts at -2, so the rectangle starts at 0 and ofs.x is 2. rubDab() needs this
  // to find the matching pixel of its tip.
  d.rect = {std::max(full.x0, 0), std::max(full.y0, 0), std::min(full.x1, W), std::min(full.y1, H)};
  d.ofs = {d.rect.x0 - full.x0, d.rect.y0 - full.y0};
  return d.rect.x0 < d.rect.x1 && d.rect.y0 < d.rect.y1;
}

// Reads the position and size that setupDab() has just stored. The exact shape mode builds the map
// for the dab's place within the pixel grid; the other depends on size and shape alone. A flat
// rate of 1000 becomes 100, a full circle.
bool CPenRender::makeMaps() {
  const SPenRenderParam4& d = renderParam;
  const int32_t f = penParam.flatRate / 10, g = penParam.degree / 10;
  const bool exact = renderAttr.shapeMode == PSMODE_RealTimeXY;
  if (f == 100)
    return exact ? shapeMap.makeCircleMap(d.pos.x, d.pos.y, bShapeDirX, d.sizeR.x) : shapeMap.buildRound(d.sizeR.x);
  return exact ? shapeMap.makeEllipseMap(d.pos.x, d.pos.y, bShapeDirX, -g, f, d.sizeR.x)
               : shapeMap.buildEllipse(d.sizeR.x, f, -g);
}

// The two kinds of tip need opposite orders: an image tip must be built first, because its size
// gives the dab's rectangle, while a standard tip's maps are built from the dab already set up.
bool CPenRender::prepare(float x, float y, float p, float r, uint32_t colour, int32_t W, int32_t H) {
  if (W <= 0 || H <= 0) return false;
  if (usesImageTip()) {
    // The nib's zoom follows the dab radius; its maps are laid out before the dab.
    shapeObj->changeZoom(int32_t(std::trunc(r + 0.5f)));
    if (!shapeMap.buildImage(shapeObj, false)) return false;
    const sSize h = shapeMap.ShapeSize();
    return setupDab(x, y, p, float(h.x) / 65536.0f, float(h.y) / 65536.0f, colour, W, H);
  }
  if (!setupDab(x, y, p, r, r, colour, W, H)) return false;
  // A standard tip that cannot be built is an internal fault: the dab stays undrawn.
  return makeMaps();
}

// Samples the tip at the pixel's centre, hence the added half of 32768, and scales by the
// pressure. A map value of 255 * 65536 at pressure 32768 gives 127. The product needs 64 bits, and
// results below one whole step count as uncovered.
uint8_t CPenRender::coverage(int32_t x, int32_t y) const {
  const SPenRenderParam4& d = renderParam;
  int32_t v = shapeMap.getValueCenter(x * 65536 + 32768 - d.pos.x, y * 65536 + 32768 - d.pos.y);
  v = applyAntiOff(penAttr, v);
  const int64_t c = (int64_t(v) * d.pres) >> 16;
  return c >= 65536 ? uint8_t(std::min<int64_t>(c >> 16, 255)) : 0;
}

// Paints the dab with one colour. Uncovered pixels never reach the put function, which reads the
// context as it stands now, so a mode's temporary settings must be in place before the call.
void CPenRender::stdLoop(TMTC* img) {
  const SPenRenderParam4& d = renderParam;
  const SPutContext& k = FPut.get();
  const fptrSetPixelEx4 put = FUseStdOnly ? SetPixel4ViaCallback : k.pixel4;
  const uint32_t col = d.color.u32();
  for (int32_t y = d.rect.y0; y < d.rect.y1; ++y)
    for (int32_t x = d.rect.x0; x < d.rect.x1; ++x)
      if (const uint8_t c = coverage(x, y)) put(k, img->pixel(x, y), x, y, c, col);
}

void CPenRender::stdLoop1(TChannel* ch) {
  const SPenRenderParam4& d = renderParam;
  const SPutContext& k = FPut.get();
  const fptrSetPixelEx1 put = FUseStdOnly ? SetPixel1ViaCallback : k.pixel1;
  const uint8_t val = uint8_t(d.color.B);
  for (int32_t y = d.rect.y0; y < d.rect.y1; ++y)
    for (int32_t x = d.rect.x0; x < d.rect.x1; ++x)
      if (const uint8_t c = coverage(x, y)) put(k, ch->byteAt(x, y), x, y, c, val);
}

// Works out the dab's colour and strength and writes both into renderParam, so it must run after
// prepare() and before stdLoop(). It carries the colour in FWork on from dab to dab, starting from
// what startRender() put there.
void CPenRender::waterColor(TMTC* img) {
  SPenRenderParam4& d = renderParam;
  const int32_t e2 = int32_t(renderAttr.param1 >> 16), e3 = int32_t(renderAttr.param2 & 0xFFFF);
  const float s = float(e3) * (float(penParam.radius) / 100.0f) * 2.0f;
  const float travelled = Fstroke ? Fstroke->PenProgress() : 0.0f;
  // The amount of drawing colour grows with the way travelled and is full after e3 pen diameters.
  // With e3 2 and a radius of 10 pixels that is 40; after 10 of them t is 16384 and the amount 63.
  // A length of zero means full at once.
  const int32_t t = s == 0.0f ? 65536 : std::min(65536, rnd(travelled / s * 65536.0f));
  sBGRA work = FWork.blendCol[0];
  blendPixelTable(&work, d.color.u32(), uint8_t((t * 255) >> 16));
  const int32_t top = d.pos.y - d.sizeR.y + 1, bottom = d.pos.y + d.sizeR.y + 1;
  const int32_t left = d.pos.x - d.sizeR.x + 1, right = d.pos.x + d.sizeR.x + 1;
  const TPoint pts[4] = {{fxFloor(d.pos.x), fxFloor(top)},
                         {fxFloor(d.pos.x), fxFloor(bottom)},
                         {fxFloor(left), fxFloor(d.pos.y)},
                         {fxFloor(right), fxFloor(d.pos.y)}};
  uint32_t sb = 0, sg = 0, sr = 0;
  // Takes the picture's colour at the top, bottom, left and right of the dab, clamped to the
  // image, and averages the four.
  for (const TPoint& q : pts) {
    const sBGRA c = *img->pixel(std::clamp(q.x, 0, img->width() - 1), std::clamp(q.y, 0, img->height() - 1));
    sb += c.B, sg += c.G, sr += c.R;
  }
  const float avg[3] = {float(sr >> 2), float(sg >> 2), float(sb >> 2)};
  float* pc[3] = {&FWork.penCol.R, &FWork.penCol.G, &FWork.penCol.B};
  const float step = float(e2) / 10.0f;
  // Each channel moves towards the average by at most one step, so the carried colour follows the
  // picture gradually. With e2 50 the step is 5: from 100 towards 120 it goes to 105. Within one
  // step it lands exactly, which keeps it from swinging around the target.
  for (int32_t i = 0; i < 3; ++i) {
    const float diff = avg[i] - *pc[i];
    *pc[i] = std::fabs(diff) < step ? avg[i] : *pc[i] + (diff > 0 ? step : -step);
  }
  sBGRA pen = work;
  pen.R = uint8_t(std::clamp(int32_t(FWork.penCol.R), 0, 255));
  pen.G = uint8_t(std::clamp(int32_t(FWork.penCol.G), 0, 255));
  pen.B = uint8_t(std::clamp(int32_t(FWork.penCol.B), 0, 255));
  blendPixelTable(&work, pen.u32(), uint8_t(std::clamp(int32_t(std::trunc(float(e2) * 2.55f)), 0, 255)));
  FWork.blendCol[1] = work;
  // Without PenIfTrans the pen's pressure is left out and the stroke's opacity alone counts.
  // Either base is then cut to about 0.35 of itself.
  const int32_t base = Fstroke && Fstroke->PenIfTrans() ? d.pres : rnd((Fstroke ? Fstroke->getOpaque() : 1.0f) * 65536.0f);
  d.pres = int32_t((int64_t(base) * 22937) >> 16);
  d.color = work;
}

// Paints each covered pixel with the mean of a square window of refImage. The window slides along
// the row by replacing one column of sums at a time, so a step costs one new column instead of the
// whole square.
void CPenRender::blurDab(TMTC* img) {
  SPenRenderParam4& d = renderParam;
  if (d.pres == 0 || !refImage) return;
  const int32_t a = std::max(blurLen, 1), n = 2 * a + 1;
  if (sumAry.size() < size_t(n) * 4) sumAry.resize(size_t(n) * 4);
  const bool protect = Fstroke && Fstroke->isMaskProtected();
  std::unique_ptr<TRestorePut4> keep;
  // The put is swapped before the put function is picked below, and stays swapped until the dab is
  // finished.
  if (!protect) keep = std::make_unique<TRestorePut4>(FPut.get(), PutColorLerpAlpha);
  const SPutContext& k = FPut.get();
  const fptrSetPixelEx4 put = FUseStdOnly ? SetPixel4ViaCallback : k.pixel4;
  const int64_t area = int64_t(n) * n;
  // One column of the window: alpha-weighted channels and the alpha (or plain channels).
  auto column = [&](int32_t cx, int32_t y, int64_t* s) {
    s[0] = s[1] = s[2] = s[3] = 0;
    for (int32_t k = -a; k <= a; ++k) {
      const sBGRA p = sBGRA::fromU32(refImage->PixelGet(cx, y + k));
      if (protect) {
        s[0] += p.B, s[1] += p.G, s[2] += p.R, s[3] = p.A;
      } else {
        // Weighting by alpha keeps the colour of transparent pixels out of the mean. One opaque
        // pixel with blue 200 among eight clear ones sums to 200 and 255: the colour comes back as
        // 200 * 255 / 255 = 200, the alpha as 255 / 9 = 28.
        s[0] += p.A * p.B / 255, s[1] += p.A * p.G / 255, s[2] += p.A * p.R / 255, s[3] += p.A;
      }
    }
  };
  for (int32_t y = d.rect.y0; y < d.rect.y1; ++y) {
    int32_t x = d.rect.x0;
    while (x < d.rect.x1 && coverage(x, y) == 0) ++x;
    if (x >= d.rect.x1) continue;
    for (int32_t k = 0; k < n; ++k) column(x - a + k, y, &sumAry[size_t(k) * 4]);
    int32_t head = 0;  // the slot of the window's leftmost column
    for (;; ++x) {
      const uint8_t c = coverage(x, y);
      int64_t t[4] = {0, 0, 0, 0};
      for (int32_t k = 0; k < n; ++k)
        for (int32_t i = 0; i < 4; ++i) t[i] += sumAry[size_t(k) * 4 + size_t(i)];
      if (protect) {
        const sBGRA last = sBGRA::fromU32(refImage->PixelGet(x + a, y + a));
        const sBGRA col{uint8_t(t[0] / area), uint8_t(t[1] / area), uint8_t(t[2] / area), last.A};
        if (c) put(k, img->pixel(x, y), x, y, c, col.u32());
      } else if (t[3] != 0 && c) {
        const sBGRA col{uint8_t(std::min<int64_t>(255, t[0] * 255 / t[3])),
                        uint8_t(std::min<int64_t>(255, t[1] * 255 / t[3])),
                        uint8_t(std::min<int64_t>(255, t[2] * 255 / t[3])), uint8_t(t[3] / area)};
        put(k, img->pixel(x, y), x, y, c, col.u32());
      }
      if (x + 1 >= d.rect.x1) break;
      // The new right-hand column overwrites the leftmost one and head moves to the next oldest.
      // The order of slots does not matter to the sums. This happens for uncovered pixels too, or
      // the window would fall behind x.
      column(x + a + 1, y, &sumAry[size_t(head) * 4]);
      head = (head + 1) % n;
    }
  }
}

// Prepares the dab and runs the loop of the render mode. False means that nothing was prepared,
// the mode is unknown here, or a rub mode has no stroke or tip. The erase mode draws with the
// colour given to startRender().
bool CPenRender::render(TMTC* img, const SStrokeData& s, uint32_t colour, float r) {
  if (!img) return false;
  const uint8_t mode = renderAttr.renderMode;
  const bool protect = Fstroke && Fstroke->isMaskProtected();
  if (!prepare(s.x, s.y, s.p, r, mode == PRMODE_Erase ? FEraseColor : colour, img->width(), img->height()))
    return false;
  switch (mode) {
    case PRMODE_Std:
      stdLoop(img);
      return true;
    case PRMODE_WC:
      waterColor(img);
      stdLoop(img);
      return true;
    case PRMODE_Blur:
      blurDab(img);
      return true;
    case PRMODE_Erase: {
      // The erasing put is held only while this dab is drawn. A stroke with mask protection keeps
      // the context's own put.
      std::unique_ptr<TRestorePut4> keep;
      if (!protect) keep = std::make_unique<TRestorePut4>(FPut.get(), EraseAlphaPut4);
      stdLoop(img);
      return true;
    }
    case PRMODE_GammaL: {
      // The curve built by startRender() is lent to the shared context for this loop only; the
      // guard puts the former pointer back.
      TRestore<const TLightnessCurve*> keep(FPut.get().lightness, &FLightness);
      stdLoop(img);
      return true;
    }
    case PRMODE_RubSingle:
    case PRMODE_RubDouble: {
      if (!Fstroke) return false;
      CPenTC* tip = nullptr;
      if (mode == PRMODE_RubDouble) {
        // The double mode picks up before it paints. The single mode paints with the tip taken at
        // the previous dab and picks up only afterwards, which is what drags colour along;
        // swapping the order would rub a place with itself.
        Fstroke->nextDoubleRubPen(*img, s.x, s.y, r);
        tip = Fstroke->getLastPenTC();
      } else {
        tip = Fstroke->getLastPenTC();
      }
      if (tip) rubDab(img, tip);
      if (mode == PRMODE_RubSingle) Fstroke->nextSingleRubPen(*img, s.x, s.y, r);
      return tip != nullptr;
    }
    default:
      return false;
  }
}

void CPenRender::rubDab(TMTC* img, CPenTC* tip) {
  const SPenRenderParam4& d = renderParam;
  if (d.pres <= 0 || !tip->isEnable()) return;
  sSize ofs{0, 0};
  if (!tip->getOffset(ofs, sFXSize{d.sizeR.x, d.sizeR.y})) return;
  // Adds the part of the dab cut off by the image border, so that tip and image stay aligned. The
  // check below then makes sure the whole rectangle lies inside the tip before its pixels are
  // read.
  ofs.x += d.ofs.x;
  ofs.y += d.ofs.y;
  const int32_t w = d.rect.x1 - d.rect.x0, h = d.rect.y1 - d.rect.y0;
  if (ofs.x < 0 || ofs.y < 0 || ofs.x + w > tip->width() || ofs.y + h > tip->height()) return;
  std::unique_ptr<TRestorePut4> keep;
  if (!(Fstroke && Fstroke->isMaskProtected())) keep = std::make_unique<TRestorePut4>(FPut.get(), PutColorLerpAlpha);
  const SPutContext& k = FPut.get();
  const fptrSetPixelEx4 put = FUseStdOnly ? SetPixel4ViaCallback : k.pixel4;
  for (int32_t y = d.rect.y0; y < d.rect.y1; ++y)
    for (int32_t x = d.rect.x0; x < d.rect.x1; ++x) {
      const uint8_t c = coverage(x, y);
      if (!c) continue;
      const sBGRA t = *tip->pixel(ofs.x + x - d.rect.x0, ofs.y + y - d.rect.y0);
      // Where the tip picked up nothing, with alpha 0, the dab's own colour is used.
      put(k, img->pixel(x, y), x, y, c, t.A == 0 ? d.color.u32() : t.u32());
    }
}

bool CPenRender::render1(TChannel* ch, const SStrokeData& s, uint32_t colour, float r) {
  if (!ch || !prepare(s.x, s.y, s.p, r, colour, ch->width(), ch->height())) return false;
  stdLoop1(ch);
  return true;
}

// Draws into the channel with the exact shape mode whatever the settings say, and puts the mode
// and the span direction back afterwards. For a thin pen one successful pass is enough to return
// true.
bool CPenRender::renderPen1(TChannel* ch, const SStrokeData& s, uint32_t colour, float r) {
  const uint8_t savedMode = renderAttr.shapeMode;
  const bool savedDir = bShapeDirX;
  renderAttr.shapeMode = PSMODE_RealTimeXY;
  bool ok;
  if (r >= 0.5f && r < 3.0f) {
    // A thin pencil is drawn with row spans and then with column spans, so that its
    // line keeps its weight in every direction.
    bShapeDirX = true;
    ok = render1(ch, s, colour, r);
    bShapeDirX = false;
    ok = render1(ch, s, colour, r) || ok;
  } else {
    ok = render1(ch, s, colour, r);
  }
  bShapeDirX = savedDir;
  renderAttr.shapeMode = savedMode;
  return ok;
}

// ---- corrector ---------------------------------------------------------------------------------

bool CCorrect::setType(eCorrectType t) {
  if (t == genType) return false;
  genType = t;
  return true;
}

bool CCorrect::start() {
  dataAry.assign(3, SStrokeData{0, 0, 0});
  count = 0;
  return true;
}

// Keeps the newest sample at index 0. Averaging replaces the middle one by the midpoint of its
// neighbours, and that value moves on to index 2 next time. For x of 0, 10, 20 the middle is first
// 5, then (20 + 5) / 2 = 12.5. Before start() samples are ignored.
void CCorrect::add(const SStrokeData& s) {
  if (dataAry.size() != 3) return;
  if (count == 0) {
    // The stroke begins at zero pressure.
    dataAry[0] = dataAry[1] = dataAry[2] = {s.x, s.y, 0.0f};
  } else {
    dataAry[2] = dataAry[1];
    dataAry[1] = dataAry[0];
    dataAry[0] = s;
    if (genType == corAvr)
      dataAry[1] = {(dataAry[0].x + dataAry[2].x) / 2, (dataAry[0].y + dataAry[2].y) / 2,
                    (dataAry[0].p + dataAry[2].p) / 2};
  }
  ++count;
}

// P1 is the end of the segment to draw and P0 its beginning. Raw input uses the two newest
// samples; the other types stay one sample behind, since the middle one is settled only when its
// successor arrives.
bool CCorrect::getP1(SStrokeData& s) const {
  if (dataAry.empty() || genType >= corMaxNum) return false;
  s = dataAry[genType == corRaw ? 0 : 1];
  return true;
}

bool CCorrect::getP0(SStrokeData& s) const {
  if (dataAry.empty() || genType >= corMaxNum) return false;
  s = dataAry[genType == corRaw ? 1 : 2];
  return true;
}

// ---- manager -----------------------------------------------------------------------------------

CStrokeMngr::CStrokeMngr(TStroke* stroke, CPenRender* render)
    : Fstroke(stroke), penRender(render), strokeParam(defaultStrokeParam()) {}

bool CStrokeMngr::reset(int32_t layerIndex, TMTC* image, TStroke* stroke, CBlockVMTC* source, TChannel* channel) {
  setTarget(image, channel, source);
  FPenCount = FPenPutCount = 0;
  bDirWold = -1;
  rects = {};
  layerIdx = layerIndex;
  setObject(stroke);
  return true;
}

// Takes the opacity over from the stroke in thousandths, 0.5 becoming 500, and replaces what the
// stroke settings held.
void CStrokeMngr::syncStroke() {
  if (!Fstroke) return;
  strokeParam.opaque = int32_t(std::trunc(Fstroke->getOpaque() * 1000.0f));
  if (penRender) penRender->updatePenColor();
}

// Paints nothing yet. The corrector must be started before it accepts the sample, and the colours
// are synchronised before startRender(), whose watercolour set-up mixes with the drawing colour.
bool CStrokeMngr::start(const SStrokeData& s, uint32_t eraseColor) {
  if (!correcter.start()) return false;
  correcter.add(s);
  if (Fstroke) Fstroke->setPenProgress(0);
  syncStroke();
  if (penRender) penRender->startRender(FTargetImage, eraseColor, s.x, s.y, s.p);
  return true;
}

void CStrokeMngr::putDab(float x, float y, float o, float r) {
  FDabs.push_back({x, y, o, r});
  if (!penRender) return;
  const SStrokeData sample{x, y, float(strokeParam.opaque) / 1000.0f * o};
  const bool saved = Fstroke ? Fstroke->PenIfTrans() : false;
  const uint8_t mode = penRender->getRenderAttr().renderMode;
  // The watercolour mode reads this flag from the stroke, so it is set for the one dab and put
  // back below.
  if (Fstroke && mode == PRMODE_WC && FIsInfluenceOpaque) Fstroke->SetPenIfTrans(strokeParam.enbPrsOpaque);
  if (mode == PRMODE_Blur) penRender->setBlurParam(FSrcImage, r);
  // The span direction follows the stroke's main axis: mostly horizontal movement switches it off,
  // mostly vertical movement on.
  penRender->setShapeDirX(!bDirW);
  if (penRender->isEnbRender1())
    penRender->renderPen1(FTargetChannel, sample, 255, r);
  else
    penRender->render(FTargetImage, sample, penRender->getPenColor().fgCol.u32(), r);
  if (Fstroke) Fstroke->SetPenIfTrans(saved);
}

// Walks the segment from P0 to P1 and returns the number of dabs put. FDabs holds the dabs of the
// latest call only. Two equal positions give no dab, even when the pressure changed.
int32_t CStrokeMngr::stroker() {
  FDabs.clear();
  SStrokeData P1{}, P0{};
  if (!correcter.getP1(P1) || !correcter.getP0(P0)) return 0;
  rects.add(int32_t(std::nearbyint(P0.x)), int32_t(std::nearbyint(P0.y)), 8, 8, true, FPenPutCount == 0);
  const float g = float(strokeParam.prsGamma) / 100.0f;
  const float p1 = std::pow(std::max(P1.p, 0.0f), g), p0 = std::pow(std::max(P0.p, 0.0f), g);
  float dx = P1.x - P0.x, dy = P1.y - P0.y, dp = p1 - p0;
  const float L = std::max(std::fabs(dx), std::fabs(dy));
  if (L == 0.0f) return 0;
  bDirW = std::fabs(dx) >= std::fabs(dy);
  const float len = std::sqrt(dx * dx + dy * dy);
  if (L >= 1.0f) {
    // Scales the step to one pixel along the longer axis: from (0, 0) to (10, 5) it is (1, 0.5)
    // taken 10 times. A segment shorter than a pixel keeps its whole difference and is taken in
    // one step.
    const float div = bDirW ? std::fabs(dx) : std::fabs(dy);
    dx /= div, dy /= div, dp /= div;
  }
  float x = P0.x + 0.25f, y = P0.y + 0.25f, p = p0;
  int32_t n = int32_t(std::ceil(L));
  const float R = penRender ? penRender->getPenRadius() : 0.0f;
  float Rmin = R, dR = 0;
  if (strokeParam.enbPrsRadius) {
    Rmin = penRender->getPenMinRadius(R);
    dR = R - Rmin;
  }
  // The radius runs linearly between the minimum and the full one by pressure; without pressure on
  // the radius dR is 0 and both ends equal R.
  const float rA = Rmin + dR * p1, rB = Rmin + dR * p0;
  // A dab is put at every m-th step, worked out from the full radius. Small radii and spacings
  // below one step fall back to a dab at each step.
  int32_t m = penRender ? int32_t(std::ceil(penRender->calcPenSpacing(float(strokeParam.spacing) / 1000.0f, R))) : 1;
  if (rA < float(strokeParam.everyFreqR) || rB < float(strokeParam.everyFreqR) || m < 1) m = 1;
  if (rA < float(strokeParam.highDensityR) || rB < float(strokeParam.highDensityR)) {
    // Very small tips get finer steps, so that their dabs lie closer. A segment of 10 steps
    // becomes 20 half steps, or 30 thirds when the smaller radius is at most 0.7.
    const int32_t k = std::min(rA, rB) <= 0.7f ? 3 : 2;
    dx /= float(k), dy /= float(k), dp /= float(k);
    n *= k;
  }
  const float progress = len / L * 4.0f;
  int32_t put = 0;
  for (int32_t i = 0; i < n; ++i) {
    const float o = strokeParam.enbPrsOpaque ? p : 1.0f;
    const float r = Rmin + dR * p;
    // FPenCount runs on across calls, so the spacing carries over from one segment to the next
    // instead of starting afresh at each sample.
    if (FPenCount % m == 0) {
      putDab(x, y, o, r);
      const sSize sz = penRender ? penRender->calcEffectivePenSize(r) : sSize{0, 0};
      rects.add(int32_t(std::nearbyint(x)), int32_t(std::nearbyint(y)), sz.x, sz.y, false, FPenPutCount == 0);
      ++FPenPutCount;
      ++put;
    }
    x += dx, y += dy;
    // The step count is rounded up, so the last step can pass the end of the segment; the clamp
    // keeps the pressure within 0 to 1.
    p = std::clamp(p + dp, 0.0f, 1.0f);
    bDirWold = bDirW ? 1 : 0;
    lastPos = {x, y};
    if (Fstroke) Fstroke->AddPenProgress(progress * p);
    ++FPenCount;
  }
  return put;
}

void CStrokeMngr::clearFlowAlpha(const sBox* box, bool force) {
  // Without force the mask is cleared only when the renderer paints into the channel; with no
  // channel nothing happens.
  if (!FTargetChannel || !(force || (penRender && penRender->isEnbRender1()))) return;
  clearFlowMask(*FTargetChannel, box);
}

}  // namespace zv
