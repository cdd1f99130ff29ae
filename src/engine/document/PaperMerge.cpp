// The merged-image pyramid and the compositing walk.
//
// Every level is composed from the layers' own reduced images, in pieces no larger than
// the band images of the merge. Sets and clipping groups are built in those bands; the
// content of a nested set is kept, for the piece being merged only, in the merge's own
// scratch (TMergeBands), never in the set entry's images: a merge on the window's thread
// then writes nothing that the main thread reads or writes.
#include <algorithm>
#include "pixels/ColorMath.h"

#include "document/layers/LayerLoops.h"
#include "document/Paper.h"
#include "pixels/ScaleImage.h"
#include "pixels/BlendPut.h"
#include "pixels/PixelMemory.h"
#include "transform/selectTransform.h"

namespace zv {

namespace {

constexpr uint32_t kEmptyPixel = 0x00FFFFFFu;
constexpr int32_t kOldestVersion = 0x30003;  // the oldest blend routines of a mode
// The merge cache slot of the transform preview's strip (layer indices are never negative).
constexpr int32_t kTransformPreviewCache = -1;
enum : int32_t { famBlt = 0, famMix = 1 };

void clearTile(TMTC& img, const sBox& tile) {
  sBox b{0, 0, tile.w, tile.h};
  img.fillBox(b, kEmptyPixel);
}

// Copies the tile-sized area of src at spos into dst at (0, 0).
void copyTileFrom(TMTC& dst, const TMTC& src, TPoint spos, const sBox& tile) {
  sPos d{0, 0};
  sBox b{spos.x, spos.y, tile.w, tile.h};
  dst.copyArea(src, d, b);
}

// The flow's dither seed of a merge: fixed per layer and level so that every merge of the
// same pixels gives the same result, whichever thread runs it.
uint32_t flowSeed(const CLayerData& ld, int32_t level) {
  return (uint32_t(ld.uniqueID) * 0x9E3779B1u) ^ (uint32_t(level + 1) * 0x85EBCA77u);
}

template <class Fn>
void forTiles(const sBox& box, sSize tile, Fn fn) {
  for (int32_t y = 0; y < box.h; y += tile.y)
    for (int32_t x = 0; x < box.w; x += tile.x)
      fn(sBox{box.x + x, box.y + y, std::min(tile.x, box.w - x), std::min(tile.y, box.h - y)}, TPoint{x, y});
}

}  // namespace

// ---- the scratch of one merge ---------------------------------------------------------------
bool TMergeBands::resize(int32_t width, int32_t rows) {
  // Only layer sets and clipping groups draw into the bands; a document without them
  // never touches them, so their fills stay views of one page instead of megabytes made
  // for every window's merge thread.
  if (!FOwnClip) {
    FOwnClip = std::make_unique<TMTC>();
    FOwnClip->setLazyFill(true);
  }
  if (!FOwnBand) {
    FOwnBand = std::make_unique<TMTC>();
    FOwnBand->setLazyFill(true);
  }
  FClip = FOwnClip.get();
  FBand = FOwnBand.get();
  if (!FClip->Resize(width, rows) || !FBand->Resize(width, rows)) return false;
  FClip->fillAll(kEmptyPixel);
  FBand->fillAll(kEmptyPixel);
  return true;
}

void TMergeBands::borrow(TMTC* AClippingBand, TMTC* ALayersetBand) {
  FClip = AClippingBand;
  FBand = ALayersetBand;
}

sSize TMergeBands::tileSize() const {
  if (!CDibCore::isAvailable(FClip) || !CDibCore::isAvailable(FBand)) return {0, 0};
  return {std::min(FClip->width(), FBand->width()), std::min(FClip->height(), FBand->height())};
}

TMTC* TMergeBands::cache(int32_t key, sSize size) {
  auto& slot = (*FCacheMap)[key];
  if (!slot) slot = std::make_unique<TMTC>();
  if (slot->width() < size.x || slot->height() < size.y) {
    if (!slot->Resize(std::max(slot->width(), size.x), std::max(slot->height(), size.y)))
      throw std::bad_alloc();
  }
  return slot.get();
}

TChannel* TMergeBands::maskScratch(sSize size) {
  if (!FMask) FMask = std::make_unique<TChannel>();
  if (FMask->width() < size.x || FMask->height() < size.y) {
    if (!FMask->Resize(std::max(FMask->width(), size.x), std::max(FMask->height(), size.y)))
      throw std::bad_alloc();
  }
  return FMask.get();
}

void TMergeBands::trim(int32_t count) {
  FCacheMap->erase(FCacheMap->lower_bound(count), FCacheMap->end());
}

// ---- the state of one merge -------------------------------------------------------------------
struct TPaper::SMergeCtx {
  TMergeBands& bands;
  int32_t level;
  bool eyedropper;
  bool blt;  // canvas shown: the blt family onto the merged image
  int32_t version;
  sSize tile;
  TFlowImage* flow;
  bool quickTransform;  // the quick picture of a transform at level 0 too (a first, light pass)
};

// ---- the pyramid ------------------------------------------------------------------------------
TTC* TPaper::GetMergedImage(int32_t AIndex) const {
  return AIndex >= 0 && AIndex < kMergedLevels ? FMergedImageList[size_t(AIndex)].get() : nullptr;
}

sSize TPaper::MergedLevelSize(int32_t AIndex) const {
  AIndex = std::clamp(AIndex, 0, kMergedLevels - 1);
  const int64_t d = int64_t(1) << AIndex;
  return {int32_t((int64_t(m_paperSize.x) + d - 1) / d), int32_t((int64_t(m_paperSize.y) + d - 1) / d)};
}

TMergeBands& TPaper::paperBands(int32_t level) {
  auto& b = FMergeBandsList[size_t(level)];
  if (!b) b = std::make_unique<TMergeBands>();
  b->borrow(FTmpClippingImageList[size_t(level)].get(), FTmpMergeImageList[size_t(level)].get());
  b->trim(getLayerCount());
  return *b;
}

void TPaper::UpdateMergedImage(int32_t AImageIndex, const sBox* AUpdateBox, TMTC* AClippingMergeImage,
                               TMTC* ALayersetMergeImage) {
  AImageIndex = std::clamp(AImageIndex, 0, kMergedLevels - 1);
  if (!AClippingMergeImage && !ALayersetMergeImage) {
    UpdateMergedImage(AImageIndex, AUpdateBox, paperBands(AImageIndex));
    return;
  }
  // Band images of another thread: its set caches live only as long as this call.
  TMergeBands bands(
      AClippingMergeImage ? AClippingMergeImage : FTmpClippingImageList[size_t(AImageIndex)].get(),
      ALayersetMergeImage ? ALayersetMergeImage : FTmpMergeImageList[size_t(AImageIndex)].get());
  UpdateMergedImage(AImageIndex, AUpdateBox, bands);
}

void TPaper::UpdateMergedImage(int32_t AImageIndex, const sBox* AUpdateBox, TMergeBands& ABands,
                               bool AQuickTransform) {
  AImageIndex = std::clamp(AImageIndex, 0, kMergedLevels - 1);
  const sSize ls = MergedLevelSize(AImageIndex);
  sBox box = AUpdateBox ? *AUpdateBox : sBox{0, 0, ls.x, ls.y};
  if (!clipBoxToRect(box, rectOfSize(ls)) || box.w <= 0 || box.h <= 0) return;
  claimMergeBox(AImageIndex, box);
  struct Release {
    TPaper& p;
    int32_t level;
    sBox box;
    ~Release() { p.releaseMergeBox(level, box); }
  } release{*this, AImageIndex, box};
  if (FMergeLayerFunction) (this->*FMergeLayerFunction)(AImageIndex, box, ABands, AQuickTransform);
  // A merge of whole rows (a new paper, a canvas command, a render) mostly gives long runs
  // of one colour: their pages go back to first touch. Only while no merge pass runs: a
  // page remapped under a pass (or the window's view merge beside it) would lose what
  // the other thread wrote between the look and the remapping. A stopped merge left
  // the rows half made, not worth the look.
  if (box.x == 0 && box.w == ls.x && !FStopMergeFlag && FThreadUpdateEvent.isSet())
    FMergedImageList[size_t(AImageIndex)]->releaseUniformRows(box.y, box.y + box.h);
}

namespace {
bool boxesMeet(const sBox& a, const sBox& b) {
  return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}
}  // namespace

void TPaper::claimMergeBox(int32_t level, const sBox& box) {
  std::unique_lock<std::mutex> g(FMergeClaimLock);
  FMergeClaimFreed.wait(g, [&] {
    return std::none_of(FMergeClaims.begin(), FMergeClaims.end(),
                        [&](const SMergeClaim& c) { return c.level == level && boxesMeet(c.box, box); });
  });
  FMergeClaims.push_back({level, box});
}

void TPaper::releaseMergeBox(int32_t level, const sBox& box) {
  {
    const std::lock_guard<std::mutex> g(FMergeClaimLock);
    const auto it = std::find_if(FMergeClaims.begin(), FMergeClaims.end(), [&](const SMergeClaim& c) {
      return c.level == level && c.box.x == box.x && c.box.y == box.y && c.box.w == box.w && c.box.h == box.h;
    });
    if (it != FMergeClaims.end()) FMergeClaims.erase(it);
  }
  FMergeClaimFreed.notify_all();
}

void TPaper::UpdateMergedImages(const sBox* AUpdateBox) {
  sRect r = AUpdateBox ? boxToRect(*AUpdateBox) : sRect{0, 0, m_paperSize.x, m_paperSize.y};
  // The last pixel of a reduced level also covers layer pixels just past the paper's
  // edge (up to the smallest level's footprint), so an edit there still changes it.
  const int32_t reach = 1 << (kMergedLevels - 1);
  sRect covered{0, 0, int32_t((int64_t(m_paperSize.x) + reach - 1) / reach * reach),
                int32_t((int64_t(m_paperSize.y) + reach - 1) / reach * reach)};
  // A layer off the grid reaches one reduced pixel further, up to the smallest level's footprint.
  if (levelHasShiftedLayers(1)) covered = {-reach, -reach, covered.x1 + reach, covered.y1 + reach};
  if (!intersectRect(r, covered)) return;
  for (int32_t k = 0; k < kMergedLevels; ++k) {
    sBox b{r.x0, r.y0, r.x1 - r.x0, r.y1 - r.y0};
    // A layer off the level's grid has its reduced image moved by up to one pixel
    // (its origin rounds away from zero), so the changed pixels may lie one further.
    if (levelHasShiftedLayers(k)) b = {b.x - 1, b.y - 1, b.w + 2, b.h + 2};
    UpdateMergedImage(k, &b);
    // Halved so that the area only grows: the reduced pixels the edges touch are included.
    r.x0 = r.x0 >= 2 ? (r.x0 - 1) / 2 : 0;
    r.y0 = r.y0 >= 2 ? (r.y0 - 1) / 2 : 0;
    r.x1 = (r.x1 + 1) / 2;
    r.y1 = (r.y1 + 1) / 2;
  }
}

void TPaper::reduceMergedLevel(int32_t AIndex, const sRect& ARect) {
  if (AIndex < 1 || AIndex >= kMergedLevels) return;
  const sSize ls = MergedLevelSize(AIndex), below = MergedLevelSize(AIndex - 1);
  sRect r = ARect;
  if (!intersectRect(r, rectOfSize(ls))) return;
  const sBox db{r.x0, r.y0, r.x1 - r.x0, r.y1 - r.y0};
  sBox sb{2 * db.x, 2 * db.y, 2 * db.w, 2 * db.h};
  if (!clipBoxToRect(sb, rectOfSize(below)) || sb.w <= 0 || sb.h <= 0) return;
  // The window may merge either level over its view meanwhile: both boxes are held, the
  // one read and the one written, one after the other (the window holds one box at most).
  claimMergeBox(AIndex - 1, sb);
  claimMergeBox(AIndex, db);
  struct Release {
    TPaper& p;
    int32_t level;
    sBox src, dst;
    ~Release() {
      p.releaseMergeBox(level, dst);
      p.releaseMergeBox(level - 1, src);
    }
  } release{*this, AIndex, sb, db};
  TTC& dst = *FMergedImageList[size_t(AIndex)];
  const TTC& src = *FMergedImageList[size_t(AIndex - 1)];
  reduceHalfImage(dst, src, db, true, false, false);
  if (!bVisCanvasCol) return;
  // Where the canvas shows, a pixel half past the paper's edge averages the canvas colour
  // for its outer half, as a full merge of the level shows it: the picture keeps its look
  // when the next edit merges the level whole.
  const uint32_t canvas = 0xFF000000u | (m_canvascolor & 0x00FFFFFFu);
  auto edge = [&](int32_t x, int32_t y) {
    uint32_t a = 0, c[3] = {0, 0, 0};
    for (int k = 0; k < 4; ++k) {
      const int32_t sx = 2 * x + k % 2, sy = 2 * y + k / 2;
      const uint32_t q = sx < below.x && sy < below.y ? src.getColor(sx, sy) : canvas;
      const uint32_t qa = q >> 24;
      a += qa;
      for (int i = 0; i < 3; ++i) c[i] += ((q >> (8 * i)) & 255) * qa;
    }
    uint32_t out = ((a + 3) >> 2) << 24;
    for (int i = 0; i < 3; ++i) out |= (a ? c[i] / a : 0) << (8 * i);
    *dst.pixel(x, y) = sBGRA::fromU32(out);
  };
  if (below.x % 2 && r.x1 == ls.x)
    for (int32_t y = r.y0; y < r.y1; ++y) edge(ls.x - 1, y);
  if (below.y % 2 && r.y1 == ls.y)
    for (int32_t x = r.x0; x < r.x1; ++x) edge(x, ls.y - 1);
}

bool TPaper::levelHasShiftedLayers(int32_t level) const {
  if (level <= 0) return false;
  const int32_t mask = (1 << std::min(level, 30)) - 1;
  for (int32_t i = 0; i < layerMngr->getLayerCount(); ++i) {
    const CLayerData& L = *layerMngr->getLayer(i);
    const TPoint m = L.HasLayerMask() ? L.readMaskViewPos() : TPoint{0, 0};
    if (((L.ViewPos.x | L.ViewPos.y | m.x | m.y) & mask) != 0) return true;
  }
  return false;
}

void TPaper::makeMergedImage() {
  for (int32_t k = 0; k < kMergedLevels; ++k) UpdateMergedImage(k, nullptr);
}

void TPaper::makeMergedImage(int32_t AIndex) {
  UpdateMergedImage(AIndex, nullptr);
}

bool TPaper::layersFillLevelBox(int32_t level, const sBox& box) const {
  if (level < 0 || level >= kMergedLevels || box.w <= 0 || box.h <= 0) return false;
  for (int32_t i = 0; i < layerMngr->getLayerCount(); ++i) {
    const CLayerData& L = *layerMngr->getLayer(i);
    if (L.layerType() != ltRaster || !L.Visible() || L.Opacity() == 0) continue;
    // An untouched store holds no memory of its own, and looking into it would hand out
    // its table.
    CBlockVMTC* img = L.GetImage(level);
    if (!img || img->isUntouched()) continue;
    const int32_t x0 = box.x + L.GetMipmapOriginX(level), y0 = box.y + L.GetMipmapOriginY(level);
    const int32_t x1 = x0 + box.w, y1 = y0 + box.h;
    if (x0 < 0 || y0 < 0 || x1 > img->Width() || y1 > img->Height()) continue;
    const int32_t unit = std::max(img->BlockUnitSize(), 1);
    const int64_t blocks = int64_t((x1 - 1) / unit - x0 / unit + 1) * ((y1 - 1) / unit - y0 / unit + 1);
    if (img->getCommitBlockCount() < blocks) continue;
    bool all = true;
    for (int32_t y = y0; all && y < y1; y = (y / unit + 1) * unit)
      for (int32_t x = x0; all && x < x1; x = (x / unit + 1) * unit) {
        const psBlockPack b = img->seekBlock(x, y, false);
        all = b && b->committed();
      }
    if (all) return true;
  }
  return false;
}

void TPaper::fillCanvasColor(TMTC& tc, const sBox* box, int32_t level) const {
  if (!tc.isEnable()) return;
  sBox b = box ? *box : sBox{0, 0, tc.width(), tc.height()};
  const uint32_t col = bVisCanvasCol ? (0xFF000000u | (m_canvascolor & 0x00FFFFFFu)) : kEmptyPixel;
  // Whole rows of a merged level not drawn on yet take the colour as views of its pages:
  // a layer of one colour laid over it then leaves them untouched. Rows whose pages
  // already hold memory of their own are written over in place: the merge about to draw
  // on them would otherwise make them again.
  const int32_t y0 = std::max(b.y, 0), y1 = std::min(b.y + b.h, tc.height());
  if (b.x <= 0 && b.x + b.w >= tc.width() && y0 < y1 &&
      !pixmem::holdsOwnPages(std::min(tc.rowAddr(y0), tc.rowAddr(y1 - 1)),
                             uint64_t(y1 - y0) * uint32_t(tc.width()) * 4)) {
    // Rows a layer is about to draw over whole (a picture just opened) would take a
    // copy-on-write fault per page of the views: they take fresh pages at once instead.
    if (layersFillLevelBox(level, sBox{0, y0, tc.width(), y1 - y0}))
      tc.fillRowsFresh(y0, y1, col);
    else
      tc.fillRows(y0, y1, col);
    return;
  }
  tc.fillBox(b, col);
}

void TPaper::mergeLayerNew(int32_t level, const sBox& box, TMergeBands& bands, bool quickTransform) {
  MergeLayerEx(*FMergedImageList[size_t(level)], level, {box.x, box.y}, box, bands, false, quickTransform);
}

// ---- the newer routine ------------------------------------------------------------------------
void TPaper::MergeLayerEx(TMTC& ADstImage, int32_t AImageIndex, TPoint ADstPos, sBox AMergeBox,
                          TMTC* AClippingMergeImage, TMTC* ALayersetMergeImage, bool AEyedropperMerge) {
  if (AEyedropperMerge) {
    if (!FEyedropperBands) {
      FEyedropperBands = std::make_unique<TMergeBands>();
      if (!FEyedropperBands->resize(1, 1)) return;
      FEyedropperBands->borrow(FEyedropperClippingBuffer.get(), FEyedropperBands->layersetBand());
      FEyedropperBands->useCacheMap(&FEyedropperMergeBuffer);
    }
    FEyedropperBands->trim(getLayerCount());
    MergeLayerEx(ADstImage, AImageIndex, ADstPos, AMergeBox, *FEyedropperBands, true);
    return;
  }
  const int32_t k = std::clamp(AImageIndex, 0, kMergedLevels - 1);
  TMergeBands bands(AClippingMergeImage ? AClippingMergeImage : FTmpClippingImageList[size_t(k)].get(),
                    ALayersetMergeImage ? ALayersetMergeImage : FTmpMergeImageList[size_t(k)].get());
  MergeLayerEx(ADstImage, k, ADstPos, AMergeBox, bands, false);
}

void TPaper::MergeLayerEx(TMTC& ADstImage, int32_t AImageIndex, TPoint ADstPos, sBox AMergeBox,
                          TMergeBands& ABands, bool AEyedropperMerge, bool AQuickTransform) {
  const int32_t k = std::clamp(AImageIndex, 0, kMergedLevels - 1);
  const sSize ls = MergedLevelSize(k);
  sPos dp = ADstPos;
  if (!ADstImage.isEnable() || !clipBltArea(ADstImage.size(), ls, dp, AMergeBox)) return;
  sBox dstBox{dp.x, dp.y, AMergeBox.w, AMergeBox.h};
  fillCanvasColor(ADstImage, &dstBox, &ADstImage == FMergedImageList[size_t(k)].get() ? k : -1);
  // Bands that are missing or empty are made for this level.
  if (ABands.tileSize().x <= 0 || ABands.tileSize().y <= 0) {
    TMTC* c = ABands.clippingBand();
    TMTC* b = ABands.layersetBand();
    const int32_t rows = std::max(kMergeBandRows >> k, 1), w = std::max(ls.x, 1);
    if (c && b && c != b && c->Resize(w, rows) && b->Resize(w, rows)) {
      c->fillAll(kEmptyPixel);
      b->fillAll(kEmptyPixel);
    } else if (!ABands.resize(w, rows)) {
      return;
    }
  }
  SMergeCtx c{ABands,
              k,
              AEyedropperMerge,
              bVisCanvasCol,
              int32_t(FLayerBindVersion),
              ABands.tileSize(),
              FFlowImage.get(),
              AQuickTransform};
  if (AEyedropperMerge) c.tile = {1, 1};
  mergeWalkNew(c, ADstImage, dp, AMergeBox);
  if (FMergeFlowImageLast && !FStopMergeFlag && !AEyedropperMerge)
    mergeFlowLast(c, ADstImage, dp, AMergeBox, false);
}

void TPaper::mergeWalkNew(SMergeCtx& c, TMTC& img, TPoint pos, const sBox& box) {
  const int32_t n = getLayerCount();
  for (int32_t i = 0; i < n && !FStopMergeFlag;) {
    CLayerData& L = *layerMngr->getLayer(i);
    const eLayerType t = L.layerType();
    const int32_t end = entryEnd(i);
    const int32_t nc = clipCountOf(i);
    if (t == ltSetEnd) {  // the end of a flattened pass-through set composes nothing
      i += 1 + nc;
      continue;
    }
    if (L.Visible() && L.Opacity() > 0) {
      if (t == ltSetBegin && L.GetMode() == LM_PASSTHROUGH && L.Opacity() == 255 && !L.EnabledLayerMask()) {
        ++i;  // flattened: its members are composed as top-level entries
        continue;
      }
      if (nc > 0)
        mergeClippingGroup(c, img, pos, i, box);
      else
        mergeLayerEntry(c, img, pos, i, box, c.blt);
    }
    i = end + 1 + nc;
  }
}

// ---- queries on the list ------------------------------------------------------------------------
bool TPaper::isFlowEntry(int32_t idx) const {
  if (!FUseFlowImage || FMergeFlowImageLast || !FFlowImage) return false;
  const int32_t li = FFlowImage->LayerIndex();
  if (li < 0) return false;
  if (idx == li) return true;
  return layerMngr->getLayer(idx)->layerType() == ltSetBegin && layerMngr->setEndOf(idx) == li;
}

int32_t TPaper::clipCountOf(int32_t idx) const {
  return layerMngr->countClipMember(idx);
}

int32_t TPaper::entryEnd(int32_t idx) const {
  if (layerMngr->getLayer(idx)->layerType() != ltSetBegin) return idx;
  const int32_t e = layerMngr->setEndOf(idx);
  return e > idx ? e : idx;  // a begin without its end (a damaged list) stands alone
}

// ---- single entries -------------------------------------------------------------------------------
void TPaper::mergeLayerEntry(SMergeCtx& c, TMTC& img, TPoint pos, int32_t idx, const sBox& box, bool blt) {
  CLayerData& L = *layerMngr->getLayer(idx);
  switch (L.layerType()) {
    case ltRaster:
      isFlowEntry(idx) ? mergeFlowRasterLayer(c, img, pos, L, box, blt)
                       : mergeRasterLayer(c, img, pos, L, box, blt);
      break;
    case ltText:
      isFlowEntry(idx) ? mergeFlowTextLayer(c, img, pos, L, box, blt)
                       : mergeTextLayer(c, img, pos, L, box, blt);
      break;
    case ltSetBegin:
      mergeLayerset(c, img, pos, idx, box);
      break;
    case ltSetEnd:
      break;
  }
}

// The previews of a free transform or a layer selection move draw the layers they drag
// themselves; every other layer composes its own pixels.
void TPaper::mergeRasterLayer(SMergeCtx& c, TMTC& img, TPoint pos, CLayerData& ld, const sBox& box,
                              bool blt) {
  if (mergeTransformPreview(c, img, pos, ld, box, blt, 255)) return;
  const int32_t k = c.level;
  const sBox src{box.x + ld.GetMipmapOriginX(k), box.y + ld.GetMipmapOriginY(k), box.w, box.h};
  const TPoint pat{box.x, box.y};
  if (blt)
    ld.bltToEx(img, k, &pat, 255, c.version, src, pos);
  else
    ld.mixToEx(img, k, &pat, 255, c.version, src, pos);
}

// ---- the running free transform ------------------------------------------------------------
// The transformer when the running transform moves ld's pixels or mask: the active layer,
// and for an image target the layers that move together with it.
TSelectTransform* TPaper::transformMoving(const SMergeCtx& c, const CLayerData& ld) const {
  return c.eyedropper ? nullptr : transformMovesLayer(ld);
}

TSelectTransform* TPaper::transformMovesLayer(const CLayerData& ld) const {
  TSelectTransform* T = FFreeTransformer;
  if (!T || !T->isSetFirstParam() || T->Target() == ttSelection) return nullptr;
  const int32_t act = ActiveLayer();
  const bool maskOnly = T->Target() == ttLayerMask || T->Target() == ttLayerMaskWithSelection;
  bool moves = layerMngr->chkIndex(act) && layerMngr->getLayer(act) == &ld;
  for (int32_t i = 0, n = getLayerCount(); !moves && !maskOnly && i < n; ++i)
    moves = i != act && layerMngr->getLayer(i) == &ld && layerMngr->canMoveTogether(act, i);
  // A transform of several selected layers moves exactly the listed ones.
  if (!FTransformLayerList.empty() && !maskOnly) {
    moves = false;
    for (int32_t i : FTransformLayerList) moves = moves || (layerMngr->chkIndex(i) && layerMngr->getLayer(i) == &ld);
  }
  return moves ? T : nullptr;
}

// The transformer when the running transform moves the linked mask of the layer set ld
// (its begin or end entry) together with its members, as the apply does: image targets of
// current documents, not the transform of a list of layers.
TSelectTransform* TPaper::transformMovingSetMask(const SMergeCtx& c, const CLayerData& ld) const {
  return c.eyedropper ? nullptr : transformMovesSetMask(ld);
}

TSelectTransform* TPaper::transformMovesSetMask(const CLayerData& ld) const {
  TSelectTransform* T = FFreeTransformer;
  if (!T || !T->isSetFirstParam() || FLayerBindVersion <= 0xB0000 || !FTransformLayerList.empty())
    return nullptr;
  if (T->Target() != ttLayerImage && T->Target() != ttLayerImageWithSelection) return nullptr;
  const CLayerData* end = ld.layerType() == ltSetEnd ? &ld : ld.layerType() == ltSetBegin ? ld.layerSetPair() : nullptr;
  if (!end || !end->HasLayerMask() || !end->readLinkMask()) return nullptr;
  const int32_t act = ActiveLayer();
  for (int32_t i = 0, n = getLayerCount(); i < n; ++i)
    if (layerMngr->getLayer(i) == end) return i == act || layerMngr->canMoveTogether(act, i) ? T : nullptr;
  return nullptr;
}

// A layer the running transform changes is drawn as it will be once applied (sampled
// nearest from the transformer's snapshot, so a pass on the merge thread reads nothing the
// window edits), in strips of the band height, with its own blend routine and the mask as
// it will be. True when ld is such a layer, also when the frame is concave and the layer is
// left out until it is convex again.
bool TPaper::mergeTransformPreview(SMergeCtx& c, TMTC& img, TPoint pos, CLayerData& ld, const sBox& box, bool blt,
                                   uint32_t opacity) {
  TSelectTransform* T = transformMoving(c, ld);
  if (!T) return false;
  const int32_t rows = std::max(c.tile.y, 1);
  for (int32_t y0 = 0; y0 < box.h && !FStopMergeFlag; y0 += rows) {
    const sBox strip{box.x, box.y + y0, box.w, std::min(rows, box.h - y0)};
    TMTC& flat = *c.bands.cache(kTransformPreviewCache, {strip.w, strip.h});
    TChannel* m = ld.EnabledLayerMask() ? c.bands.maskScratch({strip.w, strip.h}) : nullptr;
    const TPoint dpos{pos.x, pos.y + y0};
    if (blt && ld.GetMode() != LM_PASSTHROUGH)
      T->BltTransformImage(img, ld, dpos, strip, c.level, opacity, c.version, flat, m, c.quickTransform);
    else
      T->MixTransformImage(img, ld, dpos, strip, c.level, uint32_t(c.version), opacity, flat, m,
                           c.quickTransform);
  }
  return true;
}

// A transformed clipping base: its pixels as the transform will leave them into the group's
// band (tile at (0, 0)), so that the clipped layers land on them. Nothing is drawn while the
// frame is concave (the base is left out, as a plain layer is).
bool TPaper::copyTransformBase(SMergeCtx& c, TMTC& img, CLayerData& ld, const sBox& tile) {
  TSelectTransform* T = transformMoving(c, ld);
  if (!T) return false;
  TMTC& flat = *c.bands.cache(kTransformPreviewCache, {tile.w, tile.h});
  T->CopyTransformImage(img, ld, {0, 0}, tile, c.level, 255, flat, c.quickTransform);
  return true;
}

// The base's composition of its group band with its mask as the transform will leave it, as
// the moved layer alone is laid (the mask and tone weigh the band's alpha, the opacity
// comes last), not as a still group's band is.
bool TPaper::composeTransformBase(SMergeCtx& c, CLayerData& ld, TMTC& img, TPoint pos, const TMTC& clip,
                                  const sBox& tile, bool blt) {
  TSelectTransform* T = transformMoving(c, ld);
  if (!T || !ld.EnabledLayerMask()) return false;
  const int32_t rows = std::max(c.tile.y, 1);
  for (int32_t y0 = 0; y0 < tile.h; y0 += rows) {
    const sBox strip{tile.x, tile.y + y0, tile.w, std::min(rows, tile.h - y0)};
    TMTC& flat = *c.bands.cache(kTransformPreviewCache, {strip.w, strip.h});
    TChannel* m = c.bands.maskScratch({strip.w, strip.h});
    if (!T->PreviewLayer(ld, c.level, strip, flat, m, c.quickTransform)) {
      m->fillBox(0, 0, strip.w, strip.h, 0);  // concave: the base shows nothing
    }
    T->LayTransformBase(img, clip, {0, y0}, ld, {pos.x, pos.y + y0}, strip, c.level, c.version, blt, *m);
  }
  return true;
}

void TPaper::mergeFlowRasterLayer(SMergeCtx& c, TMTC& img, TPoint pos, CLayerData& ld, const sBox& box,
                                  bool blt) {
  if (FEditMode == emOther) return;
  const TMTC* src = c.flow->getImage(c.level);
  if (!src || !src->isEnable()) return;
  const uint32_t seed = flowSeed(ld, c.level);
  composeFlatAsEntry(c, ld, img, pos, *src,
                     {c.flow->GetMipmapOriginX(c.level), c.flow->GetMipmapOriginY(c.level)}, box,
                     blt ? famBlt : famMix, 255, c.version,
                     FEditMode == emLayerMask ? eMaskSrc::flowAlpha : eMaskSrc::own, &seed);
}

void TPaper::mergeTextLayer(SMergeCtx& c, TMTC& img, TPoint pos, CLayerData& ld, const sBox& box, bool blt) {
  const TMTC* src = ld.GetTextImage(c.level);
  if (!src || !src->isEnable()) return;
  composeFlatAsEntry(c, ld, img, pos, *src, ld.GetMipmapOriginPos(c.level), box, blt ? famBlt : famMix, 255,
                     c.version, eMaskSrc::own, nullptr);
}

void TPaper::mergeFlowTextLayer(SMergeCtx& c, TMTC& img, TPoint pos, CLayerData& ld, const sBox& box,
                                bool blt) {
  if (FEditMode == emLayerMask) {
    const TMTC* src = ld.GetTextImage(c.level);
    if (!src || !src->isEnable()) return;
    const uint32_t seed = flowSeed(ld, c.level);
    composeFlatAsEntry(c, ld, img, pos, *src, ld.GetMipmapOriginPos(c.level), box, blt ? famBlt : famMix, 255,
                       c.version, eMaskSrc::flowAlpha, &seed);
  } else {
    mergeFlowRasterLayer(c, img, pos, ld, box, blt);
  }
}

// A flat image standing for entry ld (the flow, a text image, a band holding a set or a
// clipping group) composed with the entry's own routine, in strips of the merge's band
// height so that a flat copy of the mask never exceeds one band. Source pixel (x, y) of
// the level lies at srcOrigin + (x, y) of src.
void TPaper::composeFlatAsEntry(SMergeCtx& c, CLayerData& ld, TMTC& img, TPoint pos, const TMTC& src,
                                TPoint srcOrigin, const sBox& box, int32_t family, uint32_t opacity,
                                int32_t version, eMaskSrc mask, const uint32_t* seed) {
  const int32_t k = c.level;
  const int32_t rows = std::max(c.tile.y, 1);
  for (int32_t y0 = 0; y0 < box.h; y0 += rows) {
    const sBox strip{box.x, box.y + y0, box.w, std::min(rows, box.h - y0)};
    const TPoint dpos{pos.x, pos.y + y0};
    const sBox sbox{strip.x + srcOrigin.x, strip.y + srcOrigin.y, strip.w, strip.h};
    const TPoint mo{ld.GetMaskMipmapOriginX(k), ld.GetMaskMipmapOriginY(k)};
    const TChannel* m = nullptr;
    TPoint mpos{0, 0};
    if (mask == eMaskSrc::own && ld.EnabledLayerMask()) {
      // A set whose linked mask the running transform moves shows it moved.
      TSelectTransform* T = transformMovingSetMask(c, ld);
      if (TChannel* s = T ? c.bands.maskScratch({strip.w, strip.h}) : nullptr) {
        T->BlendTransformMask(img, src, {sbox.x, sbox.y}, ld, dpos, strip, k, opacity, version,
                              family == famBlt && ld.GetMode() != LM_PASSTHROUGH, *s, c.quickTransform);
        continue;
      }
      if (CBlockVCH* lm = ld.GetLayerMask(k)) {
        TChannel* s = c.bands.maskScratch({strip.w, strip.h});
        s->fillBox(0, 0, strip.w, strip.h, ld.readDefaultMaskValue());
        sPos d{0, 0};
        sBox mb{strip.x + mo.x, strip.y + mo.y, strip.w, strip.h};
        lm->copyTo(*s, d, mb, false);
        m = s;
      }
    } else if (mask == eMaskSrc::flowAlpha && c.flow) {
      m = c.flow->getMask(k);
      if (m && !m->isEnable()) m = nullptr;
      mpos = {strip.x + mo.x, strip.y + mo.y};
    }
    const TPoint pat{strip.x, strip.y};
    uint32_t s = seed ? *seed ^ uint32_t(y0) * 0x27D4EB2Du : 0;
    if (family == famBlt && ld.GetMode() != LM_PASSTHROUGH)
      ld.bltFlatLayerImage(img, src, dpos, &pat, seed ? &s : nullptr, opacity, version, k, sbox, m, mpos);
    else
      ld.mixFlatLayerImage(img, src, dpos, &pat, opacity, version, k, sbox, m, mpos);
  }
}

// ---- layer sets --------------------------------------------------------------------------------
void TPaper::mergeLayerset(SMergeCtx& c, TMTC& img, TPoint pos, int32_t idx, const sBox& box) {
  CLayerData& S = *layerMngr->getLayer(idx);
  const bool pt = S.GetMode() == LM_PASSTHROUGH;
  const eMaskSrc mask = isFlowEntry(idx) && FEditMode == emLayerMask ? eMaskSrc::flowAlpha : eMaskSrc::own;
  forTiles(box, c.tile, [&](const sBox& tile, TPoint off) {
    TMTC& band = c.eyedropper ? *c.bands.cache(idx, {1, 1}) : *c.bands.layersetBand();
    const TPoint tpos{pos.x + off.x, pos.y + off.y};
    clearTile(band, tile);
    // A pass-through set starts from what lies below it.
    mergeLayersetContents(c, idx, band, true, tile, pt ? &img : nullptr, tpos);
    composeFlatAsEntry(c, S, img, tpos, band, {-tile.x, -tile.y}, tile, c.blt && !pt ? famBlt : famMix, 255,
                       c.version, mask, nullptr);
    clearTile(band, tile);
  });
}

void TPaper::prePassNestedSets(SMergeCtx& c, int32_t idx, TMTC& band, const sBox& tile) {
  const int32_t end = layerMngr->setEndOf(idx);
  const bool old = FLayerBindVersion <= 0x40000;
  for (int32_t i = idx + 1; i < end;) {
    CLayerData& L = *layerMngr->getLayer(i);
    const int32_t e = L.layerType() == ltSetBegin ? layerMngr->setEndOf(i) : -1;
    if (e < 0) {
      ++i;
      continue;
    }
    if (!L.Visible() || L.Opacity() == 0) {
      i = e + 1;
      continue;
    }
    if (L.GetMode() == LM_PASSTHROUGH) {
      ++i;  // merged in place later; the sets among its members are pre-merged here
      continue;
    }
    clearTile(band, tile);
    if (old)
      mergeLayersetContentsOld(c, i, band, tile);
    else
      mergeLayersetContents(c, i, band, true, tile, nullptr, {});
    copyTileFrom(*c.bands.cache(i, {tile.w, tile.h}), band, {0, 0}, tile);
    clearTile(band, tile);
    i = e + 1;
  }
}

bool TPaper::mergeLayersetContents(SMergeCtx& c, int32_t idx, TMTC& band, bool prePass, const sBox& tile,
                                   const TMTC* base, TPoint basePos) {
  if (!layerMngr->chkIndex(idx) || layerMngr->getLayer(idx)->layerType() != ltSetBegin) return false;
  const int32_t end = layerMngr->setEndOf(idx);
  if (end < 0) return false;
  if (prePass) prePassNestedSets(c, idx, band, tile);
  if (base) copyTileFrom(band, *base, basePos, tile);
  const sSize ts{tile.w, tile.h};
  const TPoint cacheOrigin{-tile.x, -tile.y};
  for (int32_t i = idx + 1; i < end;) {
    CLayerData& L = *layerMngr->getLayer(i);
    const eLayerType t = L.layerType();
    const int32_t e = entryEnd(i);
    const int32_t nc = clipCountOf(i);
    if (t == ltSetEnd) {
      i += 1 + nc;
      continue;
    }
    if (!L.Visible() || L.Opacity() == 0) {
      i = e + 1 + nc;
      continue;
    }
    const bool pt = t == ltSetBegin && L.GetMode() == LM_PASSTHROUGH;
    if (pt && L.Opacity() == 255 && !L.EnabledLayerMask()) {
      ++i;  // flattened
      continue;
    }
    const eMaskSrc mask = isFlowEntry(i) && FEditMode == emLayerMask ? eMaskSrc::flowAlpha : eMaskSrc::own;
    if (nc > 0) {
      mergeClippingGroupTile(c, band, {0, 0}, i, tile, false, false);
    } else if (t == ltRaster || t == ltText) {
      mergeLayerEntry(c, band, {0, 0}, i, tile, false);
    } else if (!pt) {
      composeFlatAsEntry(c, L, band, {0, 0}, *c.bands.cache(i, ts), cacheOrigin, tile, famMix, 255, c.version,
                         mask, nullptr);
    } else {
      // A faded or masked pass-through set: its members go onto what lies below them,
      // and the result is weighed against that by the set's opacity and mask.
      TMTC& below = *c.bands.cache(i, ts);
      copyTileFrom(below, band, {0, 0}, tile);
      mergeLayersetContents(c, i, band, false, tile, nullptr, {});
      TMTC& result = *c.bands.cache(e, ts);
      copyTileFrom(result, band, {0, 0}, tile);
      copyTileFrom(band, below, {0, 0}, tile);
      composeFlatAsEntry(c, L, band, {0, 0}, result, cacheOrigin, tile, famMix, 255, c.version, mask,
                         nullptr);
    }
    i = e + 1 + nc;
  }
  return true;
}

// ---- clipping groups ------------------------------------------------------------------------------
void TPaper::mergeClippingGroup(SMergeCtx& c, TMTC& img, TPoint pos, int32_t idx, const sBox& box) {
  const int32_t end = entryEnd(idx);
  const int32_t nc = clipCountOf(idx);
  forTiles(box, c.tile, [&](const sBox& tile, TPoint off) {
    // The clipped sets' content first, into the merge's caches.
    TMTC& band = *c.bands.layersetBand();
    for (int32_t j = end + 1; j <= end + nc;) {
      CLayerData& M = *layerMngr->getLayer(j);
      const int32_t e = entryEnd(j);
      if (M.layerType() == ltSetBegin && M.Visible() && M.Opacity() > 0 && M.GetMode() != LM_PASSTHROUGH) {
        clearTile(band, tile);
        mergeLayersetContents(c, j, band, true, tile, nullptr, {});
        copyTileFrom(*c.bands.cache(j, {tile.w, tile.h}), band, {0, 0}, tile);
        clearTile(band, tile);
      }
      j = e + 1;
    }
    mergeClippingGroupTile(c, img, {pos.x + off.x, pos.y + off.y}, idx, tile, c.blt, true);
  });
}

// The base's pixels, unchanged (no opacity, no mask), into img at (0, 0).
void TPaper::copyEntryPixels(SMergeCtx& c, TMTC& img, int32_t idx, const sBox& tile, bool topLevel) {
  CLayerData& L = *layerMngr->getLayer(idx);
  const int32_t k = c.level;
  const bool flow = isFlowEntry(idx);
  const eLayerType t = L.layerType();
  // A layer under transform shows as it will be, not from the flow.
  if (t == ltRaster && copyTransformBase(c, img, L, tile)) return;
  if (flow && (t == ltRaster || (t == ltText && FEditMode != emLayerMask))) {
    if (const TMTC* f = c.flow->getImage(k); f && f->isEnable())
      copyTileFrom(img, *f, {tile.x + c.flow->GetMipmapOriginX(k), tile.y + c.flow->GetMipmapOriginY(k)},
                   tile);
    return;
  }
  if (t == ltRaster) {
    if (CBlockVMTC* src = L.GetImage(k)) {
      sPos d{0, 0};
      sBox b{tile.x + L.GetMipmapOriginX(k), tile.y + L.GetMipmapOriginY(k), tile.w, tile.h};
      src->CopyToEx(img, d, b);
    }
  } else if (t == ltText) {
    if (const TMTC* src = L.GetTextImage(k); src && src->isEnable())
      copyTileFrom(img, *src, {tile.x + L.GetMipmapOriginX(k), tile.y + L.GetMipmapOriginY(k)}, tile);
  } else if (t == ltSetBegin) {
    if (topLevel) {
      TMTC& band = *c.bands.layersetBand();
      clearTile(band, tile);
      if (FLayerBindVersion <= 0x40000)
        mergeLayersetContentsOld(c, idx, band, tile);
      else
        mergeLayersetContents(c, idx, band, true, tile, nullptr, {});
      copyTileFrom(img, band, {0, 0}, tile);
      clearTile(band, tile);
    } else {
      copyTileFrom(img, *c.bands.cache(idx, {tile.w, tile.h}), {0, 0}, tile);
    }
  }
}

void TPaper::mergeClippingGroupTile(SMergeCtx& c, TMTC& img, TPoint pos, int32_t idx, const sBox& tile,
                                    bool blt, bool topLevel) {
  TMTC& clip = *c.bands.clippingBand();
  clearTile(clip, tile);
  copyEntryPixels(c, clip, idx, tile, topLevel);
  const int32_t end = entryEnd(idx);
  const int32_t nc = clipCountOf(idx);
  // Members composed with the blt family keep the base's alpha: they show only where it has any.
  for (int32_t j = end + 1; j <= end + nc;) {
    CLayerData& M = *layerMngr->getLayer(j);
    const int32_t e = entryEnd(j);
    if (M.Visible() && M.Opacity() > 0) {
      if (M.layerType() == ltSetBegin) {
        const eMaskSrc mask =
            isFlowEntry(j) && FEditMode == emLayerMask ? eMaskSrc::flowAlpha : eMaskSrc::own;
        composeFlatAsEntry(c, M, clip, {0, 0}, *c.bands.cache(j, {tile.w, tile.h}), {-tile.x, -tile.y}, tile,
                           famBlt, 255, c.version, mask, nullptr);
      } else {
        mergeLayerEntry(c, clip, {0, 0}, j, tile, true);
      }
    }
    j = e + 1;
  }
  CLayerData& B = *layerMngr->getLayer(idx);
  const eMaskSrc mask = isFlowEntry(idx) && FEditMode == emLayerMask ? eMaskSrc::flowAlpha : eMaskSrc::own;
  if (mask == eMaskSrc::flowAlpha || !composeTransformBase(c, B, img, pos, clip, tile, blt))
    composeFlatAsEntry(c, B, img, pos, clip, {-tile.x, -tile.y}, tile, blt ? famBlt : famMix, 255, c.version,
                       mask, nullptr);
  clearTile(clip, tile);
}

// ---- the flow drawn over everything ------------------------------------------------------------
void TPaper::mergeFlowLast(SMergeCtx& c, TMTC& img, TPoint pos, const sBox& box, bool alwaysCoverage) {
  if (!c.flow) return;
  const TMTC* f = c.flow->getImage(c.level);
  if (!f || !f->isEnable()) return;
  SCompOpts o;
  o.fn = !alwaysCoverage && FHasCustomTextEditor ? PutColorOnTransparentA : PutColorAlphaCoverage;
  o.W = 255;
  o.blend = true;  // both routines weigh by the source alpha themselves
  // The flow of a layer under transform holds it unmoved: it is drawn as it will be.
  const int32_t fl = c.flow->LayerIndex();
  if (TSelectTransform* T = layerMngr->chkIndex(fl) ? transformMoving(c, *layerMngr->getLayer(fl)) : nullptr) {
    const int32_t rows = std::max(c.tile.y, 1);
    for (int32_t y0 = 0; y0 < box.h; y0 += rows) {
      const sBox strip{box.x, box.y + y0, box.w, std::min(rows, box.h - y0)};
      TMTC& flat = *c.bands.cache(kTransformPreviewCache, {strip.w, strip.h});
      if (!T->PreviewLayer(*layerMngr->getLayer(fl), c.level, strip, flat, nullptr, c.quickTransform)) return;
      compositeFlatToFlat(img, flat, {0, 0, strip.w, strip.h}, {pos.x, pos.y + y0}, o);
    }
    return;
  }
  const sBox src{box.x + c.flow->GetMipmapOriginX(c.level), box.y + c.flow->GetMipmapOriginY(c.level), box.w,
                 box.h};
  compositeFlatToFlat(img, *f, src, pos, o);
}

// ---- the older routine (layer-bind versions up to 0x40000) ----------------------------------
// The flow entry and text layers through the oldest routine of their mode, at their own
// opacity, with a fresh dither seed and no mask.
void TPaper::composeOldest(SMergeCtx& c, int32_t idx, TMTC& img, TPoint pos, const sBox& box, bool blt) {
  CLayerData& L = *layerMngr->getLayer(idx);
  const int32_t k = c.level;
  const TMTC* src = nullptr;
  TPoint origin{0, 0};
  if (isFlowEntry(idx) && (L.layerType() == ltRaster || FEditMode != emLayerMask)) {
    src = c.flow->getImage(k);
    origin = {c.flow->GetMipmapOriginX(k), c.flow->GetMipmapOriginY(k)};
  } else {
    src = L.GetTextImage(k);
    origin = L.GetMipmapOriginPos(k);
  }
  if (!src || !src->isEnable()) return;
  const uint32_t seed = flowSeed(L, k);
  composeFlatAsEntry(c, L, img, pos, *src, origin, box, blt ? famBlt : famMix, 255, kOldestVersion,
                     eMaskSrc::none, &seed);
}

void TPaper::mergeLayerOld(int32_t level, const sBox& box, TMergeBands& bands, bool quickTransform) {
  if (FStopMergeFlag) return;
  TMTC& dst = *FMergedImageList[size_t(level)];
  sPos pos{box.x, box.y};
  sBox b = box;
  if (!dst.isEnable() || !clipBltArea(dst.size(), MergedLevelSize(level), pos, b)) return;
  fillCanvasColor(dst, &b, level);
  if (bands.tileSize().x <= 0 || bands.tileSize().y <= 0) {
    if (!bands.resize(std::max(dst.width(), 1), std::max(kMergeBandRows >> level, 1))) return;
  }
  SMergeCtx c{bands,
              level,
              false,
              bVisCanvasCol,
              int32_t(FLayerBindVersion),
              bands.tileSize(),
              FFlowImage.get(),
              quickTransform};
  const int32_t k = level;
  std::vector<uint32_t> group(size_t(kMaxGroupLevel) + 2, 255);
  std::vector<uint32_t> sets{255};
  const int32_t n = getLayerCount();
  for (int32_t i = 0; i < n && !FStopMergeFlag;) {
    CLayerData& L = *layerMngr->getLayer(i);
    const eLayerType t = L.layerType();
    const int32_t e = entryEnd(i);
    const int32_t nc = clipCountOf(i);
    if (t == ltSetEnd) {
      if (sets.size() > 1) sets.pop_back();
      i += 1 + nc;
      continue;
    }
    if (!L.Visible() || L.Opacity() == 0) {
      i = e + 1 + nc;
      continue;
    }
    const int32_t g = std::clamp(L.groupLevel, 0, kMaxGroupLevel);
    group[size_t(g) + 1] = mulW(group[size_t(g)], L.Opacity());
    const uint32_t eop = mulW(group[size_t(g)], sets.back());
    const bool pt = t == ltSetBegin && L.GetMode() == LM_PASSTHROUGH;
    if (nc > 0) {
      forTiles(b, c.tile, [&](const sBox& tile, TPoint off) {
        TMTC& band = *bands.layersetBand();
        TMTC& clip = *bands.clippingBand();
        for (int32_t j = e + 1; j <= e + nc;) {
          CLayerData& M = *layerMngr->getLayer(j);
          const int32_t je = entryEnd(j);
          if (M.layerType() == ltSetBegin && M.Visible() && M.Opacity() > 0 &&
              M.GetMode() != LM_PASSTHROUGH) {
            clearTile(band, tile);
            mergeLayersetContentsOld(c, j, band, tile);
            copyTileFrom(*bands.cache(j, {tile.w, tile.h}), band, {0, 0}, tile);
            clearTile(band, tile);
          }
          j = je + 1;
        }
        clearTile(clip, tile);
        copyEntryPixels(c, clip, i, tile, true);
        for (int32_t j = e + 1; j <= e + nc;) {
          CLayerData& M = *layerMngr->getLayer(j);
          const int32_t je = entryEnd(j);
          if (M.Visible() && M.Opacity() > 0) {
            if (M.layerType() == ltSetBegin) {
              composeFlatAsEntry(c, M, clip, {0, 0}, *bands.cache(j, {tile.w, tile.h}), {-tile.x, -tile.y},
                                 tile, famBlt, sets.back(), c.version, eMaskSrc::none, nullptr);
            } else if (M.layerType() == ltText || (isFlowEntry(j) && !transformMoving(c, M))) {
              composeOldest(c, j, clip, {0, 0}, tile, true);
            } else if (!mergeTransformPreview(c, clip, {0, 0}, M, tile, true, sets.back())) {
              const sBox src{tile.x + M.GetMipmapOriginX(k), tile.y + M.GetMipmapOriginY(k), tile.w, tile.h};
              const TPoint pat{tile.x, tile.y};
              M.bltToEx(clip, k, &pat, sets.back(), c.version, src, {0, 0});
            }
          }
          j = je + 1;
        }
        composeFlatAsEntry(c, L, dst, {pos.x + off.x, pos.y + off.y}, clip, {-tile.x, -tile.y}, tile,
                           c.blt ? famBlt : famMix, 255, kOldestVersion, eMaskSrc::none, nullptr);
        clearTile(clip, tile);
      });
      i = e + 1 + nc;
      continue;
    }
    if (t == ltRaster && (!isFlowEntry(i) || transformMoving(c, L))) {
      const sBox src{b.x + L.GetMipmapOriginX(k), b.y + L.GetMipmapOriginY(k), b.w, b.h};
      const TPoint pat{b.x, b.y};
      if (mergeTransformPreview(c, dst, pos, L, b, c.blt, eop)) {
        // drawn as the running transform will leave it
      } else if (c.blt) {
        L.bltToEx(dst, k, &pat, eop, c.version, src, pos);
      } else {
        L.mixToEx(dst, k, &pat, eop, c.version, src, pos);
      }
    } else if (t == ltRaster || t == ltText) {
      composeOldest(c, i, dst, pos, b, c.blt);
    } else if (pt) {
      sets.push_back(mulW(sets.back(), L.Opacity()));
      ++i;
      continue;
    } else if (t == ltSetBegin) {
      forTiles(b, c.tile, [&](const sBox& tile, TPoint off) {
        TMTC& band = *bands.layersetBand();
        clearTile(band, tile);
        mergeLayersetContentsOld(c, i, band, tile);
        composeFlatAsEntry(c, L, dst, {pos.x + off.x, pos.y + off.y}, band, {-tile.x, -tile.y}, tile,
                           c.blt ? famBlt : famMix, 255, kOldestVersion, eMaskSrc::none, nullptr);
        clearTile(band, tile);
      });
    }
    i = e + 1 + nc;
  }
  if (!FStopMergeFlag) mergeFlowLast(c, dst, pos, b, true);
}

bool TPaper::mergeLayersetContentsOld(SMergeCtx& c, int32_t idx, TMTC& band, const sBox& tile) {
  if (!layerMngr->chkIndex(idx) || layerMngr->getLayer(idx)->layerType() != ltSetBegin) return false;
  if (layerMngr->getLayer(idx)->GetMode() == LM_PASSTHROUGH) return true;
  const int32_t end = layerMngr->setEndOf(idx);
  if (end < 0) return false;
  prePassNestedSets(c, idx, band, tile);
  clearTile(band, tile);
  const int32_t k = c.level;
  const sSize ts{tile.w, tile.h};
  std::vector<uint32_t> stack{255};
  for (int32_t i = idx + 1; i < end && !FStopMergeFlag;) {
    CLayerData& M = *layerMngr->getLayer(i);
    const eLayerType t = M.layerType();
    const int32_t e = entryEnd(i);
    const int32_t nc = clipCountOf(i);
    if (t == ltSetEnd) {
      if (stack.size() > 1) stack.pop_back();
      i += 1 + nc;
      continue;
    }
    if (!M.Visible() || M.Opacity() == 0) {
      i = e + 1 + nc;
      continue;
    }
    const uint32_t s = mulW(stack.back(), M.Opacity());
    if (nc > 0) {
      TMTC& clip = *c.bands.clippingBand();
      clearTile(clip, tile);
      copyEntryPixels(c, clip, i, tile, false);
      for (int32_t j = e + 1; j <= e + nc;) {
        CLayerData& C = *layerMngr->getLayer(j);
        const int32_t je = entryEnd(j);
        if (C.Visible() && C.Opacity() > 0) {
          if (C.layerType() == ltSetBegin) {
            composeFlatAsEntry(c, C, clip, {0, 0}, *c.bands.cache(j, ts), {-tile.x, -tile.y}, tile, famBlt,
                               255, c.version, eMaskSrc::none, nullptr);
          } else if (C.layerType() == ltText || (isFlowEntry(j) && !transformMoving(c, C))) {
            composeOldest(c, j, clip, {0, 0}, tile, true);
          } else if (!mergeTransformPreview(c, clip, {0, 0}, C, tile, true, 255)) {
            const sBox src{tile.x + C.GetMipmapOriginX(k), tile.y + C.GetMipmapOriginY(k), tile.w, tile.h};
            const TPoint pat{tile.x, tile.y};
            C.bltToEx(clip, k, &pat, 255, c.version, src, {0, 0});
          }
        }
        j = je + 1;
      }
      composeFlatAsEntry(c, M, band, {0, 0}, clip, {-tile.x, -tile.y}, tile, famMix, 255, kOldestVersion,
                         eMaskSrc::none, nullptr);
      clearTile(clip, tile);
    } else if (t == ltRaster && (!isFlowEntry(i) || transformMoving(c, M))) {
      const sBox src{tile.x + M.GetMipmapOriginX(k), tile.y + M.GetMipmapOriginY(k), tile.w, tile.h};
      const TPoint pat{tile.x, tile.y};
      if (!mergeTransformPreview(c, band, {0, 0}, M, tile, false, s))
        M.mixToEx(band, k, &pat, s, c.version, src, {0, 0});
    } else if (t == ltRaster || t == ltText) {
      composeOldest(c, i, band, {0, 0}, tile, false);
    } else if (t == ltSetBegin && M.GetMode() == LM_PASSTHROUGH) {
      stack.push_back(s);
      ++i;
      continue;
    } else if (t == ltSetBegin) {
      composeFlatAsEntry(c, M, band, {0, 0}, *c.bands.cache(i, ts), {-tile.x, -tile.y}, tile, famMix, 255,
                         c.version, eMaskSrc::none, nullptr);
    }
    i = e + 1 + nc;
  }
  return true;
}

}  // namespace zv
