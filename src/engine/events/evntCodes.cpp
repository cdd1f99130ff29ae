/*
 * Turns a packet's group and code into a statistics code, and a statistics code into the icon,
 * ident, name and key under which it is listed and counted. Everything about a code comes from one
 * constant table whose row number is the code itself, and compile-time checks hold the table to
 * that. Names and keys are worked out separately: a code may borrow another's name and still be
 * counted under its own key. The last two functions are independent of the table and fill the
 * fixed parts of a gradient type record and of a block filter packet.
 */
#include "events/evntCodes.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <iterator>

#include "events/commandPackets.h"
#include "events/packetCodes.h"
#include "filters/FilterTable.h"
#include "platform/Texts.h"

namespace zv {

namespace {

// The glyphs of the event list that more than one code shows.
constexpr uint8_t kIconPlain = 92;
constexpr uint8_t kIconRuler = 97;

// What the event list shows of a statistics code, one row per code in code order.
struct SStatCodeRow {
  // Equals the row's index in kStatCodes, which the checks below the table enforce and statRow
  // relies on.
  TStatCode code;
  // Must begin with "ec", since identWords drops the first two characters without looking at them.
  const char* ident;  // as the code is written in the source
  // A row that names no icon shows the plain glyph.
  uint8_t icon = kIconPlain;
  // A telling name, marked for the catalogue ("" for none); null: the words of an ident.
  const char* name = nullptr;
  // Whose ident's words name the code, for codes that share another's name; ecNop: its own.
  TStatCode wordsOf = ecNop;
  // The statistics key of a render run; null: the ident's words in lower case, joined by dots.
  const char* key = nullptr;
};

// Writes the code and its spelling from one token, so the two can't drift apart. The braces stay
// outside the macro so that a row can add further fields; designated initializers have to follow
// the order of declaration, so these come as icon, name, wordsOf, key.
#define ZV_STAT(c) .code = c, .ident = #c

// Three kinds of row show how the fields combine. ecLayer_Delete gives no name and shows its own
// words, "Layer Delete". ecLayer_Merge_Link borrows words and shows "Layer Merge Down", but keeps
// its own key, "layer.merge.link". ecImage_Transform_Scale2 borrows the name "Image size" and also
// writes a key, so it is counted together with ecImage_Transform_Scale. Since ecNop in wordsOf
// means no borrowing, no code can borrow the name of ecNop.
constexpr SStatCodeRow kStatCodes[] = {
    {ZV_STAT(ecNop), .name = ""},
    {ZV_STAT(ecEvent_Begin), .name = ZV_TEXT_NOOP("Start recording")},
    {ZV_STAT(ecEvent_End), .name = ZV_TEXT_NOOP("End recording")},
    {ZV_STAT(ecEvent_Undo), .name = ZV_TEXT_NOOP("Undo")},
    {ZV_STAT(ecImage_Create_New), .icon = 50, .name = ZV_TEXT_NOOP("New")},
    {ZV_STAT(ecImage_Create_Open), .icon = 50, .name = ZV_TEXT_NOOP("Open")},
    {ZV_STAT(ecImage_Property_Size), .name = ZV_TEXT_NOOP("Canvas size")},
    {ZV_STAT(ecImage_Property_Size2), .name = "", .key = "image.property.size"},
    {ZV_STAT(ecImage_Property_Size_Crop), .name = ZV_TEXT_NOOP("Crop image")},
    {ZV_STAT(ecImage_Property_Color)},
    {ZV_STAT(ecImage_Transform_Scale), .name = ZV_TEXT_NOOP("Image size")},
    {ZV_STAT(ecImage_Transform_Scale2), .wordsOf = ecImage_Transform_Scale, .key = "image.transform.scale"},
    {ZV_STAT(ecImage_Transform_Scale3), .wordsOf = ecImage_Transform_Scale, .key = "image.transform.scale"},
    {ZV_STAT(ecImage_Transform_Rotate_90)},
    {ZV_STAT(ecImage_Transform_Rotate_180)},
    {ZV_STAT(ecImage_Transform_Rotate_270)},
    {ZV_STAT(ecImage_Transform_Flip_Horizontal)},
    {ZV_STAT(ecImage_Transform_Flip_Vertical)},
    {ZV_STAT(ecImage_Adjustment_Invert)},
    {ZV_STAT(ecVisibleLayer_Adjustment_Invert)},
    {ZV_STAT(ecVisibleLayer_Transform_Rotate_180)},
    {ZV_STAT(ecVisibleLayer_Transform_Flip_Horizontal)},
    {ZV_STAT(ecVisibleLayer_Transform_Flip_Vertical)},
    {ZV_STAT(ecLayer_Create_New), .icon = 50},
    {ZV_STAT(ecLayer_Create_Paste), .icon = 50},
    {ZV_STAT(ecLayer_Create_Duplicate), .icon = 50},
    {ZV_STAT(ecLayer_Create_Split), .icon = 50},
    {ZV_STAT(ecLayer_Delete), .icon = 51},
    {ZV_STAT(ecLayer_Delete_Link), .icon = 51},
    {ZV_STAT(ecLayer_Merge_Down)},
    {ZV_STAT(ecLayer_Merge_Link), .wordsOf = ecLayer_Merge_Down},
    {ZV_STAT(ecLayer_Merge_Visible)},
    {ZV_STAT(ecLayer_Property)},
    {ZV_STAT(ecLayer_Property_Activate)},
    {ZV_STAT(ecLayer_Property_Offset), .icon = 40},
    {ZV_STAT(ecLayer_Property_Crop)},
    {ZV_STAT(ecLayer_Property_Order)},
    {ZV_STAT(ecLayer_Property_Visibility)},
    {ZV_STAT(ecLayer_Property_Clipping_On)},
    {ZV_STAT(ecLayer_Property_Clipping_Off)},
    {ZV_STAT(ecLayer_Property_Clipping_GroupRelease), .wordsOf = ecLayer_Property_Clipping_Off,
     .key = "layer.property.clipping.group.release"},
    {ZV_STAT(ecLayer_Property_Clipping_Groupbind), .key = "layer.property.clipping.group.bind"},
    {ZV_STAT(ecLayer_Property_Name)},
    {ZV_STAT(ecLayer_Property_Blend_Mode)},
    {ZV_STAT(ecLayer_Property_Blend_Opacity)},
    {ZV_STAT(ecLayer_Property_Protect_Alpha)},
    {ZV_STAT(ecLayer_Property_Lock), .icon = 49},
    {ZV_STAT(ecLayer_Property_LinkLevel_Down), .icon = 84},
    {ZV_STAT(ecLayer_Property_LinkLevel_Up), .icon = 104},
    {ZV_STAT(ecLayer_Property_Link), .key = "layer.property.draw.text"},
    {ZV_STAT(ecLayer_Property_Unlink), .key = "layer.property.move.text"},
    {ZV_STAT(ecLayer_Property_Draw_Text), .wordsOf = ecLayer_Property_Unlink,
     .key = "layer.property.rasterize.text"},
    {ZV_STAT(ecLayer_Property_Move_Text), .key = "layer.property.select.text"},
    {ZV_STAT(ecLayer_Property_Rasterize_Text), .key = "layer.property.paste.textlayer"},
    {ZV_STAT(ecLayer_Property_Select_Text), .key = "layer.property.link"},
    {ZV_STAT(ecLayer_Property_Paste_TextLayer), .key = "layer.property.unlink"},
    {ZV_STAT(ecLayer_Transform_Scale_Layer), .wordsOf = ecLayer_Property_Paste_TextLayer},
    {ZV_STAT(ecLayer_Transform_Scale_Filter)},
    {ZV_STAT(ecLayer_Transform_Rotate_Layer)},
    {ZV_STAT(ecLayer_Transform_Rotate_Filter)},
    {ZV_STAT(ecLayer_Transform_Scale_Layer2), .name = "", .key = "layer.transform.scale.layer"},
    {ZV_STAT(ecLayer_Transform_Scale_Filter2), .key = "layer.transform.scale.filter"},
    {ZV_STAT(ecLayer_Transform_Rotate_Layer2), .wordsOf = ecLayer_Transform_Scale_Filter2,
     .key = "layer.transform.rotate.layer"},
    {ZV_STAT(ecLayer_Transform_Rotate_Filter2), .wordsOf = ecLayer_Transform_Scale_Filter2,
     .key = "layer.transform.rotate.filter"},
    {ZV_STAT(ecLayer_Transform_Rotate_90_Layer), .wordsOf = ecLayer_Transform_Scale_Filter2},
    {ZV_STAT(ecLayer_Transform_Rotate_180)},
    {ZV_STAT(ecLayer_Transform_Rotate_180_Layer)},
    {ZV_STAT(ecLayer_Transform_Rotate_180_Filter), .wordsOf = ecLayer_Transform_Rotate_180},
    {ZV_STAT(ecLayer_Transform_Rotate_270_Layer)},
    {ZV_STAT(ecLayer_Transform_Flip_Horizontal)},
    {ZV_STAT(ecLayer_Transform_Flip_Horizontal_Layer)},
    {ZV_STAT(ecLayer_Transform_Flip_Horizontal_Filter), .wordsOf = ecLayer_Transform_Flip_Horizontal},
    {ZV_STAT(ecLayer_Transform_Flip_Vertical)},
    {ZV_STAT(ecLayer_Transform_Flip_Vertical_Layer)},
    {ZV_STAT(ecLayer_Transform_Flip_Vertical_Filter), .wordsOf = ecLayer_Transform_Flip_Vertical},
    {ZV_STAT(ecLayer_Transform_PolarCoordinates)},
    {ZV_STAT(ecLayer_Transform_PolarCoordinates2), .key = "layer.transform.polarcoordinates"},
    {ZV_STAT(ecLayer_Transform_Twist), .wordsOf = ecLayer_Transform_PolarCoordinates2},
    {ZV_STAT(ecLayer_Transform_Twirl), .wordsOf = ecLayer_Transform_PolarCoordinates2},
    {ZV_STAT(ecLayer_Transform_Wave)},
    {ZV_STAT(ecLayer_Transform_Floor)},
    {ZV_STAT(ecLayer_Transform_Floor2), .wordsOf = ecLayer_Transform_Floor, .key = "layer.transform.floor"},
    {ZV_STAT(ecLayer_Transform_Free)},
    {ZV_STAT(ecLayer_Transform_BothFree), .name = ZV_TEXT_NOOP("Paint bucket")},
    {ZV_STAT(ecLayer_Fill_Color), .wordsOf = ecLayer_Transform_BothFree},
    {ZV_STAT(ecLayer_Fill_Gradient), .icon = 34},
    {ZV_STAT(ecLayer_Fill_Seed), .icon = 33, .wordsOf = ecLayer_Transform_BothFree},
    {ZV_STAT(ecLayer_Fill_Flood), .icon = 33, .wordsOf = ecLayer_Transform_BothFree},
    {ZV_STAT(ecLayer_Erase_Cut)},
    {ZV_STAT(ecLayer_Erase_Clear)},
    {ZV_STAT(ecLayer_Erase_Seed), .icon = 4, .name = ZV_TEXT_NOOP("Magic eraser")},
    {ZV_STAT(ecLayer_Erase_Flood), .icon = 4, .wordsOf = ecLayer_Erase_Seed},
    {ZV_STAT(ecLayer_Figure_Rectangle), .icon = 29},
    {ZV_STAT(ecLayer_Figure_Ellipse), .icon = 30},
    {ZV_STAT(ecLayer_Figure_Polygon), .icon = 31},
    {ZV_STAT(ecLayer_Figure_Text), .icon = 42},
    {ZV_STAT(ecLayer_Draw_Stroke), .icon = 22},
    {ZV_STAT(ecLayer_Draw_Tiles)},
    {ZV_STAT(ecLayer_Draw_Clouds)},
    {ZV_STAT(ecLayer_Draw_CloudsRocks)},
    {ZV_STAT(ecLayer_Draw_Plasma)},
    {ZV_STAT(ecLayer_Adjustment_Invert_Layer)},
    {ZV_STAT(ecLayer_Adjustment_Invert_Filter)},
    {ZV_STAT(ecLayer_Adjustment_Levels), .wordsOf = ecLayer_Adjustment_Invert_Filter},
    {ZV_STAT(ecLayer_Adjustment_ColorBalance_Gamma)},
    {ZV_STAT(ecLayer_Adjustment_ColorBalance_Color)},
    {ZV_STAT(ecLayer_Adjustment_BrightnessContrast)},
    {ZV_STAT(ecLayer_Adjustment_Solarize)},
    {ZV_STAT(ecLayer_Adjustment_Posterize)},
    {ZV_STAT(ecLayer_Adjustment_HueSaturation)},
    {ZV_STAT(ecLayer_Adjustment_GradientMap)},
    {ZV_STAT(ecLayer_Adjustment_Grayscale)},
    {ZV_STAT(ecLayer_Adjustment_Binarize)},
    {ZV_STAT(ecLayer_Filter_Blur)},
    {ZV_STAT(ecLayer_Filter_Blur_More)},
    {ZV_STAT(ecLayer_Filter_Blur_MotionBlur)},
    {ZV_STAT(ecLayer_Filter_Blur_RadialBlur)},
    {ZV_STAT(ecLayer_Filter_Blur_GaussianBlur)},
    {ZV_STAT(ecLayer_Filter_Sharpen)},
    {ZV_STAT(ecLayer_Filter_Sharpen_More)},
    {ZV_STAT(ecLayer_Filter_Sharpen_Custom)},
    {ZV_STAT(ecLayer_Filter_Custom)},
    {ZV_STAT(ecLayer_Filter_FindEdges)},
    {ZV_STAT(ecLayer_Filter_Noise)},
    {ZV_STAT(ecLayer_Filter_Emboss)},
    {ZV_STAT(ecLayer_Filter_Diffuse)},
    {ZV_STAT(ecLayer_Filter_Mosaic)},
    {ZV_STAT(ecLayer_Filter_Median)},
    {ZV_STAT(ecLayer_Filter_Lighting)},
    {ZV_STAT(ecLayer_Filter_ColorHalftone)},
    {ZV_STAT(ecLayer_Filter_Chromatic_Aberration), .key = "layer.filter.chromaticaberration"},
    {ZV_STAT(ecLayer_Alpha_Fill)},
    {ZV_STAT(ecLayer_Alpha_Invert)},
    {ZV_STAT(ecLayer_Alpha_ViaSelection)},
    {ZV_STAT(ecLayer_Alpha_ViaDensity)},
    {ZV_STAT(ecLayerset_Create), .icon = 50, .key = "layerset.create.new"},
    {ZV_STAT(ecLayerset_Duplicate), .key = "layerset.create.duplicate"},
    {ZV_STAT(ecLayerset_Delete)},
    {ZV_STAT(ecLayerset_Merge)},
    {ZV_STAT(ecLayerset_Order), .key = "layerset.property.order"},
    {ZV_STAT(ecMask_Create_New), .icon = 50, .wordsOf = ecLayerset_Order},
    {ZV_STAT(ecMask_Create_ViaLayer), .icon = 50},
    {ZV_STAT(ecMask_Create_Duplicate), .icon = 50},
    {ZV_STAT(ecMask_Delete), .icon = 51},
    {ZV_STAT(ecMask_Merge)},
    {ZV_STAT(ecMask_Property_Offset)},
    {ZV_STAT(ecMask_Property_Crop)},
    {ZV_STAT(ecMask_Property_Order)},
    {ZV_STAT(ecMask_Property_Name)},
    {ZV_STAT(ecMask_Property_Activate), .wordsOf = ecLayer_Property_Activate},
    {ZV_STAT(ecMask_Property_Enabled)},
    {ZV_STAT(ecMask_Fill_All)},
    {ZV_STAT(ecMask_Fill_None), .name = ZV_TEXT_NOOP("Magic wand")},
    {ZV_STAT(ecMask_Fill_Seed), .icon = 39, .wordsOf = ecMask_Fill_None},
    {ZV_STAT(ecMask_Fill_Flood), .icon = 39, .wordsOf = ecMask_Fill_None},
    {ZV_STAT(ecMask_Fill_ColorRange)},
    {ZV_STAT(ecMask_Figure_Rectangle), .icon = 35},
    {ZV_STAT(ecMask_Figure_Ellipse), .icon = 36},
    {ZV_STAT(ecMask_Figure_Polygon), .icon = 37},
    {ZV_STAT(ecMask_Figure_Text), .icon = 43},
    {ZV_STAT(ecMask_Filter_Inflate), .wordsOf = ecMask_Figure_Text},
    {ZV_STAT(ecMask_Filter_Deflate)},
    {ZV_STAT(ecMask_Adjustment_Invert)},
    {ZV_STAT(ecMask_Transform_Free), .key = "mask.transform"},
    {ZV_STAT(ecMask_Paste_New)},
    {ZV_STAT(ecRuler_Create_New), .icon = 50, .wordsOf = ecMask_Paste_New},
    {ZV_STAT(ecRuler_Remove), .icon = 51, .key = "ruler.delete"},
    {ZV_STAT(ecRuler_Move), .icon = kIconRuler},
    {ZV_STAT(ecRuler_Activate), .icon = kIconRuler},
    {ZV_STAT(ecRuler_Change_Title), .icon = kIconRuler, .key = "ruler.change.name"},
    {ZV_STAT(ecRuler_Dens), .icon = kIconRuler},
    {ZV_STAT(ecRuler_Visible), .icon = kIconRuler},
    {ZV_STAT(ecRuler_Paste), .icon = kIconRuler, .name = ZV_TEXT_NOOP("Edit ruler")},
    {ZV_STAT(ecRuler_Edit_Pers), .icon = kIconRuler, .wordsOf = ecRuler_Paste},
    {ZV_STAT(ecRuler_Edit_Pers_Floor), .icon = kIconRuler, .wordsOf = ecRuler_Paste},
    {ZV_STAT(ecRuler_Rot_Pers), .icon = kIconRuler, .wordsOf = ecRuler_Paste},
    {ZV_STAT(ecRuler_Option_Pers), .icon = kIconRuler, .wordsOf = ecRuler_Paste},
    {ZV_STAT(ecRuler_Edit_Parallel), .icon = kIconRuler, .wordsOf = ecRuler_Paste},
    {ZV_STAT(ecRuler_Opt_Parallel), .icon = kIconRuler, .wordsOf = ecRuler_Paste},
    {ZV_STAT(ecRuler_Move_Radiant), .icon = kIconRuler, .wordsOf = ecRuler_Paste},
    {ZV_STAT(ecRuler_Optiton_Radiant), .icon = kIconRuler, .wordsOf = ecRuler_Paste,
     .key = "ruler,option.radiant"},
    {ZV_STAT(ecRuler_Move_Circle), .icon = kIconRuler, .wordsOf = ecRuler_Paste, .key = "ruler,move.circle"},
    {ZV_STAT(ecRuler_Opt_Circle), .icon = kIconRuler, .wordsOf = ecRuler_Paste, .key = "ruler,opt.circle"},
    {ZV_STAT(ecRuler_Opt_Circle2), .icon = kIconRuler, .wordsOf = ecRuler_Paste, .key = "ruler,opt.circle2"},
    {ZV_STAT(ecVisibility_Layer_All), .name = ZV_TEXT_NOOP("Show all layers")},
    {ZV_STAT(ecVisibility_Layer_Only)},
    {ZV_STAT(ecVisibility_Layer_Flip)},
    {ZV_STAT(ecVisibility_Selection_Walkants)},
};

#undef ZV_STAT

// The array takes its size from its rows, so a code added to the enumeration without a row stops
// the build here. statRow accepts every code below ecCount and would otherwise read past the end.
static_assert(std::size(kStatCodes) == ecCount, "every statistics code has a row");
// The borrowing rule checked here lets GetStatCodeName follow wordsOf for one step without
// looping: a row that borrows has no name of its own, and the row it points to does not borrow in
// turn. When a shared name is moved to another code, every row that borrowed it has to point to
// the new one directly.
static_assert(
    [] {
      for (size_t i = 0; i < std::size(kStatCodes); ++i) {
        const SStatCodeRow& r = kStatCodes[i];
        // Together with the size check this rules out gaps, duplicates and swapped rows at once.
        if (r.code != i) return false;
        // A shared name comes from a code that names itself.
        if (r.wordsOf != ecNop && (r.name || kStatCodes[r.wordsOf].wordsOf != ecNop)) return false;
      }
      return true;
    }(),
    "the statistics codes' rows are in code order, each code once");

// The group only decides that the filter table is asked. Which filter it is comes from the code
// alone, so a code has to mean the same filter in all of these groups; the lists of length rules
// for groups 32 to 35 have no code in common.
bool isFilterGroup(uint8_t g) {
  return g == kGroupFilter0 || g == kGroupFilter2 || g == kGroupFilter4 || g == kGroupFilter6 ||
         g == kGroupFilterBlock;
}

// Null for ecCount and above, which leaves each caller to pick its own fallback.
const SStatCodeRow* statRow(TStatCode c) {
  return c < ecCount ? &kStatCodes[c] : nullptr;
}

// The ident's words after its "ec", '_' made sep.
std::string identWords(const char* ident, char sep) {
  // Skips the "ec" prefix: "ecLayer_Merge_Down" with a space becomes "Layer Merge Down".
  std::string s = ident + 2;
  // Only underscores separate words, so capitals inside a word stay joined:
  // "ecLayer_Filter_FindEdges" gives "Layer Filter FindEdges".
  std::replace(s.begin(), s.end(), '_', sep);
  return s;
}

}  // namespace

// The order of the tests decides the meaning of the code: a number of points first, then a filter,
// then a command. In a point packet code 12 means twelve points, so it must not reach the lookups
// that take it for a filter or a command. ecNop is the answer for whatever isn't counted.
TStatCode PacketToStatCode(uint8_t group, uint8_t code) {
  // A point packet's code is its number of points: every code is a stroke's.
  if (group == kGroupPoints || group == kGroupLastPoints) return ecLayer_Draw_Stroke;
  // A filter packet is settled inside this branch: a code the filter table doesn't have gives
  // ecNop and is not tried among the command packets.
  if (isFilterGroup(group)) {
    // The filters of the table carry their own statistics code.
    const SFilterInfo* f = findFilterByCode(code);
    return f ? f->stat : ecNop;
  }
  // A command packet counts as its row says; any other as nothing.
  const SCommandPacket* p = findCommandPacket(group, code);
  return p ? p->stat : ecNop;
}

// PacketInstToStatCode reads the instruction table (events/wpeInstructions.cpp).

uint8_t GetStatCodeIcon(TStatCode c) {
  // A code out of range still gets the plain glyph, so there is an icon to draw for every value.
  const SStatCodeRow* r = statRow(c);
  return r ? r->icon : kIconPlain;
}

// Never null: a code out of range gives an empty string. The text is a literal, so the pointer
// stays valid and the caller doesn't free it.
const char* GetStatCodeIdent(TStatCode c) {
  const SStatCodeRow* r = statRow(c);
  return r ? r->ident : "";
}

// Looks first at the code's own name, then at the row it borrows from, and last at the words of an
// ident. For ecLayer_Fill_Seed the own name is null, wordsOf leads to ecLayer_Transform_BothFree,
// and the name found there is "Paint bucket".
std::string GetStatCodeName(TStatCode c) {
  const SStatCodeRow* r = statRow(c);
  if (!r) return "";
  // Null and "" differ here: null goes on to the borrowed name or the words, while "" ends the
  // search with no text, as for ecImage_Property_Size2. The empty text is returned directly and
  // not handed to shownText.
  if (r->name) return *r->name ? shownText(r->name) : "";
  // A code that shares a name shows its group's: the first code's telling name, or its ident's words.
  const SStatCodeRow& w = kStatCodes[r->wordsOf != ecNop ? r->wordsOf : c];
  // The borrowed row follows the same rule, so an empty name there also gives no text.
  if (w.name) return *w.name ? shownText(w.name) : "";
  // These words don't pass through shownText; they appear as the ident spells them. A name that
  // should go through the catalogue needs a marked text in its row.
  return identWords(w.ident, ' ');
}

// wordsOf plays no part here, so codes that look alike in the event list are still counted apart
// unless their rows write the same key. ecLayer_Erase_Flood shows "Magic eraser" but has the key
// "layer.erase.flood".
std::string GetStatCodeKey(TStatCode c) {
  const SStatCodeRow* r = statRow(c);
  // ecNop has a row, so it needs its own test; without it the key would come out as "nop".
  if (!r || c == ecNop) return "";
  // A written key is returned as it stands, with no change of case or separators, so it has to be
  // complete in the row.
  if (r->key) return r->key;
  std::string s = identWords(r->ident, '.');
  // tolower is defined only for EOF and values an unsigned char can hold, hence the cast before
  // the call.
  for (char& ch : s) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return s;
}

// Writes the bytes in the layout of SEvGradType: three single bytes, a reserved one, two 16-bit
// fields and four reserved bytes. The 12 in the parameter is not enforced by the language, as an
// array parameter is a pointer, so the caller must provide that much room.
void makeGradTypeRecord(uint8_t kind, uint8_t map, uint8_t rep, uint32_t repCnt, uint16_t slotLen,
                        uint8_t out[12]) {
  // Byte 3 and bytes 8 to 11 are reserved and not written below; this is what makes them zero in
  // the record.
  std::memset(out, 0, 12);
  out[0] = kind;
  out[1] = map;
  out[2] = rep;
  // The low byte goes first whatever the host's byte order, which is how readLE in evnt.cpp reads
  // it back. The field has 16 bits, so only the low half of repCnt is stored: 300 (0x012C) becomes
  // 0x2C, 0x01.
  out[4] = static_cast<uint8_t>(repCnt);
  out[5] = static_cast<uint8_t>(repCnt >> 8);
  // Offset 6 is the slotlen field that the length rule of kStGradient adds to the 12 bytes of the
  // record. In such a packet it must equal the number of bytes that follow, or a reader will step
  // to the wrong place for the next head.
  out[6] = static_cast<uint8_t>(slotLen);
  out[7] = static_cast<uint8_t>(slotLen >> 8);
}

// Prepares the header of a packet that carries itemCount items of itemSize bytes each. The items
// themselves are not written here; the caller has to put them behind the header.
SEvFilterComplex initEventPacketHeader(uint16_t layer, uint16_t select, uint16_t itemSize,
                                       uint16_t itemCount) {
  SEvFilterComplex h;
  // Clears the whole struct, so a field not assigned below goes out as zero and not as leftover
  // stack contents.
  std::memset(&h, 0, sizeof h);
  h.layer = layer;
  h.select = select;
  // This is the field by which the length rule of group 38 finds the packet's end: 20 items of 8
  // bytes give 160. The product has to fit 16 bits, so the items may take at most 65535 bytes
  // together.
  h.allLen = static_cast<uint16_t>(itemSize * itemCount);
  h.count = itemCount;
  h.eachLen = itemSize;
  return h;
}

}  // namespace zv
