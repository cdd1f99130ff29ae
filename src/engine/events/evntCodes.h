// The 188 statistics codes that played packets are counted and shown by.
// A statistics code is neither a packet code nor an undo record: several packets
// count as one code (events/packetCodes.h says how the three numberings relate),
// and the numbers follow their own order, so ecLayer_Filter_Blur_RadialBlur is 116
// although packet (4, 116) is the opacity of several layers.
#pragma once
#include <array>
#include <cstdint>
#include <string>

namespace zv {

enum TStatCode : uint8_t {
  ecNop,                                     // 0
  ecEvent_Begin,                             // 1
  ecEvent_End,                               // 2
  ecEvent_Undo,                              // 3
  ecImage_Create_New,                        // 4
  ecImage_Create_Open,                       // 5
  ecImage_Property_Size,                     // 6
  ecImage_Property_Size2,                    // 7
  ecImage_Property_Size_Crop,                // 8
  ecImage_Property_Color,                    // 9
  ecImage_Transform_Scale,                   // 10
  ecImage_Transform_Scale2,                  // 11
  ecImage_Transform_Scale3,                  // 12
  ecImage_Transform_Rotate_90,               // 13
  ecImage_Transform_Rotate_180,              // 14
  ecImage_Transform_Rotate_270,              // 15
  ecImage_Transform_Flip_Horizontal,         // 16
  ecImage_Transform_Flip_Vertical,           // 17
  ecImage_Adjustment_Invert,                 // 18
  ecVisibleLayer_Adjustment_Invert,          // 19
  ecVisibleLayer_Transform_Rotate_180,       // 20
  ecVisibleLayer_Transform_Flip_Horizontal,  // 21
  ecVisibleLayer_Transform_Flip_Vertical,    // 22
  ecLayer_Create_New,                        // 23
  ecLayer_Create_Paste,                      // 24
  ecLayer_Create_Duplicate,                  // 25
  ecLayer_Create_Split,                      // 26
  ecLayer_Delete,                            // 27
  ecLayer_Delete_Link,                       // 28
  ecLayer_Merge_Down,                        // 29
  ecLayer_Merge_Link,                        // 30
  ecLayer_Merge_Visible,                     // 31
  ecLayer_Property,                          // 32
  ecLayer_Property_Activate,                 // 33
  ecLayer_Property_Offset,                   // 34
  ecLayer_Property_Crop,                     // 35
  ecLayer_Property_Order,                    // 36
  ecLayer_Property_Visibility,               // 37
  ecLayer_Property_Clipping_On,              // 38
  ecLayer_Property_Clipping_Off,             // 39
  ecLayer_Property_Clipping_GroupRelease,    // 40
  ecLayer_Property_Clipping_Groupbind,       // 41
  ecLayer_Property_Name,                     // 42
  ecLayer_Property_Blend_Mode,               // 43
  ecLayer_Property_Blend_Opacity,            // 44
  ecLayer_Property_Protect_Alpha,            // 45
  ecLayer_Property_Lock,                     // 46
  ecLayer_Property_LinkLevel_Down,           // 47
  ecLayer_Property_LinkLevel_Up,             // 48
  ecLayer_Property_Link,                     // 49
  ecLayer_Property_Unlink,                   // 50
  ecLayer_Property_Draw_Text,                // 51
  ecLayer_Property_Move_Text,                // 52
  ecLayer_Property_Rasterize_Text,           // 53
  ecLayer_Property_Select_Text,              // 54
  ecLayer_Property_Paste_TextLayer,          // 55
  ecLayer_Transform_Scale_Layer,             // 56
  ecLayer_Transform_Scale_Filter,            // 57
  ecLayer_Transform_Rotate_Layer,            // 58
  ecLayer_Transform_Rotate_Filter,           // 59
  ecLayer_Transform_Scale_Layer2,            // 60
  ecLayer_Transform_Scale_Filter2,           // 61
  ecLayer_Transform_Rotate_Layer2,           // 62
  ecLayer_Transform_Rotate_Filter2,          // 63
  ecLayer_Transform_Rotate_90_Layer,         // 64
  ecLayer_Transform_Rotate_180,              // 65
  ecLayer_Transform_Rotate_180_Layer,        // 66
  ecLayer_Transform_Rotate_180_Filter,       // 67
  ecLayer_Transform_Rotate_270_Layer,        // 68
  ecLayer_Transform_Flip_Horizontal,         // 69
  ecLayer_Transform_Flip_Horizontal_Layer,   // 70
  ecLayer_Transform_Flip_Horizontal_Filter,  // 71
  ecLayer_Transform_Flip_Vertical,           // 72
  ecLayer_Transform_Flip_Vertical_Layer,     // 73
  ecLayer_Transform_Flip_Vertical_Filter,    // 74
  ecLayer_Transform_PolarCoordinates,        // 75
  ecLayer_Transform_PolarCoordinates2,       // 76
  ecLayer_Transform_Twist,                   // 77
  ecLayer_Transform_Twirl,                   // 78
  ecLayer_Transform_Wave,                    // 79
  ecLayer_Transform_Floor,                   // 80
  ecLayer_Transform_Floor2,                  // 81
  ecLayer_Transform_Free,                    // 82
  ecLayer_Transform_BothFree,                // 83
  ecLayer_Fill_Color,                        // 84
  ecLayer_Fill_Gradient,                     // 85
  ecLayer_Fill_Seed,                         // 86
  ecLayer_Fill_Flood,                        // 87
  ecLayer_Erase_Cut,                         // 88
  ecLayer_Erase_Clear,                       // 89
  ecLayer_Erase_Seed,                        // 90
  ecLayer_Erase_Flood,                       // 91
  ecLayer_Figure_Rectangle,                  // 92
  ecLayer_Figure_Ellipse,                    // 93
  ecLayer_Figure_Polygon,                    // 94
  ecLayer_Figure_Text,                       // 95
  ecLayer_Draw_Stroke,                       // 96
  ecLayer_Draw_Tiles,                        // 97
  ecLayer_Draw_Clouds,                       // 98
  ecLayer_Draw_CloudsRocks,                  // 99
  ecLayer_Draw_Plasma,                       // 100
  ecLayer_Adjustment_Invert_Layer,           // 101
  ecLayer_Adjustment_Invert_Filter,          // 102
  ecLayer_Adjustment_Levels,                 // 103
  ecLayer_Adjustment_ColorBalance_Gamma,     // 104
  ecLayer_Adjustment_ColorBalance_Color,     // 105
  ecLayer_Adjustment_BrightnessContrast,     // 106
  ecLayer_Adjustment_Solarize,               // 107
  ecLayer_Adjustment_Posterize,              // 108
  ecLayer_Adjustment_HueSaturation,          // 109
  ecLayer_Adjustment_GradientMap,            // 110
  ecLayer_Adjustment_Grayscale,              // 111
  ecLayer_Adjustment_Binarize,               // 112
  ecLayer_Filter_Blur,                       // 113
  ecLayer_Filter_Blur_More,                  // 114
  ecLayer_Filter_Blur_MotionBlur,            // 115
  ecLayer_Filter_Blur_RadialBlur,            // 116
  ecLayer_Filter_Blur_GaussianBlur,          // 117
  ecLayer_Filter_Sharpen,                    // 118
  ecLayer_Filter_Sharpen_More,               // 119
  ecLayer_Filter_Sharpen_Custom,             // 120
  ecLayer_Filter_Custom,                     // 121
  ecLayer_Filter_FindEdges,                  // 122
  ecLayer_Filter_Noise,                      // 123
  ecLayer_Filter_Emboss,                     // 124
  ecLayer_Filter_Diffuse,                    // 125
  ecLayer_Filter_Mosaic,                     // 126
  ecLayer_Filter_Median,                     // 127
  ecLayer_Filter_Lighting,                   // 128
  ecLayer_Filter_ColorHalftone,              // 129
  ecLayer_Filter_Chromatic_Aberration,       // 130
  ecLayer_Alpha_Fill,                        // 131
  ecLayer_Alpha_Invert,                      // 132
  ecLayer_Alpha_ViaSelection,                // 133
  ecLayer_Alpha_ViaDensity,                  // 134
  ecLayerset_Create,                         // 135
  ecLayerset_Duplicate,                      // 136
  ecLayerset_Delete,                         // 137
  ecLayerset_Merge,                          // 138
  ecLayerset_Order,                          // 139
  ecMask_Create_New,                         // 140
  ecMask_Create_ViaLayer,                    // 141
  ecMask_Create_Duplicate,                   // 142
  ecMask_Delete,                             // 143
  ecMask_Merge,                              // 144
  ecMask_Property_Offset,                    // 145
  ecMask_Property_Crop,                      // 146
  ecMask_Property_Order,                     // 147
  ecMask_Property_Name,                      // 148
  ecMask_Property_Activate,                  // 149
  ecMask_Property_Enabled,                   // 150
  ecMask_Fill_All,                           // 151
  ecMask_Fill_None,                          // 152
  ecMask_Fill_Seed,                          // 153
  ecMask_Fill_Flood,                         // 154
  ecMask_Fill_ColorRange,                    // 155
  ecMask_Figure_Rectangle,                   // 156
  ecMask_Figure_Ellipse,                     // 157
  ecMask_Figure_Polygon,                     // 158
  ecMask_Figure_Text,                        // 159
  ecMask_Filter_Inflate,                     // 160
  ecMask_Filter_Deflate,                     // 161
  ecMask_Adjustment_Invert,                  // 162
  ecMask_Transform_Free,                     // 163
  ecMask_Paste_New,                          // 164
  ecRuler_Create_New,                        // 165
  ecRuler_Remove,                            // 166
  ecRuler_Move,                              // 167
  ecRuler_Activate,                          // 168
  ecRuler_Change_Title,                      // 169
  ecRuler_Dens,                              // 170
  ecRuler_Visible,                           // 171
  ecRuler_Paste,                             // 172
  ecRuler_Edit_Pers,                         // 173
  ecRuler_Edit_Pers_Floor,                   // 174
  ecRuler_Rot_Pers,                          // 175
  ecRuler_Option_Pers,                       // 176
  ecRuler_Edit_Parallel,                     // 177
  ecRuler_Opt_Parallel,                      // 178
  ecRuler_Move_Radiant,                      // 179
  ecRuler_Optiton_Radiant,                   // 180
  ecRuler_Move_Circle,                       // 181
  ecRuler_Opt_Circle,                        // 182
  ecRuler_Opt_Circle2,                       // 183
  ecVisibility_Layer_All,                    // 184
  ecVisibility_Layer_Only,                   // 185
  ecVisibility_Layer_Flip,                   // 186
  ecVisibility_Selection_Walkants,           // 187
  ecCount
};
static_assert(ecCount == 188);

using TStatCodeCount = std::array<int32_t, ecCount>;

TStatCode PacketToStatCode(uint8_t group, uint8_t code);
TStatCode PacketInstToStatCode(uint16_t inst);
uint8_t GetStatCodeIcon(TStatCode c);
std::string GetStatCodeName(TStatCode c);
// The code's name as written in a program's source ("ecLayer_Fill_Color").
const char* GetStatCodeIdent(TStatCode c);
// The statistics key of a render run; empty for ecNop.
std::string GetStatCodeKey(TStatCode c);

#pragma pack(push, 1)
struct SEvFilterComplex {
  uint16_t layer, select, allLen, count, eachLen;
  uint32_t resv0, resv1;
  uint32_t data[8];
};
#pragma pack(pop)
static_assert(sizeof(SEvFilterComplex) == 50);

// The 12-byte gradient record of status codes 5 and 40.
void makeGradTypeRecord(uint8_t kind, uint8_t map, uint8_t rep, uint32_t repCnt, uint16_t slotLen,
                        uint8_t out[12]);
SEvFilterComplex initEventPacketHeader(uint16_t layer, uint16_t select, uint16_t itemSize,
                                       uint16_t itemCount);

}  // namespace zv
