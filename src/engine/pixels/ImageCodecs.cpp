#include "pixels/ImageCodecs.h"

#include <jpeglib.h>
#include <png.h>

#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>

#include "pixels/channel.h"
#include "platform/ByteOrder.h"

namespace zv {

SDibInfo dibInfo(const SDib& dib) {
  SDibInfo i;
  if (dib.header.size() < 40) return i;
  const uint8_t* h = dib.header.data();
  i.size = getLE32(h);
  i.width = int32_t(getLE32(h + 4));
  i.height = int32_t(getLE32(h + 8));
  i.planes = uint16_t(h[12] | h[13] << 8);
  i.bitCount = uint16_t(h[14] | h[15] << 8);
  i.compression = getLE32(h + 16);
  i.sizeImage = getLE32(h + 20);
  i.xPelsPerMeter = int32_t(getLE32(h + 24));
  i.yPelsPerMeter = int32_t(getLE32(h + 28));
  i.clrUsed = getLE32(h + 32);
  i.clrImportant = getLE32(h + 36);
  return i;
}

void setDibInfo(SDib& dib, const SDibInfo& i) {
  if (dib.header.size() < kDibHeaderBytes) dib.header.resize(kDibHeaderBytes, 0);
  uint8_t* h = dib.header.data();
  putLE32(h, i.size);
  putLE32(h + 4, uint32_t(i.width));
  putLE32(h + 8, uint32_t(i.height));
  h[12] = uint8_t(i.planes);
  h[13] = uint8_t(i.planes >> 8);
  h[14] = uint8_t(i.bitCount);
  h[15] = uint8_t(i.bitCount >> 8);
  putLE32(h + 16, i.compression);
  putLE32(h + 20, i.sizeImage);
  putLE32(h + 24, uint32_t(i.xPelsPerMeter));
  putLE32(h + 28, uint32_t(i.yPelsPerMeter));
  putLE32(h + 32, i.clrUsed);
  putLE32(h + 36, i.clrImportant);
}

// ---- PNG ----------------------------------------------------------------------

namespace {

struct PngSource {
  const uint8_t* data;
  size_t len, pos;
};

void pngRead(png_structp png, png_bytep out, png_size_t n) {
  auto* src = static_cast<PngSource*>(png_get_io_ptr(png));
  if (n > src->len - src->pos) png_error(png, "truncated");
  std::memcpy(out, src->data + src->pos, n);
  src->pos += n;
}

void pngWarning(png_structp, png_const_charp) {}
void pngError(png_structp png, png_const_charp) {
  png_longjmp(png, 1);
}

struct PngReader {
  png_structp png = nullptr;
  png_infop info = nullptr;
  ~PngReader() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
};

}  // namespace

// Every chunk must lie inside the file: the decoding library sizes its buffer for a
// chunk by the length the file states, before it reads a byte of it, so a few hundred
// bytes could otherwise ask for two gigabytes.
bool pngChunksInside(const uint8_t* data, size_t len) {
  size_t pos = 8;
  while (pos + 8 <= len) {
    const uint64_t n = uint64_t(data[pos]) << 24 | uint64_t(data[pos + 1]) << 16 |
                       uint64_t(data[pos + 2]) << 8 | data[pos + 3];
    if (n > 0x7FFFFFFFu || n + 12 > len - pos) return false;
    if (std::memcmp(data + pos + 4, "IEND", 4) == 0) return true;
    pos += size_t(n) + 12;
  }
  return false;
}

namespace {

// The decoding shared by the two destinations: prepare(w, h) sizes the destination
// (an IMG_* status), rowOf(y) is row y of it, top row first, 4 bytes a pixel.
template <class Prepare, class RowOf>
TStatus decodePngRows(const uint8_t* data, size_t len, SDecodedFacts& facts, Prepare prepare, RowOf rowOf) {
  if (!data || len < 8 || png_sig_cmp(data, 0, 8) != 0) return IMG_DECODE_FAILED;
  if (!pngChunksInside(data, len)) return IMG_DECODE_FAILED;
  PngReader r;
  r.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, pngError, pngWarning);
  if (!r.png) return IMG_OUT_OF_MEMORY;
  r.info = png_create_info_struct(r.png);
  if (!r.info) return IMG_OUT_OF_MEMORY;
  PngSource src{data, len, 0};
  // Everything the error path must release lives outside the jump's reach.
  std::vector<png_bytep> rows;
  if (setjmp(png_jmpbuf(r.png))) return IMG_DECODE_FAILED;
  png_set_read_fn(r.png, &src, pngRead);
  png_set_user_limits(r.png, kImageMaxSide, kImageMaxSide);
  // Text, profile and other side chunks of an outside file may claim any size once
  // inflated: none of them may take more than 8 MB, nor may there be thousands.
  png_set_chunk_malloc_max(r.png, 8u << 20);
  png_set_chunk_cache_max(r.png, 1000);
  png_read_info(r.png, r.info);
  png_uint_32 w = 0, h = 0;
  int depth = 0, type = 0, interlace = 0;
  png_get_IHDR(r.png, r.info, &w, &h, &depth, &type, &interlace, nullptr, nullptr);
  if (w == 0 || h == 0 || w > uint32_t(kImageMaxSide) || h > uint32_t(kImageMaxSide)) return IMG_UNSUPPORTED;
  if (type == PNG_COLOR_TYPE_GRAY && depth != 1 && depth != 2 && depth != 4 && depth != 8 && depth != 16)
    return IMG_UNSUPPORTED;

  // To 8-bit blue, green, red, alpha. A tRNS chunk gives palettes their alpha per entry,
  // and grey and RGB pictures their transparent colour, matched at the file's own depth
  // before 16-bit samples are cut to 8.
  if (type == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(r.png);
  if (png_get_valid(r.png, r.info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(r.png);
  if (type == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(r.png);
  if (depth == 16) png_set_strip_16(r.png);
  if (type == PNG_COLOR_TYPE_GRAY || type == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(r.png);
  png_set_bgr(r.png);
  png_set_filler(r.png, 0xFF, PNG_FILLER_AFTER);
  png_set_interlace_handling(r.png);
  png_read_update_info(r.png, r.info);
  if (png_get_rowbytes(r.png, r.info) != size_t(w) * 4) return IMG_DECODE_FAILED;

  if (TStatus st = prepare(int32_t(w), int32_t(h))) return st;
  try {
    rows.resize(h);
  } catch (const std::bad_alloc&) {
    return IMG_OUT_OF_MEMORY;
  }
  for (png_uint_32 y = 0; y < h; ++y) rows[y] = rowOf(int32_t(y));
  png_read_image(r.png, rows.data());

  png_uint_32 rx = 0, ry = 0;
  int unit = 0;
  if (png_get_pHYs(r.png, r.info, &rx, &ry, &unit) && unit == PNG_RESOLUTION_METER) {
    facts.xPelsPerMeter = int32_t(rx);
    facts.yPelsPerMeter = int32_t(ry);
  }
  return IMG_OK;
}

}  // namespace

TStatus DecodePNG(const uint8_t* data, size_t len, SDib& out) {
  SDib dib;
  uint32_t w = 0, h = 0;
  SDecodedFacts facts;
  const TStatus st = decodePngRows(
      data, len, facts,
      [&](int32_t pw, int32_t ph) -> TStatus {
        w = uint32_t(pw);
        h = uint32_t(ph);
        try {
          dib.header.assign(kDibHeaderBytes, 0);
          dib.pixels.assign(size_t(w) * h * 4, 0);
        } catch (const std::bad_alloc&) {
          return IMG_OUT_OF_MEMORY;
        }
        return IMG_OK;
      },
      [&](int32_t y) { return dib.pixels.data() + size_t(y) * w * 4; });
  if (st != IMG_OK) return st;
  SDibInfo info;
  info.width = int32_t(w);
  info.height = -int32_t(h);
  info.bitCount = 32;
  info.sizeImage = uint32_t(size_t(w) * h * 4);
  info.xPelsPerMeter = facts.xPelsPerMeter;
  info.yPelsPerMeter = facts.yPelsPerMeter;
  setDibInfo(dib, info);
  out = std::move(dib);
  return IMG_OK;
}

namespace {
// The decoder writes every row: the picture's pages are made before it starts, and
// memory reused from an earlier picture is not cleared first. Both readers hand every row
// to the library before they return success (the PNG reader all of them at once, each
// pixel of an interlaced one by one of its passes; the JPEG reader row by row), and the
// library writes all four bytes of each pixel (alpha from the file or added as opaque);
// a file that ends early or breaks either fails, and the picture is freed unread, or is
// filled out by the library (a cut JPEG's missing rows come out flat).
TStatus sizeForRows(TMTC& out, int32_t w, int32_t h) {
  if (!out.ResizeToOverwrite(w, h) || !out.isEnable()) return IMG_OUT_OF_MEMORY;
  out.prepareWholeWrite();
  return IMG_OK;
}
}  // namespace

TStatus DecodePNGImage(const uint8_t* data, size_t len, TMTC& out, SDecodedFacts* facts) {
  SDecodedFacts f;
  const TStatus st = decodePngRows(
      data, len, f,
      [&](int32_t w, int32_t h) { return sizeForRows(out, w, h); },
      [&](int32_t y) { return static_cast<png_bytep>(out.seek(0, y)); });
  if (st != IMG_OK) {
    out.freeImage();
    return st;
  }
  if (facts) *facts = f;
  return IMG_OK;
}

// ---- JPEG ---------------------------------------------------------------------

namespace {

struct JpegError {
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
};

void jpegErrorExit(j_common_ptr c) {
  std::longjmp(reinterpret_cast<JpegError*>(c->err)->jump, 1);
}
void jpegMessage(j_common_ptr) {}

struct JpegReader {
  jpeg_decompress_struct cinfo{};
  bool made = false;
  ~JpegReader() {
    if (made) jpeg_destroy_decompress(&cinfo);
  }
};

// Ink amounts to screen colours: each colour is what is left of white under its own ink
// and the black ink, (255 - c)(255 - k) / 255, rounded.
// The inks come inverted, so each byte already is 255 minus the ink.
// step is 3 for blue, green, red rows, 4 for rows with an opaque alpha.
void cmykRowToBGR(const uint8_t* in, uint8_t* out, uint32_t w, uint32_t step) {
  for (uint32_t x = 0; x < w; ++x, in += 4, out += step) {
    const uint32_t c = in[0], m = in[1], y = in[2], k = in[3];
    out[0] = uint8_t((y * k + 127) / 255);
    out[1] = uint8_t((m * k + 127) / 255);
    out[2] = uint8_t((c * k + 127) / 255);
    if (step == 4) out[3] = 0xFF;
  }
}

// Pixels per metre from a JFIF density.
int32_t ppmOfDensity(int units, int density) {
  if (units == 1) return int32_t(std::lround(density / 2.54 * 100));
  if (units == 2) return density * 100;
  return density;
}

}  // namespace

namespace {

// Rows of a picture whose file ran short arrive flat; a Huffman-coded file gives every
// block of every component at least one bit, so a file shorter than that cannot hold
// even the coarse first scan of a progressive picture. Such a file would still make
// the library buffer every coefficient of the whole picture (gigabytes for a
// kilobyte) before the first row comes out, for a picture that is all but empty.
bool progressiveTooShort(const jpeg_decompress_struct& c, size_t len) {
  if (!c.progressive_mode || c.arith_code) return false;
  uint64_t blocks = 0;
  for (int i = 0; i < c.num_components; ++i)
    blocks += uint64_t(c.comp_info[i].width_in_blocks) * c.comp_info[i].height_in_blocks;
  return uint64_t(len) * 8 < blocks;
}

// bgra: rows of 4 bytes a pixel (alpha 255), else of 3 (blue, green, red).
template <class Prepare, class RowOf>
TStatus decodeJpegRows(const uint8_t* data, size_t len, bool bgra, SDecodedFacts& facts, Prepare prepare,
                       RowOf rowOf) {
  if (!data || len < 4 || len > 0xFFFFFFFFu) return IMG_DECODE_FAILED;
  JpegReader r;
  JpegError err;
  r.cinfo.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = jpegErrorExit;
  err.mgr.output_message = jpegMessage;
  std::vector<uint8_t> inks;
  if (setjmp(err.jump)) return IMG_DECODE_FAILED;
  jpeg_create_decompress(&r.cinfo);
  r.made = true;
  // Progressive pictures keep their coefficients; cap what the library may take.
  r.cinfo.mem->max_memory_to_use = 1024L * 1024 * 1024;
  jpeg_mem_src(&r.cinfo, data, static_cast<unsigned long>(len));
  if (jpeg_read_header(&r.cinfo, TRUE) != JPEG_HEADER_OK) return IMG_DECODE_FAILED;
  const uint32_t w = r.cinfo.image_width, h = r.cinfo.image_height;
  if (w == 0 || h == 0 || w > uint32_t(kImageMaxSide) || h > uint32_t(kImageMaxSide)) return IMG_UNSUPPORTED;
  if (progressiveTooShort(r.cinfo, len)) return IMG_DECODE_FAILED;
  // Print-ready pictures are stored as CMYK (or YCCK, which the library turns into CMYK);
  // they are read as ink amounts and turned into screen colours below.
  const bool cmyk = r.cinfo.jpeg_color_space == JCS_CMYK || r.cinfo.jpeg_color_space == JCS_YCCK;
  // CMYK files store the inks inverted (255 = no ink). Writers of CMYK JPEG add the Adobe
  // marker that says so, but a file that lost it on the way still holds inverted inks:
  // other readers take them as inverted either way, and so do we.
  r.cinfo.out_color_space = cmyk ? JCS_CMYK : bgra ? JCS_EXT_BGRA : JCS_EXT_BGR;
  jpeg_start_decompress(&r.cinfo);
  if (r.cinfo.output_width != w || r.cinfo.output_height != h ||
      r.cinfo.output_components != (cmyk || bgra ? 4 : 3))
    return IMG_DECODE_FAILED;
  if (TStatus st = prepare(int32_t(w), int32_t(h))) return st;
  try {
    if (cmyk) inks.resize(size_t(w) * 4);
  } catch (const std::bad_alloc&) {
    return IMG_OUT_OF_MEMORY;
  }
  while (r.cinfo.output_scanline < h) {
    uint8_t* dst = rowOf(int32_t(r.cinfo.output_scanline));
    JSAMPROW row = cmyk ? inks.data() : dst;
    if (jpeg_read_scanlines(&r.cinfo, &row, 1) != 1) return IMG_DECODE_FAILED;
    if (cmyk) cmykRowToBGR(inks.data(), dst, w, bgra ? 4 : 3);
  }
  jpeg_finish_decompress(&r.cinfo);
  // The library fills what a cut or corrupt file lacks and goes on; it counts each
  // such repair as a warning.
  facts.damaged = err.mgr.num_warnings > 0;
  if (r.cinfo.saw_JFIF_marker) {
    facts.xPelsPerMeter = ppmOfDensity(r.cinfo.density_unit, r.cinfo.X_density);
    facts.yPelsPerMeter = ppmOfDensity(r.cinfo.density_unit, r.cinfo.Y_density);
  }
  return IMG_OK;
}

}  // namespace

TStatus DecodeJPEG(const uint8_t* data, size_t len, SDib& out, bool* damaged) {
  SDib dib;
  uint32_t w = 0, h = 0;
  uint64_t stride = 0;
  SDecodedFacts facts;
  const TStatus st = decodeJpegRows(
      data, len, false, facts,
      [&](int32_t pw, int32_t ph) -> TStatus {
        w = uint32_t(pw);
        h = uint32_t(ph);
        stride = (uint64_t(pw) * 3 + 3) / 4 * 4;
        try {
          dib.header.assign(kDibHeaderBytes, 0);
          dib.pixels.assign(stride * h, 0);
        } catch (const std::bad_alloc&) {
          return IMG_OUT_OF_MEMORY;
        }
        return IMG_OK;
      },
      // Bottom row first, as a DIB with a positive height keeps them.
      [&](int32_t y) { return dib.pixels.data() + stride * (h - 1 - uint32_t(y)); });
  if (st != IMG_OK) return st;
  SDibInfo info;
  info.width = int32_t(w);
  info.height = int32_t(h);
  info.bitCount = 24;
  info.sizeImage = uint32_t(stride * h);
  info.xPelsPerMeter = facts.xPelsPerMeter;
  info.yPelsPerMeter = facts.yPelsPerMeter;
  setDibInfo(dib, info);
  out = std::move(dib);
  if (damaged) *damaged = facts.damaged;
  return IMG_OK;
}

TStatus DecodeJPEGImage(const uint8_t* data, size_t len, TMTC& out, SDecodedFacts* facts) {
  SDecodedFacts f;
  const TStatus st = decodeJpegRows(
      data, len, true, f,
      [&](int32_t w, int32_t h) { return sizeForRows(out, w, h); },
      [&](int32_t y) { return static_cast<uint8_t*>(out.seek(0, y)); });
  if (st != IMG_OK) {
    out.freeImage();
    return st;
  }
  if (facts) *facts = f;
  return IMG_OK;
}

}  // namespace zv
