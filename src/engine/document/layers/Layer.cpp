#include "document/layers/Layer.h"

#include <emmintrin.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <new>

#include "brush/Pattern.h"
#include "files/PatternRecord.h"
#include "filters/FilterUtil4.h"
#include "filters/FilterUtil5.h"
#include "pixels/BlockMemoryRun.h"
#include "pixels/ColorMath.h"
#include "pixels/ScaleImage.h"
#include "pixels/vtcReduce.h"

namespace zv {

namespace {

std::atomic<int32_t> gLayerIdCounter{0};

uint32_t millisecondClock() {
  using namespace std::chrono;
  return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// Runs of one row inside one committed or uniform block of a mask level, for copies.
template <class Fn>
void forMaskBlocks(CBlockVCH& m, Fn fn) {
  for (int32_t by = 0; by < m.RepeatSize().y; ++by)
    for (int32_t bx = 0; bx < m.RepeatSize().x; ++bx)
      if (SBlockPack* p = m.seekBlockBP(bx, by, false)) fn(*p);
}

// Copies src's pixels into dst at dpos, block by block; uniform blocks that differ from
// dst's fill are filled as areas.
void copyMaskInto(CBlockVCH& dst, CBlockVCH& src, TPoint dpos) {
  forMaskBlocks(src, [&](SBlockPack& p) {
    const sBox cell = src.blockBox(&p);
    sBox b = cell;
    clipBoxToSize(b, {src.Width(), src.Height()});
    if (b.w <= 0 || b.h <= 0) return;
    if (!p.committed()) {
      if ((p.bgCol.u32() & 0xFF) == dst.BgAlpha()) return;
      sBox d{b.x + dpos.x, b.y + dpos.y, b.w, b.h};
      dst.fillArea(d, p.bgCol.u32() & 0xFF);
      return;
    }
    const TVChannel v = src.blockView(&p);
    for (int32_t y = 0; y < b.h; ++y)
      dst.copyLine(b.x + dpos.x, b.y + y + dpos.y, v.byteAt(b.x - cell.x, b.y - cell.y + y), b.w);
  });
}

}  // namespace

int32_t nextLayerUniqueID() {
  return gLayerIdCounter.fetch_add(1);
}

void reserveLayerUniqueID(int32_t id) {
  if (id == INT32_MAX) return;
  int32_t now = gLayerIdCounter.load();
  while (now <= id && !gLayerIdCounter.compare_exchange_weak(now, id + 1)) {
  }
}

int32_t mipmapOrigin(int32_t v, int32_t level) {
  level = clampInt(level, 0, 4);
  const int32_t d = 1 << level;
  return v >= 0 ? (v + d - 1) / d : (v - d + 1) / d;
}

CLayerData::CLayerData(int32_t idx, bool undo) : index(idx), uniqueID(nextLayerUniqueID()) {
  FLayerParam = *getLayerParam(LM_MUL);
  setDitherState(millisecondClock());
  if (undo) undoMngr = std::make_unique<CUndoMngr>(8, 8);
}

CLayerData::~CLayerData() {
  destroyLayer();
  if ((FLayerType == ltSetBegin || FLayerType == ltSetEnd) && FLayerSetPair &&
      FLayerSetPair->FLayerSetPair == this)
    FLayerSetPair->FLayerSetPair = nullptr;
}

void CLayerData::initTextParam(bool keepImages) {
  FTextDstPos = {0, 0};
  FTextBox = {0, 0, 0, 0};
  if (!keepImages) FTextImages.clear();
}

bool CLayerData::createLayer(int32_t AWidth, int32_t AHeight, int32_t AMaxPreviewSize, TLayerMode ABlendMode,
                             eLayerType ALayerType) {
  destroyLayer();
  try {
    if (AWidth <= 0 || AHeight <= 0) return false;
    auto level0 = std::make_unique<CBlockVMTC>(AWidth, AHeight);
    if (!level0->isEnable()) return false;
    FImages.push_back(std::move(level0));
    imageTC = FImages[0].get();
    ViewPos = {0, 0};
    viewSize = {AWidth, AHeight};
    FVisible = true;
    FLockTransparent = false;
    FOpacity = 255;
    setMode(ABlendMode);
    imageTC->clearImage(ABlendMode);
    FLayerType = ALayerType;
    for (int i = 0; i < kLayerLevels; ++i) FTextImages.push_back(std::make_unique<TMTC>());
    FClipped = false;
    if (!buildReducedLevels()) {
      destroyLayer();
      return false;
    }
    FLayerMask = TLayerMaskData{};
    if (!resizePreview(AMaxPreviewSize, AMaxPreviewSize)) {
      destroyLayer();
      return false;
    }
    SetTone(makeDefaultTone());
    return true;
  } catch (...) {
    noteMemoryShortfall();  // counted: a caller can tell a layer refused for memory from a bad size
    destroyLayer();
    return false;
  }
}

bool CLayerData::createLayer(CLayerData& ld) {
  const sSize s = ld.imageSize();
  const int32_t pv = ld.previewTC ? std::max(ld.previewTC->width(), ld.previewTC->height()) : 1;
  if (!createLayer(s.x, s.y, pv, ld.GetMode(), ld.FLayerType)) return false;
  return copy(ld);
}

bool CLayerData::buildReducedLevels() {
  FImages.resize(1);
  const sSize rep = imageTC->RepeatSize();
  for (int32_t k = 1; k < kLayerLevels; ++k) {
    const int32_t edge = kLayerBlockSize >> k;
    auto lv = std::make_unique<CBlockVMTC>(edge * rep.x, edge * rep.y, edge);
    if (!lv->isEnable()) return false;
    FImages.push_back(std::move(lv));
  }
  updateMipmapCaches(false);
  return true;
}

void CLayerData::destroyLayer() {
  FVisible = false;
  imageTC = nullptr;
  FImages.clear();
  previewTC.reset();
  FPreviewStale = false;
  FLayerMask.Masks.clear();
  FLayerMask.Preview.reset();
  FTone.reset();
  FTonePreview.reset();
  initTextParam(false);
  disposeUndo();
}

// ---- accessors ---------------------------------------------------------------------------
CBlockVMTC* CLayerData::GetImage(int32_t AIndex) const {
  if (FImages.empty()) return nullptr;
  return FImages[size_t(clampInt(AIndex, 0, int32_t(FImages.size()) - 1))].get();
}

TMTC* CLayerData::GetTextImage(int32_t AIndex) const {
  if (FTextImages.empty()) return nullptr;
  return FTextImages[size_t(clampInt(AIndex, 0, int32_t(FTextImages.size()) - 1))].get();
}

CBlockVCH* CLayerData::GetLayerMask(int32_t AIndex) const {
  const auto& m = maskOwner().FLayerMask.Masks;
  if (m.empty()) return nullptr;
  return m[size_t(clampInt(AIndex, 0, int32_t(m.size()) - 1))].get();
}

fptrPixelPut4core CLayerData::GetPutAFuncPtr(int32_t) const {
  return FLayerParam.fnPutA;
}

int32_t CLayerData::setGroupLevel(int32_t v) {
  groupLevel = std::min(v, kMaxGroupLevel);
  return groupLevel;
}

void CLayerData::setLinkIndex(int32_t idx) {
  linkIndex = idx;
  if (FLayerType == ltSetEnd && FLayerSetPair) FLayerSetPair->linkIndex = idx;
}

int32_t CLayerData::GetMipmapOriginX(int32_t AIndex) const {
  const int32_t v = FLayerType == ltText ? -FTextBox.x : ViewPos.x;
  return mipmapOrigin(v, AIndex);
}
int32_t CLayerData::GetMipmapOriginY(int32_t AIndex) const {
  const int32_t v = FLayerType == ltText ? -FTextBox.y : ViewPos.y;
  return mipmapOrigin(v, AIndex);
}
int32_t CLayerData::GetMaskMipmapOriginX(int32_t AIndex) const {
  return HasLayerMask() ? mipmapOrigin(readMaskViewPos().x, AIndex) : 0;
}
int32_t CLayerData::GetMaskMipmapOriginY(int32_t AIndex) const {
  return HasLayerMask() ? mipmapOrigin(readMaskViewPos().y, AIndex) : 0;
}

std::unique_ptr<CPatObj> CLayerData::SetTone(std::unique_ptr<CPatObj> ATone) {
  std::swap(FTone, ATone);
  DrawTonePreview();
  return ATone;
}

void CLayerData::DrawTonePreview() {
  const auto* pat = dynamic_cast<const CPat8*>(FTone.get());
  if (!pat || !FTonePreview || !FTonePreview->isEnable()) return;
  pat->drawPreview(*FTonePreview, {0, 0, FTonePreview->width(), FTonePreview->height()});
}

std::unique_ptr<CPatObj> CLayerData::makeDefaultTone() {
  auto t = std::make_unique<CPat8Tone>();
  SToneAttr a;
  a.pattern = tptRound;
  a.dpi = 300.0f;
  a.line = 55.0f;
  a.percent = 10.0f;
  a.degree = 0.0f;
  a.band = 10;
  if (!t->build(&a, nullptr, true, nullptr)) return nullptr;
  t->setEnable(true);
  return t;
}

void CLayerData::setVisible(bool v) {
  FVisible = v;
  if (FLayerSetPair && FLayerSetPair->FVisible != v) FLayerSetPair->setVisible(v);
}
void CLayerData::setOpacity(uint8_t v) {
  FOpacity = v;
  if (FLayerSetPair && FLayerSetPair->FOpacity != v) FLayerSetPair->setOpacity(v);
}
void CLayerData::setMaskProtected(bool v) {
  FLockTransparent = v;
  if (FLayerSetPair && FLayerSetPair->FLockTransparent != v) FLayerSetPair->setMaskProtected(v);
}
bool CLayerData::ChangeUnderLyrClip(bool clip) {
  const bool old = FClipped;
  FClipped = clip;
  if (FLayerSetPair && FLayerSetPair->FClipped != clip) FLayerSetPair->ChangeUnderLyrClip(clip);
  return old;
}
void CLayerData::setMode(TLayerMode m) {
  const SLayerParam* p = getLayerParam(m);
  if (!p) return;
  FLayerParam = *p;
  if (FLayerSetPair && FLayerSetPair->GetMode() != m) FLayerSetPair->setMode(m);
}
void CLayerData::SetLayerParam(const SLayerParam* p) {
  if (p) FLayerParam = *p;
}
void CLayerData::writeLayerType(eLayerType t) {
  if (t == FLayerType) return;
  FLayerType = t;
  if (t != ltText)
    initTextParam(true);
  else
    while (FTextImages.size() < size_t(kLayerLevels)) FTextImages.push_back(std::make_unique<TMTC>());
}

// ---- geometry ----------------------------------------------------------------------------
sSize CLayerData::imageSize() const {
  return imageTC ? sSize{imageTC->Width(), imageTC->Height()} : sSize{0, 0};
}

void CLayerData::getLayerRect(sRect& r) const {
  const sSize s = imageSize();
  r = {-ViewPos.x, -ViewPos.y, s.x - ViewPos.x, s.y - ViewPos.y};
}

bool CLayerData::getLayerMaskRect(sRect& ARect) const {
  const CBlockVCH* m = GetLayerMask(0);
  if (!m) return false;
  const TPoint vp = readMaskViewPos();
  ARect = {-vp.x, -vp.y, m->Width() - vp.x, m->Height() - vp.y};
  return true;
}

namespace {
bool checkPos(TPoint& vp, const sSize& img, const sSize& view, bool correct) {
  const int32_t mx = img.x - view.x, my = img.y - view.y;
  const bool ok = vp.x >= 0 && vp.x <= mx && vp.y >= 0 && vp.y <= my;
  if (correct) {
    vp.x = std::max(0, std::min(vp.x, mx));
    vp.y = std::max(0, std::min(vp.y, my));
  }
  return ok;
}
}  // namespace

bool CLayerData::checkViewPos(bool correct) {
  return checkPos(ViewPos, imageSize(), viewSize, correct);
}

bool CLayerData::checkMaskViewPos(bool correct) {
  CBlockVCH* m = GetLayerMask(0);
  if (!m || FLayerType == ltSetBegin) return true;
  return checkPos(FLayerMask.ViewPos, {m->Width(), m->Height()}, viewSize, correct);
}

bool CLayerData::moveParallel(TPoint ofs) {
  ViewPos.x -= ofs.x;
  ViewPos.y -= ofs.y;
  updatePreview();
  if (HasLayerMask() && FLayerMask.Link && FLayerType != ltSetBegin) {
    FLayerMask.ViewPos.x -= ofs.x;
    FLayerMask.ViewPos.y -= ofs.y;
    UpdateMaskPreview();
  }
  const bool a = checkViewPos(false);
  const bool b = checkMaskViewPos(false);
  return a && b;
}

void CLayerData::OffsetLayerMask(int32_t AX, int32_t AY) {
  FLayerMask.ViewPos.x -= AX;
  FLayerMask.ViewPos.y -= AY;
  UpdateMaskPreview();
}

void CLayerData::moveText(int32_t AX, int32_t AY) {
  FTextBox.x += AX;
  FTextBox.y += AY;
  FTextDstPos.x += AX;
  FTextDstPos.y += AY;
}

bool CLayerData::hasExtendSize() const {
  const sSize s = imageSize();
  if (s.x > viewSize.x || s.y > viewSize.y) return true;
  if (FLayerType != ltSetBegin)
    if (const CBlockVCH* m = GetLayerMask(0)) return m->Width() > viewSize.x || m->Height() > viewSize.y;
  return false;
}

bool CLayerData::findRect(sRect& ARect, const std::function<bool()>& stop) const {
  if (!imageTC) return false;
  CBlockVMTC& img = *imageTC;
  if (img.isBlank()) return false;  // transparent everywhere, and its records stay unread
  bool found = false;
  sRect r{0, 0, 0, 0};
  auto add = [&](int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    if (!found) {
      r = {x0, y0, x1, y1};
      found = true;
    } else {
      r = {std::min(r.x0, x0), std::min(r.y0, y0), std::max(r.x1, x1), std::max(r.y1, y1)};
    }
  };
  const sSize rep = img.RepeatSize();
  for (int32_t by = 0; by < rep.y; ++by) {
    if (by > 0 && stop && stop()) return false;
    for (int32_t bx = 0; bx < rep.x; ++bx) {
      const SBlockPack* p = img.seekBlockBP(bx, by, false);
      if (!p) continue;
      const sBox cell = img.blockBox(p);
      sBox b = cell;
      clipBoxToSize(b, {img.Width(), img.Height()});
      if (b.w <= 0 || b.h <= 0) continue;
      if (!p->committed()) {
        if (p->bgCol.A) add(b.x, b.y, b.x + b.w, b.y + b.h);
        continue;
      }
      // A block that lies inside what is found already cannot widen it.
      if (found && b.x >= r.x0 && b.y >= r.y0 && b.x + b.w <= r.x1 && b.y + b.h <= r.y1) continue;
      const TVMTC v = img.blockView(p);
      for (int32_t y = 0; y < b.h; ++y) {
        const sBGRA* row = v.pixel(b.x - cell.x, b.y - cell.y + y);
        // The row's first and last pixels with alpha bound all of its others.
        int32_t x0 = 0;
        while (x0 < b.w && !row[x0].A) ++x0;
        if (x0 == b.w) continue;
        int32_t x1 = b.w - 1;
        while (!row[x1].A) --x1;
        add(b.x + x0, b.y + y, b.x + x1 + 1, b.y + y + 1);
      }
    }
  }
  if (found) ARect = r;
  return found;
}

bool CLayerData::findMaskRect(sRect& ARect, const std::function<bool()>& stop) const {
  CBlockVCH* m = GetLayerMask(0);
  return m && m->findRect(ARect, readDefaultMaskValue(), stop);
}

uint32_t CLayerData::GetMaskedColor(int32_t AViewX, int32_t AViewY) const {
  if (!imageTC) return 0;
  uint32_t c = imageTC->getColor2(AViewX + ViewPos.x, AViewY + ViewPos.y);
  if ((c >> 24) && EnabledLayerMask()) {
    const TPoint mp = readMaskViewPos();
    const uint32_t m = GetLayerMask(0)->pixelGet2(AViewX + mp.x, AViewY + mp.y, readDefaultMaskValue());
    c = (c & 0x00FFFFFFu) | (mulW(c >> 24, m) << 24);
  }
  return c;
}

// ---- pixels ------------------------------------------------------------------------------
void CLayerData::clearImage() {
  if (imageTC) imageTC->clearImage(GetMode());
}

void CLayerData::fillAlpha(uint8_t cc) {
  if (FImages.empty()) return;
  FImages[0]->setAlphaAll(cc);
  // The reduced levels are reduced again rather than set alike: set, their blocks would
  // take the alpha past the image too, where a reduction leaves them clear.
  updateMipmapCaches(false);
}

bool CLayerData::bltFrom(const TMTC& ASrcImage, TPoint ADstPos, uint8_t AAlpha, sBox box) {
  if (!imageTC) return false;
  // A plain opacity copy: the source's pixels replace the layer's, alpha scaled by AAlpha.
  sPos dpos = ADstPos;
  if (!clipBltArea({imageTC->Width(), imageTC->Height()}, ASrcImage.size(), dpos, box)) return false;
  // Block by block along each row: a block's row is contiguous once it is found.
  const int32_t unit = imageTC->BlockUnitSize(), mask = imageTC->BlockMask();
  for (int32_t y = 0; y < box.h; ++y) {
    const sBGRA* s = ASrcImage.pixel(box.x, box.y + y);
    for (int32_t x = 0; x < box.w;) {
      sBGRA* d = imageTC->seekPixelNC(dpos.x + x, dpos.y + y);
      if (!d) return false;
      const int32_t run = std::min(box.w - x, unit - ((dpos.x + x) & mask));
      for (int32_t i = 0; i < run; ++i) {
        d[i] = s[x + i];
        if (AAlpha != 255) d[i].A = uint8_t(mulW(d[i].A, AAlpha));
      }
      x += run;
    }
  }
  updateMipmapCaches(sRect{dpos.x, dpos.y, dpos.x + box.w, dpos.y + box.h}, true);
  return true;
}

void CLayerData::copyTo(TMTC& dst) const {
  const sSize s = imageSize();
  copyTo(dst, sBox{0, 0, s.x, s.y});
}

void CLayerData::copyTo(TMTC& dst, sBox box) const {
  if (!imageTC || !dst.isEnable()) return;
  sPos dpos{box.x, box.y};
  if (!clipBltArea(dst.size(), imageSize(), dpos, box)) return;
  for (int32_t y = 0; y < box.h; ++y)
    for (int32_t x = 0; x < box.w; ++x)
      *dst.pixel(dpos.x + x, dpos.y + y) =
          sBGRA::fromU32(imageTC->getColor(box.x + x, box.y + y) | 0xFF000000u);
}

void CLayerData::Resize(int32_t AWidth, int32_t AHeight) {
  if (!imageTC) return;
  imageTC->Resize(AWidth, AHeight);
  const sSize rep = imageTC->RepeatSize();
  for (int32_t k = 1; k < int32_t(FImages.size()); ++k) {
    const int32_t edge = kLayerBlockSize >> k;
    FImages[size_t(k)]->Resize(edge * rep.x, edge * rep.y);
  }
}

// ---- previews ----------------------------------------------------------------------------
bool CLayerData::resizePreview(int32_t w, int32_t h) {
  w = std::max(w, 1);
  h = std::max(h, 1);
  int32_t pw = w, ph = h;
  if (viewSize.x > 0 && viewSize.y > 0) {
    if (viewSize.y < viewSize.x)
      ph = std::max(1, int32_t(int64_t(w) * viewSize.y / viewSize.x));
    else
      pw = std::max(1, int32_t(int64_t(h) * viewSize.x / viewSize.y));
  }
  if (!previewTC) previewTC = std::make_unique<TMTC>();
  FPreviewStale = false;
  if (!previewTC->Resize(pw, ph)) return false;
  previewTC->fillAll(0x00FFFFFFu);
  bool ok = true;
  if (FLayerType != ltSetBegin && HasLayerMask()) {
    if (!FLayerMask.Preview) FLayerMask.Preview = std::make_unique<TMTC>();
    ok = FLayerMask.Preview->Resize(pw, ph);
    if (ok) UpdateMaskPreview();
  }
  const int32_t t = std::max(w, h);
  if (!FTonePreview) FTonePreview = std::make_unique<TMTC>();
  if (!FTonePreview->Resize(t, t)) return false;
  DrawTonePreview();
  return ok;
}

namespace {

// The first level 0..3 whose share of the view width fits the preview width, else 4.
int32_t previewLevel(int32_t viewW, int32_t previewW) {
  for (int32_t i = 0; i <= 3; ++i)
    if (((int64_t(viewW) + (int64_t(1) << i) - 1) >> i) <= previewW) return i;
  return 4;
}

int32_t ceilShift(int32_t v, int32_t lv) {
  return int32_t((int64_t(v) + (int64_t(1) << lv) - 1) >> lv);
}

}  // namespace

void CLayerData::updatePreview() {
  filterPreview();
}

void CLayerData::filterPreview() const {
  FPreviewStale = false;
  if (!previewTC || !previewTC->isEnable() || FImages.empty() || viewSize.x <= 0 || viewSize.y <= 0) return;
  TMTC& pv = *previewTC;
  const int32_t lv = previewLevel(viewSize.x, pv.width());
  const TPoint o = GetMipmapOriginPos(lv);
  GetImage(lv)->FilterSmallenPart(pv, 0, 0, pv.width(), pv.height(), o.x, o.y, ceilShift(viewSize.x, lv),
                                  ceilShift(viewSize.y, lv));
}

void CLayerData::UpdateMaskPreview() {
  TMTC* pv = FLayerMask.Preview.get();
  if (!pv || !pv->isEnable() || !HasLayerMask() || viewSize.x <= 0 || viewSize.y <= 0) return;
  const int32_t lv = previewLevel(viewSize.x, pv->width());
  GetLayerMask(lv)->FilterSmallenPart(*pv, 0, 0, pv->width(), pv->height(), GetMaskMipmapOriginX(lv),
                                      GetMaskMipmapOriginY(lv), ceilShift(viewSize.x, lv),
                                      ceilShift(viewSize.y, lv), readDefaultMaskValue());
}

void CLayerData::initPreview(bool tp) {
  FPreviewStale = false;
  if (previewTC && previewTC->isEnable())
    previewTC->fillAll((getLayerModeBGColor(GetMode()) & 0x00FFFFFFu) | (tp ? 0u : 0xFF000000u));
}

// ---- mipmaps -----------------------------------------------------------------------------
bool CLayerData::updateMipmapCaches(bool AShrinkMemory) {
  const sSize s = imageSize();
  return updateMipmapCaches(sRect{0, 0, s.x, s.y}, AShrinkMemory);
}

bool CLayerData::updateMipmapCaches(sRect r, bool AShrinkMemory) {
  if (!imageTC) return true;
  return updateMipmapCaches(FImages, r, AShrinkMemory);
}

namespace {
// A reduced pixel without alpha reads as clear white, the colour a new store and a store
// given back as uniform hold: the reduction leaves the colour bytes of such a pixel as
// they were, which would keep whatever an earlier picture left there. Pixels past the
// image are clear white too. So the same picture gives the same level bytes however its
// blocks are held (written or uniform; a replay and an undo hold them differently).
constexpr uint32_t kLevelClear = 0x00FFFFFFu;

uint32_t levelColour(uint32_t c) {
  return (c >> 24) != 0 ? c : kLevelClear;
}

// A level block of one colour inside the image (the first vx columns of the first vy
// rows of its half x half) and clear past it.
void fillEdgeBlock(sBGRA* dm, int32_t du, int32_t half, int32_t vx, int32_t vy, uint32_t c) {
  for (int32_t y = 0; y < half; ++y) {
    sBGRA* out = dm + int64_t(y) * du;
    const int32_t n = y < vy ? vx : 0;
    std::fill_n(out, n, sBGRA::fromU32(c));
    std::fill_n(out + n, half - n, sBGRA::fromU32(kLevelClear));
  }
}

// The 2 x 2 reduction of a block that reaches past the image's last column or row
// (valid: the image's pixels inside the block). The block's pixels past the image are
// whatever strokes, flips or earlier contents left there; the reduction reads the
// nearest image pixel in their place, so a level depends only on the image, and leaves
// the reduced pixels past the image clear, so nothing shows past its edge.
void reduceEdgeBlock(const CBlockVMTC& dstImage, SBlockPack* d, const CBlockVMTC& srcImage, const SBlockPack* s,
                     sSize valid) {
  const int32_t su = srcImage.BlockUnitSize(), du = dstImage.BlockUnitSize();
  const int32_t half = std::min(su / 2, du);
  const auto* sm = static_cast<const sBGRA*>(srcImage.blockAddr(s));
  auto* dm = static_cast<sBGRA*>(dstImage.blockAddr(d));
  // A layer's block rows on the stack: a rebuild the memory of its blocks was held for
  // must not run short here. Wider blocks (a working image's) take the heap.
  std::array<sBGRA, kLayerBlockSize> stack0, stack1;
  std::vector<sBGRA> heap0, heap1;
  if (su > kLayerBlockSize) {
    heap0.resize(size_t(su));
    heap1.resize(size_t(su));
  }
  sBGRA* const row0 = heap0.empty() ? stack0.data() : heap0.data();
  sBGRA* const row1 = heap1.empty() ? stack1.data() : heap1.data();
  const auto fill = [&](sBGRA* row, int32_t y) {
    const sBGRA* line = sm + int64_t(std::min(y, valid.y - 1)) * su;
    for (int32_t x = 0; x < su; ++x) row[size_t(x)] = line[std::min(x, valid.x - 1)];
  };
  const int32_t vx = std::min((valid.x + 1) / 2, half), vy = std::min((valid.y + 1) / 2, half);
  fillEdgeBlock(dm, du, half, 0, 0, kLevelClear);
  for (int32_t y = 0; y < vy; ++y) {
    fill(row0, 2 * y);
    fill(row1, 2 * y + 1);
    sBGRA* out = dm + int64_t(y) * du;
    reduceWeightedRow(out, row0, row1, half);
    std::fill_n(out + vx, half - vx, sBGRA::fromU32(kLevelClear));
  }
}
// The pixels of a reduced block without alpha become the level's clear. The reduction
// gives alpha 0 exactly where a target's four pixels have none, and there keeps the
// target's colour bytes: a block cleared before it would hold the clear there, so this
// after it leaves the same bytes, without writing the whole block twice.
void clearWhereNoAlpha(sBGRA* px, int64_t n) {
  const __m128i alpha = _mm_set1_epi32(int32_t(0xFF000000u));
  const __m128i clear = _mm_set1_epi32(int32_t(kLevelClear));
  const auto noAlpha = [&alpha](__m128i v) { return _mm_cmpeq_epi32(_mm_and_si128(v, alpha), _mm_setzero_si128()); };
  const auto put = [&](__m128i* at) {
    const __m128i v = _mm_loadu_si128(at), none = noAlpha(v);
    _mm_storeu_si128(at, _mm_or_si128(_mm_and_si128(none, clear), _mm_andnot_si128(none, v)));
  };
  int64_t i = 0;
  // Sixteen pixels a test: most blocks have alpha everywhere.
  for (; i + 16 <= n; i += 16) {
    auto* at = reinterpret_cast<__m128i*>(px + i);
    const __m128i any = _mm_or_si128(_mm_or_si128(noAlpha(_mm_loadu_si128(at)), noAlpha(_mm_loadu_si128(at + 1))),
                                     _mm_or_si128(noAlpha(_mm_loadu_si128(at + 2)), noAlpha(_mm_loadu_si128(at + 3))));
    if (_mm_movemask_epi8(any) == 0) continue;
    for (int k = 0; k < 4; ++k) put(at + k);
  }
  for (; i + 4 <= n; i += 4) put(reinterpret_cast<__m128i*>(px + i));
  for (; i < n; ++i)
    if (px[i].A == 0) px[i] = sBGRA::fromU32(kLevelClear);
}

// The reduction of a block of the level below (valid: the image's pixels inside it) writes
// every pixel of the level's block: it lies inside the image and fills the block.
bool reducesWhole(const CBlockVMTC& dst, const CBlockVMTC& src, sSize valid) {
  const int32_t su = src.BlockUnitSize();
  return valid.x >= su && valid.y >= su && su / 2 >= dst.BlockUnitSize();
}

// One block of a level reduced from its committed block on the level below.
void reduceLevelBlock(const CBlockVMTC& dst, SBlockPack* d, const CBlockVMTC& src, const SBlockPack* s,
                      sSize valid) {
  const int32_t su = src.BlockUnitSize(), du = dst.BlockUnitSize();
  if (valid.x < su || valid.y < su)
    return reduceEdgeBlock(dst, d, src, s, {std::max(valid.x, 1), std::max(valid.y, 1)});
  if (!reducesWhole(dst, src, valid)) {
    // The reduction writes only part of the block: the rest is the clear.
    dst.blockView(d).fillAll(kLevelClear);
    return reduceBlock32(dst, d, src, s);
  }
  reduceBlock32(dst, d, src, s);
  clearWhereNoAlpha(static_cast<sBGRA*>(dst.blockAddr(d)), int64_t(du) * du);
}

// The reductions of a level's committed blocks, gathered while the blocks are made (a
// new block grows the store's table, so that stays in one thread) and then run on the
// filter's worker threads where there are enough of them: each writes its own block and
// reads only the level below. Where no list can be kept, each block is reduced at once.
class SLevelReductions {
 public:
  SLevelReductions(const CBlockVMTC& dst, const CBlockVMTC& src, int64_t blocks)
      : dst_(dst),
        src_(src),
        blockPixels_(std::max<int64_t>(int64_t(dst.BlockUnitSize()) * dst.BlockUnitSize(), 1)) {
    try {
      if (filterCPUCount() > 1 && blocks * blockPixels_ >= 2 * kBandPixels) jobs_.reserve(size_t(blocks));
    } catch (const std::bad_alloc&) {
    }
  }
  void add(const SBlockPack* s, SBlockPack* d, sSize valid) {
    if (jobs_.capacity() > jobs_.size())
      jobs_.push_back({s, d, valid});
    else
      reduceLevelBlock(dst_, d, src_, s, valid);
  }
  void run() {
    const int64_t n = std::min<int64_t>(filterCPUCount(), int64_t(jobs_.size()) * blockPixels_ / kBandPixels);
    const auto part = [this](size_t i0, size_t i1) {
      for (size_t i = i0; i < i1; ++i) reduceLevelBlock(dst_, jobs_[i].d, src_, jobs_[i].s, jobs_[i].valid);
    };
    if (n <= 1) return part(0, jobs_.size());
    const std::vector<int32_t> e = splitBands(0, int32_t(jobs_.size()), int32_t(n));
    TFilterThreadManager m;
    size_t done = 0;
    for (size_t k = 0; k + 1 < e.size(); ++k) {
      if (!m.add([&part, &e, k] { part(size_t(e[k]), size_t(e[k + 1])); })) break;
      done = size_t(e[k + 1]);
    }
    // A band that could not run is reduced here: the level never keeps stale blocks.
    if (m.count() > 0 && !m.execute()) done = 0;
    part(done, jobs_.size());
  }

 private:
  // Pixels a band writes at least: some tens of microseconds of reductions.
  static constexpr int64_t kBandPixels = int64_t(1) << 16;
  struct SJob {
    const SBlockPack* s;
    SBlockPack* d;
    sSize valid;
  };
  const CBlockVMTC& dst_;
  const CBlockVMTC& src_;
  const int64_t blockPixels_;
  std::vector<SJob> jobs_;
};
}  // namespace

bool CLayerData::updateMipmapCaches(std::vector<std::unique_ptr<CBlockVMTC>>& levels, sRect r,
                                    bool AShrinkMemory) {
  if (levels.size() < size_t(kLayerLevels) || !levels[0]) return true;
  if (!clipRectToSize(r, {levels[0]->Width(), levels[0]->Height()})) return true;
  bool whole = true;
  const int32_t c0 = r.x0 / kLayerBlockSize, c1 = (r.x1 - 1) / kLayerBlockSize;
  const int32_t r0 = r.y0 / kLayerBlockSize, r1 = (r.y1 - 1) / kLayerBlockSize;
  const sSize size{levels[0]->Width(), levels[0]->Height()};
  for (int32_t k = 1; k < kLayerLevels; ++k) {
    CBlockVMTC& src = *levels[size_t(k - 1)];
    CBlockVMTC& dst = *levels[size_t(k)];
    // Both levels are blank: every record would be left as it is (not even read).
    if (src.isBlank() && dst.isBlank()) continue;
    // A level of one untouched value reduces to one value, clear where it has no alpha
    // (then the level below stays untouched too); a colour that shows writes the level
    // below, whose blocks at the image's edge are clear past it, but leaves this one unread.
    bool srcUniform = src.isUntouched();
    SBlockPack own{SBlockColor(sBGRA::fromU32(src.untouchedColor())), 0};
    if (srcUniform && levelColour(own.bgCol.u32()) == kLevelClear && dst.setUntouchedColor(kLevelClear)) continue;
    // The image's extent on the level reduced from.
    const int32_t vw = ceilShift(size.x, k - 1), vh = ceilShift(size.y, k - 1);
    const int32_t su = src.BlockUnitSize();
    // A colour that shows reduces to itself inside the image and clear past it: the level
    // below stays untouched too, standing for that, its blocks at the image's edge held
    // as pixels as the written level's are (those of the level reduced from, and those
    // the image ends inside on this one).
    if (srcUniform) {
      const sSize rep = src.RepeatSize();
      CBlockImage::SUntouchedEdge e;
      if (src.hasUntouchedEdge()) e = src.untouchedEdge();
      const int32_t half = std::min(su / 2, dst.BlockUnitSize());
      e.inside = {ceilShift(size.x, k), ceilShift(size.y, k)};
      if (rep.x > 0 && std::clamp((vw - (rep.x - 1) * su + 1) / 2, 1, half) < half) e.heldColumn = true;
      if (rep.y > 0 && std::clamp((vh - (rep.y - 1) * su + 1) / 2, 1, half) < half) e.heldRow = true;
      if (dst.RepeatSize() == rep && dst.setUntouchedEdge(own.bgCol.u32(), e)) continue;
      if (src.hasUntouchedEdge()) {
        // The level below was written: this one's records are written as they stand.
        src.getBlockBase();
        srcUniform = false;
      }
    }
    // A level whose table finds no memory hands out no record, and each ask would warn
    // again: asked once here, and the levels below are left as they are.
    if (!dst.seekBlockBP(c0, r0, false) && !dst.hasBlockTable()) {
      whole = false;
      break;
    }
    CBlockMemoryRun run(dst.BlockBytes());
    SLevelReductions jobs(dst, src, int64_t(r1 - r0 + 1) * (c1 - c0 + 1));
    if (!srcUniform)
      dst.reserveCommits(size_t(std::min<int64_t>(src.getCommitBlockCount(), int64_t(r1 - r0 + 1) * (c1 - c0 + 1))));
    for (int32_t by = r0; by <= r1; ++by)
      for (int32_t bx = c0; bx <= c1; ++bx) {
        const bool inGrid = bx >= 0 && by >= 0 && bx < src.RepeatSize().x && by < src.RepeatSize().y;
        SBlockPack* s = srcUniform ? (inGrid ? &own : nullptr) : src.seekBlockBP(bx, by, false);
        SBlockPack* d = dst.seekBlockBP(bx, by, false);
        if (!s || !d) continue;
        const sSize valid{vw - bx * su, vh - by * su};
        const int32_t half = std::min(su / 2, dst.BlockUnitSize());
        const int32_t vx = std::clamp((valid.x + 1) / 2, 1, half), vy = std::clamp((valid.y + 1) / 2, 1, half);
        if (s->committed()) {
          // A block the reduction writes whole is made without the store's fill of it,
          // which the reduction would only write over.
          // Once a block found no memory no other is asked for: each ask would warn again.
          const bool made = (whole || d->committed()) && (d->committed() || !reducesWhole(dst, src, valid)
                                                               ? dst.commitBlock(d)
                                                               : dst.CBlockImage::commitBlock(d));
          if (!made)
            whole = false;
          else
            jobs.add(s, d, valid);
          continue;
        }
        const uint32_t c = levelColour(s->bgCol.u32());
        if (c != kLevelClear && (vx < half || vy < half)) {
          // A colour that shows would show past the edge too: the block is written as
          // a written block of that colour reduces.
          if (!(whole || d->committed()) || !dst.commitBlock(d))
            whole = false;
          else
            fillEdgeBlock(static_cast<sBGRA*>(dst.blockAddr(d)), dst.BlockUnitSize(), half, vx, vy, c);
          continue;
        }
        if (AShrinkMemory)
          dst.decommitBlock(d);
        else if (d->committed())
          dst.blockView(d).fillAll(c);
        d->bgCol = sBGRA::fromU32(c);
      }
    jobs.run();
    if (AShrinkMemory) {
      const int32_t e = kLayerBlockSize >> k;
      const sRect lr{c0 * e, r0 * e, (c1 + 1) * e, (r1 + 1) * e};
      dst.shrinkMemory(&lr, true);
    }
  }
  return whole;
}

bool CLayerData::UpdateMaskMipmapCaches() {
  if (CBlockVCH* m = GetLayerMask(0)) return UpdateMaskMipmapCaches(sRect{0, 0, m->Width(), m->Height()});
  return true;
}

bool CLayerData::UpdateMaskMipmapCaches(sRect r) {
  if (&maskOwner() != this) return maskOwner().UpdateMaskMipmapCaches(r);
  auto& ms = FLayerMask.Masks;
  if (ms.empty()) return true;
  if (!clipRectToSize(r, {ms[0]->Width(), ms[0]->Height()})) return true;
  bool whole = true;
  const int32_t u = ms[0]->BlockUnitSize();
  const sSize size{ms[0]->Width(), ms[0]->Height()};
  const int32_t c0 = r.x0 / u, c1 = (r.x1 - 1) / u, r0 = r.y0 / u, r1 = (r.y1 - 1) / u;
  for (size_t k = 1; k < ms.size(); ++k) {
    CBlockVCH& src = *ms[k - 1];
    CBlockVCH& dst = *ms[k];
    // A mask of one untouched value reduces to that value everywhere, nothing read.
    if (src.isUntouched() && dst.setUntouchedColor(src.untouchedColor())) continue;
    const int32_t du = dst.BlockUnitSize();
    for (int32_t by = r0; by <= r1; ++by)
      for (int32_t bx = c0; bx <= c1; ++bx) {
        SBlockPack* s = src.seekBlockBP(bx, by, false);
        SBlockPack* d = dst.seekBlockBP(bx, by, false);
        if (!s || !d) continue;
        if (!s->committed()) {
          dst.decommitBlock(d);
          d->bgCol = s->bgCol;
          continue;
        }
        // Levels whose blocks do not halve (a copied mask of tiny blocks) take the uniform value only.
        if (src.BlockUnitSize() != 2 * du) continue;
        if (!dst.commitBlock(d)) {
          whole = false;
          continue;
        }
        const TVChannel sv = src.blockView(s);
        const TVChannel dv = dst.blockView(d);
        // A block reaching past the mask's last column or row reads the nearest mask pixel
        // in place of what flips, turns or moves left there, so a level depends only on the mask.
        const int32_t su = 2 * du;
        const int32_t vx = std::clamp(ceilShift(size.x, int32_t(k) - 1) - bx * su, 1, su);
        const int32_t vy = std::clamp(ceilShift(size.y, int32_t(k) - 1) - by * su, 1, su);
        if (vx == su && vy == su) {
          for (int32_t y = 0; y < du; ++y) {
            const uint8_t* a = sv.byteAt(0, 2 * y);
            const uint8_t* b = sv.byteAt(0, 2 * y + 1);
            uint8_t* o = dv.byteAt(0, y);
            for (int32_t x = 0; x < du; ++x)
              o[x] = uint8_t((a[2 * x] + a[2 * x + 1] + b[2 * x] + b[2 * x + 1]) >> 2);
          }
          continue;
        }
        for (int32_t y = 0; y < du; ++y) {
          const uint8_t* a = sv.byteAt(0, std::min(2 * y, vy - 1));
          const uint8_t* b = sv.byteAt(0, std::min(2 * y + 1, vy - 1));
          uint8_t* o = dv.byteAt(0, y);
          for (int32_t x = 0; x < du; ++x) {
            const int32_t x0 = std::min(2 * x, vx - 1), x1 = std::min(2 * x + 1, vx - 1);
            o[x] = uint8_t((a[x0] + a[x1] + b[x0] + b[x1]) >> 2);
          }
        }
      }
  }
  return whole;
}

// ---- copying -----------------------------------------------------------------------------
void CLayerData::copyAttr(CLayerData& src, bool ACopyTextData) {
  if (ACopyTextData) {
    if (src.FTextList) {
      if (!FTextList) FTextList = std::make_unique<CLayerTextList>();
      FTextList->TFontList::copyAll(src.FTextList.get());
    } else {
      FTextList.reset();
    }
  }
  title = src.title;
  FVisible = src.FVisible;
  FOpacity = src.FOpacity;
  FLockTransparent = src.FLockTransparent;
  FLockEdit = src.FLockEdit;
  FLayerParam = src.FLayerParam;
  groupLevel = src.groupLevel;
  Dither = src.Dither;
  ditherEnable = src.ditherEnable;
  dizRand = src.dizRand;
  FClipped = src.FClipped;
  linkIndex = src.linkIndex;
  FTextDstPos = src.FTextDstPos;
  FTextBox = src.FTextBox;
  FLayerType = src.FLayerType;
  FIsExpand = src.FIsExpand;
  FSheetColor = src.FSheetColor;
  FLayerMask.ViewPos = src.readMaskViewPos();
  FLayerMask.Link = src.readLinkMask();
  FLayerMask.Enabled = src.maskOwner().FLayerMask.Enabled;
  FLayerMask.DefaultValue = src.readDefaultMaskValue();
  FEffectTone = src.readEffectTone();
  // Every command that replaces a layer copies its attributes: the tone goes along,
  // or the layer would keep its tone switch without a tone.
  if (src.readTone())
    if (auto t = copyTonePattern(src.readTone())) SetTone(std::move(t));
}

std::unique_ptr<CPatObj> CLayerData::copyTonePattern(const CPatObj* src) {
  if (!src) return nullptr;
  if (auto* t = dynamic_cast<const CPat8Tone*>(src)) {
    auto c = std::make_unique<CPat8Tone>(*t);
    const SToneAttr a = t->tone();
    // Rebuilt with a maker of its own: the copy never reads the source's maker.
    c->build(&a, nullptr, true, nullptr);
    return c;
  }
  if (auto* p = dynamic_cast<const CPat8*>(src)) return std::make_unique<CPat8>(*p);
  if (auto* p = dynamic_cast<const CStoredPattern*>(src)) {
    auto c = std::make_unique<CStoredPattern>();
    c->body = p->body;
    c->image = p->image;
    if (p->channel) c->channel = std::make_unique<TChannel>(*p->channel);
    return c;
  }
  return nullptr;
}

bool CLayerData::copy(CLayerData& src) {
  copyAttr(src, true);
  ViewPos = src.ViewPos;
  viewSize = src.viewSize;
  if (FLayerType == ltText) {
    for (size_t i = 0; i < src.FTextImages.size() && i < FTextImages.size(); ++i)
      if (src.FTextImages[i]->isEnable()) {
        FTextImages[i] = std::make_unique<TMTC>(*src.FTextImages[i]);
        if (!FTextImages[i]->isEnable()) return false;
      }
  } else {
    if (FImages.size() != src.FImages.size()) return false;
    for (size_t k = 0; k < FImages.size(); ++k) {
      CBlockVMTC& d = *FImages[k];
      CBlockVMTC& s = *src.FImages[k];
      if (d.Width() != s.Width() || d.Height() != s.Height()) return false;
      if (!d.simpleCopy(&s)) return false;
    }
  }
  if (previewTC && src.previewTC && previewTC->size() == src.previewTC->size()) {
    previewTC->copyPixels(*src.currentPreview());
    FPreviewStale = false;
  }
  FLayerMask.Masks.clear();
  if (src.FLayerType != ltSetBegin && !src.FLayerMask.Masks.empty()) {
    for (auto& m : src.FLayerMask.Masks) {
      auto c = std::make_unique<CBlockVCH>(m->Width(), m->Height(), m->BlockUnitSize(), m->BgAlpha());
      if (!c->isEnable() || !c->simpleCopy(m.get())) {
        FLayerMask.Masks.clear();
        return false;
      }
      FLayerMask.Masks.push_back(std::move(c));
    }
    if (src.FLayerMask.Preview) FLayerMask.Preview = std::make_unique<TMTC>(*src.FLayerMask.Preview);
  }
  // The source's history comes along; a layer that had no undo stack gets one first.
  if (src.undoMngr) {
    if (!undoMngr) undoMngr = std::make_unique<CUndoMngr>(8, 8);
    if (!undoMngr->copy(*src.undoMngr)) return false;
  }
  return true;
}

std::vector<CBlockVMTC*> CLayerData::levelPointers() const {
  std::vector<CBlockVMTC*> v;
  for (const auto& lv : FImages) v.push_back(lv.get());
  return v;
}

bool CLayerData::pushImageAll() {
  const sSize s = imageSize();
  return pushImagePart({0, 0, s.x, s.y});
}

bool CLayerData::pushImagePart(sBox box) {
  if (!undoMngr || FImages.empty()) return false;
  const auto lv = levelPointers();
  return undoMngr->pushUndo(index, uniqueID, VMTCLevels(lv.data(), lv.size()), box, 0);
}

bool CLayerData::popInto(TMTC* view, TRect& r, bool redo) {
  if (!undoMngr || FImages.empty()) return false;
  const auto lv = levelPointers();
  sBox box{0, 0, 0, 0};
  const bool ok = redo ? undoMngr->popRedo(VMTCLevels(lv.data(), lv.size()), box)
                       : undoMngr->popUndo(VMTCLevels(lv.data(), lv.size()), box);
  if (!ok) return false;
  if (view && view->isEnable()) copyTo(*view, box);
  r = {box.x, box.y, box.x + box.w, box.y + box.h};
  return true;
}

bool CLayerData::doUndo(TMTC* view, TRect& r) {
  return popInto(view, r, false);
}
bool CLayerData::doRedo(TMTC* view, TRect& r) {
  return popInto(view, r, true);
}

uint32_t CLayerData::calcMemSize() const {
  uint64_t n = 0;
  for (const auto& lv : FImages) n += uint64_t(lv->getCommitBlockCount()) * lv->BlockBytes();
  if (previewTC) n += previewTC->getImageDataBytes();
  return uint32_t(std::min<uint64_t>(n, 0xFFFFFFFFu));
}

// ---- layer masks -------------------------------------------------------------------------
bool CLayerData::newMaskLevels(int32_t w, int32_t h, int32_t block0, int32_t levels, uint8_t fill) {
  FLayerMask.Masks.clear();
  try {
    int32_t b = block0;
    for (int32_t k = 0; k < levels; ++k) {
      auto m = std::make_unique<CBlockVCH>(std::max(w, 1), std::max(h, 1), std::max(b, 1), fill);
      if (!m->isEnable()) throw std::bad_alloc();
      FLayerMask.Masks.push_back(std::move(m));
      w = (w + 1) / 2;
      h = (h + 1) / 2;
      b /= 2;
    }
    return true;
  } catch (const std::bad_alloc&) {
    noteMemoryShortfall();  // counted: a caller can tell a mask refused for memory
    FLayerMask.Masks.clear();
    FLayerMask.Preview.reset();
    return false;
  }
}

void CLayerData::finishNewMask() {
  if (previewTC) {
    FLayerMask.Preview = std::make_unique<TMTC>(previewTC->width(), previewTC->height());
  }
  UpdateMaskMipmapCaches();
  UpdateMaskPreview();
}

bool CLayerData::CreateLayerMask(TLayerMaskCreateType AType) {
  // A set's mask lives on its end entry, which every reader asks.
  if (&maskOwner() != this) return maskOwner().CreateLayerMask(AType);
  const uint8_t v = AType == lmHide ? 0 : 255;
  if (!newMaskLevels(viewSize.x, viewSize.y, kMaskBlockSize, kLayerLevels, v)) return false;
  // Levels of the paper's size cover the paper at its origin. A mask taken off (deleted,
  // or its creation undone) leaves its position behind; a new mask keeping it would lie
  // elsewhere than the one a replay, which never saw the old mask, makes.
  FLayerMask.ViewPos = {0, 0};
  FLayerMask.DefaultValue = v;
  FLayerMask.Link = FLayerMask.Enabled = true;
  finishNewMask();
  return true;
}

bool CLayerData::CreateLayerMask(const CMaskData& ASrc, TLayerMaskCreateType AType) {
  if (&maskOwner() != this) return maskOwner().CreateLayerMask(ASrc, AType);
  sRect sel;
  const bool any = ASrc.hasMask() && ASrc.getMaskEnbRect(sel);
  sRect area = rectOfSize(viewSize);
  if (any) unionRect(area, sel);
  const uint8_t fill = AType == lmHide ? 255 : 0;
  if (!createMaskOverArea(area, fill)) return false;
  CBlockVCH& m = *FLayerMask.Masks[0];
  if (any) {
    std::vector<uint8_t> row(size_t(sel.x1 - sel.x0));
    for (int32_t y = sel.y0; y < sel.y1; ++y) {
      for (int32_t x = sel.x0; x < sel.x1; ++x) {
        const int32_t v = std::max(0, ASrc.getMaskValue(x, y));
        row[size_t(x - sel.x0)] = uint8_t(AType == lmHide ? 255 - v : v);
      }
      m.copyLine(sel.x0 - area.x0, y - area.y0, row.data(), int32_t(row.size()));
    }
  }
  for (auto& lv : FLayerMask.Masks) lv->shrinkMemory();
  finishNewMask();
  return true;
}

bool CLayerData::createMaskOverArea(sRect area, uint8_t fill) {
  const sSize s = sizeOfRect(area);
  if (!newMaskLevels(s.x, s.y, kMaskBlockSize, kLayerLevels, fill)) return false;
  FLayerMask.ViewPos = {-area.x0, -area.y0};
  FLayerMask.DefaultValue = fill;
  FLayerMask.Link = FLayerMask.Enabled = true;
  return true;
}

bool CLayerData::CreateLayerMask(const TChannel& ASrc, int32_t ADX, int32_t ADY, uint8_t AInitAlpha) {
  if (&maskOwner() != this) return maskOwner().CreateLayerMask(ASrc, ADX, ADY, AInitAlpha);
  sRect area{ADX, ADY, ADX + ASrc.width(), ADY + ASrc.height()};
  unionRect(area, rectOfSize(viewSize));
  if (!createMaskOverArea(area, AInitAlpha)) return false;
  // The channel lands where it was placed on the paper: paper point + mask position.
  if (ASrc.isEnable()) FLayerMask.Masks[0]->copy(ASrc, ADX - area.x0, ADY - area.y0);
  finishNewMask();
  return true;
}

bool CLayerData::CreateLayerMask(int32_t AX, int32_t AY, uint8_t AInitAlpha) {
  if (&maskOwner() != this) return maskOwner().CreateLayerMask(AX, AY, AInitAlpha);
  if (!newMaskLevels(AX, AY, kMaskBlockSize, kLayerLevels, AInitAlpha)) return false;
  FLayerMask.DefaultValue = AInitAlpha;
  FLayerMask.Link = FLayerMask.Enabled = true;
  finishNewMask();
  return true;
}

bool CLayerData::CreateLayerMask(TLayerMaskData* ASrc, int32_t ADX, int32_t ADY) {
  if (&maskOwner() != this) return maskOwner().CreateLayerMask(ASrc, ADX, ADY);
  if (!ASrc || ASrc->Masks.empty()) return false;
  CBlockVCH& s0 = *ASrc->Masks[0];
  const TPoint at{ADX - ASrc->ViewPos.x, ADY - ASrc->ViewPos.y};
  sRect area{at.x, at.y, at.x + s0.Width(), at.y + s0.Height()};
  unionRect(area, rectOfSize(viewSize));
  const sSize sz = sizeOfRect(area);
  const TLayerMaskData src = {{}, nullptr, ASrc->ViewPos, ASrc->Enabled, ASrc->Link, ASrc->DefaultValue};
  if (!newMaskLevels(sz.x, sz.y, s0.BlockUnitSize(), int32_t(ASrc->Masks.size()), src.DefaultValue))
    return false;
  FLayerMask.ViewPos = {-area.x0, -area.y0};
  copyMaskInto(*FLayerMask.Masks[0], s0, {at.x - area.x0, at.y - area.y0});
  FLayerMask.Link = src.Link;
  FLayerMask.Enabled = src.Enabled;
  FLayerMask.DefaultValue = src.DefaultValue;
  finishNewMask();
  return true;
}

bool CLayerData::movedMaskSize(int32_t ADX, int32_t ADY, int64_t& w, int64_t& h) const {
  const CLayerData& o = maskOwner();
  if (o.FLayerMask.Masks.empty() || !o.FLayerMask.Masks[0]) return false;
  const CBlockVCH& s0 = *o.FLayerMask.Masks[0];
  const int64_t ax = int64_t(ADX) - o.FLayerMask.ViewPos.x, ay = int64_t(ADY) - o.FLayerMask.ViewPos.y;
  w = std::max<int64_t>(ax + s0.Width(), o.viewSize.x) - std::min<int64_t>(ax, 0);
  h = std::max<int64_t>(ay + s0.Height(), o.viewSize.y) - std::min<int64_t>(ay, 0);
  return true;
}

bool CLayerData::CreateLayerMaskFromTransparency() {
  if (FLayerType != ltRaster && FLayerType != ltText) return false;
  sRect area;
  if (FLayerType == ltRaster) {
    getLayerRect(area);
  } else {
    area = boxToRect(FTextBox);
    unionRect(area, rectOfSize(viewSize));
  }
  if (!createMaskOverArea(area, 0)) return false;
  CBlockVCH& m = *FLayerMask.Masks[0];
  if (FLayerType == ltRaster && imageTC) {
    std::vector<uint8_t> row(size_t(imageTC->Width()));
    for (int32_t y = 0; y < imageTC->Height(); ++y) {
      for (int32_t x = 0; x < imageTC->Width(); ++x) row[size_t(x)] = uint8_t(imageTC->getColor(x, y) >> 24);
      m.copyLine(0, y, row.data(), int32_t(row.size()));
    }
  } else if (TMTC* t = GetTextImage(0); t && t->isEnable()) {
    const TPoint at{std::max(0, FTextBox.x) - area.x0, std::max(0, FTextBox.y) - area.y0};
    std::vector<uint8_t> row(size_t(t->width()));
    for (int32_t y = 0; y < t->height(); ++y) {
      for (int32_t x = 0; x < t->width(); ++x) row[size_t(x)] = t->pixel(x, y)->A;
      m.copyLine(at.x, at.y + y, row.data(), int32_t(row.size()));
    }
  }
  m.shrinkMemory();
  finishNewMask();
  return true;
}

void CLayerData::DeleteLayerMask() {
  if (&maskOwner() != this) return maskOwner().DeleteLayerMask();
  FLayerMask.Masks.clear();
  FLayerMask.Preview.reset();
}

void CLayerData::DetachLayerMask(TLayerMaskData& out) {
  if (&maskOwner() != this) return maskOwner().DetachLayerMask(out);
  out.Masks = std::move(FLayerMask.Masks);
  out.Preview = std::move(FLayerMask.Preview);
  out.ViewPos = FLayerMask.ViewPos;
  out.Enabled = FLayerMask.Enabled;
  out.Link = FLayerMask.Link;
  out.DefaultValue = FLayerMask.DefaultValue;
  FLayerMask.Masks.clear();
  FLayerMask.Preview.reset();
}

void CLayerData::AttachLayerMask(TLayerMaskData& data) {
  if (&maskOwner() != this) return maskOwner().AttachLayerMask(data);
  FLayerMask = std::move(data);
}

bool CLayerData::CreateLayerApplyMask(CLayerData& ASrcLayer) {
  if (!createLayer(ASrcLayer)) return false;
  const bool ok = applyLayerMask(ASrcLayer);
  DeleteLayerMask();
  return ok;
}

bool CLayerData::applyLayerMask(CLayerData& src) {
  sRect I;
  if (!src.EnabledLayerMask() || !imageTC || !findRect(I)) return true;
  CBlockVCH* mask = src.GetLayerMask(0);
  sRect mr;
  if (!mask->findRect(mr)) {
    fillAlpha(0);
    return true;
  }
  const TPoint smp = src.readMaskViewPos();
  const TPoint shift{ViewPos.x - smp.x, ViewPos.y - smp.y};
  sPos dpos{mr.x0 + shift.x, mr.y0 + shift.y};
  sBox box = rectToBox(mr);
  if (!imageTC->bltMask(mask, &dpos, &box)) return false;
  if (src.readDefaultMaskValue() == 0) {
    sRect M = mr;
    offsetRect(M, shift.x, shift.y);
    const sRect strips[4] = {
        {I.x0, std::min(I.y0, M.y0), I.x1, std::max(I.y0, M.y0)},
        {std::min(I.x0, M.x0), I.y0, std::max(I.x0, M.x0), I.y1},
        {std::min(I.x1, M.x1), I.y0, std::max(I.x1, M.x1), I.y1},
        {I.x0, std::min(I.y1, M.y1), I.x1, std::max(I.y1, M.y1)},
    };
    for (const sRect& s : strips) {
      sBox b = rectToBox(s);
      if (b.w > 0 && b.h > 0) imageTC->setAlpha(b, 0);
    }
  }
  updateMipmapCaches(true);
  return true;
}

}  // namespace zv
