// The clipboard readers over arbitrary bytes: bitmaps, the layer record and the
// copied area must refuse or read, never crash, read past the bytes or allocate more
// than the input can fill.
#include <cstddef>
#include <cstdint>

#include "files/ClipFormats.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (auto img = zv::ClipDibToImage(data, size)) {
    volatile uint32_t sink = img->getColor(0, 0) ^ img->getColor(img->width() - 1, img->height() - 1);
    (void)sink;
  }
  zv::SClipLayerAttr a;
  zv::ReadClipLayerAttr(data, size, a);
  zv::STextLayerChunk t;
  zv::ReadClipTextLayer(data, size, t);
  zv::sBox b;
  zv::ReadClipBoxData(data, size, b);
  return 0;
}
