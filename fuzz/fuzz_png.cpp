// The PNG reader over arbitrary bytes.
#include <cstddef>
#include <cstdint>

#include "files/ImageFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Pictures up to the program's 10000 x 10000 are legal, but several copies of one
  // under the sanitizers pass the fuzzer's memory limit; the size checks themselves are
  // tested elsewhere, so big headers are skipped here (for speed and memory only).
  if (size >= 24) {
    const uint64_t w = uint64_t(data[16]) << 24 | data[17] << 16 | data[18] << 8 | data[19];
    const uint64_t h = uint64_t(data[20]) << 24 | data[21] << 16 | data[22] << 8 | data[23];
    if (w * h > (uint64_t(1) << 22)) return 0;
  }
  zv::SDib dib;
  const bool viaDib = zv::DecodePNG(data, size, dib) == zv::IMG_OK;
  if (viaDib) {
    auto img = zv::DibToImage(dib);
    if (img) {
      volatile uint32_t sink = img->getColor(img->m_dwWidth - 1, img->m_dwHeight - 1);
      (void)sink;
    }
  }
  // The route straight into a picture takes the same files.
  zv::TMTC direct;
  const zv::TStatus st = zv::DecodePNGImage(data, size, direct);
  if ((st == zv::IMG_OK) != viaDib) __builtin_trap();
  if (st == zv::IMG_OK) {
    volatile uint32_t sink = direct.getColor(direct.m_dwWidth - 1, direct.m_dwHeight - 1);
    (void)sink;
  }
  return 0;
}
