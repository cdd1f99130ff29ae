// The flow image and the paper's flow routines: loading a layer into the flat working
// copy, writing it back, and keeping the reduced levels of both current.
#include <algorithm>
#include <atomic>
#include <climits>
#include <functional>
#include <new>
#include <vector>

#include <unistd.h>

#include "brush/Stroke.h"
#include "document/Paper.h"
#include "filters/FilterUtil4.h"
#include "filters/FilterUtil5.h"
#include "pixels/ScaleImage.h"
#include "pixels/blocks.h"

namespace zv {

namespace {

// Below this many pixels a band is not worth a thread of its own.
constexpr int64_t kBandPixels = int64_t(1) << 17;

// rows(y0, y1) over bands of 0..h, cut on multiples of unit, on the filter's worker threads
// where the rows hold enough pixels to pay for them. Each band writes only its own rows of
// the target and reads only what every band reads, so the bytes are those of one pass.
// False when a band fails or a thread cannot start.
template <class Rows>
bool inRowBands(int64_t w, int32_t h, int32_t unit, Rows rows) {
  unit = std::max(unit, 1);
  const int64_t n = std::min<int64_t>({filterCPUCount(), w * h / kBandPixels, h / unit});
  if (n <= 1) return rows(0, h);
  std::vector<int32_t> e = splitBands(0, h, int32_t(n));
  for (size_t k = 1; k + 1 < e.size(); ++k) e[k] = std::clamp((e[k] + unit / 2) / unit * unit, e[k - 1], h);
  std::atomic<bool> ok{true};
  TFilterThreadManager m;
  for (size_t k = 0; k + 1 < e.size(); ++k) {
    const int32_t b0 = e[k], b1 = e[k + 1];
    if (b1 > b0 && !m.add([&rows, &ok, b0, b1] {
          if (!rows(b0, b1)) ok = false;
        }))
      return false;
  }
  return (m.count() == 0 || m.execute()) && ok;
}

}  // namespace

namespace {

// Level k of a size: each step halves and rounds up.
sSize levelSize(sSize s, int32_t k) {
  for (int32_t i = 0; i < k; ++i) s = {(s.x + 1) / 2, (s.y + 1) / 2};
  return s;
}

// The extent of a store's block grid (block edge times block count).
sSize blockGridSize(const CBlockImage& img) {
  const sSize rep = img.RepeatSize();
  const int64_t u = img.BlockUnitSize();
  return {int32_t(std::min<int64_t>(u * rep.x, INT32_MAX)), int32_t(std::min<int64_t>(u * rep.y, INT32_MAX))};
}

// r clipped to (0, 0, w, h); false when nothing remains.
bool clipToExtent(sRect& r, sSize s) {
  r.x0 = std::max(r.x0, 0);
  r.y0 = std::max(r.y0, 0);
  r.x1 = std::min(r.x1, s.x);
  r.y1 = std::min(r.y1, s.y);
  return r.x0 < r.x1 && r.y0 < r.y1;
}

int32_t roundDownTo(int32_t v, int32_t b) {
  return v - (v % b);
}
int32_t roundUpTo(int32_t v, int32_t b) {
  const int64_t r = (int64_t(v) + b - 1) / b * b;
  return int32_t(std::min<int64_t>(r, INT32_MAX));
}

// The changed rectangle widened to whole blocks of edge b, capped at the level-0 size.
bool widenToBlocks(sRect& r, sSize level0, int32_t b) {
  if (!clipToExtent(r, level0) || b <= 0) return false;
  r = {roundDownTo(r.x0, b), roundDownTo(r.y0, b), std::min(roundUpTo(r.x1, b), level0.x),
       std::min(roundUpTo(r.y1, b), level0.y)};
  return true;
}

// The 2 x 2 reduction of the alpha plane: (sum of the four) div 4, truncated. Source
// places outside src count as 0, like the colour reduction's.
void reduceHalfChannel(TChannel& dst, const TChannel& src, sRect r) {
  if (!clipToExtent(r, dst.size())) return;
  const int32_t sw = src.width(), sh = src.height();
  auto at = [&](int32_t x, int32_t y) -> uint32_t { return x < sw && y < sh ? *src.byteAt(x, y) : 0u; };
  for (int32_t y = r.y0; y < r.y1; ++y) {
    uint8_t* d = dst.byteAt(0, y);
    for (int32_t x = r.x0; x < r.x1; ++x) {
      const int32_t sx = 2 * x, sy = 2 * y;
      d[x] = uint8_t((at(sx, sy) + at(sx + 1, sy) + at(sx, sy + 1) + at(sx + 1, sy + 1)) >> 2);
    }
  }
}

}  // namespace

// ---- the flow image ------------------------------------------------------------------------
TFlowImage::TFlowImage(TPaper* Paper) : m_paper(Paper) {
  for (int32_t k = 0; k < kMergedLevels; ++k) {
    m_mipmapCache.push_back(std::make_unique<TMTC>());
    m_alphaMipmapCache.push_back(std::make_unique<TChannel>());
    m_mipmapCache.back()->setLazyFill(true);
    m_alphaMipmapCache.back()->setLazyFill(true);
  }
}

TFlowImage::~TFlowImage() = default;

TMTC* TFlowImage::getImage(int32_t AIndex) const {
  // Not brought up to date here: the window's merge thread reads the levels too. Only a
  // played step holds them, and it shows nothing before it lets them go.
  return AIndex >= 0 && AIndex < kMergedLevels ? m_mipmapCache[size_t(AIndex)].get() : nullptr;
}

TChannel* TFlowImage::getMask(int32_t AIndex) const {
  return AIndex >= 0 && AIndex < kMergedLevels ? m_alphaMipmapCache[size_t(AIndex)].get() : nullptr;
}

int32_t TFlowImage::GetMipmapOriginX(int32_t AIndex) const {
  return mipmapOrigin(viewPos.x, AIndex);
}
int32_t TFlowImage::GetMipmapOriginY(int32_t AIndex) const {
  return mipmapOrigin(viewPos.y, AIndex);
}

void TFlowImage::ClearFlowImage(uint32_t AColor) {
  flushHeldMipmap();
  for (auto& lv : m_mipmapCache)
    if (lv->isEnable()) lv->fillAll(AColor);
  // Cleared, it no longer holds the layer it was loaded from: the next load of any
  // layer, that one included, reads the layer itself.
  m_imageType = fitEmpty;
}

CLayerData* TFlowImage::layerAt(int32_t idx) const {
  CLayerMngr* lm = m_paper ? m_paper->getLayerMngr() : nullptr;
  return lm && lm->chkIndex(idx) ? lm->getLayer(idx) : nullptr;
}

int32_t TFlowImage::activeBlockEdge() const {
  const CLayerData* ld = m_paper ? m_paper->getActiveLayerData() : nullptr;
  const CBlockVMTC* img = ld ? ld->GetImage(0) : nullptr;
  return img ? img->BlockUnitSize() : kLayerBlockSize;
}

// A flow that cannot be made leaves the stroke about to begin, or the command about to
// read it, with nothing to draw on: said as a memory shortfall, which a playback step
// checks, since those callers go on without a result.
bool TFlowImage::resizeColourLevels(sSize need) {
  flushHeldMipmap();
  for (int32_t k = 0; k < kMergedLevels; ++k) {
    const sSize s = levelSize(need, k);
    if (!m_mipmapCache[size_t(k)]->Resize(s.x, s.y)) return noteMemoryShortfall(), false;
  }
  return true;
}

// Every level of the layer at (0, 0) of the same colour level: committed blocks
// exactly, uniform blocks as their colour.
//
// Most of a layer is uniform blocks of one colour (a new paper's white, an empty layer's
// clear): the rows the layer covers are first filled with that colour, which leaves
// their pages to be made when a stroke or the merge first touches them, and only the
// blocks that differ are written. The flow past the layer's extent takes the colour the
// layer reads there, whether its blocks are uniform or not.
namespace {

uint64_t pageSize() {
  static const uint64_t bytes = [] {
    const long n = sysconf(_SC_PAGESIZE);
    return n > 0 ? uint64_t(n) : uint64_t(4096);
  }();
  return bytes;
}

// Whether rows [0, h) of dst read `outside` from x = w on.
bool rowsHoldStrip(const TMTC& dst, int32_t h, int32_t w, uint32_t outside) {
  const int32_t width = dst.width();
  for (int32_t y = 0; y < h; ++y) {
    const uint32_t* row = reinterpret_cast<const uint32_t*>(dst.rowAddr(y));
    for (int32_t x = w; x < width; ++x)
      if (row[x] != outside) return false;
  }
  return true;
}

// Whether the store's committed blocks reach from its top to its bottom in its last
// column (a reduced level of a layer whose image ends inside its last blocks).
bool lastColumnHeld(const CBlockVMTC& src) {
  sRect r;
  src.getValidateBlock(r);
  const sSize n = src.RepeatSize();
  return r.x1 >= n.x && r.y0 == 0 && r.y1 >= n.y && r.x0 < r.x1;
}

}  // namespace

void TFlowImage::copyLayerLevels(CLayerData& ld, CBlockVMTC& blk) {
  flushHeldMipmap();
  for (int32_t k = 0; k < kMergedLevels; ++k) {
    CBlockVMTC* src = k == 0 ? &blk : ld.GetImage(k);
    if (!src) continue;
    TMTC& dst = *m_mipmapCache[size_t(k)];
    uint32_t common = 0;
    const bool uniform = src->cornerUniform(common);
    // Past the layer's extent the flow holds what the layer reads there, never what an
    // earlier layer or stroke left, nor the colour of its uniform blocks: a stroke that
    // mixes colours near the edge reads it, and a replay, which loads the flow at other
    // moments and may hold the same pixels in other blocks (an undo restores committed
    // blocks where a replay never made them), must read the same.
    const uint32_t outside = src->InitColor();
    const int32_t w = std::min(src->Width(), dst.width()), h = std::min(src->Height(), dst.height());
    // Rows no wider than a page that the strip of the outside colour (a layer whose image
    // ends inside its last column of blocks) or the layer's last column of held blocks
    // writes have every page written: they take fresh pages at once rather than views of
    // the colour that each take a copy-on-write fault. A layer loaded again whose flow
    // still holds it (a playback's first target, right after the new paper loaded the
    // same layer) only has its own pixels written again: filling its rows anew would give
    // back their pages and make them again.
    const bool strip = w < dst.width() && h > 0;
    const bool everyPage = uniform && uint64_t(dst.width()) * 4 <= pageSize() &&
                           ((strip && common != outside) || lastColumnHeld(*src));
    if (everyPage && src->holdsSkippedAs(dst, common) && (!strip || rowsHoldStrip(dst, h, w, outside)) &&
        (h >= dst.height() || dst.rowsEvery(h, dst.height(), 0xFFFFFFFFu, outside))) {
      src->copyOver(dst, common);
      continue;
    }
    if (everyPage) {
      dst.fillRowsFresh(0, src->Height(), common);
      src->copyOver(dst, common);
    } else if (uniform) {
      dst.fillRows(0, src->Height(), common);
      src->copyOver(dst, common);
    } else {
      // A level held whole as pixels (a picture just opened) writes every pixel of its
      // rows: they take new memory first rather than a copy-on-write fault on every page
      // of the colour's views they read as.
      if (!src->isUntouched() && src->getBlockCount() > 0 && src->getCommitBlockCount() == src->getBlockCount())
        dst.freshRows(0, h);
      src->bltTo(dst, 0, 0, 255, false);
    }
    // The strip right of the layer mostly already reads as the outside colour (a clear
    // layer's rows were filled lazily above); writing it anyway would make a page of
    // every row of the flow.
    if (w < dst.width() && h > 0) dst.fillBoxLazily(sBox{w, 0, dst.width() - w, h}, outside);
    dst.fillRows(h, dst.height(), outside);
  }
}

bool TFlowImage::SetFlow(int32_t idx, CBlockVMTC* blk, bool force) {
  flushHeldMipmap();
  CLayerData* ld = layerAt(idx);
  if (!ld || !blk) return false;
  const bool maskEdit = m_paper->EditMode() == emLayerMask && ld->HasLayerMask();
  // The flow takes the layer's block grid, neither more nor less: a stroke's dabs are
  // clipped to the flow and colour mixing samples up to its edge, so a flow left larger
  // by an earlier, bigger layer (a move that grew the layer, undone) would mix other
  // colours than a replay that never grew it.
  const sSize need = blockGridSize(*blk);
  const sSize have = Image()->size();
  bool loaded = false;
  if (have.x != need.x || have.y != need.y || !Image()->isEnable()) {
    if (!resizeColourLevels(need)) return false;
    copyLayerLevels(*ld, *blk);
    if (maskEdit) {
      if (!SetAlphaFlow(idx, ld->GetFullLayerMask())) return false;
    } else {
      for (int32_t k = 0; k < kMergedLevels; ++k) {
        const sSize s = levelSize(need, k);
        if (!m_alphaMipmapCache[size_t(k)]->Resize(s.x, s.y)) return noteMemoryShortfall(), false;
      }
    }
    loaded = true;
  } else if (force || idx != m_layerIdx || ld != m_layerObj || ld->uniqueID != m_layerId ||
             m_imageType != fitActiveLayer) {
    // The layer is only read here: folding its uniform blocks would change how later
    // commands (the reduced levels' update, undo records) see it, so that a command undone
    // afterwards would leave other bytes than a replay that never ran it.
    copyLayerLevels(*ld, *blk);
    if (maskEdit) {
      if (!SetAlphaFlow(idx, ld->GetFullLayerMask())) return false;
    } else {
      for (auto& a : m_alphaMipmapCache)
        if (a->isEnable()) a->PixelFill(0);
    }
    loaded = true;
  }
  if (loaded) {
    m_imageType = fitActiveLayer;
    m_layerIdx = idx;
    m_layerObj = ld;
    m_layerId = ld->uniqueID;
  }
  viewPos = ld->ViewPos;
  viewSize = m_paper->PaperSize();
  if (TStroke* s = m_paper->getActiveStroke()) s->SetDrawLayer(idx);
  return loaded;
}

bool TFlowImage::holdsLayer(int32_t idx) const {
  const CLayerData* ld = layerAt(idx);
  const CBlockVMTC* blk = ld ? ld->GetImage(0) : nullptr;
  if (!blk || !Image()->isEnable() || Image()->size() != blockGridSize(*blk)) return false;
  return m_imageType == fitActiveLayer && idx == m_layerIdx && ld == m_layerObj && ld->uniqueID == m_layerId;
}

bool TFlowImage::SetAlphaFlow(int32_t AIndex, CBlockVCH* ASrc) {
  CLayerData* ld = layerAt(AIndex);
  if (!ld || !ld->HasLayerMask() || !ASrc) return false;
  // As large as the colour levels (read together with them) and the mask's grid, and no
  // larger: a mask stroke is clipped to these levels, as a colour stroke to the flow.
  const sSize grid = blockGridSize(*ASrc);
  const sSize colour = Image()->size();
  const sSize need{std::max(colour.x, grid.x), std::max(colour.y, grid.y)};
  for (int32_t k = 0; k < kMergedLevels; ++k) {
    TChannel& a = *m_alphaMipmapCache[size_t(k)];
    const sSize s = levelSize(need, k);
    if ((a.size().x != s.x || a.size().y != s.y || !a.isEnable()) && !a.Resize(s.x, s.y))
      return noteMemoryShortfall(), false;
  }
  const uint8_t def = ld->readDefaultMaskValue();
  for (int32_t k = 0; k < kMergedLevels; ++k) {
    CBlockVCH* m = k == 0 ? ASrc : ld->GetLayerMask(k);
    if (!m) continue;
    TChannel& a = *m_alphaMipmapCache[size_t(k)];
    sBox box{0, 0, m->Width(), m->Height()};
    a.fillBox(box, def);
    // Not the fast copy: an uncommitted block holds its own uniform value, which
    // in a reveal mask may be 0 where the default is 255 (a hidden block).
    m->copyTo(a, 0, 0, false);
  }
  MaskViewPos = ld->readMaskViewPos();
  return true;
}

bool TFlowImage::changeSize(bool shrink) {
  flushHeldMipmap();
  sSize m{0, 0};
  if (!m_paper || !m_paper->getMaxSize(&m)) return false;
  const int32_t b = activeBlockEdge();
  sSize need{roundUpTo(m.x, b), roundUpTo(m.y, b)};
  const sSize have = Image()->size();
  if (!shrink) need = {std::max(need.x, have.x), std::max(need.y, have.y)};
  if (need.x == have.x && need.y == have.y && Image()->isEnable()) return false;
  m_imageType = fitEmpty;
  // Every alpha level follows, not only level 0: a reduced alpha level smaller than its
  // colour level would be read past its end by whoever walks the two together.
  bool ok = resizeColourLevels(need);
  for (int32_t k = 0; ok && k < kMergedLevels; ++k) {
    const sSize s = levelSize(need, k);
    ok = m_alphaMipmapCache[size_t(k)]->Resize(s.x, s.y);
  }
  viewPos = {0, 0};
  viewSize = m_paper->PaperSize();
  return ok;
}

void TFlowImage::updateMipmap() {
  const CLayerData* ld = m_paper ? m_paper->getActiveLayerData() : nullptr;
  const sSize s = ld ? ld->imageSize() : Image()->size();
  const sRect r{0, 0, s.x, s.y};
  updateMipmap(&r);
}

void TFlowImage::updateMipmap(int32_t AX, int32_t AY, int32_t AW, int32_t AH) {
  const sRect r{AX, AY, AX + AW, AY + AH};
  updateMipmap(&r);
}

void TFlowImage::updateMipmap(const sRect* ARect) {
  if (!ARect) {
    updateMipmap();
    return;
  }
  if (m_holdMipmap) return noteHeldBlocks(*ARect);
  reduceLevels(*ARect);
}

void TFlowImage::reduceLevels(sRect r) const {
  if (!widenToBlocks(r, Image()->size(), activeBlockEdge())) return;
  for (int32_t k = 1; k < kMergedLevels; ++k) {
    const sBox box{r.x0 / 2, r.y0 / 2, r.x1 / 2 - r.x0 / 2, r.y1 / 2 - r.y0 / 2};
    if (box.w > 0 && box.h > 0)
      inRowBands(box.w, box.h, 1, [&](int32_t y0, int32_t y1) {
        reduceHalfImage(*m_mipmapCache[size_t(k)], *m_mipmapCache[size_t(k - 1)],
                        sBox{box.x, box.y + y0, box.w, y1 - y0}, true, false, false);
        return true;
      });
    r = {r.x0 >> 1, r.y0 >> 1, r.x1 >> 1, r.y1 >> 1};
  }
}

bool TFlowImage::wholeMipmapRect(sRect& r) const {
  const CLayerData* ld = m_paper ? m_paper->getActiveLayerData() : nullptr;
  const sSize s = ld ? ld->imageSize() : Image()->size();
  r = {0, 0, s.x, s.y};
  return widenToBlocks(r, Image()->size(), activeBlockEdge());
}

void TFlowImage::holdMipmap() {
  flushHeldMipmap();
  m_holdMipmap = true;
}

void TFlowImage::releaseMipmap() {
  m_holdMipmap = false;
  flushHeldMipmap();
}

void TFlowImage::noteHeldBlocks(const sRect& rect) {
  const sSize size = Image()->size();
  const int32_t edge = activeBlockEdge();
  sRect r = rect;
  if (!widenToBlocks(r, size, edge)) return;
  const sSize grid{(size.x + edge - 1) / edge, (size.y + edge - 1) / edge};
  if (edge != m_heldEdge || grid.x != m_heldGrid.x || grid.y != m_heldGrid.y) {
    // Another grid (a flow resized or another layer's blocks): what the old one noted
    // is reduced first.
    flushHeldMipmap();
    m_heldEdge = 0;
    m_heldGrid = {0, 0};
    try {
      m_heldBlocks.assign(size_t(grid.x) * size_t(grid.y), 0);
    } catch (const std::bad_alloc&) {
      // No room to note the blocks: they are reduced now, as without the hold.
      return reduceLevels(rect);
    }
    m_heldEdge = edge;
    m_heldGrid = grid;
  }
  for (int32_t by = r.y0 / edge; by < (r.y1 + edge - 1) / edge; ++by)
    std::fill_n(m_heldBlocks.begin() + ptrdiff_t(by) * grid.x + r.x0 / edge, (r.x1 + edge - 1) / edge - r.x0 / edge,
                uint8_t(1));
  m_heldAny = true;
}

void TFlowImage::flushHeldMipmap() {
  if (!m_heldAny) return;
  m_heldAny = false;
  // Runs of noted blocks along each row of blocks: the same pixels of every level as
  // the rectangles noted, each reduced once.
  const int32_t edge = m_heldEdge;
  for (int32_t by = 0; by < m_heldGrid.y; ++by) {
    uint8_t* row = m_heldBlocks.data() + size_t(by) * size_t(m_heldGrid.x);
    for (int32_t bx = 0; bx < m_heldGrid.x;) {
      if (!row[bx]) {
        ++bx;
        continue;
      }
      int32_t end = bx;
      while (end < m_heldGrid.x && row[end]) row[end++] = 0;
      reduceLevels(sRect{bx * edge, by * edge, end * edge, (by + 1) * edge});
      bx = end;
    }
  }
}

void TFlowImage::updateMipmapRows(const sRect& r, int32_t y0, int32_t y1) {
  flushHeldMipmap();
  y1 = std::min(y1, r.y1);
  // updateMipmap(&r) halves r at every level, so level k's box is r shifted by k.
  for (int32_t k = 1; k < kMergedLevels; ++k) {
    const int32_t x0 = r.x0 >> k, top = y0 >> k;
    const sBox box{x0, top, (r.x1 >> k) - x0, (y1 >> k) - top};
    if (box.w > 0 && box.h > 0)
      reduceHalfImage(*m_mipmapCache[size_t(k)], *m_mipmapCache[size_t(k - 1)], box, true, false, false);
  }
}

void TFlowImage::releaseUniformRows(const sRect& r, const sRect* loaded) {
  flushHeldMipmap();
  // Only a refresh as wide as the flow: narrower ones are the edits of a stroke or a
  // command, whose pages are wanted again soon.
  if (r.x0 > 0 || r.x1 < Image()->width() || r.y0 >= r.y1) return;
  // The levels were reduced over the loaded rectangle widened to whole blocks.
  sRect levels = loaded ? *loaded : sRect{0, 0, 0, 0};
  if (!widenToBlocks(levels, Image()->size(), activeBlockEdge())) levels = {0, 0, 0, 0};
  for (int32_t k = 0; k < kMergedLevels; ++k) {
    const int32_t y0 = r.y0 >> k, y1 = std::min((r.y1 + (1 << k) - 1) >> k, m_mipmapCache[size_t(k)]->height());
    sRect written{0, 0, 0, 0};
    if (loaded) written = k == 0 ? *loaded : sRect{levels.x0 >> k, levels.y0 >> k, levels.x1 >> k, levels.y1 >> k};
    m_mipmapCache[size_t(k)]->releaseUniformRows(y0, y1, written);
  }
}

void TFlowImage::restorePastLayer(const CBlockVMTC& src, const sBox& box) {
  TMTC& img = *Image();
  const uint32_t outside = src.InitColor();
  const int32_t w = src.Width(), h = src.Height();
  const int32_t x1 = box.x + box.w, y1 = box.y + box.h;
  bool changed = false;
  if (x1 > w && box.y < h) {
    const int32_t x0 = std::max(box.x, w);
    changed |= img.fillBox(x0, box.y, x1 - x0, std::min(y1, h) - box.y, outside);
  }
  if (y1 > h) {
    const int32_t y0 = std::max(box.y, h);
    changed |= img.fillBox(box.x, y0, box.w, y1 - y0, outside);
  }
  if (!changed) return;
  const sRect r{box.x, box.y, x1, y1};
  updateMipmap(&r);
}

void TFlowImage::updateAlphaMipmap() {
  const sRect r{0, 0, Alpha()->width(), Alpha()->height()};
  updateAlphaMipmap(&r);
}

void TFlowImage::updateAlphaMipmap(int32_t AX, int32_t AY, int32_t AW, int32_t AH) {
  const sRect r{AX, AY, AX + AW, AY + AH};
  updateAlphaMipmap(&r);
}

void TFlowImage::updateAlphaMipmap(const sRect* ARect) {
  if (!ARect) {
    updateAlphaMipmap();
    return;
  }
  const CLayerData* ld = m_paper ? m_paper->getActiveLayerData() : nullptr;
  const CBlockVCH* mask = ld ? ld->GetFullLayerMask() : nullptr;
  if (!mask) return;
  sRect r = *ARect;
  if (!widenToBlocks(r, Alpha()->size(), mask->BlockUnitSize())) return;
  for (int32_t k = 1; k < kMergedLevels; ++k) {
    const sRect d{r.x0 / 2, r.y0 / 2, r.x1 / 2, r.y1 / 2};
    reduceHalfChannel(*m_alphaMipmapCache[size_t(k)], *m_alphaMipmapCache[size_t(k - 1)], d);
    r = {r.x0 >> 1, r.y0 >> 1, r.x1 >> 1, r.y1 >> 1};
  }
}

// ---- the paper's flow routines ------------------------------------------------------------
bool TPaper::bltToLayer(int32_t idx, const TMTC& src, TPoint dpos, sBox box, uint8_t Alpha) {
  if (!layerMngr->chkIndex(idx)) return false;
  return layerMngr->getLayer(idx)->bltFrom(src, dpos, Alpha, box);
}

bool TPaper::bltToLayer(int32_t idx, const TMTC& src, int32_t dx, int32_t dy, uint8_t Alpha) {
  return bltToLayer(idx, src, TPoint{dx, dy}, sBox{0, 0, src.width(), src.height()}, Alpha);
}

bool TPaper::bltFromLayer(TMTC& dst, int32_t idx, TPoint dpos, sBox box, uint8_t Alpha, bool fast) {
  if (!layerMngr->chkIndex(idx)) return false;
  CBlockVMTC* img = layerMngr->getLayer(idx)->GetImage(0);
  if (!img || !dst.isEnable()) return false;
  return img->bltTo(dst, dpos, box, Alpha, fast);
}

bool TPaper::loadLayerInBands(TMTC& dst, int32_t idx) {
  if (!layerMngr->chkIndex(idx)) return false;
  CBlockVMTC* img = layerMngr->getLayer(idx)->GetImage(0);
  if (!img || !dst.isEnable()) return false;
  // A blank or untouched store fills the flow without reading its blocks (the blank one
  // lazily, making no pages): that stays one pass.
  if (img->isBlank() || img->isUntouched()) return bltFromLayer(dst, idx, 0, 0, 255, false);
  return inRowBands(img->Width(), img->Height(), img->BlockUnitSize(), [&](int32_t y0, int32_t y1) {
    sPos at{0, y0};
    sBox rows{0, y0, img->Width(), y1 - y0};
    return img->bltTo(dst, at, rows, 255, false);
  });
}

bool TPaper::bltFromLayer(TMTC& dst, int32_t idx, int32_t dx, int32_t dy, uint8_t Alpha, bool fast) {
  if (!layerMngr->chkIndex(idx)) return false;
  const CBlockVMTC* img = layerMngr->getLayer(idx)->GetImage(0);
  if (!img) return false;
  return bltFromLayer(dst, idx, TPoint{dx, dy}, sBox{0, 0, img->Width(), img->Height()}, Alpha, fast);
}

bool TPaper::loadLayerWithLevels(TFlowImage& flow, int32_t idx,
                                 const std::function<void(int32_t, int32_t)>& rowsFirst) {
  if (!layerMngr->chkIndex(idx)) return false;
  CBlockVMTC* img = layerMngr->getLayer(idx)->GetImage(0);
  TMTC& dst = *flow.Image();
  sRect r;
  // A blank or untouched store fills the flow lazily in one pass (loadLayerInBands).
  if (!img || !dst.isEnable() || img->isBlank() || img->isUntouched() || !flow.wholeMipmapRect(r) ||
      r.x0 != 0 || r.y0 != 0)
    return false;
  // Rows of a block at a time, and never fewer than every level halves whole (16).
  const int32_t unit = std::max(img->BlockUnitSize(), 1 << (kMergedLevels - 1));
  const int32_t rowsEnd = std::max(img->Height(), r.y1);
  const auto rows = [&](int32_t y0, int32_t y1) {
    for (int32_t c0 = y0; c0 < y1; c0 += unit) {
      const int32_t c1 = std::min(c0 + unit, y1);
      if (c0 < img->Height()) {
        sPos at{0, c0};
        sBox part{0, c0, img->Width(), std::min(c1, img->Height()) - c0};
        img->bltTo(dst, at, part, 255, false);
      }
      if (c0 < r.y1) flow.updateMipmapRows(r, c0, c1);
    }
    return true;
  };
  // Groups of rows small enough to stay in the cache between rowsFirst and the load, on
  // one thread: on several, each group's bands would wait for threads of their own (on a
  // busy machine, behind the running ones) twenty times a refresh.
  const int32_t group = rowsFirst && filterCPUCount() <= 1 ? std::max(unit, 256) : rowsEnd;
  for (int32_t g0 = 0; g0 < rowsEnd; g0 += group) {
    const int32_t g1 = std::min(g0 + group, rowsEnd);
    if (rowsFirst) rowsFirst(g0, g1);
    // A band that could not start is done here with the rest (each row's result is the
    // same whoever makes it).
    if (!inRowBands(img->Width(), g1 - g0, unit,
                    [&](int32_t y0, int32_t y1) { return rows(g0 + y0, g0 + y1); }))
      rows(g0, g1);
  }
  return true;
}

bool TPaper::RefreshFlow(TFlowImage* flow, int32_t index, const sRect& r, bool f2l) {
  if (!flow || !layerMngr->chkIndex(index)) return false;
  CLayerData* ld = layerMngr->getLayer(index);
  bool written = true;
  sRect cr = r;
  if (clipToExtent(cr, flow->Image()->size())) {
    const sBox box = rectToBox(cr);
    if (f2l) {
      // Nothing to copy (the rectangle lies beyond the layer, within the flow's block
      // grid) is no failure; a block that could not be made is.
      sRect inLayer = cr;
      if (!bltToLayer(index, *flow->Image(), TPoint{box.x, box.y}, box, 255) &&
          clipToExtent(inLayer, ld->imageSize()))
        written = false;
      if (CBlockVMTC* img = ld->GetImage(0)) img->shrinkMemory(&cr, false);
    } else {
      bltFromLayer(*flow->Image(), index, TPoint{box.x, box.y}, box, 255, false);
      flow->setImageType(fitActiveLayer);
    }
    flow->updateMipmap(&cr);
    if (!f2l) {
      // The copy wrote every pixel of the layer inside the rectangle, unless the layer is
      // blank (then it fills only what does not read as blank already).
      const CBlockVMTC* img = ld->GetImage(0);
      sRect loaded = cr;
      const bool written = img && !img->isBlank() && intersectRect(loaded, sRect{0, 0, img->Width(), img->Height()});
      flow->releaseUniformRows(cr, written ? &loaded : nullptr);
    }
  }
  if (FEditMode == emLayerImage) {
    if (flow->Alpha()->isEnable()) flow->Alpha()->PixelFill(0);
  } else if (FEditMode == emLayerMask && ld->HasLayerMask()) {
    const TPoint mvp = ld->readMaskViewPos();
    sRect mr = r;
    offsetRect(mr, -mvp.x, -mvp.y);
    if (!clipToExtent(mr, m_paperSize)) return written;
    offsetRect(mr, mvp.x, mvp.y);
    if (f2l) {
      sPos dpos{mr.x0, mr.y0};
      sBox box = rectToBox(mr);
      if (ld->GetFullLayerMask()->copy(*flow->Alpha(), dpos, box)) {
        ld->UpdateMaskMipmapCaches(mr);
        ld->UpdateMaskPreview();
      } else {
        written = false;
      }
    } else {
      flow->SetAlphaFlow(index, ld->GetFullLayerMask());
    }
    flow->updateAlphaMipmap(&mr);
  }
  return written;
}

void TPaper::RefreshFlow(TFlowImage* flow, int32_t index, bool f2l, bool AAlphaOnly) {
  refreshFlowWhole(flow, index, f2l, AAlphaOnly, nullptr);
}

void TPaper::refreshLayerAndFlow(TFlowImage* flow, int32_t index, const sRect& layerRect) {
  if (!layerMngr->chkIndex(index)) return;
  CLayerData* ld = layerMngr->getLayer(index);
  // Bands of whole block rows: each block of a reduced level comes from the block of the
  // level above at the same place alone, and every other step of the update is a block's,
  // so the bands together leave what one update of the whole rectangle does.
  const auto levels = [&](int32_t y0, int32_t y1) {
    const sRect band{layerRect.x0, std::max(layerRect.y0, y0), layerRect.x1, std::min(layerRect.y1, y1)};
    if (band.y0 < band.y1) ld->updateMipmapCaches(band, true);
  };
  if (!flow) return levels(INT32_MIN, INT32_MAX);
  if (refreshFlowInside(*flow, index, layerRect, levels)) return;
  refreshFlowWhole(flow, index, false, false, levels);
}

bool TPaper::refreshFlowInside(TFlowImage& flow, int32_t index, const sRect& layerRect,
                               const std::function<void(int32_t, int32_t)>& levels) {
  CLayerData* ld = layerMngr->getLayer(index);
  CBlockVMTC* img = ld->GetImage(0);
  // Outside the rectangle the flow already holds the layer's pixels only if it was loaded
  // from this layer and nothing has written one of the two alone since: every command
  // that writes the layer loads the flow after it, and the filter loaded it before.
  if (!img || !flow.holdsLayer(index)) return false;
  sRect r = layerRect;
  if (!clipToExtent(r, sSize{img->Width(), img->Height()})) return false;
  // A whole layer gains nothing here, and the whole load also gives its uniform pages back.
  if (r.x0 == 0 && r.y0 == 0 && r.x1 == img->Width() && r.y1 == img->Height()) return false;
  levels(INT32_MIN, INT32_MAX);
  TMTC& dst = *flow.Image();
  if (!inRowBands(r.x1 - r.x0, r.y1 - r.y0, img->BlockUnitSize(), [&](int32_t y0, int32_t y1) {
        sPos at{r.x0, r.y0 + y0};
        sBox rows{r.x0, r.y0 + y0, r.x1 - r.x0, y1 - y0};
        return img->bltTo(dst, at, rows, 255, false);
      })) {
    // A band that could not start: the rows again here (each row's bytes are the same).
    sPos at{r.x0, r.y0};
    sBox all = rectToBox(r);
    img->bltTo(dst, at, all, 255, false);
  }
  // Every reduced level over the whole layer, as the whole load rebuilds them: a flow
  // loaded by SetFlow holds the layer's own levels, which are not its reductions
  // everywhere, and the whole load would have left reductions over all of it.
  flow.updateMipmap();
  if (FEditMode == emLayerImage) {
    if (flow.Alpha()->isEnable()) flow.Alpha()->PixelFill(0);
  } else if (FEditMode == emLayerMask) {
    flow.SetAlphaFlow(index, ld->GetFullLayerMask());
  }
  return true;
}

void TPaper::refreshFlowWhole(TFlowImage* flow, int32_t index, bool f2l, bool AAlphaOnly,
                              const std::function<void(int32_t, int32_t)>& rowsFirst) {
  if (!flow || !layerMngr->chkIndex(index)) {
    if (rowsFirst) rowsFirst(INT32_MIN, INT32_MAX);
    return;
  }
  CLayerData* ld = layerMngr->getLayer(index);
  // The colour levels do not read the alpha plane the steps between take care of.
  bool levelsDone = false;
  if (!AAlphaOnly && !f2l) levelsDone = loadLayerWithLevels(*flow, index, rowsFirst);
  if (!levelsDone && rowsFirst) rowsFirst(INT32_MIN, INT32_MAX);
  if (!AAlphaOnly) {
    if (f2l)
      bltToLayer(index, *flow->Image(), 0, 0, 255);
    else if (!levelsDone)
      loadLayerInBands(*flow->Image(), index);
  }
  if (FEditMode == emLayerImage) {
    if (flow->Alpha()->isEnable()) flow->Alpha()->PixelFill(0);
  } else if (FEditMode == emLayerMask) {
    flow->SetAlphaFlow(index, ld->GetFullLayerMask());
  }
  if (AAlphaOnly) {
    if (ld->HasLayerMask()) flow->updateAlphaMipmap();
  } else {
    if (!levelsDone) flow->updateMipmap();
    // The load with the levels wrote every pixel of the flow where the layer covers it,
    // and the levels over the layer's blocks. A layer that ends inside its last blocks
    // (most pictures) leaves the rows past its end to the page map.
    const CBlockVMTC* img = ld->GetImage(0);
    const sRect loaded{0, 0, img ? img->Width() : 0, img ? img->Height() : 0};
    if (!f2l)
      flow->releaseUniformRows(sRect{0, 0, flow->Image()->width(), flow->Image()->height()},
                               levelsDone && img ? &loaded : nullptr);
  }
}

void TPaper::dispatchCanvasSize(TFlowImage* flow, int32_t idx, bool /*repos*/) {
  if (!flow) return;
  flow->changeSize(false);
  SetFlow(flow, idx, false);
  RefreshFlow(flow, idx, false, false);
}

bool TPaper::CopyActiveMask(TChannel& ADstChannel, int32_t AMipmapIndex, const sBox* AMaskBox, int32_t ADX,
                            int32_t ADY, bool ADecommitBlockFill) {
  CMaskData* md = maskMngr ? maskMngr->getActiveMask() : nullptr;
  CBlockVCH* img = md && md->hasMask() ? md->getMaskImage(AMipmapIndex) : nullptr;
  if (!img) return false;
  // The shift lasts for this copy only, whatever happens inside it.
  struct ShiftGuard {
    CMaskData& m;
    TPoint saved;
    ~ShiftGuard() { m.setViewPosition(saved); }
  } guard{*md, md->viewPosition()};
  md->setViewPosition({guard.saved.x + ADX, guard.saved.y + ADY});
  const bool fast = !ADecommitBlockFill;
  if (AMaskBox) {
    const TPoint v = md->getViewPos(AMipmapIndex);
    sPos dpos{AMaskBox->x, AMaskBox->y};
    sBox src{AMaskBox->x + v.x, AMaskBox->y + v.y, AMaskBox->w, AMaskBox->h};
    return img->copyTo(ADstChannel, dpos, src, fast);
  }
  return img->copyTo(ADstChannel, 0, 0, fast);
}

}  // namespace zv
