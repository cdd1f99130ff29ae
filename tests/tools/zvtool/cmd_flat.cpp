// zvtool flat: flat-buffer operations over raw pixels, for outside oracles.
//   flat bytetable                  every blendByteTable result, index (w * 256 + p) * 256 + v
//   flat convert24 W H BGCOLOUR     BGRA rows on stdin, flattened BGRA rows out
//   flat tochannel W H TYPE         BGRA rows then W*H channel bytes in, channel bytes out
//   flat luma W H                   BGRA rows in, luminance bytes out
// Rows are top-down on both sides whatever the image's own orientation.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Registry.h"
#include "pixels/TrueCnvs.h"

namespace {

bool readAll(void* dst, size_t n) { return std::fread(dst, 1, n, stdin) == n; }
bool writeAll(const void* src, size_t n) { return std::fwrite(src, 1, n, stdout) == n; }

bool readImage(zv::TMTC& img) {
  for (int32_t y = 0; y < img.height(); ++y)
    if (!readAll(img.pixel(0, y), size_t(img.width()) * 4)) return false;
  return true;
}

bool parseSize(char** argv, int32_t& w, int32_t& h) {
  w = std::atoi(argv[0]);
  h = std::atoi(argv[1]);
  return w > 0 && h > 0 && w <= 4096 && h <= 4096;
}

int run(int argc, char** argv) {
  if (argc < 2) return zvtool::kUsageError;
  const std::string op = argv[1];
  if (op == "bytetable") {
    std::vector<uint8_t> out(size_t(1) << 24);
    for (size_t i = 0; i < out.size(); ++i) {
      uint8_t b = uint8_t(i >> 8);
      zv::blendByteTable(&b, uint8_t(i), uint8_t(i >> 16));
      out[i] = b;
    }
    return writeAll(out.data(), out.size()) ? 0 : 8;
  }
  int32_t w = 0, h = 0;
  if (argc < 4 || !parseSize(argv + 2, w, h)) return zvtool::kUsageError;
  zv::TMTC img(w, h);
  if (!img.isEnable()) return 1;
  if (!readImage(img)) return 9;
  zv::TChannel ch(w, h);
  if (!ch.isEnable()) return 1;
  if (op == "convert24" && argc == 5) {
    img.convert32to24(uint32_t(std::strtoul(argv[4], nullptr, 16)));
    for (int32_t y = 0; y < h; ++y)
      if (!writeAll(img.pixel(0, y), size_t(w) * 4)) return 8;
    return 0;
  }
  if (op == "tochannel" && argc == 5) {
    const int type = std::atoi(argv[4]);
    if (type < 0 || type > 3) return zvtool::kUsageError;
    for (int32_t y = 0; y < h; ++y)
      if (!readAll(ch.byteAt(0, y), size_t(w))) return 9;
    zv::sPos p{0, 0};
    zv::sBox b{0, 0, w, h};
    img.bltToChannel(ch, p, b, zv::TChannelType(type));
  } else if (op == "luma" && argc == 4) {
    img.makeLumaChannel(ch);
  } else {
    return zvtool::kUsageError;
  }
  for (int32_t y = 0; y < h; ++y)
    if (!writeAll(ch.byteAt(0, y), size_t(w))) return 8;
  return 0;
}

}  // namespace

ZVTOOL_COMMAND(flat, "flat", "bytetable | convert24 W H BG | tochannel W H TYPE | luma W H", run);
