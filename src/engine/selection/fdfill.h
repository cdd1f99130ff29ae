// The queue-linear flood fill behind the magic wand and the bucket fill: from a
// start pixel it fills whole horizontal runs of pixels within a tolerance of the
// start colour, keeps the runs still to be extended in a range queue, and can
// then lay an anti-aliased fringe of partial values round the filled area.
//
// Fillers never own the judged image or the output channel; the judge channel of
// the masked filler (a copy of the selection in judged-image coordinates) is theirs.
#pragma once
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "pixels/channel.h"
#include "pixels/exUtils.h"

namespace zv {

class CBlockVCH;

enum TFillState : uint8_t {
  stToLeft,
  stToRight,
  stToUp,
  stToDown,
  stConvexX,
  stConvexY,
  stDentX,
  stDentY,
  stSinglarX,
  stSinglarY
};
// Bit n stands for the state of ordinal n.
using TFillStates = uint16_t;

// A horizontal run (startX .. endX on row y) or, in the vertical anti-aliasing
// scan, a vertical one (rows startX .. endX of column y).
struct SFloodFillRange {
  int32_t startX = 0, endX = 0, y = 0;
  TFillStates state = 0;
};

// A FIFO of ranges that compacts in place and grows when it is full.
class CFloodFillRangeQueue {
 public:
  CFloodFillRangeQueue() : CFloodFillRangeQueue(1000) {}
  explicit CFloodFillRangeQueue(uint32_t initialSize);

  void Enqueue(const SFloodFillRange& r) {
    if (FHead + FSize > FLength - 1) makeRoom();
    FArrayFd[FHead + FSize] = r;
    ++FSize;
  }
  // Only from a non-empty queue.
  SFloodFillRange Dequeue();
  const SFloodFillRange& first() const { return FArrayFd[FHead]; }
  bool empty() const { return FSize == 0; }
  uint32_t Size() const { return FSize; }
  uint32_t Capacity() const { return FLength; }

  static void SetRange(SFloodFillRange& r, int32_t startX, int32_t endX, TFillState s, int32_t y) {
    r.startX = startX;
    r.endX = endX;
    r.y = y;
    r.state = TFillStates(r.state | (1u << s));
  }
  static void InitRange(SFloodFillRange& r, int32_t startX, int32_t endX, int32_t y) {
    r.startX = startX;
    r.endX = endX;
    r.y = y;
  }

 private:
  // Moves the waiting ranges to the front; grows only when that frees nothing.
  void makeRoom();
  std::vector<SFloodFillRange> FArrayFd;
  uint32_t FLength = 0;
  uint32_t FSize = 0;
  uint32_t FHead = 0;
};

class CAbstractFloodFiller {
 public:
  // tc: the judged 32-bit image, or none; lmask: the judged 8-bit image when tc is
  // none (a layer-mask view); ch: the output channel.
  CAbstractFloodFiller(const TMTC* tc, const TChannel* lmask, TChannel* ch, uint8_t tolerance);
  virtual ~CAbstractFloodFiller();
  CAbstractFloodFiller(const CAbstractFloodFiller&) = delete;
  CAbstractFloodFiller& operator=(const CAbstractFloodFiller&) = delete;

  virtual bool FloodFill(const sPos& pos) = 0;
  uint16_t getVersion() const { return version; }
  // Whether the fill came to nothing for want of memory.
  bool lackedMemory() const { return FShortOfMemory; }
  void setAntiAlias(bool v) { FIsAntiAlias = v; }
  // The caller has cleared the output channel: without anti-aliasing the fill then
  // marks its progress in the output itself and needs no map of its own. (The
  // anti-aliasing pass must tell filled pixels from the soft edge it writes, so it
  // keeps the map.)
  void setOutputClear(bool v) { FOutputClear = v; }

 protected:
  bool PrepareFill(const sPos& pos);
  bool CheckPixel(int32_t x, int32_t y) const;
  bool CheckMaskJudge(int32_t x, int32_t y) const {
    return !FMaskJudge || *FMaskJudge->byteAt(x, y) > 0;  // FFillRange keeps (x, y) inside it
  }
  bool isFilled(int32_t x, int32_t y) const {
    return x >= FFillRange.x0 && x <= FFillRange.x1 && y >= FFillRange.y0 && y <= FFillRange.y1 &&
           *checkedAt(x, y) != 0;
  }
  // The fill's own map, or the cleared output when the fill marks its progress there.
  uint8_t* checkedAt(int32_t x, int32_t y) const {
    return FPixelsChecked ? FPixelsChecked.get() + size_t(y) * size_t(FImageWidth) + size_t(x) : outAt(x, y);
  }
  uint8_t* outAt(int32_t x, int32_t y) const { return FMaskCH->byteAt(x + FLyrViewPos.x, y + FLyrViewPos.y); }
  // Limits FFillRange to the judged image and to pixels whose output pixel exists.
  void clipFillRange();
  bool startInRange(const sPos& pos) const {
    return pos.x >= FFillRange.x0 && pos.x <= FFillRange.x1 && pos.y >= FFillRange.y0 &&
           pos.y <= FFillRange.y1;
  }

  void AntiAliasFill();
  void ScanAARangesX(const sRect& area);
  void ScanAARangesY(const sRect& area);
  void FillAARange(const SFloodFillRange& r);

  uint16_t version = 0;
  const TMTC* FImageTC;
  const TChannel* FTC;
  int32_t FImageWidth = 0, FImageHeight = 0, FImageStride = 0;
  TChannel* FMaskCH;
  std::unique_ptr<TChannel> FMaskJudge;
  bool FIsAntiAlias = false;
  bool FOutputClear = false;
  bool FShortOfMemory = false;
  TPoint FLyrViewPos{0, 0};
  TPoint FMskViewPos{0, 0};
  CFloodFillRangeQueue FRanges;
  CFloodFillRangeQueue FAARangesX;
  CFloodFillRangeQueue FAARangesY;
  sRect FFillRange{0, 0, -1, -1};
  uint8_t FTolerance;
  sBGRA FStartColor{0, 0, 0, 0};
  uint32_t FStartRaw = 0;
  uint8_t FStartValue = 0;
  // [y * width + x]; calloc'd, so that the pages of rows the fill never reaches are
  // never touched.
  struct CFree {
    void operator()(uint8_t* p) const { std::free(p); }
  };
  std::unique_ptr<uint8_t[], CFree> FPixelsChecked;
};

class CQLFloodFiller : public CAbstractFloodFiller {
 public:
  // pos: added to a judged pixel to find its output pixel. viewRect is not used here.
  CQLFloodFiller(const TMTC* tc, const TChannel* lmask, TChannel* ch, TPoint pos, const sRect* viewRect,
                 uint8_t tolerance);
  // False (nothing written) when the start lies outside the fill range or memory runs out.
  bool FloodFill(const sPos& pos) override;

 protected:
  template <class Test>
  void runFill(const sPos& pos, const Test test);
  bool passes(int32_t x, int32_t y) const {
    return !*checkedAt(x, y) && CheckPixel(x, y) &&
           CheckMaskJudge(x, y);
  }
};

// The fill limited to a selection: pixels whose selection value is 0 are never
// filled (the start pixel is the caller's to check).
class CQLFloodFillerWithMask : public CQLFloodFiller {
 public:
  // lpos: judged to output offset; mpos: the selection's view position (selection
  // pixel = judged pixel + mpos); viewRect: the area that may be filled.
  CQLFloodFillerWithMask(const TMTC* tc, const TChannel* lmask, TChannel* ch, TPoint lpos, TPoint mpos,
                         const sRect* viewRect, uint8_t tolerance, CBlockVCH& mask);
};

}  // namespace zv
