// Recorded filter values are outside data: the replay entries of groups 32 to 35 and 38
// (lighting and floor) take any record (zero divisors, huge counts and sizes, values that are no numbers)
// on a small document, with or without a selection and the transparency lock, and must
// end in a result, never a crash, a hang or a huge allocation.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "document/Paper.h"
#include "document/commands/PaperFilter.h"
#include "document/layers/Layer.h"
#include "platform/Notice.h"
#include "platform/Status.h"
#include "pixels/channel.h"

using namespace zv;

namespace {

constexpr int32_t kW = 24, kH = 16;
// One light's record, 56 bytes; the most the input hands over.
constexpr size_t kLight = 56, kMaxLights = 20;

const TMTC& picture() {
  static TMTC img(kW, kH);
  static const bool drawn = [] {
    for (int32_t y = 0; y < kH; ++y)
      for (int32_t x = 0; x < kW; ++x)
        *img.pixel(x, y) = sBGRA{uint8_t(x * 10), uint8_t(y * 15), uint8_t(x * y), uint8_t(x > 18 ? 60 : 255)};
    return true;
  }();
  (void)drawn;
  return img;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static CQuietNotice quiet;
  setNotice(&quiet);
  if (size < 3) return 0;
  static const uint8_t groups[5] = {32, 33, 34, 35, 38};
  const uint8_t group = groups[data[0] % 5], code = data[1], flags = data[2];
  data += 3;
  size -= 3;

  TPaper paper(&headlessPaperHost(), 64, 64);
  if (paper.eventEditCreate("fuzz", paper.FlowImage(), kW, kH, kW, kH, 72, false, false) != ST_OK) return 0;
  if (!paper.eventPasteNewLayer(paper.FlowImage(), picture(), nullptr, false)) return 0;
  const int32_t idx = paper.ActiveLayer();
  if (idx < 0) return 0;
  if (flags & 1) paper.getLayerData(idx)->setMaskProtected(true);
  if (flags & 2) paper.eventSelectRect(paper.FlowImage(), idx, {3, 2}, {17, 13}, matNew, false);
  const bool push = flags & 4;
  paper.SetFlow(paper.FlowImage(), idx, false);

  if (group != 38) {
    uint32_t d[6] = {};
    std::memcpy(d, data, std::min(size, sizeof d));
    (void)eventFilterReplay(paper, paper.FlowImage(), idx, group, code, d, flags & 8, push);
    return 0;
  }
  // A floor record: 63 parameter bytes over the initialised record, textures of an odd
  // size or of the kernels' own, or none.
  if (code % 4 == 0) {
    if (size < 63) return 0;
    SFltFloor f;
    initFltFloor(f);
    std::memcpy(&f.sfloor, data, 63);
    static const std::shared_ptr<TMTC> odd = std::make_shared<TMTC>(17, 6);
    static const std::shared_ptr<TMTC> square = std::make_shared<TMTC>(kFloorTextureSize, kFloorTextureSize);
    if (!(flags & 16)) f.stex[0].tc = flags & 32 ? odd : square;
    if (!(flags & 64)) f.stex[1].tc = flags & 128 ? odd : square;
    (void)eventFilterFloorOld(paper, paper.FlowImage(), idx, push, f);
    return 0;
  }
  // A lighting block: data0, data1, then lights.
  if (size < 8) return 0;
  sFltObjComplex c;
  const size_t n = std::min((size - 8) / kLight, kMaxLights);
  if (n == 0) return 0;
  std::vector<uint8_t> lights(data + 8, data + 8 + n * kLight);
  initFltObjComplex(c, uint16_t(n), uint16_t(kLight));
  std::memcpy(&c.data0.bits, data, 4);
  std::memcpy(&c.data1.bits, data + 4, 4);
  c.data = lights.data();
  (void)eventFilterLightingReplay(paper, paper.FlowImage(), idx, code & 1 ? 39 : 74, c, push);
  return 0;
}
