// The chunk convention of the program's binary formats and the routines every
// chunked reader and writer shares: tag and size checks, string readers, the
// guarded write that cuts a failed chunk off again, the deferred head, skipping
// by size, and saving through a temporary file that replaces the old one only
// when everything was written.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "pixels/vclUtil.h"
#include "platform/ByteOrder.h"
#include "platform/SafeFile.h"
#include "platform/Status.h"

namespace zv {

// Status codes of the chunked formats beyond the shared ones.
enum : TStatus {
  ST_INNER_CHUNK_SKIPPED = 2,
  ST_WRONG_KIND = 15,
  ST_NOTHING = 37,  // nothing to write or nothing read (the set files' own code too)
};

constexpr uint32_t kChunkHeadSize = 8;

// A tag as the four bytes of the file read as one little-endian value.
constexpr uint32_t chunkTag(const char (&s)[5]) {
  return uint32_t(uint8_t(s[0])) | uint32_t(uint8_t(s[1])) << 8 | uint32_t(uint8_t(s[2])) << 16 |
         uint32_t(uint8_t(s[3])) << 24;
}

TStatus CheckChunkTag(const uint8_t* record, uint32_t tag);
TStatus CheckChunkTagSize(const uint8_t* record, uint32_t tag, uint32_t size);

// Reads byteCount bytes as 8-bit text up to the first zero byte (the bytes are kept as they are).
TStatus ReadAnsiString(TStream& s, uint32_t byteCount, std::string& text);
// Reads byteCount bytes as UTF-16LE up to the first zero unit; an odd last byte is a unit's low half.
TStatus ReadWideString(TStream& s, uint32_t byteCount, std::u16string& text);

// Bytes of the padded area that holds a text of b bytes: at least one whole zero character.
inline uint32_t textAreaSize(uint32_t b) {
  return (b + 4) & ~3u;
}
// Writes a UTF-16LE text in its padded area.
TStatus WriteWideTitle(TStream& s, const std::u16string& text);

// Zero bytes that bring a stream position to a multiple of 4.
inline uint32_t padTo4(int64_t pos) {
  return static_cast<uint32_t>((4 - (pos & 3)) & 3);
}
TStatus WritePadding(TStream& s, uint32_t n);

// Runs a chunk writer; on any failure (or exception, status 3) the stream is cut
// back to where the chunk began, so no half chunk stays behind.
TStatus GuardedChunkWrite(TStream& s, const std::function<TStatus(TStream&)>& writer);

// A chunk whose size is known only after its payload: the head (tag, size and
// any fields) is written first, the payload through `payload`, then the padding
// to a multiple of 4 of the stream position; `finish` fills in the head with the
// stored payload length and the padding, and the head is written again.
TStatus WriteDeferredChunk(
    TStream& s, std::vector<uint8_t>& head, const std::function<TStatus(TStream&)>& payload,
    const std::function<void(std::vector<uint8_t>& head, uint32_t stored, uint32_t pad)>& finish);

// Moves behind the chunk whose head starts at `start` and holds `size`:
// 11 when that lies beyond the stream's end, 10 when the seek lands elsewhere.
TStatus SkipChunk(TStream& s, int64_t start, uint32_t size);

}  // namespace zv
