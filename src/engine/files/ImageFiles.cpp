#include "files/ImageFiles.h"

#include <jpeglib.h>
#include <png.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>

#include "files/ChunkUtil.h"
#include "files/PngEncode.h"
#include "files/PsdMerged.h"
#include "pixels/TrueCnvsBmp.h"
#include "pixels/lh5.h"
#include "platform/ByteOrder.h"
#include "platform/Notice.h"

namespace zv {

namespace {

// Largest file the readers take into memory whole.
constexpr int64_t kMaxImageFileBytes = int64_t(1) << 30;
// 65535 dots per inch.
constexpr int32_t kMaxPelsPerMeter = 2580118;
// The rows of the largest picture the program takes: 10000 x 10000 at 32 bits.
constexpr uint64_t kMaxDibRowsBytes = uint64_t(kImageMaxSide) * kImageMaxSide * 4;

std::string lowerExt(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const size_t dot = path.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  std::string e = path.substr(dot);
  for (char& c : e)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return e;
}

bool isJpegExt(const std::string& e) {
  return e == ".jpg" || e == ".jpeg" || e == ".jpe" || e == ".jif" || e == ".jfif" || e == ".jfi";
}

// The whole file: 16 when it does not exist, 1 when it cannot be read.
TStatus readWholeFile(const std::string& path, std::vector<uint8_t>& out) {
  TStatus why = ST_OK;
  auto f = safeCreateFileStream(path, fmOpenRead | fmShareDenyWrite, &why);
  if (!f) return why == ST_FILE_NOT_FOUND ? IMG_NOT_FOUND : IMG_CANNOT_OPEN;
  const int64_t size = f->getSize();
  if (size < 0 || size > kMaxImageFileBytes) return IMG_CANNOT_OPEN;
  try {
    out.assign(size_t(size), 0);
  } catch (const std::bad_alloc&) {
    return IMG_OUT_OF_MEMORY;
  }
  return f->ReadBuffer(out.data(), size) == ST_OK ? IMG_OK : IMG_DECODE_FAILED;
}

TStatus writeWholeFile(const std::string& path, const uint8_t* data, size_t len) {
  const TStatus st = SaveFileSafely(path, [&](TStream& s) { return s.WriteBuffer(data, int64_t(len)); });
  if (st == ST_OK) return IMG_OK;
  return st == ST_FILE_NOT_CREATED ? IMG_CANNOT_OPEN : IMG_WRITE_FAILED;
}

int trailingZeros(uint32_t m) {
  return m ? std::countr_zero(m) : 0;
}

// The depth and compression pairs the conversion knows.
TStatus checkDibKind(const SDibInfo& info) {
  const uint32_t comp = info.compression;
  switch (info.bitCount) {
    case 1:
      return comp == kBiRgb ? IMG_OK : IMG_BAD_COMPRESSION;
    case 4:
      return comp == kBiRgb ? IMG_OK : comp == kBiRle4 ? IMG_UNSUPPORTED : IMG_BAD_COMPRESSION;
    case 8:
      return comp == kBiRgb ? IMG_OK : comp == kBiRle8 ? IMG_UNSUPPORTED : IMG_BAD_COMPRESSION;
    case 16:
    case 32:
      return comp == kBiRgb || comp == kBiBitfields ? IMG_OK : IMG_BAD_COMPRESSION;
    case 24:
      return IMG_OK;
    default:
      return IMG_UNSUPPORTED;
  }
}

}  // namespace

// ---- BMP reading ----------------------------------------------------------------

TStatus ReadBMPMemory(const uint8_t* data, size_t len, SDib& out) {
  if (!data || len < 14 + 4 || data[0] != 'B' || data[1] != 'M') return IMG_UNSUPPORTED;
  const uint32_t offBits = getLE32(data + 10);
  const uint32_t hsize = getLE32(data + 14);
  if (hsize != 12 && hsize != 40 && hsize != 108 && hsize != 124) return IMG_UNSUPPORTED;
  if (len < 14 + uint64_t(hsize)) return IMG_UNSUPPORTED;
  SDib dib;
  try {
    dib.header.assign(kDibHeaderBytes, 0);
  } catch (const std::bad_alloc&) {
    return IMG_OUT_OF_MEMORY;
  }
  const uint8_t* h = data + 14;
  uint64_t pos = 14 + uint64_t(hsize);
  SDibInfo info;
  if (hsize == 12) {
    // The core header: 16-bit sides, no compression, a table of 3-byte entries.
    info.width = getLE16(h + 4);
    info.height = int16_t(getLE16(h + 6));
    info.planes = getLE16(h + 8);
    info.bitCount = getLE16(h + 10);
    setDibInfo(dib, info);
    if (info.bitCount <= 8) {
      const uint32_t n = 1u << info.bitCount;
      if (len - pos < uint64_t(n) * 3) return IMG_UNSUPPORTED;
      for (uint32_t i = 0; i < n; ++i) std::memcpy(dib.header.data() + 40 + 4 * i, data + pos + 3 * i, 3);
      pos += uint64_t(n) * 3;
      info.clrUsed = n;
    }
  } else {
    std::memcpy(dib.header.data(), h, 40);
    info = dibInfo(dib);
  }
  info.size = 40;
  if (info.width <= 0 || info.width > kImageMaxSide || info.height == 0 || info.height < -kImageMaxSide ||
      info.height > kImageMaxSide)
    return IMG_UNSUPPORTED;
  const uint32_t bits = info.bitCount;
  if (info.planes != 1) return IMG_UNSUPPORTED;
  // The resolution goes into 16-bit dots per inch; anything beyond is not a resolution.
  if (info.xPelsPerMeter < 0 || info.yPelsPerMeter < 0 || info.xPelsPerMeter > kMaxPelsPerMeter ||
      info.yPelsPerMeter > kMaxPelsPerMeter)
    return IMG_UNSUPPORTED;
  // No picture within the size limit takes more bytes than this: an image size beyond
  // it is a damaged header, not an overstatement of the rows.
  if (info.sizeImage > kMaxDibRowsBytes) return IMG_DECODE_FAILED;
  // A file shorter than its own header says was cut off.
  if (getLE32(data + 2) > len) return IMG_DECODE_FAILED;
  if (hsize != 12) {
    if (bits > 8 && info.compression == kBiBitfields) {
      if (bits != 16 && bits != 32) return IMG_UNSUPPORTED;
      // Behind a 40-byte header the masks come before any colour table. The larger
      // headers hold an alpha mask beside them: the fourth entry of the record.
      if (hsize == 40) {
        if (len - pos < 12) return IMG_UNSUPPORTED;
        std::memcpy(dib.header.data() + 40, data + pos, 12);
        pos += 12;
      } else {
        std::memcpy(dib.header.data() + 40, h + 40, 16);
      }
    }
    // The file must hold the whole table it declares. Only as many entries as the
    // depth can index are kept (the header record has room for 256); deeper pictures
    // do not use their optional table at all.
    // A deeper picture's optional table is only passed over; some writers count the
    // three bit-field masks in colours-used, so it may name entries that aren't there.
    const uint64_t declared = info.clrUsed ? info.clrUsed : bits <= 8 ? uint64_t(1) << bits : 0;
    if (bits <= 8) {
      if (len - pos < declared * 4) return IMG_UNSUPPORTED;
      const uint64_t kept = std::min<uint64_t>(declared, uint64_t(1) << bits);
      std::memcpy(dib.header.data() + 40, data + pos, size_t(kept * 4));
      info.clrUsed = uint32_t(kept);
      pos += declared * 4;
    } else {
      info.clrUsed = 0;
      pos += std::min<uint64_t>(declared * 4, len - pos);
    }
  }
  setDibInfo(dib, info);
  // The rows start at the pixel offset; files that leave it 0 have them right behind
  // the table.
  uint64_t start = pos;
  if (offBits != 0) {
    if (offBits < 14 + uint64_t(hsize) || offBits > len) return IMG_DECODE_FAILED;
    start = offBits;
  }
  if (start > len) return IMG_DECODE_FAILED;
  // Rows of the kinds the conversion reads must all be there; the image size field
  // may overstate them. Other kinds (RLE) are refused by the conversion.
  uint64_t take = len - start;
  if (checkDibKind(info) == IMG_OK) {
    const uint64_t rowsBytes = dibStride(info.width, bits) * uint64_t(std::abs(int64_t(info.height)));
    if (rowsBytes > take) return IMG_DECODE_FAILED;
    take = rowsBytes;
  }
  try {
    dib.pixels.assign(data + start, data + start + take);
  } catch (const std::bad_alloc&) {
    return IMG_OUT_OF_MEMORY;
  }
  // Uncompressed 32-bit rows declare no alpha: their fourth byte is unused, whatever
  // a writer left in it, and the picture is opaque, as other readers show it. Alpha
  // comes only from a bit-field header's alpha mask.
  if (bits == 32 && info.compression == kBiRgb)
    for (size_t i = 3; i < dib.pixels.size(); i += 4) dib.pixels[i] = 0xFF;
  out = std::move(dib);
  return IMG_OK;
}

TStatus ReadBMPFile(const std::string& path, SDib& out) {
  std::vector<uint8_t> bytes;
  if (TStatus st = readWholeFile(path, bytes)) return st;
  return ReadBMPMemory(bytes.data(), bytes.size(), out);
}

// ---- DIB to image -----------------------------------------------------------------

int dpiOfDib(const SDib& dib) {
  // The same conversion as the flat images' BMP reader.
  return dib.header.size() >= 40 ? dpiOfBitmapHeader(dib.header.data()) : 0;
}

TStatus DibRowsToImage(const SDib& dib, TMTC& target) {
  const SDibInfo info = dibInfo(dib);
  const int64_t w = std::min<int64_t>(info.width, target.m_dwWidth);
  const int64_t absH = std::abs(int64_t(info.height));
  const int64_t rows = std::min<int64_t>(absH, target.m_dwHeight);
  if (info.width <= 0 || absH == 0 || w <= 0 || rows <= 0) return IMG_UNSUPPORTED;
  if (TStatus st = checkDibKind(info)) return st;
  const uint32_t bits = info.bitCount, comp = info.compression;
  const uint64_t stride = dibStride(info.width, bits);
  if (stride * uint64_t(absH) > dib.pixels.size()) return IMG_DECODE_FAILED;
  const uint8_t* table = dib.header.data() + 40;
  // Red, green, blue and alpha; the alpha mask is 0 unless a large header declared one.
  uint32_t mask[4] = {getLE32(table), getLE32(table + 4), getLE32(table + 8), getLE32(table + 12)};
  int shift[4];
  uint32_t top[4];
  for (int c = 0; c < 4; ++c) {
    shift[c] = trailingZeros(mask[c]);
    top[c] = mask[c] >> shift[c];
  }
  auto field = [&](uint32_t v, int c) -> uint8_t {
    if (top[c] == 0) return 0;  // a zero mask stands for no channel
    const uint32_t x = (v & mask[c]) >> shift[c];
    return bits == 16 ? uint8_t(uint64_t(x) * 255 / top[c]) : uint8_t(x);
  };
  auto alpha = [&](uint32_t v) -> uint32_t {
    if (top[3] == 0) return 0xFF000000u;
    const uint32_t x = (v & mask[3]) >> shift[3];
    return uint32_t(uint64_t(x) * 255 / top[3]) << 24;
  };
  // An index past the colour table points at no colour: the file is damaged.
  const uint32_t entries = bits > 8 ? 0 : info.clrUsed ? std::min(info.clrUsed, 1u << bits) : 1u << bits;
  bool badIndex = false;
  auto entry = [&](uint32_t i) {
    if (i >= entries) badIndex = true;
    return getLE32(table + 4 * (i & 255)) | 0xFF000000u;
  };
  for (int64_t y = 0; y < rows; ++y) {
    const int64_t srcRow = info.height < 0 ? y : absH - 1 - y;
    const uint8_t* s = dib.pixels.data() + stride * uint64_t(srcRow);
    uint32_t* d = reinterpret_cast<uint32_t*>(target.seek(0, int32_t(y)));
    for (int64_t x = 0; x < w; ++x) {
      uint32_t c;
      switch (bits) {
        case 1:
          c = entry((s[x >> 3] >> (7 - (x & 7))) & 1);
          break;
        case 4:
          c = entry((s[x >> 1] >> ((x & 1) ? 0 : 4)) & 15);
          break;
        case 8:
          c = entry(s[x]);
          break;
        case 16: {
          const uint32_t v = getLE16(s + 2 * x);
          if (comp == kBiRgb) {
            const uint32_t r = (v >> 10) & 31, g = (v >> 5) & 31, b = v & 31;
            c = 0xFF000000u | (r * 255 / 31) << 16 | (g * 255 / 31) << 8 | (b * 255 / 31);
          } else {
            c = alpha(v) | uint32_t(field(v, 0)) << 16 | uint32_t(field(v, 1)) << 8 | field(v, 2);
          }
          break;
        }
        case 24:
          c = 0xFF000000u | uint32_t(s[3 * x + 2]) << 16 | uint32_t(s[3 * x + 1]) << 8 | s[3 * x];
          break;
        default: {  // 32
          const uint32_t v = getLE32(s + 4 * x);
          c = comp == kBiRgb
                  ? v
                  : alpha(v) | uint32_t(field(v, 0)) << 16 | uint32_t(field(v, 1)) << 8 | field(v, 2);
          break;
        }
      }
      d[x] = c;
    }
  }
  return badIndex ? IMG_DECODE_FAILED : IMG_OK;
}

std::unique_ptr<TMTC> DibToImage(const SDib& dib, TStatus* status) {
  const SDibInfo info = dibInfo(dib);
  TStatus st = IMG_UNSUPPORTED;
  std::unique_ptr<TMTC> img;
  const int64_t absH = std::abs(int64_t(info.height));
  if (info.width > 0 && info.width <= kImageMaxSide && absH > 0 && absH <= kImageMaxSide) {
    // The kind and the rows must be right before the picture is allocated.
    if (TStatus k = checkDibKind(info)) {
      st = k;
    } else if (dibStride(info.width, info.bitCount) * uint64_t(absH) > dib.pixels.size()) {
      st = IMG_DECODE_FAILED;
    } else {
      img = std::make_unique<TMTC>(info.width, int32_t(absH));
      if (!img->isEnable()) {
        st = IMG_OUT_OF_MEMORY;
        img.reset();
      } else {
        st = DibRowsToImage(dib, *img);
        if (st != IMG_OK) img.reset();
      }
    }
  }
  if (status) *status = st;
  return img;
}

namespace {

// PNG and JPEG go straight into the picture; a file the decoder could read only in
// part opens with what it held, and the painter is told which file it was.
TStatus loadCodedImage(const std::string& path, bool png, std::unique_ptr<TMTC>& out, int* dpi) {
  std::vector<uint8_t> bytes;
  if (TStatus st = readWholeFile(path, bytes)) return st;
  auto img = std::make_unique<TMTC>();
  SDecodedFacts facts;
  const TStatus st = png ? DecodePNGImage(bytes.data(), bytes.size(), *img, &facts)
                         : DecodeJPEGImage(bytes.data(), bytes.size(), *img, &facts);
  if (st != IMG_OK) return st;
  if (facts.damaged) {
    const size_t slash = path.find_last_of('/');
    notice().showWarning((slash == std::string::npos ? path : path.substr(slash + 1)) +
                         ": the picture is damaged; only what could be read is shown.");
  }
  if (dpi) {
    SDib head;
    SDibInfo info;
    info.xPelsPerMeter = facts.xPelsPerMeter;
    info.yPelsPerMeter = facts.yPelsPerMeter;
    setDibInfo(head, info);
    *dpi = dpiOfDib(head);
  }
  out = std::move(img);
  return IMG_OK;
}

}  // namespace

TStatus LoadImageFileStatus(const std::string& path, std::unique_ptr<TMTC>& out, int* dpi) {
  const std::string e = lowerExt(path);
  if (isJpegExt(e)) return loadCodedImage(path, false, out, dpi);
  if (e == ".png") return loadCodedImage(path, true, out, dpi);
  if (e != ".bmp" && e != ".psd") return IMG_UNSUPPORTED;
  SDib dib;
  // A PSD opened as a flat picture is its merged image (the PSDI_* codes).
  TStatus st = e == ".psd" ? LoadPSDMergedDIB(path, dib) : ReadBMPFile(path, dib);
  if (st != IMG_OK) return st;
  out = DibToImage(dib, &st);
  if (st == IMG_OK && dpi) *dpi = dpiOfDib(dib);
  return st;
}

std::unique_ptr<TMTC> LoadImageFile(const std::string& path, int* dpi) {
  std::unique_ptr<TMTC> img;
  if (LoadImageFileStatus(path, img, dpi) != IMG_OK) return nullptr;
  return img;
}

// ---- images to DIBs ------------------------------------------------------------------

SDib ImageToDib32(const TMTC& img, int dpi) {
  SDib dib;
  dib.header.assign(kDibHeaderBytes, 0);
  const int32_t w = img.m_dwWidth, h = img.m_dwHeight;
  dib.pixels.resize(size_t(w) * size_t(h) * 4);
  for (int32_t y = 0; y < h; ++y)
    std::memcpy(dib.pixels.data() + size_t(y) * w * 4, img.seek(0, y), size_t(w) * 4);
  SDibInfo info;
  info.width = w;
  info.height = -h;
  info.bitCount = 32;
  info.sizeImage = uint32_t(dib.pixels.size());
  info.xPelsPerMeter = info.yPelsPerMeter = pelsPerMeterOfDpi(dpi);
  setDibInfo(dib, info);
  return dib;
}

SDib ImageToDib24(const TMTC& img, int dpi) {
  SDib dib;
  dib.header.assign(kDibHeaderBytes, 0);
  const int32_t w = img.m_dwWidth, h = img.m_dwHeight;
  const uint64_t stride = dibStride(w, 24);
  dib.pixels.assign(stride * uint64_t(h), 0);
  for (int32_t y = 0; y < h; ++y) {
    uint8_t* d = dib.pixels.data() + stride * uint64_t(h - 1 - y);
    const uint8_t* s = static_cast<const uint8_t*>(img.seek(0, y));
    for (int32_t x = 0; x < w; ++x) std::memcpy(d + 3 * x, s + 4 * x, 3);
  }
  SDibInfo info;
  info.width = w;
  info.height = h;
  info.bitCount = 24;
  info.sizeImage = uint32_t(dib.pixels.size());
  info.xPelsPerMeter = info.yPelsPerMeter = pelsPerMeterOfDpi(dpi);
  setDibInfo(dib, info);
  return dib;
}

// ---- BMP writing -------------------------------------------------------------------

TStatus SaveBMPFile(const std::string& path, const SDib& dib) {
  const SDibInfo info = dibInfo(dib);
  const uint32_t bits = info.bitCount;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return IMG_UNSUPPORTED;
  if (info.width <= 0 || info.height == 0 || dib.header.size() < kDibHeaderBytes) return IMG_UNSUPPORTED;
  uint32_t entries = 0;
  if (bits <= 8)
    entries = 1u << bits;
  else if (info.clrUsed != 0)
    entries = std::min<uint32_t>(info.clrUsed, 256);
  else if (info.compression == kBiBitfields)
    entries = 3;  // the masks, without which the rows cannot be read
  const uint64_t rowsBytes = dibStride(info.width, bits) * uint64_t(std::abs(int64_t(info.height)));
  if (rowsBytes > dib.pixels.size()) return IMG_UNSUPPORTED;
  // Readers take the fourth byte of plain 32-bit rows as unused, so a picture whose
  // alpha is to survive the file declares it: a 108-byte header with its four masks.
  const bool declareAlpha = bits == 32 && info.compression == kBiRgb;
  if (declareAlpha) entries = 0;
  const uint32_t headerSize = declareAlpha ? 108 : 40;
  const uint64_t offBits = 14 + headerSize + uint64_t(entries) * 4;
  const uint64_t fileSize = offBits + rowsBytes;
  if (fileSize > 0xFFFFFFFFu) return IMG_UNSUPPORTED;
  std::vector<uint8_t> head(size_t(offBits), 0);
  head[0] = 'B';
  head[1] = 'M';
  putLE32(head.data() + 2, uint32_t(fileSize));
  putLE32(head.data() + 10, uint32_t(offBits));
  std::memcpy(head.data() + 14, dib.header.data(), 40);
  putLE32(head.data() + 14, headerSize);
  if (bits <= 8) putLE32(head.data() + 14 + 32, info.clrUsed ? std::min<uint32_t>(info.clrUsed, entries) : 0);
  if (declareAlpha) {
    putLE32(head.data() + 14 + 16, kBiBitfields);
    putLE32(head.data() + 14 + 32, 0);
    putLE32(head.data() + 14 + 40, 0x00FF0000u);
    putLE32(head.data() + 14 + 44, 0x0000FF00u);
    putLE32(head.data() + 14 + 48, 0x000000FFu);
    putLE32(head.data() + 14 + 52, 0xFF000000u);
    putLE32(head.data() + 14 + 56, 0x73524742u);  // 'sRGB': no end points or gamma follow
  }
  std::memcpy(head.data() + 14 + headerSize, dib.header.data() + 40, size_t(entries) * 4);
  const TStatus st = SaveFileSafely(path, [&](TStream& s) {
    if (TStatus e = s.WriteBuffer(head.data(), int64_t(head.size()))) return e;
    return s.WriteBuffer(dib.pixels.data(), int64_t(rowsBytes));
  });
  if (st == ST_OK) return IMG_OK;
  return st == ST_FILE_NOT_CREATED ? IMG_CANNOT_OPEN : IMG_WRITE_FAILED;
}

// ---- PNG writing -------------------------------------------------------------------

namespace {

void pngWrite(png_structp png, png_bytep data, png_size_t n) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  try {
    out->insert(out->end(), data, data + n);
  } catch (...) {
    png_error(png, "out of memory");
  }
}
void pngFlush(png_structp) {}
void pngWarn(png_structp, png_const_charp) {}
void pngFail(png_structp png, png_const_charp) {
  png_longjmp(png, 1);
}

struct PngWriter {
  png_structp png = nullptr;
  png_infop info = nullptr;
  ~PngWriter() { png_destroy_write_struct(&png, info ? &info : nullptr); }
};

// The rows of a 24- or 32-bit DIB, top of the picture first; false for any other picture.
bool dibRowPointers(const SDib& dib, SDibInfo& info, std::vector<const uint8_t*>& rows) {
  info = dibInfo(dib);
  if (info.bitCount != 24 && info.bitCount != 32) return false;
  if (info.width <= 0 || info.height == 0) return false;
  // 24-bit rows are padded to 4 bytes; 32-bit rows are exactly 4 bytes a pixel.
  const uint64_t stride =
      info.bitCount == 24 ? (uint64_t(info.width) * 3 + 3) / 4 * 4 : uint64_t(info.width) * 4;
  const int64_t h = std::abs(int64_t(info.height));
  if (stride * uint64_t(h) > dib.pixels.size()) return false;
  rows.resize(size_t(h));
  for (int64_t y = 0; y < h; ++y)
    rows[size_t(y)] = dib.pixels.data() + stride * uint64_t(info.height < 0 ? y : h - 1 - y);
  return true;
}

}  // namespace

namespace {

// The encoder over rows of blue-green-red pixels, top first: 3 bytes a pixel, or 4 with
// the fourth written as alpha (withAlpha) or left out. Interlaced files are libpng's;
// the others are written by our own encoder.
TStatus encodePNGRows(const std::vector<const uint8_t*>& rows, int32_t width, int bytesPerPixel,
                      bool withAlpha, bool interlaced, int level, int32_t xPpm, int32_t yPpm,
                      std::vector<uint8_t>& out) {
  if (!interlaced) return encodePngStream(rows, width, bytesPerPixel, withAlpha, level, xPpm, yPpm, out);
  PngWriter w;
  w.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, pngFail, pngWarn);
  if (!w.png) return IMG_OUT_OF_MEMORY;
  w.info = png_create_info_struct(w.png);
  if (!w.info) return IMG_OUT_OF_MEMORY;
  std::vector<uint8_t> buf;  // made before the jump point, so that a failure still frees them
  if (setjmp(png_jmpbuf(w.png))) return IMG_WRITE_FAILED;
  png_set_write_fn(w.png, &buf, pngWrite, pngFlush);
  png_set_compression_level(w.png, std::clamp(level, 0, 9));
  png_set_IHDR(w.png, w.info, uint32_t(width), uint32_t(rows.size()), 8,
               withAlpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_ADAM7,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (xPpm > 0 && yPpm > 0) png_set_pHYs(w.png, w.info, uint32_t(xPpm), uint32_t(yPpm), PNG_RESOLUTION_METER);
  png_write_info(w.png, w.info);
  png_set_bgr(w.png);
  // Four bytes a pixel into three channels: libpng drops the fourth as it writes.
  if (bytesPerPixel == 4 && !withAlpha) png_set_filler(w.png, 0, PNG_FILLER_AFTER);
  png_write_image(w.png, const_cast<png_bytepp>(rows.data()));
  png_write_end(w.png, nullptr);
  out = std::move(buf);
  return IMG_OK;
}

}  // namespace

TStatus EncodePNG(const SDib& dib, bool interlaced, int level, std::vector<uint8_t>& out) {
  SDibInfo info;
  std::vector<const uint8_t*> rows;
  if (!dibRowPointers(dib, info, rows)) return IMG_UNSUPPORTED;
  return encodePNGRows(rows, info.width, info.bitCount / 8, info.bitCount == 32, interlaced, level,
                       info.xPelsPerMeter, info.yPelsPerMeter, out);
}

TStatus SavePNGFile(const std::string& path, const SDib& dib, bool interlaced, int level) {
  std::vector<uint8_t> bytes;
  if (TStatus st = EncodePNG(dib, interlaced, level, bytes)) return st;
  return writeWholeFile(path, bytes.data(), bytes.size());
}

TStatus SavePNGImage(const std::string& path, const TMTC& img, int dpi, bool withAlpha, int level) {
  const int32_t w = img.m_dwWidth, h = img.m_dwHeight;
  if (w <= 0 || h <= 0) return IMG_UNSUPPORTED;
  std::vector<const uint8_t*> rows(static_cast<size_t>(h));
  for (int32_t y = 0; y < h; ++y) rows[size_t(y)] = static_cast<const uint8_t*>(img.seek(0, y));
  const int32_t ppm = pelsPerMeterOfDpi(dpi);
  std::vector<uint8_t> bytes;
  if (TStatus st = encodePNGRows(rows, w, 4, withAlpha, false, level, ppm, ppm, bytes)) return st;
  return writeWholeFile(path, bytes.data(), bytes.size());
}

// ---- JPEG writing ------------------------------------------------------------------

namespace {

struct JpegFail {
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
};
void jpegFailExit(j_common_ptr c) {
  std::longjmp(reinterpret_cast<JpegFail*>(c->err)->jump, 1);
}
void jpegQuiet(j_common_ptr) {}

struct JpegWriter {
  jpeg_compress_struct cinfo{};
  bool made = false;
  unsigned char* mem = nullptr;
  unsigned long memSize = 0;
  ~JpegWriter() {
    if (made) jpeg_destroy_compress(&cinfo);
    std::free(mem);
  }
};

}  // namespace

TStatus EncodeJPEG(const SDib& dib, const SJpegOptions& o, std::vector<uint8_t>& out) {
  SDibInfo info;
  std::vector<const uint8_t*> rows;
  if (!dibRowPointers(dib, info, rows)) return IMG_UNSUPPORTED;
  JpegWriter w;
  JpegFail err;
  w.cinfo.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = jpegFailExit;
  err.mgr.output_message = jpegQuiet;
  if (setjmp(err.jump)) return IMG_WRITE_FAILED;
  jpeg_create_compress(&w.cinfo);
  w.made = true;
  jpeg_mem_dest(&w.cinfo, &w.mem, &w.memSize);
  w.cinfo.image_width = uint32_t(info.width);
  w.cinfo.image_height = uint32_t(rows.size());
  w.cinfo.input_components = info.bitCount == 24 ? 3 : 4;
  w.cinfo.in_color_space = info.bitCount == 24 ? JCS_EXT_BGR : JCS_EXT_BGRX;
  jpeg_set_defaults(&w.cinfo);
  if (o.grayscale) jpeg_set_colorspace(&w.cinfo, JCS_GRAYSCALE);
  jpeg_set_quality(&w.cinfo, std::clamp<int>(o.quality, 1, 100), TRUE);
  w.cinfo.smoothing_factor = std::clamp(o.smoothing, 0, 100);
  if (o.progressive) jpeg_simple_progression(&w.cinfo);
  // The resolution in dots per inch, as the JFIF header keeps it.
  w.cinfo.write_JFIF_header = TRUE;
  w.cinfo.density_unit = 1;
  const auto dens = [](int32_t ppm) {
    return uint16_t(std::clamp<long>(std::lround(double(ppm) * 254 / 10000), 1, 65535));
  };
  w.cinfo.X_density = dens(info.xPelsPerMeter);
  w.cinfo.Y_density = dens(info.yPelsPerMeter);
  jpeg_start_compress(&w.cinfo, TRUE);
  while (w.cinfo.next_scanline < w.cinfo.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(rows[w.cinfo.next_scanline]);
    jpeg_write_scanlines(&w.cinfo, &row, 1);
  }
  jpeg_finish_compress(&w.cinfo);
  try {
    out.assign(w.mem, w.mem + w.memSize);
  } catch (const std::bad_alloc&) {
    return IMG_OUT_OF_MEMORY;
  }
  return IMG_OK;
}

TStatus SaveJPEGFile(const std::string& path, const SDib& dib, const SJpegOptions& options) {
  std::vector<uint8_t> bytes;
  if (TStatus st = EncodeJPEG(dib, options, bytes)) return st;
  return writeWholeFile(path, bytes.data(), bytes.size());
}

TStatus SaveImageFile(const std::string& path, const TMTC& img, int dpi) {
  const std::string e = lowerExt(path);
  if (e == ".bmp") return SaveBMPFile(path, ImageToDib24(img, dpi));
  if (e == ".png") return SavePNGImage(path, img, dpi, true);
  if (isJpegExt(e)) return SaveJPEGFile(path, ImageToDib24(img, dpi), SJpegOptions{});
  return IMG_UNSUPPORTED;
}

// ---- LH5 wrappers ------------------------------------------------------------------

uint32_t lh5EncodeToMemory(const uint8_t* source, uint32_t length, std::vector<uint8_t>& out) {
  TLh5Encoder enc;
  const int64_t n = enc.encode(source, length, out);
  if (n < 0 || n > 0xFFFFFFFFll) return 0;
  out.resize(size_t(n));
  return uint32_t(n);
}

int lh5DecodeBuffer(const uint8_t* source, uint64_t sourceLength, uint8_t* destination, uint32_t length) {
  try {
    TLh5Decoder dec;
    return dec.decode(source, sourceLength, destination, length) == 0 ? 0 : 255;
  } catch (...) {
    return 255;
  }
}

}  // namespace zv
