/*
 * Checks the byte layouts used for the clipboard: flat and V5 DIBs, layer records, boxes and text
 * records. Most tests build a block with the writer, compare bytes at fixed offsets or pass the
 * block to its reader, then damage a copy and expect the reader to refuse it. Pictures come from
 * fillPositions, so a wrong row or column shows up as a wrong value. Sizes are asserted before
 * bytes are indexed, since the small read helpers do no bounds check.
 */
#include "files/ClipFormats.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/Stream.h"

namespace zvt_files_ClipFormats_test {

using namespace zv;

namespace {

// Builds the value from single bytes, low byte first, so the offset needs no alignment. The caller
// must make sure that o + 4 bytes exist.
uint32_t u32(const std::vector<uint8_t>& v, size_t o) {
  return uint32_t(v[o]) | uint32_t(v[o + 1]) << 8 | uint32_t(v[o + 2]) << 16 | uint32_t(v[o + 3]) << 24;
}
uint16_t u16(const std::vector<uint8_t>& v, size_t o) { return uint16_t(v[o] | v[o + 1] << 8); }
// The write counterpart of u32: it overwrites four bytes in place and never grows the vector.
void set32(std::vector<uint8_t>& v, size_t o, uint32_t x) {
  for (int i = 0; i < 4; ++i) v[o + i] = uint8_t(x >> (8 * i));
}

// 3x2 image whose pixels say where they are: B = x, G = y, R = 200, A = 10 + x + 10y.
void fillPositions(TMTC& t) {
  const int32_t w = t.width(), h = t.height();
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) *t.pixel(x, y) = {uint8_t(x), uint8_t(y), 200, uint8_t(10 + x + 10 * y)};
}

}  // namespace

TEST(ClipFormats, OverWhiteByTheFormula) {
  // Hand-computed: (c*a + 255*(255-a) + 127) * 32897 >> 23.
  EXPECT_EQ(compositeOverWhite(0, 128), 127);
  // With zero alpha the colour drops out: 0 + 65025 + 127 = 65152, and 65152 * 32897 >> 23 is 255.
  EXPECT_EQ(compositeOverWhite(0, 0), 255);
  EXPECT_EQ(compositeOverWhite(0, 255), 0);
  EXPECT_EQ(compositeOverWhite(200, 255), 200);
  EXPECT_EQ(compositeOverWhite(100, 51), 224);  // (5100 + 52020 + 127) / 255 = 224.5 -> 224
}

TEST(ClipFormats, FlatDibHeaderRowsAndPadding) {
  TMTC t(1, 2);
  *t.pixel(0, 0) = {0, 0, 0, 128};  // top row
  *t.pixel(0, 1) = {0, 0, 0, 0};
  // The area is given as x, y, width and height.
  const auto d = MakeClipDib(t, {0, 0, 1, 2}, 24);
  ASSERT_EQ(d.size(), 40u + 2 * 4);  // 3 bytes padded to 4
  const uint32_t want[] = {40, 1, 2};
  for (int i = 0; i < 3; ++i) EXPECT_EQ(u32(d, i * 4), want[i]);
  EXPECT_EQ(u16(d, 12), 1);
  EXPECT_EQ(u16(d, 14), 24);
  EXPECT_EQ(u32(d, 16), 0u);
  // Image bytes with padding: 2 rows of 4.
  EXPECT_EQ(u32(d, 20), 8u);
  EXPECT_EQ(u32(d, 24), 2835u);
  EXPECT_EQ(u32(d, 28), 2835u);
  // Bottom row first: the transparent pixel gives white, the half-covered black 127.
  EXPECT_EQ(d[40], 255);
  // The second stored row starts at 40 + 4, so the padding byte counts here.
  EXPECT_EQ(d[44], 127);
  EXPECT_EQ(d[47], 0);  // padding
  // A 32-bit row of one pixel also takes 4 bytes, so the block has the same size as the 24-bit
  // one. The colours are still laid over white, and the fourth byte is 255 even for the pixel
  // whose alpha was 0.
  const auto d32 = MakeClipDib(t, {0, 0, 1, 2}, 32);
  ASSERT_EQ(d32.size(), 48u);
  EXPECT_EQ(u16(d32, 14), 32);
  EXPECT_EQ(d32[43], 255);
  EXPECT_EQ(d32[44], 127);
}

TEST(ClipFormats, DibV5HeaderBytes) {
  TMTC t(3, 2);
  fillPositions(t);
  const auto d = MakeClipDibV5(t, {0, 0, 3, 2});
  // 124 header bytes, then the three colour masks once more (12 bytes), so the pixels start at
  // 136.
  ASSERT_EQ(d.size(), 136u + 3 * 2 * 4);
  const std::pair<size_t, uint32_t> fields[] = {
      {0, 124},          {4, 3},           {8, 2},           {16, 3},          {20, 24},          {24, 2835},
      {28, 2835},        {32, 0},          {36, 0},          {40, 0x00FF0000}, {44, 0x0000FF00},  {48, 0x000000FF},
      {52, 0xFF000000},  {56, 0x73524742}, {108, 4},         {112, 0},         {120, 0},          {124, 0x00FF0000},
      {128, 0x0000FF00}, {132, 0x000000FF}};
  for (auto [off, val] : fields) EXPECT_EQ(u32(d, off), val) << "offset " << off;
  EXPECT_EQ(u16(d, 12), 1);
  EXPECT_EQ(u16(d, 14), 32);
  for (size_t o = 60; o < 108; ++o) EXPECT_EQ(d[o], 0) << o;
  // Pixels as stored, bottom row (y = 1) first.
  EXPECT_EQ(d[136], 0);
  EXPECT_EQ(d[137], 1);
  // Alpha is kept here, not flattened: 10 + 0 + 10 * 1 = 20 for x = 0, y = 1.
  EXPECT_EQ(d[139], 20);
  EXPECT_EQ(d[136 + 12 + 4], 1);  // x = 1 of the top row
}

TEST(ClipFormats, AreaRightOfTheEdgeKeepsItsWidthAndClips) {
  TMTC t(5, 3);
  fillPositions(t);
  const auto d = MakeClipDibV5(t, {2, 1, 2, 5});  // runs past the bottom: clipped to 2 rows
  ASSERT_EQ(d.size(), 136u + 2 * 2 * 4);
  EXPECT_EQ(u32(d, 4), 2u);
  EXPECT_EQ(u32(d, 8), 2u);
  EXPECT_EQ(d[136], 2);      // bottom row (y = 2) starts at x = 2
  EXPECT_EQ(d[137], 2);
  EXPECT_EQ(d[136 + 8], 2);  // next row y = 1, x = 2
  EXPECT_EQ(d[136 + 9], 1);
  // Column 5 is the first one past a picture 5 wide, and below, x from -4 to -2 lies wholly to the
  // left. An area without a pixel in the picture gives an empty block, not a bare header.
  EXPECT_TRUE(MakeClipDibV5(t, {5, 0, 2, 2}).empty());
  EXPECT_TRUE(MakeClipDib(t, {-4, 0, 3, 2}, 24).empty());
}

TEST(ClipFormats, OwnFormsReadBack) {
  TMTC t(5, 3);
  fillPositions(t);
  auto v5 = MakeClipDibV5(t, {0, 0, 5, 3});
  auto img = ClipDibToImage(v5.data(), v5.size());
  ASSERT_TRUE(img);
  ASSERT_EQ(img->width(), 5);
  ASSERT_EQ(img->height(), 3);
  for (int32_t y = 0; y < 3; ++y)
    for (int32_t x = 0; x < 5; ++x) EXPECT_EQ(img->getColor(x, y), t.getColor(x, y)) << x << "," << y;
  int32_t w, h, bits;
  ASSERT_TRUE(ClipDibInfo(v5.data(), v5.size(), w, h, bits));
  EXPECT_EQ(w, 5);
  EXPECT_EQ(bits, 32);

  auto d24 = MakeClipDib(t, {0, 0, 5, 3}, 24);
  img = ClipDibToImage(d24.data(), d24.size());
  ASSERT_TRUE(img);
  // The alpha at (1, 2) is 10 + 1 + 20 = 31. The 24-bit form cannot hold it, so each channel comes
  // back mixed with white and the pixel reads as opaque.
  EXPECT_EQ(*img->pixel(1, 2), (sBGRA{compositeOverWhite(1, 31), compositeOverWhite(2, 31), compositeOverWhite(200, 31), 255}));
  // Top row first (negative height) reads as the same picture.
  set32(v5, 8, uint32_t(-3));
  std::vector<uint8_t> flipped(v5);
  // A row is 5 * 4 = 20 bytes. The copy already carries the height of -3, so only its rows need
  // reversing.
  for (int r = 0; r < 3; ++r) std::memcpy(flipped.data() + 136 + r * 20, v5.data() + 136 + (2 - r) * 20, 20);
  img = ClipDibToImage(flipped.data(), flipped.size());
  ASSERT_TRUE(img);
  EXPECT_EQ(img->getColor(4, 0), t.getColor(4, 0));
}

TEST(ClipFormats, ForeignMasks) {
  TMTC t(3, 2);
  fillPositions(t);
  auto v5 = MakeClipDibV5(t, {0, 0, 3, 2});
  auto ten = v5;  // 10-10-10 masks: not converted, all zero
  set32(ten, 40, 0x3FF00000);
  set32(ten, 44, 0x000FFC00);
  set32(ten, 48, 0x000003FF);
  set32(ten, 52, 0);
  auto img = ClipDibToImage(ten.data(), ten.size());
  ASSERT_TRUE(img);
  EXPECT_TRUE(img->isTransparent());
  EXPECT_EQ(img->getColor(1, 1), 0u);
  auto noAlpha = v5;  // no alpha mask: opaque
  set32(noAlpha, 52, 0);
  img = ClipDibToImage(noAlpha.data(), noAlpha.size());
  ASSERT_TRUE(img);
  // The stored alpha byte is still 10 + 2 = 12; without a mask for it the reader gives 255
  // instead.
  EXPECT_EQ(img->pixel(2, 0)->A, 255);
  EXPECT_EQ(img->pixel(2, 0)->B, 2);
}

TEST(ClipFormats, LyingSizesRefused) {
  TMTC t(4, 4);
  fillPositions(t);
  const auto v5 = MakeClipDibV5(t, {0, 0, 4, 4});
  struct Case {
    const char* what;
    size_t off;
    uint32_t value;
    // Bytes taken off the end after the field is set. The last case writes the header size already
    // there, so the cut alone makes it bad.
    size_t cut;
  } cases[] = {
      {"rows past the end", 8, 5, 0},
      {"huge width", 4, 0x7FFFFFFF, 0},
      {"huge negative height", 8, 0x80000000, 0},
      {"header larger than the block", 0, 100000, 0},
      {"header too small", 0, 12, 0},
      {"zero width", 4, 0, 0},
      {"16 bits", 14, 16, 0},
      {"truncated block", 0, 124, 1},
  };
  for (const Case& c : cases) {
    // Each case starts from the intact block, so one damage cannot hide another.
    auto d = v5;
    // The bit count has only 16 bits; set32 would also overwrite the compression field at 16.
    if (c.off == 14) {
      d[14] = uint8_t(c.value);
      d[15] = 0;
    } else {
      set32(d, c.off, c.value);
    }
    if (c.cut) d.resize(d.size() - c.cut);
    EXPECT_FALSE(ClipDibToImage(d.data(), d.size())) << c.what;
  }
  auto flat = MakeClipDib(t, {0, 0, 4, 4}, 24);
  ASSERT_TRUE(ClipDibToImage(flat.data(), flat.size()));
  // With 4 bytes an entry, 0x40000000 entries make 2^32 bytes, which wraps to 0 in 32 bits. A
  // reader that multiplied in that width would accept the block.
  set32(flat, 32, 0x40000000);  // a colour table that would end far past the block
  EXPECT_FALSE(ClipDibToImage(flat.data(), flat.size()));
  // One byte less than the smallest header, 40.
  EXPECT_FALSE(ClipDibToImage(v5.data(), 39));
  EXPECT_FALSE(ClipDibToImage(nullptr, 0));
}

TEST(ClipFormats, LayerRecordBoundByItsBytes) {
  // An 8-byte head of tag and length, 72 bytes of attributes, then the title in 16-bit characters
  // from offset 80.
  std::vector<uint8_t> rec(8 + 72 + 6, 0);
  std::memcpy(rec.data(), "ZLYR", 4);
  set32(rec, 4, 72 + 6);
  rec[8 + 0] = 7;
  rec[80] = 'a';
  rec[82] = 'b';  // title "ab" then its zero
  MarkClipLayerRecord(rec);
  EXPECT_EQ(rec[12] & 0x40, 0x40);
  SClipLayerAttr a;
  ASSERT_TRUE(ReadClipLayerAttr(rec.data(), rec.size(), a));
  EXPECT_EQ(a.hdr[0], 7);
  EXPECT_EQ(a.title, u"ab");

  auto unterminated = rec;  // no zero before the end: the title stops at the record's end
  // Overwrites the terminating zero. The record ends at byte 86, so the length alone has to stop
  // the title.
  unterminated[84] = 'c';
  ASSERT_TRUE(ReadClipLayerAttr(unterminated.data(), unterminated.size(), a));
  EXPECT_EQ(a.title, u"abc");

  auto lying = rec;
  set32(lying, 4, 0x7FFFFFF0);
  EXPECT_FALSE(ReadClipLayerAttr(lying.data(), lying.size(), a));
  auto small = rec;
  // One byte short of the fixed attributes.
  set32(small, 4, 71);
  EXPECT_FALSE(ReadClipLayerAttr(small.data(), small.size(), a));
  auto tag = rec;
  tag[0] = 'X';
  EXPECT_FALSE(ReadClipLayerAttr(tag.data(), tag.size(), a));
  EXPECT_FALSE(ReadClipLayerAttr(rec.data(), 79, a));
}

TEST(ClipFormats, BoxAndArrowKeys) {
  const sBox b{-3, 4, 100, 7};
  const auto bytes = MakeClipBox(b);
  ASSERT_EQ(bytes.size(), 16u);
  // Negative coordinates are stored in two's complement, hence the comparison as unsigned.
  EXPECT_EQ(u32(bytes, 0), uint32_t(-3));
  sBox r{};
  ASSERT_TRUE(ReadClipBoxData(bytes.data(), bytes.size(), r));
  EXPECT_EQ(r, b);
  EXPECT_FALSE(ReadClipBoxData(bytes.data(), 15, r));
}

TEST(ClipFormats, TextRecordReadsBackAndStopsAtItsEnd) {
  STextLayerChunk t;
  t.pos = {3, 4};
  t.box = {1, 2, 30, 40};
  t.align = 2;
  t.vert = true;
  for (char16_t ch : {u'A', u'\u3042'}) {
    STextCharRecord c;
    c.character = ch;
    c.faceName = "DejaVu Sans";
    c.pointSize = 12;
    c.flags = kCharBold | kCharAntialias;
    c.colour = 0x112233;
    c.kerning = -2;
    // Filled with the low byte of the character, 0x41 or 0x42, so swapped outlines would be
    // noticed.
    c.outline.assign(32, uint8_t(ch));
    t.chars.push_back(c);
  }
  TMemoryStream s;
  ASSERT_EQ(WriteTextForClipboard(s, t, nullptr), ST_OK);
  // Points into the stream's own memory, so the stream must stay alive and unchanged while b is
  // used.
  const auto* b = static_cast<const uint8_t*>(s.Memory());
  const size_t n = size_t(s.getSize());
  STextLayerChunk r;
  ASSERT_TRUE(ReadClipTextLayer(b, n, r));
  EXPECT_EQ(r.pos, t.pos);
  EXPECT_EQ(r.box, t.box);
  EXPECT_TRUE(r.vert);
  ASSERT_EQ(r.chars.size(), 2u);
  EXPECT_EQ(r.chars[1].character, u'\u3042');
  EXPECT_EQ(r.chars[1].faceName, "DejaVu Sans");
  EXPECT_EQ(r.chars[1].kerning, -2);
  EXPECT_EQ(r.chars[1].outline, t.chars[1].outline);

  // A count that runs past the record: false, with the characters read so far.
  std::vector<uint8_t> more(b, b + n);
  set32(more, 32, 3);
  STextLayerChunk r2;
  EXPECT_FALSE(ReadClipTextLayer(more.data(), more.size(), r2));
  EXPECT_EQ(r2.chars.size(), 2u);
  // A size field larger than the bytes: bound by what is really there.
  std::vector<uint8_t> cut(b, b + n - 1);
  STextLayerChunk r3;
  EXPECT_FALSE(ReadClipTextLayer(cut.data(), cut.size(), r3));
  // The missing byte belongs to the second character's outline, so only the first character is
  // complete.
  EXPECT_EQ(r3.chars.size(), 1u);
  set32(more, 4, 47);
  EXPECT_FALSE(ReadClipTextLayer(more.data(), more.size(), r3));
}

}  // namespace zvt_files_ClipFormats_test
