// The fifth-generation stroke: a moving-average smoother, an interpolator that yields
// the newest straight or B-spline segment, and a walk by arc length that puts a dab
// every spacing step and carries the remainder into the next segment.
#pragma once
#include <cstdint>
#include <vector>

#include "brush/legacy/PenRender5.h"
#include "brush/Stroke.h"
#include "brush/penRecords.h"
#include "pixels/exUtils.h"

namespace zv {

class TMTC;
class TChannel;
class CMaskData;

enum eCorrectType : uint8_t { corRaw, corAvr, corMaxNum };
enum TStrokeTarget : uint8_t { stImage, stChannel, stOther };

SStrokeParam defaultStrokeParam();

// The update rectangles shared by the two older managers.
struct SStrokeRects {
  sRect part{0, 0, 0, 0}, all{0, 0, 0, 0};
  // A dab at (x, y) with half sizes (w, h); restart replaces the part rectangle.
  void add(int32_t x, int32_t y, int32_t w, int32_t h, bool restart, bool firstOfStroke);
  static sBox evenBox(const sRect& r);
};

class CSmoother {
 public:
  bool setSmoothLevel(int32_t n);
  bool start(const SStrokeData& s);
  bool add(const SStrokeData& s);
  bool isEnabled() const { return sampleCount >= 0 && !strokeDataArray.empty(); }
  SStrokeData getSmoothData() const { return strokeDataArray[size_t(sampleCount)]; }

 private:
  int32_t sampleCount = 0;
  std::vector<SStrokeData> strokeDataArray;
  int32_t dataCount = 0;
  bool isFirstCalc = true;
  float prevXSum = 0, prevYSum = 0;
};

class CInterpolater {
 public:
  bool setType(eInterpolateType t);
  eInterpolateType type() const { return iptType; }
  bool start(const SStrokeData& s);
  void add(const SStrokeData& s);
  void reset() { dataCount = 0; }
  bool getInterpolatePoints(std::vector<SStrokeData>* list) const;

 private:
  eInterpolateType iptType = iptLinear;
  SStrokeData strokeDataArray[4]{};
  int32_t dataCount = 0;
};

class CStrokeMngr5 {
 public:
  CStrokeMngr5(TStroke* stroke = nullptr, CPenRender5* render = nullptr);

  void setObject(TStroke* stroke) {
    Fstroke = stroke;
    if (FPenRender) FPenRender->setStroke(stroke);
  }
  // Binds a nib to the renderer without taking over its settings.
  void setPenShapeObj(CPenShapeObj* shape) {
    if (FPenRender) FPenRender->setPenShapeObj(shape, false, false, false);
  }
  CPenRender5* render() const { return FPenRender; }
  void setTarget(TMTC* image, TChannel* channel) {
    FTargetImage = image;
    FTargetChannel = channel;
  }
  void SetDrawMode(TPenDrawMode m) {
    if (FPenRender) FPenRender->setPenDrawMode(m);
  }
  int32_t getSmoothLevel() const { return strokeParam.smooth; }
  bool setSmoothLevel(int32_t n);
  void setParam(const SStrokeParam& p) { strokeParam = p; }
  const SStrokeParam& getParam() const { return strokeParam; }

  bool InitStroke(int32_t layerIndex, TMTC* image, TStroke* stroke, TChannel* channel);
  void ResetStroke(int32_t layerIndex);
  bool start(const SStrokeData& s, const CMaskData* maskData, uint32_t eraseColor, int32_t maskOffsetY,
             int32_t maskOffsetX);
  void add(const SStrokeData& s);
  void stroker();
  void syncStroke();
  void getUpdateBox(sBox& box) const { box = SStrokeRects::evenBox(rects.part); }
  void getUpdateAllBox(sBox& box) const { box = SStrokeRects::evenBox(rects.all); }
  void clearFlowAlpha(const sBox* box, bool force);
  void endStroke() {
    if (FPenRender) FPenRender->endRender();
  }
  int32_t penPutCount() const { return FPenPutCount; }
  float residue() const { return FResidueDist; }
  int32_t layer() const { return layerIdx; }

 private:
  void segment(SStrokeData P, SStrokeData Q);
  float dab(float x, float y, float p);

  TMTC* FTargetImage = nullptr;
  TChannel* FTargetChannel = nullptr;
  TStroke* Fstroke = nullptr;
  CPenRender5* FPenRender = nullptr;
  SStrokeParam strokeParam;
  SStrokeRects rects;
  int32_t layerIdx = -1;
  int32_t FPenCount = 0, FPenPutCount = 0;
  CSmoother FSmoother;
  CInterpolater FInterpolater;
  float FResidueDist = 0, FLastRadius = 0;
  bool isFirst = true;
  std::vector<SStrokeData> FPoints;
};

}  // namespace zv
