/*
 * Turns paint operations into packets of an event stream and moves back and forth through the
 * recorded events. An operation first reads the current settings from m_src and writes them as
 * group-0 status packets, then writes its own packet, so a reader meets the settings before the
 * operation that uses them. The status writers return 0 for nothing written, 1 for written and 2
 * for failure, while the push methods reduce this to a bool. Strokes keep state between calls:
 * begin, add and end must come in that order and share strokeList and its counters. Tone and nib
 * images are stored whole at first use and later by identity, with mapToneObj and mapPenShapeObj
 * remembering which are already in the stream.
 */
#include "events/evntRecorder.h"

#include <cstring>

#include "events/evntCodes.h"
#include "pixels/lh5.h"
#include "pixels/vclUtil.h"

namespace zv {

namespace {

// Combines status results: a failure stops, a write is remembered.
struct StatusRun {
  // 0 nothing written so far, 1 at least one write, 2 failed.
  int result = 0;
  bool step(int r) {
    // A 1 never replaces a 2, so results 0, 1, 0 end as 1 and a failure stays a failure.
    if (r == 2) result = 2;
    else if (r == 1 && result == 0) result = 1;
    // False tells the caller to return at once; packets written before the failing one stay in the
    // stream.
    return r != 2;
  }
};

// Copies bytes instead of assigning through a pointer because many fields are unaligned, such as a
// 32-bit width at offset 2. The type of v sets how many bytes are written, so the casts at the
// calls fix the field widths. There is no bounds check: the buffer must already reach off + sizeof
// v.
template <typename T>
void put(std::vector<uint8_t>& b, size_t off, T v) {
  std::memcpy(b.data() + off, &v, sizeof v);
}

}  // namespace

// The remembered gradient belongs to the previous recording and is dropped before anything is
// written. The version record then opens the new stream.
bool CEventRecorder::startRecording(IEventSource* src, int32_t bk, int32_t fr) {
  if (!CEventMngr::startRecording(src, bk, fr)) return false;
  curGradGroup = SGradientState{};
  return writeControlStatus() != 2;
}

// ---- history ----

bool CEventRecorder::changeBufSize(int32_t bk, int32_t fr) { return evTopTable->realloc(bk, fr); }

// Rounds up to whole units: with units of 4096 bytes, position 4096 gives 1 and 4097 gives 2. The
// sum is taken in 64 bits so that a position near the 32-bit limit does not wrap.
uint32_t CEventRecorder::getDataSegCount() const {
  return unitLen ? static_cast<uint32_t>((uint64_t(topEventPos) + unitLen - 1) / unitLen) : 0;
}

// Returns the set as it was before the removal, so a caller can put it back afterwards.
bEvEnbF CEventRecorder::disableEnbStat() {
  bEvEnbF s = evEnbStat;
  evEnbStat.remove(enbTrgtObj);
  return s;
}

int32_t CEventRecorder::getUndoCnt() const { return evTopTable->getBackCnt(); }

// The entries ahead hold one position more than there are events to redo, since the end of the
// newest event is stored too. One undo from the end leaves two entries ahead, its start and its
// end, which makes one redo.
int32_t CEventRecorder::getRedoCnt() const {
  const int32_t f = evTopTable->getForeCnt();
  return f >= 2 ? f - 1 : 0;
}

// Steps back by moving the end of the stream to the start of the newest event. The positions ahead
// are kept in the table, which is what lets redoEvent move the end forward again.
bool CEventRecorder::undoEvent() {
  if (eventCnt == 0 || evTopTable->getBackCnt() == 0) return false;
  if (evTopTable->getForeCnt() == 0) {
    // The end of the newest event becomes the entry ahead, so redo can find it.
    if (!evTopTable->addValue(topEventPos) || !evTopTable->last()) return false;
  }
  // The top entry is now the start of the event being undone.
  const uint32_t s = evTopTable->getTopValue();
  // The order test keeps the unsigned length from wrapping. Status records inside the dropped
  // range must stop counting as written, otherwise a later operation could leave out a setting
  // that the shortened stream no longer holds.
  if (s > topEventPos || !invalidateStatus(s, topEventPos - s)) return false;
  evTopTable->last();
  topEventPos = curLength = s;
  --eventCnt;
  return true;
}

// Needs two entries ahead, the start of the event and its end. After the step, the entry one
// further on is that end.
bool CEventRecorder::redoEvent() {
  if (evTopTable->getForeCnt() <= 1) return false;
  if (!evTopTable->next()) return false;
  uint32_t end = 0;
  // An end beyond limitLen cannot be valid stream data and is refused before the positions change.
  if (!evTopTable->getValue(1, end) || end > limitLen) return false;
  topEventPos = curLength = end;
  ++eventCnt;
  return true;
}

bool CEventRecorder::clearRedo() { return evTopTable->clearForeCnt() > 0; }
bool CEventRecorder::clearUndo() { return evTopTable->clearForeCnt() > 0; }

// Copies the range through a buffer of one unit: 10000 bytes with 4096-byte units go as 4096, 4096
// and 1808. The return value is the number of bytes written, so anything below len means that a
// read or a write fell short.
int64_t CEventRecorder::saveData(TStream& fio, uint32_t ofs, uint32_t len) const {
  std::vector<uint8_t> piece(unitLen);
  int64_t total = 0;
  while (total < len) {
    const uint32_t want = static_cast<uint32_t>(std::min<int64_t>(len - total, unitLen));
    const uint32_t got = readData(static_cast<uint32_t>(ofs + total), piece.data(), want);
    // Bytes from a short read are still written before the loop ends.
    const int64_t w = got ? fio.Write(piece.data(), got) : 0;
    if (w > 0) total += w;
    if (got < want || w < int64_t(got)) break;
  }
  return total;
}

// ---- status ----

int CEventRecorder::writeControlStatus() {
  SEvAppStat a{kAppVerMajor, kAppVerMinor, 0, 0, 0};
  return writeStatus(0, &a, sizeof a);
}

// Writes the document-wide settings in a fixed order that ends with the target, the flags and
// whatever the flags call for.
int CEventRecorder::writeBasicStatus() {
  if (!m_src) return 2;
  StatusRun run;
  if (!run.step(writeControlStatus())) return 2;
  // The paper status follows its value: a change of the layer-bind or renderer
  // version is recorded whenever it happens, so playback switches with it. A
  // new recording whose versions are still all zero writes nothing.
  const SEvPaperStat ps = m_src->paperStatus();
  static const SEvPaperStat zero{};
  const auto& cache = statusCache(1);
  // With no record cached yet the versions are compared with zero, otherwise with the last record.
  // A version that goes from 1 back to 0 is therefore written, although an initial 0 is not.
  const bool differs = cache.size() != sizeof ps ? std::memcmp(&ps, &zero, sizeof ps) != 0
                                                 : std::memcmp(cache.data(), &ps, sizeof ps) != 0;
  if (differs || (!evEnbStat.has(enbPaperStat) && std::memcmp(&ps, &zero, sizeof ps) != 0)) {
    // Removing the member makes the record count as not yet written, as is done for the target
    // below.
    evEnbStat.remove(enbPaperStat);
    if (!run.step(writeStatus(1, &ps, sizeof ps))) return 2;
  }
  const uint32_t cc = m_src->canvasColor();
  // The lowest byte is blue: 0x112233 gives b 0x33, g 0x22 and r 0x11. The top byte is dropped.
  SEvColor4 paper{uint8_t(cc), uint8_t(cc >> 8), uint8_t(cc >> 16), 0};
  if (!run.step(writeStatus(2, &paper, 4))) return 2;
  const uint32_t bc = m_src->penBackColor();
  SEvColor4 bg{uint8_t(bc), uint8_t(bc >> 8), uint8_t(bc >> 16),
               uint8_t((m_src->canvasHidden() ? 1 : 0) | (m_src->backgroundPatternShown() ? 2 : 0))};
  if (!run.step(writeStatus(3, &bg, 4))) return 2;
  const SEvMaskColor mc = m_src->maskColors();
  if (!run.step(writeStatus(6, &mc, sizeof mc))) return 2;
  const SEvGradPos gp = m_src->gradientPoints();
  if (!run.step(writeStatus(4, &gp, sizeof gp))) return 2;
  const SGradientState g = m_src->currentGradient();
  uint8_t gt[12];
  // The slot length is 0 here because this record carries no slot image; the image travels with
  // the record that writeGradGroup writes.
  makeGradTypeRecord(g.kind, g.map, g.rep, g.repCnt, 0, gt);
  if (!run.step(writeStatus(5, gt, 12))) return 2;
  // The target goes before every operation that writes the basic status.
  evEnbStat.remove(enbTrgtObj);
  const SEvTrgtObjEx t = m_src->target();
  if (!run.step(writeStatus(9, &t, sizeof t))) return 2;
  // Bit 0 is the selection, bit 1 the tone and bit 3 the gradient. The same bits decide just below
  // whether the tone and gradient data follow.
  SEvFlags fl{uint16_t((m_src->selectionEnabled() ? 1 : 0) | (m_src->penUsesTone() ? 2 : 0) |
                       (m_src->penUsesGradient() ? 8 : 0))};
  if (!run.step(writeStatus(12, &fl, sizeof fl))) return 2;
  if ((fl.flags & 2) && !run.step(writeToneStatus())) return 2;
  if ((fl.flags & 8) && !writeGradGroup(false)) return 2;
  return run.result;
}

// Settings used by strokes of level zV2, and also by fills and filters through writeAllStatus.
int CEventRecorder::writePenStatus() {
  if (!m_src) return 2;
  StatusRun run;
  SEvPenFlags pf{m_src->penFlags()};
  if (!run.step(writeStatus(13, &pf, sizeof pf))) return 2;
  const uint32_t c = m_src->penColor();
  SEvPenAttr pa{uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16), m_src->drawMode(), m_src->penOpaque()};
  if (!run.step(writeStatus(16, &pa, sizeof pa))) return 2;
  const SEvPenSize ps = m_src->penSize();
  if (!run.step(writeStatus(17, &ps, sizeof ps))) return 2;
  const SEvPenEffect pe = m_src->penEffect();
  if (!run.step(writeStatus(18, &pe, sizeof pe))) return 2;
  return run.result;
}

int CEventRecorder::writePen4Status() {
  if (!m_src) return 2;
  const SPenGenStatus s = m_src->pen4Status();
  StatusRun run;
  // The || chain fixes the packet order and stops at the first failure. Code 52 has to come before
  // the nib, because writeNibStatus refuses to write while enbPen4Param is not set.
  if (!run.step(writeStatus(48, &s.map, 8)) || !run.step(writeStatus(52, &s.param, 12)) ||
      !run.step(writeStatus(53, &s.attr, 12)) || !run.step(writeNibStatus(45, 44, enbPen4Param)) ||
      !run.step(writeStatus(56, &s.renderMode, 8)) ||
      !run.step(writeStatus(57, &s.renderParam, 16)) || !run.step(writeStatus(58, &s.renderOpt, 4)) ||
      !run.step(writeStatus(60, &s.stroke4, 16)))
    return 2;
  return run.result;
}

int CEventRecorder::writePen5Status() {
  if (!m_src) return 2;
  const SPenGenStatus s = m_src->pen5Status();
  StatusRun run;
  // Here code 66 sets the member that the nib call checks, so it must stay ahead of it.
  if (!run.step(writeStatus(64, &s.map, 8)) || !run.step(writeStatus(65, &s.color, 8)) ||
      !run.step(writeStatus(66, &s.param, 12)) || !run.step(writeStatus(67, &s.attr, 12)) ||
      !run.step(writeNibStatus(75, 74, enbPen5Param)) ||
      !run.step(writeStatus(68, &s.renderMode, 8)) || !run.step(writeStatus(69, &s.renderParam, 16)) ||
      !run.step(writeStatus(70, &s.renderOpt, 4)) || !run.step(writeStatus(71, &s.stroke5, 32)))
    return 2;
  return run.result;
}

// Writes the mode as a single byte, then each brush field as a packet of its own, and the nib
// last.
int CEventRecorder::writeBrush6Status() {
  if (!m_src) return 2;
  const TBrushParam b = m_src->brush6();
  StatusRun run;
  const uint8_t mode = b.mode;
  if (!run.step(writeStatus(144, &mode, 1))) return 2;
  auto field = [&](TBrushParamType t) {
    const SBrushFieldInfo& f = brushField(t);
    // The field table supplies both the status code and the kind. The value takes four bytes
    // whatever the kind, so the kind only selects how writeStatus compares it.
    const uint32_t v = brushFieldRecordValue(b, t);
    const TStatusCompare cmp = f.kind == TBrushFieldKind::Float  ? TStatusCompare::Float32
                               : f.kind == TBrushFieldKind::Flag ? TStatusCompare::Flag32
                                                                 : TStatusCompare::Bytes;
    return run.step(writeStatus(f.eventCode, &v, 4, cmp));
  };
  // The array order is the packet order in the stream; the jitter seed stands between the two
  // lists.
  static const TBrushParamType first[] = {
      bptDiameter, bptRoundness, bptAngle, bptHardness, bptMinimumDiameter, bptOpacity, bptSpace, bptSmooth,
      bptAntiAlias, bptMixColor, bptColorMixIntensity, bptColorMixInfuluence, bptWaterEdgeIntensity,
      bptEffectIntensity, bptDiameterChange, bptOpacityChange, bptAutoCalcSpace, bptAngleDirection,
      bptDrawPattern, bptPatternWidth, bptPatternScale};
  for (TBrushParamType t : first)
    if (!field(t)) return 2;
  const int32_t seed = m_src->jitterSeed();
  if (!run.step(writeStatus(178, &seed, 4))) return 2;
  static const TBrushParamType second[] = {bptDiameterJitter, bptOpacityJitter, bptRoundnessJitter, bptAngleJitter,
                                           bptSprayJitter,    bptHueJitter,     bptSaturationJitter, bptColor,
                                           bptBGColor};
  for (TBrushParamType t : second)
    if (!field(t)) return 2;
  // The -1 means that no parameter record has to precede this nib.
  if (!run.step(writeNibStatus(180, 179, -1))) return 2;
  return run.result;
}

// For operations that may depend on any of these tools, namely fills and filters. A stroke writes
// only the levels that its paint level needs.
int CEventRecorder::writeAllStatus() {
  StatusRun run;
  if (!run.step(writeBasicStatus()) || !run.step(writePenStatus()) || !run.step(writePen4Status()) ||
      !run.step(writeBrush6Status()))
    return 2;
  return run.result;
}

// The fixed record is just the byte count, and the time itself follows as the variable part.
bool CEventRecorder::writeInfoSysTime() {
  if (!m_src) return false;
  infoSysTime = m_src->systemTime();
  const uint32_t n = sizeof infoSysTime;
  return writeAuxPacket(kGroupInfo, 17, &n, 4, &infoSysTime, n);
}

bool CEventRecorder::writeGradGroup(bool forced) {
  if (!m_src) return false;
  (void)forced;
  SGradientState g = m_src->currentGradient();
  // True with nothing written: the stream already holds this very gradient and its member is still
  // set.
  if (evEnbStat.has(enbGradGroup) && g == curGradGroup) return true;
  // The slot length is a 16-bit field: a longer image cannot be recorded honestly.
  if (g.slotImage.size() > 0xFFFF) return false;
  uint8_t rec[12];
  makeGradTypeRecord(g.kind, g.map, g.rep, g.repCnt, static_cast<uint16_t>(g.slotImage.size()), rec);
  if (!writeAuxPacket(kGroupStatus, 40, rec, 12, g.slotImage.data(), static_cast<uint32_t>(g.slotImage.size())))
    return false;
  // Remembered only after the write succeeded, so a failed packet is tried again at the next call.
  curGradGroup = std::move(g);
  evEnbStat.add(enbGradGroup);
  return true;
}

namespace {

// LH5-compressed bytes padded to even length; false when the encoder fails.
bool packLh5(const std::vector<uint8_t>& raw, std::vector<uint8_t>& out, uint32_t& packedLen) {
  out.assign(0x10000, 0);  // grows when needed
  TLh5Encoder enc;
  // Empty input skips the encoder and gives a packed length of 0, which is not an error.
  const int64_t n = raw.empty() ? 0 : enc.encode(raw.data(), raw.size(), out);
  if (n < 0 || n > 0x7FFFFFF0) return false;
  // Taken before the padding, so that a reader knows where the compressed data really ends.
  packedLen = static_cast<uint32_t>(n);
  // Rounds up to even and cuts off the unused rest of the buffer: 5 bytes become 6, while 6 stay
  // 6.
  out.resize((size_t(n) + 1) & ~size_t(1), 0);
  return true;
}

}  // namespace

// Returns 0 when no tone is selected, which is not a failure. A tone whose serial is already in
// mapToneObj costs only the 20-byte identity of code 37; a new one is written in full under code
// 36.
int CEventRecorder::writeToneStatus() {
  SToneImage t;
  if (!m_src || !m_src->currentTone(t)) return 0;
  if (t.objType > 1) return 2;  // only patterns and screen tones are recorded
  std::vector<uint8_t> id(20, 0);
  put(id, 0, uint32_t(t.serial));
  id[4] = t.objType;
  id[5] = t.flags;
  put(id, 6, t.d);
  put(id, 10, t.zoom);
  put(id, 12, t.ofs);
  if (mapToneObj.count(t.serial)) return writeStatus(37, id.data(), 20);
  // Serial at 0, the tone's own 72 bytes at 12, the name at 84, and three lengths from 148: raw,
  // compressed and padded. Bytes 4 to 11 stay zero.
  std::vector<uint8_t> rec(160, 0), packed;
  uint32_t c = 0;
  if (!packLh5(t.pixels, packed, c)) return 2;
  put(rec, 0, uint32_t(t.serial));
  std::memcpy(rec.data() + 12, t.record, 72);
  // The name field takes 32 UTF-16 units: a name of 40 is cut to 64 bytes, and one of exactly 32
  // has no terminator.
  const size_t nameBytes = std::min<size_t>(t.name.size() * 2, 64);
  std::memcpy(rec.data() + 84, t.name.data(), nameBytes);
  put(rec, 148, uint32_t(t.pixels.size()));
  put(rec, 152, c);
  put(rec, 156, uint32_t(packed.size()));
  // Read before the write moves it, so the map receives the position where the packet starts.
  const uint32_t at = curLength;
  if (!writeAuxPacket(kGroupStatus, 36, rec.data(), 160, packed.data(), uint32_t(packed.size()))) return 2;
  mapToneObj[t.serial] = at;
  // The identity cache now holds this tone, so later uses write only their identity.
  writeStatusCacheOnly(37, id.data(), 20);
  return 1;
}

// Works like writeToneStatus, with the codes passed in because each pen generation has its own
// pair. No selected nib, a disabled one or an empty image gives 0.
int CEventRecorder::writeNibStatus(uint8_t idCode, uint8_t imageCode, int requiredMember) {
  SNibImage nib;
  if (!m_src || !m_src->selectedNib(nib) || !nib.enabled || nib.pixels.empty()) return 0;
  // The parameter record of its level comes first.
  if (requiredMember >= 0 && !evEnbStat.has(unsigned(requiredMember))) return 2;
  // Serial at 0, the zoom narrowed to 16 bits at 6, width at 16 and height at 20; the other bytes
  // stay zero.
  std::vector<uint8_t> id(24, 0);
  put(id, 0, uint32_t(nib.serial));
  put(id, 6, uint16_t(nib.zoom));
  put(id, 16, nib.width);
  put(id, 20, nib.height);
  if (mapPenShapeObj.count(nib.serial)) return writeStatus(idCode, id.data(), 24);
  if (nib.shapeType != 1) return 2;
  // One byte per pixel is required. The product is taken in 64 bits, since 65536 by 65536 would
  // come out as 0 in 32.
  if (uint64_t(nib.width) * uint64_t(nib.height) != nib.pixels.size()) return 2;
  std::vector<uint8_t> rec(40, 0), packed;
  uint32_t c = 0;
  if (!packLh5(nib.pixels, packed, c)) return 2;
  put(rec, 0, uint32_t(nib.serial));
  put(rec, 4, nib.zoom);
  put(rec, 8, nib.zoomMin);
  put(rec, 10, nib.zoomMax);
  put(rec, 20, nib.width);
  put(rec, 24, nib.height);
  put(rec, 28, uint32_t(nib.pixels.size()));
  put(rec, 32, c);
  // The padded length equals the number of bytes that follow the record.
  put(rec, 36, uint32_t(packed.size()));
  const uint32_t at = curLength;
  if (!writeAuxPacket(kGroupStatus, imageCode, rec.data(), 40, packed.data(), uint32_t(packed.size()))) return 2;
  mapPenShapeObj[nib.serial] = at;
  writeStatusCacheOnly(idCode, id.data(), 24);
  return 1;
}

// ---- operations ----

bool CEventRecorder::pushWithStatus(int (CEventRecorder::*level)(), uint8_t group, uint8_t code, const void* rec,
                                    uint32_t len, const void* var, uint32_t vlen) {
  // The common path of most operations: check the length, write the status level, then write the
  // packet. A null level means that the caller has already written the status itself.
  if (!isRecording()) return false;
  // A packet whose length breaks the catalogue would make the rest of the
  // stream unreadable: refuse it before anything is written.
  std::vector<uint8_t> head(static_cast<const uint8_t*>(rec), static_cast<const uint8_t*>(rec) + len);
  // The catalogue's length must equal the fixed and variable parts together: a layer name of 5
  // units has 4 + 12 bytes, so it must say 16. An unknown head gives -1, which never matches.
  if (packetLengthFromFields(group, code, head.data(), head.size()) != int64_t(len) + vlen) return false;
  if (level && (this->*level)() == 2) return false;
  return writeEvent(group, code, rec, len, var, vlen);
}

// Status and info packets go first; the begin mark itself is a head without data.
bool CEventRecorder::pushEventBegin() {
  if (!isRecording() || writeBasicStatus() == 2 || !writeInfoAll()) return false;
  return writeEvent(kGroupDocument, kCodeBegin, nullptr, 0);
}

bool CEventRecorder::pushEventFin() {
  if (!isRecording()) return false;
  if (!writeEvent(kGroupDocument, kCodeEnd, nullptr, 0)) return false;
  // Set only once the end mark is in the stream.
  curStatus = esEnd;
  return true;
}

// A paper creation is preceded by the version record alone, not by the whole basic status.
bool CEventRecorder::pushEventCreatePaper(int32_t pw, int32_t ph, int32_t lw, int32_t lh) {
  const int32_t r[4] = {pw, ph, lw, lh};
  return pushWithStatus(&CEventRecorder::writeControlStatus, kGroupDocument, 0, r, 16);
}

bool CEventRecorder::pushEventCreatePaperEx(int32_t pw, int32_t ph, int32_t lw, int32_t lh, int32_t dpi, bool ctp,
                                            bool ltp, uint16_t verRuler) {
  std::vector<uint8_t> r(28, 0);
  put(r, 0, pw);
  put(r, 4, ph);
  put(r, 8, lw);
  put(r, 12, lh);
  put(r, 16, dpi);
  // Both switches are stored inverted: true is 0 and false is 0xFF.
  r[20] = ctp ? 0 : 0xFF;
  r[21] = ltp ? 0 : 0xFF;
  put(r, 22, verRuler);
  return pushWithStatus(&CEventRecorder::writeControlStatus, kGroupDocument, 8, r.data(), 28);
}

bool CEventRecorder::pushEventPaperColor(uint32_t col) {
  return pushWithStatus(&CEventRecorder::writeBasicStatus, kGroupDocument, 1, &col, 4);
}

bool CEventRecorder::pushEventResize(int32_t w, int32_t h, uint8_t place, uint8_t ver) {
  std::vector<uint8_t> r(10, 0);
  r[0] = place;
  r[1] = ver;
  put(r, 2, w);
  put(r, 6, h);
  return pushWithStatus(&CEventRecorder::writeBasicStatus, kGroupDocument, 37, r.data(), 10);
}

// No list of codes is needed here: a code whose packet carries data, or an unknown one, fails the
// length check in pushWithStatus.
bool CEventRecorder::pushEventGlobalCmd(uint8_t code) {
  return pushWithStatus(&CEventRecorder::writeBasicStatus, kGroupDocument, code, nullptr, 0);
}

bool CEventRecorder::pushEventGlobalData2(uint8_t code, uint16_t idx, uint16_t d0, uint32_t d1, uint32_t d2) {
  std::vector<uint8_t> r(12, 0);
  put(r, 0, idx);
  put(r, 2, d0);
  put(r, 4, d1);
  put(r, 8, d2);
  return pushWithStatus(&CEventRecorder::writeBasicStatus, kGroupDocument, code, r.data(), 12);
}

bool CEventRecorder::pushEventGlobalVis(uint16_t idx, uint16_t dt, uint8_t code) {
  // Tested here because the length check would also let through other codes with a 4-byte packet.
  if (code < 24 || code > 27) return false;
  const uint16_t r[2] = {idx, dt};
  return pushWithStatus(&CEventRecorder::writeBasicStatus, kGroupDocument, code, r, 4);
}

bool CEventRecorder::pushEventLayerCreate(uint8_t code, uint16_t idx, int32_t w, int32_t h, uint8_t lm, uint8_t trn,
                                          bool vis, bool prt) {
  if (code != 0 && code != 176) return false;
  std::vector<uint8_t> r(14, 0);
  put(r, 0, idx);
  put(r, 2, w);
  put(r, 6, h);
  r[10] = lm;
  r[11] = trn;
  put(r, 12, uint16_t((vis ? 1 : 0) | (prt ? 2 : 0)));
  return pushWithStatus(&CEventRecorder::writeBasicStatus, kGroupLayer, code, r.data(), 14);
}

// Records the complete attributes of the layer with one field replaced, so the other fields carry
// their current values. The callback is a plain function pointer and cannot capture, which is why
// the new value is passed along as v.
bool CEventRecorder::pushLayerAttr(uint16_t idx, uint8_t code, void (*change)(SEvLayerAttrShort&, uint32_t),
                                   uint32_t v) {
  if (!isRecording() || !m_src) return false;
  SEvLayerAttrShort a{};
  if (!m_src->layerAttributes(idx, a)) return false;
  // Set after the query, so the record names the requested layer whatever the source filled in.
  a.index = idx;
  change(a, v);
  return pushWithStatus(&CEventRecorder::writeBasicStatus, kGroupLayer, code, &a, sizeof a);
}

bool CEventRecorder::pushEventLayerMode(uint16_t idx, uint8_t lm) {
  return pushLayerAttr(idx, 16, [](SEvLayerAttrShort& a, uint32_t v) { a.blendMode = uint8_t(v); }, lm);
}

bool CEventRecorder::pushEventLayerTrans(uint16_t idx, uint8_t trans) {
  return pushLayerAttr(idx, 17, [](SEvLayerAttrShort& a, uint32_t v) { a.opacity = uint8_t(v); }, trans);
}

bool CEventRecorder::pushEventLayerVisible(uint16_t idx, bool vis) {
  // Touches bit 0 alone: hiding turns flags 5 into 4, and showing turns 4 back into 5.
  return pushLayerAttr(
      idx, 18, [](SEvLayerAttrShort& a, uint32_t v) { a.flags = uint16_t(v ? (a.flags | 1) : (a.flags & ~1u)); },
      vis);
}

bool CEventRecorder::pushEventLayerCmd(uint16_t idx0, uint16_t idx1, uint8_t code) {
  const bool ok = (code >= 1 && code <= 5) || code == 8 || code == 9 || code == 24 || code == 25 ||
                  (code >= 32 && code <= 37) || code == 142 || code == 143;
  if (!ok) return false;
  const uint16_t r[2] = {idx0, idx1};
  return pushWithStatus(&CEventRecorder::writeBasicStatus, kGroupLayer, code, r, 4);
}

bool CEventRecorder::pushEventLayerCmdEx(uint16_t idx0, uint16_t idx1, uint32_t p0, uint32_t p1, uint8_t code) {
  const bool ok = code == 10 || (code >= 38 && code <= 41) || (code >= 48 && code <= 51) || code == 85;
  if (!ok) return false;
  std::vector<uint8_t> r(12, 0);
  put(r, 0, idx0);
  put(r, 2, idx1);
  put(r, 4, p0);
  put(r, 8, p1);
  return pushWithStatus(&CEventRecorder::writeBasicStatus, kGroupLayer, code, r.data(), 12);
}

bool CEventRecorder::pushEventLayerMove(uint16_t idx, int32_t dx, int32_t dy) {
  // Bytes 2 and 3 stay zero, and the offsets start at 4.
  std::vector<uint8_t> r(12, 0);
  put(r, 0, idx);
  put(r, 4, dx);
  put(r, 8, dy);
  return pushWithStatus(&CEventRecorder::writeBasicStatus, kGroupLayer, 6, r.data(), 12);
}

bool CEventRecorder::pushEventLayerName(uint16_t idx, const std::u16string& name) {
  // Counts the two-byte terminator, which the zero-filled buffer supplies. The length must fit 16
  // bits: 32766 units make 65534 bytes and pass, 32767 make 65536 and are refused.
  const uint64_t bytes = uint64_t(name.size()) * 2 + 2;
  if (bytes > 0xFFFF) return false;
  std::vector<uint8_t> text(static_cast<size_t>(bytes), 0);
  if (!name.empty()) std::memcpy(text.data(), name.data(), name.size() * 2);
  const uint16_t r[2] = {idx, uint16_t(bytes)};
  return pushWithStatus(&CEventRecorder::writeBasicStatus, kGroupLayer, 26, r, 4, text.data(),
                        static_cast<uint32_t>(bytes));
}

bool CEventRecorder::pushEventSelectCmd(uint16_t idx, uint16_t midx, uint8_t code) {
  const bool ok = code <= 6 || code == 11 || code == 20 || code == 21;
  if (!ok) return false;
  const uint16_t r[2] = {idx, midx};
  return pushWithStatus(&CEventRecorder::writeBasicStatus, 10, code, r, 4);
}

bool CEventRecorder::pushEventFillCmd(uint16_t idx, uint32_t col, float x0, float y0, float x1, float y1,
                                      uint8_t code) {
  const bool ok = code <= 3 || code == 5 || code == 6 || code == 16 || code == 21;
  if (!ok || !isRecording()) return false;
  std::vector<uint8_t> r(22, 0);
  put(r, 0, idx);
  put(r, 2, col);
  put(r, 6, x0);
  put(r, 10, y0);
  put(r, 14, x1);
  put(r, 18, y1);
  // Written here and not through pushWithStatus, because the gradient has to come between the
  // status and the fill packet.
  if (writeAllStatus() == 2) return false;
  // A gradient fill always carries the gradient it drew with.
  if (code == 2 && !writeGradGroup(true)) return false;
  return pushWithStatus(nullptr, 6, code, r.data(), 22);
}

bool CEventRecorder::pushEventFilter0(uint16_t idx, uint16_t midx, uint8_t code) {
  SPacketRule rule;
  // The packet catalogue serves as the list of valid filter codes; the rule it returns is not
  // used.
  if (!getPacketRule(32, code, rule)) return false;
  const uint16_t r[2] = {idx, midx};
  return pushWithStatus(&CEventRecorder::writeAllStatus, 32, code, r, 4);
}

bool CEventRecorder::pushEventFilter2(uint16_t idx, uint16_t midx, uint8_t code, uint32_t d0, uint32_t d1) {
  SPacketRule rule;
  if (!getPacketRule(33, code, rule)) return false;
  std::vector<uint8_t> r(12, 0);
  put(r, 0, idx);
  put(r, 2, midx);
  put(r, 4, d0);
  put(r, 8, d1);
  return pushWithStatus(&CEventRecorder::writeAllStatus, 33, code, r.data(), 12);
}

// ---- strokes ----

bool CEventRecorder::pushEventStrokeBegin(float x, float y, float p) {
  if (!isRecording()) return false;
  uint8_t group = 0;
  StatusRun run;
  // The paint level chooses which status goes ahead and which group opens the stroke. Drawing a
  // shape takes the next group number: 23 or 24, 48 or 49, 80 or 81, 82 or 83.
  switch (m_src->paintLevel()) {
    case PAINT_LEVEL_zV2:
      if (!run.step(writeBasicStatus()) || !run.step(writePenStatus())) return false;
      group = m_src->drawsShape() ? 24 : 23;
      break;
    case PAINT_LEVEL_zV4:
    case PAINT_LEVEL_zV5: {
      const bool four = m_src->paintLevel() == PAINT_LEVEL_zV4;
      if (!run.step(writeBasicStatus())) return false;
      const uint32_t c = m_src->penColor();
      // These levels need only the colour, mode and opacity from the general pen settings, so code
      // 16 is written alone.
      SEvPenAttr pa{uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16), m_src->drawMode(), m_src->penOpaque()};
      if (!run.step(writeStatus(16, &pa, sizeof pa))) return false;
      if (!run.step(four ? writePen4Status() : writePen5Status())) return false;
      group = static_cast<uint8_t>((four ? 48 : 80) + (m_src->drawsShape() ? 1 : 0));
      break;
    }
    case PAINT_LEVEL_zV6:
      if (!run.step(writeBasicStatus()) || !run.step(writeBrush6Status())) return false;
      group = m_src->drawsShape() ? 83 : 82;
      break;
    default: return false;
  }
  strokeTarget = {m_src->drawnLayer(), m_src->target().select};
  // The opening packet and the full point packets go through writeAuxPacket; the stroke's one
  // writeEvent call comes in pushEventStrokeEnd.
  if (!writeAuxPacket(group, 0, &strokeTarget, sizeof strokeTarget)) return false;
  // Must precede addPoint, or the first point would land behind leftovers of an earlier stroke.
  strokeTotalCnt = strokePacketCnt = strokeCnt = 0;
  if (!addPoint(x, y, p)) return false;
  evEnbStat.add(enbStroking);
  return true;
}

// Buffers points and writes a full buffer only when another point arrives, so the closing packet
// of a begun stroke has at least one point. Sixteen points give no group-17 packet; 40 points give
// two packets of 16 and leave 8 for the end.
bool CEventRecorder::addPoint(float x, float y, float p) {
  if (strokeCnt > 16) return false;
  if (strokeCnt == 16) {
    // On failure the buffer stays full and the new point is not taken.
    if (!writeAuxPacket(kGroupPoints, 16, strokeList.data(), 16 * sizeof(SEvStrokePoint))) return false;
    strokeCnt = 0;
    ++strokePacketCnt;
  }
  strokeList[strokeCnt] = {x, y, p};
  ++strokeCnt;
  ++strokeTotalCnt;
  return true;
}

bool CEventRecorder::pushEventStrokeAdd(float x, float y, float p) {
  if (!isRecording()) return false;
  return addPoint(x, y, p);
}

bool CEventRecorder::pushEventStrokeEnd() {
  if (!isRecording() || strokeCnt > 16) return false;
  // The code of the closing packet is its number of points, from which its length follows.
  const bool ok = writeEvent(kGroupLastPoints, static_cast<uint8_t>(strokeCnt), strokeList.data(),
                             strokeCnt * static_cast<uint32_t>(sizeof(SEvStrokePoint)));
  // The stroke state is reset even when the write failed, so the next stroke starts clean; the
  // result is kept in ok.
  evEnbStat.remove(enbStroking);
  strokeTotalCnt = strokePacketCnt = 0;
  strokeCnt = 0;
  return ok;
}

}  // namespace zv
