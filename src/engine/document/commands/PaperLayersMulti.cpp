// Commands on several layers at once: reorder them, drop them into a set, delete and
// duplicate them, move their content by an offset, paste a list of layers, and mirror
// or turn them about the box their contents share.
//
// Commands that rebuild layers build every new layer first and only then replace
// the old ones, so a failure part way leaves the document as it was.
#include <algorithm>
#include <memory>
#include <new>
#include <vector>

#include "document/Paper.h"
#include "document/layers/LayerText.h"
#include "document/undo/undoComplex.h"
#include "document/units/ChosenLayersUnits.h"
#include "document/units/LayerMoveUnits.h"
#include "document/units/PasteImageUnits.h"
#include "events/textRecords.h"
#include "pixels/BlendPut.h"
#include "pixels/channelResample.h"
#include "pixels/exUtils.h"
#include "pixels/mask2Mngr.h"

namespace zv {

namespace {

bool isEmpty(const sRect& r) {
  return r.x1 <= r.x0 || r.y1 <= r.y0;
}
void unionArea(sRect& acc, bool& first, const sRect& r) {
  if (isEmpty(r)) return;
  if (first) {
    acc = r;
    first = false;
  } else {
    unionRect(acc, r);
  }
}
bool isListed(const std::vector<int32_t>& l, int32_t i) {
  return std::find(l.begin(), l.end(), i) != l.end();
}

}  // namespace

// ---- taking entries out ----------------------------------------------------------------------
// A set-end entry goes with its whole set, top first; anything else alone. out receives
// the entries top first.
bool TPaper::takeOutEntries(int32_t idx, std::vector<CLayerData*>& out, sRect* area, bool& first) {
  if (!layerMngr->chkIndex(idx)) return false;
  int32_t lo = idx;
  if (layerMngr->getLayer(idx)->layerType() == ltSetEnd) lo = std::max(layerMngr->setBeginOf(idx), 0);
  if (area)
    for (int32_t j = idx; j >= lo; --j) unionArea(*area, first, layerClipGroupRect(j));
  // Room first: an entry popped and then not held would be lost from the document.
  out.reserve(out.size() + size_t(idx - lo + 1));
  for (int32_t j = idx; j >= lo; --j) out.push_back(layerMngr->popAt(j).release());
  return true;
}

void TPaper::reselectLayers(const std::vector<CLayerData*>& objs) {
  for (CLayerData* l : objs) {
    const int32_t i = l ? l->index : -1;
    if (layerMngr->chkIndex(i) && layerMngr->getLayer(i) == l) selectLayer(i);
  }
}

namespace {
// An empty layer over the paper rectangle E that takes old's place: its attributes (only
// its title in documents before 5512), blend parameters and unique id. Throws when
// memory runs out, so nothing has been replaced yet.
std::unique_ptr<CLayerData> replacementLayer(CLayerData& old, const sRect& E, int32_t previewSize,
                                             bool before5512) {
  auto nl = std::make_unique<CLayerData>(old.index, false);
  if (!nl->createLayer(E.x1 - E.x0, E.y1 - E.y0, previewSize, old.GetMode(), ltRaster))
    throw std::bad_alloc();
  nl->ViewPos = {-E.x0, -E.y0};
  nl->viewSize = old.viewSize;
  if (before5512) {
    nl->title = old.title;
  } else {
    nl->copyAttr(old, true);
    nl->SetLayerParam(&old.FLayerParam);
  }
  nl->setUniqueID(old.uniqueID);
  return nl;
}

}  // namespace

// ---- reorder -------------------------------------------------------------------------------------
bool TPaper::InsertLayers(int32_t ADstIndex) {
  if (SelectedMultipleLayers())
    return EventMultipleLayersInsert(FFlowImage.get(), FSelectedLayerIndexList, ADstIndex, true);
  const int32_t a = ActiveLayer();
  if (!layerMngr->chkIndex(a)) return false;
  if (ADstIndex > a) --ADstIndex;
  // A set moves through the set commands.
  if (layerMngr->getLayer(a)->layerType() == ltSetEnd) return false;
  return EventLayerInsert(FFlowImage.get(), a, ADstIndex, true);
}

bool TPaper::DropLayers(int32_t ADstIndex) {
  if (!layerMngr->chkIndex(ADstIndex) || layerMngr->getLayer(ADstIndex)->layerType() != ltSetEnd)
    return false;
  if (SelectedMultipleLayers())
    return EventMultipleLayersDrop(FFlowImage.get(), FSelectedLayerIndexList, ADstIndex, true);
  const int32_t a = ActiveLayer();
  if (!layerMngr->chkIndex(a) || layerMngr->getLayer(a)->layerType() == ltSetEnd) return false;
  const int32_t b = layerMngr->setBeginOf(ADstIndex);
  int32_t dst = a < b ? b : (a < ADstIndex ? ADstIndex - 1 : ADstIndex);
  return EventLayerInsert(FFlowImage.get(), a, dst, true);
}

bool TPaper::EventMultipleLayersInsert(TFlowImage* AFlowImage, std::vector<int32_t> AIndexList,
                                       int32_t ADstIndex, bool AUndo) {
  SDocFacets d = facets();
  return guardCommand([&] { return CLayersReorderUnit{AFlowImage, std::move(AIndexList), ADstIndex, false}.run(d, AUndo); });
}

bool TPaper::EventMultipleLayersDrop(TFlowImage* AFlowImage, std::vector<int32_t> AIndexList,
                                     int32_t ADstIndex, bool AUndo) {
  SDocFacets d = facets();
  return guardCommand([&] { return CLayersReorderUnit{AFlowImage, std::move(AIndexList), ADstIndex, true}.run(d, AUndo); });
}

// ---- delete and duplicate ----------------------------------------------------------------------
bool TPaper::EventMultipleLayersDelete(TFlowImage* AFlowImage, std::vector<int32_t> AIndexList, bool AUndo) {
  SDocFacets d = facets();
  return guardCommand([&] { return CLayersDeleteUnit{AFlowImage, std::move(AIndexList)}.run(d, AUndo); });
}

bool TPaper::EventMultipleLayersDuplicate(TFlowImage* AFlowImage, std::vector<int32_t> AIndexList,
                                          bool AUndo) {
  SDocFacets d = facets();
  return guardCommand([&] { return CLayersDuplicateUnit{AFlowImage, std::move(AIndexList)}.run(d, AUndo); });
}

// ---- move by an offset -------------------------------------------------------------------------
int32_t TPaper::calcLayerMoveState(const CLayerData& ld, int32_t dx, int32_t dy) const {
  int32_t s = 0;
  auto test = [&](sRect r, int32_t bx, int32_t by) {
    offsetRect(r, dx, dy);
    if (r.x0 > 0 || r.x1 < m_paperSize.x) s |= bx;
    if (r.y0 > 0 || r.y1 < m_paperSize.y) s |= by;
  };
  sRect r;
  ld.getLayerRect(r);
  test(r, 1, 2);
  if (ld.HasLayerMask() && ld.readLinkMask() && ld.getLayerMaskRect(r)) test(r, 4, 8);
  return s;
}

bool TPaper::CanDragMoveLayerImage(int32_t ADstIndex) const {
  if (!layerMngr->chkIndex(ADstIndex)) return false;
  const CLayerData* a = getActiveLayerData();
  if (FEditMode == emLayerMask && !(a && a->readLinkMask())) return false;
  if (layerMngr->getLayer(ADstIndex)->Locked() || layerMngr->isParentLayersetLocked(ADstIndex)) return false;
  std::vector<int32_t> sel = FSelectedLayerIndexList;
  if (sel.empty()) sel.push_back(ActiveLayer());
  for (int32_t p : sel)
    if (layerMngr->canMoveTogether(p, ADstIndex)) return true;
  return false;
}

bool TPaper::MoveLayers(int32_t ADX, int32_t ADY, bool AMoveMask, bool AUndo) {
  std::vector<int32_t> list;
  for (int32_t i = 0; i < layerMngr->getLayerCount(); ++i)
    if (CanDragMoveLayerImage(i)) list.push_back(i);
  return EventMultipleLayersMove(FFlowImage.get(), list, ADX, ADY, AMoveMask, AUndo);
}

bool TPaper::EventMultipleLayersMove(TFlowImage* AFlowImage, const std::vector<int32_t>& AIndexList,
                                     int32_t ADX, int32_t ADY, bool AMoveMask, bool AUndo) {
  if (ADX == 0 && ADY == 0) return false;
  SDocFacets d = facets();
  return guardCommand([&] {
    std::vector<int32_t> l = AIndexList;
    std::sort(l.begin(), l.end());
    l.erase(std::unique(l.begin(), l.end()), l.end());
    l.erase(std::remove_if(l.begin(), l.end(), [&](int32_t i) { return !layerMngr->chkIndex(i); }), l.end());
    return !l.empty() && CLayersMoveUnit{AFlowImage, &l, {ADX, ADY}, AMoveMask}.run(d, AUndo);
  });
}

// ---- paste -------------------------------------------------------------------------------------
bool TPaper::EventPasteLayers(std::vector<std::unique_ptr<CLayerData>>& APasteLayerList, int32_t ADstIndex,
                              bool AUndo) {
  SDocFacets d = facets();
  return guardCommand([&] { return CPasteLayersUnit{APasteLayerList, ADstIndex}.run(d, AUndo); });
}

// ---- flips and turns of several layers ---------------------------------------------------------
sRect TPaper::turnedBox(const sRect& C) {
  const int32_t W = C.x1 - C.x0, H = C.y1 - C.y0;
  const int32_t sx = C.x0 + C.x1, sy = C.y0 + C.y1;
  auto floorDiv = [](int32_t a) { return a >= 0 ? a / 2 : -((-a + 1) / 2); };
  auto ceilDiv = [](int32_t a) { return a >= 0 ? (a + 1) / 2 : -((-a) / 2); };
  sRect r;
  if (H < W) {
    r.x0 = floorDiv(sx - H);
    r.y0 = ceilDiv(sy - W);
  } else {
    r.x0 = ceilDiv(sx - H);
    r.y0 = floorDiv(sy - W);
  }
  r.x1 = r.x0 + H;
  r.y1 = r.y0 + W;
  return r;
}

namespace {

// A flat image turned a quarter: clockwise dst(x, y) = src(y, H - 1 - x).
std::unique_ptr<TMTC> turnQuarter(const TMTC& src, bool right) {
  const int32_t w = src.width(), h = src.height();
  auto dst = std::make_unique<TMTC>(h, w);
  if (!dst->isEnable()) throw std::bad_alloc();
  for (int32_t y = 0; y < w; ++y) {
    sBGRA* d = dst->pixel(0, y);
    for (int32_t x = 0; x < h; ++x) d[x] = right ? *src.pixel(y, h - 1 - x) : *src.pixel(w - 1 - y, x);
  }
  return dst;
}

}  // namespace

bool TPaper::EventMultipleLayersTransform(const std::vector<int32_t>& AIndexList, int32_t kind,
                                          bool before5512, bool AUndo) {
  if (kind < 0 || kind > 4) return false;
  const int32_t n = layerMngr->getLayerCount();
  std::vector<int32_t> idx;
  for (int32_t i = 0; i < n; ++i)
    if (isListed(AIndexList, i)) idx.push_back(i);
  std::vector<sRect> rects;
  bool first = true;
  sRect C{0, 0, 0, 0};
  for (int32_t i : idx) {
    const sRect r = layerMngr->getLayer(i)->layerType() == ltRaster ? layerContentRect(i) : sRect{0, 0, 0, 0};
    rects.push_back(r);
    unionArea(C, first, r);
  }
  if (first) return false;
  const sRect T = (kind == 2 || kind == 4) ? turnedBox(C) : C;
  const int32_t x0 = C.x0, y0 = C.y0, x1 = C.x1, y1 = C.y1;
  std::vector<std::unique_ptr<CLayerData>> built(static_cast<size_t>(n));
  try {
    for (size_t k = 0; k < idx.size(); ++k) {
      const sRect r = rects[k];
      if (isEmpty(r)) continue;
      CLayerData& old = *layerMngr->getLayer(idx[k]);
      const int32_t a0 = r.x0, b0 = r.y0, a1 = r.x1, b1 = r.y1;
      sRect t;
      switch (kind) {
        case 0:
          t = {x0 + x1 - a1, b0, x0 + x1 - a0, b1};
          break;
        case 1:
          t = {a0, y0 + y1 - b1, a1, y0 + y1 - b0};
          break;
        case 3:
          t = {x0 + x1 - a1, y0 + y1 - b1, x0 + x1 - a0, y0 + y1 - b0};
          break;
        case 2:
          t = {T.x0 + (y1 - b1), T.y0 + (a0 - x0), T.x1 - (b0 - y0), T.y1 - (x1 - a1)};
          break;
        default:
          t = {T.x0 + (b0 - y0), T.y0 + (x1 - a1), T.x1 - (y1 - b1), T.y1 - (a0 - x0)};
          break;
      }
      sRect E;
      old.getLayerRect(E);
      unionRect(E, t);
      auto nl = replacementLayer(old, E, layerMngr->FMaxPreviewSize.x, before5512);
      TMTC flat(a1 - a0, b1 - b0);
      if (!flat.isEnable()) throw std::bad_alloc();
      flat.fillAll(0x00FFFFFFu);
      sPos dp{0, 0};
      sBox sb{a0 + old.ViewPos.x, b0 + old.ViewPos.y, a1 - a0, b1 - b0};
      old.imageTC->bltTo(flat, dp, sb, 255, false);
      if (kind == 0) flipLR(flat);
      if (kind == 1) flipTB(flat);
      if (kind == 3) rot180(flat);
      std::unique_ptr<TMTC> turned;
      if (kind == 2 || kind == 4) turned = turnQuarter(flat, kind == 2);
      const TMTC& out = turned ? *turned : flat;
      sPos wp{t.x0 - E.x0, t.y0 - E.y0};
      sBox ob{0, 0, out.width(), out.height()};
      nl->imageTC->bltFrom(out, wp, ob, 255);
      nl->imageTC->shrinkMemory(true);
      nl->updateMipmapCaches(true);
      nl->resizePreview(layerMngr->FMaxPreviewSize.x, layerMngr->FMaxPreviewSize.y);
      nl->updatePreview();
      built[size_t(idx[k])] = std::move(nl);
    }
  } catch (const std::bad_alloc&) {
    err_memHandler();
    return false;
  }
  auto removed = std::make_unique<TUndoLayerList>(size_t(n), nullptr);
  for (int32_t i = 0; i < n; ++i)
    if (built[size_t(i)])
      (*removed)[size_t(i)] = layerMngr->replaceLayerData(i, std::move(built[size_t(i)])).release();
  layerMngr->renumberIndex();
  sRect area = C;
  if (kind == 2 || kind == 4) unionRect(area, T);
  FLastUpdateRect = area;
  bool ok = true;
  if (AUndo) {
    static constexpr uint8_t kCodes[2][5] = {
        {kLayersFlipH, kLayersFlipV, kLayersRotate90, kLayersRotate180, kLayersRotate270},
        {kLayersFlipHBefore5512, kLayersFlipVBefore5512, kLayersRotate90Before5512,
         kLayersRotate180Before5512, kLayersRotate270Before5512}};
    static constexpr udCmdName kUndo[5] = {
        udcnComplexFlipSelectedLayersHorizontally, udcnComplexFlipSelectedLayersVertically,
        udcnComplexRotateSelectedLayers90, udcnComplexRotateSelectedLayers180,
        udcnComplexRotateSelectedLayers270};
    if (recording())
      eventRecorder->pushEventLayersCmd(kCodes[before5512 ? 1 : 0][kind],
                                        uint16_t(std::max(ActiveLayer(), 0)), eventIndexList(idx), 0);
    CUndoHeld obj = holdUndoLayerList(removed.get()), none;
    ok = pushUndo(obj, kUndo[kind], ActiveLayer(), 0, 0, 0, rectToBox(area), none);
    if (ok)
      (void)removed.release();
    else
      (void)obj.detach();
  }
  if (removed)
    for (CLayerData* l : *removed) delete l;
  if (FFlowImage) SetFlow(FFlowImage.get(), ActiveLayer(), true);
  return ok;
}

}  // namespace zv

namespace zv {

CMaskData* TPaper::undoReplaceSelMask(int32_t idx, CMaskData* md) {
  if (!maskMngr || !md || !maskMngr->hasMask(idx)) return nullptr;
  CMaskData* old = maskMngr->replaceAt(idx, std::unique_ptr<CMaskData>(md)).release();
  maskMngr->updatePreview(md);
  return old;
}

namespace {

inline uint8_t mulAlpha255(uint32_t a, uint32_t m) {
  return uint8_t((a * m * 32897u) >> 23);
}

}  // namespace

bool TPaper::flipInsideSelection(const std::vector<int32_t>& AIndexList, int32_t AMaskIndex, bool vertical,
                                 bool before5512, bool AUndo) {
  CMaskData* md = maskMngr ? maskMngr->getMask(AMaskIndex) : nullptr;
  sRect R;
  if (!CMaskData::hasMask(md) || !md->getMaskEnbRect(R) || isEmpty(R)) return false;
  const int32_t n = layerMngr->getLayerCount();
  // The selection's own value at a paper point, 0 outside its image.
  auto sel = [md](int32_t x, int32_t y) {
    const int32_t v = md->getMaskValue(x, y);
    return uint32_t(v < 0 ? 0 : v);
  };
  auto mirror = [&](int32_t x, int32_t y, int32_t& mx, int32_t& my) {
    mx = vertical ? x : R.x0 + R.x1 - 1 - x;
    my = vertical ? R.y0 + R.y1 - 1 - y : y;
  };
  std::vector<int32_t> idx;
  for (int32_t i = 0; i < n; ++i)
    if (isListed(AIndexList, i)) idx.push_back(i);
  bool first = true;
  sRect C{0, 0, 0, 0};
  std::vector<sRect> rects;
  for (int32_t i : idx) {
    const sRect r = layerMngr->getLayer(i)->layerType() == ltRaster ? layerContentRect(i) : sRect{0, 0, 0, 0};
    rects.push_back(r);
    unionArea(C, first, r);
  }
  if (first)
    C = R;
  else
    unionRect(C, R);
  std::unique_ptr<CMaskData> newMask;
  std::vector<std::unique_ptr<CLayerData>> built(static_cast<size_t>(n));
  try {
    // The selection mirrored within R.
    newMask = std::make_unique<CMaskData>(*md);
    if (!newMask->hasMask()) throw std::bad_alloc();
    CBlockVCH& dst = *newMask->Image();
    const TPoint vp = md->viewPosition();
    for (int32_t y = R.y0; y < R.y1; ++y)
      for (int32_t x = R.x0; x < R.x1; ++x) {
        int32_t mx, my;
        mirror(x, y, mx, my);
        const int32_t ix = x + vp.x, iy = y + vp.y;
        if (ix >= 0 && iy >= 0 && ix < dst.Width() && iy < dst.Height()) dst.setPixel(ix, iy, sel(mx, my));
      }
    newMask->updateMipmap();
    for (size_t k = 0; k < idx.size(); ++k) {
      if (isEmpty(rects[k])) continue;
      CLayerData& old = *layerMngr->getLayer(idx[k]);
      sRect E;
      old.getLayerRect(E);
      unionRect(E, R);
      auto nl = replacementLayer(old, E, layerMngr->FMaxPreviewSize.x, before5512);
      CBlockVMTC& src = *old.imageTC;
      CBlockVMTC& out = *nl->imageTC;
      auto at = [&](int32_t x, int32_t y) { return src.getColor2(x + old.ViewPos.x, y + old.ViewPos.y); };
      // The unselected part stays where it was.
      sRect oe;
      old.getLayerRect(oe);
      for (int32_t y = oe.y0; y < oe.y1; ++y)
        for (int32_t x = oe.x0; x < oe.x1; ++x) {
          const uint32_t c = at(x, y);
          const uint32_t keep = 255 - sel(x, y);
          if (keep == 255) {
            if (c >> 24) out.setPixel(x - E.x0, y - E.y0, c);
            continue;
          }
          out.setPixel(x - E.x0, y - E.y0, (c & 0x00FFFFFFu) | uint32_t(mulAlpha255(c >> 24, keep)) << 24);
        }
      // The selected part, mirrored within R, over it.
      for (int32_t y = R.y0; y < R.y1; ++y)
        for (int32_t x = R.x0; x < R.x1; ++x) {
          int32_t mx, my;
          mirror(x, y, mx, my);
          const uint32_t c = at(mx, my);
          const uint8_t a = mulAlpha255(c >> 24, sel(mx, my));
          if (!a) continue;
          sBGRA* p = out.seekPixel(x - E.x0, y - E.y0);
          if (p) PutColorOnTransparentA(p, (c & 0x00FFFFFFu) | uint32_t(a) << 24, 255);
        }
      out.shrinkMemory(true);
      nl->updateMipmapCaches(true);
      nl->resizePreview(layerMngr->FMaxPreviewSize.x, layerMngr->FMaxPreviewSize.y);
      nl->updatePreview();
      built[size_t(idx[k])] = std::move(nl);
    }
  } catch (const std::bad_alloc&) {
    err_memHandler();
    return false;
  }
  auto removed = std::make_unique<TUndoLayerList>(size_t(n), nullptr);
  for (int32_t i = 0; i < n; ++i)
    if (built[size_t(i)])
      (*removed)[size_t(i)] = layerMngr->replaceLayerData(i, std::move(built[size_t(i)])).release();
  layerMngr->renumberIndex();
  std::unique_ptr<CMaskData> oldMask(undoReplaceSelMask(AMaskIndex, newMask.release()));
  FLastUpdateRect = R;
  bool ok = true;
  if (AUndo) {
    if (recording())
      eventRecorder->pushEventLayersCmd(
          before5512 ? (vertical ? kLayersSelFlipVBefore5512 : kLayersSelFlipHBefore5512)
                     : (vertical ? kLayersSelFlipV : kLayersSelFlipH),
          uint16_t(std::max(ActiveLayer(), 0)), eventIndexList(idx), uint32_t(AMaskIndex));
    CUndoHeld obj = holdUndoLayerList(removed.get());
    CUndoHeld data = CUndoHeld::own(oldMask.get());
    ok = pushUndo(
        obj, vertical ? udcnComplexFlipSelectedLayersVertically : udcnComplexFlipSelectedLayersHorizontally,
        ActiveLayer(), AMaskIndex, 0, 0, rectToBox(C), data);
    if (ok) {
      (void)removed.release();
      (void)oldMask.release();
    } else {
      (void)obj.detach();
      (void)data.detach();
    }
  }
  if (removed)
    for (CLayerData* l : *removed) delete l;
  if (FFlowImage) SetFlow(FFlowImage.get(), ActiveLayer(), true);
  return ok;
}

}  // namespace zv
