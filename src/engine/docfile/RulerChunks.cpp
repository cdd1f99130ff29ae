/*
 * Saves rulers and the state of their list as tagged little-endian chunks and restores them. Each
 * ruler chunk holds a fixed head, the title and then a record whose layout depends on the ruler
 * type. rulerTypeData decides for both directions which types are known and which record version
 * and size are current. The readers start behind the tag and size fields, which the caller has
 * already consumed, so their offsets are 8 lower than the writers'.
 */
#include "docfile/RulerChunks.h"

#include <new>

#include "files/FileText.h"
#include "rulers/CircleRuler.h"
#include "rulers/ParallelRuler.h"
#include "rulers/Perspective.h"
#include "rulers/RadiantRuler.h"

namespace zv {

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

std::unique_ptr<TRulerData> makeDefaultRuler(int32_t type, sSize paperSize) {
  const sRect r{0, 0, paperSize.x, paperSize.y};
  switch (type) {
    case typeRulerPersOne:
    case typeRulerPersTwo:
    case typeRulerPersThree: {
      auto p = std::make_unique<TPerspectiveData>();
      if (type == typeRulerPersOne)
        p->initOnePointParam(r);
      else if (type == typeRulerPersTwo)
        p->initTwoPointParam(r);
      else
        p->initThreePointParam(r);
      return p;
    }
    case typeRulerParallel:
      return std::make_unique<TParallelData>();
    case typeRulerRadiation:
      return std::make_unique<TRadiantData>(r);
    case typeRulerCircle:
      return std::make_unique<TCircleRulerData>(r);
    default:
      return nullptr;
  }
}

TStatus WriteRulerChunk(TStream& s, TRulerData& ruler) {
  uint16_t version = 0, size = 0;
  if (!rulerTypeData(ruler.rulerType(), version, size)) return ST_RULER_TYPE;
  std::vector<uint8_t> data;
  TStatus got = ST_EXCEPTION;
  switch (ruler.rulerType()) {
    case typeRulerParallel:
      got = GetParallelRulerRecord(ruler, data);
      break;
    case typeRulerRadiation:
      got = GetRadiantRulerRecord(ruler, data);
      break;
    case typeRulerCircle:
      got = GetCircleRulerRecord(ruler, data);
      break;
    // Unknown types were turned away above, so only the three perspective types get here.
    default:
      got = GetPerspectiveRulerRecord(ruler, data);
      break;
  }
  if (got != ST_OK) return got;
  // The head states the size from rulerTypeData, so a record of another length would make head and
  // data disagree. The checks up to here run before the first write, so a refused ruler puts no
  // bytes into the stream.
  if (data.size() != size) return ST_EXCEPTION;
  const std::u16string title = ruler.title();
  const uint32_t b = uint32_t(title.size() * 2);
  uint8_t h[kRulerHeadBytes] = {};
  putLE32(h, kTagRuler);
  // The chunk size covers 26 head bytes and the title area but not the type record, whose length
  // stands at offset 24. A reader has to add that length to reach the next chunk.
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
  return s.WriteBuffer(data.data(), size) == ST_OK ? ST_OK : ST_WRITE_FAILED;
}

TStatus WriteRulerChunkGuarded(TStream& s, TRulerData& ruler) {
  return GuardedChunkWrite(s, [&](TStream& st) { return WriteRulerChunk(st, ruler); });
}

// A ruler that fails is reported through the hook and left out of the count, and the loop goes on
// with the next. The step hook runs either way, so progress still reaches its end. A null list
// gives 0.
int32_t WriteRulerChunksAll(TStream& s, TRulerMngr* list, const SRulerSaveHooks& hooks) {
  int32_t written = 0;
  for (int32_t i = 0; list && i < list->count(); ++i) {
    TRulerData& r = *list->getRulerData(i);
    if (hooks.saving) hooks.saving(r.title());
    const TStatus st = WriteRulerChunkGuarded(s, r);
    if (st == ST_OK)
      ++written;
    else if (hooks.failed)
      hooks.failed(r.title(), st);
    if (hooks.step) hooks.step();
  }
  return written;
}

TStatus WriteRulerListChunk(TStream& s, TRulerMngr* list) {
  if (!list) return ST_NO_RULER_LIST;
  return GuardedChunkWrite(s, [&](TStream& st) {
    uint8_t r[24] = {};
    putLE32(r, kTagRulerList);
    putLE32(r + 4, 16);
    putLE32(r + 8, uint32_t(list->totalNum()));
    putLE32(r + 12, uint32_t(list->activeIndex()));
    return st.WriteBuffer(r, sizeof r) == ST_OK ? ST_OK : TStatus(ST_WRITE_FAILED);
  });
}

TStatus ReadRulerChunk(TStream& s, TRulerMngr* list, uint32_t chunkSize, sSize paperSize, RulerWarnFn warn) {
  try {
    uint8_t h[26];
    if (s.ReadBuffer(h, sizeof h) != ST_OK) return ST_READ_FAILED;
    // Keeps the unsigned subtractions below from wrapping. A chunkSize of 40, for example, leaves
    // 14 bytes for the title area.
    if (chunkSize < 26) return ST_WRONG_SIZE;
    const int64_t pos = s.getPosition(), total = s.getSize();
    if (int64_t(chunkSize - 26) > total - pos) return ST_READ_FAILED;
    std::u16string title;
    if (TStatus st = ReadWideString(s, chunkSize - 26, title)) return st;
    if (!list) return ST_NO_RULER_LIST;
    const int32_t type = int32_t(getLE32(h + 4));
    const uint16_t dens = getLE16(h + 8), visible = getLE16(h + 10);
    const uint16_t version = getLE16(h + 14), dataSize = getLE16(h + 16);
    // Works from the current position, so the title must have been read first; it then lands just
    // behind the type record.
    auto skipData = [&]() -> TStatus {
      const int64_t next = s.getPosition() + dataSize;
      if (next > s.getSize()) return ST_CHUNK_BEYOND_END;
      return s.setPosition(next) ? ST_OK : ST_SEEK_FAILED;
    };
    uint16_t cur = 0, curSize = 0;
    if (!rulerTypeData(type, cur, curSize)) {
      if (warn) warn(ST_RULER_TYPE);
      // An unknown type costs only this ruler: after the warning and a successful skip the result
      // is ST_OK, and the stream stands behind the record.
      return skipData();
    }
    std::unique_ptr<TRulerData> ruler;
    if (version > cur) {
      // Data newer than this reader: a default ruler of the kind stands in.
      if (warn) warn(ST_BAD_VERSION);
      if (TStatus st = skipData()) return st;
      try {
        ruler = makeDefaultRuler(type, paperSize);
      } catch (const std::bad_alloc&) {
        return ST_RULER_NOT_CREATED;
      }
      if (!ruler) return ST_RULER_NOT_CREATED;
    } else {
      uint16_t want;
      // Perspective and parallel records have a shorter or longer layout by version, the others a
      // single one. The comparison relies on the perspective types having the lowest values of the
      // known types.
      if (type <= typeRulerPersThree)
        want = version == 1 ? kPersDataBytesV1 : kPersDataBytes;
      else if (type == typeRulerParallel)
        want = version == 1 ? kParallelDataBytesV1 : kParallelDataBytes;
      else
        want = curSize;
      std::vector<uint8_t> raw(want);
      if (s.ReadBuffer(raw.data(), want) != ST_OK || dataSize != want) return ST_READ_FAILED;
      try {
        ruler = makeRulerFromTypeData(type, raw.data(), raw.size());
      } catch (const std::bad_alloc&) {
        return ST_RULER_NOT_CREATED;
      }
      if (!ruler) return ST_RULER_TYPE;
    }
    ruler->setTitle(title);
    ruler->setDens(uint8_t(dens));
    ruler->setVisible(visible != 0);
    // Inserting at the count appends, so rulers keep the order of their chunks.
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
    // Set before the totals are compared, so the active index is applied even when ST_RULER_TOTAL
    // is returned.
    list->setActiveIndex(int32_t(getLE32(r + 4)));
    return list->totalNum() != int32_t(getLE32(r)) ? TStatus(ST_RULER_TOTAL) : TStatus(ST_OK);
  } catch (...) {
    return ST_EXCEPTION;
  }
}

}  // namespace zv
