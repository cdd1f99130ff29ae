// The one pen state of the program: colours, opacity, draw mode, size and
// pressure settings that every engine generation reads, the change flag the
// recorder consumes, and the oldest pens' own drawing (sample history, DrawLine,
// the rub-pen captures).
#pragma once
#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>

#include "brush/modedef2.h"
#include "brush/penRecords.h"
#include "pixels/exUtils.h"
#include "pixels/penUtil.h"
#include "pixels/pixelPut.h"

namespace zv {

class TMTC;
class TChannel;
class CBlockVMTC;

struct SUpdateRange {
  float x0, x1, y0, y1;
};
struct SStrokeData {
  float x, y, p;
};
struct sfRGBA {
  float R, G, B, A;
};
struct SWaterColorWork {
  sBGRA firstCol;
  sBGRA blendCol[2];  // the stroke's start colour, the current dab's working colour
  sfRGBA penCol;
};

// What the pen asks of the document it draws into.
class TPenDocument {
 public:
  virtual ~TPenDocument() = default;
  virtual bool isPaintLevelzV1() const = 0;
  // The put context the document's strokes paint with; none for a document without one.
  virtual SPutContext* penPutContext() const { return nullptr; }
};

// What DrawLine needs of the layer being painted: its blend mode (for the
// erase colour), its tiled image (the blur's source) and the document's put context
// (none: the thin pen's spans draw nothing).
struct SPenLayer {
  uint32_t mode = LM_STD;
  CBlockVMTC* image = nullptr;
  const SPutContext* put = nullptr;
};

// The longest walk one DrawLine takes: far beyond any canvas, it only keeps a
// recorded far-off point from walking for ever.
constexpr int64_t kMaxPenLineSteps = int64_t(1) << 21;

class TStroke {
 public:
  explicit TStroke(int32_t ver = 0);
  virtual ~TStroke() = default;

  // ---- virtual setters and queries -----------------------------------------------------
  virtual void SetDrawColor(uint32_t color);
  virtual void SetDrawLayer(int32_t index) { m_drawLayer = index; }
  virtual void setFgCol(uint32_t cc) { m_drawColor = cc; }
  virtual void setBgCol(uint32_t cc) { m_bgCol = cc; }
  virtual void setOpaque(float v);
  virtual bool switchScreenTone(bool sw, bool updt);
  virtual bool switchGradation(bool sw, bool updt);
  virtual bool switchMaskProtection(bool sw, bool updt);
  virtual bool isScreenToneSupported() const;
  virtual bool isGradationSupported() const;

  // ---- setters --------------------------------------------------------------------------
  void SetDrawMode(TDrawMode dm);
  void SetPenMin(float size);
  void SetPenWidth(float width);
  void SetPenIfSize(bool enabled);
  void SetPenIfTrans(bool enabled);
  void SetPenIfEdge(bool enabled);
  void SetPenGamma(float gamma);
  void SetPenEffect(float v);
  void SetPenEnv(float v);
  void SetPenSpeed(float v);
  void setPenSpacing(float sp);
  void SetChanged(bool ifChanged) { m_changed = ifChanged; }
  void setAirMap(eAirMap map, bool /*force*/) { m_abMap = map; }
  // The round dots of the oldest pens read their fall-off from the document's table: it
  // is filled with the curve of this pen's air map when a stroke of those pens starts.
  void storeAirMap(TFallOffTable& table) const;
  // The burn and dodge pens' lightness curve, into the document's curve when a stroke of
  // them starts (other pens leave it as it is).
  void storeLightnessCurve(TLightnessCurve& curve) const;
  void SetMaskFGValue(uint32_t v) { m_MaskFGValue = v; }
  void SetMaskBGValue(uint32_t v) { m_MaskBGValue = v; }
  void setRawPointMode(bool v) { m_bRawPoint = v; }
  void setDrawShapeMode(bool v) { m_bDrawShape = v; }
  void SetVersionID(int32_t v) { m_versionID = v; }
  // The switches that choose the per-pixel routines, and choosing them now into the
  // bound document's put context (none bound: nothing to choose for).
  SPixelPutSwitches pixelPutSwitches() const { return {m_bUseTone, m_bUseGradation, m_bProtectMask}; }
  void selectPixelPut() const;
  // The default routines for this stroke's switches into k: no transparency lock, the full
  // paint level and the raising channel put (the main window's first activation).
  // The air map needs nothing here: the stroke keeps it, and it does not draw.
  // The document whose paint level decides the opacity; none for no document.
  void BindDocument(const TPenDocument* doc) { m_doc = doc; }

  // ---- queries ----------------------------------------------------------------------------
  float getOpaque() const;
  uint32_t OpaqueDWORD() const;
  float getPenSpacing() const;
  float GetPenWidth(float p) const;
  void getSD(SStrokeData& sd, int32_t idx) const { sd = strokeData[size_t(std::clamp(idx, 0, 7))]; }
  void GetMinimumMoveRange(sBox& box) const { box = rangeToBox(updtRange); }
  void GetMinimumStrokeRange(sBox& box) const { box = rangeToBox(updtRangeAll); }
  CPenTC* getPenTC(int32_t idx) { return idx == 0 || idx == 1 ? &penTC[size_t(idx)] : nullptr; }
  CPenTC* getLastPenTC();

  uint32_t DrawColor() const { return m_drawColor; }
  uint32_t BgCol() const { return m_bgCol; }
  int32_t DrawLayer() const { return m_drawLayer; }
  TDrawMode DrawMode() const { return m_drawMode; }
  bool Changed() const { return m_changed; }
  uint32_t MaskFGValue() const { return m_MaskFGValue; }
  uint32_t MaskBGValue() const { return m_MaskBGValue; }
  eAirMap AirMap() const { return m_abMap; }
  bool drawShapeMode() const { return m_bDrawShape; }
  bool isScreenToneON() const { return m_bUseTone; }
  bool isGradationON() const { return m_bUseGradation; }
  bool isMaskProtected() const { return m_bProtectMask; }
  bool PenIfSize() const { return m_penIfSize; }
  bool PenIfTrans() const { return m_penIfTrans; }
  bool PenIfEdge() const { return m_penIfEdge; }
  float PenMin() const { return m_penMin; }
  float PenWidth() const { return m_penWidth; }
  float PenGamma() const { return m_penGamma; }
  float PenEffect() const { return m_penEffect; }
  float PenEnv() const { return m_penEnv; }
  float PenSpeed() const { return m_penSpeed; }
  int32_t PenCount() const { return m_penCount; }
  float PenProgress() const { return m_penProgress; }
  uint32_t PenPutCount() const { return m_penPutCount; }
  void SetPenPutCount(uint32_t v) { m_penPutCount = v; }
  int32_t VersionID() const { return m_versionID; }
  sBGRA ActiveLayerBg() const { return curLayerBG; }
  const SWaterColorWork& WCWork() const { return m_wcWork; }
  SWaterColorWork& WCWork() { return m_wcWork; }
  const SUpdateRange& UpdateRangeAll() const { return updtRangeAll; }

  // ---- stroke work ---------------------------------------------------------------------------
  void initBeginStroke(TMTC* ADstImage, float _x, float _y, float _p, uint32_t ABGColor);
  void InitBeginStrokeOld(TMTC* ADstImage, float _x, float _y, float _p, uint32_t ABGColor, int32_t AShiftX,
                          int32_t AShiftY);
  void AddStroke(float x, float y, float p);
  void setStrokePos(float x1, float y1, float p1, float x2, float y2, float p2);
  void MinimumRectUpdate();
  void DrawLine(float x1, float y1, float p1, float x2, float y2, float p2, TMTC* imageflow,
                TChannel* alphaflow, const SPenLayer& ld);
  void IncPenCount() { ++m_penCount; }
  void setPenProgress(float v) { m_penProgress = v; }
  void AddPenProgress(float add) { m_penProgress += add; }

  void initRubPen(const TMTC& dst, float x, float y, float p, float r);
  bool nextSingleRubPen(const TMTC& dst, float x, float y, float r);
  bool nextDoubleRubPen(const TMTC& dst, float x, float y, float r);
  bool nextDoubleRubPen(const TMTC& dst, float x, float y) { return nextDoubleRubPen(dst, x, y, m_penWidth); }

 private:
  static sBox rangeToBox(const SUpdateRange& r);
  void startWork(TMTC* ADstImage, float _x, float _y);
  void resetStroke(float hx, float hy, uint32_t ABGColor);
  void putDab(float x, float y, float p, TMTC* imageflow, TChannel* alphaflow, const SPenLayer& ld,
              bool alongX, uint32_t eraseColour);

  SUpdateRange updtRange{0, 0, 0, 0};
  SUpdateRange updtRangeAll{0, 0, 0, 0};
  std::array<SStrokeData, 8> strokeData{};
  uint32_t m_bgCol = 0xFFFFFFu;
  float m_opaque = 1.0f;
  eAirMap m_abMap = ABMAP_LINEAR;
  bool m_bUseTone = false, m_bUseGradation = false, m_bRawPoint = false, m_bDrawShape = false,
       m_bProtectMask = false, m_changed = false;
  uint32_t m_drawColor = 0;
  int32_t m_drawLayer = 0;
  TDrawMode m_drawMode = DM_PEN;
  uint32_t m_MaskFGValue = 255, m_MaskBGValue = 0;
  bool m_penIfSize = false, m_penIfTrans = false, m_penIfEdge = false;
  // Every field starts inside its range (the width 0.1..500, as its setter keeps it): a
  // pen never given a width records the width it paints with, and replays the same.
  float m_penMin = 0, m_penWidth = 0.1f, m_penGamma = 1.0f;
  float m_penEffect = 0, m_penEnv = 0, m_penSpeed = 0;
  int32_t m_penCount = 0;
  float m_penProgress = 0;
  float m_penSpacing = 0;
  uint32_t m_penPutCount = 0;
  int32_t m_versionID = 0;
  TPoint lastPos{0, 0};
  sBGRA curLayerBG{};
  int32_t actPenTC = -1;
  std::array<CPenTC, 2> penTC;
  SWaterColorWork m_wcWork{};
  const TPenDocument* m_doc = nullptr;
};

}  // namespace zv
