#include "events/evnt.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <initializer_list>
#include <iterator>

namespace zv {

namespace {

struct SRuleSlot {
  bool known = false;
  SPacketRule rule{};
};

using GroupTable = std::array<SRuleSlot, 256>;

struct Range {
  int lo, hi;
  constexpr Range(int v) : lo(v), hi(v) {}  // NOLINT: a single code reads naturally in the lists below
  constexpr Range(int a, int b) : lo(a), hi(b) {}
};

// A length field's place in its record; one past the byte a term can name stops the
// build (the throw cannot be evaluated in a constant expression).
constexpr uint8_t fieldAt(size_t off) {
  if (off > 0xFF) throw "length field beyond the first 256 bytes";
  return static_cast<uint8_t>(off);
}
// Terms of 16- and 32-bit length fields, at off, counting mult bytes each.
constexpr SPacketLengthTerm W(size_t off, uint8_t mult = 1) {
  return {fieldAt(off), 2, mult};
}
constexpr SPacketLengthTerm D(size_t off, uint8_t mult = 1) {
  return {fieldAt(off), 4, mult};
}
constexpr SPacketLengthTerm None() {
  return {0, 0, 0};
}

// The groups that have rules: each has a table of its 256 codes.
constexpr uint8_t kRuleGroups[] = {0,  1,  2,  4,  5,  6,  7,  8,  10, 12, 13, 14, 16, 17, 18, 20,
                                   21, 22, 23, 24, 32, 33, 34, 35, 38, 48, 49, 80, 81, 82, 83};

// Made by the compiler: the program reads it where it lies instead of building it (and
// making its pages) at the first packet.
class RuleBook {
 public:
  constexpr RuleBook() {
    for (uint8_t& i : m_index) i = kNoTable;
    uint8_t n = 0;
    for (const uint8_t g : kRuleGroups) m_index[g] = n++;
    build();
  }
  const SRuleSlot* find(uint8_t g, uint8_t c) const {
    const uint8_t i = m_index[g];
    return i == kNoTable ? nullptr : &m_tables[i][c];
  }

 private:
  static constexpr uint8_t kNoTable = 0xFF;

  // A group missing from kRuleGroups stops the build here (an index out of range).
  constexpr void set(int g, std::initializer_list<Range> codes, uint16_t base, SPacketLengthTerm a = None(),
                     SPacketLengthTerm b = None()) {
    GroupTable& t = m_tables[m_index[size_t(g)]];
    for (const Range& r : codes)
      for (int c = r.lo; c <= r.hi; ++c) t[size_t(c)] = {true, {base, {a, b}}};
  }
  constexpr void all(int g, uint16_t base, SPacketLengthTerm a = None()) { set(g, {Range(0, 255)}, base, a); }

  constexpr void build() {
    // Group 0: status records and auxiliary data.
    set(0, {0, 5, 46, 52, 53, 66, 67}, 12);
    set(0, {1, 4, 57, 60, 69}, 16);
    set(0, {2, 3, 8, 58, 70, {145, 158}, {160, 167}, {169, 178}}, 4);
    set(0, {6, 9, 16, 17, 48, 50, 56, 64, 65, 68}, 8);
    set(0, {12, 13}, 2);
    set(0, {18}, 22);
    set(0, {32}, 68);
    set(0, {33}, 2, W(0));
    set(0, {34}, 100);
    set(0, {35}, 14);
    set(0, {36, 38}, sizeof(SEvToneImage), D(offsetof(SEvToneImage, paddedLen)));
    set(0, {37}, 20);
    set(0, {40}, sizeof(SEvGradType), W(offsetof(SEvGradType, slotlen)));
    set(0, {44, 74, 179}, sizeof(SEvNibImage), D(offsetof(SEvNibImage, paddedLen)));
    set(0, {45, 75, 180}, 24);
    set(0, {47, 96}, sizeof(SEvTextCharHead), W(offsetof(SEvTextCharHead, outlineLen)));
    set(0, {71}, 32);
    set(0, {80}, 10);
    set(0, {97}, sizeof(SEvPastedLayer), D(offsetof(SEvPastedLayer, restLen)));
    set(0, {128, 129}, sizeof(SEvImageHead), D(offsetof(SEvImageHead, restLen)));
    set(0, {136}, sizeof(SEvColorRangeHead), D(offsetof(SEvColorRangeHead, blockLen)));
    set(0, {144}, 1);
    // Group 1: information blocks, a leading byte length.
    all(1, 4, D(0));
    // Group 2: document commands.
    set(2, {0}, 16);
    set(2, {1, {24, 27}}, 4);
    set(2, {2, 3, 9, 12, {37, 39}}, 10);
    set(2, {4, 5, 7, {16, 19}, {32, 35}, {40, 49}, 254, 255}, 0);
    set(2, {6}, 18);
    set(2, {8}, 28);
    set(2, {10, 13}, 12);
    set(2, {11, 36}, 20);
    // Group 4: layer commands.
    set(4, {0, 69, 176}, 14);
    set(4, {{1, 5}, 8, 9, 24, 25, {32, 37}, 64, 65, 142, 143}, 4);
    set(4, {6, 7, 10, {38, 41}, {48, 51}, 54, 55, 66, 73, 85, 86, 119}, 12);
    set(4, {11, 14, 177}, sizeof(SEvLayerNewEx), W(offsetof(SEvLayerNewEx, captionLen)));
    set(4, {12, 13, 67, 96}, 20);
    set(4, {{16, 18}, 20, 52, 53}, 6);
    set(4, {19, 26}, sizeof(SEvIndexPair), W(offsetof(SEvIndexPair, value)));
    set(4, {21, 70}, 18);
    set(4, {56, 57}, 34);
    set(4, {68, 71}, 28);
    set(4, {72}, sizeof(SEvPasteTextHead), D(offsetof(SEvPasteTextHead, length)));
    set(4, {80}, sizeof(SEvFreeTransform), W(offsetof(SEvFreeTransform, count), sizeof(SEvPointF)));
    set(4, {81}, sizeof(SEvLayersVisible), W(offsetof(SEvLayersVisible, count)));
    set(4, {{112, 118}, 120, {132, 136}, 138, 140, {144, 150}}, sizeof(SEvLayersHead),
        W(offsetof(SEvLayersHead, count), sizeof(uint16_t)));
    set(4, {{128, 130}}, sizeof(SEvLayersMoveHead), W(offsetof(SEvLayersMoveHead, count), sizeof(uint16_t)));
    set(4, {131}, sizeof(SEvFreeTransform), W(offsetof(SEvFreeTransform, count), sizeof(SEvPointF)),
        W(offsetof(SEvFreeTransform, layerCount), sizeof(uint16_t)));
    set(4, {160}, sizeof(SEvLayerProperties), W(offsetof(SEvLayerProperties, nameLen)));
    // Group 5: layer groups.
    set(5, {0, 1}, sizeof(SEvLayerGroupIn), D(offsetof(SEvLayerGroupIn, tableBytes)));
    set(5, {8, {11, 13}, 16}, 12);
    set(5, {9, 10}, 20);
    // Group 6: fills and figures.
    set(6, {4}, sizeof(SEvIndexPair), W(offsetof(SEvIndexPair, value), sizeof(SEvPointF)));
    set(6, {{7, 9}}, 16);
    set(6, {10, 17}, 24);
    set(6, {11, 18}, sizeof(SEvFillPolygon), W(offsetof(SEvFillPolygon, count), sizeof(SEvPointF)));
    set(6, {{0, 3}, 5, 6, 16, 21}, 22);
    // Group 7: layer sets.
    set(7, {1}, sizeof(SEvLayerNewEx), W(offsetof(SEvLayerNewEx, captionLen)));
    set(7, {{2, 5}}, 12);
    set(7, {16}, sizeof(SEvLayerNewEx), W(offsetof(SEvLayerNewEx, captionLen)),
        W(offsetof(SEvLayerNewEx, layerCount), sizeof(uint16_t)));
    // Group 8: layer masks.
    set(8, {{1, 3}}, 6);
    set(8, {{4, 8}}, 8);
    set(8, {16}, 20);
    // Group 10: selection masks.
    set(10, {{0, 6}, 11, 20, 21}, 4);
    set(10, {{7, 10}, 13, 14, {22, 26}, 34, 35}, 12);
    set(10, {12, 15}, sizeof(SEvIndexPair), W(offsetof(SEvIndexPair, value)));
    set(10, {16, 17, 19}, 22);
    set(10, {18}, offsetof(SEvSelectPolygon, antiAlias),
        W(offsetof(SEvSelectPolygon, count), sizeof(SEvPointF)));
    set(10, {27}, 24);
    set(10, {28}, sizeof(SEvSelectPolygon), W(offsetof(SEvSelectPolygon, count), sizeof(SEvPointF)));
    set(10, {32}, 34);
    set(10, {33}, sizeof(SEvFreeTransform), W(offsetof(SEvFreeTransform, count), sizeof(SEvPointF)));
    // Group 12: pasted images.
    set(12, {{0, 5}}, sizeof(SEvImageHead), D(offsetof(SEvImageHead, restLen)));
    // Group 13: selection channels.
    set(13, {0, 1, 4, 16, 17, 32}, sizeof(SEvChannel), D(offsetof(SEvChannel, paddedLen)));
    set(13, {2, 3, 5}, sizeof(SEvChannelEx), D(offsetof(SEvChannelEx, paddedLen)));
    set(13, {33}, sizeof(SEvChannelPaste), W(offsetof(SEvChannelPaste, titleLen)),
        D(offsetof(SEvChannelPaste, paddedLen)));
    // Group 14: rulers.
    set(14, {0, 9}, sizeof(SEvRulerCreate), W(offsetof(SEvRulerCreate, nameLen)));
    set(14, {1, 2, 4, 7, {34, 36}}, 10);
    set(14, {3, 6, 18}, 8);
    set(14, {5}, 2, W(0));
    set(14, {8}, sizeof(SEvRulerPaste), W(offsetof(SEvRulerPaste, nameLen)),
        W(offsetof(SEvRulerPaste, dataLen)));
    set(14, {16, 39, 40}, 16);
    set(14, {17}, 38);
    set(14, {19}, 36);
    set(14, {33}, 6);
    set(14, {37}, 2);
    set(14, {38}, 14);
    // Stroke begins of every paint level.
    for (int g : {16, 20, 21, 22, 23, 24, 48, 49, 80, 81, 82, 83}) set(g, {0}, 4);
    // Point packets: the code is the number of 12-byte points.
    for (int g : {17, 18})
      for (int c = 0; c < 256; ++c) set(g, {c}, static_cast<uint16_t>(c * 12));
    // Filters.
    set(32, {0, 1, 8, 9, 12, 13, 20, 52, 53, 56, 64, 65, {81, 84}, 87}, sizeof(SEvFilterTarget));
    set(33, {2, 4, 10, 14, 18, {21, 23}, 26, 27, 32, 34, 49, 55, 58, 63, {66, 69}, 80, 85, 86, 97, 98, 112},
        sizeof(SEvFilterParams<2>));
    set(34, {3, 17, 19, 24, 25, 33, 36, 48, 50, 57, 59, 61, 62, 70, 71, 73, 96, 113},
        sizeof(SEvFilterParams<4>));
    set(35, {16, 35, 37, 38, 60, 72, 128}, sizeof(SEvFilterParams<6>));
    all(38, sizeof(SEvFilterComplex), W(offsetof(SEvFilterComplex, allLen)));
  }

  std::array<uint8_t, 256> m_index{};
  std::array<GroupTable, std::size(kRuleGroups)> m_tables{};
};

constexpr RuleBook kRules;

const RuleBook& rules() {
  return kRules;
}

uint32_t readLE(const uint8_t* p, unsigned n) {
  uint32_t v = 0;
  for (unsigned i = 0; i < n; ++i) v |= static_cast<uint32_t>(p[i]) << (8 * i);
  return v;
}

}  // namespace

uint32_t SPacketRule::fieldBytes() const {
  uint32_t n = 0;
  for (const auto& t : term)
    if (t.size && uint32_t(t.offset) + t.size > n) n = uint32_t(t.offset) + t.size;
  return n;
}

bool getPacketRule(uint8_t group, uint8_t code, SPacketRule& rule) {
  const SRuleSlot* s = rules().find(group, code);
  if (!s || !s->known) return false;
  rule = s->rule;
  return true;
}

int64_t packetLengthFromFields(uint8_t group, uint8_t code, const uint8_t* fixed, size_t avail) {
  SPacketRule r;
  if (!getPacketRule(group, code, r)) return -1;
  if (avail < r.fieldBytes()) return -1;
  int64_t len = r.base;
  for (const auto& t : r.term)
    if (t.size) len += int64_t(t.mult) * readLE(fixed + t.offset, t.size);
  return len;
}

namespace {

// The enable member of each status record, in code order so a lookup can halve the table.
// The sixth generation's brush values (kStBrush6First to kStBrush6Last) have one member
// each, but for the two codes of the run that hold no value: 159 is not a status record,
// 168 is one without a member.
constexpr SStatusMemberRow kStatusMembers[] = {
    {kStAppStat, enbAppStat},
    {kStPaperStat, enbPaperStat},
    {kStPaperColor, enbPaperColor},
    {kStBgColor, enbBgColor},
    {kStGradPos, enbGradPos},
    {kStGradType, enbGradType},
    {kStMaskColor, enbMaskColor},
    {kStTarget, enbTrgtObj},
    {kStTargetEx, enbTrgtObj},
    {kStFlags, enbEvFlags},
    {kStPenFlags, enbPenFlags},
    {kStPenAttr, enbPenAttr},
    {kStPenSize, enbPenSize},
    {kStPenEffect, enbPenEffect},
    {kStFontAttrA, enbFontAttr},
    {kStFontText, enbFontText},
    {kStFontAttr, enbFontAttr},
    {kStTextLayer, enbTextLayer},
    {kStToneImage, enbToneObj},
    {kStToneID, enbToneObj},
    {kStLayerPattern, enbToneObj},
    {kStGradient, enbGradGroup},
    {kStPen4NibImage, enbPen4ShapeID},
    {kStPen4NibID, enbPen4ShapeID},
    {kStTextData, enbFontAttr},
    {kStTextChar, enbFontText},
    {kStPen4Map, enbPen4Map},
    {kStPen4Color, enbPen4Color},
    {kStPen4Param, enbPen4Param},
    {kStPen4Attr, enbPen4Attr},
    {kStPen4RenderMode, enbPen4RenderMode},
    {kStPen4RenderParam, enbPen4RenderParam},
    {kStPen4RenderOpt, enbPen4RenderOpt},
    {kStPen4StrokeParam, enbPen4StrokeParam},
    {kStPen5Map, enbPen5Map},
    {kStPen5Color, enbPen5Color},
    {kStPen5Param, enbPen5Param},
    {kStPen5Attr, enbPen5Attr},
    {kStPen5RenderMode, enbPen5RenderMode},
    {kStPen5RenderParam, enbPen5RenderParam},
    {kStPen5RenderOpt, enbPen5RenderOpt},
    {kStPen5StrokeParam, enbPen5StrokeParam},
    {kStPen5NibImage, enbPen5ShapeID},
    {kStPen5NibID, enbPen5ShapeID},
    {kStRulerAttr, enbRulerAttr},
    {kStTextLayerChar, enbFontText},
    {kStPastedLayer, enbPasteLayers},
    {kStTexture0, kNoMember},
    {kStTexture1, kNoMember},
    {kStColorRange, kNoMember},
    {kStBrush6Mode, enbBrush6Mode},
    {145, enbBrush6Diameter},
    {146, enbBrush6Roundness},
    {147, enbBrush6Angle},
    {148, enbBrush6Hardness},
    {149, enbBrush6MinimumDiameter},
    {150, enbBrush6Opacity},
    {151, enbBrush6Space},
    {152, enbBrush6Smooth},
    {153, enbBrush6AntiAlias},
    {154, enbBrush6MixColor},
    {155, enbBrush6ColorMixIntensity},
    {156, enbBrush6ColorMixInfuluence},
    {157, enbBrush6WaterEdgeIntensity},
    {158, enbBrush6EffectIntensity},
    {160, enbBrush6DiameterChange},
    {161, enbBrush6OpacityChange},
    {162, enbBrush6AutoCalcSpace},
    {163, enbBrush6AngleDirection},
    {164, enbBrush6SprayBiplane},
    {165, enbBrush6DrawPattern},
    {166, enbBrush6PatternWidth},
    {167, enbBrush6PatternScale},
    {kStBrush6Unused168, kNoMember},
    {169, enbBrush6DiameterJitter},
    {170, enbBrush6OpacityJitter},
    {171, enbBrush6RoundnessJitter},
    {172, enbBrush6AngleJitter},
    {173, enbBrush6SprayJitter},
    {174, enbBrush6HueJitter},
    {175, enbBrush6SaturationJitter},
    {kStBrush6Color, enbBrush6Color},
    {kStBrush6BgColor, enbBrush6BGColor},
    {kStBrush6JitterSeed, enbBrush6JitterSeed},
    {kStBrush6NibImage, enbBrush6ShapeID},
    {kStBrush6NibID, enbBrush6ShapeID},
};

constexpr bool memberCodeBefore(const SStatusMemberRow& a, const SStatusMemberRow& b) {
  return a.code < b.code;
}

static_assert(std::is_sorted(std::begin(kStatusMembers), std::end(kStatusMembers), memberCodeBefore) &&
                  std::adjacent_find(std::begin(kStatusMembers), std::end(kStatusMembers),
                                     [](const SStatusMemberRow& a, const SStatusMemberRow& b) {
                                       return a.code == b.code;
                                     }) == std::end(kStatusMembers),
              "the status members are in code order, each code once");
static_assert(std::all_of(std::begin(kStatusMembers), std::end(kStatusMembers),
                          [](const SStatusMemberRow& r) {
                            return r.member == kNoMember || (r.member >= 0 && r.member < enbStroking);
                          }),
              "a status record's member is one of the status kinds");

}  // namespace

std::span<const SStatusMemberRow> statusMemberRows() {
  return kStatusMembers;
}

int statusMemberOfCode(uint8_t code) {
  const SStatusMemberRow key{code, kNoMember};
  const auto* it =
      std::lower_bound(std::begin(kStatusMembers), std::end(kStatusMembers), key, memberCodeBefore);
  return it != std::end(kStatusMembers) && it->code == code ? it->member : kUnknownStatus;
}

}  // namespace zv
