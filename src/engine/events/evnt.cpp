/*
 * Answers three questions about stored packets from constant tables: how long a packet is, which
 * command row it has, and which enable member a status code belongs to. The length rules are laid
 * out at compile time, one slot per group and code, so a length lookup is two array reads followed
 * by adding up the length fields found in the packet. Command rows and status members sit in
 * sorted arrays and are found by binary search, which makes their order a condition of correct
 * answers. Nothing here changes at run time, so the functions can be called in any order.
 */
#include "events/evnt.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <initializer_list>
#include <iterator>

#include "events/commandPackets.h"

namespace zv {

namespace {

// The flag tells a code without a rule from one whose packet has no bytes after the head: a point
// packet of code 0 has base 0 and no terms, yet it is known.
struct SRuleSlot {
  bool known = false;
  SPacketRule rule{};
};

using GroupTable = std::array<SRuleSlot, 256>;

// Both ends are included. In a list of codes the inner braces matter: {81, 84} inside the list is
// one range of four codes, while 81, 84 without them would be two single codes.
struct Range {
  int lo, hi;
  constexpr Range(int v) : lo(v), hi(v) {}  // NOLINT: a single code reads naturally in the lists below
  constexpr Range(int a, int b) : lo(a), hi(b) {}
};

using packet_rows::D;
using packet_rows::None;
using packet_rows::W;

// The groups that have rules: each has a table of its 256 codes.
constexpr uint8_t kRuleGroups[] = {0,  1,  2,  4,  5,  6,  7,  8,  10, 12, 13, 14, 16, 17, 18, 20,
                                   21, 22, 23, 24, 32, 33, 34, 35, 38, 48, 49, 80, 81, 82, 83};

// Made by the compiler: the program reads it where it lies instead of building it (and
// making its pages) at the first packet.
class RuleBook {
 public:
  // The order matters: the index is emptied, then numbered, and only then does build() run, since
  // set() finds its table through the index. Groups get their numbers by position in kRuleGroups,
  // so group 4, the fourth entry, gets table 3.
  constexpr RuleBook() {
    // Without this fill an unlisted group would keep index 0 and be answered from the table of
    // group 0.
    for (uint8_t& i : m_index) i = kNoTable;
    uint8_t n = 0;
    for (const uint8_t g : kRuleGroups) m_index[g] = n++;
    build();
  }
  // Null means the group has no table at all. A slot that is returned may still be unknown, so the
  // caller has to look at its flag as well.
  const SRuleSlot* find(uint8_t g, uint8_t c) const {
    const uint8_t i = m_index[g];
    return i == kNoTable ? nullptr : &m_tables[i][c];
  }

 private:
  // Has to stay above every table number; the 31 listed groups use 0 to 30.
  static constexpr uint8_t kNoTable = 0xFF;

  // A group missing from kRuleGroups stops the build here (an index out of range).
  constexpr void set(int g, std::initializer_list<Range> codes, uint16_t base, SPacketLengthTerm a = None(),
                     SPacketLengthTerm b = None()) {
    GroupTable& t = m_tables[m_index[size_t(g)]];
    // A later call overwrites the slots of an earlier one, so where lists overlap the last rule
    // written holds.
    for (const Range& r : codes)
      for (int c = r.lo; c <= r.hi; ++c) t[size_t(c)] = {true, {base, {a, b}}};
  }
  // For groups in which the code does not affect the length: one rule fills all 256 slots.
  constexpr void all(int g, uint16_t base, SPacketLengthTerm a = None()) { set(g, {Range(0, 255)}, base, a); }

  // The base covers the fixed record, and a term adds a length stored inside that record. Taking
  // sizes and offsets from the structs keeps the rules in step with the layouts. Point packets
  // need no term because the code itself gives the size: 3 points of 12 bytes make a base of 36,
  // and the largest, 255 points, makes 3060, which still fits the 16-bit base. In group 1 the base
  // of 4 is the length field itself, so its value counts only what comes after it.
  constexpr void build() {
    // Group 0: status records and auxiliary data, each the size of its record.
    set(0, {kStAppStat}, sizeof(SEvAppStat));
    set(0, {kStPaperStat}, sizeof(SEvPaperStat));
    set(0, {kStPaperColor}, sizeof(SEvPaperColor));
    set(0, {kStBgColor}, sizeof(SEvBgColor));
    set(0, {kStGradPos}, sizeof(SEvGradPos));
    set(0, {kStGradType}, sizeof(SEvGradType));
    set(0, {kStMaskColor}, sizeof(SEvMaskColor));
    set(0, {kStTarget}, sizeof(SEvTrgtObj));
    set(0, {kStTargetEx}, sizeof(SEvTrgtObjEx));
    set(0, {kStFlags}, sizeof(SEvFlags));
    set(0, {kStPenFlags}, sizeof(SEvPenFlags));
    set(0, {kStPenAttr}, sizeof(SEvPenAttr));
    set(0, {kStPenSize}, sizeof(SEvPenSize));
    set(0, {kStPenEffect}, sizeof(SEvPenEffect));
    set(0, {kStFontAttrA}, sizeof(SEvFontAttrA));
    set(0, {kStFontText}, sizeof(uint16_t), W(0));  // the text's length in bytes, then the text
    set(0, {kStFontAttr}, sizeof(SEvFontAttr));
    set(0, {kStTextLayer}, sizeof(SEvTextLayerNew));
    set(0, {kStToneID}, sizeof(SEvToneID));
    set(0, {kStPen4NibID, kStPen5NibID, kStBrush6NibID}, sizeof(SEvPen5ShapeID));
    set(0, {kStTextData}, sizeof(SEvTextData));
    set(0, {kStPen4Map, kStPen5Map}, sizeof(SEvPen4Map));
    set(0, {kStPen4Color, kStPen5Color}, sizeof(SEvPen4Color));
    set(0, {kStPen4Param, kStPen5Param}, sizeof(SEvPen4Param));
    set(0, {kStPen4Attr, kStPen5Attr}, sizeof(SEvPen4Attr));
    set(0, {kStPen4RenderMode, kStPen5RenderMode}, sizeof(SEvPen4RenderMode));
    set(0, {kStPen4RenderParam, kStPen5RenderParam}, sizeof(SEvPen4RenderParam));
    set(0, {kStPen4RenderOpt, kStPen5RenderOpt}, sizeof(SEvPen4RenderOpt));
    set(0, {kStPen4StrokeParam}, sizeof(SEvPen4StrokeParam));
    set(0, {kStPen5StrokeParam}, sizeof(SEvPen5StrokeParam));
    set(0, {kStRulerAttr}, sizeof(SEvRulerAttr));
    // The sixth generation's brush: a mode byte, then one 32-bit value a code.
    set(0, {kStBrush6Mode}, sizeof(uint8_t));
    set(0, {{kStBrush6First, kStBrush6Unused159 - 1}, {kStBrush6Unused159 + 1, kStBrush6Unused168 - 1},
            {kStBrush6Unused168 + 1, kStBrush6Last}},
        sizeof(uint32_t));
    set(0, {kStToneImage, kStLayerPattern}, sizeof(SEvToneImage), D(offsetof(SEvToneImage, paddedLen)));
    set(0, {kStGradient}, sizeof(SEvGradType), W(offsetof(SEvGradType, slotlen)));
    set(0, {kStPen4NibImage, kStPen5NibImage, kStBrush6NibImage}, sizeof(SEvNibImage),
        D(offsetof(SEvNibImage, paddedLen)));
    set(0, {kStTextChar, kStTextLayerChar}, sizeof(SEvTextCharHead),
        W(offsetof(SEvTextCharHead, outlineLen)));
    set(0, {kStPastedLayer}, sizeof(SEvPastedLayer), D(offsetof(SEvPastedLayer, restLen)));
    set(0, {kStTexture0, kStTexture1}, sizeof(SEvImageHead), D(offsetof(SEvImageHead, restLen)));
    set(0, {kStColorRange}, sizeof(SEvColorRangeHead), D(offsetof(SEvColorRangeHead, blockLen)));
    // Group 1: information blocks, a leading byte length.
    all(1, 4, D(0));
    // The command groups, from their packets' rows (a group missing from kRuleGroups
    // stops the build as set does).
    for (const SCommandPacket& p : packet_rows::kCommandPackets)
      m_tables[m_index[p.group]][p.code] = {true, p.rule};
    // Stroke begins of every paint level.
    for (int g : {kGroupStrokeZV0, kGroupShapeZV0, kGroupStrokeZV1, kGroupShapeZV1, kGroupStrokeZV2,
                  kGroupShapeZV2, kGroupStrokeZV4, kGroupShapeZV4, kGroupStrokeZV5, kGroupShapeZV5,
                  kGroupStrokeZV6, kGroupShapeZV6})
      set(g, {0}, sizeof(SEvStrokeTarget));
    // Point packets: the code is the number of points.
    for (int g : {kGroupPoints, kGroupLastPoints})
      for (int c = 0; c < 256; ++c) set(g, {c}, static_cast<uint16_t>(c * sizeof(SEvStrokePoint)));
    // Filters.
    set(32, {0, 1, 8, 9, 12, 13, 20, 52, 53, 56, 64, 65, {81, 84}, 87}, sizeof(SEvFilterTarget));
    set(33, {2, 4, 10, 14, 18, {21, 23}, 26, 27, 32, 34, 49, 55, 58, 63, {66, 69}, 80, 85, 86, 97, 98, 112},
        sizeof(SEvFilterParams<2>));
    set(34, {3, 17, 19, 24, 25, 33, 36, 48, 50, 57, 59, 61, 62, 70, 71, 73, 96, 113},
        sizeof(SEvFilterParams<4>));
    set(35, {16, 35, 37, 38, 60, 72, 128}, sizeof(SEvFilterParams<6>));
    // allLen counts the bytes behind the header, as initEventPacketHeader fills it (item size
    // times item count), so header size plus allLen is the whole length.
    all(38, sizeof(SEvFilterComplex), W(offsetof(SEvFilterComplex, allLen)));
  }

  // Group number to table number, or kNoTable. A group without rules costs one byte here instead
  // of a table of 256 slots.
  std::array<uint8_t, 256> m_index{};
  std::array<GroupTable, std::size(kRuleGroups)> m_tables{};
};

constexpr RuleBook kRules;

const RuleBook& rules() {
  return kRules;
}

// Reads byte by byte, so p needs no alignment and the result does not depend on the host's byte
// order: 0x34, 0x12 gives 0x1234. n may be at most 4, as a larger one would shift past the 32
// bits.
uint32_t readLE(const uint8_t* p, unsigned n) {
  uint32_t v = 0;
  for (unsigned i = 0; i < n; ++i) v |= static_cast<uint32_t>(p[i]) << (8 * i);
  return v;
}

}  // namespace

// Takes the furthest end of the terms in use, not the sum of their sizes: a 4-byte field at offset
// 0 and a 2-byte field at offset 4 need 6 bytes. With no terms the result is 0, and the length is
// known from the head alone.
uint32_t SPacketRule::fieldBytes() const {
  uint32_t n = 0;
  for (const auto& t : term)
    if (t.size && uint32_t(t.offset) + t.size > n) n = uint32_t(t.offset) + t.size;
  return n;
}

// On false, rule is left as it was. An unlisted group and an unused code of a listed group both
// end there.
bool getPacketRule(uint8_t group, uint8_t code, SPacketRule& rule) {
  const SRuleSlot* s = rules().find(group, code);
  if (!s || !s->known) return false;
  rule = s->rule;
  return true;
}

// avail is checked against the length fields only, not against the resulting length, so a caller
// can ask before the whole packet has been read. When the rule has no terms, fixed is not touched.
int64_t packetLengthFromFields(uint8_t group, uint8_t code, const uint8_t* fixed, size_t avail) {
  SPacketRule r;
  if (!getPacketRule(group, code, r)) return -1;
  if (avail < r.fieldBytes()) return -1;
  // Summed in 64 bits: a 32-bit field times its multiplier can exceed 32 bits, and -1 must stay
  // distinct from every real length.
  int64_t len = r.base;
  for (const auto& t : r.term)
    if (t.size) len += int64_t(t.mult) * readLE(fixed + t.offset, t.size);
  return len;
}

std::span<const SCommandPacket> commandPackets() {
  return packet_rows::kCommandPackets;
}

// The search relies on the rows being sorted by packetBefore.
const SCommandPacket* findCommandPacket(uint8_t group, uint8_t code) {
  using packet_rows::kCommandPackets;
  const SCommandPacket key{group, code, {}, ecNop};
  const auto* it = std::lower_bound(std::begin(kCommandPackets), std::end(kCommandPackets), key,
                                    packet_rows::packetBefore);
  // lower_bound stops at the first row not before the key, which may belong to another packet, so
  // group and code are compared again.
  return it != std::end(kCommandPackets) && it->group == group && it->code == code ? it : nullptr;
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

// Used by both the compile-time check and the lookup, so the order that is verified is the order
// that is searched.
constexpr bool memberCodeBefore(const SStatusMemberRow& a, const SStatusMemberRow& b) {
  return a.code < b.code;
}

// Comparing neighbours is enough to find duplicates, because the sort check before it has already
// brought equal codes together.
static_assert(std::is_sorted(std::begin(kStatusMembers), std::end(kStatusMembers), memberCodeBefore) &&
                  std::adjacent_find(std::begin(kStatusMembers), std::end(kStatusMembers),
                                     [](const SStatusMemberRow& a, const SStatusMemberRow& b) {
                                       return a.code == b.code;
                                     }) == std::end(kStatusMembers),
              "the status members are in code order, each code once");
// Keeps out the running-state members, which start at 74, and also kUnknownStatus, so that a row
// can't make a listed code look like an unlisted one.
static_assert(std::all_of(std::begin(kStatusMembers), std::end(kStatusMembers),
                          [](const SStatusMemberRow& r) {
                            return r.member == kNoMember || (r.member >= 0 && r.member < enbStroking);
                          }),
              "a status record's member is one of the status kinds");

}  // namespace

std::span<const SStatusMemberRow> statusMemberRows() {
  return kStatusMembers;
}

// Code 145 gives enbBrush6Diameter, which is 37. Code 159 has no row: the search stops at 160, the
// codes differ, and the result is kUnknownStatus. Code 168 has a row without a member and gives
// kNoMember. Several codes may share a member, as kStTarget and kStTargetEx do, so the mapping
// can't be reversed to a single code.
int statusMemberOfCode(uint8_t code) {
  const SStatusMemberRow key{code, kNoMember};
  const auto* it =
      std::lower_bound(std::begin(kStatusMembers), std::end(kStatusMembers), key, memberCodeBefore);
  return it != std::end(kStatusMembers) && it->code == code ? it->member : kUnknownStatus;
}

}  // namespace zv
