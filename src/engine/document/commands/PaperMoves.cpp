// Moves of a layer group and of linked layers, with or without the selection: a layer
// whose image would no longer cover the paper is rebuilt at its new extent, the others
// move in place; the undo record keeps the old versions of the rebuilt ones.
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <new>
#include <vector>

#include "document/Paper.h"
#include "document/PaperGeometry.h"
#include "document/undo/undoComplex.h"
#include "platform/Notice.h"

namespace zv {

namespace {

// Per axis: whether moving the layer by ofs leaves part of the paper uncovered.
struct SMoveState {
  bool x, y;
};

SMoveState moveState(const CLayerData& l, TPoint ofs) {
  const sSize s = l.imageSize();
  const int64_t vx = int64_t(l.ViewPos.x) - ofs.x, vy = int64_t(l.ViewPos.y) - ofs.y;
  return {ofs.x != 0 && (vx < 0 || vx + l.viewSize.x > s.x),
          ofs.y != 0 && (vy < 0 || vy + l.viewSize.y > s.y)};
}

// The layer grown by the move along each axis whose state is set: moving toward negative
// coordinates places the old image at 0 and raises the view position; toward positive it
// places the old image at the move's length and keeps it.
std::unique_ptr<CLayerData> createMovedLayer(CLayerData& l, sSize paper, sSize maxPreview, TPoint ofs,
                                             SMoveState st, bool& tooLarge) {
  const sSize s = l.imageSize();
  const int64_t ax = std::llabs(int64_t(ofs.x)), ay = std::llabs(int64_t(ofs.y));
  const int64_t w = s.x + (st.x ? ax : 0), h = s.y + (st.y ? ay : 0);
  tooLarge = w > 32767 || h > 32767;
  if (tooLarge) return nullptr;
  TPoint vp = l.ViewPos, at{0, 0};
  if (st.x) {
    if (ofs.x < 0)
      vp.x += int32_t(ax);
    else
      at.x = ofs.x;
  } else {
    vp.x -= ofs.x;
  }
  if (st.y) {
    if (ofs.y < 0)
      vp.y += int32_t(ay);
    else
      at.y = ofs.y;
  } else {
    vp.y -= ofs.y;
  }
  auto nl = makeMoveLayer(l, {int32_t(w), int32_t(h)}, maxPreview, paper, vp, at);
  if (nl && nl->HasLayerMask() && nl->readLinkMask()) nl->OffsetLayerMask(ofs.x, ofs.y);
  return nl;
}

}  // namespace

// Slots for the layers at first .. first + n - 1 that take part (wanted); a raster layer
// the move would leave short is rebuilt, the others keep an empty slot. False when a
// rebuild failed (everything made is freed).
static bool buildMoveList(TPaper& p, int32_t first, int32_t n, TPoint ofs,
                          const std::function<bool(int32_t)>& wanted, TUndoLayerList& list) {
  list.assign(size_t(n), nullptr);
  CLayerMngr& L = *p.getLayerMngr();
  for (int32_t k = 0; k < n; ++k) {
    const int32_t i = first + k;
    CLayerData& l = *L.getLayer(i);
    if (!wanted(i) || l.layerType() != ltRaster) continue;
    const SMoveState st = moveState(l, ofs);
    if (!st.x && !st.y) continue;
    std::unique_ptr<CLayerData> nl;
    bool tooLarge = false;
    const CCountingNotice told;
    try {
      nl = createMovedLayer(l, p.PaperSize(), L.FMaxPreviewSize, ofs, st, tooLarge);
    } catch (const std::bad_alloc&) {
      for (CLayerData* e : list) delete e;
      list.clear();
      throw;
    }
    if (!nl) {
      for (CLayerData* e : list) delete e;
      list.clear();
      // Of a size that fits, only memory can be missing for it: said by the command's
      // guard unless a block warning already told of it.
      if (!tooLarge && told.count() == 0) throw std::bad_alloc();
      return false;
    }
    list[size_t(k)] = nl.release();
  }
  return true;
}

// Puts the slots' layers in and the replaced ones into the slots; moves the other wanted
// layers in place by ofs. Applying it again with -ofs takes the move back.
static void applyMoveList(CLayerMngr& L, int32_t first, TUndoLayerList& list, TPoint ofs,
                          const std::function<bool(int32_t)>& wanted) {
  for (size_t k = 0; k < list.size(); ++k) {
    const int32_t i = first + int32_t(k);
    if (list[k]) {
      list[k] = L.replaceLayerData(i, std::unique_ptr<CLayerData>(list[k])).release();
    } else if (wanted(i)) {
      L.getLayer(i)->moveParallel(ofs);
    }
  }
}

// together: idx and every entry that moves with it; its raster layers go through the
// move list, its text layers move their text.
bool TPaper::moveLayerSet(TFlowImage* flow, int32_t idx, int32_t first, int32_t n, TPoint ofs, int32_t midx,
                          bool group, bool undo, bool together) {
  CMaskData* sel = maskMngr && midx >= 0 ? maskMngr->getMask(midx) : nullptr;
  if (!CMaskData::hasMask(sel)) {
    sel = nullptr;
    midx = -1;
  }
  auto moves = [&](int32_t i) { return i == idx || layerMngr->canMoveTogether(idx, i); };
  // Which entries move, and which texts, read once before anything changes: asking may
  // need memory, which must not run out halfway through the move or its taking back.
  std::vector<uint8_t> moving, movingText;
  auto moveTexts = [&](TPoint o) {
    for (size_t i = 0; i < movingText.size(); ++i)
      if (movingText[i]) getLayerData(int32_t(i))->moveText(o.x, o.y);
  };
  CWaitCursor wc(m_ownerDW);
  return guardCommand([&] {
    const int32_t count = getLayerCount();
    moving.assign(size_t(count), 0);
    if (together) movingText.assign(size_t(count), 0);
    for (int32_t i = 0; i < count; ++i) {
      const eLayerType t = getLayerData(i)->layerType();
      if (together) {
        const bool m = moves(i);
        moving[size_t(i)] = m && t == ltRaster;
        movingText[size_t(i)] = m && t == ltText;
      } else {
        moving[size_t(i)] = group || i == idx || layerMngr->isLinked(i, idx);
      }
    }
    const std::function<bool(int32_t)> wanted = [&](int32_t i) {
      return i >= 0 && i < int32_t(moving.size()) && moving[size_t(i)] != 0;
    };
    if (group) {
      calcLayerGroupRect(idx, FLastUpdateRect);
    } else if (!calcMoveLayerRect(idx, FLastUpdateRect)) {
      FLastUpdateRect = {0, 0, 0, 0};
      if (together) return true;  // nothing there to move
    }
    auto list = std::make_unique<TUndoLayerList>();
    if (!buildMoveList(*this, first, n, ofs, wanted, *list)) return false;
    const bool rc = undo && recording();
    if (rc) {
      const SEvPoint o{ofs.x, ofs.y};
      bool ok;
      if (together)
        ok = eventRecorder->pushEventLayerMoveEx2(uint16_t(idx), ofs.x, ofs.y, sel != nullptr);
      else if (group)
        ok = eventRecorder->pushEventGroupMovePos(
            sel ? 10 : 9, uint16_t(idx), uint16_t(sel ? midx : 0xFFFF), o, uint32_t(n),
            sel ? (uint32_t(maskMngr->getMaskCount()) << 16) | uint32_t(getLayerCount())
                : uint32_t(getLayerCount()));
      else
        ok = sel ? eventRecorder->pushEventLayerLinkSelectMove(uint16_t(idx), uint16_t(midx), o)
                 : eventRecorder->pushEventLayerLinkMove(uint16_t(idx), o);
      if (!ok) {
        for (CLayerData* e : *list) delete e;
        throw std::bad_alloc();  // the recording could not take it
      }
    }
    applyMoveList(*layerMngr, first, *list, ofs, wanted);
    moveTexts(ofs);
    if (sel) {
      const TPoint v = sel->viewPosition();
      sel->setViewPosition({v.x - ofs.x, v.y - ofs.y});
      maskMngr->updatePreview(sel);
    }
    if (undo && isUsingNewUndo()) {
      TUndoLayerList* raw = list.get();
      TPoint o = ofs;
      CUndoHeld obj = holdUndoLayerList(list.release()), data;
      const udCmdName cn = together ? (sel ? udcnComplexMoveLayersSelectPos : udcnComplexMoveLayersPos)
                           : group  ? (sel ? udcnComplexMoveLayerGroupSelPos : udcnComplexMoveLayerGroupPos)
                                    : (sel ? udcnComplexMoveLayerLinkSelPos : udcnComplexMoveLayerLinkPos);
      const bool pushed = group ? pushUndo(obj, cn, idx, n, intptr_t(&o), midx, data)
                                : pushUndo(obj, cn, idx, intptr_t(&o), midx, 0, data);
      if (!pushed) {  // take it all back
        obj.detach();
        applyMoveList(*layerMngr, first, *raw, {-ofs.x, -ofs.y}, wanted);
        moveTexts({-ofs.x, -ofs.y});
        if (sel) {
          const TPoint v = sel->viewPosition();
          sel->setViewPosition({v.x + ofs.x, v.y + ofs.y});
          maskMngr->updatePreview(sel);
        }
        for (CLayerData* e : *raw) delete e;
        delete raw;
        if (rc) eventRecorder->removeLastEvent();
        return false;
      }
    } else {
      for (CLayerData* e : *list) delete e;
    }
    SetFlow(flow, ActiveLayer(), true);
    RefreshFlow(flow, ActiveLayer(), false, false);
    // The move stands with its event and record: a failure to work out what it covers
    // now only widens the area to refresh.
    try {
      sRect after;
      if (group ? calcLayerGroupRect(idx, after) : calcMoveLayerRect(idx, after))
        unionRect(FLastUpdateRect, after);
    } catch (const std::bad_alloc&) {
      FLastUpdateRect = {0, 0, m_paperSize.x, m_paperSize.y};
    }
    return true;
  });
}

bool TPaper::eventLayerGroupMove(TFlowImage* flow, int32_t idx, int32_t cnt, TPoint ofs, bool undo) {
  return eventLayerGroupSelectMove(flow, idx, -1, cnt, ofs, undo);
}

bool TPaper::eventLayerGroupSelectMove(TFlowImage* flow, int32_t idx, int32_t midx, int32_t cnt, TPoint ofs,
                                       bool undo) {
  // A recorded count never reaches past the list.
  if (!isIndexValid(idx) || cnt < 1 || int64_t(idx) + cnt > getLayerCount() || (ofs.x == 0 && ofs.y == 0))
    return false;
  return moveLayerSet(flow, idx, idx, cnt, ofs, midx, true, undo);
}

bool TPaper::eventLayerLinkMove(TFlowImage* flow, int32_t idx, TPoint ofs, bool undo) {
  return eventLayerLinkSelectMove(flow, idx, -1, ofs, undo);
}

bool TPaper::eventLayerLinkSelectMove(TFlowImage* flow, int32_t idx, int32_t midx, TPoint ofs, bool undo) {
  if (!isIndexValid(idx) || (ofs.x == 0 && ofs.y == 0)) return false;
  return moveLayerSet(flow, idx, 0, getLayerCount(), ofs, midx, false, undo);
}

bool TPaper::eventLayerMoveEx2(TFlowImage* AFlow, int32_t AIndex, int32_t AX, int32_t AY, bool AMoveMask,
                               bool AUndo) {
  if (!isIndexValid(AIndex)) return false;
  if (AX == 0 && AY == 0) return true;
  const int32_t midx = AMoveMask && maskMngr ? maskMngr->getCurIndex() : -1;
  return moveLayerSet(AFlow, AIndex, 0, getLayerCount(), {AX, AY}, midx, false, AUndo, true);
}

}  // namespace zv
