/*
 * Grows a region from a start pixel, one horizontal run at a time. start takes queued seeds in
 * turn, getSpan widens each to its full run, setSpan writes that run to the output, and scanLine
 * queues seeds on the rows above and below. The output channel doubles as the record of visited
 * pixels, so it has to be zero wherever the fill may go. Derived classes replace the distance
 * measure to handle transparency and add a selection as a further barrier.
 */
#include "selection/sdfill.h"

#include <algorithm>

#include "pixels/ColorMath.h"
#include "pixels/vch.h"

namespace zv {

CSeedFillCore::CSeedFillCore(int32_t max) : CDynStack(int32_t(sizeof(sPos)), max) {}

bool CSeedFillCore::start(const sPos& pos, int32_t val) {
  if (val > 0) limitVal = val;
  if (!resetStack()) return false;
  // Must precede prepareSeed, which reads the start pixel: a missing image, channel or rect leaves
  // the clip empty and ends the fill here.
  if (!inClip(pos.x, pos.y)) return false;
  if (!prepareSeed(pos)) return false;
  push(&pos);
  sPos seed;
  while (!getOverflow() && unshift(&seed)) {
    sRect span;
    const int32_t n = getSpan(seed, span);
    if (n < 1) continue;
    const int32_t y = seed.y;
    FFillRect.x0 = std::min(FFillRect.x0, span.x0);
    FFillRect.y0 = std::min(FFillRect.y0, y);
    FFillRect.x1 = std::max(FFillRect.x1, span.x1);
    FFillRect.y1 = std::max(FFillRect.y1, y);
    setSpan(span.x0, y, n);
    scanLine(y - 1, span);
    scanLine(y + 1, span);
  }
  return getOverflow() ? true : finishFill();
}

// span: x0 .. x1 inclusive on the seed's row.
int32_t CSeedFillCore::getSpan(sPos& seed, sRect& span) {
  // Several spans can queue the same run; once it is written, later seeds for it yield 0.
  if (isFilled(seed.x, seed.y) || !isInside(seed.x, seed.y)) return 0;
  int32_t l = seed.x, r = seed.x;
  while (inClip(r + 1, seed.y) && !isFilled(r + 1, seed.y) && isInside(r + 1, seed.y)) ++r;
  while (inClip(l - 1, seed.y) && !isFilled(l - 1, seed.y) && isInside(l - 1, seed.y)) --l;
  seed.x = l;
  span = {l, seed.y, r, seed.y};
  return r - l + 1;
}

// Queues the leftmost pixel of each open run under the span: with span 3..9 and 3, 4 and 7 open,
// seeds 3 and 7. getSpan later widens them past the span's ends.
bool CSeedFillCore::scanLine(int32_t y, const sRect& span) {
  if (!inClip(span.x0, y)) return false;
  bool inRun = false;
  for (int32_t x = span.x0; x <= span.x1; ++x) {
    const bool open = !isFilled(x, y) && isInside(x, y);
    if (open && !inRun) {
      const sPos s{x, y};
      push(&s);
    }
    inRun = open;
  }
  return true;
}

// ---------------------------------------------------------------- 32-bit image

CSeedFillTC::CSeedFillTC(int32_t max, const TMTC* tc, TChannel* ch, const sRect* rect)
    : CSeedFillCore(max), imageTC(tc), maskTC(ch) {
  sRect c = rect ? *rect : sRect{0, 0, 0, 0};
  // Every pixel of the clip must exist in both the judged image and the output.
  if (!tc || !tc->isEnable() || !ch || !ch->isEnable() || !intersectRect(c, rectOfSize(tc->size())) ||
      !intersectRect(c, rectOfSize(ch->size())))
    c = {0, 0, 0, 0};
  clipRect = c;
}

int32_t CSeedFillTC::setSpan(int32_t x, int32_t y, int32_t count) {
  uint8_t* out = maskTC->byteAt(x, y);
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t d = getDistance(x + i, y);
    // isInside has kept d within limitVal, so the subtraction cannot wrap. With limit 10, d = 4
    // gives 6 * 255 / 10 = 153; d = 10 gives 0, raised to 1 so that isFilled sees the pixel.
    const uint32_t v = (uint32_t(limitVal) - d) * 255u / uint32_t(limitVal);
    out[i] = uint8_t(v < 2 ? 1 : v);
  }
  return count;
}

uint32_t CSeedFillTC::getDistance(int32_t x, int32_t y) {
  return uint32_t(colorDistanceSq(*imageTC->pixel(x, y), keyColor));
}

bool CSeedFillTC::prepareSeed(const sPos& pos) {
  keyColor = *imageTC->pixel(pos.x, pos.y);
  return true;
}

bool CSeedFillTC::finishFill() {
  useAntiAlias ? maskTC->makeInflateAA(255) : maskTC->makeInflateNA(255);
  sRect r;
  return maskTC->findRect(r);
}

// ---------------------------------------------------------------- with transparency

CSeedFillTCWithAlpha::CSeedFillTCWithAlpha(int32_t max, const TMTC* tc, TChannel* ch, const sRect* rect)
    : CSeedFillTC(max, tc, ch, rect) {}

bool CSeedFillTCWithAlpha::prepareSeed(const sPos& pos) {
  keyColor = *imageTC->pixel(pos.x, pos.y);
  bAlpha = keyColor.A == 0;
  if (bAlpha) return true;
  // Settled before any blending, because getDistance lays partly transparent pixels over the same
  // background as the key.
  if (luminance(keyColor) > 128) bgColor = sBGRA::fromU32(0);
  sBGRA k = bgColor;
  blendPixel(&k, keyColor.u32(), keyColor.A);
  keyColor = k;
  FFillRect = {imageTC->width(), imageTC->height(), 0, 0};
  return true;
}

uint32_t CSeedFillTCWithAlpha::getDistance(int32_t x, int32_t y) {
  const sBGRA p = *imageTC->pixel(x, y);
  const uint32_t a = p.A;
  // For a transparent key only alpha counts: with limit 10, alpha 2 gives 8 and joins, alpha 3
  // gives 18 and stays out.
  if (bAlpha) return 2 * a * a;
  if (a == 0) return 0x30000;
  if (a == 255) return uint32_t(colorDistanceSq(p, keyColor));
  sBGRA f = bgColor;
  blendPixel(&f, p.u32(), p.A);
  return uint32_t(colorDistanceSq(f, keyColor));
}

// ---------------------------------------------------------------- within a selection

CSeedFillTCWithMask::CSeedFillTCWithMask(int32_t max, const TMTC* tc, TChannel* ch, const sRect* rect,
                                         const sPos* ofs, CBlockVCH* sel)
    : CSeedFillTCWithAlpha(max, tc, ch, rect), selectTC(sel) {
  if (ofs) selectOfs = *ofs;
}

bool CSeedFillTCWithMask::isFilled(int32_t x, int32_t y) {
  if (CSeedFillTC::isFilled(x, y)) return true;
  if (!selectTC) return true;
  // Summed in 64 bits so that a large offset cannot wrap past the bounds test.
  const int64_t sx = int64_t(x) + selectOfs.x, sy = int64_t(y) + selectOfs.y;
  if (sx < 0 || sy < 0 || sx >= selectTC->Width() || sy >= selectTC->Height()) return true;
  return selectTC->getColor(int32_t(sx), int32_t(sy)) == 0;
}

}  // namespace zv
