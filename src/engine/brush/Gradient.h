// Gradients: a list of colour stops with relative widths (CColorSlotGroup), the
// attributes that shape it (SGradAttr), the preset object joining the two (CGradObj)
// and the drawing object that maps a point between two end points to a colour
// (CGradation). Positions along a gradient are 16.16 fixed point, 65536 = the whole.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "pixels/channel.h"
#include "pixels/exUtils.h"

namespace zv {

// One stop as the gradient set file stores it, byte for byte.
#pragma pack(push, 1)
struct sCRSlot {
  uint8_t enable;
  uint8_t used;
  uint8_t union_;  // kept for the gradient editor
  uint8_t opaque;
  int32_t id;
  uint32_t col;  // R, G, B and a tag: 0 follows the foreground, 1 the background, 255 fixed
  int32_t width;
  int32_t left;
  int32_t rate;
};
#pragma pack(pop)
static_assert(sizeof(sCRSlot) == 24);

constexpr uint8_t kColTagFore = 0, kColTagBack = 1, kColTagFixed = 255;
constexpr int32_t kGradMaxSlots = 2730;  // a request for this many slots or more fails

enum eGradType : uint8_t { gtLinear, gtRot, gtGrade, gtMaxNum };
enum eGradMap : uint8_t { gmNormal, gmReturn, gmMaxNum };
enum eGradRep : uint8_t { grTimes, grEndless, grMaxNum };

#pragma pack(push, 1)
struct SGradAttr {
  uint8_t enbAttr;  // the gradient carries its own attributes
  uint8_t gradType, gradMap, gradRep;
  int32_t gradRepCnt;
};
#pragma pack(pop)
static_assert(sizeof(SGradAttr) == 8);
void InitGradAttr(SGradAttr& a);

// The colour word of a stop with its opacity: R + G*2^8 + B*2^16 + opacity*2^24.
inline uint32_t slotWord(const sCRSlot& s) {
  return (s.col & 0xFFFFFFu) | uint32_t(s.opaque) << 24;
}
// A colour word as a pixel (red and blue exchanged, opacity as alpha).
inline uint32_t gradWordToBGRA(uint32_t w) {
  return (w & 0xFF00FF00u) | ((w & 0xFFu) << 16) | ((w >> 16) & 0xFFu);
}

class CColorSlotGroup {
 public:
  explicit CColorSlotGroup(int32_t gr = 4);
  void reset(int32_t gr);

  void setName(const std::u16string& t) { name = t; }
  const std::u16string& getName() const { return name; }

  bool setColor(int32_t idx, const sCRSlot& slot);
  bool setColor(int32_t idx, uint32_t colour, uint8_t opacity, int32_t width);
  const sCRSlot* getSlot(int32_t idx) const;
  // The slots 0 .. slotMaxIdx as bytes; false when empty.
  bool getSlotImage(const uint8_t*& p, uint32_t& len) const;
  int32_t findNext(int32_t idx) const;

  bool refresh();
  bool isRefreshed() const;
  bool isPacked() const;
  std::unique_ptr<CColorSlotGroup> makePacked() const;
  bool compare(const CColorSlotGroup& o) const;
  bool CopyAll(CColorSlotGroup* dst) const;

  // The colour word at a position (16.16); the group is expected packed.
  uint32_t getColor(int32_t n) const;
  bool setColors(uint32_t fore, uint32_t back);

  int32_t SlotMaxIdx() const { return slotMaxIdx; }
  int32_t EndIdx() const { return endIdx; }
  int32_t EnbNum() const { return enbNum; }
  int32_t WidthSum() const { return widthSum; }
  int32_t Capacity() const { return int32_t(slotList.size()); }

  static sCRSlot emptySlot(int32_t idx);

 private:
  bool grow(int32_t n);

  int32_t growNum = 4;
  int32_t slotMaxIdx = -1;
  std::vector<sCRSlot> slotList;
  int32_t widthSum = 0;
  int32_t topIdx = -1, endIdx = -1;
  int32_t enbNum = 0;
  std::u16string name = u"untitled";
};

class CGradObj {
 public:
  CGradObj();
  CGradObj(const CGradObj& src);
  CGradObj(uint32_t c0, uint32_t c1, const std::u16string& name);
  CGradObj& operator=(const CGradObj&) = delete;

  int32_t ID() const { return Fid; }
  int32_t setNewID();
  void setDefaultName(int32_t idx);
  bool refresh() { return crsg->refresh(); }
  void copyGradAttr(const SGradAttr& a);
  void copy(const CGradObj& src);

  CColorSlotGroup* getColorSlotGroup() const { return crsg.get(); }
  SGradAttr attr{};

 private:
  int32_t Fid = 0;
  std::unique_ptr<CColorSlotGroup> crsg;
};

class CGradation {
 public:
  // Start (0, 0) and end (100, 0) pixels, linear, normal map, once.
  explicit CGradation(const CColorSlotGroup* crsg);
  CGradation(TPoint p0fx, const CColorSlotGroup* crsg, TPoint p1fx);

  void setGradGroup(const CColorSlotGroup* crsg) { crsGroup = crsg; }
  const CColorSlotGroup* gradGroup() const { return crsGroup; }
  bool setGradType(int32_t gt, int32_t gm, int32_t gr, int32_t rep);
  const SGradAttr& attr() const { return gradAttr; }
  // Start and end in 16.16.
  void setPos(TPoint p0, TPoint p1);
  void getPosFX(TPoint& p0, TPoint& p1) const {
    p0 = fxpos0;
    p1 = fxpos1;
  }
  // The colour word at an integer pixel or a float point.
  uint32_t getColor(TPoint pos) const;
  uint32_t getColor(TPointF pos) const;
  // The position along the gradient before it is looked up (for tests and previews).
  float position(float px, float py) const;
  void drawGradation(TMTC& tc, sBox box) const;

 private:
  friend class CGradationRows;
  void init(TPoint p0, TPoint p1);
  float calc(float px, float py) const;
  float turns(float px, float py) const;

  SGradAttr gradAttr{};
  float rotUnit = 1;
  const CColorSlotGroup* crsGroup = nullptr;
  TPoint fxpos0{0, 0}, fxpos1{0, 0};
  TPointF fpos0{0, 0}, fpos1{0, 0};
  sFSize unitSz{0, 0};
  TPoint v{0, 0};
  TPointF FV{0, 0};
  float R2 = 0;
  float invR2 = 0;  // 1 / R2, 0 when the two points coincide
  float angle = 0;
};

// Pixels of a gradient a row at a time: every position 0..65536 is looked up once,
// so a pixel costs its position only. Rows equal getColor at each pixel. The stops
// must not change while it is in use.
class CGradationRows {
 public:
  // Without the table each colour is worked out where it is drawn: cheaper when few are.
  explicit CGradationRows(const CGradation& g, bool withTable = true);
  bool ok() const { return !lut.empty(); }
  // w BGRA pixels of row y from column x on.
  void row(uint32_t* dst, int32_t x, int32_t y, int32_t w) const;

 private:
  const CGradation& g;
  std::vector<uint32_t> lut;
};

// Draws a gradient across the whole image; false when its attributes are rejected.
bool DrawGradientPreview(TMTC& tc, const CGradObj& grad);

}  // namespace zv
