/*
 * Builds the layer page's controls and turns their events into commands on the attached window's
 * paper. The handlers check that the document takes edits, run a main-window action or the paper's
 * own command, and update the display; UpdateLayerView copies the document's state back into the
 * controls. FFilling marks that copying, so that the controls' callbacks do not take it for user
 * input. An opacity edit spans several calls: LayerDensityStart saves the layers and their
 * opacities, LayerDensityChange shows the value live, and LayerDensityEnd puts the old opacities
 * back and records one step.
 */
#include "toolwindow/panels/LayerPanel.h"

#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "brush/modedef2.h"
#include "docwindow/DrawWindow.h"

namespace zv {

// Adding 0.5 before the truncation rounds half up, and the clamp keeps the result in a byte: 50
// percent gives 127.5 + 0.5, so 128.
uint8_t PercentToByte(float percent) {
  return uint8_t(std::clamp(int(std::trunc(double(percent) * 255.0 / 100.0 + 0.5)), 0, 255));
}
// Also rounded, and not an exact inverse: 127 gives 49.8 and 128 gives 50.2, so both show as 50,
// and 50 goes back to 128. A byte sent through the percent field can therefore come back changed.
int ByteToPercent(uint8_t b) { return std::clamp(int(std::trunc(double(b) * 100.0 / 255.0 + 0.5)), 0, 100); }

// The window and its paper are tested before the window is asked, so a null window answers false
// and a true result lets the caller use the paper.
bool DocViewEditable(const TDrawWindow* w) { return w && w->Paper() && w->canAcceptEditCmd(false, false, true, true); }

// Without a selection the active layer stands in. The result is empty when there is no selection
// and the active index has no layer data, so callers must cope with an empty list.
std::vector<int32_t> SelectedOrActiveLayers(const TPaper& p) {
  std::vector<int32_t> l = const_cast<TPaper&>(p).selectedLayerIndexList();
  if (l.empty() && p.getLayerData(p.ActiveLayer())) l.push_back(p.ActiveLayer());
  return l;
}

namespace {
// The states of the three toggles over the layers a command acts on: the transparency
// lock when any has it, clipping and lock when all have them.
bool anyProtected(const TPaper& p) {
  for (int32_t i : SelectedOrActiveLayers(p))
    if (p.getLayerData(i)->MaskProtected()) return true;
  return false;
}
bool allClipped(const TPaper& p) {
  const auto l = SelectedOrActiveLayers(p);
  // An empty list would fall through the loop and count as all clipped.
  if (l.empty()) return false;
  for (int32_t i : l)
    if (!p.getLayerData(i)->isClipped()) return false;
  return true;
}
bool allLocked(const TPaper& p) {
  const auto l = SelectedOrActiveLayers(p);
  if (l.empty()) return false;
  // A locked parent set counts as well, so the button can be down for a layer whose own lock is
  // off.
  for (int32_t i : l)
    if (!p.getLayerData(i)->Locked() && !p.isParentLayersetLocked(i)) return false;
  return true;
}

TzVGlyphButton* glyphButton(QWidget* parent, TzVGlyphType g, bool toggle, QLayout* into) {
  auto* b = new TzVGlyphButton(parent);
  b->SetGlyphType(g);
  b->setFixedSize(24, 24);
  if (toggle) {
    // The glyph number gives each toggle a group of its own, so pressing one does not release its
    // neighbours; all-up lets a lone button be released again.
    b->SetGroupIndex(1000 + int(g));
    b->SetAllowAllUp(true);
  }
  into->addWidget(b);
  return b;
}
}  // namespace

TLayerPanelView::TLayerPanelView(TDocViewActions& actions, QWidget* parent) : QWidget(parent), FActions(actions) {
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(2, 2, 2, 2);
  v->setSpacing(2);
  auto* top = new QHBoxLayout;
  FDrpLyrMode = new TBlendModeDropDown(this);
  FDrpLyrMode->setFixedHeight(22);
  top->addWidget(FDrpLyrMode, 1);
  FLblLyrDens = new TDblClickLabel(QObject::tr("Opacity"), this);
  top->addWidget(FLblLyrDens);
  EdtLyrDens = new TNumEdit(this);
  EdtLyrDens->setFixedWidth(36);
  top->addWidget(EdtLyrDens);
  top->addWidget(new QLabel(QStringLiteral("%"), this));
  v->addLayout(top);
  auto* toggles = new QHBoxLayout;
  FBtnPrtLyrA = glyphButton(this, zgProtectAlpha, true, toggles);
  FBtnClipping = glyphButton(this, zgLayerClipping, true, toggles);
  FBtnLock = glyphButton(this, zgLayerLock, true, toggles);
  toggles->addStretch(1);
  v->addLayout(toggles);
  FLstLyr = new TLayerListView(this);
  FLstLyr->SetSupportCommand(LvCmd(lvcSelect) | LvCmd(lvcMove) | LvCmd(lvcDrag) | LvCmd(lvcDrop) |
                             LvCmd(lvcEditDialog));
  v->addWidget(FLstLyr, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  FBtnLyrNew = glyphButton(this, zgCreate, false, buttons);
  FBtnSetNew = glyphButton(this, zgSet, false, buttons);
  FBtnMaskNew = glyphButton(this, zgLayerMask, false, buttons);
  FBtnLyrDel = glyphButton(this, zgDelete, false, buttons);
  v->addLayout(buttons);

  // The range and the default are set before OnChange is assigned, so this setup cannot start an
  // opacity change.
  NumLyrDens.SetValues(100, 0, 100);
  NumLyrDens.SetValueDefault(100);
  EdtLyrDens->SetAssociate(&NumLyrDens);
  NumLyrDens.OnChange = [this](TNumMngr*) {
    if (!FFilling) LayerDensityChange();
  };
  // Qt sends this on Enter and on loss of focus. LayerDensityEnd returns at once when no edit is
  // running, so a second signal records nothing.
  connect(EdtLyrDens, &QLineEdit::editingFinished, this, [this] { LayerDensityEnd(); });
  // QLineEdit has no signal for gaining the focus, so the start of an edit is caught in
  // eventFilter.
  EdtLyrDens->installEventFilter(this);
  FLblLyrDens->OnDblClick = [this] { LayerDensityReset(); };
  FDrpLyrMode->OnChange = [this](TItemPicker*) {
    if (!FFilling) LayerBlendChange(FDrpLyrMode->BlendMode());
  };
  // The three toggles need no FFilling test here, because runToggle makes it.
  FBtnPrtLyrA->OnDown = [this](TItemPicker* b) { ProtectLayerAlphaChange(b->Down()); };
  FBtnClipping->OnDown = [this](TItemPicker* b) { LayerClippingChange(b->Down()); };
  FBtnLock->OnDown = [this](TItemPicker* b) { LayerLockChange(b->Down()); };
  FBtnLyrNew->OnClick = [this](TItemPicker*) { BtnLyrNewClick(QGuiApplication::keyboardModifiers()); };
  FBtnSetNew->OnClick = [this](TItemPicker*) { BtnSetNewClick(); };
  FBtnLyrDel->OnClick = [this](TItemPicker*) { BtnLyrDelClick(); };
  FBtnMaskNew->OnClick = [this](TItemPicker*) { BtnLyrMaskNewClick(QGuiApplication::keyboardModifiers()); };
  FLstLyr->OnChange = [this](TzVListView*) { UpdateLayerView(); };
  // A layer row (or its mask) dragged out of the list onto a button.
  auto dropOn = [this](QWidget* b, bool (TLayerPanelView::*accept)() const, void (TLayerPanelView::*drop)()) {
    // Drags from another list are refused, because the accept and drop methods work from FLstLyr
    // and FWindow and not from the sender.
    TzVListView::SetButtonDrop(b, {[this, accept](TzVListView* s) { return s == FLstLyr && (this->*accept)(); },
                                   [this, drop](TzVListView*) { (this->*drop)(); }});
  };
  dropOn(FBtnLyrNew, &TLayerPanelView::AcceptDropOnNew, &TLayerPanelView::DropOnNew);
  dropOn(FBtnSetNew, &TLayerPanelView::AcceptDropOnSetNew, &TLayerPanelView::DropOnSetNew);
  dropOn(FBtnLyrDel, &TLayerPanelView::AcceptDropOnDelete, &TLayerPanelView::DropOnDelete);
  UpdateLayerView();
}

// The list is a child widget that Qt deletes in the QWidget destructor, when this class's own
// members are already gone. A change reported then would run UpdateLayerView on them.
TLayerPanelView::~TLayerPanelView() { FLstLyr->OnChange = nullptr; }

bool TLayerPanelView::eventFilter(QObject* o, QEvent* e) {
  // Entering the opacity edit starts an edit; leaving it ends it as one step.
  if (o == EdtLyrDens && e->type() == QEvent::FocusIn) LayerDensityStart();
  // The event is only watched. Returning true would swallow it, and the edit would not get its
  // focus handling.
  return QWidget::eventFilter(o, e);
}

// Null detaches the view. A running opacity edit must be ended while FWindow still points to the
// old document, since LayerDensityEnd writes through FWindow.
void TLayerPanelView::SetWindow(TDrawWindow* w) {
  if (w == FWindow) return;
  // An opacity edit ends on the document it began on (a window going away takes its
  // unrecorded preview with it).
  if (w && FWindow)
    LayerDensityEnd();
  else
    FDensityUpdate = false;
  FLstLyr->Detach();
  FWindow = w;
  // Attached after FWindow is set, so that a change the list reports meanwhile makes
  // UpdateLayerView read the new window.
  if (w) FLstLyr->Attach(w);
  UpdateLayerView();
}

void TLayerPanelView::SetPlay(bool play) {
  FIsPlay = play;
  UpdateLayerView();
}

void TLayerPanelView::refresh(bool merge) {
  // With merge set, the merge thread is started as well, for the rectangle the paper last updated.
  // The blend preview passes false and only repaints.
  if (!FWindow) return;
  FWindow->UpdatePaperView(nullptr, true);
  FWindow->update();
  if (merge) {
    const sBox box = rectToBox(FWindow->Paper()->LastUpdateRect());
    FWindow->StartMergeThread(&box, false, false);
  }
}

// ---- blend mode ----------------------------------------------------------------------------

void TLayerPanelView::LayerBlendPopupStart() {
  if (FIsPlay || !editable()) return;
  const CLayerData* a = FWindow->Paper()->getActiveLayerData();
  // Has to be saved before the first preview: a previewed mode taken here would be put back at the
  // end as if it were the original.
  FOriginalLayerMode = a ? a->GetMode() : LM_STD;
}

void TLayerPanelView::LayerBlendPreview(TBlendMode position) {
  if (FIsPlay || !editable()) return;
  // The preview shows the mode without recording it; the pop-up's end gives it back.
  TPaper& p = *FWindow->Paper();
  if (CLayerData* a = p.getActiveLayerData()) {
    a->SetMode(GetLayerModeAt(position));
    refresh(false);
  }
}

void TLayerPanelView::LayerBlendPopupEnd() {
  if (FIsPlay || !editable()) return;
  FWindow->StopMergeThread();
  // The original goes back even if a new mode is about to be chosen. LayerBlendChange compares the
  // choice with the layer's mode, so a preview left in place would look like no change and nothing
  // would be recorded.
  if (CLayerData* a = FWindow->Paper()->getActiveLayerData()) a->SetMode(FOriginalLayerMode);
  refresh(false);
}

void TLayerPanelView::LayerBlendChange(TBlendMode position) {
  if (FIsPlay || !editable() || FBlendUpdate) return;
  // Blocks a nested call that arrives while this one is still running; the flag is cleared on the
  // last line, so no return may be added in between.
  FBlendUpdate = true;
  TPaper& p = *FWindow->Paper();
  const TLayerMode mode = GetLayerModeAt(position);
  FWindow->dragMoveObjectExecute();
  const CLayerData* a = p.getActiveLayerData();
  // Choosing the mode the layer already has runs no command, so it leaves neither an undo step nor
  // a modified mark.
  if (a && a->GetMode() != mode && p.EventLayerMode(p.ActiveLayer(), mode, true)) {
    FWindow->setModified(true);
    refresh(true);
  } else {
    refresh(false);
  }
  FLstLyr->UpdateDisplayPosition(true);
  FBlendUpdate = false;
}

// ---- opacity ---------------------------------------------------------------------------------

void TLayerPanelView::LayerDensityStart() {
  // A start during a running edit is ignored. It would replace the saved opacities with live ones,
  // and the end could no longer restore the true starting values.
  if (!editable() || FDensityUpdate) return;
  FDensityUpdate = true;
  const TPaper& p = *FWindow->Paper();
  FDensityLayers.clear();
  for (int32_t i : SelectedOrActiveLayers(p))
    if (const CLayerData* l = p.getLayerData(i)) FDensityLayers.emplace_back(l->uniqueID, l->Opacity());
  // The active layer's identity and the layer count are what UpdateLayerView compares later to see
  // that the edit has lost its layers.
  const CLayerData* a = p.getActiveLayerData();
  FDensityActive = a ? a->uniqueID : 0;
  FDensityCount = p.getLayerCount();
}

// Maps the saved identities to the rows they have now. A layer that is gone is left out, so the
// result can be shorter than FDensityLayers or empty, and it follows the saved order, not the row
// order.
std::vector<int32_t> TLayerPanelView::densityLayerRows() const {
  std::vector<int32_t> rows;
  const TPaper& p = *FWindow->Paper();
  for (const auto& [id, opacity] : FDensityLayers)
    for (int32_t i = 0; i < p.getLayerCount(); ++i)
      if (p.getLayerData(i)->uniqueID == id) rows.push_back(i);
  return rows;
}

void TLayerPanelView::LayerDensityChange() {
  if (FIsPlay || !editable()) return;
  TPaper& p = *FWindow->Paper();
  // A change outside a running edit (the wheel over the field, or typing on after a row
  // change ended the edit while the field kept the focus) is an edit of its own: the
  // layers' opacities are taken before it, so that it is recorded on the layers it
  // changes.
  const bool own = !FDensityUpdate;
  if (own) LayerDensityStart();
  const uint8_t b = PercentToByte(std::trunc(NumLyrDens.Value()));
  // The last argument keeps this live change out of the undo record; LayerDensityEnd makes the
  // recorded one.
  if (p.EventMultipleLayersOpacity(densityLayerRows(), b, false)) refresh(true);
  // With the focus in the field the edit stays open until editingFinished. Without it that signal
  // would not come, so the change is recorded at once.
  if (own && !EdtLyrDens->hasFocus()) LayerDensityEnd();
}

void TLayerPanelView::LayerDensityEnd() {
  if (!FWindow || !FDensityUpdate) return;
  // Cleared before the work below, so that a call coming back here through UpdateLayerView finds
  // no edit to end.
  FDensityUpdate = false;
  if (!editable()) return;
  TPaper& p = *FWindow->Paper();
  // The merge thread is stopped before the layers' opacities are changed beneath it.
  FWindow->StopMergeThread();
  const uint8_t b = PercentToByte(NumLyrDens.Value());
  // The live changes went unrecorded: each layer of the edit gets its opacity from before
  // it back, found by identity (rows may have moved), and the edit is then one step.
  std::vector<int32_t> layers;
  for (const auto& [id, opacity] : FDensityLayers)
    for (int32_t i = 0; i < p.getLayerCount(); ++i)
      if (CLayerData* l = p.getLayerData(i); l->uniqueID == id) {
        // For an edit from 204 down to 128, 204 goes back here and the command below records 204
        // to 128. Recorded from the live value, an undo would stay at 128.
        l->setOpacity(opacity);
        layers.push_back(i);
      }
  FDensityLayers.clear();
  // One differing layer is enough: with layers at 204 and 128 and a target of 128 the command
  // still runs. If the value ends where it began, or none of the layers exists any more, no step
  // is recorded.
  const bool differs = std::any_of(layers.begin(), layers.end(), [&](int32_t i) {
    return p.getLayerData(i)->Opacity() != b;
  });
  // The live changes went unrecorded: the edit as a whole is one step from the opacities
  // before it.
  if (differs && p.EventMultipleLayersOpacity(layers, b, true)) FWindow->setModified(true);
  // Needed without a recorded step too, since the restored opacities must replace the live ones on
  // screen.
  refresh(true);
  FLstLyr->UpdateDisplayPosition(true);
}

void TLayerPanelView::LayerDensityReset() {
  if (FIsPlay || !editable()) return;
  TPaper& p = *FWindow->Paper();
  const int a = p.ActiveLayer();
  if (!p.getLayerData(a)) return;
  FOldLyrDens = p.getLayerData(a)->Opacity();
  // The reset is the active layer's alone: the edit's change must not reach the other
  // selected layers unrecorded.
  FFilling = true;
  NumLyrDens.Reset();
  FFilling = false;
  const uint8_t b = PercentToByte(NumLyrDens.Value());
  // A layer already at the default, 100 percent or byte 255, gets no undo step.
  if (b != FOldLyrDens) {
    p.SetLayerTrans(a, FOldLyrDens);
    if (p.EventLayerTrans(a, b, true)) FWindow->setModified(true);
  } else {
    p.SetLayerTrans(a, b);
  }
  refresh(true);
  FLstLyr->UpdateDisplayPosition(true);
  UpdateLayerView();
}

// ---- toggles and buttons ------------------------------------------------------------------

void TLayerPanelView::runToggle(const std::function<void()>& action, bool down, int which) {
  // The value of which picks the property: 0 is the transparency lock, 1 clipping, 2 the lock. The
  // FFilling test keeps button states set by UpdateLayerView from running a command.
  if (FIsPlay || !editable() || FFilling) return;
  TPaper& p = *FWindow->Paper();
  const bool state = which == 0 ? anyProtected(p) : which == 1 ? allClipped(p) : allLocked(p);
  // Nothing to do if the button agrees with the layers. With one of two layers clipped the state
  // is false, so pressing clips both; with one of two protected it is true, so releasing clears
  // both.
  if (down == state) return;
  // The action is told neither the new state nor the layers, and the modified mark and the repaint
  // are left to it; here only the fallback command does them.
  if (action) {
    action();
  } else {
    const auto l = SelectedOrActiveLayers(p);
    const bool ok = which == 0   ? p.EventMultipleLayersMaskProtect(l, down, true)
                    : which == 1 ? p.EventMultipleLayersClipping(l, down, true)
                                 : p.EventMultipleLayersLocked(l, down, true);
    if (ok) {
      FWindow->setModified(true);
      // Clipping changes the composed picture, so it alone starts a merge; the two locks need just
      // a repaint.
      refresh(which == 1);
    }
  }
  // The lock also decides whether a new mask is offered, so the other buttons have to be worked
  // out again.
  if (which == 2) UpdateLayerView();
  FLstLyr->DrawItems(true);
}

void TLayerPanelView::ProtectLayerAlphaChange(bool down) { runToggle(FActions.ActLyrProtectA, down, 0); }
void TLayerPanelView::LayerClippingChange(bool down) { runToggle(FActions.ActLyrClipUnder, down, 1); }
void TLayerPanelView::LayerLockChange(bool down) { runToggle(FActions.ActLyrLock, down, 2); }

void TLayerPanelView::BtnLyrNewClick(Qt::KeyboardModifiers m) {
  if (!editable()) return;
  // Alt runs the main window's action. A plain click, or an empty action, adds a standard-mode
  // layer directly.
  if ((m & Qt::AltModifier) && FActions.ActLyrNew) {
    FActions.ActLyrNew();
  } else {
    TPaper& p = *FWindow->Paper();
    if (p.eventLayerAddFast(p.FlowImage(), LM_STD, true)) refresh(true);
  }
  FWindow->setModified(true);
  UpdateLayerView();
}

void TLayerPanelView::BtnSetNewClick() {
  if (!editable()) return;
  // As the Layer menu's command: a pass-through set, inside an open active set.
  FWindow->doLayersetCreate();
  UpdateLayerView();
}

// Stands in for an empty ActLyrDel, for both the button and the drop. Several selected layers go
// in one call; otherwise a set row (ltSetEnd) and an ordinary layer each need their own command.
// Callers must have checked CanLayerDelete, as the active layer's data is read here without a null
// test.
void TLayerPanelView::deleteActiveLayer() {
  TPaper& p = *FWindow->Paper();
  const int a = p.ActiveLayer();
  bool ok;
  if (p.SelectedMultipleLayers())
    ok = p.DeleteLayers();
  else if (p.getLayerData(a)->layerType() == ltSetEnd)
    ok = p.eventLayersetDelete(a, true);
  else
    ok = p.EventLayerDelete(p.FlowImage(), a, true);
  if (ok) refresh(true);
}

void TLayerPanelView::BtnLyrDelClick() {
  if (!editable()) return;
  TPaper& p = *FWindow->Paper();
  const CLayerData* a = p.getActiveLayerData();
  // The edit mode picks the target: the layer in image mode, its mask in mask mode. If neither
  // applies, the handler leaves before the modified mark is set.
  if (p.EditMode() == emLayerImage && p.CanLayerDelete()) {
    if (FActions.ActLyrDel)
      FActions.ActLyrDel();
    else
      deleteActiveLayer();
  } else if (p.EditMode() == emLayerMask && a && a->HasLayerMask()) {
    if (FActions.ActionMaskDelete)
      FActions.ActionMaskDelete();
    else if (p.EventLayerMaskDelete(p.ActiveLayer(), true))
      refresh(true);
  } else {
    return;
  }
  FWindow->setModified(true);
  UpdateLayerView();
}

void TLayerPanelView::BtnLyrMaskNewClick(Qt::KeyboardModifiers m) {
  // Other modifier bits, such as the keypad's, are dropped so that they do not block the click. A
  // plain click makes a revealing mask and Alt a hiding one; Ctrl, Shift or a combination does
  // nothing.
  const Qt::KeyboardModifiers mods = m & (Qt::AltModifier | Qt::ControlModifier | Qt::ShiftModifier);
  if (!editable() || (mods != Qt::NoModifier && mods != Qt::AltModifier)) return;
  TPaper& p = *FWindow->Paper();
  const TLayerMaskCreateType t = mods == Qt::AltModifier ? lmHide : lmReveal;
  // An active selection image gives the mask its shape; the type t is passed on either way.
  const bool ok = p.hasActiveMaskImage()
                      ? p.EventLayerMaskCreateFromSelection(p.ActiveLayer(), p.getActiveMaskIndex(), t, true)
                      : p.EventLayerMaskCreate(p.ActiveLayer(), t, true);
  if (ok) {
    FWindow->setModified(true);
    refresh(true);
  }
  UpdateLayerView();
}

// ---- drops onto the buttons -----------------------------------------------------------------

bool TLayerPanelView::AcceptDropOnNew() const {
  // The copy is meant for the index after the dragged row, so row 2 is tested for slot 3.
  // DropOnNew must use the same pair of indexes.
  return FLstLyr->SelectIndex() >= 0 &&
         const_cast<TLayerListView*>(FLstLyr)->CanDuplicateItem(FLstLyr->SelectIndex() + 1, FLstLyr,
                                                                 FLstLyr->SelectIndex());
}
void TLayerPanelView::DropOnNew() {
  // The method is public, so it repeats the test and does not rely on the drag having asked first.
  if (!AcceptDropOnNew()) return;
  if (FActions.ActLyrDup) {
    FActions.ActLyrDup();
  } else {
    const int s = FLstLyr->SelectIndex();
    FLstLyr->DuplicateItem(FLstLyr, s + 1, s, true);
  }
  UpdateLayerView();
}

bool TLayerPanelView::AcceptDropOnSetNew() const { return FWindow && FWindow->canAcceptEditCmd(true, false, false, true); }
void TLayerPanelView::DropOnSetNew() {
  if (!AcceptDropOnSetNew()) return;
  TPaper& p = *FWindow->Paper();
  auto layers = SelectedOrActiveLayers(p);
  // The set is created just after the highest of its layers: for rows 1, 3 and 4, top is 4 and the
  // set goes to 5.
  const int top = layers.empty() ? p.ActiveLayer() : *std::max_element(layers.begin(), layers.end());
  if (p.eventLayersetCreateFromSelectedLayers(top + 1, LM_PASSTHROUGH, p.getLayersetDefaultCaption(), layers, true)) {
    FWindow->setModified(true);
    refresh(true);
  }
  UpdateLayerView();
}

bool TLayerPanelView::AcceptDropOnDelete() const {
  // A dragged mask is accepted without a look at the document; DropOnDelete then tests editable()
  // itself.
  if (FLstLyr->DragMode() == dmLayerMask) return true;
  return editable() && FWindow->Paper()->CanLayerDelete();
}
void TLayerPanelView::DropOnDelete() {
  if (!AcceptDropOnDelete() || !editable()) return;
  TPaper& p = *FWindow->Paper();
  // A mask thumbnail being dragged deletes the mask, never the layer.
  if (FLstLyr->DragMode() == dmLayerMask) {
    if (FActions.ActionMaskDelete)
      FActions.ActionMaskDelete();
    else if (p.getActiveLayerData() && p.getActiveLayerData()->HasLayerMask() &&
             p.EventLayerMaskDelete(p.ActiveLayer(), true))
      refresh(true);
  } else if (FActions.ActLyrDel) {
    FActions.ActLyrDel();
  } else {
    deleteActiveLayer();
  }
  FWindow->setModified(true);
  UpdateLayerView();
}

// ---- refresh -----------------------------------------------------------------------------------

void TLayerPanelView::setOpacityEdit(uint8_t b) {
  // Fills the field without starting an edit. FFilling is false afterwards, so a caller that is
  // still filling must set it again.
  FFilling = true;
  NumLyrDens.SetValue(float(ByteToPercent(b)));
  FFilling = false;
}

// Reads everything afresh from the window, so it can follow any change. Without a layer it shows
// the default mode and opacity and releases the toggles.
void TLayerPanelView::UpdateLayerView() {
  // Another row, or another layer list, ends an opacity edit on the layers it began on
  // before the field shows the new active layer's opacity.
  if (FDensityUpdate && FWindow && FWindow->Paper()) {
    const TPaper& q = *FWindow->Paper();
    const CLayerData* now = q.getActiveLayerData();
    // Identity is compared, not the row, so moving the active layer does not end the edit, while
    // adding or deleting a layer does through the count.
    if (!now || now->uniqueID != FDensityActive || q.getLayerCount() != FDensityCount) LayerDensityEnd();
  }
  const bool tr = transforming(), te = textEditing();
  setEnabled(!tr);
  const bool ed = editable();
  const TPaper* p = FWindow ? FWindow->Paper() : nullptr;
  const CLayerData* a = p ? p->getLayerData(p->ActiveLayer()) : nullptr;
  FFilling = true;
  if (p && a) {
    FDrpLyrMode->LayerSet = a->layerType() == ltSetEnd;
    FDrpLyrMode->SetBlendMode(GetLayerModePosition(a->GetMode()));
    setOpacityEdit(a->Opacity());
    // Set again because setOpacityEdit has just cleared it and the SetDown calls below must not
    // run commands.
    FFilling = true;
    // While the document takes no edits the toggles show as released, whatever the layers hold.
    FBtnPrtLyrA->SetDown(ed && anyProtected(*p));
    FBtnClipping->SetDown(ed && allClipped(*p));
    FBtnLock->SetDown(ed && allLocked(*p));
    const TEditMode em = p->EditMode();
    // In mask mode the button stays on even if the layer has no mask; BtnLyrDelClick makes that
    // test.
    FBtnLyrDel->setEnabled(ed && !tr && !te &&
                           (em == emLayerImage ? p->CanLayerDelete() : em == emLayerMask));
    FBtnMaskNew->setEnabled(ed && !a->HasLayerMask() && !a->Locked());
  } else {
    FDrpLyrMode->SetBlendMode(bmStandard);
    // The default takes the same way as a layer's opacity: 100 percent becomes 255 and shows as
    // 100 again.
    setOpacityEdit(uint8_t(PercentToByte(NumLyrDens.ValueDefault())));
    FFilling = true;
    FBtnPrtLyrA->SetDown(false);
    FBtnClipping->SetDown(false);
    FBtnLock->SetDown(false);
    FBtnLyrDel->setEnabled(false);
    FBtnMaskNew->setEnabled(false);
  }
  FFilling = false;
  const bool busy = FWindow && !FWindow->canChangeView();
  const bool multiple = p && p->SelectedMultipleLayers();
  const bool attached = FWindow != nullptr;
  // Off for a multiple selection, because LayerBlendChange writes to the active layer alone. The
  // opacity and the toggles below act on the whole selection and stay on.
  FDrpLyrMode->setEnabled(attached && !tr && !te && !multiple && !busy);
  for (QWidget* w : {static_cast<QWidget*>(FLblLyrDens), static_cast<QWidget*>(EdtLyrDens),
                     static_cast<QWidget*>(FBtnLock), static_cast<QWidget*>(FBtnClipping)})
    w->setEnabled(attached && !tr && !te && !busy);
  // This one also depends on the active layer, which must be a raster layer even when others are
  // selected.
  FBtnPrtLyrA->setEnabled(attached && !tr && !te && !busy && a && a->layerType() == ltRaster);
  FBtnLyrNew->setEnabled(ed && !tr && !te && !busy);
  FBtnSetNew->setEnabled(ed && !tr && !te && !busy);
  // Playback only blocks the list's mouse input; a transform, a text edit or a busy view disables
  // the list outright.
  FLstLyr->IgnoreMouseEvent = FIsPlay;
  FLstLyr->setEnabled(!tr && !te && !busy);
  FLstLyr->DrawItems(true);
  FLstLyr->UpdateDisplayPosition(false);
  FLstLyr->update();
}

}  // namespace zv
