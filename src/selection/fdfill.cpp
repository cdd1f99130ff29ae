/*
 * Floods outward from a start pixel over connected pixels of a like colour, or of a like mask
 * value when there is no image, writing 255 to an output channel. FloodFill notes the start
 * colour, then fills one horizontal span at a time; each span waits in a queue until the rows
 * above and below it are searched. Coordinates are those of the judged image, and adding
 * FLyrViewPos gives the output pixel. An optional last pass softens stepped edges, and the variant
 * with a mask also confines the fill to a selection.
 */
#include "selection/fdfill.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "pixels/vch.h"

namespace zv {

// ---------------------------------------------------------------- range queue

CFloodFillRangeQueue::CFloodFillRangeQueue(uint32_t initialSize)
    : FArrayFd(std::max<uint32_t>(initialSize, 1)), FLength(uint32_t(FArrayFd.size())) {}

void CFloodFillRangeQueue::Enqueue(const SFloodFillRange& r) {
  // The next free slot would lie past the end. With 4 slots, head 1 and 3 waiting, the ranges
  // shift to 0..2 and the new one takes slot 3; with head 0 and 4 waiting, the array doubles to 8.
  if (FHead + FSize > FLength - 1) {
    // Move the waiting ranges to the front; grow only when that frees nothing.
    if (FHead > 0) {
      std::copy(FArrayFd.begin() + FHead, FArrayFd.begin() + FHead + FSize, FArrayFd.begin());
      FHead = 0;
    }
    if (FSize >= FLength) {
      FArrayFd.resize(size_t(FLength) * 2);
      FLength = uint32_t(FArrayFd.size());
    }
  }
  FArrayFd[FHead + FSize] = r;
  ++FSize;
}

// Call only while empty() is false. Setting the head back to 0 after the last range spares a later
// Enqueue the shift.
SFloodFillRange CFloodFillRangeQueue::Dequeue() {
  SFloodFillRange r = FArrayFd[FHead];
  FArrayFd[FHead] = SFloodFillRange{};
  ++FHead;
  --FSize;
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
    // Judged pixel x lands on output x + FLyrViewPos.x. With a position of -10 and an output 100
    // wide, x may run from 10 to 109.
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
  try {
    FPixelsChecked.assign(size_t(FImageWidth) * size_t(FImageHeight), 0);
  } catch (const std::bad_alloc&) {
    return false;
  }
  if (FImageTC) {
    const sBGRA p = *FImageTC->pixel(pos.x, pos.y);
    FStartRaw = p.u32();
    // Colour is kept weighted by alpha: a blue of 200 at alpha 128 becomes 200 * 128 / 255 = 100.
    FStartColor = {uint8_t(p.B * p.A / 255), uint8_t(p.G * p.A / 255), uint8_t(p.R * p.A / 255), p.A};
  } else {
    FStartValue = *FTC->byteAt(pos.x, pos.y);
  }
  return true;
}

// Because colours are weighted by alpha, two fully transparent pixels match whatever their colour,
// even at tolerance 0. The alphas are compared as well, since opaque black and a transparent pixel
// both weigh to 0. The caller must keep (x, y) inside the image.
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
  // findRect answers in output coordinates while the scans want judged ones. The box is then
  // widened, as the pixels to soften lie just outside the fill.
  const int32_t l = r.x0 - FLyrViewPos.x, t = r.y0 - FLyrViewPos.y;
  const int32_t rr = r.x1 - FLyrViewPos.x, b = r.y1 - FLyrViewPos.y;
  sRect area{std::clamp(l - 1, FFillRange.x0, FFillRange.x1), std::clamp(t - 1, FFillRange.y0, FFillRange.y1),
             std::clamp(rr + 1, FFillRange.x0, FFillRange.x1),
             std::clamp(b + 1, FFillRange.y0, FFillRange.y1)};
  ScanAARangesX(area);
  ScanAARangesY(area);
}

// Finds runs of unfilled pixels along a horizontal edge, starting where exactly one of above and
// below is filled. A run goes on while that side stays filled and the next pixel in the row is
// not. Its ends pick the shape: fill at the left only gives stToRight, at the right only stToLeft,
// at both a dent, at neither a convex run.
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
      const int32_t nx = x < a.x1 ? x + 1 : x;
      TFillState s;
      if (isFilled(nx, y + side)) {
        if (!isFilled(x + 1, y) && x < a.x1) {
          ++len;
          continue;
        }
        s = len == 1 ? stSinglarX : leftFilled ? stDentX : stToLeft;
      } else {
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

// The same scan down the columns. Here the range's startX and endX hold rows and its y holds the
// column; FillAARange swaps them back according to the state.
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
        // A lone pixel with fill above or below it is dropped and keeps the value it has.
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
  int first = 0;
  while (first < 16 && !(r.state & (1u << first))) ++first;
  if (first > stSinglarY) return;
  const TFillState st = TFillState(first);
  const bool vertical =
      st == stToUp || st == stToDown || st == stConvexY || st == stDentY || st == stSinglarY;
  const int32_t n = r.endX - r.startX + 1;
  auto at = [&](int32_t k) { return vertical ? outAt(r.y, r.startX + k) : outAt(r.startX + k, r.y); };
  auto put = [&](int32_t k, float v) { *at(k) = uint8_t(std::clamp(std::floor(v), 0.0f, 255.0f)); };
  // Used for dents, which may raise a pixel but never lower it.
  auto putMax = [&](int32_t k, float v) {
    const uint8_t b = uint8_t(std::clamp(std::floor(v), 0.0f, 255.0f));
    if (b > *at(k)) *at(k) = b;
  };
  switch (st) {
    case stToLeft:
    case stToUp:
    case stToRight:
    case stToDown: {
      // Starting half a step in gives each pixel the ramp's value at its centre. Four pixels have
      // s = 63.75 and, when rising, get 31, 95, 159 and 223.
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
      // One ramp to the middle and one back. Both write pixel h, where the first overshoots and
      // needs the clamp. Four convex pixels have h = 2 and s = 127.5: the first loop writes 63,
      // 191, 255, then the second sets pixel 2 to 191 and pixel 3 to 63.
      const int32_t h = n / 2;
      const float s = h < 2 ? 255.0f : 255.0f / float(h);
      const bool convex = st == stConvexX || st == stConvexY;
      float v = convex ? s / 2 : 255.0f - s / 2;
      for (int32_t k = 0; k <= h && k < n; ++k) {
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
      const int32_t x = vertical ? r.y : r.startX, y = vertical ? r.startX : r.y;
      // One filled neighbour gives 64, two give 128; the cap turns 4 * 64 = 256 into 255.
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
  // Must be set before clipFillRange, which reads it. The rectangle argument has no effect in this
  // class.
  FLyrViewPos = pos;
  FFillRange = {0, 0, FImageWidth - 1, FImageHeight - 1};
  clipFillRange();
}

// Fills the span through (x, y) and queues it. The caller has already accepted that pixel, so only
// its neighbours are tested: from x = 4 with matches at 2..7, one range 2..7 is queued. Marked
// pixels stop a span, which keeps spans from overlapping.
void CQLFloodFiller::LinearFill(int32_t x, int32_t y) {
  uint8_t* chk = FPixelsChecked.data() + size_t(y) * size_t(FImageWidth);
  uint8_t* out = FMaskCH->rowAddr(y + FLyrViewPos.y);  // x + FLyrViewPos.x indexes it
  const int32_t ox = FLyrViewPos.x;
  chk[x] = 1;
  out[x + ox] = 255;
  int32_t lx = x;
  while (lx - 1 >= FFillRange.x0 && !chk[lx - 1] && CheckPixel(lx - 1, y) && CheckMaskJudge(lx - 1, y)) {
    --lx;
    chk[lx] = 1;
    out[lx + ox] = 255;
  }
  int32_t rx = x;
  while (rx + 1 <= FFillRange.x1 && !chk[rx + 1] && CheckPixel(rx + 1, y) && CheckMaskJudge(rx + 1, y)) {
    ++rx;
    chk[rx] = 1;
    out[rx + ox] = 255;
  }
  SFloodFillRange r;
  CFloodFillRangeQueue::InitRange(r, lx, rx, y);
  FRanges.Enqueue(r);
}

bool CQLFloodFiller::FloodFill(const sPos& pos) {
  if (!FMaskCH || !FMaskCH->isEnable()) return false;
  if (!PrepareFill(pos)) return false;
  try {
    // Room for 9000 ranges at 1000 x 800, at most 1048576 to begin with; Enqueue grows it when
    // needed.
    FRanges =
        CFloodFillRangeQueue(uint32_t(std::min<int64_t>((int64_t(FImageWidth) + FImageHeight) * 5, 1 << 20)));
    LinearFill(pos.x, pos.y);
    while (!FRanges.empty()) {
      // Held by value, because LinearFill enqueues and can shift or reallocate the array.
      const SFloodFillRange r = FRanges.Dequeue();
      const int32_t y = r.y;
      for (int32_t x = r.startX; x <= r.endX; ++x) {
        if (y > FFillRange.y0 && passes(x, y - 1)) LinearFill(x, y - 1);
        if (y < FFillRange.y1 && passes(x, y + 1)) LinearFill(x, y + 1);
      }
    }
    if (FIsAntiAlias) AntiAliasFill();
  } catch (const std::bad_alloc&) {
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
  // A mask pixel is the judged pixel plus mpos, and findRect's right edge is exclusive: 50 with
  // mpos.x = 10 gives 39.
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
  // The bounds now lie within the range the base class clipped, so narrowing to 32 bits loses
  // nothing.
  FFillRange = {int32_t(vx0), int32_t(vy0), int32_t(vx1), int32_t(vy1)};
  // The judge channel is kept in judged-image coordinates, so a selection larger
  // than the paper is read only where it overlaps the image.
  try {
    FMaskJudge = std::make_unique<TChannel>(FImageWidth, FImageHeight);
  } catch (const std::bad_alloc&) {
    FMaskJudge.reset();
  }
  if (!FMaskJudge || !FMaskJudge->isEnable()) {
    FMaskJudge.reset();
    // Without the judge channel the selection cannot limit the fill, so the range is emptied.
    FFillRange = {0, 0, -1, -1};
    return;
  }
  // Mask pixel mpos has to land on judged pixel 0, so mpos.x = 10 shifts the copy by -10.
  const int64_t dx = -int64_t(mpos.x), dy = -int64_t(mpos.y);
  if (dx > INT32_MAX || dx < INT32_MIN || dy > INT32_MAX || dy < INT32_MIN) return;
  mask.copyTo(*FMaskJudge, int32_t(dx), int32_t(dy), false);
}

}  // namespace zv
