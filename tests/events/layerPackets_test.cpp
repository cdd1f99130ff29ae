// The bytes of the packets the command units write: the layer and name packets worked
// out by hand from the record layouts (little-endian, packed), the channel, property and
// paste events pinned, so that what a recording holds cannot change unnoticed.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "FakeEventSource.h"
#include "document/units/CanvasSizeUnits.h"
#include "document/units/FilterPackets.h"
#include "document/units/LayerPlaceUnits.h"
#include "document/units/LayerStructureUnits.h"
#include "document/units/PasteImageUnits.h"
#include "document/units/SelectionChannelUnits.h"
#include "document/units/SelectionFigureUnits.h"
#include "document/units/SelectionSourceUnits.h"
#include "document/units/TextDrawUnits.h"
#include "document/units/TextLayerUnits.h"
#include "document/units/unitPackets.h"
#include "events/evntRecorder.h"
#include "events/packetCodes.h"
#include "filters/FilterCodes.h"
#include "pixels/channel.h"
#include "pixels/vtc.h"
#include "selection/ColorMask.h"

namespace zvt_events_layerPackets_test {

using namespace zv;
using Bytes = std::vector<uint8_t>;

// FNV-1a, 64 bits: a text's characters make events too long to pin as text.
uint64_t fnv(const Bytes& b) {
  // The hash starts from the standard 64-bit offset basis, so an empty event would still give this
  // value and not zero.
  uint64_t h = 0xCBF29CE484222325ull;
  // The byte is mixed in before the multiplication, which is what makes it the 1a variant; the
  // other order gives different hashes and would break the pinned ones. The product wraps at 64
  // bits, as unsigned arithmetic allows.
  for (uint8_t c : b) h = (h ^ c) * 0x100000001B3ull;
  return h;
}

// GoogleTest builds a new fixture for each test, so each one begins with a fresh recorder and no
// status carried over from another test. The source is declared before the recorder and so is
// destroyed after it, which keeps the pointer given to startRecording valid for the recorder's
// whole life.
struct LayerPacketsTest : ::testing::Test {
  zvtest::FakeEventSource src;
  CEventRecorder rec{nullptr};
  // A fatal failure here makes GoogleTest skip the test body, so no writer runs on a recorder that
  // did not start.
  void SetUp() override { ASSERT_TRUE(rec.startRecording(&src, 8, 8)); }

  // The newest event, its status included.
  Bytes lastEvent() {
    // The ring's top value is taken as the offset where the newest event begins; everything from
    // there to the end of the data belongs to that event. The subtraction below is unsigned, so
    // this offset must not lie past DataLength.
    const uint32_t from = rec.ring()->getTopValue();
    Bytes b(rec.DataLength() - from);
    rec.readData(from, b.data(), uint32_t(b.size()));
    return b;
  }
  static std::string hex(const Bytes& b) {
    static const char* digits = "0123456789abcdef";
    std::string s;
    for (uint8_t c : b) {
      // The high half of the byte goes first and the digits are lower case, as in the pinned
      // strings: 0xb0 becomes "b0". Changing either would make the hex pins fail with the
      // recording unchanged.
      s += digits[c >> 4];
      s += digits[c & 15];
    }
    return s;
  }
  // A writer run and the event it must leave, whole: its bytes in hex, or (an event too
  // long to pin as text) its length and hash.
  struct SPinned {
    // Printed with a failure, as the cases share one loop and the line number alone would not tell
    // them apart.
    const char* name;
    // Kept as a callable so that building the list writes nothing; the event is recorded when
    // expectPinned reaches the case, which keeps the writers in list order.
    std::function<bool()> op;
    // Null selects the comparison by size and hash; when it is set, those two fields are not
    // looked at.
    const char* hex = nullptr;
    size_t size = 0;
    uint64_t hash = 0;
  };
  // The cases in their order, as each event's status follows the last; a hash that differs
  // shows the bytes.
  void expectPinned(const std::vector<SPinned>& cases) {
    for (const SPinned& c : cases) {
      // A writer that reports failure ends the whole run, because the status in the later events
      // would no longer follow from the expected sequence and their mismatches would mislead.
      ASSERT_TRUE(c.op()) << c.name;
      // Read before the next case runs, since its writer would make another event the newest.
      const Bytes ev = lastEvent();
      if (c.hex) {
        EXPECT_EQ(hex(ev), c.hex) << c.name;
        continue;
      }
      // Checked apart from the hash and without stopping, so a failure tells whether the event
      // grew or shrank or only its contents changed.
      EXPECT_EQ(ev.size(), c.size) << c.name;
      // std::hex makes the hash print in base 16, the form in which the pins are written.
      EXPECT_EQ(fnv(ev), c.hash) << c.name << std::hex << " 0x" << fnv(ev) << "\n" << hex(ev);
    }
  }
  // The newest packet, head and all.
  Bytes lastPacket() {
    // The walk starts at the newest event, so its last entry is the packet the writer finished
    // with, after any status in front of it.
    const auto ps = zvtest::walk(rec, rec.ring()->getTopValue());
    // With no packet the result is empty, which fails the byte comparison; back() on an empty list
    // would be undefined.
    if (ps.empty()) return {};
    // The stored length leaves out the two head bytes, so they are added back: the six bytes of
    // the delete packet are a head of two and a length of four.
    Bytes b(2 + ps.back().length);
    rec.readData(ps.back().pos, b.data(), uint32_t(b.size()));
    return b;
  }
};

// Only the last packet of each event is compared, so the status in front does not enter into these
// expectations, unlike in the tests that pin whole events.
TEST_F(LayerPacketsTest, EachWriterPutsItsLayoutByteForByte) {
  // Two different numbers, so that the turn list case shows both the count (2, 0) and the order of
  // the entries (3, 0, 4, 0).
  const std::vector<uint16_t> list = {3, 4};
  struct Case {
    const char* name;
    std::function<bool()> op;
    // The head comes first, a group byte and a code byte, followed by the fields with their low
    // byte first. The hidden layer case shows it: 0x102 becomes 2, 1 and the width 0x10000 becomes
    // 0, 0, 1, 0.
    Bytes bytes;
  } cases[] = {
      {"delete", [&] { return CLayerDeleteUnit::record(rec, 5); }, {4, 1, 5, 0, 5, 0}},
      {"duplicate", [&] { return CLayerDuplicateUnit::record(rec, 3); }, {4, 3, 3, 0, 3, 0}},
      {"move", [&] { return CLayerMoveUnit::record(rec, 2, 7); }, {4, 4, 2, 0, 7, 0}},
      {"turn list",
       [&] { return recordLayerListPacket(rec, kLayersFlipH, 6, list, 9); },
       {4, 144, 6, 0, 2, 0, 9, 0, 0, 0, 0, 0, 0, 0, 3, 0, 4, 0}},
      {"empty list",
       [&] { return recordLayerListPacket(rec, kLayersDelete, 1, {}, 0); },
       {4, 114, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"layer name",
       [&] { return recordNamePacket(rec, kGroupLayer, kLayerName, 2, u"Ink"); },
       {4, 26, 2, 0, 8, 0, 'I', 0, 'n', 0, 'k', 0, 0, 0}},
      {"selection name",
       [&] { return recordNamePacket(rec, kGroupSelect, kSelName, 1, u"\u00e9"); },
       {10, 15, 1, 0, 4, 0, 0xE9, 0, 0, 0}},
      {"new fast layer",
       [&] { return CLayerAddUnit::record(rec, kLayerNewFast, 1, 9, 10, 3, 200, true, true); },
       {4, 176, 1, 0, 9, 0, 0, 0, 10, 0, 0, 0, 3, 200, 3, 0}},
      {"new hidden layer",
       [&] { return CLayerAddUnit::record(rec, kLayerNew, 0x102, 0x10000, 1, 0, 255, false, false); },
       {4, 0, 2, 1, 0, 0, 1, 0, 1, 0, 0, 0, 0, 255, 0, 0}},
      {"new filled layer",
       [&] {
         // The colour 0x11223344 comes out as 44 33 22 11. The two closing booleans share one
         // field: true and false give 1 here, while two trues give 3 in the fast layer case. The
         // caption length counts bytes with the terminator, so two characters give 6, and the
         // whole packet takes 50 bytes.
         return CLayerAddFilledUnit::record(rec, kLayerNewExW, 1, 9, 10, 3, 255, 0x11223344, u"ab", true,
                                            false);
       },
       {4, 14,  1, 0, 9,    0,    0,    0,    10, 0, 0, 0,  // index, width, height
        0, 0,   0, 0, 0,    0,    0,    0,                  // reserved
        3, 255, 1, 0, 0x44, 0x33, 0x22, 0x11,               // mode, opacity, flags, colour
        0, 0,   0, 0, 0,    0,    0,    0,    0,  0, 0, 0,  // reserved
        0, 0,   6, 0, 'a',  0,    'b',  0,    0,  0}},      // no list, caption
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(c.op()) << c.name;
    // A mismatch does not stop the loop, so one run reports every layout that differs.
    EXPECT_EQ(lastPacket(), c.bytes) << c.name;
  }
}

// Whole events (the status each writes in front included) as the recorder's own writers
// wrote them, pinned; the sequence matters, as each event's status follows the last.
TEST_F(LayerPacketsTest, ChannelPropertyAndPasteEventsKeepTheirBytes) {
  // Two set points far from the edges, so the extent and the occupied box differ: the events hold
  // 8 by 6 as the extent, then 2, 1, 4, 4 for the box that just covers (2, 1) and (5, 4).
  TChannel ch(8, 6);
  *ch.byteAt(2, 1) = 255;
  *ch.byteAt(5, 4) = 128;
  // An entry takes eight bytes in the colour range event: the first is 00 00 ff 00 for the colour,
  // then 01 0a 00 00. They travel in a packet of their own, ahead of the channel's status and
  // packet.
  const std::vector<SPicCol> cols = {{0xFF0000, 1, 10, 0}, {0x00FF00, 0, 20, 0}};
  SLayerProperties props;
  // Five characters and a terminator make the 0c 00 length in the properties events. Under the
  // mask 0x010 that length is zero and the name is left out, while the other fields are still
  // written.
  props.name = u"Paper";
  props.crop = 1;
  props.layerMode = 5;
  props.opaque = 128;
  props.dither = 1;
  props.ditherDensity = 9;
  props.sheetColor = 2;
  props.customSheetColor = 0xAABBCC;
  // Negative on purpose: it must come out as fd ff, a signed 16-bit value.
  props.x = -3;
  props.y = 7;
  props.locked = 1;
  props.effectPattern = 4;
  // The case with the mask 0x201 puts this pattern in a second packet after the properties, where
  // the serial 77 appears as 4d 00 00 00.
  SToneImage tone;
  tone.serial = 77;
  tone.objType = 0;
  tone.name = u"Dots";
  tone.record[0] = 8;
  tone.pixels = {1, 2, 3, 4, 5, 6, 7, 8};
  // A copy, so that the cases using the plain properties stay without a pattern. It holds only a
  // pointer to the tone, which must therefore live until the writers have run.
  SLayerProperties withPattern = props;
  withPattern.pattern = &tone;
  // Only (1, 1) and (2, 2) are set, so the event stores a 2 by 2 image placed at 1, 1 together
  // with the full size 4 by 3. The first pixel reads 33 22 11 80, and the two untouched ones
  // inside the box read ff ff ff 00.
  CBlockVMTC img(4, 3);
  img.setPixel(1, 1, 0x80112233u);
  img.setPixel(2, 2, 0xFF445566u);
  // With no pixel set there is nothing to store: its packet has an image size of 0 by 0 but keeps
  // the 3 by 3 extent.
  CBlockVMTC blank(3, 3);
  // Two layers give two image packets followed by one closing packet, which holds the position 6,
  // the count 2 and the value 0x55. The images are held by pointer and must outlive the call.
  std::vector<SPastedLayer> layers(2);
  layers[0].index = 3;
  layers[0].image = &img;
  layers[0].name = u"A";
  layers[0].viewPos = {5, 6};
  layers[0].attr.ditherValue = 9;
  layers[1].index = 4;
  layers[1].image = &blank;
  // The text goes into a record ahead of the image packet: 5a 00 for the character, then the face
  // name as a length byte of 4 and four single-byte letters.
  SEvTextList text;
  text.chars.resize(1);
  text.chars[0].ch = u'Z';
  text.chars[0].faceName = "Face";
  text.align = 1;
  std::vector<SPastedLayer> textLayer(1);
  textLayer[0].index = 1;
  textLayer[0].image = &img;
  textLayer[0].name = u"T";
  textLayer[0].text = &text;
  // The position and the box share their first two numbers, so the event reads 1, 2, 1, 2, 3, 4 in
  // 32-bit fields. With the text attached the packet's length grows from 0x26 to 0x4e, though the
  // image and the name length are the same as in the first pasted layer.
  textLayer[0].textPos = {1, 2};
  textLayer[0].textBox = {1, 2, 3, 4};
  // The first event carries the whole status; it is not what is pinned.
  ASSERT_TRUE(recordChannelPacket(rec, kChanWand, {0, 0, {0, 0}, kChannelKindWand, 0, 0, 0, 0}, ch));
  // In the plain channel cases the status fills the first 26 bytes and the writer's own packet
  // starts after it, at 0d 04 for the seed. Inserting, dropping or moving a case can change the
  // status of those after it.
  expectPinned({
      {"seed",
       [&] {
         // The 300 needs both bytes of its field and is stored as 2c 01, after the closing 2 of
         // the argument list: the order in the packet is not the order of the arguments.
         return recordChannelPacket(rec, kChanSeed2, {1, 2, {3, 4}, kChannelKindSeed, 0, 1, 300, 2}, ch);
       },
       "000900000000000000000010332211000000803f00b0000000000d040100020008000000060000000300000004000000"
       "000001022c01020000000100000004000000040000000e000000100000000d0000000004284930b66b66a4e008d00000"},
      {"wand",
       [&] {
         return recordChannelPacket(rec, kChanWand, {1, 2, {3, 4}, kChannelKindWand, 2, 1, 40, 1}, ch);
       },
       "000900000000000000000010332211000000803f00b0000000000d010100020008000000060000000300000004000000"
       "010201012800020000000100000004000000040000000e000000100000000d0000000004284930b66b66a4e008d00000"},
      {"wand placed",
       [&] {
         // The extent here is the 40 by 30 passed in, not the channel's 8 by 6, and the offset 7,
         // -2 follows it as 07 00 00 00 fe ff ff ff. The occupied box stays in the channel's own
         // coordinates, 2, 1, 4, 4.
         return recordChannelExPacket(rec, kChanWandEx, {1, 2, {3, 4}, kChannelKindWandEx, 1, 0, 20, 3},
                                      {7, -2}, 40, 30, ch);
       },
       "000900000000000000000010332211000000803f00b0000000000d0301000200280000001e00000007000000feffffff"
       "030000000400000000000000000000000501000314000000020000000100000004000000040000000e00000010000000"
       "0d0000000004284930b66b66a4e008d00000"},
      {"seed placed",
       [&] {
         return recordChannelExPacket(rec, kChanSeedEx, {0, 0, {1, 1}, kChannelKindSeedEx, 0, 1, 10, 0},
                                      {0, 0}, 8, 6, ch);
       },
       "000900000000000000000010332211000000803f00b0000000000d020000000008000000060000000000000000000000"
       "01000000010000000000000000000000040001000a000000020000000100000004000000040000000e00000010000000"
       "0d0000000004284930b66b66a4e008d00000"},
      {"text shape",
       [&] {
         return recordChannelPacket(rec, kChanTextMask, {1, 0, {0, 0}, kChannelKindTextMask, 9, 1, 0, 0}, ch);
       },
       "000900000000000000000010332211000000803f00b0000000000d110100000008000000060000000000000000000000"
       "030901000000020000000100000004000000040000000e000000100000000d0000000004284930b66b66a4e008d00000"},
      {"colour range", [&] { return CSelectColorRangeUnit::writeRange(rec, 4, 1, 2, true, cols, ch, 3); },
       "00882400000002000000010000000200000000000000000000000000ff00010a000000ff000000140000000900000000"
       "000000000010332211000000803f00b0000000000d200400010008000000060000000000000000000000060300000000"
       "020000000100000004000000040000000e000000100000000d0000000004284930b66b66a4e008d00000"},
      {"properties", [&] { return CLayerPropertiesUnit::record(rec, 1, props, 0x0FF); },
       "04a00100ff00010580010902ccbbaa00fdff07000c000104500061007000650072000000"},
      {"properties without a name", [&] { return CLayerPropertiesUnit::record(rec, 2, props, 0x010); },
       "04a002001000010580010902ccbbaa00fdff070000000104"},
      {"properties with a pattern", [&] { return CLayerPropertiesUnit::record(rec, 1, withPattern, 0x201); },
       "04a001000102010580010902ccbbaa00fdff07000c00010450006100700065007200000000264d000000000000000000"
       "000008000000040003000000000000000000000000000000000000000000000000000000000000000000000000000000"
       "000000000000000000000000000000000000000000000000000044006f00740073000000000000000000000000000000"
       "000000000000000000000000000000000000000000000000000000000000000000000000000000000000080000000c00"
       "00000c000000000831022097f80029cbb800"},
      {"pasted layers", [&] { return CPasteLayersUnit::record(rec, 6, layers, 0x55); },
       "000900000000000000000061030002000000020000002001260000000400100000000400000003000000010000000100"
       "0000050000000600000000000000000000000000000000000000090000000000000000004100000033221180ffffff00"
       "ffffff00665544ff00610400000000000000000020011400000002000000000003000000030000000000000000000000"
       "000000000000000000000000000000000000000000000000000000000000000000000000047706000200550000000000"
       "0000"},
      {"pasted text layer", [&] { return CPasteLayersUnit::record(rec, 0, textLayer, 0); },
       "0009000000000000000000605a0004466163650000000000000000000000000000000000000000000000000000000000"
       "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
       "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
       "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
       "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
       "00000000000000610100020000000200000020014e000000040010000000040000000300000001000000010000000000"
       "000000000000000000000000000000000000000000000000000000000000000054000000010000000200000001000000"
       "0200000003000000040000000000000001000100010000000000000033221180ffffff00ffffff00665544ff04770000"
       "01000000000000000000"},
  });
}

}  // namespace zvt_events_layerPackets_test

namespace zvt_events_layerPackets_test {

// The pasted selection, the pasted text layer, the image packets, the older polygon and
// the filter packets, whole events pinned as they were first written: each event's status
// follows the last, so the order matters here too.
TEST_F(LayerPacketsTest, PasteImagePolygonAndFilterEventsKeepTheirBytes) {
  TChannel ch(8, 6);
  *ch.byteAt(2, 1) = 255;
  *ch.byteAt(5, 4) = 128;
  SEvTextList text;
  text.chars.resize(2);
  text.chars[0].ch = u'Z';
  text.chars[0].faceName = "Face";
  text.chars[1].ch = u'y';
  // Only this character has an outline; its points are written as floats, 1 to 4 reading 00 00 80
  // 3f up to 00 00 80 40.
  text.chars[1].segments = {{{1, 2}, {3, 4}}};
  text.align = 2;
  // Both blocks are filled with running values, 00 to 47 and c8 to ef, so a lost or moved byte is
  // easy to spot. The titled paste has the length 0x74: 72 and 40 bytes plus 4 for "T" and its
  // terminator. The case before it has 0x76 and ends with the text's own characters, Z and y.
  uint8_t header[72], block[40];
  for (int i = 0; i < 72; ++i) header[i] = uint8_t(i);
  for (int i = 0; i < 40; ++i) block[i] = uint8_t(200 + i);
  TMTC img(3, 2);
  // The pixels are numbered 1 to 6 by rows, with the number in all four of their bytes. The events
  // must hold 24 bytes (0x18) running from 01 to 06, which shows the row order and that no row
  // padding is stored.
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) std::memset(img.rowAddr(y) + 4 * x, y * 3 + x + 1, 4);
  // The fraction and the negative value show that the points are stored as floats: 3.5 is 00 00 60
  // 40 and -6 is 00 00 c0 c0. The point count 3 stands just before them.
  const std::vector<SEvPointF> pts = {{1, 2}, {3.5f, 4}, {5, -6}};
  // The values with the top bit set must keep all 32 bits, 0x80000001 becoming 01 00 00 80, and
  // the unequal entries would reveal a swapped order.
  const uint32_t d2[2] = {7, 0x80000001}, d4[4] = {1, 2, 3, 0xFFFFFFFF}, d6[6] = {6, 5, 4, 3, 2, 1};
  SEvFilterComplex fc{};
  fc.layer = 1;
  fc.select = 2;
  fc.count = 1;
  // One piece of five bytes, so the piece length and the total agree. The total must match the
  // size of fcData, whose bytes close the event.
  fc.eachLen = fc.allLen = 5;
  for (int i = 0; i < 8; ++i) fc.data[i] = uint32_t(i * 0x01010101);
  const uint8_t fcData[5] = {9, 8, 7, 6, 5};
  uint8_t floor[63];
  // The largest value is 62 * 3 = 186 (ba), so nothing wraps and the 63 bytes are all different.
  for (int i = 0; i < 63; ++i) floor[i] = uint8_t(i * 3);
  TMTC tex(2, 2);
  // Eight bytes are one row of two four-byte pixels. The rows get different values so that their
  // order shows in the event.
  std::memset(tex.rowAddr(0), 0x40, 8);
  std::memset(tex.rowAddr(1), 0x90, 8);
  // The tile only points at the texture. It adds a packet in front of the filter's: ten bytes of
  // name and sixteen of pixels make its length 0x1a. With none in both places that packet is
  // absent.
  const SFloorTexture tile{&tex, 0x1234, u"tile"}, none;
  // The first event carries the whole status; it is not what is pinned.
  ASSERT_TRUE(recordFilterPacket(rec, kFltNegative, 0, 0));
  // The status differs by writer here: the image and polygon events have ten bytes in front of
  // their packet, the filter events 26.
  expectPinned({
      {"selection paste",
       [&] {
         // The name length 0a 00 covers four characters and the terminator in bytes, and the
         // position 3, 4 is stored beside the box 2, 1, 4, 4 without being added to it.
         return CSelectPasteUnit::record(rec, 2, ch, 0, {3, 4}, u"Mask");
       },
       "000900000000000000000010332211000000803f00b0000000000d210200020000000100000004000000040000000700"
       "03000000040000000a00100000000d0000001800000000000000000000004d00610073006b0000000004284930b66b66"
       "a4e008d0000000000000000000000000"},
      {"text layer paste", [&] { return CTextPasteUnit::record(rec, header, block, text, u""); },
       "0009000000000000000000605a0004466163650000000000000000000000000000000000000000000000000000000000"
       "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
       "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
       "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
       "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
       "000000000000006079000000000000000000000000000000000000000000000000000000000000000000000000000000"
       "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
       "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
       "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
       "000000000000000000000000000000000000000000000000000000000000000000000000000000000000001000000000"
       "00000000803f00000040000040400000804004487600000000000000000102030405060708090a0b0c0d0e0f10111213"
       "1415161718191a1b1c1d1e1f202122232425262728292a2b2c2d2e2f303132333435363738393a3b3c3d3e3f40414243"
       "44454647c8c9cacbcccdcecfd0d1d2d3d4d5d6d7d8d9dadbdcdddedfe0e1e2e3e4e5e6e7e8e9eaebecedeeef5a007900"
       "0000"},
      {"titled text layer paste", [&] { return CTextPasteUnit::record(rec, header, block, text, u"T"); },
       "0009000000000000000000605a0004466163650000000000000000000000000000000000000000000000000000000000"
       "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
       "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
       "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
       "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
       "000000000000006079000000000000000000000000000000000000000000000000000000000000000000000000000000"
       "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
       "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
       "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
       "000000000000000000000000000000000000000000000000000000000000000000000000000000000000001000000000"
       "00000000803f00000040000040400000804004487400000000000000000102030405060708090a0b0c0d0e0f10111213"
       "1415161718191a1b1c1d1e1f202122232425262728292a2b2c2d2e2f303132333435363738393a3b3c3d3e3f40414243"
       "44454647c8c9cacbcccdcecfd0d1d2d3d4d5d6d7d8d9dadbdcdddedfe0e1e2e3e4e5e6e7e8e9eaebecedeeef54000000"},
      {"image into a layer",
       [&] { return recordImagePacket(rec, kGroupPaste, kPasteIntoLayer, 4, img, nullptr, u"a"); },
       "000900000000000000000c030400030000000200000020001c0000000400180000006100000001010101020202020303"
       "0303040404040505050506060606"},
      {"image as a new layer with its header",
       [&] { return recordImagePacket(rec, kGroupPaste, kPasteNewLayer, 0, img, header, u""); },
       "000900000000000000000c0400000300000002000000200160000000000018000000000102030405060708090a0b0c0d"
       "0e0f101112131415161718191a1b1c1d1e1f202122232425262728292a2b2c2d2e2f303132333435363738393a3b3c3d"
       "3e3f4041424344454647010101010202020203030303040404040505050506060606"},
      {"older polygon", [&] { return CSelectPolygonOldUnit::record(rec, 3, 1, pts, 2); },
       "000900000000000000000a1203000100020003000000803f0000004000006040000080400000a0400000c0c0"},
      {"filter without parameters", [&] { return recordFilterPacket(rec, kFltMonochrome, 2, 1); },
       "000900000000000000000010332211000000803f00b000000000205702000100"},
      {"filter of two", [&] { return recordFilterPacket(rec, kFltPosterize, 2, 1, d2); },
       "000900000000000000000010332211000000803f00b000000000211b020001000700000001000080"},
      {"filter of four", [&] { return recordFilterPacket(rec, kFltGamma, 2, 1, d4); },
       "000900000000000000000010332211000000803f00b000000000221802000100010000000200000003000000ffffffff"},
      {"filter of six", [&] { return recordFilterPacket(rec, kFltChromaticAberration, 2, 1, d6); },
       "000900000000000000000010332211000000803f00b00000000023800200010006000000050000000400000003000000"
       "0200000001000000"},
      {"filter block", [&] { return recordFilterBlockPacket(rec, kFltCustom, fc, fcData); },
       "000900000000000000000010332211000000803f00b00000000026330100020005000100050000000000000000000000"
       "0000010101010202020203030303040404040505050506060606070707070908070605"},
      {"floor with a texture", [&] { return recordFloorFilterPacket(rec, 1, 2, floor, none, tile); },
       "000900000000000000000010332211000000803f00b00000000000810100020000000200000020001a0000000a001000"
       "0000740069006c0065000000404040404040404090909090909090902663010002003f0001003f000000000000000000"
       "0000341200000000000000000000000000000000000000000000000000000000000306090c0f1215181b1e2124272a2d"
       "303336393c3f4245484b4e5154575a5d606366696c6f7275787b7e8184878a8d909396999c9fa2a5a8abaeb1b4b7ba"},
      {"floor alone", [&] { return recordFloorFilterPacket(rec, 1, 2, floor, none, none); },
       "000900000000000000000010332211000000803f00b0000000002663010002003f0001003f0000000000000000000000"
       "000000000000000000000000000000000000000000000000000000000000000306090c0f1215181b1e2124272a2d3033"
       "36393c3f4245484b4e5154575a5d606366696c6f7275787b7e8184878a8d909396999c9fa2a5a8abaeb1b4b7ba"},
  });
}

}  // namespace zvt_events_layerPackets_test

namespace zvt_events_layerPackets_test {

// The text events (the layer, attribute and character records in front of their packet)
// pinned by their length and hash as first written; a mismatch shows the bytes.
TEST_F(LayerPacketsTest, TextEventsKeepTheirBytes) {
  SEvTextList text;
  text.align = 1;
  text.chars.resize(2);
  // The reference stays valid because the list is resized before it is taken and does not grow
  // afterwards.
  SEvTextChar& a = text.chars[0];
  a.ch = u'Q';
  a.faceName = "Serif";
  a.charSet = 1;
  a.size = 24;
  // Single entries inside the metric arrays are set, so that a shift within these arrays would
  // change the hash.
  a.textMetric[3] = 7;
  a.glyphMetrics[5] = 6;
  a.kerning = -2;
  a.leading = 3;
  a.fontStyle = 2 | 8;
  a.outline = true;
  a.color = 0x00123456;
  a.segments = {{{1, 2}, {3, 4}}};
  // Left mostly at its defaults, so the hashes cover a sparsely filled character beside the full
  // one.
  text.chars[1].ch = u'r';
  text.chars[1].antiAlias = true;
  // Filled in once the text is complete, for the resample case, which is handed this source. Of
  // its two entries, one has characters and the other has an empty list.
  src.texts = {{2, text}, {6, SEvTextList{}}};
  ASSERT_TRUE(recordLayerListPacket(rec, kLayersDelete, 1, {}, 0));  // takes the whole status
  using Resample = CCanvasResampleUnit;
  // The null hex makes these cases compare by length and hash. The same text gives 548 bytes as a
  // new layer and 542 into a mask, so the two forms are not interchangeable.
  expectPinned({
      {"text as a new layer",
       [&] { return CTextDrawUnit::record(rec, 3, {40, 30}, {5, 6}, {1, 2, 20, 10}, text, true, true, false); },
       nullptr, 548, 0xe82a57124717a9d8ull},
      {"text into a mask",
       [&] { return CTextDrawUnit::record(rec, 2, {40, 30}, {0, 0}, {0, 0, 1, 1}, text, false, false, true); },
       nullptr, 542, 0xde4f75256be1bc29ull},
      {"resolution with text layers", [&] { return Resample{nullptr, 80, 60, 3, Resample::hq2}.record(rec, src); },
       nullptr, 538, 0xcb1d582f724686f8ull},
  });
}

}  // namespace zvt_events_layerPackets_test
