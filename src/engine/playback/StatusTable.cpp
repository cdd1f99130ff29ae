// The status table: how the player takes each status record (group 0), keyed by its
// code. The sixth-generation brush values are read through the brush's own field table
// (playBrush6) and have no rows here.
#include <algorithm>
#include <iterator>

#include "events/packetCodes.h"
#include "playback/evntPlayer.h"

namespace zv {

namespace {

// Compares codes alone, ignoring name and handler. The compile-time order check and the lookup
// share it, so the order checked is the order searched; it must stay constexpr for the check.
constexpr bool codeBefore(const CEventPlayer::SStatusRow& a, const CEventPlayer::SStatusRow& b) {
  return a.code < b.code;
}

}  // namespace

// Each row pairs a code with a name and the member function that plays the record. Several codes
// may share a handler, as the sixteen pen value rows of the fourth and fifth generations do, while
// template arguments give close variants a function each. A new row belongs at its code's place in
// the order, not simply in the group it resembles, or the build stops.
std::span<const CEventPlayer::SStatusRow> CEventPlayer::statusRows() {
  using P = CEventPlayer;
  // By code, so a lookup can halve the table.
  static constexpr SStatusRow kRows[] = {
      // Application and paper state.
      {kStAppStat, "AppStat", &P::playAppStat},
      {kStPaperStat, "PaperStat", &P::playPaperStat},
      {kStPaperColor, "PaperColor", &P::playPaperColor},
      {kStBgColor, "BgColor", &P::playBgColor},
      // Gradients.
      {kStGradPos, "GradPos", &P::playGradPos},
      {kStGradType, "GradType", &P::playGradType},
      // Target layer, mask and their switches.
      {kStMaskColor, "MaskColor", &P::playMaskColor},
      {kStTarget, "Target", &P::playTargetOf<false>},
      {kStTargetEx, "TargetEx", &P::playTargetOf<true>},
      {kStFlags, "Flags", &P::playFlags},
      // Pen values.
      {kStPenFlags, "PenFlags", &P::playPenFlags},
      {kStPenAttr, "PenAttr", &P::playPenAttr},
      {kStPenSize, "PenSize", &P::playPenSize},
      {kStPenEffect, "PenEffect", &P::playPenEffect},
      // Texts, tones, the gradient's stops and the fourth generation's nib.
      {kStFontAttrA, "FontAttrA", &P::playFontAttrA},
      {kStFontText, "FontText", &P::playFontText},
      {kStFontAttr, "FontAttr", &P::playFontAttr},
      {kStTextLayer, "TextLayer", &P::playTextLayerStatus},
      {kStToneImage, "ToneImage", &P::playToneSet},
      {kStToneID, "ToneID", &P::playToneRef},
      {kStGradient, "Gradient", &P::playGradient},
      {kStPen4NibImage, "Pen4NibImage", &P::playNibImageOf<4>},
      {kStPen4NibID, "Pen4NibID", &P::playNibRefOf<4>},
      {kStTextData, "TextData", &P::playTextAttr},
      {kStTextChar, "TextChar", &P::playTextItemOf<false>},
      // The fourth and fifth generations' pens.
      {kStPen4Map, "Pen4Map", &P::playOlderPenRecord},
      {kStPen4Color, "Pen4Color", &P::playOlderPenRecord},
      {kStPen4Param, "Pen4Param", &P::playOlderPenRecord},
      {kStPen4Attr, "Pen4Attr", &P::playOlderPenRecord},
      {kStPen4RenderMode, "Pen4RenderMode", &P::playOlderPenRecord},
      {kStPen4RenderParam, "Pen4RenderParam", &P::playOlderPenRecord},
      {kStPen4RenderOpt, "Pen4RenderOpt", &P::playOlderPenRecord},
      {kStPen4StrokeParam, "Pen4StrokeParam", &P::playOlderPenRecord},
      {kStPen5Map, "Pen5Map", &P::playOlderPenRecord},
      {kStPen5Color, "Pen5Color", &P::playOlderPenRecord},
      {kStPen5Param, "Pen5Param", &P::playOlderPenRecord},
      {kStPen5Attr, "Pen5Attr", &P::playOlderPenRecord},
      {kStPen5RenderMode, "Pen5RenderMode", &P::playOlderPenRecord},
      {kStPen5RenderParam, "Pen5RenderParam", &P::playOlderPenRecord},
      {kStPen5RenderOpt, "Pen5RenderOpt", &P::playOlderPenRecord},
      {kStPen5StrokeParam, "Pen5StrokeParam", &P::playOlderPenRecord},
      {kStPen5NibImage, "Pen5NibImage", &P::playNibImageOf<5>},
      {kStPen5NibID, "Pen5NibID", &P::playNibRefOf<5>},
      // Rulers, pasted layers, textures and colour ranges.
      {kStRulerAttr, "RulerAttr", &P::playRulerAttr},
      {kStTextLayerChar, "TextLayerChar", &P::playTextItemOf<true>},
      {kStPastedLayer, "PastedLayer", &P::playPastedLayer},
      {kStTexture0, "Texture0", &P::playTexture},
      {kStTexture1, "Texture1", &P::playTexture},
      {kStColorRange, "ColorRange", &P::playColorRangeRecord},
      // The sixth generation's nib (its values: playBrush6).
      {kStBrush6NibImage, "Brush6NibImage", &P::playNibImageOf<6>},
      {kStBrush6NibID, "Brush6NibID", &P::playNibRefOf<6>},
  };
  // Both tests are needed: is_sorted accepts equal neighbours, so codes 5, 7, 7, 9 would pass it,
  // and adjacent_find then catches the pair of sevens. Looking at neighbours is enough because
  // sorting brings equal codes together.
  static_assert(std::is_sorted(std::begin(kRows), std::end(kRows), codeBefore) &&
                    std::adjacent_find(std::begin(kRows), std::end(kRows),
                                       [](const SStatusRow& a, const SStatusRow& b) {
                                         return a.code == b.code;
                                       }) == std::end(kRows),
                "the status table is in code order, each code once");
  // Both ends of the range count as inside it. The sixth generation's nib rows must therefore have
  // codes outside it.
  static_assert(std::none_of(std::begin(kRows), std::end(kRows),
                             [](const SStatusRow& s) {
                               return s.code >= kStBrush6Mode && s.code <= kStBrush6Last;
                             }),
                "the brush values' range is played before the table is asked");
  // The span only refers to the table. As kRows is static, the span and pointers to its rows stay
  // valid after the return.
  return kRows;
}

// Gives the row for a code, or null when the table has none, which includes the sixth generation's
// brush values; a caller has to test for null before using the handler.
const CEventPlayer::SStatusRow* CEventPlayer::findStatusRow(uint8_t code) {
  const std::span<const SStatusRow> rows = statusRows();
  // Only the code matters in this key, since codeBefore never reads the two null members.
  const SStatusRow key{code, nullptr, nullptr};
  // With 51 rows the search needs at most six comparisons.
  const auto it = std::lower_bound(rows.begin(), rows.end(), key, codeBefore);
  // lower_bound gives the first row whose code is not below the one asked for, which may be a
  // higher one: with rows 10 and 20, asking for 15 lands on 20, and the equality test turns that
  // into null. The end test must come first, because a code above the last row leaves no row to
  // read.
  return it != rows.end() && it->code == code ? &*it : nullptr;
}

}  // namespace zv
