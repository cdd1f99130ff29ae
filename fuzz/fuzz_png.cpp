// The PNG reader over arbitrary bytes.
#include <cstddef>
#include <cstdint>

#include "files/ImageFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zv::SDib dib;
  if (zv::DecodePNG(data, size, dib) == zv::IMG_OK) {
    auto img = zv::DibToImage(dib);
    if (img) {
      volatile uint32_t sink = img->getColor(img->m_dwWidth - 1, img->m_dwHeight - 1);
      (void)sink;
    }
  }
  return 0;
}
