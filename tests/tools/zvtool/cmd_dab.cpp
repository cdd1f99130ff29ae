// zvtool dab: round dabs as weight planes, for outside oracles.
//   dab dot W H CX CY R S    2048 little-endian int32 fall-off entries on stdin;
//                            out: W*H bytes, the weight each pixel of the dot got
//   dab disc W H CX CY R S   out: W*H bytes, the weight of each pixel of the span disc
// Rows are top-down. Pixels the dab does not reach are 0.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Registry.h"
#include "pixels/pixelPut.h"
#include "pixels/vtcDab.h"

namespace {

std::vector<uint8_t>* gPlane = nullptr;
int32_t gWidth = 0;

void recordDot(const zv::SPutContext&, zv::sBGRA*, int32_t x, int32_t y, uint8_t w, uint32_t) {
  (*gPlane)[size_t(y) * size_t(gWidth) + size_t(x)] = w;
}
void recordByte(uint8_t* p, uint8_t, uint8_t w) {
  *p = w;
}

int run(int argc, char** argv) {
  if (argc != 8) return zvtool::kUsageError;
  const std::string op = argv[1];
  const int32_t w = std::atoi(argv[2]), h = std::atoi(argv[3]);
  if (w <= 0 || h <= 0 || w > 4096 || h > 4096) return zvtool::kUsageError;
  const float cx = std::strtof(argv[4], nullptr), cy = std::strtof(argv[5], nullptr);
  const float r = std::strtof(argv[6], nullptr), s = std::strtof(argv[7], nullptr);
  std::vector<uint8_t> plane(size_t(w) * size_t(h));
  zv::SPutContext put;
  zv::TFallOffTable table{};
  put.fallOff = table.data();
  if (op == "dot") {
    if (std::fread(table.data(), 4, zv::kFallOffEntries, stdin) != size_t(zv::kFallOffEntries)) return 9;
    zv::TMTC img(w, h);
    if (!img.isEnable()) return 1;
    gPlane = &plane;
    gWidth = w;
    put.pixel4 = recordDot;
    zv::drawDotOnImage(put, img, 0, cx, cy, r, s);
  } else if (op == "disc") {
    zv::TChannel ch(w, h);
    if (!ch.isEnable()) return 1;
    put.channelPut = recordByte;
    zv::drawDotOnChannel(put, ch, 255, cx, cy, r, s);
    for (int32_t y = 0; y < h; ++y) std::memcpy(&plane[size_t(y) * size_t(w)], ch.byteAt(0, y), size_t(w));
  } else {
    return zvtool::kUsageError;
  }
  return std::fwrite(plane.data(), 1, plane.size(), stdout) == plane.size() ? 0 : 8;
}

}  // namespace

ZVTOOL_COMMAND(dab, "dab", "dot W H CX CY R S | disc W H CX CY R S", run);
