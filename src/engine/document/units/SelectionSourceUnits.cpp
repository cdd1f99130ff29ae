#include "document/units/SelectionSourceUnits.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "document/Paper.h"
#include "document/PaperGeometry.h"
#include "document/units/SelectionListUnits.h"
#include "document/units/unitPackets.h"
#include "events/evntRecorder.h"
#include "pixels/ShortfallWatch.h"
#include "pixels/mask2Mngr.h"
#include "pixels/vtcReduce.h"
#include "platform/Texts.h"

namespace zv {

namespace {

// The title word of selections that the older conversions made.
const char* const kLightnessTitleWord = "Lightness";

CLayerMngr* splitLayerList(SUndoUnitTarget& t) {
  return dynamic_cast<CLayerMngr*>(t.layers);
}

bool writeSelectionData(SDocFacets& d, uint8_t code, int32_t layer, int32_t slot, uint32_t d0, uint32_t d1) {
  const SEvSelectData r{uint16_t(layer), uint16_t(slot), d0, d1};
  return writeSelectPacket(d, code, &r, sizeof r);
}

// The slot a new selection goes after (-1: the current one, resolved so the recording
// holds the slot it used) and where it goes.
std::pair<int32_t, int32_t> newSlotAfter(CMaskMngr& M, int32_t slot) {
  const int32_t after = slot < 0 ? M.getCurIndex() : slot;
  return {after, std::clamp(after + 1, 0, M.getMaskCount())};
}

}  // namespace

// ---- the split's record -----------------------------------------------------------------------------

SLayerSplitUndo::SLayerSplitUndo() = default;
SLayerSplitUndo::~SLayerSplitUndo() {
  freeByteImage(alpha);
}

bool SLayerSplitUndo::exchange(SUndoUnitTarget& t) {
  CLayerMngr* L = splitLayerList(t);
  if (!L || L->findLayer(sourceId) < 0) return false;
  CLayerData* src = L->getLayer(L->findLayer(sourceId));
  CBlockVMTC* img = src->GetImage(0);
  const bool swapAlpha =
      alpha.data && img && src->imageSize().x == alpha.width && src->imageSize().y == alpha.height;
  // The source's blocks get their memory before the list changes: the alpha trade below
  // then cannot stop part-way.
  if (swapAlpha) {
    const int32_t unit = img->BlockUnitSize();
    for (int32_t y = 0; unit > 0 && y < alpha.height; y += unit)
      for (int32_t x = 0; x < alpha.width; x += unit)
        if (!img->seekPixelNC(x, y)) {
          img->shrinkMemory(false);
          return false;
        }
  }
  // The source's levels, rebuilt for the alpha it has; false when memory ran short (some
  // blocks stale).
  auto rebuild = [&] {
    const CShortfallWatch watch;
    bool whole = false;
    try {
      whole = src->updateMipmapCaches(true) && !watch.seen();
    } catch (const std::bad_alloc&) {
    }
    src->updatePreview();
    return whole;
  };
  // The alpha is traded first, its levels with it: short of memory there, or when the list
  // cannot change, it is traded back (twice restores both) and the layer is as it was. The
  // blocks keep their memory until the exchange stands: one given back as uniform after the
  // first trade might find none for the trade back.
  auto tradeBack = [&] {
    if (!swapAlpha) return;
    swapAlphaWithByteImage(alpha, *img, false);
    rebuild();
    img->shrinkMemory(false);
  };
  if (swapAlpha) {
    swapAlphaWithByteImage(alpha, *img, false);
    if (!rebuild()) {
      tradeBack();
      throw std::bad_alloc();
    }
  }
  if (!held) {
    const int32_t a = L->findLayer(addedId);
    if (a < 0) {
      tradeBack();
      return false;
    }
    held = L->removeAt(a);
    L->chkCurIndex();
    L->renumberIndex();
    t.activeIndex = L->findLayer(sourceId);
  } else {
    CLayerData* added = held.get();
    int32_t at = -1;
    try {
      at = L->insertAt(addedAt, added);
    } catch (...) {
      tradeBack();
      throw;
    }
    if (at < 0) {
      tradeBack();
      return false;
    }
    (void)held.release();
    L->chkCurIndex();
    L->renumberIndex();
    t.activeIndex = at;
  }
  if (swapAlpha) img->shrinkMemory(false);
  if (!swapAlpha && alpha.data && img) {
    src->updateMipmapCaches(true);
    src->updatePreview();
  }
  return true;
}

uint64_t SLayerSplitUndo::memSize() const {
  return (held ? held->calcMemSize() : 0) + (alpha.data ? uint64_t(alpha.width) * uint64_t(alpha.height) : 0);
}

// ---- new selections from layers ---------------------------------------------------------------------

bool CSelectFromLayerUnit::run(SDocFacets& d, bool undo) const {
  CMaskMngr* M = d.selections();
  if (!d.layers.chkIndex(layer) || !M || (convert != mlcValue && convert != mlcMask)) return false;
  CLayerData* ld = d.layers.getLayer(layer);
  if (!ld->imageTC) return false;
  auto md = std::make_unique<CMaskData>(M->getMaskCount());
  bool made;
  // A block the new mask found no memory for would leave a hole the replay has not.
  const CShortfallWatch watch;
  if (before5507)
    made = convert == mlcValue ? md->createMaskFromValueBefore5507(*ld->imageTC, true)
                               : md->createMaskFromLayerTransparencyBefore5507(*ld->imageTC);
  else
    made = convert == mlcValue ? md->createMaskFromValue(*ld->imageTC, true)
                               : md->createMaskFromLayerTransparency(*ld->imageTC);
  watch.throwIfSeen();
  if (!made) return false;
  md->updateMipmap();
  md->setViewPosition(ld->ViewPos);
  md->setCaption(std::string(shownText(before5507 ? kLightnessTitleWord : kSelectionWord)) + "(" + ld->title +
                 ")");
  const std::pair<int32_t, int32_t> slots = newSlotAfter(*M, slot);
  const int32_t after = slots.first, at = slots.second;
  return insertNewSelection(d, layer, at, undo, udcnMaskInsert2, std::move(md), [&] {
    return writeSelectionData(d, commandCodeOf<CSelectFromLayerUnit>(before5507), layer, after,
                              uint32_t(convert), 0);
  });
}

SPlayOutcome CSelectFromLayerUnit::play(TPaper& paper, const SPacketView& r, bool before5507) {
  const auto v = r.as<SEvSelectData>();
  if (v.d1 > matAnd) return SPlayOutcome::bad("no such add type");
  // Succeeds once read.
  if (before5507)
    paper.eventSelectFromLayerBefore5507(paper.FlowImage(), v.index, v.select, uint8_t(v.d0),
                                         eMaskAddType(v.d1), false);
  else
    paper.eventSelectFromLayer(paper.FlowImage(), v.index, v.select, uint8_t(v.d0), eMaskAddType(v.d1), false);
  return SPlayOutcome::ok(kSelectionUpdates);
}

// The opacity of the set's members, united (d + v - d v / 255) over the set's rectangle.
bool CSelectFromSetUnit::run(SDocFacets& d, bool undo) const {
  TPaper& P = d.paper;
  CMaskMngr* M = d.selections();
  if (!d.layers.chkIndex(end) || !M || d.layers.getLayer(end)->layerType() != ltSetEnd) return false;
  const int32_t begin = d.layers.setBeginOf(end);
  sRect R;
  if (begin < 0 || !P.calcLayerRect(end, R, false) || R.x1 <= R.x0 || R.y1 <= R.y0) return false;
  const sBox Rb = rectToBox(R);
  TChannel ch(Rb.w, Rb.h);
  if (!ch.isEnable()) throw std::bad_alloc();
  ch.PixelFill(0);
  for (int32_t i = begin + 1; i < end; ++i) {
    CLayerData& l = *d.layers.getLayer(i);
    // Layers clipped to a member show only inside it: they add nothing.
    if (l.isClipped()) continue;
    if ((l.layerType() != ltRaster && l.layerType() != ltText) || !l.imageTC) continue;
    sRect c;
    if (!l.imageTC->findRect(&c)) continue;
    sBox src = rectToBox(c);
    sPos at{c.x0 - l.ViewPos.x - R.x0, c.y0 - l.ViewPos.y - R.y0};
    if (older)
      l.imageTC->bltToChannelBefore5504(ch, at, src, ctAlpha);
    else
      l.imageTC->bltToChannel(ch, at, src, ctAlpha);
  }
  sRect B = R;
  if (!clipRectToSize(B, P.PaperSize())) return false;
  const sBox Bb = rectToBox(B);
  auto md = std::make_unique<CMaskData>(M->getMaskCount(), Bb.w, Bb.h);
  if (!md->hasMask()) throw std::bad_alloc();
  md->setCaption(d.layers.getLayer(end)->title);
  md->setViewPosition({-Bb.x, -Bb.y});
  sPos to{0, 0};
  sBox from{Bb.x - R.x0, Bb.y - R.y0, Bb.w, Bb.h};
  {
    // A block or level the copy found no memory for would leave a hole the replay has not.
    const CShortfallWatch watch;
    md->Image()->copy(ch, to, from);
    md->Image()->shrinkMemory();
    md->updateMipmap();
    watch.throwIfSeen();
  }
  const std::pair<int32_t, int32_t> slots = newSlotAfter(*M, slot);
  const int32_t after = slots.first, at = slots.second;
  return insertNewSelection(d, std::max(P.ActiveLayer(), 0), at, undo, udcnMaskInsert2, std::move(md),
                            [&] { return writeSelectionData(d, kCode, end, after, older ? 0 : 1, 0); });
}

SPlayOutcome CSelectFromSetUnit::play(TPaper& paper, const SPacketView& r) {
  const auto v = r.as<SEvSelectData>();
  if (v.d0 > 1) return SPlayOutcome::ok(0);  // neither form: nothing, as recorded
  // Succeeds once read.
  if (v.d0)
    paper.eventSelectFromLayerset(paper.FlowImage(), v.index, v.select, false);
  else
    paper.eventSelectFromLayersetBefore5504(paper.FlowImage(), v.index, v.select, false);
  return SPlayOutcome::ok(kSelectionUpdates);
}

bool CSelectFromLayerMaskUnit::run(SDocFacets& d, bool undo) const {
  CMaskMngr* M = d.selections();
  if (!d.layers.chkIndex(layer) || !M) return false;
  CLayerData* ld = d.layers.getLayer(layer);
  CBlockVCH* lm = ld->HasLayerMask() ? ld->GetFullLayerMask() : nullptr;
  if (!lm) return false;
  auto md = std::make_unique<CMaskData>(M->getMaskCount(), lm->Width(), lm->Height());
  if (!md->hasMask()) return false;
  if (!md->Image()->copyArea(*lm, 0, 0, false)) return false;
  md->Image()->shrinkMemory();
  md->updateMipmap();
  md->setViewPosition(ld->readMaskViewPos());
  md->setCaption(std::string(shownText(kSelectionWord)) + "(" + ld->title + ")");
  const std::pair<int32_t, int32_t> slots = newSlotAfter(*M, slot);
  const int32_t after = slots.first, at = slots.second;
  return insertNewSelection(d, layer, at, undo, udcnMaskInsert2, std::move(md),
                            [&] { return writeSelectionData(d, kCode, layer, after, 0, 0); });
}

SPlayOutcome CSelectFromLayerMaskUnit::play(TPaper& paper, const SPacketView& r) {
  const auto v = r.as<SEvSelectData>();
  if (uint8_t(v.d1) > matAnd) return SPlayOutcome::bad("no such add type");
  // Succeeds once read.
  paper.eventSelectFromLayerMask(v.index, v.select, eMaskAddType(uint8_t(v.d1)), false);
  return SPlayOutcome::ok(kSelectionUpdates);
}

// ---- pasted -----------------------------------------------------------------------------------------

bool CSelectPasteUnit::run(SDocFacets& d, bool undo) const {
  CMaskMngr* M = d.selections();
  if (!channel || !channel->isEnable() || !M || slot < 0 || slot > M->getMaskCount()) return false;
  // The selection keeps only the channel's non-zero part, moved so it selects the same
  // paper: the recording stores just that part, and a replay builds the same selection.
  sRect used{};
  if (!channel->findRect(used) || used.x1 <= used.x0 || used.y1 <= used.y0) return false;
  // The sizes are the channel's own: a part or a selection not made found no memory.
  TChannel part(used.x1 - used.x0, used.y1 - used.y0);
  if (!part.isEnable()) throw std::bad_alloc();
  for (int32_t y = 0; y < part.height(); ++y)
    std::memcpy(part.byteAt(0, y), channel->byteAt(used.x0, used.y0 + y), size_t(part.width()));
  const TPoint vp{viewPos.x - used.x0, viewPos.y - used.y0};
  auto md = std::make_unique<CMaskData>(slot, part.width(), part.height());
  if (!md->hasMask()) throw std::bad_alloc();
  {
    // A block or level left out for want of memory would paste a selection with holes
    // that the recorded one (and so a replay) has not: refused whole instead.
    const CShortfallWatch watch;
    md->Image()->copy(part, 0, 0);
    md->Image()->shrinkMemory();
    md->updateMipmap();
    watch.throwIfSeen();
  }
  md->setViewPosition(vp);
  md->setCaption(title);
  const int32_t layer = std::max(d.paper.ActiveLayer(), 0);
  return insertNewSelection(d, layer, slot, undo, udcnMaskPaste, std::move(md), [&] {
    return record(*d.recorder, uint16_t(slot), part, 0, SEvPoint{vp.x, vp.y}, TPaper::utf16Of(title));
  });
}

bool CSelectPasteUnit::record(CEventRecorder& rec, uint16_t slot, const TChannel& part, uint8_t addType,
                              SEvPoint viewPos, const std::u16string& title) {
  SPackedChannel pc;
  if (!rec.isRecording() || !packChannel(part, pc)) return false;
  const std::vector<uint8_t> t = packetText(title);
  if (t.size() > 0xFFFF) return false;
  // The block after the title is the packed channel and filler up to (packed + title)
  // rounded to even.
  const uint32_t v = (pc.packed + uint32_t(t.size()) + 1) & ~1u;
  const SEvChannelPaste r{slot,
                          SEvBox{pc.x, pc.y, pc.w, pc.h},
                          kChannelKindPaste,
                          addType,
                          viewPos,
                          uint16_t(t.size()),
                          pc.raw,
                          pc.packed,
                          v,
                          {}};
  std::vector<uint8_t> var(t);
  var.insert(var.end(), pc.data.begin(), pc.data.begin() + pc.packed);
  var.resize(t.size() + v, 0);
  return rec.pushPacket(&CEventRecorder::writeAllStatus, kGroup, kCode, &r, sizeof r, var.data(),
                        uint32_t(var.size()));
}

SPlayOutcome CSelectPasteUnit::play(TPaper& paper, const SPacketView& r) {
  const auto h = r.as<SEvChannelPaste>();
  if (h.titleLen % 2) return SPlayOutcome::bad("odd UTF-16 title");
  IUnitPlayer* pl = unitPlayer(paper);
  if (!pl) return SPlayOutcome::unavailable("eventPasteMask");
  std::vector<uint8_t> pixels;
  const int32_t w = h.rect.w, hgt = h.rect.h;
  if (!pl->channelAt(sizeof h + size_t(h.titleLen), w, hgt, h.rawLen, h.packedLen, h.paddedLen, pixels))
    return SPlayOutcome::reported();
  // The channel holds the pasted selection's non-zero part; where that part lay moves
  // the view position so the selection covers the same paper.
  TChannel mask(w, hgt);
  if (!mask.isEnable()) return SPlayOutcome::bad("out of memory");
  for (int32_t y = 0; y < hgt; ++y)
    std::memcpy(mask.byteAt(0, y), pixels.data() + size_t(y) * size_t(w), size_t(w));
  const int64_t vx = int64_t(h.viewPos.x) - h.rect.x, vy = int64_t(h.viewPos.y) - h.rect.y;
  if (vx < INT32_MIN || vx > INT32_MAX || vy < INT32_MIN || vy > INT32_MAX) return SPlayOutcome::bad("view position");
  pl->preparePenPixelPut();
  return SPlayOutcome::result(paper.eventPasteMask(h.select, &mask, TPoint{int32_t(vx), int32_t(vy)},
                                                   r.text(sizeof h, h.titleLen, true), false),
                              "eventPasteMask", kSelectionUpdates);
}

// ---- into a layer's alpha ---------------------------------------------------------------------------

bool CSelectToLayerAlphaUnit::run(SDocFacets& d, bool undo) const {
  TPaper& P = d.paper;
  CMaskMngr* M = d.selections();
  if (!d.layers.chkIndex(layer) || !M) return false;
  const int32_t at = slot < 0 ? M->getCurIndex() : slot;
  CMaskData* md = M->getMask(at);
  CLayerData* ld = d.layers.getLayer(layer);
  if (!md || !ld->imageTC) return false;
  const sSize paper = P.PaperSize();
  sRect r{0, 0, paper.x, paper.y};
  if (md->hasMask() && !md->getMaskEnbRect(r)) r = {0, 0, paper.x, paper.y};
  sRect lr;
  ld->getLayerRect(lr);
  unionRect(r, lr);
  d.updateRect = r;
  // The alpha as it is, aside: the copy clears the alpha before it needs memory, and one
  // that runs short halfway puts it back.
  SByteImage saved;
  initByteImage(saved);
  struct SFree {
    SByteImage& b;
    ~SFree() { freeByteImage(b); }
  } freeSaved{saved};
  const sSize sz = ld->imageSize();
  sBox whole{0, 0, sz.x, sz.y};
  if (md->hasMask() && !alphaToByteImage(saved, *ld->imageTC, &whole)) throw std::bad_alloc();
  bool recorded = false, pushed = false;
  // The record keeps the layer's alpha as it is before the change.
  if (undo && !d.recordAndPush(
                  [&] {
                    const SEvIndexPair p{uint16_t(layer), uint16_t(at)};
                    return recorded = writeSelectPacket(d, kCode, &p, sizeof p);
                  },
                  [&] { return pushed = P.UndoStock(layer, udcnAlphaFill); }))
    return false;
  try {
    if (md->hasMask()) {
      // The layer's image origin lies at paper -ViewPos.
      const sRect origin{-ld->ViewPos.x, -ld->ViewPos.y, 0, 0};
      md->copyTo(*ld->imageTC, origin);
    }
    ld->updateMipmapCaches(true);
    ld->updatePreview();
  } catch (...) {
    // The layer as it was, then its record and event taken back, the steps to redo that
    // the record ended given back with them.
    if (md->hasMask()) byteImageToAlpha(saved, *ld->imageTC, sPos{0, 0});
    try {
      ld->updateMipmapCaches(true);
      ld->updatePreview();
    } catch (const std::bad_alloc&) {
    }
    if (pushed && d.undo) {
      std::unique_ptr<CUndoData> rec;
      d.undo->takeUndoData(rec);
      d.undo->restoreCutRedo();
    }
    if (recorded) d.takeBackEvent();
    throw;
  }
  // The change stands with its event and record: a working copy that cannot be loaded
  // now is marked stale, and the next command on the layer loads it.
  try {
    if (!P.SetFlow(d.flow(), layer, true) && d.flow()) d.flow()->setImageType(fitEmpty);
  } catch (const std::bad_alloc&) {
    if (d.flow()) d.flow()->setImageType(fitEmpty);
  }
  return true;
}

SPlayOutcome CSelectToLayerAlphaUnit::play(TPaper& paper, const SPacketView& r) {
  const auto v = r.as<SEvIndexPair>();
  // Succeeds once read.
  paper.eventSelectCopyLayerAlphaChannel(paper.FlowImage(), v.index, v.value, false);
  return SPlayOutcome::ok(kSelectionUpdates | kUnitRefresh | kUnitLayerWin);
}

// ---- a layer split by the selection -----------------------------------------------------------------

bool CSelectSplitLayerUnit::run(SDocFacets& d, bool undo) const {
  TPaper& P = d.paper;
  CMaskMngr* M = d.selections();
  if (!d.layers.chkIndex(layer) || !M || (ver != 0 && ver != 1)) return false;
  const int32_t at = slot < 0 ? M->getCurIndex() : slot;
  CMaskData* md = M->getMask(at);
  CLayerData* ld = d.layers.getLayer(layer);
  if (!CMaskData::hasMask(md) || !P.isMaskEnable() || !ld->Visible() || ld->layerType() != ltRaster ||
      !ld->imageTC)
    return false;
  sRect r{0, 0, 0, 0};
  if (md->getMaskEnbRect(r)) {
    sRect lr;
    ld->getLayerRect(lr);
    if (!intersectRect(r, lr)) r = {0, 0, 0, 0};
  }
  d.updateRect = r;
  CWaitCursor wc(P.getOwnerDW());
  SByteImage saved;
  initByteImage(saved);
  struct SFree {
    SByteImage& b;
    ~SFree() { freeByteImage(b); }
  } freeSaved{saved};
  const sSize sz = ld->imageSize();
  sBox whole{0, 0, sz.x, sz.y};
  if (!alphaToByteImage(saved, *ld->imageTC, &whole)) throw std::bad_alloc();
  std::unique_ptr<CLayerData> part = makeLayerCopyInSelection(*ld, *md);
  if (!part) throw std::bad_alloc();
  auto restoreSource = [&] {
    if (copy) return;
    byteImageToAlpha(saved, *ld->imageTC, sPos{0, 0});
    ld->updateMipmapCaches(true);
    ld->updatePreview();
  };
  CLayerData* added = part.get();
  // Short of memory before the part is in the list: the source as it was, the part freed.
  try {
    if (!copy) {
      // Reduced levels the cut could not rebuild would show the source uncut.
      const CShortfallWatch watch;
      cutLayerWithMask(*ld, *md, ver);
      ld->updateMipmapCaches(true);
      ld->updatePreview();
      watch.throwIfSeen();
    }
    if (d.layers.insertAt(layer + 1, added) < 0) {
      restoreSource();
      return false;
    }
  } catch (...) {
    try {
      restoreSource();
    } catch (const std::bad_alloc&) {
    }
    throw;
  }
  part.release();
  d.layers.renumberIndex();
  const bool ok =
      !undo ||
      d.recordAndPush(
          [&] {
            if (ver == 0 && !copy) {
              const SEvIndexPair p{uint16_t(layer), uint16_t(at)};
              return writeSelectPacket(d, commandCodeOf<CSelectSplitLayerUnit>(false), &p, sizeof p);
            }
            return writeSelectionData(d, commandCodeOf<CSelectSplitLayer2Unit>(true), layer, at,
                                      (uint32_t(ver) & 0xFFFFu) | (copy ? 1u << 16 : 0u), 0);
          },
          [&] {
            auto u = std::make_unique<SLayerSplitUndo>();
            SLayerSplitUndo* kept = u.get();
            u->sourceId = ld->uniqueID;
            u->addedId = added->uniqueID;
            u->addedAt = added->index;
            const sSize s = ld->imageSize();
            if (!d.undo->pushUnit(ld, udcnComplexSplitWithMask, std::move(u), d.editMode, sBox{0, 0, s.x, s.y}))
              return false;
            // Kept: the record takes the alpha plane.
            kept->alpha = saved;
            initByteImage(saved);
            return true;
          },
          [&] {
            delete d.layers.removeAt(d.layers.findLayer(added->uniqueID)).release();
            d.layers.renumberIndex();
            d.layers.chkCurIndex();
            restoreSource();
          });
  if (!ok) return false;
  P.EventLayerActive(d.flow(), d.layers.findLayer(added->uniqueID), emLayerImage);
  return true;
}

SPlayOutcome CSelectSplitLayerUnit::play(TPaper& paper, const SPacketView& r, bool second) {
  const auto v = r.as<SEvIndexPair>();
  int32_t ver = 0;
  bool copy = false;
  if (second) {
    const uint32_t d0 = r.as<SEvSelectData>().d0;
    ver = uint16_t(d0);
    copy = uint16_t(d0 >> 16) != 0;
  }
  // Succeeds once read.
  paper.eventSelectSplitLayer(paper.FlowImage(), v.index, v.value, ver, copy, false);
  return SPlayOutcome::ok(kSelectionUpdates | kUnitRefresh | kUnitLayerWin);
}

}  // namespace zv
