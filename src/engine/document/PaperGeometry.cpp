// Layer geometry: the builders behind the document's move, turn, scale, crop,
// canvas-resize, resolution and split commands. Positions and trigonometric factors
// are 16.16 fixed point; everything that can grow with a layer's extent or its
// distance from the paper is held in 64 bits, so a layer far off the paper or close
// to the largest size neither wraps nor builds a wrong-sized image.
#include "document/PaperGeometry.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <new>

#include "brush/Pattern.h"
#include "document/Paper.h"
#include "pixels/PixelMemory.h"
#include "pixels/ShortfallWatch.h"
#include "pixels/blocks.h"
#include "platform/DebugOut.h"
#include "platform/Texts.h"

namespace zv {

const char* const kMakeResizeLayerExFailedText = "makeResizeLayerEx: Exception!";
const char* const kMakeResizeLayerFailedText = "makeResizeLayer: Exception!";
const char* const kMakeZoomLayerFailedText = "makeZoomLayer: Exception!";
const char* const kZoomProgressCaption = "Changing the resolution";
const char* const kZoomProgressLine = "Processing %s...";

namespace {

constexpr int64_t kFix = 65536;
// The largest image edge a builder makes: 16.16 positions must stay below 2^15 pixels.
constexpr int64_t kMaxEdge = 32767;

bool edgeOk(int64_t v) {
  return v > 0 && v <= kMaxEdge;
}
bool posOk(int64_t v) {
  return v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max();
}

int32_t previewEdge(const CLayerData& ld) {
  return ld.previewTC ? std::max(ld.previewTC->width(), ld.previewTC->height()) : 1;
}

// A new raster layer of w x h for src: src's index, no undo stack, src's blend mode.
std::unique_ptr<CLayerData> newLayerFor(const CLayerData& src, int64_t w, int64_t h, int32_t edge) {
  if (!edgeOk(w) || !edgeOk(h)) return nullptr;
  auto nl = std::make_unique<CLayerData>(src.index, false);
  if (!nl->createLayer(int32_t(w), int32_t(h), std::max(edge, 1), src.GetMode(), ltRaster)) return nullptr;
  nl->FLayerParam = src.FLayerParam;
  return nl;
}

void copyAttrOrTitle(CLayerData& dst, CLayerData& src, bool attr) {
  if (attr)
    dst.copyAttr(src, true);
  else
    dst.title = src.title;
}

// The preview follows viewSize's proportions, so it is remade once viewSize is final.
void rebuildPreview(CLayerData& ld, int32_t edge) {
  ld.resizePreview(edge, edge);
  ld.updatePreview();
}

// Copies every level of src's layer mask (unchanged, with its own position) to dst.
bool copyLayerMask(CLayerData& dst, CLayerData& src) {
  if (src.layerType() == ltSetBegin || !src.HasLayerMask()) return true;
  TLayerMaskData& sm = src.readLayerMaskData();
  TLayerMaskData nm;
  for (auto& m : sm.Masks) {
    auto c = std::make_unique<CBlockVCH>(m->Width(), m->Height(), m->BlockUnitSize(), m->BgAlpha());
    if (!c->isEnable() || !c->simpleCopy(m.get())) return false;
    nm.Masks.push_back(std::move(c));
  }
  nm.ViewPos = sm.ViewPos;
  nm.Enabled = sm.Enabled;
  nm.Link = sm.Link;
  nm.DefaultValue = sm.DefaultValue;
  dst.AttachLayerMask(nm);
  dst.readLayerMaskData().Preview =
      std::make_unique<TMTC>(std::max(1, dst.previewTC ? dst.previewTC->width() : 1),
                             std::max(1, dst.previewTC ? dst.previewTC->height() : 1));
  dst.UpdateMaskPreview();
  return true;
}

// A new layer mask of w x h filled by fill, taking Link, Enabled and DefaultValue from src.
bool newMaskLike(CLayerData& dst, CLayerData& src, int32_t w, int32_t h, uint8_t fill) {
  TLayerMaskData& sm = src.readLayerMaskData();
  const bool link = sm.Link, enabled = sm.Enabled;
  const uint8_t def = sm.DefaultValue;
  if (!dst.CreateLayerMask(w, h, fill)) return false;
  TLayerMaskData& dm = dst.readLayerMaskData();
  dm.Link = link;
  dm.Enabled = enabled;
  dm.DefaultValue = def;
  dm.ViewPos = {0, 0};
  return true;
}

// Copies the text images of src (a text layer) into dst. A copy whose buffer found no
// memory comes out empty: the letters would be lost, so the whole copy fails instead
// (every caller builds its list inside a guard that refuses the command then).
void copyTextImages(CLayerData& dst, CLayerData& src) {
  dst.FTextImages.clear();
  for (auto& t : src.FTextImages) {
    auto c = std::make_unique<TMTC>(*t);
    if (t->isEnable() && !c->isEnable()) throw std::bad_alloc();
    dst.FTextImages.push_back(std::move(c));
  }
}

}  // namespace

// ---------------------------------------------------------------- the resampler

CScaleLayerImage::CScaleLayerImage(CBlockVMTC* src, CBlockVMTC* dst) : srcImg(src), dstImg(dst) {
  srcSize = {src->Width(), src->Height()};
  dstSize = {dst->Width(), dst->Height()};
}

const void* CScaleLayerImage::srcPixelAddr(int32_t x, int32_t y) {
  // Reading leaves the source stored as it was: the old layer goes to undo, and a
  // uniform block committed here would come back from it as pixels. A merge passes
  // over a uniform clear block but lays stored clear pixels on, which some modes round.
  TPoint pt{x, y};
  clampPointToSize(pt, srcSize);
  if (!srcImg->isUntouched())
    if (const void* p = srcImg->seekPixelAddr(pt.x, pt.y, false)) return p;
  srcSpare = sBGRA::fromU32(srcImg->getColor(pt.x, pt.y));
  return &srcSpare;
}

void* CScaleLayerImage::dstPixelAddr(int32_t x, int32_t y) {
  // Once a block is lost no other is asked for: each ask would warn again.
  if (lostBlock) return &spare;
  sBGRA* p = dstImg->seekPixel(x, y);
  if (p) return p;
  lostBlock = true;
  stopped = true;
  return &spare;
}

bool scaleLayerImage(CBlockVMTC& src, CBlockVMTC& dst) {
  CScaleLayerImage s(&src, &dst);
  const bool ok = s.scale({0, 0, src.Width(), src.Height()}, {0, 0, dst.Width(), dst.Height()}) && !s.lostBlock;
  if (ok) dst.shrinkMemory(false);
  return ok;
}

bool scaleLayerImage2(CBlockVMTC& src, CBlockVMTC& dst) {
  CScaleLayerImage s(&src, &dst);
  const bool ok = s.scale2({0, 0, src.Width(), src.Height()}, {0, 0, dst.Width(), dst.Height()}) && !s.lostBlock;
  if (ok) dst.shrinkMemory(false);
  return ok;
}

void installLayerImage(CLayerData& ld, CBlockVMTC& img) {
  ld.Resize(img.Width(), img.Height());
  // A block that found no memory (warned) fails the resample as a disabled image does.
  if (!ld.imageTC->copyArea(img)) throw std::bad_alloc();
  ld.imageTC->shrinkMemory(false);
}

void resampleLayerImage(CLayerData& src, CLayerData& dst, int32_t w, int32_t h, int32_t method, bool second,
                        CBlockVMTC* from) {
  CBlockVMTC& pic = from ? *from : *src.imageTC;
  // Scaled into a store of its own even where dst is a new layer: scaling straight into
  // it would leave the neutral colour in the edge blocks past the image, where the change
  // made in place leaves the clear white of a new table.
  CBlockVMTC img{w, h};
  if (!img.isEnable()) throw std::bad_alloc();
  img.clearImage(src.GetMode());
  if (method == 1)
    pic.FilterSmallenHQ(img);
  // A block of the new picture that found no memory (warned once) fails the resample.
  else if (second ? !scaleLayerImage2(pic, img) : !scaleLayerImage(pic, img))
    throw std::bad_alloc();
  installLayerImage(dst, img);
}

bool scaleMaskImage2(CBlockVCH& src, CBlockVCH& dst) {
  CScaleMaskImage s(&src, &dst);
  const bool ok = s.scale2({0, 0, src.Width(), src.Height()}, {0, 0, dst.Width(), dst.Height()});
  if (ok) dst.shrinkMemory();
  return ok;
}

int64_t zoomEdge(int32_t v, float f) {
  return int64_t(std::floor(float(v) * f + 0.5f));
}

void zoomTextLayer(CLayerData& l, float sx, float sy, bool relayout, bool textOpt) {
  if (relayout && l.FTextList) {
    // The characters as read from a file no longer match: the text is stored anew.
    l.FStoredText.reset();
    l.resizeText(sx, sy, textOpt, true);
    return;
  }
  // The text keeps its size and its images: it moves whole with its box. Its place
  // scaled apart from the box would no longer be where the images hold it, and the next
  // command that lays the text out again from its characters (an invert, its undo)
  // would shift it.
  const int32_t dx = int32_t(zoomEdge(l.FTextBox.x, sx)) - l.FTextBox.x;
  const int32_t dy = int32_t(zoomEdge(l.FTextBox.y, sy)) - l.FTextBox.y;
  l.moveText(dx, dy);
}

void zoomPlainEntry(CLayerData& src, CLayerData& dst, sSize np, float sx, float sy, bool relayout, bool textOpt) {
  const eLayerType type = src.layerType();
  if (&src == &dst) {
    const sSize is = src.imageSize();
    dst.Resize(int32_t(zoomEdge(is.x, sx)), int32_t(zoomEdge(is.y, sy)));
    // Its own image holds no picture (a text layer's letters are in its text images):
    // cleared in its mode's colour, as the new one of the copy, whatever colour made it.
    if (dst.imageTC) {
      dst.imageTC->clearImage(dst.GetMode());
      dst.updateMipmapCaches(true);
    }
  } else {
    if (type == ltText) copyTextImages(dst, src);
    dst.copyAttr(src, true);
  }
  // The new image has the paper's origin at its own, whatever turn or fit had moved it
  // there before.
  dst.ViewPos = {0, 0};
  // The view size is what the next change scales from: left at the old paper, the entry
  // would be scaled by the wrong factors then.
  dst.viewSize = np;
  if (type == ltText) zoomTextLayer(dst, sx, sy, relayout, textOpt);
}

// ---------------------------------------------------------------- fitting and moving

bool makeFitLayer(sSize paper, CLayerData& ld, std::unique_ptr<CLayerData>& fitted) {
  fitted.reset();
  CBlockVMTC* img = ld.imageTC;
  if (!img) return false;
  img->shrinkMemory(false);
  int64_t x0 = 0, y0 = 0, x1 = paper.x, y1 = paper.y;
  sRect v;
  if (img->findVisibleRect(&v)) {
    x0 = std::min<int64_t>(int64_t(v.x0) - ld.ViewPos.x, 0);
    y0 = std::min<int64_t>(int64_t(v.y0) - ld.ViewPos.y, 0);
    x1 = std::max<int64_t>(int64_t(v.x1) - ld.ViewPos.x, paper.x);
    y1 = std::max<int64_t>(int64_t(v.y1) - ld.ViewPos.y, paper.y);
  }
  const int64_t w = x1 - x0, h = y1 - y0;
  const int64_t u = img->BlockUnitSize();
  if ((w + u - 1) / u == img->RepeatSize().x && (h + u - 1) / u == img->RepeatSize().y) return true;
  const int32_t edge = previewEdge(ld);
  auto nl = newLayerFor(ld, w, h, edge);
  if (!nl) return false;
  const int64_t sx = int64_t(ld.ViewPos.x) + x0, sy = int64_t(ld.ViewPos.y) + y0;
  if (!posOk(sx) || !posOk(sy) || !posOk(-x0) || !posOk(-y0)) return false;
  sPos d{0, 0};
  sBox b{int32_t(sx), int32_t(sy), int32_t(w), int32_t(h)};
  if (!nl->imageTC->copyArea(*img, d, b)) return false;  // warned
  nl->imageTC->shrinkMemory(false);
  if (!nl->updateMipmapCaches(true)) return false;  // warned
  nl->ViewPos = {int32_t(-x0), int32_t(-y0)};
  nl->viewSize = paper;
  nl->copyAttr(ld, true);
  // The layer mask lies on the paper by its own position: it moves over unchanged.
  if (!copyLayerMask(*nl, ld)) return false;
  rebuildPreview(*nl, edge);
  fitted = std::move(nl);
  return true;
}

bool fitLayer(sSize paper, std::unique_ptr<CLayerData>& ld) {
  if (!ld) return false;
  std::unique_ptr<CLayerData> nl;
  try {
    if (!makeFitLayer(paper, *ld, nl) || !nl) return false;
  } catch (...) {
    return false;
  }
  // The old layer is freed here, so its tone can move over rather than be lost.
  nl->SetTone(ld->SetTone(nullptr));
  ld = std::move(nl);
  return true;
}

std::unique_ptr<CLayerData> makeMoveLayer(CLayerData& ld, sSize newSize, sSize maxPreview, sSize paper,
                                          TPoint newViewPos, TPoint dstPos) {
  if (!ld.imageTC) return nullptr;
  const int32_t edge = std::max(maxPreview.x, maxPreview.y);
  auto nl = newLayerFor(ld, newSize.x, newSize.y, edge);
  if (!nl) return nullptr;
  nl->copyAttr(ld, true);
  nl->ViewPos = newViewPos;
  nl->viewSize = ld.viewSize;
  if (!copyLayerMask(*nl, ld)) return nullptr;
  ld.imageTC->shrinkMemory(false);
  sPos d = dstPos;
  sBox b{0, 0, ld.imageTC->Width(), ld.imageTC->Height()};
  if (!nl->imageTC->copyArea(*ld.imageTC, d, b)) return nullptr;  // warned
  if (!nl->updateMipmapCaches(true)) return nullptr;  // warned
  // A fit that found no memory would leave the layer larger than a replay makes it.
  std::unique_ptr<CLayerData> fitted;
  if (!makeFitLayer(paper, *nl, fitted)) return nullptr;
  if (fitted) {
    fitted->SetTone(nl->SetTone(nullptr));
    nl = std::move(fitted);
  }
  rebuildPreview(*nl, edge);
  return nl;
}

// ---------------------------------------------------------------- quarter turns

std::unique_ptr<CLayerData> makeRot90Layer(sSize paper, CLayerData& ld, bool right) {
  if (!ld.imageTC) return nullptr;
  const int64_t W = ld.imageTC->Width(), H = ld.imageTC->Height();
  const int64_t vx = ld.ViewPos.x, vy = ld.ViewPos.y;
  const int64_t pw = paper.x, ph = paper.y, hx = pw / 2, hy = ph / 2;
  const int64_t x1 = W - vx, y1 = H - vy;
  int64_t NX, NY;
  if (right) {
    NX = (y1 - ph) + hy - hx;
    NY = vx + hx - hy;
  } else {
    NX = vy + hy - hx;
    NY = (x1 - pw) + hx - hy;
  }
  int64_t OX = 0, OY = 0;
  if (NX < 0) {
    OX = -NX;
    NX = 0;
  }
  if (NY < 0) {
    OY = -NY;
    NY = 0;
  }
  const int64_t w = std::max({pw, H, H + OX, NX + pw});
  const int64_t h = std::max({ph, W, W + OY, NY + ph});
  if (!posOk(NX) || !posOk(NY)) return nullptr;
  const int32_t edge = previewEdge(ld);
  auto nl = newLayerFor(ld, w, h, edge);
  if (!nl) return nullptr;
  // A block the turn could not get would be a hole in the turned layer: refuse instead.
  if (!ld.imageTC->rot90(sPos{int32_t(OX), int32_t(OY)}, *nl->imageTC, right)) return nullptr;
  nl->imageTC->shrinkMemory(false);
  if (!nl->updateMipmapCaches(true)) return nullptr;
  nl->ViewPos = {int32_t(NX), int32_t(NY)};
  nl->viewSize = paper;
  nl->copyAttr(ld, true);
  rebuildPreview(*nl, edge);
  return nl;
}

// ---------------------------------------------------------------- free rotation

namespace {

struct SFixTurn {
  int64_t s, c;
};

// Step 3 of the rotation: each operand shifted right by 8 (arithmetic) before the product.
inline void turnFix(int64_t x, int64_t y, int64_t s, int64_t c, int64_t& ox, int64_t& oy) {
  ox = (x >> 8) * (c >> 8) - (y >> 8) * (s >> 8);
  oy = (x >> 8) * (s >> 8) + (y >> 8) * (c >> 8);
}

SFixTurn fixTurn(float deg) {
  const float rad = deg * 3.14159265358979f / 180.0f;
  return {std::llround(std::sin(double(rad)) * 65536.0), std::llround(std::cos(double(rad)) * 65536.0)};
}

struct STap {
  int32_t ix, iy;
  int64_t w00, w10, w01, w11;
};

inline void tapWeights(int64_t sx, int64_t& w0, int64_t& w1) {
  const int64_t cx = (sx + 65535) & ~int64_t(0xFFFF);
  if (cx == sx) {
    w0 = 65536;
    w1 = 0;
  } else {
    w0 = cx - sx;
    w1 = 65536 - w0;
  }
}

inline uint32_t clampShift(int64_t v) {
  return uint32_t(std::clamp<int64_t>(v, 0, 0xFF0000) >> 16);
}

uint32_t sampleStraight(CBlockVMTC& src, const STap& t) {
  const sBGRA p[4] = {
      sBGRA::fromU32(src.getColor2(t.ix, t.iy)), sBGRA::fromU32(src.getColor2(t.ix + 1, t.iy)),
      sBGRA::fromU32(src.getColor2(t.ix, t.iy + 1)), sBGRA::fromU32(src.getColor2(t.ix + 1, t.iy + 1))};
  const int64_t w[4] = {t.w00, t.w10, t.w01, t.w11};
  int64_t b = 0, g = 0, r = 0, a = 0;
  for (int k = 0; k < 4; ++k) {
    b += w[k] * p[k].B;
    g += w[k] * p[k].G;
    r += w[k] * p[k].R;
    a += w[k] * p[k].A;
  }
  return sBGRA{uint8_t(clampShift(b)), uint8_t(clampShift(g)), uint8_t(clampShift(r)), uint8_t(clampShift(a))}
      .u32();
}

uint32_t samplePremultiplied(CBlockVMTC& src, const STap& t) {
  const sBGRA p[4] = {
      sBGRA::fromU32(src.getColor2(t.ix, t.iy)), sBGRA::fromU32(src.getColor2(t.ix + 1, t.iy)),
      sBGRA::fromU32(src.getColor2(t.ix, t.iy + 1)), sBGRA::fromU32(src.getColor2(t.ix + 1, t.iy + 1))};
  const int64_t w[4] = {t.w00, t.w10, t.w01, t.w11};
  int64_t b = 0, g = 0, r = 0, a = 0;
  for (int k = 0; k < 4; ++k) {
    const float f = float(p[k].A) / 255.0f;
    b += w[k] * int64_t(float(p[k].B) * f);
    g += w[k] * int64_t(float(p[k].G) * f);
    r += w[k] * int64_t(float(p[k].R) * f);
    a += w[k] * p[k].A;
  }
  if (a == 0) return 0;
  auto un = [a](int64_t c) {
    const float v = float(c) / float(a) * 255.0f;
    return uint8_t(std::clamp<int64_t>(int64_t(v), 0, 255));
  };
  return sBGRA{un(b), un(g), un(r), uint8_t(clampShift(a))}.u32();
}

std::unique_ptr<CLayerData> rotateLayer(sSize paper, CLayerData& ld, float deg, bool premultiplied) {
  if (!ld.imageTC) return nullptr;
  const int64_t pw = paper.x, ph = paper.y;
  const int64_t hw = pw * kFix / 2, hh = ph * kFix / 2;
  const int64_t W = ld.imageTC->Width(), H = ld.imageTC->Height();
  const int64_t vx = ld.ViewPos.x, vy = ld.ViewPos.y;
  const int64_t x0 = -vx, y0 = -vy, x1 = W - vx, y1 = H - vy;
  const SFixTurn tr = fixTurn(deg);
  const int64_t cx[4] = {x0 * kFix - hw, x1 * kFix - hw, x0 * kFix - hw, x1 * kFix - hw};
  const int64_t cy[4] = {y0 * kFix - hh, y0 * kFix - hh, y1 * kFix - hh, y1 * kFix - hh};
  int64_t minX = 0, maxX = 0, minY = 0, maxY = 0;
  for (int k = 0; k < 4; ++k) {
    int64_t tx, ty;
    turnFix(cx[k], cy[k], tr.s, tr.c, tx, ty);
    minX = k ? std::min(minX, tx) : tx;
    maxX = k ? std::max(maxX, tx) : tx;
    minY = k ? std::min(minY, ty) : ty;
    maxY = k ? std::max(maxY, ty) : ty;
  }
  auto axis = [](int64_t half, int64_t mn, int64_t mx, int64_t paperEdge, int64_t& size, int64_t& N) {
    if (half - (mn < 0 ? -mn : mn) > 0) {
      size = std::max(paperEdge, (mx + half) / kFix);
      N = 0;
    } else {
      size = std::max(paperEdge, (mx - mn) / kFix);
      N = (-mn - half) / kFix;
    }
  };
  int64_t width, height, NX, NY;
  axis(hw, minX, maxX, pw, width, NX);
  axis(hh, minY, maxY, ph, height, NY);
  width = std::max(width, pw + NX);
  height = std::max(height, ph + NY);
  if (!posOk(NX) || !posOk(NY)) return nullptr;
  const int32_t edge = previewEdge(ld);
  auto nl = newLayerFor(ld, width, height, edge);
  if (!nl) return nullptr;
  nl->ViewPos = {int32_t(NX), int32_t(NY)};
  const int64_t Sx = vx * kFix + hw, Sy = vy * kFix + hh;
  const int64_t Dx = NX * kFix + hw, Dy = NY * kFix + hh;
  const int64_t t = -tr.s;
  CBlockVMTC& src = *ld.imageTC;
  CBlockVMTC& dst = *nl->imageTC;
  for (int64_t Y = 0; Y < height; ++Y) {
    for (int64_t X = 0; X < width; ++X) {
      int64_t rx, ry;
      turnFix(X * kFix - Dx + 32768, Y * kFix - Dy + 32768, t, tr.c, rx, ry);
      const int64_t sx = Sx + rx - 32768, sy = Sy + ry - 32768;
      STap tap;
      const int64_t ix = sx / kFix, iy = sy / kFix;
      // A tap beyond 32 bits reads the source's initial colour like any other outside point.
      tap.ix = int32_t(std::clamp<int64_t>(ix, -(int64_t(1) << 30), int64_t(1) << 30));
      tap.iy = int32_t(std::clamp<int64_t>(iy, -(int64_t(1) << 30), int64_t(1) << 30));
      int64_t wx0, wx1, wy0, wy1;
      tapWeights(sx, wx0, wx1);
      tapWeights(sy, wy0, wy1);
      tap.w00 = (wx0 * wy0) >> 16;
      tap.w10 = (wx1 * wy0) >> 16;
      tap.w01 = (wx0 * wy1) >> 16;
      tap.w11 = 65536 - tap.w00 - tap.w10 - tap.w01;
      const uint32_t col = premultiplied ? samplePremultiplied(src, tap) : sampleStraight(src, tap);
      if (sBGRA* p = dst.seekPixelNC(int32_t(X), int32_t(Y))) *p = sBGRA::fromU32(col);
    }
  }
  dst.shrinkMemory(false);
  nl->viewSize = paper;
  if (!premultiplied && !nl->updateMipmapCaches(true)) return nullptr;
  nl->copyAttr(ld, true);
  rebuildPreview(*nl, edge);
  return nl;
}

std::unique_ptr<CLayerData> scaleLayer(sSize paper, CLayerData& ld, int32_t Wn, int32_t Hn, bool weighted) {
  if (!ld.imageTC || Wn <= 0 || Hn <= 0) return nullptr;
  const int64_t W = ld.imageTC->Width(), H = ld.imageTC->Height();
  const int64_t bx = int64_t(Wn) * ld.ViewPos.x / W, by = int64_t(Hn) * ld.ViewPos.y / H;
  const int64_t w = bx + std::max<int64_t>(Wn - bx, paper.x);
  const int64_t h = by + std::max<int64_t>(Hn - by, paper.y);
  if (!posOk(bx) || !posOk(by)) return nullptr;
  const int32_t edge = previewEdge(ld);
  auto nl = newLayerFor(ld, w, h, edge);
  if (!nl) return nullptr;
  CScaleLayerImage s(ld.imageTC, nl->imageTC);
  const sBox sb{0, 0, int32_t(W), int32_t(H)}, db{0, 0, Wn, Hn};
  weighted ? s.scale2(sb, db) : s.scale(sb, db);
  if (s.lostBlock) return nullptr;
  nl->imageTC->shrinkMemory(false);
  if (!weighted && !nl->updateMipmapCaches(true)) return nullptr;
  nl->ViewPos = {int32_t(bx), int32_t(by)};
  nl->viewSize = paper;
  nl->copyAttr(ld, true);
  rebuildPreview(*nl, edge);
  return nl;
}

}  // namespace

std::unique_ptr<CLayerData> makeRotateLayer(sSize paper, CLayerData& ld, float deg) {
  return rotateLayer(paper, ld, deg, false);
}
std::unique_ptr<CLayerData> makeRotateLayer2(sSize paper, CLayerData& ld, float deg) {
  return rotateLayer(paper, ld, deg, true);
}
std::unique_ptr<CLayerData> makeScaleLayer(sSize paper, CLayerData& ld, int32_t w, int32_t h) {
  return scaleLayer(paper, ld, w, h, false);
}
std::unique_ptr<CLayerData> makeScaleLayer2(sSize paper, CLayerData& ld, int32_t w, int32_t h) {
  return scaleLayer(paper, ld, w, h, true);
}

// ---------------------------------------------------------------- cut to the paper

std::unique_ptr<CLayerData> makeCutOutsideLayer(CLayerData& ld, sSize paper, int32_t dx, int32_t dy) {
  if (!ld.imageTC) return nullptr;
  const int32_t edge = previewEdge(ld);
  auto nl = newLayerFor(ld, paper.x, paper.y, edge);
  if (!nl) return nullptr;
  const int64_t sx = int64_t(ld.ViewPos.x) + dx, sy = int64_t(ld.ViewPos.y) + dy;
  if (!posOk(sx) || !posOk(sy)) return nullptr;
  sPos d{0, 0};
  sBox b{int32_t(sx), int32_t(sy), paper.x, paper.y};
  if (!nl->imageTC->copyArea(*ld.imageTC, d, b)) return nullptr;  // warned
  nl->imageTC->shrinkMemory(false);
  nl->viewSize = paper;
  if (ld.layerType() != ltSetBegin && ld.HasLayerMask()) {
    const TPoint mvp = ld.readMaskViewPos();
    if (!newMaskLike(*nl, ld, paper.x, paper.y, ld.readDefaultMaskValue() == 255 ? 255 : 0)) return nullptr;
    if (!nl->GetLayerMask(0)->copyArea(*ld.GetLayerMask(0), sPos{0, 0}, sBox{mvp.x, mvp.y, paper.x, paper.y},
                                       false))
      return nullptr;
    nl->UpdateMaskMipmapCaches();
    nl->UpdateMaskPreview();
  }
  const TLayerMaskData keep{{}, nullptr, nl->readMaskViewPos(), false, false, 0};
  nl->copyAttr(ld, true);
  // copyAttr takes the old mask's position; the rebuilt mask starts at the paper's origin.
  nl->writeMaskViewPos(keep.ViewPos);
  if (!nl->updateMipmapCaches(true)) return nullptr;  // warned
  rebuildPreview(*nl, edge);
  return nl;
}

// ---------------------------------------------------------------- whole lists

namespace {

// Set pairs, active index and blend table of a rebuilt list, from the old list.
void finishList(CLayerMngr& nl, CLayerMngr& old) {
  for (int32_t i = 0; i < old.getLayerCount(); ++i) {
    CLayerData* o = old.getLayer(i);
    if (o->layerType() != ltSetBegin && o->layerType() != ltSetEnd) continue;
    CLayerData* pair = o->layerSetPair();
    for (int32_t j = 0; pair && j < old.getLayerCount(); ++j)
      if (old.getLayer(j) == pair) nl.getLayer(i)->setLayerSetPair(nl.getLayer(j));
  }
  nl.FActiveIndex = old.getCurIndex();
  nl.SetLayerParamTable(old.BindVersion());
}

}  // namespace

bool resizedEntrySize(const CLayerData& ld, TPoint offset, sSize newPaper, int32_t ver, sSize& size) {
  int64_t w = newPaper.x, h = newPaper.y;
  if (ver < 2 || ld.layerType() == ltRaster) {
    const sSize is = ld.imageSize();
    const int64_t lx0 = -int64_t(ld.ViewPos.x), ly0 = -int64_t(ld.ViewPos.y);
    const int64_t P0x = -int64_t(offset.x), P0y = -int64_t(offset.y);
    const int64_t P1x = int64_t(newPaper.x) - offset.x, P1y = int64_t(newPaper.y) - offset.y;
    w = std::max(lx0 + is.x, P1x) - std::min(lx0, P0x);
    h = std::max(ly0 + is.y, P1y) - std::min(ly0, P0y);
  }
  if (!edgeOk(w) || !edgeOk(h)) return false;
  size = {int32_t(w), int32_t(h)};
  return true;
}

bool resizeLayerEntry(CLayerData& src, CLayerData& dst, TPoint offset, sSize newPaper, int32_t ver,
                      sSize maxPreview, CBlockVMTC* kept) {
  const bool inPlace = &src == &dst;
  const eLayerType type = src.layerType();
  sSize size;
  if (!resizedEntrySize(src, offset, newPaper, ver, size)) return false;
  if (type == ltRaster && src.imageTC) {
    const sSize is = src.imageSize();
    const int64_t lx0 = -int64_t(src.ViewPos.x), ly0 = -int64_t(src.ViewPos.y);
    const int64_t Ux0 = std::min<int64_t>(lx0, -int64_t(offset.x)), Uy0 = std::min<int64_t>(ly0, -int64_t(offset.y));
    std::unique_ptr<CBlockVMTC> keep;
    CBlockVMTC* from = src.imageTC;
    if (inPlace) {
      if (kept) {
        from = kept;
      } else {
        keep = std::make_unique<CBlockVMTC>(*src.imageTC);
        if (!keep->isEnable()) return false;
        from = keep.get();
      }
      dst.Resize(size.x, size.y);
    }
    dst.imageTC->clearImage(src.GetMode());
    // Stored block for block (no shrinking), in both forms: a later merge lays a
    // committed clear pixel's colour but skips a clear one-colour block.
    sPos d{int32_t(lx0 - Ux0), int32_t(ly0 - Uy0)};
    sBox b{0, 0, is.x, is.y};
    if (!dst.imageTC->copyArea(*from, d, b)) return false;  // warned
    dst.ViewPos = {int32_t(-int64_t(offset.x) - Ux0), int32_t(-int64_t(offset.y) - Uy0)};
    dst.viewSize = newPaper;
    // The change made in place keeps every attribute of its own.
    if (!inPlace) copyAttrOrTitle(dst, src, ver > 0);
    if (!dst.updateMipmapCaches(true)) return false;  // warned
    dst.resizePreview(maxPreview.x, maxPreview.y);
    dst.updatePreview();
  } else {
    // A text layer's or a set entry's own image holds nothing: it is new, in the mode's
    // neutral colour, and the paper's origin lies at its origin, whatever turn or scale
    // had moved it there before. Cleared even at its old size: a set whose mode changed
    // still holds the former mode's neutral colour, which the copy made for undo does not.
    if (inPlace) {
      if (dst.imageTC) {
        if (dst.imageSize() != size) dst.Resize(size.x, size.y);
        dst.imageTC->clearImage(dst.GetMode());
        dst.updateMipmapCaches(true);
      }
    } else {
      if (type == ltText) copyTextImages(dst, src);
      dst.copyAttr(src, true);
    }
    dst.ViewPos = {0, 0};
    if (type == ltText) dst.moveText(offset.x, offset.y);
  }
  dst.viewSize = newPaper;
  if (type != ltSetBegin && src.HasLayerMask()) {
    if (inPlace) {
      TLayerMaskData old;
      dst.DetachLayerMask(old);
      // Kept as it was when no shifted copy can be made.
      if (!dst.CreateLayerMask(&old, offset.x, offset.y)) dst.AttachLayerMask(old);
    } else if (!dst.CreateLayerMask(&src.readLayerMaskData(), offset.x, offset.y)) {
      return false;
    }
  }
  // The tone stays in register with the paper's old origin.
  if (type != ltSetBegin)
    if (auto* t = dynamic_cast<CPat8*>(dst.readTone())) t->ofs = {-offset.x, -offset.y};
  return true;
}

std::unique_ptr<CLayerMngr> makeResizeLayerEx(CLayerMngr& list, TPoint offset, sSize newPaper, int32_t ver,
                                              IPaperHost* host) {
  CWaitCursor wc(host);
  try {
    auto nl = std::make_unique<CLayerMngr>(24, list.FMaxPreviewSize.x);
    nl->FMaxPreviewSize = list.FMaxPreviewSize;
    nl->totalNum = list.totalNum;
    nl->setPaperSize(newPaper.x, newPaper.y);
    for (int32_t i = 0; i < list.getLayerCount(); ++i) {
      CLayerData& ld = *list.getLayer(i);
      sSize size;
      if (!resizedEntrySize(ld, offset, newPaper, ver, size)) return nullptr;
      if (nl->insertLayer(i, size.x, size.y, ld.GetMode(), ld.layerType(), false, ld.Opacity(), ld.Visible()) != i)
        return nullptr;
      if (!resizeLayerEntry(ld, *nl->getLayer(i), offset, newPaper, ver, nl->FMaxPreviewSize)) return nullptr;
    }
    finishList(*nl, list);
    return nl;
  } catch (...) {
    debugOutput(kMakeResizeLayerExFailedText);
    return nullptr;
  }
}

std::unique_ptr<CLayerMngr> makeResizeLayer(CLayerMngr& list, sBox B, sSize cropSize, bool copyAttr,
                                            IPaperHost* host) {
  CWaitCursor wc(host);
  try {
    auto nl = std::make_unique<CLayerMngr>(24, list.FMaxPreviewSize.x);
    nl->FMaxPreviewSize = list.FMaxPreviewSize;
    nl->setPaperSize(cropSize.x, cropSize.y);
    if (!edgeOk(cropSize.x) || !edgeOk(cropSize.y)) return nullptr;
    for (int32_t i = 0; i < list.getLayerCount(); ++i) {
      CLayerData& ld = *list.getLayer(i);
      if (nl->insertLayer(i, cropSize.x, cropSize.y, ld.GetMode(), ld.layerType(), false, ld.Opacity(),
                          ld.Visible()) != i)
        return nullptr;
      CLayerData& n = *nl->getLayer(i);
      n.viewSize = cropSize;
      if (ld.layerType() == ltText) {
        copyTextImages(n, ld);
        n.copyAttr(ld, true);
        n.moveText(-B.x, -B.y);
      } else if (ld.layerType() != ltRaster) {
        n.copyAttr(ld, true);
      } else {
        n.imageTC->clearImage(ld.GetMode());
        const int64_t dx = -int64_t(B.x) - ld.ViewPos.x, dy = -int64_t(B.y) - ld.ViewPos.y;
        if (!posOk(dx) || !posOk(dy)) return nullptr;
        sPos d{int32_t(dx), int32_t(dy)};
        sBox b{0, 0, ld.imageTC->Width(), ld.imageTC->Height()};
        if (!n.imageTC->copyArea(*ld.imageTC, d, b)) return nullptr;  // warned
        n.imageTC->shrinkMemory(false);
        copyAttrOrTitle(n, ld, copyAttr);
        n.ViewPos = {0, 0};
        if (!n.updateMipmapCaches(true)) return nullptr;  // warned
        n.resizePreview(nl->FMaxPreviewSize.x, nl->FMaxPreviewSize.y);
        n.updatePreview();
      }
      if (ld.layerType() != ltSetBegin && ld.HasLayerMask()) {
        const TPoint mvp = ld.readMaskViewPos();
        if (!newMaskLike(n, ld, cropSize.x, cropSize.y, ld.readDefaultMaskValue() == 255 ? 255 : 0))
          return nullptr;
        const int64_t mx = -int64_t(B.x) - mvp.x, my = -int64_t(B.y) - mvp.y;
        if (!posOk(mx) || !posOk(my)) return nullptr;
        CBlockVCH& src = *ld.GetLayerMask(0);
        if (!n.GetLayerMask(0)->copyArea(src, sPos{int32_t(mx), int32_t(my)},
                                         sBox{0, 0, src.Width(), src.Height()}, false))
          return nullptr;
        n.UpdateMaskMipmapCaches();
        n.UpdateMaskPreview();
      }
    }
    finishList(*nl, list);
    return nl;
  } catch (...) {
    debugOutput(kMakeResizeLayerFailedText);
    return nullptr;
  }
}

namespace {

class CProgress {
 public:
  CProgress(IPaperHost* h, int32_t steps) : m_host(h) {
    if (m_host) m_on = m_host->beginProgress(steps, shownText(kZoomProgressCaption));
  }
  ~CProgress() {
    if (m_on) m_host->endProgress();
  }
  CProgress(const CProgress&) = delete;
  CProgress& operator=(const CProgress&) = delete;
  void line(const std::string& title) {
    if (!m_on) return;
    // The line is the resource format with the layer title in place of its %s.
    const std::string f(shownText(kZoomProgressLine));
    const auto at = f.find("%s");
    m_host->progressMessage(at == std::string::npos ? f : f.substr(0, at) + title + f.substr(at + 2));
  }
  void step() {
    if (m_on) m_host->progressStep(1);
  }

 private:
  IPaperHost* m_host;
  bool m_on = false;
};

std::unique_ptr<CLayerMngr> zoomList(CLayerMngr& list, sSize np, int32_t method, bool copyAttr, bool second,
                                     bool textOpt, IPaperHost* host) {
  if (method != 1 && method != 2) return nullptr;
  CWaitCursor wc(host);
  CProgress prog(host, list.getLayerCount());
  // The resampling steps leave a block or buffer they found no memory for as it was
  // (warned and counted): such a copy has holes, and goes.
  const uint64_t blocksShort = memoryShortfalls(), flatShort = pixmem::flatShortfalls();
  try {
    auto nl = std::make_unique<CLayerMngr>(24, list.FMaxPreviewSize.x);
    nl->FMaxPreviewSize = list.FMaxPreviewSize;
    nl->totalNum = list.totalNum;
    nl->setPaperSize(np.x, np.y);
    for (int32_t i = 0; i < list.getLayerCount(); ++i) {
      CLayerData& ld = *list.getLayer(i);
      prog.line(ld.title);
      if (ld.viewSize.x <= 0 || ld.viewSize.y <= 0) return nullptr;
      const float sx = float(np.x) / float(ld.viewSize.x);
      const float sy = float(np.y) / float(ld.viewSize.y);
      const sSize is = ld.imageSize();
      const int64_t w = zoomEdge(is.x, sx), h = zoomEdge(is.y, sy);
      if (!edgeOk(w) || !edgeOk(h)) return nullptr;
      // Both forms keep each entry's kind: made raster, set markers would lose their sets
      // and text its text, and the change would not match its replay, made in place.
      const eLayerType type = ld.layerType();
      const int32_t at =
          nl->insertLayer(i, int32_t(w), int32_t(h), ld.GetMode(), type, false, ld.Opacity(), ld.Visible());
      if (at != i) return nullptr;
      CLayerData& n = *nl->getLayer(i);
      n.viewSize = np;
      if (type != ltRaster) {
        zoomPlainEntry(ld, n, np, sx, sy, second, textOpt);
      } else {
        resampleLayerImage(ld, n, int32_t(w), int32_t(h), method, second);
        copyAttrOrTitle(n, ld, copyAttr);
        if (!second) n.writeLayerType(ltRaster);
        int64_t vx = zoomEdge(ld.ViewPos.x, sx), vy = zoomEdge(ld.ViewPos.y, sy);
        vx -= std::max<int64_t>(0, vx + np.x - w);
        vy -= std::max<int64_t>(0, vy + np.y - h);
        n.ViewPos = {int32_t(vx), int32_t(vy)};
        n.viewSize = np;
        n.updateMipmapCaches(true);
        n.resizePreview(nl->FMaxPreviewSize.x, nl->FMaxPreviewSize.y);
        n.updatePreview();
      }
      if (second && ld.layerType() != ltSetBegin && ld.HasLayerMask()) {
        CBlockVCH& src = *ld.GetLayerMask(0);
        const int64_t mw = zoomEdge(src.Width(), sx), mh = zoomEdge(src.Height(), sy);
        if (!edgeOk(mw) || !edgeOk(mh)) return nullptr;
        const TPoint mvp = ld.readMaskViewPos();
        if (!newMaskLike(n, ld, int32_t(mw), int32_t(mh), ld.readDefaultMaskValue())) return nullptr;
        n.writeMaskViewPos({int32_t(zoomEdge(mvp.x, sx)), int32_t(zoomEdge(mvp.y, sy))});
        scaleMaskImage2(src, *n.GetLayerMask(0));
        n.UpdateMaskMipmapCaches();
        n.UpdateMaskPreview();
      }
      prog.step();
    }
    if (memoryShortfalls() != blocksShort || pixmem::flatShortfalls() != flatShort) return nullptr;
    finishList(*nl, list);
    return nl;
  } catch (...) {
    debugOutput(kMakeZoomLayerFailedText);
    return nullptr;
  }
}

}  // namespace

std::unique_ptr<CLayerMngr> makeZoomLayer(CLayerMngr& list, sSize newPaper, int32_t method, bool copyAttr,
                                          IPaperHost* host) {
  return zoomList(list, newPaper, method, copyAttr, false, false, host);
}
std::unique_ptr<CLayerMngr> makeZoomLayer(CLayerMngr& list, sSize newPaper, int32_t method, bool copyAttr,
                                          bool textOpt, IPaperHost* host) {
  return zoomList(list, newPaper, method, copyAttr, true, textOpt, host);
}
std::unique_ptr<CLayerMngr> makeZoomLayerOld(CLayerMngr& list, sSize newPaper, bool copyAttr,
                                             IPaperHost* host) {
  return makeZoomLayer(list, newPaper, 1, copyAttr, host);
}
std::unique_ptr<CLayerMngr> makeZoomLayerHQ(CLayerMngr& list, sSize newPaper, bool copyAttr,
                                            IPaperHost* host) {
  return makeZoomLayer(list, newPaper, 2, copyAttr, host);
}
std::unique_ptr<CLayerMngr> makeZoomLayerHQ2(CLayerMngr& list, sSize newPaper, bool copyAttr, bool textOpt,
                                             IPaperHost* host) {
  return makeZoomLayer(list, newPaper, 2, copyAttr, textOpt, host);
}

// ---------------------------------------------------------------- splitting along a selection

namespace {

// The mask's rectangle (r, document coordinates, 64 bits) in layer-image coordinates,
// clipped to the image; false when nothing remains.
bool maskRectInImage(const CLayerData& ld, SRect64 r, sRect& out) {
  const sSize is = ld.imageSize();
  r.x0 = std::max<int64_t>(r.x0 + ld.ViewPos.x, 0);
  r.y0 = std::max<int64_t>(r.y0 + ld.ViewPos.y, 0);
  r.x1 = std::min<int64_t>(r.x1 + ld.ViewPos.x, is.x);
  r.y1 = std::min<int64_t>(r.y1 + ld.ViewPos.y, is.y);
  if (r.x0 >= r.x1 || r.y0 >= r.y1) return false;
  out = {int32_t(r.x0), int32_t(r.y0), int32_t(r.x1), int32_t(r.y1)};
  return true;
}

// The mask value under layer pixel (ix, iy); 0 outside the mask.
inline uint32_t maskAt(CBlockVCH& m, const TPoint& mvp, const TPoint& lvp, int32_t ix, int32_t iy) {
  const int64_t mx = int64_t(ix) - lvp.x + mvp.x, my = int64_t(iy) - lvp.y + mvp.y;
  if (mx < 0 || my < 0 || mx >= m.Width() || my >= m.Height()) return 0;
  return m.getColor(int32_t(mx), int32_t(my)) & 0xFF;
}

}  // namespace

bool holdBlocksToCut(CLayerData& ld, CMaskData& mask) {
  if (!mask.hasMask() || !ld.imageTC) return true;
  sRect r;
  if (!maskRectInImage(ld, mask.getMaskRect64(), r)) return true;
  CBlockVCH& m = *mask.Image();
  const TPoint mvp = mask.viewPosition();
  CBlockVMTC& img = *ld.imageTC;
  for (int32_t y = r.y0; y < r.y1; ++y)
    for (int32_t x = r.x0; x < r.x1; ++x)
      if (maskAt(m, mvp, ld.ViewPos, x, y) != 0 && (img.getColor(x, y) >> 24) != 0 && !img.seekPixel(x, y)) {
        img.shrinkMemory(false);
        return false;
      }
  return true;
}

bool cutLayerWithMask(CLayerData& ld, CMaskData& mask, int32_t mode) {
  if (!mask.hasMask() || (mode != 0 && mode != 1) || !ld.imageTC) return false;
  sRect r;
  if (!maskRectInImage(ld, mask.getMaskRect64(), r)) return false;
  // Memory first: a cut that stopped at a block it could not have would leave the rest of
  // the selection uncut.
  if (!holdBlocksToCut(ld, mask)) throw std::bad_alloc();
  CBlockVCH& m = *mask.Image();
  const TPoint mvp = mask.viewPosition();
  for (int32_t y = r.y0; y < r.y1; ++y)
    for (int32_t x = r.x0; x < r.x1; ++x) {
      const uint32_t v = maskAt(m, mvp, ld.ViewPos, x, y);
      // A transparent pixel stays so (both forms scale the alpha), and its block may have no memory.
      if (v == 0 || (ld.imageTC->getColor(x, y) >> 24) == 0) continue;
      sBGRA* p = ld.imageTC->seekPixel(x, y);
      if (!p) throw std::bad_alloc();  // held above
      const uint32_t a = p->A;
      if (v == 255) {
        p->A = 0;
      } else if (mode == 0) {
        p->A = a == 255 ? uint8_t(255 - v) : uint8_t((255 - v) * a * 255 / (65025 - a * v));
      } else {
        p->A = uint8_t(a * (255 - v) / 255);
      }
    }
  ld.imageTC->shrinkMemory(false);
  ld.updateMipmapCaches(true);
  ld.updatePreview();
  return true;
}

bool maskLayerAlpha(CLayerData& ld, CMaskData& mask) {
  if (!mask.hasMask() || !ld.imageTC) return false;
  CBlockVCH& m = *mask.Image();
  const TPoint mvp = mask.viewPosition();
  sRect f;
  sRect r;
  bool any = m.findBlockRect(f);
  if (any) {
    const SRect64 e{int64_t(f.x0) - mvp.x, int64_t(f.y0) - mvp.y, int64_t(std::min(f.x1, m.Width())) - mvp.x,
                    int64_t(std::min(f.y1, m.Height())) - mvp.y};
    any = maskRectInImage(ld, e, r);
  }
  CBlockVMTC& img = *ld.imageTC;
  if (!any) {
    img.setAlphaAll(0);
    ld.updatePreview();
    return false;
  }
  const sSize is = ld.imageSize();
  sBox bands[4] = {{0, 0, is.x, r.y0},
                   {0, r.y0, r.x0, r.y1 - r.y0},
                   {r.x1, r.y0, is.x - r.x1, r.y1 - r.y0},
                   {0, r.y1, is.x, is.y - r.y1}};
  for (sBox& b : bands)
    if (b.w > 0 && b.h > 0) img.setAlpha(b, 0);
  for (int32_t y = r.y0; y < r.y1; ++y)
    for (int32_t x = r.x0; x < r.x1; ++x) {
      const uint32_t v = maskAt(m, mvp, ld.ViewPos, x, y);
      if (v == 255 || (img.getColor(x, y) >> 24) == 0) continue;
      sBGRA* p = img.seekPixel(x, y);
      if (!p) throw std::bad_alloc();
      p->A = uint8_t((uint64_t(v) * p->A * 32897u) >> 23);
    }
  ld.updatePreview();
  return true;
}

std::unique_ptr<CLayerData> makeLayerCopyInSelection(CLayerData& ld, CMaskData& mask) {
  // A block or level of the copy left out for want of memory would show pixels the
  // selection does not hold, or miss some it does: no copy then.
  const CShortfallWatch watch;
  auto nl = std::make_unique<CLayerData>(ld.index, false);
  if (!nl->createLayer(ld)) return nullptr;
  nl->freeUndo();
  try {
    maskLayerAlpha(*nl, mask);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  nl->imageTC->shrinkMemory(false);
  nl->updateMipmapCaches(true);
  nl->updatePreview();
  if (watch.seen()) return nullptr;
  return nl;
}

}  // namespace zv
