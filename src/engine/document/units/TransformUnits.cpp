#include "document/units/TransformUnits.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "document/Paper.h"
#include "document/undo/undoHost.h"
#include "document/units/SelectionListUnits.h"
#include "events/evntRecorder.h"
#include "pixels/blocks.h"
#include "pixels/channel.h"
#include "transform/selectTransform.h"

namespace zv {

namespace {

// A new raster record of size sz standing where src stands, placed so that its pixel (0, 0)
// lies at paper point O.
std::unique_ptr<CLayerData> newTransformLayer(CLayerData& src, sSize sz, sSize paper, sSize maxPreview, TPoint O) {
  auto nl = std::make_unique<CLayerData>(src.index, false);
  const int32_t edge = std::max({maxPreview.x, maxPreview.y, 1});
  if (!nl->createLayer(sz.x, sz.y, edge, src.GetMode(), ltRaster)) throw std::bad_alloc();
  nl->copyAttr(src, true);
  nl->viewSize = paper;
  nl->ViewPos = {-O.x, -O.y};
  return nl;
}

// Gives nl a layer mask holding ch (pixel (0, 0) at paper O) with src's mask settings.
void installMask(CLayerData& nl, const CLayerData& src, const TChannel& ch, TPoint O) {
  const uint8_t def = src.readDefaultMaskValue();
  const bool link = src.readLinkMask(), enabled = src.EnabledLayerMask();
  if (nl.HasLayerMask()) nl.DeleteLayerMask();
  if (!nl.CreateLayerMask(ch, O.x, O.y, def)) throw std::bad_alloc();
  TLayerMaskData& m = nl.readLayerMaskData();
  m.DefaultValue = def;
  m.Link = link;
  m.Enabled = enabled;
  nl.UpdateMaskMipmapCaches();
  nl.UpdateMaskPreview();
}

// The control points as the packet holds them.
std::vector<uint8_t> pointBytes(const TPointF* pts, int32_t n) {
  std::vector<uint8_t> b(size_t(n) * sizeof(SEvPointF));
  for (int32_t i = 0; i < n; ++i) {
    const SEvPointF q{pts[i].x, pts[i].y};
    std::memcpy(b.data() + size_t(i) * sizeof q, &q, sizeof q);
  }
  return b;
}

// The transform's control points as a packet's, read from off; false when one is not finite.
bool readPoints(const SPacketView& r, size_t off, uint16_t count, std::vector<TPointF>& pts) {
  pts.resize(count);
  for (size_t i = 0; i < count; ++i) {
    const auto q = r.as<SEvPointF>(off + sizeof(SEvPointF) * i);
    pts[i] = {q.x, q.y};
    if (!std::isfinite(pts[i].x) || !std::isfinite(pts[i].y)) return false;
  }
  return true;
}

SPlayOutcome playOldest(TPaper& paper, const SPacketView& r) {
  if (!r.has(0, offsetof(SEvFreeTransformOld, resv))) return SPlayOutcome::shortRecord();
  const auto t = r.as<SEvFreeTransformOld>();
  TPointF c[4];
  for (size_t i = 0; i < 4; ++i) {
    c[i] = {t.corners[i].x, t.corners[i].y};
    if (!std::isfinite(c[i].x) || !std::isfinite(c[i].y)) return SPlayOutcome::bad("corner not finite");
  }
  // The layer forms redraw the marching ants as well: the frame that was shown goes away.
  return SPlayOutcome::result(paper.eventFreeTransform(c[0], c[1], c[2], c[3], t.wholePixels != 0, r.head.code),
                              "eventFreeTransform", kUnitRefresh | kUnitAnts);
}

SPlayOutcome playOne(TPaper& paper, const SPacketView& r) {
  const auto t = r.as<SEvFreeTransform>();
  const uint8_t method = t.method, target = t.target, mapping = t.mapping, version = t.version;
  const uint16_t count = t.count;
  if (!r.has(sizeof t, size_t(count) * sizeof(SEvPointF))) return SPlayOutcome::shortRecord();
  if (count < 4) return SPlayOutcome::bad("fewer than four control points");
  if (method > tmHomography || target > ttLayerMaskWithSelection || mapping > mmAnisotropic || version > 3)
    return SPlayOutcome::bad("no such transform");
  std::vector<TPointF> pts;
  if (!readPoints(r, sizeof t, count, pts)) return SPlayOutcome::bad("control point not finite");
  if (!paper.getLayerMngr()->chkIndex(int32_t(t.index))) return SPlayOutcome::bad("no such layer");
  return SPlayOutcome::result(
      paper.eventFreeTransformEx(eTransformMethod(method), pts.data(), count, t.simple != 0,
                                 eTransformTarget(target), eMappingMethod(mapping), t.perspective, version, false),
      "eventFreeTransformEx", kUnitRefresh | kUnitAnts);
}

}  // namespace

// ---- the record ------------------------------------------------------------------------------

STransformedUndo::STransformedUndo() = default;
STransformedUndo::~STransformedUndo() = default;

bool STransformedUndo::exchange(SUndoUnitTarget& t) {
  auto* L = dynamic_cast<CLayerMngr*>(t.layers);
  if (!L) return false;
  for (const SEntry& e : entries)
    if (!L->chkIndex(e.index) || !e.held) return false;
  CMaskMngr* M = selection ? selectionList(t) : nullptr;
  if (selection && (!M || !M->chkIndex(slot))) return false;
  for (SEntry& e : entries) e.held = L->replaceLayerData(e.index, std::move(e.held));
  L->renumberIndex();
  if (selection) {
    CMaskData* now = selection.get();
    selection = M->replaceAt(slot, std::move(selection));
    M->renumberIndex();
    M->updatePreview(now);
  }
  t.activeIndex = t.recordIndex;
  return true;
}

uint64_t STransformedUndo::memSize() const {
  uint64_t b = selection ? selection->calcMemSize() : 0;
  for (const SEntry& e : entries)
    if (e.held) b += e.held->calcMemSize();
  return b;
}

// ---- applying a transform --------------------------------------------------------------------

bool STransformCall::run(SDocFacets& d, bool undo) const {
  TPaper& p = d.paper;
  CLayerMngr& L = d.layers;
  CMaskMngr* masks = d.selections();
  TSelectTransform& T = *transformer;
  const sSize paper = p.PaperSize();
  const int32_t act = p.ActiveLayer();
  sRect TR;
  T.calcTransformRect(TR);
  TR = {std::min(TR.x0, 0), std::min(TR.y0, 0), std::max(TR.x1, paper.x), std::max(TR.y1, paper.y)};
  const TPoint O{TR.x0, TR.y0};
  // A recorded frame may reach the integer limits: its size is taken wide and held, and a
  // size past the layer limit is refused.
  auto side = [](int32_t lo, int32_t hi) { return int32_t(std::min<int64_t>(int64_t(hi) - lo, INT32_MAX)); };
  const sSize BS{side(TR.x0, TR.x1), side(TR.y0, TR.y1)};
  const int32_t selIdx = masks ? masks->getCurIndex() : -1;
  if (BS.x > 32767 || BS.y > 32767) return false;
  const uint64_t blocksFailed = memoryShortfalls();
  const bool withSel = target == ttLayerImageWithSelection || target == ttLayerMaskWithSelection;
  CMaskData* baseMask = T.baseMask();
  // The packet's head; the control points follow (after the layer list of the chosen layers' form).
  const SEvFreeTransform head{uint16_t(act),     uint8_t(method),     uint8_t(simple),
                              uint8_t(target),   uint8_t(mapping),    uint8_t(perspective),
                              uint8_t(version),  uint16_t(count),     uint16_t(layers ? layers->size() : 0),
                              0};
  auto writeOne = [&](uint8_t group, uint8_t code) {
    if (count > 0xFFFF) return false;
    const std::vector<uint8_t> pts = pointBytes(points, count);
    return d.recorder->pushPacket(&CEventRecorder::writeBasicStatus, group, code, &head, sizeof head, pts.data(),
                                  uint32_t(pts.size()));
  };
  // The transformed selection, made aside; the renderers read the transformer's copy.
  auto newSelection = [&] {
    TChannel ch(BS.x, BS.y);
    if (!ch.isEnable()) throw std::bad_alloc();
    ch.PixelFill(0);
    const sBox paperBox{O.x, O.y, BS.x, BS.y};
    T.CopyTransformSelection(ch, &paperBox, O.x, O.y, 0);
    CMaskMngr::Mask nm = masks->createNewMask(selIdx, ch, BS, {-O.x, -O.y});
    if (!nm) throw std::bad_alloc();
    // Its reduced levels follow its full size, as every new selection's do (a block they
    // find no memory for is counted and refuses the command below).
    nm->updateMipmap();
    return nm;
  };
  if ((target == ttSelection || withSel) && (!masks || !baseMask || !masks->chkIndex(selIdx))) return false;
  if (target == ttSelection) {
    CMaskMngr::Mask made = newSelection();
    if (memoryShortfalls() != blocksFailed) throw std::bad_alloc();  // a block was dropped
    CMaskMngr::Mask old = masks->replaceAt(selIdx, std::move(made));
    masks->renumberIndex();
    CMaskData* now = masks->getMask(selIdx);
    if (old) {
      old->setViewPosition(baseMask->viewPosition());
      now->setCaption(old->Caption());
    }
    masks->updatePreview(now);
    sRect nr = TR;
    sRect fr;
    T.calcFirstRect(fr);
    nr = {std::max(std::min(nr.x0, fr.x0), 0), std::max(std::min(nr.y0, fr.y0), 0),
          std::min(std::max(nr.x1, fr.x1), paper.x), std::min(std::max(nr.y1, fr.y1), paper.y)};
    // A replay keeps no record: the selection replaced goes.
    if (!undo) return true;
    return d.recordAndPush([&] { return writeOne(kGroupSelect, kSelFreeTransformEx); },
                           [&] { return pushSelectionTransformed(d, act, selIdx, old, rectToBox(nr)); },
                           [&] {
                             masks->replaceAt(selIdx, std::move(old));
                             masks->renumberIndex();
                           });
  }
  // Layer targets: every new record is made before any is swapped in.
  CMaskMngr::Mask newSel = withSel ? newSelection() : nullptr;
  const int32_t n = L.getLayerCount();
  auto u = std::make_unique<STransformedUndo>();
  const bool maskOnly = target == ttLayerMask || target == ttLayerMaskWithSelection;
  for (int32_t i = 0; i < n; ++i) {
    const bool moves = layers     ? std::find(layers->begin(), layers->end(), i) != layers->end()
                       : maskOnly ? i == act
                                  : (i == act || L.canMoveTogether(act, i));
    CLayerData& src = *L.getLayer(i);
    // A layer set's linked mask moves with its members; older documents left it alone.
    const bool setMask = !before6208 && !layers && !maskOnly && src.layerType() == ltSetEnd && src.HasLayerMask() &&
                         src.readLinkMask();
    if (!moves || (src.layerType() != ltRaster && !setMask)) continue;
    // Within a selection the unselected part stays: the box also covers the layer's own
    // rectangle (or its mask's).
    TPoint o = O;
    sSize bs = BS;
    auto widen = [&](TPoint viewPos, sSize size) {
      const sRect own{-viewPos.x, -viewPos.y, size.x - viewPos.x, size.y - viewPos.y};
      const sRect w{std::min(own.x0, TR.x0), std::min(own.y0, TR.y0), std::max(own.x1, TR.x1),
                    std::max(own.y1, TR.y1)};
      if (int64_t(w.x1) - w.x0 > 32767 || int64_t(w.y1) - w.y0 > 32767) throw std::bad_alloc();
      o = {w.x0, w.y0};
      bs = {w.x1 - w.x0, w.y1 - w.y0};
    };
    std::unique_ptr<CLayerData> nl;
    if (maskOnly || setMask) {
      nl = std::make_unique<CLayerData>(src.index, false);
      if (!nl->createLayer(src)) throw std::bad_alloc();
      if (withSel && maskOnly) {
        const CBlockVCH* m = src.GetFullLayerMask();
        widen(src.readMaskViewPos(), {m->Width(), m->Height()});
      }
    } else {
      if (withSel) widen(src.ViewPos, src.imageSize());
      nl = newTransformLayer(src, bs, paper, L.FMaxPreviewSize, o);
      TMTC scratch(bs.x, bs.y);
      if (!scratch.isEnable()) throw std::bad_alloc();
      scratch.fillAll(0x00FFFFFFu);
      const sBox b{0, 0, bs.x, bs.y};
      if (withSel)
        T.CopyTransformImageWithSelection(scratch, src, &b, o.x, o.y, 0);
      else
        T.CopyTransformImage(scratch, src, &b, o.x, o.y, 0);
      nl->imageTC->bltFrom(scratch, 0, 0, 255);
      nl->imageTC->shrinkMemory(true);
      nl->updateMipmapCaches(true);
      nl->updatePreview();
    }
    if (src.HasLayerMask()) {
      if (maskOnly || setMask || src.readLinkMask()) {
        if (maskOnly && withSel) {
          // The mask's own box: the image stays as it was.
        } else if (withSel) {
          const CBlockVCH* m = src.GetFullLayerMask();
          widen(src.readMaskViewPos(), {m->Width(), m->Height()});
        }
        TChannel ch(bs.x, bs.y);
        if (!ch.isEnable()) throw std::bad_alloc();
        ch.PixelFill(src.readDefaultMaskValue());
        const sBox b{0, 0, bs.x, bs.y};
        if (withSel)
          T.CopyTransformMaskWithSelection(ch, src, &b, o.x, o.y, 0);
        else
          T.CopyTransformMask(ch, src, &b, o.x, o.y, 0);
        installMask(*nl, src, ch, o);
      } else if (!nl->CreateLayerMask(&src.readLayerMaskData(), 0, 0)) {
        throw std::bad_alloc();
      }
    }
    u->entries.push_back({i, std::move(nl)});
  }
  // A block that found no memory was dropped from what was made (and warned about):
  // the document keeps what it had instead of an incomplete transform.
  if (memoryShortfalls() != blocksFailed) throw std::bad_alloc();
  // What takes the replaced layers while the record is pushed, made before anything changes.
  STransformedUndo spare;
  spare.entries.resize(u->entries.size());
  for (size_t k = 0; k < u->entries.size(); ++k) spare.entries[k].index = u->entries[k].index;
  if (newSel) {
    u->slot = spare.slot = selIdx;
    u->selection = std::move(newSel);
  }
  SUndoUnitTarget t{nullptr, &L, &p, act};
  // Once the document holds the transform the record holds what it replaced. Putting
  // them back is the same exchange, and it goes through spare once the record is given
  // to the history (which drops a record it refuses).
  auto takeBack = [&](STransformedUndo& rec) { rec.exchange(t); };
  auto toSpare = [&] {
    for (size_t k = 0; k < u->entries.size(); ++k) spare.entries[k].held = std::move(u->entries[k].held);
    spare.selection = std::move(u->selection);
  };
  bool swapped = false, recorded = false;
  try {
    if (!u->exchange(t)) return false;
    swapped = true;
    if (CMaskData* old = u->selection.get()) {
      old->setViewPosition(baseMask->viewPosition());
      masks->getMask(selIdx)->setCaption(old->Caption());
    }
    if (!undo) return true;
    const CLayerData& na = *L.getLayer(act);
    const sSize is = na.imageSize();
    const sBox box{0, 0, is.x, is.y};
    if (d.recorder) {
      bool ok = false;
      if (layers) {
        if (layers->size() <= 0xFFFF && count <= 0xFFFF) {
          std::vector<uint8_t> v;
          for (int32_t i : *layers) {
            v.push_back(uint8_t(i));
            v.push_back(uint8_t(uint32_t(i) >> 8));
          }
          const std::vector<uint8_t> pts = pointBytes(points, count);
          v.insert(v.end(), pts.begin(), pts.end());  // the layer indexes, then the control points
          // This form names the active layer as the recording's target does.
          SEvFreeTransform h = head;
          h.index = uint16_t(std::max(act, 0));
          ok = d.recorder->pushPacket(nullptr, kGroupLayer, kLayersFreeTransform, &h, sizeof h, v.data(),
                                      uint32_t(v.size()));
        }
      } else {
        ok = target == ttLayerImage ? writeOne(kGroupLayer, kLayerFreeTransformEx)
                                    : writeOne(kGroupSelect, kSelFreeTransformEx);
      }
      if (!ok) {
        takeBack(*u);
        return false;
      }
      recorded = true;
    }
    // With undo switched off the transform stands without its record.
    if (!d.undo || !d.undo->isUndoEnable()) return true;
    STransformedUndo* kept = u.get();
    toSpare();
    if (!d.undo->pushUnit(L.getLayer(act), udcnComplexTransformLayer, std::move(u), d.editMode, box)) {
      takeBack(spare);
      if (recorded) d.takeBackEvent();
      return false;
    }
    for (size_t k = 0; k < spare.entries.size(); ++k) kept->entries[k].held = std::move(spare.entries[k].held);
    kept->selection = std::move(spare.selection);
  } catch (...) {
    // Memory running out while the event is written: the transform goes back.
    if (recorded) d.takeBackEvent();
    if (swapped) takeBack(u ? *u : spare);
    throw;
  }
  return true;
}

// ---- replay ----------------------------------------------------------------------------------

SPlayOutcome CFreeTransformUnit::play(TPaper& paper, const SPacketView& r) {
  return playOne(paper, r);
}

SPlayOutcome CSelFreeTransformUnit::play(TPaper& paper, const SPacketView& r) {
  return playOne(paper, r);
}

SPlayOutcome CLayersFreeTransformUnit::play(TPaper& paper, const SPacketView& r) {
  const auto t = r.as<SEvFreeTransform>();
  const uint8_t method = t.method, target = t.target, mapping = t.mapping, version = t.version;
  const uint16_t count = t.count, listCount = t.layerCount;
  if (!r.has(sizeof t, size_t(listCount) * 2 + size_t(count) * sizeof(SEvPointF))) return SPlayOutcome::shortRecord();
  if (count < 4) return SPlayOutcome::bad("fewer than four control points");
  if (method > tmHomography || mapping > mmAnisotropic || version > 3 ||
      (target != ttLayerImage && target != ttLayerImageWithSelection))
    return SPlayOutcome::bad("no such transform");
  std::vector<int32_t> list(listCount);
  for (size_t i = 0; i < listCount; ++i) {
    list[i] = r.u16(sizeof t + 2 * i);
    if (!paper.getLayerMngr()->chkIndex(list[i])) return SPlayOutcome::bad("no such layer");
  }
  std::vector<TPointF> pts;
  if (!readPoints(r, sizeof t + 2 * size_t(listCount), count, pts))
    return SPlayOutcome::bad("control point not finite");
  return SPlayOutcome::result(
      paper.eventSelectedLayersTransform(list, eTransformMethod(method), pts.data(), count, t.simple != 0,
                                         eTransformTarget(target), eMappingMethod(mapping), t.perspective, version,
                                         false),
      "eventSelectedLayersTransform", kUnitRefresh | kUnitAnts);
}

SPlayOutcome CFreeTransformOldUnit::play(TPaper& paper, const SPacketView& r) {
  return playOldest(paper, r);
}

SPlayOutcome CSelFreeTransformOldUnit::play(TPaper& paper, const SPacketView& r) {
  return playOldest(paper, r);
}

}  // namespace zv
