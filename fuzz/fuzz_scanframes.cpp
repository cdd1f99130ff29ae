// A scanner's frame descriptions and bytes are outside data: a device (or a driver) can
// announce any size and send any number of bytes. Input: up to three frames, each a
// 13-byte description (format, depth, pixels per line, lines, bytes per line, 32-bit
// little-endian) followed by a 16-bit byte count and that many bytes.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/ScanFrames.h"

namespace {
int32_t le32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return int32_t(v);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<zv::SScanFrame> frames;
  size_t at = 0;
  while (frames.size() < 3 && size - at >= 15) {
    zv::SScanFrame f;
    f.format = zv::eScanFrame(data[at] % 5);
    f.depth = data[at + 1] % 20;
    // Small sizes, so that valid descriptions are met often and stay cheap.
    f.pixelsPerLine = le32(data + at + 2) % 70000 - 10;
    f.lines = int32_t(int8_t(data[at + 6])) % 100;
    f.bytesPerLine = le32(data + at + 7) % 70000 - 10;
    const size_t n = size_t(data[at + 13] | data[at + 14] << 8);
    at += 15;
    const size_t take = std::min(n, size - at);
    f.bytes.assign(data + at, data + at + take);
    at += take;
    frames.push_back(std::move(f));
  }
  zv::SScanImage out;
  std::string error;
  if (zv::assembleScan(frames, out, error)) {
    if (out.width < 1 || out.height < 1 || out.pixels.size() != size_t(out.width) * size_t(out.height)) std::abort();
    for (uint32_t p : out.pixels)
      if ((p >> 24) != 0xFF) std::abort();
  } else if (error.empty()) {
    std::abort();
  }
  return 0;
}
