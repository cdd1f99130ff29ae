// First-generation pictures (.wpb) imported into a new document.
#include "docfile/WpbImport.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/Notice.h"
#include "platform/Stream.h"

namespace zvt_docfile_WpbImport_test {

namespace {

using namespace zv;

// One layer to be written by wpb(). The coded bytes are packets that go into the file as they are,
// so a test can make them too long, too short or empty.
struct SWpbLayer {
  uint8_t mode = LM_STD, opacity = 255, visible = 1;
  std::vector<uint8_t> coded;
};

// Builds a whole file in memory: a 31-byte header, then for each layer a 7-byte head, a 4-byte
// length and the coded bytes. Header bytes not set here stay zero.
std::vector<uint8_t> wpb(int32_t w, int32_t h, uint32_t colour, uint8_t active,
                         const std::vector<SWpbLayer>& layers, char version = '2') {
  std::vector<uint8_t> f(31, 0);
  f[0] = 'W', f[1] = 'P', f[2] = 'B', f[3] = uint8_t(version);
  // Low byte first whatever the host's order: 0x123456 is stored as 56 34 12 00.
  auto le32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) f[at + i] = uint8_t(v >> (8 * i));
  };
  le32(8, uint32_t(w));
  le32(12, uint32_t(h));
  le32(16, colour);
  // The count is stored less one, so two layers give 1. The list must not be empty, or the byte
  // would wrap to 255.
  f[20] = uint8_t(layers.size() - 1);
  f[21] = active;
  for (const auto& l : layers) {
    const uint8_t head[7] = {l.mode, l.opacity, l.visible, 0, 0, 0, 0};
    f.insert(f.end(), head, head + 7);
    for (int i = 0; i < 4; ++i) f.push_back(uint8_t(l.coded.size() >> (8 * i)));
    f.insert(f.end(), l.coded.begin(), l.coded.end());
  }
  return f;
}

// Runs the import while being constructed. The notice is set only around that call, so
// quiet.count() covers the import's own messages and nothing later.
struct Imported {
  explicit Imported(std::vector<uint8_t> bytes) : data(std::move(bytes)) {
    setNotice(&quiet);
    // Reads from the member, since the parameter has been moved from by now.
    CFixedMemStream s(data.data(), int64_t(data.size()));
    ok = importWpbStream(paper, s, "pic.wpb");
    setNotice(nullptr);
  }
  uint32_t pixel(int layer, int x, int y) { return paper.getLayerData(layer)->GetImage(0)->getColor(x, y); }
  std::vector<uint8_t> data;
  CQuietNotice quiet;
  TPaper paper{nullptr, 32, 32};
  bool ok = false;
};

TEST(WpbImport, PacketsFillFromTheBottomRowUp) {
  // 3 x 2 pixels: a repeat of 2 red, a literal of 2 (253) green and blue, an empty literal
  // (255), then a repeat of 124 white of which only 2 pixels remain.
  SWpbLayer l;
  // A literal's length is 255 less its first byte: 255 - 253 = 2. Packets run on across rows:
  // green ends the bottom row and blue starts the one above.
  l.coded = {2, 255, 0, 0, 253, 0, 255, 0, 0, 0, 255, 255, 124, 255, 255, 255};
  Imported im(wpb(3, 2, 0xFFFFFF, 0, {l}));
  ASSERT_TRUE(im.ok);
  ASSERT_EQ(im.paper.getLayerCount(), 1);
  EXPECT_EQ(im.pixel(0, 0, 1), 0x00FF0000u);  // bottom row first, alpha 0
  EXPECT_EQ(im.pixel(0, 1, 1), 0x00FF0000u);
  EXPECT_EQ(im.pixel(0, 2, 1), 0x0000FF00u);
  EXPECT_EQ(im.pixel(0, 0, 0), 0x000000FFu);
  EXPECT_EQ(im.pixel(0, 1, 0), 0x00FFFFFFu);
  EXPECT_EQ(im.pixel(0, 2, 0), 0x00FFFFFFu);
}

TEST(WpbImport, LayersModesAndActiveLayer) {
  SWpbLayer a, b;
  a.coded = {124, 255, 0, 0};
  b.mode = LM_MUL;
  b.opacity = 100;
  b.visible = 0;
  // Codes a single pixel, which lands at the bottom left, (0, 3).
  b.coded = {1, 1, 2, 3};
  Imported im(wpb(4, 4, 0x123456, 1, {a, b}));
  ASSERT_TRUE(im.ok);
  ASSERT_EQ(im.paper.getLayerCount(), 2);
  CLayerData& mul = *im.paper.getLayerData(1);
  EXPECT_EQ(mul.GetMode(), LM_MUL);
  EXPECT_EQ(mul.Opacity(), 100);
  EXPECT_FALSE(mul.Visible());
  EXPECT_EQ(im.pixel(1, 0, 3) >> 24, 255u);  // multiply layers become opaque
  EXPECT_EQ(im.pixel(1, 0, 3) & 0xFFFFFF, 0x010203u);
  EXPECT_EQ(im.pixel(0, 3, 0), 0x00FF0000u);
  EXPECT_EQ(im.paper.ActiveLayer(), 1);
  EXPECT_NE(im.paper.getLayerData(0)->title, im.paper.getLayerData(1)->title);
}

TEST(WpbImport, RefusesOtherSignaturesAndImpossibleSizes) {
  SWpbLayer l;
  // A wrong version digit, a zero width and too great a width, each refused with exactly one
  // message.
  for (auto bytes : {wpb(4, 4, 0, 0, {l}, '1'), wpb(0, 4, 0, 0, {l}), wpb(20000, 4, 0, 0, {l})}) {
    Imported im(bytes);
    EXPECT_FALSE(im.ok);
    EXPECT_EQ(im.quiet.count(), 1);
  }
  EXPECT_FALSE(importWpb(*std::make_unique<TPaper>(nullptr, 32, 32), "/nonexistent/x.wpb"));
}

TEST(WpbImport, AShortFileKeepsWhatItHolds) {
  SWpbLayer l;
  l.coded = {3, 9, 9, 9};
  auto bytes = wpb(3, 1, 0, 0, {l, l});
  // A layer here takes 7 + 4 + 4 = 15 bytes, so the second keeps its 7-byte head and still counts
  // as a layer.
  bytes.erase(bytes.end() - 8, bytes.end());  // the second layer's length and data are cut
  Imported im(bytes);
  ASSERT_TRUE(im.ok);
  ASSERT_EQ(im.paper.getLayerCount(), 2);
  EXPECT_EQ(im.pixel(0, 2, 0), 0x00090909u);
}

}  // namespace

}  // namespace zvt_docfile_WpbImport_test
