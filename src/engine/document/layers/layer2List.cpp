// The rest of the list's operations: swaps and replacements, visibility walks, panel
// rows, previews, links, the older group levels with their block moves, the in-place
// merge of two layers, and the set queries of moves and drops.
#include <algorithm>
#include "pixels/ColorMath.h"
#include <new>

#include "document/layers/LayerLoops.h"
#include "document/layers/layer2.h"
#include "document/undo/undoMngrEx.h"
#include "platform/Notice.h"
#include "platform/Texts.h"

namespace zv {

namespace {
const char* const kResizeForBindFailedText = "The layers could not be merged: a layer could not be resized";
const char* const kMoveLayersFailedText = "The layers could not be moved";

// A set's begin entry gets no panel row; its end entry stands for the whole set and is counted
// like any layer.
int32_t rowValue(eLayerType t) { return t == ltSetBegin ? 0 : 1; }
}  // namespace

// Takes ownership of ld and hands the former entry back to the caller. On a bad index or a null ld
// it returns null and the list stays as it was; an ld passed with a bad index is destroyed on
// return.
std::unique_ptr<CLayerData> CLayerMngr::replaceLayerData(int32_t idx, std::unique_ptr<CLayerData> ld) {
  if (!chkIndex(idx) || !ld) return nullptr;
  std::unique_ptr<CLayerData> prev(items[size_t(idx)]);
  CLayerData* l = ld.release();
  items[size_t(idx)] = l;
  // The partner entry stays in the list, so both pair pointers must be moved to the new entry. The
  // returned layer loses its pointer, or it would still refer to a partner it no longer belongs
  // to.
  if ((l->layerType() == ltSetBegin || l->layerType() == ltSetEnd) && prev->layerSetPair()) {
    CLayerData* pair = prev->layerSetPair();
    l->setLayerSetPair(pair);
    pair->setLayerSetPair(l);
    prev->setLayerSetPair(nullptr);
  }
  renumberIndex();
  return prev;
}

TLayerSheetColorInfo CLayerMngr::GetParentLayersetSheetColorInfo(int32_t AIndex) const {
  TLayerSheetColorInfo info;
  anyEnclosingSet(AIndex, [&](int32_t e) {  // the innermost with a colour wins
    if (getLayer(e)->FSheetColor.SheetColor == lscNone) return false;
    info = getLayer(e)->FSheetColor;
    return true;
  });
  return info;
}

bool CLayerMngr::isParentLayersetLocked(int32_t AIndex) const {
  return anyEnclosingSet(AIndex, [&](int32_t e) { return getLayer(e)->Locked(); });
}

// ---- visibility ----------------------------------------------------------------------------
int32_t CLayerMngr::getVisibleCountEx() const {
  // Counts visible raster and text layers; set entries are not counted themselves. A hidden set is
  // jumped over by setting i to its end entry, so a visible layer inside it does not count. A
  // begin without an end stops the count at that point.
  int32_t n = 0;
  for (int32_t i = 0; i < getLayerCount(); ++i) {
    CLayerData* l = getLayer(i);
    if (l->layerType() == ltSetBegin && !l->Visible()) {
      const int32_t e = setEndOf(i);
      if (e < 0) break;
      i = e;
      continue;
    }
    if ((l->layerType() == ltRaster || l->layerType() == ltText) && l->Visible()) ++n;
  }
  return n;
}

bool CLayerMngr::makeVisBackup(std::vector<uint8_t>& out) const {
  if (items.empty()) return false;
  try {
    out.resize(items.size());
  } catch (const std::bad_alloc&) {
    return false;
  }
  // One byte per entry in list order, so a backup fits only a list with the same entries in the
  // same places.
  for (size_t i = 0; i < items.size(); ++i) out[i] = items[i]->Visible() ? 1 : 0;
  return true;
}

// Cuts a range to the part that lies in the list: with 10 entries, idx 8 and cnt 5 give 2. A bad
// index or a count below 1 gives 0, so callers can loop from idx to idx + cnt without another
// check.
int32_t CLayerMngr::clampCount(int32_t idx, int32_t cnt) const {
  if (!chkIndex(idx) || cnt <= 0) return 0;
  return std::min(cnt, getLayerCount() - idx);
}

int32_t CLayerMngr::changeVis(int32_t idx, int32_t cnt, bool vis) {
  cnt = clampCount(idx, cnt);
  // Through the setter: a set entry's pair takes the flag too, even when it lies outside the range.
  for (int32_t i = idx; i < idx + cnt; ++i) getLayer(i)->setVisible(vis);
  return cnt;
}

bool CLayerMngr::visFlip() {
  if (items.empty()) return false;
  // A visible set flips its members (nested sets by the same rule); a hidden set is shown
  // with its members left as they are.
  auto flipRange = [this](auto& self, int32_t from, int32_t to) -> void {
    // The range excludes to, and the recursion passes e as to. A visible set's own end entry is
    // therefore not flipped, and the set stays visible while its members change.
    for (int32_t i = from; i < to; ++i) {
      CLayerData* l = getLayer(i);
      if (l->layerType() == ltSetBegin) {
        const int32_t e = setEndOf(i);
        if (e < 0) return;
        if (l->Visible())
          self(self, i + 1, e);
        else
          l->setVisible(true);
        i = e;
        continue;
      }
      l->setVisible(!l->Visible());
    }
  };
  flipRange(flipRange, 0, getLayerCount());
  return true;
}

namespace {
// visOnly and visOnlyEx differ only in set end entries reached inside a set.
template <class Mngr>
bool showOnly(Mngr& m, int32_t idx, bool keepInnerEnds) {
  // Sets around idx are shown and walked into, so that the target can be seen. Other sets are
  // hidden as a whole and passed over, which keeps the flags of their members. If idx names a set
  // by either of its entries, the set is shown and its members keep their flags as well.
  if (!m.chkIndex(idx)) return false;
  for (int32_t i = 0; i < m.getLayerCount(); ++i) {
    CLayerData* l = m.getLayer(i);
    if (l->layerType() == ltSetBegin) {
      const int32_t e = m.setEndOf(i);
      if (e < 0) return true;
      if (idx == i || idx == e) {
        l->setVisible(true);
        i = e;
      } else if (idx > i && idx < e) {
        l->setVisible(true);
      } else {
        l->setVisible(false);
        i = e;
      }
      continue;
    }
    // The end entry of a set that was walked into comes up here after its members. Skipping it
    // keeps the state given when its begin was met; otherwise it gets i == idx, which is false at
    // this point.
    if (l->layerType() == ltSetEnd && keepInnerEnds) continue;
    l->setVisible(i == idx);
  }
  return true;
}
}  // namespace

bool CLayerMngr::visOnly(int32_t idx) { return showOnly(*this, idx, false); }
bool CLayerMngr::visOnlyEx(int32_t AIndex) { return showOnly(*this, AIndex, true); }

// ---- panel rows ------------------------------------------------------------------------------
// The panel asks for every row it draws: each answer is one walk of the list. The end
// entry of every set begin (-1 for a begin left open) comes from one pass with a stack,
// where asking each begin for its end would cost the depth squared.
std::vector<int32_t> CLayerMngr::setEnds() const {
  std::vector<int32_t> ends(items.size(), -1), open;
  for (int32_t i = 0; i < getLayerCount(); ++i) {
    const eLayerType t = getLayer(i)->layerType();
    if (t == ltSetBegin) {
      open.push_back(i);
    } else if (t == ltSetEnd && !open.empty()) {
      // The begin opened last closes first. Begins at 0 and 1 with ends at 3 and 5 give ends[1] =
      // 3 and ends[0] = 5. An end entry met with nothing open is passed over.
      ends[size_t(open.back())] = i;
      open.pop_back();
    }
  }
  return ends;
}

// Rows are counted from the start of the list. Take a raster at 0, a set from 1 to 3 with one
// member, and a raster at 4: expanded, rows 0 to 3 are entries 0, 2, 3, 4; collapsed, rows 0 to 2
// are entries 0, 3, 4. A negative row gives 0 and a row past the last gives the layer count.
int32_t CLayerMngr::ListviewIndex2LayerIndex(int32_t AIndex) const {
  if (AIndex < 0) return 0;
  const std::vector<int32_t> ends = setEnds();
  int32_t row = 0;
  for (int32_t i = 0; i < getLayerCount(); ++i) {
    CLayerData* l = getLayer(i);
    if (l->layerType() == ltSetBegin) {
      const int32_t e = ends[size_t(i)];
      if (e < 0) break;
      // The loop's increment lands on e itself, so a collapsed set still yields the row of its end
      // entry.
      if (!getLayer(e)->FIsExpand) i = e - 1;  // the members have no rows
      continue;
    }
    if (row == AIndex) return i;
    row += rowValue(l->layerType());
  }
  return getLayerCount();
}

// The inverse walk, with -1 for a bad index. A begin entry answers with the row of the next entry
// that has one. A member of a collapsed set is jumped over and never matched, so the result is the
// total number of rows, one past the last.
int32_t CLayerMngr::LayerIndex2ListviewIndex(int32_t AIndex) const {
  if (!chkIndex(AIndex)) return -1;
  const std::vector<int32_t> ends = setEnds();
  int32_t row = 0;
  for (int32_t i = 0; i < getLayerCount(); ++i) {
    if (i == AIndex) return row;
    CLayerData* l = getLayer(i);
    if (l->layerType() == ltSetBegin) {
      const int32_t e = ends[size_t(i)];
      if (e < 0) break;
      if (!getLayer(e)->FIsExpand) i = e - 1;
      continue;
    }
    row += rowValue(l->layerType());
  }
  return row;
}

// ---- previews and memory -------------------------------------------------------------------
void CLayerMngr::writePreviewSize(sSize s) {
  // An unchanged size returns at once, which spares rebuilding the preview of every layer.
  if (s == FMaxPreviewSize) return;
  FMaxPreviewSize = s;
  for (CLayerData* l : items) {
    l->resizePreview(s.x, s.y);
    l->updatePreview();
  }
}

int32_t CLayerMngr::updatePreviewAll() {
  for (CLayerData* l : items) l->updatePreview();
  return getLayerCount();
}

bool CLayerMngr::hasExtendSize(int32_t AIndex) const {
  if (!chkIndex(AIndex)) return false;
  CLayerData* l = getLayer(AIndex);
  if (l->layerType() == ltRaster) return l->hasExtendSize();
  if (l->layerType() != ltSetEnd) return false;
  // Nested sets lie inside the same flat range, so their raster layers are checked too. Without a
  // begin entry b is -1 and the loop does not run.
  const int32_t b = setBeginOf(AIndex);
  for (int32_t i = b + 1; b >= 0 && i < AIndex; ++i)
    if (getLayer(i)->layerType() == ltRaster && getLayer(i)->hasExtendSize()) return true;
  return false;
}

// Undo and redo share one routine and differ in the bool alone. Note that rect and ut change
// places between this signature and the call.
bool CLayerMngr::doUndo(CUndoMngrEx& um, int32_t& idx, udUpdateType& ut, sRect& rect) {
  return undoStepThroughLayers(um, *this, false, idx, rect, ut);
}

bool CLayerMngr::doRedo(CUndoMngrEx& um, int32_t& idx, udUpdateType& ut, sRect& rect) {
  return undoStepThroughLayers(um, *this, true, idx, rect, ut);
}

uint64_t CLayerMngr::calcUndoMemSize() const {
  uint64_t n = 0;
  for (CLayerData* l : items) n += l->calcUndoMemSize();
  return n;
}

uint32_t CLayerMngr::calcMemSize() const {
  uint64_t n = 0;
  for (CLayerData* l : items) n += l->calcMemSize();
  // The sum is kept in 64 bits and capped: 5 GiB reports 4294967295 instead of wrapping round to 1
  // GiB.
  return uint32_t(std::min<uint64_t>(n, 0xFFFFFFFFu));
}

// ---- links ---------------------------------------------------------------------------------
bool CLayerMngr::setLinkIndex(int32_t idx, int32_t index) {
  // Link number 0 means not linked, so passing 0 takes the layer out of its group. Negative
  // numbers are refused.
  if (!chkIndex(idx) || index < 0) return false;
  getLayer(idx)->setLinkIndex(index);
  return true;
}

bool CLayerMngr::isLinked(int32_t idx1, int32_t idx2) const {
  // A layer does not count as linked to itself, so callers that accept p == c test that case on
  // their own. Equal numbers are not enough either: the one-argument isLinked must hold first.
  return chkIndex(idx1) && chkIndex(idx2) && idx1 != idx2 && isLinked(idx1) &&
         getLayer(idx1)->linkIndex == getLayer(idx2)->linkIndex;
}

bool CLayerMngr::makeAllLinkBackup(std::vector<int32_t>& out) const {
  try {
    out.resize(items.size());
  } catch (const std::bad_alloc&) {
    return false;
  }
  for (size_t i = 0; i < items.size(); ++i) out[i] = items[i]->linkIndex;
  return true;
}

// Gives each link group within list a fresh number, so that it cannot join a group that already
// uses the old one. With links 3, 0, 3, 5 and 9 as the next free number the result is 9, 0, 9, 0:
// the two 3s stay together, and the 5 has no partner.
void CLayerMngr::renumberLinkIndex(const std::vector<CLayerData*>& list) const {
  int32_t next = newLinkIndex();
  std::vector<bool> done(list.size(), false);
  for (size_t k = list.size(); k-- > 0;) {
    CLayerData* e = list[k];
    // done marks entries that already carry a new number. Without it, a new number equal to an old
    // one still waiting in the list would merge two groups.
    if (done[k] || e->linkIndex == 0) continue;
    const int32_t L = e->linkIndex;
    bool any = false;
    for (size_t j = 0; j < list.size(); ++j)
      if (j != k && !done[j] && list[j]->linkIndex == L) {
        list[j]->setLinkIndex(next);
        done[j] = true;
        any = true;
      }
    if (any) {
      e->setLinkIndex(next);
      done[k] = true;
      ++next;
    } else {
      e->setLinkIndex(0);  // a link group of one is dissolved
    }
  }
}

// ---- group levels ----------------------------------------------------------------------------
bool CLayerMngr::initGroupAry(bool mk) {
  // With mk false the cached levels are reused, and only their count is compared with the list.
  // Code that changes levels without changing the count must call this with true before anyone
  // reads the array again. An empty list gives false in both cases.
  if (!mk) return groupAry.size() == items.size() && !items.empty();
  try {
    groupAry.resize(items.size());
  } catch (const std::bad_alloc&) {
    groupAry.clear();
    return false;
  }
  for (size_t i = 0; i < items.size(); ++i) groupAry[i] = uint8_t(items[i]->groupLevel);
  return !items.empty();
}

int32_t CLayerMngr::getMaxGroupLevel() {
  if (!initGroupAry(true)) return -1;
  return *std::max_element(groupAry.begin(), groupAry.end());
}

// Members are the entries right after idx with a higher level, up to the first that is not higher.
// For levels 0, 1, 2, 1, 0 entry 0 has 3 members and entry 1 has 1. A result of 0 means no
// members, -1 a bad index or no usable array.
int32_t CLayerMngr::countGroupMember(int32_t idx, bool mk) {
  if (!chkIndex(idx) || !initGroupAry(mk)) return -1;
  int32_t n = 0;
  for (int32_t j = idx + 1; j < getLayerCount() && groupAry[size_t(j)] > groupAry[size_t(idx)]; ++j) ++n;
  return n;
}

// The parent is the nearest earlier entry with a lower level. lvlmax receives the highest level
// met on the way, idx included: levels 0, 2, 1 with idx 2 return 0 and set it to 2. It is left
// alone when no parent is found.
int32_t CLayerMngr::findGroupParent(int32_t idx, int32_t* lvlmax, bool mk) {
  if (!chkIndex(idx) || !initGroupAry(mk)) return -1;
  int32_t hi = groupAry[size_t(idx)];
  for (int32_t j = idx - 1; j >= 0; --j) {
    if (groupAry[size_t(j)] < groupAry[size_t(idx)]) {
      if (lvlmax) *lvlmax = hi;
      return j;
    }
    hi = std::max<int32_t>(hi, groupAry[size_t(j)]);
  }
  return -1;
}

bool CLayerMngr::canGroupIn(int32_t idx, bool mk) {
  if (!chkIndex(idx) || idx == 0 || !initGroupAry(mk)) return false;
  // Levels are cached as bytes, so the whole list is kept well below 255 before any entry goes one
  // deeper.
  if (*std::max_element(groupAry.begin(), groupAry.end()) >= 249) return false;
  // An entry directly above its parent is already one level deeper than it. With levels 0, 1 entry
  // 1 is refused, since 0, 2 would skip a level; with 0, 1, 1 entry 2 may become 2.
  if (findGroupParent(idx, nullptr, false) >= 0 && groupAry[size_t(idx - 1)] < groupAry[size_t(idx)]) return false;
  return true;
}

bool CLayerMngr::canGroupOut(int32_t idx, bool mk) {
  return chkIndex(idx) && idx > 0 && initGroupAry(mk) && groupAry[size_t(idx)] > 0;
}

bool CLayerMngr::doGroup(int32_t idx, bool in, bool mk) {
  if (in ? !canGroupIn(idx, mk) : !canGroupOut(idx, true)) return false;
  // The members are counted before any level changes, because the count compares them with the
  // head's old level. Head and members then shift together, and the array is rebuilt for later
  // calls with mk false.
  const int32_t n = countGroupMember(idx, false);
  if (n < 0) return false;
  for (int32_t j = idx; j <= idx + n; ++j) getLayer(j)->addGroupLevel(in ? 1 : -1);
  initGroupAry(true);
  return true;
}

// Levels stop at 0, so d = -3 turns level 1 into 0, and entries of different depth can end up
// level. Returns how many entries were in the range, not how many changed.
int32_t CLayerMngr::modifyGroup(int32_t idx, int32_t cnt, bool mk, int32_t d) {
  cnt = clampCount(idx, cnt);
  if (!cnt || d == 0 || !initGroupAry(mk)) return 0;
  for (int32_t j = idx; j < idx + cnt; ++j)
    getLayer(j)->setGroupLevel(std::max(0, getLayer(j)->groupLevel + d));
  initGroupAry(true);
  return cnt;
}

bool CLayerMngr::changeGroupLevel(const uint8_t* tbl, int32_t idx, int32_t cnt) {
  cnt = clampCount(idx, cnt);
  if (!tbl || !cnt) return false;
  // tbl is indexed by layer index, not from the start of the range, so it must reach at least idx
  // + cnt entries. groupAry is not refreshed here.
  for (int32_t j = idx; j < idx + cnt; ++j) getLayer(j)->setGroupLevel(tbl[j]);
  return true;
}

bool CLayerMngr::canBindBelow(int32_t idx) const {
  if (idx < 1 || idx > getMaxIndex()) return false;
  CLayerData* a = getLayer(idx);
  CLayerData* b = getLayer(idx - 1);
  auto drawable = [](const CLayerData* l) { return l->layerType() == ltRaster || l->layerType() == ltText; };
  if (!drawable(a) || !drawable(b) || a->Locked() || b->Locked()) return false;
  // An upper layer with group members of its own is refused, as they would be left without their
  // parent.
  if (idx + 1 < getLayerCount() && getLayer(idx + 1)->groupLevel > a->groupLevel) return false;
  // The lower layer must be a sibling or the group parent: levels 1 below 2 pass, 2 below 1 do
  // not.
  return b->groupLevel == a->groupLevel || b->groupLevel == a->groupLevel - 1;
}

bool CLayerMngr::canMoveLayers(int32_t dst, int32_t src, bool mk, int32_t cnt) {
  const int32_t n = countGroupMember(src, mk);
  // Only a head together with all its members may move, so cnt must be the member count plus one.
  // dst is a gap in the list before the move; gaps from src to src + cnt would change nothing.
  if (n < 0 || cnt != n + 1) return false;
  return dst >= 0 && dst <= getLayerCount() && (dst < src || dst > src + cnt);
}

int32_t CLayerMngr::moveLayers(int32_t dst, int32_t src, int32_t cnt) {
  if (!chkIndex(src) || cnt < 1 || src + cnt > getLayerCount() || dst < 0 || dst > getLayerCount() ||
      (dst >= src && dst <= src + cnt))
    return -1;
  try {
    int32_t target = 0;
    // The block takes the level of the entry below the gap, or one more when the entry above the
    // gap is deeper and the gap so lies inside a group. The shift is fixed before the first move
    // and applied to every entry, which keeps the depths within the block.
    if (dst > 0) {
      target = getLayer(dst - 1)->groupLevel;
      if (dst < getLayerCount() && getLayer(dst)->groupLevel > target) ++target;
    }
    const int32_t shift = target - getLayer(src)->groupLevel;
    auto take = [&](int32_t from, int32_t to) {
      CLayerData* l = items[size_t(from)];
      // The erase leaves a free slot behind, so the insert needs no new memory.
      items.erase(items.begin() + from);
      l->setGroupLevel(std::max(0, l->groupLevel + shift));
      items.insert(items.begin() + to, l);
    };
    int32_t result;
    if (src < dst) {
      // Moving up, the next entry slides into src after each take. With A B C D E, src 1, cnt 2
      // and dst 5, the steps give A C D E B and then A D E B C, and the block starts at 5 - 2 = 3.
      for (int32_t k = 0; k < cnt; ++k) take(src, dst - 1);
      result = dst - cnt;
    } else {
      // Moving down, the entries not yet taken keep their places, so source and target both
      // advance by k.
      for (int32_t k = 0; k < cnt; ++k) take(src + k, dst + k);
      result = dst;
    }
    renumberIndex();
    return result;
  } catch (...) {
    notice().showWarning(shownText(kMoveLayersFailedText));
    renumberIndex();
    return -1;
  }
}

// ---- merging in place ----------------------------------------------------------------------
bool CLayerMngr::bindLayer(int32_t dst, int32_t src, int32_t ver, bool undo, std::unique_ptr<CLayerData>* replaced) {
  if (!chkIndex(dst) || !chkIndex(src) || dst == src) return false;
  CLayerData& D = *getLayer(dst);
  CLayerData& S = *getLayer(src);
  // A text layer's picture is its text image, not its (empty) layer image: such a merge
  // starts from the merge base, which holds what the canvas showed of dst as a raster
  // layer, and draws the text onto it.
  const bool text = D.isTextLayer() || S.isTextLayer();
  if ((!D.isTextLayer() && !D.imageTC) || (!S.isTextLayer() && !S.imageTC)) return false;
  auto rectOf = [](const CLayerData& l) {
    sRect r;
    l.getLayerRect(r);
    if (l.isTextLayer()) unionRect(r, boxToRect(l.FTextBox));
    return r;
  };
  sRect R = rectOf(D);
  unionRect(R, rectOf(S));
  const sSize rsz = sizeOfRect(R);
  // Distance of dst's corner from the corner of the joint area. A layer starts on the paper at
  // -ViewPos, so with ViewPos.x = -20 and R.x0 = -10 the old picture moves 20 + 10 = 30 pixels to
  // the right.
  const TPoint shift{-D.ViewPos.x - R.x0, -D.ViewPos.y - R.y0};
  // A text base lies where its text box does: it is given its view position directly.
  std::unique_ptr<CLayerData> N =
      text ? D.getBindBaseLayer(rsz, D.isTextLayer() ? TPoint{-R.x0, -R.y0} : shift, true, FMaxPreviewSize.x)
           : D.createResizeLayer(rsz, shift, FMaxPreviewSize.x);
  if (!N) {
    notice().showWarning(shownText(kResizeForBindFailedText));
    return false;
  }
  N->SetLayerParam(&D.FLayerParam);
  N->resizePreview(FMaxPreviewSize.x, FMaxPreviewSize.y);
  N->setUniqueID(D.uniqueID);
  // Only a clipped src over an unclipped dst is drawn as clipped. If both are clipped they share a
  // base further down and are mixed like ordinary layers.
  const bool clip = S.isClipped() && !D.isClipped();
  if (text) {
    // The base carries dst's attributes with its opacity and mask burnt in; its tone is
    // burnt in too unless src is clipped to it, where the canvas screens both.
    if (!clip && !N->burnTone()) return false;
    N->FClipped = D.FClipped;
  } else if (ver & 0x20000) {
    N->copyAttr(D, true);
  } else {
    N->title = D.title;
    N->FOpacity = D.FOpacity;
    N->FLayerType = D.FLayerType;
    N->FVisible = D.FVisible;
  }
  // Taken from D now, because D may be destroyed by the swap below; from there on only NL may be
  // used for dst.
  const bool dstLowerGroup = D.groupLevel < S.groupLevel;
  const uint8_t dstOpacity = D.Opacity();
  std::unique_ptr<CLayerData> old(items[size_t(dst)]);
  items[size_t(dst)] = N.release();
  CLayerData& NL = *items[size_t(dst)];
  // The former dst goes to the caller for undo or is deleted. The swap comes before the drawing,
  // so a false result after this point leaves the new layer in the list. src stays in the list
  // either way.
  if (undo && replaced) *replaced = std::move(old);
  old.reset();

  const uint8_t keep = S.FOpacity;
  // A src that sits in dst's group also takes dst's opacity. Its own value is put back after the
  // drawing, on failure too.
  if (dstLowerGroup) S.FOpacity = uint8_t(mulW(S.FOpacity, dstOpacity));
  // Offset from a src pixel to a merged pixel: with S.ViewPos.x = -30 and NL.ViewPos.x = 10, src
  // column 0 is paper column 30 and lands in column 40.
  const TPoint pos{NL.ViewPos.x - S.ViewPos.x, NL.ViewPos.y - S.ViewPos.y};
  const sSize ss = S.imageSize();
  const sBox box{0, 0, ss.x, ss.y};
  bool ok = true;
  const int32_t code = ver & 0xFFFF;
  if (S.isTextLayer()) {
    ok = code <= 3 && NL.bltTextImage(S, S.Opacity(), clip ? S.GetBltFuncPtr() : S.GetMixFuncPtr());
  } else if (clip) {
    SCompOpts o;
    o.fn = S.GetPutAFuncPtr();
    o.W = S.Opacity();
    o.blend = true;  // fnPutA weighs by the source alpha and keeps the base's alpha
    SDitherState ds = S.ditherState(o.fn);
    if (S.ditherEnable) o.dither = &ds;
    ok = compositeTiledToTiled(*NL.imageTC, *S.imageTC, box, pos, o);
  } else if (code == 0) {
    ok = NL.mixWith(S, pos, box);
  } else if (code <= 3) {
    ok = NL.mixWithEx(S, pos, code, box);
  } else {
    ok = false;
  }
  S.FOpacity = keep;
  NL.imageTC->shrinkMemory(nullptr, true);
  NL.updateMipmapCaches(true);
  NL.updatePreview();
  renumberIndex();
  return ok;
}

// ---- set queries ---------------------------------------------------------------------------
std::vector<std::unique_ptr<CLayerData>> CLayerMngr::ExtractLayerSet(int32_t AEndIndex) {
  std::vector<std::unique_ptr<CLayerData>> out;
  const int32_t b = setBeginOf(AEndIndex);
  if (b < 0) return out;
  // Room is reserved first so that emplace_back cannot fail halfway, when some layers would be
  // owned by out and still be in items. out holds the set in list order, begin entry first.
  out.reserve(size_t(AEndIndex - b + 1));
  for (int32_t i = b; i <= AEndIndex; ++i) out.emplace_back(items[size_t(i)]);
  items.erase(items.begin() + b, items.begin() + AEndIndex + 1);
  renumberIndex();
  chkCurIndex();
  return out;
}

bool CLayerMngr::CanDropIntoLayerset(int32_t ADst, int32_t ASrc) const {
  if (!chkIndex(ADst) || !chkIndex(ASrc) || ADst == ASrc) return false;
  if (getLayer(ADst)->layerType() != ltSetEnd) return false;
  if (getLayer(ASrc)->layerType() == ltSetEnd) {
    const int32_t b = setBeginOf(ASrc);
    // A set cannot go into itself or into a set nested in it. For a set from 2 to 5, a nested end
    // at 4 is refused and an end at 8 is allowed.
    if (b < 0 || (ADst >= b && ADst <= ASrc)) return false;
  }
  return true;
}

bool CLayerMngr::canMoveTogether(int32_t p, int32_t c) const {
  if (!chkIndex(p) || !chkIndex(c)) return false;
  CLayerData* P = getLayer(p);
  CLayerData* C = getLayer(c);
  if (P->layerType() == ltSetBegin || P->Locked()) return false;
  if (C->layerType() == ltSetBegin || C->Locked()) return false;
  // A set's end entry can follow only through its mask, which must exist and be linked. This is
  // tested before p == c, so it holds for a set moved on its own too.
  if (C->layerType() == ltSetEnd && (!C->HasLayerMask() || !C->readLinkMask())) return false;
  if (p == c || isLinked(p, c)) return true;
  if (P->layerType() == ltSetEnd) {
    const int32_t b = setBeginOf(p);
    // Whatever lies between a set's begin and end follows the set, linked or not.
    if (b >= 0 && b <= c && c <= p) return true;
  }
  return anyEnclosingSet(c, [&](int32_t e) { return isLinked(p, e); });
}

bool CLayerMngr::canMoveMaskTogether(int32_t p, int32_t c) const {
  if (!chkIndex(p) || !chkIndex(c)) return false;
  CLayerData* P = getLayer(p);
  CLayerData* C = getLayer(c);
  if (P->layerType() == ltSetBegin || P->Locked()) return false;
  if (!C->HasLayerMask() || C->Locked()) return false;
  if (C->layerType() == ltSetEnd && !C->readLinkMask()) return false;
  // The mask's own link flag matters for a directly linked layer. A set end entry given as both p
  // and c passes through the range test below, since no layer is linked to itself.
  if (isLinked(p, c) && C->readLinkMask()) return true;
  if (P->layerType() == ltSetEnd) {
    const int32_t b = setBeginOf(p);
    if (b >= 0 && b <= c && c <= p) return true;
  }
  return anyEnclosingSet(c, [&](int32_t e) { return isLinked(p, e); });
}

}  // namespace zv
