// The main window's commands whose job is to open a dialog: a new document, canvas and
// image size, new layer, layer and mask properties, preferences and the playback
// export settings. Each gates like its family, runs the dialog's launcher and hands
// the answer to the document window's recorded commands.
#include <QAction>
#include <QPointer>
#include <algorithm>

#include "app/MainCommands.h"
#include "app/MainForm.h"
#include "app/dialogs/LayerDialogs.h"
#include "app/dialogs/NewDocumentDialog.h"
#include "app/dialogs/PreferencesDialog.h"
#include "app/dialogs/SizeDialogs.h"
#include "app/dialogs/SmallDialogs.h"
#include "brush/Pattern.h"
#include "document/Paper.h"
#include "document/layers/layer2.h"
#include "docwindow/DrawWindow.h"
#include "docwindow/ToolWindow.h"
#include "pixels/mask2.h"
#include "profile/AppProfile.h"
#include "toolwindow/ToolForm.h"
#include "toolwindow/panels/DocPanels.h"
#include "toolwindow/panels/EventLogMenu.h"
#include "toolwindow/panels/ViewMenus.h"

namespace zv {

namespace {

// These numbers are the keys of m_execute and m_update and must agree with the menu tables: 64 and
// 66 stand in the image menu, 80 and 109 in the layer menu, 144 in the select menu and 61 in the
// edit menu.
constexpr int32_t kCmdImageCanvasSize = 64, kCmdImageSize = 66, kCmdLayerNew = 80, kCmdLayerOptions = 109,
                  kCmdMaskOptions = 144, kCmdPreferences = 61;

// A window without a tool window is passed over. The size commands ask for the rulers too; layer
// and mask properties leave them alone.
void refreshPanels(TDrawWindow& w, bool rulers) {
  if (IToolWindow* t = w.toolWindow()) {
    t->UpdateLayerView();
    t->UpdateMaskView();
    if (rulers) t->UpdateRulerView(false);
  }
}

// The layer-properties answer as the paper's command takes it: the bits of what changed.
uint32_t changedLayerProperties(const CLayerData& ld, const TLayerOptionValue& v) {
  // Each bit is found by comparing the answer with the layer as it is now, so this must run before
  // the paper applies anything. Bit 0x200, the tone, is added by the caller, which alone can tell
  // whether the pattern object was exchanged.
  uint32_t bits = 0;
  if (v.Name != titleToUtf16(ld.title)) bits |= 0x01;
  if (v.LayerMode != ld.GetMode()) bits |= 0x02;
  if (v.Opaque != ld.Opacity()) bits |= 0x04;
  if (v.SheetColor.SheetColor != ld.FSheetColor.SheetColor ||
      v.SheetColor.CustomSheetColor != ld.FSheetColor.CustomSheetColor)
    bits |= 0x10;
  // The lock tested here is the one in the answer, not the layer's own. Unlocking a layer and
  // moving it in one go therefore gives 0x80 | 0x20 = 0xA0, while a move on a layer left locked is
  // dropped.
  if (!v.Locked && (v.X != ld.ViewPos.x || v.Y != ld.ViewPos.y)) bits |= 0x20;
  // Crop is a request with no layer state to compare against, so a set flag always counts as a
  // change unless the answer is locked.
  if (!v.Locked && v.Crop) bits |= 0x40;
  if (v.Locked != ld.Locked()) bits |= 0x80;
  if (v.EffectPattern != ld.readEffectTone()) bits |= 0x100;
  return bits;
}

// Fills the answer from the active layer, runs the dialog and passes only the differences to the
// paper. True means the paper took a change; the caller then refreshes the panels. Cancelling, an
// unchanged answer and a refusal by the paper all give false.
bool doLayerInfoWin(TDrawWindow& w) {
  TPaper* paper = w.Paper();
  CLayerData* ld = paper ? paper->getActiveLayerData() : nullptr;
  if (!ld || !w.canAcceptEditCmd(false, false, false, true)) return false;
  TLayerOptionValue v;
  v.X = int16_t(ld->ViewPos.x);
  v.Y = int16_t(ld->ViewPos.y);
  v.Name = titleToUtf16(ld->title);
  v.LayerMode = ld->GetMode();
  v.Opaque = ld->Opacity();
  v.SheetColor = ld->FSheetColor;
  v.Dither = ld->ditherEnable;
  v.DitherDensity = ld->Dither;
  v.LayerType = ld->layerType();
  v.Locked = ld->Locked();
  v.EffectPattern = ld->readEffectTone();
  // The dialog shows the layer's own pattern among the tool box's tones; it hands back
  // another object only when the painter chose another tone.
  if (const auto* own = dynamic_cast<const CPat8*>(ld->readTone())) v.Pattern = ClonePattern(*own);
  // Kept only to compare addresses after the dialog; v owns the object. It is null when the layer
  // has no CPat8 tone, so a pattern that comes back then counts as newly chosen.
  const CPat8* ownCopy = v.Pattern.get();
  IToolWindow* tools = w.toolWindow();
  const sSize ps = paper->PaperSize();
  if (!ExecLayerOptionDialog(v, ld->imageTC, ps.x, ps.y, tools ? tools->toneMngr() : nullptr)) return false;
  w.dragMoveObjectExecute();
  // Compared only after the pending drag call above, so the bits are measured against the layer as
  // that call leaves it.
  uint32_t bits = changedLayerProperties(*ld, v);
  if (v.Pattern && v.Pattern.get() != ownCopy) bits |= 0x200;
  if (!bits) return false;
  // Without the tone bit the pattern is just the copy made for display, so it is dropped before
  // the answer goes to the paper.
  if (!(bits & 0x200)) v.Pattern.reset();
  w.StopMergeThread();
  if (!paper->eventLayerProperty(paper->ActiveLayer(), &v, bits, true)) return false;
  w.setModified(true);
  w.refreshAfterPlayback(false);
  // A new tone, mode or opacity changes the whole picture, the navigator's too.
  if (tools) tools->PreviewMakeImage(&w);
  return true;
}

// Name, crop and move are up to three separate paper commands, and one success is enough to mark
// the document modified. This function refreshes the panels and captions itself, so its caller can
// ignore the result.
bool doMaskInfoWin(TDrawWindow& w) {
  TPaper* paper = w.Paper();
  CMaskData* md = paper ? paper->getActiveMaskData() : nullptr;
  if (!md || !w.canAcceptEditCmd(false, false, false, true)) return false;
  TMaskOptionValue v;
  const TPoint old = md->viewPosition();
  v.X = old.x;
  v.Y = old.y;
  v.Name = md->Caption();
  const sSize ps = paper->PaperSize();
  if (!ExecMaskOptionDialog(v, md->getMaskImage(0), ps.x, ps.y)) return false;
  w.dragMoveObjectExecute();
  bool changed = false;
  const int32_t layer = paper->ActiveLayer(), mask = paper->getActiveMaskIndex();
  std::u16string name = titleToUtf16(v.Name);
  // The limit counts UTF-16 units, not the bytes of the stored name, which is why the cut is made
  // before converting back.
  if (name.size() > 32766) name.resize(32766);
  const std::string shortName = QString::fromStdU16String(name).toStdString();
  // The shortened name is the one compared, so an unchanged caption leaves no command behind.
  if (shortName != md->Caption())
    changed |= paper->eventSelectName(paper->FlowImage(), layer, mask, shortName, true);
  // Crop and move need mask pixels; the name above is changed even when the mask has no image.
  if (paper->hasActiveMaskImage()) {
    if (v.Crop) changed |= paper->eventSelectCutOutside(paper->FlowImage(), layer, -1, true);
    // The offset is old minus new, the reverse of the painter's change: from x 10 to x 15 gives
    // -5. The crop above has already run with the mask at its old position.
    const TPoint ofs{old.x - v.X, old.y - v.Y};
    if ((ofs.x || ofs.y) && paper->eventMoveActiveMask(ofs, true)) {
      changed = true;
      w.update();
    }
  }
  if (changed) {
    w.setModified(true);
    refreshPanels(w, false);
    w.updateCaptions();
  }
  return changed;
}

}  // namespace

// Must run after the family handlers are connected: assigning to the same number replaces the
// earlier entry, which is how the new-document dialog takes over cmdFileNew from the fixed-size
// paper.
void TMainForm::connectDialogCommands() {
  auto onExec = [this](int32_t n, std::function<void()> f) { m_execute[n] = std::move(f); };
  auto onUpdate = [this](int32_t n, std::function<void(QAction&)> f) { m_update[n] = std::move(f); };
  auto editable = [this](QAction& a) {
    TDrawWindow* w = AC();
    a.setEnabled(w && w->Paper() && w->canAcceptEditCmd(false, false, false, true) && canModalAction(&a));
  };

  // ---- file: a new document asks for its size ----
  onExec(cmdFileNew, [this] {
    TNewDocumentValue v;
    const std::string proposed = TDrawWindow::DefaultPaperName(m_profile.UseDateFileName);
    v.Name = proposed;
    if (!ExecNewDocumentDialog(v, m_profile)) return;
    // A name cleared in the dialog falls back to the proposed one.
    if (v.Name.empty()) v.Name = proposed;
    newPaperWindow(v.Width, v.Height, v.DPI, v.Transparent, true, v.Name);
  });
  onUpdate(cmdFileNew, [this](QAction& a) { a.setEnabled(canAcceptFileCmd() && canModalAction(&a)); });

  // ---- image: canvas and image size ----
  onExec(kCmdImageCanvasSize, [this] {
    TDrawWindow* w = AC();
    // The same gate as the update handler, repeated because the lines below use the window and its
    // paper without further tests.
    if (!w || !w->Paper() || !w->canAcceptEditCmd(false, false, false, true)) return;
    w->dragMoveObjectExecute();
    const sSize ps = w->Paper()->PaperSize();
    SCanvasSizeValue v{ps.x, ps.y, ispCenterMiddle};
    if (!ExecCanvasSizeDialog(v, w->Paper()->PaperDPI())) return;
    if (w->resizePaper(v.width, v.height, v.anchor)) refreshPanels(*w, true);
  });
  onUpdate(kCmdImageCanvasSize, editable);
  onExec(kCmdImageSize, [this] {
    TDrawWindow* w = AC();
    if (!w || !w->Paper() || !w->canAcceptEditCmd(false, false, false, true)) return;
    w->dragMoveObjectExecute();
    // Read after the pending drag call; the dialog starts from the current size with the anchor in
    // the centre.
    const sSize ps = w->Paper()->PaperSize();
    SImageSizeValue v{ps.x, ps.y, w->Paper()->PaperDPI()};
    if (!ExecImageSizeDialog(v)) return;
    if (w->changeReso(v.width, v.height, v.resolution)) refreshPanels(*w, true);
  });
  onUpdate(kCmdImageSize, editable);

  // ---- layer: new layer, properties; selection mask properties ----
  onExec(kCmdLayerNew, [this] {
    TDrawWindow* w = AC();
    if (!w || !w->Paper() || !w->Paper()->CanLayerAdd(-1)) return;
    TNewLayerValue v;
    v.Name = w->Paper()->getLayerMngr()->getNextCaption();
    // The proposal is kept beside the answer because createLayerWith takes both.
    const std::string proposed = v.Name;
    if (!ExecNewLayerDialog(v)) return;
    TDrawWindow::TNewLayerValue nv;
    nv.Name = v.Name;
    nv.LayerMode = v.LayerMode;
    // Clamped before narrowing: 300 becomes 255, where a bare cast to eight bits would wrap to 44.
    nv.Opaque = uint8_t(std::clamp(v.Opaque, 0, 255));
    nv.Color = v.Color;
    w->createLayerWith(nv, proposed);
  });
  onUpdate(kCmdLayerNew, [this](QAction& a) {
    TDrawWindow* w = AC();
    a.setEnabled(w && w->Paper() && w->Paper()->CanLayerAdd(-1) &&
                 w->canAcceptEditCmd(false, false, false, true) && canModalAction(&a));
  });
  onExec(kCmdLayerOptions, [this] {
    // The panels are refreshed only when the layer really changed.
    if (TDrawWindow* w = AC(); w && doLayerInfoWin(*w)) refreshPanels(*w, false);
  });
  onUpdate(kCmdLayerOptions, editable);
  onExec(kCmdMaskOptions, [this] {
    if (TDrawWindow* w = AC()) doMaskInfoWin(*w);
  });
  onUpdate(kCmdMaskOptions, [this](QAction& a) {
    TDrawWindow* w = AC();
    a.setEnabled(w && w->Paper() && w->Paper()->getActiveMaskData() &&
                 w->canAcceptEditCmd(false, false, false, true) && canModalAction(&a));
  });

  // ---- edit: preferences ----
  // A hook of the dialog's unit: it must not outlive this window.
  AfterPreferences = [self = QPointer<TMainForm>(this)](TDrawWindow* w) {
    // The QPointer turns null when the main window is destroyed, so a later call of the hook does
    // nothing.
    if (!self) return;
    const CAppProfile& p = self->m_profile;
    if (self->FTool) {
      self->FTool->setUseOldOptionView(p.UseOldOptionView);
      self->FTool->SetCursorTable();
    }
    // Every open window follows, not only the one the dialog was opened over.
    (void)w;
    for (TDrawWindow* d : self->documentWindows()) {
      applyProfileToWindow(*d, p);
      d->setShowScrollBar(p.showScrollBar);
      d->update();
    }
  };
  // AC() may be null here: the update handler asks for no document, so preferences can open
  // without one.
  onExec(kCmdPreferences, [this] { ShowPreferences(AC(), m_profile); });
  onUpdate(kCmdPreferences, [this](QAction& a) { a.setEnabled(canModalAction(&a)); });

  // ---- playback export settings ----
  onExec(cmdEventSaveSetting, [this] { ExecEventExportDialog(false, m_profile); });
  onUpdate(cmdEventSaveSetting, [](QAction& a) { a.setEnabled(true); });

  // ---- workspaces: our own name and delete dialogs ----
  askWorkspaceName = [](const QString& proposed, QString& name) {
    std::string n = proposed.toStdString();
    // The caller's name is written only after the dialog is accepted; cancelling leaves it
    // untouched.
    if (!ExecWorkspaceNameDialog(n)) return false;
    name = QString::fromStdString(n);
    return true;
  };
  chooseWorkspaceToDelete = [this](QString& name) {
    std::string n;
    if (!ExecWorkspaceDeleteDialog(m_profile, n)) return false;
    name = QString::fromStdString(n);
    return true;
  };
}

// Does nothing until FTool exists, so call it after the tool window is made. Either item set may
// be absent and is then skipped.
void TMainForm::joinToolWindowDialogs() {
  if (!FTool) return;
  TDocPanels& d = FTool->DocPanels();
  if (d.navigatorItems)
    d.navigatorItems->ExecMaxSizeDialog = [](TSize& s) {
      // The dialog edits copies, so cancelling leaves the caller's size as it was.
      int32_t w = s.cx, h = s.cy;
      if (!ExecMaxSizeDialog(w, h)) return false;
      s = {w, h};
      return true;
    };
  if (d.eventItems)
    d.eventItems->ExecLogCountDialog = [](int& n) {
      int32_t c = n;
      if (!ExecLogCountDialog(c)) return false;
      n = c;
      return true;
    };
}

}  // namespace zv
