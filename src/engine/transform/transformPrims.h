// The plain routines the free transform shares: rounding and bounds of the frame's
// corners, the bicubic weight table, the samplers that read a tiled image at a position
// in 1/64 pixel (a pixel's centre lies at 64 k + 32), the mix between two ripmap levels,
// the ripmap interpolation weight, the 8 x 8 solver and the four-point homography.
// Nothing here holds state but the weight table, which is built once and then only read.
#pragma once
#include <climits>
#include <cstdint>
#include <cstring>

#include "pixels/exUtils.h"
#include "pixels/pixel.h"

namespace zv {

class CBlockVMTC;
class CBlockVCH;

// Halves away from zero; values past the 32-bit range saturate.
int32_t roundOff(float x);

struct sRectF {
  float x0, y0, x1, y1;
};
// The rounded (roundOff) and the exact bounds of four points.
sRect calcPointsRect(const TPointF* p4);
sRectF calcPointsRectF(const TPointF* p4);

// 64 phases of four cubic-convolution taps (a = -1); each row sums to 1.
using TBicubicTable = float[64][4];
const TBicubicTable& bicubicTable();
void initBicubicTable();

// The six bisection steps below are a binary search among the 63 squares
// (32768 + 512 j)^2, j = 1..63: the leaf reached is the number of those squares that do
// not exceed m. Two squares lie at least 2^25 apart and m >> 24 splits m's range into
// steps of 2^24, so each step holds at most one square: the count below the step plus
// one comparison gives the same leaf without the chain of six dependent multiplies.
namespace ripmapfrac {
struct Table {
  uint8_t below[256] = {};  // squares <= the step's first value
  uint32_t next[256] = {};  // the first square above it (or beyond every m)
  uint8_t value[64] = {};   // the result for each leaf
  constexpr Table() {
    uint32_t sq[64] = {};
    for (uint32_t j = 1; j < 64; ++j) sq[j] = (32768 + 512 * j) * (32768 + 512 * j);
    for (uint32_t b = 0; b < 256; ++b) {
      const uint32_t lo = b << 24;
      uint32_t n = 0;
      while (n < 63 && sq[n + 1] <= lo) ++n;
      below[b] = uint8_t(n);
      next[b] = n < 63 ? sq[n + 1] : 0xFFFFFFFFu;
    }
    for (uint32_t i = 0; i < 64; ++i) value[i] = uint8_t((int32_t(255 * (32768 + 256 + 512 * i)) - 8355840) >> 15);
  }
};
inline constexpr Table kTable{};
}  // namespace ripmapfrac

// Where sqrt(x) lies inside its power-of-two octave, on a 0..255 scale (1..253 in
// practice), as six integer bisection steps on the float's mantissa would put it: a
// starts at 49152 and moves by 8192, 4096 .. 256, down when m < a^2, else up; the result
// is 255 (a / 32768 - 1). Inline: the anisotropic map calls it twice per pixel.
inline int32_t calcRipmapInterpolate(float x) {
  uint32_t bits;
  std::memcpy(&bits, &x, 4);
  // The mantissa with its leading one in the top bit; an odd exponent halves it, so
  // that the square root lands in [2^15, 2^16) for every octave.
  uint32_t m = (bits << 8) | 0x80000000u;
  if ((bits >> 23) & 1u) m >>= 1;
  const uint32_t b = m >> 24;
  const uint32_t leaf = ripmapfrac::kTable.below[b] + uint32_t(m >= ripmapfrac::kTable.next[b]);
  return ripmapfrac::kTable.value[leaf];
}

// Samplers at a position (px, py) in 1/64 pixel.
void calcBilinearValue(uint8_t& ADst, CBlockVCH& ASrc, int32_t px, int32_t py);
void calcBicubicValue(uint8_t& ADst, CBlockVCH& ASrc, int32_t px, int32_t py, uint8_t AOutside);
using TCalcBilinearColorProc = void (*)(sBGRA& ADstColor, CBlockVMTC& ASrcRipmap, TPoint ARipmapPos);
// Older procedures: clamped neighbours, each byte on its own.
void calcBilinearColor(sBGRA& ADstColor, CBlockVMTC& ASrcRipmap, TPoint ARipmapPos);
// Current procedure: neighbours outside are transparent, colours weighted by alpha.
void calcBilinearColorAlpha(sBGRA& ADstColor, CBlockVMTC& ASrcRipmap, TPoint ARipmapPos);
void calcBicubicColor(sBGRA& ADstColor, CBlockVMTC& ASrc, TPoint APos);
// calcBicubicColor of a w x h picture holding rectangle AArea of ASrc with its corner at
// AAt and transparent white elsewhere, read from ASrc itself: the bytes of the sample of
// such a copy, without making the copy.
void calcBicubicColorPlaced(sBGRA& ADstColor, CBlockVMTC& ASrc, const sRect& AArea, TPoint AAt, int32_t w, int32_t h,
                            TPoint APos);
// The sixteen taps of calcBicubicColor's (calcBicubicColorPlaced's) sample at APos, row
// by row, where they all lie inside the picture (nearly every sample); false where some
// lie outside.
bool readBicubicTaps(CBlockVMTC& ASrc, TPoint APos, uint32_t (&ATaps)[16]);
bool readBicubicTapsPlaced(CBlockVMTC& ASrc, const sRect& AArea, TPoint AAt, int32_t w, int32_t h, TPoint APos,
                           uint32_t (&ATaps)[16]);
// readBicubicTaps (or readBicubicTapsPlaced) over one store, keeping the blocks it last
// read: the samples of neighbouring pixels mostly read the same blocks, so each is found
// once. It gives the plain readers' taps (and asks them where a block is missing or the
// store untouched). One thread's; the store must not change while it is read.
class CBicubicTapReader {
 public:
  CBicubicTapReader() = default;
  explicit CBicubicTapReader(CBlockVMTC& ASrc);
  CBicubicTapReader(CBlockVMTC& ASrc, const sRect& AArea, TPoint AAt, int32_t w, int32_t h);
  bool read(TPoint APos, uint32_t (&ATaps)[16]) {
    // Inline for the common case: all sixteen taps in one committed block read before.
    const int32_t x0 = ((APos.x - 32) >> 6) - 1, y0 = ((APos.y - 32) >> 6) - 1;
    const int32_t lx = x0 + FDx, ly = y0 + FDy;
    if (FCached && x0 >= FArea.x0 && x0 + 3 < FArea.x1 && y0 >= FArea.y0 && y0 + 3 < FArea.y1 && x0 >= 0 &&
        x0 + 3 < FW && y0 >= 0 && y0 + 3 < FH && lx >= 0 && lx + 3 < FSw && ly >= 0 && ly + 3 < FSh &&
        ((lx ^ (lx + 3)) & ~FMask) == 0 && ((ly ^ (ly + 3)) & ~FMask) == 0) {
      const int32_t bx = lx & ~FMask, by = ly & ~FMask;
      const Slot& s = FSlots[slotOf(bx, by)];
      if (s.bx == bx && s.by == by && s.base) {
        const uint32_t* q = s.base + int64_t(ly & FMask) * FUnit + (lx & FMask);
        for (int r = 0; r < 4; ++r) std::memcpy(ATaps + 4 * r, q + int64_t(r) * FUnit, 16);
        return true;
      }
    }
    return readAny(APos, ATaps);
  }
  // The same taps where they lie: the first of four rows AStride pixels apart, inside the
  // store's block where all sixteen lie in one committed block (most samples), else copied
  // into AScratch (stride 4); null where read() gives false. The pointer into a block holds
  // while the store is unchanged.
  const uint32_t* locate(TPoint APos, int32_t& AStride, uint32_t (&AScratch)[16]) {
    const int32_t x0 = ((APos.x - 32) >> 6) - 1, y0 = ((APos.y - 32) >> 6) - 1;
    const int32_t lx = x0 + FDx, ly = y0 + FDy;
    if (FCached && x0 >= FArea.x0 && x0 + 3 < FArea.x1 && y0 >= FArea.y0 && y0 + 3 < FArea.y1 && x0 >= 0 &&
        x0 + 3 < FW && y0 >= 0 && y0 + 3 < FH && lx >= 0 && lx + 3 < FSw && ly >= 0 && ly + 3 < FSh &&
        ((lx ^ (lx + 3)) & ~FMask) == 0 && ((ly ^ (ly + 3)) & ~FMask) == 0) {
      const int32_t bx = lx & ~FMask, by = ly & ~FMask;
      const Slot& s = FSlots[slotOf(bx, by)];
      if (s.bx == bx && s.by == by && s.base) {
        AStride = FUnit;
        return s.base + int64_t(ly & FMask) * FUnit + (lx & FMask);
      }
    }
    AStride = 4;
    return readAny(APos, AScratch) ? AScratch : nullptr;
  }
  bool made() const { return FSrc != nullptr; }
  // The picture's size (the placed picture's where placed).
  int32_t width() const { return FW; }
  int32_t height() const { return FH; }
  // The pixels of rectangle ABox of the picture (inside it) as the plain readers read them,
  // row after row AStride pixels apart from ADst: a flat copy of the part of the source a
  // run of samples reads, so that each sample's taps are found by their offset alone.
  void copyArea(const sRect& ABox, uint32_t* ADst, int64_t AStride);

 private:
  // A block found: its pixels (null while uncommitted, when every pixel is bg).
  struct Slot {
    int32_t bx = INT32_MIN, by = INT32_MIN;
    const uint32_t* base = nullptr;
    uint32_t bg = 0;
    bool found = false;
  };
  // Neighbouring blocks (one across, down, or both) fall in different slots.
  size_t slotOf(int32_t bx, int32_t by) const {
    return ((uint32_t(bx) >> FShift) + 5u * (uint32_t(by) >> FShift)) & 15u;
  }
  const Slot* block(int32_t lx, int32_t ly);
  bool readAny(TPoint APos, uint32_t (&ATaps)[16]);
  bool plain(TPoint APos, uint32_t (&ATaps)[16]);
  CBlockVMTC* FSrc = nullptr;
  sRect FSrcArea{0, 0, 0, 0};  // readBicubicTapsPlaced's arguments
  TPoint FAt{0, 0};
  bool FPlaced = false, FCached = false;
  sRect FArea{0, 0, 0, 0};  // where the picture holds the store's pixels
  int32_t FW = 0, FH = 0, FDx = 0, FDy = 0, FSw = 0, FSh = 0, FMask = 0, FUnit = 0, FShift = 0;
  Slot FSlots[16];
};

// Eight bicubic samples from their taps at once, for processors with AVX2: AOut[k] is the
// packed pixel calcBicubicColor gives at APos[k] whose taps are ATaps[k] (0 where their
// alpha sums to nothing). Each lane runs one sample's products and sums in its order, so
// the bytes are the one-at-a-time sampler's; eight samples side by side keep eight chains
// of dependent adds in flight where one sample has one.
void bicubicColors8AVX2(const uint32_t (*ATaps)[16], const TPoint* APos, uint32_t* AOut);
// The same with each lane's taps where they lie: lane k's row r is the four pixels at
// row[k] + r * stride[k] (a block's own memory, or sixteen taps copied out at stride 4), so
// that a sample inside one block is read where it is instead of copied first.
struct STapRows8 {
  const uint32_t* row[8];
  int32_t stride[8];
};
void bicubicColors8AVX2(const STapRows8& ATaps, const TPoint* APos, uint32_t* AOut);
// Whether the renderers take their samples eight at a time: the processor has AVX2 and
// the eight-lane form is allowed (tests turn it off to hold it against the plain one).
bool bicubicLanes();
void allowBicubicLanes(bool on);

// Each byte (P wp + Q wq) / 255, the sum kept in 16 bits and saturated.
sBGRA mixColorByWeight(sBGRA P, sBGRA Q, uint32_t wp, uint32_t wq);

// In-place Gauss-Jordan inverse with partial pivoting; false when singular.
bool invertMatrix8(float (&a)[8][8]);
// The homography that maps the four sources U onto the four targets X, coordinates divided
// by 2^ALevel and, with ARelative, taken relative to X[0]; false (h untouched) when singular.
bool calcHomography(const TPointF* X, const TPointF* U, int32_t ALevel, bool ARelative, float (&h)[8]);

}  // namespace zv
