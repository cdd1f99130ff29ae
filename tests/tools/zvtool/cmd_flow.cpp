// zvtool flow: the document's flow image over raw images, for outside oracles.
// Images travel in the raw BGRA form of `zvtool vtc` ("ZVRB", width and height as
// little-endian 32-bit values, then the BGRA pixels, rows top-down).
//   flow mipmap X0 Y0 X1 Y1   two images of one size in (A, then B): A becomes a layer
//                             of a paper of that size and is loaded into the flow; B
//                             replaces the flow's level 0, the flow's levels are
//                             rebuilt over the rectangle, and levels 1 to 4 come out
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Registry.h"
#include "document/Paper.h"

namespace {

constexpr int32_t kMaxSide = 4096;

struct Raw {
  int32_t w = 0, h = 0;
  std::vector<uint32_t> px;
};

uint32_t readLE32(const uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24);
}

// 0, or the status code of what went wrong (9 read failed, 16 wrong tag, 17 wrong size).
int readRaw(Raw& img) {
  uint8_t head[12];
  if (std::fread(head, 1, sizeof head, stdin) != sizeof head) return 9;
  if (std::memcmp(head, "ZVRB", 4) != 0) return 16;
  const uint32_t w = readLE32(head + 4), h = readLE32(head + 8);
  if (w == 0 || h == 0 || w > uint32_t(kMaxSide) || h > uint32_t(kMaxSide)) return 17;
  img.w = int32_t(w);
  img.h = int32_t(h);
  img.px.resize(size_t(w) * h);
  return std::fread(img.px.data(), 4, img.px.size(), stdin) == img.px.size() ? 0 : 9;
}

bool writeRaw(const zv::TMTC& tc) {
  uint8_t head[12] = {'Z', 'V', 'R', 'B'};
  for (int i = 0; i < 4; ++i) {
    head[4 + i] = uint8_t(uint32_t(tc.width()) >> (8 * i));
    head[8 + i] = uint8_t(uint32_t(tc.height()) >> (8 * i));
  }
  if (std::fwrite(head, 1, sizeof head, stdout) != sizeof head) return false;
  for (int32_t y = 0; y < tc.height(); ++y)
    if (std::fwrite(tc.pixel(0, y), 4, size_t(tc.width()), stdout) != size_t(tc.width())) return false;
  return true;
}

void copyInto(zv::TMTC& tc, const Raw& img) {
  for (int32_t y = 0; y < img.h; ++y)
    std::memcpy(tc.pixel(0, y), img.px.data() + size_t(y) * img.w, size_t(img.w) * 4);
}

int run(int argc, char** argv) {
  if (argc != 6 || std::strcmp(argv[1], "mipmap") != 0) return zvtool::kUsageError;
  const zv::sRect r{std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5])};
  Raw a, b;
  if (int st = readRaw(a)) return st;
  if (int st = readRaw(b)) return st;
  if (a.w != b.w || a.h != b.h) return 17;
  zv::TPaper paper(nullptr, 64, 64);
  paper.changePaperSize(nullptr, a.w, a.h);
  zv::CLayerMngr& layers = *paper.getLayerMngr();
  if (layers.insertLayer(0, a.w, a.h, zv::LM_STD, false, 255, true) != 0) return 1;
  layers.setCurIndex(0);
  zv::TMTC flat(a.w, a.h);
  if (!flat.isEnable()) return 1;
  copyInto(flat, a);
  if (!paper.bltToLayer(0, flat, 0, 0, 255)) return 1;
  zv::TFlowImage& flow = *paper.FlowImage();
  if (!paper.SetFlow(&flow, 0, true)) return 1;
  // B goes into level 0 where A lies; the block grid beyond stays as loaded.
  zv::TMTC& l0 = *flow.Image();
  zv::sPos at{0, 0};
  zv::sBox all{0, 0, b.w, b.h};
  copyInto(flat, b);
  l0.copyArea(flat, at, all);
  flow.updateMipmap(&r);
  for (int32_t k = 1; k < zv::kMergedLevels; ++k)
    if (!writeRaw(*flow.getImage(k))) return 8;
  return 0;
}

}  // namespace

ZVTOOL_COMMAND(flow, "flow", "mipmap X0 Y0 X1 Y1  (images A then B in, flow levels 1..4 out)", run);
