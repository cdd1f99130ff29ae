/*
 * Keeps 8-bit tile patterns and computed screen tones, and prepares the one a brush reads. A
 * manager owns the patterns in a list together with modPat, a working copy of the current entry
 * with its zoom applied. Selecting an entry calls makeModifiedPattern, which resamples a picture
 * or rebuilds a tone at a scaled resolution, and effectScreenTone then reads that copy for each
 * pixel. Tones made by the manager borrow its single tone maker, so a build for one changes what
 * the others compute, while their stored tiles stay as they were.
 */
#include "brush/Pattern.h"

#include "pixels/channelDraw.h"
#include "pixels/pixelPut.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

namespace zv {

namespace {

// Shared by the constructors and setNewID; being atomic, it hands out distinct numbers even when
// patterns are made on several threads.
std::atomic<int32_t> g_patIdCounter{1};

// Copies the overlapping top left part only; pixels of dst outside it keep their values. Neither
// channel is resized.
void copyChannel(const TChannel& src, TChannel& dst) {
  const int32_t w = std::min(src.m_dwWidth, dst.m_dwWidth), h = std::min(src.m_dwHeight, dst.m_dwHeight);
  // An empty channel has no rows to address.
  if (w <= 0 || h <= 0) return;
  for (int32_t y = 0; y < h; ++y) std::memcpy(dst.byteAt(0, y), src.byteAt(0, y), size_t(w));
}

// The C++ remainder takes the sign of v, so a negative one is shifted up: v = -1 with n = 8 gives
// 7. n must be positive. The 64-bit argument lets callers add an offset without overflow.
int32_t wrap(int64_t v, int32_t n) {
  const int64_t r = v % n;
  return int32_t(r < 0 ? r + n : r);
}

}  // namespace

// ---------------------------------------------------------------- CPat8

CPat8::CPat8(int32_t x, int32_t y, int32_t f) : Fid(g_patIdCounter++), size{x, y}, flags(f) {
  // Every level has the full size of the pattern, not a halved one; rebuildLevels relies on this.
  // A channel that is not enabled is left as it is, and setEnable later reports it.
  for (auto& l : levels) {
    l = std::make_unique<TChannel>(x, y);
    if (l->isEnable()) l->PixelFill(0);
  }
}

// The copy owns its pixels and takes a fresh ID, so the two can be told apart although
// IsSamePattern finds them equal.
CPat8::CPat8(const CPat8& src)
    : CPatObj(),
      enable(src.enable),
      Fid(g_patIdCounter++),
      objType(src.objType),
      ofs(src.ofs),
      size(src.size),
      zoom(src.zoom),
      flags(src.flags),
      Fname(src.Fname),
      Fnega(src.Fnega) {
  for (size_t i = 0; i < levels.size(); ++i) {
    levels[i] = std::make_unique<TChannel>(src.size.x, src.size.y);
    if (levels[i]->isEnable() && src.levels[i]) copyChannel(*src.levels[i], *levels[i]);
  }
}

// Returns whether level 0 is usable, not the new state: switching a usable pattern off also gives
// true. bakeStandard passes this on as its success.
bool CPat8::setEnable(bool sw) {
  const bool usable = levels[0] && levels[0]->isEnable();
  if (usable) enable = sw;
  return usable;
}

// Returns the ID that was given up, not the new one.
int32_t CPat8::setNewID() {
  const int32_t old = Fid;
  Fid = g_patIdCounter++;
  return old;
}

// The lower limit is the zoom that leaves the shorter side about ten pixels long: a side of 64
// gives 1000 / 64 = 15 percent. Sides over 1000 would divide to 0, hence the floor of 1.
sRange CPat8::getZoomRange() const {
  // A pattern with an empty side has no zoom that shows it; keep the division defined.
  const int32_t side = std::min(size.x, size.y);
  return {side > 0 ? std::max(1000 / side, 1) : 100, 200};
}

// A level index out of range falls back to level 0. Coordinates wrap on both axes, so the result
// is good for a single pixel; stepping the pointer past the row end would leave the tile.
const uint8_t* CPat8::seekPattern(int32_t x, int32_t y, int32_t AMipmapIndex) const {
  const TChannel* l =
      levels[size_t(AMipmapIndex >= 0 && AMipmapIndex < kToneLevels ? AMipmapIndex : 0)].get();
  if (!l || l->m_dwWidth <= 0 || l->m_dwHeight <= 0) return nullptr;
  return l->byteAt(wrap(int64_t(x) + ofs.x, l->m_dwWidth), wrap(int64_t(y) + ofs.y, l->m_dwHeight));
}

// A pattern without pixels gives 0 even when Fnega is set, because the check comes before the
// inversion.
uint8_t CPat8::getValue(int32_t x, int32_t y, int32_t AMipmapIndex) {
  const uint8_t* p = seekPattern(x, y, AMipmapIndex);
  if (!p) return 0;
  return Fnega ? uint8_t(255 - *p) : *p;
}

// Each level averages 2 x 2 blocks of the one before it, read at doubled coordinates that wrap.
// With W = 64, x = 8 and x = 40 both read from column 16, so level 1 holds the halved picture
// repeated twice each way and still tiles at full size. Levels must be built in ascending order,
// and again whenever level 0 changes.
void CPat8::rebuildLevels() {
  for (int32_t i = 1; i < kToneLevels; ++i) {
    const TChannel& s = *levels[size_t(i) - 1];
    TChannel& d = *levels[size_t(i)];
    const int32_t W = s.m_dwWidth, H = s.m_dwHeight;
    if (W <= 0 || H <= 0) continue;
    auto at = [&](int32_t x, int32_t y) -> int32_t { return *s.byteAt(x % W, y % H); };
    for (int32_t y = 0; y < H; ++y)
      for (int32_t x = 0; x < W; ++x)
        *d.byteAt(x, y) = uint8_t(
            (at(2 * x, 2 * y) + at(2 * x + 1, 2 * y) + at(2 * x, 2 * y + 1) + at(2 * x + 1, 2 * y + 1)) >> 2);
  }
}

// Does not resize: a picture larger than the pattern is cropped and a smaller one leaves the rest
// of level 0 in place. Use update to take over the picture's size.
bool CPat8::copyImage(const TChannel& ch) {
  copyChannel(ch, *levels[0]);
  rebuildLevels();
  return true;
}

bool CPat8::copyLevels(const CPat8& src) {
  if (!(src.size == size)) return false;
  for (size_t i = 0; i < levels.size(); ++i)
    if (levels[i] && src.levels[i]) copyChannel(*src.levels[i], *levels[i]);
  return true;
}

void ResamplePattern(const TChannel& src, TChannel& dst) {
  const int32_t sw = src.m_dwWidth, sh = src.m_dwHeight, dw = dst.m_dwWidth, dh = dst.m_dwHeight;
  if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) return;
  // Each destination pixel centre mapped back into the source; the four source pixels
  // around it wrap, so the tile stays seamless at any zoom.
  const double fx = double(sw) / dw, fy = double(sh) / dh;
  for (int32_t y = 0; y < dh; ++y) {
    // Going from 4 pixels to 8, the first centre maps to -0.25: the floor is -1, which wraps to
    // pixel 3, and the weight of pixel 0 is 192 of 256. The tile's edge is thus blended with its
    // opposite edge.
    const double sy = (y + 0.5) * fy - 0.5;
    const double y0 = std::floor(sy);
    const int32_t ty = int32_t(std::lround((sy - y0) * 256));
    const int32_t r0 = wrap(int64_t(y0), sh), r1 = wrap(int64_t(y0) + 1, sh);
    uint8_t* out = dst.byteAt(0, y);
    for (int32_t x = 0; x < dw; ++x) {
      const double sx = (x + 0.5) * fx - 0.5;
      const double x0 = std::floor(sx);
      const int32_t tx = int32_t(std::lround((sx - x0) * 256));
      const int32_t c0 = wrap(int64_t(x0), sw), c1 = wrap(int64_t(x0) + 1, sw);
      const int32_t top = *src.byteAt(c0, r0) * (256 - tx) + *src.byteAt(c1, r0) * tx;
      const int32_t bot = *src.byteAt(c0, r1) * (256 - tx) + *src.byteAt(c1, r1) * tx;
      // The two weightings scale by 256 each, so 32768 is half a unit for rounding. The largest
      // sum, 255 * 65536 + 32768, fits in 32 bits and still shifts down to 255.
      out[x] = uint8_t((top * (256 - ty) + bot * ty + 32768) >> 16);
    }
  }
}

namespace {

// A standard pattern's picture at zoom percent into dst (replaced when missing, a tone
// or of another size); the levels are rebuilt from the resampled picture.
bool bakeStandard(std::unique_ptr<CPat8>& dst, const CPat8& src, int32_t zoom) {
  // Multiplied in 64 bits and rounded down: a side of 64 at 33 percent becomes 21. Small tiles at
  // low zoom can reach 0, which ResamplePattern and copyChannel accept by doing nothing.
  const int32_t w = int32_t(int64_t(zoom) * src.size.x / 100), h = int32_t(int64_t(zoom) * src.size.y / 100);
  if (!dst || dst->objType == potTone || !(dst->size == sSize{w, h}))
    dst = std::make_unique<CPat8>(std::max(w, 0), std::max(h, 0), 2);
  // At 100 percent the levels are copied exactly, with no resampling blur and no rebuild.
  if (zoom == 100) {
    dst->copyLevels(src);
  } else if (src.Image() && dst->Image() && dst->Image()->isEnable()) {
    TChannel work(dst->size.x, dst->size.y);
    if (!work.isEnable()) return false;
    ResamplePattern(*src.Image(), work);
    dst->copyImage(work);
  }
  return dst->setEnable(true);
}

}  // namespace

// Size is set only after all levels have been resized, and before the picture is copied in.
bool CPat8::update(const TChannel& ch) {
  for (auto& l : levels)
    if (!l->Resize(ch.m_dwWidth, ch.m_dwHeight)) return false;
  size = {ch.m_dwWidth, ch.m_dwHeight};
  return copyImage(ch);
}

// ---------------------------------------------------------------- CPat8Tone

CPat8Tone::CPat8Tone() : CPat8(64, 64, 0x12) {
  objType = potTone;
  InitToneAttr(toneAttr);
}

// A tone that owns its maker gets a new one built from the copied attributes; sharing the pointer
// would free it twice. A borrowed maker is shared and must outlive the copy too.
CPat8Tone::CPat8Tone(const CPat8Tone& src) : CPat8(src), toneAttr(src.toneAttr) {
  if (src.ownMaker) {
    // Held until built: a constructor that throws never runs the destructor that frees it.
    auto mk = std::make_unique<CToneMaker>();
    mk->buildTone(toneAttr.pattern, toneCellSize(toneAttr.dpi, toneAttr.line), toneAttr.degree, toneAttr.percent,
                  toneAttr.band);
    toneMaker = mk.release();
    ownMaker = true;
  } else {
    toneMaker = src.toneMaker;
  }
}

CPat8Tone::~CPat8Tone() {
  if (ownMaker) delete toneMaker;
}

// A maker passed in is borrowed and never freed here; without one the tone makes and owns its own.
// With a picture, mk chooses whether the maker is rebuilt as well, and the picture becomes the
// stored tile through update.
bool CPat8Tone::build(const SToneAttr* attr, CToneMaker* mk_, bool mk, const TChannel* ch) {
  if (!attr) return false;
  if (mk_) {
    if (ownMaker) delete toneMaker;
    toneMaker = mk_;
    ownMaker = false;
  } else if (!toneMaker || !ownMaker) {
    toneMaker = new CToneMaker();
    ownMaker = true;
  }
  // Without a picture the tile is filled from the maker, so the maker has to be built first.
  if (!ch) mk = true;
  if (mk && !toneMaker->buildTone(attr->pattern, toneCellSize(attr->dpi, attr->line), attr->degree,
                                  attr->percent, attr->band))
    return false;
  // Stored only after the build was accepted; a rejected one leaves the previous attributes.
  toneAttr = *attr;
  setEnable(true);
  if (!ch) return toneMaker->fill(*levels[0], 0, 0);
  return update(*ch);
}

void CPat8::drawImage(TMTC& tc, sBox reqBox) const {
  const TChannel* l = levels[0].get();
  if (!l || !tc.clipping(reqBox)) return;
  const int32_t w = std::min(reqBox.w, l->m_dwWidth), h = std::min(reqBox.h, l->m_dwHeight);
  for (int32_t j = 0; j < h; ++j) {
    const uint8_t* src = l->byteAt(0, j);
    sBGRA* d = tc.pixel(reqBox.x, reqBox.y + j);
    // Pattern values are coverage, so 255 draws black and 0 white. The alpha of the target is not
    // touched.
    for (int32_t i = 0; i < w; ++i) d[i].B = d[i].G = d[i].R = uint8_t(255 - src[i]);
  }
}

// Tiles start at the corner of the clipped box, and the last column and row are narrowed to fit: a
// box 100 wide with a 64 pixel tile draws widths 64 and 36.
void CPat8::drawImageRepeat(TMTC& tc, sBox reqBox) const {
  if (!tc.clipping(reqBox) || size.x <= 0 || size.y <= 0) return;
  // Called non-virtually: a tone's own drawImage draws its maker, not the tile.
  for (int32_t y = reqBox.y; y < reqBox.y + reqBox.h; y += size.y)
    for (int32_t x = reqBox.x; x < reqBox.x + reqBox.w; x += size.x)
      CPat8::drawImage(tc, {x, y, std::min(size.x, reqBox.x + reqBox.w - x), std::min(size.y, reqBox.y + reqBox.h - y)});
}

// Samples the maker at image coordinates plus the offset, so neighbouring boxes drawn with the
// same offset join without a seam.
void CPat8Tone::drawImageWithOffset(TMTC& tc, sBox reqBox, int32_t dx, int32_t dy) const {
  if (!enable || !toneMaker || !toneMaker->isBuilt() || !tc.clipping(reqBox)) return;
  for (int32_t j = 0; j < reqBox.h; ++j) {
    sBGRA* d = tc.pixel(reqBox.x, reqBox.y + j);
    for (int32_t i = 0; i < reqBox.w; ++i)
      d[i].B = d[i].G = d[i].R = uint8_t(255 - toneMaker->getTone(reqBox.x + i + dx, reqBox.y + j + dy, 0));
  }
}

void CPat8Tone::drawPreview(TMTC& tc, sBox reqBox) const {
  if (!tc.clipping(reqBox)) return;
  CPat8::drawImageRepeat(tc, reqBox);
  // drawImage has written 255 - v, and flipping the bits gives v back: coverage 200 was drawn as
  // 55 and ends as 200, so the dots appear light on dark.
  for (int32_t j = 0; j < reqBox.h; ++j) {
    sBGRA* d = tc.pixel(reqBox.x, reqBox.y + j);
    for (int32_t i = 0; i < reqBox.w; ++i) {
      d[i].B ^= 0xFF;
      d[i].G ^= 0xFF;
      d[i].R ^= 0xFF;
    }
  }
}

// Reads the maker, not the stored levels, so a picture given to build does not affect the result.
uint8_t CPat8Tone::getValue(int32_t x, int32_t y, int32_t AMipmapIndex) {
  if (!toneMaker || !toneMaker->isBuilt()) return 0;
  // A stored offset comes from the file; wrap rather than overflow on a hostile one.
  const auto sub = [](int32_t a, int32_t b) { return int32_t(uint32_t(a) - uint32_t(b)); };
  const uint8_t v = toneMaker->getTone(sub(x, ofs.x), sub(y, ofs.y), AMipmapIndex);
  return Fnega ? uint8_t(255 - v) : v;
}

sRange CPat8Tone::getZoomRange() const {
  // Zooms that keep the cell between 3.5 and 127.5 pixels; only 100 for attributes
  // that give no cell (a zero or broken resolution).
  if (!(toneCellSize(toneAttr.dpi, toneAttr.line) > 0)) return {100, 100};
  // Solves for the zoom at which dpi / line reaches each limit: 600 dpi with 60 lines gives 35 to
  // 1275 percent. The caps at 1e9 keep the conversion to int32_t in range for tiny resolutions.
  const float lo = 3.5f * toneAttr.line * 100 / toneAttr.dpi,
              hi = 127.5f * toneAttr.line * 100 / toneAttr.dpi;
  return {int32_t(std::min(lo, 1e9f)), int32_t(std::min(hi, 1e9f))};
}

// ---------------------------------------------------------------- helpers

bool IsSamePattern(const CPat8* a, const CPat8* b) {
  if (a == b) return true;
  if (!a || !b) return false;
  if (a->objType != b->objType || a->ofs != b->ofs || !(a->size == b->size) || a->zoom != b->zoom ||
      a->flags != b->flags || a->Fname != b->Fname || a->Fnega != b->Fnega)
    return false;
  if (a->objType == potTone) {
    const SToneAttr& s = static_cast<const CPat8Tone*>(a)->tone();
    const SToneAttr& t = static_cast<const CPat8Tone*>(b)->tone();
    return s.pattern == t.pattern && s.dpi == t.dpi && s.line == t.line && s.percent == t.percent &&
           s.degree == t.degree && s.band == t.band;
  }
  const TChannel *p = a->Image(), *q = b->Image();
  if (!p || !q || p->m_dwWidth != q->m_dwWidth || p->m_dwHeight != q->m_dwHeight) return false;
  for (int32_t y = 0; y < p->m_dwHeight; ++y)
    if (std::memcmp(p->byteAt(0, y), q->byteAt(0, y), size_t(p->m_dwWidth)) != 0) return false;
  return true;
}

// The type is chosen by objType; copying a tone as a plain CPat8 would drop its attributes and its
// maker.
std::unique_ptr<CPat8> ClonePattern(const CPat8& src) {
  if (src.objType == potTone) return std::make_unique<CPat8Tone>(static_cast<const CPat8Tone&>(src));
  return std::make_unique<CPat8>(src);
}

// ---------------------------------------------------------------- CPatMngrBase

CPatMngrBase::~CPatMngrBase() {
  OnChange = nullptr;
  modPat.reset();
  list.clear();
}

int32_t CPatMngrBase::reset() {
  const int32_t old = count();
  modPat.reset();
  list.clear();
  patIdx = -1;
  notify();
  return old;
}

// Out of range indices are clamped, so -5 selects the first entry. The working copy is rebuilt
// even when the index does not change.
int32_t CPatMngrBase::setCurPat(int32_t n) {
  if (list.empty()) {
    modPat.reset();
    patIdx = -1;
    return -1;
  }
  patIdx = std::clamp(n, 0, count() - 1);
  makeModifiedPattern();
  return patIdx;
}

int32_t CPatMngrBase::appendPattern(std::unique_ptr<CPat8> pat) {
  if (!pat) return -1;
  list.push_back(std::move(pat));
  setModified(true);
  return count() - 1;
}

// An invalid index appends instead. Inserting at 1 while entry 2 is current makes it entry 3, and
// the working copy stays valid because its pattern is the same.
int32_t CPatMngrBase::insertPattern(int32_t idx, std::unique_ptr<CPat8> pat) {
  if (!pat) return -1;
  if (!isValidIndex(idx)) return appendPattern(std::move(pat));
  list.insert(list.begin() + idx, std::move(pat));
  if (patIdx >= idx) ++patIdx;  // the current entry keeps its pattern
  setModified(true);
  return idx;
}

bool CPatMngrBase::deletePattern(int32_t idx) {
  if (!isValidIndex(idx)) return false;
  list.erase(list.begin() + idx);
  // The current entry and its index keep naming the same pattern.
  if (idx == patIdx) {
    if (list.empty()) {
      patIdx = -1;
      modPat.reset();
    } else {
      // The next entry moves into the gap, or the new last one is taken when the end was deleted.
      // setCurPat also replaces the working copy, which was made from the deleted pattern.
      setCurPat(std::min(idx, count() - 1));
    }
  } else if (idx < patIdx) {
    --patIdx;
  }
  setModified(true);
  return true;
}

bool CPatMngrBase::changeName(int32_t idx, const std::u16string& name) {
  CPat8* p = getPattern(idx);
  if (!p) return false;
  p->setName(name);
  // The working copy holds its own name, so it is renamed too instead of being rebuilt.
  if (idx == patIdx && modPat) modPat->setName(name);
  setModified(true);
  return true;
}

CPat8* CPatMngrBase::updateModifiedPatParam() {
  if (!modPat) return nullptr;
  if (const CPat8* cur = getCurPat()) {
    modPat->setName(cur->Fname);
    modPat->ofs = cur->ofs;
  }
  // The zoom is already in the working copy's pixels or resolution; keeping the entry's value
  // would describe it as still to be applied.
  modPat->zoom = 100;
  notify();
  return modPat.get();
}

void CPatMngrBase::setModified(bool v) {
  FModified = v;
  notify();
}

void CPatMngrBase::setLastPath(const std::string& p) {
  if (p == FLastPath) return;
  FLastPath = p;
  notify();
}

// ---------------------------------------------------------------- CToneMngr

CToneMngr::CToneMngr() = default;
CToneMngr::~CToneMngr() = default;

// The zoom is only stored here; the picture keeps its size until makeModifiedPattern bakes it.
std::unique_ptr<CPat8> CToneMngr::createPattern(const TChannel& ch, int32_t zoom, const TPoint* ofs) {
  auto p = std::make_unique<CPat8>(ch.m_dwWidth, ch.m_dwHeight, 2);
  if (!p->Image() || !p->Image()->isEnable()) return nullptr;
  p->copyImage(ch);
  p->setEnable(true);
  p->zoom = zoom;
  if (ofs) p->ofs = *ofs;
  return p;
}

// Exceptions become nullptr, so callers have one kind of failure to handle. The tone borrows the
// manager's maker and must not outlive it.
std::unique_ptr<CPat8Tone> CToneMngr::createTone(const SToneAttr& attr, bool mk, const TChannel* ch) {
  try {
    auto t = std::make_unique<CPat8Tone>();
    if (!t->build(&attr, &toneMaker, mk, ch)) return nullptr;
    t->setName(attr.name);
    return t;
  } catch (...) {
    return nullptr;
  }
}

int32_t CToneMngr::appendTone(const SToneAttr& attr, bool mk, const TChannel* ch) {
  auto t = createTone(attr, mk, ch);
  return t ? appendPattern(std::move(t)) : -1;
}

CPat8* CToneMngr::makeModifiedPattern() {
  CPat8* cur = getActiveTone();
  if (!cur) {
    modPat.reset();
    return nullptr;
  }
  // Zooms come from files and recordings: beyond 1..1000 percent they would ask for
  // working copies of any size.
  const int32_t zoom = std::clamp(cur->zoom, 1, 1000);
  if (cur->objType == potTone) {
    if (!modPat || modPat->objType != potTone) modPat = std::make_unique<CPat8Tone>();
    SToneAttr a = static_cast<CPat8Tone*>(cur)->tone();
    // A tone is zoomed through its resolution, not its pixels: 600 dpi at 50 percent builds at 300
    // dpi, which halves the cell and keeps the dots sharp. The list entry keeps its own
    // attributes, as a is a copy.
    a.dpi = a.dpi * float(zoom) / 100.0f;
    static_cast<CPat8Tone*>(modPat.get())->build(&a, &toneMaker, true, nullptr);
  } else {
    bakeStandard(modPat, *cur, zoom);
  }
  return updateModifiedPatParam();
}

CPat8* CToneMngr::updateModifiedPatParam() {
  CPat8* w = CPatMngrBase::updateModifiedPatParam();
  // Inversion is applied by getValue on reading, so it is copied as a flag and not baked into the
  // pixels.
  if (w && getCurPat()) w->Fnega = getCurPat()->Fnega;
  return w;
}

uint8_t CToneMngr::effectScreenTone(int32_t x, int32_t y, uint8_t a) const {
  if (!modPat) return a;
  const uint32_t v = modPat->getValue(x, y, 0);
  // Multiplying by 32897 and shifting by 23 divides by 255, rounding down: 255 with 255 stays 255,
  // and 128 with 128 gives 64. Without a working copy the value passes unchanged.
  return uint8_t((uint64_t(a) * 32897u * v) >> 23);
}

bool CToneMngr::createTestTones() {
  // The dots go through a plain context with the channel hook installed (a context has
  // none until a stroke is prepared, and without one the patterns come out blank).
  SPutContext put;
  put.channelPixel = ChannelPixelHook;
  try {
    for (auto [pit, r] : {std::pair{8.0f, 2.0f}, std::pair{16.0f, 3.0f}}) {
      TChannel ch(64, 64);
      ch.PixelFill(0);
      const float o = pit * std::sqrt(2.0f) / 2;
      ch.drawPattern(put, o, o, 64, 64, pit, pit, r);
      auto p = createPattern(ch, 100, nullptr);
      if (!p) return false;
      // Added directly, without the notification and modified mark that appendPattern would bring.
      list.push_back(std::move(p));
    }
  } catch (...) {
    return false;
  }
  return true;
}

bool CToneMngr::makeDefault() {
  if (!createTestTones()) return false;
  // An existing selection is kept; otherwise the first entry is selected, which also builds the
  // working copy. The modified mark is cleared last, so the defaults do not count as a change.
  if (!hasCurPat()) setCurPat(0);
  setModified(false);
  return true;
}

}  // namespace zv
