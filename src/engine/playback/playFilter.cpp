// Filter events (groups 32 to 35 and 38) play from their units in the command table;
// here is what the player keeps for them: the floor's received textures, and the answer
// to a filter packet no unit holds.
#include <cstddef>
#include <memory>

#include "document/Paper.h"
#include "events/packetLayouts.h"
#include "pixels/vtc.h"
#include "playback/evntPlayer.h"

namespace zv {

namespace {

std::shared_ptr<TMTC> imageOf(const SPlayImage& im) {
  if (im.width <= 0 || im.height <= 0 || im.pixels.size() < size_t(im.width) * size_t(im.height)) return nullptr;
  auto t = std::make_shared<TMTC>(im.width, im.height);
  if (!t->isEnable()) return nullptr;
  for (int32_t y = 0; y < im.height; ++y)
    for (int32_t x = 0; x < im.width; ++x)
      *t->pixel(x, y) = sBGRA::fromU32(im.pixels[size_t(y) * size_t(im.width) + size_t(x)]);
  return t;
}

}  // namespace

std::shared_ptr<TMTC> CEventPlayer::takeFloorTexture(int slot) {
  std::unique_ptr<SPlayImage> got = std::move(slot ? playTC1 : playTC0);
  return got ? imageOf(*got) : nullptr;
}

// A block filter's code that no row of the filter table has: its record's fixed part and
// its layer are read as any filter's, then the packet is one this program does not replay.
bool CEventPlayer::playFilterWithoutUnit(const SPacketView& r) {
  if (r.size() < sizeof(SEvFilterComplex)) return shortRead(r);
  if (!layerAt(r.as<SEvFilterTarget>().layer)) return bad(r, "no such layer");
  return notAvailable(r, "filter playback");
}

}  // namespace zv
