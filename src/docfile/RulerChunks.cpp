/*
 * Stores rulers as chunks in a document stream and reads them back. A ruler's type-specific data
 * stays a block of raw bytes in TStoredRuler, whose size and current version come from
 * rulerTypeData. Writing emits the current version, while reading also takes version 1 of the
 * perspective and parallel data and converts it in normaliseRulerData before the ruler joins the
 * list. The list chunk carries the total and the active index, and is checked against the list as
 * it stands when that chunk is read.
 */
#include "docfile/RulerChunks.h"

#include <cstring>
#include <new>

#include "files/FileText.h"

namespace zv {

// Version is the one written and size the byte count of its data. For an unknown type both outputs
// stay untouched, which is why the callers set them to zero first.
bool rulerTypeData(int32_t type, uint16_t& version, uint16_t& size) {
  switch (type) {
    case typeRulerPersOne:
    case typeRulerPersTwo:
    case typeRulerPersThree:
      version = 2;
      size = kPersDataBytes;
      return true;
    case typeRulerParallel:
      version = 2;
      size = kParallelDataBytes;
      return true;
    case typeRulerRadiation:
      version = 1;
      size = kRadiantDataBytes;
      return true;
    case typeRulerCircle:
      version = 1;
      size = kCircleDataBytes;
      return true;
    default:
      return false;
  }
}

// The data starts as zeros of the type's size, so a ruler of a known type can be written at once.
// An unknown type leaves it empty.
TStoredRuler::TStoredRuler(TRulerType type) : TRulerData(type) {
  uint16_t v = 0, n = 0;
  rulerTypeData(type, v, n);
  m_data.assign(n, 0);
}

// A wrong size is refused and the old data kept. The content is not examined here; ReadRulerChunk
// normalises it beforehand.
bool TStoredRuler::setTypeData(std::vector<uint8_t> data) {
  uint16_t v = 0, n = 0;
  if (!rulerTypeData(rulerType(), v, n) || data.size() != n) return false;
  m_data = std::move(data);
  return true;
}

namespace {

// The whole 16-bit word is tested, so 256, whose low byte is zero, also becomes 1.
void boolWord(uint8_t* p) {
  putLE16(p, getLE16(p) != 0 ? 1 : 0);
}

// Perspective data of version 2 as the ruler keeps it: vanishing points beyond the
// type's count and the reserved bytes are zero, visibility is 0 or 1.
void normalisePers(int32_t type, std::vector<uint8_t>& d) {
  // This works only while the perspective type constants equal their number of points.
  const int vps = type;  // one, two or three points
  boolWord(d.data() + 16);
  std::memset(d.data() + 18, 0, 4);
  for (int i = 0; i < 3; ++i) {
    // The three point entries start at 22, 70 and 118 and end at 166. Each has 40 bytes of data,
    // two switch words at 40 and 42, and 4 reserved bytes.
    uint8_t* e = d.data() + 22 + 48 * i;
    if (i >= vps) {
      std::memset(e, 0, 48);
      continue;
    }
    boolWord(e + 40);
    boolWord(e + 42);
    std::memset(e + 44, 0, 4);
  }
  for (int i = 0; i < 3; ++i) boolWord(d.data() + 234 + 2 * i);
  std::memset(d.data() + 244, 0, 4);
}

}  // namespace

// The vectors must be distinct, since out is cleared before in is read. Any version other than 1
// is taken as the current layout, so the caller has to sort out newer ones first. After a false
// result out is not usable.
bool normaliseRulerData(int32_t type, uint16_t version, const std::vector<uint8_t>& in,
                        std::vector<uint8_t>& out) {
  uint16_t cur = 0, size = 0;
  if (!rulerTypeData(type, cur, size)) return false;
  out.assign(size, 0);
  switch (type) {
    case typeRulerPersOne:
    case typeRulerPersTwo:
    case typeRulerPersThree:
      if (version == 1) {
        if (in.size() != kPersDataBytesV1) return false;
        std::memcpy(out.data(), in.data(), 16);  // eye level point, angle, colour
        putLE16(out.data() + 16, 1);             // the older data has no switch: shown
        for (int i = 0; i < 3; ++i) {
          std::memcpy(out.data() + 22 + 48 * i, in.data() + 16 + 40 * i, 40);
          putLE16(out.data() + 22 + 48 * i + 40, 1);  // the lines were always shown
          putLE16(out.data() + 22 + 48 * i + 42, 1);
        }
        // All that follows the points moves up by 30 bytes: 6 for the added switch and reserve,
        // and 3 * 8 for the longer point entries. So 136 goes to 166, 192 to 222, 204 to 234 and
        // 210 to 240.
        std::memcpy(out.data() + 166, in.data() + 136, 56);
        std::memcpy(out.data() + 222, in.data() + 192, 12);
        std::memcpy(out.data() + 234, in.data() + 204, 6);
        std::memcpy(out.data() + 240, in.data() + 210, 4);
      } else {
        if (in.size() != kPersDataBytes) return false;
        out = in;
      }
      // Both versions pass through here, which also clears the switches set above for points the
      // type does not have.
      normalisePers(type, out);
      return true;
    case typeRulerParallel:
      if (version == 1) {
        if (in.size() != kParallelDataBytesV1) return false;
        std::memcpy(out.data(), in.data(), 10);  // the snap way becomes the first
      } else {
        if (in.size() != kParallelDataBytes) return false;
        // Only these 11 bytes are taken over; whatever follows them in the input is dropped and
        // stays zero.
        std::memcpy(out.data(), in.data(), 11);
      }
      return true;
    case typeRulerRadiation:
      if (in.size() != kRadiantDataBytes) return false;
      out = in;
      return true;
    default:  // circle
      if (in.size() != kCircleDataBytes) return false;
      std::memcpy(out.data(), in.data(), 56);
      return true;
  }
}

// Type and data size are checked before the first write, so a refused ruler leaves the stream
// untouched. A write failing later can leave part of a chunk behind; WriteRulerChunkGuarded runs
// this through GuardedChunkWrite.
TStatus WriteRulerChunk(TStream& s, TRulerData& ruler) {
  uint16_t version = 0, size = 0;
  if (!rulerTypeData(ruler.rulerType(), version, size)) return ST_RULER_TYPE;
  auto* stored = dynamic_cast<TStoredRuler*>(&ruler);
  if (!stored || stored->typeData().size() != size) return ST_EXCEPTION;
  const std::u16string title = ruler.title();
  const uint32_t b = uint32_t(title.size() * 2);
  uint8_t h[kRulerHeadBytes] = {};
  putLE32(h, kTagRuler);
  // The size counts the 26 head bytes after this field and the title area, but not the type data,
  // whose length is in the word at 24. A reader has to step over that data separately.
  putLE32(h + 4, 26 + textAreaSize(b));
  putLE32(h + 8, uint32_t(ruler.idx()));
  putLE32(h + 12, uint32_t(ruler.rulerType()));
  putLE16(h + 16, ruler.dens());
  putLE16(h + 18, ruler.visible() ? 1 : 0);
  putLE16(h + 20, uint16_t(b + 1));
  putLE16(h + 22, version);
  putLE16(h + 24, size);
  if (s.WriteBuffer(h, sizeof h) != ST_OK) return ST_WRITE_FAILED;
  if (WriteWideTitle(s, title) != ST_OK) return ST_WRITE_FAILED;
  return s.WriteBuffer(stored->typeData().data(), size) == ST_OK ? ST_OK : ST_WRITE_FAILED;
}

TStatus WriteRulerChunkGuarded(TStream& s, TRulerData& ruler) {
  return GuardedChunkWrite(s, [&](TStream& st) { return WriteRulerChunk(st, ruler); });
}

TStatus WriteRulerListChunk(TStream& s, TRulerMngr* list) {
  if (!list) return ST_NO_RULER_LIST;
  return GuardedChunkWrite(s, [&](TStream& st) {
    uint8_t r[24] = {};
    putLE32(r, kTagRulerList);
    // The 16 bytes are those after tag and size; the last 8 of them stay zero.
    putLE32(r + 4, 16);
    putLE32(r + 8, uint32_t(list->totalNum()));
    putLE32(r + 12, uint32_t(list->activeIndex()));
    return st.WriteBuffer(r, sizeof r) == ST_OK ? ST_OK : TStatus(ST_WRITE_FAILED);
  });
}

// Expects the stream just behind the tag and size, so each field lies 8 bytes lower than in
// WriteRulerChunk: the type is at 4 here and at 12 there.
TStatus ReadRulerChunk(TStream& s, TRulerMngr* list, uint32_t chunkSize, sSize, RulerWarnFn warn) {
  try {
    uint8_t h[26];
    if (s.ReadBuffer(h, sizeof h) != ST_OK) return ST_READ_FAILED;
    // This has to precede the subtraction below, which is unsigned: a size of 25 would wrap to
    // 4294967295.
    if (chunkSize < 26) return ST_WRONG_SIZE;
    const int64_t pos = s.getPosition(), total = s.getSize();
    if (int64_t(chunkSize - 26) > total - pos) return ST_READ_FAILED;
    std::u16string title;
    if (TStatus st = ReadWideString(s, chunkSize - 26, title)) return st;
    if (!list) return ST_NO_RULER_LIST;
    const int32_t type = int32_t(getLE32(h + 4));
    const uint16_t dens = getLE16(h + 8), visible = getLE16(h + 10);
    const uint16_t version = getLE16(h + 14), dataSize = getLE16(h + 16);
    auto skipData = [&]() -> TStatus {
      const int64_t next = s.getPosition() + dataSize;
      if (next > s.getSize()) return ST_CHUNK_BEYOND_END;
      return s.setPosition(next) ? ST_OK : ST_SEEK_FAILED;
    };
    uint16_t cur = 0, curSize = 0;
    // An unknown type is not an error: after the warning its data is skipped, and the result is
    // ST_OK with no ruler added.
    if (!rulerTypeData(type, cur, curSize)) {
      if (warn) warn(ST_RULER_TYPE);
      return skipData();
    }
    std::unique_ptr<TStoredRuler> ruler;
    try {
      ruler = std::make_unique<TStoredRuler>(TRulerType(type));
    } catch (const std::bad_alloc&) {
      return ST_RULER_NOT_CREATED;
    }
    if (version > cur) {
      // Data newer than this reader: a default ruler of the kind stands in.
      if (warn) warn(ST_BAD_VERSION);
      // The layout is unknown, so the stream moves on by the length given in the file. The ruler
      // keeps its zeroed data but still receives the title, density and visibility below.
      if (TStatus st = skipData()) return st;
    } else {
      uint16_t want;
      if (type <= typeRulerPersThree)
        want = version == 1 ? kPersDataBytesV1 : kPersDataBytes;
      else if (type == typeRulerParallel)
        want = version == 1 ? kParallelDataBytesV1 : kParallelDataBytes;
      else
        want = curSize;
      // The expected length follows from type and version, and the length in the file must agree
      // with it; it never sets the size of the buffer.
      std::vector<uint8_t> raw(want), data;
      if (s.ReadBuffer(raw.data(), want) != ST_OK || dataSize != want) return ST_READ_FAILED;
      if (!normaliseRulerData(type, version, raw, data) || !ruler->setTypeData(std::move(data)))
        return ST_RULER_TYPE;
    }
    ruler->setTitle(title);
    ruler->setDens(uint8_t(dens));
    ruler->setVisible(visible != 0);
    // Appending makes the order in the file the order in the list; the index stored in the head is
    // not used.
    if (list->insertData(list->count(), std::move(ruler)) < 0) return ST_RULER_NOT_INSERTED;
    return ST_OK;
  } catch (...) {
    return ST_EXCEPTION;
  }
}

TStatus ReadRulerListChunk(TStream& s, TRulerMngr* list) {
  try {
    uint8_t r[16];
    if (s.ReadBuffer(r, sizeof r) != ST_OK) return ST_READ_FAILED;
    if (!list) return ST_NO_RULER_LIST;
    // The active index is set before the totals are compared, so it stays set when ST_RULER_TOTAL
    // is returned.
    list->setActiveIndex(int32_t(getLE32(r + 4)));
    return list->totalNum() != int32_t(getLE32(r)) ? TStatus(ST_RULER_TOTAL) : TStatus(ST_OK);
  } catch (...) {
    return ST_EXCEPTION;
  }
}

}  // namespace zv
