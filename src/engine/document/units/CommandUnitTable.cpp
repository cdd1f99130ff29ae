// The command table: every packet a unit holds, keyed by its group and code. The
// player finds a packet's unit here and nowhere else.
#include <algorithm>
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
#include "document/units/PaperCreateUnits.h"
#include "document/units/MaskAndCanvasUnits.h"
#include "document/units/RulerUnits.h"
#include "document/units/PasteImageUnits.h"
#include "document/units/SeedFillUnits.h"
#include "document/units/SelectionChannelUnits.h"
#include "document/units/SelectionFigureUnits.h"
#include "document/units/SelectionListUnits.h"
#include "document/units/SelectionSourceUnits.h"
#include "document/units/TransformUnits.h"
#include "document/units/TextDrawUnits.h"
#include "document/units/TextLayerUnits.h"
#include "events/evntRecorder.h"

namespace zv {

namespace {

// A packet whose code says it all has no layout (void).
template <class Layout>
constexpr uint32_t layoutSizeOf() {
  if constexpr (std::is_void_v<Layout>)
    return 0;
  else
    return uint32_t(sizeof(Layout));
}

template <class Unit>
constexpr SCommandUnit unitRow(uint8_t code, const char* name) {
  return {Unit::kGroup, code, name, layoutSizeOf<typename Unit::Layout>(), &Unit::play};
}
// A row of a unit that holds several codes: the row names the code's own replay.
template <class Unit>
constexpr SCommandUnit unitRow(uint8_t code, const char* name, TUnitPlay play) {
  return {Unit::kGroup, code, name, layoutSizeOf<typename Unit::Layout>(), play};
}

// In packet order (group, then code), so a lookup can halve the table.
constexpr SCommandUnit kUnits[] = {
    unitRow<CPaperCreateSizesUnit>(kDocCreate, "eventEditCreate"),
    unitRow<CPaperColorUnit>(kDocColor, "EventEditPC"),
    unitRow<CCanvasResizeUnit>(kDocResizeOld, "eventEditResize"),
    unitRow<CCanvasResampleUnit>(kDocResolutionOld, "eventEditResolutionOld", &CCanvasResampleUnit::playOld),
    unitRow<CCanvasTurnUnit>(kDocRotate90, "EventEditRotate"),
    unitRow<CCanvasTurnUnit>(kDocRotate270, "EventEditRotate"),
    unitRow<CCanvasCropFirstUnit>(kDocCrop, "eventEditCrop"),
    unitRow<CBindAllOldUnit>(kDocBindAll, "eventBindLayerAll"),
    unitRow<CPaperCreateUnit>(kDocCreateEx, "eventEditCreate"),
    unitRow<CCanvasResampleUnit>(kDocResolutionHQ, "eventEditResolutionHQ", &CCanvasResampleUnit::playHQ),
    unitRow<CBindAllUnit>(kDocBindAllEx, "eventBindLayerAll"),
    unitRow<CCanvasCropUnit>(kDocCropOld, "eventEditCrop"),
    unitRow<CCanvasResampleUnit>(kDocResolutionHQ2, "eventEditResolutionHQ2", &CCanvasResampleUnit::playHQ2),
    unitRow<CVisibleMergeUnit>(kDocMergeVisible, "eventAllVisibleLayerMerge"),
    unitRow<CShownLayersFlipUnit>(kDocVisFlipH, "eventVisLayerCmd"),
    unitRow<CShownLayersFlipUnit>(kDocVisFlipV, "eventVisLayerCmd"),
    unitRow<CShownLayersFlipUnit>(kDocVisRotate180, "eventVisLayerCmd"),
    unitRow<CShownLayersFlipUnit>(kDocVisInvert, "eventVisLayerCmd"),
    unitRow<CLayerVisAllUnit>(kDocLayerVisAll, "eventLayerVisAll"),
    unitRow<CLayerVisOnlyUnit>(kDocLayerVisOnly, "eventLayerVisOnly"),
    unitRow<CLayerVisFlipUnit>(kDocLayerVisFlip, "eventLayerVisFlip"),
    unitRow<CLayerVisOnlyUnit>(kDocLayerVisOnlyEx, "eventLayerVisOnlyEx"),
    unitRow<CAllLayersFlipUnit>(kDocAllFlipH, "eventAllLayerCmd"),
    unitRow<CAllLayersFlipUnit>(kDocAllFlipV, "eventAllLayerCmd"),
    unitRow<CAllLayersFlipUnit>(kDocAllRotate180, "eventAllLayerCmd"),
    unitRow<CAllLayersFlipUnit>(kDocAllInvert, "eventAllLayerCmd"),
    unitRow<CCanvasCropUnit>(kDocCropEx, "eventEditCrop2"),
    unitRow<CCanvasResizeUnit>(kDocResize, "eventEditResize2"),
    unitRow<CCanvasResampleUnit>(kDocResolutionHQ3, "eventEditResolutionHQ3", &CCanvasResampleUnit::playHQ3),
    unitRow<CCanvasResampleUnit>(kDocResolutionHQ3b, "eventEditResolutionHQ3",
                                 &CCanvasResampleUnit::playHQ3Text),
    unitRow<CAllLayersFlipUnit>(kDocAllFlipHWithRuler, "eventAllLayerCmd"),
    unitRow<CAllLayersFlipUnit>(kDocAllFlipVWithRuler, "eventAllLayerCmd"),
    unitRow<CAllLayersFlipUnit>(kDocAllRotate180WithRuler, "eventAllLayerCmd"),
    unitRow<CCanvasTurnUnit>(kDocRotate90WithRuler, "EventEditRotateWithRuler"),
    unitRow<CCanvasTurnUnit>(kDocRotate270WithRuler, "EventEditRotateWithRuler"),
    unitRow<CAllLayersFlipUnit>(kDocFlipHAll, "eventAllLayerCmd"),
    unitRow<CAllLayersFlipUnit>(kDocFlipVAll, "eventAllLayerCmd"),
    unitRow<CAllLayersFlipUnit>(kDocRotate180All, "eventAllLayerCmd"),
    unitRow<CCanvasTurnUnit>(kDocRotate90All, "EventEditRotateAll"),
    unitRow<CCanvasTurnUnit>(kDocRotate270All, "EventEditRotateAll"),
    unitRow<CLayerAddUnit>(kLayerNew, "eventLayerAdd"),
    unitRow<CLayerDeleteUnit>(kLayerDelete, "EventLayerDelete"),
    unitRow<CLayerClearUnit>(kLayerClear, "EventLayerClear"),
    unitRow<CLayerDuplicateUnit>(kLayerDuplicate, "eventLayerCopy"),
    unitRow<CLayerMoveUnit>(kLayerInsert, "EventLayerInsert"),
    unitRow<CLayerMergeDownUnit>(kLayerMergeDown, "EventLayerCombLower"),
    unitRow<CLayerOffsetUnit>(kLayerMove, "eventLayerMove"),
    unitRow<CLayerOffsetUnit>(kLayerMoveEx, "eventLayerMove"),
    unitRow<CLayerCutOutsideUnit>(kLayerCutOutside, "eventLayerCutOutside"),
    unitRow<CLayerCutUnit>(kLayerCut, "eventEditCutLayer"),
    unitRow<CLayerBindBelowUnit>(kLayerBindBelow, "eventLayerBindBelow"),
    unitRow<CLayerAddFilledUnit>(kLayerNewEx, "eventLayerAddEx"),
    unitRow<CLayerSelectOffsetUnit>(kLayerSelectMove, "eventLayerSelectMove"),
    unitRow<CLayerSelectOffsetUnit>(kLayerSelectMoveEx, "eventLayerSelectMove"),
    unitRow<CLayerAddFilledUnit>(kLayerNewExW, "eventLayerAddEx"),
    unitRow<CLayerModeUnit>(kLayerBlendMode, "EventLayerMode"),
    unitRow<CLayerOpacityUnit>(kLayerOpacity, "EventLayerTrans"),
    unitRow<CLayerVisibleUnit>(kLayerVisible, "EventLayerVisible"),
    unitRow<CLayerNameUnit>(kLayerNameOld, "eventLayerName"),
    unitRow<CLayerLockAlphaUnit>(kLayerProtectAlpha, "eventLayerMaskProtected"),
    unitRow<CLayerDitherUnit>(kLayerDither, "eventLayerDither"),
    unitRow<CLayerAlphaFillUnit>(kLayerAlphaFill, "eventLayerAlphaChannelFill"),
    unitRow<CLayerAlphaInvertUnit>(kLayerAlphaInvert, "eventLayerAlphaChannelNega"),
    unitRow<CLayerNameUnit>(kLayerName, "eventLayerName"),
    unitRow<CLayerFlipUnit>(kLayerFlipH, "eventLayerCmd"),
    unitRow<CLayerFlipUnit>(kLayerFlipV, "eventLayerCmd"),
    unitRow<CLayerFlipUnit>(kLayerRotate180, "eventLayerCmd"),
    unitRow<CLayerFlipUnit>(kLayerInvert, "eventLayerCmd"),
    unitRow<CLayerTurnUnit>(kLayerRotate90, "eventLayerRotate90"),
    unitRow<CLayerTurnUnit>(kLayerRotate270, "eventLayerRotate90"),
    unitRow<CLayerResampleUnit>(kLayerRotate, "eventLayerRotate"),
    unitRow<CLayerResampleUnit>(kLayerScale, "eventLayerZoom"),
    unitRow<CLayerResampleUnit>(kLayerRotate2, "eventLayerRotate2"),
    unitRow<CLayerResampleUnit>(kLayerScale2, "eventLayerZoom2"),
    unitRow<CLayerSelFlipUnit>(kLayerSelFlipH, "eventLayerCmdEx"),
    unitRow<CLayerSelFlipUnit>(kLayerSelFlipV, "eventLayerCmdEx"),
    unitRow<CLayerSelFlipUnit>(kLayerSelRotate180, "eventLayerCmdEx"),
    unitRow<CLayerSelFlipUnit>(kLayerSelInvert, "eventLayerCmdEx"),
    unitRow<CLayerClippingUnit>(kLayerClippingOn, "eventLayerClipping"),
    unitRow<CLayerClippingUnit>(kLayerClippingOff, "eventLayerClipping"),
    unitRow<CLayerClipReleaseUnit>(kLayerClippingRelease, "eventReleaseClippingGroup"),
    unitRow<CClipGroupBindUnit>(kLayerClippingBind, "eventBindClippingGroup"),
    unitRow<CFreeTransformOldUnit>(kLayerFreeTransform, "eventFreeTransform"),
    unitRow<CFreeTransformOldUnit>(kLayerBothFreeTransform, "eventFreeTransform"),
    unitRow<CLayerLinkUnit>(kLayerLink, "eventLayerLink"),
    unitRow<CLayerLinkUnit>(kLayerUnlink, "eventLayerLink"),
    unitRow<CLayerLinkMoveUnit>(kLayerLinkMove, "eventLayerLinkMove"),
    unitRow<CLayerLinkSelectMoveUnit>(kLayerLinkSelectMove, "eventLayerLinkSelectMove"),
    unitRow<CTextDrawUnit>(kLayerDrawText, "eventDrawText"),
    unitRow<CTextMoveUnit>(kLayerMoveText, "eventTextMove"),
    unitRow<CRasterizeTextUnit>(kLayerRasterizeText, "eventRasterizeText"),
    unitRow<CTextMaskDrawUnit>(kLayerDrawTextMask, "eventDrawText"),
    unitRow<CTextPasteUnit>(kLayerPasteText, "eventPasteNewTextLayer"),
    unitRow<CLayerDragMoveUnit>(kLayerMoveMask, "eventLayerMoveEx2"),
    unitRow<CFreeTransformUnit>(kLayerFreeTransformEx, "eventFreeTransformEx"),
    unitRow<CLayersVisibleUnit>(kLayersVisible, "EventLayersVisible"),
    unitRow<CLayerBindBelowUnit>(kLayerBindBelowEx, "eventLayerBindBelowEx"),
    unitRow<CClipGroupBindUnit>(kLayerClippingBindEx, "eventBindClippingGroupEx"),
    unitRow<CLayerAreaMoveUnit>(kLayerMoveSelectArea, "eventLayerMoveSelectArea"),
    unitRow<CLayersReorderUnit>(kLayersInsert, "EventMultipleLayersInsert"),
    unitRow<CLayersReorderUnit>(kLayersDrop, "EventMultipleLayersDrop"),
    unitRow<CLayersDeleteUnit>(kLayersDelete, "EventMultipleLayersDelete"),
    unitRow<CLayersDuplicateUnit>(kLayersDuplicate, "EventMultipleLayersDuplicate"),
    unitRow<CLayersAttributeUnit>(kLayersOpacity, "EventMultipleLayersOpacity",
                                  &CLayersAttributeUnit::playOpacity),
    unitRow<CLayersAttributeUnit>(kLayersProtectAlpha, "EventMultipleLayersMaskProtect",
                                  &CLayersAttributeUnit::playProtectAlpha),
    unitRow<CLayersAttributeUnit>(kLayersClipping, "EventMultipleLayersClipping",
                                  &CLayersAttributeUnit::playClipping),
    unitRow<CPasteLayersUnit>(kLayersPaste, "EventPasteLayers"),
    unitRow<CLayersAttributeUnit>(kLayersLock, "EventMultipleLayersLocked", &CLayersAttributeUnit::playLock),
    unitRow<CLayersMoveUnit>(kLayersMove, "EventMultipleLayersMove"),
    unitRow<CLayersMoveUnit>(kLayersMoveMask, "EventMultipleLayersMove"),
    unitRow<CLayersAreaMoveUnit>(kLayersMoveSelectedArea, "EventMultipleLayersMoveSelectedArea"),
    unitRow<CLayersFreeTransformUnit>(kLayersFreeTransform, "eventSelectedLayersTransform"),
    unitRow<CLayersTurnUnit>(kLayersFlipHBefore5512, "EventMultipleLayersTransform"),
    unitRow<CLayersSelFlipUnit>(kLayersSelFlipHBefore5512, "flipInsideSelection"),
    unitRow<CLayersTurnUnit>(kLayersFlipVBefore5512, "EventMultipleLayersTransform"),
    unitRow<CLayersSelFlipUnit>(kLayersSelFlipVBefore5512, "flipInsideSelection"),
    unitRow<CLayersTurnUnit>(kLayersRotate90Before5512, "EventMultipleLayersTransform"),
    unitRow<CLayersTurnUnit>(kLayersRotate180Before5512, "EventMultipleLayersTransform"),
    unitRow<CLayersTurnUnit>(kLayersRotate270Before5512, "EventMultipleLayersTransform"),
    unitRow<CLayerCutOutsideUnit>(kLayerCutOutsideEx, "eventLayerCutOutsideEx"),
    unitRow<CLayerClearSelectedUnit>(kLayerDeleteWithMask, "eventLayerDeleteWithMaskEx"),
    unitRow<CLayersTurnUnit>(kLayersFlipH, "EventMultipleLayersFlipHorizontally"),
    unitRow<CLayersSelFlipUnit>(kLayersSelFlipH, "EventMultipleLayersFlipHorizontally"),
    unitRow<CLayersTurnUnit>(kLayersFlipV, "EventMultipleLayersFlipVertically"),
    unitRow<CLayersSelFlipUnit>(kLayersSelFlipV, "EventMultipleLayersFlipVertically"),
    unitRow<CLayersTurnUnit>(kLayersRotate90, "EventMultipleLayersRotate90"),
    unitRow<CLayersTurnUnit>(kLayersRotate180, "EventMultipleLayersRotate180"),
    unitRow<CLayersTurnUnit>(kLayersRotate270, "EventMultipleLayersRotate270"),
    unitRow<CLayerPropertiesUnit>(kLayerProperties, "eventLayerProperty"),
    unitRow<CLayerAddUnit>(kLayerNewFast, "eventLayerAddFast"),
    unitRow<CLayerAddFilledUnit>(kLayerNewFastEx, "eventLayerAddFastEx"),
    unitRow<CLayerGroupLevelUnit>(kLayerGroupIn, "eventLayerGroup"),
    unitRow<CLayerGroupLevelUnit>(kLayerGroupOut, "eventLayerGroup"),
    unitRow<CLayerGroupDeleteUnit>(kLayerGroupDelete, "eventLayerGroupDelete"),
    unitRow<CLayerGroupMoveUnit>(kLayerGroupMove, "eventLayerGroupMove"),
    unitRow<CLayerGroupMoveUnit>(kLayerGroupSelectMove, "eventLayerGroupSelectMove"),
    unitRow<CLayerGroupInsertUnit>(kLayerGroupInsert, "eventLayerGroupInsert"),
    unitRow<CLayerGroupBindUnit>(kLayerGroupBind, "eventLayerGroupBind"),
    unitRow<CLayerGroupDelLayersUnit>(kLayerGroupDelLayers, "eventGroupDelLayers"),
    unitRow<CLayerGroupVisibleUnit>(kLayerGroupVisible, "eventLayerGroupVisible"),
    unitRow<CFillBoxUnit>(kFillAll, "eventFillAll", &CFillBoxUnit::playAll),
    unitRow<CFillBoxUnit>(kFillRect, "eventFillRect", &CFillBoxUnit::playRect),
    unitRow<CFillBoxUnit>(kFillGradient, "eventLayerGradation", &CFillBoxUnit::playGradient),
    unitRow<CFillEllipseOldUnit>(kFillEllipse, "eventFillEllipse", &CFillEllipseOldUnit::playFirstForm),
    unitRow<CFillPolygonOldUnit>(kFillPolygonOld, "eventFillPolygon"),
    unitRow<CFillBoxUnit>(kFillDeleteWithMask, "eventLayerDeleteWithMask", &CFillBoxUnit::playDeleteWithMask),
    unitRow<CFillEllipseOldUnit>(kFillEllipse2, "eventFillEllipse", &CFillEllipseOldUnit::playSecondForm),
    unitRow<CFloodFillUnit>(kFillFlood, "eventFloodFill", &CFloodFillUnit::playPaint),
    unitRow<CFloodFillUnit>(kFillEraseFlood, "eventFloodFill", &CFloodFillUnit::playErase),
    unitRow<CFillWandUnit>(kFillMagicWand, "eventMagicWand2"),
    unitRow<CFillEllipseUnit>(kFillEllipseAA, "eventFillEllipse", &CFillEllipseUnit::playOnLayer),
    unitRow<CFillPolygonUnit>(kFillPolygon, "eventFillPolygon", &CFillPolygonUnit::playOnLayer),
    unitRow<CFillBoxUnit>(kFillMaskRect, "eventMaskFillRect", &CFillBoxUnit::playMaskRect),
    unitRow<CFillEllipseUnit>(kFillMaskEllipse, "eventMaskFillEllipse", &CFillEllipseUnit::playOnMask),
    unitRow<CFillPolygonUnit>(kFillMaskPolygon, "eventMaskFillPolygon", &CFillPolygonUnit::playOnMask),
    // Only played, and does nothing: no entry point records it or is handed it.
    unitRow<CFillBoxUnit>(kFillNone, "nothing", &CFillBoxUnit::playNone),
    unitRow<CLayerSetCreateUnit>(kLayerSetCreate, "eventLayersetCreate"),
    unitRow<CLayerSetMoveUnit>(kLayerSetInsert, "eventLayersetInsert"),
    unitRow<CLayerSetDeleteUnit>(kLayerSetDelete, "eventLayersetDelete"),
    unitRow<CLayerSetMergeUnit>(kLayerSetMerge, "eventLayersetMerge"),
    unitRow<CLayerSetDuplicateUnit>(kLayerSetDuplicate, "eventLayersetDuplicate"),
    unitRow<CLayerSetFromLayersUnit>(kLayerSetFromLayers, "eventLayersetCreateFromSelectedLayers"),
    unitRow<CLayerMaskCreateUnit>(kMaskCreate, "EventLayerMaskCreate"),
    unitRow<CLayerMaskFromSelectionUnit>(kMaskFromSelection, "EventLayerMaskCreateFromSelection"),
    unitRow<CLayerMaskCreateUnit>(kMaskFromTransparency, "EventLayerMaskCreateFromTransparency"),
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
    unitRow<CSelectSplitLayerUnit>(kSelSplitLayer, "eventSelectSplitLayer"),
    unitRow<CSelectNameUnit>(kSelNameOld, "eventSelectName"),
    unitRow<CSelectStateUnit>(kSelVisible, "eventMaskVisible"),
    unitRow<CSelectStateUnit>(kSelEnable, "eventMaskEnable"),
    unitRow<CSelectNameUnit>(kSelName, "eventSelectName"),
    unitRow<CSelectFigureUnit>(kSelRect, "eventSelectRect"),
    unitRow<CSelectFigureUnit>(kSelEllipse, "eventSelectEllipse"),
    unitRow<CSelectPolygonOldUnit>(kSelPolygonOld, "eventSelectPolygon"),
    unitRow<CSelectFigureUnit>(kSelEllipse2, "eventSelectEllipse"),
    unitRow<CSelectAllUnit>(kSelAll, "eventSelectAll"),
    unitRow<CSelectToLayerAlphaUnit>(kSelFromLayerAlpha, "eventSelectCopyLayerAlphaChannel"),
    unitRow<CSelectFromLayerUnit>(kSelFromLayerset, "eventSelectFromLayerBefore5507"),
    unitRow<CSelectFromLayerUnit>(kSelFromLayer, "eventSelectFromLayer"),
    unitRow<CSelectSplitLayer2Unit>(kSelSplitLayer2, "eventSelectSplitLayer"),
    unitRow<CSelectGrowUnit>(kSelExpand, "eventSelectExpand"),
    unitRow<CSelectGrowUnit>(kSelContract, "eventSelectContract"),
    unitRow<CSelectEllipseUnit>(kSelEllipseAA, "eventSelectEllipse"),
    unitRow<CSelectPolygonUnit>(kSelPolygon, "eventSelectPolygon"),
    unitRow<CSelFreeTransformOldUnit>(kSelFreeTransform, "eventFreeTransform"),
    unitRow<CSelFreeTransformUnit>(kSelFreeTransformEx, "eventFreeTransformEx"),
    unitRow<CSelectFromSetUnit>(kSelFromLayerset2, "eventSelectFromLayerset"),
    unitRow<CSelectFromLayerMaskUnit>(kSelFromLayerMask, "eventSelectFromLayerMask"),
    unitRow<CPasteImageUnit>(kPasteIntoLayerA, "eventLayerPasteA", &CPasteImageUnit::playIntoLayerA),
    unitRow<CPasteImageUnit>(kPasteNewLayerA, "eventPasteNewLayerA", &CPasteImageUnit::playNewLayerA),
    unitRow<CPasteImageUnit>(kPasteOpenA, "eventLayerPasteA", &CPasteImageUnit::playOpenA),
    unitRow<CPasteImageUnit>(kPasteIntoLayer, "eventLayerPaste", &CPasteImageUnit::playIntoLayer),
    unitRow<CPasteImageUnit>(kPasteNewLayer, "eventPasteNewLayer", &CPasteImageUnit::playNewLayer),
    unitRow<CPasteImageUnit>(kPasteOpen, "eventLayerPaste", &CPasteImageUnit::playOpen),
    unitRow<CSeedFillUnit>(kChanSeed, "eventSeedFillOld"),
    unitRow<CSelectWandUnit>(kChanWand, "eventMagicWandOld"),
    unitRow<CSeedFillExUnit>(kChanSeedEx, "eventSeedFillEx"),
    unitRow<CSelectWandExUnit>(kChanWandEx, "eventMagicWandEx"),
    unitRow<CSeedFillUnit>(kChanSeed2, "eventSeedFillOld"),
    unitRow<CSeedFillExUnit>(kChanSeedEx2, "eventSeedFillEx"),
    unitRow<CTextCoverageUnit>(kChanText, "eventDrawTextOld"),
    unitRow<CSelectTextShapeUnit>(kChanTextMask, "eventSelectText"),
    unitRow<CSelectColorRangeUnit>(kChanColorRange, "applyColorRangeSelection"),
    unitRow<CSelectPasteUnit>(kChanPaste, "eventPasteMask"),
    // One entry point per ruler kind records this code; the row names the first of them
    // (eventCreateTwoPointPers, …ThreePointPers, …ParallelRuler, …RadiantRuler, …CircleRuler).
    unitRow<CRulerCreateUnit>(kRulerCreate, "eventCreateOnePointPers"),
    unitRow<CRulerDuplicateUnit>(kRulerDuplicate, "eventRulerDuplicate"),
    unitRow<CRulerRemoveUnit>(kRulerRemove, "eventRulerRemove"),
    unitRow<CRulerMoveUnit>(kRulerMove, "eventRulerMove"),
    unitRow<CRulerActivateUnit>(kRulerActivate, "eventRulerActivate"),
    unitRow<CRulerNameUnit>(kRulerName, "eventRulerChangeName"),
    unitRow<CRulerDensUnit>(kRulerDens, "eventRulerChangeDens"),
    unitRow<CRulerVisibleUnit>(kRulerVisible, "eventRulerVisible"),
    unitRow<CRulerPasteUnit>(kRulerPaste, "eventPasteNewRuler"),
    unitRow<CRulerCreateUnit>(kRulerCreateFast, "eventRulerAddFast"),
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
    unitRow<CFilterLightingUnit>(kFltLightingOld, "eventFilterLightingReplay"),
    unitRow<CFilterFloorUnit>(kFltFloorOld, "eventFilterFloorOld"),
    unitRow<CFilterCustomUnit>(kFltCustom, "eventFilterCustom55"),
    unitRow<CFilterGradientMapUnit>(kFltGradientMap, "eventFilterGradateMap"),
    unitRow<CFilterLightingUnit>(kFltLighting, "eventFilterLightingReplay"),
    unitRow<CFilterFloorUnit>(kFltFloor, "eventFilterFloorOld"),
};

constexpr bool before(const SCommandUnit& a, const SCommandUnit& b) {
  return a.group != b.group ? a.group < b.group : a.code < b.code;
}

static_assert(std::is_sorted(std::begin(kUnits), std::end(kUnits), before) &&
                  std::adjacent_find(std::begin(kUnits), std::end(kUnits),
                                     [](const SCommandUnit& a, const SCommandUnit& b) {
                                       return !before(a, b);
                                     }) == std::end(kUnits),
              "the command table is in packet order, each packet once");

}  // namespace

IUnitPlayer* unitPlayer(TPaper& paper) {
  return dynamic_cast<IUnitPlayer*>(paper.getEventPlayer());
}

std::span<const SCommandUnit> commandUnits() {
  return kUnits;
}

const SCommandUnit* findCommandUnit(uint8_t group, uint8_t code) {
  const SCommandUnit key{group, code, nullptr, 0, nullptr};
  const auto* it = std::lower_bound(std::begin(kUnits), std::end(kUnits), key, before);
  return it != std::end(kUnits) && it->group == group && it->code == code ? it : nullptr;
}

void SDocFacets::takeBackEvent() const {
  if (recorder) recorder->removeLastEvent();
}

SDocFacets::SLogMark SDocFacets::markLog() const {
  return recorder ? SLogMark{recorder->CurLength(), recorder->EventCount()} : SLogMark{};
}

void SDocFacets::rollBackLog(const SLogMark& mark) const {
  if (!recorder) return;
  if (recorder->EventCount() > mark.events) recorder->removeLastEvent();
  if (recorder->CurLength() > mark.length) recorder->dropOpenPackets(mark.length);
}

SActiveEntry SActiveEntry::of(SDocFacets& d) {
  return {d.paper.ActiveLayer(), d.editMode, d.paper.selectedLayerIndexList()};
}

void SActiveEntry::restore(SDocFacets& d, TFlowImage* flow) const {
  d.paper.EventLayerActive(flow, index, TEditMode(editMode));
  d.paper.selectedLayerIndexList() = chosen;
}

}  // namespace zv
