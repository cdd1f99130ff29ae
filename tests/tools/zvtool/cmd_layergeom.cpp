// zvtool layergeom: builds one turned, rotated or scaled layer from a raw image placed
// on a paper, so that script tests can compare it with an independent computation.
// Prints the new layer's view position; writes its level-0 image as a raw file.
//
// Raw image files (test driver only): width and height as little-endian 32-bit
// values, then width * height BGRA pixels, rows top-down.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Registry.h"
#include "document/PaperGeometry.h"
#include "platform/SafeFile.h"
#include "platform/Status.h"

namespace {

using namespace zv;

bool readInt(const char* s, int32_t& out) {
  char* end = nullptr;
  const long v = std::strtol(s, &end, 10);
  if (end == s || *end != '\0' || v < INT32_MIN || v > INT32_MAX) return false;
  out = int32_t(v);
  return true;
}

std::unique_ptr<CLayerData> loadLayer(const char* path, TPoint vp, sSize paper) {
  FILE* f = std::fopen(path, "rb");
  if (!f) return nullptr;
  uint32_t hdr[2];
  std::unique_ptr<CLayerData> ld;
  if (std::fread(hdr, 4, 2, f) == 2 && hdr[0] > 0 && hdr[1] > 0 && hdr[0] <= 32767 && hdr[1] <= 32767) {
    ld = std::make_unique<CLayerData>(0, false);
    if (!ld->createLayer(int32_t(hdr[0]), int32_t(hdr[1]), 32, LM_STD, ltRaster)) ld.reset();
  }
  for (uint32_t y = 0; ld && y < hdr[1]; ++y)
    for (uint32_t x = 0; x < hdr[0]; ++x) {
      uint32_t c;
      if (std::fread(&c, 4, 1, f) != 1) {
        ld.reset();
        break;
      }
      ld->imageTC->setPixel(int32_t(x), int32_t(y), c);
    }
  if (ld && std::fgetc(f) != EOF) ld.reset();  // nothing may follow the pixels
  std::fclose(f);
  if (ld) {
    ld->ViewPos = vp;
    ld->viewSize = paper;
    ld->updateMipmapCaches(true);
  }
  return ld;
}

bool saveLayer(const char* path, CLayerData& ld) {
  return zv::SaveFileSafely(path, [&](zv::TStream& out) {
           const sSize s = ld.imageSize();
           const uint32_t hdr[2] = {uint32_t(s.x), uint32_t(s.y)};
           zv::TStatus st = out.WriteBuffer(hdr, sizeof hdr);
           std::vector<uint32_t> row(size_t(std::max(s.x, 0)));
           for (int32_t y = 0; st == zv::ST_OK && y < s.y; ++y) {
             for (int32_t x = 0; x < s.x; ++x) row[size_t(x)] = ld.imageTC->getColor(x, y);
             st = out.WriteBuffer(row.data(), int64_t(row.size()) * 4);
           }
           return st;
         }) == zv::ST_OK;
}

int run(int argc, char** argv) {
  // layergeom OP IN OUT PW PH VX VY [ARGS]
  if (argc < 8) return zvtool::kUsageError;
  const std::string op = argv[1];
  int32_t v[4];
  for (int i = 0; i < 4; ++i)
    if (!readInt(argv[4 + i], v[i])) return zvtool::kUsageError;
  const sSize paper{v[0], v[1]};
  if (paper.x <= 0 || paper.y <= 0) return zvtool::kUsageError;
  auto ld = loadLayer(argv[2], {v[2], v[3]}, paper);
  if (!ld) {
    std::fprintf(stderr, "zvtool layergeom: cannot read %s\n", argv[2]);
    return ST_READ_FAILED;
  }
  char** a = argv + 8;
  const int n = argc - 8;
  std::unique_ptr<CLayerData> out;
  if ((op == "right" || op == "left") && n == 0) {
    out = makeRot90Layer(paper, *ld, op == "right");
  } else if ((op == "rotate" || op == "rotate2") && n == 1) {
    char* end = nullptr;
    const float deg = std::strtof(a[0], &end);
    if (end == a[0] || *end != '\0') return zvtool::kUsageError;
    out = op == "rotate" ? makeRotateLayer(paper, *ld, deg) : makeRotateLayer2(paper, *ld, deg);
  } else if ((op == "scale" || op == "scale2") && n == 2) {
    int32_t w, h;
    if (!readInt(a[0], w) || !readInt(a[1], h)) return zvtool::kUsageError;
    out = op == "scale" ? makeScaleLayer(paper, *ld, w, h) : makeScaleLayer2(paper, *ld, w, h);
  } else {
    return zvtool::kUsageError;
  }
  if (!out) return ST_OUT_OF_MEMORY;
  std::printf("%d %d\n", out->ViewPos.x, out->ViewPos.y);
  return saveLayer(argv[3], *out) ? 0 : ST_WRITE_FAILED;
}

}  // namespace

ZVTOOL_COMMAND(layergeom, "layergeom",
               "OP IN OUT PW PH VX VY ARGS  (raw: u32 width, u32 height, BGRA rows)\n"
               "      right|left; rotate|rotate2 DEG; scale|scale2 W H",
               run);
