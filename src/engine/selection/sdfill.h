// The older span-based seed fill: a core that knows only spans and seeds (kept in
// a fixed-capacity store, taken first-in first-out) and asks virtual operations
// for every pixel decision. Output values are graded by squared colour distance:
// 255 for an exact match, falling towards the limit.
#pragma once
#include <cstdint>

#include "pixels/channel.h"
#include "pixels/dynArray.h"
#include "pixels/exUtils.h"

namespace zv {

class CBlockVCH;

class CSeedFillCore : public CDynStack {
 public:
  explicit CSeedFillCore(int32_t max);
  virtual ~CSeedFillCore() = default;

  // val > 0 becomes the limit. False without memory, for a start outside clipRect
  // or when the start cannot be prepared; True on overflow (read getOverflow).
  bool start(const sPos& pos, int32_t val);
  bool AntiAlias() const { return useAntiAlias; }
  void setAntiAlias(bool v) { useAntiAlias = v; }
  int32_t limit() const { return limitVal; }

 protected:
  virtual bool isFilled(int32_t x, int32_t y) = 0;
  virtual int32_t setSpan(int32_t x, int32_t y, int32_t count) = 0;
  virtual uint32_t getDistance(int32_t x, int32_t y) = 0;
  virtual bool finishFill() = 0;
  virtual bool isInside(int32_t x, int32_t y) { return getDistance(x, y) <= uint32_t(limitVal); }
  virtual bool scanLine(int32_t y, const sRect& span);
  virtual int32_t getSpan(sPos& seed, sRect& span);
  virtual bool prepareSeed(const sPos&) { return true; }
  bool inClip(int32_t x, int32_t y) const {
    return x >= clipRect.x0 && x < clipRect.x1 && y >= clipRect.y0 && y < clipRect.y1;
  }

  sRect clipRect{0, 0, 0, 0};
  int32_t limitVal = 10;
  bool useAntiAlias = false;
  sRect FFillRect{0, 0, 0, 0};
};

class CSeedFillTC : public CSeedFillCore {
 public:
  CSeedFillTC(int32_t max, const TMTC* tc, TChannel* ch, const sRect* rect);

 protected:
  bool isFilled(int32_t x, int32_t y) override { return *maskTC->byteAt(x, y) != 0; }
  int32_t setSpan(int32_t x, int32_t y, int32_t count) override;
  uint32_t getDistance(int32_t x, int32_t y) override;
  bool finishFill() override;
  bool prepareSeed(const sPos& pos) override;

  const TMTC* imageTC;
  TChannel* maskTC;
  sBGRA keyColor{0, 0, 0, 0};
};

class CSeedFillTCWithAlpha : public CSeedFillTC {
 public:
  CSeedFillTCWithAlpha(int32_t max, const TMTC* tc, TChannel* ch, const sRect* rect);
  uint32_t BgCol() const { return bgColor.u32(); }
  void setBgCol(uint32_t c) { bgColor = sBGRA::fromU32(c); }

 protected:
  uint32_t getDistance(int32_t x, int32_t y) override;
  bool prepareSeed(const sPos& pos) override;

  sBGRA bgColor = sBGRA::fromU32(0x00FFFFFFu);
  bool bAlpha = false;
};

class CSeedFillTCWithMask : public CSeedFillTCWithAlpha {
 public:
  // ofs: added to a pixel to find its selection pixel; sel is not owned.
  CSeedFillTCWithMask(int32_t max, const TMTC* tc, TChannel* ch, const sRect* rect, const sPos* ofs,
                      CBlockVCH* sel);

 protected:
  bool isFilled(int32_t x, int32_t y) override;

  TPoint selectOfs{0, 0};
  CBlockVCH* selectTC;
};

}  // namespace zv
