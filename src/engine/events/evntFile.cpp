#include "events/evntFile.h"

#include <sys/stat.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "pixels/lh5.h"
#include "platform/ByteOrder.h"
#include "platform/Notice.h"
#include "platform/Texts.h"

namespace zv {

namespace {

bool badVersion(uint16_t v) {
  return v > kEventDataVersion || v == 53;
}

void countStep(IEventProgress* p, uint32_t n = 1) {
  if (p) p->incStep(n);
}

// The header fields that ZEVP and ZEVS share, from offset 8 to 40.
void putCommonHead(uint8_t* h, IEventDocument& doc, uint16_t version, uint16_t flags, uint32_t events,
                   uint32_t len) {
  putLE32(h + 8, static_cast<uint32_t>(doc.paperWidth()));
  putLE32(h + 12, static_cast<uint32_t>(doc.paperHeight()));
  putLE16(h + 16, version);
  putLE16(h + 18, flags);
  putLE16(h + 20, kAppVerMajor);
  putLE16(h + 22, kAppVerMinor);
  putLE32(h + 24, events);
  putLE32(h + 28, len);
}

bool inflateExactly(const uint8_t* src, uint32_t srcLen, uint8_t* dst, uint32_t n) {
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return false;
  z.next_in = const_cast<Bytef*>(src);
  z.avail_in = srcLen;
  z.next_out = dst;
  z.avail_out = n;
  int r = inflate(&z, Z_FINISH);
  if (r == Z_BUF_ERROR && z.avail_out == 0) {
    // The output is full: the stream must end right here, not hold more than stated.
    uint8_t probe;
    z.next_out = &probe;
    z.avail_out = 1;
    r = inflate(&z, Z_FINISH);
    if (z.avail_out == 0) r = Z_DATA_ERROR;
  }
  const bool ok = r == Z_STREAM_END && z.total_out == n;
  inflateEnd(&z);
  return ok;
}

bool decodeLh5(const uint8_t* src, uint32_t srcLen, uint8_t* dst, uint32_t n) {
  TLh5Decoder d;
  return d.decode(src, srcLen, dst, n) == 0;
}

// Loads a single stream of `len` bytes into the player.
TStatus loadStream(TStream& s, CEventMngr& player, uint32_t len, uint32_t events) {
  if (!player.restart()) return ST_EV_NO_PLAYER;
  std::vector<uint8_t> piece(std::min<uint32_t>(std::max<uint32_t>(len, 1), player.getUnitLength()));
  uint32_t done = 0;
  while (done < len) {
    const uint32_t want = std::min<uint32_t>(len - done, static_cast<uint32_t>(piece.size()));
    const int64_t got = s.Read(piece.data(), want);
    if (got > 0 && player.writeDataEx(piece.data(), got) != got) break;
    if (got > 0) done += static_cast<uint32_t>(got);
    if (got < int64_t(want)) break;
  }
  player.setupPlayPos(done, events);
  if (done != len) return ST_EV_STREAM_SHORT;
  return ST_OK;
}

// The events of the first `len` bytes of a stream, counted as the player steps through
// them: every packet of an operation is one event, except that a stroke's begin and its
// point packets make one event with the packet that ends it. False when a head is unknown
// or a packet runs past `len`: such a stream cannot be checked here, and the player
// reports it where it stops.
bool countStreamEvents(const CEventMngr& m, uint32_t len, uint32_t& events) {
  events = 0;
  bool inStroke = false;
  uint64_t p = 0;
  while (p < len) {
    uint8_t h[2];
    if (p + 2 > len || m.readData(static_cast<uint32_t>(p), h, 2) != 2) return false;
    p += 2;
    const uint8_t g = h[0];
    int64_t n;
    if ((g == kGroupStatus && h[1] == kStBrush6Unused168) ||
        (isStrokeBeginGroup(g) && h[1] == kStrokeBeginActiveCode))
      n = 0;  // heads without a record
    else
      n = m.getPacketLength({h[0], h[1]}, static_cast<uint32_t>(p));
    if (n < 0 || p + uint64_t(n) > len) return false;
    p += uint64_t(n);
    if (g == kGroupStatus || g == kGroupInfo) continue;
    if (g == kGroupPoints) {
      inStroke = true;
    } else if (g == kGroupLastPoints) {
      ++events;
      inStroke = false;
    } else if (isStrokeBeginGroup(g)) {
      if (inStroke) ++events;  // a stroke left open ends where the next begins
      inStroke = true;
    } else {
      if (inStroke) ++events;
      inStroke = false;
      ++events;
    }
  }
  return true;
}

// The head's event count must be the stream's: a count that disagrees would make the
// player's progress and its undo of played events wrong.
TStatus checkEventCount(const CEventMngr& m, uint32_t len, uint32_t events) {
  uint32_t found = 0;
  if (countStreamEvents(m, len, found) && found != events) return ST_WRONG_SIZE;
  return ST_OK;
}

}  // namespace

const char* EventFileKindOfVersion(uint16_t v) {
  if (v >= 80) return ".ze6";
  if (v >= 48) return ".ze5";
  if (v >= 32) return ".ze4";
  if (v >= 16) return ".ze3";
  return ".zes";
}

// ---- writing ----

TStatus WriteEventBlocks(TStream& s, const CEventRecorder& rec, IEventProgress* progress) {
  const uint32_t unit = rec.getUnitLength();
  uint32_t remaining = rec.DataLength();
  if (remaining == 0 || rec.segmentCount() == 0) return ST_EV_NO_DATA;
  std::vector<uint8_t> copy, packed;
  try {
    // No block holds more than the data: a short recording needs no whole segment.
    const uint32_t most = std::min(unit, remaining);
    copy.resize(most);
    packed.resize(compressBound(most));
  } catch (const std::bad_alloc&) {
    return ST_OUT_OF_MEMORY;
  }
  uint32_t pos = 0;
  for (size_t i = 0; i < rec.segmentCount() && remaining > 0; ++i) {
    const uint32_t n = std::min(remaining, rec.segment(i)->length);
    if (n > unit) return ST_EV_SEGMENT_SIZE;
    if (rec.readData(pos, copy.data(), n) != n) return ST_EV_SEGMENT_SHORT;
    uLongf c = static_cast<uLongf>(packed.size());
    if (compress2(packed.data(), &c, copy.data(), n, Z_BEST_SPEED) != Z_OK) return ST_WRITE_FAILED;
    uint8_t head[kZbevHeadSize] = {};
    putLE32(head, kTagZBEV);
    putLE32(head + 4, 20 + roundUp4(static_cast<uint32_t>(c)));
    putLE32(head + 8, pos);
    putLE32(head + 12, n);
    putLE32(head + 16, static_cast<uint32_t>(c));
    head[20] = 1;  // zlib
    if (s.WriteBuffer(head, kZbevHeadSize) != ST_OK || s.WriteBuffer(packed.data(), int64_t(c)) != ST_OK ||
        WritePadding(s, roundUp4(static_cast<uint32_t>(c)) - static_cast<uint32_t>(c)) != ST_OK)
      return ST_WRITE_FAILED;
    pos += n;
    remaining -= n;
    countStep(progress);
  }
  return ST_OK;
}

TStatus WriteSegmentedEvents(TStream& s, IEventDocument& doc, int32_t version, IEventProgress* progress,
                             int32_t flags) {
  CEventRecorder* rec = doc.recorder();
  if (!rec) return ST_EV_NO_DATA;
  const uint32_t len = rec->DataLength();
  if (len == 0) return ST_EV_NO_DATA;
  uint16_t v = kEventDataVersion;
  if (version >= 0 && version <= kEventDataVersion)
    v = static_cast<uint16_t>(version);
  else if (rec->getFileVersion() >= kEventDataVersion)
    v = rec->getFileVersion();
  const uint32_t unit = rec->getUnitLength();
  uint8_t head[kZevpSize] = {};
  putLE32(head, kTagZEVP);
  putLE32(head + 4, kZevpSize - 8);
  putCommonHead(head, doc, v, flags != -1 ? static_cast<uint16_t>(flags) : 0, rec->EventCount(), len);
  putLE32(head + 40, static_cast<uint32_t>((uint64_t(len) + unit - 1) / unit));
  putLE32(head + 44, unit);
  if (s.WriteBuffer(head, kZevpSize) != ST_OK) return ST_WRITE_FAILED;
  return WriteEventBlocks(s, *rec, progress);
}

TStatus WriteSingleStreamEvents(TStream& s, IEventDocument& doc) {
  CEventRecorder* rec = doc.recorder();
  if (!rec) return ST_EV_NO_DATA;
  const uint32_t len = rec->DataLength();
  if (uint64_t(roundUp4(len)) + 32 > 0xFFFFFFFFull || len > 0xFFFFFFF0u) return ST_WRITE_FAILED;
  uint8_t head[kZevsHeadSize] = {};
  putLE32(head, kTagZEVS);
  putLE32(head + 4, roundUp4(len) + 32);
  putCommonHead(head, doc, kEventDataVersion, 0, rec->EventCount(), len);
  if (s.WriteBuffer(head, kZevsHeadSize) != ST_OK) return ST_WRITE_FAILED;
  if (rec->saveDataAll(s) != int64_t(len)) return ST_WRITE_FAILED;
  return WritePadding(s, roundUp4(len) - len);
}

TStatus WriteEventChunk(TStream& s, IEventDocument& doc, IEventProgress* progress) {
  return GuardedChunkWrite(s, [&](TStream& st) { return WriteSegmentedEvents(st, doc, -1, progress, -1); });
}

bool SaveEventFile(const std::string& path, IEventDocument& doc, bool withThumbnail, int32_t flags,
                   int32_t version, bool segmented, IEventProgress* progress) {
  CEventRecorder* rec = doc.recorder();
  if (!rec || rec->Status() != esRecording) return false;
  doc.disposeRedo();
  rec->clearRedo();
  if (!rec->pushEventFin()) return false;
  if (progress) progress->reset(rec->getDataSegCount() + (withThumbnail ? 1 : 0), 0);
  TStatus st;
  try {
    // Written beside the old file and renamed over it: a failed save keeps the old one.
    st = SaveFileSafely(path, [&](TStream& s) -> TStatus {
      if (withThumbnail) {
        if (progress) progress->setMsg2(shownText("Saving the thumbnail..."));
        const TStatus t = doc.writeThumbnail(s, version > 15);
        if (t != ST_OK) return t;
        countStep(progress);
      }
      if (progress) progress->setMsg2(shownText("Saving the event record..."));
      return segmented ? WriteSegmentedEvents(s, doc, version, progress, flags)
                       : WriteSingleStreamEvents(s, doc);
    });
  } catch (...) {
    st = ST_EXCEPTION;
  }
  if (!rec->removeEventFin()) notice().showWarning("Alert: failed to remove EventFin!");
  return st == ST_OK;
}

// ---- reading ----

TStatus ReadEventFileHead(TStream& s, uint8_t head[40]) {
  const int64_t start = s.getPosition();
  if (s.Read(head, 40) != 40) return ST_READ_FAILED;
  if (getLE32(head) == kTagZTNL) {
    const TStatus st = SkipChunk(s, start, getLE32(head + 4));
    if (st != ST_OK) return st;
    if (s.Read(head, 40) != 40) return ST_READ_FAILED;
  }
  const uint32_t tag = getLE32(head);
  return tag == kTagZEVP || tag == kTagZEVS ? ST_OK : ST_WRONG_TAG;
}

TStatus ReadEventBlock(TStream& s, CEventMngr& player, uint32_t& appended, uint32_t room) {
  appended = 0;
  uint8_t head[kZbevHeadSize];
  if (s.Read(head, kZbevHeadSize) != kZbevHeadSize) return ST_READ_FAILED;
  if (getLE32(head) != kTagZBEV) return ST_WRONG_TAG;
  const uint32_t size = getLE32(head + 4);
  const uint32_t n = getLE32(head + 12);
  // Blocks follow each other without gaps: each begins where the stream so far ends.
  if (getLE32(head + 8) != player.CurLength()) return ST_WRONG_SIZE;
  const uint8_t kind = head[20];
  // A size under the block's own head cannot hold any data.
  if (size < 20) return ST_WRONG_SIZE;
  // A block never holds more than one segment; a larger claim is refused
  // before anything is allocated for it.
  if (n > player.getUnitLength()) return ST_EV_SEGMENT_SIZE;
  const uint32_t packedLen = size - 20;
  const int64_t here = s.getPosition(), total = s.getSize();
  if (here < 0 || total < 0 || here + int64_t(packedLen) > total) return ST_CHUNK_BEYOND_END;
  if (kind != 0 && kind != 1) return ST_WRONG_KIND;
  std::vector<uint8_t> packed, out;
  try {
    packed.resize(packedLen);
    out.resize(n);
  } catch (const std::bad_alloc&) {
    return ST_OUT_OF_MEMORY;
  }
  if (packedLen && s.Read(packed.data(), packedLen) != int64_t(packedLen)) return ST_READ_FAILED;
  // The stated size must be reached exactly: nothing unwritten enters the stream.
  const bool ok = kind == 1 ? inflateExactly(packed.data(), packedLen, out.data(), n)
                            : decodeLh5(packed.data(), packedLen, out.data(), n);
  if (!ok) return ST_EV_SEGMENT_SHORT;
  // The blocks must add up to the stated length: one reaching past it disagrees.
  if (n > room) return ST_WRONG_SIZE;
  if (n && player.writeDataEx(out.data(), n) != n) return ST_EV_NOT_APPENDED;
  appended = n;
  return ST_OK;
}

TStatus ReadEventBlocks(TStream& s, CEventMngr& player, uint32_t length, IEventProgress* progress,
                        uint32_t& bytesRead, uint32_t* blocksRead) {
  bytesRead = 0;
  if (blocksRead) *blocksRead = 0;
  while (length > 0) {
    const int64_t at = s.getPosition();
    uint32_t n = 0;
    const TStatus st = ReadEventBlock(s, player, n, length);
    if (st != ST_OK) {
      s.setPosition(at);
      return st;
    }
    if (n == 0) {  // a block that adds nothing cannot bring the length closer
      s.setPosition(at);
      return ST_EV_SEGMENT_SHORT;
    }
    bytesRead += n;
    length -= n;
    if (blocksRead) ++*blocksRead;
    countStep(progress);
  }
  return ST_OK;
}

namespace {

// The head's numbers must agree with each other and with the file before anything is
// loaded: a length within the ceiling, one block per segment of it, room in the file
// for every block head, and no more events than bytes.
TStatus checkSegmentedHead(TStream& s, uint32_t len, uint32_t blocks, uint32_t unit, uint32_t events,
                           std::string* why) {
  const auto refuse = [why](TStatus st, std::string reason) {
    if (why) *why = std::move(reason);
    return st;
  };
  if (len == 0) return refuse(ST_WRONG_SIZE, "it declares no bytes of events");
  if (uint64_t(len) > CEventMngr::dataCeiling())
    return refuse(ST_EV_TOO_LARGE, "it declares " + std::to_string(len) + " bytes of events; the largest recording is " +
                                       std::to_string(CEventMngr::dataCeiling()) + " bytes");
  if (uint64_t(blocks) != (uint64_t(len) + unit - 1) / unit)
    return refuse(ST_WRONG_SIZE, "it declares " + std::to_string(blocks) + " blocks for " + std::to_string(len) +
                                     " bytes of events, which take " +
                                     std::to_string((uint64_t(len) + unit - 1) / unit));
  if (events > len)
    return refuse(ST_WRONG_SIZE, "it declares " + std::to_string(events) + " events in " + std::to_string(len) +
                                     " bytes, more events than bytes");
  const int64_t here = s.getPosition(), total = s.getSize();
  if (here < 0 || total < here || uint64_t(total - here) < uint64_t(blocks) * kZbevHeadSize)
    return refuse(ST_CHUNK_BEYOND_END, "it declares " + std::to_string(blocks) +
                                           " blocks of events, more than the rest of the file holds");
  return ST_OK;
}

}  // namespace

TStatus ReadSegmentedEvents(TStream& s, IEventDocument& doc, IEventProgress* progress, bool checkVersion,
                            std::string* why) {
  uint8_t head[kZevpSize];
  if (s.Read(head, kZevpSize) != kZevpSize) return ST_READ_FAILED;
  const TStatus tagSt = CheckChunkTagSize(head, kTagZEVP, kZevpSize - 8);
  if (tagSt != ST_OK) return tagSt;
  CEventMngr* player = doc.player();
  if (!player || !player->isInitOK()) return ST_EV_NO_PLAYER;
  const uint16_t version = getLE16(head + 16), flags = getLE16(head + 18);
  const uint32_t events = getLE32(head + 24), len = getLE32(head + 28);
  const uint32_t blocks = getLE32(head + 40), unit = getLE32(head + 44);
  if (checkVersion && badVersion(version)) return ST_BAD_VERSION;
  if (blocks == 0) return ST_EV_NO_DATA;
  if (unit != player->getUnitLength()) return ST_EV_SEGMENT_SIZE;
  TStatus st = checkSegmentedHead(s, len, blocks, unit, events, why);
  if (st != ST_OK) return st;
  if (!player->restart()) return ST_EV_NO_PLAYER;
  if (progress) progress->reset(blocks, 0);
  uint32_t got = 0, read = 0;
  st = ReadEventBlocks(s, *player, len, progress, got, &read);
  if (st == ST_OK && read != blocks) st = ST_WRONG_SIZE;
  if (st == ST_OK) st = checkEventCount(*player, got, events);
  if (st == ST_OK) {
    player->setFileVersion(static_cast<uint8_t>(version));
    player->setFileFlags(flags);
  }
  if (got > 0) player->setupPlayPos(std::min(got, len), events);
  return st;
}

TStatus ReadEventData(TStream& s, IEventDocument& doc, IEventProgress* progress, bool checkVersion,
                      std::string* why) {
  uint8_t head[40];
  TStatus st = ReadEventFileHead(s, head);
  if (st != ST_OK) return st;
  if (getLE32(head) == kTagZEVP) {
    if (!s.setPosition(s.getPosition() - 40)) return ST_SEEK_FAILED;
    return ReadSegmentedEvents(s, doc, progress, checkVersion, why);
  }
  const uint32_t size = getLE32(head + 4);
  const uint16_t version = getLE16(head + 16), flags = getLE16(head + 18);
  const uint32_t events = getLE32(head + 24), len = getLE32(head + 28);
  if (checkVersion && badVersion(version)) return ST_BAD_VERSION;
  if (flags != 0) return ST_WRONG_KIND;
  // The chunk holds the stream and at most the padding to a multiple of 4: a length
  // that claims less than the chunk holds would silently cut the recording.
  if (int64_t(size) - int64_t(len) - 32 < 0 || int64_t(size) - int64_t(len) - 32 > 3) return ST_WRONG_SIZE;
  if (uint64_t(len) > CEventMngr::dataCeiling()) {
    if (why)
      *why = "it declares " + std::to_string(len) + " bytes of events; the largest recording is " +
             std::to_string(CEventMngr::dataCeiling()) + " bytes";
    return ST_EV_TOO_LARGE;
  }
  if (events > len) {
    if (why)
      *why = "it declares " + std::to_string(events) + " events in " + std::to_string(len) +
             " bytes, more events than bytes";
    return ST_WRONG_SIZE;
  }
  const int64_t here = s.getPosition(), total = s.getSize();
  if (here < 0) return ST_SEEK_FAILED;
  CEventMngr* player = doc.player();
  if (!player || !player->isInitOK()) return ST_EV_NO_PLAYER;
  // A stream cut short loads what is there and reports it as incomplete.
  st = loadStream(s, *player, len, events);
  if (st != ST_OK) return st;
  st = checkEventCount(*player, len, events);
  if (st != ST_OK) return st;
  player->setFileVersion(static_cast<uint8_t>(version));
  player->setFileFlags(flags);
  if (here + int64_t(size) - 32 > total) return ST_CHUNK_BEYOND_END;
  return s.setPosition(here + int64_t(size) - 32) ? ST_OK : ST_SEEK_FAILED;
}

TStatus LoadEventFile(const std::string& path, IEventDocument& doc, IEventProgress* progress,
                      std::string* why) {
  struct stat sb;
  if (::stat(path.c_str(), &sb) != 0) return ST_FILE_NOT_FOUND;
  CEventMngr* player = doc.player();
  if (!player || !player->isInitOK()) return ST_EV_NO_PLAYER;
  if (progress) {
    progress->reset(1, 0);
    progress->setMsg2(shownText("Loading the event record..."));
  }
  auto f = safeCreateFileStream(path, fmOpenRead | fmShareDenyWrite);
  if (!f) return ST_FILE_NOT_OPEN;
  try {
    return ReadEventData(*f, doc, progress, true, why);
  } catch (...) {
    return ST_EXCEPTION;
  }
}

TStatus ReadEventChunk(TStream& s, IEventDocument& doc, IEventProgress* progress, std::string* why) {
  const int64_t start = s.getPosition();
  TStatus st;
  try {
    st = ReadEventData(s, doc, progress, false, why);
  } catch (...) {
    st = ST_EXCEPTION;
  }
  if (st != ST_OK) s.setPosition(start);
  return st;
}

}  // namespace zv
