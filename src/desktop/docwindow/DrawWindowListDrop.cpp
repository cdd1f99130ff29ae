// Drops from the tool window's lists: layers, a selection mask or a ruler dragged from
// the list that shows one document onto another document's window become that
// document's own, each drop one recorded step.
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <algorithm>

#include "docwindow/DrawWindow.h"
#include "pixels/mask2Mngr.h"
#include "rulers/rulerMngr.h"

namespace zv {

IToolWindow::eToolList TDrawWindow::toolListOf(const QMimeData* m) {
  if (!m || !m->hasFormat(kToolListMime)) return IToolWindow::eToolList::none;
  const QByteArray kind = m->data(kToolListMime);
  if (kind == "layers") return IToolWindow::eToolList::layers;
  if (kind == "masks") return IToolWindow::eToolList::masks;
  if (kind == "rulers") return IToolWindow::eToolList::rulers;
  return IToolWindow::eToolList::none;
}

bool TDrawWindow::canDropFromList(IToolWindow::eToolList list) const {
  if (!FToolWindow || !FPaper || isEventPlaying() || list == IToolWindow::eToolList::none) return false;
  TDrawWindow* src = FToolWindow->listWindow(list);
  if (!src || !src->Paper() || src->isEventProtected()) return false;
  if (list == IToolWindow::eToolList::masks) {
    const CMaskMngr* mm = src->Paper()->getMaskMngr();
    const int32_t sel = FToolWindow->listSelection(list);
    if (!mm || !mm->chkIndex(sel) || !CMaskData::hasMask(mm->getMask(sel))) return false;
  }
  return true;
}

bool TDrawWindow::dropFromList(IToolWindow::eToolList list) {
  if (!canDropFromList(list)) return false;
  TDrawWindow& src = *FToolWindow->listWindow(list);
  const int32_t sel = FToolWindow->listSelection(list);
  switch (list) {
    case IToolWindow::eToolList::layers:
      return doPasteLayers(src);
    case IToolWindow::eToolList::masks:
      return doPasteMask(src, sel);
    case IToolWindow::eToolList::rulers:
      return doPasteRuler(src, sel);
    default:
      return false;
  }
}

bool TDrawWindow::doPasteLayers(TDrawWindow& src) {
  TPaper& sp = *src.Paper();
  const std::vector<int32_t>& selected = sp.selectedLayerIndexList();
  const sSize dstSize = FPaper->PaperSize();
  const int32_t preview = FPaper->getLayerMngr()->FMaxPreviewSize.x;
  // A raster or text layer: its pixels over at least the destination paper.
  const auto copyLayer = [&](CLayerData& ld) -> std::unique_ptr<CLayerData> {
    CBlockVMTC* img = ld.GetImage(0);
    if (!img) return nullptr;
    const bool text = ld.isTextLayer();
    const sSize size = text ? dstSize
                            : sSize{std::max(img->Width(), dstSize.x + ld.ViewPos.x),
                                    std::max(img->Height(), dstSize.y + ld.ViewPos.y)};
    std::unique_ptr<CLayerData> c = ld.createResizeLayer(size, TPoint{0, 0}, preview);
    if (!c) return nullptr;
    c->copyAttr(ld, text);
    c->ViewPos = ld.ViewPos;
    if (text) c->copyTextImage(ld);
    return c;
  };
  // A set's begin or end entry: its structure and attributes; the pairing is redone below.
  // Its mask stays behind: the pasted-layers record has no room for one, so a replay could
  // not bring it back (raster layers come over without theirs alike).
  const auto copySetEntry = [&](CLayerData& ld) -> std::unique_ptr<CLayerData> {
    auto c = std::make_unique<CLayerData>(ld.index, false);
    const sSize s = ld.imageSize();
    if (!c->createLayer(std::max(s.x, 1), std::max(s.y, 1), preview, ld.GetMode(), ld.layerType()) || !c->copy(ld))
      return nullptr;
    c->setLayerSetPair(nullptr);
    c->DeleteLayerMask();
    return c;
  };
  std::vector<std::unique_ptr<CLayerData>> copies;  // topmost first
  for (int32_t i = sp.MaxLayerIndex(); i >= 0; --i) {
    if (std::find(selected.begin(), selected.end(), i) == selected.end()) continue;
    CLayerData* ld = sp.getLayerData(i);
    // A set is taken at its end entry, whole; its begin entry alone brings nothing.
    if (!ld || ld->layerType() == ltSetBegin) continue;
    if (ld->layerType() != ltSetEnd) {
      if (auto c = copyLayer(*ld)) copies.push_back(std::move(c));
      continue;
    }
    const int32_t b = sp.getLayerMngr()->setBeginOf(i);
    if (b < 0) continue;
    // Ends wait on a stack for the begin entries below them, so nested sets pair inside out.
    std::vector<std::unique_ptr<CLayerData>> set;
    std::vector<CLayerData*> open;
    bool whole = true;
    for (int32_t k = i; k >= b && whole; --k) {
      CLayerData& e = *sp.getLayerData(k);
      const eLayerType t = e.layerType();
      std::unique_ptr<CLayerData> c = t == ltSetBegin || t == ltSetEnd ? copySetEntry(e) : copyLayer(e);
      if (!c) {
        // Members without pixels are left out; a set entry that cannot be copied spoils the set.
        whole = t != ltSetBegin && t != ltSetEnd;
        continue;
      }
      if (t == ltSetEnd) open.push_back(c.get());
      if (t == ltSetBegin) {
        if (open.empty()) {
          whole = false;
          continue;
        }
        c->setLayerSetPair(open.back());
        open.back()->setLayerSetPair(c.get());
        open.pop_back();
      }
      set.push_back(std::move(c));
    }
    if (whole && open.empty())
      for (auto& c : set) copies.push_back(std::move(c));
    // Members were taken with their set; selected ones are not copied twice.
    i = b;
  }
  StopMergeThread();
  const bool ok = !copies.empty() && FPaper->EventPasteLayers(copies, FPaper->ActiveLayer(), true);
  if (ok) {
    setModified(true);
    refreshAfterPlayback(true);
  }
  if (FToolWindow) FToolWindow->UpdateLayerView();
  update();
  return ok;
}

bool TDrawWindow::doPasteMask(TDrawWindow& src, int32_t maskIdx) {
  CMaskMngr* sm = src.Paper()->getMaskMngr();
  CMaskData* md = sm && sm->chkIndex(maskIdx) ? sm->getMask(maskIdx) : nullptr;
  if (!CMaskData::hasMask(md)) return false;
  TChannel ch;
  CBlockVCH* img = md->Image();
  if (!ch.Resize(img->Width(), img->Height()) || !img->copyTo(ch, 0, 0, false)) return false;
  const CMaskMngr* dm = FPaper->getMaskMngr();
  const int32_t at = dm ? std::max(dm->getCurIndex(), -1) + 1 : 0;
  const bool ok = FPaper->eventPasteMask(at, &ch, md->viewPosition(), md->Caption(), true);
  if (ok) {
    UpdateAnts();
    if (FToolWindow) FToolWindow->UpdateMaskView();
    setModified(true);
  }
  return ok;
}

bool TDrawWindow::doPasteRuler(TDrawWindow& src, int32_t rulerIdx) {
  const TRulerData* r = src.Paper()->getRulerData(rulerIdx);
  if (!r) return false;
  std::unique_ptr<TRulerData> copy = r->clone();
  if (!copy) return false;
  const bool ok = FPaper->eventPasteNewRuler(FPaper->getActiveRulerIndex() + 1, std::move(copy), true);
  if (ok) {
    setModified(true);
    makeRulerImage();
    BltPaperView(nullptr);
    update();
    if (FToolWindow) FToolWindow->UpdateRulerView(true);
  }
  return ok;
}

}  // namespace zv
