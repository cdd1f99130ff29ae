// The character record of a text: the document file's "ZLCC" record holds it after its
// tag and size, the clipboard's text holds it alone, and a recording's character packets
// hold it as their fixed part. The outline (outlineLen bytes of 16-byte curves) follows
// it. Written and read by copying the packed struct, so the numbers are stored in the
// host's order, which is the little-endian order of the stored forms.
#pragma once
#include <bit>
#include <cstddef>
#include <cstdint>

namespace zv {

static_assert(std::endian::native == std::endian::little, "the records are copied as they are stored");

#pragma pack(push, 1)

// The record as it is written: 234 bytes.
struct STextCharLayout {
  uint16_t ch;
  uint8_t faceNameLen;  // bytes of the legacy code page, at most 124
  char faceName[124];
  uint16_t charSet, pointSize;
  uint8_t textMetrics[60];   // the font's
  uint8_t glyphMetrics[20];  // the character's
  int32_t kerning, leading;
  uint32_t style;  // 15: italic, bold, underline, strike-out; 16 border, 32 outline, 128 anti-aliased
  uint32_t color;
  uint16_t outlineLen;  // bytes
  // On the clipboard a block of extraCount * extraSize bytes may follow the outline; the
  // reader steps over it. Written as zero.
  uint16_t extraCount, extraSize;
  uint8_t resv;
};

// The oldest files' record (version 0): kerning and leading unsigned in 16 bits, 232 bytes.
struct STextCharLayoutV0 {
  uint16_t ch;
  uint8_t faceNameLen;
  char faceName[124];
  uint16_t charSet, pointSize;
  uint8_t textMetrics[60];
  uint8_t glyphMetrics[20];
  uint16_t kerning, leading;
  uint16_t resv0;
  uint32_t style;
  uint32_t color;
  uint16_t outlineLen;
  uint8_t resv[5];
};

#pragma pack(pop)

static_assert(sizeof(STextCharLayout) == 234 && offsetof(STextCharLayout, faceName) == 3 &&
              offsetof(STextCharLayout, charSet) == 127 && offsetof(STextCharLayout, pointSize) == 129 &&
              offsetof(STextCharLayout, textMetrics) == 131 && offsetof(STextCharLayout, glyphMetrics) == 191 &&
              offsetof(STextCharLayout, kerning) == 211 && offsetof(STextCharLayout, leading) == 215 &&
              offsetof(STextCharLayout, style) == 219 && offsetof(STextCharLayout, color) == 223 &&
              offsetof(STextCharLayout, outlineLen) == 227 && offsetof(STextCharLayout, extraCount) == 229 &&
              offsetof(STextCharLayout, extraSize) == 231);
static_assert(sizeof(STextCharLayoutV0) == 232 && offsetof(STextCharLayoutV0, kerning) == 211 &&
              offsetof(STextCharLayoutV0, leading) == 213 && offsetof(STextCharLayoutV0, style) == 217 &&
              offsetof(STextCharLayoutV0, color) == 221 && offsetof(STextCharLayoutV0, outlineLen) == 225);

}  // namespace zv
