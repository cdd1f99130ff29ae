// The JPEG reader over arbitrary bytes.
#include <cstddef>
#include <cstdint>

#include "files/ImageFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zv::SDib dib;
  const bool viaDib = zv::DecodeJPEG(data, size, dib) == zv::IMG_OK;
  if (viaDib) {
    auto img = zv::DibToImage(dib);
    if (img) {
      volatile uint32_t sink = img->getColor(img->m_dwWidth - 1, img->m_dwHeight - 1);
      (void)sink;
    }
  }
  // The route straight into a picture takes the same files.
  zv::TMTC direct;
  const zv::TStatus st = zv::DecodeJPEGImage(data, size, direct);
  if ((st == zv::IMG_OK) != viaDib) __builtin_trap();
  if (st == zv::IMG_OK) {
    volatile uint32_t sink = direct.getColor(direct.m_dwWidth - 1, direct.m_dwHeight - 1);
    (void)sink;
  }
  return 0;
}
