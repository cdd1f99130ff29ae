// A layer's screen-tone pattern as the document file stores it: one "ZPAT" record
// (its 72-byte pattern record, name and padding) and the 8-bit image chunk behind
// it. Until the brush engine's pattern objects read these records themselves, a
// pattern read from a document is kept as stored (its image serves the
// composites) and written back unchanged.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "files/ChunkUtil.h"
#include "pixels/TrueCnvs.h"

namespace zv {

constexpr uint32_t kTagPattern = chunkTag("ZPAT");
constexpr uint32_t kPatternRecordBytes = 72;

enum : TStatus { ST_PATTERN_TOO_SMALL = 11 };

class CStoredPattern : public CPatObj {
 public:
  // The record after its 8-byte head and the image chunk, byte for byte.
  std::vector<uint8_t> body, image;
  std::unique_ptr<TChannel> channel;
  uint8_t getValue(int32_t x, int32_t y, int32_t AMipmapIndex) override;
};

// Reads one record (after its head, of the head's size) and its image chunk; on
// failure the stream goes back to where it was.
TStatus ReadPatternRecord(TStream& s, uint32_t size, std::unique_ptr<CStoredPattern>& out);
TStatus WritePatternRecord(TStream& s, const CStoredPattern& p);

}  // namespace zv
