#include "document/units/ChosenLayersTurnUnits.h"

#include <algorithm>
#include <memory>
#include <new>
#include <utility>

#include "document/Paper.h"
#include "document/units/chosenLayerList.h"
#include "document/units/unitPackets.h"
#include "events/evntRecorder.h"
#include "pixels/BlendPut.h"
#include "pixels/channelResample.h"
#include "pixels/exUtils.h"
#include "pixels/mask2Mngr.h"
#include "platform/Notice.h"

namespace zv {

namespace {

using TRebuiltLayers = std::vector<std::unique_ptr<CLayerData>>;

// Trades every present entry of list with the layer at the same index; nothing is traded
// when one of them has no layer to trade with.
bool tradeRebuiltLayers(CLayerMngr& L, TRebuiltLayers& list) {
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i] && !L.chkIndex(int32_t(i))) return false;
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i]) list[i] = L.replaceLayerData(int32_t(i), std::move(list[i]));
  L.renumberIndex();
  return true;
}

// The listed entries that exist, lowest first, each once.
std::vector<int32_t> listedTurnEntries(const CLayerMngr& L, const std::vector<int32_t>& given) {
  std::vector<int32_t> idx;
  for (int32_t i = 0; i < L.getLayerCount(); ++i)
    if (chosenlist::listed(given, i)) idx.push_back(i);
  return idx;
}

// Each entry's content box (empty for all but raster layers), and the box they share;
// false when none has content.
bool turnedContent(const TPaper& P, const CLayerMngr& L, const std::vector<int32_t>& idx, std::vector<sRect>& rects,
                   sRect& shared) {
  bool first = true;
  shared = {0, 0, 0, 0};
  for (int32_t i : idx) {
    const sRect r = L.getLayer(i)->layerType() == ltRaster ? P.layerContentRect(i) : sRect{0, 0, 0, 0};
    rects.push_back(r);
    growByRect(shared, first, r);
  }
  return !first;
}

// An empty layer over the paper rectangle E that takes old's place: its attributes (only
// its title in documents before 5512), blend parameters and unique id. Throws when
// memory runs out, so nothing has been replaced yet.
std::unique_ptr<CLayerData> turnedLayerShell(CLayerData& old, const sRect& E, int32_t previewSize, bool before5512) {
  auto nl = std::make_unique<CLayerData>(old.index, false);
  if (!nl->createLayer(E.x1 - E.x0, E.y1 - E.y0, previewSize, old.GetMode(), ltRaster)) throw std::bad_alloc();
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

// A flat image turned a quarter: clockwise dst(x, y) = src(y, H - 1 - x).
std::unique_ptr<TMTC> turnQuarterFlat(const TMTC& src, bool right) {
  const int32_t w = src.width(), h = src.height();
  auto dst = std::make_unique<TMTC>(h, w);
  if (!dst->isEnable()) throw std::bad_alloc();
  for (int32_t y = 0; y < w; ++y) {
    sBGRA* d = dst->pixel(0, y);
    for (int32_t x = 0; x < h; ++x) d[x] = right ? *src.pixel(y, h - 1 - x) : *src.pixel(w - 1 - y, x);
  }
  return dst;
}

inline uint8_t selectedShare(uint32_t a, uint32_t m) {
  return uint8_t((a * m * 32897u) >> 23);
}

// What a command of this family hands over once every new layer (and selection) is
// built: they go into the document, the event is written and the undo record kept, or,
// when the event or the record cannot be had, everything goes back and the command is
// refused. The history switched off leaves the command standing with its event, as it
// always did.
struct SRebuiltChange {
  TRebuiltLayers built;               // by index; after the trade, the versions taken out
  std::unique_ptr<CMaskData> mask;    // the selection forms: likewise
  int32_t maskIndex = -1;
  sRect shown{0, 0, 0, 0};            // what the window draws again
  sRect box{0, 0, 0, 0};              // the undo record's box
  uint8_t code = 0;
  udCmdName cn = udcnComplexFlipSelectedLayersHorizontally;
  std::vector<int32_t> listed;
  uint32_t data = 0;

  // The layer rebuilt for entry at made ready to show (memory trimmed, reduced levels
  // and preview) and kept; false when a warning told of memory missing on the way.
  bool take(CLayerMngr& L, const CCountingNotice& told, int32_t at, std::unique_ptr<CLayerData> nl) {
    nl->imageTC->shrinkMemory(true);
    nl->updateMipmapCaches(true);
    nl->resizePreview(L.FMaxPreviewSize.x, L.FMaxPreviewSize.y);
    nl->updatePreview();
    if (told.count() > 0) return false;
    built[size_t(at)] = std::move(nl);
    return true;
  }

  bool put(SDocFacets& d, bool undo) {
    TPaper& P = d.paper;
    CLayerMngr& L = d.layers;
    CMaskMngr* M = d.selections();
    const bool keep = undo && d.undo && P.isUndoEnable();
    // Everything the steps below need is had before the document changes.
    std::unique_ptr<SLayersRebuiltUndo> u;
    if (keep) u = std::make_unique<SLayersRebuiltUndo>();
    SLayersRebuiltUndo* kept = u.get();
    const std::vector<uint16_t> eventList = undo && d.recorder ? P.eventIndexList(listed) : std::vector<uint16_t>{};
    if (!tradeRebuiltLayers(L, built)) return false;
    if (mask) mask = M->replaceAt(maskIndex, std::move(mask));
    const sRect shownBefore = d.updateRect;
    d.updateRect = shown;
    if (undo) {
      SDocFacets e = d;
      e.undo = keep ? d.undo : nullptr;
      if (!e.recordAndPush(
              [&] {
                return recordLayerListPacket(*d.recorder, code, uint16_t(std::max(P.ActiveLayer(), 0)),
                                             eventList, data);
              },
              [&] {
                CLayerData* anchor = L.chkIndex(P.ActiveLayer()) ? L.getLayer(P.ActiveLayer()) : L.getLayer(0);
                return d.undo->pushUnit(anchor, cn, std::move(u), d.editMode, rectToBox(box));
              },
              [&] {
                tradeRebuiltLayers(L, built);
                if (mask) mask = M->replaceAt(maskIndex, std::move(mask));
                d.updateRect = shownBefore;
              }))
        return false;
      if (kept) {
        kept->layers = std::move(built);
        kept->mask = std::move(mask);
        kept->maskIndex = maskIndex;
      }
    }
    if (TFlowImage* flow = d.flow()) P.SetFlow(flow, P.ActiveLayer(), true);
    return true;
  }
};

constexpr udCmdName kTurnUndo[5] = {udcnComplexFlipSelectedLayersHorizontally,
                                    udcnComplexFlipSelectedLayersVertically, udcnComplexRotateSelectedLayers90,
                                    udcnComplexRotateSelectedLayers180, udcnComplexRotateSelectedLayers270};

std::vector<int32_t> turnListOf(const SPacketView& r, const SEvLayersHead& h) {
  std::vector<int32_t> l;
  for (size_t i = 0; i < h.count; ++i) l.push_back(r.u16(sizeof h + 2 * i));
  return l;
}

}  // namespace

// ---- the undo record ------------------------------------------------------------------------------

SLayersRebuiltUndo::SLayersRebuiltUndo() = default;
SLayersRebuiltUndo::~SLayersRebuiltUndo() = default;

bool SLayersRebuiltUndo::exchange(SUndoUnitTarget& t) {
  auto* L = dynamic_cast<CLayerMngr*>(t.layers);
  if (!L || (mask && !t.paper->undoMaskAt(maskIndex))) return false;
  if (!tradeRebuiltLayers(*L, layers)) return false;
  if (mask) {
    CMaskData* out = t.paper->undoReplaceSelMask(maskIndex, mask.get());
    if (!out) return false;
    (void)mask.release();
    mask.reset(out);
  }
  t.activeIndex = t.recordIndex;
  return true;
}

uint64_t SLayersRebuiltUndo::memSize() const {
  uint64_t n = mask ? mask->calcMemSize() : 0;
  for (const auto& l : layers)
    if (l) n += l->calcMemSize();
  return n;
}

// ---- mirrored or turned about the shared box -------------------------------------------------------

bool CLayersTurnUnit::run(SDocFacets& d, bool undo) const {
  if (kind < 0 || kind > 4) return false;
  TPaper& P = d.paper;
  CLayerMngr& L = d.layers;
  const std::vector<int32_t> idx = listedTurnEntries(L, layers);
  std::vector<sRect> rects;
  sRect C;
  if (!turnedContent(P, L, idx, rects, C)) return false;
  const bool quarter = kind == 2 || kind == 4;
  const sRect T = quarter ? TPaper::turnedBox(C) : C;
  const int32_t x0 = C.x0, y0 = C.y0, x1 = C.x1, y1 = C.y1;
  SRebuiltChange change;
  change.built.resize(size_t(L.getLayerCount()));
  // A block the new layers could not have is warned of, not thrown: such a layer would
  // miss pixels, so the command is refused as when a layer could not be had at all.
  const CCountingNotice told;
  try {
    for (size_t k = 0; k < idx.size(); ++k) {
      const sRect r = rects[k];
      if (isEmptyRect(r)) continue;
      CLayerData& old = *L.getLayer(idx[k]);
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
      auto nl = turnedLayerShell(old, E, L.FMaxPreviewSize.x, before5512);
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
      if (quarter) turned = turnQuarterFlat(flat, kind == 2);
      const TMTC& out = turned ? *turned : flat;
      sPos wp{t.x0 - E.x0, t.y0 - E.y0};
      sBox ob{0, 0, out.width(), out.height()};
      nl->imageTC->bltFrom(out, wp, ob, 255);
      if (!change.take(L, told, idx[k], std::move(nl))) return false;
    }
  } catch (const std::bad_alloc&) {
    P.err_memHandler();
    return false;
  }
  change.shown = C;
  if (quarter) unionRect(change.shown, T);
  change.box = change.shown;
  change.code = commandCodeOf<CLayersTurnUnit>(formOf(kind, before5512));
  change.cn = kTurnUndo[kind];
  change.listed = idx;
  return change.put(d, undo);
}

SPlayOutcome CLayersTurnUnit::play(TPaper& paper, const SPacketView& r, uint16_t form) {
  const auto h = r.as<SEvLayersHead>();
  if (!r.has(sizeof h, 2 * size_t(h.count))) return SPlayOutcome::shortRecord();
  const bool older = (form & kBefore5512) != 0;
  const int32_t kind = form & ~kBefore5512;
  const std::vector<int32_t> l = turnListOf(r, h);
  const bool ok = paper.EventMultipleLayersTransform(l, kind, older, false);
  return SPlayOutcome::result(ok, "EventMultipleLayersTransform", kUnitRefresh);
}

// ---- mirrored inside the selection ---------------------------------------------------------------

bool CLayersSelFlipUnit::run(SDocFacets& d, bool undo) const {
  TPaper& P = d.paper;
  CLayerMngr& L = d.layers;
  CMaskMngr* M = d.selections();
  CMaskData* md = M ? M->getMask(mask) : nullptr;
  sRect R;
  if (!CMaskData::hasMask(md) || !md->getMaskEnbRect(R) || isEmptyRect(R)) return false;
  // The selection's own value at a paper point, 0 outside its image.
  auto sel = [md](int32_t x, int32_t y) {
    const int32_t v = md->getMaskValue(x, y);
    return uint32_t(v < 0 ? 0 : v);
  };
  auto mirror = [&](int32_t x, int32_t y, int32_t& mx, int32_t& my) {
    mx = vertical ? x : R.x0 + R.x1 - 1 - x;
    my = vertical ? R.y0 + R.y1 - 1 - y : y;
  };
  const std::vector<int32_t> idx = listedTurnEntries(L, layers);
  std::vector<sRect> rects;
  sRect C;
  if (turnedContent(P, L, idx, rects, C))
    unionRect(C, R);
  else
    C = R;
  SRebuiltChange change;
  change.built.resize(size_t(L.getLayerCount()));
  const CCountingNotice told;  // as above: a block warned of refuses the command
  try {
    // The selection mirrored within R.
    change.mask = std::make_unique<CMaskData>(*md);
    if (!change.mask->hasMask()) throw std::bad_alloc();
    CBlockVCH& dst = *change.mask->Image();
    const TPoint vp = md->viewPosition();
    for (int32_t y = R.y0; y < R.y1; ++y)
      for (int32_t x = R.x0; x < R.x1; ++x) {
        int32_t mx, my;
        mirror(x, y, mx, my);
        const int32_t ix = x + vp.x, iy = y + vp.y;
        if (ix >= 0 && iy >= 0 && ix < dst.Width() && iy < dst.Height()) dst.setPixel(ix, iy, sel(mx, my));
      }
    change.mask->updateMipmap();
    // Its preview made here: once in its slot nothing may fail.
    M->updatePreview(change.mask.get());
    if (told.count() > 0) return false;
    for (size_t k = 0; k < idx.size(); ++k) {
      if (isEmptyRect(rects[k])) continue;
      CLayerData& old = *L.getLayer(idx[k]);
      sRect E;
      old.getLayerRect(E);
      unionRect(E, R);
      auto nl = turnedLayerShell(old, E, L.FMaxPreviewSize.x, before5512);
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
          out.setPixel(x - E.x0, y - E.y0, (c & 0x00FFFFFFu) | uint32_t(selectedShare(c >> 24, keep)) << 24);
        }
      // The selected part, mirrored within R, over it.
      for (int32_t y = R.y0; y < R.y1; ++y)
        for (int32_t x = R.x0; x < R.x1; ++x) {
          int32_t mx, my;
          mirror(x, y, mx, my);
          const uint32_t c = at(mx, my);
          const uint8_t a = selectedShare(c >> 24, sel(mx, my));
          if (!a) continue;
          sBGRA* p = out.seekPixel(x - E.x0, y - E.y0);
          if (p) PutColorOnTransparentA(p, (c & 0x00FFFFFFu) | uint32_t(a) << 24, 255);
        }
      if (!change.take(L, told, idx[k], std::move(nl))) return false;
    }
  } catch (const std::bad_alloc&) {
    P.err_memHandler();
    return false;
  }
  change.maskIndex = mask;
  change.shown = R;
  change.box = C;
  change.code = commandCodeOf<CLayersSelFlipUnit>(formOf(vertical, before5512));
  change.cn = vertical ? udcnComplexFlipSelectedLayersVertically : udcnComplexFlipSelectedLayersHorizontally;
  change.listed = idx;
  change.data = uint32_t(mask);
  return change.put(d, undo);
}

SPlayOutcome CLayersSelFlipUnit::play(TPaper& paper, const SPacketView& r, uint16_t form) {
  const auto h = r.as<SEvLayersHead>();
  if (!r.has(sizeof h, 2 * size_t(h.count))) return SPlayOutcome::shortRecord();
  const std::vector<int32_t> l = turnListOf(r, h);
  const int32_t slot = int32_t(h.data);
  const bool ok =
      paper.flipInsideSelection(l, slot, (form & kVertical) != 0, (form & kBefore5512) != 0, false);
  return SPlayOutcome::result(ok, "flipInsideSelection", kUnitRefresh);
}

}  // namespace zv
