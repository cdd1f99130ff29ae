/*
 * Turns clicks, mode buttons, keys and the tolerance controls into calls on m_model, and shows the
 * model's selection as a small picture. SetParams has to run before the dialog is shown: it copies
 * both source pictures, seeds the model and draws the first preview. A click goes through
 * PickFromLayer or PickFromPreview to pick, then refreshPreview renders m_preTC and paintEvent
 * draws it. Tolerance changes reach the model at once but the preview after a pause. accept keeps
 * the settings for the next run, and GetParameter hands out the result.
 */
#include "dialogs/selection/FmColorMask.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

#include "document/Paper.h"
#include "pixels/ColorMath.h"
#include "ui/MessageBox.h"

namespace zv {

namespace {

// Copies row by row, 4 bytes a pixel, since a picture's rows are reached separately on both sides.
// RGB32 ignores the alpha byte, so the picture draws opaque. A picture that is not enabled gives a
// null QImage, which draws as nothing.
QImage imageOf(const TMTC& t) {
  if (!t.isEnable()) return {};
  QImage q(t.width(), t.height(), QImage::Format_RGB32);
  for (int32_t y = 0; y < t.height(); ++y)
    std::memcpy(q.scanLine(y), t.pixel(0, y), size_t(t.width()) * 4);
  return q;
}

// SetCurPicMode indexes this with an ePicMode, so the order has to follow that enum's values. The
// hand mode has no entry because its button id, 3, is not passed on as a pick mode.
const char* const kModeNames[] = {QT_TR_NOOP("New"), QT_TR_NOOP("Add"), QT_TR_NOOP("Subtract")};

}  // namespace

TFormColorMask::TFormColorMask(QWidget* parent) : TDialogBaseForm(parent) {
  setWindowTitle(QObject::tr("Colour Range"));
  setFixedSize(512, 352);
  setFocusPolicy(Qt::StrongFocus);
  setMouseTracking(true);
  ButtonOK->setGeometry(416, 8, 88, 22);
  ButtonCancel->setGeometry(416, 36, 88, 22);

  PreviewLayer1 = new TPreviewLayerWidget(this);
  PreviewLayer1->move(8, 8);
  PreviewLayer1->setMouseTracking(true);
  PreviewLayer1->installEventFilter(this);
  auto* labelS = new QLabel(QObject::tr("Preview:"), this);
  labelS->setGeometry(208, 8, 60, 22);
  m_view = new QComboBox(this);
  m_view->addItems({QObject::tr("Grey levels"), QObject::tr("Over white"), QObject::tr("Over black")});
  m_view->setGeometry(268, 8, 132, 22);

  auto* group = new QButtonGroup(this);
  const char* modes[] = {QT_TR_NOOP("New"), QT_TR_NOOP("Add"), QT_TR_NOOP("Subtract"), QT_TR_NOOP("Hand")};
  for (int i = 0; i < 4; ++i) {
    m_modes[i] = new QRadioButton(QObject::tr(modes[i]), this);
    m_modes[i]->setGeometry(416, 72 + 22 * i, 90, 20);
    group->addButton(m_modes[i], i);
  }
  m_modes[0]->setChecked(true);
  auto* reset = new QPushButton(QObject::tr("Reset"), this);
  reset->setGeometry(416, 166, 88, 22);

  auto* box = new QGroupBox(QObject::tr("Colour"), this);
  box->setGeometry(8, 258, 496, 86);
  auto* labelM = new QLabel(QObject::tr("Mode:"), box);
  labelM->setGeometry(44, 22, 40, 20);
  m_modeName = new QLabel(box);
  m_modeName->setGeometry(84, 22, 90, 20);
  auto* labelR = new QLabel(QObject::tr("Range:"), box);
  labelR->setGeometry(10, 52, 50, 20);
  m_num = std::make_unique<TNumMngr>();
  m_num->SetValues(1, 1, 255);
  m_num->SetValueDefault(50);
  m_edit = new TNumEdit(box);
  m_edit->setGeometry(60, 52, 48, 20);
  m_edit->SetFormatString("%1.0f");
  m_edit->setMaxLength(4);
  m_edit->SetAssociate(m_num.get());
  m_track = new TGraphicTrackbar(box);
  m_track->setGeometry(116, 55, 360, 14);

  m_timer.setInterval(500);
  m_clock.start();
  // The check guards against a timer that fires slightly early: the tick is then ignored and the
  // next one does the work. With changes at 0 and 300 ms the second start() restarts the interval,
  // so the full update comes at about 800 ms.
  QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
    if (m_clock.elapsed() - m_lastTime < 500) return;
    m_timer.stop();
    m_model.RequestFullUpdate();
    refreshPreview();
  });
  const auto toleranceChanged = [this] {
    m_model.SetTolerance(CurRange());
    m_lastTime = m_clock.elapsed();
    m_timer.start();
  };
  // Track bar and number set each other, so m_updateValue stops the echo: moving the track sets
  // the number, whose OnChange sees the flag and returns. toleranceChanged thus runs once per
  // change, whichever side began it.
  m_track->OnChange = [this, toleranceChanged](TGraphicTrackbar* t) {
    if (m_updateValue) return;
    m_updateValue = true;
    m_num->SetPosition(t->RawPosition());
    m_updateValue = false;
    toleranceChanged();
  };
  m_num->OnChange = [this, toleranceChanged](TNumMngr* n) {
    if (m_updateValue) return;
    m_updateValue = true;
    m_track->SetPosition(n->Position());
    m_updateValue = false;
    toleranceChanged();
  };
  QObject::connect(group, &QButtonGroup::idClicked, this, [this](int id) {
    // m_moveMode is set first because SetCurPicMode reads it to decide whether to rewrite the mode
    // label. Choosing the hand leaves the model's pick mode as it was.
    m_moveMode = id == 3;
    if (id < 3) SetCurPicMode(ePicMode(id));
    updateCursor(mapFromGlobal(QCursor::pos()));
  });
  QObject::connect(reset, &QPushButton::clicked, this, [this] { Reset(); });
  // The frame redraws itself first (its own connection is older).
  QObject::connect(PreviewLayer1->ComboBox1, &QComboBox::currentIndexChanged, this, [this](int) {
    rebuildSource();
    refreshPreview();
  });
  // The view mode affects just the rendering, so the source is not rebuilt here.
  QObject::connect(m_view, &QComboBox::currentIndexChanged, this, [this](int) { refreshPreview(); });
}

TFormColorMask::~TFormColorMask() = default;

void TFormColorMask::SetParams(const TPaper* paper, int32_t idx, const TMTC& layer, const TMTC& visible,
                               uint32_t drawColor) {
  m_layerSrc.Resize(layer.width(), layer.height());
  for (int32_t y = 0; y < layer.height(); ++y)
    std::memcpy(m_layerSrc.pixel(0, y), layer.pixel(0, y), size_t(layer.width()) * 4);
  m_visibleSrc.Resize(visible.width(), visible.height());
  for (int32_t y = 0; y < visible.height(); ++y) {
    const sBGRA* s = visible.pixel(0, y);
    sBGRA* d = m_visibleSrc.pixel(0, y);
    for (int32_t x = 0; x < visible.width(); ++x) d[x] = sBGRA{s[x].B, s[x].G, s[x].R, 255};
  }
  m_drawColor = drawColor;
  const CColorRangeModel::SRemembered& r = CColorRangeModel::remembered();
  // The target is restored before rebuildSource, which reads it back through CurTarget to choose
  // the picture.
  SetCurTarget(r.target);
  PreviewLayer1->Attach(paper, paper ? paper->FlowImage() : nullptr, idx);
  rebuildSource();
  SetCurPicMode(modeNomal);
  // The model gets its tolerance and starting colour directly, before the controls move, so it
  // does not depend on the number reporting a change.
  m_model.SetTolerance(r.tolerance);
  m_model.ResetColors(drawColor);
  SetCurRange(r.tolerance);
  // Blocked so that restoring the view does not trigger a refresh of its own; the one at the end
  // covers everything set here.
  const QSignalBlocker bv(m_view);
  m_view->setCurrentIndex(std::clamp(r.view, 0, 2));
  m_lastTime = m_clock.elapsed();
  refreshPreview();
}

void TFormColorMask::GetParameter(SColorMask& param, std::vector<SPicCol>& cols) const {
  param = m_model.Param();
  cols = m_model.Colors();
}

// Held to the range of the number model: 0 becomes 1 and 300 becomes 255.
void TFormColorMask::SetCurRange(int32_t r) {
  m_num->SetValue(float(std::clamp(r, 1, 255)));
}

void TFormColorMask::SetCurTarget(int32_t t) {
  PreviewLayer1->SetDisp(std::clamp(t, 0, 1));
}

void TFormColorMask::SetCurPicMode(ePicMode m) {
  m_model.SetPicMode(m);
  // While the hand is active the label keeps the last shown pick mode, even if the model's mode
  // changes underneath.
  if (!m_moveMode) m_modeName->setText(QObject::tr(kModeNames[m]));
}

// setChecked emits no idClicked, so the hand flag and the pick mode have to be reset by hand here.
// The list restarts from the draw colour given to SetParams; the target and the view stay as
// chosen.
void TFormColorMask::Reset() {
  m_modes[0]->setChecked(true);
  m_moveMode = false;
  SetCurPicMode(modeNomal);
  SetCurRange(50);
  m_model.SetTolerance(50);
  m_model.ResetColors(m_drawColor);
  refreshPreview();
}

void TFormColorMask::rebuildSource() {
  m_model.SetTarget(CurTarget());
  m_model.SetSource(CurTarget() == 1 ? m_visibleSrc : m_layerSrc);
}

// The order matters: the model brings its selection up to date, that is rendered into m_preTC, and
// update() schedules the paint that shows it.
void TFormColorMask::refreshPreview() {
  m_model.UpdatePreview();
  m_model.RenderPreviewImage(m_view->currentIndex(), m_preTC);
  update();
}

// Centres the picture in the box at its own size. In kSelBox (208, 34, 192 by 192) a picture of
// 100 by 60 starts at 208 + 46 = 254 and 34 + 66 = 100.
QRect TFormColorMask::shownRect(const TMTC& img, QRect box) const {
  const int w = img.width(), h = img.height();
  return {box.x() + (box.width() - w) / 2, box.y() + (box.height() - h) / 2, w, h};
}

// Common end of both pick routes. It returns true, with the preview redrawn, when the model took
// the colour; a full list is reported to the user, while `none` is silent.
bool TFormColorMask::pick(sBGRA c) {
  switch (m_model.Pick(c)) {
    case CColorRangeModel::ePick::none:
      return false;
    case CColorRangeModel::ePick::full: {
      const QString text = QObject::tr("No more %1 can be added.").arg(QObject::tr("colours"));
      if (onWarning)
        onWarning(text);
      else
        ShowWarningBox(text.toStdString());
      return false;
    }
    default:
      break;
  }
  refreshPreview();
  return true;
}

// The frame's shown picture maps to its crop as the frame maps it to the document.
bool TFormColorMask::PickFromLayer(QPoint at) {
  QPoint doc;
  if (m_moveMode || !PreviewLayer1->SourceAt(at - PreviewLayer1->pos(), doc)) return false;
  const TMTC* crop = PreviewLayer1->Model().Crop();
  const SPreviewGeometry& g = PreviewLayer1->Model().geometry();
  // SourceAt answers in document coordinates, but the crop starts at srcLeft, srcTop: document
  // column 130 with srcLeft 100 is crop column 30. The range check covers points the crop does not
  // reach.
  const int32_t x = doc.x() - g.srcLeft, y = doc.y() - g.srcTop;
  if (!crop || x < 0 || y < 0 || x >= crop->width() || y >= crop->height()) return false;
  return pick(*crop->pixel(x, y));
}

bool TFormColorMask::PickFromPreview(QPoint at) {
  const QRect r = shownRect(m_preTC, kSelBox);
  if (m_moveMode || !r.contains(at)) return false;
  // The colour comes from the model's reduced source and not from m_preTC, whose pixels show the
  // rendered selection. The second range check is needed because the click was tested against the
  // size of m_preTC.
  const TMTC& src = m_model.PreviewSource();
  const int32_t x = at.x() - r.x(), y = at.y() - r.y();
  if (x >= src.width() || y >= src.height()) return false;
  return pick(*src.pixel(x, y));
}

// Clicks on the layer frame pick (the frame remembers the point too); moves over it pan
// only in the hand mode.
bool TFormColorMask::eventFilter(QObject* o, QEvent* e) {
  if (o == PreviewLayer1) {
    if (e->type() == QEvent::MouseButtonPress) {
      auto* m = static_cast<QMouseEvent*>(e);
      if (m->button() == Qt::LeftButton) PickFromLayer(PreviewLayer1->mapTo(this, m->position().toPoint()));
    } else if (e->type() == QEvent::MouseMove) {
      updateCursor(PreviewLayer1->mapTo(this, static_cast<QMouseEvent*>(e)->position().toPoint()));
      return !m_moveMode;
    }
  }
  return TDialogBaseForm::eventFilter(o, e);
}

void TFormColorMask::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(kSelBox, palette().color(QPalette::Dark));
  // PickFromPreview uses the same rectangle, so a click lands on the pixel drawn under it.
  p.drawImage(shownRect(m_preTC, kSelBox).topLeft(), imageOf(m_preTC));
  // The swatch of the last picked colour, framed in black.
  const QRect sw(24, 258 + 22, 20, 20);
  p.fillRect(sw, Qt::black);
  const sBGRA c = sBGRA::fromU32(m_model.LastColor());
  p.fillRect(sw.adjusted(1, 1, -1, -1), QColor(c.R, c.G, c.B));
}

void TFormColorMask::mousePressEvent(QMouseEvent* e) {
  const QPoint at = e->position().toPoint();
  PickFromPreview(at);
}

void TFormColorMask::mouseMoveEvent(QMouseEvent* e) {
  updateCursor(e->position().toPoint());
}

// With the hand button checked the keys do nothing. Otherwise Ctrl+Shift pans for as long as both
// are held. With New checked, Shift alone adds and Ctrl alone subtracts, and letting go returns to
// New; with Add or Subtract checked, the pick mode stays put.
void TFormColorMask::keysChanged(Qt::KeyboardModifiers mods) {
  if (m_modes[3]->isChecked()) return;
  m_moveMode = (mods & Qt::ShiftModifier) && (mods & Qt::ControlModifier);
  if (m_modes[0]->isChecked())
    SetCurPicMode(mods & Qt::ShiftModifier ? modePlus : mods & Qt::ControlModifier ? modeMinus : modeNomal);
  updateCursor(mapFromGlobal(QCursor::pos()));
}

void TFormColorMask::keyPressEvent(QKeyEvent* e) {
  keysChanged(e->modifiers());
  TDialogBaseForm::keyPressEvent(e);
}

void TFormColorMask::keyReleaseEvent(QKeyEvent* e) {
  keysChanged(e->modifiers());
  TDialogBaseForm::keyReleaseEvent(e);
}

// Set on the dialog and on the layer frame alike, as a child with a cursor of its own does not
// follow its parent's.
void TFormColorMask::updateCursor(QPoint at) {
  if (m_moveMode) {
    setCursor(Qt::OpenHandCursor);
    PreviewLayer1->setCursor(Qt::OpenHandCursor);
    return;
  }
  QPoint doc;
  const bool over = PreviewLayer1->SourceAt(at - PreviewLayer1->pos(), doc) || shownRect(m_preTC, kSelBox).contains(at);
  setCursor(over ? Qt::CrossCursor : Qt::ArrowCursor);
  PreviewLayer1->setCursor(over ? Qt::CrossCursor : Qt::ArrowCursor);
}

// Stored on OK for SetParams to read next time; a cancelled dialog does not come through here.
void TFormColorMask::accept() {
  CColorRangeModel::SRemembered& r = CColorRangeModel::remembered();
  r.tolerance = CurRange();
  r.view = m_view->currentIndex();
  r.target = CurTarget();
  TDialogBaseForm::accept();
}

bool ExecColorMaskDialog(QWidget* parent, const TPaper* paper, int32_t idx, bool smoothZoom, const TMTC& layer,
                         const TMTC& visible, uint32_t drawColor, SColorMask& param, std::vector<SPicCol>& cols) {
  TFormColorMask d(parent);
  d.PreviewLayer1->SetSmoothZoom(smoothZoom);
  d.SetParams(paper, idx, layer, visible, drawColor);
  d.FilterBegin();
  if (d.exec() != QDialog::Accepted) return false;
  d.GetParameter(param, cols);
  // An OK with an empty colour list counts as a cancel for the caller.
  return !cols.empty();
}

}  // namespace zv
