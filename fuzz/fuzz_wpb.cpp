// The first-generation picture import over arbitrary bytes: refused or read, never a
// crash, a hang or an allocation the input cannot justify.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "docfile/WpbImport.h"
#include "platform/Notice.h"
#include "platform/Stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static zv::CQuietNotice quiet;
  zv::setNotice(&quiet);
  // Large papers are fine but slow to make for every input.
  if (size >= 16) {
    uint32_t w = 0, h = 0;
    std::memcpy(&w, data + 8, 4);
    std::memcpy(&h, data + 12, 4);
    if (uint64_t(w) * h > (1u << 16)) return 0;
  }
  zv::CFixedMemStream s(const_cast<uint8_t*>(data), int64_t(size));
  zv::TPaper paper(nullptr, 32, 32);
  zv::importWpbStream(paper, s, "fuzz");
  return 0;
}
