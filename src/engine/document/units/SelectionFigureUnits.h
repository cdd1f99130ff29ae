// The commands that make the current selection anew as units: a rectangle, an ellipse
// or a polygon drawn as a selection, the whole layer, the selection deleted or cut to
// the paper, grown and shrunk. Each puts its selection in the slot, writes its packet
// and pushes the replaced selection's record as one step, or changes nothing.
#pragma once
#include <cstdint>
#include <vector>

#include "document/units/CommandUnit.h"
#include "events/packetCodes.h"
#include "events/packetLayouts.h"
#include "pixels/mask2Mngr.h"

namespace zv {

// A rectangle (eventSelectRect) or an ellipse (eventSelectEllipse) drawn as a selection
// of the layer's image. A new ellipse records its anti-aliasing (kSelEllipseAA); the
// older ellipse packets play (the first of them, from the oldest programs, with the
// first ellipse rule).
struct CSelectFigureUnit {
  static constexpr uint8_t kGroup = kGroupSelect;
  using Layout = SEvSelectShape;  // the layer, the slot, the add type, the corners

  int32_t layer = 0;
  bool ellipse = false;
  int32_t version = 1;  // the ellipse rule
  TPointF p0{0, 0}, p1{0, 0};
  eMaskAddType mat = matNew;
  bool antiAlias = true;

  bool run(SDocFacets& d, bool undo) const;
  // The form of each row: the rectangle, the ellipse of the oldest recordings (its routine
  // by their version), the second ellipse and the anti-aliased one (CSelectEllipseUnit).
  enum class eForm : uint16_t { rect, ellipseOldest, ellipse2, ellipseAA };
  static SPlayOutcome play(TPaper& paper, const SPacketView& packet, eForm form);
};
// The anti-aliased ellipse's packet: the figure's layout and its anti-aliasing.
struct CSelectEllipseUnit : CSelectFigureUnit {
  using Layout = SEvSelectShapeAA;
};

// A polygon drawn as a selection (eventSelectPolygon); the older packet has no
// anti-aliasing word and plays anti-aliased.
struct CSelectPolygonUnit {
  static constexpr uint8_t kGroup = kGroupSelect, kCode = kSelPolygon;
  using Layout = SEvSelectPolygon;  // then count points

  int32_t layer = 0;
  const TPointF* points = nullptr;
  int32_t count = 0;
  eMaskAddType mat = matNew;
  bool antiAlias = true;

  bool run(SDocFacets& d, bool undo) const;
  // old: the older form, which ends before the anti-aliasing word (CSelectPolygonOldUnit).
  static SPlayOutcome play(TPaper& paper, const SPacketView& packet, bool old);
};
struct CSelectPolygonOldUnit : CSelectPolygonUnit {
  static constexpr uint8_t kCode = kSelPolygonOld;
  using Layout = SEvSelectPolygonOld;
  // The older packet, which no command records now: a recording of it replays alone.
  static bool record(CEventRecorder& rec, uint16_t layer, uint16_t slot, const std::vector<SEvPointF>& points,
                     uint8_t addType);
};

// The whole layer image as the selection (eventSelectAll).
struct CSelectAllUnit {
  static constexpr uint8_t kGroup = kGroupSelect, kCode = kSelAll;
  using Layout = SEvIndexPair;  // the layer, the slot

  int32_t layer = 0;

  bool run(SDocFacets& d, bool undo) const;
  static SPlayOutcome play(TPaper& paper, const SPacketView& packet);
};

// The current selection emptied, its slot and name kept (eventSelectDelete).
struct CSelectDeleteUnit {
  static constexpr uint8_t kGroup = kGroupSelect, kCode = kSelDelete;
  using Layout = SEvIndexPair;  // the layer, the slot

  int32_t layer = 0;

  bool run(SDocFacets& d, bool undo) const;
  static SPlayOutcome play(TPaper& paper, const SPacketView& packet);
};

// A selection, by default the current one, cut to the paper (eventSelectCutOutside).
struct CSelectCutOutsideUnit {
  static constexpr uint8_t kGroup = kGroupSelect, kCode = kSelCutOutside;
  using Layout = SEvIndexPair;  // the layer, the slot

  int32_t layer = 0;
  int32_t slot = -1;

  bool run(SDocFacets& d, bool undo) const;
  static SPlayOutcome play(TPaper& paper, const SPacketView& packet);
};

// A selection grown (eventSelectExpand, kSelExpand) or shrunk (eventSelectContract,
// kSelContract) by 1 to kSelectGrowMax pixels of a shape.
struct CSelectGrowUnit {
  static constexpr uint8_t kGroup = kGroupSelect;
  using Layout = SEvSelectData;  // the active layer, the slot; d0: shape << 16 | count

  int32_t slot = 0;
  int32_t count = 1;
  int32_t shape = 0;
  bool grow = true;

  bool run(SDocFacets& d, bool undo) const;
  static SPlayOutcome play(TPaper& paper, const SPacketView& packet, bool grow);
};

// The current selection grown (grow) or shrunk by one pixel of the 3 x 3 neighbourhood
// (eventSelectInflate2), or in the first form within the blocks it has committed
// (eventSelectInflate).
struct CSelectInflateUnit {
  static constexpr uint8_t kGroup = kGroupSelect, kCode = kSelInflate;
  using Layout = SEvSelectData;  // the layer, the slot; d0 whether it grows, d1 1 for the second form

  int32_t layer = 0;
  int32_t slot = -1;
  bool grow = true;
  bool second = true;

  bool run(SDocFacets& d, bool undo) const;
  static SPlayOutcome play(TPaper& paper, const SPacketView& packet);
};

}  // namespace zv
