/*
 * Turns the document's state, read through m_src, and its commands into packets of the event
 * store. A command usually writes the status values that changed into the open event first and its
 * own packet last, which closes the event, so one undo step covers both. A stroke spreads over
 * several calls: a begin packet, full point packets and a last packet that ends the event. Undo
 * and redo move the ring and the stream positions over bytes that stay in place, and status
 * packets must be walked while they are still readable. Status writers return 0 for nothing to
 * write, 1 for written and 2 for failed.
 */
#include "events/evntRecorder.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <new>

#include "events/evntCodes.h"
#include "pixels/lh5.h"
#include "pixels/vclUtil.h"
#include "pixels/vtc.h"

namespace zv {

namespace {

// Combines status results: a failure stops, a write is remembered.
struct StatusRun {
  int result = 0;
  // Returns false on a failure so that the caller can stop at once. Results 0, 1, 0 add up to 1,
  // and a 2 is never replaced by a later result.
  bool step(int r) {
    if (r == 2)
      result = 2;
    else if (r == 1 && result == 0)
      result = 1;
    return r != 2;
  }
};

}  // namespace

std::vector<uint8_t> packetText(const std::u16string& s) {
  // Two bytes per character, low byte first whatever the machine's own order, and a closing zero
  // character: "AB" becomes 41 00 42 00 00 00.
  std::vector<uint8_t> out(s.size() * 2 + 2, 0);
  for (size_t i = 0; i < s.size(); ++i) {
    out[2 * i] = uint8_t(s[i]);
    out[2 * i + 1] = uint8_t(s[i] >> 8);
  }
  return out;
}

bool CEventRecorder::startRecording(IEventSource* src, int32_t bk, int32_t fr) {
  if (!CEventMngr::startRecording(src, bk, fr)) return false;
  // The remembered gradient belongs to the stream before this one. The control status that follows
  // stays in the open event and becomes part of the first one closed.
  curGradGroup = SGradientState{};
  return writeControlStatus() != 2;
}

// ---- history ----

bool CEventRecorder::changeBufSize(int32_t bk, int32_t fr) {
  // The ring moves its entries: a kept cut no longer knows where they stand.
  if (curLength > topEventPos) cutBackTo(curLength);
  const bool ok = evTopTable->realloc(bk, fr);
  if (ok) forgetCut();
  return ok;
}

bool CEventRecorder::documentCanRedo() const {
  return !m_src || m_src->historyCanRedo();
}

uint32_t CEventRecorder::getDataSegCount() const {
  // Counts the segments that closed events fill, rounded up: with units of 65536, 65536 bytes are
  // 1 segment and 65537 are 2. Packets of an open event are not counted.
  return unitLen ? static_cast<uint32_t>((uint64_t(topEventPos) + unitLen - 1) / unitLen) : 0;
}

// Returns the set as it was, then takes the target off, so that the next target status is written
// even if unchanged.
bEvEnbF CEventRecorder::disableEnbStat() {
  bEvEnbF s = evEnbStat;
  evEnbStat.remove(enbTrgtObj);
  return s;
}

int32_t CEventRecorder::getUndoCnt() const {
  return evTopTable->getBackCnt();
}

int32_t CEventRecorder::getRedoCnt() const {
  const int32_t f = evTopTable->getForeCnt();
  // One entry ahead is only the end of the newest undone event, so three entries ahead mean two
  // events to redo.
  return f >= 2 ? f - 1 : 0;
}

// With events at 0 to 100 and 100 to 250, the first undo adds the entry 250 and steps back onto
// 100, reads 100 as the event's start, then steps back to 0. Two entries, 100 and 250, now lie
// ahead, and both positions become 100. The bytes stay where they are for the redo.
bool CEventRecorder::undoEvent() {
  if (eventCnt == 0 || evTopTable->getBackCnt() == 0) return false;
  if (evTopTable->getForeCnt() == 0) {
    // The end of the newest event becomes the entry ahead, so redo can find it.
    if (!evTopTable->addValue(topEventPos) || !evTopTable->last()) return false;
  }
  const uint32_t s = evTopTable->getTopValue();
  // The walk needs the event's bytes, so it comes before curLength is lowered; a stream it cannot
  // read refuses the undo.
  if (s > topEventPos || !invalidateStatus(s, topEventPos - s)) return false;
  endOpenPackets();
  evTopTable->last();
  topEventPos = curLength = s;
  --eventCnt;
  return true;
}

void CEventRecorder::endOpenPackets() {
  // Packets written since the last event (a command refused after its status) go, and
  // with them what they wrote over; what they cached counts as unwritten.
  if (curLength > topEventPos) {
    // The packets are walked before the cut, which may put other bytes in their place.
    invalidateStatus(topEventPos, curLength - topEventPos);
    cutBackTo(topEventPos);
  }
  // The undone bytes are back in the stream by now, and what a closed event wrote over is given
  // up, as that event stands.
  forgetCut();
}

bool CEventRecorder::redoEvent() {
  // A single entry ahead is the end of an event already in force, not one to redo.
  if (evTopTable->getForeCnt() <= 1) return false;
  // What the redone bytes add to the stored images is made before anything moves (unless
  // prepareRedo made it already): short of memory, the redo is refused as it stood.
  uint32_t ahead = 0;
  // Two entries ahead stands the end of the event to redo: with the top at 0 and 100 and 250
  // ahead, that is 250. The walk is skipped when the very same range has been prepared already.
  if (evTopTable->getValue(2, ahead) && ahead <= limitLen && ahead > topEventPos &&
      !(m_hasPrepared && m_preparedPos == topEventPos && m_preparedLen == ahead - topEventPos))
    prepareRedo();
  endOpenPackets();
  if (!evTopTable->next()) return false;
  uint32_t end = 0;
  // After the step the same end is one entry ahead. It has to lie within the segments held.
  if (!evTopTable->getValue(1, end) || end > limitLen) return false;
  const uint32_t from = topEventPos;
  topEventPos = curLength = end;  // the bytes are readable again only up to here
  // Takes over what was prepared for this range, so no memory is needed once the positions have
  // moved.
  if (end > from) restoreStoredImages(from, end - from);
  ++eventCnt;
  return true;
}

// May be called before the redo itself, so that running out of memory shows while the document is
// still unchanged. It drops open packets but moves neither the ring nor topEventPos.
void CEventRecorder::prepareRedo() {
  if (evTopTable->getForeCnt() <= 1) return;
  // The packets of a refused command go as the redo would take them, so that the bytes of
  // the event to redo read as they will.
  endOpenPackets();
  uint32_t end = 0;
  if (!evTopTable->getValue(2, end) || end > limitLen || end <= topEventPos) return;
  // Readable up to the event's end for the walk, as redoEvent makes them.
  const uint32_t was = curLength;
  curLength = end;
  try {
    prepareStoredImages(topEventPos, end - topEventPos);
  } catch (...) {
    // Put back also when the walk throws; otherwise the next packet would be written behind the
    // undone event instead of over it.
    curLength = was;
    throw;
  }
  curLength = was;
}

bool CEventRecorder::clearRedo() {
  forgetCut();
  return evTopTable->clearForeCnt() > 0;
}
bool CEventRecorder::clearUndo() {
  forgetCut();
  return evTopTable->clearForeCnt() > 0;
}

// Copies through a buffer of one unit and returns the bytes really written. It stops at the first
// short read or write, so a result below len tells the caller that the copy is incomplete.
int64_t CEventRecorder::saveData(TStream& fio, uint32_t ofs, uint32_t len) const {
  std::vector<uint8_t> piece(unitLen);
  int64_t total = 0;
  while (total < len) {
    const uint32_t want = static_cast<uint32_t>(std::min<int64_t>(len - total, unitLen));
    const uint32_t got = readData(static_cast<uint32_t>(ofs + total), piece.data(), want);
    const int64_t w = got ? fio.Write(piece.data(), got) : 0;
    if (w > 0) total += w;
    if (got < want || w < int64_t(got)) break;
  }
  return total;
}

// ---- status ----

int CEventRecorder::writeControlStatus() {
  SEvAppStat a{kAppVerMajor, kAppVerMinor, 0, 0, 0};
  return writeStatus(kStAppStat, &a, sizeof a);
}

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
  // Without a cached record of the right size, the versions are compared with zero, so that a new
  // recording with zero versions stays silent. With one, a return to zero is also a change and is
  // written.
  const bool differs = cache.size() != sizeof ps ? std::memcmp(&ps, &zero, sizeof ps) != 0
                                                 : std::memcmp(cache.data(), &ps, sizeof ps) != 0;
  // The second half covers a member that is off while the cache still holds the same versions, as
  // after an undo: versions other than zero are then written again.
  if (differs || (!evEnbStat.has(enbPaperStat) && std::memcmp(&ps, &zero, sizeof ps) != 0)) {
    evEnbStat.remove(enbPaperStat);
    if (!run.step(writeStatus(kStPaperStat, &ps, sizeof ps))) return 2;
  }
  const uint32_t cc = m_src->canvasColor();
  // The colour comes as one number with its first component in the low byte: 0x332211 is stored as
  // 11 22 33, and the fourth byte is zero.
  SEvPaperColor paper{uint8_t(cc), uint8_t(cc >> 8), uint8_t(cc >> 16), 0};
  if (!run.step(writeStatus(kStPaperColor, &paper, 4))) return 2;
  const uint32_t bc = m_src->penBackColor();
  // The fourth byte holds two flags, 1 for a hidden canvas and 2 for a shown background pattern,
  // so both together give 3.
  SEvBgColor bg{uint8_t(bc), uint8_t(bc >> 8), uint8_t(bc >> 16),
                uint8_t((m_src->canvasHidden() ? 1 : 0) | (m_src->backgroundPatternShown() ? 2 : 0))};
  if (!run.step(writeStatus(kStBgColor, &bg, 4))) return 2;
  const SEvMaskColor mc = m_src->maskColors();
  if (!run.step(writeStatus(kStMaskColor, &mc, sizeof mc))) return 2;
  const SEvGradPos gp = m_src->gradientPoints();
  if (!run.step(writeStatus(kStGradPos, &gp, sizeof gp))) return 2;
  const SGradientState g = m_src->currentGradient();
  uint8_t gt[12];
  // The slot length is given as 0 because this record carries no slot image; writeGradGroup writes
  // the one that does.
  makeGradTypeRecord(g.kind, g.map, g.rep, g.repCnt, 0, gt);
  if (!run.step(writeStatus(kStGradType, gt, 12))) return 2;
  // The target goes before every operation that writes the basic status.
  evEnbStat.remove(enbTrgtObj);
  const SEvTrgtObjEx t = m_src->target();
  if (!run.step(writeStatus(kStTargetEx, &t, sizeof t))) return 2;
  // Selection is 1, tone 2 and gradient 8, so 11 means all three. The tests below use the same
  // bits and write the tone or gradient data only when the pen uses it.
  SEvFlags fl{uint16_t((m_src->selectionEnabled() ? 1 : 0) | (m_src->penUsesTone() ? 2 : 0) |
                       (m_src->penUsesGradient() ? 8 : 0))};
  if (!run.step(writeStatus(kStFlags, &fl, sizeof fl))) return 2;
  if ((fl.flags & 2) && !run.step(writeToneStatus())) return 2;
  if ((fl.flags & 8) && !writeGradGroup(false)) return 2;
  return run.result;
}

// Two status codes, the pen attributes and the brush colour, both set the pen's colour on replay,
// so an unchanged record may still be needed. If red attributes were written, then a blue brush
// colour, red attributes again equal their cache but must go out once more. The two write stamps
// tell which of them came last.
int CEventRecorder::writePenColourStatus(uint8_t code, const void* value, uint32_t len, TStatusCompare cmp,
                                         uint32_t rgb) {
  const bool attr = code == kStPenAttr;
  const uint8_t other = attr ? brushField(bptColor).eventCode : uint8_t(kStPenAttr);
  uint64_t& mine = attr ? penAttrWrittenAt : brushColourWrittenAt;
  const uint64_t theirs = attr ? brushColourWrittenAt : penAttrWrittenAt;
  const std::vector<uint8_t>& oc = m_cache[other];
  const int otherMember = statusMemberOfCode(other);
  if (theirs > mine && otherMember >= 0) {
    // An undo that dropped the other's record leaves its member off and its cache on the
    // dropped colour: what colour a replay's pen holds is not known, so this one is written.
    const bool known = evEnbStat.has(unsigned(otherMember)) && oc.size() >= 3;
    const uint32_t otherRgb = known ? uint32_t(oc[0]) | uint32_t(oc[1]) << 8 | uint32_t(oc[2]) << 16 : 0;
    // An empty cache differs in length from the new value, so writeStatus cannot take it for a
    // repeat.
    if (!known || otherRgb != rgb) m_cache[code].clear();
  }
  const int r = writeStatus(code, value, len, cmp);
  // The stamp moves only when the record was written; a skipped repeat or a failure leaves the
  // order of the two as it was.
  if (r == 1) mine = ++penColourWrites;
  return r;
}

int CEventRecorder::writePenStatus() {
  if (!m_src) return 2;
  StatusRun run;
  SEvPenFlags pf{m_src->penFlags()};
  if (!run.step(writeStatus(kStPenFlags, &pf, sizeof pf))) return 2;
  const uint32_t c = m_src->penColor();
  SEvPenAttr pa{uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16), m_src->drawMode(), m_src->penOpaque()};
  // The colour is passed without its top byte, since the three colour bytes are all the other
  // record is compared by.
  if (!run.step(writePenColourStatus(kStPenAttr, &pa, sizeof pa, TStatusCompare::Bytes, c & 0xFFFFFFu)))
    return 2;
  const SEvPenSize ps = m_src->penSize();
  if (!run.step(writeStatus(kStPenSize, &ps, sizeof ps))) return 2;
  const SEvPenEffect pe = m_src->penEffect();
  if (!run.step(writeStatus(kStPenEffect, &pe, sizeof pe))) return 2;
  return run.result;
}

int CEventRecorder::writePen4Status() {
  if (!m_src) return 2;
  const SPenGenStatus s = m_src->pen4Status();
  StatusRun run;
  // The order matters: writeNibStatus fails unless the parameter member is on, so the parameter
  // record has to come before it. The chain stops at the first failure.
  if (!run.step(writeStatus(kStPen4Map, &s.map, 8)) || !run.step(writeStatus(kStPen4Param, &s.param, 12)) ||
      !run.step(writeStatus(kStPen4Attr, &s.attr, 12)) ||
      !run.step(writeNibStatus(kStPen4NibID, kStPen4NibImage, enbPen4Param)) ||
      !run.step(writeStatus(kStPen4RenderMode, &s.renderMode, 8)) ||
      !run.step(writeStatus(kStPen4RenderParam, &s.renderParam, 16)) ||
      !run.step(writeStatus(kStPen4RenderOpt, &s.renderOpt, 4)) ||
      !run.step(writeStatus(kStPen4StrokeParam, &s.stroke4, 16)))
    return 2;
  return run.result;
}

int CEventRecorder::writePen5Status() {
  if (!m_src) return 2;
  const SPenGenStatus s = m_src->pen5Status();
  StatusRun run;
  // Same order rule as for level 4, the parameters before the nib. This level has a colour record
  // besides, and its stroke record takes 32 bytes instead of 16.
  if (!run.step(writeStatus(kStPen5Map, &s.map, 8)) || !run.step(writeStatus(kStPen5Color, &s.color, 8)) ||
      !run.step(writeStatus(kStPen5Param, &s.param, 12)) ||
      !run.step(writeStatus(kStPen5Attr, &s.attr, 12)) ||
      !run.step(writeNibStatus(kStPen5NibID, kStPen5NibImage, enbPen5Param)) ||
      !run.step(writeStatus(kStPen5RenderMode, &s.renderMode, 8)) ||
      !run.step(writeStatus(kStPen5RenderParam, &s.renderParam, 16)) ||
      !run.step(writeStatus(kStPen5RenderOpt, &s.renderOpt, 4)) ||
      !run.step(writeStatus(kStPen5StrokeParam, &s.stroke5, 32)))
    return 2;
  return run.result;
}

int CEventRecorder::writeBrush6Status() {
  if (!m_src) return 2;
  const TBrushParam b = m_src->brush6();
  StatusRun run;
  const uint8_t mode = b.mode;
  if (!run.step(writeStatus(kStBrush6Mode, &mode, 1))) return 2;
  // Writes one brush field as a four-byte record and compares it by its kind, so that a flag going
  // from 1 to 2 or a float from 0.0 to -0.0 adds nothing to the stream.
  auto field = [&](TBrushParamType t) {
    const SBrushFieldInfo& f = brushField(t);
    const uint32_t v = brushFieldRecordValue(b, t);
    const TStatusCompare cmp = f.kind == TBrushFieldKind::Float  ? TStatusCompare::Float32
                               : f.kind == TBrushFieldKind::Flag ? TStatusCompare::Flag32
                                                                 : TStatusCompare::Bytes;
    // The brush colour shares the pen's colour with the pen attributes, so it takes the path that
    // watches both.
    if (t == bptColor) return run.step(writePenColourStatus(f.eventCode, &v, 4, cmp, v & 0xFFFFFFu));
    return run.step(writeStatus(f.eventCode, &v, 4, cmp));
  };
  // The two lists fix the order of the records in the stream, with the jitter seed between them,
  // ahead of the jitter fields. A field left out of both would not be recorded.
  static const TBrushParamType first[] = {bptDiameter,
                                          bptRoundness,
                                          bptAngle,
                                          bptHardness,
                                          bptMinimumDiameter,
                                          bptOpacity,
                                          bptSpace,
                                          bptSmooth,
                                          bptAntiAlias,
                                          bptMixColor,
                                          bptColorMixIntensity,
                                          bptColorMixInfuluence,
                                          bptWaterEdgeIntensity,
                                          bptEffectIntensity,
                                          bptDiameterChange,
                                          bptOpacityChange,
                                          bptAutoCalcSpace,
                                          bptAngleDirection,
                                          bptDrawPattern,
                                          bptPatternWidth,
                                          bptPatternScale};
  for (TBrushParamType t : first)
    if (!field(t)) return 2;
  const int32_t seed = m_src->jitterSeed();
  if (!run.step(writeStatus(kStBrush6JitterSeed, &seed, 4))) return 2;
  static const TBrushParamType second[] = {bptDiameterJitter,   bptOpacityJitter, bptRoundnessJitter,
                                           bptAngleJitter,      bptSprayJitter,   bptHueJitter,
                                           bptSaturationJitter, bptColor,         bptBGColor};
  for (TBrushParamType t : second)
    if (!field(t)) return 2;
  // No parameter member is required here, hence -1.
  if (!run.step(writeNibStatus(kStBrush6NibID, kStBrush6NibImage, -1))) return 2;
  return run.result;
}

int CEventRecorder::writeAllStatus() {
  StatusRun run;
  if (!run.step(writeBasicStatus()) || !run.step(writePenStatus()) || !run.step(writePen4Status()) ||
      !run.step(writeBrush6Status()))
    return 2;
  return run.result;
}

bool CEventRecorder::writeInfoSysTime() {
  if (!m_src) return false;
  infoSysTime = m_src->systemTime();
  const uint32_t n = sizeof infoSysTime;
  // The record is the byte count alone and the time follows as variable data, so a reader learns
  // the length from the first four bytes.
  return writeAuxPacket(kGroupInfo, kInfoSysTime, &n, 4, &infoSysTime, n);
}

bool CEventRecorder::writeGradGroup(bool forced) {
  if (!m_src) return false;
  (void)forced;
  SGradientState g = m_src->currentGradient();
  // Skipped only while the member is on and the gradient equals the last one written, slot image
  // included.
  if (evEnbStat.has(enbGradGroup) && g == curGradGroup) return true;
  // The slot length is a 16-bit field: a longer image cannot be recorded honestly.
  if (g.slotImage.size() > 0xFFFF) return false;
  uint8_t rec[12];
  makeGradTypeRecord(g.kind, g.map, g.rep, g.repCnt, static_cast<uint16_t>(g.slotImage.size()), rec);
  if (!writeAuxPacket(kGroupStatus, kStGradient, rec, 12, g.slotImage.data(),
                      static_cast<uint32_t>(g.slotImage.size())))
    return false;
  // Remembered only after the packet was accepted, so that a failed write is tried again next
  // time. The move comes last because the packet was written from g.
  curGradGroup = std::move(g);
  evEnbStat.add(enbGradGroup);
  return true;
}

namespace {

// LH5-compressed bytes padded to even length; false when the encoder fails.
bool packLh5(const std::vector<uint8_t>& raw, std::vector<uint8_t>& out, uint32_t& packedLen) {
  out.assign(0x10000, 0);  // grows when needed
  TLh5Encoder enc;
  const int64_t n = raw.empty() ? 0 : enc.encode(raw.data(), raw.size(), out);
  if (n < 0 || n > 0x7FFFFFF0) return false;
  // Keeps the true length while the bytes are padded with a zero to an even count: 7 packed bytes
  // give packedLen 7 and 8 bytes of output, 8 stay 8.
  packedLen = static_cast<uint32_t>(n);
  out.resize((size_t(n) + 1) & ~size_t(1), 0);
  return true;
}

}  // namespace

// Builds the fixed record and the packed pixels separately, to be written as the record and the
// variable part of one packet. False means that packing failed, and rec is then left as it was.
bool makeToneRecord(const SToneImage& t, std::vector<uint8_t>& rec, std::vector<uint8_t>& packed) {
  uint32_t c = 0;
  if (!packLh5(t.pixels, packed, c)) return false;
  SEvToneImage r{};
  // The record is copied as raw bytes below, so the two layouts must have the same size.
  static_assert(sizeof r.record == sizeof t.record);
  r.serial = uint32_t(t.serial);
  std::memcpy(&r.record, t.record, sizeof r.record);
  // The name is kept whole (up to 32 UTF-16 characters); record version 3 tells the
  // reader that its length counts those characters, unlike the older records, which
  // kept only as many bytes of the name as it had characters.
  const size_t nameChars = std::min<size_t>(t.name.size(), std::size(r.name));
  std::memcpy(r.name, t.name.data(), nameChars * 2);
  // Set after the record was copied over, which would otherwise bring back the tone's own length
  // and version.
  r.record.nameLen = uint16_t(nameChars);
  r.record.version = 3;
  r.rawLen = uint32_t(t.pixels.size());
  r.packedLen = c;
  r.paddedLen = uint32_t(packed.size());
  rec.resize(sizeof r);
  std::memcpy(rec.data(), &r, sizeof r);
  return true;
}

void makeToneID(SEvToneID& id, const SToneImage& t) {
  id = SEvToneID{uint32_t(t.serial), t.objType, t.flags, t.d, t.zoom, t.ofs};
}

void makePenShapeID(SEvPen5ShapeID& id, const SNibImage& nib) {
  // Clears the fields not set below, as writeStatus compares the whole record byte by byte and
  // leftovers would look like a change.
  id = SEvPen5ShapeID{};
  id.serial = uint32_t(nib.serial);
  id.zoom = uint16_t(nib.zoom);
  id.cx = nib.width;
  id.cy = nib.height;
}

// The first use of a tone stores its image, later uses only its identity. With no tone selected
// there is nothing to write, which is not a failure.
int CEventRecorder::writeToneStatus() {
  SToneImage t;
  if (!m_src || !m_src->currentTone(t)) return 0;
  if (t.objType > 1) return 2;  // only patterns and screen tones are recorded
  SEvToneID id;
  makeToneID(id, t);
  if (mapToneObj.count(t.serial)) return writeStatus(kStToneID, &id, sizeof id);
  std::vector<uint8_t> rec, packed;
  if (!makeToneRecord(t, rec, packed)) return 2;
  // Taken before the write, so it is the position of the packet's head, the same one walkStatus
  // enters on a redo.
  const uint32_t at = curLength;
  if (!writeAuxPacket(kGroupStatus, kStToneImage, rec.data(), uint32_t(rec.size()), packed.data(),
                      uint32_t(packed.size())))
    return 2;
  // Entered only once the packet was accepted; otherwise later uses would name an image the stream
  // does not hold.
  mapToneObj[t.serial] = at;
  // The identity cache now holds this tone, so later uses write only their identity.
  writeStatusCacheOnly(kStToneID, &id, sizeof id);
  return 1;
}

// Works as writeToneStatus does: the image once, then the identity by serial. No nib, a disabled
// one or one without pixels returns 0.
int CEventRecorder::writeNibStatus(uint8_t idCode, uint8_t imageCode, int requiredMember) {
  SNibImage nib;
  if (!m_src || !m_src->selectedNib(nib) || !nib.enabled || nib.pixels.empty()) return 0;
  // The parameter record of its level comes first.
  if (requiredMember >= 0 && !evEnbStat.has(unsigned(requiredMember))) return 2;
  SEvPen5ShapeID id;
  makePenShapeID(id, nib);
  if (mapPenShapeObj.count(nib.serial)) return writeStatus(idCode, &id, sizeof id);
  // Reached only for a nib not stored yet, so the checks on type and size apply to storing an
  // image, not to naming one.
  if (nib.shapeType != 1) return 2;
  // One byte per pixel: a nib of 16 by 16 must bring 256 bytes. The product is made in 64 bits so
  // that large sides do not wrap.
  if (uint64_t(nib.width) * uint64_t(nib.height) != nib.pixels.size()) return 2;
  std::vector<uint8_t> packed;
  uint32_t c = 0;
  if (!packLh5(nib.pixels, packed, c)) return 2;
  SEvNibImage rec{};
  rec.serial = uint32_t(nib.serial);
  rec.zoom = nib.zoom;
  rec.zoomMin = nib.zoomMin;
  rec.zoomMax = nib.zoomMax;
  rec.width = nib.width;
  rec.height = nib.height;
  rec.rawLen = uint32_t(nib.pixels.size());
  rec.packedLen = c;
  rec.paddedLen = uint32_t(packed.size());
  const uint32_t at = curLength;
  if (!writeAuxPacket(kGroupStatus, imageCode, &rec, sizeof rec, packed.data(), uint32_t(packed.size())))
    return 2;
  mapPenShapeObj[nib.serial] = at;
  writeStatusCacheOnly(idCode, &id, sizeof id);
  return 1;
}

// ---- operations ----

bool CEventRecorder::pushWithStatus(int (CEventRecorder::*level)(), uint8_t group, uint8_t code,
                                    const void* rec, uint32_t len, const void* var, uint32_t vlen) {
  // The common path for a command: check the length, write the status through level (null for
  // none), then the packet that closes the event. True means the whole event is in the stream.
  if (!isRecording()) return false;
  // A packet whose length breaks the catalogue would make the rest of the
  // stream unreadable: refuse it before anything is written.
  std::vector<uint8_t> head(static_cast<const uint8_t*>(rec), static_cast<const uint8_t*>(rec) + len);
  if (packetLengthFromFields(group, code, head.data(), head.size()) != int64_t(len) + vlen) return false;
  // The status written for a packet that is then not written goes with it, also when memory
  // runs out part way: the open event never keeps status of a command that did not happen.
  const uint32_t from = CurLength(), events = EventCount();
  // Covers both states a failure can leave: an event already closed is removed from the ring, and
  // packets still open are cut back to where this call began.
  const auto dropBack = [&] {
    if (EventCount() > events) removeLastEvent();
    if (CurLength() > from) dropOpenPackets(from);
  };
  try {
    // Status goes first, so that on replay it is in force when the command's packet is reached. A
    // failed status keeps the packet from being written at all.
    if ((!level || (this->*level)() != 2) && writeEvent(group, code, rec, len, var, vlen)) return true;
  } catch (...) {
    dropBack();
    throw;
  }
  dropBack();
  return false;
}

bool CEventRecorder::pushEventBegin() {
  if (!isRecording()) return false;
  // As for a command's packet: the status written for a begin that is then not written
  // goes with it, also when memory runs out part way.
  const uint32_t from = CurLength(), events = EventCount();
  const auto dropBack = [&] {
    if (EventCount() > events) removeLastEvent();
    if (CurLength() > from) dropOpenPackets(from);
  };
  try {
    // The begin packet has no record of its own; the status and info packets before it belong to
    // the same event and are undone with it.
    if (writeBasicStatus() != 2 && writeInfoAll() && writeEvent(kGroupDocument, kCodeBegin, nullptr, 0))
      return true;
  } catch (...) {
    dropBack();
    throw;
  }
  dropBack();
  return false;
}

bool CEventRecorder::pushEventFin() {
  if (!isRecording()) return false;
  if (!writeEvent(kGroupDocument, kCodeEnd, nullptr, 0)) return false;
  // Set after the packet, which would not be stored in any status but recording. From here on
  // writes are skipped until removeEventFin reopens the recording.
  curStatus = esEnd;
  return true;
}

// ---- strokes ----

bool CEventRecorder::pushEventStrokeBegin(float x, float y, float p) {
  // Writes the status its paint level draws with, then the begin packet in the group for that
  // level and for a shape or a free stroke. On false, packets already written stay in the open
  // event; dropStroke takes them back from the position held before the call.
  if (!isRecording()) return false;
  uint8_t group = 0;
  StatusRun run;
  switch (m_src->paintLevel()) {
    case PAINT_LEVEL_zV2:
      if (!run.step(writeBasicStatus()) || !run.step(writePenStatus())) return false;
      group = m_src->drawsShape() ? kGroupShapeZV2 : kGroupStrokeZV2;
      break;
    case PAINT_LEVEL_zV4:
    case PAINT_LEVEL_zV5: {
      const bool four = m_src->paintLevel() == PAINT_LEVEL_zV4;
      if (!run.step(writeBasicStatus())) return false;
      const uint32_t c = m_src->penColor();
      SEvPenAttr pa{uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16), m_src->drawMode(), m_src->penOpaque()};
      // Levels 4 and 5 take only the attributes from the level 2 pen status, not its flags, size
      // or effect.
      if (!run.step(writePenColourStatus(kStPenAttr, &pa, sizeof pa, TStatusCompare::Bytes, c & 0xFFFFFFu)))
        return false;
      if (!run.step(four ? writePen4Status() : writePen5Status())) return false;
      if (four)
        group = m_src->drawsShape() ? kGroupShapeZV4 : kGroupStrokeZV4;
      else
        group = m_src->drawsShape() ? kGroupShapeZV5 : kGroupStrokeZV5;
      break;
    }
    case PAINT_LEVEL_zV6:
      if (!run.step(writeBasicStatus()) || !run.step(writeBrush6Status())) return false;
      group = m_src->drawsShape() ? kGroupShapeZV6 : kGroupStrokeZV6;
      break;
    default:
      return false;
  }
  strokeTarget = {m_src->drawnLayer(), m_src->target().select};
  // An auxiliary packet, because the event must stay open for the points until pushEventStrokeEnd
  // closes it.
  if (!writeAuxPacket(group, kStrokeBeginCode, &strokeTarget, sizeof strokeTarget)) return false;
  // The counters restart before the first point, which is then placed at index 0.
  strokeTotalCnt = strokePacketCnt = strokeCnt = 0;
  if (!addPoint(x, y, p)) return false;
  evEnbStat.add(enbStroking);
  return true;
}

bool CEventRecorder::addPoint(float x, float y, float p) {
  if (strokeCnt > kPointsPerPacket) return false;
  // A full buffer goes out only when a further point arrives. With N points per packet, N points
  // are all left for the last packet, and N + 1 give one full packet and a last one with a single
  // point.
  if (strokeCnt == kPointsPerPacket) {
    if (!writeAuxPacket(kGroupPoints, kFullPointsCode, strokeList.data(),
                        kPointsPerPacket * sizeof(SEvStrokePoint)))
      return false;
    // Emptied only after the write succeeded; on failure the points stay and the new one is not
    // added.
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
  if (!isRecording() || strokeCnt > kPointsPerPacket) return false;
  // The code byte of this packet is the number of points in it, and writing it as an event ends
  // the stroke: begin, points and end become one undo step.
  const bool ok = writeEvent(kGroupLastPoints, static_cast<uint8_t>(strokeCnt), strokeList.data(),
                             strokeCnt * static_cast<uint32_t>(sizeof(SEvStrokePoint)));
  // The stroke is over for the recorder even when the write failed, so a new one can begin.
  evEnbStat.remove(enbStroking);
  strokeTotalCnt = strokePacketCnt = 0;
  strokeCnt = 0;
  return ok;
}

// A stroke already ended is a closed event and is removed whole, and from is not used. One still
// open is cut back to from, the position before its status and begin packets.
void CEventRecorder::dropStroke(uint32_t from, bool ended) {
  if (ended)
    removeLastEvent();
  else
    dropOpenPackets(from);
  evEnbStat.remove(enbStroking);
  strokeTotalCnt = strokePacketCnt = 0;
  strokeCnt = 0;
}

}  // namespace zv

// ---- packets that end in rows ----

namespace zv {

bool CEventRecorder::writeRows(uint8_t group, uint8_t code, const void* rec, uint32_t len,
                               std::span<const uint8_t> lead, uint32_t rows, uint32_t rowBytes,
                               const TPacketRow& row, bool endsEvent) {
  // Returns false here because writeAuxPacket reports success when nothing is recorded, and the
  // rows, which go through writeDataEx, would then be stored without a head.
  if (!canRecord()) return false;
  const uint32_t saved = curLength;
  if (!writeAuxPacket(group, code, rec, len, lead.empty() ? nullptr : lead.data(), uint32_t(lead.size())))
    return false;
  bool ok = true;
  try {
    // Rows are fetched one at a time, so the image need not lie in memory in one piece. The
    // packet's length already counts them, so a single missing row would shift everything read
    // after it.
    for (uint32_t y = 0; y < rows && ok; ++y) ok = writeDataEx(row(y), rowBytes) == rowBytes;
  } catch (const std::bad_alloc&) {
    ok = false;
  }
  // Without endsEvent the packet stays in the open event for a later packet to close.
  if (ok && endsEvent) ok = closeEvent();
  if (!ok) cutBackTo(saved);  // a packet cut short leaves no trace
  return ok;
}

bool CEventRecorder::pushRowsPacket(int (CEventRecorder::*level)(), uint8_t group, uint8_t code,
                                    const void* rec, uint32_t len, std::span<const uint8_t> lead,
                                    uint32_t rows, uint32_t rowBytes, const TPacketRow& row) {
  if (!isRecording()) return false;
  // Added up in 64 bits: a record of 20 bytes, 8 leading bytes and 100 rows of 50 make 5028, which
  // the length worked out from the record must match before anything is written.
  const uint64_t total = uint64_t(len) + lead.size() + uint64_t(rows) * rowBytes;
  std::vector<uint8_t> head(static_cast<const uint8_t*>(rec), static_cast<const uint8_t*>(rec) + len);
  if (packetLengthFromFields(group, code, head.data(), head.size()) != int64_t(total)) return false;
  if (level && (this->*level)() == 2) return false;
  return writeRows(group, code, rec, len, lead, rows, rowBytes, row, true);
}

bool CEventRecorder::writeRowsPacket(uint8_t group, uint8_t code, const void* rec, uint32_t len,
                                     std::span<const uint8_t> lead, uint32_t rows, uint32_t rowBytes,
                                     const TPacketRow& row) {
  return writeRows(group, code, rec, len, lead, rows, rowBytes, row, false);
}

}  // namespace zv

// ---- a packet with the status it sets, status records of the open event ----

namespace zv {

bool CEventRecorder::pushPacketWithStatus(uint8_t group, uint8_t code, const void* rec, uint32_t len,
                                          const void* var, uint32_t vlen, uint8_t statusCode,
                                          std::span<const uint8_t> status, std::span<const uint8_t> statusVar) {
  if (!isRecording()) return false;
  std::vector<uint8_t> head(static_cast<const uint8_t*>(rec), static_cast<const uint8_t*>(rec) + len);
  if (packetLengthFromFields(group, code, head.data(), head.size()) != int64_t(len) + vlen) return false;
  const uint32_t saved = curLength;
  if (!writeAuxPacket(group, code, rec, len, var, vlen)) return false;
  // Here the status comes after the packet and closes the event, the reverse of pushWithStatus: it
  // records the state the command sets, not the one it needs.
  if (writeEvent(kGroupStatus, statusCode, status.data(), uint32_t(status.size()), statusVar.data(),
                 uint32_t(statusVar.size()))) {
    const int member = statusMemberOfCode(statusCode);
    if (member >= 0) evEnbStat.add(unsigned(member));
    return true;
  }
  cutBackTo(saved);  // all or nothing: the packet without its status is not left behind
  return false;
}

// Writes the record without comparing it with the cache. With keep, the value is also cached, so
// that an equal writeStatus later is skipped; without it, only the member is switched on.
bool CEventRecorder::writeStatusRecord(uint8_t code, const void* rec, uint32_t len, const void* var,
                                       uint32_t vlen, bool keep) {
  if (!writeAuxPacket(kGroupStatus, code, rec, len, var, vlen)) return false;
  if (keep) {
    writeStatusCacheOnly(code, rec, len);
  } else {
    const int member = statusMemberOfCode(code);
    if (member >= 0) evEnbStat.add(unsigned(member));
  }
  return true;
}

}  // namespace zv
