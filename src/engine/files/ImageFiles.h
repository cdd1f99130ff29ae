// Flat image files by extension: BMP, PNG and JPEG in and out through
// device-independent bitmaps (SDib), their conversion into a 32-bit TMTC, and the
// small wrappers around the LH5 codec that the chunk formats use.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "pixels/ImageCodecs.h"
#include "pixels/channel.h"
#include "pixels/vclUtil.h"

namespace zv {

// The picture of a file chosen by its extension (case ignored): .bmp; .jpg, .jpeg,
// .jpe, .jif, .jfif, .jfi; .png; .psd (its merged image). Nothing for any other extension or any failure;
// dpi, when given, receives the file's resolution. A PNG or JPEG file the decoder
// could read only in part opens with what it held, and a warning naming the file goes
// to the notice handler.
std::unique_ptr<TMTC> LoadImageFile(const std::string& path, int* dpi = nullptr);
// The same with the reader's status (IMG_* codes).
TStatus LoadImageFileStatus(const std::string& path, std::unique_ptr<TMTC>& out, int* dpi = nullptr);

// A new image of width x |height| holding the DIB's pixels, top row first.
std::unique_ptr<TMTC> DibToImage(const SDib& dib, TStatus* status = nullptr);
// Converts min(width, target width) columns of min(|height|, target height) rows.
TStatus DibRowsToImage(const SDib& dib, TMTC& target);
// The resolution in dots per inch of a DIB's header.
int dpiOfDib(const SDib& dib);

TStatus ReadBMPFile(const std::string& path, SDib& out);
TStatus ReadBMPMemory(const uint8_t* data, size_t len, SDib& out);

struct SJpegOptions {
  int32_t progressive = 0;
  int32_t grayscale = 0;
  int32_t smoothing = 0;
  uint8_t quality = 90;
};

// The writers take a 24- or 32-bit DIB (the BMP writer also 1, 4, 8 and 16 bits)
// and save through a temporary file, so a failed write leaves any old file as it was.
TStatus SaveBMPFile(const std::string& path, const SDib& dib);
TStatus SavePNGFile(const std::string& path, const SDib& dib, bool interlaced, int level = 6);
TStatus SaveJPEGFile(const std::string& path, const SDib& dib, const SJpegOptions& options);
// A PNG straight from the image's rows, RGB (the alpha bytes left out) or RGBA, not
// interlaced, at dpi: the bytes SavePNGFile writes of ImageToDib24 or ImageToDib32.
TStatus SavePNGImage(const std::string& path, const TMTC& img, int dpi, bool withAlpha, int level = 6);
// The encoders alone, into memory.
TStatus EncodePNG(const SDib& dib, bool interlaced, int level, std::vector<uint8_t>& out);
TStatus EncodeJPEG(const SDib& dib, const SJpegOptions& options, std::vector<uint8_t>& out);

// A 32-bit DIB of the image, top row first (height negative), at dpi.
SDib ImageToDib32(const TMTC& img, int dpi);
// A 24-bit DIB, bottom row first.
SDib ImageToDib24(const TMTC& img, int dpi);
// Writes an image by the path's extension (.bmp 24-bit, .png RGBA, .jpg quality 90).
TStatus SaveImageFile(const std::string& path, const TMTC& img, int dpi);

// ---- LH5 wrappers ----
uint32_t lh5EncodeToMemory(const uint8_t* source, uint32_t length, std::vector<uint8_t>& out);
// 0, or 255 when the data does not decode into length bytes.
int lh5DecodeBuffer(const uint8_t* source, uint64_t sourceLength, uint8_t* destination, uint32_t length);

}  // namespace zv
