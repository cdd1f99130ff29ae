// The ruler base and the document's ruler list. A ruler is a drawing guide
// (perspective, parallel lines, rays, concentric ellipses); the list keeps them in
// display order with an active ruler (drawn, edited, snapped to) and the ruler
// panel's selection.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "brush/ToolModes.h"
#include "pixels/exUtils.h"

namespace zv {

enum TRulerType : uint8_t {
  typeRulerUnknown = 0,
  typeRulerPersOne = 1,
  typeRulerPersTwo = 2,
  typeRulerPersThree = 3,
  typeRulerParallel = 4,
  typeRulerRadiation = 5,
  typeRulerCircle = 6,
  typeRulerMax = 7,  // end of the range, never a ruler's type
};

// A draggable handle of the perspective and circle rulers. Kept naturally aligned in
// memory (its position is handed around by reference); files lay it out by offsets.
struct SControlPoint {
  TPointF pos;
  bool isActive;
  friend bool operator==(const SControlPoint&, const SControlPoint&) = default;
};

constexpr uint8_t kRulerDefaultDens = 153;

class TRulerData {
 public:
  // A new ruler takes the next number of the process-wide ruler counter.
  explicit TRulerData(TRulerType ruler, bool initialRuler = false);
  // A copy keeps the unique number of its source and does not advance the counter.
  TRulerData(const TRulerData& obj);
  TRulerData& operator=(const TRulerData&) = delete;
  virtual ~TRulerData() = default;

  int32_t idx() const { return FIndex; }
  void setIndex(int32_t idx) { FIndex = idx; }
  int32_t uniqueID() const { return FUniqueID; }
  const std::u16string& title() const { return FTitle; }
  void setTitle(std::u16string title) { FTitle = std::move(title); }
  TRulerType rulerType() const { return FRulerType; }
  void setRulerType(int32_t idx) { FRulerType = TRulerType(uint8_t(idx)); }
  uint8_t dens() const { return FDens; }
  void setDens(uint8_t value) { FDens = value; }
  uint8_t tmpDens() const { return FTmpDens; }
  void setTmpDens(uint8_t value) { FTmpDens = value; }
  bool visible() const { return FVisible; }
  void setVisible(bool visible) { FVisible = visible; }

  // Types 1 to 6 are the kinds the list knows how to copy and transform.
  bool isKnownKind() const { return FRulerType >= typeRulerPersOne && FRulerType <= typeRulerCircle; }

  virtual bool canSnap(TToolDetail toolMode, TToolSubKind toolSubMode) const;
  // Mirror or turn the whole document about its centre before the change.
  virtual void FlipHorizontal(TPointF ACenterPos) = 0;
  virtual void FlipVertical(TPointF ACenterPos) = 0;
  virtual void Rot90(TPointF ACenterPos) = 0;
  virtual void Rot180(TPointF ACenterPos) = 0;
  virtual void Rot270(TPointF ACenterPos) = 0;

  // The kind's copy constructor; null when the copy cannot be made.
  virtual std::unique_ptr<TRulerData> clone() const = 0;
  // Whole-document resize and move; kinds without positions to scale keep the base no-ops.
  virtual void changeSize(const sFSize& sizeRaito) { (void)sizeRaito; }
  virtual void movePos(TPoint moveVal) { (void)moveVal; }

  // The process-wide ruler counter (every normal construction since start-up).
  static int32_t rulerCounter();

 private:
  int32_t FIndex = 0;
  int32_t FUniqueID = 0;
  std::u16string FTitle;
  TRulerType FRulerType = typeRulerUnknown;
  uint8_t FDens = kRulerDefaultDens;
  uint8_t FTmpDens = kRulerDefaultDens;
  bool FVisible = false;
};

class TRulerMngr {
 public:
  TRulerMngr() = default;
  TRulerMngr(const TRulerMngr&) = delete;
  TRulerMngr& operator=(const TRulerMngr&) = delete;

  int32_t count() const { return int32_t(m_items.size()); }
  int32_t totalNum() const { return FTotalNum; }
  int32_t activeIndex() const { return FActiveIndex; }
  void setActiveIndex(int32_t idx);
  int32_t selectIndex() const { return FSelectIndex; }
  void setSelectIndex(int32_t idx);

  TRulerData* getRulerData(int32_t idx) const;
  TRulerData* getActiveData() const { return getRulerData(FActiveIndex); }
  // The default title of the ruler just made, or, with ahead 1, of the one about to be
  // made; a number another ruler of the list already carries as its title is passed by.
  std::u16string getNewRulerName(int32_t ahead = 0) const;

  bool addData(int32_t idx, std::unique_ptr<TRulerData> obj);
  // Returns idx + 1, or -1 when idx is not an insertion point (obj is then freed).
  int32_t insertData(int32_t idx, std::unique_ptr<TRulerData> obj);
  bool duplicateData(int32_t idx);
  bool deleteAt(int32_t idx);
  // With isExtract the ruler is handed to the caller through extracted.
  bool removeData(int32_t idx, bool isExtract, std::unique_ptr<TRulerData>* extracted = nullptr);
  bool moveData(int32_t src, int32_t dst);

  // Each lays a new ruler out, adds it right after the active one and makes it
  // active (not visible); false when it could not be made.
  bool createOnePointPers(const sRect& r, bool initialRuler);
  bool createTwoPointPers(const sRect& r, bool initialRuler);
  bool createThreePointPers(const sRect& r, bool initialRuler);
  bool createParallelRuler(bool initialRuler);
  bool createRadiantRuler(const sRect& r, bool initialRuler);
  bool createCircleRuler(const sRect& r, bool initialRuler);

  void FlipHorizontal(TPointF ACenterPos);
  void FlipVertical(TPointF ACenterPos);
  void Rotate(TPointF ACenterPos, int32_t ARotateDegree);

  // Whole-document transforms: with makeCopy a transformed copy of the list is
  // returned (null when a copy fails) and this list is untouched; without, the
  // rulers change in place and null is returned.
  std::unique_ptr<TRulerMngr> changeSizeAll(const sFSize& sizeRaito, bool makeCopy);
  std::unique_ptr<TRulerMngr> movePosAll(TPoint moveVal, bool makeCopy);
  std::unique_ptr<TRulerMngr> rotateAll(TPointF ACenterPos, int32_t degree, bool makeCopy);
  std::unique_ptr<TRulerMngr> flipHorizontalAll(TPointF ACenterPos, bool makeCopy);
  std::unique_ptr<TRulerMngr> flipVerticalAll(TPointF ACenterPos, bool makeCopy);

 private:
  bool isPosition(int32_t idx) const { return idx >= 0 && idx < count(); }
  bool isInsertionPoint(int32_t idx) const { return idx >= 0 && idx <= count(); }
  void renumber();
  void refreshTotal() { FTotalNum = count(); }
  template <class Fn>
  std::unique_ptr<TRulerMngr> transformAll(bool makeCopy, Fn&& fn);

  std::vector<std::unique_ptr<TRulerData>> m_items;
  int32_t FTotalNum = 0;
  int32_t FActiveIndex = -1;
  int32_t FSelectIndex = -1;
};

std::u16string getRulerTypeName(TRulerType rulerType);
// One wrapping step into -pi .. pi, compared in extended precision.
void normalizeAngle(float& angle);

// Where a quarter turn or a mirror of the document sends a point.
TPointF rulerRot90(TPointF p, TPointF c);
TPointF rulerRot180(TPointF p, TPointF c);
TPointF rulerRot270(TPointF p, TPointF c);
TPointF rulerFlipH(TPointF p, TPointF c);
TPointF rulerFlipV(TPointF p, TPointF c);

}  // namespace zv
