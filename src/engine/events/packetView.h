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
  uint16_t u16(size_t o) const { return has(o, 2) ? uint16_t(b[o] | b[o + 1] << 8) : 0; }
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
