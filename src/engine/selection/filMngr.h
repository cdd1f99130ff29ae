// Figure fills with fractional coverage on every edge: CFillMngr fills rectangles
// and holds the scan-line machinery, CPolygonFiller fills polygons with an
// active-edge scan (even-odd), CEllipseFiller the ellipse inscribed in a rectangle.
// Figures are in single-precision target coordinates. The document works out the
// clip (layer, layer mask or selection) and the put routines, and hands them in.
#pragma once
#include <cstdint>
#include <vector>

#include "pixels/pixelPut.h"
#include "pixels/channel.h"
#include "pixels/exUtils.h"
#include "selection/elps.h"

namespace zv {

// Per-pixel routines of the fills: (the setup's put context, address, x, y, weight
// 0..255, colour or value), and the 8-bit put of selection channels: (byte, value, weight).
using fptrFillPut4 = void (*)(const void* ctx, sBGRA* p, int32_t x, int32_t y, uint8_t weight, uint32_t colour);
using fptrFillPut1 = void (*)(const void* ctx, uint8_t* p, int32_t x, int32_t y, uint8_t weight, uint8_t value);
using fptrFillChannelPut = void (*)(uint8_t* p, uint8_t value, uint8_t weight);

// What a fill writes with and where it may write.
struct SFillSetup {
  sRect clip{0, 0, 0, 0};  // target coordinates, right and bottom exclusive
  fptrFillPut4 imagePut = nullptr;
  fptrFillPut1 maskPut = nullptr;
  const void* putContext = nullptr;  // handed to imagePut and maskPut, owned by the caller
  fptrFillChannelPut channelPut = nullptr;
  uint32_t drawColor = 0;
  float opacity = 1.0f;
  uint8_t maskValue = 255;  // the value layer-mask fills write
};

class CFillMngr {
 public:
  // AEditMode emLayerMask fills an 8-bit layer mask; anything else a 32-bit image.
  CFillMngr(const SFillSetup& setup, TEditMode AEditMode, bool AAntiAlias);
  virtual ~CFillMngr() = default;

  void setAlphaMode(uint8_t cc);      // 8-bit channel through the channel put
  void setAlphaMaskMode(uint8_t cc);  // 8-bit layer mask through the mask put
  void setFillWithAlpha(bool v) { FFillWithAlpha = v; }
  void setOpacity(float a) { FSetup.opacity = a; }

  bool initBoxFill(const TPointF& p0, const TPointF& p1);
  // Rows visited; 0 when nothing was prepared.
  int32_t boxFill(CDibCore& tc);
  void getUpdateBox(sBox& box) const { box = fillBox; }
  // Whether the preparing found too little memory (it then prepared nothing).
  bool lackedMemory() const { return shortOfMemory; }

 protected:
  enum class eScan : uint8_t { image, mask, alpha };
  void scanLine();
  void MakeEdgeCoverage(int32_t n);
  bool setFillBoxFrom(const sFRect& r);

  SFillSetup FSetup;
  bool initOk = false;
  uint8_t color = 255;
  sRect clipRect{0, 0, 0, 0};
  sFRect clipFRect{0, 0, 0, 0};
  sBox fillBox{0, 0, 0, 0};
  sFRect fillFRect{0, 0, 0, 0};
  eScan fillScanLine = eScan::image;
  CDibCore* imageTC = nullptr;
  float scanFX0 = 0, scanFX1 = 0;
  int32_t scanIY = 0;
  float scanFA = 0;
  std::vector<float> efctArray;
  float scanDY0 = 0.01f, scanDY1 = 0.01f;
  bool FAntiAlias;
  TEditMode FEditMode;
  bool FFillWithAlpha = true;
  bool shortOfMemory = false;
};

class CPolygonFiller : public CFillMngr {
 public:
  using CFillMngr::CFillMngr;
  bool initPolygonFill(const TPointF* plist, int32_t n);
  int32_t polygonFill(CDibCore& tc);

 private:
  struct SEdge {
    float x, dx;
    int32_t v;
  };
  sRange xRng{0, 0};
  int32_t nump = 0;
  std::vector<int32_t> idxYArray;
  std::vector<TPointF> fPosArray;
  std::vector<SEdge> edgeArray;
};

class CEllipseFiller : public CFillMngr {
 public:
  CEllipseFiller(const SFillSetup& setup, int32_t ver, TEditMode AEditMode, bool AAntiAlias)
      : CFillMngr(setup, AEditMode, AAntiAlias), version(ver) {}
  bool initEllipseFill(const TPointF& p0, const TPointF& p1);
  int32_t ellipseFill(CDibCore& tc);

 private:
  void SetEllipseSlopes();
  int32_t version;
  sBox fillBoxNC{0, 0, 0, 0};
  TPointF pos0{}, pos1{}, pos2{};
  sFRange rngX{0, 0};
  SRotEllipse re;
  int32_t dots = 0;
  std::vector<TPointF> fPosArray;
};

}  // namespace zv
