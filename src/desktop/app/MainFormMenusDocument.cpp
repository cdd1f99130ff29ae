// The View, Image, Layer and Select menus: each command runs the document window's
// (or the paper's) recorded operation and refreshes the panels it changed; each update
// handler enables its action by the command's own rule.
#include <QMdiSubWindow>

#include "profile/AppProfile.h"
#include "app/MainCommands.h"
#include "app/MainForm.h"
#include "app/MainFormMenus.h"
#include "app/dialogs/SmallDialogs.h"
#include "docwindow/DrawWindow.h"
#include "dialogs/selection/ColorRangeCommand.h"
#include "document/Paper.h"
#include "text/fontTextEditor.h"
#include "toolwindow/ToolForm.h"
#include "toolwindow/options/OptionFrames.h"
#include "transform/selectTransform.h"
#include "toolwindow/panels/DocPanels.h"

namespace zv {

using namespace menus;

namespace {

// The part of a window's view that the tool window and the views standing against the
// area's right edge leave free, in view pixels; the whole view when that part is too
// small to paint in.
QRect freeViewOf(TDrawWindow& w, const TToolForm* tool) {
  // The tool window reports its free area in screen coordinates, so the view is mapped there,
  // intersected and moved back. A 1000 x 800 view at screen (200, 100) with its right 300 pixels
  // covered gives (0, 0, 700, 800).
  const sSize vs = w.View().FViewportSize;
  const QRect whole(QPoint(0, 0), QSize(vs.x, vs.y));
  if (!tool) return whole;
  const QRect view(w.mapToGlobal(QPoint(0, 0)), whole.size());
  const QRect free = tool->DocumentArea(view).intersected(view);
  // Also catches views that are covered entirely, whose intersection is empty. A strip 150 pixels
  // wide falls under the limit of 160, and the whole view is returned.
  if (free.width() < 160 || free.height() < 120) return whole;
  return free.translated(-view.topLeft());
}

// The merge version current documents are merged with.
constexpr uint32_t kBindVersion = 0xC0000;

// The number of raster and text layers.
int32_t imageLayerCount(const TPaper& p) {
  // Layer set entries are left out, so the result can be compared with the paper's count of
  // visible layers when deciding whether there is something left to show.
  int32_t n = 0;
  for (int32_t i = 0; i < p.getLayerCount(); ++i)
    if (const CLayerData* ld = p.getLayerData(i); ld && (ld->layerType() == ltRaster || ld->layerType() == ltText))
      ++n;
  return n;
}

// The transform's warnings come up as boxes; its frame's values show in the tool options; a
// new transform puts its anchor where the profile says.
void followTransform(TMainForm& f, TDrawWindow& w, uint32_t anchorPos) {
  // Set on every call, because the profile may have changed since the last transform; the two
  // hooks below are installed once per window. They refer to the frame and the window, so the
  // frame must outlive the window.
  w.transformAnchorPos = anchorPos;
  if (!w.onTransformWarning)
    w.onTransformWarning = [&f](const std::string& t) {
      if (f.warn) f.warn(t);
    };
  if (w.onTransformChanged) return;
  w.onTransformChanged = [&f, &w] {
    TToolForm* tool = f.toolForm();
    // Null when no transform is running, which is how the hook learns that one has ended.
    const TSelectTransform* t = w.Paper() ? w.Paper()->FreeTransformer() : nullptr;
    if (!tool) return;
    // The tool window follows the window into the transform's sub-mode and back out.
    const bool subMode = !w.hookedTemporaryTool() && tool->ToolSubMode() != w.GetToolSubMode();
    // Skipped while a temporary tool is hooked in, so that the tool window keeps its sub-mode
    // during that time.
    if (subMode) tool->SetToolSubMode(w.GetToolSubMode());
    // After the end of a transform there are no values to show, so the options are merely rebuilt.
    if (!t) {
      tool->UpdateOptionView(true);
      return;
    }
    // The form for the new sub-mode has to be built before the values below are written into it.
    if (subMode) tool->UpdateOptionView(true);
    // Both option forms follow: the frame and the older panel's fields.
    const TPointF a = t->ViewMarkerPoint(mtAnchor);
    tool->setTransDat(a.x, a.y);
    tool->setTransScale(t->FScaleW, t->FScaleH);
    // The transform keeps radians and the form shows degrees; the factor is 180 divided by pi, so
    // 0.5 becomes about 28.65.
    tool->setTransAngle(t->FLastOptAngle * 57.29577951308232f);
  };
}

// Resets the option form for a transform that has just begun, with the anchor as its reference
// point. The window must hold a paper, which callers have tested; without a tool window or a
// transform nothing happens.
void startTransformOptions(TToolForm* tool, TDrawWindow& w) {
  const TSelectTransform* t = w.Paper()->FreeTransformer();
  if (!tool || !t) return;
  const TPointF a = t->ViewMarkerPoint(mtAnchor);
  tool->InitTransformParam(a.x, a.y);
  tool->UpdateOptionView(true);
}

// A window without a parent frame counts as not maximized.
bool subWindowMaximized(const TDrawWindow& w) {
  const QWidget* frame = w.parentWidget();
  return frame && frame->isMaximized();
}

}  // namespace

// Registers the View commands. Looking at a document differently is allowed in more states than
// editing it, so the shared rule viewOK asks canChangeView where the other menus ask passes.
// Handlers with a condition of their own write it out.
void TMainForm::connectViewCommands() {
  auto onExec = [this](int32_t n, std::function<void()> f) { m_execute[n] = std::move(f); };
  auto onUpdate = [this](int32_t n, std::function<void(QAction&)> f) { m_update[n] = std::move(f); };
  auto doc = [this] { return withPaper(AC()); };
  // The view rule: an active document whose view can change.
  auto viewOK = [this, doc](QAction& a) {
    TDrawWindow* w = doc();
    a.setEnabled(w && w->canChangeView() && canModalAction(&a));
  };
  // The point that the menu's zoom steps work from, in view pixels. Integer division rounds down:
  // a width of 801 gives 400.
  auto centre = [](TDrawWindow& w) {
    return QPoint(w.View().FViewportSize.x / 2, w.View().FViewportSize.y / 2);
  };
  auto navigator = [this](TDrawWindow& w) {
    if (FTool) FTool->PreviewMakeImage(&w);
  };

  onExec(cmdViewZoomIn, [doc, centre] {
    if (TDrawWindow* w = doc()) w->doZoom(centre(*w), true, false);
  });
  onUpdate(cmdViewZoomIn, viewOK);
  onExec(cmdViewZoomOut, [doc, centre] {
    if (TDrawWindow* w = doc()) w->doZoom(centre(*w), false, false);
  });
  onUpdate(cmdViewZoomOut, viewOK);
  onExec(210, [doc] {
    TDrawWindow* w = doc();
    // A view that is already at 100 % is left alone.
    if (w && w->canChangeView() && w->View().FViewScale != TViewGeometry::kScale100) w->ZoomReset(true);
  });
  onUpdate(210, viewOK);
  onExec(cmdViewActualPixel, [this, doc] {
    TDrawWindow* w = doc();
    if (!w || !w->canChangeView()) return;
    // The free rectangle is measured at the moment of the command, since panels may have been
    // moved since the last one.
    w->ZoomAutoWithin(freeViewOf(*w, toolForm()));
  });
  onUpdate(cmdViewActualPixel, [this, doc](QAction& a) {
    TDrawWindow* w = doc();
    a.setEnabled(w && w->canChangeView() && w->View().CanZoomAuto() && canModalAction(&a));
  });
  onExec(cmdViewSizeFit, [doc] {
    TDrawWindow* w = doc();
    if (!w || !w->canChangeView()) return;
    if (QWidget* frame = w->parentWidget()) {
      // A minimized frame is restored first, and only then is the maximized state read. A
      // maximized frame is left as it is, because its size is set by the area around it.
      if (frame->isMinimized()) frame->showNormal();
      if (frame->isMaximized()) return;
    }
    w->MoveToCenter();
    w->formSizeCorrect();
    // Laid out last, so the viewport follows the corrected window size.
    w->layoutViewport();
  });
  onUpdate(cmdViewSizeFit, [this, doc](QAction& a) {
    TDrawWindow* w = doc();
    // Mirrors the execute handler, which does nothing for a maximized frame. w is tested before it
    // is dereferenced for that question.
    a.setEnabled(w && !subWindowMaximized(*w) && w->canChangeView() && canModalAction(&a));
  });
  onExec(cmdViewReset, [this, doc, navigator] {
    TDrawWindow* w = doc();
    if (!w) return;
    w->dispatchRotate(0, true);
    // dispatchReverse toggles, so it may run only when the view is mirrored; called without the
    // test it would mirror a normal view.
    if (w->View().FViewFlipHorizontal) w->dispatchReverse();
    w->initScrollPos();
    w->MoveToCenter();
    // A paper that fits at 100 % shows at 100 %; a larger one is reduced to fit.
    w->ZoomAuto(false, false, true);
    // The tool window keeps a rotation display of its own, which has to be told about the zero
    // angle.
    if (FTool) FTool->SetDisplayRotation(w, 0);
    navigator(*w);
  });
  onUpdate(cmdViewReset, viewOK);

  // Rotation: the view keeps its angle negated, so a clockwise step subtracts; a mirrored
  // view turns the other way.
  auto rotateStep = [this](TDrawWindow& w, bool clockwise) {
    const int32_t step = m_profile.RotateStepAngle;
    // With a step of 15, clockwise on a normal view gives true != false and turns by -15. On a
    // mirrored view it gives true != true and turns by +15. Counter-clockwise yields the opposite
    // sign in both cases.
    const bool minus = clockwise != w.View().FViewFlipHorizontal;
    w.doRotate(minus ? -step : step);
  };
  onExec(cmdViewRotateCW, [doc, rotateStep] {
    if (TDrawWindow* w = doc()) rotateStep(*w, true);
  });
  onUpdate(cmdViewRotateCW, viewOK);
  onExec(cmdViewRotateCCW, [doc, rotateStep] {
    if (TDrawWindow* w = doc()) rotateStep(*w, false);
  });
  onUpdate(cmdViewRotateCCW, viewOK);
  // These are angles to turn to, not steps, so repeating a command changes nothing further. In the
  // negated scale 214, 216 and 215 stand for a quarter, a half and three quarters of a turn
  // clockwise.
  for (auto [n, deg] : {std::pair{int32_t(cmdViewRot0), 0.0f}, {214, -90.0f}, {216, -180.0f}, {215, -270.0f}}) {
    const float turn = deg;  // clang before 16 cannot capture a structured binding
    onExec(n, [doc, turn] {
      if (TDrawWindow* w = doc()) w->dispatchRotate(turn, true);
    });
    onUpdate(n, viewOK);
  }
  // Qt flips the mark of a checkable action by itself when it is triggered. The update handler
  // sets it again from the view, so the mark is right even after the command was refused.
  action(217)->setCheckable(true);
  onExec(217, [doc, navigator] {
    TDrawWindow* w = doc();
    if (!w || w->hasState(stLBtn) || w->hasState(stRBtn)) return;
    w->dispatchReverse();
    navigator(*w);
  });
  onUpdate(217, [viewOK, doc](QAction& a) {
    viewOK(a);
    // An enabled action proves that doc() is not null, so isEnabled must be asked before the
    // window is dereferenced.
    a.setChecked(a.isEnabled() && doc()->View().FViewFlipHorizontal);
  });

  // ---- display switches ----
  action(219)->setCheckable(true);
  onExec(219, [this, doc] {
    TDrawWindow* w = doc();
    if (!w) return;
    TPaper& p = *w->Paper();
    // The paper changes it only while its canvas colour is white.
    p.switchVisCanvasColor(!p.isVisCanvasColor(), true, false, true);
    w->UpdatePaperView(nullptr, true);
    w->update();
    // Merging is started again after the repaint, because the background under the layers may have
    // changed.
    w->StartMergeThread(nullptr, true, false);
    // The loupe draws the background the document now shows.
    if (FTool) FTool->DocPanels().loupeControl->SetBGStatus(p.isVisCanvasColor(), p.isVisBGPattern());
  });
  onUpdate(219, [viewOK, doc](QAction& a) {
    viewOK(a);
    TDrawWindow* w = doc();
    // Checked means that the canvas colour is hidden, the reverse of what the paper's flag says.
    a.setChecked(w && !w->Paper()->isVisCanvasColor());
  });
  action(220)->setCheckable(true);
  onExec(220, [doc] {
    TDrawWindow* w = doc();
    if (!passes(w, eTest::edit)) return;
    // The outline is redrawn only when the paper accepted the change, which is passed as the
    // opposite of the current state.
    if (w->Paper()->eventMaskVisible(!w->Paper()->isMaskVisible(), true)) {
      w->UpdateAnts();
      w->update();
    }
  });
  onUpdate(220, [this, doc](QAction& a) {
    TDrawWindow* w = doc();
    a.setEnabled(passesMask(w, eTest::edit) && canModalAction(&a));
    // The mark follows the paper's flag even while the action is disabled for want of a mask
    // image.
    a.setChecked(w && w->Paper()->isMaskVisible());
  });
  action(cmdViewGrid)->setCheckable(true);
  onExec(cmdViewGrid, [doc] {
    TDrawWindow* w = doc();
    if (!w || !w->canChangeView()) return;
    w->SwitchVisibleGrid();
    w->update();
  });
  onUpdate(cmdViewGrid, [viewOK, doc](QAction& a) {
    viewOK(a);
    TDrawWindow* w = doc();
    a.setChecked(w && w->GridVisible());
  });
  action(222)->setCheckable(true);
  onExec(222, [this, doc] {
    TDrawWindow* w = doc();
    if (!w) return;
    if (w->canChangeView()) w->switchSmoothZoom(!w->smoothZoom());
    // Read back from the window, not assumed: when the view could not change, the profile and the
    // status text still report the state that is really in force.
    m_profile.useZoomAntialias = w->smoothZoom();
    outputStatusText(QObject::tr("Smooth display %1").arg(w->smoothZoom() ? QObject::tr("on") : QObject::tr("off")),
                     stiHint);
  });
  onUpdate(222, [doc](QAction& a) {
    TDrawWindow* w = doc();
    // Leaves out the modal test that viewOK would add.
    a.setEnabled(w && w->canChangeView());
    a.setChecked(w && w->smoothZoom());
  });
  action(223)->setCheckable(true);
  onExec(223, [this, doc] {
    TDrawWindow* w = doc();
    if (!w || !w->canChangeView()) return;
    w->changeSnap();
    // The ruler panel is refreshed because the snap state changed; the view itself needs no
    // repaint.
    if (FTool) FTool->UpdateRulerView(false);
  });
  onUpdate(223, [viewOK, doc](QAction& a) {
    viewOK(a);
    TDrawWindow* w = doc();
    a.setChecked(w && w->bSnap);
  });
  action(224)->setCheckable(true);
  onExec(224, [doc] {
    if (TDrawWindow* w = doc(); w && w->canChangeView()) w->setSnapGrid(!w->isSnapGrid());
  });
  onUpdate(224, [viewOK, doc](QAction& a) {
    viewOK(a);
    TDrawWindow* w = doc();
    a.setChecked(w && w->isSnapGrid());
  });
  action(238)->setCheckable(true);
  onExec(238, [doc] {
    if (TDrawWindow* w = doc(); w && w->canChangeView()) w->setSnapRuler(!w->isSnapRuler());
  });
  onUpdate(238, [doc](QAction& a) {
    TDrawWindow* w = doc();
    // Depends on the paper having at least one ruler, not on the view rule; the execute handler
    // asks canChangeView itself.
    a.setEnabled(w && w->Paper()->getRulerCount() > 0);
    a.setChecked(w && w->isSnapRuler());
  });
}

// Registers the Image commands, which act on the whole paper. They run through the window's own
// methods, and the handlers refresh the panels that the change concerns.
void TMainForm::connectImageCommands() {
  auto onExec = [this](int32_t n, std::function<void()> f) { m_execute[n] = std::move(f); };
  auto onUpdate = [this](int32_t n, std::function<void(QAction&)> f) { m_update[n] = std::move(f); };
  auto doc = [this] { return withPaper(AC()); };
  auto editOK = [this, doc](QAction& a) { a.setEnabled(passes(doc(), eTest::edit) && canModalAction(&a)); };

  onExec(65, [this, doc] {
    TDrawWindow* w = doc();
    // Cropping needs a selection mask that holds an image, so the plain edit test is not enough.
    if (!passesMask(w, eTest::edit)) return;
    w->doCrop();
    if (FTool) {
      FTool->UpdateLayerView();
      FTool->UpdateMaskView();
    }
  });
  onUpdate(65, [this, doc](QAction& a) { a.setEnabled(passesMask(doc(), eTest::edit) && canModalAction(&a)); });
  onExec(67, [this, doc] {
    TDrawWindow* w = doc();
    // The drawing colour is taken over only while the canvas colour is shown. passes stands first
    // because it guards the access to the paper.
    if (!passes(w, eTest::edit) || !w->Paper()->isVisCanvasColor()) return;
    // The canvas takes the drawing colour without asking.
    if (w->changePaperColor(m_pen.DrawColor()) && FTool) FTool->PreviewMakeImage(w);
  });
  onUpdate(67, [this, doc](QAction& a) {
    TDrawWindow* w = doc();
    a.setEnabled(passes(w, eTest::edit) && w->Paper()->isVisCanvasColor() && canModalAction(&a));
  });
  struct SPaperCommand {
    int32_t number;
    TDrawWindow::eEditCmd cmd;
  };
  // Six commands differ by nothing but this code, so a table feeds one pair of handlers. A further
  // whole-paper command needs a line here and, if it changes the size, the display update below.
  const SPaperCommand whole[] = {{68, TDrawWindow::cmdFlipLR}, {69, TDrawWindow::cmdFlipTB},
                                 {70, TDrawWindow::cmdRot90},  {71, TDrawWindow::cmdRot270},
                                 {72, TDrawWindow::cmdRot180}, {73, TDrawWindow::cmdNeg}};
  for (const SPaperCommand& c : whole) {
    // Copied out of the table, which is a local array and no longer exists when the handler runs.
    const TDrawWindow::eEditCmd cmd = c.cmd;
    onExec(c.number, [this, doc, cmd] {
      TDrawWindow* w = doc();
      // The command runs before FTool is tested, so it takes effect without a tool window; only
      // the refresh is dropped then.
      if (!w || !w->doPaperCmd(cmd) || !FTool) return;
      FTool->UpdateLayerView();
      // Only the quarter turns exchange width and height: a paper of 800 x 600 becomes 600 x 800,
      // and the tool window must learn the new size before the preview is made.
      if (cmd == TDrawWindow::cmdRot90 || cmd == TDrawWindow::cmdRot270)
        FTool->SetDisplaySize(w, w->Paper()->PaperSize().x, w->Paper()->PaperSize().y);
      FTool->PreviewMakeImage(w);
      // Reached by the two flips and the half turn.
      if (cmd != TDrawWindow::cmdNeg && cmd != TDrawWindow::cmdRot90 && cmd != TDrawWindow::cmdRot270)
        FTool->UpdateOptionView(true);
    });
    onUpdate(c.number, editOK);
  }
}

// Registers the Layer commands. Some call a method of the window that does the whole job; the
// others go through paperDo, which wraps a paper command with the commit, the modified mark and
// the redraw. Both report success as a bool, and the panels are refreshed on true.
void TMainForm::connectLayerCommands() {
  auto onExec = [this](int32_t n, std::function<void()> f) { m_execute[n] = std::move(f); };
  auto onUpdate = [this](int32_t n, std::function<void(QAction&)> f) { m_update[n] = std::move(f); };
  auto doc = [this] { return withPaper(AC()); };
  // Makes no edit test of its own. A handler that needs one has to make it before calling;
  // otherwise the command rests on the action being enabled and on the paper's own answer.
  auto paperDo = [this, doc](const std::function<bool(TPaper&)>& cmd) {
    TDrawWindow* w = doc();
    if (w && runPaperCommand(*w, cmd)) refreshLayerAndNavigator(*w);
  };
  // A caption that depends on the state keeps the key text after its tab.
  auto caption = [](QAction& a, const char* text) {
    // The literals are merely marked for translation where they stand; the lookup happens here at
    // each update. With the text "Old\tCtrl+J" a new caption "New" gives "New\tCtrl+J".
    a.setText(QString::fromStdString(captionWithKeyTail(QObject::tr(text).toStdString(), a.text().toStdString())));
  };

  auto newOK = [this, doc](QAction& a) {
    TDrawWindow* w = doc();
    // The paper must have room for another layer, and playback or a mode other than the normal one
    // refuses. w is tested first, as the rest dereferences it.
    a.setEnabled(w && !w->isEventPlaying() && w->editGateState().normalMode && w->Paper()->CanLayerAdd(-1) &&
                 passes(w, eTest::edit) && canModalAction(&a));
  };
  onExec(110, [this, doc] {
    TDrawWindow* w = doc();
    if (w && w->doLayersetCreate() && FTool) FTool->UpdateLayerView();
  });
  onUpdate(110, newOK);
  onExec(81, [this, doc] {
    TDrawWindow* w = doc();
    if (!w) return;
    // Several selected layers are duplicated by the paper in one command, one layer or set by the
    // window. Both branches give the same kind of answer, so the refresh is shared.
    const bool ok = severalSelected(w) ? runPaperCommand(*w, [](TPaper& p) { return p.DuplicateLayers(); })
                                       : w->duplicateLayer();
    if (ok) refreshLayerAndNavigator(*w);
  });
  onUpdate(81, [this, doc, caption](QAction& a) {
    TDrawWindow* w = doc();
    a.setEnabled(passes(w, eTest::net) && canModalAction(&a));
    // The wording for a set is used when the set is the single target; with several layers
    // selected the general caption stays.
    caption(a, activeIsSet(w) && !severalSelected(w) ? QT_TR_NOOP("&Duplicate Layer Set") : QT_TR_NOOP("&Duplicate Layer"));
  });
  onExec(82, [this, doc] {
    TDrawWindow* w = doc();
    if (!w) return;
    const bool ok = severalSelected(w) ? runPaperCommand(*w, [](TPaper& p) { return p.DeleteLayers(); })
                                       : w->deleteLayer(w->Paper()->ActiveLayer());
    if (ok) refreshLayerAndNavigator(*w);
  });
  onUpdate(82, [this, doc, caption](QAction& a) {
    TDrawWindow* w = doc();
    // selectedLocked is true only if no selected layer is unlocked: with layer 1 locked and layer
    // 2 free it is false, and deleting stays possible. The active layer is tested separately,
    // because it need not be among the selected ones.
    a.setEnabled(passes(w, eTest::edit) && w->Paper()->CanLayerDelete() && canModalAction(&a) &&
                 !selectedLocked(*w->Paper()) && !activeLocked(w));
    caption(a, activeIsSet(w) && !severalSelected(w) ? QT_TR_NOOP("De&lete Layer Set") : QT_TR_NOOP("De&lete Layer"));
  });
  // 83 copies the selected part to a new layer and 84 cuts it out; the flag goes to doLayerSplit
  // and also picks the layer rule in the update handler.
  for (auto [n, copy] : {std::pair{83, true}, {84, false}}) {
    onExec(n, [this, doc, copy = copy] {
      TDrawWindow* w = doc();
      if (!passes(w, eTest::edit) || !w->Paper()->canSplitLayerWithMask()) return;
      if (w->doLayerSplit(copy)) refreshLayerAndNavigator(*w);
    });
    onUpdate(n, [this, doc, copy = copy](QAction& a) {
      TDrawWindow* w = doc();
      // Layer via cut is refused on a text layer, layer via copy when the transparency is locked.
      const bool layerOK = copy ? canEditActiveLayerAlpha(w) : !activeIsText(w);
      a.setEnabled(passes(w, eTest::edit) && w->Paper()->canSplitLayerWithMask() && layerOK && canModalAction(&a) &&
                   !severalSelected(w));
    });
  }
  onExec(85, [this, doc] {
    TDrawWindow* w = doc();
    if (passes(w, eTest::edit) && w->doLayerClipping()) refreshLayerAndNavigator(*w);
  });
  onUpdate(85, [this, doc, caption](QAction& a) {
    TDrawWindow* w = doc();
    a.setEnabled(passes(w, eTest::edit) && canModalAction(&a));
    // selectedClipped needs a paper, which an enabled action proves. A disabled action keeps the
    // caption it had last.
    if (a.isEnabled())
      caption(a, selectedClipped(*w->Paper()) ? QT_TR_NOOP("Release &Clipping Mask") : QT_TR_NOOP("Create &Clipping Mask"));
  });
  auto groupOK = [doc](QAction& a) {
    TDrawWindow* w = doc();
    // The active layer has to belong to a clipping group, and only one layer may be selected.
    // Releasing and merging the group share this rule.
    a.setEnabled(passes(w, eTest::edit) && w->Paper()->isClippingGroup(w->Paper()->ActiveLayer()) &&
                 !severalSelected(w));
  };
  onExec(86, [doc, paperDo] {
    // paperDo does not test the edit state, so it is done here before the paper is touched.
    if (passes(doc(), eTest::edit)) paperDo([](TPaper& p) { return p.eventReleaseClippingGroup(p.ActiveLayer(), true); });
  });
  onUpdate(86, groupOK);
  onExec(87, [doc, paperDo] {
    if (passes(doc(), eTest::edit))
      paperDo([](TPaper& p) { return p.eventBindClippingGroupEx(p.ActiveLayer(), int32_t(kBindVersion), true); });
  });
  onUpdate(87, groupOK);

  // ---- transparency ----
  auto alphaOK = [this, doc](QAction& a) {
    TDrawWindow* w = doc();
    a.setEnabled(passes(w, eTest::net) && canEditActiveLayerAlpha(w) && canModalAction(&a) && !severalSelected(w));
  };
  // The values are 8-bit alpha: 0 makes the layer fully transparent, 255 fully opaque.
  for (auto [n, value] : {std::pair{88, uint8_t(0)}, {89, uint8_t(255)}}) {
    onExec(n, [paperDo, value = value] {
      paperDo([value](TPaper& p) { return p.eventLayerAlphaChannelFill(p.FlowImage(), p.ActiveLayer(), value, true); });
    });
    onUpdate(n, alphaOK);
  }
  onExec(90, [paperDo] {
    paperDo([](TPaper& p) { return p.eventLayerAlphaChannelNega(p.FlowImage(), p.ActiveLayer(), true); });
  });
  onUpdate(90, alphaOK);
  onExec(91, [doc, paperDo] {
    // The edit test is used here and in the update rule, where the fill and invert commands above
    // use the network one.
    if (passes(doc(), eTest::edit))
      paperDo([](TPaper& p) { return p.eventSelectCopyLayerAlphaChannel(p.FlowImage(), p.ActiveLayer(), -1, true); });
  });
  onUpdate(91, [this, doc](QAction& a) {
    TDrawWindow* w = doc();
    a.setEnabled(passes(w, eTest::edit) && canEditActiveLayerAlpha(w) && canModalAction(&a) && !severalSelected(w));
  });
  action(92)->setCheckable(true);
  onExec(92, [this, doc] {
    TDrawWindow* w = doc();
    if (!passes(w, eTest::net)) return;
    TPaper& p = *w->Paper();
    // Acts as one switch for the whole selection. If layer 2 is locked and layer 4 is not, the
    // test gives false and both become locked; the next call finds both locked and releases both.
    // It bypasses runPaperCommand, so no redraw follows, and the modified mark is set here.
    if (p.EventMultipleLayersMaskProtect(selectedOrActive(p), !selectedTransparencyLocked(p), true))
      w->setModified(true);
    if (FTool) FTool->UpdateLayerView();
  });
  onUpdate(92, [this, doc](QAction& a) {
    TDrawWindow* w = doc();
    a.setEnabled(passes(w, eTest::net) && canModalAction(&a) && w->Paper()->CanSelectedLayersMaskProtect());
    // isEnabled is asked first because it proves that there is a paper to read.
    a.setChecked(a.isEnabled() && selectedTransparencyLocked(*w->Paper()));
  });

  // ---- merging ----
  onExec(93, [this, doc] {
    TDrawWindow* w = doc();
    if (!w) return;
    // For a set the paper merges the whole set; for a single layer the window merges it into the
    // one below. Both get the same merge version.
    const bool ok = activeIsSet(w) ? runPaperCommand(*w, [](TPaper& p) {
      return p.eventLayersetMerge(p.ActiveLayer(), int32_t(kBindVersion), true);
    })
                                   : w->bindLayerLower(kBindVersion);
    if (ok) refreshLayerAndNavigator(*w);
  });
  onUpdate(93, [this, doc, caption](QAction& a) {
    TDrawWindow* w = doc();
    // Starts false without a paper, and the && below then keeps w->Paper() from being reached.
    bool allowed = passes(w, eTest::edit) && !severalSelected(w);
    // Several selected layers get the Merge Down caption too, but allowed is already false for
    // them.
    if (!activeIsSet(w) || severalSelected(w)) {
      caption(a, QT_TR_NOOP("Merge &Down"));
      allowed = allowed && w->Paper()->CanLayerCombLower(w->Paper()->ActiveLayer());
    } else {
      caption(a, QT_TR_NOOP("Merge Layer &Set"));
    }
    a.setEnabled(allowed && canModalAction(&a));
  });
  for (auto [n, type] : {std::pair{94, 1}, {95, 0}}) {
    onExec(n, [this, doc, type = type] {
      TDrawWindow* w = doc();
      // type goes to the window unchanged: 1 for command 94 and 0 for command 95.
      if (passes(w, eTest::edit) && w->doBindAll(type, kBindVersion)) refreshLayerAndNavigator(*w);
    });
    onUpdate(n, [this, doc](QAction& a) { a.setEnabled(passes(doc(), eTest::edit) && canModalAction(&a)); });
  }

  // ---- visibility ----
  onExec(104, [doc, paperDo] {
    if (passes(doc(), eTest::edit)) paperDo([](TPaper& p) { return p.eventLayerVisOnlyEx(p.ActiveLayer(), true); });
  });
  onUpdate(104, [this, doc](QAction& a) {
    TDrawWindow* w = doc();
    const CLayerData* ld = activeLayer(w);
    // Disabled when the active layer is the single visible one, as the command would change
    // nothing. With three visible layers, or a hidden active layer, there is something to do.
    a.setEnabled(passes(w, eTest::edit) && (w->Paper()->getVisibleLayerCount() > 1 || !ld->Visible()) &&
                 canModalAction(&a));
  });
  for (auto [n, vis] : {std::pair{105, true}, {106, false}}) {
    onExec(n, [paperDo, vis = vis] {
      paperDo([vis](TPaper& p) { return p.eventLayerVisAll(p.ActiveLayer(), vis, true); });
    });
    onUpdate(n, [this, doc, vis = vis](QAction& a) {
      TDrawWindow* w = doc();
      // The comparison relies on the paper counting the same kinds of layer as imageLayerCount.
      // With 5 such layers and 3 visible both commands are enabled; with 5 visible only hiding is,
      // with none visible only showing.
      const bool ok = w && (vis ? w->Paper()->getVisibleLayerCount() < imageLayerCount(*w->Paper())
                                : w->Paper()->getVisibleLayerCount() > 0);
      a.setEnabled(passes(w, eTest::edit) && ok && canModalAction(&a));
    });
  }
  onExec(107, [doc, paperDo] {
    if (passes(doc(), eTest::edit)) paperDo([](TPaper& p) { return p.eventLayerVisFlip(p.ActiveLayer(), true); });
  });
  onUpdate(107, [this, doc](QAction& a) { a.setEnabled(passes(doc(), eTest::edit) && canModalAction(&a)); });
  // ---- layer transforms and layer masks ----

  // The transforms stay enabled while a free transform runs, so that choosing one switches
  // the running transform's mode.
  auto ActLyrTransformUpdate = [doc](QAction& a) {
    TDrawWindow* w = doc();
    // Text under edit rules a transform out, and so does a lock on the active layer or on the
    // entire selection. passes comes first since selectedLocked dereferences the paper.
    a.setEnabled(passes(w, eTest::netStroke) && !editingText(w) && !selectedLocked(*w->Paper()) &&
                 !activeLocked(w));
  };
  // The flips open a scale transform and the right-angle turns a rotate one (or mirror or
  // turn the running one); it waits for Apply or Cancel, and applying it is one recorded,
  // undoable change.
  using Turn = bool (TDrawWindow::*)();
  // The first entry spells out its type so that the method pointers deduce as Turn and the braced
  // entries after it convert to the same pair.
  for (auto [n, turn] : {std::pair<int32_t, Turn>{96, &TDrawWindow::FlipLayersHorizontally},
                         {97, &TDrawWindow::FlipLayersVertically},
                         {98, &TDrawWindow::RotateLayers90},
                         {99, &TDrawWindow::RotateLayers270},
                         {100, &TDrawWindow::RotateLayers180}}) {
    onExec(n, [this, doc, turn = turn] {
      TDrawWindow* w = doc();
      if (!passes(w, eTest::netStroke)) return;
      // The hooks have to be in place before the turn, so that warnings and changes it raises
      // already reach the frame.
      followTransform(*this, *w, m_profile.TransformAnchorPos);
      // Read before the turn, which opens a transform itself; afterwards a new one could not be
      // told from one that was running.
      const bool running = w->isFreeTransform();
      const bool done = (w->*turn)();
      if (!done || !FTool) return;
      // The options start afresh, then show the turn just made.
      if (!running) startTransformOptions(toolForm(), *w);
      // Called by hand because the start values just written would otherwise stay in the form in
      // place of those of the turn.
      if (w->onTransformChanged) w->onTransformChanged();
      FTool->UpdateOptionView(true);
      FTool->UpdateLayerView();
      FTool->PreviewMakeImage(w);
    });
    onUpdate(n, ActLyrTransformUpdate);
  }
  // One handler pair serves four modes. While a transform runs, transformLayer changes its mode,
  // and the option values are then left as they are, not reset.
  for (auto [n, mode] : {std::pair{101, tmRotate}, {102, tmScale}, {111, tmDistort}, {103, tmFreeTransform}}) {
    onExec(n, [this, doc, mode = mode] {
      TDrawWindow* w = doc();
      if (!passes(w, eTest::netStroke)) return;
      followTransform(*this, *w, m_profile.TransformAnchorPos);
      const bool running = w->isFreeTransform();
      // The transform starts even without a tool window; only the option form and layer list are
      // skipped.
      if (!w->transformLayer(mode) || !FTool) return;
      if (!running) startTransformOptions(toolForm(), *w);
      FTool->UpdateLayerView();
    });
    onUpdate(n, ActLyrTransformUpdate);
  }
  const auto maskCreateOK = [this, doc](QAction& a) {
    TDrawWindow* w = doc();
    const CLayerData* ld = activeLayer(w);
    // A layer holds one mask, so a layer that already has one is refused, as is a locked layer.
    a.setEnabled(passes(w, eTest::edit) && canModalAction(&a) && ld && !ld->HasLayerMask() && !activeLocked(w));
  };
  const auto maskFromSelOK = [this, doc](QAction& a) {
    TDrawWindow* w = doc();
    const CLayerData* ld = activeLayer(w);
    // passesMask replaces the plain test because the new mask takes its shape from the active
    // selection.
    a.setEnabled(passesMask(w, eTest::net) && canModalAction(&a) && ld && !ld->HasLayerMask());
  };
  for (auto [n, type] : {std::pair{112, lmReveal}, {113, lmHide}}) {
    // No test is made here; if the paper refuses, paperDo ends without a modified mark or a
    // redraw.
    onExec(n, [paperDo, type = type] {
      paperDo([type](TPaper& p) { return p.EventLayerMaskCreate(p.ActiveLayer(), type, true); });
    });
    onUpdate(n, maskCreateOK);
  }
  for (auto [n, type] : {std::pair{114, lmReveal}, {115, lmHide}}) {
    onExec(n, [paperDo, type = type] {
      paperDo([type](TPaper& p) {
        return p.EventLayerMaskCreateFromSelection(p.ActiveLayer(), p.getActiveMaskIndex(), type, true);
      });
    });
    onUpdate(n, maskFromSelOK);
  }
  // Builds the rule for layers that already have a mask. With raster true the layer must be a
  // raster layer as well, which command 117 asks for because the mask is merged into the layer.
  const auto maskOK = [doc](bool raster) {
    return [doc, raster](QAction& a) {
      TDrawWindow* w = doc();
      const CLayerData* ld = activeLayer(w);
      a.setEnabled(passes(w, eTest::edit) && ld && ld->HasLayerMask() && !activeLocked(w) &&
                   (!raster || activeIsRaster(w)));
    };
  };
  onExec(116, [paperDo] { paperDo([](TPaper& p) { return p.EventLayerMaskDelete(p.ActiveLayer(), true); }); });
  onUpdate(116, maskOK(false));
  onExec(117, [paperDo] { paperDo([](TPaper& p) { return p.EventLayerMaskMerge(p.ActiveLayer(), true); }); });
  onUpdate(117, maskOK(true));
  onExec(118, [paperDo] {
    paperDo([](TPaper& p) {
      // The state is read inside the command, after the pending move was committed, and its
      // opposite is requested. A missing layer gives false, so the document is not marked
      // modified.
      const CLayerData* ld = p.getLayerMngr()->getLayer(p.ActiveLayer());
      return ld && p.EventLayerMaskEnable(p.ActiveLayer(), !ld->EnabledLayerMask(), true);
    });
  });
  const auto ActionMaskEnableUpdate = [doc, maskOK, caption](QAction& a) {
    // Has to run before the caption, which reads the enabled state set here. Without a usable mask
    // the caption falls back to Enable Layer Mask.
    maskOK(false)(a);
    const CLayerData* ld = activeLayer(doc());
    const bool ActiveLayerMaskEnabled = ld && ld->EnabledLayerMask();
    caption(a, a.isEnabled() && ActiveLayerMaskEnabled ? QT_TR_NOOP("Disable Layer Mask") : QT_TR_NOOP("Enable Layer Mask"));
  };
  onUpdate(118, ActionMaskEnableUpdate);
  // Cuts away what of the active layer lies off the canvas.
  onExec(cmdLyrTrimOut, [this, doc] {
    TDrawWindow* w = doc();
    if (!passes(w, eTest::net)) return;
    w->WaitStrokeEnd();
    if (w->doLayerTrimPaperSize() && FTool) FTool->UpdateLayerView();
  });
  onUpdate(cmdLyrTrimOut, [this, doc](QAction& a) {
    TDrawWindow* w = doc();
    // Enabled only when the active layer reaches beyond the canvas; otherwise there would be
    // nothing to cut away.
    a.setEnabled(passes(w, eTest::net) && !severalSelected(w) && !activeLocked(w) &&
                 w->Paper()->ActiveLayerHasExtendSize() && canModalAction(&a));
  });
  onExec(119, [this, doc] {
    TDrawWindow* w = doc();
    if (w && runPaperCommand(*w, [](TPaper& p) { return p.eventRasterizeText(p.ActiveLayer(), true); }) && FTool)
      FTool->UpdateLayerView();
  });
  onUpdate(119, [this, doc](QAction& a) {
    TDrawWindow* w = doc();
    // activeIsText answers false for a missing window or layer, so the handler needs no null test
    // of its own.
    a.setEnabled(activeIsText(w) && canModalAction(&a) && passes(w, eTest::net) && !activeLocked(w));
  });
}

// Registers the Select commands. They change the selection masks, not the layers' pixels, so
// success is followed by a refresh of the mask panel and not of the layer list. While text is
// edited, select all and deselect act on the text.
void TMainForm::connectSelectCommands() {
  auto onExec = [this](int32_t n, std::function<void()> f) { m_execute[n] = std::move(f); };
  auto onUpdate = [this](int32_t n, std::function<void(QAction&)> f) { m_update[n] = std::move(f); };
  auto doc = [this] { return withPaper(AC()); };

  onExec(cmdSelAll, [this, doc] {
    TDrawWindow* w = doc();
    if (!passes(w, eTest::edit)) return;
    // The editor takes the command over and the handler returns, so the canvas selection stays
    // untouched while text is edited.
    if (editingText(w)) {
      if (TFontTextEditor* ed = w->Paper()->CtmTextEditor()) ed->selectAll();
      w->update();
      return;
    }
    if (w->doSelectAll()) refreshMaskView();
  });
  onUpdate(cmdSelAll, [this, doc](QAction& a) {
    a.setEnabled(passes(doc(), eTest::editStroke) && canModalAction(&a));
  });
  onExec(cmdSelCancel, [this, doc] {
    TDrawWindow* w = doc();
    if (!passes(w, eTest::edit)) return;
    if (editingText(w)) {
      if (TFontTextEditor* ed = w->Paper()->CtmTextEditor()) ed->selectClear();
      w->update();
      return;
    }
    if (w->doDeselectAll()) refreshMaskView();
  });
  onUpdate(cmdSelCancel, [this, doc](QAction& a) {
    TDrawWindow* w = doc();
    // Deselecting text needs no selection mask, so the mask test below is skipped while text is
    // edited.
    if (editingText(w)) return a.setEnabled(canModalAction(&a));
    a.setEnabled(passesMask(w, eTest::edit) && canModalAction(&a));
  });
  // The selection outline alone in a free transform.
  onExec(136, [this, doc] {
    TDrawWindow* w = doc();
    if (!passes(w, eTest::edit)) return;
    // Connects the hooks and sets the anchor before the transform starts; the option form is
    // filled only if it did start.
    followTransform(*this, *w, m_profile.TransformAnchorPos);
    if (w->transformSelect()) startTransformOptions(toolForm(), *w);
  });
  onUpdate(136, [this, doc](QAction& a) {
    TDrawWindow* w = doc();
    // Unlike the layer transforms this one is disabled while a transform runs, so it cannot switch
    // the mode of a running one.
    a.setEnabled(passesMask(w, eTest::edit) && canModalAction(&a) && !w->isFreeTransform());
  });
  onExec(130, [this, doc] {
    TDrawWindow* w = doc();
    if (passes(w, eTest::edit) && w->doSelectInvert()) refreshMaskView();
  });
  onUpdate(130, [this, doc](QAction& a) { a.setEnabled(passesMask(doc(), eTest::edit) && canModalAction(&a)); });
  onExec(131, [this, doc] {
    TDrawWindow* w = doc();
    if (!w) return;
    // The colour range is read from the active layer, so a pending move has to be part of it
    // first.
    w->dragMoveObjectExecute();
    if (selectColorRange(*w, w->Paper()->ActiveLayer())) refreshMaskView();
  });
  onUpdate(131, [this, doc](QAction& a) { a.setEnabled(passes(doc(), eTest::net) && canModalAction(&a)); });

  // Grow and shrink: by one pixel, or by the width the dialog asks (default 1).
  auto one = [](int32_t& n) {
    // Has the same signature as the dialog call, so a fixed width and an asked one reach the
    // window in the same form; true means go on.
    n = 1;
    return true;
  };
  struct SResize {
    int32_t number;
    bool grow, ask;
  };
  // The flags read grow, then ask: 132 and 133 grow and shrink by one pixel, 134 and 135 ask for
  // the width first.
  for (const SResize r : {SResize{132, true, false}, {133, false, false}, {134, true, true}, {135, false, true}}) {
    onExec(r.number, [this, doc, r, one] {
      TDrawWindow* w = doc();
      if (!passesMask(w, eTest::net)) return;
      const std::function<bool(int32_t&)> asked = [this, grow = r.grow](int32_t& n) {
        // askSelectWidth, when set, replaces the dialog. n carries the chosen width back, and
        // false stands for a cancelled question.
        return askSelectWidth ? askSelectWidth(n) : ExecSelectionAmountDialog(n, grow);
      };
      const std::function<bool(int32_t&)> amount = r.ask ? asked : one;
      // The window gets the function, not a number, so it can ask for the width at the point where
      // it needs it. False covers a cancel as well, and the mask panel is then left alone.
      if (r.grow ? w->doSelectExpand(amount) : w->doSelectContract(amount)) refreshMaskView();
    });
    onUpdate(r.number, [this, doc](QAction& a) { a.setEnabled(passesMask(doc(), eTest::net) && canModalAction(&a)); });
  }

  // ---- selection masks ----
  enum class eMaskOp : uint8_t { insert, duplicate, remove };
  // Shared by insert, duplicate and remove. The running stroke ends and the pending move is
  // committed before the paper changes its masks; a refusal leaves the modified mark and the view
  // alone.
  auto maskOp = [this, doc](eMaskOp op) {
    TDrawWindow* w = doc();
    if (!passes(w, eTest::edit)) return;
    w->WaitStrokeEnd();
    w->dragMoveObjectExecute();
    TPaper& p = *w->Paper();
    const bool ok = op == eMaskOp::insert      ? p.eventSelectInsert(p.FlowImage(), p.ActiveLayer(), -1, true)
                    : op == eMaskOp::duplicate ? p.eventSelectDuplicate(p.FlowImage(), p.ActiveLayer(), -1, true)
                                               : p.eventSelectRemove(p.FlowImage(), p.ActiveLayer(), -1, true);
    if (!ok) return;
    w->setModified(true);
    // A duplicate has the outline that is already on the screen, so only inserting and removing
    // need the ants redrawn.
    if (op != eMaskOp::duplicate) {
      w->UpdateAnts();
      w->update();
    }
    refreshMaskView();
  };
  onExec(137, [maskOp] { maskOp(eMaskOp::insert); });
  onUpdate(137, [this, doc](QAction& a) { a.setEnabled(passes(doc(), eTest::edit) && canModalAction(&a)); });
  onExec(140, [maskOp] { maskOp(eMaskOp::duplicate); });
  onUpdate(140, [this, doc](QAction& a) { a.setEnabled(passesMask(doc(), eTest::edit) && canModalAction(&a)); });
  onExec(141, [maskOp] { maskOp(eMaskOp::remove); });
  onUpdate(141, [this, doc](QAction& a) {
    TDrawWindow* w = doc();
    // The last mask cannot be removed from the menu: a count of 1 disables the command, 2 enables
    // it.
    a.setEnabled(passes(w, eTest::edit) && w->Paper()->getMaskCount() > 1 && canModalAction(&a));
  });
  for (auto [n, type] : {std::pair{138, 0}, {139, 1}}) {
    // Through the window, which takes a layer set's opacity from the whole set.
    onExec(n, [this, doc, type = type] {
      TDrawWindow* w = doc();
      if (!passes(w, eTest::edit)) return;
      w->dragMoveObjectExecute();
      // 138 passes true and 139 false. A refusal ends the handler before the document is marked
      // modified.
      if (!w->doSelectLayerOpacity(type == 0)) return;
      w->setModified(true);
      w->UpdateAnts();
      w->update();
      refreshMaskView();
    });
    onUpdate(n, [this, doc, type = type](QAction& a) {
      TDrawWindow* w = doc();
      // On a layer set 138 is disabled while 139 stays available.
      a.setEnabled(passes(w, eTest::edit) && (type == 1 || !activeIsSet(w)) && canModalAction(&a) &&
                   !severalSelected(w));
    });
  }
  onExec(143, [this, doc] {
    TDrawWindow* w = doc();
    if (!w) return;
    // Committed before the tests, so that they judge the selection at its final position.
    w->dragMoveObjectExecute();
    TPaper& p = *w->Paper();
    // The second condition asks whether the active mask reaches beyond the canvas. If it does not,
    // the command ends here without an entry in the record.
    if (!passesMask(w, eTest::net) || !p.isActiveMaskExtend()) return;
    if (p.eventSelectCutOutside(p.FlowImage(), p.ActiveLayer(), -1, true)) {
      w->setModified(true);
      w->UpdateAnts();
      w->update();
      refreshMaskView();
    }
  });
  onUpdate(143, [this, doc](QAction& a) {
    TDrawWindow* w = doc();
    // Repeats the execute handler's conditions, so the action is offered only when there is an
    // outer part to cut off.
    a.setEnabled(passesMask(w, eTest::net) && w->Paper()->isActiveMaskExtend() && canModalAction(&a));
  });
}

}  // namespace zv
