// Text layers: the status records in front of a text command (a new text layer, the
// text's attributes, its characters) are gathered and handed to the text packet's unit,
// which draws them with the document's one text command, so a text replays through the
// very path it was made by.
#include <algorithm>
#include <cstring>

#include "document/layers/LayerHeader.h"
#include "document/Paper.h"
#include "events/textRecords.h"
#include "playback/evntPlayer.h"

namespace zv {

namespace {

// Glyph and font measures no font of a paper can have: a text laid out with them would
// need an image past any layer's size.
constexpr int64_t kMaxGlyphExtent = 32767;

bool measureOk(int64_t v) { return v >= -kMaxGlyphExtent && v <= kMaxGlyphExtent; }

}  // namespace

// One character record as the recorder writes it (SEvTextCharHead, then the outline);
// false when its glyph or font measures are out of all proportion.
bool readTextCharRecord(const std::vector<uint8_t>& b, STextCharRecord& c) {
  SEvTextCharHead h{};
  std::memcpy(&h, b.data(), std::min(sizeof h, b.size()));
  tagTEXTMETRICW font;
  SGlyphMetrics glyph;
  static_assert(sizeof font == sizeof h.textMetrics && sizeof glyph == sizeof h.glyphMetrics);
  std::memcpy(&font, h.textMetrics, sizeof font);
  std::memcpy(&glyph, h.glyphMetrics, sizeof glyph);
  if (glyph.gmBlackBoxX > kMaxGlyphExtent || glyph.gmBlackBoxY > kMaxGlyphExtent ||
      !measureOk(glyph.gmptGlyphOriginX) || !measureOk(glyph.gmptGlyphOriginY))
    return false;
  for (int32_t v : {font.tmHeight, font.tmAscent, font.tmDescent, font.tmInternalLeading,
                    font.tmExternalLeading, font.tmAveCharWidth, font.tmMaxCharWidth, font.tmOverhang})
    if (!measureOk(v)) return false;
  if (!measureOk(h.kerning) || !measureOk(h.leading)) return false;
  c = STextCharRecord{};
  unpackTextChar(h, c);
  if (b.size() > sizeof h) c.outline.assign(b.begin() + sizeof h, b.end());
  return true;
}

// Status 35: the new text layer the next text command makes. Its layer is made by that
// command, which puts a text layer in at the index; its blend mode and opacity are kept
// to be given to it once it is there.
bool CEventPlayer::playTextLayerStatus(const SPacketView& r) {
  const auto t = r.as<SEvTextLayerNew>();
  const int32_t idx = t.index;
  if (idx > paper()->getLayerCount()) return bad(r, "text layer beyond the list");
  if (!sizeOk(t.width, t.height)) return bad(r, "text layer size");
  if (t.blendMode >= LM_COUNT) return bad(r, "no such blend mode");
  m_textNewLayer = idx;
  m_textNewW = t.width;
  m_textNewH = t.height;
  m_textNewMode = TLayerMode(t.blendMode);
  m_textNewOpacity = t.opacity;
  return true;
}

// Status 46: the layer, alignment, direction and target of the text that follows; the
// characters of an earlier text that no command took are dropped. The layer's text
// place starts over, unless the record asks to keep it (the texts a resolution change
// lays out again stay where they were); a text into the selection leaves it alone.
bool CEventPlayer::playTextAttr(const SPacketView& r) {
  textData = r.as<SEvTextData>();
  const int32_t idx = textData.idx;
  CLayerData* ld = layerAt(idx);
  if (!ld && idx != m_textNewLayer) return bad(r, "text of a layer that does not exist");
  m_textIdx = idx;
  m_textAlign = textData.align;
  m_textVert = textData.vert != 0;
  m_textMask = textData.mask != 0;
  m_textItems.clear();
  if (ld && idx != m_textNewLayer && !m_textMask) {
    if (textData.resv2 != 1) {
      ld->FTextDstPos = {0, 0};
      ld->FTextBox = {0, 0, 0, 0};
    }
  }
  return true;
}

SPendingText CEventPlayer::takePendingText() {
  SPendingText t;
  t.layer = m_textIdx;
  t.align = m_textAlign;
  t.vertical = m_textVert;
  t.intoSelection = m_textMask;
  t.newLayer = m_textNewLayer;
  t.newMode = uint8_t(m_textNewMode);
  t.newOpacity = m_textNewOpacity;
  t.chars.swap(m_textItems);
  m_textNewLayer = -1;
  return t;
}

std::vector<std::vector<uint8_t>> CEventPlayer::takeTextChars() {
  std::vector<std::vector<uint8_t>> items;
  items.swap(textListStat);
  return items;
}

bool CEventPlayer::textCharsOf(const std::vector<std::vector<uint8_t>>& items, std::vector<STextCharRecord>& chars) {
  for (const std::vector<uint8_t>& b : items) {
    STextCharRecord ch;
    if (!readTextCharRecord(b, ch)) return m_unitRec && bad(*m_unitRec, "text character measures out of range");
    chars.push_back(std::move(ch));
  }
  return true;
}

}  // namespace zv
