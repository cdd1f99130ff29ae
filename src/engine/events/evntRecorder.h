// The recorder: turns every editing operation of a document into one event of
// its stream, writing first the status records whose values changed.
#pragma once
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "brush/BrushParam6.h"
#include "events/evntCodes.h"
#include "events/evntMngr.h"

namespace zv {

class TStream;

// A text as the packets carry it: UTF-16LE with its terminating zero.
std::vector<uint8_t> packetText(const std::u16string& s);

// The paint level of a document (the engine generation its strokes go through).
enum ePaintLevel : uint8_t {
  PAINT_LEVEL_zV1,
  PAINT_LEVEL_zV2,
  PAINT_LEVEL_zV4,
  PAINT_LEVEL_zV5,
  PAINT_LEVEL_zV6
};

// The records of one older engine generation as the recorder writes them.
struct SPenGenStatus {
  SEvPen4Map map{};
  SEvPen4Color color{};  // fifth generation only
  SEvPen4Param param{};
  SEvPen4Attr attr{};
  SEvPen4RenderMode renderMode{};
  SEvPen4RenderParam renderParam{};
  SEvPen4RenderOpt renderOpt{};
  SEvPen4StrokeParam stroke4{};
  SEvPen5StrokeParam stroke5{};
};

// The current gradient: its attributes and the image of its colour slots.
struct SGradientState {
  uint8_t kind = 0, map = 0, rep = 0;
  uint32_t repCnt = 0;
  std::vector<uint8_t> slotImage;
  bool operator==(const SGradientState&) const = default;
};

// The tool window's selected nib, as far as the recorder stores it.
struct SNibImage {
  bool enabled = true;
  int32_t serial = 0;
  int16_t zoom = 100, zoomMin = 0, zoomMax = 0;
  uint8_t shapeType = 1;  // only image nibs (1) have pixels to store
  int32_t width = 0, height = 0;
  std::vector<uint8_t> pixels;  // 8-bit, width x height
};

// The current screen tone or pattern.
struct SToneImage {
  int32_t serial = 0;
  uint8_t objType = 1;  // 0 pattern, 1 screen tone
  uint8_t flags = 0;    // 1 inverted, 2 screen tone
  float d = 0;          // the tone's value (screen tones)
  uint16_t zoom = 100;
  SEvPoint ofs{};
  uint8_t record[72] = {};  // the pattern record of the tone set file
  std::u16string name;
  std::vector<uint8_t> pixels;  // a pattern's 8-bit pixels; empty for a screen tone
};

// The record of a tone or pattern (SEvToneImage) and its pixels LH5-packed and padded to
// even length, as the tone image and layer pattern status records store them; false when
// the pixels cannot be packed.
bool makeToneRecord(const SToneImage& t, std::vector<uint8_t>& rec, std::vector<uint8_t>& packed);

// The identity records a stream holds for a tone or nib whose image it already stored.
void makeToneID(SEvToneID& id, const SToneImage& t);
void makePenShapeID(SEvPen5ShapeID& id, const SNibImage& nib);

// One character of a text as its packet stores it (group 0, codes 47 and 96):
// the text objects hand their font and glyph data over as they hold them.
struct SEvTextChar {
  char16_t ch = 0;
  std::string faceName;  // 8-bit; only the first 124 characters are kept
  uint16_t charSet = 0, size = 0;
  uint8_t textMetric[60] = {};    // the font's text metrics
  uint8_t glyphMetrics[20] = {};  // the character's glyph metrics
  int32_t kerning = 0, leading = 0;
  uint8_t fontStyle = 0;  // 1 italic, 2 bold, 4 underline, 8 strike-out
  bool border = false, outline = false, antiAlias = false;
  uint32_t color = 0;
  std::vector<SEvTextOutLineData> segments;
};

// The text of a text layer: its characters, alignment and direction, and
// whether it goes to the layer mask.
struct SEvTextList {
  uint8_t align = 0;
  bool vert = false, mask = false;
  std::vector<SEvTextChar> chars;
};

struct SEvTextLayer {
  uint16_t index = 0;
  SEvTextList text;
};

// What the recorder reads, at the moment of writing, from the document, the one
// pen state and the tool window. The document implements it; tests give doubles.
class IEventSource {
 public:
  virtual ~IEventSource() = default;
  // Document.
  virtual SEvPaperStat paperStatus() const = 0;  // layer-bind and shape-renderer versions
  virtual uint32_t canvasColor() const = 0;
  virtual bool canvasHidden() const = 0;
  virtual bool backgroundPatternShown() const = 0;
  virtual bool selectionEnabled() const = 0;
  virtual SEvGradPos gradientPoints() const = 0;
  virtual SEvTrgtObjEx target() const = 0;
  virtual ePaintLevel paintLevel() const = 0;
  virtual TBrushParam brush6() const = 0;
  virtual int32_t jitterSeed() const = 0;
  // Pen state.
  virtual uint32_t penColor() const = 0;
  virtual uint32_t penBackColor() const = 0;
  virtual SEvMaskColor maskColors() const = 0;
  virtual uint8_t drawMode() const = 0;
  virtual float penOpaque() const = 0;
  virtual SEvPenSize penSize() const = 0;
  virtual SEvPenEffect penEffect() const = 0;
  virtual uint16_t penFlags() const = 0;  // 1 size, 2 opacity, 4 edge by pressure
  virtual bool penUsesTone() const = 0;
  virtual bool penUsesGradient() const = 0;
  virtual uint16_t drawnLayer() const = 0;
  virtual bool drawsShape() const = 0;
  // Older generations (read with the paint level switched to theirs) and the gradient.
  virtual SPenGenStatus pen4Status() const = 0;
  virtual SPenGenStatus pen5Status() const = 0;
  virtual SGradientState currentGradient() const = 0;
  // The time stamp of a recording's begin (UTC).
  virtual SEvInfoSysTime systemTime() const = 0;
  // The selected nib and the current tone; false when there is none.
  virtual bool selectedNib(SNibImage&) const { return false; }
  virtual bool currentTone(SToneImage&) const { return false; }
  virtual bool layerAttributesEx(uint16_t, SEvLayerAttrEx&) const { return false; }
  // The document's text layers, in layer order.
  virtual std::vector<SEvTextLayer> textLayers() const { return {}; }
  // Whether the document's history holds steps to redo (the recorder's undone events
  // stand beside them).
  virtual bool historyCanRedo() const { return true; }
};

class CEventRecorder : public CEventMngr {
 public:
  CEventRecorder(void* ownerPaper, uint32_t mlen = kDocExpectedMax, uint32_t usz = kDocSegmentSize)
      : CEventMngr(ownerPaper, mlen, usz) {}

  bool startRecording(IEventSource* src, int32_t bk, int32_t fr) override;
  bool isRecording() const { return isActive() && canRecord(); }

  // History.
  bool changeBufSize(int32_t bk, int32_t fr);
  uint32_t getDataSegCount() const;
  bEvEnbF disableEnbStat();
  int32_t getUndoCnt() const;
  int32_t getRedoCnt() const;
  bool undoEvent();
  bool redoEvent();
  // Makes ahead whatever redoEvent would allocate, so that a redo of the document done
  // after it cannot be left without its event for want of memory; throws std::bad_alloc.
  void prepareRedo();
  bool clearUndo();
  bool clearRedo();
  int64_t saveData(TStream& fio, uint32_t ofs, uint32_t len) const;
  int64_t saveDataAll(TStream& fio) const { return saveData(fio, 0, topEventPos); }

  // Status levels: 0 unchanged, 1 written, 2 failed.
  int writeControlStatus();
  int writeBasicStatus();
  int writePenStatus();
  int writePen4Status();
  int writePen5Status();
  int writeBrush6Status();
  int writeAllStatus();
  bool writeInfoSysTime();
  bool writeInfoAll() { return writeInfoSysTime(); }
  bool writeGradGroup(bool forced);
  // Images stored once per serial number, later uses as identity records.
  int writeToneStatus();
  int writeNibStatus(uint8_t idCode, uint8_t imageCode, int requiredMember);

  // Recording operations.
  // One packet written after the status its level names (null: none); refused, with
  // nothing written, when its length breaks the catalogue. The command units
  // (document/units) write their packets here.
  bool pushPacket(int (CEventRecorder::*level)(), uint8_t group, uint8_t code, const void* rec, uint32_t len,
                  const void* var = nullptr, uint32_t vlen = 0) {
    return pushWithStatus(level, group, code, rec, len, var, vlen);
  }
  // A packet and, ending the event after it, a status record it sets (stored whole, its
  // member on); all or nothing, and refused, with nothing written, when the packet's
  // length breaks the catalogue.
  bool pushPacketWithStatus(uint8_t group, uint8_t code, const void* rec, uint32_t len, const void* var,
                            uint32_t vlen, uint8_t statusCode, std::span<const uint8_t> status,
                            std::span<const uint8_t> statusVar);
  // A status record of the open event, which a later packet ends: its member is on after
  // it, and with keep its fixed record is the value later writes of the code compare with.
  bool writeStatusRecord(uint8_t code, const void* rec, uint32_t len, const void* var = nullptr,
                         uint32_t vlen = 0, bool keep = false);
  // A packet that ends in rows rows of rowBytes bytes each, read from row(i) as they are
  // written, so that a large picture is not copied whole a second time: the fixed record,
  // lead, then the rows. It ends the event after the status its level names (null: none),
  // and is refused, with nothing written, when its length breaks the catalogue.
  using TPacketRow = std::function<const void*(uint32_t)>;
  bool pushRowsPacket(int (CEventRecorder::*level)(), uint8_t group, uint8_t code, const void* rec,
                      uint32_t len, std::span<const uint8_t> lead, uint32_t rows, uint32_t rowBytes,
                      const TPacketRow& row);
  // The same as a status record of the open event, which a later packet ends.
  bool writeRowsPacket(uint8_t group, uint8_t code, const void* rec, uint32_t len,
                       std::span<const uint8_t> lead, uint32_t rows, uint32_t rowBytes,
                       const TPacketRow& row);
  bool pushEventBegin();
  bool pushEventFin();

  bool pushEventStrokeBegin(float x, float y, float p);
  bool pushEventStrokeAdd(float x, float y, float p);
  bool pushEventStrokeEnd();
  // Takes back a stroke begun at stream position from: its closed event, or the packets
  // of it written so far when its end never was.
  void dropStroke(uint32_t from, bool ended);

 protected:
  bool documentCanRedo() const override;

 private:
  // Drops the packets written since the last event, before an undo or redo moves on.
  void endOpenPackets();
  bool pushWithStatus(int (CEventRecorder::*level)(), uint8_t group, uint8_t code, const void* rec,
                      uint32_t len, const void* var = nullptr, uint32_t vlen = 0);
  bool addPoint(float x, float y, float p);
  bool writeRows(uint8_t group, uint8_t code, const void* rec, uint32_t len, std::span<const uint8_t> lead,
                 uint32_t rows, uint32_t rowBytes, const TPacketRow& row, bool endsEvent);

  // The pen attributes (0, 16) and the brush colour (0, 176) both give a replay's pen its
  // colour, the later one winning: a record the cache would skip is written again when
  // the other was written after it with another colour.
  int writePenColourStatus(uint8_t code, const void* value, uint32_t len, TStatusCompare cmp, uint32_t rgb);
  uint64_t penColourWrites = 0, penAttrWrittenAt = 0, brushColourWrittenAt = 0;

  SGradientState curGradGroup;
};

}  // namespace zv
