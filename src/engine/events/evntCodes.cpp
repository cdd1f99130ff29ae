#include "events/evntCodes.h"

#include <cctype>
#include <cstring>
#include <initializer_list>

#include "events/packetCodes.h"
#include "filters/FilterTable.h"
#include "platform/Texts.h"

namespace zv {

namespace {

const char* const kIdents[ecCount] = {
    "ecNop",
    "ecEvent_Begin",
    "ecEvent_End",
    "ecEvent_Undo",
    "ecImage_Create_New",
    "ecImage_Create_Open",
    "ecImage_Property_Size",
    "ecImage_Property_Size2",
    "ecImage_Property_Size_Crop",
    "ecImage_Property_Color",
    "ecImage_Transform_Scale",
    "ecImage_Transform_Scale2",
    "ecImage_Transform_Scale3",
    "ecImage_Transform_Rotate_90",
    "ecImage_Transform_Rotate_180",
    "ecImage_Transform_Rotate_270",
    "ecImage_Transform_Flip_Horizontal",
    "ecImage_Transform_Flip_Vertical",
    "ecImage_Adjustment_Invert",
    "ecVisibleLayer_Adjustment_Invert",
    "ecVisibleLayer_Transform_Rotate_180",
    "ecVisibleLayer_Transform_Flip_Horizontal",
    "ecVisibleLayer_Transform_Flip_Vertical",
    "ecLayer_Create_New",
    "ecLayer_Create_Paste",
    "ecLayer_Create_Duplicate",
    "ecLayer_Create_Split",
    "ecLayer_Delete",
    "ecLayer_Delete_Link",
    "ecLayer_Merge_Down",
    "ecLayer_Merge_Link",
    "ecLayer_Merge_Visible",
    "ecLayer_Property",
    "ecLayer_Property_Activate",
    "ecLayer_Property_Offset",
    "ecLayer_Property_Crop",
    "ecLayer_Property_Order",
    "ecLayer_Property_Visibility",
    "ecLayer_Property_Clipping_On",
    "ecLayer_Property_Clipping_Off",
    "ecLayer_Property_Clipping_GroupRelease",
    "ecLayer_Property_Clipping_Groupbind",
    "ecLayer_Property_Name",
    "ecLayer_Property_Blend_Mode",
    "ecLayer_Property_Blend_Opacity",
    "ecLayer_Property_Protect_Alpha",
    "ecLayer_Property_Lock",
    "ecLayer_Property_LinkLevel_Down",
    "ecLayer_Property_LinkLevel_Up",
    "ecLayer_Property_Link",
    "ecLayer_Property_Unlink",
    "ecLayer_Property_Draw_Text",
    "ecLayer_Property_Move_Text",
    "ecLayer_Property_Rasterize_Text",
    "ecLayer_Property_Select_Text",
    "ecLayer_Property_Paste_TextLayer",
    "ecLayer_Transform_Scale_Layer",
    "ecLayer_Transform_Scale_Filter",
    "ecLayer_Transform_Rotate_Layer",
    "ecLayer_Transform_Rotate_Filter",
    "ecLayer_Transform_Scale_Layer2",
    "ecLayer_Transform_Scale_Filter2",
    "ecLayer_Transform_Rotate_Layer2",
    "ecLayer_Transform_Rotate_Filter2",
    "ecLayer_Transform_Rotate_90_Layer",
    "ecLayer_Transform_Rotate_180",
    "ecLayer_Transform_Rotate_180_Layer",
    "ecLayer_Transform_Rotate_180_Filter",
    "ecLayer_Transform_Rotate_270_Layer",
    "ecLayer_Transform_Flip_Horizontal",
    "ecLayer_Transform_Flip_Horizontal_Layer",
    "ecLayer_Transform_Flip_Horizontal_Filter",
    "ecLayer_Transform_Flip_Vertical",
    "ecLayer_Transform_Flip_Vertical_Layer",
    "ecLayer_Transform_Flip_Vertical_Filter",
    "ecLayer_Transform_PolarCoordinates",
    "ecLayer_Transform_PolarCoordinates2",
    "ecLayer_Transform_Twist",
    "ecLayer_Transform_Twirl",
    "ecLayer_Transform_Wave",
    "ecLayer_Transform_Floor",
    "ecLayer_Transform_Floor2",
    "ecLayer_Transform_Free",
    "ecLayer_Transform_BothFree",
    "ecLayer_Fill_Color",
    "ecLayer_Fill_Gradient",
    "ecLayer_Fill_Seed",
    "ecLayer_Fill_Flood",
    "ecLayer_Erase_Cut",
    "ecLayer_Erase_Clear",
    "ecLayer_Erase_Seed",
    "ecLayer_Erase_Flood",
    "ecLayer_Figure_Rectangle",
    "ecLayer_Figure_Ellipse",
    "ecLayer_Figure_Polygon",
    "ecLayer_Figure_Text",
    "ecLayer_Draw_Stroke",
    "ecLayer_Draw_Tiles",
    "ecLayer_Draw_Clouds",
    "ecLayer_Draw_CloudsRocks",
    "ecLayer_Draw_Plasma",
    "ecLayer_Adjustment_Invert_Layer",
    "ecLayer_Adjustment_Invert_Filter",
    "ecLayer_Adjustment_Levels",
    "ecLayer_Adjustment_ColorBalance_Gamma",
    "ecLayer_Adjustment_ColorBalance_Color",
    "ecLayer_Adjustment_BrightnessContrast",
    "ecLayer_Adjustment_Solarize",
    "ecLayer_Adjustment_Posterize",
    "ecLayer_Adjustment_HueSaturation",
    "ecLayer_Adjustment_GradientMap",
    "ecLayer_Adjustment_Grayscale",
    "ecLayer_Adjustment_Binarize",
    "ecLayer_Filter_Blur",
    "ecLayer_Filter_Blur_More",
    "ecLayer_Filter_Blur_MotionBlur",
    "ecLayer_Filter_Blur_RadialBlur",
    "ecLayer_Filter_Blur_GaussianBlur",
    "ecLayer_Filter_Sharpen",
    "ecLayer_Filter_Sharpen_More",
    "ecLayer_Filter_Sharpen_Custom",
    "ecLayer_Filter_Custom",
    "ecLayer_Filter_FindEdges",
    "ecLayer_Filter_Noise",
    "ecLayer_Filter_Emboss",
    "ecLayer_Filter_Diffuse",
    "ecLayer_Filter_Mosaic",
    "ecLayer_Filter_Median",
    "ecLayer_Filter_Lighting",
    "ecLayer_Filter_ColorHalftone",
    "ecLayer_Filter_Chromatic_Aberration",
    "ecLayer_Alpha_Fill",
    "ecLayer_Alpha_Invert",
    "ecLayer_Alpha_ViaSelection",
    "ecLayer_Alpha_ViaDensity",
    "ecLayerset_Create",
    "ecLayerset_Duplicate",
    "ecLayerset_Delete",
    "ecLayerset_Merge",
    "ecLayerset_Order",
    "ecMask_Create_New",
    "ecMask_Create_ViaLayer",
    "ecMask_Create_Duplicate",
    "ecMask_Delete",
    "ecMask_Merge",
    "ecMask_Property_Offset",
    "ecMask_Property_Crop",
    "ecMask_Property_Order",
    "ecMask_Property_Name",
    "ecMask_Property_Activate",
    "ecMask_Property_Enabled",
    "ecMask_Fill_All",
    "ecMask_Fill_None",
    "ecMask_Fill_Seed",
    "ecMask_Fill_Flood",
    "ecMask_Fill_ColorRange",
    "ecMask_Figure_Rectangle",
    "ecMask_Figure_Ellipse",
    "ecMask_Figure_Polygon",
    "ecMask_Figure_Text",
    "ecMask_Filter_Inflate",
    "ecMask_Filter_Deflate",
    "ecMask_Adjustment_Invert",
    "ecMask_Transform_Free",
    "ecMask_Paste_New",
    "ecRuler_Create_New",
    "ecRuler_Remove",
    "ecRuler_Move",
    "ecRuler_Activate",
    "ecRuler_Change_Title",
    "ecRuler_Dens",
    "ecRuler_Visible",
    "ecRuler_Paste",
    "ecRuler_Edit_Pers",
    "ecRuler_Edit_Pers_Floor",
    "ecRuler_Rot_Pers",
    "ecRuler_Option_Pers",
    "ecRuler_Edit_Parallel",
    "ecRuler_Opt_Parallel",
    "ecRuler_Move_Radiant",
    "ecRuler_Optiton_Radiant",
    "ecRuler_Move_Circle",
    "ecRuler_Opt_Circle",
    "ecRuler_Opt_Circle2",
    "ecVisibility_Layer_All",
    "ecVisibility_Layer_Only",
    "ecVisibility_Layer_Flip",
    "ecVisibility_Selection_Walkants",
};

bool in(uint8_t c, std::initializer_list<int> list) {
  for (int v : list)
    if (v == c) return true;
  return false;
}

TStatCode document(uint8_t c) {
  switch (c) {
    case kDocCreate:
    case kDocCreateEx:
      return ecImage_Create_New;
    case kDocColor:
      return ecImage_Property_Color;
    case kDocResizeOld:
    case kDocResize:
      return ecImage_Property_Size;
    case kDocResolutionOld:
    case kDocResolutionHQ:
      return ecImage_Transform_Scale;
    case kDocRotate90:
    case kDocRotate90WithRuler:
    case kDocRotate90All:
      return ecImage_Transform_Rotate_90;
    case kDocRotate270:
    case kDocRotate270WithRuler:
    case kDocRotate270All:
      return ecImage_Transform_Rotate_270;
    case kDocCrop:
      return ecImage_Property_Size_Crop;
    case kDocBindAll:
    case kDocBindAllEx:
      return ecLayer_Merge_Visible;
    case kDocResolutionHQ2:
    case kDocResolutionHQ3:
    case kDocResolutionHQ3b:
      return ecImage_Transform_Scale2;
    case kDocVisFlipH:
      return ecVisibleLayer_Transform_Flip_Horizontal;
    case kDocVisFlipV:
      return ecVisibleLayer_Transform_Flip_Vertical;
    case kDocVisRotate180:
      return ecVisibleLayer_Transform_Rotate_180;
    case kDocVisInvert:
      return ecVisibleLayer_Adjustment_Invert;
    case kDocLayerVisAll:
      return ecVisibility_Layer_All;
    case kDocLayerVisOnly:
    case kDocLayerVisOnlyEx:
      return ecVisibility_Layer_Only;
    case kDocLayerVisFlip:
      return ecVisibility_Layer_Flip;
    case kDocAllFlipH:
    case kDocAllFlipHWithRuler:
    case kDocFlipHAll:
      return ecImage_Transform_Flip_Horizontal;
    case kDocAllFlipV:
    case kDocAllFlipVWithRuler:
    case kDocFlipVAll:
      return ecImage_Transform_Flip_Vertical;
    case kDocAllRotate180:
    case kDocAllRotate180WithRuler:
    case kDocRotate180All:
      return ecImage_Transform_Rotate_180;
    case kDocAllInvert:
      return ecImage_Adjustment_Invert;
    case kDocBegin:
      return ecEvent_Begin;
    case kDocEnd:
      return ecEvent_End;
    default:
      return ecNop;
  }
}

TStatCode layer(uint8_t c) {
  if (in(c, {kLayerNew, kLayerNewEx, kLayerNewExW, kLayerNewFast, kLayerNewFastEx}))
    return ecLayer_Create_New;
  if (in(c, {kLayerDelete, kLayersDelete})) return ecLayer_Delete;
  if (in(c, {kLayerClear, kLayerDeleteWithMask})) return ecLayer_Erase_Clear;
  if (in(c, {kLayerDuplicate, kLayersDuplicate})) return ecLayer_Create_Duplicate;
  if (in(c, {kLayerInsert, kLayersInsert, kLayersDrop})) return ecLayer_Property_Order;
  if (in(c, {kLayerMergeDown, kLayerBindBelow, kLayerBindBelowEx})) return ecLayer_Merge_Down;
  if (in(c,
         {kLayerMove, kLayerMoveEx, kLayerSelectMove, kLayerSelectMoveEx, kLayerLinkMove,
          kLayerLinkSelectMove, kLayerMoveSelectArea, kLayersMove, kLayersMoveMask, kLayersMoveSelectedArea}))
    return ecLayer_Property_Offset;
  if (in(c, {kLayerCutOutside, kLayerCutOutsideEx})) return ecLayer_Property_Crop;
  if (in(c, {kLayerFlipH, kLayersFlipHBefore5512, kLayersSelFlipHBefore5512, kLayersFlipH, kLayersSelFlipH}))
    return ecLayer_Transform_Flip_Horizontal_Layer;
  if (in(c, {kLayerFlipV, kLayersFlipVBefore5512, kLayersSelFlipVBefore5512, kLayersFlipV, kLayersSelFlipV}))
    return ecLayer_Transform_Flip_Vertical_Layer;
  if (in(c, {kLayerRotate180, kLayersRotate180Before5512, kLayersRotate180}))
    return ecLayer_Transform_Rotate_180_Layer;
  if (in(c, {kLayerRotate90, kLayersRotate90Before5512, kLayersRotate90}))
    return ecLayer_Transform_Rotate_90_Layer;
  if (in(c, {kLayerRotate270, kLayersRotate270Before5512, kLayersRotate270}))
    return ecLayer_Transform_Rotate_270_Layer;
  if (in(c, {kLayerFreeTransform, kLayerFreeTransformEx, kLayersFreeTransform}))
    return ecLayer_Transform_Free;
  switch (c) {
    case kLayerCut:
      return ecLayer_Erase_Cut;
    case kLayerBlendMode:
    case kLayerDither:
      return ecLayer_Property_Blend_Mode;
    case kLayerOpacity:
    case kLayersOpacity:
      return ecLayer_Property_Blend_Opacity;
    case kLayerVisible:
    case kLayersVisible:
      return ecLayer_Property_Visibility;
    case kLayerNameOld:
    case kLayerName:
      return ecLayer_Property_Name;
    case kLayerProtectAlpha:
    case kLayersProtectAlpha:
      return ecLayer_Property_Protect_Alpha;
    case kLayerAlphaFill:
      return ecLayer_Alpha_Fill;
    case kLayerAlphaInvert:
      return ecLayer_Alpha_Invert;
    case kLayerInvert:
      return ecLayer_Adjustment_Invert_Layer;
    case kLayerRotate:
      return ecLayer_Transform_Rotate_Layer;
    case kLayerScale:
      return ecLayer_Transform_Scale_Layer;
    case kLayerRotate2:
      return ecLayer_Transform_Rotate_Layer2;
    case kLayerScale2:
      return ecLayer_Transform_Scale_Layer2;
    case kLayerSelFlipH:
      return ecLayer_Transform_Flip_Horizontal;
    case kLayerSelFlipV:
      return ecLayer_Transform_Flip_Vertical;
    case kLayerSelRotate180:
      return ecLayer_Transform_Rotate_180;
    case kLayerSelInvert:
      return ecLayer_Adjustment_Invert_Filter;
    case kLayerClippingOn:
      return ecLayer_Property_Clipping_On;
    case kLayerClippingOff:
      return ecLayer_Property_Clipping_Off;
    case kLayerClippingRelease:
      return ecLayer_Property_Clipping_GroupRelease;
    case kLayerClippingBind:
      return ecLayer_Property_Clipping_Groupbind;
    case kLayerBothFreeTransform:
      return ecLayer_Transform_BothFree;
    case kLayerLink:
      return ecLayer_Property_Link;
    case kLayerUnlink:
      return ecLayer_Property_Unlink;
    case kLayerDrawText:
      return ecLayer_Property_Draw_Text;
    case kLayerMoveText:
      return ecLayer_Property_Move_Text;
    case kLayerRasterizeText:
      return ecLayer_Property_Rasterize_Text;
    case kLayerDrawTextMask:
      return ecLayer_Property_Select_Text;
    case kLayerPasteText:
      return ecLayer_Property_Paste_TextLayer;
    case kLayersPaste:
      return ecLayer_Create_Paste;
    case kLayersLock:
      return ecLayer_Property_Lock;
    case kLayerProperties:
      return ecLayer_Property;
    default:
      return ecNop;
  }
}

TStatCode group5(uint8_t c) {
  switch (c) {
    case kLayerGroupIn:
      return ecLayer_Property_LinkLevel_Down;
    case kLayerGroupOut:
      return ecLayer_Property_LinkLevel_Up;
    case kLayerGroupDelete:
      return ecLayer_Delete;
    case kLayerGroupMove:
    case kLayerGroupSelectMove:
      return ecLayer_Property_Offset;
    case kLayerGroupInsert:
      return ecLayer_Property_Order;
    case kLayerGroupBind:
      return ecLayer_Merge_Link;
    case kLayerGroupDelLayers:
      return ecLayer_Delete_Link;
    case kLayerGroupVisible:
      return ecLayer_Property_Visibility;
    default:
      return ecNop;
  }
}

TStatCode fills(uint8_t c) {
  switch (c) {
    case kFillAll:
    case kFillDeleteWithMask:
      return ecLayer_Fill_Color;
    case kFillRect:
      return ecLayer_Figure_Rectangle;
    case kFillGradient:
      return ecLayer_Fill_Gradient;
    case kFillPolygonOld:
    case kFillPolygon:
      return ecLayer_Figure_Polygon;
    case kFillFlood:
      return ecLayer_Fill_Flood;
    case kFillEraseFlood:
      return ecLayer_Erase_Flood;
    case kFillMagicWand:
      return ecMask_Fill_Flood;
    case kFillEllipse:
    case kFillEllipse2:
    case kFillEllipseAA:
      return ecLayer_Figure_Ellipse;
    default:
      return ecNop;
  }
}

TStatCode layerSets(uint8_t c) {
  switch (c) {
    case kLayerSetCreate:
    case kLayerSetFromLayers:
      return ecLayerset_Create;
    case kLayerSetInsert:
      return ecLayerset_Order;
    case kLayerSetDelete:
      return ecLayerset_Delete;
    case kLayerSetMerge:
      return ecLayerset_Merge;
    case kLayerSetDuplicate:
      return ecLayerset_Duplicate;
    default:
      return ecNop;
  }
}

TStatCode selections(uint8_t c) {
  switch (c) {
    case kSelInsert:
      return ecMask_Create_New;
    case kSelDelete:
      return ecMask_Fill_None;
    case kSelRemove:
      return ecMask_Delete;
    case kSelInvert:
      return ecMask_Adjustment_Invert;
    case kSelDuplicate:
      return ecMask_Create_Duplicate;
    case kSelActivate:
      return ecMask_Property_Activate;
    case kSelCutOutside:
      return ecMask_Property_Crop;
    case kSelMove:
      return ecMask_Property_Order;
    case kSelMoveActive:
      return ecMask_Property_Offset;
    case kSelBind:
      return ecMask_Merge;
    case kSelInflate:
    case kSelExpand:
      return ecMask_Filter_Inflate;
    case kSelSplitLayer:
    case kSelSplitLayer2:
      return ecLayer_Create_Split;
    case kSelNameOld:
    case kSelName:
      return ecMask_Property_Name;
    case kSelVisible:
      return ecVisibility_Selection_Walkants;
    case kSelEnable:
      return ecMask_Property_Enabled;
    case kSelRect:
      return ecMask_Figure_Rectangle;
    case kSelEllipse:
    case kSelEllipse2:
    case kSelEllipseAA:
      return ecMask_Figure_Ellipse;
    case kSelPolygonOld:
    case kSelPolygon:
      return ecMask_Figure_Polygon;
    case kSelAll:
      return ecMask_Fill_All;
    case kSelFromLayerAlpha:
      return ecLayer_Alpha_ViaSelection;
    case kSelFromLayer:
      return ecMask_Create_ViaLayer;
    case kSelContract:
      return ecMask_Filter_Deflate;
    case kSelFreeTransform:
    case kSelFreeTransformEx:
      return ecMask_Transform_Free;
    default:
      return ecNop;
  }
}

TStatCode channels(uint8_t c) {
  switch (c) {
    case kChanSeed:
    case kChanSeedEx:
      return ecLayer_Fill_Seed;
    case kChanWand:
    case kChanWandEx:
      return ecMask_Fill_Seed;
    case kChanSeed2:
    case kChanSeedEx2:
      return ecLayer_Erase_Seed;
    case kChanText:
      return ecLayer_Figure_Text;
    case kChanTextMask:
      return ecMask_Figure_Text;
    case kChanColorRange:
      return ecMask_Fill_ColorRange;
    case kChanPaste:
      return ecMask_Paste_New;
    default:
      return ecNop;
  }
}

TStatCode rulers(uint8_t c) {
  switch (c) {
    case kRulerCreate:
    case kRulerCreateFast:
      return ecRuler_Create_New;
    case kRulerRemove:
      return ecRuler_Remove;
    case kRulerMove:
      return ecRuler_Move;
    case kRulerActivate:
      return ecRuler_Activate;
    case kRulerName:
      return ecRuler_Change_Title;
    case kRulerDens:
      return ecRuler_Dens;
    case kRulerVisible:
      return ecRuler_Visible;
    case kRulerPaste:
      return ecRuler_Paste;
    case kRulerPersMove:
      return ecRuler_Edit_Pers;
    case kRulerPersFloor:
      return ecRuler_Edit_Pers_Floor;
    case kRulerPersRotate:
      return ecRuler_Rot_Pers;
    case kRulerPersOption:
      return ecRuler_Option_Pers;
    case kRulerParallelEdit:
    case kRulerParallelSnap:
      return ecRuler_Edit_Parallel;
    case kRulerParallelOption:
      return ecRuler_Opt_Parallel;
    case kRulerRadiantMove:
      return ecRuler_Move_Radiant;
    case kRulerRadiantOption:
      return ecRuler_Optiton_Radiant;
    case kRulerCircleMove:
      return ecRuler_Move_Circle;
    case kRulerCircleEdit:
      return ecRuler_Opt_Circle;
    case kRulerCircleOption:
      return ecRuler_Opt_Circle2;
    default:
      return ecNop;
  }
}

// The filters of the table carry their own statistics code; the older floor, whose
// record the player alone reads, has no row.
TStatCode filters(uint8_t c) {
  if (const SFilterInfo* f = findFilterByCode(c)) return f->stat;
  return c == kFltFloorOld ? ecLayer_Transform_Floor : ecNop;
}

}  // namespace

TStatCode PacketToStatCode(uint8_t group, uint8_t code) {
  switch (group) {
    case kGroupDocument:
      return document(code);
    case kGroupLayer:
      return layer(code);
    case kGroupLayerGroup:
      return group5(code);
    case kGroupFill:
      return fills(code);
    case kGroupLayerSet:
      return layerSets(code);
    case kGroupSelect:
      return selections(code);
    case kGroupPaste:
      if (code == kPasteOpenA || code == kPasteOpen) return ecImage_Create_Open;
      if (code <= kPasteNewLayer) return ecLayer_Create_Paste;
      return ecNop;
    case kGroupChannel:
      return channels(code);
    case kGroupRuler:
      return rulers(code);
    case kGroupPoints:
    case kGroupLastPoints:
      return ecLayer_Draw_Stroke;
    case kGroupFilter0:
    case kGroupFilter2:
    case kGroupFilter4:
    case kGroupFilter6:
    case kGroupFilterBlock:
      return filters(code);
    default:
      return ecNop;  // status, information, stroke begins and unknown groups
  }
}

// PacketInstToStatCode reads the instruction table (events/wpeInstructions.cpp).

uint8_t GetStatCodeIcon(TStatCode c) {
  switch (c) {
    case ecLayer_Erase_Seed:
    case ecLayer_Erase_Flood:
      return 4;
    case ecLayer_Draw_Stroke:
      return 22;
    case ecLayer_Figure_Rectangle:
      return 29;
    case ecLayer_Figure_Ellipse:
      return 30;
    case ecLayer_Figure_Polygon:
      return 31;
    case ecLayer_Fill_Seed:
    case ecLayer_Fill_Flood:
      return 33;
    case ecLayer_Fill_Gradient:
      return 34;
    case ecMask_Figure_Rectangle:
      return 35;
    case ecMask_Figure_Ellipse:
      return 36;
    case ecMask_Figure_Polygon:
      return 37;
    case ecMask_Fill_Seed:
    case ecMask_Fill_Flood:
      return 39;
    case ecLayer_Property_Offset:
      return 40;
    case ecLayer_Figure_Text:
      return 42;
    case ecMask_Figure_Text:
      return 43;
    case ecLayer_Property_Lock:
      return 49;
    case ecImage_Create_New:
    case ecImage_Create_Open:
    case ecLayer_Create_New:
    case ecLayer_Create_Paste:
    case ecLayer_Create_Duplicate:
    case ecLayer_Create_Split:
    case ecLayerset_Create:
    case ecMask_Create_New:
    case ecMask_Create_ViaLayer:
    case ecMask_Create_Duplicate:
    case ecRuler_Create_New:
      return 50;
    case ecLayer_Delete:
    case ecLayer_Delete_Link:
    case ecMask_Delete:
    case ecRuler_Remove:
      return 51;
    case ecLayer_Property_LinkLevel_Down:
      return 84;
    case ecLayer_Property_LinkLevel_Up:
      return 104;
    default:
      break;
  }
  if (c >= ecRuler_Move && c <= ecRuler_Opt_Circle2) return 97;
  return 92;
}

const char* GetStatCodeIdent(TStatCode c) {
  return c < ecCount ? kIdents[c] : "";
}

std::string GetStatCodeName(TStatCode c) {
  // The telling names; codes that share a name take it from the first of their group.
  switch (c) {
    case ecNop:
    case ecImage_Property_Size2:
    case ecLayer_Transform_Scale_Layer2:
      return "";
    case ecEvent_Begin:
      return shownText("Start recording");
    case ecEvent_End:
      return shownText("End recording");
    case ecEvent_Undo:
      return shownText("Undo");
    case ecImage_Create_New:
      return shownText("New");
    case ecImage_Create_Open:
      return shownText("Open");
    case ecImage_Property_Size:
      return shownText("Canvas size");
    case ecImage_Property_Size_Crop:
      return shownText("Crop image");
    case ecVisibility_Layer_All:
      return shownText("Show all layers");
    default:
      break;
  }
  static const std::initializer_list<std::initializer_list<int>> shared = {
      {10, 11, 12},     {29, 30},
      {33, 149},        {39, 40},
      {50, 51},         {55, 56},
      {61, 62, 63, 64}, {65, 67},
      {69, 71},         {72, 74},
      {76, 77, 78},     {80, 81},
      {83, 84, 86, 87}, {90, 91},
      {102, 103},       {139, 140},
      {152, 153, 154},  {159, 160},
      {164, 165},       {172, 173, 174, 175, 176, 177, 178, 179, 180, 181, 182, 183}};
  int first = c;
  for (const auto& g : shared)
    for (int v : g)
      if (v == c) first = *g.begin();
  // Names other than the telling ones are the code's own words.
  std::string s = kIdents[first] + 2;
  for (char& ch : s)
    if (ch == '_') ch = ' ';
  return s;
}

std::string GetStatCodeKey(TStatCode c) {
  if (c == ecNop || c >= ecCount) return "";
  switch (c) {
    case ecImage_Property_Size2:
      return "image.property.size";
    case ecImage_Transform_Scale2:
    case ecImage_Transform_Scale3:
      return "image.transform.scale";
    case ecLayer_Property_Clipping_GroupRelease:
      return "layer.property.clipping.group.release";
    case ecLayer_Property_Clipping_Groupbind:
      return "layer.property.clipping.group.bind";
    case ecLayer_Property_Link:
      return "layer.property.draw.text";
    case ecLayer_Property_Unlink:
      return "layer.property.move.text";
    case ecLayer_Property_Draw_Text:
      return "layer.property.rasterize.text";
    case ecLayer_Property_Move_Text:
      return "layer.property.select.text";
    case ecLayer_Property_Rasterize_Text:
      return "layer.property.paste.textlayer";
    case ecLayer_Property_Select_Text:
      return "layer.property.link";
    case ecLayer_Property_Paste_TextLayer:
      return "layer.property.unlink";
    case ecLayer_Transform_Scale_Layer2:
      return "layer.transform.scale.layer";
    case ecLayer_Transform_Scale_Filter2:
      return "layer.transform.scale.filter";
    case ecLayer_Transform_Rotate_Layer2:
      return "layer.transform.rotate.layer";
    case ecLayer_Transform_Rotate_Filter2:
      return "layer.transform.rotate.filter";
    case ecLayer_Transform_PolarCoordinates2:
      return "layer.transform.polarcoordinates";
    case ecLayer_Transform_Floor2:
      return "layer.transform.floor";
    case ecLayer_Filter_Chromatic_Aberration:
      return "layer.filter.chromaticaberration";
    case ecLayerset_Create:
      return "layerset.create.new";
    case ecLayerset_Duplicate:
      return "layerset.create.duplicate";
    case ecLayerset_Order:
      return "layerset.property.order";
    case ecMask_Transform_Free:
      return "mask.transform";
    case ecRuler_Remove:
      return "ruler.delete";
    case ecRuler_Change_Title:
      return "ruler.change.name";
    case ecRuler_Optiton_Radiant:
      return "ruler,option.radiant";
    case ecRuler_Move_Circle:
      return "ruler,move.circle";
    case ecRuler_Opt_Circle:
      return "ruler,opt.circle";
    case ecRuler_Opt_Circle2:
      return "ruler,opt.circle2";
    default:
      break;
  }
  std::string s = kIdents[c] + 2;
  for (char& ch : s) ch = ch == '_' ? '.' : static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return s;
}

void makeGradTypeRecord(uint8_t kind, uint8_t map, uint8_t rep, uint32_t repCnt, uint16_t slotLen,
                        uint8_t out[12]) {
  std::memset(out, 0, 12);
  out[0] = kind;
  out[1] = map;
  out[2] = rep;
  out[4] = static_cast<uint8_t>(repCnt);
  out[5] = static_cast<uint8_t>(repCnt >> 8);
  out[6] = static_cast<uint8_t>(slotLen);
  out[7] = static_cast<uint8_t>(slotLen >> 8);
}

SEvFilterComplex initEventPacketHeader(uint16_t layer, uint16_t select, uint16_t itemSize,
                                       uint16_t itemCount) {
  SEvFilterComplex h;
  std::memset(&h, 0, sizeof h);
  h.layer = layer;
  h.select = select;
  h.allLen = static_cast<uint16_t>(itemSize * itemCount);
  h.count = itemCount;
  h.eachLen = itemSize;
  return h;
}

}  // namespace zv
