// One declaration per filter code: its name, caption, event code, statistics code, record
// kind, kernel, the keys of its record (name, place, range, default), its menu command, its
// command's kind, Repeat and dialog, and how a recording of it replays. The menu, the test
// driver's command line, Repeat, the dialogs and the player all read this one table.
#pragma once
#include <cstdint>
#include <limits>
#include <numbers>
#include <span>
#include <string>
#include <vector>

#include "filters/FilterKernels.h"
#include "filters/StatCodes.h"

namespace zv {

// light: the lighting record, 64 bytes (ambient colour, lightness, one SFltLight), which
// the event carries as a complex block of one light.
// floor: the floor's 63 parameter bytes, recorded as a floor event without textures.
// block: a record of its own, which its command builds and the event carries as a block
// (the gradient map's gradient, the custom 5 x 5's weights).
enum class eFltRecord : uint8_t { none, obj2, obj4, obj6, light, floor, block };

// A dialog bound that the key's own range gives.
inline constexpr double kFltKeepBound = std::numeric_limits<double>::quiet_NaN();
// Radians shown in degrees.
inline constexpr double kFltDegrees = 180.0 / std::numbers::pi;

// How a key sits in the record's bytes.
enum class eFltKeyKind : uint8_t { int32, byte, flag, float32, int16, uint32 };

// How the generic dialog shows a key, where it is not a number box over a slider, typed
// in the record's units under a caption made from the key's name.
enum class eFltKeyControl : uint8_t {
  number,
  dial,       // the number box beside a dial: 0 points right and the hand turns clockwise
  check,      // a box: 1 when ticked
  radioPair,  // two buttons side by side
  blendMode,  // the layer blend modes, listed from the first (the record keeps 1 for it)
  colour,     // a swatch; picking keeps the record's alpha
  // Not shown: the program's choice (a sampler, a record version), or what the dialog
  // leaves as the record has it.
  hidden,
};
struct SFltKeyShow {
  eFltKeyControl control = eFltKeyControl::number;
  // The caption, marked for translation (null: made from the key's name); a radio pair's
  // left button, with caption2 its right one.
  const char* caption = nullptr;
  const char* caption2 = nullptr;
  bool leftIsOne = false;  // a radio pair: the left button sets 1 (else 0)
  // Shown = recorded × scale: the record's radians shown in degrees, or an angle that
  // turns the other way round on screen (-1).
  double scale = 1;
  int16_t perCent = 0;  // typed in percent of this many recorded units (0: not)
  // The dialog's bounds in shown units, where they differ from the record's (NaN: the
  // record's).
  double lo = kFltKeepBound, hi = kFltKeepBound;
  bool turn = false;        // an angle: the number wraps round from hi to lo
  bool typedWraps = false;  // the key's range kept, a typed value wraps into half a turn either way
  double opensAt = kFltKeepBound;  // the value it opens at and Default sets (NaN: the key's def)
  // A check's: the key whose controls it turns on, and the key that runs from 0 (not
  // from its own minimum) while it is ticked.
  const char* enables = nullptr;
  const char* fromZero = nullptr;
  bool opacityBeside = false;  // a colour: its alpha typed in percent beside it
};

struct SFltKey {
  const char* name;
  eFltKeyKind kind;
  uint8_t offset;  // byte offset in the record
  double min, max;
  double def;  // the dialog unit's initial last-used value
  SFltKeyShow show{};
};

// The bytes first .. first + count - 1 of a record, as a mask of SFltReplay.
constexpr uint32_t fltBytes(int first, int count) {
  return uint32_t(((uint64_t(1) << count) - 1) << first);
}

// How the replay of a recorded event shapes the record its kernel takes. The player
// hands over the recorded words; a byte outside `keep` replays as zero whatever was
// recorded, so a field the kernel reads is never one a recording made up.
enum class eFltReplayForm : uint8_t {
  bytes,  // the recorded bytes, shaped by the fields of SFltReplay
  // Byte 1 (the variant) tells the layouts apart: set, a 16-bit angle in bytes 2 and 3;
  // clear, the oldest one's float angle in the second word.
  motionBlur,
  // Nothing recorded: the colour of the player's active stroke, as the record of the
  // code the row replays as.
  strokeColour,
  // Block records, told apart by what their block holds: the custom 5 x 5's weights,
  // scale and offset; the gradient map's gradient record.
  customWeights,
  gradientRecord,
};
struct SFltReplay {
  uint32_t keep = ~0u;     // bit i: byte i is taken as recorded
  uint32_t flagBytes = 0;  // bit i: byte i replays as 1 where the recorded byte is not 0
  uint8_t flagWords = 0;   // bit i: word i replays as 1 (in its first byte) where it is not 0
  bool lock = false;       // the row's lockByte takes the player's transparency lock
  int16_t as = -1;         // the code it replays and records under (-1: its own)
  eFltReplayForm form = eFltReplayForm::bytes;
};

// How the filter's menu command and Repeat obtain its record.
enum class eFltCommand : uint8_t {
  // The generic dialog over its keys, or the last-used values (a plain Repeat, or a
  // filter without keys).
  dialog,
  // No dialog: the window's foreground and background colours as the first two words, a
  // new seed at seedOffset, the rest the row's initial values.
  cellColours,
  // Dialogs of their own: the gradient map over the window's current gradient, the custom
  // 5 x 5's weights, the floor with the textures that travel with its event.
  gradientMap,
  custom,
  floor,
};

// What a plain Repeat changes in the last-used record before it runs.
struct SFltRepeat {
  uint32_t clear = 0;  // bit i: byte i repeats as zero
  // The record starts with a centre, two 16-bit offsets from the middle of the filter
  // area, which Repeat scales from the area it was confirmed on to the current one.
  bool areaCentre = false;
};

// The dialog the generic command opens: rows of keys, alone or beside a crop of the layer
// that shows the filter, or a dialog of its own laid out for its record.
enum class eFltDialog : uint8_t { rows, framed, levels, lighting, radialBlur };

// A simple setting shown instead of the detailed keys while a list over the rows chooses
// it: its number sets `plus` to itself and `minus` to its opposite (one channel shifted
// one way, another the other). Its bounds and default are plus's.
struct SFltSimpleShift {
  const char* caption;
  const char* plus;
  const char* minus;
};

// Two buttons over the rows choosing a mode: the second turns `secondKey` on (the first
// records it as 0), and each mode keeps a value of `ownKey` of its own.
struct SFltModeButtons {
  const char* captions[2] = {};
  const char* secondKey = nullptr;
  const char* ownKey = nullptr;
};

// A box before the two size keys: clear, they record the layer's width and height, which
// bound them too.
struct SFltLayerSizeBox {
  const char* caption = nullptr;
  const char* keys[2] = {};
};

// What the generic dialog offers beyond the rows of its keys.
struct SFltDialogExtras {
  bool syncKeys = false;  // a box that moves every number key with the one moved
  // The document preview starts off (a filter slow on a whole layer); the painter's choice
  // is kept from then on. never: the box always starts clear.
  bool previewStartsOff = false;
  bool previewNever = false;
  bool windowColours = false;  // "colour1" and "colour2" start from the tool window's two colours
  // The effect area's colour tables over the rows, and an Auto button that sets this key
  // to the middle of the area's luminance range (null: neither).
  const char* histogramAuto = nullptr;
  std::span<const SFltSimpleShift> simpleShifts{};  // none: the detailed keys alone
  SFltModeButtons modes{};                          // no captions: none
  SFltLayerSizeBox layerSize{};                     // no caption: none
};

struct SFilterInfo {
  const char* name;     // the command-line name, e.g. "gaussian-blur"
  const char* caption;  // the display name (Repeat's menu entry)
  uint8_t code;         // the event code it records (TFilterCode)
  TStatCode stat;       // what playback counts and names it as
  eFltRecord record;
  fptrFilter4 kernel;
  std::vector<SFltKey> keys;
  // The byte of the record that carries the layer's transparency lock, which the command
  // fills from the layer (-1: none).
  int8_t lockByte = -1;
  // The record's 32-bit seed, which a plain Repeat draws anew from the clock (-1: none).
  int8_t seedOffset = -1;
  // The main window's menu command that runs it (0: none; recordings of earlier
  // releases hold the filters no menu offers).
  int32_t menuCommand = 0;
  SFltReplay replay{};
  eFltCommand command = eFltCommand::dialog;
  SFltRepeat repeat{};
  eFltDialog dialog = eFltDialog::rows;
  SFltDialogExtras extras{};
};

// A record of any size up to the lighting one, as bytes. Aligned for the records that
// hold a reference (the gradient map's, the complex head), which kernels read in place.
struct SFltRecord {
  alignas(8) uint8_t bytes[64] = {};
  int32_t len = 0;  // 0, 8, 16, 24, 63 or 64
  const void* data() const { return bytes; }
};

int32_t recordLength(eFltRecord r);
// The rows of the older and oldest filter codes, in table order (defined beside their
// kernels).
std::vector<SFilterInfo> olderFilterEntries();
// The rows of codes that only recordings of earlier releases hold and no command runs
// (each takes the keys of the row it grew into); findFilterByCode finds them, the command
// line and the menu do not.
std::vector<SFilterInfo> replayOnlyFilterEntries();
// The keys of the lighting record, which the current and the older lighting share.
std::vector<SFltKey> lightingRecordKeys();
const std::vector<SFilterInfo>& filterTable();
const SFilterInfo* findFilter(const std::string& name);
// The row of a recorded code, replay-only rows and those of block records included.
const SFilterInfo* findFilterByCode(uint8_t code);
// The rows of the menu's filter commands (those with a menu command, the gradient map's
// and the custom 5 x 5's included): the table's rows, then the block ones.
std::vector<const SFilterInfo*> menuFilters();

// The values a filter's dialog opens with on a fresh start.
SFltRecord initialFilterValues(const SFilterInfo& f);
// The filter's last-used values (the initial ones until a dialog ends with OK).
SFltRecord lastFilterValues(const SFilterInfo& f);
void storeLastFilterValues(const SFilterInfo& f, const SFltRecord& r);
// The gradient map's last-used reversal (its record holds the gradient itself, so it has
// no row of the table); false on a fresh start.
bool lastGradientMapReverse();
void storeLastGradientMapReverse(bool reverse);
// The size of the area the radial blur's last-used centre was confirmed on (its centre is
// an offset from the area's middle, which Repeat scales to another area); 256 x 256 on a
// fresh start.
sSize lastRadialBlurArea();
void storeLastRadialBlurArea(sSize area);
// Back to the initial values of every filter.
void resetLastFilterValues();

// Sets one key of a record from its text; false with the reason for an unknown key, a
// value that is not a number or one outside the key's range.
bool setFilterKey(const SFilterInfo& f, SFltRecord& r, const std::string& key, const std::string& value,
                  std::string& why);
// The record's value of a key, as a number.
double filterKeyValue(const SFltRecord& r, const SFltKey& k);
// Whether every value of a record lies in its key's range, a float also finite: what a
// recording hands over is checked before a kernel sizes tables or loops by it. A seed
// takes any value. False with the key, the value and its range in `why`. floatsOnly:
// only that every float is finite (the lights and the floor, whose older records fill
// their fields in ways of their own).
bool filterRecordInRange(const SFilterInfo& f, const SFltRecord& r, std::string& why,
                         bool floatsOnly = false);

}  // namespace zv
