// The 72-byte layer record of the document file as the clipboard and the paste events
// carry it, and applying its attributes to a layer.
#pragma once
#include <cstdint>
#include <string>

#include "document/layers/Layer.h"

namespace zv {

struct SZlyHeader {
  static constexpr uint16_t kImageSizeFlag = 0x40;  // the record holds the layer's image size
  uint8_t bytes[72]{};

  uint16_t flags() const { return u16(4); }
  uint8_t mode() const { return bytes[6]; }
  uint8_t trans() const { return bytes[7]; }
  int32_t imgWidth() const { return i32(24); }
  int32_t imgHeight() const { return i32(28); }
  TPoint viewPos() const { return {i32(32), i32(36)}; }
  uint32_t bgCol() const { return uint32_t(i32(48)); }
  bool underLyrClip() const { return bytes[58] != 0; }
  uint8_t layerType() const { return bytes[59]; }
  uint16_t linkID() const { return u16(64); }
  uint8_t sheetColor() const { return bytes[66]; }
  uint32_t customSheetColor() const { return uint32_t(i32(67)); }

 private:
  uint16_t u16(int o) const { return uint16_t(bytes[o] | bytes[o + 1] << 8); }
  int32_t i32(int o) const {
    return int32_t(uint32_t(bytes[o]) | uint32_t(bytes[o + 1]) << 8 | uint32_t(bytes[o + 2]) << 16 |
                   uint32_t(bytes[o + 3]) << 24);
  }
};

// The 40-byte text block of a text layer as the document file and the paste events
// carry it: the text's position, its box, then the character count, alignment,
// direction, version and text length.
struct SBlkTextData {
  uint8_t bytes[40]{};

  TPoint pos() const { return {i32(0), i32(4)}; }
  sBox box() const { return {i32(8), i32(12), i32(16), i32(20)}; }
  uint16_t align() const { return uint16_t(bytes[28] | bytes[29] << 8); }
  bool vert() const { return (bytes[30] | bytes[31]) != 0; }

 private:
  int32_t i32(int o) const {
    return int32_t(uint32_t(bytes[o]) | uint32_t(bytes[o + 1]) << 8 | uint32_t(bytes[o + 2]) << 16 |
                   uint32_t(bytes[o + 3]) << 24);
  }
};

// Blend mode (clamped to the table), opacity, view position, initial colour, the
// visible, lock-transparent and lock bits, clipping, link index, tone effect and sheet
// colour with its custom colour; the title when given; then the view position is
// checked and corrected.
void ApplyLayerAttrRecord(CLayerData& ld, const SZlyHeader& hdr, const std::u16string* title);

}  // namespace zv
