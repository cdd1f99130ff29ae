// Saving the paper by its file name's kind, exporting layers, and copying a layer
// to the clipboard.
#include <QGuiApplication>
#include <cerrno>
#include <filesystem>

#include "docfile/DocFile.h"
#include "document/Paper.h"
#include "document/PaperGeometry.h"
#include "docview/LayerExport.h"
#include "docview/RecordExport.h"
#include "docwindow/DrawWindow.h"
#include "docwindow/tools/Clipboard.h"
#include "files/FileFormat.h"
#include "files/ImageFiles.h"
#include "platform/FileDialog.h"
#include "platform/SafeFile.h"
#include "profile/RecordingFiles.h"
#include "text/fontTextEditor.h"
#include "ui/MessageBox.h"
#include "ui/ShownText.h"

namespace zv {
namespace fs = std::filesystem;

namespace {

// The save dialog's kinds these commands ask for.
constexpr int kDialogSaveAllImages = 9;
constexpr int kDialogSaveEvents = 11;
constexpr int kDialogSaveLayerImage = 19;

// The folder a dialog opens in: the document's own when it has one that exists.
std::string startFolder(const std::string& docPath) {
  // The error-code form makes a missing or unreadable folder count as "not a directory" instead of
  // throwing, so an unsaved document or one whose folder is gone gives an empty string.
  std::error_code ec;
  const fs::path dir = fs::path(docPath).parent_path();
  return !docPath.empty() && fs::is_directory(dir, ec) ? dir.string() : std::string();
}

// An empty folder, as startFolder returns for an unsaved document, leaves the bare name without a
// separator in front.
std::string inFolder(const std::string& folder, const std::string& name) {
  return folder.empty() ? name : (fs::path(folder) / name).string();
}

// Shows or hides the canvas colour for a while and puts it back on every path out.
class CanvasColorShown {
 public:
  CanvasColorShown(TPaper& p, bool show) : m_paper(p), m_was(p.isVisCanvasColor()) {
    // m_switched keeps what the switch reported, so the destructor undoes only a change that
    // really took place. When the colour already stands as asked, nothing is touched.
    if (show != m_was) m_switched = p.switchVisCanvasColor(show, p.isVisBGPattern(), true, false);
  }
  ~CanvasColorShown() {
    if (m_switched) m_paper.switchVisCanvasColor(m_was, m_paper.isVisBGPattern(), true, false);
  }
  // A copy would switch the colour back a second time when it went out of scope.
  CanvasColorShown(const CanvasColorShown&) = delete;
  CanvasColorShown& operator=(const CanvasColorShown&) = delete;

 private:
  TPaper& m_paper;
  bool m_was;
  bool m_switched = false;
};

// A copy of the full-size merged picture, made now (never a half-merged one).
std::unique_ptr<TMTC> mergedCopy(TPaper& p) {
  // Merging here, on the calling thread, picks up the canvas colour as it is at this moment, so a
  // CanvasColorShown has to be alive before the call. Null means no usable merged picture or a
  // failed copy, which savePaper reports as ST_OUT_OF_MEMORY.
  p.makeMergedImage();
  const TTC* m = p.GetMergedImage(0);
  if (!m || !m->isEnable()) return nullptr;
  auto out = std::make_unique<TMTC>(*static_cast<const TMTC*>(m));
  return out->isEnable() ? std::move(out) : nullptr;
}

}  // namespace

bool TDrawWindow::canSave() const {
  return FPaper && FPaper->PaperMode() == PM_NORMAL && !isEventPlaying() && canChangeView();
}

// Compares the files themselves, not the spelling of the paths, so a relative path or a link to
// the damaged file is recognised too. A path that does not exist yet is never the damaged
// original.
bool TDrawWindow::isDamagedOriginal(const std::string& path) const {
  std::error_code ec;
  return !damagedOriginal.empty() && fs::exists(path, ec) &&
         fs::equivalent(fs::path(path), fs::path(damagedOriginal), ec);
}

bool TDrawWindow::mayWriteOver(const std::string& path) {
  if (!isDamagedOriginal(path)) return true;
  // A set callback answers in place of the message box, and its answer is final.
  if (confirmOverDamaged) return confirmOverDamaged(path);
  return ConfirmBox(QObject::tr("Parts of %1 could not be read when it was opened (see the warnings then). Saving "
                                "over it replaces the damaged file with what could be read, and the rest is lost for "
                                "good.\r\rSave over it anyway?")
                        .arg(QString::fromStdString(path))
                        .toStdString(),
                    mbYes | mbNo, mbNo) == mrYes;
}

// Commits the pending move, picks the writer by the path's extension and collects one message for
// the end. Returns true when the file was written and also when the user backed out of an options
// dialog; false covers a refused overwrite, an unsupported format and a failed write.
bool TDrawWindow::savePaper(const std::string& path, bool dlg) {
  if (!FPaper) return false;
  // Asked before writing, while the path still names the old file; the answer is needed again
  // after the save to drop the mark.
  const bool overDamaged = isDamagedOriginal(path);
  if (!mayWriteOver(path)) return false;
  dragMoveObjectExecute();
  // Merged synchronously below: the picture written is complete without pumping.
  StopMergeThread();
  FSavingToFile = true;
  // Cleared on every way out, a writer's exception included: a flag left set would
  // refuse every later command.
  struct Done {
    bool& flag;
    ~Done() { flag = false; }
  } done{FSavingToFile};
  TPaper& p = *FPaper;
  // A paper without a resolution is written at 72 dpi, so the picture writers get a positive
  // value.
  const int32_t dpi = p.PaperDPI() > 0 ? p.PaperDPI() : 72;
  std::string msg;
  bool ok = false, cancelled = false;
  // Call this straight after the writer: it reads errno, which any library call in between could
  // overwrite. The texts passed as "what" are only marked for translation and are translated here.
  auto statusText = [&](const char* what, TStatus st) {
    // The system's reason first (a full disk), read before anything can change it.
    const std::string why = writeFailureReason(errno);
    if (!why.empty())
      return QObject::tr("%1 could not be saved to %2: %3.")
          .arg(QObject::tr(what), QString::fromStdString(path), QString::fromStdString(why))
          .toStdString();
    return QObject::tr("%1 could not be saved to %2 (error %3).")
        .arg(QObject::tr(what), QString::fromStdString(path))
        .arg(int(st))
        .toStdString();
  };
  // Without this, an error left by some earlier call could be shown as the reason this save
  // failed.
  errno = 0;
  switch (fileTypeOfExtension(path)) {
    case frmtWPB:
      msg = trStd("Pictures cannot be saved in this format: ") + path;
      break;
    case frmtZVI: {
      const TStatus st = SaveDocumentFileStatus(path, p, defaultSaveFlags(p, canSaveEvent()));
      ok = st == ST_OK;
      if (ok) {
        msg = QObject::tr("Saved as %1.").arg(QString::fromStdString(path)).toStdString();
        // The document format clears the modified mark on every successful save. The bitmap, JPEG
        // and PNG cases leave it set, since a flattened picture does not keep the layers.
        setModified(false);
      } else {
        msg = statusText(QT_TR_NOOP("The document"), st);
      }
      break;
    }
    case frmtBMP: {
      // The canvas colour is not switched here: the bitmap gets the picture as the view currently
      // has it, in 24 bits without alpha.
      auto img = mergedCopy(p);
      const TStatus st = img ? SaveBMPFile(path, ImageToDib24(*img, dpi)) : TStatus(ST_OUT_OF_MEMORY);
      ok = st == ST_OK;
      msg = ok ? trStd("The picture was saved as a bitmap.") : statusText(QT_TR_NOOP("The picture"), st);
      break;
    }
    case frmtJPEG: {
      // JPEG has no transparency, so the canvas colour is shown while the picture is merged. It
      // goes back when the case is left, by cancelling as well.
      CanvasColorShown shown(p, true);
      SJpegOptions o;
      if (askJpegOptions && !askJpegOptions(o)) {
        // Cancelling counts as no failure: ok keeps the return value true, while cancelled
        // suppresses the message, the onFileSaved call and the clearing of the damaged mark.
        cancelled = ok = true;
        break;
      }
      auto img = mergedCopy(p);
      const TStatus st = img ? SaveJPEGFile(path, ImageToDib32(*img, dpi), o) : TStatus(ST_OUT_OF_MEMORY);
      ok = st == ST_OK;  // a failed write is never reported as saved
      msg = ok ? trStd("The picture was saved as JPEG.") : statusText(QT_TR_NOOP("The picture"), st);
      break;
    }
    case frmtPNG: {
      // The proposal follows the view: a hidden canvas colour suggests a transparent picture. The
      // callback may change it.
      bool keepAlpha = !p.isVisCanvasColor();
      if (askPngTransparency && !askPngTransparency(keepAlpha)) {
        cancelled = ok = true;
        break;
      }
      // Made after the question because it depends on the answer. With the canvas hidden and
      // transparency declined, keepAlpha is false, so the colour is switched on for the merge and
      // off again at the end of the case.
      CanvasColorShown shown(p, !keepAlpha);
      auto img = mergedCopy(p);
      // The empty SDib only fills the gap when there is no picture; the next line tests img again
      // and never writes it.
      const SDib dib = img ? (keepAlpha ? ImageToDib32(*img, dpi) : ImageToDib24(*img, dpi)) : SDib{};
      const TStatus st = img ? SavePNGFile(path, dib, true) : TStatus(ST_OUT_OF_MEMORY);
      ok = st == ST_OK;
      msg = ok ? trStd("Saved in PNG format.") : statusText(QT_TR_NOOP("The picture"), st);
      break;
    }
    case frmtPSD:
      if (writePSD) {
        // The writer returns 0 for success; another value goes into the message as the error
        // number.
        const int r = writePSD(path, p);
        ok = r == 0;
        // The PSD holds no recording: a paper still recording keeps its changes marked.
        if (ok && !isEventRecording()) setModified(false);
        msg = ok ? QObject::tr("Saved as %1.").arg(QString::fromStdString(path)).toStdString()
                 : trStd("PSD could not be saved (err=") + std::to_string(r) + ").";
      } else {
        msg = trStd("This file format is not supported: ") + path;
      }
      break;
    default:
      msg = trStd("This file format is not supported: ") + path;
      break;
  }
  if (dlg && !cancelled) {
    if (ok)
      ShowInfoBox(msg);
    else
      ShowWarningBox(msg.empty() ? trStd("Cannot save\n") + path : msg);
  }
  // The damaged file has now been replaced, so later saves to this path no longer ask.
  if (ok && !cancelled && overDamaged) damagedOriginal.clear();
  if (ok && !cancelled && onFileSaved) onFileSaved(path);
  return ok;
}

bool TDrawWindow::saveLayer(const std::string& path, int32_t idx) {
  if (!FPaper || idx < 0 || idx >= FPaper->getLayerCount()) return false;
  std::string err;
  // The zv:: prefix is needed because the member of the same name hides the free function.
  const bool ok = zv::saveLayer(path, *FPaper->getLayerData(idx), FPaper->PaperDPI(), err);
  ShowInfoBox(ok ? trStd("The layer was saved.") : err);
  return ok;
}

bool TDrawWindow::saveAllLayers(const SSaveAllLayerValue& v) {
  if (!canSave()) return false;
  dragMoveObjectExecute();
  std::string err;
  const bool ok = zv::saveAllLayers(*FPaper, v, err);
  ShowInfoBox(ok ? trStd("The layers were saved.") : err);
  return ok;
}

bool TDrawWindow::saveLayer(int32_t idx, IFileDialog& dialog) {
  // canSave comes first because it also establishes that FPaper is set before the layer count is
  // read.
  if (!canSave() || idx < 0 || idx >= FPaper->getLayerCount()) return false;
  // Committed before the dialog opens, so the exported layer includes the move.
  dragMoveObjectExecute();
  const std::string title = safeFileTitle(FPaper->getLayerData(idx)->title);
  const std::string stem = filePath.empty() ? std::string("untitled") : fs::path(filePath).stem().string();
  // For cat.zvi, layer 2 titled Ink, the proposed name is cat[2](Ink), if safeFileTitle leaves
  // both parts as they are. The index keeps layers with equal titles apart.
  const std::string name = safeFileTitle(stem) + "[" + std::to_string(idx) + "](" + title + ")";
  std::string chosen;
  if (!dialog.execFileDialog(kDialogSaveLayerImage, inFolder(startFolder(filePath), name), chosen) || chosen.empty())
    return false;
  return saveLayer(chosen, idx);
}

bool TDrawWindow::copyLayerToClipboard() {
  if (!FPaper) return false;
  CLayerData* L = FPaper->getActiveLayerData();
  // The begin and end entries of a layer set are refused here, as in the masked copy.
  if (!L || L->layerType() == ltSetBegin || L->layerType() == ltSetEnd) return false;
  auto img = makeLayerImage(*L);
  if (!img) return false;
  putLayerOnClipboard(imageToQImage(*img), clipLayerRecordBytes(*L), {0, 0, img->width(), img->height()},
                      clipTextLayerBytes(*L));
  return true;
}

// ---- cut and copy --------------------------------------------------------------------------

bool TDrawWindow::copyLayerToClipboardWithMask() {
  if (!FPaper || !FPaper->isMaskEnable()) return false;
  CLayerData* L = FPaper->getActiveLayerData();
  CMaskData* md = FPaper->getActiveMaskData();
  if (!L || !CMaskData::hasMask(md) || L->layerType() == ltSetBegin || L->layerType() == ltSetEnd) return false;
  sRect sel{}, lr{};
  L->getLayerRect(lr);
  // A selection beside the layer copies nothing.
  if (!md->getMaskEnbRect(sel) || !intersectRect(sel, lr)) return false;
  // The selected part is taken into a separate layer, so the document stays unchanged; doCutLayer
  // removes the pixels in its own step.
  auto copy = makeLayerCopyInSelection(*L, *md);
  auto img = copy ? makeLayerImage(*copy) : nullptr;
  if (!img) return false;
  // The rectangle goes from edges to position and size: x0 = 10 and x1 = 30 give a width of 20.
  // The record bytes come from the source layer, the picture from the cut-out copy.
  putLayerOnClipboard(imageToQImage(*img), clipLayerRecordBytes(*L),
                      {sel.x0, sel.y0, sel.x1 - sel.x0, sel.y1 - sel.y0});
  return true;
}

bool TDrawWindow::copyToClipboard() {
  if (!FPaper || !canAcceptEditCmd(false, false, true, true)) return false;
  // An open text editor takes precedence over the layer. With no text to copy the clipboard keeps
  // its content, yet the command counts as handled.
  if (FPaper->hasCustomTextEditor()) {
    TFontTextEditor* ed = FPaper->CtmTextEditor();
    if (!ed) return false;
    const std::u16string t = ed->copyText();
    if (!t.empty()) setClipboardText(QString::fromStdU16String(t));
    return true;
  }
  dragMoveObjectExecute();
  const CLayerData* L = FPaper->getActiveLayerData();
  // A text layer is copied whole even when there is a selection, which lets its text data go
  // along.
  if (L && L->layerType() != ltText && FPaper->isMaskEnable() && CMaskData::hasMask(FPaper->getActiveMaskData()))
    return copyLayerToClipboardWithMask();
  return copyLayerToClipboard();
}

bool TDrawWindow::doCutLayer() {
  if (!FPaper) return false;
  dragMoveObjectExecute();
  // Copying comes first because the cut removes these pixels. If nothing could be copied, the
  // layer is left alone.
  if (!copyLayerToClipboardWithMask()) return false;
  // The background merge may be reading the layer that the cut is about to change.
  StopMergeThread();
  if (!FPaper->eventEditCutLayer(FPaper->FlowImage(), FPaper->ActiveLayer(), -1, true)) return false;
  setModified(true);
  FPaper->makeMergedImage();
  UpdatePaperView(nullptr, true);
  update();
  return true;
}

bool TDrawWindow::doCutText() {
  TFontTextEditor* ed = FPaper && FPaper->hasCustomTextEditor() ? FPaper->CtmTextEditor() : nullptr;
  if (!ed) return false;
  // Fetched before cutText, which takes the text out of the editor.
  const std::u16string t = ed->copyText();
  if (!t.empty()) setClipboardText(QString::fromStdU16String(t));
  ed->cutText();
  doFontDraw2();
  update();
  return true;
}

}  // namespace zv
