// LH5 streams come from document and event files, so the decoder sees outside data.
// Input: three bytes (little-endian) of uncompressed size, then the stream. The same
// bytes also go through the encoder, whose output must decode back to them.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "pixels/lh5.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  const size_t want = (data[0] | (data[1] << 8) | (static_cast<size_t>(data[2]) << 16)) & 0xFFFFF;
  const uint8_t* stream = data + 3;
  const size_t streamSize = size - 3;

  // Exact-size copies, so the sanitizer sees any access outside them.
  std::vector<uint8_t> in(stream, stream + streamSize);
  std::vector<uint8_t> out(want);
  zv::TLh5Decoder dec;
  const int r = dec.decode(in.data(), in.size(), out.data(), out.size());
  if (r != 0 && r != -1) std::abort();

  zv::TLh5Encoder enc;
  std::vector<uint8_t> packed(64);
  const int64_t n = enc.encode(in.data(), in.size(), packed);
  if (n < 0) std::abort();
  packed.resize(static_cast<size_t>(n));
  std::vector<uint8_t> back(in.size());
  if (dec.decode(packed.data(), packed.size(), back.data(), back.size()) != 0) std::abort();
  if (back != in) std::abort();
  return 0;
}
