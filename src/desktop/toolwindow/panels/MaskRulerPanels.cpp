/*
 * Runs two tool window pages, one for the selections (masks) and one for the rulers. Each sends
 * clicks and drops to a main-window action or to the paper's own command, then sets its controls
 * again from the document, and keeps its list attached to the same window as itself. On the ruler
 * page the buttons all go through BtnRulerClick, and a ruler dropped on delete joins them there.
 * That page also holds the ruler edit mode, which BtnRulerClick toggles and UpdateRulerView ends
 * once the active ruler is no longer shown.
 */
#include "toolwindow/panels/MaskRulerPanels.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "docwindow/DrawWindow.h"
#include "rulers/Perspective.h"
#include "rulers/rulerMngr.h"

namespace zv {

namespace {
// Group 0 makes a plain push button. Another number makes a toggle that can be released again, and
// buttons sharing that number release each other.
TzVGlyphButton* button(QWidget* parent, TzVGlyphType g, int group, QLayout* into) {
  auto* b = new TzVGlyphButton(parent);
  b->SetGlyphType(g);
  b->setFixedSize(24, 24);
  if (group) {
    b->SetGroupIndex(group);
    b->SetAllowAllUp(true);
  }
  into->addWidget(b);
  return b;
}
// Null answers false, so the active ruler can be passed untested. A true result is also what
// permits the casts to TPerspectiveData in BtnRulerClick and setPersSnap.
bool isPerspective(const TRulerData* r) {
  return r && (r->rulerType() == typeRulerPersOne || r->rulerType() == typeRulerPersTwo ||
               r->rulerType() == typeRulerPersThree);
}
}  // namespace

// ---- masks ----------------------------------------------------------------------------------

TMaskPanelView::TMaskPanelView(TDocViewActions& actions, QWidget* parent) : QWidget(parent), FActions(actions) {
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(2, 2, 2, 2);
  FLstMask = new TMaskListView(this);
  FLstMask->SetSupportCommand(LvCmd(lvcSelect) | LvCmd(lvcMove) | LvCmd(lvcDrag) | LvCmd(lvcDrop) |
                              LvCmd(lvcEditDialog));
  v->addWidget(FLstMask, 1);
  auto* h = new QHBoxLayout;
  h->addStretch(1);
  FBtnMskNew = button(this, zgCreate, 0, h);
  FBtnMskDel = button(this, zgDelete, 0, h);
  v->addLayout(h);
  FBtnMskNew->OnClick = [this](TItemPicker*) { BtnMskNewClick(); };
  FBtnMskDel->OnClick = [this](TItemPicker*) { BtnMskDelClick(); };
  FLstMask->OnChange = [this](TzVListView*) { UpdateMaskView(); };
  // A selection row dragged out of the list onto the new or delete button.
  TzVListView::SetButtonDrop(FBtnMskNew, {[this](TzVListView* s) { return s == FLstMask && AcceptDropOnNew(); },
                                          [this](TzVListView*) { DropOnNew(); }});
  TzVListView::SetButtonDrop(FBtnMskDel, {[this](TzVListView* s) { return s == FLstMask && AcceptDropOnDelete(); },
                                          [this](TzVListView*) { DropOnDelete(); }});
  UpdateMaskView();
}

void TMaskPanelView::SetWindow(TDrawWindow* w) {
  if (w == FWindow) return;
  FLstMask->Detach();
  FWindow = w;
  // Attached once FWindow is set, because the list's OnChange runs UpdateMaskView, which reads it.
  if (w) FLstMask->Attach(w);
  UpdateMaskView();
}

void TMaskPanelView::SetPlay(bool play) {
  FIsPlay = play;
  UpdateMaskView();
}

// Common end of the new and delete clicks. It needs a window, which both callers have made sure of
// with editable().
void TMaskPanelView::after() {
  FWindow->UpdateAnts();
  FWindow->setModified(true);
  UpdateMaskView();
}

void TMaskPanelView::BtnMskNewClick() {
  if (!editable()) return;
  TPaper& p = *FWindow->Paper();
  if (FActions.ActMaskNew)
    FActions.ActMaskNew();
  else
    p.eventSelectInsert(p.FlowImage(), p.ActiveLayer(), p.getActiveMaskIndex(), true);
  after();
}

void TMaskPanelView::BtnMskDelClick() {
  // One selection must remain, so with a count of 1 the click does nothing, in step with the
  // button state in UpdateMaskView. The order matters too: editable() vouches for the window and
  // the paper before the count is read.
  if (!editable() || FWindow->Paper()->getMaskCount() <= 1) return;
  TPaper& p = *FWindow->Paper();
  if (FActions.ActMaskDel)
    FActions.ActMaskDel();
  else
    p.eventSelectRemove(p.FlowImage(), p.ActiveLayer(), p.getActiveMaskIndex(), true);
  after();
}

bool TMaskPanelView::AcceptDropOnNew() const {
  const int s = FLstMask->SelectIndex();
  // A negative index means no row, so it is ruled out before the list is asked. The copy goes to
  // the index after the row, in DropOnNew as well.
  return s >= 0 && FLstMask->CanDuplicateItem(s + 1, FLstMask, s);
}
void TMaskPanelView::DropOnNew() {
  if (!AcceptDropOnNew()) return;
  const int s = FLstMask->SelectIndex();
  if (FActions.ActMaskDup)
    FActions.ActMaskDup();
  else
    FLstMask->DuplicateItem(FLstMask, s + 1, s, true);
  UpdateMaskView();
}
bool TMaskPanelView::AcceptDropOnDelete() const { return FLstMask->CanDeleteItem(FLstMask->SelectIndex()); }
void TMaskPanelView::DropOnDelete() {
  if (!AcceptDropOnDelete()) return;
  if (FActions.ActMaskDel)
    FActions.ActMaskDel();
  else
    FLstMask->DeleteItem(FLstMask->SelectIndex(), true);
  UpdateMaskView();
}

void TMaskPanelView::UpdateMaskView() {
  const bool tr = IsTransforming && IsTransforming(), te = IsTextEditing && IsTextEditing();
  const bool busy = FWindow && !FWindow->canChangeView();
  // True only with a window and a paper, so the getMaskCount call further down can rely on it.
  const bool can = editable() && !tr && !te && !busy;
  FBtnMskNew->setEnabled(can);
  // During playback the list ignores the mouse but is not disabled for it, unlike in a transform
  // or a text edit.
  FLstMask->IgnoreMouseEvent = FIsPlay;
  FLstMask->setEnabled(FWindow && !tr && !te && !busy);
  FBtnMskDel->setEnabled(can && FWindow->Paper()->getMaskCount() > 1);
  FLstMask->DrawItems(true);
  FLstMask->UpdateDisplayPosition(false);
  FLstMask->update();
}

// ---- rulers ---------------------------------------------------------------------------------

TRulerPanelView::TRulerPanelView(TDocViewActions& actions, QWidget* parent) : QWidget(parent), FActions(actions) {
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(2, 2, 2, 2);
  auto* top = new QHBoxLayout;
  // These three have a group number each, so they go up and down independently.
  FBtnRulerSnap = button(this, zgRuler, 2001, top);
  FBtnRulerDisp = button(this, zgDisplayGrid, 2002, top);
  FBtnRuler = button(this, zgPen, 2003, top);
  // The three planes form one group: at most one is down.
  FBtnRulerFloor = button(this, zgOffsetX, 2004, top);
  FBtnRulerWall1 = button(this, zgOffsetY, 2004, top);
  FBtnRulerWall2 = button(this, zgFlat, 2004, top);
  top->addStretch(1);
  v->addLayout(top);
  FLstRuler = new TRulerListView(this);
  FLstRuler->SetSupportCommand(LvCmd(lvcSelect) | LvCmd(lvcMove) | LvCmd(lvcDrag) | LvCmd(lvcDrop) |
                               LvCmd(lvcEditDialog));
  // Off until UpdateRulerView finds a selected ruler.
  FLstRuler->UseSelectPreview = false;
  v->addWidget(FLstRuler, 1);
  auto* h = new QHBoxLayout;
  h->addStretch(1);
  FBtnRulerNew = button(this, zgCreate, 0, h);
  FBtnRulerDel = button(this, zgDelete, 0, h);
  v->addLayout(h);
  const std::pair<TzVGlyphButton*, eRulerButton> all[] = {
      {FBtnRulerSnap, eRulerButton::snap},   {FBtnRulerDisp, eRulerButton::show},   {FBtnRuler, eRulerButton::edit},
      {FBtnRulerFloor, eRulerButton::floor}, {FBtnRulerWall1, eRulerButton::wall1}, {FBtnRulerWall2, eRulerButton::wall2},
      {FBtnRulerNew, eRulerButton::create},  {FBtnRulerDel, eRulerButton::remove}};
  // The kind is copied into each lambda, as the table is local to the constructor. Writing k = k
  // is needed because C++17 does not let a lambda capture a structured binding by its plain name.
  for (auto [b, k] : all) b->OnClick = [this, k = k](TItemPicker*) { BtnRulerClick(k); };
  FLstRuler->OnChange = [this](TzVListView*) { UpdateRulerView(true); };
  // A ruler row dragged out of the list onto the new or delete button.
  TzVListView::SetButtonDrop(FBtnRulerNew, {[this](TzVListView* s) { return s == FLstRuler && AcceptDropOnNew(); },
                                            [this](TzVListView*) { DropOnNew(); }});
  TzVListView::SetButtonDrop(FBtnRulerDel, {[this](TzVListView* s) { return s == FLstRuler && AcceptDropOnDelete(); },
                                            [this](TzVListView*) { DropOnDelete(); }});
  UpdateRulerView(true);
}

void TRulerPanelView::SetWindow(TDrawWindow* w) {
  if (w == FWindow) return;
  FLstRuler->Detach();
  FWindow = w;
  if (w) FLstRuler->Attach(w);
  // A running ruler edit mode survives the switch only if this call finds a visible active ruler
  // in the new window.
  UpdateRulerView(true);
}

void TRulerPanelView::SetPlay(bool play) {
  FIsPlay = play;
  // Playback disables the display button, so this also ends a running ruler edit mode.
  UpdateRulerView(true);
}

void TRulerPanelView::refreshWindow() {
  // The image is rebuilt before the repaint is asked for, so that the paint shows the rulers as
  // they are now. Callers must have tested FWindow.
  FWindow->makeRulerImage();
  FWindow->update();
}

// The flag, its button and the listener change together here, so FRulerEdit should not be set
// elsewhere. The listener runs last and finds the new state.
void TRulerPanelView::setRulerEdit(bool on) {
  FRulerEdit = on;
  FBtnRuler->SetDown(on);
  if (OnRulerEditMode) OnRulerEditMode(on);
}

void TRulerPanelView::BtnRulerClick(eRulerButton b) {
  if (!FWindow) return;
  TPaper& p = *FWindow->Paper();
  // The nested call toggles the mode, and since FRulerEdit is true here that turns it off. The
  // edit kind is not in this test, so the nesting stops after one level.
  if (FRulerEdit && (b == eRulerButton::show || b == eRulerButton::create || b == eRulerButton::remove))
    BtnRulerClick(eRulerButton::edit);  // those buttons leave ruler edit mode first
  switch (b) {
    case eRulerButton::snap:
      FWindow->changeSnapRuler();
      break;
    case eRulerButton::show:
      FWindow->dragMoveObjectExecute();
      if (const TRulerData* a = p.getActiveRulerData()) {
        p.eventRulerActivate(p.getActiveRulerIndex(), !a->visible(), true);
        refreshWindow();
        FWindow->setModified(true);
      }
      break;
    case eRulerButton::edit:
      FWindow->dragMoveObjectExecute();
      // A hidden ruler is shown first, because the UpdateRulerView call at the end would otherwise
      // end the mode straight away.
      if (!FRulerEdit && p.getActiveRulerData() && !p.getActiveRulerData()->visible())
        p.eventRulerActivate(p.getActiveRulerIndex(), true, true);
      setRulerEdit(!FRulerEdit);
      refreshWindow();
      break;
    case eRulerButton::floor:
    case eRulerButton::wall1:
    case eRulerButton::wall2: {
      TRulerData* a = p.getActiveRulerData();
      if (!a) break;
      TzVGlyphButton* btn = b == eRulerButton::floor   ? FBtnRulerFloor
                            : b == eRulerButton::wall1 ? FBtnRulerWall1
                                                       : FBtnRulerWall2;
      if (isPerspective(a)) {
        const uint8_t plane = b == eRulerButton::floor ? pssFloor : b == eRulerButton::wall1 ? pssWall1 : pssWall2;
        // The new state is derived from the ruler's flags, not from the button: if FSnapState
        // holds the floor bit, a click on floor releases it, and if not, presses it. The group
        // frees the other two, and setPersSnap then reads all three buttons.
        btn->SetDown(!(static_cast<TPerspectiveData*>(a)->FSnapState & plane));
      } else {
        // Other rulers have no planes, so the button comes back up and setPersSnap leaves the
        // ruler alone.
        btn->SetDown(false);
      }
      setPersSnap();
      break;
    }
    case eRulerButton::create: {
      std::u16string name = p.getRulerMngr()->getNewRulerName();
      int type = typeRulerPersOne;
      uint8_t opaque = 255;
      // Without a dialog callback nothing is created. The editable() test comes after the dialog,
      // so that a state that changed while it was open counts.
      if (ExecNewRulerDialog && ExecNewRulerDialog(name, type, opaque) && editable()) {
        const sSize s = p.PaperSize();
        // The ruler is added after the last one and spans the whole paper: with 2 rulers on a
        // paper of 800 by 600 it gets index 2 and the rectangle 0, 0, 800, 600.
        if (p.eventRulerAddFast(p.getRulerCount(), name, type, opaque, sRect{0, 0, s.x, s.y}, true)) {
          refreshWindow();
          FWindow->setModified(true);
        }
      }
      break;
    }
    case eRulerButton::remove:
      if (p.getRulerCount() > 0 && editable()) {
        if (FActions.actRlrDel)
          FActions.actRlrDel();
        else if (p.eventRulerRemove(p.getActiveRulerIndex(), true))
          refreshWindow();
      }
      break;
    default: break;
  }
  UpdateRulerView(true);
}

// Copies the three plane buttons into the active perspective ruler, so the buttons must be set
// before the call. No ruler, or one of another type, is left untouched.
void TRulerPanelView::setPersSnap() {
  if (!FWindow) return;
  TRulerData* a = FWindow->Paper()->getActiveRulerData();
  if (!isPerspective(a)) return;
  static_cast<TPerspectiveData*>(a)->setSnapMode(FBtnRulerFloor->Down(), FBtnRulerWall1->Down(), FBtnRulerWall2->Down());
}

// The edit handler toggles, so it is called only while the mode is on; otherwise it would start
// it.
void TRulerPanelView::endRulerEdit() {
  if (FRulerEdit) BtnRulerClick(eRulerButton::edit);
}

bool TRulerPanelView::AcceptDropOnNew() const {
  const TPaper* p = FWindow ? FWindow->Paper() : nullptr;
  return p && editable() && p->getActiveRulerData() && p->getActiveRulerData()->isKnownKind();
}
void TRulerPanelView::DropOnNew() {
  if (!AcceptDropOnNew()) return;
  TPaper& p = *FWindow->Paper();
  if (FActions.actRlrDup)
    FActions.actRlrDup();
  else if (p.eventRulerDuplicate(p.getActiveRulerIndex(), true))
    refreshWindow();
  UpdateRulerView(true);
}
bool TRulerPanelView::AcceptDropOnDelete() const {
  return FWindow && editable() && FWindow->Paper()->getActiveRulerData();
}
void TRulerPanelView::DropOnDelete() {
  if (!AcceptDropOnDelete()) return;
  // Going through the button's handler means that a drop, too, leaves ruler edit mode before the
  // ruler is removed.
  BtnRulerClick(eRulerButton::remove);
}

void TRulerPanelView::UpdateRulerView(bool selectPreview) {
  const bool ed = editable();
  const TPaper* p = FWindow ? FWindow->Paper() : nullptr;
  const TRulerData* a = p ? p->getActiveRulerData() : nullptr;
  const bool persp = ed && isPerspective(a);
  // The paper is read only when ed is true, which implies that there is one. Otherwise the count
  // is 0 and the preview index is cleared below.
  const int count = ed ? p->getRulerCount() : 0;
  if (count == 0)
    FLstRuler->SetSelectPreviewIndex(-1);
  else if (selectPreview && FWindow)
    FLstRuler->SetSelectPreviewIndex(p->getActiveRulerIndex());
  const bool tr = transforming(), te = textEditing();
  const bool busy = FWindow && !FWindow->canChangeView();
  FLstRuler->IgnoreMouseEvent = FIsPlay;
  FLstRuler->setEnabled(FWindow && !tr && !FIsPlay && !te && !busy);
  FLstRuler->UseSelectPreview = FWindow && p->getSelectRulerIndex() >= 0;
  if (FLstRuler->UseSelectPreview) FLstRuler->SetSelectPreviewIndex(p->getActiveRulerIndex());
  const bool A = FWindow && !tr && !FIsPlay;
  // Buttons that act on a ruler need a selected one, which UseSelectPreview tells at this point;
  // the new button further down depends on A alone.
  const bool use = A && FLstRuler->UseSelectPreview;
  for (TzVGlyphButton* b : {FBtnRulerSnap, FBtnRulerDisp, FBtnRuler, FBtnRulerDel}) b->setEnabled(use);
  for (TzVGlyphButton* b : {FBtnRulerFloor, FBtnRulerWall1, FBtnRulerWall2}) b->setEnabled(use && persp);
  FBtnRulerNew->setEnabled(A);
  FBtnRulerSnap->SetDown(ed && FWindow->bSnap && FWindow->isSnapRuler());
  // Reads the button's enabled state, so it has to come after the loop that sets it.
  FBtnRulerDisp->SetDown(FBtnRulerDisp->isEnabled() && ed && a && a->visible());
  // Edit mode lasts only while the display button is down, which takes an enabled page, an
  // editable document and a visible active ruler. The check must follow the SetDown above to see
  // the fresh state.
  if (FRulerEdit && !FBtnRulerDisp->Down()) setRulerEdit(false);
  FLstRuler->UpdateDisplayPosition(false);
  FLstRuler->DrawItems(true);
}

}  // namespace zv
