/*
 * Ties tool details to kinds, paint levels, menus and profile bits through comparisons and
 * constant tables. Classification compares enumerator values, so it depends on the declaration
 * order of TToolDetail: reordering that enum changes results here without a compile error. The
 * sub-mode bits go both ways through one table, kBits, which toolSubModeBits scans to write and
 * toolSubModeDetail scans to read.
 */
#include "toolwindow/ToolTables.h"

#include "brush/modedef2.h"

namespace zv {

// Indexed by TToolKind, so an entry's position decides its kind. A dropped entry would shift the
// later ones, and std::array would fill the end with zero values without complaint.
const TToolDetails DefaultToolDetails = {
    tdPencil6,  tdEraser6,   tdWaterColor6, tdAirBrush6, tdBlur4, tdBurn4,   tdFillRectangle,   tdSeedFill, tdSelectRectangle,
    tdMagicWand, tdLayerMove, tdFillText,   tdRuler,     tdTrim,  tdSpuit,   tdGrabberPosition, tdZoom};

// Each test is an upper bound that relies on the earlier ones having failed. tdDodge3, for
// instance, passes no bound up to tdFingerTip3 and stops at its own, giving tkBurnDodge. Moving a
// line changes the result.
TToolKind ToolKindOfDetail(TToolDetail d) {
  if (d <= tdPencil3) return tkPencil;
  if (d <= tdEraser3) return tkEraser;
  if (d <= tdWaterColor3) return tkWaterColor;
  if (d <= tdAirBrush3) return tkAirBrush;
  if (d <= tdFingerTip3) return tkBlurFinger;
  if (d <= tdDodge3) return tkBurnDodge;
  if (d <= tdFillLasso) return tkFillFigure;
  if (d <= tdGradient) return tkFillGradient;
  if (d <= tdSelectLasso) return tkSelect;
  if (d == tdMagicWand) return tkMagicWand;
  if (d <= tdLayerMoveWithSelection) return tkLayerMove;
  if (d <= tdSelectText) return tkText;
  if (d == tdRuler) return tkRuler;
  if (d == tdTrim) return tkTrim;
  if (d == tdSpuit) return tkSpuit;
  if (d <= tdGrabberRotation) return tkGrabber;
  return tkZoom;
}

bool ToolDensityEnabled(TToolDetail d) {
  // The range takes in the kinds from pencil to gradient; tdFillText lies beyond it and needs its
  // own test.
  return d <= tdGradient || d == tdFillText;
}

std::optional<ePaintLevel> paintLevelOfDetail(TToolDetail d) {
  TPaintMode m;
  // m has no value until this call succeeds, so it must not be read on the failure path.
  if (!toolDetailToPaintMode(m, d)) return std::nullopt;
  switch (GetPaintLevelOfMode(m)) {
    case pl6: return PAINT_LEVEL_zV6;
    case pl5: return PAINT_LEVEL_zV5;
    case pl4: return PAINT_LEVEL_zV4;
    default: return PAINT_LEVEL_zV2;
  }
}

float nibRadiusLimitOfMode(TPaintMode m) {
  switch (m) {
    case pmBlur1: case pmBlur3: case pmFingerTip3: case pmBurn3: case pmDodge3:
    case pmBlur4: case pmFingerTip4: case pmSpread4: case pmBurn4: case pmDodge4:
      return 200;
    default:
      return 500;
  }
}

namespace {

constexpr TToolDetail kEraserMenu[] = {tdEraser6, tdSeedEraser};
constexpr TToolDetail kBlurMenu[] = {tdBlur4, tdFingerTip4, tdSpread4};
constexpr TToolDetail kBurnMenu[] = {tdBurn4, tdDodge4};
constexpr TToolDetail kFigureMenu[] = {tdFillRectangle, tdFillEllipse, tdFillPolygon, tdFillLasso};
constexpr TToolDetail kFillMenu[] = {tdSeedFill, tdGradient};
constexpr TToolDetail kSelectMenu[] = {tdSelectRectangle, tdSelectEllipse, tdSelectPolygon, tdSelectLasso};
constexpr TToolDetail kMoveMenu[] = {tdLayerMove, tdLayerMoveWithSelection};
constexpr TToolDetail kTextMenu[] = {tdFillText, tdSelectText};

// One profile bit, the group it belongs to and the detail it stands for.
struct SBit {
  TToolKind kind;
  uint32_t bit;
  TToolDetail detail;
};
// Row order inside a group is the order a reader tests the bits in.
constexpr SBit kBits[] = {
    {tkPencil, 0x1, tdPencil3},           {tkPencil, 0x200000, tdPencil4},
    {tkEraser, 0x2, tdEraser3},           {tkEraser, 0x400000, tdEraser4},       {tkEraser, 0x4, tdSeedEraser},
    {tkWaterColor, 0x8, tdWaterColor3},   {tkWaterColor, 0x800000, tdWaterColor4},
    {tkAirBrush, 0x10, tdAirBrush3},      {tkAirBrush, 0x1000000, tdAirBrush4},
    {tkBlurFinger, 0x20, tdFingerTip4},   {tkBlurFinger, 0x40, tdSpread4},       {tkBlurFinger, 0x80, tdBlur3},
    {tkBlurFinger, 0x2000000, tdBlur4},   {tkBlurFinger, 0x100, tdFingerTip3},
    {tkBurnDodge, 0x200, tdDodge4},       {tkBurnDodge, 0x400, tdBurn3},         {tkBurnDodge, 0x4000000, tdBurn4},
    {tkBurnDodge, 0x800, tdDodge3},
    {tkFillFigure, 0x1000, tdFillEllipse}, {tkFillFigure, 0x2000, tdFillPolygon}, {tkFillFigure, 0x4000, tdFillLasso},
    {tkFillGradient, 0x8000, tdGradient},
    {tkSelect, 0x10000, tdSelectEllipse}, {tkSelect, 0x20000, tdSelectPolygon}, {tkSelect, 0x40000, tdSelectLasso},
    {tkLayerMove, 0x80000, tdLayerMoveWithSelection},
    {tkText, 0x100000, tdSelectText},
};

}  // namespace

// The spans point at constants with static lifetime, so a caller may keep them.
std::span<const TToolDetail> toolMenuDetails(TToolKind k) {
  switch (k) {
    case tkEraser: return kEraserMenu;
    case tkBlurFinger: return kBlurMenu;
    case tkBurnDodge: return kBurnMenu;
    case tkFillFigure: return kFigureMenu;
    case tkFillGradient: return kFillMenu;
    case tkSelect: return kSelectMenu;
    case tkLayerMove: return kMoveMenu;
    case tkText: return kTextMenu;
    default: return {};
  }
}

// A last detail without a row adds nothing. DefaultToolDetails has rows just for tdBlur4 and
// tdBurn4, so it gives 0x2000000 | 0x4000000 = 0x6000000.
uint32_t toolSubModeBits(const TToolDetails& last) {
  uint32_t bits = 0;
  for (const SBit& b : kBits)
    if (last[b.kind] == b.detail) bits |= b.bit;
  return bits;
}

// With 0x20 and 0x2000000 both set, tkBlurFinger yields tdFingerTip4, whose row comes first. No
// match gives nullopt, which leaves the choice of detail to the caller.
std::optional<TToolDetail> toolSubModeDetail(uint32_t bits, TToolKind k) {
  for (const SBit& b : kBits)
    if (b.kind == k && (bits & b.bit)) return b.detail;
  return std::nullopt;
}

}  // namespace zv
