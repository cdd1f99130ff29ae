#include "pixels/TrueCnvsBmp.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>

#include "pixels/ImageCodecs.h"
#include "pixels/vclUtil.h"
#include "platform/ByteOrder.h"
#include "platform/SafeFile.h"

namespace zv {

namespace {

int32_t le32s(const uint8_t* p) {
  return static_cast<int32_t>(getLE32(p));
}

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

}  // namespace

int dpiOfBitmapHeader(const uint8_t* info) {
  const uint32_t size = getLE32(info + kInfoSize);
  if (size != 40 && size != 108 && size != 124) return 0;
  const double ppm = le32s(info + kInfoXPels);
  return static_cast<int>(std::trunc(ppm * 2.54 / 100 + 0.41));
}

int dpiOfBitmapHeader(const BITMAPINFOHEADER& info) {
  static_assert(std::endian::native == std::endian::little, "BMP headers are little-endian, as this host");
  uint8_t bytes[kBmpInfoHeaderBytes];
  std::memcpy(bytes, &info, sizeof bytes);
  return dpiOfBitmapHeader(bytes);
}

TStatus parseBitmapHeaders(const uint8_t* hdr, size_t hdrLen, uint64_t fileSize, SBmpLayout& layout,
                           int* dpi) {
  if (hdrLen < static_cast<size_t>(kBmpFileHeaderBytes)) return ST_READ_FAILED;
  if (getLE16(hdr) != kBmpType) return ST_WRONG_TAG;
  if (hdrLen < static_cast<size_t>(kBmpHeaderBytes)) return ST_READ_FAILED;
  const uint8_t* info = hdr + kBmpFileHeaderBytes;
  if (dpi) *dpi = dpiOfBitmapHeader(info);
  if (getLE32(info + kInfoSize) != kBmpInfoHeaderBytes) return ST_BAD_VERSION;

  const int bitCount = getLE16(info + kInfoBitCount);
  if (bitCount != 24 && bitCount != 32) return ST_BAD_VERSION;
  const uint32_t compression = getLE32(info + kInfoCompression);
  const uint32_t clrUsed = getLE32(info + kInfoClrUsed);
  // Bit fields are read only in the one form whose three masks count as the colour
  // table, and only with the standard masks (checked where the masks are read).
  if (compression != kBiRgb && !(compression == kBiBitfields && clrUsed == 3)) return ST_BAD_VERSION;
  const bool bitfields = compression == kBiBitfields;
  if (bitfields && hdrLen >= static_cast<size_t>(kBmpHeaderBytes) + 12 &&
      !standardBitfieldMasks(hdr + kBmpHeaderBytes))
    return ST_BAD_VERSION;

  // Rows stored top-down (a negative height) are refused along with empty and
  // oversized pictures.
  const int32_t width = le32s(info + kInfoWidth);
  const int32_t height = le32s(info + kInfoHeight);
  if (width <= 0 || height <= 0 || width > kBmpMaxSide || height > kBmpMaxSide) return ST_WRONG_SIZE;

  const uint64_t stride = bitCount == 24 ? (static_cast<uint64_t>(width) * 3 + 3) & ~uint64_t{3}
                                         : static_cast<uint64_t>(width) * 4;
  // The colour table (or the masks) must lie between the headers and the rows, and
  // every row must be in the file, before a single pixel is allocated.
  const uint64_t dataOffset = getLE32(hdr + 10);
  const uint64_t tableEnd = kBmpHeaderBytes + static_cast<uint64_t>(clrUsed) * 4;
  if (dataOffset < tableEnd) return ST_WRONG_SIZE;
  if (dataOffset > fileSize || stride * static_cast<uint64_t>(height) > fileSize - dataOffset)
    return ST_CHUNK_BEYOND_END;

  layout.width = width;
  layout.height = height;
  layout.bitCount = bitCount;
  layout.stride = static_cast<uint32_t>(stride);
  layout.dataOffset = dataOffset;
  layout.bitfields = bitfields;
  return ST_OK;
}

bool standardBitfieldMasks(const uint8_t* masks) {
  return getLE32(masks) == 0x00FF0000u && getLE32(masks + 4) == 0x0000FF00u &&
         getLE32(masks + 8) == 0x000000FFu;
}

// ---- Reading -----------------------------------------------------------------

TStatus loadBitmapStatus(TMTC& img, TStream& fio, int* dpi) {
  // Offsets in the file count from its first header byte, wherever the stream stood.
  const int64_t base = fio.getPosition();
  const int64_t total = fio.getSize();
  if (base < 0 || total < 0) return ST_SEEK_FAILED;
  const uint64_t fileSize = total > base ? static_cast<uint64_t>(total - base) : 0;

  uint8_t hdr[kBmpHeaderBytes];
  const int64_t got = fio.Read(hdr, kBmpHeaderBytes);
  SBmpLayout lay;
  const TStatus st = parseBitmapHeaders(hdr, got > 0 ? static_cast<size_t>(got) : 0, fileSize, lay, dpi);
  if (st != ST_OK) return st;
  if (lay.bitfields) {
    uint8_t masks[12];
    if (fio.ReadBuffer(masks, sizeof masks) != ST_OK) return ST_READ_FAILED;
    if (!standardBitfieldMasks(masks)) return ST_BAD_VERSION;
  }
  // The rows start where the file header says, not necessarily right after the
  // headers: a colour table or a gap may come first.
  if (fio.SeekTo(base + static_cast<int64_t>(lay.dataOffset)) != ST_OK) return ST_SEEK_FAILED;

  std::unique_ptr<uint8_t[]> row(new (std::nothrow) uint8_t[lay.stride]);
  if (!row) return ST_OUT_OF_MEMORY;
  if (!img.Resize(lay.width, lay.height)) return ST_OUT_OF_MEMORY;

  for (int32_t y = 0; y < lay.height; ++y) {
    if (fio.ReadBuffer(row.get(), lay.stride) != ST_OK) return ST_READ_FAILED;
    auto* dst = static_cast<uint8_t*>(img.seek(0, y));
    if (lay.bitCount == 32) {
      std::memcpy(dst, row.get(), static_cast<size_t>(lay.width) * 4);
    } else {
      const uint8_t* src = row.get();
      for (int32_t x = 0; x < lay.width; ++x, src += 3, dst += 4) {
        dst[0] = src[0];
        dst[1] = src[1];
        dst[2] = src[2];
      }
    }
  }
  return ST_OK;
}

TStatus loadBitmapStatus(TMTC& img, const std::string& path, int* dpi) {
  TStatus why = ST_OK;
  auto fio = safeCreateFileStream(path, fmOpenRead | fmShareDenyWrite, &why);
  if (!fio) return why != ST_OK ? why : ST_FILE_NOT_OPEN;
  return loadBitmapStatus(img, *fio, dpi);
}

bool loadBitmap(TMTC& img, TStream& fio, int* dpi) {
  return loadBitmapStatus(img, fio, dpi) == ST_OK;
}

bool loadBitmap(TMTC& img, const std::string& path, int* dpi) {
  return loadBitmapStatus(img, path, dpi) == ST_OK;
}

namespace {
void flipRows(TMTC& img) {
  const size_t rowBytes = static_cast<size_t>(img.m_dwWidth) * 4;
  for (int32_t top = 0, bottom = img.m_dwHeight - 1; top < bottom; ++top, --bottom) {
    auto* a = static_cast<uint8_t*>(img.seek(0, top));
    std::swap_ranges(a, a + rowBytes, static_cast<uint8_t*>(img.seek(0, bottom)));
  }
}
}  // namespace

bool loadBitmap(TMTC& img, const void* ptr, uint32_t len, int* dpi) {
  if (!ptr && len) return false;
  // The stream only reads here; it never writes to or frees the caller's memory.
  CFixedMemStream fio(const_cast<void*>(ptr), len);
  return loadBitmapStatus(img, fio, dpi) == ST_OK;
}

// PNG and JPEG images of the program, decoded straight into the picture, top row first.
static bool loadCodedResource(TMTC& img, const void* data, size_t len, TImageType type) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  TMTC decoded;
  const TStatus st = type == itPNG ? DecodePNGImage(bytes, len, decoded) : DecodeJPEGImage(bytes, len, decoded);
  if (st != IMG_OK || !img.Resize(decoded.m_dwWidth, decoded.m_dwHeight)) return false;
  img.copyPixels(decoded);
  return true;
}

bool loadFromResource(TMTC& img, const void* data, size_t len, TImageType type) {
  if (data && (type == itPNG || type == itJPEG)) return loadCodedResource(img, data, len, type);
  if (!data || type != itBitmap || len > std::numeric_limits<uint32_t>::max()) return false;
  // A picture loaded from the program's own images stands upright, as drawn.
  TMTC loaded;
  if (!loadBitmap(loaded, data, static_cast<uint32_t>(len))) return false;
  flipRows(loaded);
  if (!img.Resize(loaded.m_dwWidth, loaded.m_dwHeight)) return false;
  for (int32_t y = 0; y < loaded.m_dwHeight; ++y)
    std::memcpy(img.seek(0, y), loaded.seek(0, y), static_cast<size_t>(loaded.m_dwWidth) * 4);
  return true;
}

// ---- Writing -----------------------------------------------------------------

namespace {

// The 54 header bytes of a file whose rows start at dataOffset.
void putHeaders(uint8_t* hdr, int32_t width, int32_t height, int bitCount, uint32_t stride,
                uint32_t dataOffset, uint32_t clrUsed, int dpi) {
  const uint32_t imageBytes = stride * static_cast<uint32_t>(height);
  std::memset(hdr, 0, kBmpHeaderBytes);
  putLE16(hdr, kBmpType);
  putLE32(hdr + 2, dataOffset + imageBytes);
  putLE32(hdr + 10, dataOffset);
  uint8_t* info = hdr + kBmpFileHeaderBytes;
  putLE32(info + kInfoSize, kBmpInfoHeaderBytes);
  putLE32(info + kInfoWidth, static_cast<uint32_t>(width));
  putLE32(info + kInfoHeight, static_cast<uint32_t>(height));
  putLE16(info + 12, 1);  // planes
  putLE16(info + kInfoBitCount, static_cast<uint16_t>(bitCount));
  putLE32(info + 20, imageBytes);
  const auto ppm = static_cast<uint32_t>(pelsPerMeterOfDpi(dpi));
  putLE32(info + kInfoXPels, ppm);
  putLE32(info + kInfoXPels + 4, ppm);
  putLE32(info + kInfoClrUsed, clrUsed);
}

// The file size field holds 32 bits: a picture whose file would not fit is refused
// rather than written with a wrapped size.
bool fitsInBmp(int32_t width, int32_t height, uint64_t stride, uint32_t dataOffset) {
  return width >= 0 && height >= 0 &&
         dataOffset + stride * static_cast<uint64_t>(height) <= std::numeric_limits<uint32_t>::max();
}

uint64_t stride24(int32_t width) {
  return (static_cast<uint64_t>(width) * 3 + 3) & ~uint64_t{3};
}

// Writes the headers and then height rows, each produced into the row buffer by
// fillRow(y, row) for y from the bottom row (height - 1) up to 0.
template <class FillRow>
TStatus writeBitmapFile(const std::string& path, const uint8_t* hdr, size_t hdrLen, int32_t height,
                        uint32_t stride, FillRow fillRow) {
  std::unique_ptr<uint8_t[]> row(new (std::nothrow) uint8_t[stride ? stride : 1]());
  if (!row) return ST_OUT_OF_MEMORY;
  const TStatus st = SaveFileSafely(path, [&](TStream& out) {
    TStatus w = out.WriteBuffer(hdr, int64_t(hdrLen));
    for (int32_t y = height - 1; w == ST_OK && y >= 0; --y) {
      fillRow(y, row.get());
      w = out.WriteBuffer(row.get(), stride);
    }
    return w;
  });
  return st == ST_FILE_NOT_CREATED ? ST_FILE_NOT_OPEN : st;
}

}  // namespace

TStatus saveBitmapStatus(const TMTC& img, const std::string& path, int dpi) {
  const int32_t w = img.m_dwWidth, h = img.m_dwHeight;
  const uint64_t stride = stride24(w);
  if (!fitsInBmp(w, h, stride, kBmpHeaderBytes)) return ST_WRONG_SIZE;
  uint8_t hdr[kBmpHeaderBytes];
  putHeaders(hdr, w, h, 24, static_cast<uint32_t>(stride), kBmpHeaderBytes, 0, dpi);
  return writeBitmapFile(path, hdr, sizeof hdr, h, static_cast<uint32_t>(stride),
                         [&](int32_t y, uint8_t* row) {
                           const auto* p = static_cast<const uint8_t*>(img.seek(0, y));
                           for (int32_t x = 0; x < w; ++x, p += 4, row += 3) {
                             row[0] = p[0];
                             row[1] = p[1];
                             row[2] = p[2];
                           }
                         });
}

bool saveBitmap(const TMTC& img, const std::string& path, int dpi) {
  return saveBitmapStatus(img, path, dpi) == ST_OK;
}

TStatus saveBitmap32Status(const TMTC& img, const std::string& path, int dpi) {
  const int32_t w = img.m_dwWidth, h = img.m_dwHeight;
  const uint64_t stride = static_cast<uint64_t>(w) * 4;
  if (!fitsInBmp(w, h, stride, kBmpHeaderBytes)) return ST_WRONG_SIZE;
  uint8_t hdr[kBmpHeaderBytes];
  putHeaders(hdr, w, h, 32, static_cast<uint32_t>(stride), kBmpHeaderBytes, 0, dpi);
  return writeBitmapFile(path, hdr, sizeof hdr, h, static_cast<uint32_t>(stride),
                         [&](int32_t y, uint8_t* row) { std::memcpy(row, img.seek(0, y), stride); });
}

TStatus saveGray8BitmapStatus(const std::string& path, int dpi, const sSize& size, int step,
                              const uint8_t* data) {
  constexpr uint32_t kOffset = kBmpHeaderBytes + kBmpGreyPaletteBytes;
  const uint64_t stride = (static_cast<uint64_t>(size.x < 0 ? 0 : size.x) + 3) & ~uint64_t{3};
  if (!fitsInBmp(size.x, size.y, stride, kOffset)) return ST_WRONG_SIZE;
  if (!data && size.x > 0 && size.y > 0) return ST_FAILED;
  uint8_t hdr[kOffset];
  putHeaders(hdr, size.x, size.y, 8, static_cast<uint32_t>(stride), kOffset, 256, dpi);
  for (int i = 0; i < 256; ++i) {
    uint8_t* e = hdr + kBmpHeaderBytes + i * 4;
    e[0] = e[1] = e[2] = static_cast<uint8_t>(i);
    e[3] = 0;
  }
  // The rows are written in the order given (step may be negative), so the file's
  // first row is the one at data; callers pass the bottom row of the picture.
  const int32_t h = size.y;
  return writeBitmapFile(path, hdr, sizeof hdr, h, static_cast<uint32_t>(stride),
                         [&](int32_t y, uint8_t* row) {
                           if (size.x <= 0) return;
                           const int64_t nth = static_cast<int64_t>(h - 1 - y);
                           std::memcpy(row, data + nth * step, static_cast<size_t>(size.x));
                         });
}

bool saveGray8Bitmap(const std::string& path, int dpi, const sSize& size, int step, const uint8_t* data) {
  return saveGray8BitmapStatus(path, dpi, size, step, data) == ST_OK;
}

bool saveChannel(const TChannel& ch, const std::string& path, int dpi) {
  const sSize size{ch.m_dwWidth, ch.m_dwHeight};
  if (size.x <= 0 || size.y <= 0) return saveGray8Bitmap(path, dpi, size, size.x, nullptr);
  // A channel is stored bottom-up: its bottom row comes first in memory.
  const auto* bottom = static_cast<const uint8_t*>(ch.seek(0, size.y - 1));
  return saveGray8Bitmap(path, dpi, size, size.x, bottom);
}

}  // namespace zv
