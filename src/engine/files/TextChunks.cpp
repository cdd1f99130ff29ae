/*
 * Turns the characters of a text layer into packed records and back, for the document file and for
 * the clipboard. Both forms are a 48-byte head followed by the characters in order, each with its
 * outline bytes straight after its record, so the outline length in a record decides where the
 * next one starts. packTextChar and unpackTextChar do the field matching for all writers and
 * readers here; version 0 records are first widened to the newer layout. Nothing is kept between
 * calls, and a write that fails midway leaves the bytes already written in the stream.
 */
#include "files/TextChunks.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>

namespace zv {

STextCharLayout packTextChar(const STextCharRecord& c) {
  // Zeroing the whole record keeps the unused name bytes, extraCount, extraSize and resv at zero
  // in what is written.
  STextCharLayout h{};
  h.ch = uint16_t(c.character);
  const size_t n = std::min(c.faceName.size(), kFaceNameMax);
  h.faceNameLen = uint8_t(n);
  std::memcpy(h.faceName, c.faceName.data(), n);
  h.charSet = c.charSet;
  h.pointSize = c.pointSize;
  std::memcpy(h.textMetrics, c.textMetrics.data(), sizeof h.textMetrics);
  std::memcpy(h.glyphMetrics, c.glyphMetrics.data(), sizeof h.glyphMetrics);
  h.kerning = c.kerning;
  h.leading = c.leading;
  h.style = c.flags;
  h.color = c.colour;
  h.outlineLen = uint16_t(c.outline.size());
  return h;
}

void unpackTextChar(const STextCharLayout& h, STextCharRecord& c) {
  c.character = char16_t(h.ch);
  // The stored name has no terminating zero, so its length byte rules. That byte can say up to
  // 255, and the clamp keeps the copy inside the 124-byte field.
  c.faceName.assign(h.faceName, std::min<size_t>(h.faceNameLen, kFaceNameMax));
  c.charSet = h.charSet;
  c.pointSize = h.pointSize;
  std::memcpy(c.textMetrics.data(), h.textMetrics, sizeof h.textMetrics);
  std::memcpy(c.glyphMetrics.data(), h.glyphMetrics, sizeof h.glyphMetrics);
  c.kerning = h.kerning;
  c.leading = h.leading;
  c.flags = h.style;
  c.colour = h.color;
}

uint64_t TextChunksLength(const STextLayerChunk& text) {
  uint64_t n = 0;
  // Example: one character with two curves and one without give 242 + 32 + 242 = 516.
  for (const auto& c : text.chars) n += kCharRecordBytesV1 + c.outline.size();
  return n;
}

TStatus WriteCharRecord(TStream& s, const STextCharRecord& c) {
  // 0xFFF0 is 65520, or 4095 curves of 16 bytes: the largest whole number of curves whose byte
  // count fits the 16-bit outlineLen. The test comes before any write.
  if (c.outline.size() > 0xFFF0 || c.outline.size() % 16) return ST_WRITE_FAILED;
  uint8_t r[kCharRecordBytesV1];
  putLE32(r, kTagCharRecord);
  // The size field counts neither the tag and size nor the outline that follows.
  putLE32(r + 4, kCharClipboardBytes);
  const STextCharLayout h = packTextChar(c);
  std::memcpy(r + 8, &h, sizeof h);
  if (s.WriteBuffer(r, sizeof r) != ST_OK) return ST_WRITE_FAILED;
  if (!c.outline.empty() && s.WriteBuffer(c.outline.data(), int64_t(c.outline.size())) != ST_OK)
    return ST_WRITE_FAILED;
  return ST_OK;
}

// The caller gives the size because the two forms differ: 40 in the document file (48 less tag and
// size), 40 plus all character bytes on the clipboard.
static void packTextHead(const STextLayerChunk& t, TPoint pos, const sBox& box, uint8_t* r, uint32_t size,
                         uint64_t textLength) {
  std::memset(r, 0, kTextChunkBytes);
  putLE32(r, kTagTextChunk);
  putLE32(r + 4, size);
  putLE32(r + 8, uint32_t(pos.x));
  putLE32(r + 12, uint32_t(pos.y));
  putLE32(r + 16, uint32_t(box.x));
  putLE32(r + 20, uint32_t(box.y));
  putLE32(r + 24, uint32_t(box.w));
  putLE32(r + 28, uint32_t(box.h));
  putLE32(r + 32, uint32_t(t.chars.size()));
  putLE16(r + 36, t.align);
  putLE16(r + 38, t.vert ? 1 : 0);
  putLE32(r + 40, 1);
  putLE32(r + 44, uint32_t(textLength));
}

uint32_t unpackTextHead(const uint8_t* r, STextLayerChunk& text) {
  // Held where layer places are held: a paper of any allowed size and any move of it
  // keep the text's sums within 32 bits (a damaged record may hold INT_MIN).
  constexpr int32_t kReach = 1 << 24;
  // The word is made signed before clamping, so a stored -5 stays -5, while INT_MIN becomes
  // -16777216.
  const auto at = [&](size_t o) { return std::clamp(int32_t(getLE32(r + o)), -kReach, kReach); };
  text.pos = {at(8), at(12)};
  text.box = {at(16), at(20), at(24), at(28)};
  text.align = getLE16(r + 36);
  text.vert = getLE16(r + 38) != 0;
  // The count is returned as stored, without a bound; ReadTextChunks reserves nothing for it and
  // stops at the first character that fails to read.
  return getLE32(r + 32);
}

TStatus WriteTextChunks(TStream& s, const STextLayerChunk& text) {
  return WriteTextChunks(s, text, text.pos, text.box);
}

TStatus WriteTextChunks(TStream& s, const STextLayerChunk& text, TPoint pos, const sBox& box) {
  const uint64_t len = TextChunksLength(text);
  // The head holds this length in 32 bits, so a longer text is refused before anything is written.
  if (len > 0xFFFFFFFFu) return ST_WRITE_FAILED;
  uint8_t r[kTextChunkBytes];
  packTextHead(text, pos, box, r, 40, len);
  if (s.WriteBuffer(r, sizeof r) != ST_OK) return ST_WRITE_FAILED;
  for (const auto& c : text.chars)
    if (TStatus st = WriteCharRecord(s, c)) return st;
  return ST_OK;
}

TStatus WriteTextForClipboard(TStream& s, const STextLayerChunk& text, uint64_t* sizeQuery) {
  uint64_t len = 0;
  for (const auto& c : text.chars) len += kCharClipboardBytes + c.outline.size();
  // With a size query the stream is not touched. One character with two curves answers 48 + 234 +
  // 32 = 314.
  if (sizeQuery) {
    *sizeQuery = kTextChunkBytes + len;
    return ST_OK;
  }
  if (40 + len > 0xFFFFFFFFu) return ST_WRITE_FAILED;
  uint8_t r[kTextChunkBytes];
  packTextHead(text, text.pos, text.box, r, uint32_t(40 + len), len);
  if (s.WriteBuffer(r, sizeof r) != ST_OK) return ST_WRITE_FAILED;
  for (const auto& c : text.chars) {
    const STextCharLayout h = packTextChar(c);
    if (s.WriteBuffer(&h, sizeof h) != ST_OK) return ST_WRITE_FAILED;
    if (!c.outline.empty() && s.WriteBuffer(c.outline.data(), int64_t(c.outline.size())) != ST_OK)
      return ST_WRITE_FAILED;
  }
  return ST_OK;
}

namespace {

// Reads one record of either version with its outline. The character joins the list only when all
// of it has been read, so a failure leaves the earlier characters there and no partial one.
TStatus readCharRecord(TStream& s, std::vector<STextCharRecord>& list, bool v1) {
  uint8_t r[kCharRecordBytesV1];
  const uint32_t n = v1 ? kCharRecordBytesV1 : kCharRecordBytesV0;
  if (s.ReadBuffer(r, n) != ST_OK) return ST_READ_FAILED;
  if (CheckChunkTag(r, kTagCharRecord) != ST_OK) return ST_WRONG_TAG;
  STextCharRecord c;
  uint32_t outlineBytes;
  if (v1) {
    STextCharLayout h;
    std::memcpy(&h, r + 8, sizeof h);
    unpackTextChar(h, c);
    outlineBytes = h.outlineLen;
  } else {
    // Version 0 keeps kerning and leading unsigned in 16 bits.
    STextCharLayoutV0 h;
    std::memcpy(&h, r + 8, sizeof h);
    // The fields before the kerning lie alike in both records.
    STextCharLayout w{};
    // Copies the first 211 bytes in one go; from the kerning on the offsets differ, so the
    // remaining fields are assigned singly.
    std::memcpy(&w, &h, offsetof(STextCharLayoutV0, kerning));
    // Widened without a sign: a stored 65535 stays 65535 and does not become -1.
    w.kerning = h.kerning;
    w.leading = h.leading;
    w.style = h.style;
    w.color = h.color;
    unpackTextChar(w, c);
    outlineBytes = h.outlineLen;
  }
  // Whole curves only; a stray tail would not be a curve.
  const uint32_t curves = outlineBytes / 16;
  try {
    c.outline.resize(size_t(curves) * 16);
  } catch (const std::bad_alloc&) {
    return ST_OUT_OF_MEMORY;
  }
  if (!c.outline.empty() && s.ReadBuffer(c.outline.data(), int64_t(c.outline.size())) != ST_OK)
    return ST_READ_FAILED;
  list.push_back(std::move(c));
  return ST_OK;
}

}  // namespace

TStatus ReadCharRecordV0(TStream& s, std::vector<STextCharRecord>& list) {
  return readCharRecord(s, list, false);
}
TStatus ReadCharRecordV1(TStream& s, std::vector<STextCharRecord>& list) {
  return readCharRecord(s, list, true);
}

// The old contents of text are dropped once the tag matches. If a character fails, the head's
// values and the characters read before it remain in text.
TStatus ReadTextChunks(TStream& s, STextLayerChunk& text) {
  uint8_t r[kTextChunkBytes];
  if (s.ReadBuffer(r, sizeof r) != ST_OK) return ST_READ_FAILED;
  if (CheckChunkTag(r, kTagTextChunk) != ST_OK) return ST_WRONG_TAG;
  text = STextLayerChunk{};
  const uint32_t count = unpackTextHead(r, text);
  const uint32_t ver = getLE32(r + 40);
  const uint32_t textLength = getLE32(r + 44);
  if (ver <= 1) {
    for (uint32_t i = 0; i < count; ++i) {
      const TStatus st = ver == 1 ? ReadCharRecordV1(s, text.chars) : ReadCharRecordV0(s, text.chars);
      if (st != ST_OK) return st;
    }
    return ST_OK;
  }
  // Summed in 64 bits, so a large textLength cannot wrap round and pass the test against the
  // stream's end.
  const int64_t next = s.getPosition() + int64_t(textLength);
  if (next > s.getSize()) return ST_CHUNK_BEYOND_END;
  return s.setPosition(next) ? ST_OK : ST_SEEK_FAILED;
}

}  // namespace zv
