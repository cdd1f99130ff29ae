// The stored format of an event stream: packet heads, the length rule by which
// any reader steps over a packet, the status records and their enable members.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>

#include "events/packetCodes.h"
#include "events/packetLayouts.h"
#include "selection/ColorMask.h"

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
  enbBrush6Mode,
  enbBrush6Diameter,
  enbBrush6Roundness,
  enbBrush6Angle,
  enbBrush6Hardness,
  enbBrush6MinimumDiameter,
  enbBrush6Opacity,
  enbBrush6Space,
  enbBrush6Smooth,
  enbBrush6AntiAlias,
  enbBrush6MixColor,
  enbBrush6ColorMixIntensity,
  enbBrush6ColorMixInfuluence,
  enbBrush6WaterEdgeIntensity,
  enbBrush6EffectIntensity,
  enbBrush6DiameterChange,
  enbBrush6OpacityChange,
  enbBrush6AutoCalcSpace,
  enbBrush6AngleDirection,
  enbBrush6SprayBiplane,
  enbBrush6DrawPattern,
  enbBrush6PatternWidth,
  enbBrush6PatternScale,
  enbBrush6PatternRipmap,  // never recorded: the ripmap comes with the nib image
  enbBrush6DiameterJitter,
  enbBrush6OpacityJitter,
  enbBrush6RoundnessJitter,
  enbBrush6AngleJitter,
  enbBrush6SprayJitter,
  enbBrush6HueJitter,
  enbBrush6SaturationJitter,
  enbBrush6Color,
  enbBrush6BGColor,
  enbBrush6JitterSeed,
  enbBrush6ShapeID,
  enbPasteLayers,
  enbRulerAttr,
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
static_assert(enbBrush6Diameter == 37 && enbBrush6PatternRipmap == 59 && enbBrush6JitterSeed == 69 &&
              enbBrush6ShapeID == 70 && enbPasteLayers == 71 && enbRulerAttr == 72);

// The member of a group-0 code: a member number, kNoMember for the codes that
// have none (128, 129, 136, 168), kUnknownStatus for codes that are not status.
constexpr int kNoMember = -1;
constexpr int kUnknownStatus = -2;
int statusMemberOfCode(uint8_t code);
// A status code and its member (or kNoMember).
struct SStatusMemberRow {
  uint8_t code;
  int8_t member;
};
// Every status code statusMemberOfCode knows, in code order.
std::span<const SStatusMemberRow> statusMemberRows();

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

// Groups whose packet begins a stroke (of any generation); its points and the packet
// that ends it follow in groups 17 and 18.
inline bool isStrokeBeginGroup(uint8_t g) {
  return g == kGroupStrokeZV0 || (g >= kGroupShapeZV0 && g <= kGroupShapeZV2) || g == kGroupStrokeZV4 ||
         g == kGroupShapeZV4 || (g >= kGroupStrokeZV5 && g <= kGroupShapeZV6);
}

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
struct SEvPaperColor {  // code 2: the canvas colour
  uint8_t b, g, r, pad;
};
struct SEvBgColor {  // code 3: the pen's background colour; flags 1 canvas hidden, 2 pattern shown
  uint8_t b, g, r, flags;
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
struct SEvTrgtObj {  // code 8, the older form: 0xFFFF keeps the active layer or mask
  uint16_t layer, select;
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
// Codes 32 and 34: the font of a text selection, the platform's font record kept as bytes
// (8-bit face name in the older form, UTF-16 in the newer).
struct SEvFontAttrA {
  uint8_t lfont[60];
  uint16_t spacing, leading, resv0, resv1;
};
struct SEvFontAttr {
  uint8_t lfont[92];
  uint16_t spacing, leading, resv0, resv1;
};
struct SEvToneID {  // code 37: a tone or pattern whose image the stream already holds
  uint32_t serial;
  uint8_t objType;  // 0 pattern, 1 screen tone
  uint8_t flags;    // 1 inverted, 2 screen tone
  float d;          // the tone's value (screen tones)
  uint16_t zoom;
  SEvPoint ofs;
};
struct SEvTextData {  // code 46: the attributes of the text that follows
  uint16_t idx, length;
  uint8_t align, vert, mask;
  uint16_t resv0, resv1;
  uint8_t resv2;  // 1: the layer keeps its remembered text position and box
};
struct SEvRulerAttr {  // code 80: the ruler the next ruler command works on
  uint16_t index, rulerType;
  uint8_t dens, visible;
  uint16_t resv0, resv1;
};
// SColorMask, the head of the colour-range block (code 136), comes with the engine
// that reads it (selection/ColorMask.h).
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
struct SEvPen5ShapeID {  // codes 45, 75 and 180: a nib whose image the stream already holds
  uint32_t serial;
  uint16_t flags, zoom, resv0, resv1;
  uint32_t resv2;
  int32_t cx, cy;  // the nib image's size
};
using SEvPen4ShapeID = SEvPen5ShapeID;
// The fifth generation records its nib and renderer as the fourth does.
using SEvPen5Map = SEvPen4Map;
using SEvPen5Color = SEvPen4Color;
using SEvPen5Param = SEvPen4Param;
using SEvPen5Attr = SEvPen4Attr;
using SEvPen5RenderMode = SEvPen4RenderMode;
using SEvPen5RenderParam = SEvPen4RenderParam;
using SEvPen5RenderOpt = SEvPen4RenderOpt;
struct SEvStrokeTarget {
  uint16_t layer, select;
};
struct SEvStrokePoint {
  float x, y, pressure;
};
// Codes 44, 74 and 179: a nib's image, its LH5-packed pixels (paddedLen bytes) follow.
struct SEvNibImage {
  uint32_t serial;
  int16_t zoom;
  uint16_t resv0;
  int16_t zoomMin, zoomMax;
  uint8_t resv1[8];
  int32_t width, height;
  uint32_t rawLen, packedLen, paddedLen;
};
// The pattern record of the tone set file, as a tone image record carries it.
struct SEvToneSetRecord {
  uint16_t depth;             // bits per pixel: 8
  uint16_t kind;              // 0 pattern, 1 screen tone
  uint16_t nameLen, version;  // written by the recorder: the name's characters, record version 3
  uint32_t flags;             // 1 the screen tone's name is generated, 2 inverted
  int32_t zoom, ofsX, ofsY, width, height;
  uint8_t resv0[8];
  int32_t pattern;  // screen tones
  float dpi, line, percent, degree;
  int32_t band;
  uint8_t resv1[8];
};
// Codes 36 and 38: a tone or pattern; a pattern's LH5-packed pixels (paddedLen bytes) follow.
struct SEvToneImage {
  uint32_t serial;
  uint8_t resv0[8];
  SEvToneSetRecord record;
  char16_t name[32];
  uint32_t rawLen, packedLen, paddedLen;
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
static_assert(sizeof(SEvNibImage) == 40 && offsetof(SEvNibImage, width) == 20 &&
              offsetof(SEvNibImage, rawLen) == 28);
static_assert(sizeof(SEvToneSetRecord) == 72 && offsetof(SEvToneSetRecord, pattern) == 40);
static_assert(sizeof(SEvToneImage) == 160 && offsetof(SEvToneImage, record) == 12 &&
              offsetof(SEvToneImage, name) == 84 && offsetof(SEvToneImage, rawLen) == 148);
// The offsets of the stored format.
static_assert(sizeof(SEvPaperColor) == 4 && sizeof(SEvBgColor) == 4 && offsetof(SEvBgColor, flags) == 3);
static_assert(sizeof(SEvTrgtObj) == 4 && offsetof(SEvTrgtObjEx, editTarget) == 4);
static_assert(sizeof(SEvFontAttrA) == 68 && offsetof(SEvFontAttrA, spacing) == 60 &&
              offsetof(SEvFontAttrA, resv1) == 66);
static_assert(sizeof(SEvFontAttr) == 100 && offsetof(SEvFontAttr, spacing) == 92 &&
              offsetof(SEvFontAttr, leading) == 94 && offsetof(SEvFontAttr, resv1) == 98);
static_assert(sizeof(SEvToneID) == 20 && offsetof(SEvToneID, objType) == 4 && offsetof(SEvToneID, d) == 6 &&
              offsetof(SEvToneID, zoom) == 10 && offsetof(SEvToneID, ofs) == 12);
static_assert(sizeof(SEvTextData) == 12 && offsetof(SEvTextData, align) == 4 &&
              offsetof(SEvTextData, mask) == 6 && offsetof(SEvTextData, resv0) == 7 &&
              offsetof(SEvTextData, resv2) == 11);
static_assert(sizeof(SEvRulerAttr) == 10 && offsetof(SEvRulerAttr, dens) == 4 &&
              offsetof(SEvRulerAttr, visible) == 5);
static_assert(sizeof(SColorMask) == 20 && offsetof(SColorMask, isVRAM) == 4 &&
              offsetof(SColorMask, mode) == 8);
static_assert(offsetof(SEvPen5ShapeID, zoom) == 6 && offsetof(SEvPen5ShapeID, cx) == 16);
static_assert(offsetof(SEvPen4Param, shapeType) == 8 && offsetof(SEvPen5StrokeParam, smooth) == 14);

}  // namespace zv
