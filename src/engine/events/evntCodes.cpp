#include "events/evntCodes.h"

#include <cctype>
#include <cstring>
#include <initializer_list>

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
    case 0:
    case 8:
      return ecImage_Create_New;
    case 1:
      return ecImage_Property_Color;
    case 2:
    case 37:
      return ecImage_Property_Size;
    case 3:
    case 9:
      return ecImage_Transform_Scale;
    case 4:
    case 43:
    case 48:
      return ecImage_Transform_Rotate_90;
    case 5:
    case 44:
    case 49:
      return ecImage_Transform_Rotate_270;
    case 6:
      return ecImage_Property_Size_Crop;
    case 7:
    case 10:
      return ecLayer_Merge_Visible;
    case 12:
    case 38:
    case 39:
      return ecImage_Transform_Scale2;
    case 16:
      return ecVisibleLayer_Transform_Flip_Horizontal;
    case 17:
      return ecVisibleLayer_Transform_Flip_Vertical;
    case 18:
      return ecVisibleLayer_Transform_Rotate_180;
    case 19:
      return ecVisibleLayer_Adjustment_Invert;
    case 24:
      return ecVisibility_Layer_All;
    case 25:
    case 27:
      return ecVisibility_Layer_Only;
    case 26:
      return ecVisibility_Layer_Flip;
    case 32:
    case 40:
    case 45:
      return ecImage_Transform_Flip_Horizontal;
    case 33:
    case 41:
    case 46:
      return ecImage_Transform_Flip_Vertical;
    case 34:
    case 42:
    case 47:
      return ecImage_Transform_Rotate_180;
    case 35:
      return ecImage_Adjustment_Invert;
    case 254:
      return ecEvent_Begin;
    case 255:
      return ecEvent_End;
    default:
      return ecNop;
  }
}

TStatCode layer(uint8_t c) {
  if (in(c, {0, 11, 14, 176, 177})) return ecLayer_Create_New;
  if (in(c, {1, 114})) return ecLayer_Delete;
  if (in(c, {2, 143})) return ecLayer_Erase_Clear;
  if (in(c, {3, 115})) return ecLayer_Create_Duplicate;
  if (in(c, {4, 112, 113})) return ecLayer_Property_Order;
  if (in(c, {5, 10, 85})) return ecLayer_Merge_Down;
  if (in(c, {6, 7, 12, 13, 66, 67, 96, 128, 129, 130})) return ecLayer_Property_Offset;
  if (in(c, {8, 142})) return ecLayer_Property_Crop;
  if (in(c, {32, 132, 133, 144, 145})) return ecLayer_Transform_Flip_Horizontal_Layer;
  if (in(c, {33, 134, 135, 146, 147})) return ecLayer_Transform_Flip_Vertical_Layer;
  if (in(c, {34, 138, 149})) return ecLayer_Transform_Rotate_180_Layer;
  if (in(c, {36, 136, 148})) return ecLayer_Transform_Rotate_90_Layer;
  if (in(c, {37, 140, 150})) return ecLayer_Transform_Rotate_270_Layer;
  if (in(c, {56, 80, 131})) return ecLayer_Transform_Free;
  switch (c) {
    case 9:
      return ecLayer_Erase_Cut;
    case 16:
    case 21:
      return ecLayer_Property_Blend_Mode;
    case 17:
    case 116:
      return ecLayer_Property_Blend_Opacity;
    case 18:
    case 81:
      return ecLayer_Property_Visibility;
    case 19:
    case 26:
      return ecLayer_Property_Name;
    case 20:
    case 117:
      return ecLayer_Property_Protect_Alpha;
    case 24:
      return ecLayer_Alpha_Fill;
    case 25:
      return ecLayer_Alpha_Invert;
    case 35:
      return ecLayer_Adjustment_Invert_Layer;
    case 38:
      return ecLayer_Transform_Rotate_Layer;
    case 39:
      return ecLayer_Transform_Scale_Layer;
    case 40:
      return ecLayer_Transform_Rotate_Layer2;
    case 41:
      return ecLayer_Transform_Scale_Layer2;
    case 48:
      return ecLayer_Transform_Flip_Horizontal;
    case 49:
      return ecLayer_Transform_Flip_Vertical;
    case 50:
      return ecLayer_Transform_Rotate_180;
    case 51:
      return ecLayer_Adjustment_Invert_Filter;
    case 52:
      return ecLayer_Property_Clipping_On;
    case 53:
      return ecLayer_Property_Clipping_Off;
    case 54:
      return ecLayer_Property_Clipping_GroupRelease;
    case 55:
      return ecLayer_Property_Clipping_Groupbind;
    case 57:
      return ecLayer_Transform_BothFree;
    case 64:
      return ecLayer_Property_Link;
    case 65:
      return ecLayer_Property_Unlink;
    case 68:
      return ecLayer_Property_Draw_Text;
    case 69:
      return ecLayer_Property_Move_Text;
    case 70:
      return ecLayer_Property_Rasterize_Text;
    case 71:
      return ecLayer_Property_Select_Text;
    case 72:
      return ecLayer_Property_Paste_TextLayer;
    case 119:
      return ecLayer_Create_Paste;
    case 120:
      return ecLayer_Property_Lock;
    case 160:
      return ecLayer_Property;
    default:
      return ecNop;
  }
}

TStatCode group5(uint8_t c) {
  switch (c) {
    case 0:
      return ecLayer_Property_LinkLevel_Down;
    case 1:
      return ecLayer_Property_LinkLevel_Up;
    case 8:
      return ecLayer_Delete;
    case 9:
    case 10:
      return ecLayer_Property_Offset;
    case 11:
      return ecLayer_Property_Order;
    case 12:
      return ecLayer_Merge_Link;
    case 13:
      return ecLayer_Delete_Link;
    case 16:
      return ecLayer_Property_Visibility;
    default:
      return ecNop;
  }
}

TStatCode fills(uint8_t c) {
  switch (c) {
    case 0:
    case 5:
      return ecLayer_Fill_Color;
    case 1:
      return ecLayer_Figure_Rectangle;
    case 2:
      return ecLayer_Fill_Gradient;
    case 4:
    case 11:
      return ecLayer_Figure_Polygon;
    case 7:
      return ecLayer_Fill_Flood;
    case 8:
      return ecLayer_Erase_Flood;
    case 9:
      return ecMask_Fill_Flood;
    case 3:
    case 6:
    case 10:
      return ecLayer_Figure_Ellipse;
    default:
      return ecNop;
  }
}

TStatCode layerSets(uint8_t c) {
  switch (c) {
    case 1:
    case 16:
      return ecLayerset_Create;
    case 2:
      return ecLayerset_Order;
    case 3:
      return ecLayerset_Delete;
    case 4:
      return ecLayerset_Merge;
    case 5:
      return ecLayerset_Duplicate;
    default:
      return ecNop;
  }
}

TStatCode selections(uint8_t c) {
  switch (c) {
    case 0:
      return ecMask_Create_New;
    case 1:
      return ecMask_Fill_None;
    case 2:
      return ecMask_Delete;
    case 3:
      return ecMask_Adjustment_Invert;
    case 4:
      return ecMask_Create_Duplicate;
    case 5:
      return ecMask_Property_Activate;
    case 6:
      return ecMask_Property_Crop;
    case 7:
      return ecMask_Property_Order;
    case 8:
      return ecMask_Property_Offset;
    case 9:
      return ecMask_Merge;
    case 10:
    case 25:
      return ecMask_Filter_Inflate;
    case 11:
    case 24:
      return ecLayer_Create_Split;
    case 12:
    case 15:
      return ecMask_Property_Name;
    case 13:
      return ecVisibility_Selection_Walkants;
    case 14:
      return ecMask_Property_Enabled;
    case 16:
      return ecMask_Figure_Rectangle;
    case 17:
    case 19:
    case 27:
      return ecMask_Figure_Ellipse;
    case 18:
    case 28:
      return ecMask_Figure_Polygon;
    case 20:
      return ecMask_Fill_All;
    case 21:
      return ecLayer_Alpha_ViaSelection;
    case 23:
      return ecMask_Create_ViaLayer;
    case 26:
      return ecMask_Filter_Deflate;
    case 32:
    case 33:
      return ecMask_Transform_Free;
    default:
      return ecNop;
  }
}

TStatCode channels(uint8_t c) {
  switch (c) {
    case 0:
    case 2:
      return ecLayer_Fill_Seed;
    case 1:
    case 3:
      return ecMask_Fill_Seed;
    case 4:
    case 5:
      return ecLayer_Erase_Seed;
    case 16:
      return ecLayer_Figure_Text;
    case 17:
      return ecMask_Figure_Text;
    case 32:
      return ecMask_Fill_ColorRange;
    case 33:
      return ecMask_Paste_New;
    default:
      return ecNop;
  }
}

TStatCode rulers(uint8_t c) {
  switch (c) {
    case 0:
    case 9:
      return ecRuler_Create_New;
    case 2:
      return ecRuler_Remove;
    case 3:
      return ecRuler_Move;
    case 4:
      return ecRuler_Activate;
    case 5:
      return ecRuler_Change_Title;
    case 6:
      return ecRuler_Dens;
    case 7:
      return ecRuler_Visible;
    case 8:
      return ecRuler_Paste;
    case 16:
      return ecRuler_Edit_Pers;
    case 17:
      return ecRuler_Edit_Pers_Floor;
    case 18:
      return ecRuler_Rot_Pers;
    case 19:
      return ecRuler_Option_Pers;
    case 33:
    case 37:
      return ecRuler_Edit_Parallel;
    case 34:
      return ecRuler_Opt_Parallel;
    case 35:
      return ecRuler_Move_Radiant;
    case 36:
      return ecRuler_Optiton_Radiant;
    case 38:
      return ecRuler_Move_Circle;
    case 39:
      return ecRuler_Opt_Circle;
    case 40:
      return ecRuler_Opt_Circle2;
    default:
      return ecNop;
  }
}

TStatCode filters(uint8_t c) {
  switch (c) {
    case 0:
    case 64:
      return ecLayer_Filter_Blur;
    case 1:
    case 65:
      return ecLayer_Filter_Blur_More;
    case 2:
    case 4:
      return ecLayer_Filter_Blur_MotionBlur;
    case 3:
    case 66:
      return ecLayer_Filter_Blur_RadialBlur;
    case 8:
    case 12:
      return ecLayer_Filter_Sharpen;
    case 9:
    case 13:
      return ecLayer_Filter_Sharpen_More;
    case 10:
    case 14:
      return ecLayer_Filter_Sharpen_Custom;
    case 16:
    case 60:
      return ecLayer_Adjustment_Levels;
    case 17:
      return ecLayer_Adjustment_ColorBalance_Gamma;
    case 18:
    case 62:
      return ecLayer_Adjustment_BrightnessContrast;
    case 19:
    case 61:
    case 113:
      return ecLayer_Adjustment_HueSaturation;
    case 20:
    case 87:
      return ecLayer_Adjustment_Grayscale;
    case 21:
    case 27:
      return ecLayer_Adjustment_Posterize;
    case 22:
    case 25:
      return ecLayer_Filter_Noise;
    case 23:
    case 26:
      return ecLayer_Filter_Mosaic;
    case 24:
      return ecLayer_Adjustment_ColorBalance_Color;
    case 32:
    case 67:
    case 112:
      return ecLayer_Filter_Blur_GaussianBlur;
    case 33:
      return ecLayer_Transform_Twist;
    case 34:
    case 50:
      return ecLayer_Filter_Emboss;
    case 35:
    case 69:
    case 80:
    case 85:
      return ecLayer_Transform_Wave;
    case 36:
    case 73:
      return ecLayer_Draw_Tiles;
    case 37:
    case 38:
    case 72:
      return ecLayer_Draw_CloudsRocks;
    case 39:
    case 74:
      return ecLayer_Filter_Lighting;
    case 40:
      return ecLayer_Transform_Floor;
    case 48:
      return ecLayer_Filter_ColorHalftone;
    case 49:
      return ecLayer_Adjustment_Binarize;
    case 51:
      return ecLayer_Filter_Custom;
    case 52:
    case 63:
      return ecLayer_Alpha_ViaDensity;
    case 53:
      return ecLayer_Filter_FindEdges;
    case 54:
      return ecLayer_Adjustment_GradientMap;
    case 55:
      return ecLayer_Transform_PolarCoordinates;
    case 56:
      return ecLayer_Adjustment_Solarize;
    case 57:
      return ecLayer_Transform_Scale_Filter;
    case 58:
      return ecLayer_Transform_Rotate_Filter;
    case 59:
      return ecLayer_Filter_Diffuse;
    case 68:
      return ecLayer_Transform_Twirl;
    case 70:
      return ecLayer_Draw_Clouds;
    case 71:
      return ecLayer_Draw_Plasma;
    case 81:
      return ecLayer_Adjustment_Invert_Filter;
    case 82:
      return ecLayer_Transform_Flip_Horizontal_Filter;
    case 83:
      return ecLayer_Transform_Flip_Vertical_Filter;
    case 84:
      return ecLayer_Transform_Rotate_180_Filter;
    case 86:
      return ecLayer_Filter_Median;
    case 96:
      return ecLayer_Transform_Scale_Filter2;
    case 97:
      return ecLayer_Transform_Rotate_Filter2;
    case 98:
      return ecLayer_Transform_PolarCoordinates2;
    case 99:
      return ecLayer_Transform_Floor2;
    case 128:
      return ecLayer_Filter_Chromatic_Aberration;
    default:
      return ecNop;
  }
}

}  // namespace

TStatCode PacketToStatCode(uint8_t group, uint8_t code) {
  switch (group) {
    case 2:
      return document(code);
    case 4:
      return layer(code);
    case 5:
      return group5(code);
    case 6:
      return fills(code);
    case 7:
      return layerSets(code);
    case 10:
      return selections(code);
    case 12:
      if (code == 2 || code == 5) return ecImage_Create_Open;
      if (code <= 4) return ecLayer_Create_Paste;
      return ecNop;
    case 13:
      return channels(code);
    case 14:
      return rulers(code);
    case 17:
    case 18:
      return ecLayer_Draw_Stroke;
    case 32:
    case 33:
    case 34:
    case 35:
    case 38:
      return filters(code);
    default:
      return ecNop;  // status, information, stroke begins and unknown groups
  }
}

TStatCode PacketInstToStatCode(uint16_t i) {
  if (i <= 4 || i == 305) return ecLayer_Draw_Stroke;
  switch (i) {
    case 256:
      return ecLayer_Create_New;
    case 257:
      return ecLayer_Delete;
    case 258:
      return ecLayer_Merge_Visible;
    case 259:
      return ecLayer_Create_Duplicate;
    case 260:
      return ecLayer_Property_Order;
    case 261:
      return ecLayer_Merge_Down;
    case 272:
      return ecEvent_Undo;
    case 273:
      return ecLayer_Property_Activate;
    case 274:
    case 277:
      return ecLayer_Property_Visibility;
    case 275:
      return ecLayer_Property_Blend_Opacity;
    case 276:
      return ecLayer_Property_Blend_Mode;
    case 288:
      return ecLayer_Transform_Flip_Vertical_Layer;
    case 289:
      return ecLayer_Transform_Flip_Horizontal_Layer;
    case 290:
      return ecLayer_Transform_Rotate_180_Layer;
    case 291:
      return ecLayer_Adjustment_Invert_Layer;
    case 292:
      return ecLayer_Erase_Clear;
    case 293:
      return ecLayer_Fill_Color;
    case 294:
      return ecLayer_Property_Offset;
    case 295:
    case 296:
      return ecLayer_Figure_Rectangle;
    case 297:
    case 304:
      return ecLayer_Figure_Polygon;
    case 512:
    case 520:
      return ecImage_Create_New;
    case 513:
      return ecImage_Property_Color;
    case 514:
      return ecImage_Property_Size;
    case 515:
      return ecImage_Transform_Scale;
    case 516:
      return ecImage_Transform_Rotate_90;
    case 517:
      return ecImage_Transform_Rotate_270;
    case 528:
      return ecVisibleLayer_Transform_Flip_Vertical;
    case 529:
      return ecVisibleLayer_Transform_Flip_Horizontal;
    case 530:
      return ecVisibleLayer_Transform_Rotate_180;
    case 531:
      return ecVisibleLayer_Adjustment_Invert;
    case 0xFFFF:
      return ecEvent_End;
    default:
      return ecNop;
  }
}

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
