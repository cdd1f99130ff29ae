// A recorded command as one unit: its packet (group, code and layout), its typed
// fields, how it applies to the document, the typed undo record it leaves, how it
// writes its packet and how a replay plays that packet back. TPaper's Event… methods
// stay the entry points the program calls and hand over to their unit; the player
// finds a packet's unit in the command table (CommandUnitTable.cpp), the only place
// that maps packet codes to units.
//
// A unit is a small struct of typed fields with
//   run(SDocFacets&, bool undo)  applies the command; with undo it records the packet
//                                and pushes the undo record as one step
//   record(...)                  writes the packet (also for callers that record it
//                                on behalf of another command)
//   play(TPaper&, SPacketView)   decodes the packet and replays it through the entry point
//   Undo                         its IUndoUnit: the typed state it trades on undo and redo
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "events/packetView.h"
#include "pixels/exUtils.h"

namespace zv {

class TPaper;
class CLayerData;
struct STextCharRecord;
class CLayerMngr;
class CMaskMngr;
class CUndoMngrEx;
class CEventRecorder;
class TFlowImage;
class TMTC;
class TStroke;
class CPat8;
struct SEvRulerAttr;
enum ePaintLevel : uint8_t;

// What a unit reaches of the document while it runs, each facet by its name.
struct SDocFacets {
  TPaper& paper;
  CLayerMngr& layers;
  CUndoMngrEx* undo;         // null when the document keeps no undo
  CEventRecorder* recorder;  // null unless the document records now
  sRect& updateRect;         // what the command changed, for the caller's refresh
  int32_t editMode;          // the edit mode the undo record keeps

  // The document's list of selections (null without one), read when asked: a command that
  // changes the canvas size puts in another.
  CMaskMngr* selections() const;
  // The flow image, the working copy of the active layer.
  TFlowImage* flow() const;
  // The paint level the document paints at.
  ePaintLevel paintLevel() const;

  // Records through rec (when recording), then pushes through push (when the document
  // keeps undo); a push that is refused or throws (its record is built in push, outside
  // the undo manager's own guard) takes the event back, so the log never keeps an event
  // whose undo record is missing. The steps are taken as they are, not wrapped: wrapping
  // may need memory, which could run out once the command has changed the document.
  template <class Rec, class Push>
  bool recordAndPush(Rec&& rec, Push&& push) const {
    if (recorder && !recordWhole(rec)) return false;
    if (!undo) return true;
    try {
      if (push()) return true;
    } catch (...) {
      takeBackEvent();
      throw;
    }
    takeBackEvent();
    return false;
  }
  // The same for a command that changes the document before it records (its packet reads
  // the changed state): revert takes the change back when the event cannot be written or
  // the undo record is refused, so the command happens whole or not at all.
  template <class Rec, class Push, class Revert>
  bool recordAndPush(Rec&& rec, Push&& push, Revert&& revert) const {
    bool recorded = false;
    try {
      if (recorder) {
        const uint32_t events = markLog().events;
        if (!recordWhole(rec)) {
          revert();
          return false;
        }
        // A command whose event another writes (a text's shape made the selection) adds
        // none here: its refusal must not take back the event before it.
        recorded = markLog().events > events;
      }
      if (!undo || push()) return true;
    } catch (...) {
      // Memory running out while the event is written or the record built.
      if (recorded) takeBackEvent();
      revert();
      throw;
    }
    if (recorded) takeBackEvent();
    revert();
    return false;
  }
  // Removes the event just written.
  void takeBackEvent() const;
  // Where the log stands: its length and its events.
  struct SLogMark {
    uint32_t length = 0, events = 0;
  };
  SLogMark markLog() const;
  // Puts the log back where mark found it: an event written since is taken back, and
  // packets written since into the open event go with their status values.
  void rollBackLog(const SLogMark& mark) const;
  // Runs rec (a writer of the command's packets): what a writer that fails or throws part
  // way wrote is rolled back, so the log never keeps half an event.
  template <class Rec>
  bool recordWhole(Rec&& rec) const {
    const SLogMark mark = markLog();
    try {
      if (rec()) return true;
    } catch (...) {
      rollBackLog(mark);
      throw;
    }
    rollBackLog(mark);
    return false;
  }
};

// The active entry, edit mode and chosen layers as a command found them: a command that
// made another entry active puts them back when it is taken back.
struct SActiveEntry {
  int32_t index = -1;
  int32_t editMode = 0;
  std::vector<int32_t> chosen;
  static SActiveEntry of(SDocFacets& d);
  void restore(SDocFacets& d, TFlowImage* flow) const;
};

// What a replayed packet asks the window to draw again.
enum : uint16_t {
  kUnitRefresh = 1,     // the picture
  kUnitPreview = 2,     // the document's thumbnail
  kUnitCaption = 4,     // the window's caption
  kUnitLayerWin = 8,    // the layer panel
  kUnitAnts = 16,       // the selection's outline
  kUnitSelectWin = 32,  // the selection panel
  kUnitRulerList = 64,  // the ruler panel
  kUnitRulerImage = 128,  // the rulers drawn over the picture
  kUnitSize = 256,        // the canvas size (the window's scroll range and zoom)
  kUnitDocument = kUnitRefresh | kUnitPreview | kUnitCaption,
};

// What playing one packet came to.
struct SPlayOutcome {
  enum eKind : uint8_t { played, badRecord, cutShort, refused, notAvailable, faultReported };
  eKind kind = played;
  const char* what = nullptr;  // the fault, or the entry point that refused
  uint16_t updates = 0;        // kUnit… bits
  std::string said;            // a fault told with the packet's own values (then what is null)

  static SPlayOutcome ok(uint16_t updates) { return {played, nullptr, updates, {}}; }
  static SPlayOutcome bad(const char* why, uint16_t updates = 0) { return {badRecord, why, updates, {}}; }
  static SPlayOutcome bad(std::string why) { return {badRecord, nullptr, 0, std::move(why)}; }
  // The packet's data ends before what its own fields say it holds.
  static SPlayOutcome shortRecord() { return {cutShort, "record cut short", 0, {}}; }
  // A form of the packet this program does not replay (entry: what would play it).
  static SPlayOutcome unavailable(const char* entry) { return {notAvailable, entry, 0, {}}; }
  // The player read what follows the packet and has reported its fault itself.
  static SPlayOutcome reported() { return {faultReported, nullptr, 0, {}}; }
  // A refused entry point fails the replay: the recording was made where it succeeded.
  static SPlayOutcome result(bool ok, const char* entry, uint16_t updates = 0) {
    return {ok ? played : refused, ok ? nullptr : entry, updates, {}};
  }
};

// The text the status records in front of a text packet gave: its layer, alignment,
// direction and target (they hold until the next attribute record), the new text layer a
// record asked for and its characters (used up by the text packet).
struct SPendingText {
  int32_t layer = -1;
  uint8_t align = 0;
  bool vertical = false;
  bool intoSelection = false;
  int32_t newLayer = -1;  // the index a new text layer goes in at; -1 without one
  uint8_t newMode = 3;    // its blend mode (the plain one) and opacity
  uint8_t newOpacity = 255;
  std::vector<std::vector<uint8_t>> chars;
};

// What a unit's replay asks of the player that plays its packet (the player implements
// it; a unit reaches it through unitPlayer).
class IUnitPlayer {
 public:
  virtual ~IUnitPlayer() = default;
  // Makes the recording's target layer active, as the player does before a command.
  virtual void activatePlayTarget() = 0;
  // Whether a layer of this size may be made by this replay.
  virtual bool layerSizeAllowed(int64_t w, int64_t h) const = 0;
  // The pattern record that follows a layer-properties packet in its event, read and
  // built; false when it is missing or bad, the fault already reported (the unit then
  // answers SPlayOutcome::reported()).
  virtual bool layerPatternAfter(std::shared_ptr<const CPat8>& pattern) = 0;
  // The pen the replay draws with; null without one.
  virtual TStroke* playPen() const = 0;
  // The version of the program that made the recording, as the player compares it.
  virtual int32_t recordedVersion() const = 0;
  // The release of the program that made the recording (0, 0 when it names none).
  virtual void recordedRelease(int32_t& major, int32_t& minor) const = 0;
  // The channel of w x h bytes a selection-channel packet holds packed from off (raw
  // bytes unpacked, packed stored, padded the room they take); false when its lengths,
  // its size or its data are bad, the fault already reported.
  virtual bool channelAt(size_t off, int32_t w, int32_t h, uint32_t raw, uint32_t packed, uint32_t padded,
                         std::vector<uint8_t>& pixels) = 0;
  // Sets up the pen's pixel routines for the active layer, as a recorded channel is put
  // with them.
  virtual void preparePenPixelPut() = 0;
  // Whether the colour range's record came in front of its channel, and the record, taken.
  virtual bool colorRangeHeld() const = 0;
  virtual std::vector<uint8_t> takeColorRange() = 0;
  // The ruler attributes last read (status 80): the ruler most ruler packets work on.
  virtual const SEvRulerAttr& rulerAttrHeld() const = 0;
  // Puts the gradient the recording paints with in force (the oldest recordings carry
  // none and take the pen's two colours).
  virtual void prepareGradient() = 0;
  // The layers received in status records in front of a pasted-layers packet, built and
  // taken (they are used up whatever the command does); false when one is bad or cannot
  // be replayed, the fault already reported.
  virtual bool pastedLayers(std::vector<std::unique_ptr<CLayerData>>& layers) = 0;
  // The text characters received in status records in front of a text packet, taken;
  // then read into chars (false when one is out of all proportion, the fault already
  // reported).
  virtual std::vector<std::vector<uint8_t>> takeTextChars() = 0;
  virtual bool textCharsOf(const std::vector<std::vector<uint8_t>>& items, std::vector<STextCharRecord>& chars) = 0;
  // Whether a paper of this size may be made by this replay (the sides a saved document
  // can hold, within the replay's limit).
  virtual bool canvasSizeAllowed(int64_t w, int64_t h) const = 0;
  // Puts the new document's default rulers of this version in, as the window's
  // new-paper step does after a creation.
  virtual bool applyDefaultRulers(uint16_t version) = 0;
  // The pending text, taken: its new layer and characters are used up whatever the text
  // packet's command does.
  virtual SPendingText takePendingText() = 0;
  // The texture received in a status record in front of a floor packet (slot 0 the
  // ceiling's, 1 the floor's), built and taken: a floor uses both up whatever it does.
  // Null for one not received or not buildable.
  virtual std::shared_ptr<TMTC> takeFloorTexture(int slot) = 0;
  // Whether the replay shows its warnings (a batch run shows none).
  virtual bool showsWarnings() const = 0;

  // The records the player takes itself: the state a status record sets, a stroke's begin
  // and points, an information block, the frame of a recording, a filter no unit holds.
  // Their rows name them; form is the row's (below). Each reports its own fault and
  // answers false.
  enum eRecordForm : uint16_t {
    // A stroke begin's form: its paint level, with these for a shape and for the form
    // without a record that draws on the active layer.
    kStrokeShape = 0x100,
    kStrokeOnActive = 0x200,
  };
  // Application and paper state, the target layer (form 1: the extended record).
  virtual bool playAppStat(const SPacketView& r) = 0;
  virtual bool playPaperStat(const SPacketView& r) = 0;
  virtual bool playPaperColor(const SPacketView& r) = 0;
  virtual bool playBgColor(const SPacketView& r) = 0;
  virtual bool playMaskColor(const SPacketView& r) = 0;
  virtual bool playTargetRecord(const SPacketView& r, uint16_t extended) = 0;
  virtual bool playFlags(const SPacketView& r) = 0;
  // Pen values; the older generations' records and nibs (form: the generation).
  virtual bool playPenFlags(const SPacketView& r) = 0;
  virtual bool playPenAttr(const SPacketView& r) = 0;
  virtual bool playPenSize(const SPacketView& r) = 0;
  virtual bool playPenEffect(const SPacketView& r) = 0;
  virtual bool playOlderPenRecord(const SPacketView& r) = 0;
  virtual bool playNibImageRecord(const SPacketView& r, uint16_t generation) = 0;
  virtual bool playNibRefRecord(const SPacketView& r, uint16_t generation) = 0;
  // One value of the sixth generation's brush, found by its code in the brush's field table.
  virtual bool playBrush6(const SPacketView& r) = 0;
  // Gradients, texts (form 1: a text layer's characters), tones, rulers, pasted layers,
  // textures and colour ranges.
  virtual bool playGradPos(const SPacketView& r) = 0;
  virtual bool playGradType(const SPacketView& r) = 0;
  virtual bool playGradient(const SPacketView& r) = 0;
  virtual bool playFontAttrA(const SPacketView& r) = 0;
  virtual bool playFontText(const SPacketView& r) = 0;
  virtual bool playFontAttr(const SPacketView& r) = 0;
  virtual bool playTextLayerStatus(const SPacketView& r) = 0;
  virtual bool playTextAttr(const SPacketView& r) = 0;
  virtual bool playTextItemRecord(const SPacketView& r, uint16_t textLayer) = 0;
  virtual bool playToneSet(const SPacketView& r) = 0;
  virtual bool playToneRef(const SPacketView& r) = 0;
  virtual bool playRulerAttr(const SPacketView& r) = 0;
  virtual bool playPastedLayer(const SPacketView& r) = 0;
  virtual bool playTexture(const SPacketView& r, uint16_t slot) = 0;  // slot 1: the floor's
  virtual bool playColorRangeRecord(const SPacketView& r) = 0;
  // Strokes: a begin (form: its level with kStroke… bits) and its points.
  virtual bool playStrokeBegin(const SPacketView& r, uint16_t form) = 0;
  virtual bool playStrokePoints(const SPacketView& r, uint16_t last) = 0;  // last: they end the stroke
  // An information block (form 1: the time stamp, which is kept); the recording's begin and end.
  virtual bool playInfo(const SPacketView& r, uint16_t timeStamp) = 0;
  virtual bool playDocumentBegin(const SPacketView& r) = 0;
  virtual bool playDocumentEnd(const SPacketView& r) = 0;
  // A filter code whose record no unit holds.
  virtual bool playFilterWithoutUnit(const SPacketView& r) = 0;
};
// The player replaying into paper; null when none does.
IUnitPlayer* unitPlayer(TPaper& paper);

// A row's replay; form is what tells the row's packet from the unit's other rows.
using TUnitPlay = SPlayOutcome (*)(TPaper& paper, const SPacketView& packet, uint16_t form);

// Who a row belongs to: one tag a unit, which the record side finds its rows by.
template <class Unit>
inline constexpr char unitTag = 0;

// One row of the command table: a packet code, or a run of them (the point packets, whose
// code is their count), and what plays it.
struct SCommandUnit {
  uint8_t group;
  uint8_t code;
  uint8_t lastCode;     // the run's last code; code for a row of one
  const char* name;     // the entry point the unit hands over to, or the record the player takes
  uint32_t layoutSize;  // the fixed part of its packet (the layout in events/packetLayouts.h)
  TUnitPlay play;
  uint16_t form;        // the unit's form this row plays and records (the unit's own enum)
  const void* unit;     // &unitTag<Unit>
};

// Every row, in packet order.
std::span<const SCommandUnit> commandUnits();
// The row of a packet; null for a packet no row holds.
const SCommandUnit* findCommandUnit(uint8_t group, uint8_t code);
// The code of the unit's row of this form: what its record side writes. Every form a
// unit records has its row (the command table's test walks them).
uint8_t commandCodeOf(const void* unit, uint16_t form);
template <class Unit, class Form>
uint8_t commandCodeOf(Form form) {
  return commandCodeOf(&unitTag<Unit>, uint16_t(form));
}

}  // namespace zv
