/*
 * Loads, saves and decodes an old recording held as one block of instruction words and operands. A
 * load checks the instructions up to the end word before it takes the block over; a save walks
 * them again and adds lock words if asked. Both step by wpeOperandBytes, so a wrong length there
 * shifts everything behind it. The Pop methods share the block's reading position and expect the
 * instruction word to be read already; operands must be taken in stored order.
 */
#include "events/wpePacket.h"

#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/SafeFile.h"

namespace zv {

// ---- the byte block ------------------------------------------------------------------------

void TMyMemory::AllocateBuffer(int64_t n) {
  // Room is counted from the written end, not the reading position. Growth may move the bytes, so
  // pointers into the block do not outlive it.
  if (int64_t(m_buffer.size()) < m_writed + n) m_buffer.resize(m_buffer.size() + size_t(std::max<int64_t>(n, m_inc)));
}

void TMyMemory::Seek(int32_t n) {
  if (n > 0) AllocateBuffer(n);
  m_position += n;
}

// Leaves the reading position alone. p must not point into this block, which growth can move.
void TMyMemory::append(const void* p, int64_t n) {
  AllocateBuffer(n);
  std::memcpy(m_buffer.data() + m_writed, p, size_t(n));
  m_writed += n;
}

void TMyMemory::WriteWORD(uint16_t v) {
  const uint8_t b[2] = {uint8_t(v), uint8_t(v >> 8)};
  append(b, 2);
}

// Past the written end it gives 0 and still advances.
uint8_t TMyMemory::ReadBYTE() {
  const uint8_t v = m_position < m_writed ? m_buffer[size_t(m_position)] : 0;
  ++m_position;
  return v;
}

// A word half inside the written bytes reads as 0: 5 written, position 4.
uint16_t TMyMemory::PeekWORD(int64_t index) const {
  const int64_t at = m_position + index;
  if (at < 0 || at + 2 > m_writed) return 0;
  return uint16_t(m_buffer[size_t(at)] | (m_buffer[size_t(at) + 1] << 8));
}

uint16_t TMyMemory::ReadWORD() {
  const uint16_t v = PeekWORD(0);
  m_position += 2;
  return v;
}

// Reads into a separate vector, so a failed read keeps the old content and position.
bool TMyMemory::LoadFromFile(const std::string& filename) {
  std::ifstream f(filename, std::ios::binary);
  if (!f) return false;
  std::vector<uint8_t> all((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  if (f.bad()) return false;
  m_buffer = std::move(all);
  m_position = 0;
  m_writed = int64_t(m_buffer.size());
  return true;
}

float TMyMemory::Progress() const {
  if (m_buffer.empty() || m_writed == 0) return 100.0f;
  return float(m_position) / float(m_writed) * 100.0f;
}

// ---- the packet -----------------------------------------------------------------------------

void TEventPacket::EventReset() {
  m_event.First();
  m_ifStroking = false;
}

bool TEventPacket::LoadFromFile(const std::string& filename, TEventChecker& check, bool& protect) {
  protect = false;
  TMyMemory tmp(65536);
  if (!tmp.LoadFromFile(filename)) return false;
  tmp.First();
  return LoadFromMemory(tmp, check, protect);
}

// A failure before the end word leaves m_event as it was, but m_eventNum and check have changed by
// then.
bool TEventPacket::LoadFromMemory(TMyMemory& memory, TEventChecker& check, bool& protect) {
  protect = false;
  m_eventNum = 0;
  check = {};
  std::array<bool, 16> lock{};
  bool lockSeen = false, first = true;
  for (;;) {
    // Taken back below for strokes, layer state changes and undo disposal; lock words stay
    // counted.
    ++check.m_criticalEvent;
    if (memory.ReadRemain() < 2) return false;
    const uint16_t code = memory.ReadWORD();
    if (isWpeLockWord(code)) {
      lock[code - kWpeLockFirst] = true;
      lockSeen = true;
      continue;
    }
    const int64_t avail = memory.ReadRemain();
    const int64_t n = wpeOperandBytes(code, memory.BeginBuffer() + memory.position(), avail);
    // Negative means an unknown word or a count out of reach; above avail, the operands are cut
    // off.
    if (n < 0 || n > avail) return false;
    if (first && code != kWpeEditNew && code != kWpeEditNew2) return false;
    if (code == kWpeEditNew || code == kWpeEditResolution || code == kWpeEditNew2 || code == kWpeEditResize) {
      check.m_maxX = std::max<int32_t>(check.m_maxX, memory.PeekWORD(0));
      check.m_maxY = std::max<int32_t>(check.m_maxY, memory.PeekWORD(2));
    }
    memory.Seek(int32_t(n));
    if (code <= kWpeStrokeLast || (code >= kWpeLayerActivate && code <= kWpeLayerVisibleFlip) ||
        code == kWpeEditUndoDispose || code == kWpeEditUndoDisposeIndex)
      --check.m_criticalEvent;
    first = false;
    ++m_eventNum;
    if (code == kWpeEnd) break;
  }
  m_event.Clear();
  // Lock words are copied too, which is how SaveToFile recognises a locked recording.
  m_event.WriteFromBuffer(memory.BeginBuffer(), memory.writed());
  m_event.First();
  m_ifStroking = false;
  // Once one lock word is seen, all sixteen must be, in whatever order, or the load fails.
  if (!lockSeen) return true;
  protect = std::all_of(lock.begin(), lock.end(), [](bool b) { return b; });
  return protect;
}

// SaveToFile refuses content without this word and drops what follows it.
void TEventPacket::PushEventFin() {
  m_event.WriteWORD(kWpeEnd);
  ++m_eventNum;
}

bool TEventPacket::SaveToFile(const std::string& filename, bool ifLock, uint32_t seed) {
  // The instructions are counted from the content itself: a count left over from an
  // earlier state would place the lock words where a load does not find all sixteen.
  const uint8_t* base = m_event.BeginBuffer();
  const int64_t len = m_event.writed();
  std::vector<std::pair<int64_t, int64_t>> inst;  // start and length of each instruction
  bool ended = false;
  for (int64_t at = 0; at + 2 <= len;) {
    const uint16_t code = uint16_t(base[at] | (base[at + 1] << 8));
    // A recording that holds lock words is not saved again: dropping them would write an
    // unlocked copy of a locked recording.
    if (isWpeLockWord(code)) return false;
    const int64_t n = wpeOperandBytes(code, base + at + 2, len - at - 2);
    if (n < 0 || at + 2 + n > len) return false;
    inst.push_back({at, 2 + n});
    at += 2 + n;
    if (code == kWpeEnd) {
      ended = true;
      break;
    }
  }
  if (!ended) return false;
  const int64_t count = int64_t(inst.size());
  std::array<uint16_t, 16> order{};
  int64_t interval = 0;
  if (ifLock) {
    if (count < 48) return false;
    // With 48 instructions the interval is 2, and lock words go before the 2nd, 4th and so on to
    // the 32nd. 16 * (count / 18) stays below count, so all sixteen fit, and an interval of at
    // least 2 keeps the first instruction in front.
    interval = count / 18;
    for (int32_t k = 0; k < 16; ++k) order[size_t(k)] = uint16_t(kWpeLockFirst + k);
    uint32_t s = seed ? seed : uint32_t(std::chrono::steady_clock::now().time_since_epoch().count());
    auto random16 = [&s] {
      s = s * 134775813u + 1u;
      return int32_t((uint64_t(s) * 16u) >> 32);
    };
    // Swaps only reorder, so each lock word still occurs once, as a load needs. The same nonzero
    // seed repeats the order.
    for (int32_t k = 0; k < 65536; ++k) {
      const int32_t a = random16(), b = random16();
      std::swap(order[size_t(a)], order[size_t(b)]);
    }
  }
  std::vector<uint8_t> out;
  out.reserve(size_t(len) + 32);
  int64_t countdown = interval, written = 0;
  for (const auto& [at, n] : inst) {
    if (ifLock && --countdown == 0 && written < 16) {
      out.push_back(uint8_t(order[size_t(written)]));
      out.push_back(uint8_t(order[size_t(written)] >> 8));
      countdown = interval;
      ++written;
    }
    out.insert(out.end(), base + at, base + at + n);
  }
  return SaveBytesSafely(filename, out.data(), out.size()) == ST_OK;
}

// ---- decoders -------------------------------------------------------------------------------

void TEventPacket::popPenBlock(TStroke& s) {
  s.SetDrawLayer(m_event.ReadBYTE());
  const uint8_t r = m_event.ReadBYTE(), g = m_event.ReadBYTE(), b = m_event.ReadBYTE();
  s.SetDrawColor(uint32_t(r) << 16 | uint32_t(g) << 8 | b);
  const uint8_t flags = m_event.ReadBYTE();
  s.SetPenIfSize(flags & 1);
  s.SetPenIfTrans(flags & 2);
  s.SetPenIfEdge(flags & 4);
  // These six words count in steps of 1/256: 384 gives 1.5.
  s.SetPenMin(float(m_event.ReadWORD()) / 256.0f);
  s.SetPenWidth(float(m_event.ReadWORD()) / 256.0f);
  s.SetPenGamma(float(m_event.ReadWORD()) / 256.0f);
  s.SetPenEffect(float(m_event.ReadWORD()) / 256.0f);
  s.SetPenEnv(float(m_event.ReadWORD()) / 256.0f);
  s.SetPenSpeed(float(m_event.ReadWORD()) / 256.0f);
}

void TEventPacket::PopEventStrokeBegin(TStroke& s, float& x, float& y, float& p) {
  m_ifStroking = true;
  popPenBlock(s);
  x = float(m_event.ReadSmall());
  y = float(m_event.ReadSmall());
  p = float(m_event.ReadSmall()) / 1024.0f;
  // Counts the points after the first: with 3, the third PopEventStroke returns true.
  m_strokeCount = m_event.ReadWORD();
  // A stroke of a single point has no further point to end it.
  if (m_strokeCount == 0) m_ifStroking = false;
}

// Call it only while m_ifStroking is set, or it takes six bytes of the next instruction.
bool TEventPacket::PopEventStroke(float& x, float& y, float& p) {
  x = float(m_event.ReadSmall());
  y = float(m_event.ReadSmall());
  p = float(m_event.ReadSmall()) / 1024.0f;
  if (--m_strokeCount <= 0) {
    m_ifStroking = false;
    return true;
  }
  return false;
}

// Pen block 17, mode 2 and end points 8 make the table's 27 bytes. A mode outside 0 to 4 leaves
// the stroke's mode unchanged.
void TEventPacket::PopEventLayerLine(TStroke& s, int32_t& x1, int32_t& y1, int32_t& x2, int32_t& y2) {
  popPenBlock(s);
  const int16_t mode = m_event.ReadSmall();
  if (mode >= 0 && mode <= 4) s.SetDrawMode(TDrawMode(mode));
  x1 = m_event.ReadSmall();
  y1 = m_event.ReadSmall();
  x2 = m_event.ReadSmall();
  y2 = m_event.ReadSmall();
}

// A byte above 3 leaves lm as the caller set it.
void TEventPacket::PopEventLayerAdd(TLayerMode& lm) {
  const uint8_t v = m_event.ReadBYTE();
  if (v <= 3) lm = TLayerMode(v);  // 0 multiply, 1 add, 2 subtract, 3 normal
}

void TEventPacket::PopEventLayerVisible(uint8_t& layer, bool& visible) {
  layer = m_event.ReadBYTE();
  visible = m_event.ReadBYTE() == 1;
}

void TEventPacket::PopEventLayerMode(uint8_t& layer, TLayerMode& lm) {
  layer = m_event.ReadBYTE();
  lm = TLayerMode(m_event.ReadBYTE());
}

void TEventPacket::PopEventLayerMove(uint8_t& layer, int32_t& x, int32_t& y) {
  layer = m_event.ReadBYTE();
  x = m_event.ReadSmall();
  y = m_event.ReadSmall();
}

void TEventPacket::PopEventLayerRect(uint8_t& layer, int32_t& x, int32_t& y, int32_t& w, int32_t& h) {
  layer = m_event.ReadBYTE();
  x = m_event.ReadSmall();
  y = m_event.ReadSmall();
  w = m_event.ReadSmall();
  h = m_event.ReadSmall();
}

void TEventPacket::PopColor(uint8_t& r, uint8_t& g, uint8_t& b) {
  r = m_event.ReadBYTE();
  g = m_event.ReadBYTE();
  b = m_event.ReadBYTE();
}

// The layer, and a fill's colour, must be read first, as they stand before the count. A word count
// limits the allocation to 65535 points.
void TEventPacket::PopPoints(int32_t& num, std::vector<SWpePoint>& pts) {
  num = m_event.ReadWORD();
  pts.resize(size_t(num));
  for (auto& p : pts) {
    p.x = m_event.ReadSmall();
    p.y = m_event.ReadSmall();
  }
}

// Takes four bytes; kWpeEditResize has a fifth, left for the caller to read.
void TEventPacket::PopEventEditSize(uint16_t& x, uint16_t& y) {
  x = m_event.ReadWORD();
  y = m_event.ReadWORD();
}

}  // namespace zv
