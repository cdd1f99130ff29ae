// The File and Edit menus, and the tests the menu handlers share.
#include "app/MainFormMenus.h"

#include <QApplication>
#include <QClipboard>
#include <QMdiArea>
#include <cerrno>
#include <filesystem>

#include "app/MainCommands.h"
#include "app/MainForm.h"
#include "app/OpenDocument.h"
#include "app/ScannerImport.h"
#include "app/dialogs/PresetFileManager.h"
#include "app/dialogs/PrintPreviewDialog.h"
#include "app/dialogs/SmallDialogs.h"
#include "dialogs/filters/FilterDialog.h"
#include "docfile/DocFile.h"
#include "document/Paper.h"
#include "document/commands/PaperFilter.h"
#include "docview/RecordExport.h"
#include "docwindow/DrawWindow.h"
#include "docwindow/tools/Clipboard.h"
#include "files/FileFormat.h"
#include "files/ImageFiles.h"
#include "platform/SafeFile.h"
#include "profile/AppProfile.h"
#include "profile/RecordingFiles.h"
#include "text/fontTextEditor.h"
#include "toolwindow/ToolForm.h"
#include "ui/MessageBox.h"
#include "ui/Printer.h"
#include "ui/ShownText.h"

namespace zv {
namespace menus {

// Fills the frame's two handler tables, m_execute and m_update, with one closure per File and Edit
// command number, and supplies the predicates those closures share. An update closure decides
// whether its action is enabled; the execute closure looks the active window up afresh, because
// the state may have changed since the menu was drawn. The window predicates accept null and
// answer false, so a handler can test first and use the paper afterwards. A command that changes
// the document first commits a pending move or waits for the stroke, then lets the window or paper
// work, and refreshes the tool window's panels after success.
TDrawWindow* withPaper(TDrawWindow* w) { return w && w->Paper() ? w : nullptr; }

// Turns a named test into the four flags of canAcceptEditCmd. edit and editStroke differ in the
// fourth flag alone, as do net and netStroke; the net pair differs from the edit pair in the
// first. A window without a paper fails whatever the test, so after a true answer the caller may
// dereference w->Paper() unchecked.
bool passes(const TDrawWindow* w, eTest t) {
  if (!w || !w->Paper()) return false;
  switch (t) {
    case eTest::edit: return w->canAcceptEditCmd(false, false, false, true);
    case eTest::editStroke: return w->canAcceptEditCmd(false, false, false, false);
    case eTest::net: return w->canAcceptEditCmd(true, false, false, true);
    case eTest::netStroke: return w->canAcceptEditCmd(true, false, false, false);
    case eTest::paused: return w->canAcceptEditCmd(false, true, true, false);
    case eTest::anyTime: return w->canAcceptEditCmd(true, true, false, true);
  }
  // Reached by a value outside the enumerators, which is refused. Leaving out a default lets the
  // compiler warn when a new eTest has no case.
  return false;
}

bool passesMask(const TDrawWindow* w, eTest t) {
  // passes must stay first: it proves that the window and its paper exist before the mask is asked
  // for.
  return passes(w, t) && w->Paper()->hasActiveMaskImage() && !w->isInKeyOnly();
}

// The pointer belongs to the paper and may be null, so callers test it before reading the layer. A
// non-null answer also proves that the window has a paper.
const CLayerData* activeLayer(const TDrawWindow* w) {
  return w && w->Paper() ? w->Paper()->getActiveLayerData() : nullptr;
}

bool severalSelected(const TDrawWindow* w) { return w && w->Paper() && w->Paper()->SelectedMultipleLayers(); }

// The result holds at least one index, which suits the paper's multi-layer commands. With nothing
// selected and layer 3 active it is {3}.
std::vector<int32_t> selectedOrActive(TPaper& p) {
  std::vector<int32_t> list = p.selectedLayerIndexList();
  if (list.empty()) list.push_back(p.ActiveLayer());
  return list;
}

namespace {

// Asks pred about the selected indexes in rising order and stops at the first refusal. With layers
// 1 and 3 selected and pred true for 1 alone, index 1 passes and index 3 returns false. With
// nothing selected and layer 2 active, the answer is pred(2).
template <class Pred>
bool everySelected(const TPaper& p, Pred pred) {
  bool any = false;
  for (int32_t i = 0; i < p.getLayerCount(); ++i) {
    if (!p.SelectedLayer(i)) continue;
    any = true;
    if (!pred(i)) return false;
  }
  // any being true here means that no selected layer failed, and the short circuit then leaves the
  // active layer unasked, even when it is not among the selected ones.
  return any || pred(p.ActiveLayer());
}

}  // namespace

bool selectedLocked(const TPaper& p) {
  return everySelected(p, [&p](int32_t i) {
    const CLayerData* ld = p.getLayerData(i);
    // A layer counts as locked by its own flag or through a locked parent set. An index without
    // data counts as unlocked and so makes the whole answer false.
    return ld && (ld->Locked() || p.isParentLayersetLocked(i));
  });
}

bool selectedClipped(const TPaper& p) {
  return everySelected(p, [&p](int32_t i) {
    const CLayerData* ld = p.getLayerData(i);
    return ld && ld->isClipped();
  });
}

bool selectedTransparencyLocked(const TPaper& p) {
  return everySelected(p, [&p](int32_t i) {
    const CLayerData* ld = p.getLayerData(i);
    // MaskProtected is the transparency lock here; it is separate from Locked, which
    // selectedLocked reads.
    return ld && ld->MaskProtected();
  });
}

bool activeIsRaster(const TDrawWindow* w) {
  const CLayerData* ld = activeLayer(w);
  return ld && ld->layerType() == ltRaster;
}

bool activeIsText(const TDrawWindow* w) {
  const CLayerData* ld = activeLayer(w);
  return ld && ld->isTextLayer();
}

bool activeIsSet(const TDrawWindow* w) {
  const CLayerData* ld = activeLayer(w);
  // A set's begin entry answers false, so a rule that must exclude both ends, such as that of the
  // copy command, compares the two types itself.
  return ld && ld->layerType() == ltSetEnd;
}

bool activeLocked(const TDrawWindow* w) { return w && w->Paper() && w->Paper()->ActiveLayerIsLocked(); }

bool editsLayerImage(const TDrawWindow* w) { return w && w->Paper() && w->Paper()->EditMode() == emLayerImage; }

bool canEditActiveLayerAlpha(const TDrawWindow* w) {
  const CLayerData* ld = activeLayer(w);
  return ld && editsLayerImage(w) && ld->layerType() == ltRaster && !activeLocked(w) && !ld->MaskProtected();
}

bool canFilterOn(const TDrawWindow* w) {
  // Tests the document side alone; TMainForm::canFilter adds the frame's modal test. Requiring the
  // layer image keeps filters off while a layer mask is the edit target.
  return editsLayerImage(w) && passes(w, eTest::net) && activeIsRaster(w) && !activeLocked(w) &&
         !severalSelected(w);
}

// A true answer implies a window with a paper. The update handler of command 24 relies on this
// when it reads filePath and Modified() right after the call.
bool canSave(const TDrawWindow* w) {
  if (!w || !w->Paper()) return false;
  const SEditGateState s = w->editGateState();
  return s.normalMode && !w->isEventProtected() && !s.playing && !s.savingOrLoading && w->canChangeView();
}

bool editingText(const TDrawWindow* w) { return w && w->Paper() && w->Paper()->hasCustomTextEditor(); }

// The paper must exist, as it is not tested here. The merged image is rebuilt before the view is
// drawn from it; update() merely queues the Qt repaint, so it comes last.
void redrawWhole(TDrawWindow& w) {
  w.Paper()->makeMergedImage();
  w.BltPaperView(nullptr);
  w.UpdateAnts();
  w.update();
}

// False means that there was no paper or that the command refused. A refusal leaves the modified
// mark and the view alone, but the pending move has been committed by then. The command runs
// before this function returns, so its closure may refer to locals of the caller.
bool runPaperCommand(TDrawWindow& w, const std::function<bool(TPaper&)>& cmd) {
  if (!w.Paper()) return false;
  w.dragMoveObjectExecute();
  // The command changes the paper's layers on this thread, so background merging has to be halted
  // before it starts.
  w.StopMergeThread();
  if (!cmd(*w.Paper())) return false;
  w.setModified(true);
  redrawWhole(w);
  return true;
}

}  // namespace menus

using namespace menus;

// No menu action is asking here, so the modal test gets null in place of one.
bool TMainForm::canFilter() const {
  return canFilterOn(AC()) && canModalAction(nullptr);
}

// Without a tool window there is nothing to refresh, and the call does nothing. Callers use it
// after a command has succeeded.
void TMainForm::refreshLayerAndNavigator(TDrawWindow& w) {
  if (!FTool) return;
  FTool->UpdateLayerView();
  FTool->PreviewMakeImage(&w);
}

void TMainForm::refreshMaskView() {
  if (FTool) FTool->UpdateMaskView();
}

namespace {
// The save kind of recordings (.ze6) of the system dialog, as the document window asks it.
constexpr int kDialogSaveEvents = 11;
}  // namespace

// True means that a record was written. A missing paper, a refusing window, a cancelled dialog and
// a failed write all give false, and the last of these also shows an error.
bool TMainForm::exportEventRecord(TDrawWindow& w) {
  if (!w.Paper() || !w.canSaveEvent()) return false;
  w.dragMoveObjectExecute();
  // A dialog set on the frame takes the place of the system one; the other save commands choose
  // theirs in the same way.
  IFileDialog& d = fileDialog ? *fileDialog : zv::fileDialog();
  std::string chosen;
  // As the document's own save dialogs do, a saved or opened document's recording is
  // offered beside it; otherwise in the event folder when the preferences keep one
  // apart, else in the folder files were last opened from.
  const bool ownFolders = m_profile.FileIODir & 2u;
  std::error_code ec;
  // Bit 2 of FileIODir picks eventPath over loadPath, and bit 1 lets the document's own folder
  // override either. With FileIODir 3 and /a/b.zvi open, the dialog starts in /a; with 2 it starts
  // in eventPath.
  std::filesystem::path start = ownFolders ? m_profile.eventPath : m_profile.loadPath;
  // The overload with an error code answers false for a missing or unreadable folder where the
  // other one could throw. A bare name such as b.zvi has an empty parent, which is no directory,
  // so the start folder from the preferences stays.
  if (const std::filesystem::path doc = std::filesystem::path(w.filePath).parent_path();
      (m_profile.FileIODir & 1u) && !w.filePath.empty() && std::filesystem::is_directory(doc, ec))
    start = doc;
  start /= proposedRecordingName(w.documentName());
  bool lock = false;  // the dialog's check box may lock the exported record
  if (!d.execEventDialog(kDialogSaveEvents, start.string(), chosen, lock) || chosen.empty()) return false;
  chosen = recordingSaveName(chosen);
  // Cleared so that a value left by some earlier call is not reported as the reason, and read
  // straight after the export, before another library call can overwrite it.
  errno = 0;
  const eRecordExport r = exportRecording(*w.Paper(), chosen, lock);
  const std::string why = writeFailureReason(errno);
  if (r == eRecordExport::writeFailed) {
    error(trStd("The record could not be saved.\n    path = ") + chosen +
          (why.empty() ? std::string() : "\n" + trStd("Reason: ") + why));
    return false;
  }
  // Results other than saved and writeFailed get a warning of their own. recordWritten then
  // separates those that still left a record from those that did not.
  if (r != eRecordExport::saved) warn(recordExportMessage(r, chosen));
  // The remembered folder moves only after a record was written. The bit that chose the start
  // folder also chooses which setting is updated, so even a record saved beside its document
  // changes it.
  if (!recordWritten(r)) return false;
  (ownFolders ? m_profile.eventPath : m_profile.loadPath) = std::filesystem::path(chosen).parent_path().string();
  return true;
}

void TMainForm::doFileNewFromClipboard() {
  const QImage clip = clipboardImage();
  TMTC img;
  // An unreadable clipboard and a picture that cannot be converted get different messages; the
  // second is built from the picture, so a null image has to leave first.
  if (clip.isNull()) {
    warn(clipboardUnreadableText());
    return;
  }
  if (!qimageToImage(clip, img)) {
    warn(clipboardRefusedText(clip));
    return;
  }
  newPictureWindow(img, 72);
}

// True means that the file was written. A refused overwrite and a cancelled question return false
// without a message from here; a failed write shows the error first. The caller sets filePath and
// the document name.
bool TMainForm::writeDocument(TDrawWindow& w, const std::string& path) {
  // The window writes by the name's kind and may ask for JPEG or PNG options; a
  // question cancelled is neither a save nor a failure.
  bool cancelled = false;
  // Asked before the window's hooks are exchanged, so a refusal has nothing to restore.
  if (!w.mayWriteOver(path)) return false;
  const auto jpeg = w.askJpegOptions;
  const auto png = w.askPngTransparency;
  // Wrapped only when set: an empty hook stays empty, and calling one would throw. The wrapper
  // passes the answer through and notes a refusal: if jpeg returns false, cancelled becomes true
  // and the wrapper returns false as well.
  if (jpeg)
    w.askJpegOptions = [&](SJpegOptions& o) { return !(cancelled = !jpeg(o)); };
  if (png)
    w.askPngTransparency = [&](bool& keep) { return !(cancelled = !png(keep)); };
  errno = 0;
  const bool ok = w.savePaper(path, false);
  const std::string why = writeFailureReason(errno);  // a full disk says so
  // The wrappers refer to cancelled, jpeg and png, which are locals here, so the window must have
  // its own hooks back before this function returns.
  w.askJpegOptions = jpeg;
  w.askPngTransparency = png;
  // Has to precede the test of ok, or a cancelled question would be shown as a failed save.
  if (cancelled) return false;
  if (!ok) {
    error(trStd("The file could not be saved.\n    path = ") + path +
          (why.empty() ? std::string() : "\n" + trStd("Reason: ") + why));
    return false;
  }
  const std::string saved = trStd("Saved: ") + path;
  if (m_profile.silentFileIO)
    outputStatusText(QString::fromStdString(saved), stiHint);
  else
    inform(saved);
  w.updateCaptions();
  return true;
}

// The document takes the new path and name only after the write succeeded, so a cancelled or
// failed save leaves it tied to its former file.
void TMainForm::doFileSaveAs(TDrawWindow& w) {
  w.dragMoveObjectExecute();
  if (w.isStrokingNow()) return;
  // The file must hold what its recording holds: a text being typed ends as finished.
  if (editingText(&w)) w.endTextEdit(true);
  // Save-as always asks, even for a document that has its file.
  IFileDialog& d = fileDialog ? *fileDialog : zv::fileDialog();
  std::string start = w.filePath;
  if (start.empty()) start = w.documentName() + ".zvi";
  std::string chosen;
  if (!d.execFileDialog(kDialogSaveDocument, start, chosen) || chosen.empty()) return;
  // Completed before the type is checked and before writeDocument asks about overwriting, so both
  // see the final name. "sketch" becomes "sketch.zvi"; "v1.2" already has the extension ".2" and
  // gets nothing added.
  if (std::filesystem::path(chosen).extension().empty()) chosen += ".zvi";
  switch (fileTypeOfExtension(chosen)) {
    case frmtZVI: case frmtPSD: case frmtPNG: case frmtJPEG: case frmtBMP: break;
    default:
      error(trStd("Documents are saved as .zvi, .psd, .png, .jpg or .bmp files: ") + chosen);
      return;
  }
  if (!writeDocument(w, chosen)) return;
  w.filePath = chosen;
  w.setDocumentName(chosen);
  w.updateCaptions();
}

// Registering a number again replaces its earlier handler. The closures hold the frame and look
// the window up when they run, so none keeps a pointer to a window that may have closed.
void TMainForm::connectFileEditCommands() {
  auto onExec = [this](int32_t n, std::function<void()> f) { m_execute[n] = std::move(f); };
  auto onUpdate = [this](int32_t n, std::function<void(QAction&)> f) { m_update[n] = std::move(f); };
  // Handlers copy this helper; it is a local, and a reference to it would dangle once the function
  // returns.
  auto doc = [this] { return withPaper(AC()); };
  auto modal = [this](QAction& a) { a.setEnabled(canModalAction(&a)); };
  // Filled in only when empty, so a replacement set earlier stays in force.
  if (!inform) inform = [](const std::string& t) { ShowInfoBox(t); };

  // ---- file ----
  onExec(cmdFileOpen, [this] { doFileOpen(); });
  onUpdate(cmdFileOpen, [this](QAction& a) { a.setEnabled(canAcceptFileCmd() && canModalAction(&a)); });
  onExec(cmdEventOpen, [this] { doEventOpen(); });
  onUpdate(cmdEventOpen, [this](QAction& a) { a.setEnabled(canAcceptFileCmd() && canModalAction(&a)); });
  onExec(cmdFileClose, [this] {
    // Uses AC() directly, so a window that holds no paper can be closed too.
    TDrawWindow* w = AC();
    if (w && !w->hasState(stLBtn) && !w->hasState(stRBtn)) closeDocumentWindow(*w);
  });
  onUpdate(cmdFileClose, [this](QAction& a) {
    TDrawWindow* w = AC();
    a.setEnabled(w && w->canChangeView());
  });
  onExec(cmdFileSave, [this, doc] {
    TDrawWindow* w = doc();
    if (!w) return;
    w->dragMoveObjectExecute();
    if (w->isStrokingNow() || !w->canChangeView()) return;
    // Only a document of ours is overwritten in place: a picture opened from a file
    // would lose its layers, so saving it asks for a document name first.
    IFileDialog& d = fileDialog ? *fileDialog : zv::fileDialog();
    // Decides only whether the overwrite question is put here; for another kind of file
    // saveDocumentWindow does the asking.
    const bool known = hasExtension(w->filePath, {".zvi"});
    if (known && !m_profile.silentFileIO &&
        confirm(trStd("Overwrite the file with the changes?\n    path = ") + w->filePath, mbYes | mbNo) != mrYes)
      return;
    // 2 is the one result treated as saved. Other results end quietly here, since failures have
    // been reported through the callback.
    if (saveDocumentWindow(*w, d, [this](const std::string& t) { error(t); }) != 2) return;
    // Read after the save, which may just have given the document its path.
    const std::string saved = trStd("Saved: ") + w->filePath;
    if (m_profile.silentFileIO)
      outputStatusText(QString::fromStdString(saved), stiHint);
    else
      inform(saved);
    w->updateCaptions();
  });
  onUpdate(cmdFileSave, [this, doc](QAction& a) { a.setEnabled(canSave(doc()) && canModalAction(&a)); });
  onExec(cmdFileSaveAs, [this, doc] {
    if (TDrawWindow* w = doc()) doFileSaveAs(*w);
  });
  onUpdate(cmdFileSaveAs, [this, doc](QAction& a) { a.setEnabled(canSave(doc()) && canModalAction(&a)); });
  onExec(24, [this, doc] {
    if (TDrawWindow* w = doc(); w && !w->filePath.empty()) openFile(w->filePath);
  });
  onUpdate(24, [this, doc](QAction& a) {
    TDrawWindow* w = doc();
    // canSave comes first because it also guards the reads of w that follow it.
    a.setEnabled(canSave(w) && !w->filePath.empty() && w->Paper()->Modified() && canModalAction(&a));
  });
  onExec(cmdEventSaveAs, [this, doc] {
    if (TDrawWindow* w = doc()) exportEventRecord(*w);
  });
  onUpdate(cmdEventSaveAs, [this, doc](QAction& a) {
    TDrawWindow* w = doc();
    a.setEnabled(w && w->canSaveEvent() && canModalAction(&a));
  });
  // ---- file: scanner import and printing ----
  onExec(25, [this] { newFromScanner(*this); });
  onUpdate(25, modal);
  // Shared by printer setup, preview and printing, so even the setup needs a document that passes
  // the edit test.
  auto printable = [this, doc](QAction& a) {
    a.setEnabled(HasPrinter() && passes(doc(), eTest::edit) && canModalAction(&a));
  };
  onExec(28, [this] {
    if (!HasPrinter()) return warn(trStd("No printer was found. Please set a default printer."));
    printDialogs().execPrinterSetup(currentPrinter(), this);
  });
  onUpdate(28, printable);
  onExec(29, [this, doc] {
    if (TDrawWindow* w = doc()) PrintPreview(*w, [this](const std::string& t) { error(t); });
  });
  onUpdate(29, printable);
  onExec(30, [this, doc] {
    std::string failed;
    // A false result with no text stays silent; an error box appears only when PrintPaper gave a
    // reason.
    if (TDrawWindow* w = doc(); w && !w->PrintPaper(nullptr, true, &failed) && !failed.empty()) error(failed);
  });
  onUpdate(30, printable);
  onExec(cmdFileNewFromCB, [this] { doFileNewFromClipboard(); });
  onUpdate(cmdFileNewFromCB, [this](QAction& a) { a.setEnabled(canPasteImage() && canModalAction(&a)); });
  // The active layer, or every layer, as pictures of their own.
  onExec(cmdLyrSaveAs, [this, doc] {
    TDrawWindow* w = doc();
    if (!passes(w, eTest::net)) return;
    w->saveLayer(w->Paper()->ActiveLayer(), fileDialog ? *fileDialog : zv::fileDialog());
  });
  onUpdate(cmdLyrSaveAs, [this, doc](QAction& a) { a.setEnabled(passes(doc(), eTest::net) && canModalAction(&a)); });
  onExec(cmdAllLyrSaveAs, [this, doc] {
    TDrawWindow* w = doc();
    // The window's own canSave is asked here, not the function of that name in menus.
    if (!passes(w, eTest::net) || !w->canSave()) return;
    w->dragMoveObjectExecute();
    SSaveAllLayerValue v;
    // /a/b.zvi proposes "b" as the base name; a document without a file proposes its document
    // name.
    v.fileName = w->filePath.empty() ? w->documentName()
                                     : std::filesystem::path(w->filePath).stem().string();
    if (!ExecSaveAllLayerDialog(v)) return;
    // No folder chosen would write beside wherever the program happens to run.
    if (v.FolderPath.empty() || !std::filesystem::is_directory(v.FolderPath)) {
      error(trStd("Choose an existing folder for the layer pictures.\n    path = ") + v.FolderPath);
      return;
    }
    w->saveAllLayers(v);
  });
  onUpdate(cmdAllLyrSaveAs, [this, doc](QAction& a) { a.setEnabled(passes(doc(), eTest::net) && canModalAction(&a)); });
  // Goes through Qt's close event, where the closing can still be refused.
  onExec(cmdFileExit, [this] { close(); });
  onUpdate(cmdFileExit, [](QAction& a) { a.setEnabled(true); });

  // ---- edit: undo and redo (of the text while it is edited) ----
  auto undoUpdate = [this, doc](bool redo) {
    // One factory serves undo and redo; the returned closure keeps its own copy of the flag.
    return [this, doc, redo](QAction& a) {
      TDrawWindow* w = doc();
      if (!w) return a.setEnabled(false);
      // While text is edited both actions stay enabled, without asking whether the text has a step
      // to take back.
      if (editingText(w)) return a.setEnabled(canModalAction(&a));
      a.setEnabled((redo ? w->canRedo() : w->canUndo()) && canModalAction(&a));
    };
  };
  auto undoExec = [this, doc](bool redo) {
    return [this, doc, redo] {
      TDrawWindow* w = doc();
      if (!w) return;
      w->WaitStrokeEnd();
      if (editingText(w)) {
        redo ? w->textRedo() : w->textUndo();
        return;
      }
      udUpdateType ut{};
      // The step is taken before FTool is tested, so undo and redo work without a tool window too.
      if (!(redo ? w->Redo(ut) : w->Undo(ut)) || !FTool) return;
      // The bits in ut name what the step changed. udutMask alone refreshes the mask view,
      // udutCanvas both the layer and the mask view; the preview is made again in either case.
      if (ut & (udutCanvas | udutLayer)) FTool->UpdateLayerView();
      if (ut & (udutCanvas | udutMask)) FTool->UpdateMaskView();
      if (ut & udutRuler) FTool->UpdateRulerView(true);
      FTool->PreviewMakeImage(w);
    };
  };
  onExec(cmdEditUndo, undoExec(false));
  onUpdate(cmdEditUndo, undoUpdate(false));
  onExec(cmdEditRedo, undoExec(true));
  onUpdate(cmdEditRedo, undoUpdate(true));

  // ---- edit: the clipboard ----
  onExec(cmdEditCut, [this, doc] {
    TDrawWindow* w = doc();
    // Stricter than the update rule, which tolerates a running stroke: a cut chosen in mid-stroke
    // ends here.
    if (!passes(w, eTest::edit)) return;
    w->WaitStrokeEnd();
    if (editingText(w)) {
      w->doCutText();
      return;
    }
    if (w->doCutLayer()) refreshLayerAndNavigator(*w);
  });
  onUpdate(cmdEditCut, [this, doc](QAction& a) {
    TDrawWindow* w = doc();
    if (!w) return a.setEnabled(false);
    if (editingText(w))
      return a.setEnabled(passes(w, eTest::edit) && !w->isEventProtected() && canModalAction(&a));
    TPaper& p = *w->Paper();
    a.setEnabled(passes(w, eTest::editStroke) && p.isMaskEnable() && CMaskData::hasMask(p.getActiveMaskData()) &&
                 !w->isEventProtected() && canModalAction(&a) && !severalSelected(w));
  });
  onExec(cmdEditCopyLayer, [doc] {
    if (TDrawWindow* w = doc()) {
      w->WaitStrokeEnd();
      w->copyToClipboard();
    }
  });
  onUpdate(cmdEditCopyLayer, [this, doc](QAction& a) {
    TDrawWindow* w = doc();
    const CLayerData* ld = activeLayer(w);
    // Both entries of a layer set are excluded. Without a window ld is null and set is false, but
    // passes has then already refused.
    const bool set = ld && (ld->layerType() == ltSetBegin || ld->layerType() == ltSetEnd);
    a.setEnabled(passes(w, eTest::paused) && !w->isEventProtected() && canModalAction(&a) && !set &&
                 !severalSelected(w));
  });
  onExec(52, [doc] {
    if (TDrawWindow* w = doc()) w->copyVramToClipboard();
  });
  onUpdate(52, [this, doc](QAction& a) { a.setEnabled(passes(doc(), eTest::anyTime) && canModalAction(&a)); });
  onExec(cmdEditPasteNew, [this, doc] {
    TDrawWindow* w = doc();
    if (!passes(w, eTest::edit)) return;
    // While text is edited the paste ends in this branch, so a clipboard picture cannot become a
    // layer under an open editor.
    if (editingText(w)) {
      if (TFontTextEditor* ed = w->Paper()->CtmTextEditor()) {
        ed->pasteText(QApplication::clipboard()->text().toStdU16String());
        w->doFontDraw2();
        w->update();
      }
      return;
    }
    w->WaitStrokeEnd();
    if (w->doPasteNew()) refreshLayerAndNavigator(*w);
  });
  onUpdate(cmdEditPasteNew, [this, doc](QAction& a) {
    TDrawWindow* w = doc();
    // A picture offered is enough: one that turns out damaged is said when pasted,
    // not hidden behind a command that does nothing.
    const bool offered = editingText(w) ? clipboardHasText() : canPasteImage();
    a.setEnabled(w && passes(w, eTest::editStroke) && offered && canModalAction(&a));
  });

  // ---- edit: fill, clear, luminance to transparency ----
  auto fillOK = [this](TDrawWindow* w, QAction* a) {
    return passes(w, eTest::netStroke) && activeIsRaster(w) && canModalAction(a) && !activeLocked(w) &&
           !severalSelected(w);
  };
  onExec(54, [this, doc] {
    TDrawWindow* w = doc();
    if (!w) return;
    w->WaitStrokeEnd();
    // The fill is always opaque; the stroke's own opacity comes back afterwards.
    const float opaque = m_pen.getOpaque();
    m_pen.setOpaque(1.0f);
    const bool ok = w->doSelectFill(w->Paper()->ActiveLayer(), m_pen.DrawColor(), true, true);
    // Put back whatever the fill returned, before the panels are refreshed.
    m_pen.setOpaque(opaque);
    if (ok) refreshLayerAndNavigator(*w);
  });
  onUpdate(54, [doc, fillOK](QAction& a) { a.setEnabled(fillOK(doc(), &a)); });
  onExec(55, [this, doc] {
    TDrawWindow* w = doc();
    // canDeleteWithSelect can enable the action without the modal test, so that test is made again
    // here.
    if (!w || !canModalAction(action(55)) || !passes(w, eTest::netStroke)) return;
    w->WaitStrokeEnd();
    // With a deletable selection just that area of the active layer is cleared; otherwise
    // doAllDelete runs.
    const bool ok = w->canDeleteWithSelect() ? w->doSelectDelete(w->Paper()->ActiveLayer(), true) : w->doAllDelete();
    if (ok) refreshLayerAndNavigator(*w);
  });
  onUpdate(55, [doc, fillOK](QAction& a) {
    TDrawWindow* w = doc();
    a.setEnabled(w && (w->canDeleteWithSelect() || fillOK(w, &a)));
  });
  onExec(56, [this, doc] {
    TDrawWindow* w = doc();
    if (!w) return;
    w->WaitStrokeEnd();
    w->dragMoveObjectExecute();
    TQtFilterWindow fw(this);
    if (!doEditDens2A(*w->Paper(), w->Paper()->FlowImage(), w->Paper()->ActiveLayer(), m_pen.DrawColor(), fw))
      return;
    // The filter call works on the paper directly, so the modified mark and the redraw, which
    // runPaperCommand would have supplied, are done here.
    w->setModified(true);
    redrawWhole(*w);
    refreshLayerAndNavigator(*w);
  });
  onUpdate(56, [this, doc](QAction& a) {
    TDrawWindow* w = doc();
    a.setEnabled(passes(w, eTest::net) && canEditActiveLayerAlpha(w) && canModalAction(&a) && !severalSelected(w));
  });

  // ---- edit: the undo history and the settings ----
  onExec(57, [this, doc] {
    TDrawWindow* w = doc();
    if (!w || !w->canChangeView()) return;
    w->dragMoveObjectExecute();
    // Tested after the pending move is committed and before the question is put, so the user is
    // not asked about something that would then be refused.
    if (w->isStrokingNow() || w->isEventPlaying()) return;
    if (confirm(trStd("Clear the whole undo history? It cannot be undone."), mbYes | mbNo | mbYesLosesWork) !=
        mrYes)
      return;
    w->Paper()->disposeUndoAll();
  });
  onUpdate(57, [this, doc](QAction& a) {
    TDrawWindow* w = doc();
    a.setEnabled(w && (w->canUndo() || w->canRedo()) && canModalAction(&a));
  });
  onExec(58, [this, doc] {
    TDrawWindow* w = doc();
    if (!w) return;
    // In place before the recording stops, so the window has a way to offer the record. A hook set
    // earlier is kept. The closure refers to the frame, which must outlive the window.
    if (!w->saveEvents) w->saveEvents = [this](TDrawWindow& dw) { exportEventRecord(dw); };
    w->eventStopRecording(true);
  });
  onUpdate(58, [this, doc](QAction& a) {
    TDrawWindow* w = doc();
    a.setEnabled(w && w->isEventRecording() && w->canChangeView() && canModalAction(&a));
  });
  onExec(60, [this] { ExecPresetFileDialog(m_profile, this); });
  onUpdate(60, modal);
}

}  // namespace zv
