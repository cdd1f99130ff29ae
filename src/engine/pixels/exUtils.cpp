/*
 * Implements the out-of-line half of the geometry, fixed-point, random and system helpers. The
 * clipping functions change their first argument in place and report by bool whether anything is
 * left, and box clipping goes through the rectangle form. Fixed-point results other than products
 * pass through one saturating rounder. The line intersection that takes a limit clamps its inputs,
 * calls the plain one, then clamps the result. Apart from the cursor state near the end, functions
 * work only on their arguments, and random state lives in the caller's record.
 */
#include "pixels/exUtils.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>

#include "platform/DebugOut.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace zv {

// ---- Ranges, clamps and swaps ----------------------------------------------

float clampSingle(float v, float lo, float hi) {
  // If lo > hi, a value below lo still gives lo, whereas clampInt gives hi.
  if (!(v >= lo)) return lo;  // also catches NaN
  if (v > hi) return hi;
  return v;
}

// ---- Sizes, rectangles and boxes -------------------------------------------

sRect rectFToRect(const sFRect& r) {
  // Rounds outward so that partly covered pixels are kept: {0.2, 0.2, 3.1, 3.0} becomes {0, 0, 4,
  // 3}. Coordinates must fit in int32_t, since the cast is undefined beyond it.
  return {int32_t(std::floor(r.x0)), int32_t(std::floor(r.y0)), int32_t(std::ceil(r.x1)),
          int32_t(std::ceil(r.y1))};
}

sBox rectFToBox(const sFRect& r) { return rectToBox(rectFToRect(r)); }

sFRect boundsOfPointsF(const TPointF& a, const TPointF& b) {
  // The extra 1 keeps the larger coordinates inside the exclusive right and bottom edges.
  return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x) + 1.0f, std::max(a.y, b.y) + 1.0f};
}

TPoint floorPointF(const TPointF& p) {
  // The small bias lets a value just under a whole number count as that number: 2.995 gives 3,
  // while 2.5 still gives 2.
  return {int32_t(std::floor(p.x + 0.01f)), int32_t(std::floor(p.y + 0.01f))};
}

// Empty rectangles get no special treatment and would stretch the result; growByRect filters them
// out first.
void unionRect(sRect& r, const sRect& o) {
  r.x0 = std::min(r.x0, o.x0);
  r.y0 = std::min(r.y0, o.y0);
  r.x1 = std::max(r.x1, o.x1);
  r.y1 = std::max(r.y1, o.y1);
}

void includePoint(sRect& r, const TPoint& p) {
  // The right edge is exclusive, hence p.x + 1: adding (12, -3) to {0, 0, 10, 10} gives {0, -3,
  // 13, 10}.
  if (p.x < r.x0)
    r.x0 = p.x;
  else if (p.x >= r.x1)
    r.x1 = p.x + 1;
  if (p.y < r.y0)
    r.y0 = p.y;
  else if (p.y >= r.y1)
    r.y1 = p.y + 1;
}

void includeRect(sRect& r, const sRect& o) {
  // Corners are passed as pixels, so the exclusive edges of o step back by 1 and includePoint adds
  // it again.
  includePoint(r, {o.x0, o.y0});
  includePoint(r, {o.x1 - 1, o.y0});
  includePoint(r, {o.x0, o.y1 - 1});
  includePoint(r, {o.x1 - 1, o.y1 - 1});
}

// An early false leaves r partly clipped, so callers should use r only after true. Rectangles that
// merely touch get past the early exits and fail the final test.
bool intersectRect(sRect& r, const sRect& c) {
  if (r.x0 < c.x0)
    r.x0 = c.x0;
  else if (r.x0 > c.x1)
    return false;
  if (c.x1 < r.x1)
    r.x1 = c.x1;
  else if (r.x1 < c.x0)
    return false;
  if (r.y0 < c.y0)
    r.y0 = c.y0;
  else if (r.y0 > c.y1)
    return false;
  if (c.y1 < r.y1)
    r.y1 = c.y1;
  else if (r.y1 < c.y0)
    return false;
  return r.x0 < r.x1 && r.y0 < r.y1;
}

bool intersectRectF(sFRect& r, const sFRect& c) {
  r.x0 = std::max(r.x0, c.x0);
  r.y0 = std::max(r.y0, c.y0);
  r.x1 = std::min(r.x1, c.x1);
  r.y1 = std::min(r.y1, c.y1);
  return r.x0 < r.x1 && r.y0 < r.y1;
}

bool clipBoxToRect(sBox& b, const sRect& clip) {
  sRect r = boxToRect(b);
  const bool ok = intersectRect(r, clip);
  // Written back even when nothing is left, so b may then have a zero or negative size.
  b = rectToBox(r);
  return ok;
}

// ---- Point and containment tests -------------------------------------------

void clampPointToSize(TPoint& p, const sSize& s) {
  // The last valid coordinate is size - 1, so the result is a real pixel only for sizes of at
  // least 1.
  if (p.x < 0)
    p.x = 0;
  else if (p.x > s.x - 1)
    p.x = s.x - 1;
  if (p.y < 0)
    p.y = 0;
  else if (p.y > s.y - 1)
    p.y = s.y - 1;
}

bool fitBoxProportional(sBox& b, const sSize& dst, const sSize& src) {
  // A source without area has no aspect ratio: give it the whole frame rather than divide by 0.
  if (src.x <= 0 || src.y <= 0) {
    b = {0, 0, dst.x, dst.y};
    return true;
  }
  const float rs = float(src.x) / float(src.y);
  // A frame of zero height counts as infinitely wide, which avoids the division and selects the
  // last branch.
  const float rd = dst.y != 0 ? float(dst.x) / float(dst.y) : std::numeric_limits<float>::infinity();
  if (rs == rd) {
    b = {0, 0, dst.x, dst.y};
  } else if (rs > rd) {
    // The source is relatively wider, so width fills the frame and height follows: 400x200 into
    // 100x100 gives h = 50 and the box {0, 25, 100, 50}. The product needs 64 bits, and the
    // minimum of 1 keeps very thin sources visible.
    const int32_t h = std::max<int64_t>(1, int64_t(src.y) * dst.x / src.x);
    b = {0, (dst.y - h) / 2, dst.x, h};
  } else {
    const int32_t w = std::max<int64_t>(1, int64_t(src.x) * dst.y / src.y);
    b = {(dst.x - w) / 2, 0, w, dst.y};
  }
  return true;
}

bool centreOrFitBox(sBox& b, const sSize& dst, const sSize& src) {
  // A source that fits is centred at its own size, never enlarged; only a larger one is scaled.
  if (src.x <= dst.x && src.y <= dst.y) {
    b = {(dst.x - src.x) / 2, (dst.y - src.y) / 2, src.x, src.y};
    return true;
  }
  return fitBoxProportional(b, dst, src);
}

// ---- 16.16 fixed point and numbers -----------------------------------------

namespace {
// Nearest integer, ties to even, held inside the 32-bit range (NaN gives 0).
int32_t roundToInt32(long double v) {
  // NaN fails both range tests below, so it has to be caught first. Those tests must precede the
  // narrowing cast, which would otherwise lose the high bits.
  if (std::isnan(v)) return 0;
  if (v >= 2147483647.0L) return std::numeric_limits<int32_t>::max();
  if (v <= -2147483648.0L) return std::numeric_limits<int32_t>::min();
  return int32_t(std::llrint(v));
}
}  // namespace

// The product carries 32 fraction bits and the shift drops 16, rounding toward minus infinity:
// 98304 * 131072 gives 196608, that is 1.5 * 2 = 3. An overflow wraps to the low 32 bits, unlike
// fixDiv, which saturates.
fixp fixMul(fixp a, fixp b) { return fixp(uint32_t(uint64_t((int64_t(a) * b) >> 16))); }

fixp fixDiv(fixp a, fixp b) {
  if (b == 0) return a == 0 ? 0 : (a > 0 ? std::numeric_limits<int32_t>::max() : std::numeric_limits<int32_t>::min());
  // The scales of a and b cancel in the quotient, so 65536 puts the result back into 16.16.
  return roundToInt32(static_cast<long double>(a) / b * 65536.0L);
}

fixp fixSqrt(fixp x) {
  if (x <= 0) return 0;
  return roundToInt32(std::sqrt(static_cast<long double>(x) / 65536.0L) * 65536.0L);
}

fixp fixLength(fixp x, fixp y) {
  const long double fx = x / 65536.0L, fy = y / 65536.0L;
  return roundToInt32(std::sqrt(fx * fx + fy * fy) * 65536.0L);
}

fixp floatToFix(float v) { return roundToInt32(static_cast<long double>(v * 65536.0f)); }

int32_t roundSingle(float v) { return roundToInt32(v); }

int32_t bitCount(uint32_t x) {
  // Sums bits in pairs, then nibbles, then bytes; the multiplication gathers the four byte counts
  // in the top byte.
  x = x - ((x >> 1) & 0x55555555u);
  x = (x & 0x33333333u) + ((x >> 2) & 0x33333333u);
  x = (x + (x >> 4)) & 0x0F0F0F0Fu;
  return int32_t((x * 0x01010101u) >> 24);
}

int32_t highestBit(uint32_t x) {
  // Zero shares its result with an input of 1, so callers that care must test for it.
  if (x == 0) return 0;
  // Copies the top bit into every lower position, so the count gives its index: 40 becomes 63, six
  // bits, index 5.
  x |= x >> 1;
  x |= x >> 2;
  x |= x >> 4;
  x |= x >> 8;
  x |= x >> 16;
  return bitCount(x) - 1;
}

// ---- Memory loops ----------------------------------------------------------

void* fillDWords(void* buf, uint32_t value, size_t len) {
  auto* p = static_cast<uint8_t*>(buf);
  const size_t cells = len / 4;
  // Eight cells at a time through one 32-byte pattern; the compiler turns the copies into wide stores.
  uint8_t pattern[32];
  for (int k = 0; k < 8; ++k) std::memcpy(pattern + 4 * k, &value, 4);
  size_t i = 0;
  // memcpy lets buf have any alignment. With len = 39 this loop writes 32 bytes, the next one 4,
  // and the last 3 bytes get the low byte.
  for (; i + 8 <= cells; i += 8) std::memcpy(p + i * 4, pattern, 32);
  for (; i < cells; ++i) std::memcpy(p + i * 4, &value, 4);
  for (size_t k = cells * 4; k < len; ++k) p[k] = uint8_t(value);
  return buf;
}

// ---- Single-precision point geometry ---------------------------------------

void rotatePointF(TPointF& p, const TPointF& c, float angle) {
  const double ca = std::cos(double(angle)), sa = std::sin(double(angle));
  // Both offsets are taken before p.x is overwritten, as p.y needs the old one. The angle is in
  // radians and turns +x towards +y.
  const double dx = double(p.x) - c.x, dy = double(p.y) - c.y;
  p.x = float(c.x + dx * ca - dy * sa);
  p.y = float(c.y + dx * sa + dy * ca);
}

namespace {
float angleOfDelta(float dx, float dy) {
  if (std::isnan(dx)) dx = 0;
  if (std::isnan(dy)) dy = 0;
  if (dx == 0) {
    if (dy == 0) return 0.0f;
    // Straight towards negative y gives 3π/2, while the atan2 path stays within -π to π, so
    // compare angles modulo a full turn.
    return dy > 0 ? 1.5707964f : 4.712389f;
  }
  return float(std::atan2(double(dy), double(dx)));
}
}  // namespace

float angleOfPointsF(const TPointF& a, const TPointF& b) { return angleOfDelta(b.x - a.x, b.y - a.y); }

float angleBetweenF(const TPointF& p, const TPointF& c, const TPointF& q) {
  const double ax = double(p.x) - c.x, ay = double(p.y) - c.y;
  const double bx = double(q.x) - c.x, by = double(q.y) - c.y;
  double la = std::sqrt(ax * ax + ay * ay), lb = std::sqrt(bx * bx + by * by);
  // A point lying on c has no direction; length 1 makes the cosine 0 and the angle π/2.
  if (la == 0) la = 1;
  if (lb == 0) lb = 1;
  double cs = (ax * bx + ay * by) / (la * lb);
  // Rounding can push the cosine slightly outside -1 to 1, where acos gives NaN. The negated test
  // also turns NaN into -1.
  if (!(cs >= -1.0)) cs = -1.0;
  if (cs > 1.0) cs = 1.0;
  return float(std::acos(cs));
}

bool intersectLinesF(TPointF& out, const TPointF& a1, const TPointF& a2, const TPointF& b1, const TPointF& b2) {
  const float ux = b1.x - b2.x, uy = b1.y - b2.y;
  const float p1 = ux * (a1.y - b2.y);
  const float p2 = uy * (a1.x - b2.x);
  // Half cross products act as signed areas of a1 and a2 against line b, and their ratio gives the
  // position along a. For (0,0)-(4,4) and (0,2)-(2,0), fa = 2 and d = 8, so t = 0.25 and out =
  // (1,1). t is not limited to 0..1, so the lines count as endless.
  const float fa = (p1 - p2) / 2.0f;
  const float q1 = ux * (b2.y - a2.y);
  const float q2 = uy * (b2.x - a2.x);
  const float d = fa + (q1 - q2) / 2.0f;
  if (d == 0.0f || std::isnan(d)) {
    out = {0.0f, 0.0f};
    return false;
  }
  const float t = fa / d;
  const float ox = t * (a2.x - a1.x), oy = t * (a2.y - a1.y);
  out = {a1.x + ox, a1.y + oy};
  return true;
}

bool lineIntersectionF(TPointF& out, TPointF a1, TPointF a2, TPointF b1, TPointF b2, float limit) {
  auto lim = [limit](TPointF& p) {
    p.x = clampSingle(p.x, -limit, limit);
    p.y = clampSingle(p.y, -limit, limit);
  };
  // The points are copies, so the caller's stay unchanged. Bounding them limits the products, and
  // out is bounded again because nearly parallel lines meet far away.
  lim(a1);
  lim(a2);
  lim(b1);
  lim(b2);
  const bool ok = intersectLinesF(out, a1, a2, b1, b2);
  lim(out);
  return ok;
}

// ---- Random source, interpolation ------------------------------------------

void initRand(SRand& r, uint32_t seed, int32_t min, int32_t max) {
  r.seed = seed;
  // The seed is kept apart from the advancing state, so the series can be restarted from it.
  r.val = seed;
  r.range = {min, max};
  r.cnt = 0;
}

int32_t randNext(SRand& r) {
  ++r.cnt;
  r.val = r.val * 134775813u + 1u;
  // Unsigned arithmetic lets the span exceed the signed range. The state is scaled as a fraction
  // of 2^32, so max is never returned: for 10..20, a state of 2^31 gives 15. Equal bounds give
  // min.
  const uint32_t span = uint32_t(r.range.max) - uint32_t(r.range.min);
  const uint32_t hi = uint32_t((uint64_t(span) * r.val) >> 32);
  return int32_t(uint32_t(r.range.min) + hi);
}

float cubicKernel(float x) {
  const float t = std::fabs(x);
  if (t > 2.0f) return 0.0f;
  const float t2 = t * t, t3 = t2 * t;
  // The outer lobe is negative, -0.125 at 1.5, and meets the inner piece at 0 where t = 1. At a
  // half-pixel offset the four weights 0.625, 0.625, -0.125 and -0.125 sum to 1.
  if (t > 1.0f) return -t3 + 5.0f * t2 - 8.0f * t + 4.0f;
  return t3 - 2.0f * t2 + 1.0f;
}

// ---- System routines -------------------------------------------------------

TSupportSIMDType detectSIMDSupport() {
#if defined(__x86_64__) || defined(__i386__)
  unsigned a, b, c, d;
  // Leaf 0 returns the highest supported leaf in a, which must reach 1 before the feature bits can
  // be read.
  if (!__get_cpuid(0, &a, &b, &c, &d)) return stNoCPUID;
  if (a < 1) return stNoSIMD;
  __cpuid(1, a, b, c, d);
  // Each level requires all lower ones: the first missing bit ends the climb, and SSE4.2 is the
  // highest level reported.
  if (!(d & (1u << 23))) return stNoSIMD;
  if (!(d & (1u << 25))) return stMMX;
  if (!(d & (1u << 26))) return stSSE;
  if (!(c & (1u << 0))) return stSSE2;
  if (!(c & (1u << 9))) return stSSE3;
  if (!(c & (1u << 19))) return stSSSE3;
  if (!(c & (1u << 20))) return stSSE41;
  return stSSE42;
#else
  return stNoCPUID;
#endif
}

namespace {
ICursorService* g_cursor = nullptr;
// Commands set the cursor from whichever thread runs them.
std::atomic<int32_t> g_headlessCursor{crDefault};
}  // namespace

int32_t setSystemCursor(int32_t id) {
  if (g_cursor) return g_cursor->setCursor(id);
  // The exchange stores the new id and returns the old one in one step, so a caller can restore
  // the previous cursor as with a service.
  return g_headlessCursor.exchange(id);
}

void debugWrite(const std::string& text) { debugOutput(text); }

}  // namespace zv
