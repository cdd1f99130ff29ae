/*
 * Checks chunk heads, reads texts whose byte count is known beforehand, and writes chunks that are
 * padded to four bytes. The readers compare the count with what is left in the stream before they
 * allocate, and assign their result only after the whole read has succeeded. On the writing side
 * WriteDeferredChunk leaves a failed chunk where it is, while GuardedChunkWrite wraps any writer
 * and restores the stream's old end. Failures come back as status codes.
 */
#include "files/ChunkUtil.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/CodePage.h"

namespace zv {

TStatus CheckChunkTag(const uint8_t* record, uint32_t tag) {
  return getLE32(record) == tag ? ST_OK : ST_WRONG_TAG;
}

// The tag is compared first, so a record of another kind reports ST_WRONG_TAG whatever its size
// field holds.
TStatus CheckChunkTagSize(const uint8_t* record, uint32_t tag, uint32_t size) {
  if (getLE32(record) != tag) return ST_WRONG_TAG;
  return getLE32(record + 4) == size ? ST_OK : ST_WRONG_SIZE;
}

// A count the stream cannot hold is a short read before anything is allocated for it.
static bool streamHolds(TStream& s, uint32_t byteCount) {
  const int64_t here = s.getPosition(), total = s.getSize();
  return here >= 0 && total >= here && uint64_t(total - here) >= byteCount;
}

TStatus ReadAnsiString(TStream& s, uint32_t byteCount, std::string& text) {
  if (!streamHolds(s, byteCount)) return ST_READ_FAILED;
  std::vector<char> buf;
  try {
    // The four extra zero bytes end the strlen below even when the counted bytes contain no zero.
    buf.assign(size_t(byteCount) + 4, 0);
  } catch (const std::bad_alloc&) {
    return ST_OUT_OF_MEMORY;
  }
  if (s.Read(buf.data(), byteCount) != int64_t(byteCount)) return ST_READ_FAILED;
  // Up to the first zero byte, from the legacy code page into our UTF-8.
  text = fromLegacyCodePage(buf.data(), std::strlen(buf.data()));
  return ST_OK;
}

TStatus ReadWideString(TStream& s, uint32_t byteCount, std::u16string& text) {
  if (!streamHolds(s, byteCount)) return ST_READ_FAILED;
  std::vector<uint8_t> buf;
  try {
    // Two spare zero bytes complete an odd last unit: 3 bytes give a buffer of 5, read as units at
    // 0 and 2, the second with a zero high half.
    buf.assign(size_t(byteCount) + 2, 0);
  } catch (const std::bad_alloc&) {
    return ST_OUT_OF_MEMORY;
  }
  if (s.Read(buf.data(), byteCount) != int64_t(byteCount)) return ST_READ_FAILED;
  std::u16string out;
  for (size_t i = 0; i + 1 < buf.size(); i += 2) {
    const char16_t c = static_cast<char16_t>(buf[i] | buf[i + 1] << 8);
    if (c == 0) break;
    out.push_back(c);
  }
  text = std::move(out);
  return ST_OK;
}

TStatus WriteWideTitle(TStream& s, const std::u16string& text) {
  const uint64_t b = uint64_t(text.size()) * 2;
  // The limit keeps b + 4 in textAreaSize from wrapping in 32 bits. A text of 6 bytes takes an
  // area of 8, one of 8 bytes an area of 12.
  if (b > 0xFFFFFFF0ull) return ST_WRITE_FAILED;
  std::vector<uint8_t> area(textAreaSize(static_cast<uint32_t>(b)), 0);
  for (size_t i = 0; i < text.size(); ++i) putLE16(area.data() + 2 * i, static_cast<uint16_t>(text[i]));
  return s.WriteBuffer(area.data(), int64_t(area.size()));
}

TStatus WritePadding(TStream& s, uint32_t n) {
  static const uint8_t zeros[4] = {};
  if (n == 0) return ST_OK;
  return n <= 4 ? s.WriteBuffer(zeros, n) : ST_WRITE_FAILED;
}

TStatus GuardedChunkWrite(TStream& s, const std::function<TStatus(TStream&)>& writer) {
  const int64_t start = s.getPosition();
  if (start < 0) return ST_SEEK_FAILED;
  TStatus st;
  try {
    st = writer(s);
  } catch (...) {
    st = ST_EXCEPTION;  // any exception, lack of memory included, is code 3 here
  }
  if (st != ST_OK) {
    // The position goes back before the cut so that it never lies behind the new end. Both results
    // are ignored because the caller needs the writer's own status.
    s.setPosition(start);
    s.SetSize(start);
  }
  return st;
}

TStatus WriteDeferredChunk(TStream& s, std::vector<uint8_t>& head,
                           const std::function<TStatus(TStream&)>& payload,
                           const std::function<void(std::vector<uint8_t>&, uint32_t, uint32_t)>& finish) {
  const int64_t headPos = s.getPosition();
  if (headPos < 0) return ST_SEEK_FAILED;
  // This first write reserves the head's place. finish must therefore keep head at the same
  // length, or the second write would run into the payload.
  if (s.WriteBuffer(head.data(), int64_t(head.size())) != ST_OK) return ST_WRITE_FAILED;
  const int64_t before = s.getPosition();
  const TStatus st = payload(s);
  if (st != ST_OK) return st;
  const int64_t after = s.getPosition();
  if (after < before || after - before > 0xFFFFFFF0ll) return ST_WRITE_FAILED;
  // The padding follows the absolute stream position, not the payload length: ending at 4099 gives
  // 1 byte.
  const uint32_t pad = padTo4(after);
  if (WritePadding(s, pad) != ST_OK) return ST_WRITE_FAILED;
  const int64_t end = s.getPosition();
  finish(head, static_cast<uint32_t>(after - before), pad);
  if (!s.setPosition(headPos)) return ST_SEEK_FAILED;
  if (s.WriteBuffer(head.data(), int64_t(head.size())) != ST_OK) return ST_WRITE_FAILED;
  return s.setPosition(end) ? ST_OK : ST_SEEK_FAILED;
}

TStatus SkipChunk(TStream& s, int64_t start, uint32_t size) {
  // In 64 bits: a size near 4 GiB must not wrap around to a position behind the chunk.
  const int64_t next = start + int64_t(kChunkHeadSize) + int64_t(size);
  const int64_t total = s.getSize();
  // A chunk that ends exactly at the stream's end is accepted. The size excludes the 8-byte head,
  // so start 100 and size 32 lead to 140.
  if (total < 0 || next > total) return ST_CHUNK_BEYOND_END;
  return s.setPosition(next) ? ST_OK : ST_SEEK_FAILED;
}

}  // namespace zv
