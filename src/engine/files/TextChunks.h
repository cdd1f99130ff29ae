// The text of a text layer in the document file: a "ZLTC" record with the text's
// position, box and layout, then one "ZLCC" record per character, each followed by
// its outline curves. The records are kept as they are stored (STextLayerChunk),
// so the text tool's character objects are built from them and give them back.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "files/ChunkUtil.h"
#include "files/TextCharLayout.h"
#include "pixels/exUtils.h"

namespace zv {

constexpr uint32_t kTagTextChunk = chunkTag("ZLTC");
constexpr uint32_t kTagCharRecord = chunkTag("ZLCC");
constexpr uint32_t kTextChunkBytes = 48;
constexpr uint32_t kCharRecordBytesV1 = 242;
constexpr uint32_t kCharRecordBytesV0 = 240;
constexpr uint32_t kCharClipboardBytes = 234;
constexpr size_t kFaceNameMax = 124;
static_assert(kCharClipboardBytes == sizeof(STextCharLayout) && kCharRecordBytesV1 == 8 + sizeof(STextCharLayout) &&
              kCharRecordBytesV0 == 8 + sizeof(STextCharLayoutV0) &&
              kFaceNameMax == sizeof(STextCharLayout::faceName));

// Style flags of a character.
enum : uint32_t {
  kCharItalic = 0x1,
  kCharBold = 0x2,
  kCharUnderline = 0x4,
  kCharStrikeOut = 0x8,
  kCharBorder = 0x10,
  kCharOutline = 0x20,
  kCharAntialias = 0x80,
};

struct STextCharRecord {
  char16_t character = 0;
  std::string faceName;  // bytes of the legacy code page, at most 124
  uint16_t charSet = 0;
  uint16_t pointSize = 0;
  std::array<uint8_t, 60> textMetrics{};
  std::array<uint8_t, 20> glyphMetrics{};
  int32_t kerning = 0;
  int32_t leading = 0;
  uint32_t flags = 0;
  uint32_t colour = 0;
  std::vector<uint8_t> outline;  // curves of 16 bytes: start and end point, two singles each
};

struct STextLayerChunk {
  TPoint pos{0, 0};
  sBox box{0, 0, 0, 0};
  uint16_t align = 0;
  bool vert = false;
  std::vector<STextCharRecord> chars;
};

// A character's record for writing (its outline's length included, the outline itself
// not), and the character a record holds (all but the outline).
STextCharLayout packTextChar(const STextCharRecord& c);
void unpackTextChar(const STextCharLayout& h, STextCharRecord& c);

// The sum over the characters of (242 + outline bytes).
uint64_t TextChunksLength(const STextLayerChunk& text);
TStatus WriteCharRecord(TStream& s, const STextCharRecord& c);
TStatus WriteTextChunks(TStream& s, const STextLayerChunk& text);
// The same with the position and box the layer has now in place of the record's:
// a text layer moved, turned or resized after it was read is saved where it is.
TStatus WriteTextChunks(TStream& s, const STextLayerChunk& text, TPoint pos, const sBox& box);
// The clipboard form: the record with size 40 + textLength, then per character the
// 234 bytes of the record without its tag and size, then the outline. With a size
// query only the whole length is stored.
TStatus WriteTextForClipboard(TStream& s, const STextLayerChunk& text, uint64_t* sizeQuery);

// The position, box, alignment and direction of a record's 48-byte head, into text;
// returns the head's character count.
uint32_t unpackTextHead(const uint8_t* head, STextLayerChunk& text);
TStatus ReadCharRecordV0(TStream& s, std::vector<STextCharRecord>& list);
TStatus ReadCharRecordV1(TStream& s, std::vector<STextCharRecord>& list);
// Reads "ZLTC" and its characters; texts of a record version above 1 are skipped
// whole and leave the list empty.
TStatus ReadTextChunks(TStream& s, STextLayerChunk& text);

}  // namespace zv
