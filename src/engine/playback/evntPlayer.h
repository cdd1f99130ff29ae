// The event player: a recording held in the segmented event storage, read packet by
// packet and performed again on a document through the same commands the user's
// actions called, with recording and undo off. The document window (or any other
// driver) calls one step at a time; the player owns no window, timer or thread and
// never lets other input run inside a step.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "brush/penObjects.h"
#include "document/units/CommandUnit.h"
#include "events/evntMngr.h"
#include "events/evntRecorder.h"
#include "events/packetView.h"
#include "pixels/ImageCodecs.h"
#include "pixels/pixel.h"
#include "playback/PlayStrokeContext.h"

namespace zv {

struct SCommandUnit;
class TPaper;
class TStroke;
class TStream;
class TMTC;
class TChannel;
class CLayerData;
class CColorSlotGroup;
class TFlowImage;
struct STextCharRecord;

// A text character status record (234 bytes, then the outline) as a character of a text;
// false when its measures are out of all proportion.
bool readTextCharRecord(const std::vector<uint8_t>& b, STextCharRecord& c);

// Result of starting a playback.
enum eEvStartStat : uint8_t {
  ersOK = 0,
  ersErrOther = 1,
  ersErrFile = 2,
  ersErrQuery = 3,
  ersErrVersion = 4,
  ersErrProtected = 5,
  ersErrReader = 7,  // the reader's code 39
  ersErrTooLarge = 8,  // the recording is larger than the event data ceiling
};

// Result of one playback step.
enum eEvPlayStat : uint8_t { epsContinue = 0, epsWait = 1, epsEnd = 2, epsError = 3 };

// What a step asks the window to redraw or refresh afterwards.
enum eEvPlayUpdtMember : uint8_t {
  updtRefresh,
  updtPreview,
  updtCaption,
  updtAnts,
  updtLayerWin,
  updtSelectWin,
  updtRulerWin,
  updtRulerImage,
  updtPenMtdWin,
  updtPenShpWin,
  updtSize,
  updtBG,
};
struct eEvPlayUpdt {
  uint16_t bits = 0;
  bool has(eEvPlayUpdtMember m) const { return (bits >> m) & 1; }
  void add(eEvPlayUpdtMember m) { bits = uint16_t(bits | (1u << m)); }
  void clear() { bits = 0; }
};

// Why the last step failed.
enum class TPlayFault : uint8_t {
  none,
  shortPacket,    // a record or its variable part runs past the recorded data
  unknownCode,    // a group or code that nothing plays
  badRecord,      // a record whose values cannot be right (sizes, serials, non-finite numbers)
  commandFailed,  // the document refused the command
  notAvailable,   // the command is not built into this document yet
};

// The text of a start result; a code without a text of its own gets the general one.
const char* GetEventLoadErrorText(int code);

// A decoded image of a record (images of status 0x80/0x81 and pastes).
struct SPlayImage {
  int32_t width = 0, height = 0;
  std::vector<uint32_t> pixels;
};

// An 8-bit image received in a record (nib images, patterns); empty when none was stored.
struct SPlayGray {
  int32_t width = 0, height = 0;
  std::vector<uint8_t> pixels;
};

// A screen tone or pattern received in the recording, with the place and zoom its last
// record gave it.
struct SPlayTone {
  uint16_t kind = 0;  // 0 pattern, 1 screen tone
  std::u16string name;
  SPlayGray image;
  int32_t zoom = 100, ofsX = 0, ofsY = 0;
  bool negative = false;
  SToneAttr attr;  // a screen tone's attributes (kind 1)
};

class CEventPlayer : public CEventMngr, public IUnitPlayer {
 public:
  CEventPlayer(TPaper* paper, uint32_t mlen = kDocExpectedMax, uint32_t usz = kDocSegmentSize);
  ~CEventPlayer() override;

  void setupPlayPos(uint32_t length, uint32_t count) override;

  eEvStartStat startPlaying();
  uint8_t playEventSingle();
  uint8_t playStrokeToEnd();
  bool stopPlaying(bool load);
  bool shrinkBuffer();

  bool isPlaying() const { return curStatus == esPlaying; }
  bool isPlayPaused() const { return isPlaying() && evEnbStat.has(enbPlayPause); }
  void setPlayPause(bool v) { v ? evEnbStat.add(enbPlayPause) : evEnbStat.remove(enbPlayPause); }
  void setPlayWait(bool v) { v ? evEnbStat.add(enbPlayWait) : evEnbStat.remove(enbPlayWait); }
  float getPlayProgress() const { return eventCnt ? float(playEventCnt) * 100.0f / float(eventCnt) : 0.0f; }
  uint8_t getPlayFileVersion(std::string& ext) const;
  // Inside a stroke: the last step played some of its points and more follow.
  bool isStrokePlaying() const { return evEnbStat.has(enbPlayStroke); }
  bool isStrokeChanged() const;
  bool setStrokeChanged(bool v);

  // Batch runs show no warnings; render runs refuse locked recordings.
  void setBatchMode(bool v) { m_batch = v; }
  void setRenderMode(bool v) { m_render = v; }
  // The largest canvas or layer (in pixels) a recorded command may ask for.
  void setCanvasLimit(int64_t pixels) { m_maxArea = pixels; }
  // The ruler version of the default rulers the canvas creation asked for; -1 for none.
  int32_t defaultRulerVersion() const { return m_defaultRulerVersion; }

  // The recorded application version (major × 100 + minor; 200 without a record).
  int32_t appVersion() const;
  // The gradient the recording paints with; the oldest recordings and 2.98/2.99 carry
  // none of their own and take the pen's two colours.
  const CColorSlotGroup* getPlayGradGroup();
  uint32_t PlayEventCount() const { return playEventCnt; }
  uint32_t PlayTopPos() const { return playTopPos; }
  TStroke* playPen() const override { return playStroke.get(); }
  int32_t recordedVersion() const override { return appVersion(); }
  void recordedRelease(int32_t& major, int32_t& minor) const override {
    major = appStat.verMajor;
    minor = appStat.verMinor;
  }
  void prepareGradient() override { getPlayGradGroup(); }
  TStroke* playbackPen() const override { return playStroke.get(); }
  // The name a received tone or pattern carries; none for a serial not received.
  const std::u16string* toneName(int32_t serial) const;
  // A received tone by its serial, and the one the pen uses now; none when not received.
  const SPlayTone* playTone(int32_t serial) const;
  const SPlayTone* currentPlayTone() const {
    return curTone >= 0 && size_t(curTone) < playToneList.size() ? &playToneList[size_t(curTone)] : nullptr;
  }
  // The recording's current tone as the tone list strokes read while it plays.
  CToneMngr& playToneMngr() { return *m_playTones; }

  // After a failed step: why, and the packet and document function concerned.
  TPlayFault lastFault() const { return m_fault; }
  const std::string& faultText() const { return m_faultText; }

  eEvPlayUpdt playUpdt;
  SEventHdr playEventHdr{0, 0};
  std::function<void(const sBox&)> FUpdateViewCallback;

  // ---- what the packet handlers share (one file per group of them) ----
  // A packet's bytes after its head, bounded by what was recorded.
  struct TRec {
    SEventHdr head{0, 0};
    std::vector<uint8_t> b;
    SPacketView view() const { return {head, b}; }
    operator SPacketView() const { return view(); }  // NOLINT: every handler reads a record as its view
  };

 private:
  friend struct TPlayHandlers;

  // Stepping.
  uint8_t playEventStep();
  bool playPacketRun();
  bool playPacket();
  uint8_t playOneEvent();
  uint8_t playStrokeStep();
  bool countPlayedEvent();
  bool readRecord(SEventHdr h, TRec& r);
  bool dispatch(const SPacketView& r);
  void freePlayObjects();

  // Failures: each sets the fault and returns false, so a handler ends with `return fail(...)`.
  bool fail(TPlayFault f, const SPacketView& r, const std::string& what);
  bool shortRead(const SPacketView& r) { return fail(TPlayFault::shortPacket, r, "record cut short"); }
  bool unknown(const SPacketView& r) { return fail(TPlayFault::unknownCode, r, "no such code"); }
  bool bad(const SPacketView& r, const std::string& what) { return fail(TPlayFault::badRecord, r, what); }
  bool refused(const SPacketView& r, const char* fn) { return fail(TPlayFault::commandFailed, r, fn); }
  // The one way to a document command that this document does not have yet. Wiring a
  // command later replaces the call of this function in its handler by the command.
  bool notAvailable(const SPacketView& r, const char* documentFunction);
  bool result(bool ok, const SPacketView& r, const char* fn) { return ok || refused(r, fn); }

  // A packet played by its row of the command table (document/units).
  bool playUnit(const SCommandUnit& u, const SPacketView& r);
  const SPacketView* m_unitRec = nullptr;  // the packet a unit plays now
  // What the units' replays ask of the player.
  void activatePlayTarget() override { activateTargetLayer(); }
  bool layerSizeAllowed(int64_t w, int64_t h) const override { return sizeOk(w, h); }
  bool canvasSizeAllowed(int64_t w, int64_t h) const override { return canvasSizeOk(w, h); }
  bool layerPatternAfter(std::shared_ptr<const CPat8>& pattern) override;
  bool channelAt(size_t off, int32_t w, int32_t h, uint32_t raw, uint32_t packed, uint32_t padded,
                 std::vector<uint8_t>& pixels) override;
  bool colorRangeHeld() const override { return hasColorRange; }
  std::vector<uint8_t> takeColorRange() override;
  const SEvRulerAttr& rulerAttrHeld() const override { return rulerAttr; }
  bool pastedLayers(std::vector<std::unique_ptr<CLayerData>>& layers) override;
  std::vector<std::vector<uint8_t>> takeTextChars() override;
  bool textCharsOf(const std::vector<std::vector<uint8_t>>& items, std::vector<STextCharRecord>& chars) override;
  SPendingText takePendingText() override;
  std::shared_ptr<TMTC> takeFloorTexture(int slot) override;
  bool showsWarnings() const override { return !m_batch; }
  void preparePenPixelPut() override;

  // The records the player takes itself, each named by its rows of the command table.
  // Application and paper state.
  bool playAppStat(const SPacketView& r) override;
  bool playPaperStat(const SPacketView& r) override;
  bool playPaperColor(const SPacketView& r) override;
  bool playBgColor(const SPacketView& r) override;
  bool playMaskColor(const SPacketView& r) override;
  bool playFlags(const SPacketView& r) override;
  bool playTargetRecord(const SPacketView& r, uint16_t extended) override {
    return playTarget(r, extended != 0);
  }
  // Pen values.
  bool playPenFlags(const SPacketView& r) override;
  bool playPenAttr(const SPacketView& r) override;
  bool playPenSize(const SPacketView& r) override;
  bool playPenEffect(const SPacketView& r) override;
  // The fourth- and fifth-generation records, kept for their strokes (penGenRecord).
  bool playOlderPenRecord(const SPacketView& r) override;
  bool playNibImageRecord(const SPacketView& r, uint16_t generation) override {
    return playNibImage(r, generation);
  }
  bool playNibRefRecord(const SPacketView& r, uint16_t generation) override {
    return playNibRef(r, generation);
  }
  bool playBrush6(const SPacketView& r) override;
  // Gradients.
  bool playGradPos(const SPacketView& r) override;
  bool playGradType(const SPacketView& r) override;
  bool playGradient(const SPacketView& r) override;
  // Texts.
  bool playFontAttrA(const SPacketView& r) override;
  bool playFontAttr(const SPacketView& r) override;
  bool playFontText(const SPacketView& r) override;
  bool playTextLayerStatus(const SPacketView& r) override;
  bool playTextAttr(const SPacketView& r) override;
  bool playTextItemRecord(const SPacketView& r, uint16_t textLayer) override {
    return playTextItem(r, textLayer != 0);
  }
  // Tones, rulers, pasted layers, textures and colour ranges.
  bool playToneSet(const SPacketView& r) override { return playToneImage(r, false); }
  bool playToneRef(const SPacketView& r) override;
  bool playRulerAttr(const SPacketView& r) override;
  bool playPastedLayer(const SPacketView& r) override;
  bool playTexture(const SPacketView& r, uint16_t slot) override;
  bool playColorRangeRecord(const SPacketView& r) override;
  // Information blocks, the recording's frame, a filter no unit holds.
  bool playInfo(const SPacketView& r, uint16_t timeStamp) override;
  bool playDocumentBegin(const SPacketView& r) override;
  bool playDocumentEnd(const SPacketView& r) override;
  bool playFilterWithoutUnit(const SPacketView& r) override;

  // Status details.
  bool playTarget(const SPacketView& r, bool ex);
  bool playNibImage(const SPacketView& r, int gen);
  // zoom: the nib's zoom percentage when the record is the image form (-1: read it from
  // the reference form).
  bool playNibRef(const SPacketView& r, int gen, int32_t zoom = -1);
  // The image nib of the fourth or fifth generation as its records left it; null when
  // none was received.
  CPenShapeObj* olderNib(int gen) const;
  void handOlderNib(int32_t gen);
  // standalone: a free-standing tone (into out when given), not one for the pens' list.
  bool playToneImage(const SPacketView& r, bool standalone, SPlayTone* out = nullptr);
  bool playTextItem(const SPacketView& r, bool toList);
  // A layer built from a pasted-layer record; none with the reason when it cannot be.
  std::unique_ptr<CLayerData> pastedLayerFrom(const SPacketView& l,
                                              const std::vector<std::vector<uint8_t>>& chars,
                                              std::string& why);
  // Reads the image format of status 0x80/0x81 and group 12.
  bool readImageRecord(const SPacketView& r, SPlayImage& img, std::vector<uint8_t>* header72,
                       std::u16string* name);
  // Decodes an LH5 block of w × h 8-bit pixels.
  bool decodeGray(const SPacketView& r, size_t off, uint32_t packed, uint32_t raw, int32_t w, int32_t h,
                  SPlayGray& out);

  // Strokes.
  bool playStrokeBegin(const SPacketView& r, uint16_t form) override;
  void applyOlderPenRecords(int32_t gen);
  bool replayOlderPoint(const SEvStrokePoint& pt);
  bool playStrokePoints(const SPacketView& r, uint16_t last) override;
  void beginImplicitStroke();
  void prepareShapeStroke();
  uint32_t replayPoints(uint32_t from, uint32_t count);
  void replayPoint(const SEvStrokePoint& p);
  void endStroke();
  void showBox(const sBox& box);
  // Shows (merges and hands to the view) what showBox held since the run began.
  void showHeldBox();
  // A run of stroke points whose showing waits for its end (see playStroke.cpp); false
  // when one runs already. endShowRun shows what was held.
  bool beginShowRun();
  void endShowRun();
  class TShowRun {
   public:
    explicit TShowRun(CEventPlayer& pl) : m_pl(pl), m_outer(pl.beginShowRun()) {}
    // The normal way out: a failure to show reaches the step's caller.
    void finish() {
      if (m_outer) m_pl.endShowRun();
      m_outer = false;
    }
    ~TShowRun();
    TShowRun(const TShowRun&) = delete;
    TShowRun& operator=(const TShowRun&) = delete;

   private:
    CEventPlayer& m_pl;
    bool m_outer;
  };

  // Layer creation commands first make the recorded target layer active.
  void activateTargetLayer();

  TPaper* paper() const;
  // The layer at idx; none for an index the document does not have.
  CLayerData* layerAt(int32_t idx) const;

  bool sizeOk(int64_t w, int64_t h) const {
    return w > 0 && h > 0 && w <= 65535 && h <= 65535 && w * h <= m_maxArea;
  }
  // The sides every reader and the live commands hold a paper to: a recording of a larger
  // one would leave a document that cannot be saved and opened again.
  bool canvasSizeOk(int64_t w, int64_t h) const {
    return sizeOk(w, h) && w <= kImageMaxSide && h <= kImageMaxSide;
  }
  bool applyDefaultRulers(uint16_t version) override;
  // The tone that follows a layer-property record, as a pattern the layer can take.
  bool playToneAfterLayerProperty(const SPacketView& r, std::shared_ptr<const CPat8>& pattern);

  int64_t m_maxArea = int64_t(1) << 27;
  int32_t m_defaultRulerVersion = -1;
  bool m_batch = true;
  bool m_render = false;
  // Inside a run of points played in one step: the boxes to show, joined, and shown
  // once the run ends (nobody sees the picture between them).
  bool m_holdShow = false;
  sRect m_heldShow{0, 0, 0, 0};
  TFlowImage* m_showFlow = nullptr;
  TPlayFault m_fault = TPlayFault::none;
  std::string m_faultText;

  SEvAppStat appStat{};
  SEvPaperStat paperStatus{};
  SEvTrgtObj trgtObj{};
  SEvTrgtObjEx trgtObjEx{};
  SEvGradPos gradPos{};
  uint8_t gradType[12] = {};
  std::vector<uint8_t> curGradSlots;  // 24 bytes a slot
  // The recording's gradient, which the document paints with while it plays.
  std::unique_ptr<CColorSlotGroup> curGradGroup;
  SEvRulerAttr rulerAttr{};
  SEvFontAttrA fontAttrA{};
  SEvFontAttr fontAttr{};
  SEvTextData textData{};
  SEvToneID toneCache{};
  std::u16string fontText;
  // The fourth- and fifth-generation records as last received; their nibs, renderers
  // and stroke managers take them once those generations replay.
  SEvPen4Map pen4Map{};
  SEvPen4Color pen4Color{};
  SEvPen4Param pen4Param{};
  SEvPen4Attr pen4Attr{};
  SEvPen4RenderMode pen4RenderMode{};
  SEvPen4RenderParam pen4RenderParam{};
  SEvPen4RenderOpt pen4RenderOpt{};
  SEvPen4StrokeParam pen4StrokeParam{};
  SEvPen5Map pen5Map{};
  SEvPen5Color pen5Color{};
  SEvPen5Param pen5Param{};
  SEvPen5Attr pen5Attr{};
  SEvPen5RenderMode pen5RenderMode{};
  SEvPen5RenderParam pen5RenderParam{};
  SEvPen5RenderOpt pen5RenderOpt{};
  SEvPen5StrokeParam pen5StrokeParam{};
  // The field of a fourth- or fifth-generation status code and its size; null for another code.
  void* penGenRecord(uint8_t code, size_t& len);

  uint32_t playLastTime = 0;
  uint32_t playStrokeCnt = 0;
  std::unique_ptr<TStroke> playStroke;
  // Nib images by their list index; mapPenShapeObj maps a serial to it.
  std::vector<SPlayGray> playPenShapeList;
  int32_t playPenShapeImg = -1;  // the image nib in use
  std::unique_ptr<CPenShapeObj> playOlderNib[2];  // the fourth and fifth generations' nibs
  std::vector<std::unique_ptr<TChannel>> nibRipmapImages;
  std::unique_ptr<std::vector<std::vector<TChannel*>>> nibRipmap;
  // Tones and patterns by their list index; mapToneObj maps a serial to it.
  std::vector<SPlayTone> playToneList;
  int32_t curTone = -1;
  // Follows curTone and the current tone's place, zoom and negative flag.
  std::unique_ptr<CToneMngr> m_playTones = std::make_unique<CToneMngr>();
  void syncPlayTones();
  // Bound while this player plays, unless a window binds itself over it.
  std::unique_ptr<TPlayerStrokeContext> m_strokeContext;
  std::unique_ptr<SPlayImage> playTC0, playTC1;
  std::vector<uint8_t> playColorRange;
  bool hasColorRange = false;
  std::vector<std::vector<uint8_t>> textListStat;   // character records waiting for a text command
  // The text the next text command draws: its new layer (-1 for none), layer, layout and
  // character records, from status records 35, 46 and 47.
  int32_t m_textNewLayer = -1, m_textIdx = -1;
  TLayerMode m_textNewMode = LM_STD;
  uint8_t m_textNewOpacity = 255;
  int32_t m_textNewW = 0, m_textNewH = 0;
  uint8_t m_textAlign = 0;
  bool m_textVert = false, m_textMask = false;
  std::vector<std::vector<uint8_t>> m_textItems;
  std::vector<std::vector<uint8_t>> layerListStat;  // pasted-layer records waiting for the paste
  // For each pasted-layer record, the character records that came in front of it (a text
  // layer's text; none for other layers).
  std::vector<std::vector<std::vector<uint8_t>>> layerTextStat;
};

}  // namespace zv
