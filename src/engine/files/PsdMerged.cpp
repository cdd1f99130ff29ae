/*
 * Pulls flat pictures out of a PSD stream. One plane decoder serves both the full merged image and
 * the sampled preview: it unpacks a row at a time and hands it to a sink that places the bytes
 * into pixels. The readers depend on stream position, walking header, three length-prefixed
 * blocks, compression word and then planes, in that order. The preview tries the embedded JPEG
 * thumbnail first, then rewinds and samples the merged image.
 */
#include "files/PsdMerged.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "files/ImageFiles.h"

namespace zv {

// ---- the plane decoder ----------------------------------------------------------------------

size_t psdPlaneRowBytes(uint32_t colorMode, uint32_t depth, int32_t width) {
  // Bitmap rows are padded to whole bytes: a width of 10 gives (10 + 7) / 8 = 2 bytes. Other rows
  // take one byte per pixel.
  if (colorMode == 0 || depth == 1) return (size_t(width) + 7) / 8;
  return size_t(width);
}

namespace {

// A position or size that makes no sense counts as nothing left, so callers comparing a length
// with this result refuse the read.
int64_t bytesLeft(TStream& s) {
  const int64_t at = s.getPosition(), end = s.getSize();
  return at < 0 || end < at ? 0 : end - at;
}

// Raw planes lie one after another without a count table, so firstPlane is reached by skipping
// whole planes. Rows already passed to the sink stay delivered when a later one is short.
EPsdRows decodeRaw(TStream& s, int32_t height, size_t rowBytes, int32_t firstPlane, int32_t planeCount,
                   const PsdRowSink& sink) {
  const int64_t plane = int64_t(height) * int64_t(rowBytes);
  if (!skipBytes(s, plane * firstPlane)) return EPsdRows::shortRead;
  std::vector<uint8_t> row(rowBytes);
  for (int32_t p = firstPlane; p < firstPlane + planeCount; ++p)
    for (int32_t y = 0; y < height; ++y) {
      if (s.ReadBuffer(row.data(), int64_t(rowBytes)) != ST_OK) return EPsdRows::shortRead;
      sink(p, y, row.data(), rowBytes);
    }
  return EPsdRows::ok;
}

// The row counts of all channels come before any packed data, plane by plane, so the table is read
// whole even when few planes are wanted.
EPsdRows decodePacked(TStream& s, int32_t height, size_t rowBytes, int32_t channels, int32_t firstPlane,
                      int32_t planeCount, const PsdRowSink& sink) {
  // The count table has to be in the file before it is allocated.
  const int64_t tableBytes = int64_t(height) * channels * 2;
  if (tableBytes > bytesLeft(s)) return EPsdRows::shortRead;
  std::vector<uint8_t> table(static_cast<size_t>(tableBytes));
  if (s.ReadBuffer(table.data(), tableBytes) != ST_OK) return EPsdRows::shortRead;
  // With a height of 100, row 5 of plane 2 is entry 205, at byte 410 of the table.
  auto count = [&](int32_t p, int32_t y) { return getBE16(table.data() + (size_t(p) * height + y) * 2); };
  // Packed rows differ in length, so the way to firstPlane is the sum of the counts of the planes
  // before it.
  int64_t skip = 0;
  for (int32_t p = 0; p < firstPlane; ++p)
    for (int32_t y = 0; y < height; ++y) skip += count(p, y);
  if (!skipBytes(s, skip)) return EPsdRows::shortRead;
  // A count may say up to 65,535 bytes whatever the width: the packed buffer is sized
  // for the largest count, never for the width.
  std::vector<uint8_t> packed(65535), row(rowBytes);
  for (int32_t p = firstPlane; p < firstPlane + planeCount; ++p)
    for (int32_t y = 0; y < height; ++y) {
      const uint16_t n = count(p, y);
      // All n bytes are consumed even if unpacking fills the row sooner; otherwise the next row
      // would start in the wrong place.
      if (s.ReadBuffer(packed.data(), n) != ST_OK) return EPsdRows::shortRead;
      // The row buffer is reused. Clearing it makes a row that unpacks short end in zeros instead
      // of the tail of the row before.
      std::fill(row.begin(), row.end(), uint8_t(0));
      psdUnpackBits(packed.data(), n, row.data(), row.size());
      sink(p, y, row.data(), rowBytes);
    }
  return EPsdRows::ok;
}

}  // namespace

// The stream must stand just after the compression word. Rows reach the sink plane by plane, top
// row first, and the row pointer refers to a buffer that the next row overwrites.
EPsdRows psdDecodeMergedPlanes(TStream& s, uint16_t compression, int32_t height, size_t rowBytes,
                               int32_t channels, int32_t firstPlane, int32_t planeCount,
                               const PsdRowSink& sink) {
  if (compression > 1) return EPsdRows::badCompression;
  if (height < 0 || channels < 0 || firstPlane < 0 || planeCount < 0) return EPsdRows::shortRead;
  // Planes beyond the file's channels are dropped without an error: 3 channels, firstPlane 1 and
  // planeCount 4 leave 2 planes to decode.
  planeCount = std::min(planeCount, std::max(0, channels - firstPlane));
  // Covers the buffers of both decoders and also a bad_alloc thrown inside the sink.
  try {
    if (compression == 0) return decodeRaw(s, height, rowBytes, firstPlane, planeCount, sink);
    return decodePacked(s, height, rowBytes, channels, firstPlane, planeCount, sink);
  } catch (const std::bad_alloc&) {
    return EPsdRows::outOfMemory;
  }
}

// ---- the flat merged image --------------------------------------------------------------------

namespace {

// An unsupported compression falls to the default and is reported as an unreadable file.
TStatus flatStatus(EPsdRows r) {
  switch (r) {
    case EPsdRows::ok:
      return PSDI_OK;
    case EPsdRows::shortRead:
      return PSDI_READ_SHORT;
    case EPsdRows::outOfMemory:
      return PSDI_OUT_OF_MEMORY;
    default:
      return PSDI_UNREADABLE;
  }
}

// Passes over colour mode data, image resources and layer information by their lengths.
TStatus skipToMergedImage(TStream& s) {
  for (int i = 0; i < 3; ++i) {
    uint32_t len = 0;
    if (!readBE32(s, len)) return PSDI_READ_SHORT;
    if (!skipBytes(s, len)) return PSDI_READ_SHORT;
  }
  return PSDI_OK;
}

// The header's facts that the flat readers accept: 8 bits per channel (1 for bitmap
// files) and sides a picture may have; other depths would decode as noise.
bool flatHeaderUsable(const SPsdHeader& h) {
  const int32_t planes = psdColorPlanes(h.colorMode);
  // Four planes means CMYK, which putMergedRow has no branch for, so it is refused here along with
  // unknown modes.
  if (!isPsdSignature(h) || planes < 0 || planes > 3) return false;
  if (h.width == 0 || h.height == 0 || h.width > uint32_t(kImageMaxSide) ||
      h.height > uint32_t(kImageMaxSide))
    return false;
  // Extra channels are fine, since just the colour planes are decoded; too few would leave a
  // colour without data.
  if (h.channels < planes) return false;
  return h.colorMode == 0 ? h.depth == 1 : h.depth == 8;
}

// Writes one decoded row of plane p into 32-bit pixels (blue, green, red, alpha).
void putMergedRow(const SPsdHeader& h, int32_t p, const uint8_t* row, uint8_t* px) {
  const int32_t w = int32_t(h.width);
  if (h.colorMode == 0) {
    for (int32_t x = 0; x < w; ++x) {
      // The highest bit is the leftmost pixel and a set bit is black. For x = 10 this looks at
      // byte 1, bit 5.
      const uint8_t v = (row[x >> 3] >> (7 - (x & 7))) & 1 ? 0 : 255;
      px[4 * x] = px[4 * x + 1] = px[4 * x + 2] = v;
    }
  } else if (h.colorMode == 1) {
    for (int32_t x = 0; x < w; ++x) px[4 * x] = px[4 * x + 1] = px[4 * x + 2] = row[x];
  } else if (h.colorMode == 3 && p < 3) {
    // Planes come as red, green, blue but pixels lie blue first, so plane 0 goes to byte 2 and
    // plane 2 to byte 0. Alpha is not touched and keeps its starting value.
    for (int32_t x = 0; x < w; ++x) px[4 * x + 2 - p] = row[x];
  }
}

}  // namespace

// The header must already have passed flatHeaderUsable, and dib must hold width * 4 bytes for each
// row, top row first. On a failure the rows decoded so far remain in dib.
TStatus DecodePSDMergedRows(TStream& s, const SPsdHeader& h, uint16_t compression, SDib& dib) {
  const int32_t planes = psdColorPlanes(h.colorMode);
  if (h.colorMode == 2) return PSDI_OK;  // indexed pictures stay white
  const size_t rowBytes = psdPlaneRowBytes(h.colorMode, h.depth, int32_t(h.width));
  const size_t stride = size_t(h.width) * 4;
  return flatStatus(psdDecodeMergedPlanes(s, compression, int32_t(h.height), rowBytes, h.channels, 0, planes,
                                          [&](int32_t p, int32_t y, const uint8_t* row, size_t) {
                                            putMergedRow(h, p, row, dib.pixels.data() + stride * y);
                                          }));
}

TStatus LoadPSDMergedStream(TStream& s, SDib& out) {
  uint8_t head[kPsdHeaderBytes];
  if (s.ReadBuffer(head, sizeof head) != ST_OK) return PSDI_READ_SHORT;
  const SPsdHeader h = parsePsdHeader(head);
  if (!flatHeaderUsable(h)) return PSDI_UNREADABLE;
  // PSDI_OK is 0, so any non-zero status ends the load here.
  if (TStatus st = skipToMergedImage(s)) return st;
  uint16_t compression = 0;
  if (!readBE16(s, compression)) return PSDI_READ_SHORT;
  if (compression > 1) return PSDI_UNREADABLE;
  try {
    out.header.assign(kDibHeaderBytes, 0);
    // Filling with 255 makes the pixels white and opaque. The decoder writes colour bytes alone,
    // so the alpha comes from this fill.
    out.pixels.assign(size_t(h.width) * h.height * 4, 255);
  } catch (const std::bad_alloc&) {
    return PSDI_OUT_OF_MEMORY;
  }
  SDibInfo info;
  info.width = int32_t(h.width);
  // A negative height marks the DIB as top-down, matching the row order in which the decoder
  // delivers.
  info.height = -int32_t(h.height);
  info.bitCount = 32;
  info.sizeImage = uint32_t(out.pixels.size());
  setDibInfo(out, info);
  return DecodePSDMergedRows(s, h, compression, out);
}

TStatus LoadPSDMergedDIB(const std::string& path, SDib& out) {
  auto f = safeCreateFileStream(path, fmOpenRead | fmShareDenyNone);
  if (!f) return PSDI_CANNOT_OPEN;
  return LoadPSDMergedStream(*f, out);
}

// ---- the thumbnail ----------------------------------------------------------------------------

namespace {

constexpr uint32_t kThumbnailHeadBytes = 28;

// Starts at the resource's data, with size as its stated length. A 28-byte head comes before the
// JPEG bytes.
TStatus decodeThumbnail(TStream& s, uint32_t size, SDib& out) {
  if (size < kThumbnailHeadBytes) return PSDI_UNREADABLE;
  uint8_t head[kThumbnailHeadBytes];
  if (s.ReadBuffer(head, sizeof head) != ST_OK) return PSDI_READ_SHORT;
  if (getBE32(head) != 1) return PSDI_UNREADABLE;  // raw thumbnails are not read
  const uint32_t jpegBytes = getBE32(head + 20);
  // The subtraction cannot wrap because size was checked above. The JPEG must fit both the
  // resource and the rest of the file before memory is taken for it.
  if (jpegBytes > size - kThumbnailHeadBytes || jpegBytes > uint64_t(bytesLeft(s))) return PSDI_READ_SHORT;
  std::vector<uint8_t> jpeg;
  try {
    jpeg.resize(jpegBytes);
  } catch (const std::bad_alloc&) {
    return PSDI_OUT_OF_MEMORY;
  }
  if (s.ReadBuffer(jpeg.data(), jpegBytes) != ST_OK) return PSDI_READ_SHORT;
  SDib bottomUp;
  if (DecodeJPEG(jpeg.data(), jpeg.size(), bottomUp) != IMG_OK) return PSDI_UNREADABLE;
  const SDibInfo in = dibInfo(bottomUp);
  if (in.bitCount != 24 || in.width <= 0) return PSDI_UNREADABLE;
  const int32_t w = in.width, h = in.height < 0 ? -in.height : in.height;
  const size_t stride = size_t(dibStride(w, 24));
  out.header.assign(kDibHeaderBytes, 0);
  out.pixels.assign(stride * size_t(h), 0);
  for (int32_t y = 0; y < h; ++y) {
    // A positive height means the bottom row is stored first, so the rows are turned over: with h
    // = 100, output row 0 comes from row 99.
    const int32_t from = in.height < 0 ? y : h - 1 - y;
    // Copies the pixels without the row padding, which stays zero from the assign.
    std::memcpy(out.pixels.data() + stride * y, bottomUp.pixels.data() + stride * from, size_t(w) * 3);
  }
  SDibInfo info;
  info.width = w;
  info.height = -h;
  info.bitCount = 24;
  info.sizeImage = uint32_t(out.pixels.size());
  setDibInfo(out, info);
  return PSDI_OK;
}

}  // namespace

TStatus LoadPSDThumbnailStream(TStream& s, SDib& out, sSize* pictureSize) {
  uint8_t head[kPsdHeaderBytes];
  if (s.ReadBuffer(head, sizeof head) != ST_OK) return PSDI_READ_SHORT;
  const SPsdHeader h = parsePsdHeader(head);
  // Set before the resources are searched, so the caller has the picture's size even when there is
  // no thumbnail. The unsigned fields are capped to fit an int32_t.
  if (pictureSize)
    *pictureSize = {int32_t(std::min<uint32_t>(h.width, INT32_MAX)),
                    int32_t(std::min<uint32_t>(h.height, INT32_MAX))};
  uint32_t len = 0;
  if (!readBE32(s, len)) return PSDI_READ_SHORT;
  if (!skipBytes(s, len)) return PSDI_READ_SHORT;
  uint32_t r32 = 0;
  if (!readBE32(s, r32)) return PSDI_READ_SHORT;
  int64_t r = r32;
  if (r > bytesLeft(s)) return PSDI_READ_SHORT;
  // r counts the bytes of the resource block still ahead; each pass takes off one whole resource.
  while (r > 0) {
    uint8_t b[7];
    // Seven bytes: the 4-byte signature, the 2-byte id and the length byte of the name.
    if (s.ReadBuffer(b, 7) != ST_OK) return PSDI_READ_SHORT;
    if (std::memcmp(b, "8BIM", 4) != 0) return PSDI_UNREADABLE;
    const uint16_t id = getBE16(b + 4);
    const uint32_t nameField = (uint32_t(b[6]) + 2) & ~1u;  // length byte + name, even
    // The length byte has already been read, hence the minus one. An empty name has a field of 2
    // bytes, so 1 is skipped; a name of 4 has 6, so 5 are.
    if (!skipBytes(s, nameField - 1)) return PSDI_READ_SHORT;
    uint32_t size = 0;
    if (!readBE32(s, size)) return PSDI_READ_SHORT;
    if (id == 1033 || id == 1036) return decodeThumbnail(s, size, out);
    const uint32_t padded = size + (size & 1);
    if (!skipBytes(s, padded)) return PSDI_READ_SHORT;
    // Must match what was consumed: a nameless resource of 5 bytes takes 6 + 2 + 4 + 6 = 18, its
    // data being padded to an even length.
    r -= 6 + int64_t(nameField) + 4 + int64_t(padded);
  }
  return PSDI_NO_THUMBNAIL;
}

// ---- the preview ------------------------------------------------------------------------------

namespace {

// The merged image decoded row by row, keeping every step-th row and column, so a
// picture of any size previews in a small image.
std::unique_ptr<TMTC> sampledMergedImage(TStream& s, int32_t maxSide) {
  uint8_t head[kPsdHeaderBytes];
  if (s.ReadBuffer(head, sizeof head) != ST_OK) return nullptr;
  const SPsdHeader h = parsePsdHeader(head);
  const int32_t planes = psdColorPlanes(h.colorMode);
  if (!isPsdSignature(h) || planes < 1 || planes > 3 || h.colorMode == 2 || h.channels < planes)
    return nullptr;
  // The limit is the format's own side, not kImageMaxSide, because the full picture is never held
  // in memory.
  if (h.width == 0 || h.height == 0 || h.width > uint32_t(kPsdMaxSide) || h.height > uint32_t(kPsdMaxSide))
    return nullptr;
  if (h.colorMode == 0 ? h.depth != 1 : h.depth != 8) return nullptr;
  if (skipToMergedImage(s) != PSDI_OK) return nullptr;
  uint16_t compression = 0;
  if (!readBE16(s, compression) || compression > 1) return nullptr;
  const int32_t w = int32_t(h.width), ht = int32_t(h.height);
  // Rounded up so that the longer side fits. For 3000 x 2000 and maxSide 256 the step is 3255 /
  // 256 = 12, giving 250 x 167.
  const int32_t step = std::max(1, (std::max(w, ht) + maxSide - 1) / std::max(1, maxSide));
  const int32_t ow = (w + step - 1) / step, oh = (ht + step - 1) / step;
  auto img = std::make_unique<TMTC>(ow, oh);
  if (!img->isEnable()) return nullptr;
  img->fillAll(0xFFFFFFFFu);
  const EPsdRows r = psdDecodeMergedPlanes(
      s, compression, ht, psdPlaneRowBytes(h.colorMode, h.depth, w), h.channels, 0, planes,
      [&](int32_t p, int32_t y, const uint8_t* row, size_t) {
        // Skipped rows have still been read and unpacked, as the stream has to pass over them
        // anyway.
        if (y % step) return;
        auto* d = static_cast<uint8_t*>(img->seek(0, y / step));
        for (int32_t x = 0; x < ow; ++x) {
          const int32_t sx = x * step;
          if (h.colorMode == 3) {
            d[4 * x + 2 - p] = row[sx];
          } else {
            const uint8_t v = h.colorMode == 0 ? ((row[sx >> 3] >> (7 - (sx & 7))) & 1 ? 0 : 255) : row[sx];
            d[4 * x] = d[4 * x + 1] = d[4 * x + 2] = v;
          }
        }
      });
  // A picture cut short is dropped here, unlike in the flat loader, which leaves its partial rows
  // in the DIB.
  return r == EPsdRows::ok ? std::move(img) : nullptr;
}

}  // namespace

std::unique_ptr<TMTC> LoadPsdPreviewImage(const std::string& path, int32_t maxSide, sSize* pictureSize) {
  auto f = safeCreateFileStream(path, fmOpenRead | fmShareDenyNone);
  if (!f) return nullptr;
  SDib thumb;
  sSize size{0, 0};
  if (LoadPSDThumbnailStream(*f, thumb, &size) == PSDI_OK) {
    TStatus st = IMG_OK;
    auto img = DibToImage(thumb, &st);
    if (img && st == IMG_OK) {
      if (pictureSize) *pictureSize = size;
      return img;
    }
  }
  // The thumbnail search has moved the stream, and the sampler begins again at the file header.
  if (!f->setPosition(0)) return nullptr;
  auto img = sampledMergedImage(*f, maxSide);
  if (img && pictureSize) *pictureSize = size;
  return img;
}

}  // namespace zv
