// BMP reading and writing for the flat images: uncompressed 24- and 32-bit files in,
// 24- and 32-bit files and 8-bit grey files out, the resolution as pixels per metre.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "pixels/channel.h"
#include "pixels/exUtils.h"
#include "platform/Status.h"

namespace zv {

class TStream;

constexpr uint16_t kBmpType = 0x4D42;  // "BM"
constexpr int kBmpFileHeaderBytes = 14;
constexpr int kBmpInfoHeaderBytes = 40;
constexpr int kBmpHeaderBytes = kBmpFileHeaderBytes + kBmpInfoHeaderBytes;
constexpr int kBmpGreyPaletteBytes = 256 * 4;
// A side longer than a document may be is refused before anything is allocated.
constexpr int32_t kBmpMaxSide = 10000;
// The compression field's values.
constexpr uint32_t kBiRgb = 0, kBiRle8 = 1, kBiRle4 = 2, kBiBitfields = 3;

// Where the pixel rows of a BMP lie and how they are laid out, after the headers
// were checked against the size of the file.
struct SBmpLayout {
  int32_t width = 0;
  int32_t height = 0;
  int bitCount = 0;         // 24 or 32
  uint32_t stride = 0;      // bytes per row in the file
  uint64_t dataOffset = 0;  // from the start of the file header
  bool bitfields = false;   // three colour masks follow the headers
};

// Whether the 12 bytes of bit-field masks (red, green, blue) are the standard ones,
// which place the colours as an uncompressed file does. Other masks are refused
// rather than read as if they were standard.
bool standardBitfieldMasks(const uint8_t* masks);

// The resolution in dots per inch of a 40-, 108- or 124-byte information header
// (info points at its first byte, at least 40 bytes); 0 for any other header size.
int dpiOfBitmapHeader(const uint8_t* info);
int dpiOfBitmapHeader(const BITMAPINFOHEADER& info);

// Pixels per metre as the headers we write carry them: trunc(dpi * 100 / 2.54).

// Checks the 54 header bytes of a file of fileSize bytes (counted from its first
// header byte) and fills layout. When dpi is given it receives the resolution as
// soon as the information header is there, before its size is checked.
// Refusals: ST_READ_FAILED (headers cut short), ST_WRONG_TAG (not "BM"),
// ST_BAD_VERSION (a header size, depth or compression this reader does not read),
// ST_WRONG_SIZE (a side not in 1..kBmpMaxSide, rows stored top-down, or a colour
// table that runs into the rows), ST_CHUNK_BEYOND_END (rows beyond the file's end).
TStatus parseBitmapHeaders(const uint8_t* hdr, size_t hdrLen, uint64_t fileSize, SBmpLayout& layout,
                           int* dpi);

// ---- Reading -----------------------------------------------------------------
// Loads an uncompressed 24- or 32-bit BMP into img, rows in file order: the first
// row of the file (the bottom of a normal BMP) becomes row 0. A 24-bit pixel keeps
// its alpha byte (0 after a fresh resize). A refused file leaves img as it was,
// except after a short read in the rows, where img has the new size and the rows
// read so far. dpi, when given, receives the resolution of the header.
// The stream form reads from the stream's current position.
TStatus loadBitmapStatus(TMTC& img, TStream& fio, int* dpi = nullptr);
TStatus loadBitmapStatus(TMTC& img, const std::string& path, int* dpi = nullptr);
bool loadBitmap(TMTC& img, TStream& fio, int* dpi = nullptr);
bool loadBitmap(TMTC& img, const std::string& path, int* dpi = nullptr);
// Reads memory that somebody else owns, without copying or freeing it.
bool loadBitmap(TMTC& img, const void* ptr, uint32_t len, int* dpi = nullptr);

// The kinds of the program's own images. Such an image is handed over as the bytes
// of its file: BMP, PNG or JPEG data; itUnknown gives false.
enum TImageType { itBitmap, itJPEG, itPNG, itUnknown };
// Loads an image of the program upright (row 0 the top of the picture).
bool loadFromResource(TMTC& img, const void* data, size_t len, TImageType type);

// ---- Writing -----------------------------------------------------------------
// Files are written beside the target and renamed over it once every byte is
// down, so a failed save leaves the previous file as it was.

// A 24-bit file, bottom row first; alpha is dropped.
TStatus saveBitmapStatus(const TMTC& img, const std::string& path, int dpi);
bool saveBitmap(const TMTC& img, const std::string& path, int dpi);
// A 32-bit file, bottom row first, alpha included.
TStatus saveBitmap32Status(const TMTC& img, const std::string& path, int dpi);

// An 8-bit file with a grey-ramp palette: size.y rows of size.x bytes, the first
// written row at data and each next one step bytes further.
TStatus saveGray8BitmapStatus(const std::string& path, int dpi, const sSize& size, int step,
                              const uint8_t* data);
bool saveGray8Bitmap(const std::string& path, int dpi, const sSize& size, int step, const uint8_t* data);
// A channel as an 8-bit grey file, upright.
bool saveChannel(const TChannel& ch, const std::string& path, int dpi);

}  // namespace zv
