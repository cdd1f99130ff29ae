/*
 * Draws a ceiling and a floor plane in perspective, row by row, into the clipped target rectangle
 * of the layer. floorKernel and floorKernelV1 both end in floorRun, which picks its samplers and
 * writer once and then calls them for each pixel it draws. floorParamKernel turns bare parameter
 * bytes into a full record and passes it on by version. LoadLastFloorParams builds a record from
 * the remembered settings, the one state kept between calls, which a mutex guards.
 */
#include "filters/Floor.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <numbers>

#include "filters/FilterSampling.h"
#include "filters/PixelSamplers.h"
#include "pixels/BlendPut.h"
#include "pixels/ColorMath.h"
#include "pixels/ScaleImage.h"
#include "pixels/channel.h"
#include "pixels/pixelPut.h"
#include "pixels/vtc.h"

namespace zv {

namespace {

constexpr uint32_t kTransparentWhite = kFloorTransparentWhite;

// Goes through 32-bit float to 16.16 fixed point, so 1.5 becomes 98304. NaN gives 0, and values
// beyond about 32768 either way saturate, so texture positions must be reduced modulo the texture
// size before they come here.
int32_t fixOfDouble(double v) {
  const float f = float(v);
  if (std::isnan(f)) return 0;
  return int32_t(std::clamp(std::round(double(f) * 65536.0), -2147483648.0, 2147483647.0));
}

uint8_t clampCov(int64_t v) {
  return uint8_t(std::clamp<int64_t>(v, 0, 255));
}

// The test for v > 0 matters: 0 would pass the bit test alone.
bool isPow2(int32_t v) {
  return v > 0 && (v & (v - 1)) == 0;
}

// ---- samplers: (texture, u, v, weight, far colour) -> colour ----
using fptrFloorSampler = uint32_t (*)(const TMTC*, uint32_t, uint32_t, uint8_t, uint32_t);

// Lays the far colour over the wrapped texel with weight w, so the fog grows with w.
// floorSampleFogC differs only in taking the texel from the float sampler.
uint32_t floorSampleFogB(const TMTC* t, uint32_t u, uint32_t v, uint8_t w, uint32_t farc) {
  sBGRA c = sBGRA::fromU32(sampleWrapBilinearPow2(*t, u, v));
  PutColorOnTransparent(&c, farc, w);
  return c.u32();
}
uint32_t floorSampleFogC(const TMTC* t, uint32_t u, uint32_t v, uint8_t w, uint32_t farc) {
  sBGRA c = sBGRA::fromU32(sampleWrapBilinearPow2Float(*t, u, v));
  PutColorOnTransparent(&c, farc, w);
  return c.u32();
}
uint32_t floorSampleB(const TMTC* t, uint32_t u, uint32_t v, uint8_t, uint32_t) {
  return sampleWrapBilinearPow2(*t, u, v);
}
uint32_t floorFarColor(const TMTC*, uint32_t, uint32_t, uint8_t w, uint32_t farc) {
  sBGRA c = sBGRA::fromU32(kTransparentWhite);
  PutColorOnTransparent(&c, farc, w);
  return c.u32();
}
uint32_t floorTransparent(const TMTC*, uint32_t, uint32_t, uint8_t, uint32_t) {
  return kTransparentWhite;
}

// ---- writers: (pixel, colour, coverage) ----
void floorPutLocked(sBGRA* px, uint32_t col, uint8_t h) {
  PutColorAlphaCoverage(px, floorOnTransparentWhite(col).u32(), h);
}
// Merges colour and coverage over transparent white first, then uses the alpha that results as the
// weight onto the existing pixel.
void floorPutOver(sBGRA* px, uint32_t col, uint8_t h) {
  sBGRA c = sBGRA::fromU32(kTransparentWhite);
  PutColorLerpAlpha(&c, col, h);
  PutColorOnTransparent(px, c.u32(), c.A);
}
// Drops the old pixel before blending, so even a coverage of 0 does not keep the layer's content.
void floorPutReplace(sBGRA* px, uint32_t col, uint8_t h) {
  *px = sBGRA::fromU32(kTransparentWhite);
  PutColorLerpAlpha(px, floorOnTransparentWhite(col).u32(), h);
}
void floorPutReplaceColor(sBGRA* px, uint32_t col, uint8_t h) {
  *px = sBGRA::fromU32(kTransparentWhite);
  PutColorOnTransparent(px, col, h);
}

const SFltFloor* floorRecord(const sFlt4Params* p, const void* obj, int32_t len) {
  if (!isValidFlt4Params(p) || !obj || len != kFltFloorLen) return nullptr;
  const SFltFloor* r = static_cast<const SFltFloor*>(obj);
  for (const SFltTexture& t : r->stex)
    if (t.tc && t.tc->width() > 0 && t.tc->height() > 0) return r;
  return nullptr;
}

// A texture the masks can wrap in: both sides powers of two.
const TMTC* wrappableTexture(const SFltTexture& t) {
  return t.tc && isPow2(t.tc->width()) && isPow2(t.tc->height()) ? t.tc.get() : nullptr;
}

bool floorRun(sFlt4Params* p, const void* obj, int32_t len, bool older) {
  const SFltFloor* rec = floorRecord(p, obj, len);
  if (!rec) return false;
  const SFltFloorParam f = rec->sfloor;
  for (float v : {f.y, f.head, f.pitch})
    if (!std::isfinite(v)) return false;
  // A texture with a side that is not a power of two becomes null here, and its plane then counts
  // as not drawn whatever texEnbFlag says.
  const TMTC* tex[2] = {wrappableTexture(rec->stex[0]), wrappableTexture(rec->stex[1])};
  const bool drawn[2] = {(f.texEnbFlag & 1) && tex[0], (f.texEnbFlag & 2) && tex[1]};
  const sRect& mr = p->maskRect;
  const int64_t W = mr.x1 - mr.x0, Hh = mr.y1 - mr.y0;
  // Distances in the record are percentages of the longer side: at 800 x 600 s is 8, and an
  // eye2scr of 100 is 800 pixels.
  const double s = double(std::max(W, Hh)) / 100.0;
  const double cx = (mr.x0 + mr.x1) / 2.0, cy = (mr.y0 + mr.y1) / 2.0;
  const int64_t q = (W + Hh) / 4;
  // The fog distance runs from q at maxfar 0 to 200 q at 100. For a 400 x 400 rectangle q is 200,
  // and maxfar 25 gives 0.125 * 199 * 200 + 200 = 5175. The lower bound of 1 keeps the division
  // below valid for tiny rectangles.
  const int64_t far = std::max<int64_t>(1, int64_t(std::pow(f.maxfar / 100.0, 1.5) * 199 * double(q) + double(q)));
  const double invFar = 65536.0 / double(far);
  const uint32_t farRGB = f.farcol.u32() & 0x00FFFFFFu;
  // In integers: the product in doubles falls just short at multiples of 20 (100 x 2.55
  // is 254.99...), which would leave full opacity one step short of full coverage.
  const int64_t opac = int64_t(std::clamp(f.alpha, -1000, 1000)) * 255 / 100 + 255;
  const double sh = std::sin(-double(f.head)), ch = std::cos(-double(f.head));
  const double sp = std::sin(-double(f.pitch)), cp = std::cos(-double(f.pitch));
  const double e = double(f.eye2scr) * s, es = sp * e, ec = cp * e;
  const double dx0 = mr.x0 - cx + 0.5, dy0 = cy - mr.y1 + 0.5;
  int64_t A = fixOfDouble(ch * dx0 - (dy0 * sp + ec) * sh);
  int64_t B = fixOfDouble(sh * dx0 + (dy0 * sp + ec) * ch);
  int64_t I = fixOfDouble(cp * dy0 - es);
  const int64_t dA = fixOfDouble(sh * sp), dB = fixOfDouble(ch * sp), dI = fixOfDouble(cp);
  const double numUp = double(f.y) * s, numDown = (double(f.y) - f.skyheight) * s;
  // An offset of 50 gives 50 * 2.56 - 0.5 = 127.5 texels.
  const int64_t offU = fixOfDouble(f.x * 2.56 - 0.5), offV = fixOfDouble(f.z * 2.56 - 0.5);
  double sU[2] = {0, 0}, sV[2] = {0, 0};
  const uint16_t srcW[2] = {f.tex0w, f.tex1w}, srcH[2] = {f.tex0h, f.tex1h};
  // The scale is texels per source pixel, so a picture 512 wide held in a 256 texture advances 0.5
  // texel per unit on the plane. The floor's v runs the other way from the ceiling's.
  for (int i = 0; i < 2; ++i) {
    if (!drawn[i]) continue;
    // A source size of 0 is the filter rectangle's: the layer's own picture.
    sU[i] = double(tex[i]->width()) / double(srcW[i] ? int64_t(srcW[i]) : std::max<int64_t>(W, 1));
    sV[i] = double(tex[i]->height()) / double(srcH[i] ? int64_t(srcH[i]) : std::max<int64_t>(Hh, 1)) * (i == 1 ? -1 : 1);
  }
  const bool clear = f.clear != 0, drawfar = f.drawfar != 0;
  // The older kernel differs only in the fogged sampler, so with clear set both versions draw
  // alike.
  const fptrFloorSampler nearS = clear ? floorSampleB : older ? floorSampleFogB : floorSampleFogC;
  const fptrFloorSampler farS = clear ? (drawfar ? floorSampleB : floorTransparent) : (drawfar ? nearS : floorFarColor);
  fptrPixelPut4core put;
  if (p->layerPrt)
    put = clear ? floorPutLocked : PutColorAlphaCoverage;
  else if (f.useOrgPic)
    put = clear ? floorPutOver : PutColorOnTransparent;
  else
    put = clear ? floorPutReplace : floorPutReplaceColor;

  sRect d = p->dstRect;
  // Nothing to draw counts as success.
  if (!intersectRect(d, rectOfSize({p->layerTC->Width(), p->layerTC->Height()}))) return true;
  const auto weightAt = [p](int32_t x, int32_t y) {
    return std::clamp(p->fnEffectMask(p->maskData, p->layerPos, x, y), 0, 255);
  };
  // Rows run from the bottom up. The stepping sits in the loop header so that rows skipped by
  // continue still advance A, B and I.
  for (int32_t y = mr.y1 - 1; y >= mr.y0; --y, A -= dA, B += dB, I += dI) {
    if (y < d.y0 || y >= d.y1) continue;
    if (I == 0) {
      for (int32_t x = d.x0; x < d.x1; ++x) {
        const int32_t m = weightAt(x, y);
        if (m <= 0) continue;
        const uint8_t H = drawfar ? clampCov(opac - m) : 0;
        uint32_t c[2] = {0, 0};
        for (int i = 0; i < 2; ++i)
          if (drawn[i])
            c[i] = farS(tex[i], uint32_t(tex[i]->width()) << 8, uint32_t(tex[i]->height()) << 8, uint8_t(m), farRGB);
        const sBGRA a = sBGRA::fromU32(c[0]), b = sBGRA::fromU32(c[1]);
        const sBGRA avg{uint8_t((a.B + b.B) >> 1), uint8_t((a.G + b.G) >> 1), uint8_t((a.R + b.R) >> 1),
                        uint8_t((a.A + b.A) >> 1)};
        if (sBGRA* px = p->layerTC->seekPixelNC(x, y)) put(px, avg.u32(), H);
      }
      continue;
    }
    const int i = I < 0 ? 1 : 0;
    const double J = (I < 0 ? numDown : numUp) / (double(I) / 65536.0);
    if (!(J != 0 && drawn[i] && std::isfinite(J))) {
      // Without clear a row that has no plane keeps its pixels. With it the writer is still
      // called, at coverage 0, so that floorPutReplace can reset them to transparent white.
      if (!clear) continue;
      for (int32_t x = d.x0; x < d.x1; ++x) {
        if (weightAt(x, y) <= 0) continue;
        if (sBGRA* px = p->layerTC->seekPixelNC(x, y)) put(px, farRGB, 0);
      }
      continue;
    }
    const double K = double(A) / 65536.0 * J, Z = double(B) / 65536.0 * J;
    // Distance is measured once, at the row's left end, so the whole row is either near or far.
    const double dist = std::sqrt(K * K + Z * Z);
    const int64_t fogFrac = int64_t(std::min(dist * invFar, 1e12));
    const bool nearRow = dist < double(far);
    const fptrFloorSampler sampler = nearRow ? nearS : farS;
    const int32_t tw = tex[i]->width(), th = tex[i]->height();
    // For a width of 256 the mask is 0x00FFFFFF: 8 bits of texel and 16 of fraction. Negative
    // positions wrap as well, since -0.5 texel masks to 255.5.
    const uint32_t maskU = uint32_t(tw) * 65536u - 1, maskV = uint32_t(th) * 65536u - 1;
    const uint32_t stepU = uint32_t(fixOfDouble(floatModPositive(J * ch * sU[i], tw)));
    const uint32_t stepV = uint32_t(fixOfDouble(floatModPositive(J * sh * sV[i], th)));
    // The sum is made in 64 bits because position and offset together may exceed 32 bits; the cast
    // and the mask then keep the part within the texture.
    uint32_t u = uint32_t(int64_t(fixOfDouble(floatModPositive(K * sU[i], tw))) + offU) & maskU;
    uint32_t v = uint32_t(int64_t(fixOfDouble(floatModPositive(Z * sV[i], th))) + offV) & maskV;
    // Pixels left of dstRect still step the texture coordinates.
    for (int32_t x = mr.x0; x < mr.x1; ++x, u = (u + stepU) & maskU, v = (v + stepV) & maskV) {
      if (x < d.x0 || x >= d.x1) continue;
      const int32_t m = weightAt(x, y);
      if (m <= 0) continue;
      uint8_t w, H;
      if (nearRow) {
        // Halfway to the far distance fogFrac is 32768, so a full mask of 255 gives a fog weight
        // of 127. With alpha 0, opac is 255 and the coverage is 128; with alpha 100, opac is 510
        // and the coverage stays at 255.
        w = uint8_t(std::min<int64_t>(255, (fogFrac * m) >> 16));
        H = clampCov(opac - w);
      } else {
        w = uint8_t(m);
        H = drawfar ? clampCov(opac - m) : 0;
      }
      if (sBGRA* px = p->layerTC->seekPixelNC(x, y)) put(px, sampler(tex[i], u, v, w, farRGB), H);
    }
  }
  return true;
}

}  // namespace

sBGRA floorOnTransparentWhite(uint32_t col) {
  sBGRA c = sBGRA::fromU32(kTransparentWhite);
  PutColorOnTransparent(&c, col, sBGRA::fromU32(col).A);
  return c;
}

void initFltFloor(SFltFloor& r) {
  std::memset(&r.sfloor, 0, sizeof r.sfloor);
  r.sfloor.drawfar = 1;
  r.sfloor.maxfar = 30;
  for (SFltTexture& t : r.stex) t = SFltTexture{};
}

bool fltFloorUsesTexture(const SFltFloorParam& p, int i) {
  const uint8_t bit = uint8_t(1u << i);
  return (p.texEnbFlag & bit) && (p.texTypeFlag & bit);
}

std::shared_ptr<TMTC> makeFloorTexture(const TMTC& src, const sRect& rect) {
  sRect r = rect;
  if (!intersectRect(r, rectOfSize(src.size())) || r.x1 <= r.x0 || r.y1 <= r.y0) return nullptr;
  auto t = std::make_shared<TMTC>(kFloorTextureSize, kFloorTextureSize);
  if (!t->isEnable()) return nullptr;
  CScaleImageTMTC sc(&src, t.get());
  if (!sc.scale(sBox{r.x0, r.y0, r.x1 - r.x0, r.y1 - r.y0}, sBox{0, 0, kFloorTextureSize, kFloorTextureSize}))
    return nullptr;
  return t;
}

bool floorParamKernel(sFlt4Params* p, const void* obj, int32_t len) {
  if (!isValidFlt4Params(p) || !obj || len != kFltFloorParamLen) return false;
  SFltFloor f;
  initFltFloor(f);
  // The copy overwrites all the defaults set just above, drawfar and maxfar included; only the
  // textures stay as initialised.
  std::memcpy(&f.sfloor, obj, sizeof f.sfloor);
  std::shared_ptr<TMTC> t;
  if (f.sfloor.version != 0) {
    t = makeFloorTexture(*p->flowTC, p->maskRect);
  } else {
    const sSize ws = layerWorkSize(p);
    t = std::make_shared<TMTC>(ws.x, ws.y);
    if (!t->isEnable()) return false;
    for (int32_t y = 0; y < ws.y; ++y)
      for (int32_t x = 0; x < ws.x; ++x) *t->pixel(x, y) = *p->flowTC->pixel(x, y);
  }
  if (!t) return false;
  // Both planes share one image. It is a copy, so the kernel's writes to the layer do not change
  // what it samples.
  f.stex[0].tc = f.stex[1].tc = t;
  const uint8_t v = f.sfloor.version;
  return (v > 2 ? floorKernel : v >= 1 ? floorKernelV1 : floorKernelV0)(p, &f, kFltFloorLen);
}

bool floorKernel(sFlt4Params* p, const void* obj, int32_t len) {
  return floorRun(p, obj, len, false);
}
bool floorKernelV1(sFlt4Params* p, const void* obj, int32_t len) {
  return floorRun(p, obj, len, true);
}

namespace {
// Held for the whole copy in or out, so a reader gets one consistent set. The copies share the
// texture images themselves.
std::mutex gFloorLastLock;
SFloorLast& floorLastStore() {
  static SFloorLast s;
  return s;
}
}  // namespace

SFloorLast lastFloorParams() {
  std::lock_guard<std::mutex> lock(gFloorLastLock);
  return floorLastStore();
}

void setLastFloorParams(const SFloorLast& last) {
  std::lock_guard<std::mutex> lock(gFloorLastLock);
  floorLastStore() = last;
}

bool LoadLastFloorParams(SFltFloor& r, const TMTC& flow, const sRect& filterRect, int32_t dpi) {
  const SFloorLast s = lastFloorParams();
  initFltFloor(r);
  SFltFloorParam& f = r.sfloor;
  f.x = s.x + 50;
  // Maps -100..100 to 0..height: y 0 at height 100 gives 50, an eye midway between the planes.
  f.y = float(s.y + 100) * (float(s.height) / 200.0f);
  f.z = s.z + 50;
  f.head = float(s.heading * std::numbers::pi / 180);
  f.pitch = float(s.pitch * std::numbers::pi / 180);
  f.bank = 0;
  f.eye2scr = s.distance;
  f.skyheight = s.height;
  f.alpha = s.opacity;
  f.farcol = sBGRA::fromU32(s.farColour);
  f.useOrgPic = s.keepLayer;
  f.clear = s.transparent;
  f.drawfar = s.infinite;
  f.version = 3;
  f.maxfar = uint8_t(std::clamp(s.farDistance, 0, 100));
  const uint16_t rw = uint16_t(std::clamp(filterRect.x1 - filterRect.x0, 0, 65535));
  const uint16_t rh = uint16_t(std::clamp(filterRect.y1 - filterRect.y0, 0, 65535));
  // The img references point into the local copy s, which outlives this table.
  const struct {
    bool on, loaded;
    const std::shared_ptr<TMTC>& img;
    uint16_t w, h;
  } planes[2] = {{s.ceiling, s.ceilingLoaded, s.ceilingTex, s.ceilingW, s.ceilingH},
                 {s.floor, s.floorLoaded, s.floorTex, s.floorW, s.floorH}};
  // The record is packed as it is stored: its fields are set by name, never through a
  // pointer that may be misaligned.
  const auto setSize = [&f](int i, uint16_t w, uint16_t h) {
    if (i == 0) {
      f.tex0w = w;
      f.tex0h = h;
    } else {
      f.tex1w = w;
      f.tex1h = h;
    }
  };
  for (int i = 0; i < 2; ++i) {
    r.stex[i].dpi = dpi;
    if (!planes[i].on) continue;
    f.texEnbFlag |= uint8_t(1u << i);
    // A plane marked as loaded but without an image falls back to the layer's picture, and its
    // type bit stays clear.
    if (planes[i].loaded && planes[i].img) {
      f.texTypeFlag |= uint8_t(1u << i);
      r.stex[i].tc = makeFloorTexture(*planes[i].img, rectOfSize(planes[i].img->size()));
      setSize(i, planes[i].w, planes[i].h);
    } else {
      r.stex[i].tc = makeFloorTexture(flow, filterRect);
      setSize(i, rw, rh);
    }
  }
  return true;
}

}  // namespace zv
