// Event storage: an event stream kept in equal memory segments that never move,
// the start of every recorded event in a ring (undo, redo, removal of the end
// event), and a cache of the last value written for each status kind.
#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "events/evnt.h"
#include "pixels/dynArray.h"

namespace zv {

class IEventSource;  // what the recorder reads from the document, pen and tool window
class TStroke;

struct CMemSeg {
  std::unique_ptr<uint8_t[]> buffer;
  uint32_t length = 0;
};

enum eEvStat : uint8_t { esNothing, esRecording, esPlaying, esEnd };

// How a status value is compared with its cache.
enum class TStatusCompare : uint8_t { Bytes, Float32, Flag32 };

class CEventMngr {
 public:
  static constexpr uint32_t kDocSegmentSize = 0x10000;
  static constexpr uint32_t kDocExpectedMax = 0x100000;
  // The most event data one store holds (recording or loaded), so that a small hostile
  // file cannot make the loader take gigabytes. A setting the program feeds from its
  // profile; the default is far beyond days of painting.
  static constexpr uint64_t kDefaultDataCeiling = uint64_t(256) << 20;
  static uint64_t dataCeiling();
  static void setDataCeiling(uint64_t bytes);

  CEventMngr(void* ownerPaper, uint32_t mlen, uint32_t usz);
  virtual ~CEventMngr();
  CEventMngr(const CEventMngr&) = delete;
  CEventMngr& operator=(const CEventMngr&) = delete;

  // State.
  bool start(IEventSource* src, int32_t bk, int32_t fr);
  bool restart();
  virtual bool startRecording(IEventSource* src, int32_t bk, int32_t fr);
  bool stopRecording();
  void continueRecording() { curStatus = esRecording; }
  bool isInitOK() const { return evTopTable != nullptr && unitLen != 0; }
  bool isActive() const;
  bool canRecord() const { return curStatus == esRecording; }
  bool isStroking() const { return evEnbStat.has(enbStroking); }
  bool clearData();
  bool removeEventFin();
  bool setEventProtect(bool sw, bool& query);
  void CopyData(CEventMngr& src);

  // Bytes.
  uint32_t writeDataEx(uint32_t dst, const void* src, int64_t len);
  uint32_t writeDataEx(const void* src, int64_t len) { return writeDataEx(curLength, src, len); }
  uint32_t readData(uint32_t pos, void* dst, uint32_t n) const;
  uint32_t readUnit(uint32_t pos, void* dst, uint32_t n) const;
  uint32_t writeUnit(uint32_t pos, const void* src, uint32_t n);

  // Packets.
  bool writePacket(SEventHdr head, const void* fixed, uint32_t flen, const void* var, uint32_t vlen);
  bool writeEvent(uint8_t group, uint8_t code, const void* fixed, uint32_t flen, const void* var = nullptr,
                  uint32_t vlen = 0);
  bool writeAuxPacket(uint8_t group, uint8_t code, const void* fixed, uint32_t flen,
                      const void* var = nullptr, uint32_t vlen = 0);
  bool endEvent(const void* trailing = nullptr, uint32_t len = 0);
  bool closeEvent();
  // 0 nothing to write, 1 written, 2 failed.
  int writeStatus(uint8_t code, const void* value, uint32_t len, TStatusCompare cmp = TStatusCompare::Bytes);
  // Length after the head of the packet whose fixed record starts at pos; -1 when unknown or cut short.
  int64_t getPacketLength(SEventHdr head, uint32_t pos) const;
  bool getLastEventHead(SEventHdr& head) const;
  // Takes back the newest event. When it was written over undone events (after an
  // undo) and the document's history still holds their steps to redo, those events come
  // back with it, so that a refused command leaves the redo as it found it.
  bool removeLastEvent();
  // Takes back the packets written from pos on into the event not closed yet (a stroke
  // whose end could not be written); their status values count as unwritten again, and
  // the undone events' bytes they wrote over come back.
  bool dropOpenPackets(uint32_t pos);
  bool invalidateStatus(uint32_t pos, uint32_t len);
  // A redone event's bytes are in the stream again, and with them the tones and nibs
  // whose images they store: later uses name those by serial instead of storing them twice.
  bool restoreStoredImages(uint32_t pos, uint32_t len);
  // Makes ahead what restoreStoredImages(pos, len) adds to the maps of stored images (the
  // bytes must be readable now), so that it then needs no memory; throws std::bad_alloc.
  bool prepareStoredImages(uint32_t pos, uint32_t len);

  // Properties.
  eEvStat Status() const { return curStatus; }
  bool isProtected() const { return fileProtected; }
  uint8_t getFileVersion() const { return fileVersion; }
  void setFileVersion(uint8_t v) { fileVersion = v; }
  uint16_t FileFlags() const { return fileExtFlags; }
  void setFileFlags(uint16_t f) { fileExtFlags = f; }
  uint32_t EventCount() const { return eventCnt; }
  uint32_t StrokeCount() const { return strokeTotalCnt; }
  uint32_t DataLength() const { return topEventPos; }
  uint32_t CurLength() const { return curLength; }
  uint32_t LimitLength() const { return limitLen; }
  uint32_t getUnitLength() const { return unitLen; }
  size_t segmentCount() const { return segs.size(); }
  size_t segmentCapacity() const { return segs.capacity(); }
  const CMemSeg* segment(size_t i) const { return i < segs.size() ? segs[i].get() : nullptr; }
  const bEvEnbF& enableSet() const { return evEnbStat; }
  const CRingBufDWORD* ring() const { return evTopTable.get(); }
  bool toneStored(int32_t serial) const { return mapToneObj.count(serial) != 0; }
  bool nibStored(int32_t serial) const { return mapPenShapeObj.count(serial) != 0; }

  // Loading a recording into a store that is then played (the player refines these).
  virtual void setupPlayPos(uint32_t bytes, uint32_t events);
  // The pen state a playing store draws with; none for a recorder.
  virtual TStroke* playbackPen() const { return nullptr; }
  // The document's older-generation stroke manager in force, which a store takes over
  // whenever the document switches levels (opaque here; none while none is built).
  void updateStrokeMngr(void* mngr) { ownerStrokeMngr = mngr; }

  // Test hook: the segment allocation fails from the n-th further segment on (-1: never).
  void failSegmentsAfter(int n) { m_failAfter = n; }

 protected:
  bool addSegment();
  // Walks the packets in [pos, pos + len): undone, their status members go off and the
  // images they store are forgotten; redone, the images are known again.
  // Redone, the images go into stored (the maps of the store when null).
  struct SStoredImages {
    std::map<int32_t, uint32_t> tones, nibs;
  };
  bool walkStatus(uint32_t pos, uint32_t len, bool redone, SStoredImages* stored = nullptr);
  // Frees the segments from index keep on (a player cut short keeps what it played).
  void dropSegmentsFrom(size_t keep);
  const std::vector<uint8_t>& statusCache(uint8_t code) const { return m_cache[code]; }
  // Fills a status cache and its member without writing (the stream already holds the value).
  void writeStatusCacheOnly(uint8_t code, const void* value, uint32_t len);
  // Ends the packets written from pos on (pos at or past the last event's end): the
  // undone events' bytes they wrote over come back.
  void cutBackTo(uint32_t pos);
  // Whether the document still holds steps to redo beside the undone events; a take-back
  // gives back the undone events its event wrote over only then (no source: it does).
  virtual bool documentCanRedo() const;
  // The events written over undone ones stand: what they wrote over is let go.
  void forgetCut();

  void* ownerPaper = nullptr;
  void* ownerStrokeMngr = nullptr;
  IEventSource* m_src = nullptr;
  std::map<int32_t, uint32_t> mapToneObj;
  std::map<int32_t, uint32_t> mapPenShapeObj;
  // What prepareStoredImages made for the bytes at [m_preparedPos, + m_preparedLen).
  SStoredImages m_prepared;
  uint32_t m_preparedPos = 0, m_preparedLen = 0;
  bool m_hasPrepared = false;
  eEvStat curStatus = esNothing;
  bool fileLoaded = false;
  bool fileProtected = false;
  uint8_t fileVersion = kEventDataVersion;
  uint16_t fileExtFlags = 0;
  uint32_t unitLen = 0;
  std::unique_ptr<CRingBufDWORD> evTopTable;
  uint32_t limitLen = 0;
  uint32_t curLength = 0;
  // The end of the furthest byte ever written (an undone event's bytes stay for redo);
  // past it the segments hold nothing yet.
  uint64_t m_written = 0;
  uint32_t topEventPos = 0;
  uint32_t eventCnt = 0;
  bEvEnbF evEnbStat;
  // The last value written of each status kind, by its group-0 code.
  std::array<std::vector<uint8_t>, 256> m_cache;
  SEvInfoSysTime infoSysTime{};
  uint32_t strokeTotalCnt = 0;
  uint32_t strokePacketCnt = 0;
  SEvStrokeTarget strokeTarget{};
  uint32_t strokeCnt = 0;
  std::array<SEvStrokePoint, kPointsPerPacket> strokeList{};
  // The player's position fields that loading and clearing touch.
  uint32_t playTopPos = 0;
  uint32_t playEventTop = 0;
  uint32_t playEventCnt = 0;

 private:
  // Writing after an undo goes over the undone events' bytes, and closing its event
  // steps the ring past their entries. What it wrote over is kept until the event
  // stands (the next event begins, or an undo, redo or clear), so that taking the event
  // back, or dropping packets of one not closed, leaves the redo as it was.
  struct SCutRedo {
    bool armed = false;
    uint32_t start = 0;   // where writing over began: the end of the events kept then
    uint32_t events = 0;  // the event count then
    uint32_t end = 0;     // the end of the undone events' bytes
    CRingBuf::SPlace ring;
    std::vector<uint32_t> ahead;  // the ring's top entry and the entries ahead of it
    std::vector<uint8_t> bytes;   // what stood in [start, start + bytes.size())
  };
  // Keeps the undone bytes that writing n bytes at p is about to go over; throws
  // std::bad_alloc when there is no memory to keep them, nothing written.
  void keepCutBytes(uint32_t p, uint32_t n);
  // Writes back the kept bytes from pos on.
  void putBackCutBytes(uint32_t pos);
  // Raw copies within the segments, whatever curLength says.
  void copyOut(uint64_t pos, uint8_t* dst, uint64_t n) const;
  void copyIn(uint64_t pos, const uint8_t* src, uint64_t n);

  // Tells that a packet could not be written; memory may be short then, so the text made
  // with the recorder stands in, and nothing thrown leaves here.
  void tellRecordingFailed() const noexcept;

  std::vector<std::unique_ptr<CMemSeg>> segs;
  int m_failAfter = -1;
  SCutRedo m_cut;
  std::string m_recordingFailedText;
};

}  // namespace zv
