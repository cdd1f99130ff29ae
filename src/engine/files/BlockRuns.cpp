#include "files/BlockRuns.h"

#include <zlib.h>

#include <cstring>
#include <new>
#include <vector>

#include "files/ImageFiles.h"

namespace zv {

namespace {

// What differs between the two kinds of store.
struct SRunKind {
  uint32_t tag;
  int32_t unit;       // block edge in the file
  uint32_t pixBytes;  // bytes per pixel
  TStatus blockSize, empty, encoding, inconsistent, alloc;
};
constexpr SRunKind kImageRuns{kTagLayerRun,
                              32,
                              4,
                              ST_LAYER_BLOCK_SIZE,
                              ST_LAYER_RUN_EMPTY,
                              ST_LAYER_RUN_ENCODING,
                              ST_LAYER_RUN_INCONSISTENT,
                              ST_LAYER_BLOCK_ALLOC};
constexpr SRunKind kMaskRuns{kTagMaskRun,
                             64,
                             1,
                             ST_MASK_BLOCK_SIZE,
                             ST_MASK_RUN_EMPTY,
                             ST_MASK_RUN_ENCODING,
                             ST_MASK_RUN_INCONSISTENT,
                             ST_MASK_BLOCK_ALLOC};

uint32_t blockBytes(const SRunKind& k) {
  return uint32_t(k.unit) * uint32_t(k.unit) * k.pixBytes;
}

void fillHead(uint8_t* h, const SRunKind& k, uint8_t enc, uint32_t count, uint32_t stored, uint32_t raw,
              uint32_t size) {
  std::memset(h, 0, kRunHeadBytes);
  putLE32(h, k.tag);
  putLE32(h + 4, size);
  putLE32(h + 8, uint32_t(k.unit));
  putLE32(h + 12, uint32_t(k.unit));
  putLE32(h + 16, enc);
  putLE32(h + 20, count);
  putLE32(h + 24, stored);
  putLE32(h + 28, raw);
}

// A run of count uniform blocks, the i-th of value(i).
template <class Value>
TStatus writeUniformRun(TStream& s, const SRunKind& k, uint32_t count, Value value) {
  std::vector<uint8_t> buf(kRunHeadBytes + size_t(count) * 4);
  fillHead(buf.data(), k, kRunUniform, count, 0, count * 4, 32 + count * 4);
  for (uint32_t i = 0; i < count; ++i) putLE32(buf.data() + kRunHeadBytes + 4 * i, value(i));
  return s.WriteBuffer(buf.data(), int64_t(buf.size()));
}

TStatus writeZlibRun(TStream& s, const SRunKind& k, CBlockImage& store, const SBlockPack* first,
                     uint32_t count) {
  const uint32_t bb = blockBytes(k);
  std::vector<uint8_t> raw, packed;
  try {
    raw.resize(size_t(bb) * count);
    packed.resize(compressBound(uLong(raw.size())));
  } catch (const std::bad_alloc&) {
    return ST_OUT_OF_MEMORY;
  }
  for (uint32_t i = 0; i < count; ++i)
    std::memcpy(raw.data() + size_t(bb) * i, store.blockAddr(first + i), bb);
  uLongf packedLen = uLongf(packed.size());
  if (compress2(packed.data(), &packedLen, raw.data(), uLong(raw.size()), Z_BEST_SPEED) != Z_OK)
    return ST_OUT_OF_MEMORY;
  std::vector<uint8_t> head(kRunHeadBytes);
  fillHead(head.data(), k, kRunZlib, count, 0, uint32_t(raw.size()), 32);
  return WriteDeferredChunk(
      s, head, [&](TStream& st) { return st.WriteBuffer(packed.data(), int64_t(packedLen)); },
      [](std::vector<uint8_t>& h, uint32_t stored, uint32_t pad) {
        putLE32(h.data() + 4, getLE32(h.data() + 4) + stored + pad);
        putLE32(h.data() + 24, stored);
      });
}

TStatus writeRuns(TStream& s, const SRunKind& k, CBlockImage& store) {
  const sSize rep = store.RepeatSize();
  const int64_t n = int64_t(rep.x) * rep.y;
  // A store that stands for one value everywhere is written as that value without
  // handing its table out, which would make (or write) every record of a large empty layer.
  const CBlockImage::SUntouchedEdge& edge = store.untouchedEdge();
  if (store.isUntouched() && !edge.heldColumn && !edge.heldRow) {
    if (n == 0) return ST_OK;
    const uint32_t c = store.untouchedColor();
    return writeUniformRun(s, k, uint32_t(n), [c](uint32_t) { return c; });
  }
  const SBlockPack* base = store.getBlockBase();
  if (n > store.getBlockCount()) return store.isUntouched() ? ST_OUT_OF_MEMORY : k.blockSize;
  for (int64_t i = 0; i < n;) {
    const bool committed = base[i].committed();
    int64_t j = i + 1;
    while (j < n && base[j].committed() == committed && (!committed || j - i < kMaxCommittedRun)) ++j;
    const TStatus st = committed ? writeZlibRun(s, k, store, base + i, uint32_t(j - i))
                                 : writeUniformRun(s, k, uint32_t(j - i), [&](uint32_t at) {
                                     return base[i + at].bgCol.u32();
                                   });
    if (st != ST_OK) return st;
    i = j;
  }
  return ST_OK;
}

// Places one block's bytes or uniform value; false when the block is not there.
bool placeBlock(const SRunKind& k, CBlockImage& store, int32_t bx, int32_t by, const uint8_t* pixels,
                uint32_t uniform) {
  psBlockPack p = store.seekBlockBP(bx, by, pixels != nullptr);
  if (!p) return false;
  if (pixels) {
    if (!p->committed()) return false;
    std::memcpy(store.blockAddr(p), pixels, blockBytes(k));
    return true;
  }
  p->bgCol = sBGRA::fromU32(uniform);
  if (p->committed()) {
    uint8_t* d = static_cast<uint8_t*>(store.blockAddr(p));
    if (k.pixBytes == 1) {
      std::memset(d, int(uniform & 0xFF), blockBytes(k));
    } else {
      for (uint32_t i = 0; i < blockBytes(k); i += 4) putLE32(d + i, uniform);
    }
  }
  return true;
}

// The same into a store whose tiles are four file blocks on a side: the tile holding the
// block is committed and the block's square inside it takes the pixels or the value.
bool placeInLargeTile(const SRunKind& k, CBlockImage& store, int32_t bx, int32_t by, const uint8_t* pixels,
                      uint32_t uniform) {
  const int32_t tile = store.BlockUnitSize();
  const int64_t px = int64_t(bx) * k.unit, py = int64_t(by) * k.unit;
  psBlockPack p = store.seekBlockBP(int32_t(px / tile), int32_t(py / tile), true);
  if (!p || !p->committed()) return false;
  uint8_t* base = static_cast<uint8_t*>(store.blockAddr(p));
  const size_t rowBytes = size_t(k.unit) * k.pixBytes, tileRow = size_t(tile) * k.pixBytes;
  const size_t ox = size_t(px % tile), oy = size_t(py % tile);
  for (int32_t y = 0; y < k.unit; ++y) {
    uint8_t* d = base + (oy + size_t(y)) * tileRow + ox * k.pixBytes;
    if (pixels) {
      std::memcpy(d, pixels + size_t(y) * rowBytes, rowBytes);
    } else if (k.pixBytes == 1) {
      std::memset(d, int(uniform & 0xFF), rowBytes);
    } else {
      for (size_t i = 0; i < rowBytes; i += 4) putLE32(d + i, uniform);
    }
  }
  return true;
}

// Uniform blocks of one value read from the first block of an untouched store on are
// only counted: a store read whole as one value then stays untouched, standing for that
// value (an empty or one-colour layer, a mask of one value costs no table pages). Any
// other block first places the counted ones.
struct SDeferredRun {
  uint32_t value = 0;
  int64_t count = 0;
};

bool placeDeferred(const SRunKind& k, CBlockImage& store, sSize rep, SDeferredRun& d) {
  const int64_t n = d.count;
  d.count = 0;
  // Records that already stand for the value are left unread.
  if (store.isUntouched() && !store.hasUntouchedEdge() && store.untouchedColor() == d.value) return true;
  for (int64_t g = 0; g < n; ++g)
    if (!placeBlock(k, store, int32_t(g % rep.x), int32_t(g / rep.x), nullptr, d.value)) return false;
  return true;
}

TStatus readRun(TStream& s, const SRunKind& k, CBlockImage& store, sSize rep, int64_t start,
                int64_t remaining, uint32_t& count, SDeferredRun& deferred) {
  const int64_t headPos = s.getPosition();
  uint8_t h[kRunHeadBytes];
  if (s.ReadBuffer(h, sizeof h) != ST_OK) return ST_READ_FAILED;
  if (getLE32(h) != k.tag) return ST_WRONG_TAG;
  if (int32_t(getLE32(h + 8)) != k.unit || int32_t(getLE32(h + 12)) != k.unit) return k.blockSize;
  // Stores keep the file's block edge or tiles of four blocks a side.
  const bool large = store.BlockUnitSize() == 4 * k.unit;
  if (store.BlockUnitSize() != k.unit && !large) return k.blockSize;
  const uint32_t size = getLE32(h + 4);
  const uint8_t enc = uint8_t(getLE32(h + 16));
  const int32_t cnt = int32_t(getLE32(h + 20));
  const uint32_t stored = getLE32(h + 24), raw = getLE32(h + 28);
  if (enc != kRunLH5 && enc != kRunZlib && enc != kRunUniform) return k.encoding;
  if (cnt <= 0) return k.empty;
  // A run never reaches past the blocks still to come, nor past the store's grid.
  if (cnt > remaining) return k.inconsistent;
  const sSize srep = store.RepeatSize();
  const int64_t per = large ? 4 : 1;
  // Off the grid a block has no block to take it; in a large store its square lies
  // outside every tile, which is a run at odds with its store rather than a failed tile.
  for (int64_t g = start; g < start + cnt; ++g)
    if (g % rep.x / per >= srep.x || g / rep.x / per >= srep.y) return large ? k.inconsistent : k.alloc;
  const int64_t total = s.getSize();
  if (size < 32 || headPos + 8 + int64_t(size) > total) return ST_CHUNK_BEYOND_END;
  const uint32_t bb = blockBytes(k);
  std::vector<uint8_t> data;
  uint64_t used;
  if (enc == kRunUniform) {
    used = uint64_t(cnt) * 4;
    if (used < 1 || used > size - 32) return k.inconsistent;
  } else {
    if (uint64_t(bb) * uint64_t(cnt) != raw) return k.inconsistent;
    if (stored < 1 || stored > size - 32) return k.inconsistent;
    used = stored;
  }
  std::vector<uint8_t> in;
  try {
    in.resize(size_t(used));
    if (enc != kRunUniform) data.assign(raw, 0);
  } catch (const std::bad_alloc&) {
    return ST_OUT_OF_MEMORY;
  }
  if (s.ReadBuffer(in.data(), int64_t(used)) != ST_OK) return ST_READ_FAILED;
  if (enc == kRunLH5) {
    lh5DecodeBuffer(in.data(), in.size(), data.data(), raw);
  } else if (enc == kRunZlib) {
    uLongf outLen = raw;
    const int zr = uncompress(data.data(), &outLen, in.data(), uLong(in.size()));
    if (zr != Z_OK || outLen != raw) return k.inconsistent;
  }
  if (!s.setPosition(headPos + 8 + int64_t(size))) return ST_SEEK_FAILED;
  for (int32_t i = 0; i < cnt; ++i) {
    const int64_t g = start + i;
    const int32_t bx = int32_t(g % rep.x), by = int32_t(g / rep.x);
    const uint8_t* pixels = enc == kRunUniform ? nullptr : data.data() + size_t(bb) * i;
    const uint32_t uniform = enc == kRunUniform ? getLE32(in.data() + 4 * i) : 0;
    if (!pixels && !large && store.isUntouched() && !store.hasUntouchedEdge() && g == deferred.count &&
        (g == 0 || uniform == deferred.value)) {
      deferred.value = uniform;
      ++deferred.count;
      continue;
    }
    if (deferred.count && !placeDeferred(k, store, rep, deferred)) return k.alloc;
    // A block of the value every record of an untouched table already stands for is
    // left alone: an empty layer read from a file then costs no table pages at all.
    if (!pixels && store.isUntouched() && !store.hasUntouchedEdge() && uniform == store.untouchedColor())
      continue;
    const bool ok = large ? placeInLargeTile(k, store, bx, by, pixels, uniform)
                          : placeBlock(k, store, bx, by, pixels, uniform);
    if (!ok) return k.alloc;
  }
  count = uint32_t(cnt);
  return ST_OK;
}

TStatus readRuns(TStream& s, const SRunKind& k, CBlockImage& store, sSize rep) {
  if (rep.x < 0 || rep.y < 0) return k.inconsistent;
  int64_t remaining = int64_t(rep.x) * rep.y;
  int64_t start = 0;
  SDeferredRun deferred;
  while (remaining > 0) {
    uint32_t count = 0;
    if (TStatus st = readRun(s, k, store, rep, start, remaining, count, deferred)) {
      placeDeferred(k, store, rep, deferred);
      return st;
    }
    start += count;
    remaining -= count;
  }
  // The whole grid was one value.
  const sSize srep = store.RepeatSize();
  if (deferred.count && deferred.count == start && rep.x == srep.x && rep.y == srep.y &&
      store.setUntouchedColor(deferred.value))
    return ST_OK;
  return placeDeferred(k, store, rep, deferred) ? ST_OK : k.alloc;
}

}  // namespace

TStatus WriteImageRuns(TStream& s, CBlockVMTC& store) {
  if (store.BlockUnitSize() != 32) return ST_LAYER_BLOCK_SIZE;
  return writeRuns(s, kImageRuns, store);
}

TStatus WriteChannelRuns(TStream& s, CBlockVCH& store) {
  if (store.BlockUnitSize() != 64) return ST_MASK_BLOCK_SIZE;
  return writeRuns(s, kMaskRuns, store);
}

TStatus ReadImageRuns(TStream& s, CBlockVMTC& store, sSize repSize) {
  return readRuns(s, kImageRuns, store, repSize);
}

TStatus ReadChannelRuns(TStream& s, CBlockVCH& store, sSize repSize) {
  return readRuns(s, kMaskRuns, store, repSize);
}

}  // namespace zv
