// BMP reading and writing for the flat images: uncompressed 24- and 32-bit files in,
// 24- and 32-bit files and 8-bit grey files out, the resolution as pixels per metre.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/Status.h"

namespace zv {

constexpr uint16_t kBmpType = 0x4D42;  // "BM"
constexpr int kBmpFileHeaderBytes = 14;
constexpr int kBmpInfoHeaderBytes = 40;
constexpr int kBmpHeaderBytes = kBmpFileHeaderBytes + kBmpInfoHeaderBytes;
constexpr int kBmpGreyPaletteBytes = 256 * 4;
// A side longer than a document may be is refused before anything is allocated.
constexpr int32_t kBmpMaxSide = 10000;

// Where the pixel rows of a BMP lie and how they are laid out, after the headers
// were checked against the size of the file.
struct SBmpLayout {
  int32_t width = 0;
  int32_t height = 0;
  int bitCount = 0;         // 24 or 32
  uint32_t stride = 0;      // bytes per row in the file
  uint64_t dataOffset = 0;  // from the start of the file header
};

// The resolution in dots per inch of a 40-, 108- or 124-byte information header
// (info points at its first byte, at least 40 bytes); 0 for any other header size.
int dpiOfBitmapHeader(const uint8_t* info);

// Pixels per metre as the headers we write carry them: trunc(dpi * 100 / 2.54).
int32_t pelsPerMeterOfDpi(int dpi);

// Checks the 54 header bytes of a file of fileSize bytes (counted from its first
// header byte) and fills layout. When dpi is given it receives the resolution as
// soon as the information header is there, before its size is checked.
TStatus parseBitmapHeaders(const uint8_t* hdr, size_t hdrLen, uint64_t fileSize, SBmpLayout& layout,
                           int* dpi);

}  // namespace zv
