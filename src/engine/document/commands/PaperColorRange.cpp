// Selection by colour range: the sampled image (the layer, or the visible picture
// taken as opaque) is rendered against the picked colours into a channel of its size,
// which replaces the selection mask as one recorded, undoable step.
#include <new>

#include "document/Paper.h"
#include "document/commands/PaperFilter.h"
#include "document/units/SelectionChannelUnits.h"
#include "pixels/ShortfallWatch.h"
#include "selection/ColorMask.h"

namespace zv {

bool TPaper::colorRangeSource(int32_t idx, bool isVRAM, TMTC& src, TPoint& maskOfs) const {
  const CMaskData* sel = hasActiveMaskImage() ? getActiveMaskData() : nullptr;
  if (isVRAM) {
    const TTC* merged = GetMergedImage(0);
    if (!merged || !merged->isEnable() || !src.Resize(merged->width(), merged->height())) return false;
    for (int32_t y = 0; y < merged->height(); ++y) {
      const sBGRA* s = merged->pixel(0, y);
      sBGRA* d = src.pixel(0, y);
      for (int32_t x = 0; x < merged->width(); ++x) d[x] = sBGRA{s[x].B, s[x].G, s[x].R, 255};
    }
    maskOfs = sel ? sel->viewPosition() : TPoint{0, 0};
    return true;
  }
  if (!layerMngr->chkIndex(idx)) return false;
  const CLayerData* ld = getLayerData(idx);
  if (!ld || !ld->imageTC) return false;
  sRect work;
  if (!getFilterRect(ld, sel, work)) return false;
  const sSize sz = ld->imageSize();
  if (!src.Resize(sz.x, sz.y)) return false;
  for (int32_t y = 0; y < sz.y; ++y) {
    sBGRA* d = src.pixel(0, y);
    for (int32_t x = 0; x < sz.x; ++x) d[x] = sBGRA::fromU32(ld->imageTC->getColor(x, y));
  }
  maskOfs = sel ? TPoint{sel->viewPosition().x - ld->ViewPos.x, sel->viewPosition().y - ld->ViewPos.y}
                : TPoint{0, 0};
  return true;
}

bool TPaper::eventSelectColorRange(int32_t idx, int32_t midx, const std::vector<SPicCol>& cols,
                                   const SColorMask& param, bool undo, uint32_t* selected) {
  if (selected) *selected = 0;
  if (!maskMngr || cols.empty() || cols.size() > size_t(kMaxPicCol)) return false;
  return guardCommand([&] {
    TMTC src;
    TPoint ofs{0, 0};
    // A source image that found no memory refuses with a word, not in silence.
    const CShortfallWatch watch;
    if (!colorRangeSource(idx, param.isVRAM != 0, src, ofs)) {
      watch.throwIfSeen();
      return false;
    }
    TChannel ch(src.width(), src.height());
    if (!ch.isEnable()) throw std::bad_alloc();
    ch.PixelFill(0);
    CColorMask cm;
    cm.setParam(param, &src, ofs, hasActiveMaskImage() ? getActiveMaskData() : nullptr, &ch);
    if (!cm.Rendering(cols.data(), int32_t(cols.size()))) return false;
    if (selected) *selected = cm.SelectCount();
    // Nothing selected: the selection stays as it was and nothing is recorded.
    if (cm.SelectCount() == 0) return true;
    return applyColorRangeSelection(ch, idx, midx, cols, param, true, undo);
  });
}

bool TPaper::applyColorRangeSelection(const TChannel& ch, int32_t idx, int32_t midx,
                                      const std::vector<SPicCol>& cols, const SColorMask& param, bool record,
                                      bool undo) {
  SDocFacets d = facets();
  return guardCommand([&] { return CSelectColorRangeUnit{&ch, idx, midx, &cols, &param, record}.run(d, undo); });
}

}  // namespace zv
