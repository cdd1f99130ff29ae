// The oldest recordings (.wpe): a flat stream of 16-bit instruction codes, each with
// fixed or counted operands, closed by 0xFFFF. The packet holds a whole file in memory,
// checks it once when it is loaded, hands its instructions out one at a time through
// its decoders, and writes it back, optionally with the sixteen lock words of a
// locked recording.
#pragma once
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "brush/Stroke.h"
#include "events/packetCodes.h"
#include "events/wpeInstructions.h"
#include "pixels/pixel.h"

namespace zv {

// A growable byte block with a read position and a written length.
class TMyMemory {
 public:
  explicit TMyMemory(int32_t inc = 65536) : m_inc(inc > 0 ? inc : 65536) {}
  void AllocateBuffer(int64_t n);
  void Seek(int32_t n);
  void WritedSeek(int32_t n) { m_writed = std::max<int64_t>(0, m_writed + n); }
  void SetPosition(int64_t pos) { m_position = pos; }
  void SetWrited(int64_t pos) { m_writed = std::clamp<int64_t>(pos, 0, int64_t(m_buffer.size())); }
  void First() { m_position = 0; }
  void Clear() { m_position = m_writed = 0; }
  void WriteBYTE(uint8_t v) { append(&v, 1); }
  void WriteWORD(uint16_t v);
  void WriteFromBuffer(const void* p, int64_t n) { append(p, n); }
  uint8_t ReadBYTE();
  uint16_t ReadWORD();
  int16_t ReadSmall() { return int16_t(ReadWORD()); }
  uint16_t PeekWORD(int64_t index) const;  // the word at position + index, not moving
  bool LoadFromFile(const std::string& filename);
  float Progress() const;
  int64_t ReadRemain() const { return m_writed - m_position; }
  int64_t position() const { return m_position; }
  int64_t writed() const { return m_writed; }
  const uint8_t* BeginBuffer() const { return m_buffer.data(); }

 private:
  void append(const void* p, int64_t n);
  std::vector<uint8_t> m_buffer;
  int64_t m_position = 0, m_writed = 0;
  int32_t m_inc;
};

struct TEventChecker {
  int32_t m_maxX = 0, m_maxY = 0;
  int32_t m_criticalEvent = 0;
};

inline bool isWpeLockWord(uint16_t code) {
  return code >= kWpeLockFirst && code <= kWpeLockFileLast;
}

struct SWpePoint {
  int32_t x, y;
};

class TEventPacket {
 public:
  TEventPacket() : m_event(256000) {}

  void EventReset();
  // False when the file cannot be read or fails its check; protect tells a locked one.
  bool LoadFromFile(const std::string& filename, TEventChecker& check, bool& protect);
  bool LoadFromMemory(TMyMemory& memory, TEventChecker& check, bool& protect);
  // Writes the recording up to its end instruction, with the lock words when ifLock.
  // The shuffle of the lock words draws from seed (the clock when 0).
  bool SaveToFile(const std::string& filename, bool ifLock, uint32_t seed = 0);
  void AddModeProcedure() { m_event.WritedSeek(-2); }
  void PushEventFin();
  float Progress() const { return m_event.Progress(); }
  uint16_t PopInstruction() { return m_event.ReadWORD(); }

  // ---- decoders: operands in the table's order, no checks (the load checked) ----
  void PopEventStrokeBegin(TStroke& s, float& x, float& y, float& p);
  bool PopEventStroke(float& x, float& y, float& p);
  void PopEventLayerLine(TStroke& s, int32_t& x1, int32_t& y1, int32_t& x2, int32_t& y2);
  void PopEventLayerAdd(TLayerMode& lm);
  uint8_t PopByte() { return m_event.ReadBYTE(); }
  void PopEventLayerVisible(uint8_t& layer, bool& visible);
  void PopEventLayerMode(uint8_t& layer, TLayerMode& lm);
  void PopEventLayerMove(uint8_t& layer, int32_t& x, int32_t& y);
  void PopEventLayerRect(uint8_t& layer, int32_t& x, int32_t& y, int32_t& w, int32_t& h);
  void PopColor(uint8_t& r, uint8_t& g, uint8_t& b);
  void PopPoints(int32_t& num, std::vector<SWpePoint>& pts);
  void PopEventEditSize(uint16_t& x, uint16_t& y);

  bool isStroking() const { return m_ifStroking; }
  int32_t eventNum() const { return m_eventNum; }
  TMyMemory& memory() { return m_event; }
  const TMyMemory& memory() const { return m_event; }

 private:
  void popPenBlock(TStroke& s);
  TMyMemory m_event;
  bool m_ifStroking = false;
  int32_t m_strokeCount = 0;
  int32_t m_eventNum = 0;
};

}  // namespace zv
