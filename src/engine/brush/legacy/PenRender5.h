// The fifth-generation renderer: dabs of a turned, flattened ellipse rasterised
// directly (sub-sampled at the rim, a distance-table lookup inside) into the 8-bit flow
// mask or the 32-bit flow image, in the standard, watercolour and erase modes.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "brush/Stroke.h"
#include "brush/PenShape6.h"
#include "brush/PenTip.h"
#include "brush/penObjects.h"
#include "brush/penRecords.h"
#include "pixels/exUtils.h"
#include "pixels/pixelPut.h"

namespace zv {

class TMTC;
class TChannel;
class CMaskData;

struct SPenColor {
  sBGRA fgCol, bgCol;
};

// The settings both older renderers keep and change alike. Each returns whether anything
// changed, which tells the renderer to rebuild its maps.
template <class T>
bool changeIfDifferent(T& kept, const T& given) {
  if (given == kept) return false;
  kept = given;
  return true;
}
// 255 (or a negative sub-mode) leaves that part of the mode as it is.
bool changePenRenderMode(SPenRenderAttr& attr, uint8_t renderMode, uint8_t shapeMode, uint8_t renderType,
                         int32_t subRenderMode);
bool changePenRenderAttr(SPenRenderAttr& attr, const SPenRenderAttr& a);
// The stroke's drawing and background colours; false without a stroke.
bool takeStrokeColours(SPenColor& colour, const TStroke* stroke);
// Clears the 8-bit flow mask inside box, or all of it without one.
void clearFlowMask(TChannel& mask, const sBox* box);

// The fall-off of the fifth generation: alpha 0..255 by normalised distance.
class CGradeMapObj5 {
 public:
  explicit CGradeMapObj5(int32_t max = 1024);
  bool setParam(const SGradeMapParam& prm);
  void buildMap();
  // The alpha at a ratio of the radius (clamped to 0..1).
  int32_t getAlpha(float ratio) const;
  const std::vector<int32_t>& MapTable() const { return FMapTable; }
  const SGradeMapParam& Param() const { return FMapParam; }

 private:
  std::vector<int32_t> FMapTable;
  SGradeMapParam FMapParam{GMAP_LINEAR, 0, 0};
  int32_t FMaxIndex = 0;
};

// Samples per pixel of a fifth-generation image tip whose larger side is m pixels.
int32_t calcRate5(int32_t m);

// The image tip of the fifth generation: one map of the picture's coverage times the
// fall-off, which is taken from the distance of each sample to the map's centre.
class CPenBitmapShape5 {
 public:
  explicit CPenBitmapShape5(const CGradeMapObj5* map = nullptr) : FMapObj(map) {}
  bool buildImage(CPenShapeObj* obj, bool force);
  // Fills the map laid out by the last build from the nib's current zoom.
  bool makeShape();
  int32_t getCenterValue(int32_t dx, int32_t dy) const;
  bool isEnable() const { return FEnable; }
  sSize RotateRect() const { return FFrame.szR; }
  const STipFrame& frame() const { return FFrame; }
  const SFxMap& map() const { return FPenShapeArray; }

 private:
  bool FEnable = false;
  int32_t FRadius = 0, FFlatRate = 100, FDegree = 0, FId = 0;
  int32_t FSin = 0, FCos = 65536;
  STipFrame FFrame;
  const CGradeMapObj5* FMapObj = nullptr;
  CPenShapeObj* FShapeObj = nullptr;
  SFxMap FPenShapeArray;
};

// Where a tip of the fifth generation lies: x and y semi-axes and the shear of an
// axis-aligned ellipse, with chords along rows or down columns.
struct STipGeometry5 {
  float X = 0, Y = 0, s = 0;
  bool columns = false;
};
STipGeometry5 tipGeometry5(const SPenParam& p, float r);

// The 513 x 513 table of normalised radii: [i][j] = sqrt(i^2 + j^2) / 512.
class CDistanceTable5 {
 public:
  CDistanceTable5();
  float at(int32_t i, int32_t j) const { return FTable[size_t(i) * 513 + size_t(j)]; }

 private:
  std::vector<float> FTable;
};

struct SPenRenderParam5 {
  TPointF pos{0, 0};
  sFSize size{0, 0};
  float pres = 0;
  sRect rect{0, 0, 0, 0};
  TPoint ofs{0, 0};
  sBGRA color{};
};

class CPenRender5 {
 public:
  CPenRender5(TStroke* stroke = nullptr, bool useStdOnly = false);

  TStroke* setStroke(TStroke* s);
  TStroke* stroke() const { return FStroke; }
  bool changePenParam(const SPenParam& p);
  bool changePenAttr(const SPenAttr& a);
  bool changeGradeParam(const SGradeMapParam& g);
  bool changeRenderAttr(const SPenRenderAttr& a);
  bool changeMode(uint8_t renderMode, uint8_t shapeMode, uint8_t renderType, int32_t subRenderMode);
  bool updatePenColor();
  void setPenDrawMode(TPenDrawMode m) { FPenDrawMode = m; }
  bool isEnbRender1() const { return (FRenderAttr.renderType & 1) || FPenDrawMode == pdm1Channel; }
  // An image nib is bound (its map built at once); a standard one unbinds. The flags say
  // which of the nib's records the renderer takes over.
  bool setPenShapeObj(CPenShapeObj* shape, bool takeGradeMap, bool takeParam, bool takeAttr);
  bool usesImageTip() const { return FUseBitmap && FShapeObj; }
  // For an image tip the radius is its zoom percentage at the stroke's start.
  float getRadius() const { return usesImageTip() ? float(FBitmapZoom) : float(FPenParam.radius) / 100.0f; }
  float getMinRadius() const;
  float calcPenSpace(float space, float r) const;
  sSize getRenderingSize() const;
  const SPenParam& penParam() const { return FPenParam; }
  const SPenAttr& penAttr() const { return FPenAttr; }
  const SPenRenderAttr& renderAttr() const { return FRenderAttr; }
  const CGradeMapObj5& gradeMap() const { return FMapObj; }
  const SPenColor& penColor() const { return FPenColor; }

  // The document's put context, which the dabs paint with.
  void setPutContext(SPutContext* k) { FPut.set(k); }
  void startRender(TMTC* image, const CMaskData* maskData, uint32_t eraseColor, int32_t maskOffsetY,
                   int32_t maskOffsetX, float p, float y, float x);
  void endRender();
  bool Rendering(TMTC* image32, TChannel* image8, uint32_t colour, float r, const SStrokeData& sample);

  // The rasterisers, open for tests: each pixel they cover goes to put(x, y, coverage).
  using PutFn = void (*)(void* ctx, int32_t x, int32_t y, uint8_t c);
  void rasterSmall(const STipGeometry5& g, float cx, float cy, float p, int32_t W, int32_t H, PutFn put, void* ctx) const;
  void rasterScan(const STipGeometry5& g, float cx, float cy, float p, int32_t W, int32_t H, PutFn put, void* ctx) const;

 private:
  bool setupDab(float x, float y, float p, float sx, float sy, uint32_t colour, int32_t W, int32_t H);
  bool render1chPen(TChannel* ch, const SStrokeData& s, float r);
  bool render4chPen(TMTC* img, const SStrokeData& s, uint32_t colour, float r);
  // Lays the image tip out for a dab of radius r (a zoom percentage) and sets the dab up.
  bool setupImageDab(const SStrokeData& s, float r, uint32_t colour, int32_t W, int32_t H);
  void imageLoop(int32_t pres, PutFn put, void* ctx) const;
  int32_t grade(float ratio) const { return FPenAttr.antiOff ? 255 : FMapObj.getAlpha(ratio); }
  float dist(float u, float v, float X, float Y) const;
  sBGRA pickUp(const TMTC& img, int32_t x, int32_t y, const sBGRA& base) const;
  void mixWaterColor(const TMTC& img);

  TStroke* FStroke = nullptr;
  const CMaskData* FMaskData = nullptr;
  TPoint FMaskOffset{0, 0};
  SPenParam FPenParam{};
  SPenAttr FPenAttr{0};
  SPenColor FPenColor{};
  CGradeMapObj5 FMapObj{1024};
  CPenShapeObj* FShapeObj = nullptr;  // the bound nib (not owned); its zoom follows the dabs
  CPenBitmapShape5 FBitmapShape{&FMapObj};
  bool FUseBitmap = false;
  int32_t FBitmapZoom = 0;
  SPenRenderAttr FRenderAttr{};
  SPenRenderParam5 FRenderParam{};
  std::shared_ptr<const CDistanceTable5> FDistanceTable;
  uint32_t FEraseColor = 0;
  bool FUseStdOnly = false;
  TPutContextRef FPut;
  TPenDrawMode FPenDrawMode = pdmBrush;
  SWaterColorWork FWork{};
};

}  // namespace zv
