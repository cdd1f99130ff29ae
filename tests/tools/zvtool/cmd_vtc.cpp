// zvtool vtc: the 32-bit tiled layer store over raw images, for outside oracles.
// Images travel in a raw BGRA form of our own: the four bytes "ZVRB", width and
// height as little-endian 32-bit values, then width * height BGRA pixels, rows
// top-down. A store built from an image gives back its uniform blocks first
// (shrinkMemory), so that the uniform-block paths are exercised too.
//   vtc roundtrip UNIT rows|blt      image in, the same image out through a store, written
//                                    row by row and read back pixel by pixel, or copied in
//                                    and out whole
//   vtc reduce x|y|xy X0 Y0 X1 Y1    source then destination image in, destination out
//   vtc mipmap                       image in, its half-size level out
//   vtc dump PATH                    image in; PATH.bmp (colours) and PATH.alpha.bmp written
//   vtc smallenhq DW DH              image in, the 16-sample reduction to DW by DH out
//   vtc smallen DW DH SX SY SW SH    image in, the box-average preview of (SX, SY, SW, SH)
//                                    over a DW by DH image out (drawn whole, on black)
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Registry.h"
#include "pixels/vtc.h"
#include "pixels/vtcReduce.h"

namespace {

using zv::CBlockVMTC;

constexpr int32_t kMaxSide = 8192;

bool readAll(void* dst, size_t n) {
  return std::fread(dst, 1, n, stdin) == n;
}
bool writeAll(const void* src, size_t n) {
  return std::fwrite(src, 1, n, stdout) == n;
}

uint32_t readLE32(const uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24);
}

struct Raw {
  int32_t w = 0, h = 0;
  std::vector<uint32_t> px;
};

// 0, or the status code of what went wrong (9 read failed, 16 wrong tag, 17 wrong size).
int readRaw(Raw& img) {
  uint8_t head[12];
  if (!readAll(head, sizeof head)) return 9;
  if (std::memcmp(head, "ZVRB", 4) != 0) return 16;
  const uint32_t w = readLE32(head + 4), h = readLE32(head + 8);
  if (w == 0 || h == 0 || w > uint32_t(kMaxSide) || h > uint32_t(kMaxSide)) return 17;
  img.w = int32_t(w);
  img.h = int32_t(h);
  img.px.resize(size_t(w) * h);
  return readAll(img.px.data(), img.px.size() * 4) ? 0 : 9;
}

bool writeRaw(int32_t w, int32_t h, const std::vector<uint32_t>& px) {
  uint8_t head[12] = {'Z', 'V', 'R', 'B'};
  for (int i = 0; i < 4; ++i) {
    head[4 + i] = uint8_t(uint32_t(w) >> (8 * i));
    head[8 + i] = uint8_t(uint32_t(h) >> (8 * i));
  }
  return writeAll(head, sizeof head) && writeAll(px.data(), px.size() * 4);
}

// The store's pixels read without committing anything.
bool writeStore(CBlockVMTC& s) {
  std::vector<uint32_t> px(size_t(s.Width()) * s.Height());
  for (int32_t y = 0; y < s.Height(); ++y)
    for (int32_t x = 0; x < s.Width(); ++x) px[size_t(y) * s.Width() + x] = s.getColor(x, y);
  return writeRaw(s.Width(), s.Height(), px);
}

// A store holding img, written row by row one channel at a time.
std::unique_ptr<CBlockVMTC> storeOf(const Raw& img, int32_t unit) {
  auto s = std::make_unique<CBlockVMTC>(img.w, img.h, unit);
  if (!s->isEnable()) return nullptr;
  std::vector<uint8_t> row(size_t(img.w));
  for (int32_t y = 0; y < img.h; ++y) {
    const auto* src = reinterpret_cast<const uint8_t*>(img.px.data() + size_t(y) * img.w);
    for (int32_t ch = 0; ch < 4; ++ch) {
      for (int32_t x = 0; x < img.w; ++x) row[size_t(x)] = src[size_t(x) * 4 + ch];
      if (s->copyLine(0, y, ch, row.data(), img.w) != img.w) return nullptr;
    }
  }
  s->shrinkMemory(false);
  return s;
}

int run(int argc, char** argv) {
  if (argc < 2) return zvtool::kUsageError;
  const std::string op = argv[1];
  if (op == "roundtrip" && argc == 4) {
    const std::string via = argv[3];
    Raw img;
    if (int st = readRaw(img)) return st;
    if (via == "rows") {
      auto s = storeOf(img, std::atoi(argv[2]));
      if (!s) return 1;
      return writeStore(*s) ? 0 : 8;
    }
    if (via != "blt") return zvtool::kUsageError;
    zv::TMTC flat(img.w, img.h);
    CBlockVMTC s(img.w, img.h, std::atoi(argv[2]));
    if (!flat.isEnable() || !s.isEnable()) return 1;
    std::memcpy(flat.m_pBuffer, img.px.data(), img.px.size() * 4);
    if (!s.bltFrom(flat, 0, 0, 255)) return 1;
    s.shrinkMemory(false);
    flat.fillAll(0);
    if (!s.bltTo(flat, 0, 0, 255, false)) return 1;
    std::memcpy(img.px.data(), flat.m_pBuffer, img.px.size() * 4);
    return writeRaw(img.w, img.h, img.px) ? 0 : 8;
  }
  if (op == "reduce" && argc == 7) {
    const std::string axis = argv[2];
    const zv::sRect r{std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]), std::atoi(argv[6])};
    Raw src, dst;
    if (int st = readRaw(src)) return st;
    if (int st = readRaw(dst)) return st;
    auto s = storeOf(src, 32), d = storeOf(dst, 32);
    if (!s || !d) return 1;
    if (axis == "x")
      zv::mipmapReduceX32(*d, *s, &r);
    else if (axis == "y")
      zv::mipmapReduceY32(*d, *s, &r);
    else if (axis == "xy")
      zv::mipmapReduceXY32(*d, *s, &r);
    else
      return zvtool::kUsageError;
    return writeStore(*d) ? 0 : 8;
  }
  if (op == "dump" && argc == 3) {
    Raw src;
    if (int st = readRaw(src)) return st;
    auto s = storeOf(src, 32);
    if (!s) return 1;
    const std::string path = argv[2];
    return s->saveBmp(path + ".bmp") && s->saveBmpAlpha(path + ".alpha.bmp") ? 0 : 8;
  }
  if (op == "mipmap" && argc == 2) {
    Raw src;
    if (int st = readRaw(src)) return st;
    auto s = storeOf(src, 32);
    if (!s) return 1;
    auto half = s->MakeMipmap();
    if (!half) return 1;
    return writeStore(*half) ? 0 : 8;
  }
  if ((op == "smallenhq" && argc == 4) || (op == "smallen" && argc == 8)) {
    const int32_t dw = std::atoi(argv[2]), dh = std::atoi(argv[3]);
    if (dw <= 0 || dh <= 0 || dw > kMaxSide || dh > kMaxSide) return zvtool::kUsageError;
    Raw src;
    if (int st = readRaw(src)) return st;
    auto s = storeOf(src, 32);
    if (!s) return 1;
    if (op == "smallenhq") {
      CBlockVMTC d(dw, dh);
      if (!d.isEnable()) return 1;
      s->FilterSmallenHQ(d);
      return writeStore(d) ? 0 : 8;
    }
    zv::TMTC d(dw, dh);
    if (!d.isEnable()) return 1;
    d.fillAll(0);
    s->FilterSmallenPart(d, 0, 0, dw, dh, std::atoi(argv[4]), std::atoi(argv[5]), std::atoi(argv[6]),
                         std::atoi(argv[7]));
    std::vector<uint32_t> px(size_t(dw) * dh);
    std::memcpy(px.data(), d.m_pBuffer, px.size() * 4);
    return writeRaw(dw, dh, px) ? 0 : 8;
  }
  return zvtool::kUsageError;
}

}  // namespace

ZVTOOL_COMMAND(vtc, "vtc",
               "roundtrip UNIT rows|blt | reduce x|y|xy X0 Y0 X1 Y1 | dump PATH | mipmap | smallenhq DW DH | "
               "smallen DW DH SX SY SW SH",
               run);
