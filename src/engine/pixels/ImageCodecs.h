// PNG and JPEG pictures decoded from memory into a device-independent bitmap: a
// 40-byte BITMAPINFOHEADER (with room behind it for a colour table or masks) and a
// separate block of pixel rows. The image files and the program's own glyph images
// both go through here, so the decoders live below them.
//
// Both decoders trust nothing: a side above kImageMaxSide is refused before any
// row is allocated, and library errors come back through longjmp as status codes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>  // FILE, which jpeglib.h expects declared
#include <vector>

#include "platform/Status.h"

namespace zv {

class TMTC;

// The largest side of a picture that the readers accept (that of a document).
constexpr int32_t kImageMaxSide = 10000;
// The header record: 40 bytes, then 256 colour entries or three masks.
constexpr size_t kDibHeaderBytes = 40 + 1024 + 12;

// Status codes of the image-file routines (their own table).
enum : TStatus {
  IMG_OK = 0,
  IMG_CANNOT_OPEN = 1,
  IMG_UNSUPPORTED = 2,
  IMG_OUT_OF_MEMORY = 3,
  IMG_BAD_COMPRESSION = 13,
  IMG_NOT_FOUND = 16,
  IMG_DECODE_FAILED = 17,
  IMG_WRITE_FAILED = 18,
};

struct SDib {
  std::vector<uint8_t> header;  // kDibHeaderBytes, zero-filled behind what the file gave
  std::vector<uint8_t> pixels;
};

// Little-endian fields of the information header.
struct SDibInfo {
  uint32_t size = 40;
  int32_t width = 0, height = 0;
  uint16_t planes = 1, bitCount = 0;
  uint32_t compression = 0, sizeImage = 0;
  int32_t xPelsPerMeter = 0, yPelsPerMeter = 0;
  uint32_t clrUsed = 0, clrImportant = 0;
};
SDibInfo dibInfo(const SDib& dib);
void setDibInfo(SDib& dib, const SDibInfo& info);
// Bytes per row of a DIB: (width * bits + 31) / 32 * 4, in 64 bits.
inline uint64_t dibStride(int64_t width, int64_t bits) {
  return uint64_t((width * bits + 31) / 32 * 4);
}

// A 32-bit top-down DIB (height negative) with the file's pHYs resolution in
// metres, else 2835 pixels per metre.
TStatus DecodePNG(const uint8_t* data, size_t len, SDib& out);
// A 24-bit bottom-up DIB; the resolution from the JFIF header. A file the library
// could read only in part (cut short, corrupt data) still gives its picture, with
// damaged set when given.
TStatus DecodeJPEG(const uint8_t* data, size_t len, SDib& out, bool* damaged = nullptr);

// What the image decoders report besides the pixels.
struct SDecodedFacts {
  int32_t xPelsPerMeter = 2835, yPelsPerMeter = 2835;
  // The library read only part of the file (it ended early or held corrupt data): the
  // rows it could not decode are flat.
  bool damaged = false;
};
// The same decoders writing straight into a 32-bit picture (blue, green, red, alpha),
// which they size. Its memory is taken untouched and filled row by row as the file
// gives them, so a small file that claims a large picture costs only the rows it holds.
TStatus DecodePNGImage(const uint8_t* data, size_t len, TMTC& out, SDecodedFacts* facts = nullptr);
TStatus DecodeJPEGImage(const uint8_t* data, size_t len, TMTC& out, SDecodedFacts* facts = nullptr);

}  // namespace zv
