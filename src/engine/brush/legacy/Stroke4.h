// The fourth-generation stroke: a three-sample corrector, a walk of one pixel per step
// along the longer axis with a dab every n-th step, and the renderer that stamps each
// dab from the tip maps in one of its render modes (standard, watercolour, blur, erase,
// rub and the lightness gamma of burn and dodge).
#pragma once
#include <cmath>
#include <cstdint>
#include <vector>

#include "brush/legacy/PenRender5.h"
#include "brush/PenTip.h"
#include "brush/Stroke.h"
#include "brush/legacy/Stroke5.h"
#include "brush/penObjects.h"

namespace zv {

class TMTC;
class TChannel;
class CBlockVMTC;

enum ePenShapeMode : uint8_t { PSMODE_Std, PSMODE_RealTimeXY };

struct SPenRenderParam4 {
  sFXPos pos{0, 0};
  sFXSize sizeR{0, 0};
  int32_t pres = 0;
  sRect rect{0, 0, 0, 0};
  TPoint ofs{0, 0};
  sBGRA color{};
};

class CPenRender {
 public:
  explicit CPenRender(TStroke* stroke = nullptr, bool useStdOnly = false);
  CPenRender(const CPenRender&) = delete;  // its tip maps point at its own table
  CPenRender& operator=(const CPenRender&) = delete;

  TStroke* setStroke(TStroke* s);
  bool changePenParam(const SPenParam& p);
  bool changePenAttr(const SPenAttr& a);
  bool changeGradeParam(const SGradeMapParam& g);
  bool changeMode(uint8_t renderMode, uint8_t shapeMode, uint8_t renderType, int32_t subRenderMode);
  bool changeRenderAttr(const SPenRenderAttr& a);
  bool updatePenColor();
  bool isEnbRender1() const { return renderAttr.renderType & 1; }
  // An image nib is bound (and its tip built at once); a standard one unbinds. The flags
  // say which of the nib's records the renderer takes over.
  bool setPenShapeObj(CPenShapeObj* shape, bool takeGradeMap, bool takeParam, bool takeAttr);
  bool usesImageTip() const { return bShapeImg && shapeObj; }
  // For an image tip the radius is its zoom percentage at the stroke's start.
  float getPenRadius() const { return usesImageTip() ? float(shapeImgR) : float(penParam.radius) / 100.0f; }
  float getPenMinRadius(float r) const;
  float calcPenSpacing(float spacing, float r) const;
  sSize calcEffectivePenSize(float r) const;
  void setBlurParam(CBlockVMTC* source, float r);
  void setShapeDirX(bool v) { bShapeDirX = v; }
  const SPenParam& getPenParam() const { return penParam; }
  const SPenAttr& getPenAttr() const { return penAttr; }
  const SPenRenderAttr& getRenderAttr() const { return renderAttr; }
  const SPenColor& getPenColor() const { return penColor; }
  const SGradeMapParam& getGradeParam() const { return mapObj.Param(); }
  int32_t blurLength() const { return blurLen; }

  // The document's put context, which the dabs paint with.
  void setPutContext(SPutContext* k) { FPut.set(k); }
  void startRender(TMTC* image, uint32_t eraseColor, float x, float y, float p);
  void endRender();
  bool render(TMTC* image, const SStrokeData& s, uint32_t colour, float r);
  bool render1(TChannel* channel, const SStrokeData& s, uint32_t colour, float r);
  bool renderPen1(TChannel* channel, const SStrokeData& s, uint32_t colour, float r);

 private:
  bool setupDab(float x, float y, float p, float sx, float sy, uint32_t colour, int32_t W, int32_t H);
  bool makeMaps();
  bool prepare(float x, float y, float p, float r, uint32_t colour, int32_t W, int32_t H);
  void stdLoop(TMTC* img);
  void stdLoop1(TChannel* ch);
  void blurDab(TMTC* img);
  void rubDab(TMTC* img, CPenTC* tip);
  void waterColor(TMTC* img);
  uint8_t coverage(int32_t x, int32_t y) const;

  TStroke* Fstroke = nullptr;
  CGradeMapObj mapObj;
  SPenParam penParam{};
  SPenAttr penAttr{0};
  SPenColor penColor{};
  CPenShape shapeMap;
  bool bShapeDirX = true;
  CPenShapeObj* shapeObj = nullptr;  // the bound nib (not owned); its zoom follows the dabs
  bool bShapeImg = false;
  int32_t shapeImgR = 0;
  SPenRenderAttr renderAttr{};
  SPenRenderParam4 renderParam{};
  std::vector<int64_t> sumAry;
  uint32_t FEraseColor = 0;
  bool FUseStdOnly = false;
  TPutContextRef FPut;
  TLightnessCurve FLightness{};  // burn and dodge: built at the stroke start
  CBlockVMTC* refImage = nullptr;
  int32_t blurLen = 0;
  SWaterColorWork FWork{};
};

class CCorrect {
 public:
  bool setType(eCorrectType t);
  eCorrectType type() const { return genType; }
  bool start();
  bool isEnable() const { return (genType == corRaw || genType == corAvr) && !dataAry.empty(); }
  void add(const SStrokeData& s);
  bool getP1(SStrokeData& s) const;
  bool getP0(SStrokeData& s) const;

 private:
  eCorrectType genType = corAvr;
  std::vector<SStrokeData> dataAry;
  int32_t count = 0;
};

class CStrokeMngr {
 public:
  CStrokeMngr(TStroke* stroke = nullptr, CPenRender* render = nullptr);

  void setObject(TStroke* stroke) {
    Fstroke = stroke;
    if (penRender) penRender->setStroke(stroke);
  }
  // Binds a nib to the renderer without taking over its settings.
  void setPenShapeObj(CPenShapeObj* shape) {
    if (penRender) penRender->setPenShapeObj(shape, false, false, false);
  }
  CPenRender* render() const { return penRender; }
  void setTarget(TMTC* image, TChannel* channel, CBlockVMTC* source) {
    FTargetImage = image;
    FTargetChannel = channel;
    FSrcImage = source;
  }
  eCorrectType getCorrection() const { return correcter.type(); }
  bool setCorrection(eCorrectType t) { return correcter.setType(t); }
  void setParam(const SStrokeParam& p) { strokeParam = p; }
  const SStrokeParam& getParam() const { return strokeParam; }
  void setInfluenceOpaque(bool v) { FIsInfluenceOpaque = v; }

  bool reset(int32_t layerIndex, TMTC* image, TStroke* stroke, CBlockVMTC* source, TChannel* channel);
  bool start(const SStrokeData& s, uint32_t eraseColor);
  void add(const SStrokeData& s) { correcter.add(s); }
  int32_t stroker();
  void syncStroke();
  void getUpdateBox(sBox& box) const { box = SStrokeRects::evenBox(rects.part); }
  void getUpdateAllBox(sBox& box) const { box = SStrokeRects::evenBox(rects.all); }
  void clearFlowAlpha(const sBox* box, bool force);
  void endStroke() {
    if (penRender) penRender->endRender();
  }
  int32_t penPutCount() const { return FPenPutCount; }
  int32_t layer() const { return layerIdx; }
  // Where the dabs of the latest stroker call went (x, y, opacity, radius); for tests.
  struct SDab {
    float x, y, o, r;
  };
  const std::vector<SDab>& lastDabs() const { return FDabs; }

 private:
  void putDab(float x, float y, float o, float r);

  TMTC* FTargetImage = nullptr;
  TChannel* FTargetChannel = nullptr;
  CBlockVMTC* FSrcImage = nullptr;
  bool FIsInfluenceOpaque = true;
  TStroke* Fstroke = nullptr;
  CPenRender* penRender = nullptr;
  SStrokeParam strokeParam;
  CCorrect correcter;
  SStrokeRects rects;
  int32_t layerIdx = -1;
  TPointF lastPos{0, 0};
  int32_t FPenCount = 0, FPenPutCount = 0;
  bool bDirW = true;
  int32_t bDirWold = -1;
  std::vector<SDab> FDabs;
};

}  // namespace zv
