/*
 * Checks the event catalogue from several sides: which statistics code a packet's group and code
 * stand for, how that code is named and drawn, how long a packet's body is, and which status
 * member a status code sets. The last test ties the catalogue to the packet structs, comparing the
 * size and length field of each listed layout with the rule that getPacketRule returns. The tests
 * work on local data and can run in any order, but the text catalogue loaded for the names acts
 * beyond its test and has to be switched off again.
 */
#include "events/evntCodes.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "ZvTest.h"
#include "brush/BrushParam6.h"
#include "events/evnt.h"
#include "platform/Texts.h"

namespace zvt_events_evntCodes_test {

using namespace zv;

// ecNop does not mean that a packet is unknown. Packet 82,0 has a valid body of 4 bytes in the
// length test below and still counts as ecNop here, while 3,0 has neither a length nor a code.
// Several packets may also share one code, as 17,5 and 18,0 do for a stroke.
TEST(EventCodes, PacketsMapToCodes) {
  // One packet head and the code it must give. Some rows stand next to a known one to catch a
  // range taken too far: 12,5 opens an image, but 12,6 is already ecNop.
  struct Case {
    uint8_t g, c;
    TStatCode want;
  } cases[] = {
      {17, 5, ecLayer_Draw_Stroke},
      {18, 0, ecLayer_Draw_Stroke},
      {0, 7, ecNop},
      {1, 17, ecNop},
      {82, 0, ecNop},
      {14, 1, ecNop},
      {2, 254, ecEvent_Begin},
      {2, 255, ecEvent_End},
      {12, 0, ecLayer_Create_Paste},
      {12, 5, ecImage_Create_Open},
      {12, 6, ecNop},
      {6, 10, ecLayer_Figure_Ellipse},
      {6, 12, ecNop},
      {4, 131, ecLayer_Transform_Free},
      {38, 99, ecLayer_Transform_Floor2},
      {33, 67, ecLayer_Filter_Blur_GaussianBlur},
      // Filters of the table count by their row, those without a row by the player's list.
      {32, 81, ecLayer_Adjustment_Invert_Filter},
      {34, 113, ecLayer_Adjustment_HueSaturation},
      {33, 2, ecLayer_Filter_Blur_MotionBlur},
      {32, 70, ecLayer_Draw_Clouds},
      {38, 54, ecLayer_Adjustment_GradientMap},
      {32, 0, ecLayer_Filter_Blur},
      {32, 5, ecNop},
      {10, 13, ecVisibility_Selection_Walkants},
      {5, 8, ecLayer_Delete},
      {3, 0, ecNop},
  };
  // The casts to int make a failure print the numbers, since a uint8_t would be streamed as a
  // character.
  for (const auto& k : cases) EXPECT_EQ(PacketToStatCode(k.g, k.c), k.want) << int(k.g) << "," << int(k.c);
  // This lookup takes one number instead of a group and a code. 305 and 306 are neighbours with
  // different answers, so a bound moved by one is noticed.
  EXPECT_EQ(PacketInstToStatCode(305), ecLayer_Draw_Stroke);
  EXPECT_EQ(PacketInstToStatCode(0xFFFF), ecEvent_End);
  EXPECT_EQ(PacketInstToStatCode(306), ecNop);
}

// Key, name and icon are separate lookups, and one may be empty where another is not. A key is a
// fixed string, while a name follows the loaded text catalogue, so names are compared with literal
// text only where the catalogue in use is known.
TEST(EventCodes, KeysNamesAndIcons) {
  EXPECT_EQ(GetStatCodeKey(ecLayer_Property_Link), "layer.property.draw.text");
  EXPECT_EQ(GetStatCodeKey(ecRuler_Opt_Circle), "ruler,opt.circle");
  EXPECT_EQ(GetStatCodeKey(ecEvent_Begin), "event.begin");
  EXPECT_EQ(GetStatCodeKey(ecLayer_Fill_Color), "layer.fill.color");
  EXPECT_EQ(GetStatCodeKey(ecNop), "");
  EXPECT_EQ(GetStatCodeName(ecImage_Property_Size2), "");
  EXPECT_EQ(GetStatCodeName(ecEvent_Begin), "Start recording");
  // ASSERT rather than EXPECT: without the Chinese catalogue the next comparison would fail for a
  // reason that has nothing to do with the code's name.
  ASSERT_TRUE(useTextCatalogue(zvtest::textCatalogue("zh_CN")));
  EXPECT_EQ(GetStatCodeName(ecEvent_Begin), "开始录制");
  // Puts the built-in texts back. The name lookup receives no catalogue as an argument, so the one
  // loaded above would otherwise stay in force for the checks below and for later tests in the
  // same process.
  useNoTextCatalogue();
  // Two codes may share a name, so a name cannot be turned back into its code. The next line makes
  // sure that the shared text is not simply what every mask fill gets.
  EXPECT_EQ(GetStatCodeName(ecMask_Fill_Flood), GetStatCodeName(ecMask_Fill_None));
  EXPECT_NE(GetStatCodeName(ecMask_Fill_All), GetStatCodeName(ecMask_Fill_None));
  EXPECT_EQ(GetStatCodeIcon(ecRuler_Opt_Circle2), 97);
  EXPECT_EQ(GetStatCodeIcon(ecRuler_Create_New), 50);
  EXPECT_EQ(GetStatCodeIcon(ecLayer_Fill_Color), 92);
  // The identifier is a C string, and EXPECT_EQ on two char pointers would compare addresses, so
  // strcmp compares the text.
  EXPECT_EQ(
      std::strcmp(GetStatCodeIdent(ecVisibility_Selection_Walkants), "ecVisibility_Selection_Walkants"), 0);
}

TEST(EventCodes, RecordBuilders) {
  // Left uninitialised on purpose of the check: the builder has to write all 12 bytes itself, the
  // zeros included, or memcmp may find leftovers from the stack.
  uint8_t g[12];
  makeGradTypeRecord(2, 1, 1, 0x12345, 300, g);
  // Numbers are stored low byte first. Of 0x12345 only the low 16 bits fit, giving 0x45, 0x23 with
  // the leading 1 dropped, and 300 is 0x012C, giving 0x2C, 0x01.
  const uint8_t want[12] = {2, 1, 1, 0, 0x45, 0x23, 0x2C, 0x01, 0, 0, 0, 0};
  EXPECT_EQ(std::memcmp(g, want, 12), 0);
  SEvFilterComplex h = initEventPacketHeader(3, 4, 63, 1);
  // The unary plus passes a copy of the value, so EXPECT_EQ does not bind a reference to a member
  // of the packet struct.
  EXPECT_EQ(+h.allLen, 63);
  EXPECT_EQ(+h.count, 1);
  EXPECT_EQ(+h.eachLen, 63);
  EXPECT_EQ(+h.data[7], 0u);
}

// Lengths computed by hand from the catalogue's rules.
TEST(PacketLengths, RulesReadTheirFields) {
  // One buffer serves all the checks below and is never cleared, so their order matters: a value
  // put for one packet is still there for the next. The last argument says how many bytes of the
  // body may be read, and the result is the body's length without the two head bytes.
  uint8_t f[300] = {};
  auto put16 = [&](int off, uint16_t v) { std::memcpy(f + off, &v, 2); };
  auto put32 = [&](int off, uint32_t v) { std::memcpy(f + off, &v, 4); };
  // With 0 bytes to read, these two lengths can come only from the group and the code.
  EXPECT_EQ(packetLengthFromFields(18, 0, f, 0), 0);
  EXPECT_EQ(packetLengthFromFields(17, 16, f, 0), 192);
  EXPECT_EQ(packetLengthFromFields(0, 47, f, 300), 234);  // a character without outline
  // The 16-bit field at 227 was zero for the check above. Setting it to 32 lengthens the packet by
  // just that much, from 234 to 266.
  put16(227, 32);
  EXPECT_EQ(packetLengthFromFields(0, 47, f, 300), 266);
  put32(0, 16);
  // The 4 bytes made readable are the length field itself: 4 for the field plus the 16 stored in
  // it make 20.
  EXPECT_EQ(packetLengthFromFields(1, 99, f, 4), 20);  // any information code
  put32(12, 100);
  EXPECT_EQ(packetLengthFromFields(12, 0, f, 16), packetLengthFromFields(12, 4, f, 16));
  // The 100 stored at offset 12 plus 22 more bytes. 16 readable bytes are just enough, as the
  // field takes up 12 to 15.
  EXPECT_EQ(packetLengthFromFields(12, 3, f, 16), 122);
  put16(8, 3);
  put16(10, 2);
  // The readable 12 bytes end right behind the 16-bit field at 10, so both values set above are in
  // reach. The sum comes to 42.
  EXPECT_EQ(packetLengthFromFields(4, 131, f, 12), 14 + 24 + 4);
  put16(28, 5);
  put32(38, 10);
  // 50 bytes plus the 5 at offset 28 and the 10 at offset 38 make 65. The second field covers
  // bytes 38 to 41, so 42 readable bytes are the least that will do, and 41 on the next line are
  // refused.
  EXPECT_EQ(packetLengthFromFields(13, 33, f, 42), 65);
  EXPECT_EQ(packetLengthFromFields(13, 33, f, 41), -1);  // field not there yet
  // A packet without a rule gives -1 as well, even with the whole buffer readable. A caller sees
  // the same answer for an unknown packet and for one whose fields have not arrived yet.
  EXPECT_EQ(packetLengthFromFields(0, 159, f, 300), -1);
  EXPECT_EQ(packetLengthFromFields(3, 0, f, 300), -1);
  EXPECT_EQ(packetLengthFromFields(2, 254, f, 0), 0);
  // Within one group the code decides: 82,0 has a length, 82,16 has none.
  EXPECT_EQ(packetLengthFromFields(82, 0, f, 0), 4);
  EXPECT_EQ(packetLengthFromFields(82, 16, f, 0), -1);
}

// Two answers stand for "no member" and must stay apart: kNoMember for a status that is known but
// sets no member, as 136, and kUnknownStatus for a code that is no status at all, as 159.
TEST(PacketLengths, StatusMembers) {
  EXPECT_EQ(statusMemberOfCode(4), enbGradPos);
  EXPECT_EQ(statusMemberOfCode(6), enbMaskColor);
  EXPECT_EQ(statusMemberOfCode(9), enbTrgtObj);
  // The distance between code and member is not constant. 145 and 158 lie 108 above their members
  // 37 and 50, but 167 and 175 lie 109 above 58 and 66, so one subtraction cannot serve them all.
  EXPECT_EQ(statusMemberOfCode(145), 37);
  EXPECT_EQ(statusMemberOfCode(158), 50);
  EXPECT_EQ(statusMemberOfCode(167), 58);
  EXPECT_EQ(statusMemberOfCode(175), 66);
  EXPECT_EQ(statusMemberOfCode(178), enbBrush6JitterSeed);
  EXPECT_EQ(statusMemberOfCode(136), kNoMember);
  EXPECT_EQ(statusMemberOfCode(159), kUnknownStatus);
  EXPECT_EQ(statusMemberOfCode(156), enbBrush6ColorMixInfuluence);
  EXPECT_EQ(statusMemberOfCode(177), enbBrush6BGColor);
  // The brush table the recorder and player share names the same member for each code.
  const SBrushFieldInfo* t = brushFieldTable();
  for (int i = 0; i < bptCount; ++i) {
    // Code 0 marks a field that has no event of its own, so there is nothing to look up for it.
    if (t[i].eventCode == 0) continue;  // not recorded
    EXPECT_EQ(statusMemberOfCode(t[i].eventCode), int(t[i].enableBit)) << t[i].name;
  }
  // Every status kind the catalogue gives a length also has a member or is one of the four without.
  for (int c = 0; c < 256; ++c) {
    SPacketRule r;
    // Only codes with a length rule are checked, and kNoMember passes. Giving a new status kind a
    // length without also telling statusMemberOfCode about it fails here.
    if (getPacketRule(0, static_cast<uint8_t>(c), r)) {
      EXPECT_NE(statusMemberOfCode(static_cast<uint8_t>(c)), kUnknownStatus) << c;
    }
  }
}

}  // namespace zvt_events_evntCodes_test

namespace zvt_events_evntCodes_test {

// Each layout the recorder writes and the player reads is the fixed record the
// catalogue steps over: the same length, and a variable part's length read from the
// layout's own field.
TEST(EventCodes, PacketLayoutsAreTheCataloguesFixedRecords) {
  // One struct and the codes whose fixed part it describes. `size` is not always a whole sizeof:
  // the older selection polygon ends where antiAlias begins, so that offset is its size.
  struct Case {
    const char* layout;
    size_t size;
    uint8_t group;
    std::vector<uint8_t> codes;
    // -1 means that no length field is expected. 0 could not say so, because it is a real offset:
    // the ruler name starts with its length.
    int lengthAt = -1;  // the layout's length field, where a variable part follows
  } cases[] = {
      {"SEvStrokeTarget", sizeof(SEvStrokeTarget), kGroupStrokeZV6, {kStrokeBeginCode}},
      {"SEvDocCreate", sizeof(SEvDocCreate), kGroupDocument, {kDocCreateEx}},
      {"SEvDocResize", sizeof(SEvDocResize), kGroupDocument, {kDocResizeOld, kDocResize}},
      {"SEvDocResolution",
       sizeof(SEvDocResolution),
       kGroupDocument,
       {kDocResolutionOld, kDocResolutionHQ, kDocResolutionHQ2, kDocResolutionHQ3, kDocResolutionHQ3b}},
      {"SEvDocCrop", sizeof(SEvDocCrop), kGroupDocument, {kDocCrop}},
      {"SEvDocCropEx", sizeof(SEvDocCropEx), kGroupDocument, {kDocCropOld, kDocCropEx}},
      {"SEvDocData", sizeof(SEvDocData), kGroupDocument, {kDocBindAllEx, kDocMergeVisible}},
      {"SEvIndexPair",
       sizeof(SEvIndexPair),
       kGroupDocument,
       {kDocLayerVisAll, kDocLayerVisOnly, kDocLayerVisFlip, kDocLayerVisOnlyEx}},
      {"SEvLayerAttrShort",
       sizeof(SEvLayerAttrShort),
       kGroupLayer,
       {kLayerBlendMode, kLayerOpacity, kLayerVisible, kLayerProtectAlpha, kLayerClippingOn,
        kLayerClippingOff}},
      {"SEvLayerAttrEx", sizeof(SEvLayerAttrEx), kGroupLayer, {kLayerDither}},
      {"SEvLayerNew", sizeof(SEvLayerNew), kGroupLayer, {kLayerNew, kLayerNewFast}},
      {"SEvLayerNewEx",
       sizeof(SEvLayerNewEx),
       kGroupLayer,
       {kLayerNewEx, kLayerNewExW, kLayerNewFastEx},
       int(offsetof(SEvLayerNewEx, captionLen))},
      {"SEvLayerData",
       sizeof(SEvLayerData),
       kGroupLayer,
       {kLayerRotate, kLayerRotate2, kLayerScale, kLayerScale2, kLayerSelFlipH, kLayerSelInvert,
        kLayerBindBelow, kLayerBindBelowEx, kLayerClippingBindEx}},
      {"SEvLayerMove",
       sizeof(SEvLayerMove),
       kGroupLayer,
       {kLayerMove, kLayerMoveEx, kLayerMoveMask, kLayerLinkMove}},
      {"SEvLayerSelectMove",
       sizeof(SEvLayerSelectMove),
       kGroupLayer,
       {kLayerSelectMove, kLayerSelectMoveEx, kLayerMoveSelectArea, kLayerLinkSelectMove}},
      {"SEvLayerProperties",
       sizeof(SEvLayerProperties),
       kGroupLayer,
       {kLayerProperties},
       int(offsetof(SEvLayerProperties, nameLen))},
      {"SEvIndexPair (names)", sizeof(SEvIndexPair), kGroupLayer, {kLayerNameOld, kLayerName}, 2},
      {"SEvLayersVisible",
       sizeof(SEvLayersVisible),
       kGroupLayer,
       {kLayersVisible},
       int(offsetof(SEvLayersVisible, count))},
      {"SEvLayersHead",
       sizeof(SEvLayersHead),
       kGroupLayer,
       {kLayersInsert, kLayersOpacity, kLayersFlipH},
       int(offsetof(SEvLayersHead, count))},
      {"SEvLayersMoveHead",
       sizeof(SEvLayersMoveHead),
       kGroupLayer,
       {kLayersMove, kLayersMoveMask, kLayersMoveSelectedArea},
       int(offsetof(SEvLayersMoveHead, count))},
      {"SEvLayerGroupIn",
       sizeof(SEvLayerGroupIn),
       kGroupLayerGroup,
       {kLayerGroupIn, kLayerGroupOut},
       int(offsetof(SEvLayerGroupIn, tableBytes))},
      {"SEvLayerGroupData",
       sizeof(SEvLayerGroupData),
       kGroupLayerGroup,
       {kLayerGroupDelete, kLayerGroupInsert, kLayerGroupBind, kLayerGroupDelLayers, kLayerGroupVisible}},
      {"SEvLayerGroupMove",
       sizeof(SEvLayerGroupMove),
       kGroupLayerGroup,
       {kLayerGroupMove, kLayerGroupSelectMove}},
      {"SEvFill",
       sizeof(SEvFill),
       kGroupFill,
       {kFillAll, kFillRect, kFillGradient, kFillEllipse, kFillDeleteWithMask, kFillEllipse2, kFillMaskRect}},
      {"SEvFillEx", sizeof(SEvFillEx), kGroupFill, {kFillEllipseAA, kFillMaskEllipse}},
      {"SEvFillPolygon",
       sizeof(SEvFillPolygon),
       kGroupFill,
       {kFillPolygon, kFillMaskPolygon},
       int(offsetof(SEvFillPolygon, count))},
      {"SEvIndexPair (older polygon)", sizeof(SEvIndexPair), kGroupFill, {kFillPolygonOld}, 2},
      {"SEvFillSeed", sizeof(SEvFillSeed), kGroupFill, {kFillFlood, kFillEraseFlood, kFillMagicWand}},
      {"SEvLayerNewEx (sets)",
       sizeof(SEvLayerNewEx),
       kGroupLayerSet,
       {kLayerSetCreate, kLayerSetFromLayers},
       int(offsetof(SEvLayerNewEx, captionLen))},
      {"SEvLayerData (sets)",
       sizeof(SEvLayerData),
       kGroupLayerSet,
       {kLayerSetInsert, kLayerSetDelete, kLayerSetMerge, kLayerSetDuplicate}},
      {"SEvMaskCreate",
       sizeof(SEvMaskCreate),
       kGroupLayerMask,
       {kMaskCreate, kMaskFromSelection, kMaskFromTransparency}},
      {"SEvMaskValue",
       sizeof(SEvMaskValue),
       kGroupLayerMask,
       {kMaskDelete, kMaskMerge, kMaskLink, kMaskEnable, kMaskFillAll}},
      {"SEvLayerSelectMove (masks)", sizeof(SEvLayerSelectMove), kGroupLayerMask, {kMaskMove}},
      {"SEvIndexPair (selections)",
       sizeof(SEvIndexPair),
       kGroupSelect,
       {kSelInsert, kSelDelete, kSelActivate}},
      {"SEvSelectData",
       sizeof(SEvSelectData),
       kGroupSelect,
       {kSelMove, kSelMoveActive, kSelBind, kSelInflate, kSelSplitLayer2, kSelFromLayer, kSelVisible,
        kSelExpand, kSelContract, kSelFromLayerMask, kSelFromLayerset, kSelFromLayerset2}},
      {"SEvSelectShape", sizeof(SEvSelectShape), kGroupSelect, {kSelRect, kSelEllipse, kSelEllipse2}},
      {"SEvSelectShapeAA", sizeof(SEvSelectShapeAA), kGroupSelect, {kSelEllipseAA}},
      {"SEvSelectPolygon",
       sizeof(SEvSelectPolygon),
       kGroupSelect,
       {kSelPolygon},
       int(offsetof(SEvSelectPolygon, count))},
      {"SEvSelectPolygon (older)",
       offsetof(SEvSelectPolygon, antiAlias),
       kGroupSelect,
       {kSelPolygonOld},
       int(offsetof(SEvSelectPolygon, count))},
      {"SEvIndexPair (selection names)", sizeof(SEvIndexPair), kGroupSelect, {kSelNameOld, kSelName}, 2},
      {"SEvTextLayerNew", sizeof(SEvTextLayerNew), kGroupStatus, {kStTextLayer}},
      {"SEvTextDraw", sizeof(SEvTextDraw), kGroupLayer, {kLayerDrawText, kLayerDrawTextMask}},
      {"SEvTextMove", sizeof(SEvTextMove), kGroupLayer, {kLayerMoveText}},
      {"SEvPasteTextHead", sizeof(SEvPasteTextHead), kGroupLayer, {kLayerPasteText}, 0},
      {"SEvLayerAttrEx (text)", sizeof(SEvLayerAttrEx), kGroupLayer, {kLayerRasterizeText}},
      {"SEvNibImage",
       sizeof(SEvNibImage),
       kGroupStatus,
       {kStPen4NibImage, kStPen5NibImage, kStBrush6NibImage},
       int(offsetof(SEvNibImage, paddedLen))},
      {"SEvToneImage",
       sizeof(SEvToneImage),
       kGroupStatus,
       {kStToneImage, kStLayerPattern},
       int(offsetof(SEvToneImage, paddedLen))},
      {"SEvPen5ShapeID", sizeof(SEvPen5ShapeID), kGroupStatus, {kStPen4NibID, kStPen5NibID, kStBrush6NibID}},
      {"SEvToneID", sizeof(SEvToneID), kGroupStatus, {kStToneID}},
      {"SEvTrgtObj", sizeof(SEvTrgtObj), kGroupStatus, {kStTarget}},
      {"SEvTrgtObjEx", sizeof(SEvTrgtObjEx), kGroupStatus, {kStTargetEx}},
      {"SEvPenAttr", sizeof(SEvPenAttr), kGroupStatus, {kStPenAttr}},
      {"SEvPenSize", sizeof(SEvPenSize), kGroupStatus, {kStPenSize}},
      {"SEvPenEffect", sizeof(SEvPenEffect), kGroupStatus, {kStPenEffect}},
      {"SEvMaskColor", sizeof(SEvMaskColor), kGroupStatus, {kStMaskColor}},
      {"SEvFreeTransform",
       sizeof(SEvFreeTransform),
       kGroupLayer,
       {kLayerFreeTransformEx},
       int(offsetof(SEvFreeTransform, count))},
      {"SEvFreeTransform (selection)",
       sizeof(SEvFreeTransform),
       kGroupSelect,
       {kSelFreeTransformEx},
       int(offsetof(SEvFreeTransform, count))},
      {"SEvFreeTransform (layers)",
       sizeof(SEvFreeTransform),
       kGroupLayer,
       {kLayersFreeTransform},
       int(offsetof(SEvFreeTransform, count))},
      {"SEvFreeTransformOld",
       sizeof(SEvFreeTransformOld),
       kGroupLayer,
       {kLayerFreeTransform, kLayerBothFreeTransform}},
      {"SEvFreeTransformOld (selection)", sizeof(SEvFreeTransformOld), kGroupSelect, {kSelFreeTransform}},
      {"SEvChannel",
       sizeof(SEvChannel),
       kGroupChannel,
       {kChanSeed, kChanWand, kChanSeed2, kChanText, kChanTextMask, kChanColorRange},
       int(offsetof(SEvChannel, paddedLen))},
      {"SEvChannelEx",
       sizeof(SEvChannelEx),
       kGroupChannel,
       {kChanSeedEx, kChanWandEx, kChanSeedEx2},
       int(offsetof(SEvChannelEx, paddedLen))},
      {"SEvChannelPaste",
       sizeof(SEvChannelPaste),
       kGroupChannel,
       {kChanPaste},
       int(offsetof(SEvChannelPaste, titleLen))},
      {"SEvRulerCreate",
       sizeof(SEvRulerCreate),
       kGroupRuler,
       {kRulerCreate, kRulerCreateFast},
       int(offsetof(SEvRulerCreate, nameLen))},
      {"SEvRulerRef",
       sizeof(SEvRulerRef),
       kGroupRuler,
       {kRulerDuplicate, kRulerRemove, kRulerActivate, kRulerVisible}},
      {"SEvRulerMove", sizeof(SEvRulerMove), kGroupRuler, {kRulerMove}},
      {"uint16_t (ruler name)", sizeof(uint16_t), kGroupRuler, {kRulerName}, 0},
      {"SEvRulerDens", sizeof(SEvRulerDens), kGroupRuler, {kRulerDens}},
      {"SEvRulerPaste",
       sizeof(SEvRulerPaste),
       kGroupRuler,
       {kRulerPaste},
       int(offsetof(SEvRulerPaste, nameLen))},
      {"SEvRulerPersMove", sizeof(SEvRulerPersMove), kGroupRuler, {kRulerPersMove}},
      {"SEvRulerPersFloor", sizeof(SEvRulerPersFloor), kGroupRuler, {kRulerPersFloor}},
      {"SEvRulerPersRotate", sizeof(SEvRulerPersRotate), kGroupRuler, {kRulerPersRotate}},
      {"SEvRulerPersColors", sizeof(SEvRulerPersColors), kGroupRuler, {kRulerPersOption}},
      {"SEvRulerAngle", sizeof(SEvRulerAngle), kGroupRuler, {kRulerParallelEdit}},
      {"SEvRulerLineOption",
       sizeof(SEvRulerLineOption),
       kGroupRuler,
       {kRulerParallelOption, kRulerRadiantOption}},
      {"SEvRulerSnap", sizeof(SEvRulerSnap), kGroupRuler, {kRulerParallelSnap}},
      {"SEvRulerPoint", sizeof(SEvRulerPoint), kGroupRuler, {kRulerRadiantMove}},
      {"SEvRulerCircleMove", sizeof(SEvRulerCircleMove), kGroupRuler, {kRulerCircleMove}},
      {"SEvRulerCircleEdit", sizeof(SEvRulerCircleEdit), kGroupRuler, {kRulerCircleEdit}},
      {"SEvRulerCircleOption", sizeof(SEvRulerCircleOption), kGroupRuler, {kRulerCircleOption}},
      {"SEvImageHead",
       sizeof(SEvImageHead),
       kGroupPaste,
       {kPasteIntoLayerA, kPasteNewLayerA, kPasteOpenA, kPasteIntoLayer, kPasteNewLayer, kPasteOpen},
       int(offsetof(SEvImageHead, restLen))},
      {"SEvImageHead (textures)",
       sizeof(SEvImageHead),
       kGroupStatus,
       {kStTexture0, kStTexture1},
       int(offsetof(SEvImageHead, restLen))},
      {"SEvLayersHead (pasted layers)", sizeof(SEvLayersHead), kGroupLayer, {kLayersPaste}},
      {"SEvGradType (gradient)",
       sizeof(SEvGradType),
       kGroupStatus,
       {kStGradient},
       int(offsetof(SEvGradType, slotlen))},
  };
  for (const Case& k : cases) {
    for (const uint8_t c : k.codes) {
      // Many rows share this loop body, so the trace names the layout and the code in any failure
      // message.
      SCOPED_TRACE(std::string(k.layout) + " code " + std::to_string(c));
      SPacketRule rule;
      // ASSERT ends the whole test at the first code without a rule, because `rule` would hold
      // nothing worth comparing.
      ASSERT_TRUE(getPacketRule(k.group, c, rule));
      EXPECT_EQ(rule.base, k.size);
      if (k.lengthAt >= 0) {
        // The size is tested along with the offset, since an absent term is recognised by size 0
        // and its offset alone could match by chance. Only the first term is compared, so a layout
        // with further variable parts has just its first one checked here.
        EXPECT_TRUE(rule.term[0].size != 0 && rule.term[0].offset == k.lengthAt);
      } else {
        // A layout listed without a length field must have a fixed length in the catalogue too. If
        // a variable part is added to such a packet, its row needs the offset of the new field.
        EXPECT_EQ(rule.term[0].size, 0);
      }
    }
  }
}

}  // namespace zvt_events_evntCodes_test
