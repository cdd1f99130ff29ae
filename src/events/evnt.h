// The stored format of an event stream: packet heads, the length rule by which
// any reader steps over a packet, the status records and their enable members.
#pragma once
#include <cstddef>
#include <cstdint>

namespace zv {

struct SEventHdr {
  uint8_t group;
  uint8_t code;
};

// The length of a packet after its head is base + Σ mult × field, where each
// field is the uint16 (size 2) or uint32 (size 4) at an offset of the fixed record.
struct SPacketLengthTerm {
  uint8_t offset;
  uint8_t size;  // 0 (unused), 2 or 4
  uint8_t mult;
};

struct SPacketRule {
  uint16_t base;
  SPacketLengthTerm term[2];
  // Bytes of the fixed record the rule has to read before it knows the length.
  uint32_t fieldBytes() const;
};

// False for an unknown head.
bool getPacketRule(uint8_t group, uint8_t code, SPacketRule& rule);

// The length after the head, given the fixed record's first bytes (at least
// rule.fieldBytes() of them); -1 for an unknown head or too few bytes.
int64_t packetLengthFromFields(uint8_t group, uint8_t code, const uint8_t* fixed, size_t avail);

// Members of the enable set of status kinds (0..72) and the running state (74..83).
enum TEvEnbMember : uint8_t {
  enbAppStat,
  enbPaperStat,
  enbPaperColor,
  enbBgColor,
  enbMaskColor,
  enbGradPos,
  enbGradType,
  enbTrgtObj,
  enbEvFlags,
  enbPenFlags,
  enbPenAttr,
  enbPenSize,
  enbPenEffect,
  enbFontAttr,
  enbFontText,
  enbToneObj,
  enbGradGroup,
  enbTextLayer,
  enbPen4Map,
  enbPen4Color,
  enbPen4Param,
  enbPen4Attr,
  enbPen4ShapeID,
  enbPen4RenderMode,
  enbPen4RenderParam,
  enbPen4RenderOpt,
  enbPen4StrokeParam,
  enbPen5Map,
  enbPen5Color,
  enbPen5Param,
  enbPen5Attr,
  enbPen5ShapeID,
  enbPen5RenderMode,
  enbPen5RenderParam,
  enbPen5RenderOpt,
  enbPen5StrokeParam,
  enbBrush6Mode, /* 37..70: the sixth-generation brush, see BrushParam6 */
  enbPasteLayers = 71,
  enbRulerAttr = 72,
  enbStroking = 74,
  enbBreakHdr,
  enbPlayWait,
  enbPlayPause,
  enbPlaying,
  enbPlayEnding,
  enbPlayStroke,
  enbPlayStrokeWait,
  enbPlayStrokeEnd,
  enbPlayShape,
  enbCount = 84
};
constexpr uint8_t enbBrush6JitterSeed = 69;
constexpr uint8_t enbBrush6ShapeID = 70;

// The member of a group-0 code: a member number, kNoMember for the codes that
// have none (128, 129, 136, 168), kUnknownStatus for codes that are not status.
constexpr int kNoMember = -1;
constexpr int kUnknownStatus = -2;
int statusMemberOfCode(uint8_t code);

// The 84-member set, 11 bytes: member n is bit n mod 8 of byte n div 8.
struct bEvEnbF {
  uint8_t bits[11] = {};
  bool has(unsigned n) const { return n < enbCount && (bits[n >> 3] >> (n & 7)) & 1; }
  void add(unsigned n) {
    if (n < enbCount) bits[n >> 3] = static_cast<uint8_t>(bits[n >> 3] | (1u << (n & 7)));
  }
  void remove(unsigned n) {
    if (n < enbCount) bits[n >> 3] = static_cast<uint8_t>(bits[n >> 3] & ~(1u << (n & 7)));
  }
  void clear() {
    for (auto& b : bits) b = 0;
  }
};

// Packet groups named by the recorder.
enum : uint8_t {
  kGroupStatus = 0,
  kGroupInfo = 1,
  kGroupDocument = 2,
  kGroupLayer = 4,
  kGroupPoints = 17,
  kGroupLastPoints = 18,
  kGroupStrokeZV2 = 23,
  kGroupStrokeZV4 = 48,
  kGroupStrokeZV5 = 80,
  kGroupStrokeZV6 = 82,
};

// Groups whose packet begins a stroke (of any generation); its points and the packet
// that ends it follow in groups 17 and 18.
inline bool isStrokeBeginGroup(uint8_t g) {
  return g == 16 || (g >= 20 && g <= 24) || g == 48 || g == 49 || (g >= 80 && g <= 83);
}

constexpr uint8_t kCodeBegin = 254, kCodeEnd = 255;

// Application version the recorder writes into every status and file header.
constexpr uint16_t kAppVerMajor = 6, kAppVerMinor = 710;
constexpr uint8_t kEventDataVersion = 84;

#pragma pack(push, 1)
struct SEvAppStat {
  uint16_t verMajor, verMinor, extFlags, resv0;
  int32_t resv1;
};
struct SEvPaperStat {
  uint32_t layerBindVersion, shapeRenderVersion, resv1, resv2;
};
struct SEvColor4 {  // codes 2 and 3: sBGR + pad or flags
  uint8_t b, g, r, flags;
};
struct SEvPoint {
  int32_t x, y;
};
struct SEvGradPos {
  SEvPoint fxpos0, fxpos1;
};
struct SEvGradType {
  uint8_t kind, map, rep, res0;
  uint16_t repCnt, slotlen;
  uint32_t res2;
};
struct SEvMaskColor {
  uint32_t FGColor, BGColor;
};
struct SEvTrgtObjEx {
  uint16_t layer, select;
  uint8_t editTarget, resv0;
  uint16_t resv1;
};
struct SEvFlags {
  uint16_t flags;
};
struct SEvPenFlags {
  uint16_t flags;
};
struct SEvPenAttr {
  uint8_t b, g, r, mode;
  float opaque;
};
struct SEvPenSize {
  float size, min;
};
struct SEvPenEffect {
  float effect, env, speed, gamma, space;
  uint8_t gradmap, pad1;
};
struct SEvPen4Map {
  uint16_t mapType, flatRate, addRate, resv;
};
struct SEvPen4Color {
  uint32_t fgCol, bgCol;
};
struct SEvPen4Param {
  uint16_t radius, radiusMin, flatRate, degree;
  uint8_t shapeType, resv0;
  uint16_t resv1;
};
struct SEvPen4Attr {
  int32_t antiOff;
  uint16_t resv0, resv1, resv2, resv3;
};
struct SEvPen4RenderMode {
  uint8_t flags, renderMode, subRenderMode, shapeMode;
  uint16_t resv1, resv2;
};
struct SEvPen4RenderParam {
  uint32_t param1, param2, param3, resv0;
};
struct SEvPen4RenderOpt {
  uint16_t flags, resv;
};
struct SEvPen4StrokeParam {
  uint16_t flags, opaque, resv0, prsGamma, spacing, everyFreqR, highDensityR, resv1;
};
struct SEvPen5StrokeParam {
  uint16_t flags, opaque, version, prsGamma, spacing, everyFreqR, highDensityR;
  uint8_t smooth, interpolateType;
  uint32_t resv2, resv3, resv4, resv5;
};
struct SEvPen5ShapeID {
  uint32_t serial;
  uint16_t flags, zoom, resv0, resv1;
  uint32_t resv2;
  int32_t cx, cy;
};
struct SEvStrokeTarget {
  uint16_t layer, select;
};
struct SEvStrokePoint {
  float x, y, pressure;
};
struct SEvInfoSysTime {  // the fields of a system time, UTC
  uint16_t year, month, dayOfWeek, day, hour, minute, second, milliseconds;
};
#pragma pack(pop)

static_assert(sizeof(SEvAppStat) == 12 && sizeof(SEvPaperStat) == 16 && sizeof(SEvGradPos) == 16);
static_assert(sizeof(SEvGradType) == 12 && sizeof(SEvTrgtObjEx) == 8 && sizeof(SEvPenEffect) == 22);
static_assert(sizeof(SEvPen4Param) == 12 && sizeof(SEvPen4Attr) == 12 && sizeof(SEvPen4RenderParam) == 16);
static_assert(sizeof(SEvPen4StrokeParam) == 16 && sizeof(SEvPen5StrokeParam) == 32 &&
              sizeof(SEvPen5ShapeID) == 24);
static_assert(sizeof(SEvStrokePoint) == 12 && sizeof(SEvInfoSysTime) == 16);

}  // namespace zv
