// The small shared vocabulary of the pixel stores: geometry records and their
// clipping, 16.16 fixed point, point geometry, a seeded random source, and a few
// thin system routines with quiet headless defaults.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace zv {

// ---- Records ---------------------------------------------------------------

struct TPoint {
  int32_t x, y;
  friend bool operator==(const TPoint&, const TPoint&) = default;
};
struct TPointF {
  float x, y;
  friend bool operator==(const TPointF&, const TPointF&) = default;
};
struct TRect {
  int32_t Left, Top, Right, Bottom;
  friend bool operator==(const TRect&, const TRect&) = default;
};
struct TSize {
  int32_t cx, cy;
};

using sPos = TPoint;
using psPos = sPos*;
using sFPos = TPointF;
using psFPos = sFPos*;
using asPos = std::vector<TPoint>;
using asFPos = std::vector<TPointF>;
using TBoolArray = std::vector<bool>;

struct sSize {
  int32_t x, y;
  friend bool operator==(const sSize&, const sSize&) = default;
};
using psSize = sSize*;

// Left and top inclusive, right and bottom exclusive.
struct sRect {
  int32_t x0, y0, x1, y1;
  TPoint p0() const { return {x0, y0}; }
  TPoint p1() const { return {x1, y1}; }
  TRect r() const { return {x0, y0, x1, y1}; }
  friend bool operator==(const sRect&, const sRect&) = default;
};
using psRect = sRect*;

// Position and size; covers x .. x + w - 1 and y .. y + h - 1.
struct sBox {
  int32_t x, y, w, h;
  TPoint pos() const { return {x, y}; }
  sSize size() const { return {w, h}; }
  bool empty() const { return w <= 0 || h <= 0; }
  friend bool operator==(const sBox&, const sBox&) = default;
};
using psBox = sBox*;

struct sRange {
  int32_t min, max;
  friend bool operator==(const sRange&, const sRange&) = default;
};
struct sFRange {
  float min, max;
};
struct sFSize {
  float x, y;
};
struct sFRect {
  float x0, y0, x1, y1;
  TPointF p0() const { return {x0, y0}; }
  TPointF p1() const { return {x1, y1}; }
  friend bool operator==(const sFRect&, const sFRect&) = default;
};
using psFRect = sFRect*;

using fixp = int32_t;  // 16.16 fixed point
using Afixp = std::vector<fixp>;
struct sFXPos {
  fixp x, y;
};
using sFXSize = sFXPos;

struct TFraction {
  int32_t Numerator, Denominator;
};

// A seeded random source; a stored seed replays the same series.
struct SRand {
  uint32_t seed;
  sRange range;
  uint32_t cnt;  // draws so far
  uint32_t val;  // generator state
};

// One 32-bit cell read in its parts, low part first.
struct LDATA {
  uint32_t bits = 0;

  int32_t all() const { return static_cast<int32_t>(bits); }
  void setAll(int32_t v) { bits = static_cast<uint32_t>(v); }
  uint16_t w0() const { return static_cast<uint16_t>(bits); }
  uint16_t w1() const { return static_cast<uint16_t>(bits >> 16); }
  int16_t s0() const { return static_cast<int16_t>(w0()); }
  int16_t s1() const { return static_cast<int16_t>(w1()); }
  void setW0(uint16_t v) { bits = (bits & 0xFFFF0000u) | v; }
  void setW1(uint16_t v) { bits = (bits & 0x0000FFFFu) | (uint32_t(v) << 16); }
  uint8_t b(int i) const { return static_cast<uint8_t>(bits >> (8 * i)); }
  void setB(int i, uint8_t v) { bits = (bits & ~(0xFFu << (8 * i))) | (uint32_t(v) << (8 * i)); }
  float asFloat() const {
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
  }
  void setFloat(float f) { std::memcpy(&bits, &f, 4); }
};
static_assert(sizeof(LDATA) == 4);

enum TSupportSIMDType : uint8_t {
  stNoCPUID,
  stNoSIMD,
  stMMX,
  stSSE,
  stSSE2,
  stSSE3,
  stSSSE3,
  stSSE41,
  stSSE42,
  stAVX,
  stAVX2
};

// ---- Ranges, clamps and swaps ----------------------------------------------

inline bool inRange(int32_t v, int32_t lo, int32_t hi) { return lo <= v && v <= hi; }
// Raises to lo, then lowers to hi: when lo > hi the result is hi.
inline int32_t clampInt(int32_t v, int32_t lo, int32_t hi) {
  if (v < lo) v = lo;
  if (v > hi) v = hi;
  return v;
}
float clampSingle(float v, float lo, float hi);

// ---- Sizes, rectangles and boxes -------------------------------------------

inline sRect rectOfSize(const sSize& s) { return {0, 0, s.x, s.y}; }
inline sRect boxToRect(const sBox& b) { return {b.x, b.y, b.x + b.w, b.y + b.h}; }
inline sBox rectToBox(const sRect& r) { return {r.x0, r.y0, r.x1 - r.x0, r.y1 - r.y0}; }
inline sSize sizeOfRect(const sRect& r) { return {r.x1 - r.x0, r.y1 - r.y0}; }
inline int64_t rectArea(const sRect& r) { return int64_t(r.x1 - r.x0) * (r.y1 - r.y0); }
sRect rectFToRect(const sFRect& r);
sBox rectFToBox(const sFRect& r);
sFRect boundsOfPointsF(const TPointF& a, const TPointF& b);
TPoint floorPointF(const TPointF& p);
inline void offsetRect(sRect& r, int32_t dx, int32_t dy) {
  r.x0 += dx;
  r.x1 += dx;
  r.y0 += dy;
  r.y1 += dy;
}
inline void inflateRect(sRect& r, int32_t n) { r = {r.x0 - n, r.y0 - n, r.x1 + n, r.y1 + n}; }
void unionRect(sRect& r, const sRect& other);
inline bool isEmptyRect(const sRect& r) { return r.x1 <= r.x0 || r.y1 <= r.y0; }
// Grows acc by r, an empty r left out; the first r that is not empty starts acc (first
// says none has yet).
inline void growByRect(sRect& acc, bool& first, const sRect& r) {
  if (isEmptyRect(r)) return;
  if (first) {
    acc = r;
    first = false;
  } else {
    unionRect(acc, r);
  }
}
void includePoint(sRect& r, const TPoint& p);
void includeRect(sRect& r, const sRect& other);
bool intersectRect(sRect& r, const sRect& clip);
inline bool clipRectToSize(sRect& r, const sSize& s) { return intersectRect(r, rectOfSize(s)); }
bool intersectRectF(sFRect& r, const sFRect& clip);
bool clipBoxToRect(sBox& b, const sRect& r);
inline bool clipBoxToSize(sBox& b, const sSize& s) { return clipBoxToRect(b, rectOfSize(s)); }

// ---- Point and containment tests -------------------------------------------

inline bool isPointInRect(const sRect& r, const TPoint& p) {
  return r.x0 <= p.x && p.x < r.x1 && r.y0 <= p.y && p.y < r.y1;
}
inline bool isPointInBox(const sBox& b, const TPoint& p) {
  return b.x <= p.x && p.x < int64_t(b.x) + b.w && b.y <= p.y && p.y < int64_t(b.y) + b.h;
}
// Unsigned comparison, so negative coordinates fail.
inline bool isInsideSize(int32_t x, int32_t y, int32_t w, int32_t h) {
  return uint32_t(x) < uint32_t(w) && uint32_t(y) < uint32_t(h);
}
void clampPointToSize(TPoint& p, const sSize& s);
bool fitBoxProportional(sBox& b, const sSize& dst, const sSize& src);
bool centreOrFitBox(sBox& b, const sSize& dst, const sSize& src);

// ---- 16.16 fixed point and numbers -----------------------------------------
// Every rounding is to nearest with ties to even.

fixp fixMul(fixp a, fixp b);
// The product of two 16.16 values held in 64 bits, truncated toward minus infinity.
inline int64_t fixMulWide(int64_t a, int64_t b) {
  return (a * b) >> 16;
}
fixp fixDiv(fixp a, fixp b);
fixp fixSqrt(fixp x);
fixp fixLength(fixp x, fixp y);
inline float fixToFloat(fixp x) { return float(x) * (1.0f / 65536.0f); }
fixp floatToFix(float v);
int32_t roundSingle(float v);
int32_t bitCount(uint32_t x);
int32_t highestBit(uint32_t x);

// ---- Memory loops ----------------------------------------------------------

// len counts bytes: len div 4 cells get the value, the remaining bytes its low byte.
void* fillDWords(void* buf, uint32_t value, size_t len);

// ---- Single-precision point geometry ---------------------------------------

void rotatePointF(TPointF& p, const TPointF& centre, float angle);
float angleOfPointsF(const TPointF& a, const TPointF& b);
float angleBetweenF(const TPointF& p, const TPointF& centre, const TPointF& q);
bool intersectLinesF(TPointF& out, const TPointF& a1, const TPointF& a2, const TPointF& b1, const TPointF& b2);
bool lineIntersectionF(TPointF& out, TPointF a1, TPointF a2, TPointF b1, TPointF b2, float limit);

// ---- Random source, interpolation ------------------------------------------

void initRand(SRand& r, uint32_t seed, int32_t min, int32_t max);
int32_t randNext(SRand& r);
float cubicKernel(float x);

// ---- System routines -------------------------------------------------------

TSupportSIMDType detectSIMDSupport();

// Cursor shapes; the desktop program maps them to its own cursors.
enum TSystemCursor : int32_t { crDefault = 0, crArrow = -2, crHourGlass = -11 };
class ICursorService {
 public:
  virtual ~ICursorService() = default;
  // Makes the cursor current and returns the previous one.
  virtual int32_t setCursor(int32_t id) = 0;
};
int32_t setSystemCursor(int32_t id);
inline int32_t setWaitCursor() { return setSystemCursor(crHourGlass); }

void debugWrite(const std::string& text);

}  // namespace zv
