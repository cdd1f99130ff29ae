#include "app/MainForm.h"

#include "ui/ShownText.h"
#include "app/ShortCutRouter.h"

#include <QRegularExpression>
#include <algorithm>
#include <QActionGroup>
#include <QClipboard>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QFile>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QScreen>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTimer>
#include <QToolBar>
#include <filesystem>
#include <new>

#include "app/AboutBox.h"
#include "profile/AppProfile.h"
#include "app/Cursors.h"
#include "app/MainCommands.h"
#include "profile/SettingsStore.h"
#include "app/StatusText.h"
#include "app/VersionCheck.h"
#include "app/WindowBounds.h"
#include "text/fontTextEditor.h"
#include "docview/ViewGeometry.h"
#include "docwindow/DrawWindow.h"
#include "docwindow/WindowPlayback.h"
#include "document/Paper.h"
#include "document/undo/undoMngrEx.h"
#include "panels/colour/DlgTone.h"
#include "platform/FileDialog.h"
#include "platform/Notice.h"
#include "platform/zvConfig.h"
#include "toolwindow/ToolForm.h"
#include "toolwindow/Workspace.h"
#include "ui/MessageBox.h"

namespace zv {

namespace {

TMainForm* gMainForm = nullptr;

// A menu entry's words for the status bar: its caption without the mnemonic, written
// "(&X)" after a Chinese caption, and without the dots.
QString statusTipOf(QString caption) {
  caption.remove(QRegularExpression(QStringLiteral("\\(&.\\)")));
  return caption.remove(QLatin1Char('&')).remove(QStringLiteral("..."));
}

constexpr int kStatusWidths[stiCount] = {64, 64, 128, 0, 32, 80, 112};

// The zoom pop-up's captions, one per step of the document window's zoom table.
constexpr const char* kZoomCaptions[TViewGeometry::kZoomSteps] = {
    "3.1%", "4.1%", "6.3%", "8.3%",  "12.5%", "16.7%", "25%",   "33.3%", "50%",   "66.6%",  "75%",   "100%",
    "133%", "150%", "200%", "300%", "400%",  "600%",  "800%", "1200%", "1600%", "2400%", "3200%"};

}  // namespace

TMainForm* TMainForm::instance() {
  return gMainForm;
}

TMainForm::TMainForm(CAppProfile& profile, CSettingsStore* store, QWidget* parent)
    : QMainWindow(parent), m_profile(profile), m_store(store) {
  gMainForm = this;
  setMessageOwner(this);
  warn = [](const std::string& t) { ShowWarningBox(t); };
  error = [](const std::string& t) { ErrorMessageBox(t); };
  confirm = [](const std::string& t, uint16_t b) { return ConfirmBox(t, b); };
  showAbout = [this] { ExecAboutBox(m_profile, m_versionCheck, this); };
  // The tone editor makes a pattern from the active document's picture.
  TFormToneEditor::HasActiveDocument = [this] { return AC() && AC()->Paper(); };
  TFormToneEditor::ActiveDocumentImage = [this](std::u16string& name) -> const TMTC* {
    TDrawWindow* w = AC();
    if (!w || !w->Paper()) return nullptr;
    w->Paper()->UpdateVRAM();
    name = std::filesystem::path(w->filePath).stem().u16string();
    return w->Paper()->readVRAM();
  };
  m_workspaces = std::make_unique<TWorkspaces>(m_profile);
  FormCreate();
}

TMainForm::~TMainForm() {
  bDestroying = true;
  // The area outlives this part of the window while its documents close.
  if (m_mdi) disconnect(m_mdi, nullptr, this, nullptr);
  if (m_versionCheck) m_versionCheck->abort();
  // The document windows outlive this part of the window: they must not reach the
  // tool window once it is gone.
  for (TDrawWindow* w : documentWindows()) w->setToolWindow(nullptr);
  if (FTool) {
    setToolWindow(nullptr);
    FTool.reset();
  }
  if (gMainForm == this) {
    gMainForm = nullptr;
    setMessageOwner(nullptr);
    TFormToneEditor::HasActiveDocument = nullptr;
    TFormToneEditor::ActiveDocumentImage = nullptr;
  }
}

void TMainForm::FormCreate() {
  setWindowTitle(makeVersionCaption());
  QApplication::setWindowIcon(QIcon(QStringLiteral(":/about/zelvane")));
  setObjectName(QStringLiteral("MainForm"));
  m_mdi = new QMdiArea(this);
  m_mdi->setObjectName(QStringLiteral("MdiArea"));
  m_mdi->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  m_mdi->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  m_mdi->viewport()->installEventFilter(this);
  setCentralWidget(m_mdi);
  m_shortcuts = new TShortCutRouter(*this, m_profile.presetPath);
  connect(m_mdi, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow*) {
    if (bDestroying) return;
    for (TDrawWindow* w : documentWindows())
      if (w != AC()) w->FormDeactivate();
    if (TDrawWindow* w = AC()) {
      applyProfileToWindow(*w, m_profile);
      w->FormActivate();
    }
    if (FTool) FTool->SetWindow(AC());
    UpdateEnable(true);
    // The panels tell of the new active document at once, not at the next tick.
    updateStep();
  });
  if (m_store) m_fileMRU.load(*m_store, recentFilesKey());
  createActions();
  createMenus();
  createToolBar();
  createStatusBar();
  loadCursors();
  // Document windows show the program's cursor pictures by the tool window's tables.
  TDrawWindow::cursorOfNumber = [](int32_t n) { return programCursor(n); };
  m_profile.appVerID = 40;
  setAcceptDrops(true);
  applyPlacement();
  FStatusType = stSize;

  m_versionCheck = new TVersionCheck(m_profile, this);
  Timer1 = new QTimer(this);
  Timer1->setInterval(250);
  connect(Timer1, &QTimer::timeout, this, &TMainForm::Timer1Timer);
  Timer1->start();
  // Update handlers run after whatever can change what a command may do: the user's
  // input, the clipboard's content, a document's step, the active window; and whenever
  // a menu is about to open or a key asks for a command. Nothing runs while nothing
  // happens.
  m_actionTimer = new QTimer(this);
  m_actionTimer->setSingleShot(true);
  m_actionTimer->setInterval(0);
  connect(m_actionTimer, &QTimer::timeout, this, &TMainForm::updateActions);
  connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, &TMainForm::requestActionUpdate);
  qApp->installEventFilter(this);
  m_idle = new QTimer(this);
  m_idle->setInterval(0);
  connect(m_idle, &QTimer::timeout, this, &TMainForm::AppIdle);
  connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState s) {
    if (bDestroying) return;
    if (s == Qt::ApplicationActive)
      AppActivate();
    else
      AppDeactivate();
  });
  m_windowCount = 0;
  updateActions();
}

void TMainForm::applyPlacement() {
  resize(1024, 720);
  const SProfilePoint pos = m_profile.mainWinPos, size = m_profile.mainWinSize;
  QRect r = geometry();
  if (pos.x != -1 || pos.y != -1) r.moveTo(pos.x, pos.y);
  if (!m_profile.mainWinMax) {
    if (size.x >= 0) r.setWidth(std::max(size.x, 200));
    if (size.y >= 0) r.setHeight(std::max(size.y, 150));
  }
  // A window placed on a screen that is gone comes back inside the desktop.
  QRect desk;
  for (QScreen* s : QGuiApplication::screens()) desk |= s->geometry();
  if (desk.isEmpty() && QGuiApplication::primaryScreen()) desk = QGuiApplication::primaryScreen()->geometry();
  if (!desk.isEmpty()) r = fitBoundsToScreen(r, desk);
  // Maximised is a request to the window manager; without one (a bare X server) the
  // window would keep its 1024-wide default. Its bounds are the screen's work area
  // first, so it fills the screen either way.
  if (m_profile.mainWinMax) {
    const QScreen* s = QGuiApplication::screenAt(r.center());
    if (!s) s = QGuiApplication::primaryScreen();
    if (s) r = s->availableGeometry();
  }
  setGeometry(r);
  if (m_profile.mainWinMax) setWindowState(windowState() | Qt::WindowMaximized);
}

void TMainForm::showEvent(QShowEvent* e) {
  QMainWindow::showEvent(e);
  // Platforms that never report the application active (offscreen) still run it.
  if (firstActivate) QTimer::singleShot(0, this, [this] {
      if (firstActivate && !bDestroying) FirstActivate();
    });
}

void TMainForm::AppActivate() {
  if (firstActivate) FirstActivate();
  UpdateEnable(true);
  if (TDrawWindow* w = AC()) w->FormActivate();
}

void TMainForm::AppDeactivate() {
  if (TDrawWindow* w = AC()) w->FormDeactivate();
}

void TMainForm::Timer1Timer() {
  if (bDestroying) return;
  updateStep();
  // A step that came without input (a playback, a stroke finishing on its thread)
  // shows in the document's undo tops and play state.
  const SActionStamp now = actionStamp();
  if (now != m_actionStamp) requestActionUpdate();
}

TMainForm::SActionStamp TMainForm::actionStamp() const {
  SActionStamp s;
  const TDrawWindow* w = AC();
  s.window = w;
  if (const TPaper* p = w ? w->Paper() : nullptr) {
    s.playing = p->isEventPlaying();
    s.modified = p->Modified();
    s.layers = p->getLayerCount();
    if (const CUndoMngrEx* u = p->getUndoMngr()) {
      CUndoData* d = nullptr;
      if (u->getTopUndo(d)) s.topUndo = d;
      d = nullptr;
      if (u->getTopRedo(d)) s.topRedo = d;
    }
  }
  s.documents = documentWindows().size();
  return s;
}

void TMainForm::requestActionUpdate() {
  if (!bDestroying && m_actionTimer && !m_actionTimer->isActive()) m_actionTimer->start();
}

void TMainForm::AppIdle() {
  if (fastUpdt && !bDestroying) updateStep();
}

bool TMainForm::updateEventPlayCaption(TDrawWindow&, uint32_t nowMs, int32_t, int32_t) {
  if (nowMs - eventCapTime <= 1000) return false;
  eventCapTime = nowMs;
  return true;
}

void TMainForm::FormDblClick() {
  executeCommand(cmdFileOpen);
}

void TMainForm::FirstActivate() {
  if (!firstActivate) return;
  firstActivate = false;
  m_idle->stop();
  paintLevel = PAINT_LEVEL_zV6;
  setWindowTitle(makeVersionCaption());
  // The shortcut table comes first: the tool window builds its key tables from it
  // before its stored tool settings are applied.
  m_shortcuts->loadShortCuts();
  CreateToolForm();
  OpenParamFile();
  FSupportSIMDType = detectSIMDSupport();
  if (FSupportSIMDType < stSSE2)
    warn(trStd("This processor lacks the SSE2 instruction set; Zelvane cannot work correctly on it."));
  activateWindow();
  if (isVersionCheckDue(m_profile, QDate::currentDate()))
    m_versionCheck->startVersionCheck(QString::fromStdString(m_profile.UpdateServer));
}

void TMainForm::OpenParamFile() {
  bool any = false;
  for (const std::string& f : m_paramFiles) {
    if (f.empty() || f[0] == '-') continue;
    any = true;
    openFile(f);
  }
  m_paramFiles.clear();
  // A file handed over by a second start before this moment counts as named.
  if (!any && documentWindows().empty()) {
    newPaperWindow(1200, 900, 350, false, false, TDrawWindow::DefaultPaperName(m_profile.UseDateFileName));
  }
}

QString TMainForm::makeVersionCaption() {
  return QStringLiteral("Zelvane");
}

void TMainForm::switchPaintLevel(ePaintLevel level) {
  if (level == paintLevel) return;
  paintLevel = level;
  if (TDrawWindow* w = AC()) w->switchPaintLevel(level);
}

void TMainForm::savePosition() {
  m_profile.mainWinMax = isMaximized();
  const QRect g = isMaximized() ? normalGeometry() : geometry();
  m_profile.mainWinPos = {g.x(), g.y()};
  m_profile.mainWinSize = {g.width(), g.height()};
}

void TMainForm::closeEvent(QCloseEvent* e) {
  // The active document's place opens the next run's first document; the others closing
  // now must not overwrite it.
  if (QMdiSubWindow* a = m_mdi->activeSubWindow(); a && !a->isMinimized() && !a->isMaximized())
    storeLastWindowBounds(m_profile, *a);
  m_closingAll = true;
  // Every document agrees first; one that refuses keeps the program open. The documents
  // that ask are asked before any other closes, so a refusal leaves the rest open too.
  for (const bool askingPass : {true, false}) {
    for (QMdiSubWindow* s : m_mdi->subWindowList()) {
      const auto* w = qobject_cast<TDrawWindow*>(s->widget());
      const bool asks = w && w->Paper() && w->Paper()->Modified();
      if (asks != askingPass) continue;
      if (!s->close()) {
        m_closingAll = false;
        e->ignore();
        return;
      }
    }
  }
  m_closingAll = false;
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  if (!m_mdi->subWindowList().isEmpty()) {
    e->ignore();
    return;
  }
  if (!FormCloseQuery()) {
    e->ignore();
    return;
  }
  FormClose();
  e->accept();
}

bool TMainForm::FormCloseQuery() {
  // The tool window may keep the program open to save its preset lists; its layout is
  // stored whatever it answers.
  // A set that fails to save is reported now, while this window is still open: a box
  // queued for later would open after the window had gone and keep the program from
  // ending.
  bool ok = true;
  if (FTool) {
    CRoutedNotice now([this](const std::string& t) { warn(t); });
    ok = FTool->CanClose();
  }
  m_profile.ToolBarLeft = ToolBar1 ? ToolBar1->x() : 0;
  savePosition();
  if (FTool) FTool->SaveSettings();
  return ok;
}

void TMainForm::FormClose() {
  bDestroying = true;
  Timer1->stop();
  m_actionTimer->stop();
  m_idle->stop();
  if (m_versionCheck) m_versionCheck->abort();
  saveRecentFiles();
  // Only a list this program changed is written, merged into what is on disk now: a
  // second program beside this one writes its changes too, and neither drops the other's.
  if (m_profile.WorkSpaceList != m_workspaceListRead) {
    CAppProfile disk = m_profile;
    disk.WorkSpaceList.clear();
    loadWorkspaceList(disk);
    std::string active;
    if (m_profile.ActiveWorkspaceIndex >= 0 && m_profile.ActiveWorkspaceIndex < int32_t(m_profile.WorkSpaceList.size()))
      active = m_profile.WorkSpaceList[size_t(m_profile.ActiveWorkspaceIndex)];
    m_profile.WorkSpaceList = mergedWorkspaceList(m_workspaceListRead, m_profile.WorkSpaceList, disk.WorkSpaceList);
    const auto at = std::find(m_profile.WorkSpaceList.begin(), m_profile.WorkSpaceList.end(), active);
    m_profile.ActiveWorkspaceIndex =
        active.empty() || at == m_profile.WorkSpaceList.end() ? -1 : int32_t(at - m_profile.WorkSpaceList.begin());
    saveWorkspaceList(m_profile);
  }
}

void TMainForm::saveRecentFiles() {
  if (m_store) m_fileMRU.save(*m_store, recentFilesKey());
}

int TMainForm::doShowModal(QDialog& form) {
  struct Relayout {
    TMainForm* f;
    ~Relayout() { f->setGeometry(f->geometry()); }
  } relayout{this};
  return form.exec();
}

// ---- actions ------------------------------------------------------------------------

QAction* TMainForm::action(int32_t number) const {
  auto it = m_byNumber.find(number);
  return it == m_byNumber.end() ? nullptr : it->second;
}

QAction* TMainForm::action(const std::string& name) const {
  auto it = m_byName.find(name);
  return it == m_byName.end() ? nullptr : it->second;
}

void TMainForm::createActions() {
  for (const SMainCommand& c : mainCommands()) {
    auto* a = new QAction(QObject::tr(c.caption), this);
    a->setObjectName(QString::fromLatin1(c.name));
    a->setData(c.number);
    // Keys reach commands only through the shortcut table, never through the action.
    a->setShortcuts({});
    a->setEnabled(false);
    a->setStatusTip(statusTipOf(QObject::tr(c.caption)));
    m_actions.push_back(a);
    m_byName[c.name] = a;
    if (c.number) {
      m_byNumber[c.number] = a;
      const int32_t n = c.number;
      connect(a, &QAction::triggered, this, [this, n] { executeCommand(n); });
    }
  }
  connectHandlers();
}

void TMainForm::executeCommand(int32_t number) {
  auto it = m_execute.find(number);
  if (it == m_execute.end()) return;
  // A command that runs out of memory (or fails in any way it did not foresee) ends
  // with a message; the commands leave their document as it was, and the others are
  // never touched. Its update test, repeated first, is part of it.
  try {
    if (QAction* a = action(number)) {
      updateHandler(a);
      if (!a->isEnabled()) return;
    }
    it->second();
  } catch (const std::bad_alloc&) {
    if (error) error(shownText(kErrMemText));
  } catch (const std::exception& e) {
    if (error) error(std::string(shownText(kErrStdText)) + "\n" + e.what());
  }
}

void TMainForm::updateHandler(QAction* a) {
  const int32_t n = a->data().toInt();
  auto it = m_update.find(n);
  if (it == m_update.end()) {
    // A command whose family is not built here does nothing, so it is never offered.
    a->setEnabled(m_execute.count(n) != 0);
    return;
  }
  it->second(*a);
}

void TMainForm::updateActions() {
  if (bDestroying) return;
  m_actionStamp = actionStamp();
  for (QAction* a : m_actions) updateHandler(a);
}

bool TMainForm::isEditTextLayer() const {
  const TDrawWindow* w = AC();
  return w && w->Paper() && w->Paper()->hasCustomTextEditor();
}

bool TMainForm::canFreeTransform() const {
  const TDrawWindow* w = AC();
  return w && w->isFreeTransform();
}

bool TMainForm::canTextAction(const QAction* sender) const {
  if (!isEditTextLayer()) return true;
  if (!sender) return false;
  STextEditState st;
  if (const TFontTextEditor* ed = AC()->Paper()->CtmTextEditor()) {
    st.undoCount = ed->getUndoCount();
    st.redoCount = ed->getRedoCount();
    st.selectedChars = ed->getSelectCount();
  }
  return textCommandAllowed(sender->data().toInt(), st);
}

bool TMainForm::canModalAction(const QAction* sender) const {
  if (isEditTextLayer()) return canTextAction(sender);
  return !canFreeTransform();
}

bool TMainForm::IsActiveCanvasOperation() const {
  const TDrawWindow* w = AC();
  return w && (w->hasState(stLBtn) || w->hasState(stRBtn) || w->inMultiSelect());
}

bool TMainForm::canAcceptFileCmd() const {
  const TDrawWindow* w = AC();
  return !w || !w->isInKeyOnly();
}

void TMainForm::doFileOpen() {
  IFileDialog& d = fileDialog ? *fileDialog : zv::fileDialog();
  std::string chosen;
  // The file kind of every picture and document the program opens (its filters list
  // .zvi, .wpb, .bmp, .jpg..., .png and .psd).
  if (!d.execFileDialog(0, m_profile.loadPath, chosen) || chosen.empty()) return;
  if (openFile(chosen)) m_profile.loadPath = std::filesystem::path(chosen).parent_path().string();
}

void TMainForm::closeDocumentWindow(TDrawWindow& w) {
  if (auto* sub = qobject_cast<QMdiSubWindow*>(w.parentWidget()))
    sub->close();
  else
    w.close();
}

// ---- status bar ---------------------------------------------------------------------

void TMainForm::createStatusBar() {
  QStatusBar* bar = statusBar();
  bar->setObjectName(QStringLiteral("StatusBar"));
  bar->setSizeGripEnabled(false);
  for (int i = 0; i < stiCount; ++i) {
    auto* l = new QLabel(bar);
    l->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
    l->setAlignment(i == stiHint ? (Qt::AlignLeft | Qt::AlignVCenter) : Qt::AlignCenter);
    if (i == stiHint) {
      l->setMinimumWidth(0);
    } else {
      l->setFixedWidth(kStatusWidths[i]);
      l->setFrameStyle(QFrame::Panel | (i <= stiRot ? QFrame::Raised : QFrame::Sunken));
    }
    l->installEventFilter(this);
    bar->addWidget(l, i == stiHint ? 1 : 0);
    m_panels.push_back(l);
  }
  outputStatusText(QObject::tr("On"), stiTabletEnabled);
  outputStatusText(QObject::tr("Tablet %1").arg(m_profile.tabletType + 1), stiTabletType);
  outputStatusText(m_profile.DrawToolMode ? QObject::tr("Tablet coords") : QObject::tr("System coords"),
                   stiTabletMode);

  PopZoom = new QMenu(this);
  for (int i = 0; i < TViewGeometry::kZoomSteps; ++i) {
    QAction* a = PopZoom->addAction(QString::fromLatin1(kZoomCaptions[i]));
    a->setData(i);
    a->setCheckable(true);
    connect(a, &QAction::triggered, this, [this, i] {
      TDrawWindow* w = AC();
      if (!w || !w->canChangeView()) return;
      w->ChangeZoom(TViewGeometry::kZoomTable[i], true);
    });
  }
  PopRotate = new QMenu(this);
  const int angles[4] = {0, 90, 180, 270};
  for (int deg : angles) {
    QAction* a = PopRotate->addAction(QString::fromUtf8("%1\xC2\xB0").arg(deg));
    a->setCheckable(true);
    a->setData(-deg);
    connect(a, &QAction::triggered, this, [this, deg] {
      if (TDrawWindow* w = AC()) w->dispatchRotate(float(-deg), true);
    });
  }
  PopReso = new QMenu(this);
  const char* reso[4] = {QT_TR_NOOP("Size"), QT_TR_NOOP("Memory in use"), QT_TR_NOOP("Layer memory"), QT_TR_NOOP("Undo memory")};
  const char* resoNames[4] = {"MenuStatusSize", "MenuStatusAll", "MenuStatusLayer", "MenuStatusUndo"};
  for (int i = 0; i < 4; ++i) {
    QAction* a = PopReso->addAction(QObject::tr(reso[i]));
    a->setObjectName(QLatin1String(resoNames[i]));
    a->setCheckable(true);
    a->setData(i);
    connect(a, &QAction::triggered, this, [this, i] { setStatusType(TStatusType(i)); });
  }
  PopTabletType = new QMenu(this);
  for (int i = 0; i < 2; ++i) {
    QAction* a = PopTabletType->addAction(i == 0 ? QObject::tr("Tablet 1") : QObject::tr("Tablet 2"));
    a->setObjectName(i == 0 ? QStringLiteral("MenuTabletType1") : QStringLiteral("MenuTabletType2"));
    a->setCheckable(true);
    connect(a, &QAction::triggered, this, [this, i] {
      m_profile.tabletType = i;
      outputStatusText(QObject::tr("Tablet %1").arg(i + 1), stiTabletType);
    });
  }
  PopTabletMode = new QMenu(this);
  for (int i = 0; i < 2; ++i) {
    QAction* a = PopTabletMode->addAction(i == 0 ? QObject::tr("System coordinates")
                                                   : QObject::tr("Tablet coordinates (precise)"));
    a->setObjectName(i == 0 ? QStringLiteral("MenuTabletMode1") : QStringLiteral("MenuTabletMode2"));
    a->setCheckable(true);
    connect(a, &QAction::triggered, this, [this, i] {
      m_profile.DrawToolMode = i == 1;
      outputStatusText(i == 1 ? QObject::tr("Tablet coords") : QObject::tr("System coords"), stiTabletMode);
    });
  }
}

void TMainForm::outputStatusText(const QString& text, eStatusItem item) {
  if (item < m_panels.size() && m_panels[item]->text() != text) m_panels[item]->setText(text);
}

QString TMainForm::statusText(eStatusItem item) const {
  return item < m_panels.size() ? m_panels[item]->text() : QString();
}

void TMainForm::setStatusType(TStatusType t) {
  FStatusType = t;
  outputStatus();
}

void TMainForm::outputStatus() {
  const TDrawWindow* w = AC();
  const TPaper* p = w ? w->Paper() : nullptr;
  if (!p) {
    outputStatusText({}, stiReso);
    return;
  }
  if (FStatusType == stSize) {
    outputStatusText(QString::fromUtf8("%1 \xC3\x97 %2 px").arg(p->PaperSize().x).arg(p->PaperSize().y), stiReso);
    return;
  }
  uint64_t layers = 0, undo = 0;
  const uint64_t total = p->UsedMemory(layers, undo);
  const std::string text = FStatusType == stAll     ? memoryStatusText(trStd("Memory"), total)
                           : FStatusType == stLayer ? memoryStatusText(trStd("Layers"), layers)
                                                    : memoryStatusText(trStd("Undo"), undo);
  outputStatusText(QString::fromStdString(text), stiReso);
}

void TMainForm::updateStep() {
  if (bDestroying) return;
  TDrawWindow* w = AC();
  // A window whose file is still being read (a box may wait meanwhile) has no document
  // the panels could show yet.
  if (w && w == m_openingWindow) return;
  // The tool window follows the active document again once a playback let it go.
  if (FTool && FTool->attachedWindow() != w &&
      !(FTool->attachedWindow() && FTool->attachedWindow()->isEventPlaying()))
    FTool->SetWindow(w);
  if (!w || !w->Paper()) {
    outputStatusText({}, stiZoom);
    outputStatusText({}, stiRot);
    outputStatus();
    return;
  }
  const TViewGeometry& v = w->View();
  outputStatusText(QString::fromStdString(zoomStatusText(float(v.FViewScale) * 100.0f / TViewGeometry::kScale100)),
                   stiZoom);
  outputStatusText(QString::fromStdString(rotationStatusText(v.FViewDegree)), stiRot);
  outputStatus();
  outputStatusText(QObject::tr("On"), stiTabletEnabled);
}

void TMainForm::UpdateEnable(bool) {
  if (!Timer1->isActive() && !bDestroying) Timer1->start();
  const TDrawWindow* w = AC();
  fastUpdt = w && (w->isEventPlaying() || (w->Paper() && w->Paper()->PaperMode() == PM_NETWORK));
  if (fastUpdt && !m_idle->isActive())
    m_idle->start();
  else if (!fastUpdt)
    m_idle->stop();
}

QMenu* TMainForm::statusPopup(eStatusItem item) {
  TDrawWindow* w = AC();
  switch (item) {
    case stiZoom: {
      if (!w) return nullptr;
      for (QAction* a : PopZoom->actions()) {
        a->setEnabled(w->canChangeView());
        a->setChecked(TViewGeometry::kZoomTable[a->data().toInt()] == w->View().FViewScale);
      }
      return PopZoom;
    }
    case stiRot:
      if (!w) return nullptr;
      for (QAction* a : PopRotate->actions()) a->setChecked(w->View().FViewDegree == a->data().toFloat());
      return PopRotate;
    case stiReso:
      if (!w) return nullptr;
      for (QAction* a : PopReso->actions()) {
        a->setEnabled(w->Paper() != nullptr);
        a->setChecked(a->data().toInt() == FStatusType);
      }
      return PopReso;
    case stiTabletType:
      PopTabletType->actions()[0]->setChecked(m_profile.tabletType == 0);
      PopTabletType->actions()[1]->setChecked(m_profile.tabletType != 0);
      return PopTabletType;
    case stiTabletMode:
      PopTabletMode->actions()[0]->setChecked(!m_profile.DrawToolMode);
      PopTabletMode->actions()[1]->setChecked(m_profile.DrawToolMode);
      return PopTabletMode;
    default:
      return nullptr;
  }
}

bool TMainForm::event(QEvent* e) {
  // A hint goes to its own panel; the bar's message line would cover the others.
  if (e->type() == QEvent::StatusTip) {
    AppHint(static_cast<QStatusTipEvent*>(e)->tip());
    return true;
  }
  return QMainWindow::event(e);
}

void TMainForm::AppHint(const QString& hint) {
  const qsizetype bar = hint.indexOf(QLatin1Char('|'));
  outputStatusText(bar >= 0 ? hint.mid(bar + 1) : hint, stiHint);
}

uint8_t TMainForm::findStatusPart(int x) const {
  // The panels as the bar has laid them out (its margins and spacing included).
  for (size_t i = 0; i < m_panels.size(); ++i) {
    const QRect g = m_panels[i]->geometry();
    if (x >= g.left() && x <= g.right()) return uint8_t(i);
  }
  return 255;
}

void TMainForm::StatusBarMouseDown(int x) {
  const uint8_t part = findStatusPart(x);
  if (part >= m_panels.size()) return;
  if (QMenu* m = statusPopup(eStatusItem(part))) m->popup(m_panels[part]->mapToGlobal(QPoint(0, 0)));
}

bool TMainForm::eventFilter(QObject* o, QEvent* e) {
  switch (e->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::TouchEnd:
    case QEvent::Wheel:
    case QEvent::Drop:
    case QEvent::Shortcut:
    case QEvent::WindowActivate:
    case QEvent::Close:
      requestActionUpdate();
      break;
    default:
      break;
  }
  if (o == m_mdi->viewport() && e->type() == QEvent::MouseButtonDblClick) {
    // A double click on the empty area asks for a file to open.
    QTimer::singleShot(0, this, &TMainForm::FormDblClick);
    return true;
  }
  if (e->type() == QEvent::MouseButtonPress) {
    auto* me = static_cast<QMouseEvent*>(e);
    for (QLabel* l : m_panels) {
      if (o != l) continue;
      if (me->button() == Qt::LeftButton) StatusBarMouseDown(l->mapTo(statusBar(), me->position().toPoint()).x());
      return true;
    }
  }
  return QMainWindow::eventFilter(o, e);
}

}  // namespace zv
