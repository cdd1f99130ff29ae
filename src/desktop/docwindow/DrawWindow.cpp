#include "docwindow/DrawWindow.h"
#include "ui/ShownText.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDate>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <cstring>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QScreen>
#include <QTabletEvent>
#include <QWheelEvent>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>

#include "platform/zvConfig.h"
#include "docwindow/PointerHistory.h"
#include "docwindow/WindowPlayback.h"
#include "events/evntRecorder.h"
#include "ui/MessageBox.h"
#include "ui/PopBase.h"

namespace zv {

namespace {

std::atomic<int32_t> gWindowCounter{0};

// The records of the tools this window can run; the others get the empty record, so
// their input has no effect until their handlers exist.
const SEventProcs kPaintProcs = {&TDrawWindow::paintLDown,
                                 &TDrawWindow::paintLHold,
                                 &TDrawWindow::paintLUp,
                                 &TDrawWindow::grabberDblClkIfGrabber,
                                 &TDrawWindow::pickerRDown,
                                 &TDrawWindow::pickerRHold,
                                 &TDrawWindow::pickerRUp,
                                 nullptr,
                                 &TDrawWindow::trackMouse,
                                 nullptr,
                                 nullptr,
                                 nullptr,
                                 &TDrawWindow::defaultForceEnd};
const SEventProcs kGrabberProcs = {&TDrawWindow::grabberDown,
                                   &TDrawWindow::grabberHold,
                                   &TDrawWindow::grabberUp,
                                   &TDrawWindow::grabberDblClk,
                                   &TDrawWindow::grabberDown,
                                   &TDrawWindow::grabberHold,
                                   &TDrawWindow::grabberUp,
                                   nullptr,
                                   &TDrawWindow::trackMouse,
                                   nullptr,
                                   nullptr,
                                   nullptr,
                                   &TDrawWindow::defaultForceEnd};
const SEventProcs kNoProcs = {};

const SEventProcs* procsOfSysMode(eSYSMODE m) {
  switch (m) {
    case SYSMODE_PAINT:
      return &kPaintProcs;
    case SYSMODE_GRABBER:
      return &kGrabberProcs;
    default: {
      const SEventProcs* r = commandToolProcs(m);
      if (!r) r = viewToolProcs(m);
      if (!r) r = textToolProcs(m);
      return r ? r : &kNoProcs;
    }
  }
}

// The middle button's tools by the profile's number.
const TToolSubKind kMiddleButtonTools[11] = {tskGrabberPosition, tskGrabberRotation, tskChangePenSize,
                                             tskLayerDragMove,   tskGradient,        tskFillRectangle,
                                             tskFillLasso,       tskSeedFill,        tskSelectRectangle,
                                             tskSelectLasso,     tskMagicWand};

QRect qrectOf(const sBox& b) {
  return QRect(b.x, b.y, b.w, b.h);
}

sRect rectOfBox(const sBox& b) {
  return {b.x, b.y, b.x + b.w, b.y + b.h};
}

}  // namespace

// ---- life cycle ---------------------------------------------------------------------

TDrawWindow::TDrawWindow(TStroke& pen, QWidget* parent)
    : QWidget(parent), FPen(pen), FWindowNumber(++gWindowCounter) {
  drawWindows().push_back(this);  // tools: captions are numbered over the open windows
  KeepEveryPointerSample();
  pointerHistory = systemPointerHistory;
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_TabletTracking);
  setAttribute(Qt::WA_AcceptTouchEvents);
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  setAcceptDrops(true);
  installTabletProximityWatch();
  FHorz = new QScrollBar(Qt::Horizontal, this);
  FVert = new QScrollBar(Qt::Vertical, this);
  FHorz->setCursor(Qt::ArrowCursor);
  FVert->setCursor(Qt::ArrowCursor);
  // The pointer going onto a scroll bar leaves the canvas, though not the window.
  FHorz->installEventFilter(this);
  FVert->installEventFilter(this);
  connect(FHorz, &QScrollBar::valueChanged, this, [this](int v) { onScroll(Qt::Horizontal, v); });
  connect(FVert, &QScrollBar::valueChanged, this, [this](int v) { onScroll(Qt::Vertical, v); });
  // tools: the bars' own actions also move the navigator and the merge level
  connect(FHorz, &QScrollBar::actionTriggered, this, [this](int) { HorzScrollBarScroll(FHorz->sliderPosition()); });
  connect(FVert, &QScrollBar::actionTriggered, this, [this](int) { VertScrollBarScroll(FVert->sliderPosition()); });
  restoreSmoothZoom();
  updateEventProcs();
}

TDrawWindow::~TDrawWindow() {
  if (FPaper) FPaper->putState().releaseWindow(this);
  std::erase(drawWindows(), this);  // tools: captions are numbered over the open windows
  if (FToolWindow) FToolWindow->windowClosing(this);
  PaperChangeReadyState(false);
  if (FPlayback) FPlayback->windowGone();
  FMergeThread.reset();
  FMergeTarget.reset();
  FPaper.reset();
}

bool TDrawWindow::beginProgress(int32_t steps, const std::string& caption) {
  if (zvConfig().renderMode || FProgress) return false;
  FProgress.reset(ShowProgressDlg(this, steps, QString::fromStdString(caption), QString(), false));
  return FProgress != nullptr;
}

void TDrawWindow::progressMessage(const std::string& text) {
  if (FProgress) FProgress->setMsg2(QString::fromStdString(text));
}

void TDrawWindow::progressStep(int32_t n) {
  if (FProgress) FProgress->incStep(n);
}

void TDrawWindow::endProgress() {
  FProgress.reset();
}

bool TDrawWindow::CreateEmptyPaper() {
  if (FPaper) return true;
  FPaper = std::make_unique<TPaper>(this, 64, 64);
  FPaper->setOwner(this);
  FPaper->putState().bindWindow(this);
  takeUserGradient();
  FMergeTarget = std::make_unique<TPaperMergeTarget>(*FPaper);
  FMergeThread = std::make_unique<TUpdateMergedImageThread>(*this, FMergeTarget.get());
  return FPaper && FMergeThread;
}

void TDrawWindow::takeUserGradient() {
  if (!FPaper) return;
  // A playback paints with the recording's gradient, which the player gives the paper.
  if (FPaper->isEventPlaying()) return;
  const CColorSlotGroup* chosen = FToolWindow ? FToolWindow->currentGradColors() : nullptr;
  const uint8_t* bytes = nullptr;
  uint32_t len = 0;
  if (!chosen || !chosen->getSlotImage(bytes, len) || len == 0 || len % sizeof(sCRSlot) != 0) {
    // No gradient chosen: the paper's own default.
    if (FPaper->userGradColorGroup()) FPaper->setGradColorGroups(nullptr, nullptr);
    return;
  }
  auto copy = std::make_unique<CColorSlotGroup>();
  for (uint32_t i = 0; i * sizeof(sCRSlot) < len; ++i) {
    sCRSlot slot;
    std::memcpy(&slot, bytes + size_t(i) * sizeof(sCRSlot), sizeof slot);
    if (!copy->setColor(int32_t(i), slot)) return;
  }
  if (!copy->refresh()) return;
  // The paper is pointed at the new copy before the old one goes.
  FPaper->setGradColorGroups(copy.get(), nullptr);
  FUserGrad = std::move(copy);
}

bool TDrawWindow::CreateNewPaper(const std::string& AFileName, int32_t AWidth, int32_t AHeight, int32_t ADPI,
                                 bool ACanvasTransparent, bool ALayerTransparent) {
  if (!CreateEmptyPaper()) return false;
  FPaper->startPaintMode();
  if (FPaper->eventEditCreate(AFileName, FPaper->FlowImage(), AWidth, AHeight, ADPI, ACanvasTransparent,
                              ALayerTransparent) != 0)
    return false;
  // A new paper comes with the default rulers; its recorded creation asks the player for
  // the same ones.
  FPaper->setInitialtRuler(1);
  FPaper->startPaintMode();
  filePath.clear();
  setWindowTitle(QString::fromStdString(FPaper->GetCaption()));
  PaperChangeReadyState(true);
  return true;
}

bool TDrawWindow::DeletePaper() {
  PaperChangeReadyState(false);
  FTextEdit.reset();  // a text typed in place goes with its paper
  FMergeThread.reset();
  FMergeTarget.reset();
  FPaper.reset();
  FView.FPaperSize = {0, 0};
  if (FPaperViewImage.isEnable()) FPaperViewImage.fillAll(FColors.background);
  update();
  return true;
}

void TDrawWindow::UpdateFirstView() {
  setModified(false);
  if (FMergeThread) FMergeThread->SetAllDoneMerge(true);
  if (FPaper) FView.FPaperSize = FPaper->PaperSize();
  FView.updateShifts();
  FView.MoveToCenter();
  updateCaption();
  if (!isVisible()) formSizeCorrect();
  layoutViewport();
  ZoomAuto(false, false, true);
  initScrollPos();
}

std::string TDrawWindow::DefaultPaperName(bool useDateFileName) {
  static std::atomic<int32_t> untitled{0};
  char buf[64];
  if (useDateFileName) {
    const QDate d = QDate::currentDate();
    std::snprintf(buf, sizeof buf, "%4d-%.2d-%.2d", d.year(), d.month(), d.day());
  } else {
    std::snprintf(buf, sizeof buf, trStd("Untitled-%d").c_str(), int(++untitled));
  }
  return buf;
}

bool TDrawWindow::setModified(bool sw) {
  if (!FPaper) return false;
  const bool old = FPaper->Modified();
  FPaper->setModified(sw);
  updateCaption();
  return old;
}

void TDrawWindow::updateCaption() {
  if (!FPaper) return;
  // The mark stands between the name and the window's number, as updateCaptions puts it.
  static const QRegularExpression number(QStringLiteral(" \\(\\d+\\)$"));
  const QString t = windowTitle();
  const QRegularExpressionMatch m = number.match(t);
  setWindowTitle(baseCaption(t) + (FPaper->Modified() ? QStringLiteral(" *") : QString()) + m.captured(0));
}

bool TDrawWindow::FormCloseQuery() {
  if (!canChangeView() || hasState(stHookSysMode)) return false;
  if (!FPaper) return true;
  if (isEventPlaying()) {
    // A running step closes the window when it returns; otherwise the playback
    // ends with the window, unasked.
    if (FPlayback->stepRunning()) {
      FPlayback->closeAfterStep();
      return false;
    }
    // The playback is over for this window: forget it, so neither side touches the
    // other again whichever of the two is destroyed first.
    FPlayback->windowGone();
    FPlayback = nullptr;
    StopMergeThread();
    return true;
  }
  WaitStrokeEnd();
  // A text being typed is kept: the edit ends as finished, which records it and marks the
  // document, before anything is asked.
  if (FTextEdit) endTextEdit(true);
  // A locked recording's changes are not the painter's to save: its window closes unasked.
  const bool ask = FPaper->Modified() && !FPaper->LockedMode();
  if (FPaper->FreeTransformer()) {
    // A transform of an unmodified document goes unasked; on a modified one the painter
    // decides first, so that a save below writes what was chosen.
    int answer = QMessageBox::No;
    if (ask) {
      if (askApplyTransform) {
        answer = askApplyTransform();
      } else {
        const int r = ConfirmBox(trStd("Apply the free transform?"), mbYes | mbNo | mbCancel, mbCancel);
        answer = r == mrYes ? QMessageBox::Yes : r == mrNo ? QMessageBox::No : QMessageBox::Cancel;
      }
    }
    if (answer == QMessageBox::Cancel) return false;
    transformEnd(answer == QMessageBox::Yes);
    // A frame the apply refused (a concave one) stays on screen with its warning.
    if (FPaper->FreeTransformer()) return false;
  }
  if (ask) {
    const QString text =
        tr("Save the changes to %1?").arg(baseCaption(windowTitle()));
    const int answer = askSaveChanges
                           ? askSaveChanges(text)
                           : QMessageBox::question(this, windowTitle(), text,
                                                   QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    if (answer == QMessageBox::Cancel) return false;
    if (answer == QMessageBox::Yes) {
      const eSaveResult r = saveDocument ? saveDocument(*this) : eSaveResult::failed;
      if (r == eSaveResult::noName) return false;
      if (r == eSaveResult::failed) {
        // Closing now would lose the painting: keep the window and its modified flag.
        if (!saveDocument)
          QMessageBox::warning(this, windowTitle(), QObject::tr("The document could not be saved."));
        setModified(true);
        return false;
      }
    }
  }
  StopMergeThread();
  return true;
}

void TDrawWindow::closeEvent(QCloseEvent* e) {
  if (FormCloseQuery()) {
    if (onClosed) onClosed(*this);
    e->accept();
  } else {
    e->ignore();
  }
}

// ---- layout and view ----------------------------------------------------------------

void TDrawWindow::setShowScrollBar(bool on) {
  FShowScrollBar = on;
  layoutViewport();
  update();
}

void TDrawWindow::layoutViewport() {
  FLayingOut = true;
  const int bw = FShowScrollBar ? FVert->sizeHint().width() : 0;
  const int bh = FShowScrollBar ? FHorz->sizeHint().height() : 0;
  const int vw = std::max(0, width() - bw), vh = std::max(0, height() - bh);
  FView.FViewportSize = {vw, vh};
  FHorz->setVisible(FShowScrollBar);
  FVert->setVisible(FShowScrollBar);
  if (FShowScrollBar) {
    FHorz->setGeometry(0, vh, vw, bh);
    FVert->setGeometry(vw, 0, bw, vh);
  }
  if (FPaper && FPaper->PaperSize().x > 0) {
    const int32_t L = FView.GetImageIndex();
    const double z = FView.GetZoomLevel(L);
    const sSize ls = FView.levelSize(L);
    const double c = FView.FViewCos, s = FView.FViewSin;
    const double hw = double(roundEven64((ls.x / 2) * z)), hh = double(roundEven64(z * (ls.y / 2)));
    double A = -1e300, B = -1e300;
    for (int sx : {-1, 1})
      for (int sy : {-1, 1}) {
        A = std::max(A, sx * hw * c - sy * hh * s);
        B = std::max(B, sx * hw * s + sy * hh * c);
      }
    const double E = FView.FViewCenter.x - ls.x * 16384.0, F = FView.FViewCenter.y - ls.y * 16384.0;
    const double G = z * (E * c + F * s) / 32768.0;
    const int hmax = std::max(0, int(std::ceil(2 * A)) + 2 * vw);
    const int vmax = std::max(0, int(std::ceil(2 * std::fabs(B))) + 2 * vh);
    FHorzPos = int(std::floor(vw / 2.0 + A + (FView.FViewFlipHorizontal ? -G : G) + 0.5));
    FVertPos = int(std::floor(-z * (E * s - F * c) / 32768.0 + vh / 2.0 + std::fabs(B) + 0.5));
    // Qt's maximum leaves the page out.
    FHorz->setRange(0, std::max(0, hmax - vw));
    FHorz->setPageStep(std::max(1, vw));
    FHorz->setSingleStep(20);
    FHorz->setValue(FHorzPos);
    FVert->setRange(0, std::max(0, vmax - vh));
    FVert->setPageStep(std::max(1, vh));
    FVert->setSingleStep(20);
    FVert->setValue(FVertPos);
    FHorzPos = FHorz->value();
    FVertPos = FVert->value();
  }
  FLayingOut = false;
}

void TDrawWindow::initScrollPos() {
  FLayingOut = true;
  FHorz->setValue((FHorz->maximum() - FHorz->minimum()) / 2);
  FVert->setValue((FVert->maximum() - FVert->minimum()) / 2);
  FHorzPos = FHorz->value();
  FVertPos = FVert->value();
  FLayingOut = false;
}

void TDrawWindow::onScroll(Qt::Orientation o, int value) {
  if (FLayingOut || !FPaper) return;
  int& last = o == Qt::Horizontal ? FHorzPos : FVertPos;
  const int d = value - last;
  last = value;
  if (d == 0) return;
  if (o == Qt::Horizontal)
    ShiftPaperView(d, 0);
  else
    ShiftPaperView(0, d);
}

void TDrawWindow::paintScrollBarCorner(QPainter& p) {
  if (!FShowScrollBar) return;
  p.fillRect(QRect(FView.FViewportSize.x, FView.FViewportSize.y, width() - FView.FViewportSize.x,
                   height() - FView.FViewportSize.y),
             palette().button());
}

void TDrawWindow::moveEvent(QMoveEvent*) {
  if (onBoundsChanged && isVisible() && FPaper) onBoundsChanged(*this);
}

void TDrawWindow::resizeEvent(QResizeEvent*) {
  if (onBoundsChanged && isVisible() && FPaper) onBoundsChanged(*this);
  const int32_t w = std::max(width(), FPaperViewImage.width()),
                h = std::max(height(), FPaperViewImage.height());
  if (w > FPaperViewImage.width() || h > FPaperViewImage.height()) FPaperViewImage.Resize(w, h);
  layoutViewport();
  toolWindowViewport();
  if (FPaper) {
    SetThreadViewIndex();
    BltPaperView(nullptr);
    viewChanged();
    if (!getDoneMerge(FView.GetImageIndex()) && FPaper->PaperSize().x > 0 && FMergeThread)
      FMergeThread->SetUpdateViewFlag();
  } else if (FPaperViewImage.isEnable()) {
    FPaperViewImage.fillAll(FColors.background);
  }
  update();
}

sRect TDrawWindow::viewportPaperRect(int32_t level) const {
  const sBox b = FView.ViewBox2PaperBox({0, 0, FView.FViewportSize.x, FView.FViewportSize.y}, level);
  return rectOfBox(b);
}

void TDrawWindow::UpdatePaperView(const sBox* AViewBox, bool) {
  if (!FPaper || int64_t(FPaper->PaperSize().x) * FPaper->PaperSize().y == 0) return;
  const int32_t c = FView.GetImageIndex();
  const sBox whole{0, 0, FView.FViewportSize.x, FView.FViewportSize.y};
  const sBox vb = AViewBox ? *AViewBox : whole;
  sRect pr = rectOfBox(FView.ViewBox2PaperBox(vb, c));
  if (!intersectRect(pr, viewportPaperRect(c))) return;
  const sBox pb{pr.x0, pr.y0, pr.x1 - pr.x0, pr.y1 - pr.y0};
  FPaper->UpdateMergedImage(c, &pb);
  StretchZoomRot(FPaperViewImage, &vb, FView, FPaper->GetMergedImage(c), m_bSmoothZoom,
                 !hasState(stRotate) && !hasState(stZoom), FPaper->isVisCanvasColor(), FColors);
}

void TDrawWindow::BltPaperView(const sBox* AViewBox) {
  if (!FPaperViewImage.isEnable()) return;
  if (!FPaper || FPaper->PaperSize().x == 0) {
    FPaperViewImage.fillAll(FColors.background);
    return;
  }
  StretchZoomRot(FPaperViewImage, AViewBox, FView, FPaper->GetMergedImage(FView.GetImageIndex()),
                 m_bSmoothZoom, !hasState(stRotate) && !hasState(stZoom), FPaper->isVisCanvasColor(),
                 FColors);
}

void TDrawWindow::UpdateView() {
  layoutViewport();
  viewChanged();
  if (getDoneMerge(FView.GetImageIndex()) || !FMergeThread) {
    BltPaperView(nullptr);
    update();
  } else {
    FMergeThread->SetUpdateViewFlag();
  }
}

void TDrawWindow::formSizeCorrect() {
  if (!isWindow() || isMaximized() || isMinimized() || isFullScreen()) return;
  // The paper at the view's zoom plus a margin and the scroll bars, within the screen.
  const double z0 = FView.GetZoomLevel();
  const int bw = FShowScrollBar ? FVert->sizeHint().width() : 0;
  const int bh = FShowScrollBar ? FHorz->sizeHint().height() : 0;
  QSize limit(1600, 1000);
  if (const QScreen* sc = screen()) {
    const QRect a = sc->availableGeometry();
    const QSize frame = frameGeometry().size() - geometry().size();
    limit = a.size() - frame;
  }
  const QSize want(int(roundEven64(FView.FPaperSize.x * z0)) + 24 + bw,
                   int(roundEven64(FView.FPaperSize.y * z0)) + 24 + bh);
  resize(want.boundedTo(limit).expandedTo(QSize(160, 120)));
}

void TDrawWindow::applyViewChange(bool alt, bool AUpdateView) {
  if (alt) formSizeCorrect();
  if (FMergeThread && !getDoneMerge(FView.GetImageIndex())) FMergeThread->SetUpdateViewFlag();
  FView.settleCenter();
  layoutViewport();
  updateCaption();
  const bool ghost = FGhostVis;
  EraseBrushGhost();
  SetThreadViewIndex();
  if (AUpdateView) {
    BltPaperView(nullptr);
    viewChanged();
    update();
  }
  if (ghost) DrawBrushGhost(FGhostPos.x(), FGhostPos.y());
}

bool TDrawWindow::ZoomIn(bool alt, int32_t cx, int32_t cy) {
  if (!FView.ZoomIn(cx, cy)) return false;
  applyViewChange(alt, true);
  return true;
}

bool TDrawWindow::ZoomOut(bool alt, int32_t cx, int32_t cy) {
  if (!FView.ZoomOut(cx, cy)) return false;
  applyViewChange(alt, true);
  return true;
}

void TDrawWindow::ZoomReset(bool alt) {
  FView.ZoomReset();
  applyViewChange(alt, true);
}

void TDrawWindow::ChangeZoom(int32_t AScale, bool alt, bool AUpdateView) {
  FView.ChangeZoom(AScale);
  applyViewChange(alt, AUpdateView);
}

bool TDrawWindow::ZoomAuto(bool alt, bool zin, bool AUpdateView) {
  if (!FView.ZoomAuto(zin)) return false;
  applyViewChange(alt, AUpdateView);
  return true;
}

bool TDrawWindow::ZoomAutoWithin(const QRect& free) {
  const sSize whole = FView.FViewportSize;
  const QRect r = free.intersected(QRect(0, 0, whole.x, whole.y));
  if (r.isEmpty()) return ZoomAuto(false, true, true);
  FView.MoveToCenter();
  FView.FViewportSize = {r.width(), r.height()};
  const bool ok = FView.ZoomAuto(true);
  FView.FViewportSize = whole;
  if (!ok) return false;
  FView.updateShifts();
  // The paper's centre goes from the view's centre to the free part's.
  FView.ShiftCenter(whole.x / 2 - (r.x() + r.width() / 2), whole.y / 2 - (r.y() + r.height() / 2));
  applyViewChange(false, true);
  return true;
}

void TDrawWindow::dispatchRotate(float deg, bool first) {
  if (first) FBeginRotRad = FView.FViewRad;
  FView.SetViewDegree(deg);
  layoutViewport();
  if (FMergeThread && !getDoneMerge(FView.GetImageIndex())) FMergeThread->SetUpdateViewFlag();
  BltPaperView(nullptr);
  viewChanged();
  update();
}

void TDrawWindow::doRotate(int32_t AAngle) {
  dispatchRotate(TViewGeometry::rotatedDegree(FView.FViewDegree, AAngle), false);
}

void TDrawWindow::dispatchReverse() {
  FView.FViewFlipHorizontal = !FView.FViewFlipHorizontal;
  BltPaperView(nullptr);
  viewChanged();
  FLayingOut = true;
  FHorz->setValue(FHorz->maximum() - FHorz->value());  // Qt's maximum is already less the page
  FHorzPos = FHorz->value();
  FLayingOut = false;
  update();
}

void TDrawWindow::BeginRotate() {
  FBeginRotRad = FView.FViewRad;
  setState(stRotate, true);
}
void TDrawWindow::EndRotate() {
  setState(stRotate, false);
  BltPaperView(nullptr);
  update();
}
void TDrawWindow::BeginZoom() {
  setState(stZoom, true);
}
void TDrawWindow::EndZoom() {
  setState(stZoom, false);
  BltPaperView(nullptr);
  update();
}

bool TDrawWindow::switchSmoothZoom(bool sw) {
  const bool old = m_bSmoothZoom;
  if (m_bMasterSmoothZoom != sw || m_bSmoothZoom != sw) {
    m_bMasterSmoothZoom = m_bSmoothZoom = sw;
    UpdateView();
  }
  return old;
}

bool TDrawWindow::restoreSmoothZoom() {
  m_bSmoothZoom = m_bMasterSmoothZoom;
  return m_bSmoothZoom;
}

void TDrawWindow::MoveToCenter() {
  FView.MoveToCenter();
}

void TDrawWindow::ShiftPaperView(int32_t sx, int32_t sy) {
  if (FMergeThread && !getDoneMerge(FView.GetImageIndex())) FMergeThread->SetUpdateViewFlag();
  FView.ShiftCenter(sx, sy);
  const int32_t vw = FView.FViewportSize.x, vh = FView.FViewportSize.y;
  if (!FPaperViewImage.isEnable() || std::abs(sx) >= vw || std::abs(sy) >= vh) {
    BltPaperView(nullptr);
    layoutViewport();
    viewChanged();
    update();
    return;
  }
  // Move what is already drawn and redraw only the uncovered strips.
  TMTC moved(vw, vh);
  for (int32_t y = 0; y < vh; ++y) {
    const int32_t sy0 = y + sy;
    if (sy0 < 0 || sy0 >= vh) continue;
    for (int32_t x = 0; x < vw; ++x) {
      const int32_t sx0 = x + sx;
      if (sx0 >= 0 && sx0 < vw) *moved.pixel(x, y) = *FPaperViewImage.pixel(sx0, sy0);
    }
  }
  for (int32_t y = 0; y < vh; ++y) std::copy_n(moved.pixel(0, y), vw, FPaperViewImage.pixel(0, y));
  sBox vs{0, 0, 0, vh};
  if (sx < 0) vs = {0, 0, -sx, vh};
  if (sx > 0) vs = {vw - sx, 0, sx, vh};
  if (!vs.empty())
    StretchZoomRot(FPaperViewImage, &vs, FView,
                   FPaper ? FPaper->GetMergedImage(FView.GetImageIndex()) : nullptr, m_bSmoothZoom, true,
                   FPaper && FPaper->isVisCanvasColor(), FColors);
  sBox hs{0, 0, 0, 0};
  const int32_t x0 = sx < 0 ? -sx : 0, w = vw - std::abs(sx);
  if (sy < 0) hs = {x0, 0, w, -sy};
  if (sy > 0) hs = {x0, vh - sy, w, sy};
  if (!hs.empty())
    StretchZoomRot(FPaperViewImage, &hs, FView,
                   FPaper ? FPaper->GetMergedImage(FView.GetImageIndex()) : nullptr, m_bSmoothZoom, true,
                   FPaper && FPaper->isVisCanvasColor(), FColors);
  layoutViewport();
  // The ants move with the paper; only the uncovered strips are traced again.
  if (FPaper && !FAnts.empty() && copyVisibleSelection(*FPaper, FTmpChannel)) {
    sBox s1, s2;
    FAnts.ShiftAnts(sx, sy, s1, s2);
    if (!s1.empty()) FAnts.UpdateAnts(FView, &FTmpChannel, &s1);
    if (!s2.empty()) FAnts.UpdateAnts(FView, &FTmpChannel, &s2);
    makeRulerImage();
    if (FToolWindow) FToolWindow->viewReport(this);
  } else {
    viewChanged();
  }
  update();
}

// ---- merge thread -------------------------------------------------------------------

void TDrawWindow::StartMergeThread(const sBox* APaperBox, bool AUpdateList, bool) {
  if (!FPaper || !FMergeThread) return;
  if (isEventPlaying()) {
    FPaper->UpdateMergedImages(APaperBox);
    return;
  }
  // The layer's thumbnail was rebuilt with the change (a stroke's end rebuilds it once);
  // the list holds its rows drawn and shows it only when drawn again.
  if (AUpdateList && FToolWindow) FToolWindow->UpdateLayerView();
  const sRect r = APaperBox ? rectOfBox(*APaperBox) : sRect{};
  const int32_t c = FView.GetImageIndex();
  // A transform ended by any other road leaves no pass that merges nothing behind.
  if (FMergeThread->UpdateMode() == umTransform && !FPaper->transformLayerLive())
    FMergeThread->setUpdateMode(umOutOfView);
  FMergeThread->setDisplayedLevel(c);
  FMergeThread->request(APaperBox ? &r : nullptr, viewportPaperRect(c), c);
}

void TDrawWindow::StopMergeThread() {
  if (FMergeThread) FMergeThread->stopAndWait();
}

void TDrawWindow::SetThreadViewIndex() {
  if (!FMergeThread) return;
  FMergeThread->setDisplayedLevel(FView.GetImageIndex());
  if (FMergeThread->isIdle()) FMergeThread->SetViewMipmapIndex(FView.GetImageIndex());
}

void TDrawWindow::postViewComplete() {
  QMetaObject::invokeMethod(
      this,
      [this] {
        BltPaperView(nullptr);
        update();
        // The merge has caught up with the paper: the navigator's picture follows.
        if (FToolWindow && !isEventPlaying()) FToolWindow->PreviewMakeImage(this);
      },
      Qt::QueuedConnection);
}

// A pass ends with every level merged, the navigator's among them: the small levels
// are merged after the displayed one, so the picture taken when the view completed
// may still be the old one.
void TDrawWindow::postNavigatorRefresh() {
  QMetaObject::invokeMethod(
      this,
      [this] {
        if (FToolWindow && !isEventPlaying()) FToolWindow->PreviewMakeImage(this);
      },
      Qt::QueuedConnection);
}

void TDrawWindow::postDisplaySize() {
  QMetaObject::invokeMethod(
      this,
      [this] {
        if (!FToolWindow || isEventPlaying()) return;
        toolWindowViewport();
        FToolWindow->PreviewMakeImage(this);
      },
      Qt::QueuedConnection);
}

void TDrawWindow::postViewPass() {
  QMetaObject::invokeMethod(
      this,
      [this] {
        UpdatePaperView(nullptr, true);
        update();
      },
      Qt::QueuedConnection);
}

void TDrawWindow::postViewBlit(const sRect& paperRect) {
  QMetaObject::invokeMethod(
      this,
      [this, paperRect] {
        if (!FPaper) return;
        sBox vb = FView.PaperBox2ViewBox(
            {paperRect.x0, paperRect.y0, paperRect.x1 - paperRect.x0, paperRect.y1 - paperRect.y0}, 0);
        sRect vr = rectOfBox(vb);
        if (!intersectRect(vr, {0, 0, FView.FViewportSize.x, FView.FViewportSize.y})) return;
        vb = {vr.x0, vr.y0, vr.x1 - vr.x0, vr.y1 - vr.y0};
        BltPaperView(&vb);
        update(vb.x, vb.y, vb.w, vb.h);
      },
      Qt::QueuedConnection);
}

void TDrawWindow::postError(const std::string& text) {
  const QString t = QString::fromStdString(text);
  QMetaObject::invokeMethod(
      this, [this, t] { QMessageBox::warning(this, windowTitle(), t); }, Qt::QueuedConnection);
}

// ---- the stroke road ----------------------------------------------------------------

void TDrawWindow::SetBrushParam(const TBrushParam& AParam) {
  FPressureGamma = AParam.pressureGamma;
  FBrushDiameter = AParam.diameter;
  if (FPaper) FPaper->SetBrushParam(AParam);
}

void TDrawWindow::SetBrushColor(uint32_t AColor, uint32_t ABGColor) {
  if (FPaper) FPaper->SetBrushColor(AColor, ABGColor);
}

void TDrawWindow::AddPacket(const TNormalizePacket& APacket, TStrokeInfo AStrokeInfo, bool AConvertToClient,
                            Qt::KeyboardModifiers AShift) {
  TStrokePacket p{uint8_t(AStrokeInfo), APacket.X, APacket.Y, APacket.NPressure, APacket.Altitude};
  if (AConvertToClient) {
    const QPointF o = mapToGlobal(QPointF(0, 0));
    p.x -= float(o.x());
    p.y -= float(o.y());
  }
  p.pressure = std::pow(p.pressure, FPressureGamma);
  FPacketShift = AShift;
  if (AStrokeInfo == siEndStroke) {
    chkStrokeEnd(p, FPen, false, true, true);
    return;
  }
  if (!FStroking && p.info == siStroking) p.info = siBeginStroke;
  doPaint(p, FPen, false, true);
}

bool TDrawWindow::correctPosition(float& X, float& Y, float prs, bool tablet) {
  if (tablet) {
    const QPointF o = mapToGlobal(QPointF(0, 0));
    X -= float(o.x());
    Y -= float(o.y());
  }
  return snapSample(X, Y, prs);
}

// The packet record is packed: its fields go through locals, never by reference.
bool TDrawWindow::toPaper(TStrokePacket& APacket, float prs, bool tablet) {
  float x = APacket.x, y = APacket.y;
  if (!correctPosition(x, y, prs, tablet)) return false;
  APacket.x = x;
  APacket.y = y;
  return true;
}

void TDrawWindow::strokeBoxToScreen(const sBox& paperBox, bool now) {
  if (paperBox.empty()) return;
  sBox vb = FView.PaperBox2ViewBox(paperBox, 0);
  if (!clipBoxToRect(vb, sRect{0, 0, FView.FViewportSize.x, FView.FViewportSize.y})) return;
  UpdatePaperView(&vb, false);
  if (now)
    repaint(qrectOf(vb));
  else
    displayClientView(vb);
}

void TDrawWindow::WaitStrokeEnd() {
  if (!FStroking || isEventPlaying()) return;
  // No sample is added, so the position is not snapped: a snap that refused it would
  // leave the stroke open.
  const TPointF at = FView.ViewPos2PaperPos(TPointF{float(FLastpos.x()), float(FLastpos.y())}, 0);
  TStrokePacket p{siEndStroke, at.x, at.y, 0, 1};
  chkStrokeEnd(p, FPen, false, false, false);
}

bool TDrawWindow::isStrokingNow() const {
  if (isEventPlaying()) {
    const CEventRecorder* rec = FPaper ? FPaper->getEventRecorder() : nullptr;
    return rec && rec->isStroking();
  }
  return FStroking;
}

bool TDrawWindow::switchPaintLevel(ePaintLevel level) {
  if (!FPaper || isStrokingNow() || isEventPlaying()) return false;
  return FPaper->switchPaintLevel(level);
}

void TDrawWindow::AddRealTimeStylusPacket(uint32_t role, const TStylusPacket& APacket) {
  if (APacket.DeviceKind != 1) return;  // touch never paints
  TStrokeInfo info;
  switch (role) {
    case kStylusDown:
      info = siBeginStroke;
      break;
    case kStylusPackets:
      info = siStroking;
      break;
    case kStylusUp:
      info = siEndStroke;
      break;
    default:
      return;
  }
  if (APacket.pressure == 0 && FToolWindow) FToolWindow->switchStylusEnd(APacket.Inverted);
  if (toolSubKindToSysMode(GetToolSubMode()) != SYSMODE_PAINT) return;
  TStrokePacket p{uint8_t(info), APacket.x, APacket.y, APacket.pressure, 1.0f};
  FPacketShift = QApplication::keyboardModifiers();
  if (info == siEndStroke)
    chkStrokeEnd(p, FPen, false, true, true);
  else
    doPaint(p, FPen, false, true);
}

void TDrawWindow::doPaint(TStrokePacket& APacket, TStroke& AStroke, bool ATabletToClient,
                          bool AClientToPaper) {
  if (!FPaper) return;
  // A pending move of the selected area is finished before anything is painted.
  dragMoveObjectExecute();
  if (isEventPlaying()) return;
  // Shift, Space, Ctrl and Alt pick temporary tools: they never start a stroke.
  if (!isStrokingNow() &&
      ((FPacketShift & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) || FSpaceDown))
    return;
  if (canSnap() && !isStrokingNow() && !FGridSnap.isSnapping() && !FIsSnapping)
    FSnapBeginPressure = APacket.pressure;
  if (AClientToPaper && !toPaper(APacket, APacket.pressure, ATabletToClient)) return;
  csrPos = {int32_t(APacket.x), int32_t(APacket.y)};
  const bool ghost = FGhostVis;
  EraseBrushGhost();
  if (!isStrokingNow()) {
    // A snapped stroke keeps its samples unsmoothed so that its paint stays on the
    // guide; it begins with the pressure of the sample that started it.
    const bool snapped = canSnap() && AClientToPaper && !AStroke.drawShapeMode();
    if (snapped) FPaper->SetInterpolateMode(simRaw);
    if (snapped && isSnapFigure()) {
      if (ghost && brushGhost) DrawBrushGhost(FGhostPos.x(), FGhostPos.y());
      return;
    }
    if (snapped) APacket.pressure = FSnapBeginPressure;
    openStroke(AStroke, APacket, snapped);
  } else if (isSnapFigure() && !hasState(stSnapFigure)) {
    // The circle ruler feeds this stroke along its ring itself.
  } else if (getStrokingCount() > 60000) {
    sBox box{};
    FPaper->eventStrokeEndLive(&AStroke, box, true);
    strokeBoxToScreen(box, true);
    cntStroking = 0;
    FStroking = false;
    endSnap();
    setModified(true);
    StartMergeThread(&box, true, false);
  } else {
    ++cntStroking;
    if (onStrokeSample) onStrokeSample(APacket);
    FPaper->eventStrokeAddLive(&AStroke, &APacket, true);
    sBox box;
    FPaper->getLastUpdateBox(&AStroke, box);
    strokeBoxToScreen(box, false);
  }
  if (ghost && brushGhost) DrawBrushGhost(FGhostPos.x(), FGhostPos.y());
}

void TDrawWindow::chkStrokeEnd(TStrokePacket& APacket, TStroke& AStroke, bool ATabletToClient, bool AAdd,
                               bool AClientToPaper) {
  if (!FPaper || isEventPlaying()) return;
  if (!FStroking) {
    // A press whose samples never began a stroke leaves no snap start behind.
    endSnap();
    return;
  }
  if (AClientToPaper && !toPaper(APacket, 0, ATabletToClient)) {
    endSnap();
    return;
  }
  csrPos = {int32_t(APacket.x), int32_t(APacket.y)};
  if (!isStrokingNow()) return;
  if (FIsSnapping && isSnapFigure() && !hasState(stSnapFigure)) {
    // The ring completes the figure and ends the stroke through this method.
    snapCircle(TPointF{APacket.x, APacket.y}, 0, true);
    return;
  }
  sBox lastBox{0, 0, 0, 0};
  if (AAdd) {
    APacket.info = siEndStroke;
    if (onStrokeSample) onStrokeSample(APacket);
    FPaper->eventStrokeAddLive(&AStroke, &APacket, true);
    FPaper->getLastUpdateBox(&AStroke, lastBox);
    EraseBrushGhost();
  }
  cntStroking = 0;
  FStroking = false;
  endSnap();
  sBox endBox{};
  FPaper->eventStrokeEndLive(&AStroke, endBox, true);
  setModified(true);
  FPaper->SetInterpolateMode(simBSpline);
  // The layer now holds the stroke: recompose what of it the view shows.
  strokeBoxToScreen(endBox.empty() ? lastBox : endBox, true);
  StartMergeThread(endBox.empty() ? nullptr : &endBox, true, false);
}

// ---- tool handlers ------------------------------------------------------------------

void TDrawWindow::paintLDown(Qt::KeyboardModifiers Shift, const QPoint* pos) {
  if (!pos || tabletPenInProximity()) return;
  FMousePainting = true;
  TNormalizePacket p;
  p.Initialize();
  p.X = float(pos->x());
  p.Y = float(pos->y());
  p.NPressure = 0.5f;
  AddPacket(p, siBeginStroke, false, Shift);
  FLastpos = *pos;
}

void TDrawWindow::paintLHold(Qt::KeyboardModifiers Shift, const QPoint* pos) {
  trackMouse(Shift, pos);
  if (!pos || tabletPenInProximity() || !FMousePainting || *pos == FLastpos) return;
  TNormalizePacket p;
  p.Initialize();
  p.X = float(pos->x());
  p.Y = float(pos->y());
  p.NPressure = 1.0f;
  AddPacket(p, siStroking, false, Shift);
  FLastpos = *pos;
}

void TDrawWindow::paintLUp(Qt::KeyboardModifiers Shift, const QPoint* pos) {
  if (tabletPenInProximity() || !FMousePainting) return;
  const QPoint at = pos ? *pos : FLastpos;
  TNormalizePacket p;
  p.Initialize();
  p.X = float(at.x());
  p.Y = float(at.y());
  p.NPressure = 0;
  AddPacket(p, siEndStroke, false, Shift);
  restoreSmoothZoom();
  FMousePainting = false;
}

void TDrawWindow::grabberDown(Qt::KeyboardModifiers, const QPoint* pos) {
  if (pos) FLastpos = *pos;
  // ---- tools: the right button turns the view with the position grabber; the pen-size
  // grabber measures from the press ----
  FGrabReleased = false;
  const TToolSubKind k = GetToolSubMode();
  if (k == tskGrabberRotation || (k == tskGrabberPosition && hasState(stRBtn))) BeginRotate();
  if (k == tskChangePenSize) {
    FOrgRadius = FToolWindow ? FToolWindow->SelectNibRadius() : 0;
    FGrabPress = pos ? *pos : QPoint();
  }
  // ---- end of tools ----
}

void TDrawWindow::grabberHold(Qt::KeyboardModifiers, const QPoint* pos) {
  if (!pos || *pos == FLastpos) return;
  // ---- tools ----
  if (GetToolSubMode() == tskChangePenSize) {
    penSizeStep(*pos);
    return;
  }
  if (hasState(stRotate)) {
    rotateViewByDrag(*pos);
    return;
  }
  // ---- end of tools ----
  if (GetToolSubMode() == tskGrabberRotation) return;
  // The paper follows the pointer.
  ShiftPaperView(FLastpos.x() - pos->x(), FLastpos.y() - pos->y());
  FLastpos = *pos;
}

void TDrawWindow::grabberUp(Qt::KeyboardModifiers Shift, const QPoint* pos) {
  // ---- tools: the left and the right release of one grab are handled once ----
  if (FGrabReleased) return;
  FGrabReleased = true;
  grabberHold(Shift, pos);
  if (GetToolSubMode() == tskChangePenSize && FToolWindow) FToolWindow->storePenRadius();
  // ---- end of tools ----
  if (hasState(stRotate)) EndRotate();
  if (FMergeThread && !getDoneMerge(FView.GetImageIndex())) FMergeThread->SetUpdateViewFlag();
}

void TDrawWindow::rotateViewByDrag(QPoint pos) {
  if (pos == FLastpos) return;
  const QPoint origin(FView.FViewportSize.x / 2, FView.FViewportSize.y / 2);
  const QPoint f = FFirstPos - origin, p = pos - origin;
  double a = -std::atan2(double(f.x()) * p.y() - double(f.y()) * p.x(),
                         double(f.x()) * p.x() + double(f.y()) * p.y());
  if (FView.FViewFlipHorizontal) a = -a;
  dispatchRotate(float((a + FBeginRotRad) * 180.0 / 3.14159265358979323846), !hasState(stRotate));
  setState(stDirty, true);
  FLastpos = pos;
}

bool TDrawWindow::checkKeyboardAccelarator(int key, Qt::KeyboardModifiers mods, bool autoRepeat) {
  // Keys during a multi-click figure are the figure's (Escape, Space).
  if (FDragging || inMultiSelect()) return false;
  // Arrow keys reach the tool even while the focus is elsewhere (a keyboard move).
  bool used = false;
  const bool arrow = key == Qt::Key_Left || key == Qt::Key_Up || key == Qt::Key_Right || key == Qt::Key_Down;
  // ---- the window's free transform: arrows move the frame, modifiers switch a drag ----
  if (arrow && isFreeTransform()) {
    transformKeyMove(key);
    return true;
  }
  // ---- end of the window's free transform ----
  if (arrow && !hasState(stForceEnd) && !hasFocus() && eventProcs && eventProcs->onKeyDown) {
    (this->*eventProcs->onKeyDown)(key, autoRepeat);
    used = true;
  }
  if (autoRepeat) return used;
  if (FPaper && FPaper->hasCustomTextEditor()) return false;
  // Enter and Escape pause and resume a playback.
  if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) && !(mods & Qt::ControlModifier) &&
      FPlayback && isEventPlaying() && FPlayback->supportEventPlayPause()) {
    FPlayback->pauseEventPlay(!FPlayback->isEventPlayPaused());
    return true;
  }
  // Enter applies a running free transform, Escape drops it.
  if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) && !(mods & Qt::ControlModifier) &&
      isFreeTransform() && !isEventPlaying()) {
    // A concave frame is not applied and keeps running; the key is taken either way.
    transformEnd(key != Qt::Key_Escape);
    return true;
  }
  if (used) return true;
  const int32_t cmd = shortCuts
                          ? shortCuts->getCommandFromKey(key, mods & Qt::ShiftModifier,
                                                         mods & Qt::ControlModifier, mods & Qt::AltModifier)
                          : 0;
  const QPoint c(FView.FViewportSize.x / 2, FView.FViewportSize.y / 2);
  switch (cmd) {
    case kCmdZoomIn:
    case kCmdZoomOut:
      if (isMinimized()) return false;
      if (cmd == kCmdZoomIn)
        ZoomIn(true, c.x(), c.y());
      else
        ZoomOut(true, c.x(), c.y());
      return true;
    case kCmdNextDocument:
    case kCmdPrevDocument: {
      auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget());
      QMdiArea* area = frame ? frame->mdiArea() : nullptr;
      if (!area) return false;
      if (cmd == kCmdNextDocument)
        area->activateNextSubWindow();
      else
        area->activatePreviousSubWindow();
      return true;
    }
    case kCmdFilterRepeatDialog:
      // Alt as it is held with this key: the default Ctrl+Alt+F reopens the dialog, a key
      // rebound without Alt repeats the filter at once.
      return repeatFilter && repeatFilter(mods.testFlag(Qt::AltModifier));
    default:
      return keyEditCommand(cmd);  // the main window's menus handle the rest
  }
}

bool TDrawWindow::checkSysKeydownAccelarator(int key, bool autoRepeat) {
  switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
      // A transform drag goes on under the command of the keys now held.
      return !autoRepeat && transformKeyDown(QGuiApplication::queryKeyboardModifiers());
    case Qt::Key_Space: {
      // The hand shows at once.
      if (!autoRepeat) {
        const QPoint at = mapFromGlobal(QCursor::pos());
        UpdateControls(at.x(), at.y());
      }
      return true;
    }
    case Qt::Key_F13:
      doRotate(FView.FViewFlipHorizontal ? rotateStepAngle : -rotateStepAngle);
      return true;
    case Qt::Key_F14:
      doRotate(FView.FViewFlipHorizontal ? -rotateStepAngle : rotateStepAngle);
      return true;
    default:
      return false;
  }
}

void TDrawWindow::trackMouse(Qt::KeyboardModifiers, const QPoint* pos) {
  if (!pos || !FPaper || !FPaper->Ready()) return;
  const TPoint p = FView.ViewPos2PaperPosI(TPoint{pos->x(), pos->y()}, 0);
  csrPos = p;
}

void TDrawWindow::defaultForceEnd(const QPoint* pos) {
  if (hasState(stLBtn)) {
    if (pos && eventProcs->onLUp) (this->*eventProcs->onLUp)(Qt::NoModifier, pos);
    setState(stLBtn, false);
  } else if (hasState(stRBtn)) {
    if (pos && eventProcs->onRUp) (this->*eventProcs->onRUp)(Qt::NoModifier, pos);
    setState(stRBtn, false);
  } else if (hasState(stMBtn)) {
    if (pos && eventProcs->onLUp) (this->*eventProcs->onLUp)(Qt::NoModifier, pos);
    setState(stMBtn, false);
  }
  unhookSysMode();
  const bool shown = hasState(stShowGlyph);
  for (auto f : {stFirst, stDirty, stIgnore, stMultiSelect, stShowGlyph}) setState(f, false);
  stopAutoScroll();
  if (shown) update();
}

// ---- dispatch -----------------------------------------------------------------------

void TDrawWindow::setState(TDrawWindowStateFlag f, bool on) {
  if (on)
    FDrawWindowState |= 1u << f;
  else
    FDrawWindowState &= ~(1u << f);
}

void TDrawWindow::updateEventProcs() {
  eventProcs = procsOfSysMode(toolSubKindToSysMode(GetToolSubMode()));
}

void TDrawWindow::SetFixToolSubMode(TToolSubKind AMode, bool) {
  if (eventProcs && eventProcs->forceEnd && (hasState(stLBtn) || hasState(stRBtn) || hasState(stMBtn))) {
    setState(stForceEnd, true);
    const QPoint at = mapFromGlobal(QCursor::pos());
    (this->*eventProcs->forceEnd)(&at);
    setState(stForceEnd, false);
  }
  // Another tool ends the text being typed, keeping it.
  if (FTextEdit && toolSubKindToSysMode(AMode) != SYSMODE_TEXT) endTextEdit(true);
  FToolSubMode = AMode;
  updateEventProcs();
  const QPoint at = mapFromGlobal(QCursor::pos());
  UpdateControls(at.x(), at.y());
}

bool TDrawWindow::hookSysMode(TToolSubKind k) {
  if (hasState(stHookSysMode) || k == TToolSubKind(kNoMode)) return false;
  FLastSubMode = FToolSubMode;
  FToolSubMode = k;
  updateEventProcs();
  setState(stHookSysMode, true);
  // The tool window shows the temporary tool; the handlers are this window's already.
  if (FToolWindow) FToolWindow->HookSysMode(toolSubKindToSysMode(k), toolSubKindToSubMode(k));
  const QPoint at = mapFromGlobal(QCursor::pos());
  UpdateControls(at.x(), at.y());
  return true;
}

void TDrawWindow::unhookSysMode(bool forceEnd) {
  if (!hasState(stHookSysMode)) return;
  FToolSubMode = FLastSubMode;
  updateEventProcs();
  setState(stShowGlyph, false);
  setState(stHookSysMode, false);
  if (FToolWindow) FToolWindow->UnhookSysMode(forceEnd);
}

void TDrawWindow::callMouse(SEventProcs::Mouse m, Qt::KeyboardModifiers s, const QPoint* pos) {
  if (m) (this->*m)(s, pos);
}

void TDrawWindow::formMouseDown(Qt::MouseButton b, Qt::KeyboardModifiers s, QPoint pos, bool dbl) {
  FDragging = true;
  syncShapeView();
  if (hasState(stIgnore)) return;
  // A tool that cannot act now (a brush over a locked or text layer, a file being saved)
  // takes no press at all, as its cursor already says; the middle button brings its own.
  if (b != Qt::MiddleButton && !canUseTools(b == Qt::RightButton)) return;
  if (!dbl) {
    if (hasState(stLBtn) || hasState(stRBtn)) return;
    if (hasState(stMBtn) && b != Qt::MiddleButton) {
      // A new press ends a middle interaction without calling its tool.
      setState(stMBtn, false);
      QApplication::beep();
    }
  }
  if (b == Qt::LeftButton) {
    if (dbl && !(s & Qt::ControlModifier)) {
      setState(stLBtn, true);
      hookTemporaryTool(s, true);
      if (toolUsableNow()) {
        callMouse(eventProcs->onLDblClk, s, &pos);
      } else {
        releaseInteraction(Qt::LeftButton, s, nullptr);
        beepRefused();
      }
      return;
    }
    if (hasState(stRBtn)) return;
    setState(stLBtn, true);
    setState(stFirst, true);
    setState(stDirty, false);
    if (!inMultiSelect()) FFirstPos = pos;
    hookTemporaryTool(s, true);
    if (toolUsableNow()) {
      callMouse(eventProcs->onLDown, s, &pos);
      if (FToolWindow) FToolWindow->HookMouse();
    } else {
      releaseInteraction(Qt::LeftButton, s, nullptr);
      beepRefused();
    }
  } else if (b == Qt::RightButton) {
    if (hasState(stLBtn)) return;
    setState(stRBtn, true);
    setState(stFirst, true);
    setState(stDirty, false);
    if (!inMultiSelect()) FFirstPos = pos;
    // A right press calls up only the view tools and the drags; its double click any.
    hookTemporaryTool(s, dbl);
    if (toolUsableNow()) {
      callMouse(dbl ? eventProcs->onRDblClk : eventProcs->onRDown, s, &pos);
    } else {
      releaseInteraction(Qt::RightButton, s, nullptr);
      beepRefused();
    }
  } else if (b == Qt::MiddleButton) {
    if (hasState(stMBtn)) return;
    setState(stMBtn, true);
    setState(stFirst, true);
    setState(stDirty, false);
    if (!inMultiSelect()) FFirstPos = pos;
    hookSysMode(kMiddleButtonTools[std::clamp(mouseMBtnFunc, 0, 10)]);
    callMouse(eventProcs->onLDown, s, &pos);
  }
}

void TDrawWindow::releaseInteraction(Qt::MouseButton b, Qt::KeyboardModifiers s, const QPoint* pos) {
  stopAutoScroll();
  if (b == Qt::LeftButton && hasState(stLBtn)) {
    if (pos) callMouse(eventProcs->onLUp, s, pos);
    unhookSysMode(pos != nullptr);
    if (FToolWindow) FToolWindow->UnhookMouse();
    for (auto f : {stLBtn, stFirst, stIgnore}) setState(f, false);
  } else if (b == Qt::RightButton && hasState(stRBtn)) {
    callMouse(eventProcs->onRUp, s, pos);
    unhookSysMode();
    for (auto f : {stRBtn, stFirst, stIgnore}) setState(f, false);
  } else if (b == Qt::MiddleButton && hasState(stMBtn)) {
    callMouse(eventProcs->onLUp, s, pos);
    unhookSysMode();
    for (auto f : {stMBtn, stFirst, stIgnore}) setState(f, false);
  }
}

void TDrawWindow::stopCurrentEvent() {
  releaseInteraction(Qt::LeftButton, Qt::NoModifier, nullptr);
  releaseInteraction(Qt::MiddleButton, Qt::NoModifier, nullptr);
  releaseInteraction(Qt::RightButton, Qt::NoModifier, nullptr);
  for (auto f : {stIgnore, stMultiSelect, stShowGlyph}) setState(f, false);
}

void TDrawWindow::KeepEveryPointerSample() {
  // The window system folds pointer moves that arrive faster than they are handled into
  // the last one: while a stroke begins (the merge pass is stopped, the layer loaded) a
  // quick zigzag would lose its peaks. Every sample is the painter's.
  QCoreApplication::setAttribute(Qt::AA_CompressHighFrequencyEvents, false);
  QCoreApplication::setAttribute(Qt::AA_CompressTabletEvents, false);
}

void TDrawWindow::mousePressEvent(QMouseEvent* e) {
  if (e->source() == Qt::MouseEventSynthesizedBySystem && e->device() &&
      e->device()->type() == QInputDevice::DeviceType::TouchScreen)
    return;
  if (e->button() == Qt::LeftButton) {
    FAskHistory = true;
    FPressTime = e->timestamp();
    FPressGlobal = e->globalPosition().toPoint();
  }
  // A running free transform takes the mouse (its frame's drags).
  if (transformDragStart(e->button(), e->modifiers(), e->position().toPoint())) return;
  formMouseDown(e->button(), e->modifiers(), e->position().toPoint(), false);
}

void TDrawWindow::feedMergedSamples(const QMouseEvent& e) {
  // Only the system's own moves have a history; its positions are in device pixels.
  if (!pointerHistory || e.source() != Qt::MouseEventNotSynthesized || devicePixelRatioF() != 1.0) return;
  const std::vector<QPoint> missing =
      missingPointerSamples(pointerHistory(FPressTime), FPressGlobal, e.globalPosition().toPoint());
  for (const QPoint& g : missing) {
    const QPoint pos = mapFromGlobal(g);
    callMouse(eventProcs->onLHold, e.modifiers(), &pos);
  }
}

void TDrawWindow::mouseDoubleClickEvent(QMouseEvent* e) {
  formMouseDown(e->button(), e->modifiers(), e->position().toPoint(), true);
}

void TDrawWindow::mouseMoveEvent(QMouseEvent* e) {
  const QPoint pos = e->position().toPoint();
  syncShapeView();
  if (!(e->buttons() & Qt::MiddleButton) &&
      (FTransformDrag ? transformDrag(e->modifiers(), pos) : transformHover(e->modifiers(), pos)))
    return;
  if (hasState(stIgnore)) return;
  if (FAskHistory) {
    FAskHistory = false;
    if (hasState(stLBtn) && FMousePainting) feedMergedSamples(*e);
  }
  if (hasState(stRBtn))
    callMouse(eventProcs->onRHold, e->modifiers(), &pos);
  else if (hasState(stLBtn))
    callMouse(eventProcs->onLHold, e->modifiers(), &pos);
  else if (e->buttons() & Qt::MiddleButton) {
    if (hasState(stMBtn) && hasState(stHookSysMode)) callMouse(eventProcs->onLHold, e->modifiers(), &pos);
  } else
    callMouse(eventProcs->onMouseMove, e->modifiers(), &pos);
  if (FToolWindow && FPaper && FPaper->Ready())
    FToolWindow->PointerMoved(this, pos, FView.ViewPos2PaperPos(TPoint{pos.x(), pos.y()}, 0));
  UpdateControls(pos.x(), pos.y());
  // No brush outline while a held key calls up another tool.
  if (FCursorNumber != kCursorNoTool && toolSubKindToSysMode(effectiveToolSubMode(e->modifiers())) == SYSMODE_PAINT &&
      brushGhost)
    DrawBrushGhost(pos.x(), pos.y());
}

void TDrawWindow::mouseReleaseEvent(QMouseEvent* e) {
  FDragging = false;
  const QPoint pos = e->position().toPoint();
  syncShapeView();
  if (transformDragEnd(e->button(), pos)) return;
  releaseInteraction(e->button(), e->modifiers(), &pos);
}

void TDrawWindow::wheelEvent(QWheelEvent* e) {
  e->accept();
  if (!isEnabled() || !FPaper) return;
  const int delta = e->angleDelta().y();
  bool zoomIn;
  if (e->modifiers() & Qt::ControlModifier)
    zoomIn = delta >= 0;
  else
    zoomIn = wheelZoomReverse ? delta >= 0 : delta < 0;
  const QPoint p = e->position().toPoint();
  if (!rect().contains(p)) return;
  if (zoomIn)
    ZoomIn(false, p.x(), p.y());
  else
    ZoomOut(false, p.x(), p.y());
}

void TDrawWindow::tabletEvent(QTabletEvent* e) {
  // Only freehand drawing takes the pen's own packets. For every other tool the pen is a
  // mouse: the ignored event comes back as mouse events through the usual dispatch.
  if (!FPaper) FTabletDown = false;
  // A key-held tool (the hand over the brush, say) decides as the mouse's would.
  const bool paint = FPaper && toolSubKindToSysMode(effectiveToolSubMode(e->modifiers())) == SYSMODE_PAINT;
  if (!paint && !FTabletDown) {
    e->ignore();
    return;
  }
  e->accept();  // the pen's own packets paint; no mouse events are made from them
  const TNormalizePacket p = normalizeTabletEvent(*e);
  const bool release = e->type() == QEvent::TabletRelease || p.NPressure <= 0 || !paint;
  if (release) {
    if (FTabletDown) {
      TNormalizePacket end = p;
      end.NPressure = 0;
      FTabletDown = false;
      AddPacket(end, siEndStroke, true, e->modifiers());
    }
    return;
  }
  if (e->type() == QEvent::TabletMove && !(e->buttons() & Qt::LeftButton) && !FTabletDown) return;
  const TStrokeInfo role = FTabletDown ? siStroking : siBeginStroke;
  FTabletDown = true;
  AddPacket(p, role, true, e->modifiers());
}

void TDrawWindow::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Space && !e->isAutoRepeat()) FSpaceDown = true;
  // A transform drag goes on under the command of the modifier keys now held.
  if ((e->key() == Qt::Key_Shift || e->key() == Qt::Key_Control || e->key() == Qt::Key_Alt) &&
      !e->isAutoRepeat() && transformKeyDown(e->modifiers()))
    return;
  syncShapeView();
  keyChangesTool(e);
  if (checkKeyboardAccelarator(e->key(), e->modifiers(), e->isAutoRepeat())) return;
  if (!hasState(stForceEnd) && eventProcs && eventProcs->onKeyDown)
    (this->*eventProcs->onKeyDown)(e->key(), e->isAutoRepeat());
  if (e->isAutoRepeat()) return;
  // Undo and redo run at the window so that the view follows what they changed.
  if ((e->modifiers() & Qt::ControlModifier) && (e->key() == Qt::Key_Z || e->key() == Qt::Key_Y)) {
    udUpdateType ut = 0;
    if (e->key() == Qt::Key_Y || (e->modifiers() & Qt::ShiftModifier))
      Redo(ut);
    else
      Undo(ut);
    return;
  }
  // The view keys of the window itself; the menus' shortcuts are the main window's.
  switch (e->key()) {
    case Qt::Key_F13:
      doRotate(FView.FViewFlipHorizontal ? rotateStepAngle : -rotateStepAngle);
      return;
    case Qt::Key_F14:
      doRotate(FView.FViewFlipHorizontal ? -rotateStepAngle : rotateStepAngle);
      return;
    default:
      QWidget::keyPressEvent(e);
  }
}

void TDrawWindow::keyReleaseEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Space && !e->isAutoRepeat()) FSpaceDown = false;
  keyChangesTool(e);
  if (!e->isAutoRepeat() && checkSysKeyupAccelarator(e->key(), e->modifiers())) return;
  QWidget::keyReleaseEvent(e);
}

void TDrawWindow::leaveEvent(QEvent*) {
  EraseBrushGhost();
}

bool TDrawWindow::eventFilter(QObject* watched, QEvent* e) {
  if ((watched == FHorz || watched == FVert) && e->type() == QEvent::Enter) EraseBrushGhost();
  return QWidget::eventFilter(watched, e);
}

// ---- screen -------------------------------------------------------------------------

void TDrawWindow::displayClientView(const sBox& viewBox) {
  update(qrectOf(viewBox));
}

QRect TDrawWindow::ghostRectAt(QPoint p) const {
  const int32_t r = std::max(1, int32_t(FBrushDiameter * FView.GetZoomLevel() / 2));
  return QRect(p.x() - r, p.y() - r, 2 * r + 1, 2 * r + 1);
}

void TDrawWindow::DrawBrushGhost(int32_t X, int32_t Y) {
  if (!brushGhost || !FPaper || FPaper->getLayerCount() == 0 || FCursorNumber == kCursorNoTool) return;
  const QRect old = FGhostVis ? ghostRectAt(FGhostPos) : QRect();
  FGhostPos = QPoint(X, Y);
  FGhostVis = true;
  update((old | ghostRectAt(FGhostPos)).adjusted(-10, -10, 10, 10));
}

void TDrawWindow::EraseBrushGhost() {
  if (!FGhostVis) return;
  FGhostVis = false;
  update(ghostRectAt(FGhostPos).adjusted(-10, -10, 10, 10));
}

void TDrawWindow::paintEvent(QPaintEvent* e) {
  QPainter p(this);
  const QRect r = e->rect();
  if (FPaperViewImage.isEnable()) {
    // The overlays go onto the screen image, never into the composed view.
    const bool overlays = FPaper && (!FAnts.empty() || FGridVisible || FRulerShown);
    if (overlays) composeScreen({r.x(), r.y(), r.width(), r.height()});
    const TMTC& src = overlays && FVRAMImage.isEnable() ? FVRAMImage : FPaperViewImage;
    const QImage img(src.rowAddr(0), src.width(), src.height(), qsizetype(src.width()) * 4,
                     QImage::Format_RGB32);
    p.drawImage(r, img, r);
  } else {
    p.fillRect(r, QColor::fromRgb(FColors.background));
  }
  paintScrollBarCorner(p);
  syncShapeView();
  drawToolOutline(p);
  drawTextOverlays(p);  // text typed in place: caret, selection, clause lines, box
  drawTransformFrame(p);
  if (FGhostVis) {
    p.setClipRect(0, 0, FView.FViewportSize.x, FView.FViewportSize.y);
    p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    p.setPen(QColor(133, 133, 133));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(ghostRectAt(FGhostPos));
  }
}

}  // namespace zv

namespace zv {

void TDrawWindow::endSnap() {
  setSnapEnd();
}

void TDrawWindow::viewChanged() {
  if (!FPaper) return;
  if (!FAnts.empty() || FPaper->isMaskVisible()) UpdateAnts();
  makeRulerImage();
  if (FToolWindow) FToolWindow->viewReport(this);
}

}  // namespace zv
