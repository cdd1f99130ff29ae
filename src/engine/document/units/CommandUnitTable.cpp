// The command table: every packet a unit holds, keyed by its group and code. The
// player finds a packet's unit here and nowhere else.
#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <type_traits>

#include "document/Paper.h"
#include "document/units/AreaMoveUnits.h"
#include "document/units/CanvasFlipUnits.h"
#include "document/units/CanvasSizeUnits.h"
#include "document/units/CanvasTurnUnits.h"
#include "document/units/ChosenLayersTurnUnits.h"
#include "document/units/ChosenLayersUnits.h"
#include "document/units/CommandUnit.h"
#include "document/units/FillUnits.h"
#include "document/units/FilterUnits.h"
#include "document/units/LayerGroupUnits.h"
#include "document/units/LayerListUnits.h"
#include "document/units/LayerMaskUnits.h"
#include "document/units/LayerMergeUnits.h"
#include "document/units/LayerMoveUnits.h"
#include "document/units/LayerPixelUnits.h"
#include "document/units/LayerPlaceUnits.h"
#include "document/units/LayerPropertyUnits.h"
#include "document/units/LayerSetUnits.h"
#include "document/units/LayerStructureUnits.h"
#include "document/units/MaskAndCanvasUnits.h"
#include "document/units/PaperCreateUnits.h"
#include "document/units/PasteImageUnits.h"
#include "document/units/RulerUnits.h"
#include "document/units/SeedFillUnits.h"
#include "document/units/SelectionChannelUnits.h"
#include "document/units/SelectionFigureUnits.h"
#include "document/units/SelectionListUnits.h"
#include "document/units/SelectionSourceUnits.h"
#include "document/units/TextDrawUnits.h"
#include "document/units/TextLayerUnits.h"
#include "document/units/TransformUnits.h"
#include "events/evntRecorder.h"

namespace zv {

namespace {

// A packet whose code says it all has no layout (void).
template <class Layout>
constexpr uint32_t layoutSizeOf() {
  // sizeof(void) is not valid C++, so the void case must be settled by if constexpr: the branch
  // not taken is dropped before it is compiled for that Layout. An ordinary if would still compile
  // sizeof(void) and fail. A size of 0 in a row therefore means that no fixed layout was named for
  // it.
  if constexpr (std::is_void_v<Layout>)
    return 0;
  else
    return uint32_t(sizeof(Layout));
}

// The form a unit's replay takes as its third parameter (the unit's own enum).
template <class F>
struct SFormOf;
// This matches a pointer to a free or static function that returns SPlayOutcome and takes exactly
// three parameters, and picks out the type of the third. A replay declared with bool in third
// place yields bool, one with a nested enum yields that enum. The general template has no body, so
// a replay of another shape stops the build here instead of being handed a wrongly typed form.
template <class A, class B, class Form>
struct SFormOf<SPlayOutcome (*)(A, B, Form)> {
  using type = Form;
};

// A unit's replay as a row's: a replay that takes a form is handed the row's.
template <auto Play>
SPlayOutcome playOf(TPaper& paper, const SPacketView& packet, uint16_t form) {
  // The signature of Play decides at compile time whether the form is passed on. Play is a
  // function pointer, and default arguments are not part of a pointer's type, so a replay with a
  // defaulted third parameter does not count as callable with two. It takes the other branch and
  // is handed the row's form.
  if constexpr (std::is_invocable_v<decltype(Play), TPaper&, const SPacketView&>) {
    (void)form;
    // A replay of two parameters ignores the form, but the row still carries it. That lets
    // commandCodeOf tell apart the rows of a unit whose replay has no use for the difference.
    return Play(paper, packet);
  } else {
    // The row keeps every form as a uint16_t, so it is turned back here into the type the replay
    // declares. The cast has to be written out, because a number does not convert to a scoped enum
    // by itself. For a bool, the stored 0 and 1 come back as false and true.
    return Play(paper, packet, typename SFormOf<decltype(Play)>::type(form));
  }
}

// A row of a unit that holds several codes, with the form its replay takes and its
// record side writes this code for.
template <class Unit, auto Play = &Unit::play, class Form>
constexpr SCommandUnit unitRow(uint8_t code, const char* name, Form form) {
  // Each unit used in a row must name a nested Layout, and one without a fixed record names void.
  // The size is worked out while the constexpr table is built, so a change to the record's struct
  // reaches the row without an edit here.
  const uint32_t layout = layoutSizeOf<typename Unit::Layout>();
  // The code is given twice, as first and last of the range, so the row answers to exactly one
  // code. The form is squeezed into 16 bits whatever its type, so its value must fit there. The
  // address of unitTag<Unit> stands for the unit in commandCodeOf. Group, layout and tag come from
  // Unit even when Play is borrowed: the CTextMaskDrawUnit row plays CTextDrawUnit::play but keeps
  // its own three.
  return {Unit::kGroup, code, code, name, layout, &playOf<Play>, uint16_t(form), &unitTag<Unit>};
}

// A unit that holds one code, or several played alike.
template <class Unit, auto Play = &Unit::play>
constexpr SCommandUnit unitRow(uint8_t code, const char* name) {
  // Passing 0 selects the overload above, with Form deduced as int. Rows made this way share form
  // 0, so when one unit has several of them, as CLayersMoveUnit has for kLayersMove and
  // kLayersMoveMask, the tag and form do not tell them apart, and commandCodeOf answers with the
  // first in the table. The replay has to find the difference in the packet.
  return unitRow<Unit, Play>(code, name, 0);
}

// A record the player takes itself: the row names its step and the form it is handed.
template <auto Step>
SPlayOutcome playerStep(TPaper& paper, const SPacketView& packet, uint16_t form) {
  // The player is looked up from the paper for each packet instead of being kept in the row, since
  // the table is constant and shared by every paper.
  IUnitPlayer* player = unitPlayer(paper);
  // A paper may have no event player, or one that is not an IUnitPlayer, and unitPlayer gives null
  // for both. The packet is then answered with an outcome naming what was missing. Without this
  // return, the calls through the member pointer below would go through a null pointer.
  if (!player) return SPlayOutcome::unavailable("the player");
  bool ok;
  // std::is_invocable accepts a member function pointer with an object pointer as its first
  // argument, so this asks whether the step can be called on the player with the packet alone. As
  // in playOf, the choice is made at compile time, and the branch that does not fit the step's
  // signature is never compiled.
  if constexpr (std::is_invocable_v<decltype(Step), IUnitPlayer*, const SPacketView&>) {
    (void)form;
    // A step of this kind sees nothing of its row, so whatever sets one record apart from another
    // must come from the packet. The same holds for the rows of playOlderPenRecord whichever
    // branch they take, because all of them carry form 0.
    ok = (player->*Step)(packet);
  } else {
    // The step gets the form as the plain number from the row, with no cast to an enum as playOf
    // has. The meaning of the number is agreed between the row and the step alone: the two
    // playTexture rows carry 0 and 1, and the playNibImageRecord rows carry 4, 5 and 6. Changing a
    // number in the table means changing the step as well.
    ok = (player->*Step)(packet, form);
  }
  // A step answers only with a bool, which is widened here to an outcome. True becomes ok with 0,
  // and false becomes reported(), which takes no text from here, unlike the missing player above.
  // A step that wants its reason known has to give it before it returns.
  return ok ? SPlayOutcome::ok(0) : SPlayOutcome::reported();
}

// Makes a row for a step of the player itself. There is no unit class to read a group or layout
// from, so both are spelled out at each use, with void where there is no record. The row covers
// code to lastCode, both ends included, and a single code is passed as both. The range form is
// what lets one row take all 256 codes of a points group.
template <auto Step, class Layout>
constexpr SCommandUnit playerRow(uint8_t group, uint8_t code, uint8_t lastCode, const char* name,
                                 uint16_t form = 0) {
  // This is the size of the one struct named, not of the whole packet. The points rows give the
  // size of a single SEvStrokePoint, though the packet's code says how many points there are.
  const uint32_t layout = layoutSizeOf<Layout>();
  // Rows of the player share one tag, that of IUnitPlayer, across all groups. The tag and a form
  // therefore do not single out a row among them: asked for this tag with form 0, commandCodeOf
  // would answer with the very first row, kStAppStat. Only real units should look up their code
  // that way.
  return {group, code, lastCode, name, layout, &playerStep<Step>, form, &unitTag<IUnitPlayer>};
}
// Shorthand for a status record of one code. A run of status codes, such as the brush values on
// either side of kStBrush6Unused159, has to call playerRow directly, because this form has no
// place for a last code.
template <auto Step, class Layout>
constexpr SCommandUnit statusRow(uint8_t code, const char* name, uint16_t form = 0) {
  // Both ends of the range are the same code, which makes a range of one.
  return playerRow<Step, Layout>(kGroupStatus, code, code, name, form);
}
// A stroke's begin in the group of its paint level, with its record and in the form
// without one that draws on the active layer.
template <uint8_t Group, uint16_t Level>
constexpr SCommandUnit strokeRow(const char* name, bool onActive) {
  // Whether a begin belongs to a shape is read from its group, so the table need not say it again.
  // A new shape group has to be added to this list too. Otherwise its rows build without complaint
  // but lack kStrokeShape, and the player is told they are ordinary strokes.
  constexpr bool shape = Group == kGroupShapeZV0 || Group == kGroupShapeZV1 || Group == kGroupShapeZV2 ||
                         Group == kGroupShapeZV4 || Group == kGroupShapeZV5 || Group == kGroupShapeZV6;
  // The paint level and two flags share one number. The levels in the table are 0, 1, 2, 4, 5 and
  // 6, which take up the lowest three bits, so both flags must lie above those bits for the player
  // to separate them again. For kGroupShapeZV4 on the active layer the form is 4 | kStrokeShape |
  // kStrokeOnActive, and for kGroupStrokeZV0 with its record it is plain 0.
  const uint16_t form =
      Level | (shape ? IUnitPlayer::kStrokeShape : 0) | (onActive ? IUnitPlayer::kStrokeOnActive : 0);
  // Each group has two begin codes, and the code alone tells the two forms apart in a recording.
  // The pair is written with the plain begin first, so kStrokeBeginCode must be the smaller one.
  // The order check below the table stops the build if it is not.
  const uint8_t code = onActive ? kStrokeBeginActiveCode : kStrokeBeginCode;
  // The layout is a template argument while onActive is an ordinary one, so the two cases need two
  // separate calls. The active form names void and gets a size of 0, since it brings no target
  // record. The other is sized by SEvStrokeTarget. Both go to the same step, which learns from the
  // form which of them it has.
  return onActive ? playerRow<&IUnitPlayer::playStrokeBegin, void>(Group, code, code, name, form)
                  : playerRow<&IUnitPlayer::playStrokeBegin, SEvStrokeTarget>(Group, code, code, name, form);
}
// A function can return only one row, so a macro writes the two neighbouring entries, first the
// one with a record, then the one on the active layer. The group and its level are given side by
// side and nothing checks that they belong together, so a wrong level would reach the player as
// part of the form.
#define ZV_STROKE_ROWS(group, level) \
  strokeRow<group, level>("playStrokeBegin", false), strokeRow<group, level>("playStrokeBegin", true)

using P = IUnitPlayer;

// In packet order (group, then code), so a lookup can halve the table.
constexpr SCommandUnit kUnits[] = {
    // Status records (group 0): the state they set is the player's.
    statusRow<&P::playAppStat, SEvAppStat>(kStAppStat, "AppStat"),
    statusRow<&P::playPaperStat, SEvPaperStat>(kStPaperStat, "PaperStat"),
    statusRow<&P::playPaperColor, SEvPaperColor>(kStPaperColor, "PaperColor"),
    statusRow<&P::playBgColor, SEvBgColor>(kStBgColor, "BgColor"),
    statusRow<&P::playGradPos, SEvGradPos>(kStGradPos, "GradPos"),
    statusRow<&P::playGradType, SEvGradType>(kStGradType, "GradType"),
    statusRow<&P::playMaskColor, SEvMaskColor>(kStMaskColor, "MaskColor"),
    statusRow<&P::playTargetRecord, SEvTrgtObj>(kStTarget, "Target", 0),
    statusRow<&P::playTargetRecord, SEvTrgtObjEx>(kStTargetEx, "TargetEx", 1),
    statusRow<&P::playFlags, SEvFlags>(kStFlags, "Flags"),
    statusRow<&P::playPenFlags, SEvPenFlags>(kStPenFlags, "PenFlags"),
    statusRow<&P::playPenAttr, SEvPenAttr>(kStPenAttr, "PenAttr"),
    statusRow<&P::playPenSize, SEvPenSize>(kStPenSize, "PenSize"),
    statusRow<&P::playPenEffect, SEvPenEffect>(kStPenEffect, "PenEffect"),
    statusRow<&P::playFontAttrA, SEvFontAttrA>(kStFontAttrA, "FontAttrA"),
    statusRow<&P::playFontText, uint16_t>(kStFontText, "FontText"),
    statusRow<&P::playFontAttr, SEvFontAttr>(kStFontAttr, "FontAttr"),
    statusRow<&P::playTextLayerStatus, SEvTextLayerNew>(kStTextLayer, "TextLayer"),
    statusRow<&P::playToneSet, SEvToneImage>(kStToneImage, "ToneImage"),
    statusRow<&P::playToneRef, SEvToneID>(kStToneID, "ToneID"),
    // kStLayerPattern has no row: it ends a layer-properties event, whose unit reads it.
    statusRow<&P::playGradient, SEvGradType>(kStGradient, "Gradient"),
    statusRow<&P::playNibImageRecord, SEvNibImage>(kStPen4NibImage, "Pen4NibImage", 4),
    statusRow<&P::playNibRefRecord, SEvPen5ShapeID>(kStPen4NibID, "Pen4NibID", 4),
    statusRow<&P::playTextAttr, SEvTextData>(kStTextData, "TextData"),
    statusRow<&P::playTextItemRecord, SEvTextCharHead>(kStTextChar, "TextChar", 0),
    statusRow<&P::playOlderPenRecord, SEvPen4Map>(kStPen4Map, "Pen4Map"),
    statusRow<&P::playOlderPenRecord, SEvPen4Color>(kStPen4Color, "Pen4Color"),
    statusRow<&P::playOlderPenRecord, SEvPen4Param>(kStPen4Param, "Pen4Param"),
    statusRow<&P::playOlderPenRecord, SEvPen4Attr>(kStPen4Attr, "Pen4Attr"),
    statusRow<&P::playOlderPenRecord, SEvPen4RenderMode>(kStPen4RenderMode, "Pen4RenderMode"),
    statusRow<&P::playOlderPenRecord, SEvPen4RenderParam>(kStPen4RenderParam, "Pen4RenderParam"),
    statusRow<&P::playOlderPenRecord, SEvPen4RenderOpt>(kStPen4RenderOpt, "Pen4RenderOpt"),
    statusRow<&P::playOlderPenRecord, SEvPen4StrokeParam>(kStPen4StrokeParam, "Pen4StrokeParam"),
    statusRow<&P::playOlderPenRecord, SEvPen5Map>(kStPen5Map, "Pen5Map"),
    statusRow<&P::playOlderPenRecord, SEvPen5Color>(kStPen5Color, "Pen5Color"),
    statusRow<&P::playOlderPenRecord, SEvPen5Param>(kStPen5Param, "Pen5Param"),
    statusRow<&P::playOlderPenRecord, SEvPen5Attr>(kStPen5Attr, "Pen5Attr"),
    statusRow<&P::playOlderPenRecord, SEvPen5RenderMode>(kStPen5RenderMode, "Pen5RenderMode"),
    statusRow<&P::playOlderPenRecord, SEvPen5RenderParam>(kStPen5RenderParam, "Pen5RenderParam"),
    statusRow<&P::playOlderPenRecord, SEvPen5RenderOpt>(kStPen5RenderOpt, "Pen5RenderOpt"),
    statusRow<&P::playOlderPenRecord, SEvPen5StrokeParam>(kStPen5StrokeParam, "Pen5StrokeParam"),
    statusRow<&P::playNibImageRecord, SEvNibImage>(kStPen5NibImage, "Pen5NibImage", 5),
    statusRow<&P::playNibRefRecord, SEvPen5ShapeID>(kStPen5NibID, "Pen5NibID", 5),
    statusRow<&P::playRulerAttr, SEvRulerAttr>(kStRulerAttr, "RulerAttr"),
    statusRow<&P::playTextItemRecord, SEvTextCharHead>(kStTextLayerChar, "TextLayerChar", 1),
    statusRow<&P::playPastedLayer, SEvPastedLayer>(kStPastedLayer, "PastedLayer"),
    statusRow<&P::playTexture, SEvImageHead>(kStTexture0, "Texture0", 0),
    statusRow<&P::playTexture, SEvImageHead>(kStTexture1, "Texture1", 1),
    statusRow<&P::playColorRangeRecord, SEvColorRangeHead>(kStColorRange, "ColorRange"),
    // The sixth generation's brush: its mode, then one value a code (found in the brush's
    // field table); 159 is no record, and 168 a head without one.
    statusRow<&P::playBrush6, uint8_t>(kStBrush6Mode, "Brush6Mode"),
    playerRow<&P::playBrush6, uint32_t>(kGroupStatus, kStBrush6First, kStBrush6Unused159 - 1, "Brush6Value"),
    playerRow<&P::playBrush6, uint32_t>(kGroupStatus, kStBrush6Unused159 + 1, kStBrush6Last, "Brush6Value"),
    statusRow<&P::playNibImageRecord, SEvNibImage>(kStBrush6NibImage, "Brush6NibImage", 6),
    statusRow<&P::playNibRefRecord, SEvPen5ShapeID>(kStBrush6NibID, "Brush6NibID", 6),
    // Information blocks: the time stamp is kept, the others read over.
    playerRow<&P::playInfo, uint32_t>(kGroupInfo, 0, kInfoSysTime - 1, "playInfo"),
    playerRow<&P::playInfo, uint32_t>(kGroupInfo, kInfoSysTime, kInfoSysTime, "playInfo", 1),
    playerRow<&P::playInfo, uint32_t>(kGroupInfo, kInfoSysTime + 1, 255, "playInfo"),
    unitRow<CPaperCreateSizesUnit>(kDocCreate, "eventEditCreate", false),
    unitRow<CPaperColorUnit>(kDocColor, "EventEditPC"),
    unitRow<CCanvasResizeUnit>(kDocResizeOld, "eventEditResize", false),
    unitRow<CCanvasResampleUnit>(kDocResolutionOld, "eventEditResolutionOld",
                                 CCanvasResampleUnit::eForm::old),
    unitRow<CCanvasTurnUnit>(kDocRotate90, "EventEditRotate", CCanvasTurnUnit::eForm::right),
    unitRow<CCanvasTurnUnit>(kDocRotate270, "EventEditRotate", CCanvasTurnUnit::eForm::left),
    unitRow<CCanvasCropFirstUnit>(kDocCrop, "eventEditCrop", CCanvasCropUnit::eForm::first),
    unitRow<CBindAllOldUnit>(kDocBindAll, "eventBindLayerAll"),
    unitRow<CPaperCreateUnit>(kDocCreateEx, "eventEditCreate", true),
    unitRow<CCanvasResampleUnit>(kDocResolutionHQ, "eventEditResolutionHQ", CCanvasResampleUnit::eForm::hq),
    unitRow<CBindAllUnit>(kDocBindAllEx, "eventBindLayerAll"),
    unitRow<CCanvasCropUnit>(kDocCropOld, "eventEditCrop", CCanvasCropUnit::eForm::rulersStay),
    unitRow<CCanvasResampleUnit>(kDocResolutionHQ2, "eventEditResolutionHQ2",
                                 CCanvasResampleUnit::eForm::hq2),
    unitRow<CVisibleMergeUnit>(kDocMergeVisible, "eventAllVisibleLayerMerge"),
    unitRow<CShownLayersFlipUnit>(kDocVisFlipH, "eventVisLayerCmd", udcnCmdVisFlipLR),
    unitRow<CShownLayersFlipUnit>(kDocVisFlipV, "eventVisLayerCmd", udcnCmdVisFlipTB),
    unitRow<CShownLayersFlipUnit>(kDocVisRotate180, "eventVisLayerCmd", udcnCmdVisRot180),
    unitRow<CShownLayersFlipUnit>(kDocVisInvert, "eventVisLayerCmd", udcnCmdVisNot),
    unitRow<CLayerVisAllUnit>(kDocLayerVisAll, "eventLayerVisAll"),
    unitRow<CLayerVisOnlyUnit>(kDocLayerVisOnly, "eventLayerVisOnly", false),
    unitRow<CLayerVisFlipUnit>(kDocLayerVisFlip, "eventLayerVisFlip"),
    unitRow<CLayerVisOnlyUnit>(kDocLayerVisOnlyEx, "eventLayerVisOnlyEx", true),
    unitRow<CAllLayersFlipUnit>(kDocAllFlipH, "eventAllLayerCmd", udcnCmdVisFlipLR),
    unitRow<CAllLayersFlipUnit>(kDocAllFlipV, "eventAllLayerCmd", udcnCmdVisFlipTB),
    unitRow<CAllLayersFlipUnit>(kDocAllRotate180, "eventAllLayerCmd", udcnCmdVisRot180),
    unitRow<CAllLayersFlipUnit>(kDocAllInvert, "eventAllLayerCmd", udcnCmdVisNot),
    unitRow<CCanvasCropUnit>(kDocCropEx, "eventEditCrop2", CCanvasCropUnit::eForm::withRulers),
    unitRow<CCanvasResizeUnit>(kDocResize, "eventEditResize2", true),
    unitRow<CCanvasResampleUnit>(kDocResolutionHQ3, "eventEditResolutionHQ3",
                                 CCanvasResampleUnit::eForm::hq3),
    unitRow<CCanvasResampleUnit>(kDocResolutionHQ3b, "eventEditResolutionHQ3",
                                 CCanvasResampleUnit::eForm::hq3Text),
    unitRow<CAllLayersFlipUnit>(kDocAllFlipHWithRuler, "eventAllLayerCmd", udcnCmdVisFlipLRWithRuler),
    unitRow<CAllLayersFlipUnit>(kDocAllFlipVWithRuler, "eventAllLayerCmd", udcnCmdVisFlipTBWithRuler),
    unitRow<CAllLayersFlipUnit>(kDocAllRotate180WithRuler, "eventAllLayerCmd", udcnCmdVisRot180WithRuler),
    unitRow<CCanvasTurnUnit>(kDocRotate90WithRuler, "EventEditRotateWithRuler",
                             CCanvasTurnUnit::eForm::rightWithRulers),
    unitRow<CCanvasTurnUnit>(kDocRotate270WithRuler, "EventEditRotateWithRuler",
                             CCanvasTurnUnit::eForm::leftWithRulers),
    unitRow<CAllLayersFlipUnit>(kDocFlipHAll, "eventAllLayerCmd", udcnCmdFlipLRAll),
    unitRow<CAllLayersFlipUnit>(kDocFlipVAll, "eventAllLayerCmd", udcnCmdFlipTBAll),
    unitRow<CAllLayersFlipUnit>(kDocRotate180All, "eventAllLayerCmd", udcnCmdRot180All),
    unitRow<CCanvasTurnUnit>(kDocRotate90All, "EventEditRotateAll",
                             CCanvasTurnUnit::eForm::rightWithEverything),
    unitRow<CCanvasTurnUnit>(kDocRotate270All, "EventEditRotateAll",
                             CCanvasTurnUnit::eForm::leftWithEverything),
    // The frame of a recording.
    playerRow<&P::playDocumentBegin, void>(kGroupDocument, kDocBegin, kDocBegin, "playDocumentBegin"),
    playerRow<&P::playDocumentEnd, void>(kGroupDocument, kDocEnd, kDocEnd, "playDocumentEnd"),
    unitRow<CLayerAddUnit>(kLayerNew, "eventLayerAdd", SLayerAdd::plain),
    unitRow<CLayerDeleteUnit>(kLayerDelete, "EventLayerDelete"),
    unitRow<CLayerClearUnit>(kLayerClear, "EventLayerClear"),
    unitRow<CLayerDuplicateUnit>(kLayerDuplicate, "eventLayerCopy"),
    unitRow<CLayerMoveUnit>(kLayerInsert, "EventLayerInsert"),
    unitRow<CLayerMergeDownUnit>(kLayerMergeDown, "EventLayerCombLower"),
    unitRow<CLayerOffsetUnit>(kLayerMove, "eventLayerMove", false),
    unitRow<CLayerOffsetUnit>(kLayerMoveEx, "eventLayerMove", true),
    unitRow<CLayerCutOutsideUnit>(kLayerCutOutside, "eventLayerCutOutside", false),
    unitRow<CLayerCutUnit>(kLayerCut, "eventEditCutLayer"),
    unitRow<CLayerBindBelowUnit>(kLayerBindBelow, "eventLayerBindBelow", false),
    unitRow<CLayerAddFilledUnit>(kLayerNewEx, "eventLayerAddEx",
                                 SLayerAdd::filled | CLayerAddFilledUnit::kNarrowCaption),
    unitRow<CLayerSelectOffsetUnit>(kLayerSelectMove, "eventLayerSelectMove", false),
    unitRow<CLayerSelectOffsetUnit>(kLayerSelectMoveEx, "eventLayerSelectMove", true),
    unitRow<CLayerAddFilledUnit>(kLayerNewExW, "eventLayerAddEx", SLayerAdd::filled),
    unitRow<CLayerModeUnit>(kLayerBlendMode, "EventLayerMode"),
    unitRow<CLayerOpacityUnit>(kLayerOpacity, "EventLayerTrans"),
    unitRow<CLayerVisibleUnit>(kLayerVisible, "EventLayerVisible"),
    unitRow<CLayerNameUnit>(kLayerNameOld, "eventLayerName", false),
    unitRow<CLayerLockAlphaUnit>(kLayerProtectAlpha, "eventLayerMaskProtected"),
    unitRow<CLayerDitherUnit>(kLayerDither, "eventLayerDither"),
    unitRow<CLayerAlphaFillUnit>(kLayerAlphaFill, "eventLayerAlphaChannelFill"),
    unitRow<CLayerAlphaInvertUnit>(kLayerAlphaInvert, "eventLayerAlphaChannelNega"),
    unitRow<CLayerNameUnit>(kLayerName, "eventLayerName", true),
    unitRow<CLayerFlipUnit>(kLayerFlipH, "eventLayerCmd", udcnCmdFlipLR),
    unitRow<CLayerFlipUnit>(kLayerFlipV, "eventLayerCmd", udcnCmdFlipTB),
    unitRow<CLayerFlipUnit>(kLayerRotate180, "eventLayerCmd", udcnCmdRot180),
    unitRow<CLayerFlipUnit>(kLayerInvert, "eventLayerCmd", udcnCmdNot),
    unitRow<CLayerTurnUnit>(kLayerRotate90, "eventLayerRotate90", true),
    unitRow<CLayerTurnUnit>(kLayerRotate270, "eventLayerRotate90", false),
    unitRow<CLayerResampleUnit>(kLayerRotate, "eventLayerRotate", CLayerResampleUnit::rotate),
    unitRow<CLayerResampleUnit>(kLayerScale, "eventLayerZoom", CLayerResampleUnit::scale),
    unitRow<CLayerResampleUnit>(kLayerRotate2, "eventLayerRotate2", CLayerResampleUnit::rotate2),
    unitRow<CLayerResampleUnit>(kLayerScale2, "eventLayerZoom2", CLayerResampleUnit::scale2),
    unitRow<CLayerSelFlipUnit>(kLayerSelFlipH, "eventLayerCmdEx", udcnCmdFlipLR),
    unitRow<CLayerSelFlipUnit>(kLayerSelFlipV, "eventLayerCmdEx", udcnCmdFlipTB),
    unitRow<CLayerSelFlipUnit>(kLayerSelRotate180, "eventLayerCmdEx", udcnCmdRot180),
    unitRow<CLayerSelFlipUnit>(kLayerSelInvert, "eventLayerCmdEx", udcnCmdNot),
    unitRow<CLayerClippingUnit>(kLayerClippingOn, "eventLayerClipping"),
    unitRow<CLayerClippingUnit>(kLayerClippingOff, "eventLayerClipping"),
    unitRow<CLayerClipReleaseUnit>(kLayerClippingRelease, "eventReleaseClippingGroup"),
    unitRow<CClipGroupBindUnit>(kLayerClippingBind, "eventBindClippingGroup", false),
    unitRow<CFreeTransformOldUnit>(kLayerFreeTransform, "eventFreeTransform"),
    unitRow<CFreeTransformOldUnit>(kLayerBothFreeTransform, "eventFreeTransform"),
    unitRow<CLayerLinkUnit>(kLayerLink, "eventLayerLink"),
    unitRow<CLayerLinkUnit>(kLayerUnlink, "eventLayerLink"),
    unitRow<CLayerLinkMoveUnit>(kLayerLinkMove, "eventLayerLinkMove"),
    unitRow<CLayerLinkSelectMoveUnit>(kLayerLinkSelectMove, "eventLayerLinkSelectMove"),
    unitRow<CTextDrawUnit>(kLayerDrawText, "eventDrawText", false),
    unitRow<CTextMoveUnit>(kLayerMoveText, "eventTextMove"),
    unitRow<CRasterizeTextUnit>(kLayerRasterizeText, "eventRasterizeText"),
    unitRow<CTextMaskDrawUnit, &CTextDrawUnit::play>(kLayerDrawTextMask, "eventDrawText", true),
    unitRow<CTextPasteUnit>(kLayerPasteText, "eventPasteNewTextLayer"),
    unitRow<CLayerDragMoveUnit>(kLayerMoveMask, "eventLayerMoveEx2"),
    unitRow<CFreeTransformUnit>(kLayerFreeTransformEx, "eventFreeTransformEx"),
    unitRow<CLayersVisibleUnit>(kLayersVisible, "EventLayersVisible"),
    unitRow<CLayerBindBelowUnit>(kLayerBindBelowEx, "eventLayerBindBelowEx", true),
    unitRow<CClipGroupBindUnit>(kLayerClippingBindEx, "eventBindClippingGroupEx", true),
    unitRow<CLayerAreaMoveUnit>(kLayerMoveSelectArea, "eventLayerMoveSelectArea"),
    unitRow<CLayersReorderUnit>(kLayersInsert, "EventMultipleLayersInsert", false),
    unitRow<CLayersReorderUnit>(kLayersDrop, "EventMultipleLayersDrop", true),
    unitRow<CLayersDeleteUnit>(kLayersDelete, "EventMultipleLayersDelete"),
    unitRow<CLayersDuplicateUnit>(kLayersDuplicate, "EventMultipleLayersDuplicate"),
    unitRow<CLayersAttributeUnit, &CLayersAttributeUnit::playOpacity>(kLayersOpacity,
                                                                      "EventMultipleLayersOpacity"),
    unitRow<CLayersAttributeUnit, &CLayersAttributeUnit::playProtectAlpha>(kLayersProtectAlpha,
                                                                           "EventMultipleLayersMaskProtect"),
    unitRow<CLayersAttributeUnit, &CLayersAttributeUnit::playClipping>(kLayersClipping,
                                                                       "EventMultipleLayersClipping"),
    unitRow<CPasteLayersUnit>(kLayersPaste, "EventPasteLayers"),
    unitRow<CLayersAttributeUnit, &CLayersAttributeUnit::playLock>(kLayersLock, "EventMultipleLayersLocked"),
    unitRow<CLayersMoveUnit>(kLayersMove, "EventMultipleLayersMove"),
    unitRow<CLayersMoveUnit>(kLayersMoveMask, "EventMultipleLayersMove"),
    unitRow<CLayersAreaMoveUnit>(kLayersMoveSelectedArea, "EventMultipleLayersMoveSelectedArea"),
    unitRow<CLayersFreeTransformUnit>(kLayersFreeTransform, "eventSelectedLayersTransform"),
    unitRow<CLayersTurnUnit>(kLayersFlipHBefore5512, "EventMultipleLayersTransform",
                             CLayersTurnUnit::formOf(0, true)),
    unitRow<CLayersSelFlipUnit>(kLayersSelFlipHBefore5512, "flipInsideSelection",
                                CLayersSelFlipUnit::formOf(false, true)),
    unitRow<CLayersTurnUnit>(kLayersFlipVBefore5512, "EventMultipleLayersTransform",
                             CLayersTurnUnit::formOf(1, true)),
    unitRow<CLayersSelFlipUnit>(kLayersSelFlipVBefore5512, "flipInsideSelection",
                                CLayersSelFlipUnit::formOf(true, true)),
    unitRow<CLayersTurnUnit>(kLayersRotate90Before5512, "EventMultipleLayersTransform",
                             CLayersTurnUnit::formOf(2, true)),
    unitRow<CLayersTurnUnit>(kLayersRotate180Before5512, "EventMultipleLayersTransform",
                             CLayersTurnUnit::formOf(3, true)),
    unitRow<CLayersTurnUnit>(kLayersRotate270Before5512, "EventMultipleLayersTransform",
                             CLayersTurnUnit::formOf(4, true)),
    unitRow<CLayerCutOutsideUnit>(kLayerCutOutsideEx, "eventLayerCutOutsideEx", true),
    unitRow<CLayerClearSelectedUnit>(kLayerDeleteWithMask, "eventLayerDeleteWithMaskEx"),
    unitRow<CLayersTurnUnit>(kLayersFlipH, "EventMultipleLayersFlipHorizontally",
                             CLayersTurnUnit::formOf(0, false)),
    unitRow<CLayersSelFlipUnit>(kLayersSelFlipH, "EventMultipleLayersFlipHorizontally",
                                CLayersSelFlipUnit::formOf(false, false)),
    unitRow<CLayersTurnUnit>(kLayersFlipV, "EventMultipleLayersFlipVertically",
                             CLayersTurnUnit::formOf(1, false)),
    unitRow<CLayersSelFlipUnit>(kLayersSelFlipV, "EventMultipleLayersFlipVertically",
                                CLayersSelFlipUnit::formOf(true, false)),
    unitRow<CLayersTurnUnit>(kLayersRotate90, "EventMultipleLayersRotate90",
                             CLayersTurnUnit::formOf(2, false)),
    unitRow<CLayersTurnUnit>(kLayersRotate180, "EventMultipleLayersRotate180",
                             CLayersTurnUnit::formOf(3, false)),
    unitRow<CLayersTurnUnit>(kLayersRotate270, "EventMultipleLayersRotate270",
                             CLayersTurnUnit::formOf(4, false)),
    unitRow<CLayerPropertiesUnit>(kLayerProperties, "eventLayerProperty"),
    unitRow<CLayerAddUnit>(kLayerNewFast, "eventLayerAddFast", SLayerAdd::fast),
    unitRow<CLayerAddFilledUnit>(kLayerNewFastEx, "eventLayerAddFastEx", SLayerAdd::fastFilled),
    unitRow<CLayerGroupLevelUnit>(kLayerGroupIn, "eventLayerGroup", true),
    unitRow<CLayerGroupLevelUnit>(kLayerGroupOut, "eventLayerGroup", false),
    unitRow<CLayerGroupDeleteUnit>(kLayerGroupDelete, "eventLayerGroupDelete"),
    unitRow<CLayerGroupMoveUnit>(kLayerGroupMove, "eventLayerGroupMove", false),
    unitRow<CLayerGroupMoveUnit>(kLayerGroupSelectMove, "eventLayerGroupSelectMove", true),
    unitRow<CLayerGroupInsertUnit>(kLayerGroupInsert, "eventLayerGroupInsert"),
    unitRow<CLayerGroupBindUnit>(kLayerGroupBind, "eventLayerGroupBind"),
    unitRow<CLayerGroupDelLayersUnit>(kLayerGroupDelLayers, "eventGroupDelLayers"),
    unitRow<CLayerGroupVisibleUnit>(kLayerGroupVisible, "eventLayerGroupVisible"),
    unitRow<CFillBoxUnit, &CFillBoxUnit::playAll>(kFillAll, "eventFillAll"),
    unitRow<CFillBoxUnit, &CFillBoxUnit::playRect>(kFillRect, "eventFillRect"),
    unitRow<CFillBoxUnit, &CFillBoxUnit::playGradient>(kFillGradient, "eventLayerGradation"),
    unitRow<CFillEllipseOldUnit, &CFillEllipseOldUnit::playFirstForm>(kFillEllipse, "eventFillEllipse"),
    unitRow<CFillPolygonOldUnit>(kFillPolygonOld, "eventFillPolygon"),
    unitRow<CFillBoxUnit, &CFillBoxUnit::playDeleteWithMask>(kFillDeleteWithMask, "eventLayerDeleteWithMask"),
    unitRow<CFillEllipseOldUnit, &CFillEllipseOldUnit::playSecondForm>(kFillEllipse2, "eventFillEllipse"),
    unitRow<CFloodFillUnit, &CFloodFillUnit::playPaint>(kFillFlood, "eventFloodFill"),
    unitRow<CFloodFillUnit, &CFloodFillUnit::playErase>(kFillEraseFlood, "eventFloodFill"),
    unitRow<CFillWandUnit>(kFillMagicWand, "eventMagicWand2"),
    unitRow<CFillEllipseUnit, &CFillEllipseUnit::playOnLayer>(kFillEllipseAA, "eventFillEllipse"),
    unitRow<CFillPolygonUnit, &CFillPolygonUnit::playOnLayer>(kFillPolygon, "eventFillPolygon"),
    unitRow<CFillBoxUnit, &CFillBoxUnit::playMaskRect>(kFillMaskRect, "eventMaskFillRect"),
    unitRow<CFillEllipseUnit, &CFillEllipseUnit::playOnMask>(kFillMaskEllipse, "eventMaskFillEllipse"),
    unitRow<CFillPolygonUnit, &CFillPolygonUnit::playOnMask>(kFillMaskPolygon, "eventMaskFillPolygon"),
    // Only played, and does nothing: no entry point records it or is handed it.
    unitRow<CFillBoxUnit, &CFillBoxUnit::playNone>(kFillNone, "nothing"),
    unitRow<CLayerSetCreateUnit>(kLayerSetCreate, "eventLayersetCreate"),
    unitRow<CLayerSetMoveUnit>(kLayerSetInsert, "eventLayersetInsert"),
    unitRow<CLayerSetDeleteUnit>(kLayerSetDelete, "eventLayersetDelete"),
    unitRow<CLayerSetMergeUnit>(kLayerSetMerge, "eventLayersetMerge"),
    unitRow<CLayerSetDuplicateUnit>(kLayerSetDuplicate, "eventLayersetDuplicate"),
    unitRow<CLayerSetFromLayersUnit>(kLayerSetFromLayers, "eventLayersetCreateFromSelectedLayers"),
    unitRow<CLayerMaskCreateUnit>(kMaskCreate, "EventLayerMaskCreate", false),
    unitRow<CLayerMaskFromSelectionUnit>(kMaskFromSelection, "EventLayerMaskCreateFromSelection"),
    unitRow<CLayerMaskCreateUnit>(kMaskFromTransparency, "EventLayerMaskCreateFromTransparency", true),
    unitRow<CLayerMaskDeleteUnit>(kMaskDelete, "EventLayerMaskDelete"),
    unitRow<CLayerMaskMergeUnit>(kMaskMerge, "EventLayerMaskMerge"),
    unitRow<CLayerMaskLinkUnit>(kMaskLink, "EventLayerMaskLink"),
    unitRow<CLayerMaskEnableUnit>(kMaskEnable, "EventLayerMaskEnable"),
    unitRow<CLayerMaskFillUnit>(kMaskFillAll, "EventLayermaskFill"),
    unitRow<CLayerMaskMoveUnit>(kMaskMove, "EventLayerMaskMove"),
    unitRow<CSelectInsertUnit>(kSelInsert, "eventSelectInsert"),
    unitRow<CSelectDeleteUnit>(kSelDelete, "eventSelectDelete"),
    unitRow<CSelectRemoveUnit>(kSelRemove, "eventSelectRemove"),
    unitRow<CSelectInvertUnit>(kSelInvert, "eventSelectInvert"),
    unitRow<CSelectDuplicateUnit>(kSelDuplicate, "eventSelectDuplicate"),
    unitRow<CSelectActivateUnit>(kSelActivate, "eventSelectActivate"),
    unitRow<CSelectCutOutsideUnit>(kSelCutOutside, "eventSelectCutOutside"),
    unitRow<CSelectMoveUnit>(kSelMove, "eventSelectMove"),
    unitRow<CSelectOffsetUnit>(kSelMoveActive, "eventMoveActiveMask"),
    unitRow<CSelectBindUnit>(kSelBind, "eventSelectBind"),
    unitRow<CSelectInflateUnit>(kSelInflate, "eventSelectInflate"),
    unitRow<CSelectSplitLayerUnit>(kSelSplitLayer, "eventSelectSplitLayer", false),
    unitRow<CSelectNameUnit>(kSelNameOld, "eventSelectName", false),
    unitRow<CSelectStateUnit>(kSelVisible, "eventMaskVisible", true),
    unitRow<CSelectStateUnit>(kSelEnable, "eventMaskEnable", false),
    unitRow<CSelectNameUnit>(kSelName, "eventSelectName", true),
    unitRow<CSelectFigureUnit>(kSelRect, "eventSelectRect", CSelectFigureUnit::eForm::rect),
    unitRow<CSelectFigureUnit>(kSelEllipse, "eventSelectEllipse", CSelectFigureUnit::eForm::ellipseOldest),
    unitRow<CSelectPolygonOldUnit>(kSelPolygonOld, "eventSelectPolygon", true),
    unitRow<CSelectFigureUnit>(kSelEllipse2, "eventSelectEllipse", CSelectFigureUnit::eForm::ellipse2),
    unitRow<CSelectAllUnit>(kSelAll, "eventSelectAll"),
    unitRow<CSelectToLayerAlphaUnit>(kSelFromLayerAlpha, "eventSelectCopyLayerAlphaChannel"),
    unitRow<CSelectFromLayerUnit>(kSelFromLayerset, "eventSelectFromLayerBefore5507", true),
    unitRow<CSelectFromLayerUnit>(kSelFromLayer, "eventSelectFromLayer", false),
    unitRow<CSelectSplitLayer2Unit>(kSelSplitLayer2, "eventSelectSplitLayer", true),
    unitRow<CSelectGrowUnit>(kSelExpand, "eventSelectExpand", true),
    unitRow<CSelectGrowUnit>(kSelContract, "eventSelectContract", false),
    unitRow<CSelectEllipseUnit>(kSelEllipseAA, "eventSelectEllipse", CSelectFigureUnit::eForm::ellipseAA),
    unitRow<CSelectPolygonUnit>(kSelPolygon, "eventSelectPolygon", false),
    unitRow<CSelFreeTransformOldUnit>(kSelFreeTransform, "eventFreeTransform"),
    unitRow<CSelFreeTransformUnit>(kSelFreeTransformEx, "eventFreeTransformEx"),
    unitRow<CSelectFromSetUnit>(kSelFromLayerset2, "eventSelectFromLayerset"),
    unitRow<CSelectFromLayerMaskUnit>(kSelFromLayerMask, "eventSelectFromLayerMask"),
    unitRow<CPasteImageUnit, &CPasteImageUnit::playIntoLayerA>(kPasteIntoLayerA, "eventLayerPasteA"),
    unitRow<CPasteImageUnit, &CPasteImageUnit::playNewLayerA>(kPasteNewLayerA, "eventPasteNewLayerA"),
    unitRow<CPasteImageUnit, &CPasteImageUnit::playOpenA>(kPasteOpenA, "eventLayerPasteA"),
    unitRow<CPasteImageUnit, &CPasteImageUnit::playIntoLayer>(kPasteIntoLayer, "eventLayerPaste"),
    unitRow<CPasteImageUnit, &CPasteImageUnit::playNewLayer>(kPasteNewLayer, "eventPasteNewLayer"),
    unitRow<CPasteImageUnit, &CPasteImageUnit::playOpen>(kPasteOpen, "eventLayerPaste"),
    unitRow<CSeedFillUnit>(kChanSeed, "eventSeedFillOld", false),
    unitRow<CSelectWandUnit>(kChanWand, "eventMagicWandOld", false),
    unitRow<CSeedFillExUnit>(kChanSeedEx, "eventSeedFillEx", false),
    unitRow<CSelectWandExUnit>(kChanWandEx, "eventMagicWandEx", true),
    unitRow<CSeedFillUnit>(kChanSeed2, "eventSeedFillOld", true),
    unitRow<CSeedFillExUnit>(kChanSeedEx2, "eventSeedFillEx", true),
    unitRow<CTextCoverageUnit>(kChanText, "eventDrawTextOld"),
    unitRow<CSelectTextShapeUnit>(kChanTextMask, "eventSelectText"),
    unitRow<CSelectColorRangeUnit>(kChanColorRange, "applyColorRangeSelection"),
    unitRow<CSelectPasteUnit>(kChanPaste, "eventPasteMask"),
    // One entry point per ruler kind records this code; the row names the first of them
    // (eventCreateTwoPointPers, …ThreePointPers, …ParallelRuler, …RadiantRuler, …CircleRuler).
    unitRow<CRulerCreateUnit>(kRulerCreate, "eventCreateOnePointPers", false),
    unitRow<CRulerDuplicateUnit>(kRulerDuplicate, "eventRulerDuplicate"),
    unitRow<CRulerRemoveUnit>(kRulerRemove, "eventRulerRemove"),
    unitRow<CRulerMoveUnit>(kRulerMove, "eventRulerMove"),
    unitRow<CRulerActivateUnit>(kRulerActivate, "eventRulerActivate"),
    unitRow<CRulerNameUnit>(kRulerName, "eventRulerChangeName"),
    unitRow<CRulerDensUnit>(kRulerDens, "eventRulerChangeDens"),
    unitRow<CRulerVisibleUnit>(kRulerVisible, "eventRulerVisible"),
    unitRow<CRulerPasteUnit>(kRulerPaste, "eventPasteNewRuler"),
    unitRow<CRulerCreateUnit>(kRulerCreateFast, "eventRulerAddFast", true),
    unitRow<CRulerPersMoveUnit>(kRulerPersMove, "eventPersMove"),
    unitRow<CRulerPersFloorUnit>(kRulerPersFloor, "eventPersMoveFloor"),
    unitRow<CRulerPersRotateUnit>(kRulerPersRotate, "eventPersRot"),
    unitRow<CRulerPersOptionUnit>(kRulerPersOption, "eventRulerChangeOption"),
    unitRow<CRulerParallelEditUnit>(kRulerParallelEdit, "eventParallelRulerEdit"),
    unitRow<CRulerParallelOptionUnit>(kRulerParallelOption, "eventParallelChangeOption"),
    unitRow<CRulerRadiantMoveUnit>(kRulerRadiantMove, "eventRadiantRulerMove"),
    unitRow<CRulerRadiantOptionUnit>(kRulerRadiantOption, "eventRadiantChangeOption"),
    unitRow<CRulerParallelSnapUnit>(kRulerParallelSnap, "eventParallelChangeSnapWay"),
    unitRow<CRulerCircleMoveUnit>(kRulerCircleMove, "eventCircleRulerEditMove"),
    unitRow<CRulerCircleEditUnit>(kRulerCircleEdit, "eventCircleRulerEditOpt"),
    unitRow<CRulerCircleOptionUnit>(kRulerCircleOption, "eventCircleRulerChangeOption"),
    // Strokes: each paint level's begin, then the points (their code is their count), a
    // full buffer's and the last ones that end the stroke.
    ZV_STROKE_ROWS(kGroupStrokeZV0, 0),
    playerRow<&P::playStrokePoints, SEvStrokePoint>(kGroupPoints, 0, 255, "playStrokePoints", 0),
    playerRow<&P::playStrokePoints, SEvStrokePoint>(kGroupLastPoints, 0, 255, "playStrokePoints", 1),
    ZV_STROKE_ROWS(kGroupShapeZV0, 0),
    ZV_STROKE_ROWS(kGroupStrokeZV1, 1),
    ZV_STROKE_ROWS(kGroupShapeZV1, 1),
    ZV_STROKE_ROWS(kGroupStrokeZV2, 2),
    ZV_STROKE_ROWS(kGroupShapeZV2, 2),
    // One row per filter code, in the group its row's record travels in.
    unitRow<CFilterParamsUnit<0>>(kFltBlurOldest, "eventFilterReplay"),
    unitRow<CFilterParamsUnit<0>>(kFltBlurStrongOldest, "eventFilterReplay"),
    unitRow<CFilterParamsUnit<0>>(kFltSharpenOldest, "eventFilterReplay"),
    unitRow<CFilterParamsUnit<0>>(kFltConvolveOldest, "eventFilterReplay"),
    unitRow<CFilterParamsUnit<0>>(kFltSharpen, "eventFilterReplay"),
    unitRow<CFilterParamsUnit<0>>(kFltSharpenStrong, "eventFilterReplay"),
    unitRow<CFilterParamsUnit<0>>(kFltMonochromeOldest, "eventFilterReplay"),
    unitRow<CFilterParamsUnit<0>>(kFltAlphaFromDensityOld, "eventFilterReplay"),
    unitRow<CFilterParamsUnit<0>>(kFltFindEdges, "eventFilterReplay"),
    unitRow<CFilterParamsUnit<0>>(kFltSolarize, "eventFilterReplay"),
    unitRow<CFilterParamsUnit<0>>(kFltBlur, "eventFilterReplay"),
    unitRow<CFilterParamsUnit<0>>(kFltBlurStrong, "eventFilterReplay"),
    unitRow<CFilterParamsUnit<0>>(kFltNegative, "eventFilterReplay"),
    unitRow<CFilterParamsUnit<0>>(kFltFlipH, "eventFilterReplay"),
    unitRow<CFilterParamsUnit<0>>(kFltFlipV, "eventFilterReplay"),
    unitRow<CFilterParamsUnit<0>>(kFltRotate180, "eventFilterReplay"),
    unitRow<CFilterParamsUnit<0>>(kFltMonochrome, "eventFilterReplay"),
    unitRow<CFilterParamsUnit<2>>(kFltMotionBlurOldest, "eventFilterReplay"),
    unitRow<CFilterParamsUnit<2>>(kFltMotionBlur, "eventFilterReplay"),
    unitRow<CFilterParamsUnit<2>>(kFltSharpenOld, "eventFilterReplay"),
    unitRow<CFilterParamsUnit<2>>(kFltSharpenCustom, "eventFilterReplay"),
    unitRow<CFilterParamsUnit<2>>(kFltToneCurveOldest, "eventFilterReplay"),
    unitRow<CFilterParamsUnit<2>>(kFltPosterizeOldest, "eventFilterReplay"),
    unitRow<CFilterParamsUnit<2>>(kFltNoiseOldest, "eventFilterReplay"),
    unitRow<CFilterParamsUnit<2>>(kFltMosaicOldest, "eventFilterReplay"),
    unitRow<CFilterParamsUnit<2>>(kFltMosaic, "eventFilterReplay"),
    unitRow<CFilterParamsUnit<2>>(kFltPosterize, "eventFilterReplay"),
    unitRow<CFilterParamsUnit<2>>(kFltGaussianBlurOld, "eventFilterReplay"),
    unitRow<CFilterParamsUnit<2>>(kFltEmbossOld, "eventFilterReplay"),
    unitRow<CFilterParamsUnit<2>>(kFltThreshold, "eventFilterReplay"),
    unitRow<CFilterParamsUnit<2>>(kFltPolarOld, "eventFilterReplay"),
    unitRow<CFilterParamsUnit<2>>(kFltRotateArea, "eventFilterReplay"),
    unitRow<CFilterParamsUnit<2>>(kFltAlphaFromDensity, "eventFilterReplay"),
    unitRow<CFilterParamsUnit<2>>(kFltRadialBlur, "eventFilterReplay"),
    unitRow<CFilterParamsUnit<2>>(kFltGaussianBlurOld2, "eventFilterReplay"),
    unitRow<CFilterParamsUnit<2>>(kFltTwirl, "eventFilterReplay"),
    unitRow<CFilterParamsUnit<2>>(kFltWaveOld2, "eventFilterReplay"),
    unitRow<CFilterParamsUnit<2>>(kFltWaveOld3, "eventFilterReplay"),
    unitRow<CFilterParamsUnit<2>>(kFltWave, "eventFilterReplay"),
    unitRow<CFilterParamsUnit<2>>(kFltMedian, "eventFilterReplay"),
    unitRow<CFilterParamsUnit<2>>(kFltRotateArea2, "eventFilterReplay"),
    unitRow<CFilterParamsUnit<2>>(kFltPolar, "eventFilterReplay"),
    unitRow<CFilterParamsUnit<2>>(kFltGaussianBlur, "eventFilterReplay"),
    unitRow<CFilterParamsUnit<4>>(kFltRadialBlurOldest, "eventFilterReplay"),
    unitRow<CFilterParamsUnit<4>>(kFltGammaOldest, "eventFilterReplay"),
    unitRow<CFilterParamsUnit<4>>(kFltColorAdjustOldest, "eventFilterReplay"),
    unitRow<CFilterParamsUnit<4>>(kFltGamma, "eventFilterReplay"),
    unitRow<CFilterParamsUnit<4>>(kFltNoise, "eventFilterReplay"),
    unitRow<CFilterParamsUnit<4>>(kFltTwirlOld, "eventFilterReplay"),
    unitRow<CFilterParamsUnit<4>>(kFltTilesOld, "eventFilterReplay"),
    unitRow<CFilterParamsUnit<4>>(kFltHalftone, "eventFilterReplay"),
    unitRow<CFilterParamsUnit<4>>(kFltEmboss, "eventFilterReplay"),
    unitRow<CFilterParamsUnit<4>>(kFltScaleArea, "eventFilterReplay"),
    unitRow<CFilterParamsUnit<4>>(kFltDiffuse, "eventFilterReplay"),
    unitRow<CFilterParamsUnit<4>>(kFltHueSaturationOld, "eventFilterReplay"),
    unitRow<CFilterParamsUnit<4>>(kFltBrightnessContrast, "eventFilterReplay"),
    unitRow<CFilterParamsUnit<4>>(kFltClouds, "eventFilterReplay"),
    unitRow<CFilterParamsUnit<4>>(kFltPlasma, "eventFilterReplay"),
    unitRow<CFilterParamsUnit<4>>(kFltTiles, "eventFilterReplay"),
    unitRow<CFilterParamsUnit<4>>(kFltScaleArea2, "eventFilterReplay"),
    unitRow<CFilterParamsUnit<4>>(kFltHueSaturation, "eventFilterReplay"),
    unitRow<CFilterParamsUnit<6>>(kFltLevelsOldest, "eventFilterReplay"),
    unitRow<CFilterParamsUnit<6>>(kFltWaveOld, "eventFilterReplay"),
    unitRow<CFilterParamsUnit<6>>(kFltCloudsOld, "eventFilterReplay"),
    unitRow<CFilterParamsUnit<6>>(kFltCloudsContrastOld, "eventFilterReplay"),
    unitRow<CFilterParamsUnit<6>>(kFltLevels, "eventFilterReplay"),
    unitRow<CFilterParamsUnit<6>>(kFltCloudsRock, "eventFilterReplay"),
    unitRow<CFilterParamsUnit<6>>(kFltChromaticAberration, "eventFilterReplay"),
    // A block filter's code without a row of its own is read and refused.
    playerRow<&P::playFilterWithoutUnit, SEvFilterComplex>(kGroupFilterBlock, 0, kFltLightingOld - 1,
                                                           "filter playback"),
    unitRow<CFilterLightingUnit>(kFltLightingOld, "eventFilterLightingReplay"),
    unitRow<CFilterFloorUnit>(kFltFloorOld, "eventFilterFloorOld"),
    playerRow<&P::playFilterWithoutUnit, SEvFilterComplex>(kGroupFilterBlock, kFltFloorOld + 1,
                                                           kFltCustom - 1, "filter playback"),
    unitRow<CFilterCustomUnit>(kFltCustom, "eventFilterCustom55"),
    playerRow<&P::playFilterWithoutUnit, SEvFilterComplex>(kGroupFilterBlock, kFltCustom + 1,
                                                           kFltGradientMap - 1, "filter playback"),
    unitRow<CFilterGradientMapUnit>(kFltGradientMap, "eventFilterGradateMap"),
    playerRow<&P::playFilterWithoutUnit, SEvFilterComplex>(kGroupFilterBlock, kFltGradientMap + 1,
                                                           kFltLighting - 1, "filter playback"),
    unitRow<CFilterLightingUnit>(kFltLighting, "eventFilterLightingReplay"),
    playerRow<&P::playFilterWithoutUnit, SEvFilterComplex>(kGroupFilterBlock, kFltLighting + 1, kFltFloor - 1,
                                                           "filter playback"),
    unitRow<CFilterFloorUnit>(kFltFloor, "eventFilterFloorOld"),
    playerRow<&P::playFilterWithoutUnit, SEvFilterComplex>(kGroupFilterBlock, kFltFloor + 1, 255,
                                                           "filter playback"),
    ZV_STROKE_ROWS(kGroupStrokeZV4, 4),
    ZV_STROKE_ROWS(kGroupShapeZV4, 4),
    ZV_STROKE_ROWS(kGroupStrokeZV5, 5),
    ZV_STROKE_ROWS(kGroupShapeZV5, 5),
    ZV_STROKE_ROWS(kGroupStrokeZV6, 6),
    ZV_STROKE_ROWS(kGroupShapeZV6, 6),
};

#undef ZV_STROKE_ROWS

// Orders rows as ranges of codes. One row is before another if its group is lower or, within the
// same group, if it ends below the other's start. Two rows that share a code are not before each
// other in either direction, and that is how the check below notices a code listed twice.
constexpr bool before(const SCommandUnit& a, const SCommandUnit& b) {
  // With made-up codes: a row for 0 to 9 is before a row for 10 to 10, since 9 < 10. Against a row
  // for 9 to 12 it is not, since 9 < 9 fails, and the reverse fails too because 12 is not below 0.
  // Codes are compared only within one group, so a row for 0 to 255 does not clash with the next
  // group's row for 0.
  return a.group != b.group ? a.group < b.group : a.lastCode < b.code;
}

// findCommandUnit halves the table and would miss rows if they were out of order, so a misplaced
// row must not build. std::is_sorted alone lets overlapping rows pass, as neither is before the
// other; the second test refuses those. The third refuses a backwards range. That can happen when
// two named codes become neighbours: with codes 10 and 11, a filler row from 10 + 1 to 11 - 1
// would run from 11 down to 10.
static_assert(std::is_sorted(std::begin(kUnits), std::end(kUnits), before) &&
                  std::adjacent_find(std::begin(kUnits), std::end(kUnits),
                                     [](const SCommandUnit& a, const SCommandUnit& b) {
                                       // The search stops at the first pair of neighbours not
                                       // strictly in order, so reaching the end means that there
                                       // is none. Looking at neighbours is enough because no range
                                       // runs backwards: if a ends below b's start, and b's start
                                       // is not above its end, and b ends below c's start, then a
                                       // is before c as well.
                                       return !before(a, b);
                                     }) == std::end(kUnits) &&
                  std::all_of(std::begin(kUnits), std::end(kUnits),
                              [](const SCommandUnit& u) { return u.code <= u.lastCode; }),
              "the command table is in packet order, each packet once");

}  // namespace

// The one way from a paper to the player that takes records itself. It lies outside the unnamed
// namespace so that other sources can call it, and callers must be ready for null.
IUnitPlayer* unitPlayer(TPaper& paper) {
  // The cast is checked at run time, so an event player that does not implement IUnitPlayer gives
  // null rather than a wrong pointer. A paper whose event player is null gives null too, because
  // dynamic_cast passes a null pointer through.
  return dynamic_cast<IUnitPlayer*>(paper.getEventPlayer());
}

// Gives the whole table for reading, in packet order. A row can stand for a range of codes, so the
// number of rows is not the number of packets, and a reader that wants each code must walk from
// code to lastCode.
std::span<const SCommandUnit> commandUnits() {
  // The span only points at the constant array and copies nothing. The array lasts as long as the
  // program, so the span and pointers to its rows may be kept.
  return kUnits;
}

// Finds the row whose range holds the code, or null when the pair has no row, as with
// kStLayerPattern, so the caller has to test the result. The pointer leads into the constant
// table: it must not be freed and it does not go stale.
const SCommandUnit* findCommandUnit(uint8_t group, uint8_t code) {
  // The halving search gives the first row that does not end before the wanted pair. In a table of
  // sorted ranges that do not overlap, this is the only row that can hold the code. It need not
  // actually hold it, which is why the result is checked before it is returned.
  const auto* it =
      std::lower_bound(std::begin(kUnits), std::end(kUnits), std::pair{group, code},
                       [](const SCommandUnit& u, std::pair<uint8_t, uint8_t> key) {
                         // The comparison must use lastCode, not code. Take the points row for 0
                         // to 255 and a packet of 40 points: 255 < 40 is false, so the search
                         // stays at this row, which is right. Comparing the row's first code, 0 <
                         // 40, would step past it. For rows of a single code the two are the same.
                         return u.group != key.first ? u.group < key.first : u.lastCode < key.second;
                       });
  // The end test comes first because the end of the table must not be read. The group test catches
  // a code above the last row of its group, where the search has moved on to the next group. The
  // last test catches a gap: with rows for 3 and 5 only, asking for 4 lands on 5, and 5 <= 4 is
  // false, so the answer is null.
  return it != std::end(kUnits) && it->group == group && it->code <= code ? it : nullptr;
}

// The way back from a unit to its code: given the unit's tag address and a form, it tells which
// code to write. The form must be the number the row was built with, so an enum or bool has to be
// converted as unitRow does it. Only the code comes back, and the group is the unit's own kGroup.
// A pair without a row ends the program instead of yielding a code that would play as something
// else.
uint8_t commandCodeOf(const void* unit, uint16_t form) {
  // The table is sorted by packet and not by unit, so it is walked from the start. The tag is
  // compared by address and the form by value: the tag of CCanvasTurnUnit with the form right
  // gives kDocRotate90, and with left it gives kDocRotate270. If several rows have the same tag
  // and form, the first one wins, so the order of the table counts here as well.
  for (const SCommandUnit& u : kUnits)
    if (u.unit == unit && u.form == form) return u.code;
  // Only a unit's own forms are asked for, and each has its row.
  std::abort();
}

// It is const because it changes the recorder pointed to and not the facets themselves. It names
// no event and simply removes the last, so it must be called before anything further is recorded,
// or the wrong event goes.
void SDocFacets::takeBackEvent() const {
  // Without a recorder nothing was written, so there is nothing to take back. Callers need not
  // test for it themselves.
  if (recorder) recorder->removeLastEvent();
}

// Notes how far the recording has got, so that rollBackLog can return to it. Both the length and
// the number of events are needed, because packets can lengthen the log before they count as an
// event. Take the mark before the first packet of the work that may have to be undone.
SDocFacets::SLogMark SDocFacets::markLog() const {
  // Without a recorder the mark is an empty default. That does no harm as long as the recorder is
  // still absent at the roll back, which then returns before it reads the mark. A mark should not
  // be carried over to a recorder attached later.
  return recorder ? SLogMark{recorder->CurLength(), recorder->EventCount()} : SLogMark{};
}

// Undoes what was recorded since the mark, in two steps: first a finished event, then packets left
// over without one. If nothing was added, both comparisons fail and the log stays as it is, so it
// may be called without knowing how far the recording came.
void SDocFacets::rollBackLog(const SLogMark& mark) const {
  // As in markLog, a missing recorder means that nothing was written, and both steps below need
  // one.
  if (!recorder) return;
  // At most one event is removed, however far the count has moved on. With a mark at 12 events, a
  // count of 13 and a count of 14 both lead to a single removal. The mark must therefore be taken
  // just before the one event it is meant to guard.
  if (recorder->EventCount() > mark.events) recorder->removeLastEvent();
  // The length is read again after the removal, so this sees only what is still there. Say the
  // mark was taken at length 400 with 12 events, and packets were written up to 460 without
  // completing an event: the count is still 12, the step above is skipped, and 460 > 400 drops the
  // log back to 400. If the removal already brought the length back to 400, nothing more is done.
  if (recorder->CurLength() > mark.length) recorder->dropOpenPackets(mark.length);
}

// Notes which layer is active, the edit mode and the chosen layers, for work that changes them and
// has to put them back through restore. It must be called before the first such change. It only
// reads, and the facets and the paper are left as they were.
SActiveEntry SActiveEntry::of(SDocFacets& d) {
  // The values are matched to the members by position, so their order here has to follow the order
  // in which the struct declares them. Reordering the members means reordering this line.
  return {d.paper.ActiveLayer(), d.editMode, d.paper.selectedLayerIndexList()};
}

// Puts the noted state back in two steps, the active layer with its edit mode and then the list of
// chosen layers. What was noted are indexes and not the layers themselves, so the layers must
// stand in the same order as when of() was called; otherwise the indexes point at other layers.
// The entry is not changed, so it can be restored more than once.
void SActiveEntry::restore(SDocFacets& d, TFlowImage* flow) const {
  // The layer is made active through the paper's own call, with flow handed straight on, and not
  // by setting an index. The mode has to be cast back to TEditMode because the entry does not keep
  // it in that type.
  d.paper.EventLayerActive(flow, index, TEditMode(editMode));
  // The list is written last so that the noted choice is what remains, even if making a layer
  // active changes the chosen layers. In the other order such a change would overwrite the list
  // just put back. The assignment replaces the paper's own list as a whole and does not add to it.
  d.paper.selectedLayerIndexList() = chosen;
}

}  // namespace zv
