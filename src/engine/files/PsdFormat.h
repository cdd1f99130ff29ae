// What the PSD readers and the writer share: big-endian fields, the blend-key table,
// the colour planes of a colour mode, and PackBits in both directions.
//
// PSD files come from elsewhere: every count, length and offset read from one is
// checked against the bytes really there, in 64-bit arithmetic.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "pixels/pixel.h"
#include "platform/ByteOrder.h"
#include "platform/Status.h"
#include "platform/Stream.h"

namespace zv {

// Status codes of the layered PSD reader (the shared table's where they agree).
enum : TStatus {
  PSD_OK = 0,
  PSD_OUT_OF_MEMORY = 1,
  PSD_NOT_FOUND = 4,
  PSD_CANNOT_OPEN = 6,
  PSD_READ_SHORT = 9,
  PSD_BAD_COMPRESSION = 15,
  PSD_NOT_PSD = 20,
};

// Status codes of the flat merged-image and thumbnail readers.
enum : TStatus {
  PSDI_OK = 0,
  PSDI_UNREADABLE = 2,
  PSDI_OUT_OF_MEMORY = 3,
  PSDI_NO_THUMBNAIL = 14,
  PSDI_CANNOT_OPEN = 16,
  PSDI_READ_SHORT = 17,
};

constexpr size_t kPsdHeaderBytes = 26;
// The side a PSD may have (version 1).
constexpr int32_t kPsdMaxSide = 30000;

// The 26-byte file header as it lies.
struct SPsdHeader {
  char signature[4] = {};
  uint16_t version = 0;
  uint16_t channels = 0;
  uint32_t height = 0, width = 0;
  uint16_t depth = 0;
  uint16_t colorMode = 0;
};
SPsdHeader parsePsdHeader(const uint8_t* p);
bool isPsdSignature(const SPsdHeader& h);

// Colour planes of a colour mode: bitmap, grayscale, indexed 1; RGB 3; CMYK 4; else -1.
int32_t psdColorPlanes(uint32_t colorMode);

// The mode of a blend key (the standard mode for an unknown key) and the key written
// for a mode ("norm" for a mode the table lacks). Keys are the file's four bytes.
TLayerMode psdModeOfKey(const char key[4]);
const char* psdKeyOfMode(TLayerMode mode);
// One of the adjustment and fill layer keys.
bool isPsdAdjustmentKey(const char key[4]);

// Decodes one packed row into dst: a control byte c (signed) copies the next c + 1 bytes
// for 0..127, repeats the next byte 1 - c times for -128..-1. Stops when the source is
// used up; output beyond dstLen is dropped and a run cut short by the source's end
// copies only what is there. Returns the bytes written.
size_t psdUnpackBits(const uint8_t* src, size_t srcLen, uint8_t* dst, size_t dstLen);
// Bytes whose growth leaves the new room unwritten: a packer writes it at once.
template <class T>
struct UninitAllocator : std::allocator<T> {
  template <class U>
  struct rebind {
    using other = UninitAllocator<U>;
  };
  UninitAllocator() = default;
  template <class U>
  UninitAllocator(const UninitAllocator<U>&) noexcept {}
  template <class U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... A>
  void construct(U* p, A&&... a) {
    ::new (static_cast<void*>(p)) U(std::forward<A>(a)...);
  }
};
using PackedBytes = std::vector<uint8_t, UninitAllocator<uint8_t>>;

// Appends the packed form of n bytes to out and returns its length.
size_t psdPackBits(const uint8_t* src, size_t n, std::vector<uint8_t>& out);
size_t psdPackBits(const uint8_t* src, size_t n, PackedBytes& out);

// All-or-nothing big-endian reads from a stream: false on a short read.
bool readBE16(TStream& s, uint16_t& v);
bool readBE32(TStream& s, uint32_t& v);
bool skipBytes(TStream& s, int64_t n);

}  // namespace zv
