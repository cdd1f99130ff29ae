// The packet of an image a document was opened from (both its forms) replays as the
// picture in the bottom layer, which takes the image's size when it has another.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "../document/recordedReplay.h"
#include "document/Paper.h"
#include "document/layers/Layer.h"
#include "events/evnt.h"
#include "events/packetCodes.h"
#include "events/packetLayouts.h"

namespace zvt_playback_opened_image_units_test {

using namespace zv;
using zvtest::Replay;

namespace {

uint32_t pixelOf(int32_t x, int32_t y) {
  return 0xFF000000u | uint32_t(y) << 16 | uint32_t(x) << 8 | 0x40u;
}

// The packet as the program writes it on opening a picture: no layer header, no name.
std::vector<uint8_t> openedImagePacket(uint8_t code, uint32_t w, uint32_t h) {
  const uint32_t rows = w * h * 4;
  const SEvImageHead head{0, w, h, 32, 0, rows, 0, rows};
  std::vector<uint8_t> b{kGroupPaste, code};
  const auto* x = reinterpret_cast<const uint8_t*>(&head);
  b.insert(b.end(), x, x + sizeof head);
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t i = 0; i < w; ++i) {
      const uint32_t c = pixelOf(int32_t(i), int32_t(y));
      uint8_t px[4];
      std::memcpy(px, &c, 4);
      b.insert(b.end(), px, px + 4);
    }
  return b;
}

}  // namespace

TEST(OpenedImageUnits, AnOpenedImageReplaysIntoTheBottomLayerAtItsOwnSize) {
  struct Case {
    const char* name;
    uint8_t code;
    int32_t w, h;
  };
  const Case cases[] = {
      {"another size", kPasteOpen, 20, 10},
      {"another size, older form", kPasteOpenA, 20, 10},
      {"the paper's size", kPasteOpen, 40, 30},
      {"the paper's size, older form", kPasteOpenA, 40, 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TPaper live{&headlessPaperHost(), 64, 64};
    ASSERT_EQ(live.eventEditCreate("a", live.FlowImage(), 40, 30, 40, 30, 72, false, false), ST_OK);
    std::vector<uint8_t> b = zvtest::recordedBytes(live);
    const std::vector<uint8_t> packet = openedImagePacket(c.code, uint32_t(c.w), uint32_t(c.h));
    b.insert(b.end(), packet.begin(), packet.end());
    Replay r(b, live.getEventRecorder()->EventCount() + 1);
    ASSERT_EQ(r.run(), "");

    ASSERT_EQ(r.paper.getLayerCount(), 1);
    CLayerData& l = *r.paper.getLayerData(0);
    EXPECT_EQ(l.imageSize().x, c.w);
    EXPECT_EQ(l.imageSize().y, c.h);
    for (const auto& [x, y] :
         {std::pair{0, 0}, std::pair{c.w - 1, 0}, std::pair{7, 5}, std::pair{c.w - 1, c.h - 1}})
      EXPECT_EQ(l.GetImage(0)->getColor(x, y), pixelOf(x, y)) << x << "," << y;
  }
}

}  // namespace zvt_playback_opened_image_units_test
