/*
 * Keeps the ordered list of a document's masks and makes new ones by combining, inverting,
 * extending, cropping or resampling. Most edits build a mask beside the list and swap it into its
 * slot once it is complete; the one it displaces goes back to the caller through a reference.
 * Insertions and removals at the lowest level leave the stored indexes alone, so the public
 * operations renumber afterwards. Placement is computed in 64 bits, and a mask whose size or view
 * offset does not fit 32 bits is refused. Lack of memory shows as null or false in some paths and
 * as bad_alloc in others, so callers must expect both.
 */
#include "pixels/mask2Mngr.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <limits>
#include <new>
#include <stdexcept>

#include "pixels/ColorMath.h"
#include "pixels/PixelMemory.h"
#include "pixels/ShortfallWatch.h"
#include "pixels/channelResample.h"
#include "pixels/vchMask.h"
#include "platform/DebugOut.h"
#include "platform/Notice.h"
#include "platform/Texts.h"

namespace zv {

const char* const kMaskCaptionText = "Selection ";
const char* const kExtendMaskFailedText = "makeExtendMask: exception!";
const char* const kZoomMaskFailedText = "makeZoomMask: Exception!";

namespace {

constexpr int64_t kInt32Max = std::numeric_limits<int32_t>::max();

// A size that a mask can have: both sides 1 .. 2^31 - 1.
bool fitsMaskSize(int64_t w, int64_t h) {
  return w >= 1 && h >= 1 && w <= kInt32Max && h <= kInt32Max;
}

// Gives the old image back its values whatever happens while it is inverted.
struct InvertedWhile {
  CBlockVCH& img;
  // XOR with 255 undoes itself: 200 becomes 55 and then 200 again. The image really changes while
  // this object lives, so nothing else may read it meanwhile, and it must outlive the object.
  explicit InvertedWhile(CBlockVCH& i) : img(i) { img.FilterXor(255); }
  ~InvertedWhile() {
    img.FilterXor(255);
    img.shrinkMemory();
  }
};

sBox maskBox(const CBlockVCH& img) {
  return {0, 0, img.Width(), img.Height()};
}

}  // namespace

std::string maskAddTypeCaption(int32_t mat) {
  switch (mat) {
    case matNew:
      return shownText("&Copy Selection");
    case matAdd:
      return shownText("&Add to Selection");
    case matSub:
      return shownText("&Remove from Selection");
    case matAnd:
      return shownText("Int&ersect with Selection");
    default:
      return "";
  }
}

// ---------------------------------------------------------------- resampler

namespace {
// Every byte value at its own address: a record's uniform value is held encoded, so a
// reader that wants an address of it gets the one here (which outlives any lookup).
constexpr auto kByteValues = [] {
  std::array<uint8_t, 256> a{};
  // The counter is an int because a uint8_t would wrap after 255 and never end the loop.
  for (int i = 0; i < 256; ++i) a[size_t(i)] = uint8_t(i);
  return a;
}();
}  // namespace

CScaleMaskImage::CScaleMaskImage(CBlockVCH* src, CBlockVCH* dst) : srcImg(src), dstImg(dst) {
  srcSize = src ? sSize{src->Width(), src->Height()} : sSize{0, 0};
  dstSize = dst ? sSize{dst->Width(), dst->Height()} : sSize{0, 0};
}

// Points outside the source are moved to the nearest edge pixel, so a filter reaching over the
// border sees the edge value repeated.
const void* CScaleMaskImage::srcPixelAddr(int32_t x, int32_t y) {
  TPoint p{x, y};
  clampPointToSize(p, srcSize);
  // An uncommitted block reads as its uniform value: no need to commit it.
  psBlockPack b = srcImg->seekBlock(p.x, p.y, false);
  if (!b) return &FSpare;
  if (!b->committed()) return &kByteValues[b->bgCol.B];
  return srcImg->seekPixelAddr(p.x, p.y, false);
}

// Never returns null: once a block cannot be had, writes go to the spare place and the scaling
// loop needs no check of its own.
void* CScaleMaskImage::dstPixelAddr(int32_t x, int32_t y) {
  // Once a block is lost no other is asked for: each ask would warn again.
  if (stopped) return &FSpare;
  uint8_t* p = dstImg->seekPixel(x, y);
  if (p) return p;
  stopped = true;
  return &FSpare;
}

bool resampleMask(CBlockVCH& src, CBlockVCH& dst) {
  CScaleMaskImage sc(&src, &dst);
  const bool ok = sc.scale(maskBox(src), maskBox(dst));
  dst.shrinkMemory();
  return ok;
}

// ---------------------------------------------------------------- life

CMaskMngr::CMaskMngr(int32_t cap) {
  FItems.reserve(size_t(std::max(cap, 0)));
  // Index 0 equals the count of an empty list, so this call appends the first slot; a new list
  // therefore starts with one empty, titled slot.
  setCurIndex(0);
  setDefaultCaption(0, 1);
}

CMaskMngr::~CMaskMngr() {
  deleteAll();
}

void CMaskMngr::setMaxPreviewSize(sSize s) {
  if (s == FMaxPreviewSize) return;
  FMaxPreviewSize = s;
  // Without a paper size there is no proportion to make previews from; setPaperSize makes them
  // later.
  if (FPaperSize.x > 0 && FPaperSize.y > 0) updatePreviewAll();
}

void CMaskMngr::setPaperSize(sSize s) {
  if (s == FPaperSize) return;
  FPaperSize = s;
  updatePreviewAll();
}

// ---------------------------------------------------------------- slots

int32_t CMaskMngr::setCurIndex(int32_t idx) {
  // An index one past the end adds an empty slot and selects it. With three slots, 3 adds a
  // fourth, while 5 or -1 changes nothing and returns the current index.
  if (idx == getMaskCount()) FItems.push_back(std::make_unique<CMaskData>(idx));
  if (chkIndex(idx)) FCurIndex = idx;
  return FCurIndex;
}

// Limits the index from above only; an empty list leaves it at -1.
void CMaskMngr::chkCurIndex() {
  if (FCurIndex >= getMaskCount()) FCurIndex = getMaskCount() - 1;
}

void CMaskMngr::renumberIndex() {
  for (size_t i = 0; i < FItems.size(); ++i) FItems[i]->_setIndex(int32_t(i));
}

int32_t CMaskMngr::resetTotalNum(int32_t n) {
  const int32_t old = FTotalNum;
  FTotalNum = n;
  return old;
}

// The number is a running count, not the slot's place: with FTotalNum at 4 and d = 1 the title
// ends in 5. A d of 0 uses the current number again.
bool CMaskMngr::setDefaultCaption(int32_t idx, int32_t d) {
  CMaskData* md = getMask(idx);
  if (!md) return false;
  FTotalNum += d;
  md->setCaption(std::string(shownText(kMaskCaptionText)) + std::to_string(FTotalNum));
  return true;
}

// idx may equal the count, which appends. On -1 the mask passed in is destroyed, since it was
// taken by value. Renumbering is left to the caller.
int32_t CMaskMngr::insertAt(int32_t idx, Mask md) {
  if (idx < 0 || idx > getMaskCount() || !md) return -1;
  FItems.insert(FItems.begin() + idx, std::move(md));
  return idx;
}

// An index outside the list appends md and returns null, so null means that nothing was displaced.
// After the swap md holds the former mask.
CMaskMngr::Mask CMaskMngr::replaceAt(int32_t idx, Mask md) {
  if (!chkIndex(idx)) {
    FItems.push_back(std::move(md));
    return nullptr;
  }
  std::swap(FItems[size_t(idx)], md);
  return md;
}

// Neither the current index nor the stored indexes are corrected here, because moveMask puts the
// mask back at once.
CMaskMngr::Mask CMaskMngr::removeAt(int32_t idx) {
  if (!chkIndex(idx)) return nullptr;
  Mask md = std::move(FItems[size_t(idx)]);
  FItems.erase(FItems.begin() + idx);
  return md;
}

void CMaskMngr::deleteAt(int32_t idx) {
  removeAt(idx);
}

// Leaves the current index at -1; setCurIndex(0) then starts the list again with an empty slot.
int32_t CMaskMngr::deleteAll() {
  const int32_t n = getMaskCount();
  FItems.clear();
  chkCurIndex();
  return n;
}

int32_t CMaskMngr::insertMask(int32_t idx) {
  if (idx < 0) idx = FCurIndex;
  int32_t r = -1;
  try {
    r = insertAt(idx, std::make_unique<CMaskData>(idx));
    if (r >= 0) setDefaultCaption(r, 1);
  } catch (...) {
    r = -1;
  }
  renumberIndex();
  return r;
}

int32_t CMaskMngr::insertMask(int32_t idx, Mask md) {
  if (idx < 0) idx = FCurIndex;
  const int32_t r = insertAt(idx, std::move(md));
  renumberIndex();
  return r;
}

// The selection is combined with the mask now at idx, which itself stays unchanged and moves one
// place down the list.
bool CMaskMngr::insertMask(int32_t idx, const TChannel& src, sSize sz, TPoint ofs, eMaskAddType mat) {
  Mask md = createMask(idx, src, sz, ofs, mat);
  const bool ok = md && insertAt(idx, std::move(md)) >= 0;
  renumberIndex();
  return ok;
}

// The copy takes the place idx and the original moves to idx + 1. An empty slot is duplicated as
// an empty slot.
int32_t CMaskMngr::duplicateMask(int32_t idx) {
  if (idx < 0) idx = FCurIndex;
  int32_t r = -1;
  try {
    if (CMaskData* src = getMask(idx)) {
      auto copy = std::make_unique<CMaskData>(*src);
      // A copy whose image found no memory (it has warned) is no duplicate.
      if (!src->hasMask() || copy->hasMask()) r = insertAt(idx, std::move(copy));
    }
  } catch (...) {
    r = -1;
  }
  renumberIndex();
  return r;
}

// dst counts in the list after the removal, so the mask ends up exactly there in both directions:
// moving 0 to 2 in A B C D gives B C A D. The current index is not moved along.
int32_t CMaskMngr::moveMask(int32_t dst, int32_t src) {
  if (!chkIndex(dst) || !chkIndex(src) || dst == src) return -1;
  insertAt(dst, removeAt(src));
  renumberIndex();
  return dst;
}

// Empties the slot but keeps it and its title, so the list stays the same length; removeMask takes
// the slot out. The empty one is made first, so running out of memory leaves the list as it was.
bool CMaskMngr::deleteMask(int32_t idx, Mask& md) {
  if (!chkIndex(idx)) return false;
  auto empty = std::make_unique<CMaskData>(idx);
  empty->setCaption(FItems[size_t(idx)]->Caption());
  md = replaceAt(idx, std::move(empty));
  renumberIndex();
  return true;
}

bool CMaskMngr::removeMask(int32_t idx, Mask& md) {
  if (!chkIndex(idx)) return false;
  md = removeAt(idx);
  chkCurIndex();
  renumberIndex();
  return true;
}

// A pure swap: md receives the displaced mask, and calling again with it restores the slot. The
// title travels with the mask here.
bool CMaskMngr::replaceMask(int32_t idx, Mask& md) {
  if (!chkIndex(idx) || !md) return false;
  std::swap(FItems[size_t(idx)], md);
  chkCurIndex();
  renumberIndex();
  return true;
}

// ---------------------------------------------------------------- geometry and values

bool CMaskMngr::getMaskRect(const CMaskData* md, sRect& r) const {
  if (!CMaskData::hasMask(md)) return false;
  md->getMaskRect(r);
  const SRect64 a = md->getMaskRect64();
  // The result tells whether the mask lies wholly on the paper; r is filled in either case. A mask
  // of the paper's size passes with a view offset of (0, 0), while an offset of 1 puts its left
  // edge at -1 and fails.
  return a.x0 >= 0 && a.y0 >= 0 && a.x1 <= FPaperSize.x && a.y1 <= FPaperSize.y;
}

// Checks the same condition as getMaskRect, but against the given paper size and with true for a
// mask that sticks out. On paper 800 wide, a width of 795 with an offset of -10 reaches 805 and
// counts.
bool CMaskMngr::hasExtendSize(int32_t idx, sSize APaperSize) const {
  const CMaskData* md = getMask(idx < 0 ? FCurIndex : idx);
  if (!CMaskData::hasMask(md)) return false;
  const TPoint v = md->viewPosition();
  const CBlockVCH& img = *md->Image();
  return v.x >= 1 || v.y >= 1 || int64_t(img.Width()) - v.x > APaperSize.x ||
         int64_t(img.Height()) - v.y > APaperSize.y;
}

// ar is widened and not reset, so the caller chooses what it starts from. The count tells whether
// any mask took part.
int32_t CMaskMngr::findMaxRect(sRect& ar) const {
  int32_t n = 0;
  for (const Mask& md : FItems) {
    if (!md->hasMask()) continue;
    sRect r;
    md->getMaskRect(r);
    includeRect(ar, r);
    ++n;
  }
  return n;
}

int32_t CMaskMngr::getMaskValue(int32_t AX, int32_t AY, int32_t AIndex) const {
  const CMaskData* md = getActiveMask();
  return CMaskData::hasMask(md) ? md->getMaskValue(AX, AY, AIndex) : 0;
}

uint64_t CMaskMngr::calcMemSize() const {
  uint64_t n = 0;
  for (const Mask& md : FItems) n += md->calcMemSize();
  return n;
}

bool CMaskMngr::updatePreview(CMaskData* md) {
  if (!md) return false;
  return md->makePreview(FPaperSize.x, FPaperSize.y, FMaxPreviewSize.x, FMaxPreviewSize.y);
}

void CMaskMngr::updatePreviewAll() {
  for (Mask& md : FItems) updatePreview(md.get());
}

// ---------------------------------------------------------------- building and combining

void CMaskMngr::finishMask(CMaskData& md) {
  // The levels come first because the preview is scaled from one of them.
  md.updateMipmap();
  updatePreview(&md);
}

// Returns a finished mask that is not yet in the list; the one at idx only serves as an operand.
// Null stands for a failure, for an unknown mat, and for subtracting from or intersecting with a
// slot that has no image.
CMaskMngr::Mask CMaskMngr::createMask(int32_t idx, const TChannel& src, sSize sz, TPoint ofs,
                                      eMaskAddType mat) {
  Mask md;
  switch (mat) {
    case matNew:
      md = createNewMask(idx, src, sz, ofs);
      break;
    case matAdd:
      md = createAddMask(idx, src, sz, ofs);
      break;
    case matSub:
      md = createSubMask(idx, src, sz, ofs);
      break;
    case matAnd:
      md = createAndMask(idx, src, sz, ofs);
      break;
  }
  if (md) finishMask(*md);
  return md;
}

// ofs becomes the view offset, so source pixel p stands for document point p - ofs.
CMaskMngr::Mask CMaskMngr::createNewMask(int32_t idx, const TChannel& src, sSize sz, TPoint ofs) {
  auto md = std::make_unique<CMaskData>(idx, sz.x, sz.y);
  if (!md->hasMask()) return nullptr;
  sPos d{0, 0};
  sBox b{0, 0, sz.x, sz.y};
  if (!md->Image()->copy(src, d, b)) return nullptr;
  md->setViewPosition(ofs);
  md->Image()->shrinkMemory();
  return md;
}

// The union U of the old mask's document rect and src's, in 64 bits: a mask
// far from the paper gets its true size, and one whose place does not fit a
// 32-bit view offset is not made at all.
CMaskMngr::Mask CMaskMngr::unionWithSource(int32_t idx, CMaskData& old, const TChannel& src, sSize sz,
                                           TPoint ofs, sRect& oldInU) {
  // An old mask at {0, 0, 100, 100} and a 50 x 50 source with offset (20, -80), thus at {-20, 80,
  // 30, 130}, give U = {-20, 0, 100, 130}. The new mask is 120 x 130 with view offset (20, 0); the
  // source goes to (0, 80) and the old mask to (20, 0).
  const SRect64 rOld = old.getMaskRect64();
  const SRect64 rNew{-int64_t(ofs.x), -int64_t(ofs.y), int64_t(sz.x) - ofs.x, int64_t(sz.y) - ofs.y};
  const SRect64 u = unionRect64(rOld, rNew);
  TPoint view;
  if (!fitsMaskSize(u.w(), u.h()) || !toPos32(-u.x0, -u.y0, view)) return nullptr;
  auto md = std::make_unique<CMaskData>(idx, int32_t(u.w()), int32_t(u.h()));
  if (!md->hasMask()) return nullptr;
  // The differences fit 32 bits because both rectangles lie within U, whose sides were checked
  // above.
  sPos d{int32_t(rNew.x0 - u.x0), int32_t(rNew.y0 - u.y0)};
  sBox b{0, 0, sz.x, sz.y};
  if (!md->Image()->copy(src, d, b)) return nullptr;
  oldInU = {int32_t(rOld.x0 - u.x0), int32_t(rOld.y0 - u.y0), int32_t(rOld.x1 - u.x0),
            int32_t(rOld.y1 - u.y0)};
  md->setViewPosition(view);
  return md;
}

CMaskMngr::Mask CMaskMngr::createAddMask(int32_t idx, const TChannel& src, sSize sz, TPoint ofs) {
  CMaskData* old = getMask(idx);
  if (!CMaskData::hasMask(old)) return createNewMask(idx, src, sz, ofs);
  sRect at;
  Mask md = unionWithSource(idx, *old, src, sz, ofs, at);
  if (!md) return nullptr;
  // The larger value wins where both overlap, so 100 and 180 give 180 and soft edges do not add
  // up.
  if (!md->Image()->copyArea(*old->Image(), at.p0(), maskBox(*old->Image()), putByteMax)) return nullptr;
  md->Image()->shrinkMemory();
  return md;
}

CMaskMngr::Mask CMaskMngr::createAndMask(int32_t idx, const TChannel& src, sSize sz, TPoint ofs) {
  CMaskData* old = getMask(idx);
  if (!CMaskData::hasMask(old)) return nullptr;
  sRect at;
  Mask md = unionWithSource(idx, *old, src, sz, ofs, at);
  if (!md) return nullptr;
  if (!md->Image()->copyArea(*old->Image(), at.p0(), maskBox(*old->Image()), putByteMul)) return nullptr;
  // The copy reached only the old mask's rectangle; outside it the source's pixels still stand,
  // although nothing was selected there.
  md->Image()->fillOutside(at, 0);
  md->Image()->shrinkMemory();
  return md;
}

// The result keeps the old mask's size and place, since subtracting cannot make a selection grow.
// For old 200 and src 80: the inverted old is 55, the larger of 55 and 80 is 80, and the last
// inversion gives 175, which is min(200, 255 - 80).
CMaskMngr::Mask CMaskMngr::createSubMask(int32_t idx, const TChannel& src, sSize sz, TPoint ofs) {
  CMaskData* old = getMask(idx);
  if (!CMaskData::hasMask(old)) return nullptr;
  CBlockVCH& oldImg = *old->Image();
  auto md = std::make_unique<CMaskData>(idx, oldImg.Width(), oldImg.Height());
  if (!md->hasMask()) return nullptr;
  CBlockVCH& img = *md->Image();
  const SRect64 rOld = old->getMaskRect64();
  TPoint d;
  // What falls outside the old mask is dropped, also when it lies beyond 32 bits.
  if (toPos32(-int64_t(ofs.x) - rOld.x0, -int64_t(ofs.y) - rOld.y0, d)) {
    // A source beside the old mask subtracts nothing; one over it that could not be
    // copied whole would leave part of it selected.
    const bool meets =
        d.x < img.Width() && d.y < img.Height() && int64_t(d.x) + sz.x > 0 && int64_t(d.y) + sz.y > 0;
    sBox b{0, 0, sz.x, sz.y};
    sPos at{d.x, d.y};
    if (!img.copy(src, at, b) && meets) return nullptr;
  }
  {
    // min(old, 255 - src) = 255 - max(255 - old, src).
    InvertedWhile inverted(oldImg);
    // The old mask gets its values back on this early return too, through the destructor of
    // inverted.
    if (!img.copyArea(oldImg, sPos{0, 0}, maskBox(oldImg), putByteMax)) return nullptr;
  }
  img.FilterXor(255);
  img.shrinkMemory();
  md->setViewPosition(old->viewPosition());
  return md;
}

// nmd must not be null. The result is always true, so callers can return it directly; md receives
// the displaced mask, or null when idx was outside the list and nmd was appended.
bool CMaskMngr::replaceSlotKeepingTitle(int32_t idx, Mask nmd, Mask& md) {
  if (CMaskData* old = getMask(idx)) nmd->setCaption(old->Caption());
  md = replaceAt(idx, std::move(nmd));
  renumberIndex();
  return true;
}

bool CMaskMngr::replaceMask(int32_t idx, const TChannel& src, sSize sz, TPoint ofs, Mask& mask,
                            eMaskAddType mat) {
  Mask nmd = createMask(idx, src, sz, ofs, mat);
  if (!nmd) return false;
  replaceSlotKeepingTitle(idx, std::move(nmd), mask);
  if (mat != matAdd) return true;
  // An added selection is cut down to what it holds. A cut short of memory would leave it
  // larger than a replay makes it: the slot gets its mask back and the lack goes on.
  try {
    // This form drops the uncut mask it displaces; mask goes on holding what the slot had before
    // the call.
    shrinkSize(idx);
  } catch (...) {
    replaceAt(idx, std::move(mask));
    renumberIndex();
    throw;
  }
  return true;
}

// Combines slot src into slot dst. When dst has no image, adding amounts to a plain copy.
// Otherwise the source is flattened into a channel, the form createMask takes, and its view offset
// is passed along to keep its place.
bool CMaskMngr::bindMask(int32_t dst, int32_t src, Mask& md, eMaskAddType mat) {
  CMaskData* s = getMask(src);
  if (!CMaskData::hasMask(s) || !chkIndex(dst)) return false;
  CMaskData* d = getMask(dst);
  if (mat != matNew && d->hasMask()) {
    CBlockVCH& simg = *s->Image();
    // Both selections are there: only memory fails the copy, which the caller's guard
    // tells of.
    TChannel ch(simg.Width(), simg.Height());
    if (!ch.isEnable()) throw std::bad_alloc();
    simg.copyTo(ch, 0, 0, false);
    Mask nmd = createMask(dst, ch, sSize{simg.Width(), simg.Height()}, s->viewPosition(), mat);
    if (!nmd) return false;
    return replaceSlotKeepingTitle(dst, std::move(nmd), md);
  }
  if (mat == matSub || mat == matAnd) return false;  // nothing to subtract from or intersect with
  auto copy = std::make_unique<CMaskData>(*s);
  return replaceSlotKeepingTitle(dst, std::move(copy), md);
}

// ---------------------------------------------------------------- whole-mask operations

bool CMaskMngr::invertMask(int32_t idx) {
  CMaskData* md = getMask(idx);
  if (!CMaskData::hasMask(md)) return false;
  // Changes only the pixels the image holds; what lies outside its rectangle stays unselected. The
  // levels are rebuilt, but the preview is left to the caller.
  md->Image()->FilterXor(255);
  md->Image()->shrinkMemory();
  md->updateMipmap();
  return true;
}

// omd is set only when the slot received a new mask. A mask lying wholly on the paper is inverted
// in place and omd stays untouched, so the caller can tell the two cases apart.
bool CMaskMngr::invertMaskEx(int32_t idx, Mask& omd) {
  CMaskData* md = getMask(idx);
  if (!CMaskData::hasMask(md)) return false;
  sRect r;
  if (getMaskRect(md, r)) return invertMask(idx);
  Mask nmd;
  if (!makeExtendMask(*md, nmd)) return false;
  nmd->Image()->FilterXor(255);
  nmd->Image()->shrinkMemory();
  nmd->updateMipmap();
  omd = replaceAt(idx, std::move(nmd));
  renumberIndex();
  return true;
}

// Makes a copy whose rectangle is the union of the mask's and the paper, with 0 in the added
// parts. On 800 x 600 paper a 100 x 100 mask with offset (50, 0) covers {-50, 0, 50, 100}; the
// copy is 850 x 600, keeps the offset (50, 0) and holds the old pixels from (0, 0).
bool CMaskMngr::makeExtendMask(CMaskData& md, Mask& nmd) {
  if (!md.hasMask()) return false;
  try {
    const SRect64 r = md.getMaskRect64();
    const SRect64 u = unionRect64(r, SRect64{0, 0, FPaperSize.x, FPaperSize.y});
    TPoint view;
    // The exception only leads to the warning in the handler; the plain returns of false below it
    // have warned already.
    if (!fitsMaskSize(u.w(), u.h()) || !toPos32(-u.x0, -u.y0, view))
      throw std::length_error("mask too large");
    auto n = std::make_unique<CMaskData>(md.getIndex(), int32_t(u.w()), int32_t(u.h()));
    if (!n->hasMask()) return false;  // createMask has warned
    if (!n->Image()->copyArea(*md.Image(), sPos{int32_t(r.x0 - u.x0), int32_t(r.y0 - u.y0)},
                              maskBox(*md.Image()), false))
      return false;  // warned
    n->Image()->shrinkMemory();
    n->updateMipmap();
    n->setViewPosition(view);
    n->setCaption(md.Caption());
    nmd = std::move(n);
    return true;
  } catch (...) {
    notice().showWarning(shownText(kExtendMaskFailedText));
    return false;
  }
}

// False also means that there was nothing to cut. The new mask has the paper's size and a view
// offset of (0, 0), so mask and document coordinates are the same in it.
bool CMaskMngr::cutOutside(int32_t idx, Mask& md) {
  CMaskData* old = getMask(idx);
  sRect r;
  if (!CMaskData::hasMask(old) || getMaskRect(old, r)) return false;
  auto n = std::make_unique<CMaskData>(idx, FPaperSize.x, FPaperSize.y);
  if (!n->hasMask()) return false;
  const TPoint v = old->viewPosition();
  TPoint d;
  // The place fails to fit only for an offset of -2^31. Such a mask begins beyond any possible
  // paper, so the empty result is right without a copy.
  if (toPos32(-int64_t(v.x), -int64_t(v.y), d) &&
      !n->Image()->copyArea(*old->Image(), d, maskBox(*old->Image()), false))
    return false;
  n->Image()->shrinkMemory();
  finishMask(*n);
  return replaceSlotKeepingTitle(idx, std::move(n), md);
}

bool CMaskMngr::cutOutside(int32_t idx) {
  Mask md;
  return cutOutside(idx, md);
}

// Crops to the non-zero area, but to no side shorter than the paper's. On 800 x 600 paper, a mask
// with offset (100, 0) whose non-zero area is {150, 20, 1250, 220} becomes 1100 x 600 with offset
// (-50, -20), so its first pixel lies at document point (50, 20). False means that nothing was
// changed.
bool CMaskMngr::shrinkSize(int32_t idx, Mask& md) {
  CMaskData* old = getMask(idx);
  sRect r;
  if (!CMaskData::hasMask(old) || getMaskRect(old, r)) return false;
  sRect f;  // the non-zero pixels, in mask coordinates
  // Nothing is selected, so there is no area to crop to; the slot gets an empty mask of the
  // paper's size.
  if (!old->Image()->findRect(f)) return cutOutside(idx, md);
  const TPoint v = old->viewPosition();
  const int64_t w = std::max<int64_t>(f.x1 - f.x0, FPaperSize.x),
                h = std::max<int64_t>(f.y1 - f.y0, FPaperSize.y);
  TPoint view;  // minus the document corner of the non-zero area
  if (!fitsMaskSize(w, h) || !toPos32(int64_t(v.x) - f.x0, int64_t(v.y) - f.y0, view)) return false;
  auto n = std::make_unique<CMaskData>(idx, int32_t(w), int32_t(h));
  // The size fits: only memory fails the new mask or its copy.
  if (!n->hasMask()) throw std::bad_alloc();
  if (!n->Image()->copyArea(*old->Image(), sPos{-f.x0, -f.y0}, maskBox(*old->Image()), false))
    throw std::bad_alloc();
  n->Image()->shrinkMemory();
  n->setViewPosition(view);
  finishMask(*n);
  return replaceSlotKeepingTitle(idx, std::move(n), md);
}

bool CMaskMngr::shrinkSize(int32_t idx) {
  Mask md;
  return shrinkSize(idx, md);
}

// ---------------------------------------------------------------- resampling

CMaskMngr::Mask CMaskMngr::makeResizeMask(int32_t idx, sSize size, int mode) {
  if ((mode != 1 && mode != 2) || !chkIndex(idx) || FPaperSize.x <= 0 || FPaperSize.y <= 0 || size.x <= 0 ||
      size.y <= 0)
    return nullptr;
  CMaskData& old = *FItems[size_t(idx)];
  if (!old.hasMask()) {
    // An empty slot gives an empty slot, so null keeps meaning failure for the callers that go
    // through the whole list.
    auto n = std::make_unique<CMaskData>(idx);
    n->setCaption(old.Caption());
    return n;
  }
  // Ratios with 16 fraction bits: from paper 800 to 400 rx is 32768, and a width of 1000 becomes
  // 500. The shift rounds down, also below zero: an offset of 101 gives 50 and -101 gives -51.
  const int64_t rx = fixDiv(size.x, FPaperSize.x), ry = fixDiv(size.y, FPaperSize.y);
  // 64-bit products: a mask far larger than the paper keeps its true size; one
  // that shrinks below a pixel keeps one.
  const int64_t w = std::max<int64_t>((rx * old.Image()->Width()) >> 16, 1);
  const int64_t h = std::max<int64_t>((ry * old.Image()->Height()) >> 16, 1);
  TPoint view;
  if (!fitsMaskSize(w, h) ||
      !toPos32((rx * old.viewPosition().x) >> 16, (ry * old.viewPosition().y) >> 16, view))
    return nullptr;
  auto n = std::make_unique<CMaskData>(idx, int32_t(w), int32_t(h));
  if (!n->hasMask()) {
    // Counted, so that a caller can tell memory running out from a size no mask takes.
    pixmem::noteFlatShortfall();
    return nullptr;
  }
  // A block of the copy or of its levels that found no memory is left a hole (warned
  // and counted): no copy then.
  const CShortfallWatch watch;
  const bool scaled =
      mode == 1 ? old.Image()->FilterSmallenHQ(*n->Image()) : resampleMask(*old.Image(), *n->Image());
  if (!scaled || !n->updateMipmap() || watch.seen()) {
    // Adds a count only when the watch saw none, so a failure here is counted as lack of memory
    // without being counted twice.
    if (!watch.seen()) pixmem::noteFlatShortfall();
    return nullptr;
  }
  n->setViewPosition(view);
  n->setCaption(old.Caption());
  // Takes the new size, because FPaperSize still holds the old one.
  n->makePreview(size.x, size.y, FMaxPreviewSize.x, FMaxPreviewSize.y);
  return n;
}

// All or nothing: the list is not touched, and after a failure made is empty. Entry i belongs to
// slot i, which tradeMasks relies on.
bool CMaskMngr::makeResolutionMasks(sSize size, int mode, std::vector<Mask>& made) {
  made.clear();
  made.reserve(FItems.size());
  for (int32_t i = 0; i < getMaskCount(); ++i) {
    Mask n = makeResizeMask(i, size, mode);
    if (!n) {
      made.clear();
      return false;
    }
    made.push_back(std::move(n));
  }
  return true;
}

// Swaps pointers only, so it needs no memory, and a second call with the same vector restores the
// list. The masks already carry the right index from makeResizeMask.
void CMaskMngr::tradeMasks(std::vector<Mask>& made) noexcept {
  for (size_t i = 0; i < made.size() && i < FItems.size(); ++i) std::swap(FItems[i], made[i]);
}

std::unique_ptr<CMaskMngr> CMaskMngr::makeResizedCopy(sSize size, int mode) {
  const int32_t cursor = setWaitCursor();
  std::unique_ptr<CMaskMngr> list;
  try {
    list = std::make_unique<CMaskMngr>(16);
    // Removes the slot the constructor adds. With the list still empty, setting the paper size
    // below has no previews to make.
    list->deleteAll();
    list->setPaperSize(size);
    // Assigned directly and not through setMaxPreviewSize: the copies come with finished previews
    // of this size.
    list->FMaxPreviewSize = FMaxPreviewSize;
    for (int32_t i = 0; i < getMaskCount(); ++i) {
      Mask n = makeResizeMask(i, size, mode);
      if (!n) throw std::runtime_error("mask not made");
      list->FItems.push_back(std::move(n));
    }
    list->renumberIndex();
    list->setCurIndex(FCurIndex);
  } catch (...) {
    debugOutput(kZoomMaskFailedText);
    list.reset();
  }
  // Reached after a failure as well, since the handler above lets nothing through; the cursor is
  // put back either way.
  setSystemCursor(cursor);
  return list;
}

}  // namespace zv
