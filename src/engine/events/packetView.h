// A read-only view of one packet's record (the bytes after its head), as the player and
// the command units read it: fixed layouts, little-endian numbers and recorded names.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>

#include "events/evnt.h"

namespace zv {

struct SPacketView {
  SEventHdr head{0, 0};
  std::span<const uint8_t> b;

  size_t size() const { return b.size(); }
  bool has(size_t off, size_t n) const { return off <= b.size() && n <= b.size() - off; }
  uint8_t u8(size_t o) const { return has(o, 1) ? b[o] : 0; }
  uint16_t u16(size_t o) const { return has(o, 2) ? uint16_t(b[o] | b[o + 1] << 8) : 0; }
  uint32_t u32(size_t o) const {
    return has(o, 4) ? uint32_t(b[o]) | uint32_t(b[o + 1]) << 8 | uint32_t(b[o + 2]) << 16 |
                           uint32_t(b[o + 3]) << 24
                     : 0;
  }
  int32_t i32(size_t o) const { return int32_t(u32(o)); }
  float f32(size_t o) const {
    const uint32_t v = u32(o);
    float f;
    std::memcpy(&f, &v, 4);
    return f;
  }
  const uint8_t* at(size_t o) const { return b.data() + o; }
  // The layout S (events/packetLayouts.h) at off. The packet's length rule makes a
  // record at least as long as its layout; bytes past a shorter one read as zero.
  template <typename S>
  S as(size_t off = 0) const {
    S s{};
    if (off < b.size()) std::memcpy(&s, b.data() + off, std::min(sizeof s, b.size() - off));
    return s;
  }
  // A recorded name of n bytes at off (UTF-16 or 8-bit in the legacy code page), as
  // UTF-8; it ends at its terminator, which the recorder writes with it.
  std::string text(size_t off, size_t n, bool wide) const;
};

}  // namespace zv
