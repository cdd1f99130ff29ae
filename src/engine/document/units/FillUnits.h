// The fills of a layer's image or its layer mask, as units: a figure (the whole layer, a
// box, a gradient, an ellipse, a polygon), clearing through the selection, the flood fill
// and the wand that finds its area the same way. A fill changes pixels only: its undo
// record is the changed box of the image or mask, which the shared pixel record holds;
// the fill writes its packet first and takes it back when that record is refused, so
// the command happens whole or not at all.
#pragma once
#include <cstdint>
#include <span>

#include "document/units/CommandUnit.h"
#include "events/packetCodes.h"
#include "events/packetLayouts.h"
#include "pixels/mask2Mngr.h"

namespace zv {

class TFlowImage;

// A box-shaped fill: the whole layer with a colour (eventFillAll), a rectangle
// (eventFillRect), a gradient between two points (eventLayerGradation), clearing the layer
// through the selection (eventLayerDeleteWithMask) and a rectangle of a layer mask with a
// value (eventMaskFillRect). kFillNone is recorded and does nothing.
struct CFillBoxUnit {
  static constexpr uint8_t kGroup = kGroupFill;
  using Layout = SEvFill;  // the layer, the colour (a mask rectangle: its value), the two points

  uint8_t code = kFillRect;
  TFlowImage* flow = nullptr;
  int32_t layer = 0;
  uint32_t color = 0;     // what it paints with
  uint8_t maskValue = 0;  // a mask rectangle's value, recorded in the colour's place
  TPointF p0{0, 0}, p1{0, 0};
  bool record = true;  // false: the command keeps its undo record but writes no packet

  bool run(SDocFacets& d, bool undo) const;
  // Writes the packet (with the state records in front, a gradient's stops with them).
  bool write(CEventRecorder& rec) const;
  // Each code's replay, as its row names it.
  static SPlayOutcome playAll(TPaper& paper, const SPacketView& packet);
  static SPlayOutcome playRect(TPaper& paper, const SPacketView& packet);
  static SPlayOutcome playGradient(TPaper& paper, const SPacketView& packet);
  static SPlayOutcome playMaskRect(TPaper& paper, const SPacketView& packet);
  static SPlayOutcome playDeleteWithMask(TPaper& paper, const SPacketView& packet);
  static SPlayOutcome playNone(TPaper& paper, const SPacketView& packet);
};

// An ellipse filled on the layer (eventFillEllipse) or its layer mask
// (eventMaskFillEllipse). Older recordings hold it without the two switches
// (kFillEllipse, kFillEllipse2), which only play.
struct CFillEllipseUnit {
  static constexpr uint8_t kGroup = kGroupFill;
  using Layout = SEvFillEx;

  uint8_t code = kFillEllipseAA;
  TFlowImage* flow = nullptr;
  int32_t layer = 0;
  int32_t ver = 1;  // the ellipse's drawing form
  uint32_t color = 0;
  TPointF p0{0, 0}, p1{0, 0};
  bool antiAlias = true, alphaFixed = false;

  bool run(SDocFacets& d, bool undo) const;
  bool write(CEventRecorder& rec) const;
  static SPlayOutcome playOnLayer(TPaper& paper, const SPacketView& packet);
  static SPlayOutcome playOnMask(TPaper& paper, const SPacketView& packet);
};
struct CFillEllipseOldUnit : CFillEllipseUnit {
  using Layout = SEvFill;
  // kFillEllipse drew the first ellipse in recordings before 3.05; kFillEllipse2 the second.
  static SPlayOutcome playFirstForm(TPaper& paper, const SPacketView& packet);
  static SPlayOutcome playSecondForm(TPaper& paper, const SPacketView& packet);
};

// A polygon filled on the layer (eventFillPolygon) or its layer mask
// (eventMaskFillPolygon): the head, then its points. Older recordings hold only the layer
// and the count before the points (kFillPolygonOld), which only plays.
struct CFillPolygonUnit {
  static constexpr uint8_t kGroup = kGroupFill;
  using Layout = SEvFillPolygon;  // then count points (SEvPointF)

  uint8_t code = kFillPolygon;
  TFlowImage* flow = nullptr;
  int32_t layer = 0;
  std::span<const TPointF> points;
  bool antiAlias = true, alphaFixed = false;

  bool run(SDocFacets& d, bool undo) const;
  bool write(CEventRecorder& rec) const;
  static SPlayOutcome playOnLayer(TPaper& paper, const SPacketView& packet);
  static SPlayOutcome playOnMask(TPaper& paper, const SPacketView& packet);
};
struct CFillPolygonOldUnit : CFillPolygonUnit {
  using Layout = SEvIndexPair;  // the layer and the count, then the points
  static SPlayOutcome play(TPaper& paper, const SPacketView& packet);
};

// The flood fill from a point (eventFloodFill), painting or erasing through the area of
// like colour; target and limit are the sampled picture and the tolerance (below 0: the
// profile's, and the packet holds those).
struct CFloodFillUnit {
  static constexpr uint8_t kGroup = kGroupFill;
  using Layout = SEvFillSeed;

  uint8_t code = kFillFlood;  // kFillEraseFlood erases
  TFlowImage* flow = nullptr;
  int32_t layer = 0;
  TPoint seed{0, 0};
  bool antiAlias = true;
  int32_t target = -1, limit = -1;

  bool run(SDocFacets& d, bool undo) const;
  bool write(CEventRecorder& rec) const;
  static SPlayOutcome playPaint(TPaper& paper, const SPacketView& packet);
  static SPlayOutcome playErase(TPaper& paper, const SPacketView& packet);
};

// The wand of the flood fill (eventMagicWand2): the area of like colour around a point made
// the current selection, added to it as mat says.
struct CFillWandUnit {
  static constexpr uint8_t kGroup = kGroupFill, kCode = kFillMagicWand;
  using Layout = SEvFillSeed;

  TFlowImage* flow = nullptr;
  int32_t layer = 0;
  TPoint seed{0, 0};
  eMaskAddType mat = matNew;
  bool antiAlias = true;
  int32_t target = -1, limit = -1;

  bool run(SDocFacets& d, bool undo) const;
  bool write(CEventRecorder& rec) const;
  static SPlayOutcome play(TPaper& paper, const SPacketView& packet);
};

}  // namespace zv
