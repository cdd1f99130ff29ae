/*
 * Keeps a stream of event packets in equal memory segments; a packet is two head bytes (group,
 * code), a fixed record and optional further bytes. Writing goes on at curLength, and closeEvent
 * puts the event's start in the ring and moves topEventPos up to curLength, so the bytes between
 * the two belong to an event still open. start or restart must come first, since they size the
 * ring and add the first segment. Taking events back lowers the two positions after the packets
 * were walked, because reads stop at curLength. Bytes of undone events stay above curLength, and
 * m_cut holds a copy of those a new event writes over.
 */
#include "events/evntMngr.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <new>

#include "platform/ByteOrder.h"
#include "platform/DebugOut.h"
#include "platform/Notice.h"
#include "platform/Texts.h"

namespace zv {

namespace {

constexpr const char* kRecordingFailed = "Something went wrong while recording events\rThe events after this are not recorded...";

}  // namespace

// A unit size of zero still builds the object, but isInitOK then stays false and start, restart
// and clearData refuse. The ring made here gets its size later, from start or restart.
CEventMngr::CEventMngr(void* owner, uint32_t mlen, uint32_t usz)
    : ownerPaper(owner), unitLen(usz), m_recordingFailedText(shownText(kRecordingFailed)) {
  // The list reserves room for the expected maximum, at least ten segments;
  // it limits nothing, the stream grows as long as memory lasts.
  uint64_t cap = usz ? (uint64_t(usz) + mlen - 1) / usz : 0;
  // Rounded up to whole segments: 0x100000 expected bytes in units of 0x10000 give 16. The upper
  // bound of 65536 entries keeps a tiny unit size from reserving a huge list.
  segs.reserve(static_cast<size_t>(std::max<uint64_t>(10, std::min<uint64_t>(cap, 1u << 16))));
  evTopTable = std::make_unique<CRingBufDWORD>();
}

CEventMngr::~CEventMngr() = default;

bool CEventMngr::isActive() const {
  return isInitOK() && evTopTable->isValid() && limitLen > 0 && !segs.empty();
}

// Emptying evEnbStat is what makes the status values count as unwritten; the bytes left in m_cache
// are not compared while their member is off. The status falls back to esNothing, so a caller that
// wants to record sets it afterwards.
bool CEventMngr::clearData() {
  if (!isInitOK() || !evTopTable->isValid()) return false;
  segs.clear();
  limitLen = curLength = topEventPos = eventCnt = 0;
  m_written = 0;
  playTopPos = playEventTop = playEventCnt = 0;
  evEnbStat.clear();
  curStatus = esNothing;
  forgetCut();
  return true;
}

namespace {
// One ceiling for the stores of the whole process. Relaxed order is enough because the number
// stands alone and no other data is published with it.
std::atomic<uint64_t> g_dataCeiling{CEventMngr::kDefaultDataCeiling};
}  // namespace

uint64_t CEventMngr::dataCeiling() {
  return g_dataCeiling.load(std::memory_order_relaxed);
}
void CEventMngr::setDataCeiling(uint64_t bytes) {
  g_dataCeiling.store(bytes, std::memory_order_relaxed);
}

// Adds one segment or changes nothing: limitLen and the test counter move only after the list has
// taken the segment, and a segment the list could not take is freed by its unique_ptr.
bool CEventMngr::addSegment() {
  // Positions in the stream are 32-bit, so the total is computed in 64 bits and refused before it
  // could wrap.
  if (unitLen == 0 || uint64_t(limitLen) + unitLen > 0xFFFFFFFFull) return false;
  if (uint64_t(limitLen) + unitLen > dataCeiling()) return false;
  // The counter drops with each segment added: set to 2, two more segments succeed and the third
  // is refused. A negative value never reaches zero.
  if (m_failAfter == 0) return false;
  try {
    auto seg = std::make_unique<CMemSeg>();
    seg->buffer.reset(new uint8_t[unitLen]);
    seg->length = unitLen;
    segs.push_back(std::move(seg));
  } catch (const std::bad_alloc&) {
    return false;
  }
  if (m_failAfter > 0) --m_failAfter;
  limitLen += unitLen;
  return true;
}

// Keeps segments 0 to keep - 1 and lowers m_written with them, so that it never points past the
// memory still held. curLength and topEventPos are not touched here.
void CEventMngr::dropSegmentsFrom(size_t keep) {
  if (keep >= segs.size()) return;
  segs.resize(keep);
  limitLen = uint32_t(uint64_t(unitLen) * segs.size());
  m_written = std::min<uint64_t>(m_written, limitLen);
}

// clearData refuses a ring that is not valid, hence the first alloc; the second gives the ring the
// requested size also when it was already valid from an earlier recording.
bool CEventMngr::start(IEventSource* src, int32_t bk, int32_t fr) {
  if (!isInitOK()) return false;
  if (!evTopTable->isValid() && !evTopTable->alloc(std::max(bk, 1), std::max(fr, 0))) return false;
  clearData();
  if (!evTopTable->alloc(std::max(bk, 1), std::max(fr, 0))) return false;
  m_src = src;
  return addSegment();
}

// Unlike start, this keeps the source and the size of a valid ring, and falls back to 8 and 8
// entries when there is none.
bool CEventMngr::restart() {
  if (!isInitOK()) return false;
  if (!evTopTable->isValid() && !evTopTable->alloc(8, 8)) return false;
  clearData();
  evTopTable->restart();
  return addSegment();
}

bool CEventMngr::startRecording(IEventSource* src, int32_t bk, int32_t fr) {
  if (!start(src, bk, fr)) return false;
  // Set after start, because clearData inside it puts the status back to esNothing.
  curStatus = esRecording;
  return true;
}

// The recorded segments are freed here, so whatever is to be kept of the stream must be saved or
// copied before.
bool CEventMngr::stopRecording() {
  const bool ok = clearData();
  curStatus = esNothing;
  return ok;
}

// ---- bytes ----

uint32_t CEventMngr::writeUnit(uint32_t p, const void* src, uint32_t n) {
  // At most one unit is taken, so a write touches two segments at the most and one new segment
  // gives enough room. The return value is the number of bytes stored; moving curLength is left to
  // the caller.
  if (n == 0 || n > unitLen) return 0;
  // Must come before the copy below, which would destroy the undone bytes. If it throws, the
  // stream is still untouched.
  keepCutBytes(p, n);
  if (uint64_t(p) + n > curLength) {
    // The comparison is strict, so a write that would fill the last segment exactly already adds
    // the next one: with limitLen 65536, 6 bytes at 65530 do so.
    if (!(uint64_t(curLength) + n < limitLen) && !addSegment()) return 0;
  }
  const auto* s = static_cast<const uint8_t*>(src);
  uint32_t done = 0;
  uint64_t pos = p;
  // Splits at the segment border: with units of 65536, 10 bytes at 65530 go as 6 into the first
  // segment and 4 into the second.
  while (done < n) {
    const uint64_t si = pos / unitLen, off = pos % unitLen;
    if (si >= segs.size() || !segs[si]->buffer || off >= segs[si]->length) break;
    const uint32_t k = static_cast<uint32_t>(std::min<uint64_t>(n - done, segs[si]->length - off));
    std::memcpy(segs[si]->buffer.get() + off, s + done, k);
    done += k;
    pos += k;
  }
  // Only ever raised here, so after an undo it still marks the end of the undone bytes beyond
  // curLength.
  m_written = std::max(m_written, pos);
  return done;
}

// Cuts the data into pieces of at most one unit. A result below len means failure, and the pieces
// already stored stay; callers compare the count and cut back themselves.
uint32_t CEventMngr::writeDataEx(uint32_t dst, const void* src, int64_t len) {
  if (len <= 0 || !src) return 0;
  const auto* s = static_cast<const uint8_t*>(src);
  uint64_t total = 0;
  while (total < uint64_t(len)) {
    if (uint64_t(dst) + 1 > 0xFFFFFFFFull) break;
    const uint32_t piece = static_cast<uint32_t>(std::min<uint64_t>(uint64_t(len) - total, unitLen));
    const uint32_t w = writeUnit(dst, s + total, piece);
    dst += w;
    total += w;
    // Raised after each piece, because writeUnit measures the free room from curLength. Writing
    // over earlier bytes leaves it alone.
    if (dst > curLength) curLength = dst;
    if (w < piece) break;
  }
  return static_cast<uint32_t>(total);
}

// Refuses the whole read when its end lies past curLength. Undone events can therefore not be read
// until a redo raises curLength over them.
uint32_t CEventMngr::readUnit(uint32_t p, void* dst, uint32_t n) const {
  if (n == 0 || uint64_t(p) + n > curLength || unitLen == 0) return 0;
  auto* d = static_cast<uint8_t*>(dst);
  uint32_t done = 0;
  uint64_t pos = p;
  while (done < n) {
    const uint64_t si = pos / unitLen, off = pos % unitLen;
    if (si >= segs.size() || !segs[si]->buffer || off >= segs[si]->length) break;
    const uint32_t k = static_cast<uint32_t>(std::min<uint64_t>(n - done, segs[si]->length - off));
    std::memcpy(d + done, segs[si]->buffer.get() + off, k);
    done += k;
    pos += k;
  }
  return done;
}

// Reads piece by piece, and a piece reaching past curLength gives nothing: with units of 65536 and
// curLength 70000, asking for 80000 bytes from 0 returns 65536, not 70000.
uint32_t CEventMngr::readData(uint32_t pos, void* dst, uint32_t n) const {
  auto* d = static_cast<uint8_t*>(dst);
  uint32_t total = 0;
  while (total < n && unitLen) {
    const uint32_t piece = std::min(n - total, unitLen);
    const uint32_t r = readUnit(pos + total, d + total, piece);
    total += r;
    if (r < piece) break;
  }
  return total;
}

// ---- packets ----

bool CEventMngr::writePacket(SEventHdr head, const void* fixed, uint32_t flen, const void* var,
                             uint32_t vlen) {
  // Outside recording a packet counts as written, so commands go on without their callers treating
  // it as a failure.
  if (!canRecord()) return true;
  // The fixed record goes through a single writeUnit call, which takes no more than one unit; the
  // variable part has no such limit.
  if (flen > unitLen) return false;
  const uint32_t saved = curLength;
  bool ok = false;
  try {
    // The head, the record and the variable part each move curLength on success, so the next part
    // lands right behind. A thrown failure is told to the user, a plain refusal only comes back as
    // false.
    const uint8_t h[2] = {head.group, head.code};
    ok = writeUnit(curLength, h, 2) == 2;
    if (ok) curLength += 2;
    if (ok && flen) {
      ok = writeUnit(curLength, fixed, flen) == flen;
      if (ok) curLength += flen;
    }
    if (ok && var && vlen) ok = writeDataEx(var, vlen) == vlen;
  } catch (...) {
    tellRecordingFailed();
    ok = false;
  }
  if (!ok) cutBackTo(saved);  // a failed packet leaves no trace
  return ok;
}

// The first try makes the text anew, the second uses the one made in the constructor. Both are
// guarded because an exception leaving a noexcept function ends the program.
void CEventMngr::tellRecordingFailed() const noexcept {
  try {
    notice().showWarning(shownText(kRecordingFailed));
  } catch (...) {
    try {
      notice().showWarning(m_recordingFailedText);
    } catch (...) {
    }
  }
}

// The ring stores where an event starts, topEventPos where it ends. Two events of 10 and 20 bytes
// leave the entries 0 and 10 and topEventPos 30. When the ring refuses, the packets stay open and
// the count is unchanged.
bool CEventMngr::closeEvent() {
  if (!evTopTable->isValid()) return false;
  bool ok;
  if (eventCnt == 0) {
    ok = evTopTable->setValue(topEventPos);
    // The entries ahead belonged to events taken back; a new event ends them.
    evTopTable->clearForeCnt();
  } else {
    ok = evTopTable->addValue(topEventPos);
  }
  if (!ok) return false;
  ++eventCnt;
  topEventPos = curLength;
  return true;
}

bool CEventMngr::writeEvent(uint8_t group, uint8_t code, const void* fixed, uint32_t flen, const void* var,
                            uint32_t vlen) {
  // Tested here too, since writePacket reports success when nothing is recorded and closeEvent
  // would then enter an empty event in the ring.
  if (!canRecord()) return true;
  return writePacket({group, code}, fixed, flen, var, vlen) && closeEvent();
}

// Leaves the event open: the packet belongs to whichever event closeEvent ends next, and one undo
// takes them back together.
bool CEventMngr::writeAuxPacket(uint8_t group, uint8_t code, const void* fixed, uint32_t flen,
                                const void* var, uint32_t vlen) {
  return writePacket({group, code}, fixed, flen, var, vlen);
}

// The trailing bytes go in raw, without a head, so they must belong to the packet written just
// before.
bool CEventMngr::endEvent(const void* trailing, uint32_t len) {
  if (trailing && len) {
    const uint32_t saved = curLength;
    if (writeDataEx(trailing, len) != len) {
      cutBackTo(saved);
      return false;
    }
  }
  return closeEvent();
}

int CEventMngr::writeStatus(uint8_t code, const void* value, uint32_t len, TStatusCompare cmp) {
  const int member = statusMemberOfCode(code);
  std::vector<uint8_t>& cache = m_cache[code];
  // A value can only be a repeat while its member is on and the length agrees. Codes without a
  // member are written every time.
  bool same = member >= 0 && evEnbStat.has(static_cast<unsigned>(member)) && cache.size() == len;
  if (same) {
    if (cmp == TStatusCompare::Bytes || len != 4) {
      same = std::memcmp(cache.data(), value, len) == 0;
    } else if (cmp == TStatusCompare::Float32) {
      float a, b;
      std::memcpy(&a, cache.data(), 4);
      std::memcpy(&b, value, 4);
      // Compared as numbers, not bytes: 0.0 and -0.0 count as the same value, while a NaN equals
      // nothing and is written again.
      same = a == b;
    } else {
      uint32_t a, b;
      std::memcpy(&a, cache.data(), 4);
      std::memcpy(&b, value, 4);
      // Only zero or not zero matters, so 1 and 2 are the same flag.
      same = (a != 0) == (b != 0);
    }
  }
  if (same) return 0;
  const auto* v = static_cast<const uint8_t*>(value);
  cache.assign(v, v + len);
  if (member >= 0) evEnbStat.add(static_cast<unsigned>(member));
  if (!canRecord()) return 1;
  if (writePacket({kGroupStatus, code}, value, len, nullptr, 0)) return 1;
  // The stream does not hold the value the cache now does: the next write must not be
  // taken for a repeat of it.
  if (member >= 0) evEnbStat.remove(static_cast<unsigned>(member));
  return 2;
}

// Used when another packet already carries the value, as a stored tone or nib image carries its
// identity; the next writeStatus with equal bytes then writes nothing.
void CEventMngr::writeStatusCacheOnly(uint8_t code, const void* value, uint32_t len) {
  const auto* v = static_cast<const uint8_t*>(value);
  m_cache[code].assign(v, v + len);
  const int member = statusMemberOfCode(code);
  if (member >= 0) evEnbStat.add(static_cast<unsigned>(member));
}

int64_t CEventMngr::getPacketLength(SEventHdr head, uint32_t pos) const {
  SPacketRule rule;
  if (!getPacketRule(head.group, head.code, rule)) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "CEventMngr.getPacketLength: event packet [%x, %x]", head.group,
                  head.code);
    debugOutput(buf);
    return -1;
  }
  // The rule says how many bytes of the record are needed to work out the length, so only those
  // are read, not the whole packet.
  const uint32_t need = rule.fieldBytes();
  uint8_t fields[256] = {};  // the farthest field is a character packet's outline length (SEvTextCharHead)
  if (need > sizeof fields || (need && readData(pos, fields, need) != need)) return -1;
  return packetLengthFromFields(head.group, head.code, fields, need);
}

bool CEventMngr::invalidateStatus(uint32_t pos, uint32_t len) { return walkStatus(pos, len, false); }

bool CEventMngr::prepareStoredImages(uint32_t pos, uint32_t len) {
  // Cleared first and set last: if the walk throws, no half-made result can pass for a prepared
  // one.
  m_hasPrepared = false;
  m_prepared = SStoredImages{};
  const bool ok = walkStatus(pos, len, true, &m_prepared);
  m_preparedPos = pos;
  m_preparedLen = len;
  m_hasPrepared = true;
  return ok;
}

namespace {

// Moves every entry of from into to, the later value winning; the nodes move, so that
// nothing is allocated.
void adoptEntries(std::map<int32_t, uint32_t>& from, std::map<int32_t, uint32_t>& to) {
  // merge moves the entries whose key is new and leaves the others behind. From {5:300, 7:320}
  // into {5:100}, 7 moves over, then the loop sets 5 to 300.
  to.merge(from);
  for (const auto& [key, value] : from) to.find(key)->second = value;
  from.clear();
}

}  // namespace

bool CEventMngr::restoreStoredImages(uint32_t pos, uint32_t len) {
  bool ok = true;
  // What was prepared counts only for exactly the same range; for another one the walk is done
  // now, and may then need memory.
  if (!m_hasPrepared || m_preparedPos != pos || m_preparedLen != len) ok = prepareStoredImages(pos, len);
  adoptEntries(m_prepared.tones, mapToneObj);
  adoptEntries(m_prepared.nibs, mapPenShapeObj);
  m_hasPrepared = false;
  return ok;
}

// Steps from head to head by the packet lengths. It needs the bytes readable, so callers run it
// before lowering curLength. On an unknown packet it stops with false, and what it changed up to
// there stays.
bool CEventMngr::walkStatus(uint32_t pos, uint32_t len, bool redone, SStoredImages* stored) {
  std::map<int32_t, uint32_t>& tones = stored ? stored->tones : mapToneObj;
  std::map<int32_t, uint32_t>& nibs = stored ? stored->nibs : mapPenShapeObj;
  const uint64_t end = uint64_t(pos) + len;
  uint64_t p = pos;
  while (p < end) {
    uint8_t h[2];
    if (readData(static_cast<uint32_t>(p), h, 2) != 2) return false;
    // The position of the head, not of the record; the recorder enters the same position when it
    // first stores an image.
    const uint32_t at = static_cast<uint32_t>(p);
    p += 2;
    if (h[0] == kGroupStatus) {
      const int member = statusMemberOfCode(h[1]);
      if (member == kUnknownStatus) return false;
      // Members stay off on redo: the caches may no longer hold the values these bytes
      // wrote, and a status written again costs only its bytes.
      if (member >= 0 && !redone) evEnbStat.remove(static_cast<unsigned>(member));
      uint8_t rec[4];
      // The first four bytes of these records, little-endian, are the serial the map is keyed by.
      if (h[1] == 36 && readData(static_cast<uint32_t>(p), rec, 4) == 4) {
        if (redone)
          tones[int32_t(getLE32(rec))] = at;
        else
          mapToneObj.erase(int32_t(getLE32(rec)));
      }
      if ((h[1] == 44 || h[1] == 74 || h[1] == 179) && readData(static_cast<uint32_t>(p), rec, 4) == 4) {
        if (redone)
          nibs[int32_t(getLE32(rec))] = at;
        else
          mapPenShapeObj.erase(int32_t(getLE32(rec)));
      }
    }
    const int64_t n = getPacketLength({h[0], h[1]}, static_cast<uint32_t>(p));
    if (n < 0) return false;
    p += uint64_t(n);
  }
  return true;
}

// An event may open with status and info packets, so the first packet of another group is taken as
// its head. False when the event holds none.
bool CEventMngr::getLastEventHead(SEventHdr& head) const {
  if (eventCnt == 0 || !evTopTable->isValid() || evTopTable->getBackCnt() == 0) return false;
  uint64_t p = evTopTable->getTopValue();
  while (p < topEventPos) {
    uint8_t h[2];
    if (readData(static_cast<uint32_t>(p), h, 2) != 2) return false;
    if (h[0] != kGroupStatus && h[0] != kGroupInfo) {
      head = {h[0], h[1]};
      return true;
    }
    const int64_t n = getPacketLength({h[0], h[1]}, static_cast<uint32_t>(p + 2));
    if (n < 0) return false;
    p += 2 + uint64_t(n);
  }
  return false;
}

// Takes the event out of the ring entirely, whereas an undo leaves its entries ahead for a redo.
bool CEventMngr::removeLastEvent() {
  if (eventCnt == 0 || !evTopTable->isValid() || evTopTable->getBackCnt() == 0) return false;
  const uint32_t s = evTopTable->getTopValue();
  if (s > topEventPos) return false;
  // Done while the event's packets still stand: the next call may put older bytes over them, and
  // past the lowered curLength they could not be read.
  invalidateStatus(s, curLength - s);
  putBackCutBytes(s);
  topEventPos = curLength = s;
  evTopTable->delValue();
  --eventCnt;
  if (m_cut.armed && s == m_cut.start && eventCnt == m_cut.events) {
    // Back where writing over the undone events began: their entries come back with
    // their bytes while the document still holds their steps; else they stay cut.
    if (documentCanRedo()) evTopTable->putBack(m_cut.ring, m_cut.ahead.data());
    forgetCut();
  }
  return true;
}

bool CEventMngr::dropOpenPackets(uint32_t pos) {
  // Below topEventPos lie closed events, whose entries in the ring would be left pointing at cut
  // bytes.
  if (pos < topEventPos || pos > curLength) return false;
  invalidateStatus(pos, curLength - pos);
  cutBackTo(pos);
  return true;
}

void CEventMngr::cutBackTo(uint32_t pos) {
  putBackCutBytes(pos);
  curLength = pos;
}

bool CEventMngr::documentCanRedo() const { return true; }

void CEventMngr::keepCutBytes(uint32_t p, uint32_t n) {
  // Writes below topEventPos, such as the flag change in setEventProtect, go over closed events
  // and not over undone ones.
  if (curStatus != esRecording || p < topEventPos) return;
  if (m_cut.armed && (m_cut.start != topEventPos || m_cut.events != eventCnt)) {
    // A new event begins after the one written over the undone events: that one stands.
    forgetCut();
  }
  if (!m_cut.armed) {
    const int32_t fore = evTopTable->getForeCnt();
    uint32_t end = 0;
    // Undone events lie ahead when the ring holds the end of the newest of them.
    if (fore < 2 || !evTopTable->getValue(fore, end)) return;
    // Nothing past m_written has ever been stored, so there is nothing to keep there.
    end = uint32_t(std::min<uint64_t>(end, m_written));
    if (end <= topEventPos) return;
    // Running out here refuses the write as running out anywhere in it does (the packet's
    // writer says so); nothing is cut yet.
    m_cut.ahead.resize(size_t(fore) + 1);
    evTopTable->copyAhead(m_cut.ahead.data());
    m_cut.ring = evTopTable->place();
    m_cut.start = topEventPos;
    m_cut.events = eventCnt;
    m_cut.end = end;
    m_cut.armed = true;
  }
  // The kept bytes are one run from m_cut.start, extended as writing advances. With start 100 and
  // end 250, 2 bytes at 100 keep up to 102, the next 58 up to 160, and a write reaching 300 keeps
  // no further than 250.
  const uint64_t kept = uint64_t(m_cut.start) + m_cut.bytes.size();
  const uint64_t to = std::min<uint64_t>(uint64_t(p) + n, m_cut.end);
  if (to <= kept) return;
  m_cut.bytes.resize(size_t(to - m_cut.start));
  copyOut(kept, m_cut.bytes.data() + (kept - m_cut.start), to - kept);
}

void CEventMngr::putBackCutBytes(uint32_t pos) {
  if (!m_cut.armed) return;
  const uint64_t kept = uint64_t(m_cut.start) + m_cut.bytes.size();
  // Only the part from pos on goes back, as the packets before it remain. With 100 to 160 kept and
  // pos 102, 58 bytes are copied and 2 stay kept.
  const uint64_t from = std::max(pos, m_cut.start);
  if (from >= kept) return;
  copyIn(from, m_cut.bytes.data() + (from - m_cut.start), kept - from);
  m_cut.bytes.resize(size_t(from - m_cut.start));
}

void CEventMngr::forgetCut() {
  m_cut.armed = false;
  // Swapping with an empty vector frees the memory, which clear would hold on to.
  std::vector<uint32_t>().swap(m_cut.ahead);
  std::vector<uint8_t>().swap(m_cut.bytes);
}

// Needed beside readUnit because the undone bytes lie past curLength, where that one refuses to
// read.
void CEventMngr::copyOut(uint64_t pos, uint8_t* dst, uint64_t n) const {
  while (n > 0 && unitLen) {
    const uint64_t si = pos / unitLen, off = pos % unitLen;
    if (si >= segs.size() || !segs[si]->buffer || off >= segs[si]->length) return;
    const uint64_t k = std::min<uint64_t>(n, segs[si]->length - off);
    std::memcpy(dst, segs[si]->buffer.get() + off, size_t(k));
    dst += k;
    pos += k;
    n -= k;
  }
}

void CEventMngr::copyIn(uint64_t pos, const uint8_t* src, uint64_t n) {
  while (n > 0 && unitLen) {
    const uint64_t si = pos / unitLen, off = pos % unitLen;
    if (si >= segs.size() || !segs[si]->buffer || off >= segs[si]->length) return;
    const uint64_t k = std::min<uint64_t>(n, segs[si]->length - off);
    std::memcpy(segs[si]->buffer.get() + off, src, size_t(k));
    src += k;
    pos += k;
    n -= k;
  }
}

// Reopens a finished recording: only when the newest event really is the end event is it taken
// back and recording resumed.
bool CEventMngr::removeEventFin() {
  if (curStatus != esEnd) return false;
  SEventHdr h;
  if (!getLastEventHead(h) || h.group != kGroupDocument || h.code != kCodeEnd) return false;
  if (!removeLastEvent()) return false;
  curStatus = esRecording;
  return true;
}

bool CEventMngr::setEventProtect(bool sw, bool& query) {
  // query works both ways: true on entry asks only, and on return it tells whether a packet with
  // the top flag bit was found. False on entry changes the bit throughout the stream as sw says.
  const bool queryMode = query;
  query = false;
  if (curLength == 0) return false;
  uint64_t p = 0;
  uint8_t lastG = 0, lastC = 0;
  while (p < curLength) {
    uint8_t h[2];
    if (readData(static_cast<uint32_t>(p), h, 2) != 2) return false;
    const uint64_t at = p;
    p += 2;
    if (h[0] == kGroupStatus && h[1] == 12) {
      uint8_t w[2];
      if (readData(static_cast<uint32_t>(p), w, 2) != 2) return false;
      uint16_t flags = uint16_t(w[0] | w[1] << 8);
      if (queryMode) {
        if (flags & 0x8000) query = true;
      } else {
        // Only bit 15 changes: 0x0003 becomes 0x8003 when switched on and 0x0003 again when
        // switched off.
        flags = sw ? uint16_t(flags | 0x8000) : uint16_t(flags & 0x7FFF);
        w[0] = uint8_t(flags);
        w[1] = uint8_t(flags >> 8);
        // Written in place with the same length, so no position in the stream or the ring moves.
        if (writeUnit(static_cast<uint32_t>(p), w, 2) != 2) return false;
      }
      p += 2;
    } else {
      const int64_t n = getPacketLength({h[0], h[1]}, static_cast<uint32_t>(p));
      if (n < 0) {
        char buf[160];
        std::snprintf(buf, sizeof buf, "unknown packet at 0x%x(0x%x,0x%x)\rlast code at 0x%x(0x%x,0x%x)",
                      unsigned(p), h[0], h[1], unsigned(at), lastG, lastC);
        notice().showWarning(buf);
        return false;
      }
      p += uint64_t(n);
    }
    lastG = h[0];
    lastC = h[1];
  }
  return true;
}

// Segments, maps and caches are copied, the ring is moved. The recording status, the source and
// the play positions of this store are not taken over.
void CEventMngr::CopyData(CEventMngr& src) {
  forgetCut();
  segs.clear();
  limitLen = 0;
  // Only the bytes written so far are copied: past them a segment holds nothing yet,
  // and touching it would only make its pages.
  uint64_t left = src.m_written;
  m_written = src.m_written;
  for (const auto& s : src.segs) {
    auto seg = std::make_unique<CMemSeg>();
    seg->buffer.reset(new uint8_t[s->length]);
    // With 70000 bytes written and segments of 65536, the first copies 65536 bytes and the second
    // 4464.
    const uint64_t used = std::min<uint64_t>(left, s->length);
    std::memcpy(seg->buffer.get(), s->buffer.get(), size_t(used));
    left -= used;
    seg->length = s->length;
    segs.push_back(std::move(seg));
  }
  mapToneObj = src.mapToneObj;
  mapPenShapeObj = src.mapPenShapeObj;
  fileLoaded = src.fileLoaded;
  fileProtected = src.fileProtected;
  fileVersion = src.fileVersion;
  fileExtFlags = src.fileExtFlags;
  unitLen = src.unitLen;
  // The source is left without a ring; its only user frees it right after.
  evTopTable = std::move(src.evTopTable);
  src.evTopTable = std::make_unique<CRingBufDWORD>();
  limitLen = src.limitLen;
  curLength = src.curLength;
  topEventPos = src.topEventPos;
  eventCnt = src.eventCnt;
  evEnbStat = src.evEnbStat;
  m_cache = src.m_cache;
  infoSysTime = src.infoSysTime;
  strokeTotalCnt = src.strokeTotalCnt;
  strokePacketCnt = src.strokePacketCnt;
  strokeTarget = src.strokeTarget;
  strokeCnt = src.strokeCnt;
  strokeList = src.strokeList;
}

void CEventMngr::setupPlayPos(uint32_t bytes, uint32_t events) {
  // A count beyond the loaded data is cut to curLength, so playing does not run past the bytes
  // present.
  topEventPos = std::min(bytes, curLength);
  playTopPos = 0;
  playEventTop = 0;
  playEventCnt = events;
  eventCnt = events;
  fileLoaded = true;
}

}  // namespace zv
