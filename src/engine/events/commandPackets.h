// Every command packet, declared once: its group and code, the layout of its fixed part
// and the length fields of that layout that count what follows it, and the statistics
// code playback counts it as. The length rule book (evnt.cpp) is built from these rows at
// compile time and the statistics read them; the command table's units decode the same
// layouts (a test holds each unit's layout to its row).
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <span>
#include <type_traits>

#include "events/evnt.h"
#include "events/packetCodes.h"
#include "events/packetLayouts.h"
#include "filters/StatCodes.h"

namespace zv {

// Builds, at compile time, a table that tells how long a command record is and which statistics
// code it counts as. A row starts in packet(), which takes the fixed size from the layout type and
// up to two length terms made by W or D, and fieldAt guards the offsets those terms carry. The
// finished rows sit in one constant array sorted by group and code, and packetBefore defines that
// order. The static_assert holds the array to it, because a lookup that halves the table depends
// on it. The two functions declared at the end give other code its access to the rows.
struct SCommandPacket {
  // First half of the key, and the more significant one in the sort: rows of a lower group come
  // before rows of a higher one, whatever their codes are. The value that counts is the number
  // behind the kGroup constant, not the position of the group's heading in the table.
  uint8_t group;
  // Second half of the key. It identifies a packet only together with group, since the ordering
  // check compares codes only between rows of the same group, so two groups may use the same code
  // number for different commands.
  uint8_t code;
  // The length terms belong to the row, not to the layout, because one layout serves packets of
  // different shape. SEvIndexPair shows it: the kLayerDelete row has no term, the kLayerName row
  // counts value in single bytes, and the kFillPolygonOld row counts the same field in whole
  // SEvPointF points. When a packet reuses a layout, decide its terms from what follows that
  // packet, not from another row with the same layout.
  SPacketRule rule;  // base: the layout's size
  // Several rows may share one code, so a statistics code cannot be turned back into a packet:
  // kDocCreate and kDocCreateEx both count as ecImage_Create_New. A row with ecNop is still
  // needed, since it carries the length rule of its packet. That makes it different from a packet
  // without a row, for which findCommandPacket gives null.
  TStatCode stat;    // ecNop: the statistics have no code for it
};

namespace packet_rows {

// A length field's place in its record; one past the byte a term can name stops the
// build (the throw cannot be evaluated in a constant expression).
constexpr uint8_t fieldAt(size_t off) {
  // The offset arrives as size_t, the type offsetof yields, so that it can be tested before it is
  // narrowed. Offset 255 passes and 256 stops the build. Only the start of the field is tested,
  // not its last byte. The build stops because the table is constexpr and its initializer must be
  // evaluated by the compiler; a call made at run time would throw the string instead.
  if (off > 0xFF) throw "length field beyond the first 256 bytes";
  // The cast loses nothing here, as the line above has let through only 0 to 255. Without that
  // test an offset of 260 would turn into 4 and the term would quietly name a different field near
  // the start of the record.
  return static_cast<uint8_t>(off);
}
// Terms of 16- and 32-bit length fields, at off, counting mult bytes each.
constexpr SPacketLengthTerm W(size_t off, uint8_t mult = 1) {
  // The 2 is the width of the field in bytes, and it has to agree with the type of the field at
  // off. The compiler does not compare them, because offsetof passes on only the place and not the
  // type. If a layout's count grows from 16 to 32 bits, its rows must change from W to D by hand.
  // As an example of mult, a list of 16-bit layer indices uses sizeof(uint16_t), so a count of 3
  // stands for 3 * 2 = 6 bytes after the fixed part.
  return {fieldAt(off), 2, mult};
}
// Used for fields that may exceed what 16 bits can hold, such as the restLen of a pasted image or
// the paddedLen of a channel. The rows below that use it leave mult at 1, so there the field is a
// plain byte count: a restLen of 70000 stands for 70000 bytes, more than the 65535 a 16-bit field
// could express. For a field that counts elements, pass the element size, as the W rows do.
constexpr SPacketLengthTerm D(size_t off, uint8_t mult = 1) {
  // Both helpers take mult as a uint8_t, so an element size must not exceed 255. The conversion
  // happens when the helper is called, and unlike the offset it has no test of its own: a size of
  // 256 would arrive as 0 and the term would count nothing. Keep this in mind when a row passes
  // the sizeof of a larger element.
  return {fieldAt(off), 4, mult};
}
// Stands for an unused term, so that a rule can have the same two slots whether its packet has no
// length field, one or two. It is the default for both term parameters of packet(), which is why a
// row for a fixed-size packet ends with its statistics code.
constexpr SPacketLengthTerm None() {
  // The zero width is what sets this apart from a real term, since W and D give 2 or 4. A zero
  // offset alone could not do it, because a length field may well be the first field of its
  // layout. With mult at 0 as well, the product of field and multiplier is 0 whatever bytes stand
  // there.
  return {0, 0, 0};
}

// A packet whose code says it all has no layout (void).
template <class Layout>
constexpr SCommandPacket packet(uint8_t group, uint8_t code, TStatCode stat, SPacketLengthTerm a = None(),
                                SPacketLengthTerm b = None()) {
  // Stays 0 for a void layout. Such a row, for instance kDocRotate90 or kDocBegin, gets a base of
  // 0 and no terms, so its rule asks for no bytes beyond the codes that name the packet.
  uint16_t size = 0;
  // The if constexpr is required, not a matter of speed: standard C++ has no sizeof(void), and an
  // ordinary if would still compile that branch for the void rows. Since the size comes from the
  // type, adding a field to a layout changes the base of every row that uses it, along with the
  // offsets of the fields behind it, with no edit to the table. The size includes any padding the
  // compiler puts into the struct, so the layout must match the record byte for byte. The cast
  // keeps 16 bits, so a layout has to stay under 65536 bytes.
  if constexpr (!std::is_void_v<Layout>) size = uint16_t(sizeof(Layout));
  // The braces follow the member order of SCommandPacket, where the rule comes before the
  // statistics code, although the parameters take them the other way round so that the terms can
  // be left out. Two terms add up. For kLayerSetFromLayers, a captionLen of 5 and a layerCount of
  // 3 give 5 * 1 + 3 * 2 = 11 bytes behind the fixed part. The terms may differ in width, as in
  // kChanPaste, where a 16-bit titleLen of 5 and a 32-bit paddedLen of 1000 give 1005 bytes.
  return {group, code, {size, {a, b}}, stat};
}

// In packet order (group, then code), so a lookup can halve the table.
inline constexpr SCommandPacket kCommandPackets[] = {
    // kGroupDocument: document commands.
    packet<SEvDocCreateSizes>(kGroupDocument, kDocCreate, ecImage_Create_New),
    packet<SEvDocColor>(kGroupDocument, kDocColor, ecImage_Property_Color),
    packet<SEvDocResize>(kGroupDocument, kDocResizeOld, ecImage_Property_Size),
    packet<SEvDocResolution>(kGroupDocument, kDocResolutionOld, ecImage_Transform_Scale),
    packet<void>(kGroupDocument, kDocRotate90, ecImage_Transform_Rotate_90),
    packet<void>(kGroupDocument, kDocRotate270, ecImage_Transform_Rotate_270),
    packet<SEvDocCrop>(kGroupDocument, kDocCrop, ecImage_Property_Size_Crop),
    packet<void>(kGroupDocument, kDocBindAll, ecLayer_Merge_Visible),
    packet<SEvDocCreate>(kGroupDocument, kDocCreateEx, ecImage_Create_New),
    packet<SEvDocResolution>(kGroupDocument, kDocResolutionHQ, ecImage_Transform_Scale),
    packet<SEvDocData>(kGroupDocument, kDocBindAllEx, ecLayer_Merge_Visible),
    packet<SEvDocCropEx>(kGroupDocument, kDocCropOld, ecNop),
    packet<SEvDocResolution>(kGroupDocument, kDocResolutionHQ2, ecImage_Transform_Scale2),
    packet<SEvDocData>(kGroupDocument, kDocMergeVisible, ecNop),
    packet<void>(kGroupDocument, kDocVisFlipH, ecVisibleLayer_Transform_Flip_Horizontal),
    packet<void>(kGroupDocument, kDocVisFlipV, ecVisibleLayer_Transform_Flip_Vertical),
    packet<void>(kGroupDocument, kDocVisRotate180, ecVisibleLayer_Transform_Rotate_180),
    packet<void>(kGroupDocument, kDocVisInvert, ecVisibleLayer_Adjustment_Invert),
    packet<SEvIndexPair>(kGroupDocument, kDocLayerVisAll, ecVisibility_Layer_All),
    packet<SEvIndexPair>(kGroupDocument, kDocLayerVisOnly, ecVisibility_Layer_Only),
    packet<SEvIndexPair>(kGroupDocument, kDocLayerVisFlip, ecVisibility_Layer_Flip),
    packet<SEvIndexPair>(kGroupDocument, kDocLayerVisOnlyEx, ecVisibility_Layer_Only),
    packet<void>(kGroupDocument, kDocAllFlipH, ecImage_Transform_Flip_Horizontal),
    packet<void>(kGroupDocument, kDocAllFlipV, ecImage_Transform_Flip_Vertical),
    packet<void>(kGroupDocument, kDocAllRotate180, ecImage_Transform_Rotate_180),
    packet<void>(kGroupDocument, kDocAllInvert, ecImage_Adjustment_Invert),
    packet<SEvDocCropEx>(kGroupDocument, kDocCropEx, ecNop),
    packet<SEvDocResize>(kGroupDocument, kDocResize, ecImage_Property_Size),
    packet<SEvDocResolution>(kGroupDocument, kDocResolutionHQ3, ecImage_Transform_Scale2),
    packet<SEvDocResolution>(kGroupDocument, kDocResolutionHQ3b, ecImage_Transform_Scale2),
    packet<void>(kGroupDocument, kDocAllFlipHWithRuler, ecImage_Transform_Flip_Horizontal),
    packet<void>(kGroupDocument, kDocAllFlipVWithRuler, ecImage_Transform_Flip_Vertical),
    packet<void>(kGroupDocument, kDocAllRotate180WithRuler, ecImage_Transform_Rotate_180),
    packet<void>(kGroupDocument, kDocRotate90WithRuler, ecImage_Transform_Rotate_90),
    packet<void>(kGroupDocument, kDocRotate270WithRuler, ecImage_Transform_Rotate_270),
    packet<void>(kGroupDocument, kDocFlipHAll, ecImage_Transform_Flip_Horizontal),
    packet<void>(kGroupDocument, kDocFlipVAll, ecImage_Transform_Flip_Vertical),
    packet<void>(kGroupDocument, kDocRotate180All, ecImage_Transform_Rotate_180),
    packet<void>(kGroupDocument, kDocRotate90All, ecImage_Transform_Rotate_90),
    packet<void>(kGroupDocument, kDocRotate270All, ecImage_Transform_Rotate_270),
    packet<void>(kGroupDocument, kDocBegin, ecEvent_Begin),
    packet<void>(kGroupDocument, kDocEnd, ecEvent_End),
    // kGroupLayer: layer commands, one layer or a list of them.
    packet<SEvLayerNew>(kGroupLayer, kLayerNew, ecLayer_Create_New),
    packet<SEvIndexPair>(kGroupLayer, kLayerDelete, ecLayer_Delete),
    packet<SEvIndexPair>(kGroupLayer, kLayerClear, ecLayer_Erase_Clear),
    packet<SEvIndexPair>(kGroupLayer, kLayerDuplicate, ecLayer_Create_Duplicate),
    packet<SEvIndexPair>(kGroupLayer, kLayerInsert, ecLayer_Property_Order),
    packet<SEvIndexPair>(kGroupLayer, kLayerMergeDown, ecLayer_Merge_Down),
    packet<SEvLayerMove>(kGroupLayer, kLayerMove, ecLayer_Property_Offset),
    packet<SEvLayerMove>(kGroupLayer, kLayerMoveEx, ecLayer_Property_Offset),
    packet<SEvIndexPair>(kGroupLayer, kLayerCutOutside, ecLayer_Property_Crop),
    packet<SEvIndexPair>(kGroupLayer, kLayerCut, ecLayer_Erase_Cut),
    packet<SEvLayerData>(kGroupLayer, kLayerBindBelow, ecLayer_Merge_Down),
    packet<SEvLayerNewEx>(kGroupLayer, kLayerNewEx, ecLayer_Create_New,
                          W(offsetof(SEvLayerNewEx, captionLen))),
    packet<SEvLayerSelectMove>(kGroupLayer, kLayerSelectMove, ecLayer_Property_Offset),
    packet<SEvLayerSelectMove>(kGroupLayer, kLayerSelectMoveEx, ecLayer_Property_Offset),
    packet<SEvLayerNewEx>(kGroupLayer, kLayerNewExW, ecLayer_Create_New,
                          W(offsetof(SEvLayerNewEx, captionLen))),
    packet<SEvLayerAttrShort>(kGroupLayer, kLayerBlendMode, ecLayer_Property_Blend_Mode),
    packet<SEvLayerAttrShort>(kGroupLayer, kLayerOpacity, ecLayer_Property_Blend_Opacity),
    packet<SEvLayerAttrShort>(kGroupLayer, kLayerVisible, ecLayer_Property_Visibility),
    packet<SEvIndexPair>(kGroupLayer, kLayerNameOld, ecLayer_Property_Name, W(offsetof(SEvIndexPair, value))),
    packet<SEvLayerAttrShort>(kGroupLayer, kLayerProtectAlpha, ecLayer_Property_Protect_Alpha),
    packet<SEvLayerAttrEx>(kGroupLayer, kLayerDither, ecLayer_Property_Blend_Mode),
    packet<SEvIndexPair>(kGroupLayer, kLayerAlphaFill, ecLayer_Alpha_Fill),
    packet<SEvIndexPair>(kGroupLayer, kLayerAlphaInvert, ecLayer_Alpha_Invert),
    packet<SEvIndexPair>(kGroupLayer, kLayerName, ecLayer_Property_Name, W(offsetof(SEvIndexPair, value))),
    packet<SEvIndexPair>(kGroupLayer, kLayerFlipH, ecLayer_Transform_Flip_Horizontal_Layer),
    packet<SEvIndexPair>(kGroupLayer, kLayerFlipV, ecLayer_Transform_Flip_Vertical_Layer),
    packet<SEvIndexPair>(kGroupLayer, kLayerRotate180, ecLayer_Transform_Rotate_180_Layer),
    packet<SEvIndexPair>(kGroupLayer, kLayerInvert, ecLayer_Adjustment_Invert_Layer),
    packet<SEvIndexPair>(kGroupLayer, kLayerRotate90, ecLayer_Transform_Rotate_90_Layer),
    packet<SEvIndexPair>(kGroupLayer, kLayerRotate270, ecLayer_Transform_Rotate_270_Layer),
    packet<SEvLayerData>(kGroupLayer, kLayerRotate, ecLayer_Transform_Rotate_Layer),
    packet<SEvLayerData>(kGroupLayer, kLayerScale, ecLayer_Transform_Scale_Layer),
    packet<SEvLayerData>(kGroupLayer, kLayerRotate2, ecLayer_Transform_Rotate_Layer2),
    packet<SEvLayerData>(kGroupLayer, kLayerScale2, ecLayer_Transform_Scale_Layer2),
    packet<SEvLayerData>(kGroupLayer, kLayerSelFlipH, ecLayer_Transform_Flip_Horizontal),
    packet<SEvLayerData>(kGroupLayer, kLayerSelFlipV, ecLayer_Transform_Flip_Vertical),
    packet<SEvLayerData>(kGroupLayer, kLayerSelRotate180, ecLayer_Transform_Rotate_180),
    packet<SEvLayerData>(kGroupLayer, kLayerSelInvert, ecLayer_Adjustment_Invert_Filter),
    packet<SEvLayerAttrShort>(kGroupLayer, kLayerClippingOn, ecLayer_Property_Clipping_On),
    packet<SEvLayerAttrShort>(kGroupLayer, kLayerClippingOff, ecLayer_Property_Clipping_Off),
    packet<SEvLayerData>(kGroupLayer, kLayerClippingRelease, ecLayer_Property_Clipping_GroupRelease),
    packet<SEvLayerData>(kGroupLayer, kLayerClippingBind, ecLayer_Property_Clipping_Groupbind),
    packet<SEvFreeTransformOld>(kGroupLayer, kLayerFreeTransform, ecLayer_Transform_Free),
    packet<SEvFreeTransformOld>(kGroupLayer, kLayerBothFreeTransform, ecLayer_Transform_BothFree),
    packet<SEvIndexPair>(kGroupLayer, kLayerLink, ecLayer_Property_Link),
    packet<SEvIndexPair>(kGroupLayer, kLayerUnlink, ecLayer_Property_Unlink),
    packet<SEvLayerMove>(kGroupLayer, kLayerLinkMove, ecLayer_Property_Offset),
    packet<SEvLayerSelectMove>(kGroupLayer, kLayerLinkSelectMove, ecLayer_Property_Offset),
    packet<SEvTextDraw>(kGroupLayer, kLayerDrawText, ecLayer_Property_Draw_Text),
    packet<SEvTextMove>(kGroupLayer, kLayerMoveText, ecLayer_Property_Move_Text),
    packet<SEvLayerAttrEx>(kGroupLayer, kLayerRasterizeText, ecLayer_Property_Rasterize_Text),
    packet<SEvTextDraw>(kGroupLayer, kLayerDrawTextMask, ecLayer_Property_Select_Text),
    packet<SEvPasteTextHead>(kGroupLayer, kLayerPasteText, ecLayer_Property_Paste_TextLayer,
                             D(offsetof(SEvPasteTextHead, length))),
    packet<SEvLayerMove>(kGroupLayer, kLayerMoveMask, ecNop),
    packet<SEvFreeTransform>(kGroupLayer, kLayerFreeTransformEx, ecLayer_Transform_Free,
                             W(offsetof(SEvFreeTransform, count), sizeof(SEvPointF))),
    packet<SEvLayersVisible>(kGroupLayer, kLayersVisible, ecLayer_Property_Visibility,
                             W(offsetof(SEvLayersVisible, count))),
    packet<SEvLayerData>(kGroupLayer, kLayerBindBelowEx, ecLayer_Merge_Down),
    packet<SEvLayerData>(kGroupLayer, kLayerClippingBindEx, ecNop),
    packet<SEvLayerSelectMove>(kGroupLayer, kLayerMoveSelectArea, ecLayer_Property_Offset),
    packet<SEvLayersHead>(kGroupLayer, kLayersInsert, ecLayer_Property_Order,
                          W(offsetof(SEvLayersHead, count), sizeof(uint16_t))),
    packet<SEvLayersHead>(kGroupLayer, kLayersDrop, ecLayer_Property_Order,
                          W(offsetof(SEvLayersHead, count), sizeof(uint16_t))),
    packet<SEvLayersHead>(kGroupLayer, kLayersDelete, ecLayer_Delete,
                          W(offsetof(SEvLayersHead, count), sizeof(uint16_t))),
    packet<SEvLayersHead>(kGroupLayer, kLayersDuplicate, ecLayer_Create_Duplicate,
                          W(offsetof(SEvLayersHead, count), sizeof(uint16_t))),
    packet<SEvLayersHead>(kGroupLayer, kLayersOpacity, ecLayer_Property_Blend_Opacity,
                          W(offsetof(SEvLayersHead, count), sizeof(uint16_t))),
    packet<SEvLayersHead>(kGroupLayer, kLayersProtectAlpha, ecLayer_Property_Protect_Alpha,
                          W(offsetof(SEvLayersHead, count), sizeof(uint16_t))),
    packet<SEvLayersHead>(kGroupLayer, kLayersClipping, ecNop,
                          W(offsetof(SEvLayersHead, count), sizeof(uint16_t))),
    packet<SEvLayersHead>(kGroupLayer, kLayersPaste, ecLayer_Create_Paste),
    packet<SEvLayersHead>(kGroupLayer, kLayersLock, ecLayer_Property_Lock,
                          W(offsetof(SEvLayersHead, count), sizeof(uint16_t))),
    packet<SEvLayersMoveHead>(kGroupLayer, kLayersMove, ecLayer_Property_Offset,
                              W(offsetof(SEvLayersMoveHead, count), sizeof(uint16_t))),
    packet<SEvLayersMoveHead>(kGroupLayer, kLayersMoveMask, ecLayer_Property_Offset,
                              W(offsetof(SEvLayersMoveHead, count), sizeof(uint16_t))),
    packet<SEvLayersMoveHead>(kGroupLayer, kLayersMoveSelectedArea, ecLayer_Property_Offset,
                              W(offsetof(SEvLayersMoveHead, count), sizeof(uint16_t))),
    packet<SEvFreeTransform>(kGroupLayer, kLayersFreeTransform, ecLayer_Transform_Free,
                             W(offsetof(SEvFreeTransform, count), sizeof(SEvPointF)),
                             W(offsetof(SEvFreeTransform, layerCount), sizeof(uint16_t))),
    packet<SEvLayersHead>(kGroupLayer, kLayersFlipHBefore5512, ecLayer_Transform_Flip_Horizontal_Layer,
                          W(offsetof(SEvLayersHead, count), sizeof(uint16_t))),
    packet<SEvLayersHead>(kGroupLayer, kLayersSelFlipHBefore5512, ecLayer_Transform_Flip_Horizontal_Layer,
                          W(offsetof(SEvLayersHead, count), sizeof(uint16_t))),
    packet<SEvLayersHead>(kGroupLayer, kLayersFlipVBefore5512, ecLayer_Transform_Flip_Vertical_Layer,
                          W(offsetof(SEvLayersHead, count), sizeof(uint16_t))),
    packet<SEvLayersHead>(kGroupLayer, kLayersSelFlipVBefore5512, ecLayer_Transform_Flip_Vertical_Layer,
                          W(offsetof(SEvLayersHead, count), sizeof(uint16_t))),
    packet<SEvLayersHead>(kGroupLayer, kLayersRotate90Before5512, ecLayer_Transform_Rotate_90_Layer,
                          W(offsetof(SEvLayersHead, count), sizeof(uint16_t))),
    packet<SEvLayersHead>(kGroupLayer, kLayersRotate180Before5512, ecLayer_Transform_Rotate_180_Layer,
                          W(offsetof(SEvLayersHead, count), sizeof(uint16_t))),
    packet<SEvLayersHead>(kGroupLayer, kLayersRotate270Before5512, ecLayer_Transform_Rotate_270_Layer,
                          W(offsetof(SEvLayersHead, count), sizeof(uint16_t))),
    packet<SEvIndexPair>(kGroupLayer, kLayerCutOutsideEx, ecLayer_Property_Crop),
    packet<SEvIndexPair>(kGroupLayer, kLayerDeleteWithMask, ecLayer_Erase_Clear),
    packet<SEvLayersHead>(kGroupLayer, kLayersFlipH, ecLayer_Transform_Flip_Horizontal_Layer,
                          W(offsetof(SEvLayersHead, count), sizeof(uint16_t))),
    packet<SEvLayersHead>(kGroupLayer, kLayersSelFlipH, ecLayer_Transform_Flip_Horizontal_Layer,
                          W(offsetof(SEvLayersHead, count), sizeof(uint16_t))),
    packet<SEvLayersHead>(kGroupLayer, kLayersFlipV, ecLayer_Transform_Flip_Vertical_Layer,
                          W(offsetof(SEvLayersHead, count), sizeof(uint16_t))),
    packet<SEvLayersHead>(kGroupLayer, kLayersSelFlipV, ecLayer_Transform_Flip_Vertical_Layer,
                          W(offsetof(SEvLayersHead, count), sizeof(uint16_t))),
    packet<SEvLayersHead>(kGroupLayer, kLayersRotate90, ecLayer_Transform_Rotate_90_Layer,
                          W(offsetof(SEvLayersHead, count), sizeof(uint16_t))),
    packet<SEvLayersHead>(kGroupLayer, kLayersRotate180, ecLayer_Transform_Rotate_180_Layer,
                          W(offsetof(SEvLayersHead, count), sizeof(uint16_t))),
    packet<SEvLayersHead>(kGroupLayer, kLayersRotate270, ecLayer_Transform_Rotate_270_Layer,
                          W(offsetof(SEvLayersHead, count), sizeof(uint16_t))),
    packet<SEvLayerProperties>(kGroupLayer, kLayerProperties, ecLayer_Property,
                               W(offsetof(SEvLayerProperties, nameLen))),
    packet<SEvLayerNew>(kGroupLayer, kLayerNewFast, ecLayer_Create_New),
    packet<SEvLayerNewEx>(kGroupLayer, kLayerNewFastEx, ecLayer_Create_New,
                          W(offsetof(SEvLayerNewEx, captionLen))),
    // kGroupLayerGroup: linked layer levels.
    packet<SEvLayerGroupIn>(kGroupLayerGroup, kLayerGroupIn, ecLayer_Property_LinkLevel_Down,
                            D(offsetof(SEvLayerGroupIn, tableBytes))),
    packet<SEvLayerGroupIn>(kGroupLayerGroup, kLayerGroupOut, ecLayer_Property_LinkLevel_Up,
                            D(offsetof(SEvLayerGroupIn, tableBytes))),
    packet<SEvLayerGroupData>(kGroupLayerGroup, kLayerGroupDelete, ecLayer_Delete),
    packet<SEvLayerGroupMove>(kGroupLayerGroup, kLayerGroupMove, ecLayer_Property_Offset),
    packet<SEvLayerGroupMove>(kGroupLayerGroup, kLayerGroupSelectMove, ecLayer_Property_Offset),
    packet<SEvLayerGroupData>(kGroupLayerGroup, kLayerGroupInsert, ecLayer_Property_Order),
    packet<SEvLayerGroupData>(kGroupLayerGroup, kLayerGroupBind, ecLayer_Merge_Link),
    packet<SEvLayerGroupData>(kGroupLayerGroup, kLayerGroupDelLayers, ecLayer_Delete_Link),
    packet<SEvLayerGroupData>(kGroupLayerGroup, kLayerGroupVisible, ecLayer_Property_Visibility),
    // kGroupFill: fills and figures.
    packet<SEvFill>(kGroupFill, kFillAll, ecLayer_Fill_Color),
    packet<SEvFill>(kGroupFill, kFillRect, ecLayer_Figure_Rectangle),
    packet<SEvFill>(kGroupFill, kFillGradient, ecLayer_Fill_Gradient),
    packet<SEvFill>(kGroupFill, kFillEllipse, ecLayer_Figure_Ellipse),
    packet<SEvIndexPair>(kGroupFill, kFillPolygonOld, ecLayer_Figure_Polygon,
                         W(offsetof(SEvIndexPair, value), sizeof(SEvPointF))),
    packet<SEvFill>(kGroupFill, kFillDeleteWithMask, ecLayer_Fill_Color),
    packet<SEvFill>(kGroupFill, kFillEllipse2, ecLayer_Figure_Ellipse),
    packet<SEvFillSeed>(kGroupFill, kFillFlood, ecLayer_Fill_Flood),
    packet<SEvFillSeed>(kGroupFill, kFillEraseFlood, ecLayer_Erase_Flood),
    packet<SEvFillSeed>(kGroupFill, kFillMagicWand, ecMask_Fill_Flood),
    packet<SEvFillEx>(kGroupFill, kFillEllipseAA, ecLayer_Figure_Ellipse),
    packet<SEvFillPolygon>(kGroupFill, kFillPolygon, ecLayer_Figure_Polygon,
                           W(offsetof(SEvFillPolygon, count), sizeof(SEvPointF))),
    packet<SEvFill>(kGroupFill, kFillMaskRect, ecNop),
    packet<SEvFillEx>(kGroupFill, kFillMaskEllipse, ecNop),
    packet<SEvFillPolygon>(kGroupFill, kFillMaskPolygon, ecNop,
                           W(offsetof(SEvFillPolygon, count), sizeof(SEvPointF))),
    packet<SEvFill>(kGroupFill, kFillNone, ecNop),
    // kGroupLayerSet: layer sets.
    packet<SEvLayerNewEx>(kGroupLayerSet, kLayerSetCreate, ecLayerset_Create,
                          W(offsetof(SEvLayerNewEx, captionLen))),
    packet<SEvLayerData>(kGroupLayerSet, kLayerSetInsert, ecLayerset_Order),
    packet<SEvLayerData>(kGroupLayerSet, kLayerSetDelete, ecLayerset_Delete),
    packet<SEvLayerData>(kGroupLayerSet, kLayerSetMerge, ecLayerset_Merge),
    packet<SEvLayerData>(kGroupLayerSet, kLayerSetDuplicate, ecLayerset_Duplicate),
    packet<SEvLayerNewEx>(kGroupLayerSet, kLayerSetFromLayers, ecLayerset_Create,
                          W(offsetof(SEvLayerNewEx, captionLen)),
                          W(offsetof(SEvLayerNewEx, layerCount), sizeof(uint16_t))),
    // kGroupLayerMask: layer masks.
    packet<SEvMaskCreate>(kGroupLayerMask, kMaskCreate, ecNop),
    packet<SEvMaskCreate>(kGroupLayerMask, kMaskFromSelection, ecNop),
    packet<SEvMaskCreate>(kGroupLayerMask, kMaskFromTransparency, ecNop),
    packet<SEvMaskValue>(kGroupLayerMask, kMaskDelete, ecNop),
    packet<SEvMaskValue>(kGroupLayerMask, kMaskMerge, ecNop),
    packet<SEvMaskValue>(kGroupLayerMask, kMaskLink, ecNop),
    packet<SEvMaskValue>(kGroupLayerMask, kMaskEnable, ecNop),
    packet<SEvMaskValue>(kGroupLayerMask, kMaskFillAll, ecNop),
    packet<SEvLayerSelectMove>(kGroupLayerMask, kMaskMove, ecNop),
    // kGroupSelect: selection masks.
    packet<SEvIndexPair>(kGroupSelect, kSelInsert, ecMask_Create_New),
    packet<SEvIndexPair>(kGroupSelect, kSelDelete, ecMask_Fill_None),
    packet<SEvIndexPair>(kGroupSelect, kSelRemove, ecMask_Delete),
    packet<SEvIndexPair>(kGroupSelect, kSelInvert, ecMask_Adjustment_Invert),
    packet<SEvIndexPair>(kGroupSelect, kSelDuplicate, ecMask_Create_Duplicate),
    packet<SEvIndexPair>(kGroupSelect, kSelActivate, ecMask_Property_Activate),
    packet<SEvIndexPair>(kGroupSelect, kSelCutOutside, ecMask_Property_Crop),
    packet<SEvSelectData>(kGroupSelect, kSelMove, ecMask_Property_Order),
    packet<SEvSelectData>(kGroupSelect, kSelMoveActive, ecMask_Property_Offset),
    packet<SEvSelectData>(kGroupSelect, kSelBind, ecMask_Merge),
    packet<SEvSelectData>(kGroupSelect, kSelInflate, ecMask_Filter_Inflate),
    packet<SEvIndexPair>(kGroupSelect, kSelSplitLayer, ecLayer_Create_Split),
    packet<SEvIndexPair>(kGroupSelect, kSelNameOld, ecMask_Property_Name, W(offsetof(SEvIndexPair, value))),
    packet<SEvSelectData>(kGroupSelect, kSelVisible, ecVisibility_Selection_Walkants),
    packet<SEvSelectData>(kGroupSelect, kSelEnable, ecMask_Property_Enabled),
    packet<SEvIndexPair>(kGroupSelect, kSelName, ecMask_Property_Name, W(offsetof(SEvIndexPair, value))),
    packet<SEvSelectShape>(kGroupSelect, kSelRect, ecMask_Figure_Rectangle),
    packet<SEvSelectShape>(kGroupSelect, kSelEllipse, ecMask_Figure_Ellipse),
    packet<SEvSelectPolygonOld>(kGroupSelect, kSelPolygonOld, ecMask_Figure_Polygon,
                                W(offsetof(SEvSelectPolygonOld, count), sizeof(SEvPointF))),
    packet<SEvSelectShape>(kGroupSelect, kSelEllipse2, ecMask_Figure_Ellipse),
    packet<SEvIndexPair>(kGroupSelect, kSelAll, ecMask_Fill_All),
    packet<SEvIndexPair>(kGroupSelect, kSelFromLayerAlpha, ecLayer_Alpha_ViaSelection),
    packet<SEvSelectData>(kGroupSelect, kSelFromLayerset, ecNop),
    packet<SEvSelectData>(kGroupSelect, kSelFromLayer, ecMask_Create_ViaLayer),
    packet<SEvSelectData>(kGroupSelect, kSelSplitLayer2, ecLayer_Create_Split),
    packet<SEvSelectData>(kGroupSelect, kSelExpand, ecMask_Filter_Inflate),
    packet<SEvSelectData>(kGroupSelect, kSelContract, ecMask_Filter_Deflate),
    packet<SEvSelectShapeAA>(kGroupSelect, kSelEllipseAA, ecMask_Figure_Ellipse),
    packet<SEvSelectPolygon>(kGroupSelect, kSelPolygon, ecMask_Figure_Polygon,
                             W(offsetof(SEvSelectPolygon, count), sizeof(SEvPointF))),
    packet<SEvFreeTransformOld>(kGroupSelect, kSelFreeTransform, ecMask_Transform_Free),
    packet<SEvFreeTransform>(kGroupSelect, kSelFreeTransformEx, ecMask_Transform_Free,
                             W(offsetof(SEvFreeTransform, count), sizeof(SEvPointF))),
    packet<SEvSelectData>(kGroupSelect, kSelFromLayerset2, ecNop),
    packet<SEvSelectData>(kGroupSelect, kSelFromLayerMask, ecNop),
    // kGroupPaste: pasted images.
    packet<SEvImageHead>(kGroupPaste, kPasteIntoLayerA, ecLayer_Create_Paste,
                         D(offsetof(SEvImageHead, restLen))),
    packet<SEvImageHead>(kGroupPaste, kPasteNewLayerA, ecLayer_Create_Paste,
                         D(offsetof(SEvImageHead, restLen))),
    packet<SEvImageHead>(kGroupPaste, kPasteOpenA, ecImage_Create_Open, D(offsetof(SEvImageHead, restLen))),
    packet<SEvImageHead>(kGroupPaste, kPasteIntoLayer, ecLayer_Create_Paste,
                         D(offsetof(SEvImageHead, restLen))),
    packet<SEvImageHead>(kGroupPaste, kPasteNewLayer, ecLayer_Create_Paste,
                         D(offsetof(SEvImageHead, restLen))),
    packet<SEvImageHead>(kGroupPaste, kPasteOpen, ecImage_Create_Open, D(offsetof(SEvImageHead, restLen))),
    // kGroupChannel: selection channels.
    packet<SEvChannel>(kGroupChannel, kChanSeed, ecLayer_Fill_Seed, D(offsetof(SEvChannel, paddedLen))),
    packet<SEvChannel>(kGroupChannel, kChanWand, ecMask_Fill_Seed, D(offsetof(SEvChannel, paddedLen))),
    packet<SEvChannelEx>(kGroupChannel, kChanSeedEx, ecLayer_Fill_Seed, D(offsetof(SEvChannelEx, paddedLen))),
    packet<SEvChannelEx>(kGroupChannel, kChanWandEx, ecMask_Fill_Seed, D(offsetof(SEvChannelEx, paddedLen))),
    packet<SEvChannel>(kGroupChannel, kChanSeed2, ecLayer_Erase_Seed, D(offsetof(SEvChannel, paddedLen))),
    packet<SEvChannelEx>(kGroupChannel, kChanSeedEx2, ecLayer_Erase_Seed,
                         D(offsetof(SEvChannelEx, paddedLen))),
    packet<SEvChannel>(kGroupChannel, kChanText, ecLayer_Figure_Text, D(offsetof(SEvChannel, paddedLen))),
    packet<SEvChannel>(kGroupChannel, kChanTextMask, ecMask_Figure_Text, D(offsetof(SEvChannel, paddedLen))),
    packet<SEvChannel>(kGroupChannel, kChanColorRange, ecMask_Fill_ColorRange,
                       D(offsetof(SEvChannel, paddedLen))),
    packet<SEvChannelPaste>(kGroupChannel, kChanPaste, ecMask_Paste_New,
                            W(offsetof(SEvChannelPaste, titleLen)), D(offsetof(SEvChannelPaste, paddedLen))),
    // kGroupRuler: rulers.
    packet<SEvRulerCreate>(kGroupRuler, kRulerCreate, ecRuler_Create_New,
                           W(offsetof(SEvRulerCreate, nameLen))),
    packet<SEvRulerRef>(kGroupRuler, kRulerDuplicate, ecNop),
    packet<SEvRulerRef>(kGroupRuler, kRulerRemove, ecRuler_Remove),
    packet<SEvRulerMove>(kGroupRuler, kRulerMove, ecRuler_Move),
    packet<SEvRulerRef>(kGroupRuler, kRulerActivate, ecRuler_Activate),
    packet<SEvRulerName>(kGroupRuler, kRulerName, ecRuler_Change_Title, W(offsetof(SEvRulerName, nameLen))),
    packet<SEvRulerDens>(kGroupRuler, kRulerDens, ecRuler_Dens),
    packet<SEvRulerRef>(kGroupRuler, kRulerVisible, ecRuler_Visible),
    packet<SEvRulerPaste>(kGroupRuler, kRulerPaste, ecRuler_Paste, W(offsetof(SEvRulerPaste, nameLen)),
                          W(offsetof(SEvRulerPaste, dataLen))),
    packet<SEvRulerCreate>(kGroupRuler, kRulerCreateFast, ecRuler_Create_New,
                           W(offsetof(SEvRulerCreate, nameLen))),
    packet<SEvRulerPersMove>(kGroupRuler, kRulerPersMove, ecRuler_Edit_Pers),
    packet<SEvRulerPersFloor>(kGroupRuler, kRulerPersFloor, ecRuler_Edit_Pers_Floor),
    packet<SEvRulerPersRotate>(kGroupRuler, kRulerPersRotate, ecRuler_Rot_Pers),
    packet<SEvRulerPersColors>(kGroupRuler, kRulerPersOption, ecRuler_Option_Pers),
    packet<SEvRulerAngle>(kGroupRuler, kRulerParallelEdit, ecRuler_Edit_Parallel),
    packet<SEvRulerLineOption>(kGroupRuler, kRulerParallelOption, ecRuler_Opt_Parallel),
    packet<SEvRulerPoint>(kGroupRuler, kRulerRadiantMove, ecRuler_Move_Radiant),
    packet<SEvRulerLineOption>(kGroupRuler, kRulerRadiantOption, ecRuler_Optiton_Radiant),
    packet<SEvRulerSnap>(kGroupRuler, kRulerParallelSnap, ecRuler_Edit_Parallel),
    packet<SEvRulerCircleMove>(kGroupRuler, kRulerCircleMove, ecRuler_Move_Circle),
    packet<SEvRulerCircleEdit>(kGroupRuler, kRulerCircleEdit, ecRuler_Opt_Circle),
    packet<SEvRulerCircleOption>(kGroupRuler, kRulerCircleOption, ecRuler_Opt_Circle2),
};

// The one definition of packet order, used by both halves of the check below. A binary search over
// the table has to compare in this same order, or it can miss rows that are there. The statistics
// code and the rule take no part, so two rows that differ only in those count as the same packet.
constexpr bool packetBefore(const SCommandPacket& a, const SCommandPacket& b) {
  // The group decides, and the code matters only when the groups are equal. Group 1 with code 200
  // therefore comes before group 2 with code 3, while within group 2 code 3 comes before code 7.
  // For two equal pairs the result is false in both directions, which std::is_sorted requires of
  // its comparison and which the search for duplicates below makes use of.
  return a.group != b.group ? a.group < b.group : a.code < b.code;
}

// Two tests are joined because std::is_sorted accepts equal neighbours: it objects only when a
// later row belongs before an earlier one. In a sorted table duplicates stand next to each other,
// so looking at adjacent pairs is enough to find them. The check works on the numeric values of
// the constants, so renumbering a code in packetCodes.h can stop the build here until the row is
// moved. A new row goes where its number belongs, not at the end of its group by habit.
static_assert(std::is_sorted(std::begin(kCommandPackets), std::end(kCommandPackets), packetBefore) &&
                  std::adjacent_find(std::begin(kCommandPackets), std::end(kCommandPackets),
                                     [](const SCommandPacket& a, const SCommandPacket& b) {
                                       // True when the first row of a pair does not come strictly
                                       // before the second, which covers a repeated packet as well
                                       // as a wrong order. With two neighbours of group 3 and code
                                       // 5, packetBefore gives false, the lambda gives true, and
                                       // std::adjacent_find returns the first of them. That is not
                                       // the end iterator, so the assertion fails. Only when no
                                       // such pair exists does the search reach the end and the
                                       // build go on.
                                       return !packetBefore(a, b);
                                     }) == std::end(kCommandPackets),
              "the command packets are in packet order, each packet once");

}  // namespace packet_rows

// The rows above, for the statistics and the tests.
std::span<const SCommandPacket> commandPackets();
// The row of a command packet; null for any other packet.
const SCommandPacket* findCommandPacket(uint8_t group, uint8_t code);

}  // namespace zv
