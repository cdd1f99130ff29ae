/*
 * Translates between the numberings used for drawing tools: paint modes, stroke methods, tool
 * details, sub-kinds and the window's pairs of system mode and sub-mode. It also supplies display
 * texts. The forward path runs from paint mode to detail, to sub-kind, to mode pair; going back,
 * one function searches a forward table and another reads a separate reverse table. The tables are
 * constant and indexed by enum value, so their rows must keep the order of the enums in the
 * header. Public functions drop the top bit of an argument and check its range before they read a
 * table.
 */
#include "brush/ToolModes.h"

#include "platform/Texts.h"

namespace zv {

namespace {

// Drops bit 7, so 0x83 looks up entry 3. kNoMode (255) becomes 127, beyond the end of these
// tables, so passing one lookup's failure to the next still ends in the out-of-range answer.
constexpr uint8_t low7(uint8_t v) {
  return v & 0x7F;
}

// Indexed by eSYSMODE. A mode added without a row here would silently read 0 and count as one that
// doesn't edit.
constexpr uint8_t kSysModeFlag[SYSMODE_MAX_NUM] = {
    1,  // SYSMODE_PAINT
    0,  // SYSMODE_ZOOM
    0,  // SYSMODE_SPUIT
    0,  // SYSMODE_GRABBER
    1,  // SYSMODE_SINGLE
    1,  // SYSMODE_DRAG
    1,  // SYSMODE_DRAW
    1,  // SYSMODE_FILL
    1,  // SYSMODE_SELECT
    1,  // SYSMODE_TEXT
    1,  // SYSMODE_RULER
};

// tdBlur3 stands here twice, for pmBlur1 and pmBlur3, so the table has no unique inverse.
// toolDetailToPaintMode settles this by starting its search after entry 0.
constexpr TToolDetail kPaintModeToDetail[kPaintModeCount] = {
    tdBlur3,                                                                  // pmBlur1
    tdPencil3, tdEraser3, tdWaterColor3, tdAirBrush3, tdBlur3, tdFingerTip3,  // generation 3
    tdBurn3,   tdDodge3,                                                      //
    tdPencil4, tdEraser4, tdWaterColor4, tdAirBrush4, tdBlur4, tdFingerTip4,  // generation 4
    tdSpread4, tdBurn4,   tdDodge4,                                           //
    tdPencil5, tdEraser5, tdWaterColor5, tdAirBrush5,                         // generation 5
    tdPencil6, tdEraser6, tdWaterColor6, tdAirBrush6,                         // generation 6
};

constexpr TToolSubKind kSubPaintModeToSubKind[kSubPaintModeCount] = {
    tskDrawLocus,     tskDrawLine,    tskDrawCurve,   tskDrawMultiLine,
    tskDrawRectangle, tskDrawEllipse, tskDrawPolygon,
};

// Rows follow TToolDetail, which runs from new generations to old, unlike TPaintMode. Many details
// share tskDrawLocus, so a sub-kind doesn't tell which pen was chosen.
constexpr TToolSubKind kDetailToSubKind[kToolDetailCount] = {
    // every painting detail draws a locus, except the magic eraser
    tskDrawLocus,                   // tdPencil6
    tskDrawLocus,                   // tdPencil5
    tskDrawLocus,                   // tdPencil4
    tskDrawLocus,                   // tdPencil3
    tskDrawLocus,                   // tdEraser6
    tskSeedErase,                   // tdSeedEraser
    tskDrawLocus,                   // tdEraser5
    tskDrawLocus,                   // tdEraser4
    tskDrawLocus,                   // tdEraser3
    tskDrawLocus,                   // tdWaterColor6
    tskDrawLocus,                   // tdWaterColor5
    tskDrawLocus,                   // tdWaterColor4
    tskDrawLocus,                   // tdWaterColor3
    tskDrawLocus,                   // tdAirBrush6
    tskDrawLocus,                   // tdAirBrush5
    tskDrawLocus,                   // tdAirBrush4
    tskDrawLocus,                   // tdAirBrush3
    tskDrawLocus,                   // tdBlur4
    tskDrawLocus,                   // tdFingerTip4
    tskDrawLocus,                   // tdSpread4
    tskDrawLocus,                   // tdBlur3
    tskDrawLocus,                   // tdFingerTip3
    tskDrawLocus,                   // tdBurn4
    tskDrawLocus,                   // tdDodge4
    tskDrawLocus,                   // tdBurn3
    tskDrawLocus,                   // tdDodge3
    tskFillRectangle,               // tdFillRectangle
    tskFillEllipse,                 // tdFillEllipse
    tskFillPolygon,                 // tdFillPolygon
    tskFillLasso,                   // tdFillLasso
    tskSeedFill,                    // tdSeedFill
    tskGradient,                    // tdGradient
    tskSelectRectangle,             // tdSelectRectangle
    tskSelectEllipse,               // tdSelectEllipse
    tskSelectPolygon,               // tdSelectPolygon
    tskSelectLasso,                 // tdSelectLasso
    tskMagicWand,                   // tdMagicWand
    tskLayerDragMove,               // tdLayerMove
    tskLayerDragMoveWithSelection,  // tdLayerMoveWithSelection
    tskFillText,                    // tdFillText
    tskSelectText,                  // tdSelectText
    tskRuler,                       // tdRuler
    tskTrim,                        // tdTrim
    tskSpuitForeground,             // tdSpuit
    tskGrabberPosition,             // tdGrabberPosition
    tskGrabberRotation,             // tdGrabberRotation
    tskZoomIn,                      // tdZoom
};

// The sub number is counted inside sys, so the same value means different things under different
// modes and the two must travel together.
struct SSubKindMode {
  eSYSMODE sys;
  int32_t sub;
};

// Rows follow TToolSubKind. kSysModeSubKind holds the reverse, so a changed pair must change there
// too: tskDrawCurve is {SYSMODE_DRAW, 5} here and stands in column 5 of the DRAW row there.
constexpr SSubKindMode kSubKindMode[kToolSubKindCount] = {
    {SYSMODE_PAINT, 0},    // tskDrawLocus
    {SYSMODE_DRAW, 3},     // tskDrawLine
    {SYSMODE_DRAW, 5},     // tskDrawCurve
    {SYSMODE_DRAW, 4},     // tskDrawMultiLine
    {SYSMODE_DRAW, 0},     // tskDrawRectangle
    {SYSMODE_DRAW, 2},     // tskDrawEllipse
    {SYSMODE_DRAW, 1},     // tskDrawPolygon
    {SYSMODE_GRABBER, 2},  // tskChangePenSize
    {SYSMODE_DRAG, 4},     // tskGradient
    {SYSMODE_FILL, 0},     // tskFillRectangle
    {SYSMODE_FILL, 2},     // tskFillEllipse
    {SYSMODE_FILL, 1},     // tskFillPolygon
    {SYSMODE_FILL, 3},     // tskFillLasso
    {SYSMODE_SINGLE, 2},   // tskSeedFill
    {SYSMODE_SINGLE, 4},   // tskSeedErase
    {SYSMODE_SELECT, 0},   // tskSelectRectangle
    {SYSMODE_SELECT, 2},   // tskSelectEllipse
    {SYSMODE_SELECT, 1},   // tskSelectPolygon
    {SYSMODE_SELECT, 3},   // tskSelectLasso
    {SYSMODE_DRAG, 2},     // tskSelectDragMove
    {SYSMODE_DRAG, 6},     // tskTransformSelection
    {SYSMODE_DRAG, 7},     // tskTransformLayer
    {SYSMODE_DRAG, 8},     // tskTransformSelectionWithLayer
    {SYSMODE_SINGLE, 3},   // tskMagicWand
    {SYSMODE_DRAG, 0},     // tskLayerDragMove
    {SYSMODE_DRAG, 3},     // tskLayerDragMoveWithSelection
    {SYSMODE_TEXT, 0},     // tskFillText
    {SYSMODE_TEXT, 1},     // tskSelectText
    {SYSMODE_RULER, 0},    // tskRuler
    {SYSMODE_DRAG, 5},     // tskTrim
    {SYSMODE_SPUIT, 0},    // tskSpuitForeground
    {SYSMODE_GRABBER, 0},  // tskGrabberPosition
    {SYSMODE_GRABBER, 1},  // tskGrabberRotation
    {SYSMODE_ZOOM, 0},     // tskZoomIn
    {SYSMODE_ZOOM, 1},     // tskZoomOut
};

constexpr uint8_t NO = kNoMode;
// (system mode, sub-mode) -> sub-kind; the drag transforms (6, 7, 8) are not mapped back.
constexpr uint8_t kSysModeSubKind[SYSMODE_MAX_NUM][6] = {
    {tskDrawLocus, NO, NO, NO, NO, NO},                                      // PAINT
    {tskZoomIn, tskZoomOut, NO, NO, NO, NO},                                 // ZOOM
    {tskSpuitForeground, NO, NO, NO, NO, NO},                                // SPUIT
    {tskGrabberPosition, tskGrabberRotation, tskChangePenSize, NO, NO, NO},  // GRABBER
    {NO, NO, tskSeedFill, tskMagicWand, tskSeedErase, NO},                   // SINGLE
    {tskLayerDragMove, NO, tskSelectDragMove, tskLayerDragMoveWithSelection, tskGradient, tskTrim},   // DRAG
    {tskDrawRectangle, tskDrawPolygon, tskDrawEllipse, tskDrawLine, tskDrawMultiLine, tskDrawCurve},  // DRAW
    {tskFillRectangle, tskFillPolygon, tskFillEllipse, tskFillLasso, NO, NO},                         // FILL
    {tskSelectRectangle, tskSelectPolygon, tskSelectEllipse, tskSelectLasso, NO, NO},  // SELECT
    {tskFillText, tskSelectText, NO, NO, NO, NO},                                      // TEXT
    {tskRuler, NO, NO, NO, NO, NO},                                                    // RULER
};

// The sub-mode of a sub-kind when it belongs to the system mode sys.
bool subModeIn(eSYSMODE sys, uint8_t k, uint8_t& out) {
  // k must arrive masked, since it is compared and used as an index as it stands. On failure out
  // keeps its old value.
  if (k >= kToolSubKindCount || kSubKindMode[k].sys != sys) return false;
  out = static_cast<uint8_t>(kSubKindMode[k].sub);
  return true;
}

// Display texts of the tools. Older generations that share a name with a newer one
// get the name, " - " and a compatibility text.
const char* const kCompat4 = ZV_TEXT_NOOP("version 4 compatible");
const char* const kCompat3 = ZV_TEXT_NOOP("version 3 compatible");

struct SToolName {
  const char* name;
  const char* compat;
};

// Rows follow TToolDetail. Generations 6 and 5 show the same plain name and both grabber tools
// read Hand, so a display text can't be used to find the detail again. The generation 4 blur,
// smudge, burn and dodge have no newer namesake and carry no suffix.
const SToolName kToolNames[kToolDetailCount] = {
    {ZV_TEXT_NOOP("Pencil"), nullptr},
    {ZV_TEXT_NOOP("Pencil"), nullptr},
    {ZV_TEXT_NOOP("Pencil"), kCompat4},
    {ZV_TEXT_NOOP("Pencil"), kCompat3},
    {ZV_TEXT_NOOP("Eraser"), nullptr},
    {ZV_TEXT_NOOP("Magic Eraser"), nullptr},
    {ZV_TEXT_NOOP("Eraser"), nullptr},
    {ZV_TEXT_NOOP("Eraser"), kCompat4},
    {ZV_TEXT_NOOP("Eraser"), kCompat3},
    {ZV_TEXT_NOOP("Transparent Watercolour"), nullptr},
    {ZV_TEXT_NOOP("Transparent Watercolour"), nullptr},
    {ZV_TEXT_NOOP("Transparent Watercolour"), kCompat4},
    {ZV_TEXT_NOOP("Transparent Watercolour"), kCompat3},
    {ZV_TEXT_NOOP("Airbrush"), nullptr},
    {ZV_TEXT_NOOP("Airbrush"), nullptr},
    {ZV_TEXT_NOOP("Airbrush"), kCompat4},
    {ZV_TEXT_NOOP("Airbrush"), kCompat3},
    {ZV_TEXT_NOOP("Blur"), nullptr},
    {ZV_TEXT_NOOP("Fingertip Smudge"), nullptr},
    {ZV_TEXT_NOOP("Spread"), nullptr},
    {ZV_TEXT_NOOP("Blur"), kCompat3},
    {ZV_TEXT_NOOP("Fingertip Smudge"), kCompat3},
    {ZV_TEXT_NOOP("Burn"), nullptr},
    {ZV_TEXT_NOOP("Dodge"), nullptr},
    {ZV_TEXT_NOOP("Burn"), kCompat3},
    {ZV_TEXT_NOOP("Dodge"), kCompat3},
    {ZV_TEXT_NOOP("Rectangle Fill"), nullptr},
    {ZV_TEXT_NOOP("Ellipse Fill"), nullptr},
    {ZV_TEXT_NOOP("Polygon Fill"), nullptr},
    {ZV_TEXT_NOOP("Lasso Fill"), nullptr},
    {ZV_TEXT_NOOP("Paint Bucket"), nullptr},
    {ZV_TEXT_NOOP("Gradient"), nullptr},
    {ZV_TEXT_NOOP("Rectangle Marquee"), nullptr},
    {ZV_TEXT_NOOP("Ellipse Marquee"), nullptr},
    {ZV_TEXT_NOOP("Polygon Lasso"), nullptr},
    {ZV_TEXT_NOOP("Lasso"), nullptr},
    {ZV_TEXT_NOOP("Magic Wand"), nullptr},
    {ZV_TEXT_NOOP("Move Layer"), nullptr},
    {ZV_TEXT_NOOP("Move Layer with Selection"), nullptr},
    {ZV_TEXT_NOOP("Text"), nullptr},
    {ZV_TEXT_NOOP("Text Mask"), nullptr},
    {ZV_TEXT_NOOP("Edit Ruler"), nullptr},
    {ZV_TEXT_NOOP("Crop"), nullptr},
    {ZV_TEXT_NOOP("Eyedropper"), nullptr},
    {ZV_TEXT_NOOP("Hand"), nullptr},
    {ZV_TEXT_NOOP("Hand"), nullptr},
    {ZV_TEXT_NOOP("Zoom"), nullptr},
};

const char* const kStrokeMethodNames[kSubPaintModeCount] = {
    ZV_TEXT_NOOP("Freehand"), ZV_TEXT_NOOP("Straight Line"), ZV_TEXT_NOOP("Curve"), ZV_TEXT_NOOP("Polyline"), ZV_TEXT_NOOP("Rectangle"), ZV_TEXT_NOOP("Ellipse"), ZV_TEXT_NOOP("Polygon"),
};

}  // namespace

uint8_t sysModeFlag(eSYSMODE m) {
  const uint8_t i = low7(m);
  return i < SYSMODE_MAX_NUM ? kSysModeFlag[i] : 0;
}

// Out of range the result is 255 cast to the enum, which is no enumerator. Compare it with kNoMode
// before using it as an index.
TToolDetail paintModeToToolDetail(TPaintMode m) {
  const uint8_t i = low7(m);
  return i < kPaintModeCount ? kPaintModeToDetail[i] : static_cast<TToolDetail>(kNoMode);
}

TToolSubKind subPaintModeToToolSubKind(TSubPaintMode m) {
  const uint8_t i = low7(m);
  return i < kSubPaintModeCount ? kSubPaintModeToSubKind[i] : static_cast<TToolSubKind>(kNoMode);
}

TToolSubKind toolDetailToSubKind(TToolDetail d) {
  const uint8_t i = low7(d);
  return i < kToolDetailCount ? kDetailToSubKind[i] : static_cast<TToolSubKind>(kNoMode);
}

eSYSMODE toolSubKindToSysMode(TToolSubKind k) {
  const uint8_t i = low7(k);
  return i < kToolSubKindCount ? kSubKindMode[i].sys : static_cast<eSYSMODE>(kNoMode);
}

// The 0 given for an unknown sub-kind is also a real sub-mode, so the two can't be told apart
// here. toolSubKindToSysMode gives kNoMode in that case.
int32_t toolSubKindToSubMode(TToolSubKind k) {
  const uint8_t i = low7(k);
  return i < kToolSubKindCount ? kSubKindMode[i].sub : 0;
}

bool toolDetailToPaintMode(TPaintMode& out, TToolDetail d) {
  // pmBlur1 is never produced: its detail (tdBlur3) maps back to pmBlur3.
  const uint8_t i = low7(d);
  // Painting details are the enum's values up to tdDodge3 (25), with tdSeedEraser the one
  // exception among them. A painting detail added after tdDodge3 would be refused here.
  if (i > tdDodge3 || i == tdSeedEraser) return false;
  // Searches the forward table, so the two directions can't drift apart. For tdBlur3 the scan
  // skips entry 0 and stops at m = 5, which is pmBlur3.
  for (int m = pmPencil3; m < kPaintModeCount; m++) {
    if (kPaintModeToDetail[m] == i) {
      out = static_cast<TPaintMode>(m);
      return true;
    }
  }
  return false;
}

TToolSubKind sysModeToToolSubKind(eSYSMODE m, uint8_t subMode) {
  const uint8_t s = low7(m);
  const uint8_t sub = low7(subMode);
  // The table has six columns, so sub-modes 6 to 8 of SYSMODE_DRAG stop here and give kNoMode.
  // Sub-mode 4 of that mode passes and gives tskGradient.
  if (s >= SYSMODE_MAX_NUM || sub >= 6) return static_cast<TToolSubKind>(kNoMode);
  return static_cast<TToolSubKind>(kSysModeSubKind[s][sub]);
}

// tskDrawLocus gives false despite its name, since its system mode is SYSMODE_PAINT. The other six
// tskDraw sub-kinds give 0 to 5, matching eDRAWMODE.
bool toolSubKindToDrawMode(uint8_t& out, TToolSubKind k) {
  return subModeIn(SYSMODE_DRAW, low7(k), out);
}

void toolDisplayName(TToolDetail d, std::string& text) {
  const uint8_t i = low7(d);
  // Leaves before text is touched, unlike strokeMethodName, which empties it first.
  if (i >= kToolDetailCount) return;
  // Name and suffix go through shownText separately and only the separator is fixed, so tdPencil4
  // joins the texts for Pencil and version 4 compatible.
  text = shownText(kToolNames[i].name);
  if (kToolNames[i].compat) {
    text += " - ";
    text += shownText(kToolNames[i].compat);
  }
}

void strokeMethodName(TSubPaintMode m, std::string& text) {
  // Cleared first, so an out-of-range value gives an empty string and not the caller's old text.
  text.clear();
  const uint8_t i = low7(m);
  if (i < kSubPaintModeCount) text = shownText(kStrokeMethodNames[i]);
}

}  // namespace zv
