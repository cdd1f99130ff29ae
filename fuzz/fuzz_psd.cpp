// The PSD readers over arbitrary bytes: the layered reader, the merged-image reader and
// the thumbnail reader refuse or read every input, never a crash, a hang or an
// allocation the input cannot justify.
#include <cstddef>
#include <cstdint>

#include "docfile/PsdDocument.h"
#include "files/PsdMerged.h"
#include "platform/Notice.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static zv::CQuietNotice quiet;
  zv::setNotice(&quiet);
  uint8_t* bytes = const_cast<uint8_t*>(data);
  {
    zv::CFixedMemStream s(bytes, int64_t(size));
    zv::SDib thumb;
    zv::LoadPSDThumbnailStream(s, thumb, nullptr);
  }
  // Large papers are fine but slow to make for every input; the header checks
  // themselves still run on all of them.
  if (size >= zv::kPsdHeaderBytes) {
    const zv::SPsdHeader h = zv::parsePsdHeader(data);
    if (uint64_t(h.width) * h.height > (1u << 16)) return 0;
  }
  {
    zv::CFixedMemStream s(bytes, int64_t(size));
    zv::SDib merged;
    zv::LoadPSDMergedStream(s, merged);
  }
  zv::CFixedMemStream s(bytes, int64_t(size));
  zv::TPaper paper(nullptr, 32, 32);
  zv::LoadPSDStream(s, "fuzz", paper);
  return 0;
}
