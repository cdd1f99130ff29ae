// The byte forms that pictures, layer records and the copied area take on the
// clipboard, and their readers. Everything read here came from another program, so
// every size field is checked against the bytes really handed over.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "files/TextChunks.h"
#include "pixels/channel.h"
#include "pixels/exUtils.h"

namespace zv {

// Header sizes of the two bitmap forms we put.
constexpr uint32_t kClipDibHeaderBytes = 40;
constexpr uint32_t kClipDibV5HeaderBytes = 124;
// The layer record's fixed header and where its title starts in the block.
constexpr size_t kClipLayerHeaderBytes = 72;
constexpr size_t kClipLayerTitleOffset = 80;
// The header flag that marks a layer record as having come through the clipboard.
constexpr uint8_t kClipLayerFlag = 0x40;

// Composites one channel over white the way the flat bitmap form carries it.
constexpr uint8_t compositeOverWhite(uint32_t c, uint32_t a) {
  return uint8_t(((c * a + 255u * (255u - a) + 127u) * 32897u) >> 23);
}

// The area `box` of `image` (clipped to it) as a flat bitmap of 24 or 32 bits, its
// pixels over white, bottom row first. Empty when nothing of the box lies inside.
std::vector<uint8_t> MakeClipDib(const TMTC& image, sBox box, int bits);
// The area as a 32-bit bitmap with alpha (the header with masks, colour space and
// intent, then the pixels as stored), bottom row first. Empty when nothing is left.
std::vector<uint8_t> MakeClipDibV5(const TMTC& image, sBox box);

// Width, |height| and bit count from a bitmap header; false when the block is too
// short for the header it claims.
bool ClipDibInfo(const uint8_t* data, size_t len, int32_t& width, int32_t& height, int32_t& bits);
// A new 32-bit image of a 24- or 32-bit bitmap block (bit fields of 8-bit masks
// converted, other masks leave the image all zero); nothing when the header is bad,
// the bit count is another, or the rows it claims run past the block.
std::unique_ptr<TMTC> ClipDibToImage(const uint8_t* data, size_t len);

// The layer record as read back from the clipboard.
struct SClipLayerAttr {
  uint8_t hdr[kClipLayerHeaderBytes] = {};
  std::u16string title;
};
// Marks a layer record block (tag, size, header, title) as a clipboard copy.
void MarkClipLayerRecord(std::vector<uint8_t>& record);
// Reads a layer record block: "ZLYR", a size of at least 72 that the block really
// holds; the title ends at its zero or at the record's end, whichever comes first.
bool ReadClipLayerAttr(const uint8_t* data, size_t len, SClipLayerAttr& out);

// A text layer's text as the clipboard carries it: the 48-byte "ZLTC" record (a size
// of at least 48), then per character 234 bytes and its outline. The characters are
// read while each lies whole within both the size field and the bytes really there;
// one that does not gives false with the characters read so far in text.chars.
bool ReadClipTextLayer(const uint8_t* data, size_t len, STextLayerChunk& text);

// The copied area in document pixels: x, y, width, height as 32-bit signed values.
std::vector<uint8_t> MakeClipBox(const sBox& box);
bool ReadClipBoxData(const uint8_t* data, size_t len, sBox& box);

}  // namespace zv
