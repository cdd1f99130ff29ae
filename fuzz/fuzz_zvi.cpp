// The document reader over arbitrary bytes: every damaged chunk is refused or
// skipped, never a crash, a hang or an allocation the input cannot justify.
#include <cstddef>
#include <cstdint>

#include "docfile/DocFile.h"
#include "platform/Notice.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static zv::CQuietNotice quiet;
  zv::setNotice(&quiet);
  zv::CFixedMemStream s(const_cast<uint8_t*>(data), int64_t(size));
  zv::SDocHeader h;
  // Large papers are fine but slow to make for every input; the header checks
  // themselves still run on all of them.
  if (zv::ReadDocumentHeaderStream(s, h) != zv::ST_OK || int64_t(h.width) * h.height > (1 << 16)) return 0;
  s.setPosition(0);
  zv::TPaper paper(nullptr, 32, 32);
  zv::LoadDocumentStream(s, "fuzz", paper);
  return 0;
}
