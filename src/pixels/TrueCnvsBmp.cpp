#include "pixels/TrueCnvsBmp.h"

#include <cmath>
#include <limits>

namespace zv {

namespace {

uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}
int32_t le32s(const uint8_t* p) { return static_cast<int32_t>(le32(p)); }

// Offsets inside the information header.
enum : int {
  kInfoSize = 0,
  kInfoWidth = 4,
  kInfoHeight = 8,
  kInfoBitCount = 14,
  kInfoCompression = 16,
  kInfoXPels = 24,
  kInfoClrUsed = 32,
};
constexpr uint32_t kBiRgb = 0;
constexpr uint32_t kBiBitfields = 3;

}  // namespace

int dpiOfBitmapHeader(const uint8_t* info) {
  const uint32_t size = le32(info + kInfoSize);
  if (size != 40 && size != 108 && size != 124) return 0;
  const double ppm = le32s(info + kInfoXPels);
  return static_cast<int>(std::trunc(ppm * 2.54 / 100 + 0.41));
}

int32_t pelsPerMeterOfDpi(int dpi) {
  const double ppm = std::trunc(static_cast<double>(static_cast<int64_t>(dpi) * 100) / 2.54);
  // The field holds 32 bits; a resolution beyond it is pinned rather than wrapped.
  if (ppm > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (ppm < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(ppm);
}

TStatus parseBitmapHeaders(const uint8_t* hdr, size_t hdrLen, uint64_t fileSize, SBmpLayout& layout,
                           int* dpi) {
  if (hdrLen < static_cast<size_t>(kBmpFileHeaderBytes)) return ST_READ_FAILED;
  if (le16(hdr) != kBmpType) return ST_WRONG_TAG;
  if (hdrLen < static_cast<size_t>(kBmpHeaderBytes)) return ST_READ_FAILED;
  const uint8_t* info = hdr + kBmpFileHeaderBytes;
  if (dpi) *dpi = dpiOfBitmapHeader(info);
  if (le32(info + kInfoSize) != kBmpInfoHeaderBytes) return ST_BAD_VERSION;

  const int bitCount = le16(info + kInfoBitCount);
  if (bitCount != 24 && bitCount != 32) return ST_BAD_VERSION;
  const uint32_t compression = le32(info + kInfoCompression);
  const uint32_t clrUsed = le32(info + kInfoClrUsed);
  // Bit fields are read only in the one form whose three masks count as the colour
  // table; the masks themselves are not applied.
  if (compression != kBiRgb && !(compression == kBiBitfields && clrUsed == 3)) return ST_BAD_VERSION;

  // Rows stored top-down (a negative height) are refused along with empty and
  // oversized pictures.
  const int32_t width = le32s(info + kInfoWidth);
  const int32_t height = le32s(info + kInfoHeight);
  if (width <= 0 || height <= 0 || width > kBmpMaxSide || height > kBmpMaxSide) return ST_WRONG_SIZE;

  const uint64_t stride =
      bitCount == 24 ? (static_cast<uint64_t>(width) * 3 + 3) & ~uint64_t{3} : static_cast<uint64_t>(width) * 4;
  // The colour table (or the masks) must lie between the headers and the rows, and
  // every row must be in the file, before a single pixel is allocated.
  const uint64_t dataOffset = le32(hdr + 10);
  const uint64_t tableEnd = kBmpHeaderBytes + static_cast<uint64_t>(clrUsed) * 4;
  if (dataOffset < tableEnd) return ST_WRONG_SIZE;
  if (dataOffset > fileSize || stride * static_cast<uint64_t>(height) > fileSize - dataOffset)
    return ST_CHUNK_BEYOND_END;

  layout.width = width;
  layout.height = height;
  layout.bitCount = bitCount;
  layout.stride = static_cast<uint32_t>(stride);
  layout.dataOffset = dataOffset;
  return ST_OK;
}

}  // namespace zv
