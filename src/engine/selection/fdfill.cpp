/*
 * Fills the connected area round a start pixel with 255 in an output channel, run by run, and can
 * then write partial values into the unfilled pixels along its edge. FloodFill checks the start,
 * records its colour, picks a pixel test for the kind of judged image and lets runFill work
 * through the range queue until it is empty. The edge pass decides by the map of filled pixels, so
 * it has to come last. Coordinates are those of the judged image; FLyrViewPos is added to reach an
 * output pixel, and FFillRange, with inclusive ends, bounds the fill.
 */
#include "selection/fdfill.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <utility>

#include "pixels/vch.h"

namespace zv {

// ---------------------------------------------------------------- range queue

CFloodFillRangeQueue::CFloodFillRangeQueue(uint32_t initialSize)
    : FArrayFd(std::max<uint32_t>(initialSize, 1)), FLength(uint32_t(FArrayFd.size())) {}

// Enqueue calls this when the next slot would lie past the end. If FHead is above 0, FSize is then
// below FLength, so sliding the ranges down is enough. Only a full queue that starts at slot 0
// doubles.
void CFloodFillRangeQueue::makeRoom() {
  if (FHead > 0) {
    std::copy(FArrayFd.begin() + FHead, FArrayFd.begin() + FHead + FSize, FArrayFd.begin());
    FHead = 0;
  }
  if (FSize >= FLength) {
    FArrayFd.resize(size_t(FLength) * 2);
    FLength = uint32_t(FArrayFd.size());
  }
}

SFloodFillRange CFloodFillRangeQueue::Dequeue() {
  SFloodFillRange r = FArrayFd[FHead];
  FArrayFd[FHead] = SFloodFillRange{};
  ++FHead;
  --FSize;
  // An emptied queue starts again at slot 0. The anti-aliasing queues, made with one slot and used
  // as enqueue then dequeue, therefore never move or grow.
  if (FSize == 0) FHead = 0;
  return r;
}

// ---------------------------------------------------------------- base

CAbstractFloodFiller::CAbstractFloodFiller(const TMTC* tc, const TChannel* lmask, TChannel* ch,
                                           uint8_t tolerance)
    : FImageTC(tc && tc->isEnable() ? tc : nullptr),
      FTC(lmask && lmask->isEnable() ? lmask : nullptr),
      FMaskCH(ch),
      FRanges(1),
      FAARangesX(1),
      FAARangesY(1),
      FTolerance(tolerance) {
  if (FImageTC) {
    FImageWidth = FImageTC->width();
    FImageHeight = FImageTC->height();
  } else if (FTC) {
    FImageWidth = FTC->width();
    FImageHeight = FTC->height();
  }
  FImageStride = FImageWidth;
}

CAbstractFloodFiller::~CAbstractFloodFiller() = default;

void CAbstractFloodFiller::clipFillRange() {
  sRect r = FFillRange;
  r.x0 = std::max(r.x0, 0);
  r.y0 = std::max(r.y0, 0);
  r.x1 = std::min(r.x1, FImageWidth - 1);
  r.y1 = std::min(r.y1, FImageHeight - 1);
  // The output pixel of every fillable pixel must exist.
  if (FMaskCH && FMaskCH->isEnable()) {
    // Judged column x goes to output column x + FLyrViewPos.x, which must lie in 0 to width - 1.
    // With an offset of -10 and an output 50 wide, x may run from 10 to 59.
    r.x0 = std::max<int64_t>(r.x0, -int64_t(FLyrViewPos.x));
    r.y0 = std::max<int64_t>(r.y0, -int64_t(FLyrViewPos.y));
    r.x1 = int32_t(std::min<int64_t>(r.x1, int64_t(FMaskCH->width()) - 1 - FLyrViewPos.x));
    r.y1 = int32_t(std::min<int64_t>(r.y1, int64_t(FMaskCH->height()) - 1 - FLyrViewPos.y));
  } else {
    r = {0, 0, -1, -1};
  }
  FFillRange = r;
}

bool CAbstractFloodFiller::PrepareFill(const sPos& pos) {
  if (!FImageTC && !FTC) return false;
  if (!startInRange(pos)) return false;
  if (FOutputClear && !FIsAntiAlias) {
    // A map left by an earlier fill must go, as checkedAt prefers a map whenever there is one.
    FPixelsChecked.reset();
  } else {
    FPixelsChecked.reset(static_cast<uint8_t*>(std::calloc(size_t(FImageWidth) * size_t(FImageHeight), 1)));
    if (!FPixelsChecked) {
      FShortOfMemory = true;
      return false;
    }
  }
  if (FImageTC) {
    const sBGRA p = *FImageTC->pixel(pos.x, pos.y);
    FStartRaw = p.u32();
    // Colours are weighted by alpha, as the tolerance tests do with each pixel: 200 at alpha 128
    // becomes 200 * 128 / 255 = 100. Two fully transparent pixels thus match whatever colours they
    // carry.
    FStartColor = {uint8_t(p.B * p.A / 255), uint8_t(p.G * p.A / 255), uint8_t(p.R * p.A / 255), p.A};
  } else {
    FStartValue = *FTC->byteAt(pos.x, pos.y);
  }
  return true;
}

bool CAbstractFloodFiller::CheckPixel(int32_t x, int32_t y) const {
  if (FImageTC) {
    const sBGRA p = *FImageTC->pixel(x, y);
    if (p.u32() == FStartRaw) return true;
    const int32_t t = FTolerance;
    if (std::abs(int32_t(p.A) - FStartColor.A) > t) return false;
    const uint32_t a = p.A;
    return std::abs(int32_t(p.R * a / 255) - FStartColor.R) <= t &&
           std::abs(int32_t(p.G * a / 255) - FStartColor.G) <= t &&
           std::abs(int32_t(p.B * a / 255) - FStartColor.B) <= t;
  }
  if (FTC) return std::abs(int32_t(*FTC->byteAt(x, y)) - FStartValue) <= FTolerance;
  return false;
}

// ---------------------------------------------------------------- anti-aliasing

void CAbstractFloodFiller::AntiAliasFill() {
  sRect r;
  if (!FMaskCH->findRect(r)) return;
  const int32_t l = r.x0 - FLyrViewPos.x, t = r.y0 - FLyrViewPos.y;
  const int32_t rr = r.x1 - FLyrViewPos.x, b = r.y1 - FLyrViewPos.y;
  // One pixel is added on each side because the soft edge lies on unfilled pixels just outside the
  // fill. The clamp keeps outAt, which checks nothing, within existing pixels.
  sRect area{std::clamp(l - 1, FFillRange.x0, FFillRange.x1), std::clamp(t - 1, FFillRange.y0, FFillRange.y1),
             std::clamp(rr + 1, FFillRange.x0, FFillRange.x1),
             std::clamp(b + 1, FFillRange.y0, FFillRange.y1)};
  // Where both passes write a pixel, the vertical one overwrites the horizontal one, except for
  // dents, which keep the larger value.
  ScanAARangesX(area);
  ScanAARangesY(area);
}

// Finds runs of unfilled pixels along a filled edge directly above or below and classes each by
// its two ends. isFilled reads the map, so values already written to the output can't disturb
// later decisions.
void CAbstractFloodFiller::ScanAARangesX(const sRect& a) {
  for (int32_t y = a.y0; y <= a.y1; ++y) {
    bool inRun = false, leftFilled = false;
    int32_t start = 0, len = 0, side = 0;
    for (int32_t x = a.x0; x <= a.x1; ++x) {
      if (!inRun) {
        if (isFilled(x, y)) continue;
        const bool up = isFilled(x, y - 1), down = isFilled(x, y + 1);
        if (up == down) continue;
        inRun = true;
        start = x;
        len = 1;
        side = up ? -1 : 1;
        leftFilled = isFilled(x - 1, y);
      }
      // At the last column nx stays on x, whose neighbour on the chosen side is known to be
      // filled, so the run ends in the first branch.
      const int32_t nx = x < a.x1 ? x + 1 : x;
      TFillState s;
      if (isFilled(nx, y + side)) {
        if (!isFilled(x + 1, y) && x < a.x1) {
          ++len;
          continue;
        }
        // Stopped by a filled pixel on its own row or by the end of the area: values rise to the
        // right, or the run is a dent if the left end is filled too.
        s = len == 1 ? stSinglarX : leftFilled ? stDentX : stToLeft;
      } else {
        // The filled side ended instead. A filled pixel at the left makes the values fall to the
        // right; with neither end filled the run is highest in the middle.
        s = len == 1 ? stSinglarX : leftFilled ? stToRight : stConvexX;
      }
      SFloodFillRange rg;
      CFloodFillRangeQueue::SetRange(rg, start, x, s, y);
      FAARangesX.Enqueue(rg);
      FillAARange(FAARangesX.Dequeue());
      inRun = false;
    }
  }
}

// The same scan turned by 90 degrees: startX and endX of the range hold rows, and y holds the
// column.
void CAbstractFloodFiller::ScanAARangesY(const sRect& a) {
  for (int32_t x = a.x0; x <= a.x1; ++x) {
    bool inRun = false, aboveFilled = false, belowFilled = false;
    int32_t start = 0, len = 0, side = 0;
    for (int32_t y = a.y0; y <= a.y1; ++y) {
      if (!inRun) {
        if (isFilled(x, y)) continue;
        const bool left = isFilled(x - 1, y), right = isFilled(x + 1, y);
        if (left == right) continue;
        inRun = true;
        start = y;
        len = 1;
        side = left ? -1 : 1;
        aboveFilled = isFilled(x, y - 1);
        belowFilled = isFilled(x, y + 1);
      }
      const int32_t ny = y < a.y1 ? y + 1 : y;
      bool drop = false;
      TFillState s = stSinglarY;
      if (isFilled(x + side, ny)) {
        if (!isFilled(x, y + 1) && y < a.y1) {
          ++len;
          continue;
        }
        // A single pixel with a filled one directly above or below is left out, so whatever the
        // horizontal pass wrote there stays.
        if (len == 1)
          drop = aboveFilled || belowFilled;
        else
          s = aboveFilled ? stDentY : stToUp;
      } else {
        if (len == 1)
          drop = aboveFilled || belowFilled;
        else
          s = aboveFilled ? stToDown : stConvexY;
      }
      inRun = false;
      if (drop) continue;
      SFloodFillRange rg;
      CFloodFillRangeQueue::SetRange(rg, start, y, s, x);
      FAARangesY.Enqueue(rg);
      FillAARange(FAARangesY.Dequeue());
    }
  }
}

void CAbstractFloodFiller::FillAARange(const SFloodFillRange& r) {
  // The lowest set bit names the shape. A range without a state leaves first at 16 and is ignored.
  int first = 0;
  while (first < 16 && !(r.state & (1u << first))) ++first;
  if (first > stSinglarY) return;
  const TFillState st = TFillState(first);
  const bool vertical =
      st == stToUp || st == stToDown || st == stConvexY || st == stDentY || st == stSinglarY;
  const int32_t n = r.endX - r.startX + 1;
  auto at = [&](int32_t k) { return vertical ? outAt(r.y, r.startX + k) : outAt(r.startX + k, r.y); };
  auto put = [&](int32_t k, float v) { *at(k) = uint8_t(std::clamp(std::floor(v), 0.0f, 255.0f)); };
  auto putMax = [&](int32_t k, float v) {
    const uint8_t b = uint8_t(std::clamp(std::floor(v), 0.0f, 255.0f));
    if (b > *at(k)) *at(k) = b;
  };
  switch (st) {
    case stToLeft:
    case stToUp:
    case stToRight:
    case stToDown: {
      // Each pixel takes the value at the middle of its step. For n = 4 the step is 63.75, and a
      // rising run gets 31, 95, 159, 223.
      const float s = n < 2 ? 255.0f : 255.0f / float(n);
      const bool rising = st == stToLeft || st == stToUp;
      float v = rising ? s / 2 : 255.0f - s / 2;
      for (int32_t k = 0; k < n; ++k) {
        put(k, v);
        v = rising ? v + s : v - s;
      }
      break;
    }
    case stConvexX:
    case stConvexY:
    case stDentX:
    case stDentY: {
      // Two ramps meet at pixel h, which both loops write. For n = 4, h is 2 and the step 127.5: a
      // convex run gets 63, 191, 255, then 191, 63 from pixel 2 on, which leaves 63, 191, 191, 63.
      const int32_t h = n / 2;
      const float s = h < 2 ? 255.0f : 255.0f / float(h);
      const bool convex = st == stConvexX || st == stConvexY;
      float v = convex ? s / 2 : 255.0f - s / 2;
      for (int32_t k = 0; k <= h && k < n; ++k) {
        // A dent falls towards its middle, and its first ramp steps below 0 at pixel h. Keeping
        // the larger value lets the second ramp's 63 win there when n = 4.
        convex ? put(k, v) : putMax(k, v);
        v = convex ? v + s : v - s;
      }
      v = convex ? 255.0f - s / 2 : s / 2;
      for (int32_t k = h; k < n; ++k) {
        convex ? put(k, v) : putMax(k, v);
        v = convex ? v - s : v + s;
      }
      break;
    }
    default: {
      // A lone pixel gets 64 for each filled neighbour of the four, and 255 for all four, since
      // 256 doesn't fit a byte. For a vertical range startX is the row.
      const int32_t x = vertical ? r.y : r.startX, y = vertical ? r.startX : r.y;
      const int32_t c =
          int32_t(isFilled(x - 1, y)) + isFilled(x + 1, y) + isFilled(x, y - 1) + isFilled(x, y + 1);
      *at(0) = uint8_t(std::min(255, 64 * c));
      break;
    }
  }
}

// ---------------------------------------------------------------- the fill

CQLFloodFiller::CQLFloodFiller(const TMTC* tc, const TChannel* lmask, TChannel* ch, TPoint pos, const sRect*,
                               uint8_t tolerance)
    : CAbstractFloodFiller(tc, lmask, ch, tolerance) {
  // Has to be set before clipFillRange, which uses the offset.
  FLyrViewPos = pos;
  FFillRange = {0, 0, FImageWidth - 1, FImageHeight - 1};
  clipFillRange();
}

namespace {

// The tolerance tests on raw rows for the fill's inner loops: row(y) fetches what a
// row's tests need once, pass(row, x) tests one pixel of it.
struct Judge32 {
  const TMTC* img;
  uint32_t raw;
  sBGRA start;
  int32_t t;
  const sBGRA* row(int32_t y) const { return reinterpret_cast<const sBGRA*>(img->rowAddr(y)); }
  // The first x in [from, to] whose pixel differs from the start pixel's raw value
  // (to + 1 when none): the stretch before it passes without further tests.
  int32_t sameUntil(const sBGRA* r, int32_t from, int32_t to) const {
    const uint32_t* p = reinterpret_cast<const uint32_t*>(r);
    const __m128i k = _mm_set1_epi32(int32_t(raw));
    int32_t x = from;
    for (; x + 3 <= to; x += 4) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + x));
      const int m = _mm_movemask_epi8(_mm_cmpeq_epi32(v, k));
      // The mask has four bits a pixel, so the first zero bit divided by four is the first pixel
      // that differs: m = 0x00FF gives bit 8, hence x + 2.
      if (m != 0xFFFF) return x + (__builtin_ctz(unsigned(~m & 0xFFFF)) >> 2);
    }
    while (x <= to && p[x] == raw) ++x;
    return x;
  }
  bool pass(const sBGRA* r, int32_t x) const {
    const sBGRA p = r[x];
    if (p.u32() == raw) return true;
    if (std::abs(int32_t(p.A) - start.A) > t) return false;
    const uint32_t a = p.A;
    // Weighting an opaque pixel changes nothing (v * 255 / 255 = v), so the divisions are skipped.
    if (a == 255)
      return std::abs(int32_t(p.R) - start.R) <= t && std::abs(int32_t(p.G) - start.G) <= t &&
             std::abs(int32_t(p.B) - start.B) <= t;
    return std::abs(int32_t(p.R * a / 255) - start.R) <= t &&
           std::abs(int32_t(p.G * a / 255) - start.G) <= t && std::abs(int32_t(p.B * a / 255) - start.B) <= t;
  }
};

struct Judge8 {
  const TChannel* ch;
  uint8_t start;
  int32_t t;
  const uint8_t* row(int32_t y) const { return ch->rowAddr(y); }
  int32_t sameUntil(const uint8_t*, int32_t from, int32_t) const { return from; }
  bool pass(const uint8_t* r, int32_t x) const { return std::abs(int32_t(r[x]) - start) <= t; }
};

template <class J>
struct WithJudge {
  // Adds the selection to another test; both rows share the index x because the judge channel has
  // the judged image's size. Equal colour says nothing about selection, so sameUntil offers no
  // quick stretch.
  J j;
  const TChannel* judge;
  struct Row {
    decltype(std::declval<J>().row(0)) img;
    const uint8_t* sel;
  };
  Row row(int32_t y) const { return {j.row(y), judge->rowAddr(y)}; }
  int32_t sameUntil(const Row&, int32_t from, int32_t) const { return from; }
  bool pass(const Row& r, int32_t x) const { return j.pass(r.img, x) && r.sel[x] > 0; }
};

}  // namespace

// The fill itself: each run is widened left and right from its seed, queued, and the
// rows above and below it are scanned for the seeds of further runs. Every pixel is
// tested at most once for its own run; filled pixels are skipped by the checked map.
template <class Test>
void CQLFloodFiller::runFill(const sPos& pos, const Test test) {
  const int32_t W = FImageWidth;
  const int32_t x0 = FFillRange.x0, x1 = FFillRange.x1, y0 = FFillRange.y0, y1 = FFillRange.y1;
  const int32_t ox = FLyrViewPos.x, oy = FLyrViewPos.y;
  uint8_t* const chkBase = FPixelsChecked.get();
  TChannel* const outCh = FMaskCH;
  CFloodFillRangeQueue& q = FRanges;
  // Filled pixels are 255 in the map, so that the output can serve as the map.
  auto chkRow = [chkBase, W, outCh, ox, oy](int32_t y) {
    return chkBase ? chkBase + size_t(y) * size_t(W) : outCh->rowAddr(y + oy) + ox;
  };
  // Widens the run through x on row y (x itself passes); returns its right end.
  auto linear = [&q, test, chkRow, chkBase, x0, x1, ox, oy, outCh](int32_t x, int32_t y, const auto& row) {
    uint8_t* const chk = chkRow(y);
    uint8_t* const out = outCh->rowAddr(y + oy) + ox;
    int32_t lx = x;
    while (lx - 1 >= x0 && !chk[lx - 1] && test.pass(row, lx - 1)) --lx;
    int32_t rx = x;
    for (;;) {
      // Pixels equal to the start pass at once; the stretch ends early at a filled one.
      if (rx + 1 <= x1) {
        // Quick stretches alternate with single tolerance tests: pixel same differs from the start
        // but may still pass, and the search then resumes behind it.
        const int32_t same = test.sameUntil(row, rx + 1, x1);
        if (same > rx + 1) {
          // Equal pixels may already belong to another run, so this one stops before the first
          // 255. With rx = 10 and same = 20, pixels 11 to 19 are searched; a hit at 15 gives rx =
          // 14, none gives 19.
          const void* hit = std::memchr(chk + rx + 1, 255, size_t(same - rx - 1));
          if (hit) {
            rx = int32_t(static_cast<const uint8_t*>(hit) - chk) - 1;
            break;
          }
          rx = same - 1;
        }
      }
      if (rx + 1 <= x1 && !chk[rx + 1] && test.pass(row, rx + 1))
        ++rx;
      else
        break;
    }
    // Marking happens as the run is queued, so no later run can take these pixels and the queue
    // must run dry. Without a map, the write to out is the mark.
    if (chkBase) std::memset(chk + lx, 255, size_t(rx - lx + 1));
    std::memset(out + lx, 255, size_t(rx - lx + 1));
    SFloodFillRange r;
    CFloodFillRangeQueue::InitRange(r, lx, rx, y);
    q.Enqueue(r);
    return rx;
  };
  linear(pos.x, pos.y, test.row(pos.y));
  while (!q.empty()) {
    const SFloodFillRange r = q.Dequeue();
    const int32_t y = r.y;
    // Both neighbouring rows are scanned, including the one this run was found from, where filled
    // stretches are skipped. Only the run's own columns are looked at, so areas that touch just at
    // a corner aren't joined.
    for (int32_t ny : {y - 1, y + 1}) {
      if (ny < y0 || ny > y1) continue;
      const uint8_t* chk = chkRow(ny);
      const auto row = test.row(ny);
      for (int32_t x = r.startX; x <= r.endX; ++x) {
        if (chk[x]) {
          // Skip the stretch that is filled already.
          const void* open = std::memchr(chk + x, 0, size_t(r.endX - x + 1));
          if (!open) break;
          x = int32_t(static_cast<const uint8_t*>(open) - chk);
        }
        if (!test.pass(row, x)) continue;
        // The new run covers x onwards up to its right end: go on after it.
        x = linear(x, ny, row);
      }
    }
  }
}

bool CQLFloodFiller::FloodFill(const sPos& pos) {
  if (!FMaskCH || !FMaskCH->isEnable()) return false;
  if (!PrepareFill(pos)) return false;
  try {
    FRanges =
        CFloodFillRangeQueue(uint32_t(std::min<int64_t>((int64_t(FImageWidth) + FImageHeight) * 5, 1 << 20)));
    // The test is chosen once and compiled into runFill as a type, so its loops needn't ask which
    // image or selection applies. The judges copy the start values, which PrepareFill must have
    // set.
    if (FImageTC) {
      const Judge32 j{FImageTC, FStartRaw, FStartColor, FTolerance};
      if (FMaskJudge)
        runFill(pos, WithJudge<Judge32>{j, FMaskJudge.get()});
      else
        runFill(pos, j);
    } else {
      const Judge8 j{FTC, FStartValue, FTolerance};
      if (FMaskJudge)
        runFill(pos, WithJudge<Judge8>{j, FMaskJudge.get()});
      else
        runFill(pos, j);
    }
    if (FIsAntiAlias) AntiAliasFill();
  } catch (const std::bad_alloc&) {
    FShortOfMemory = true;
    return false;
  }
  return true;
}

CQLFloodFillerWithMask::CQLFloodFillerWithMask(const TMTC* tc, const TChannel* lmask, TChannel* ch,
                                               TPoint lpos, TPoint mpos, const sRect* viewRect,
                                               uint8_t tolerance, CBlockVCH& mask)
    : CQLFloodFiller(tc, lmask, ch, lpos, viewRect, tolerance) {
  FMskViewPos = mpos;
  sRect r;
  if (!mask.findRect(r)) {
    FFillRange = {0, 0, -1, -1};
    return;
  }
  // Bounds of the selected pixels in judged-image coordinates, right and bottom inclusive.
  const int64_t x0 = int64_t(r.x0) - mpos.x, y0 = int64_t(r.y0) - mpos.y;
  // Right and bottom are exclusive in r, hence the - 1. Selected columns 100 to 199 (x1 = 200)
  // with mpos.x = 30 become 70 to 169.
  const int64_t x1 = int64_t(r.x1) - 1 - mpos.x, y1 = int64_t(r.y1) - 1 - mpos.y;
  int64_t vx0 = FFillRange.x0, vy0 = FFillRange.y0, vx1 = FFillRange.x1, vy1 = FFillRange.y1;
  if (viewRect) {
    vx0 = std::max<int64_t>(vx0, viewRect->x0);
    vy0 = std::max<int64_t>(vy0, viewRect->y0);
    vx1 = std::min<int64_t>(vx1, int64_t(viewRect->x1) - 1);
    vy1 = std::min<int64_t>(vy1, int64_t(viewRect->y1) - 1);
  }
  vx0 = std::max(vx0, x0);
  vy0 = std::max(vy0, y0);
  vx1 = std::min(vx1, x1);
  vy1 = std::min(vy1, y1);
  if (vx0 > vx1 || vy0 > vy1) {
    FFillRange = {0, 0, -1, -1};
    return;
  }
  FFillRange = {int32_t(vx0), int32_t(vy0), int32_t(vx1), int32_t(vy1)};
  // The judge channel is kept in judged-image coordinates, so a selection larger
  // than the paper is read only where it overlaps the image.
  try {
    FMaskJudge = std::make_unique<TChannel>(FImageWidth, FImageHeight);
  } catch (const std::bad_alloc&) {
    FMaskJudge.reset();
  }
  if (!FMaskJudge || !FMaskJudge->isEnable()) {
    // FloodFill takes a null judge to mean no selection, so the range must be emptied as well, or
    // the fill would ignore the selection.
    FMaskJudge.reset();
    FFillRange = {0, 0, -1, -1};
    FShortOfMemory = true;
    return;
  }
  // Selection pixel s belongs to judged pixel s - mpos. Negating in 64 bits matters for INT32_MIN,
  // whose opposite doesn't fit 32 bits.
  const int64_t dx = -int64_t(mpos.x), dy = -int64_t(mpos.y);
  if (dx > INT32_MAX || dx < INT32_MIN || dy > INT32_MAX || dy < INT32_MIN) return;
  mask.copyTo(*FMaskJudge, int32_t(dx), int32_t(dy), false);
}

}  // namespace zv
