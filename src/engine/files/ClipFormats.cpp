/*
 * Converts image areas to and from device-independent bitmaps for the clipboard, and reads the
 * layer, text and box records that travel beside them. Both bitmap makers clip the box to the
 * image first and return an empty vector when nothing can be made. In the other direction
 * ClipDibInfo checks the header, and ClipDibToImage then proves that all rows lie inside the data
 * before it creates an image. The record readers likewise compare each length they find with the
 * bytes given, working in 64 bits so that sums cannot wrap.
 */
#include "files/ClipFormats.h"

#include <algorithm>
#include <cstring>

#include "platform/ByteOrder.h"

namespace zv {
namespace {

constexpr uint32_t kPelsPerMetre = 2835;  // 72 dpi
constexpr uint32_t kRedMask = 0x00FF0000u, kGreenMask = 0x0000FF00u, kBlueMask = 0x000000FFu, kAlphaMask = 0xFF000000u;

// The part of box inside the image; false when nothing is.
bool boxInImage(const TMTC& image, sBox& box) {
  // Edges are computed in 64 bits because x + w may exceed 32. A box at x = -10 of width 50
  // becomes x = 0, width 40; on a false return box is unchanged.
  const int64_t x0 = std::max<int64_t>(box.x, 0), y0 = std::max<int64_t>(box.y, 0);
  const int64_t x1 = std::min<int64_t>(int64_t(box.x) + box.w, image.width());
  const int64_t y1 = std::min<int64_t>(int64_t(box.y) + box.h, image.height());
  if (x1 <= x0 || y1 <= y0 || !image.isEnable()) return false;
  box = {int32_t(x0), int32_t(y0), int32_t(x1 - x0), int32_t(y1 - y0)};
  return true;
}

// Fills only the first 32 bytes of the header. The two colour counts behind them keep what the
// buffer holds, so callers pass a zeroed one. The height is written positive, which in a DIB means
// that the bottom row comes first.
void putInfoHeader(uint8_t* h, uint32_t size, const sBox& box, uint16_t bits, uint32_t compression, uint32_t imageBytes) {
  putLE32(h + 0, size);
  putLE32(h + 4, uint32_t(box.w));
  putLE32(h + 8, uint32_t(box.h));
  putLE16(h + 12, 1);
  putLE16(h + 14, bits);
  putLE32(h + 16, compression);
  putLE32(h + 20, imageBytes);
  putLE32(h + 24, kPelsPerMetre);
  putLE32(h + 28, kPelsPerMetre);
}

// Position of a mask's lowest set bit among bits 0..24; 0 when none is.
int lowBit(uint32_t mask) {
  // An 8-bit field in a 32-bit pixel starts at bit 24 at the latest, so higher bits need no test.
  for (int i = 0; i <= 24; ++i)
    if (mask & (1u << i)) return i;
  return 0;
}

}  // namespace

std::vector<uint8_t> MakeClipDib(const TMTC& image, sBox box, int bits) {
  if ((bits != 24 && bits != 32) || !boxInImage(image, box)) return {};
  const uint32_t bpp = uint32_t(bits) / 8;
  // 24-bit rows are padded to a multiple of 4 bytes: width 5 gives 15 bytes, stored as 16.
  const uint64_t row = bits == 24 ? (uint64_t(box.w) * 3 + 3) & ~uint64_t(3) : uint64_t(box.w) * 4;
  const uint64_t imageBytes = row * uint64_t(box.h);
  if (imageBytes > 0xFFFFFFFFull - kClipDibHeaderBytes) return {};
  std::vector<uint8_t> out(kClipDibHeaderBytes + imageBytes, 0);
  putInfoHeader(out.data(), kClipDibHeaderBytes, box, uint16_t(bits), 0, uint32_t(imageBytes));
  for (int32_t r = 0; r < box.h; ++r) {
    // Rows are stored bottom up, so r = 0 takes the last row of the box.
    const sBGRA* src = image.pixel(box.x, box.y + box.h - 1 - r);
    uint8_t* dst = out.data() + kClipDibHeaderBytes + row * uint64_t(r);
    for (int32_t x = 0; x < box.w; ++x, dst += bpp) {
      const sBGRA& p = src[x];
      // Each colour is combined with its alpha here and the fourth byte is set to 255, so
      // transparency is not carried over; MakeClipDibV5 is the form that keeps it.
      dst[0] = compositeOverWhite(p.B, p.A);
      dst[1] = compositeOverWhite(p.G, p.A);
      dst[2] = compositeOverWhite(p.R, p.A);
      if (bpp == 4) dst[3] = 255;
    }
  }
  return out;
}

std::vector<uint8_t> MakeClipDibV5(const TMTC& image, sBox box) {
  if (!boxInImage(image, box)) return {};
  const uint64_t imageBytes = uint64_t(box.w) * uint64_t(box.h) * 4;
  // The 12 bytes behind the header hold the three colour masks a second time. ClipDibToImage
  // counts three entries for every 32-bit bitmap with compression 3, so it finds the pixels at
  // this same offset.
  const uint32_t offset = kClipDibV5HeaderBytes + 12;
  if (imageBytes > 0xFFFFFFFFull - offset) return {};
  std::vector<uint8_t> out(offset + imageBytes, 0);
  uint8_t* h = out.data();
  putInfoHeader(h, kClipDibV5HeaderBytes, box, 32, 3, uint32_t(imageBytes));
  putLE32(h + 40, kRedMask);
  putLE32(h + 44, kGreenMask);
  putLE32(h + 48, kBlueMask);
  putLE32(h + 52, kAlphaMask);
  putLE32(h + 56, 0x73524742u);  // "sRGB"
  putLE32(h + 108, 4);           // images intent
  putLE32(h + 124, kRedMask);
  putLE32(h + 128, kGreenMask);
  putLE32(h + 132, kBlueMask);
  // Pixels are copied unchanged, alpha included, because the masks above describe the B, G, R, A
  // byte order of sBGRA. Only the row order is reversed.
  for (int32_t r = 0; r < box.h; ++r)
    std::memcpy(h + offset + uint64_t(r) * box.w * 4, image.pixel(box.x, box.y + box.h - 1 - r), size_t(box.w) * 4);
  return out;
}

// Looks at the header alone, not at whether the pixels are present. Height is returned without its
// sign, so ClipDibToImage reads the field again to learn the row order.
bool ClipDibInfo(const uint8_t* data, size_t len, int32_t& width, int32_t& height, int32_t& bits) {
  if (!data || len < kClipDibHeaderBytes) return false;
  const uint32_t hsize = getLE32(data);
  if (hsize < kClipDibHeaderBytes || hsize > len) return false;
  const int32_t w = int32_t(getLE32(data + 4)), h = int32_t(getLE32(data + 8));
  // Negating INT32_MIN would overflow, so it becomes INT32_MAX.
  width = w < 0 ? (w == INT32_MIN ? INT32_MAX : -w) : w;
  height = h < 0 ? (h == INT32_MIN ? INT32_MAX : -h) : h;
  bits = getLE16(data + 14);
  return true;
}

std::unique_ptr<TMTC> ClipDibToImage(const uint8_t* data, size_t len) {
  int32_t w = 0, h = 0, bits = 0;
  if (!ClipDibInfo(data, len, w, h, bits) || w <= 0 || h <= 0) return nullptr;
  if (bits != 24 && bits != 32) return nullptr;
  const uint32_t hsize = getLE32(data);
  const uint32_t compression = getLE32(data + 16);
  if (bits == 32 && getLE16(data + 12) != 1) return nullptr;
  // The rows follow the header and its colour table, whose length the header implies.
  uint64_t colours = getLE32(data + 32);
  // With bit fields the three masks take the place of the colour table: a 40-byte header then puts
  // the pixels at 52.
  if (compression == 3 && bits == 32) colours = 3;
  const uint64_t offset = uint64_t(hsize) + colours * 4;
  const uint64_t row = bits == 24 ? (uint64_t(w) * 3 + 3) & ~uint64_t(3) : uint64_t(w) * 4;
  // The offset is tested first so that len - offset cannot wrap. The product fits in 64 bits,
  // since both sides are below 2^31 and a pixel has at most 4 bytes.
  if (offset > len || row * uint64_t(h) > len - offset) return nullptr;
  auto img = std::make_unique<TMTC>();
  if (!img->Resize(w, h) || !img->isEnable()) return nullptr;
  // This fill is also the result for bit fields that the mask test below turns down.
  img->fillAll(0);
  const bool topFirst = int32_t(getLE32(data + 8)) < 0;
  const uint8_t* pix = data + offset;
  // Image row y is always counted from the top. In a bottom-up bitmap of height 3, row 0 is
  // therefore read from stored row 2.
  auto srcRow = [&](int32_t y) { return pix + row * uint64_t(topFirst ? y : h - 1 - y); };
  if (bits == 24) {
    for (int32_t y = 0; y < h; ++y) {
      const uint8_t* s = srcRow(y);
      sBGRA* d = img->pixel(0, y);
      for (int32_t x = 0; x < w; ++x, s += 3) d[x] = {s[0], s[1], s[2], 255};
    }
    return img;
  }
  if (compression != 3) {
    // Without masks the four bytes already match sBGRA, and the fourth becomes the alpha as it
    // stands.
    for (int32_t y = 0; y < h; ++y) std::memcpy(img->pixel(0, y), srcRow(y), size_t(w) * 4);
    return img;
  }
  // Bit fields: the masks sit in a large header, or in the three entries behind a small one.
  const uint8_t* m = hsize >= 56 ? data + 40 : data + hsize;
  // A header of 56 bytes or more has room for four masks from 40 on. With a smaller one the 12
  // bytes read here are covered by the offset check, which counted three entries, and there is no
  // alpha mask.
  const uint32_t rm = getLE32(m), gm = getLE32(m + 4), bm = getLE32(m + 8),
                 am = hsize >= 56 ? getLE32(m + 12) : 0;
  const int rs = lowBit(rm), gs = lowBit(gm), bs = lowBit(bm), as = lowBit(am);
  // Each colour mask must be eight adjacent bits: 0x00FF0000 shifted down by 16 gives 255. An
  // empty colour mask fails, whereas an empty alpha mask is allowed and makes every pixel opaque.
  const bool eightBit = (rm >> rs) == 255 && (gm >> gs) == 255 && (bm >> bs) == 255 && (am == 0 || (am >> as) == 255);
  if (!eightBit) return img;  // masks of another width are not ours to guess: all zero
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* s = srcRow(y);
    sBGRA* d = img->pixel(0, y);
    for (int32_t x = 0; x < w; ++x, s += 4) {
      const uint32_t p = getLE32(s);
      d[x] = {uint8_t((p & bm) >> bs), uint8_t((p & gm) >> gs), uint8_t((p & rm) >> rs),
              am ? uint8_t((p & am) >> as) : uint8_t(255)};
    }
  }
  return img;
}

// Byte 12 of the record is byte 4 of the header that ReadClipLayerAttr copies from offset 8.
// Records too short to have it stay as they are.
void MarkClipLayerRecord(std::vector<uint8_t>& record) {
  if (record.size() > 12) record[12] |= kClipLayerFlag;
}

bool ReadClipLayerAttr(const uint8_t* data, size_t len, SClipLayerAttr& out) {
  if (!data || len < kClipLayerTitleOffset || std::memcmp(data, "ZLYR", 4) != 0) return false;
  const uint64_t size = getLE32(data + 4);
  // The size counts from behind the 8-byte head, and the whole chunk must be present. out is not
  // touched before this point.
  if (size < kClipLayerHeaderBytes || size > len - 8) return false;
  std::memcpy(out.hdr, data + 8, kClipLayerHeaderBytes);
  out.title.clear();
  const uint64_t end = 8 + size;
  // The title ends at a zero unit or at the chunk's end, and a single byte left over there is
  // ignored.
  for (uint64_t p = kClipLayerTitleOffset; p + 2 <= end; p += 2) {
    const char16_t c = char16_t(getLE16(data + p));
    if (!c) break;
    out.title.push_back(c);
  }
  return true;
}

// Walks records of varying length, each a fixed part followed by its outline and its extra data. A
// false return may leave text with its head and the characters read before the one that did not
// fit.
bool ReadClipTextLayer(const uint8_t* data, size_t len, STextLayerChunk& text) {
  if (!data || len < kTextChunkBytes || std::memcmp(data, "ZLTC", 4) != 0) return false;
  const uint64_t size = getLE32(data + 4);
  if (size < kTextChunkBytes) return false;
  // Reading stops at the chunk's own end or at the end of the data, whichever comes first.
  const uint64_t end = std::min<uint64_t>(len, 8 + size);
  const uint32_t count = unpackTextHead(data, text);
  uint64_t p = kTextChunkBytes;
  for (uint32_t i = 0; i < count; ++i) {
    if (p + kCharClipboardBytes > end) return false;
    const uint8_t* b = data + p;
    STextCharLayout h;
    std::memcpy(&h, b, sizeof h);
    STextCharRecord c;
    unpackTextChar(h, c);
    const uint32_t outlineBytes = h.outlineLen;
    const uint64_t extra = uint64_t(h.extraCount) * h.extraSize;
    // Only whole 16-byte pieces of the outline are kept, but p moves on by the full length: 40
    // bytes give 2 pieces, 32 bytes copied and 40 passed.
    const uint64_t curves = outlineBytes / 16;
    if (p + kCharClipboardBytes + curves * 16 > end) return false;
    c.outline.assign(b + kCharClipboardBytes, b + kCharClipboardBytes + curves * 16);
    text.chars.push_back(std::move(c));
    // The extra data is skipped unread. If it carries p past the end, the check at the top of the
    // next round catches it.
    p += kCharClipboardBytes + outlineBytes + extra;
  }
  return true;
}

std::vector<uint8_t> MakeClipBox(const sBox& box) {
  std::vector<uint8_t> out(16);
  putLE32(out.data(), uint32_t(box.x));
  putLE32(out.data() + 4, uint32_t(box.y));
  putLE32(out.data() + 8, uint32_t(box.w));
  putLE32(out.data() + 12, uint32_t(box.h));
  return out;
}

// Reverses MakeClipBox; the casts bring negative coordinates back. Bytes after the sixteenth are
// ignored, and the box is not checked for a positive size.
bool ReadClipBoxData(const uint8_t* data, size_t len, sBox& box) {
  if (!data || len < 16) return false;
  box = {int32_t(getLE32(data)), int32_t(getLE32(data + 4)), int32_t(getLE32(data + 8)),
         int32_t(getLE32(data + 12))};
  return true;
}

}  // namespace zv
