// Clipping groups and layer sets inside the flat list: finding them, creating, moving
// and removing sets, flattening groups and sets into one layer, and composing the whole
// list onto a flat image.
#include <algorithm>
#include "pixels/ColorMath.h"
#include <functional>
#include <new>

#include "document/layers/LayerLoops.h"
#include "document/layers/layer2.h"
#include "platform/Notice.h"
#include "platform/Texts.h"

namespace zv {

namespace {

// The members of a pass-through set blend with what lies below the set, so such an entry can
// neither be a clipping base nor a clipped member.
inline bool isPT(const CLayerData* l) { return l->GetMode() == LM_PASSTHROUGH; }
sBox imageBox(const CLayerData& l) {
  const sSize s = l.imageSize();
  return {0, 0, s.x, s.y};
}

}  // namespace

// The end entry of the set that begins at b, -1 when it has none.
static int32_t setEndOfIn(const CLayerMngr& m, int32_t b) {
  int32_t depth = 0;
  for (int32_t k = b + 1; k < m.getLayerCount(); ++k) {
    const eLayerType t = m.getLayer(k)->layerType();
    if (t == ltSetBegin) ++depth;
    // depth counts nested sets still open. For begins at 0 and 1 and ends at 2 and 3, the end at 2
    // lowers depth from 1 to 0 and the end at 3 finds it at 0, so 3 closes the set at 0.
    if (t == ltSetEnd && depth-- == 0) return k;
  }
  return -1;
}

// ---- clipping groups -------------------------------------------------------------------------
int32_t CLayerMngr::countClipMember(int32_t idx) const {
  // Counts list entries, not layers: a clipped set adds its begin, its end and all between. A base
  // at 0, a clipped raster at 1, a clipped set from 2 to 4 and an unclipped layer at 5 give 1 + 3
  // = 4. An entry that is clipped itself has no members.
  if (!chkIndex(idx) || idx == getMaxIndex()) return 0;
  CLayerData* base = getLayer(idx);
  if (base->isClipped() || isPT(base)) return 0;
  int32_t j = idx + 1;
  if (base->layerType() == ltSetBegin) {
    int32_t e = -1, depth = 0;
    for (int32_t i = idx + 1; i < getLayerCount() && e < 0; ++i) {
      const eLayerType t = getLayer(i)->layerType();
      if (t == ltSetBegin) ++depth;
      if (t == ltSetEnd && depth-- == 0) e = i;
    }
    if (e < 0) return 0;
    // The members of a set used as base follow its end entry, so asking by its begin or its end
    // gives the same run.
    j = e + 1;
  }
  int32_t n = 0;
  while (j < getLayerCount()) {
    CLayerData* m = getLayer(j);
    // Nested sets are stepped over whole, so an end entry met here closes the set that holds the
    // base, and the group cannot reach beyond it.
    if (!m->isClipped() || m->layerType() == ltSetEnd || isPT(m)) break;
    if (m->layerType() == ltSetBegin) {
      int32_t e = -1, depth = 0;
      for (int32_t i = j + 1; i < getLayerCount() && e < 0; ++i) {
        const eLayerType t = getLayer(i)->layerType();
        if (t == ltSetBegin) ++depth;
        if (t == ltSetEnd && depth-- == 0) e = i;
      }
      if (e < 0) break;
      n += e - j + 1;
      j = e + 1;
    } else {
      ++n;
      ++j;
    }
  }
  return n;
}

// Walks down from a member to its base and returns a bad index unchanged. The result need not be a
// usable base: the walk also stops at a set's begin and at a pass-through end, and isClippingGroup
// sorts those out.
int32_t CLayerMngr::getClipParent(int32_t idx) const {
  if (!chkIndex(idx)) return idx;
  int32_t i = idx;
  while (i > 0 && getLayer(i)->isClipped()) {
    CLayerData* l = getLayer(i);
    if (l->layerType() == ltSetBegin) break;
    if (l->layerType() == ltSetEnd) {
      if (isPT(l)) break;
      const int32_t b = setBeginOf(i);
      if (b < 0) break;
      // A clipped set is stepped over to the entry below its begin. With a base at 0, a clipped
      // set from 1 to 3 and a clipped layer at 4, the walk goes 4, 3, 0.
      i = b - 1;
      if (i < 0) return 0;
      continue;
    }
    --i;
  }
  return i;
}

bool CLayerMngr::isClippingOfUpperLayer(int32_t idx) const {
  // chkIndex looks at the entry above, which also rules out the last layer. An idx of -1 would
  // pass it with entry 0, hence the second test.
  if (!chkIndex(idx + 1) || idx < 0) return false;
  CLayerData* u = getLayer(idx + 1);
  return u->isClipped() && u->layerType() != ltSetEnd && !isPT(u);
}

bool CLayerMngr::isClippingGroup(int32_t idx) const {
  if (!chkIndex(idx)) return false;
  const int32_t b = getClipParent(idx);
  if (!chkIndex(b)) return false;
  CLayerData* base = getLayer(b);
  return !base->isClipped() && base->layerType() != ltSetBegin && !isPT(base) && isClippingOfUpperLayer(b);
}

bool CLayerMngr::releaseClipGroup(int32_t idx) {
  if (!chkIndex(idx)) return false;
  const int32_t b = getClipParent(idx);
  // idx may be the base or any member. The base keeps its own flag, and a group without members
  // counts as released.
  const int32_t n = countClipMember(b);
  if (b + n > getMaxIndex()) return false;
  // A member set is released as a whole: the clipping inside it is its own.
  for (int32_t j = b + 1; j <= b + n; ++j) {
    getLayer(j)->ChangeUnderLyrClip(false);
    if (getLayer(j)->layerType() == ltSetBegin) {
      const int32_t e = setEndOf(j);
      if (e < 0) return false;
      j = e;
    }
  }
  return true;
}

// Flattens the base and its members into a new layer owned by the caller; the list is not changed.
// It calls getMergedLayerSet for sets in the group, which calls back here for groups in a set, so
// nesting of both kinds is resolved by recursion.
std::unique_ptr<CLayerData> CLayerMngr::getBindClippingGroupLayer(int32_t AIndex, int32_t AVersion) {
  if (!chkIndex(AIndex) || !isClippingGroup(AIndex)) return nullptr;
  try {
    const int32_t b = getClipParent(AIndex);
    const int32_t n = countClipMember(b);
    CLayerData& B = *getLayer(b);
    std::unique_ptr<CLayerData> S;
    if (B.layerType() == ltSetBegin) return nullptr;
    if (B.layerType() == ltSetEnd) {
      if (isPT(&B)) return nullptr;
      S = getMergedLayerSet(b, AVersion);
    } else {
      // A text base's shift is its view position itself: the base lies where B does.
      S = B.getBindBaseLayer(B.imageSize(), B.isTextLayer() ? B.ViewPos : TPoint{0, 0}, true, FMaxPreviewSize.x);
      if (S) S->SetLayerParam(&FLayerParamTable[S->GetMode()]);
    }
    if (!S) return nullptr;
    for (int32_t j = b + 1; j <= b + n; ++j) {
      CLayerData& M = *getLayer(j);
      // j still points at the begin entry of a member set, while merging needs the end. Later j is
      // moved to e, so the members of the set are not drawn a second time on their own.
      const int32_t e = M.layerType() == ltSetBegin ? setEndOfIn(*this, j) : j;
      if (e < 0) return nullptr;
      if (!M.Visible()) {
        j = e;
        continue;
      }
      // Offset from member pixels to pixels of S; both positions are relative to the same paper.
      const TPoint dp{S->ViewPos.x - M.ViewPos.x, S->ViewPos.y - M.ViewPos.y};
      if (M.layerType() == ltRaster) {
        if (!S->bltWithEx(M, dp, AVersion, imageBox(M))) return nullptr;
      } else if (M.layerType() == ltText) {
        if (!S->bltTextImage(M, M.Opacity(), M.GetBltFuncPtr())) return nullptr;
      } else if (M.layerType() == ltSetBegin) {
        auto F = getMergedLayerSet(e, AVersion);
        if (!F) return nullptr;
        if (!S->bltWithEx(*F, {S->ViewPos.x - F->ViewPos.x, S->ViewPos.y - F->ViewPos.y}, AVersion,
                          imageBox(*F)))
          return nullptr;
        j = e;
      }
    }
    S->updateMipmapCaches(true);
    return S;
  } catch (const std::bad_alloc&) {
    noteMemoryShortfall();  // a caller that merges the group tells this from a group it cannot merge
    return nullptr;
  }
}

// ---- layer sets ----------------------------------------------------------------------------
int32_t CLayerMngr::setBeginOf(int32_t e) const {
  // Searches downwards from the end entry with the same depth count as setEndOfIn, with the roles
  // of begin and end swapped. Any entry that is not a set end gives -1.
  if (!chkIndex(e) || getLayer(e)->layerType() != ltSetEnd) return -1;
  int32_t depth = 0;
  for (int32_t i = e - 1; i >= 0; --i) {
    const eLayerType t = getLayer(i)->layerType();
    if (t == ltSetEnd) ++depth;
    if (t == ltSetBegin && depth-- == 0) return i;
  }
  return -1;
}

int32_t CLayerMngr::setEndOf(int32_t b) const {
  if (!chkIndex(b) || getLayer(b)->layerType() != ltSetBegin) return -1;
  return setEndOfIn(*this, b);
}

// True when no set is cut by the range. For a set from 2 to 5, the range 3 to 4 is fine because
// neither entry is in it, while 4 to 6 fails because it holds the end at 5 without the begin at 2.
bool CLayerMngr::holdsWholeSets(int32_t idx, int32_t cnt) const {
  const int32_t end = std::min(idx + cnt, getLayerCount());
  for (int32_t i = std::max(idx, 0); i < end; ++i) {
    const eLayerType t = getLayer(i)->layerType();
    if (t != ltSetBegin && t != ltSetEnd) continue;
    const int32_t pair = t == ltSetBegin ? setEndOf(i) : setBeginOf(i);
    if (pair < idx || pair >= end) return false;
  }
  return true;
}

// Checks both the nesting in the list and the stored pair pointers, which must name each other. A
// list without sets passes.
bool CLayerMngr::checkLayerSetPairs() const {
  std::vector<int32_t> open;
  for (int32_t i = 0; i < getLayerCount(); ++i) {
    CLayerData* l = getLayer(i);
    if (l->layerType() == ltSetBegin) open.push_back(i);
    if (l->layerType() == ltSetEnd) {
      if (open.empty()) return false;
      CLayerData* b = getLayer(open.back());
      open.pop_back();
      if (b->layerSetPair() != l || l->layerSetPair() != b) return false;
    }
  }
  return open.empty();
}

bool CLayerMngr::pairLayerSets() {
  // Pairs are collected first and written only when every begin has its end, so a false result
  // leaves all pair pointers as they were.
  std::vector<std::pair<int32_t, int32_t>> pairs;
  std::vector<int32_t> open;
  for (int32_t i = 0; i < getLayerCount(); ++i) {
    const eLayerType t = getLayer(i)->layerType();
    if (t == ltSetBegin) open.push_back(i);
    if (t == ltSetEnd) {
      if (open.empty()) return false;
      pairs.push_back({open.back(), i});
      open.pop_back();
    }
  }
  if (!open.empty()) return false;
  for (auto [b, e] : pairs) {
    getLayer(b)->setLayerSetPair(getLayer(e));
    getLayer(e)->setLayerSetPair(getLayer(b));
  }
  return true;
}

int32_t CLayerMngr::repairLayerSets() {
  std::vector<int32_t> open, orphans;
  for (int32_t i = 0; i < getLayerCount(); ++i) {
    const eLayerType t = getLayer(i)->layerType();
    if (t == ltSetBegin) open.push_back(i);
    if (t != ltSetEnd) continue;
    if (open.empty())
      orphans.push_back(i);
    else
      open.pop_back();
  }
  orphans.insert(orphans.end(), open.begin(), open.end());
  // Deleting from the highest index down keeps the remaining indexes valid. With an end at 0, a
  // raster at 1 and a begin at 2, entry 2 goes first, then 0, and the raster stays.
  std::sort(orphans.begin(), orphans.end(), std::greater<>());
  for (int32_t i : orphans) deleteAt(i);
  if (!orphans.empty()) {
    renumberIndex();
    chkCurIndex();
  }
  // With the orphans gone the nesting is balanced, so the pairs can be written anew even when
  // nothing was deleted.
  pairLayerSets();
  return int32_t(orphans.size());
}

// Inserts an empty set, a begin entry with its end right after it, and returns the index of the
// end entry, by which callers address a set. Returns -1 on a bad index, an unknown mode or a
// failure.
int32_t CLayerMngr::InsertLayerSet(int32_t AIndex, TLayerMode AMode, const std::string& ACaption, uint8_t /*ATrans*/,
                                   bool AVisible) {
  if (AIndex < 0 || AMode >= LM_COUNT) return -1;
  std::unique_ptr<CLayerData> b, e;
  try {
    b = std::make_unique<CLayerData>(AIndex, false);
    e = std::make_unique<CLayerData>(AIndex + 1, false);
    if (!b->createLayer(wholeSize.x, wholeSize.y, FMaxPreviewSize.x, AMode, ltSetBegin) ||
        !e->createLayer(wholeSize.x, wholeSize.y, FMaxPreviewSize.x, AMode, ltSetEnd)) {
      notice().showWarning(shownText(kLayerInitFailedText));
      return -1;
    }
    b->setLayerSetPair(e.get());
    e->setLayerSetPair(b.get());
    b->SetLayerParam(&FLayerParamTable[AMode]);
    e->SetLayerParam(&FLayerParamTable[AMode]);
    b->title = kLayerSetBeginCaption;
    e->title = ACaption;
    // Room for both entries is made while the unique_ptrs still own them, so a failed allocation
    // here frees both layers and leaves the list unchanged.
    items.reserve(items.size() + 2);
    const int32_t at = insertAt(AIndex, b.release());
    // The end goes next to where the begin really landed, which is what insertAt returned.
    const int32_t end = insertAt(at + 1, e.release());
    renumberIndex();
    getLayer(end)->setVisible(AVisible);
    if (FActiveIndex == -1) FActiveIndex = end;
    ++FTotalLayerset;
    return end;
  } catch (...) {
    return -1;
  }
}

bool CLayerMngr::DeleteLayerSet(int32_t AEndIndex) {
  const int32_t b = setBeginOf(AEndIndex);
  if (b < 0) return false;
  // The members go with the set. Deleting from the end entry down leaves the lower indexes valid.
  for (int32_t i = AEndIndex; i >= b; --i) deleteAt(i);
  renumberIndex();
  chkCurIndex();
  return true;
}

bool CLayerMngr::MoveLayerSet(int32_t e, int32_t ANewIndex) {
  const int32_t b = setBeginOf(e);
  if (b < 0 || (ANewIndex >= b && ANewIndex <= e) || ANewIndex < 0 || ANewIndex > getMaxIndex()) return false;
  const int32_t n = e - b + 1;
  // One entry moves per step. Going up, the rest of the set slides down and the next entry is
  // again at b; going down, the next one is again at e. Either way begin, members and end keep
  // their order.
  for (int32_t k = 0; k < n; ++k) moveLayer(ANewIndex, ANewIndex > e ? b : e);
  renumberIndex();
  return true;
}

void CLayerMngr::ExpandLayerSet(int32_t AIndex) {
  if (!chkIndex(AIndex) || getLayer(AIndex)->layerType() != ltSetEnd) return;
  CLayerData* l = getLayer(AIndex);
  l->ChangeExpand();
  // The panel walks read the flag of the end entry; the begin is given the same value so that the
  // two do not drift apart.
  if (l->layerSetPair()) l->layerSetPair()->FIsExpand = l->FIsExpand;
}

// ADst is a gap, so the layer count is allowed and means past the last entry. Gaps from the begin
// to the end of the moved set are refused.
bool CLayerMngr::CanMoveLayerset(int32_t ADst, int32_t ASrc) const {
  if (ADst < 0 || ADst > getLayerCount() || !chkIndex(ASrc) || ADst == ASrc) return false;
  const int32_t b = setBeginOf(ASrc);
  return b >= 0 && (ADst < b || ADst > ASrc);
}

bool CLayerMngr::isParentLayersetVisible(int32_t AIndex) const {
  return chkIndex(AIndex) && !anyEnclosingSet(AIndex, [&](int32_t e) { return !getLayer(e)->Visible(); });
}

sBox CLayerMngr::calcLayersetArea(int32_t ABeginIndex) const {
  if (!chkIndex(ABeginIndex) || getLayer(ABeginIndex)->layerType() != ltSetBegin) return {0, 0, 0, 0};
  CLayerData* bl = getLayer(ABeginIndex);
  // The area starts as the whole canvas and only grows. On a canvas 100 wide, a member from -20 to
  // 50 gives x = -20 and a width of 120. Hidden members are measured too.
  sRect area{0, 0, bl->viewSize.x, bl->viewSize.y};
  int32_t depth = 0;
  for (int32_t j = ABeginIndex + 1; j < getLayerCount(); ++j) {
    CLayerData* l = getLayer(j);
    const eLayerType t = l->layerType();
    if (t == ltSetEnd && depth-- == 0) break;
    if (t == ltSetBegin) {
      ++depth;
      continue;
    }
    if (t == ltRaster) {
      sRect r;
      l->getLayerRect(r);
      unionRect(area, r);
    } else if (t == ltText) {
      unionRect(area, boxToRect(l->FTextBox));
    }
    // Members clipped to an entry stay inside it, a nested set's end entry too.
    j += countClipMember(j);
  }
  return rectToBox(area);
}

std::unique_ptr<CLayerData> CLayerMngr::newAccumulator(int32_t idx, sBox area, TLayerMode m) {
  auto R = std::make_unique<CLayerData>(idx, false);
  // At least one pixel a side: only memory can refuse it.
  if (!R->createLayer(std::max(area.w, 1), std::max(area.h, 1), FMaxPreviewSize.x, m, ltRaster)) throw std::bad_alloc();
  // The image has the size of the area, while viewSize stays that of the canvas.
  R->viewSize = wholeSize;
  return R;
}

// Flattens the set that ends at AEndIndex into one raster layer owned by the caller. The result
// takes the attributes of the end entry, and its members are drawn by composeSetRange. Null means
// a wrong index, a part that could not be built, or lack of memory, which alone is noted as a
// shortfall.
std::unique_ptr<CLayerData> CLayerMngr::getMergedLayerSet(int32_t AEndIndex, int32_t AVersion) {
  const int32_t b = setBeginOf(AEndIndex);
  if (b < 0) return nullptr;
  try {
    CLayerData& E = *getLayer(AEndIndex);
    const sBox A = calcLayersetArea(b);
    // One flattened layer has no members left to blend one by one, so pass-through becomes the
    // standard mode.
    const TLayerMode m = isPT(&E) ? LM_STD : E.GetMode();
    auto R = newAccumulator(b, A, m);
    if (!R) return nullptr;
    const bool old = AVersion <= 0x40000;
    if (!old && E.HasLayerMask() && !R->CreateLayerMask(&E.readLayerMaskData(), 0, 0)) return nullptr;
    R->copyAttr(E, true);
    // Set after copyAttr, so that nothing taken from the end entry replaces them. Pixel 0 of R is
    // paper column A.x, hence the negative corner.
    R->ViewPos = {-A.x, -A.y};
    R->FLayerType = ltRaster;
    R->SetLayerParam(&FLayerParamTable[m]);
    if (!composeSetRange(*R, AVersion, b, AEndIndex)) return nullptr;
    R->imageTC->shrinkMemory(nullptr, true);
    R->updateMipmapCaches(true);
    R->updatePreview();
    return R;
  } catch (const std::bad_alloc&) {
    noteMemoryShortfall();  // a caller that merges the set tells this from a set it cannot merge
    return nullptr;
  }
}

// Draws the members of the set (b, e) into R; false when a part could not be built.
bool CLayerMngr::composeSetRange(CLayerData& R0, int32_t ver, int32_t b, int32_t e) {
  // Versions up to 0x40000 handle a pass-through set by multiplying its opacity into each member.
  // Later ones draw its members onto a copy of the picture so far and mix that copy back at the
  // set's end. opStack serves the first form, owned and below the second.
  const bool old = ver <= 0x40000;
  std::vector<std::unique_ptr<CLayerData>> owned;  // accumulators of open pass-through sets
  std::vector<CLayerData*> below;                  // the accumulator each of them suspended
  std::vector<uint32_t> opStack{255};              // the older form's opacity stack
  CLayerData* R = &R0;
  for (int32_t i = b + 1; i < e;) {
    CLayerData& L = *getLayer(i);
    int32_t c = countClipMember(i);
    const eLayerType t = L.layerType();
    const int32_t end = t == ltSetBegin ? setEndOfIn(*this, i) : i;
    if (end < 0 || end > e) return false;
    const bool skip = !L.Visible() || (!old && L.Opacity() == 0);
    // A hidden set is left as a whole, along with the members clipped to it. An end entry is not
    // skipped, as it has to close the pass-through set opened at its begin.
    if (skip && t != ltSetEnd) {
      i = end + c + 1;
      continue;
    }
    const TPoint dp0{R->ViewPos.x - L.ViewPos.x, R->ViewPos.y - L.ViewPos.y};
    if (t == ltRaster && c == 0) {
      const uint8_t keep = L.FOpacity;
      // The layer in the list is changed just for this call, and its opacity is put back before
      // the result is looked at.
      if (old) L.FOpacity = uint8_t(mulW(opStack.back(), keep));
      const bool ok = R->mixWithEx(L, dp0, ver, imageBox(L));
      L.FOpacity = keep;
      if (!ok) return false;
    } else if ((t == ltRaster || t == ltText) && c > 0) {
      // The clipped members are drawn into G here, and the step at the end of the loop passes over
      // them. G is a separate layer, so its opacity needs no restoring.
      auto G = getBindClippingGroupLayer(i, ver);
      if (!G) return false;
      if (old) G->FOpacity = uint8_t(mulW(opStack.back(), G->FOpacity));
      R->mixWithEx(*G, {R->ViewPos.x - G->ViewPos.x, R->ViewPos.y - G->ViewPos.y}, ver, imageBox(*G));
    } else if (t == ltText) {
      // A text layer without an enabled image draws nothing and is not a failure.
      if (TMTC* img = L.GetTextImage(0); img && img->isEnable()) {
        const uint8_t w = old ? uint8_t(mulW(opStack.back(), L.Opacity())) : L.Opacity();
        R->bltFromEx(*img, {R->ViewPos.x + L.FTextBox.x, R->ViewPos.y + L.FTextBox.y}, L.GetMixFuncPtr(), w,
                     {0, 0, img->width(), img->height()});
      }
    } else if (t == ltSetBegin && isPT(&L)) {
      // The members of a pass-through set are drawn onto a copy of what lies below them.
      if (old) {
        // Each level stores the product of all the open pass-through sets, so members need only
        // the top value.
        opStack.push_back(mulW(opStack.back(), L.Opacity()));
      } else {
        auto copy = std::make_unique<CLayerData>(R->index, false);
        if (!copy->createLayer(*R)) throw std::bad_alloc();  // a copy of a layer made: only memory refuses it
        // A mask copied from R would take part when the copy is mixed back, where only the mask of
        // the pass-through set counts.
        copy->FLayerMask = TLayerMaskData{};
        // R is suspended, not lost: below remembers it, and owned keeps the copy alive while R
        // points to it. Both stacks grow and shrink together, one entry per open set.
        below.push_back(R);
        owned.push_back(std::move(copy));
        R = owned.back().get();
      }
      i += 1;
      continue;
    } else if (t == ltSetBegin) {
      // Clipped layers above a set have its end entry as their base, so the group is looked up by
      // end; the begin entry is refused there.
      c = countClipMember(end);
      auto F = c > 0 ? getBindClippingGroupLayer(end, ver) : getMergedLayerSet(end, ver);
      if (!F) return false;
      const TPoint dp{R->ViewPos.x - F->ViewPos.x, R->ViewPos.y - F->ViewPos.y};
      CLayerData& SE = *getLayer(end);
      if (!old && SE.EnabledLayerMask()) {
        // Later versions apply the set's mask while mixing. The mask has a view position of its
        // own, so its offset to the pixels of F is passed separately from dp.
        const TPoint mvp = SE.readMaskViewPos();
        R->mixWithExWithMask(*F, SE.GetLayerMask(0), imageBox(*F),
                             {mvp.x - F->ViewPos.x, mvp.y - F->ViewPos.y}, dp);
      } else {
        R->mixWithEx(*F, dp, ver, imageBox(*F));
      }
      i = end + c + 1;
      continue;
    } else if (t == ltSetEnd) {
      if (old) {
        // Other sets are drawn whole at their begin, so an end entry reached here closes a
        // pass-through set. The 255 at the bottom stays.
        if (opStack.size() > 1) opStack.pop_back();
      } else if (!below.empty()) {
        CLayerData& P = *owned.back();
        R = below.back();
        below.pop_back();
        // The copy is mixed back with the opacity and mask of the set. Dither and tone are
        // switched off, since the copy stands for finished pixels. It has the size and position of
        // the layer below, hence the offset of 0, 0.
        P.FOpacity = L.Opacity();
        P.SetLayerParam(&FLayerParamTable[LM_PASSTHROUGH]);
        P.ditherEnable = false;
        P.FEffectTone = false;
        if (L.EnabledLayerMask()) {
          const TPoint mvp = L.readMaskViewPos();
          R->mixWithExWithMask(P, L.GetLayerMask(0), imageBox(P), {mvp.x - P.ViewPos.x, mvp.y - P.ViewPos.y},
                               {0, 0});
        } else {
          R->mixWithEx(P, {0, 0}, ver, imageBox(P));
        }
        // P refers to this entry, so it is released only after the mixing.
        owned.pop_back();
      }
    }
    i += c + 1;
  }
  return true;
}

// ---- merging two layers -----------------------------------------------------------------------
std::unique_ptr<CLayerData> CLayerMngr::getBindLayer(int32_t ABaseIndex, int32_t ABindIndex, int32_t AVersion) {
  // Builds the merged picture as a new layer for the caller and leaves both sources in the list,
  // unlike bindLayer, which puts its result in place of dst.
  if (!chkIndex(ABaseIndex) || !chkIndex(ABindIndex)) return nullptr;
  CLayerData& B = *getLayer(ABaseIndex);
  CLayerData& L = *getLayer(ABindIndex);
  auto drawable = [](const CLayerData& l) { return l.layerType() == ltRaster || l.layerType() == ltText; };
  if (!drawable(B) || !drawable(L)) return nullptr;
  try {
    auto rectOf = [](const CLayerData& l) {
      sRect r;
      if (l.layerType() == ltText)
        r = boxToRect(l.FTextBox);
      else
        l.getLayerRect(r);
      return r;
    };
    // The result covers at least the canvas of the base, and more where one of the two layers
    // reaches beyond it.
    sRect A{0, 0, B.viewSize.x, B.viewSize.y};
    unionRect(A, rectOf(B));
    unionRect(A, rectOf(L));
    // The base's view position is -A's corner: a raster base is shifted from its own
    // view position, a text base (placed by its text box) is given it directly.
    const TPoint shift = B.isTextLayer() ? TPoint{-A.x0, -A.y0} : TPoint{-B.ViewPos.x - A.x0, -B.ViewPos.y - A.y0};
    auto R = B.getBindBaseLayer(sizeOfRect(A), shift, true, FMaxPreviewSize.x);
    if (!R) return nullptr;
    R->SetLayerParam(&FLayerParamTable[B.GetMode()]);
    R->setUniqueID(B.uniqueID);
    const bool clip = L.isClipped() && !B.isClipped();
    // The canvas screens a clipped layer with the base's tone, any other not at all.
    if (!clip && !R->burnTone()) return nullptr;
    if (L.layerType() == ltRaster) {
      // R starts at the corner of A, so with A.x0 = -10 and L.ViewPos.x = -30, column 0 of L goes
      // to column 30 + 10 = 40.
      const TPoint dp{-L.ViewPos.x - A.x0, -L.ViewPos.y - A.y0};
      if (clip)
        R->bltWithEx(L, dp, AVersion, imageBox(L));
      else
        R->mixWithEx(L, dp, AVersion, imageBox(L));
    } else if (!R->bltTextImage(L, L.Opacity(), clip ? L.GetBltFuncPtr() : L.GetMixFuncPtr())) {
      return nullptr;
    }
    // The image is complete here; the reduced copies and the preview come last so that they show
    // the merged pixels.
    R->imageTC->shrinkMemory(nullptr, true);
    R->updateMipmapCaches(true);
    R->resizePreview(FMaxPreviewSize.x, FMaxPreviewSize.y);
    R->updatePreview();
    return R;
  } catch (const std::bad_alloc&) {
    noteMemoryShortfall();  // a caller that merges the set tells this from a set it cannot merge
    return nullptr;
  }
}

}  // namespace zv
