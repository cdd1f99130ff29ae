// Hue, saturation and lightness, in the current generation (code 113, from the flow
// straight into the layer, integer HSL) and the older one (code 61, in place, 16.16 HSL). Both build the
// same tables from the record; the older keeps them in 16.16.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "filters/FilterBands.h"
#include "filters/FilterKernels.h"
#include "filters/FilterRowPut.h"
#include "filters/HueSaturationRows.h"
#include "pixels/BlendRows.h"
#include "pixels/ColorMath.h"
#include "pixels/ColorSpace.h"
#include "pixels/channel.h"
#include "pixels/vtc.h"

namespace zv {

namespace {

struct SHslParams {
  int32_t hue;    // 0..359
  int32_t sat;    // -100..100
  int32_t light;  // -100..100
  bool colourise, linear;
};

// Recorded values outside the dialog's ranges would index the tables out of bounds or
// divide by zero: the hue is taken into 0..359 and the others limited to -100..100.
SHslParams hslParams(const sFltObj4& r) {
  SHslParams h;
  h.hue = ((r.data0.all() % 360) + 360) % 360;
  h.sat = std::clamp(r.data1.all(), -100, 100);
  h.light = std::clamp(r.data2.all(), -100, 100);
  h.colourise = r.data3.b(0) != 0;
  h.linear = r.data3.b(1) != 0;
  return h;
}

// Saturation entry for v (an 8-bit value, or the same in 16.16 for the older tables).
int64_t satEntry(int64_t v, int32_t s, int64_t top) {
  int64_t e = v;
  if (s < 0)
    e = int64_t(float(v) - float(v * std::abs(s)) / 100.0f);
  else if (s > 0)
    e = int64_t(float(v) / (255.0f - float(std::abs(s)) * 253.0f / 100.0f) * 255.0f + 0.5f);
  return std::clamp<int64_t>(e, 0, top);
}

struct STables {
  int32_t hue[360];
  int32_t sat[256];
  uint8_t lin[256];
  int32_t curve[256];
};

// scale 1 for the current tables, 65536 for the older ones.
void buildTables(const SHslParams& h, int32_t scale, STables& t) {
  for (int i = 0; i < 360; ++i) t.hue[i] = (h.colourise ? h.hue : (h.hue + i) % 360) * scale;
  const int64_t top = int64_t(255) * scale;
  for (int i = 0; i < 256; ++i) {
    if (h.colourise)
      t.sat[i] = int32_t(std::clamp<int64_t>((int64_t(h.sat) * 255 + 50) / 100, 0, 255) * scale);
    else
      t.sat[i] = int32_t(h.sat ? satEntry(int64_t(i) * scale, h.sat, top) : int64_t(i) * scale);
  }
  const int32_t l = h.light;
  const int32_t a = (std::abs(l) * 255 + 50) / 100;
  for (int i = 0; i < 256; ++i)
    t.lin[i] = uint8_t(l == 0 ? i : std::clamp(i - (a * i + 127) / 255 + (l > 0 ? a : 0), 0, 255));
  // The lightness curve: lightness 128 - l maps to 128, powers on either side.
  const float q = 1.0f - 0.007f * float(std::abs(l)), r = 1.0f / q;
  const int32_t lo = 128 - l, hi = l + 127;
  for (int32_t i = 0; i <= lo; ++i) {
    const float v = std::pow(float(i) / float(lo), r) * 128.0f;
    t.curve[i] = int32_t(scale == 1 ? v : v * 65536.0f);
  }
  for (int32_t k = 1; k <= hi; ++k) {
    const float v = std::pow(float(k) / float(hi), q) * 127.0f + 128.0f;
    t.curve[lo + k] = int32_t(scale == 1 ? v : v * 65536.0f);
  }
}

bool isNothing(const SHslParams& h) {
  return h.hue == 0 && h.sat == 0 && h.light == 0 && !h.colourise;
}

const sFltObj4* hslRecord(sFlt4Params* p, const void* obj, int32_t len) {
  return isValidFlt4Params(p) && obj && len == 16 ? static_cast<const sFltObj4*>(obj) : nullptr;
}

}  // namespace

bool hueSaturationKernel(sFlt4Params* p, const void* obj, int32_t len) {
  const sFltObj4* rec = hslRecord(p, obj, len);
  if (!rec) return false;
  const SHslParams h = hslParams(*rec);
  TMTC* flow = p->flowTC;
  sRect r = p->dstRect;
  const sRect layer = rectOfSize({p->layerTC->Width(), p->layerTC->Height()});
  const bool some =
      flow && flow->isEnable() && intersectRect(r, layer) && intersectRect(r, rectOfSize(flow->size()));
  const bool full = p->fnEffectMask == effectMaskFull;
  // The pass below writes every pixel of r from the flow alone at full weight; exchanged
  // blocks need their old pixels only where that is not the whole layer.
  if (p->exchanged) {
    if (isNothing(h) || !some || !full || r.x0 != layer.x0 || r.y0 != layer.y0 || r.x1 != layer.x1 ||
        r.y1 != layer.y1)
      fillExchangedBlocks(p);
    else
      p->exchanged->taken.store(true);
  }
  if (isNothing(h)) return restoreFromFlow(p, nullptr, 0);
  if (!some) return true;
  STables t;
  buildTables(h, 1, t);
  const bool convert = !h.linear || h.hue != 0 || h.sat != 0 || h.colourise;
  int32_t lin[256];
  for (int i = 0; i < 256; ++i) lin[i] = t.lin[i];
  const SHslRowTables rows{t.hue, t.sat, h.linear ? nullptr : t.curve, h.linear ? lin : nullptr};
  // Every pixel of the rectangle takes the flow's, changed where the selection weighs;
  // the layer is written in place a block's stretch of a row at a time.
  return runRowBands(p, r, 32, [&](int32_t b0, int32_t b1) {
    forEachLayerBlock(p, sRect{r.x0, b0, r.x1, b1}, [&](int32_t y, int32_t x0, int32_t x1) {
      sBGRA* q = p->layerTC->seekPixelNC(x0, y);
      if (!q) return;
      const sBGRA* src = flow->pixel(x0, y);
      if (full && convert) {
        hslRows(src, q, x1 - x0, rows);
        return;
      }
      for (int32_t i = 0; i < x1 - x0; ++i) {
        q[i] = src[i];
        const int32_t m = full ? 255 : p->fnEffectMask(p->maskData, p->layerPos, x0 + i, y);
        if (m <= 0) continue;
        sBGRA c = src[i];
        if (convert) {
          sHSL s = rgbToHSL(c);
          s.hue = t.hue[std::clamp(s.hue, 0, 359)];
          s.saturation = t.sat[std::clamp(s.saturation, 0, 255)];
          if (!h.linear) s.lightness = t.curve[std::clamp(s.lightness, 0, 255)];
          uint8_t bgr[3];
          hslToRGB(s, bgr);
          c.B = bgr[0], c.G = bgr[1], c.R = bgr[2];
        }
        if (h.linear) c.B = t.lin[c.B], c.G = t.lin[c.G], c.R = t.lin[c.R];
        if (m >= 255)
          q[i] = sBGRA{c.B, c.G, c.R, q[i].A};
        else
          blendPixelSIMD(&q[i], c.u32(), uint8_t(m));
      }
    });
  });
}

void hslRowsPlain(const sBGRA* src, sBGRA* out, int32_t n, const SHslRowTables& t) {
  for (int32_t i = 0; i < n; ++i) {
    sBGRA c = src[i];
    sHSL s = rgbToHSL(c);
    s.hue = t.hue[std::clamp(s.hue, 0, 359)];
    s.saturation = t.sat[std::clamp(s.saturation, 0, 255)];
    if (t.curve) s.lightness = t.curve[std::clamp(s.lightness, 0, 255)];
    uint8_t bgr[3];
    hslToRGB(s, bgr);
    c.B = bgr[0], c.G = bgr[1], c.R = bgr[2];
    if (t.lin) c.B = uint8_t(t.lin[c.B]), c.G = uint8_t(t.lin[c.G]), c.R = uint8_t(t.lin[c.R]);
    out[i] = c;
  }
}

void hslRows(const sBGRA* src, sBGRA* out, int32_t n, const SHslRowTables& t) {
  static const bool avx2 = cpuHasAVX2();
  int32_t i = 0;
  if (avx2) {
    i = n & ~7;
    hslRowsAVX2(src, out, i, t);
  }
  hslRowsPlain(src + i, out + i, n - i, t);
}

bool hueSaturationKernelOld(sFlt4Params* p, const void* obj, int32_t len) {
  const sFltObj4* rec = hslRecord(p, obj, len);
  if (!rec) return false;
  const SHslParams h = hslParams(*rec);
  if (isNothing(h)) return restoreFromFlow(p, nullptr, 0);
  sRect r = p->dstRect;
  if (!intersectRect(r, rectOfSize({p->layerTC->Width(), p->layerTC->Height()}))) return true;
  STables t;
  buildTables(h, 65536, t);
  const bool convert = !h.linear || h.hue != 0 || h.sat != 0 || h.colourise;
  for (int32_t y = r.y0; y < r.y1; ++y)
    for (int32_t x = r.x0; x < r.x1; ++x) {
      const int32_t m = p->fnEffectMask(p->maskData, p->layerPos, x, y);
      if (m <= 0) continue;
      sBGRA* d = p->layerTC->seekPixelNC(x, y);
      if (!d) continue;
      sBGRA c = *d;
      if (convert) {
        sHSLFix s = colorToHSLFix(c);
        s.hue = t.hue[std::clamp(s.hue >> 16, 0, 359)];
        s.saturation = t.sat[std::clamp(s.saturation >> 16, 0, 255)];
        if (!h.linear) s.lightness = t.curve[std::clamp(s.lightness >> 16, 0, 255)];
        uint8_t bgr[3];
        hslFixToRGB3(s, bgr);
        c.B = bgr[0], c.G = bgr[1], c.R = bgr[2];
      }
      if (h.linear) c.B = t.lin[c.B], c.G = t.lin[c.G], c.R = t.lin[c.R];
      blendPixel(d, c.u32(), uint8_t(std::min(m, 255)));
    }
  return true;
}

}  // namespace zv
