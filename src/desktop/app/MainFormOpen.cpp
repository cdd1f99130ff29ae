// Opening files into the main window: every route (open command, recent files, the
// command line, a second start, drops) ends in openFile, which reuses the window that
// already shows a file and picks the opener by the file's kind.
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QScrollBar>
#include <QUrl>
#include <algorithm>
#include <filesystem>

#include "app/MainCommands.h"
#include "ui/ShownText.h"
#include "app/MainForm.h"
#include "app/OpenDocument.h"
#include "app/ShortCutRouter.h"
#include "app/WindowBounds.h"
#include "app/dialogs/SaveOptionDialogs.h"
#include "brush/NewPaperBrush.h"
#include "docfile/PsdDocument.h"
#include "document/Paper.h"
#include "docview/ViewGeometry.h"
#include "docwindow/DrawWindow.h"
#include "docwindow/WindowPlayback.h"
#include "files/FileFormat.h"
#include "pixels/ImageCodecs.h"
#include "platform/Notice.h"
#include "platform/zvConfig.h"
#include "playback/evntPlayer.h"
#include "playback/paperPlayback.h"
#include "profile/AppProfile.h"
#include "toolwindow/ToolForm.h"
#include "ui/MessageBox.h"

namespace zv {

namespace fs = std::filesystem;

namespace {

// The one form of a path that two spellings of one file share (links resolved, "."
// and ".." gone). Letter case is kept: on this system "Pic.png" and "pic.png" are two files.
std::string canonicalPath(const std::string& path) {
  std::error_code ec;
  fs::path p = fs::absolute(path, ec);
  if (ec) return path;
  const fs::path c = fs::weakly_canonical(p, ec);
  return ec ? p.lexically_normal().string() : c.string();
}


TBrushParam pencil() {
  return newPaperBrush();
}

struct WaitCursor {
  WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
  ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
};

QMdiSubWindow* frameOf(const TDrawWindow& w) {
  return qobject_cast<QMdiSubWindow*>(w.parentWidget());
}

}  // namespace

namespace {

// A new count reaches the document's history, which drops its oldest steps when it holds
// more; a playing document takes it once its playback is over (the main form applies it
// when the playback ends).
void applyUndoCountToWindow(TDrawWindow& w, const CAppProfile& p) {
  if (p.undoMax <= 0 || p.undoMax == w.undoLimit || w.isEventPlaying()) return;
  const int32_t was = w.undoLimit;
  w.undoLimit = p.undoMax;
  // Refused (the recording's buffers could not be resized), the document keeps its
  // limits: the window keeps the count they were made for, so a later change tries again
  // and a new history is not sized apart from the recording.
  if (TPaper* paper = w.Paper(); paper && !paper->dispatchUndoCount()) w.undoLimit = was;
}

}  // namespace

// The window keeps its own copy of the settings it reads: taken when it is made, when
// it becomes active (the tool window may have changed some meanwhile) and after the
// preferences dialog.
void applyProfileToWindow(TDrawWindow& w, const CAppProfile& p) {
  w.gridSize = {std::max(2, p.gridSize.x), std::max(2, p.gridSize.y)};
  w.gridColor = p.GridColor;
  w.useRBtnPicker = p.UseRBtnPicker;
  w.brushGhost = p.BrushGhost;
  w.showGhostCenter = p.ShowGhostCenter;
  w.mouseMBtnFunc = p.mouseMBtnFunc;
  w.wheelZoomReverse = p.WheelZoomReverse;
  w.useGesture = p.UseGesture;
  if (p.RotateStepAngle > 0) w.rotateStepAngle = p.RotateStepAngle;
  w.useOldShortCut = p.UseOldShortCut;
  w.useAutoScroll = p.useAutoScroll;
  w.EnbAutoSize = p.EnbAutoSize;
  w.layerMoveClickSelect = p.layerMoveClickSelect;
  w.fillAspectRock = p.fillAspectRock;
  w.fillCenter = p.fillCenter;
  w.fillFigureAntiAlias = p.fillFigureAntiAlias;
  w.selectAspectRock = p.selectAspectRock;
  w.selectCenter = p.selectCenter;
  w.selectAntiAlias = p.selectAntiAlias;
  w.fillAntiAlias = p.fillAntiAlias;
  w.wandAntiAlias = p.wandAntiAlias;
  w.fillTarget = p.fillTarget;
  w.otherToolCursor = p.OtherToolCursor == 1;
  w.colorPickupWhileDragging = p.colorPickupWhileDragging;
  w.actualPixelsWithHandDoubleClick = p.actualPixelsWithHandDoubleClick;
  applyUndoCountToWindow(w, p);
  if (w.titleFullPath != p.titleFullpath) {
    w.titleFullPath = p.titleFullpath;
    w.refreshCaption();
  }
}

TDrawWindow* TMainForm::AC() const {
  QMdiSubWindow* s = m_mdi->activeSubWindow();
  if (!s) s = m_mdi->currentSubWindow();
  return s ? qobject_cast<TDrawWindow*>(s->widget()) : nullptr;
}

std::vector<TDrawWindow*> TMainForm::documentWindows() const {
  std::vector<TDrawWindow*> out;
  for (QMdiSubWindow* s : m_mdi->subWindowList(QMdiArea::CreationOrder))
    if (auto* w = qobject_cast<TDrawWindow*>(s->widget())) out.push_back(w);
  return out;
}

TDrawWindow* TMainForm::CreateMDIChild(const QString& caption) {
  ++m_windowCount;
  auto* w = new TDrawWindow(m_pen);
  applyProfileToWindow(*w, m_profile);
  if (FTool) w->setToolWindow(FTool.get());
  w->shortCuts = m_shortcuts;
  w->saveDocument = [this](TDrawWindow& d) {
    IFileDialog& dlg = fileDialog ? *fileDialog : zv::fileDialog();
    return TDrawWindow::eSaveResult(saveDocumentWindow(d, dlg, [this](const std::string& t) { error(t); }));
  };
  w->onFileSaved = [this](const std::string& f) {  // a saved file goes first among the recent ones
    m_fileMRU.insert(canonicalPath(f));
    rebuildRecentMenu();
  };
  // The window's own save commands ask these before writing a picture or a PSD.
  w->askJpegOptions = [this](SJpegOptions& o) {
    TJpegSaveOption chosen;
    if (!ExecJpegOptionDialog(chosen, m_profile)) return false;
    o = JpegWriterOptions(chosen);
    return true;
  };
  w->askPngTransparency = [this](bool& keep) { return ExecPngOptionDialog(keep, m_profile); };
  w->writePSD = [this](const std::string& p, TPaper& d) { return int(savePSD(p, d, m_profile.psdSaveVer)); };
  w->onClosed = [this](TDrawWindow& d) {
    // A window whose file failed to open was never shown: its frame has no place to keep.
    if (QMdiSubWindow* f = frameOf(d);
        f && !m_closingAll && f->isVisible() && !f->isMinimized() && !f->isMaximized())
      storeLastWindowBounds(m_profile, *f);
  };
  w->repeatFilter = [this](bool withDialog) { return ActFilterRepeatExecute(withDialog); };
  w->openDroppedFile = [this](const std::string& f) {
    const size_t before = documentWindows().size();
    WMDropFiles({f});
    return documentWindows().size() != before || findDrawWindow(f) != nullptr;
  };
  w->setWindowTitle(caption);
  QMdiSubWindow* sub = m_mdi->addSubWindow(w);
  sub->setAttribute(Qt::WA_DeleteOnClose);
  return w;
}

void TMainForm::CalcMDIChildrenFormSize(QMdiSubWindow* sub, TDrawWindow& w) {
  // While the documents are shown maximised a new one joins them maximised: in a normal
  // frame it would stand over the maximised one whose title the main window shows.
  bool othersMaximised = false;
  for (QMdiSubWindow* other : m_mdi->subWindowList())
    if (other != sub && other->isVisible() && other->isMaximized()) othersMaximised = true;
  if ((documentWindows().size() == 1 && m_profile.childWinMax) || othersMaximised) {
    sub->showMaximized();
    return;
  }
  const QSize area = m_mdi->viewport()->size();
  if (m_profile.FLastWindowWidth > 0 && m_profile.FLastWindowHeight > 0) {
    QRect r(m_profile.FLastWindowPos.x, m_profile.FLastWindowPos.y, m_profile.FLastWindowWidth,
            m_profile.FLastWindowHeight);
    // Each further window steps down and right, as a cascade would.
    const int others = int(documentWindows().size()) - 1;
    r.translate(24 * others, 24 * others);
    sub->setGeometry(fitBoundsToScreen(r, QRect(QPoint(0, 0), area.expandedTo(QSize(160, 120)))));
    sub->show();
    return;
  }
  // Fitted to the paper at its view, within the part of the area that the tool window
  // and its views leave free (the whole area when that part is too small to paint in).
  QRect free(QPoint(0, 0), area);
  if (FTool) {
    const QPoint origin = m_mdi->viewport()->mapToGlobal(QPoint(0, 0));
    const QRect left = FTool->DocumentArea(QRect(origin, area)).translated(-origin);
    if (left.width() >= 320 && left.height() >= 240) free = left;
  }
  sub->show();
  const QSize frame = sub->size() - w.size();
  const double z = w.View().GetZoomLevel();
  const int bw = w.VertScrollBar()->sizeHint().width(), bh = w.HorzScrollBar()->sizeHint().height();
  QSize want(int(w.View().FPaperSize.x * z) + 24 + bw, int(w.View().FPaperSize.y * z) + 24 + bh);
  want = (want + frame).boundedTo(free.size()).expandedTo(QSize(160, 120));
  // The first window opens at the free part's corner, each further one a step down and
  // right of it, starting again at the corner where a step would leave the free part:
  // a new window never lands under the palettes or beyond the area.
  constexpr int kStep = 24;
  const int others = int(documentWindows().size()) - 1;
  const int roomX = std::max(0, free.width() - want.width()), roomY = std::max(0, free.height() - want.height());
  const int steps = std::max(1, std::min(roomX, roomY) / kStep + 1);
  const int k = others % steps;
  sub->setGeometry(QRect(free.topLeft() + QPoint(kStep * k, kStep * k), want));
}

bool TMainForm::newPaperWindow(int32_t width, int32_t height, int32_t dpi, bool canvasTransparent,
                               bool layerTransparent, const std::string& name) {
  TDrawWindow* w = CreateMDIChild(QString());
  if (!w->CreateNewPaper(name, width, height, dpi, canvasTransparent, layerTransparent)) {
    error(trStd("A new window cannot be created."));
    closeDocumentWindow(*w);
    return false;
  }
  showNewPaperWindow(*w);
  return true;
}

bool TMainForm::newPictureWindow(const TMTC& picture, int32_t dpi) {
  TDrawWindow* w = CreateMDIChild(QString());
  if (!attachPicture(*w, picture, dpi, TDrawWindow::DefaultPaperName(m_profile.UseDateFileName))) {
    error(trStd("A new window cannot be created."));
    closeDocumentWindow(*w);
    return false;
  }
  showNewPaperWindow(*w);
  UpdateEnable(true);
  return true;
}

void TMainForm::showNewPaperWindow(TDrawWindow& w) {
  // The brush goes to the paper, so only now that there is one.
  w.SetBrushParam(pencil());
  w.UpdateFirstView();
  CalcMDIChildrenFormSize(frameOf(w), w);
  w.UpdateFirstView();
  m_mdi->setActiveSubWindow(frameOf(w));
  w.setFocus();
}

bool TMainForm::checkFileExists(const std::string& path, bool warnUser) {
  std::error_code ec;
  if (fs::exists(path, ec)) return true;
  if (warnUser) warn(trStd("The file was not found.\r    path = ") + path);
  return false;
}

bool TMainForm::canAcceptOpenFile() const {
  if ((zvConfig().renderMode || zvConfig().viewerMode) && !documentWindows().empty()) return false;
  return canAcceptFileCmd();
}

TDrawWindow* TMainForm::findDrawWindow(const std::string& path) const {
  const std::string want = canonicalPath(path);
  for (TDrawWindow* w : documentWindows())
    if (!w->filePath.empty() && canonicalPath(w->filePath) == want) return w;
  return nullptr;
}

namespace {

// Why a picture file could not be read, in the painter's words.
std::string imageStatusText(int status) {
  switch (status) {
    case IMG_NOT_FOUND:
      return trStd("the file does not exist");
    case IMG_CANNOT_OPEN:
      return trStd("the file cannot be opened");
    case IMG_UNSUPPORTED:
      return trStd("a kind of picture this program does not read");
    case IMG_OUT_OF_MEMORY:
      return trStd("not enough memory for it");
    case IMG_BAD_COMPRESSION:
    case IMG_DECODE_FAILED:
      return trStd("the picture is damaged, or no picture of its kind");
    default:
      return "error " + std::to_string(status);
  }
}

}  // namespace

bool TMainForm::runOpener(TDrawWindow& w, const std::string& path, int kind, std::string& message, bool paused) {
  int status = 1;
  // The reader's own words for what it refused, where it gave them.
  std::string why;
  if (openDocumentFile(w, path, &status, paused, &why)) return true;
  if (why.empty() && kind == frmtPSD) why = PsdLoadErrorText(TStatus(status));
  if (kind == frmtZVI || kind == frmtPSD)
    message = trStd("The file cannot be opened.\r    ") + path + "  (" + (why.empty() ? "" : why + "; ") +
              "err=" + std::to_string(status) + ")";
  if (kind == frmtBMP || kind == frmtJPEG || kind == frmtPNG)
    message = trStd("The picture cannot be read.\r    ") + path + "  (" + imageStatusText(status) + ")";
  // A recording that cannot be played says why; otherwise only the console would know.
  if (kind >= frmtZES && kind <= frmtZE6) {
    const std::string fault = eventFileFaultText(path, status, why);
    message = trStd("The file cannot be opened as an event file.\r    ") + path + "  (" + GetEventLoadErrorText(status) +
              (fault.empty() ? "" : ": " + fault) + ")";
  }
  return false;
}

TDrawWindow* TMainForm::openFile(const std::string& path, bool paused) {
  if (!checkFileExists(path, true)) return nullptr;
  if (!canAcceptOpenFile()) return nullptr;
  const std::string canon = canonicalPath(path);
  if (TDrawWindow* open = findDrawWindow(canon)) {
    m_fileMRU.insert(canon);
    rebuildRecentMenu();
    m_mdi->setActiveSubWindow(frameOf(*open));
    if (!open->Paper() || !open->Paper()->Modified()) return open;
    if (confirm(QObject::tr("Discard the changes to this document (%1) and open it again?")
                    .arg(QString::fromStdString(canon))
                    .toStdString(),
                mbYes | mbNo | mbYesLosesWork) != mrYes)
      return open;
    open->setModified(false);
    closeDocumentWindow(*open);
  }
  const int kind = fileTypeOfExtension(canon);
  if (kind == frmtUnknown) {
    ++m_openMessages;
    warn(QObject::tr("The file (%1) has an incompatible format.").arg(QString::fromStdString(canon)).toStdString());
    return nullptr;
  }
  WaitCursor wait;
  // A file that fails leaves the painter on the document they were on, not on whichever
  // window the area picks once the half-made one closes.
  const QPointer<QMdiSubWindow> wasActive = m_mdi->activeSubWindow();
  QList<QPointer<QMdiSubWindow>> wasStacked;
  for (QMdiSubWindow* s : m_mdi->subWindowList(QMdiArea::StackingOrder)) wasStacked << s;
  TDrawWindow* w = CreateMDIChild(QString());
  std::string message;
  m_openingWindow = w;
  const bool opened = runOpener(*w, canon, kind, message, paused);
  m_openingWindow = nullptr;
  if (!opened) {
    // The half-made window goes before the message shows: while the box waits, the
    // panels' timer would otherwise take it for a document. As it goes the area raises a
    // document of its own choosing over the ones the painter had above it: the documents
    // are stacked again as they were, once the active one is active again (activating
    // it restacks them too).
    closeDocumentWindow(*w);
    if (wasActive) m_mdi->setActiveSubWindow(wasActive);
    for (const QPointer<QMdiSubWindow>& s : wasStacked)
      if (s) s->raise();
    if (!message.empty()) {
      ++m_openMessages;
      error(message);
    }
    return nullptr;
  }
  // A playing recording sets its own brushes.
  if (w->Paper() && !w->isEventPlaying()) w->SetBrushParam(pencil());
  // An undo count set while it plays reaches it when the playback ends, whether or not the
  // window is brought up again afterwards.
  if (TWindowPlayback* pb = w->isEventPlaying() ? w->playback() : nullptr)
    connect(pb, &TWindowPlayback::finished, w, [this, w] { applyUndoCountToWindow(*w, m_profile); });
  if (kind != frmtWPB && kind != frmtWPE) w->filePath = canon;
  w->setWindowTitle(QString::fromStdString(fs::path(canon).filename().string()));
  // A recording's paper is the player's, named by the recording.
  if (kind != frmtWPE && !(kind >= frmtZES && kind <= frmtZE6)) w->setDocumentName(canon);
  w->UpdateFirstView();
  CalcMDIChildrenFormSize(frameOf(*w), *w);
  w->UpdateFirstView();
  m_mdi->setActiveSubWindow(frameOf(*w));
  // The area may have made the window active while its file was still being read, when
  // the panels could not take it yet (the first window of all does): they take it now.
  if (FTool && AC() == w) FTool->SetWindow(w);
  w->setFocus();
  // The layers' thumbnails show the opened picture now, not once the window is clicked.
  if (w->Paper() && w->Paper()->Ready() && !w->isEventPlaying()) {
    w->Paper()->updatePreviewAll();
    if (FTool) FTool->UpdateLayerView();
  }
  m_fileMRU.insert(canon);
  rebuildRecentMenu();
  UpdateEnable(true);
  return w;
}

TDrawWindow* TMainForm::openHandedFile(const std::string& path) {
  // Come to the front first: what opening the file asks must not open behind a window
  // of another program.
  if (isMinimized()) showNormal();
  raise();
  activateWindow();
  QPointer<TMainForm> self(this);
  TDrawWindow* w = openFile(path);
  if (self && w) {
    raise();
    activateWindow();
  }
  return self ? w : nullptr;
}

void TMainForm::fileMRUListMRUItemClick(const std::string& path) {
  if (!openFile(path)) {
    m_fileMRU.remove(path);
    rebuildRecentMenu();
  }
}

void TMainForm::WMDropFiles(const std::vector<std::string>& paths) {
  if (canFreeTransform()) return;
  {
    WaitCursor wait;
    for (const std::string& p : paths) {
      if (!checkFileExists(p, true)) continue;
      // One message a file: the opener's own when it gave one.
      const int said = m_openMessages;
      if (!openFile(p) && m_openMessages == said) error(trStd("The image file cannot be opened.\r    path = ") + p);
    }
  }
  raise();
  activateWindow();
}

void TMainForm::dragEnterEvent(QDragEnterEvent* e) {
  if (e->mimeData()->hasUrls() && !canFreeTransform()) e->acceptProposedAction();
}

void TMainForm::dropEvent(QDropEvent* e) {
  std::vector<std::string> paths;
  for (const QUrl& u : e->mimeData()->urls())
    if (u.isLocalFile()) paths.push_back(u.toLocalFile().toStdString());
  if (paths.empty()) return;
  e->acceptProposedAction();
  WMDropFiles(paths);
}

void TMainForm::updateWindowMRU() {
  if (!m_windowListMenu) return;
  // The list follows the last separator of the menu.
  const QList<QAction*> items = m_windowListMenu->actions();
  qsizetype sep = -1;
  for (qsizetype i = 0; i < items.size(); ++i)
    if (items[i]->isSeparator()) sep = i;
  for (qsizetype i = sep + 1; i < items.size(); ++i) {
    m_windowListMenu->removeAction(items[i]);
    items[i]->deleteLater();
  }
  const std::vector<TDrawWindow*> docs = documentWindows();
  const TDrawWindow* active = AC();
  for (size_t i = 0; i < docs.size() && i < m_fileMRU.maxItems(); ++i) {
    QAction* a = m_windowListMenu->addAction(
        QString::fromStdString(recentItemCaption(int(i) + 1, docs[i]->windowTitle().toStdString())));
    a->setCheckable(true);
    a->setChecked(docs[i] == active);
    // The item knows its own window: two documents of one caption stay apart.
    QPointer<TDrawWindow> target = docs[i];
    connect(a, &QAction::triggered, this, [this, target] {
      if (!target) return;
      QMdiSubWindow* f = frameOf(*target);
      if (!f) return;
      if (f->isMinimized()) f->showNormal();
      m_mdi->setActiveSubWindow(f);
    });
  }
}

}  // namespace zv
