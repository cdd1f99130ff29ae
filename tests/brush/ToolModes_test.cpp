/*
 * Compares the conversions between tool details, tool sub-kinds, paint modes, stroke methods and
 * system modes with tables written out by hand. Two tables, one of sub-kinds and one of details,
 * hold the expected rows; the tests walk them forwards through the lookups and then back again.
 * What lies outside the tables is checked on its own: pairs without a meaning, values with the top
 * bit set, and numbers past the end. The display names are tested last, by how they relate to one
 * another and not by their exact wording.
 */
#include "brush/ToolModes.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace zvt_brush_ToolModes_test {

namespace {

using namespace zv;

// Each sub-kind with its system mode, sub-mode, and the typed sub-mode function that
// claims it (which of the six, and the value it writes).
enum Fn { fnNone, fnDraw, fnSingle, fnDrag, fnFill, fnSelect, fnGrabber };
struct SubKindRow {
  TToolSubKind k;
  eSYSMODE sys;
  // Counts within its system mode, so it means something only together with sys: 0 is the box
  // under SYSMODE_DRAW, but the filled rectangle under SYSMODE_FILL and the selection rectangle
  // under SYSMODE_SELECT.
  int sub;
  Fn fn;
  // Compared on the fnDraw rows, with the byte that toolSubKindToDrawMode writes. It is kept apart
  // from sub because the two numbers come from different functions.
  uint8_t typed;
};
// The pair of sys and sub must differ from row to row, since the way back starts from that pair
// alone. SYSMODE_DRAG uses 0 and 2 to 8; its missing 1 is checked as an unmapped pair further
// down.
const SubKindRow kSubKinds[] = {
    {tskDrawLocus, SYSMODE_PAINT, 0, fnNone, 0},
    {tskDrawLine, SYSMODE_DRAW, 3, fnDraw, DRAWMODE_LINE},
    {tskDrawCurve, SYSMODE_DRAW, 5, fnDraw, DRAWMODE_CURVE},
    {tskDrawMultiLine, SYSMODE_DRAW, 4, fnDraw, DRAWMODE_POLYLINE},
    {tskDrawRectangle, SYSMODE_DRAW, 0, fnDraw, DRAWMODE_BOX},
    {tskDrawEllipse, SYSMODE_DRAW, 2, fnDraw, DRAWMODE_ELLIPSE},
    {tskDrawPolygon, SYSMODE_DRAW, 1, fnDraw, DRAWMODE_POLYGON},
    {tskChangePenSize, SYSMODE_GRABBER, 2, fnGrabber, 2},
    {tskGradient, SYSMODE_DRAG, 4, fnDrag, DRAGMODE_GRADATION},
    {tskFillRectangle, SYSMODE_FILL, 0, fnFill, 0},
    {tskFillEllipse, SYSMODE_FILL, 2, fnFill, 2},
    {tskFillPolygon, SYSMODE_FILL, 1, fnFill, 1},
    {tskFillLasso, SYSMODE_FILL, 3, fnFill, 3},
    {tskSeedFill, SYSMODE_SINGLE, 2, fnSingle, 2},
    {tskSeedErase, SYSMODE_SINGLE, 4, fnSingle, 4},
    {tskSelectRectangle, SYSMODE_SELECT, 0, fnSelect, 0},
    {tskSelectEllipse, SYSMODE_SELECT, 2, fnSelect, 2},
    {tskSelectPolygon, SYSMODE_SELECT, 1, fnSelect, 1},
    {tskSelectLasso, SYSMODE_SELECT, 3, fnSelect, 3},
    {tskSelectDragMove, SYSMODE_DRAG, 2, fnDrag, DRAGMODE_MOVE_SELECT},
    {tskTransformSelection, SYSMODE_DRAG, 6, fnDrag, DRAGMODE_TRANSFORM_SELECT},
    {tskTransformLayer, SYSMODE_DRAG, 7, fnDrag, DRAGMODE_TRANSFORM_LAYER},
    {tskTransformSelectionWithLayer, SYSMODE_DRAG, 8, fnDrag, DRAGMODE_TRANSFORM_SELECT_WITH_LAYER},
    {tskMagicWand, SYSMODE_SINGLE, 3, fnSingle, 3},
    {tskLayerDragMove, SYSMODE_DRAG, 0, fnDrag, DRAGMODE_MOVE_LAYER},
    {tskLayerDragMoveWithSelection, SYSMODE_DRAG, 3, fnDrag, DRAGMODE_MOVE_LAYERSELECT},
    {tskFillText, SYSMODE_TEXT, 0, fnNone, 0},
    {tskSelectText, SYSMODE_TEXT, 1, fnNone, 0},
    {tskRuler, SYSMODE_RULER, 0, fnNone, 0},
    {tskTrim, SYSMODE_DRAG, 5, fnDrag, DRAGMODE_CROP},
    {tskSpuitForeground, SYSMODE_SPUIT, 0, fnNone, 0},
    {tskGrabberPosition, SYSMODE_GRABBER, 0, fnGrabber, 0},
    {tskGrabberRotation, SYSMODE_GRABBER, 1, fnGrabber, 1},
    {tskZoomIn, SYSMODE_ZOOM, 0, fnNone, 0},
    {tskZoomOut, SYSMODE_ZOOM, 1, fnNone, 0},
};

// The transform sub-kinds convert one way only. They give SYSMODE_DRAG with 6, 7 or 8, but those
// pairs lead back to no sub-kind, so both tests of the reverse direction have to treat them apart.
bool isTransform(TToolSubKind k) {
  return k == tskTransformSelection || k == tskTransformLayer || k == tskTransformSelectionWithLayer;
}

TEST(ToolTables, SubKindsMapToSystemModesAndBack) {
  // Keeps the table in step with the enumeration: when a sub-kind is added without a row, the
  // counts differ and the test stops before the loop.
  ASSERT_EQ(std::size(kSubKinds), size_t{kToolSubKindCount});
  for (const SubKindRow& row : kSubKinds) {
    SCOPED_TRACE(static_cast<int>(row.k));
    EXPECT_EQ(toolSubKindToSysMode(row.k), row.sys);
    EXPECT_EQ(toolSubKindToSubMode(row.k), row.sub);
    const TToolSubKind back = sysModeToToolSubKind(row.sys, static_cast<uint8_t>(row.sub));
    // For tskTrim the pair SYSMODE_DRAG and 5 must return tskTrim; for tskTransformSelection the
    // pair SYSMODE_DRAG and 6 must return 255.
    EXPECT_EQ(static_cast<int>(back), isTransform(row.k) ? 255 : static_cast<int>(row.k));
    // Only the drawing sub-kinds have a drawing sub-mode, with the right value.
    uint8_t out = 0xEE;
    const bool claimed = toolSubKindToDrawMode(out, row.k);
    EXPECT_EQ(claimed, row.fn == fnDraw);
    // The byte was filled with 0xEE beforehand, so a write by a call that returns false would
    // show: tskRuler must leave 0xEE standing, while tskDrawLine must replace it with
    // DRAWMODE_LINE.
    EXPECT_EQ(out, claimed ? row.typed : 0xEE);
  }
}

TEST(ToolTables, UnmappedSystemModePairsGive255) {
  std::set<std::pair<int, int>> mapped;
  for (const SubKindRow& row : kSubKinds) {
    // Leaving the transform rows out of the set means that the loop below also visits SYSMODE_DRAG
    // with 6, 7 and 8 and expects kNoMode for them.
    if (!isTransform(row.k)) mapped.insert({row.sys, row.sub});
  }
  for (int sys = 0; sys < SYSMODE_MAX_NUM; sys++) {
    for (int sub = 0; sub < 12; sub++) {
      if (mapped.count({sys, sub})) continue;
      EXPECT_EQ(sysModeToToolSubKind(static_cast<eSYSMODE>(sys), static_cast<uint8_t>(sub)), kNoMode)
          << sys << "/" << sub;
    }
  }
  // Sub-mode 1 is the hole inside the drag range, and SYSMODE_MAX_NUM is the first mode past the
  // end; neither may fall through to a neighbouring sub-kind.
  EXPECT_EQ(sysModeToToolSubKind(SYSMODE_DRAG, 1), kNoMode);
  EXPECT_EQ(sysModeToToolSubKind(SYSMODE_MAX_NUM, 0), kNoMode);
}

TEST(ToolTables, SystemModeFlags) {
  // Indexed by the eSYSMODE value. The array has SYSMODE_MAX_NUM elements, so a mode added to the
  // enumeration without an entry here is expected to have flag 0.
  const uint8_t expected[SYSMODE_MAX_NUM] = {1, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1};
  for (int m = 0; m < SYSMODE_MAX_NUM; m++)
    EXPECT_EQ(sysModeFlag(static_cast<eSYSMODE>(m)), expected[m]) << m;
  EXPECT_EQ(sysModeFlag(SYSMODE_MAX_NUM), 0);
}

// Each tool detail with its sub-kind and, for painting details, its paint mode.
struct DetailRow {
  TToolDetail d;
  TToolSubKind sub;
  int paint;  // -1: not a painting detail
};
// Many details share tskDrawLocus and are told apart by their paint mode alone, which is why the
// way back is tested from the paint mode and not from the sub-kind. tdZoom stands for zooming as a
// whole and gives tskZoomIn.
const DetailRow kDetails[] = {
    {tdPencil6, tskDrawLocus, pmPencil6},
    {tdPencil5, tskDrawLocus, pmPencil5},
    {tdPencil4, tskDrawLocus, pmPencil4},
    {tdPencil3, tskDrawLocus, pmPencil3},
    {tdEraser6, tskDrawLocus, pmEraser6},
    {tdSeedEraser, tskSeedErase, -1},
    {tdEraser5, tskDrawLocus, pmEraser5},
    {tdEraser4, tskDrawLocus, pmEraser4},
    {tdEraser3, tskDrawLocus, pmEraser3},
    {tdWaterColor6, tskDrawLocus, pmWaterColor6},
    {tdWaterColor5, tskDrawLocus, pmWaterColor5},
    {tdWaterColor4, tskDrawLocus, pmWaterColor4},
    {tdWaterColor3, tskDrawLocus, pmWaterColor3},
    {tdAirBrush6, tskDrawLocus, pmAirBrush6},
    {tdAirBrush5, tskDrawLocus, pmAirBrush5},
    {tdAirBrush4, tskDrawLocus, pmAirBrush4},
    {tdAirBrush3, tskDrawLocus, pmAirBrush3},
    {tdBlur4, tskDrawLocus, pmBlur4},
    {tdFingerTip4, tskDrawLocus, pmFingerTip4},
    {tdSpread4, tskDrawLocus, pmSpread4},
    {tdBlur3, tskDrawLocus, pmBlur3},
    {tdFingerTip3, tskDrawLocus, pmFingerTip3},
    {tdBurn4, tskDrawLocus, pmBurn4},
    {tdDodge4, tskDrawLocus, pmDodge4},
    {tdBurn3, tskDrawLocus, pmBurn3},
    {tdDodge3, tskDrawLocus, pmDodge3},
    {tdFillRectangle, tskFillRectangle, -1},
    {tdFillEllipse, tskFillEllipse, -1},
    {tdFillPolygon, tskFillPolygon, -1},
    {tdFillLasso, tskFillLasso, -1},
    {tdSeedFill, tskSeedFill, -1},
    {tdGradient, tskGradient, -1},
    {tdSelectRectangle, tskSelectRectangle, -1},
    {tdSelectEllipse, tskSelectEllipse, -1},
    {tdSelectPolygon, tskSelectPolygon, -1},
    {tdSelectLasso, tskSelectLasso, -1},
    {tdMagicWand, tskMagicWand, -1},
    {tdLayerMove, tskLayerDragMove, -1},
    {tdLayerMoveWithSelection, tskLayerDragMoveWithSelection, -1},
    {tdFillText, tskFillText, -1},
    {tdSelectText, tskSelectText, -1},
    {tdRuler, tskRuler, -1},
    {tdTrim, tskTrim, -1},
    {tdSpuit, tskSpuitForeground, -1},
    {tdGrabberPosition, tskGrabberPosition, -1},
    {tdGrabberRotation, tskGrabberRotation, -1},
    {tdZoom, tskZoomIn, -1},
};

TEST(ToolTables, DetailsMapToSubKindsAndPaintModesAndBack) {
  ASSERT_EQ(std::size(kDetails), size_t{kToolDetailCount});
  int painting = 0;
  for (const DetailRow& row : kDetails) {
    SCOPED_TRACE(static_cast<int>(row.d));
    EXPECT_EQ(toolDetailToSubKind(row.d), row.sub);
    // No row expects 200, so an output left alone can be told from a written one: tdRuler must
    // keep 200, tdPencil6 must turn it into pmPencil6.
    TPaintMode pm = static_cast<TPaintMode>(200);
    const bool ok = toolDetailToPaintMode(pm, row.d);
    EXPECT_EQ(ok, row.paint >= 0);
    EXPECT_EQ(static_cast<int>(pm), ok ? row.paint : 200);  // unchanged when false
    if (ok) {
      painting++;
      EXPECT_EQ(paintModeToToolDetail(pm), row.d);
    }
  }
  // Guards the -1 entries. Pencil, eraser, watercolour and airbrush have four generations each,
  // which makes 16, and the blur, finger, spread, burn and dodge details add 9. pmBlur1 is not
  // among them, as no detail leads to it.
  EXPECT_EQ(painting, 25);
  EXPECT_EQ(paintModeToToolDetail(pmBlur1), tdBlur3);  // the oldest blur shows as the version-3 one
}

TEST(ToolTables, StrokeMethodsMapToDrawSubKinds) {
  // The position in the array is the TSubPaintMode value, so the order of the entries is part of
  // what is checked.
  const TToolSubKind expected[] = {tskDrawLocus,     tskDrawLine,    tskDrawCurve,  tskDrawMultiLine,
                                   tskDrawRectangle, tskDrawEllipse, tskDrawPolygon};
  for (int m = 0; m < kSubPaintModeCount; m++)
    EXPECT_EQ(subPaintModeToToolSubKind(static_cast<TSubPaintMode>(m)), expected[m]);
}

TEST(ToolTables, HighBitIsIgnoredExceptWhereTheWholeByteCounts) {
  // Sets bit 7 and casts back to the type of the argument: a value of 2 becomes 130, and the
  // lookup has to answer as it does for 2.
  auto hi = [](auto v) { return static_cast<decltype(v)>(v | 0x80); };
  EXPECT_EQ(sysModeFlag(hi(SYSMODE_DRAW)), 1);
  EXPECT_EQ(paintModeToToolDetail(hi(pmAirBrush5)), tdAirBrush5);
  EXPECT_EQ(subPaintModeToToolSubKind(hi(spmDrawCurve)), tskDrawCurve);
  EXPECT_EQ(toolDetailToSubKind(hi(tdMagicWand)), tskMagicWand);
  EXPECT_EQ(toolSubKindToSysMode(hi(tskTrim)), SYSMODE_DRAG);
  EXPECT_EQ(toolSubKindToSubMode(hi(tskTrim)), 5);
  TPaintMode pm{};
  EXPECT_TRUE(toolDetailToPaintMode(pm, hi(tdBurn4)));
  EXPECT_EQ(pm, pmBurn4);
  uint8_t out = 0;
  EXPECT_TRUE(toolSubKindToDrawMode(out, hi(tskDrawCurve)));
  EXPECT_EQ(out, DRAWMODE_CURVE);
  // Out of range after masking: a neutral answer, never a read past a table.
  EXPECT_EQ(toolDetailToSubKind(static_cast<TToolDetail>(47)), kNoMode);
  // The two lookups answer a miss differently: the mode is kNoMode, but the sub-mode is 0, which
  // is also a valid sub-mode. A caller therefore has to judge by the mode.
  EXPECT_EQ(toolSubKindToSysMode(static_cast<TToolSubKind>(100)), kNoMode);
  EXPECT_EQ(toolSubKindToSubMode(static_cast<TToolSubKind>(35)), 0);
}

TEST(ToolNames, OlderGenerationsCarryTheCompatibilitySuffix) {
  std::string pencil6, pencil5, pencil4, pencil3, blur4, blur3, hand1, hand2;
  toolDisplayName(tdPencil6, pencil6);
  toolDisplayName(tdPencil5, pencil5);
  toolDisplayName(tdPencil4, pencil4);
  toolDisplayName(tdPencil3, pencil3);
  toolDisplayName(tdBlur4, blur4);
  toolDisplayName(tdBlur3, blur3);
  toolDisplayName(tdGrabberPosition, hand1);
  toolDisplayName(tdGrabberRotation, hand2);
  EXPECT_FALSE(pencil6.empty());
  EXPECT_EQ(pencil5, pencil6);
  // A search backwards from position 0 can match only at the very start, so this is a prefix test:
  // the older name is the current name, then the dash, then the suffix.
  EXPECT_EQ(pencil4.rfind(pencil6 + " - ", 0), 0u);
  EXPECT_EQ(pencil3.rfind(pencil6 + " - ", 0), 0u);
  EXPECT_NE(pencil4, pencil3);
  EXPECT_EQ(blur3.rfind(blur4 + " - ", 0), 0u);
  EXPECT_EQ(hand1, hand2);
  // Suffixes exactly on the twelve older details.
  const std::set<TToolDetail> suffixed = {tdPencil4, tdEraser4,    tdWaterColor4, tdAirBrush4,
                                          tdPencil3, tdEraser3,    tdWaterColor3, tdAirBrush3,
                                          tdBlur3,   tdFingerTip3, tdBurn3,       tdDodge3};
  std::set<std::string> names;
  for (int d = 0; d < kToolDetailCount; d++) {
    std::string t;
    toolDisplayName(static_cast<TToolDetail>(d), t);
    EXPECT_FALSE(t.empty()) << d;
    EXPECT_EQ(t.find(" - ") != std::string::npos, suffixed.count(static_cast<TToolDetail>(d)) == 1) << t;
    names.insert(t);
  }
  // Shared by two details each: pencil, eraser, watercolour and airbrush 6 and 5, and the hand.
  EXPECT_EQ(names.size(), 47u - 5u);
  // Out of range, the two naming functions differ: toolDisplayName leaves the string as it was,
  // while strokeMethodName empties it. That matters to a caller that uses one string for several
  // names.
  std::string keep = "unchanged";
  toolDisplayName(static_cast<TToolDetail>(47), keep);
  EXPECT_EQ(keep, "unchanged");

  std::string m = "stale";
  strokeMethodName(spmDrawPolygon, m);
  EXPECT_FALSE(m.empty());
  strokeMethodName(static_cast<TSubPaintMode>(7), m);
  EXPECT_EQ(m, "");
}

}  // namespace

}  // namespace zvt_brush_ToolModes_test
