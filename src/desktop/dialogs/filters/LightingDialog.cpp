/*
 * Edits one lighting record through number rows, two colour swatches, a kind box, a top view and a
 * side view. The bytes of the model's current record are the shared state. A drag or a colour
 * choice writes them first, reloads the rows with m_updateNow raised, then calls ValueChange. In
 * the other direction ReadControls takes the record after the rows are read, applies the rules of
 * the light's kind and hands the result to both views. The views' SetParams fire no callbacks, so
 * showing a record does not start another edit.
 */
#include "dialogs/filters/LightingDialog.h"

#include <QColorDialog>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "document/Paper.h"
#include "pixels/ScaleImage.h"
#include "pixels/channel.h"
#include "ui/ModCtrls.h"
#include "ui/Trackbar.h"

namespace zv {

namespace {
// The result is a decoded copy, so a change to it reaches the filter only once lightingRecordBytes
// writes it back.
SLightingRecord recordOf(const SFltRecord& r) {
  return lightingRecordOf(r.bytes);
}
}  // namespace

TLightPreview::TLightPreview(QWidget* parent) : QWidget(parent) {
  // Leaves a margin of 8 pixels on each side of a full-size picture.
  resize(kPicture + 16, kPicture + 16);
  m_image = QImage(kPicture, kPicture, QImage::Format_ARGB32);
  m_image.fill(Qt::white);
}

// The longer side becomes 160 and the other follows: a 400 x 100 area gives 160 x 40. A 1000 x 1
// strip would round to a height of 0, so the clamp holds it at 1. x1 and y1 are exclusive.
bool TLightPreview::Attach(const TMTC& flow, const sRect& area) {
  const int32_t w = area.x1 - area.x0, h = area.y1 - area.y0;
  if (w <= 0 || h <= 0) return false;
  const int32_t longer = std::max(w, h);
  const int32_t pw = std::clamp(int32_t(std::lround(double(w) * kPicture / longer)), 1, kPicture);
  const int32_t ph = std::clamp(int32_t(std::lround(double(h) * kPicture / longer)), 1, kPicture);
  m_src = std::make_unique<TMTC>(pw, ph);
  CScaleImageTMTC sc(&flow, m_src.get());
  if (!sc.scale(sBox{area.x0, area.y0, w, h}, sBox{0, 0, pw, ph})) return false;
  render();
  return true;
}

// Centres the picture in the control: 160 x 40 in a 176 x 176 control lands at (8, 68). Until a
// source is attached the full square stands in, so position mapping has a usable size.
QRect TLightPreview::TargetRect() const {
  const int pw = m_src ? m_src->width() : kPicture, ph = m_src ? m_src->height() : kPicture;
  return QRect((width() - pw) / 2, (height() - ph) / 2, pw, ph);
}

void TLightPreview::SetParams(const SLightingRecord& r) {
  m_rec = r;
  render();
}

// The lit picture over a checkerboard, exactly as the kernel lights the layer.
void TLightPreview::render() {
  // Parameters may arrive before a source does; they stay in m_rec and the next successful Attach
  // draws with them.
  if (!m_src) return;
  const int32_t pw = m_src->width(), ph = m_src->height();
  m_image = QImage(pw, ph, QImage::Format_ARGB32);
  std::unique_ptr<TLight4> light = makeLight4(m_rec.light.kind);
  // The light is built for the scaled picture's size, so the relative posx and posy fit the small
  // view. With no light for the kind, the ambient part alone is applied.
  if (light) light->Create(m_rec.light, pw, ph);
  const int32_t L = m_rec.lightness;
  const sBGRA amb = sBGRA::fromU32(m_rec.ambient);
  // Ambient is an offset from full white: 255 at lightness 100 gives 0 and leaves the channel
  // alone, 128 gives -127, and 255 at lightness 200 gives +255. The product is taken in 64 bits so
  // that a large lightness cannot overflow it.
  const auto off = [L](uint8_t v) { return int32_t(int64_t(v) * L / 100 - 255); };
  const int32_t aB = off(amb.B), aG = off(amb.G), aR = off(amb.R);
  for (int32_t y = 0; y < ph; ++y)
    for (int32_t x = 0; x < pw; ++x) {
      const sBGRA s = *m_src->pixel(x, y);
      int32_t R = 0, G = 0, B = 0;
      if (light) light->CalcPixel(x, y, R, G, B);
      // Light and ambient are summed before the clamp, so a strong light can make up for a dark
      // ambient. Clamping each part by itself would lose that.
      const int r = std::clamp(s.R + R + aR, 0, 255), g = std::clamp(s.G + G + aG, 0, 255),
                b = std::clamp(s.B + B + aB, 0, 255);
      const int board = ((x / 4 + y / 4) & 1) ? 0xCC : 0xFF;
      // Blends by the layer's alpha over 4-pixel squares: alpha 0 shows just the board, 255 just
      // the lit colour. With c = 100, alpha 128 and a board of 255 the result is 177.
      const auto mix = [&](int c) { return (c * s.A + board * (255 - s.A)) / 255; };
      m_image.setPixel(x, y, qRgb(mix(r), mix(g), mix(b)));
    }
  update();
}

void TLightPreview::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), palette().window());
  const QRect t = TargetRect();
  p.drawImage(t.topLeft(), m_image);
  p.setPen(palette().color(QPalette::Mid));
  p.drawRect(rect().adjusted(0, 0, -1, -1));
  // The handle: where the light stands, a ring about it for the directional kinds.
  const QPointF c(t.x() + m_rec.light.posx * t.width(), t.y() + m_rec.light.posy * t.height());
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(Qt::black, 1));
  p.setBrush(Qt::NoBrush);
  // The outer ring is drawn for a point light too; the inner ring, the rays and their handles
  // belong to the directional kinds.
  p.drawEllipse(c, 32.5, 32.5);
  const auto handle = [&p](QPointF at) {
    p.setBrush(Qt::black);
    p.drawEllipse(at, 2, 2);
    p.setBrush(Qt::white);
    p.drawEllipse(at, 1, 1);
  };
  if (m_rec.light.kind != flkPoint) {
    p.drawEllipse(c, 24.5, 24.5);
    // Screen angles: y runs down, so the heading turns the other way.
    const double h = double(m_rec.light.theta), r = 24 * std::sin(double(m_rec.light.phi));
    // The spread is the full cone in degrees, so half of it in radians is wide * pi / 360: 90
    // degrees puts each ray 45 degrees from the heading.
    const double half = double(m_rec.light.wide) * std::numbers::pi / 360.0;
    // The angle handle sits at 24 * sin(phi) from the light: pitch 0 is on the centre, 30 degrees
    // is 12 pixels out and 90 degrees reaches the inner ring. DragAngleTo inverts this.
    const QPointF a = c + QPointF(std::cos(h) * r, std::sin(h) * r);
    const QPointF d0 = c + QPointF(std::cos(h - half), std::sin(h - half)) * 32.0;
    const QPointF d1 = c + QPointF(std::cos(h + half), std::sin(h + half)) * 32.0;
    p.drawLine(c, d0);
    p.drawLine(c, d1);
    p.drawLine(c, a);
    handle(a);
    handle(d0);
    handle(d1);
  }
  p.setBrush(Qt::black);
  p.drawEllipse(c, 2.5, 2.5);
  p.setBrush(Qt::white);
  p.drawEllipse(c, 1.5, 1.5);
}

// Uses the same mapping as paintEvent, so hit tests and drags measure from the spot where the
// light is drawn.
QPointF TLightPreview::LightPos() const {
  const QRect t = TargetRect();
  return QPointF(t.x() + double(m_rec.light.posx) * t.width(), t.y() + double(m_rec.light.posy) * t.height());
}

// Bands are tested from the centre outwards, and a press beyond 36 pixels falls back to the
// position, so clicking far away brings the light there.
TLightPreview::Part TLightPreview::HitTest(QPoint pt) const {
  if (m_rec.light.kind == flkPoint) return lppPos;
  const QPointF d = QPointF(pt) - LightPos();
  const double r = std::hypot(d.x(), d.y());
  return r <= 4 ? lppPos : r <= 28 ? lppAngle : r <= 36 ? lppDiffuse : lppPos;
}

namespace {
constexpr double kDeg = 180.0 / std::numbers::pi;
}

void TLightPreview::DragAngleTo(QPoint pt) {
  const QPointF c = LightPos();
  // v is flipped to run upwards, as atan2 expects for a counter-clockwise heading; theta takes the
  // opposite sign because screen y runs down.
  const double u = pt.x() - c.x() + 1, v = c.y() - pt.y() - 1;
  const double heading = std::atan2(v, u) * kDeg;
  // 90 - acos(r / 24) equals asin(r / 24): 12 pixels from the light gives 30 degrees. Limiting r
  // to 24 keeps acos within its domain and holds the pitch at 90 beyond the inner ring.
  const double pitch = std::clamp(90.0 - std::acos(std::min(std::hypot(u, v), 24.0) / 24.0) * kDeg, 0.0, 90.0);
  const float theta = float(-heading / kDeg), phi = float(pitch / kDeg);
  if (theta == m_rec.light.theta && phi == m_rec.light.phi) return;
  m_rec.light.theta = theta;
  m_rec.light.phi = phi;
  render();
  if (OnAngleChange) OnAngleChange(theta, phi, m_rec.light.wide);
}

void TLightPreview::DragDiffuseTo(QPoint pt) {
  const QPointF c = LightPos();
  const double u = pt.x() - c.x() + 1, v = c.y() - pt.y() - 1;
  // Angle between the heading and the pointer, brought into half a turn either way. Heading 170
  // and pointer -170 differ by 340, which wraps to -20 and gives a spread of 40; without the wrap
  // it would hit the limit of 180.
  double d = -double(m_rec.light.theta) * kDeg - std::atan2(v, u) * kDeg;
  if (d < -180) d += 360;
  if (d >= 180) d -= 360;
  const int32_t wide = int32_t(std::lround(std::clamp(2 * std::fabs(d), 3.0, 180.0)));
  // Moves that round to the same whole degree cause neither a redraw nor a callback.
  if (wide == m_rec.light.wide) return;
  m_rec.light.wide = wide;
  render();
  if (OnAngleChange) OnAngleChange(m_rec.light.theta, m_rec.light.phi, wide);
}

void TLightPreview::DragTo(QPoint pt) {
  const QRect t = TargetRect();
  // The relative position stops at 1.5 picture sizes from the centre.
  const double rx = std::clamp(double(pt.x() - width() / 2) / std::max(t.width(), 1), -1.5, 1.5);
  const double ry = std::clamp(double(pt.y() - height() / 2) / std::max(t.height(), 1), -1.5, 1.5);
  // The centre is 0.5, so with the clamp above the position runs from -1 to 2 and the light can
  // stand outside the picture.
  m_rec.light.posx = float(rx + 0.5);
  m_rec.light.posy = float(ry + 0.5);
  render();
  if (OnChange) OnChange(m_rec.light.posx, m_rec.light.posy);
}

void TLightPreview::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  m_drag = true;
  // The part is chosen once per press and kept until the next, so a drag that crosses another ring
  // goes on moving the same handle. The press then counts as a first move and takes effect at
  // once.
  m_part = HitTest(e->pos());
  mouseMoveEvent(e);
}

void TLightPreview::mouseMoveEvent(QMouseEvent* e) {
  if (!m_drag) return;
  if (m_part == lppAngle)
    DragAngleTo(e->pos());
  else if (m_part == lppDiffuse)
    DragDiffuseTo(e->pos());
  else
    DragTo(e->pos());
}

// ---- the side view ----

TLightControl::TLightControl(QWidget* parent) : QWidget(parent) {
  resize(100, TLightPreview::kPicture + 16);
}

void TLightControl::SetParams(int32_t kind, float distance, float intensity, float range, float pitch,
                              float spread) {
  // A point light has neither tilt nor cone.
  if (kind == flkPoint) pitch = spread = 0;
  // An unchanged set skips the per-pixel redraw. Pitch and spread are zeroed for a point light
  // before this test, so that repeated calls for one compare equal.
  if (kind == FKind && distance == FDistance && intensity == FIntensity && range == FRange && pitch == FPitch &&
      spread == FDiffuse)
    return;
  FKind = kind;
  FDistance = std::clamp(distance, 0.0f, 1.0f);
  FIntensity = intensity;
  FRange = range;
  FPitch = pitch;
  FDiffuse = spread;
  placeHandles();
  drawPreview();
  update();
}

// Height 1 is at kInnerTop and 0 on the floor line: with an inner height of 100, a distance of
// 0.25 gives y = 113. Pitch is measured from straight down, so 0 points at the floor and 90 to the
// right, with the cone's edges half the spread to either side.
void TLightControl::placeHandles() {
  FDistancePos = QPointF(width() / 2, std::trunc((1 - FDistance) * innerHeight() + kInnerTop));
  const double p = FPitch / kDeg, half = FDiffuse / 2 / kDeg;
  FPitchPos = FDistancePos + QPointF(std::sin(p), std::cos(p)) * 24.5;
  FDiffusePos0 = FDistancePos + QPointF(std::sin(p - half), std::cos(p - half)) * 32.5;
  FDiffusePos1 = FDistancePos + QPointF(std::sin(p + half), std::cos(p + half)) * 32.5;
}

// The light of the control's kind standing at the handle and shining within the
// drawing's plane, at half its strength.
void TLightControl::drawPreview() {
  // The image is inset by 2 pixels on each side, which is why 2 is taken off the handle's position
  // below and paintEvent draws it at (2, 2).
  FWork = QImage(std::max(width() - 4, 1), std::max(height() - 4, 1), QImage::Format_RGB32);
  FWork.fill(Qt::black);
  // One third of the inner height serves as the light's picture size; positions are given in units
  // of N, and pixels beyond N x N are computed as well.
  const int32_t N = std::max(innerHeight() / 3, 1);
  SFltLight l;
  initFltLight(l);
  l.kind = FKind;
  l.power = int32_t(FIntensity * 100 + 0.5f);
  l.color = sBGRA::fromU32(0xFFFFFFFFu);
  l.range = std::max(int32_t(FRange * 100 + 0.5f), 1);
  l.posx = float((FDistancePos.x() - 2) / N);
  l.posy = float((FDistancePos.y() - 2) / N);
  l.posz = 0;
  // Turns pitch into a heading on the drawing: pitch 0 becomes 90 degrees, which is down on the
  // screen, and pitch 90 becomes 0, to the right. This matches placeHandles, and phi of 90 degrees
  // lays the beam in the plane.
  l.theta = float((90 - FPitch) / kDeg);
  l.phi = float(std::numbers::pi / 2);
  l.wide = int32_t(FDiffuse + 0.5f);
  std::unique_ptr<TLight4> light = makeLight4(FKind);
  // Without a light the picture stays black, as filled above.
  if (!light) return;
  light->Create(l, N, N);
  for (int y = 0; y < FWork.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(FWork.scanLine(y));
    for (int x = 0; x < FWork.width(); ++x) {
      int32_t R = 0, G = 0, B = 0;
      if (!light->CalcPixel(x, y, R, G, B)) continue;
      row[x] = qRgb(std::clamp(R / 2, 0, 255), std::clamp(G / 2, 0, 255), std::clamp(B / 2, 0, 255));
    }
  }
}

// Handle positions and image size both derive from the control's size, and the handles must come
// first because drawPreview places the light at FDistancePos.
void TLightControl::resizeEvent(QResizeEvent*) {
  placeHandles();
  drawPreview();
}

void TLightControl::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), palette().window());
  p.drawImage(2, 2, FWork);
  const int floorY = kInnerTop + innerHeight();
  p.setPen(QColor(0x80, 0x80, 0x80));
  p.drawLine(10, floorY, width() - 10, floorY);
  p.drawLine(width() / 2, kInnerTop, width() / 2, floorY);
  p.setPen(palette().color(QPalette::Mid));
  p.drawRect(rect().adjusted(0, 0, -1, -1));
  p.drawRect(rect().adjusted(1, 1, -2, -2));
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(Qt::white, 1));
  p.setBrush(Qt::NoBrush);
  const QPointF c = FDistancePos;
  p.drawEllipse(c, 32.5, 32.5);
  const auto handle = [&p](QPointF at) {
    p.setBrush(Qt::white);
    p.drawEllipse(at, 2, 2);
    p.setBrush(Qt::black);
    p.drawEllipse(at, 1, 1);
  };
  if (FKind != flkPoint) {
    p.drawEllipse(c, 24.5, 24.5);
    p.drawLine(c, FDiffusePos0);
    p.drawLine(c, FDiffusePos1);
    handle(FPitchPos);
    handle(FDiffusePos0);
    handle(FDiffusePos1);
  }
  p.setBrush(Qt::white);
  p.drawEllipse(c, 2.5, 2.5);
  p.setBrush(Qt::black);
  p.drawEllipse(c, 1.5, 1.5);
}

// Between 4 and 20 pixels the press still means the height, unlike the top view, where the angle
// band begins at 4. At exactly 28 the pitch wins because it is tested first.
TLightControl::Part TLightControl::HitTest(QPoint pt) const {
  if (FKind == flkPoint) return lcpDistance;
  const QPointF d = QPointF(pt) - FDistancePos;
  const double r = std::hypot(d.x(), d.y());
  return r <= 4 ? lcpDistance : std::fabs(r - 24) <= 4 ? lcpPitch : std::fabs(r - 32) <= 4 ? lcpDiffuse : lcpDistance;
}

void TLightControl::DragTo(Part part, QPoint pt) {
  const double a = std::atan2(FDistancePos.y() - pt.y(), pt.x() - FDistancePos.x()) * kDeg;
  if (part == lcpDistance) {
    // Counts the vertical position alone: with a height of 176, y = 88 gives (100 + 38 - 88) / 100
    // = 0.5.
    FDistance = std::clamp(float(innerHeight() + kInnerTop - pt.y()) / float(innerHeight()), 0.0f, 1.0f);
  } else if (part == lcpPitch) {
    // a is 0 to the right and -90 straight down, so adding 90 measures from the floor direction: a
    // pointer right below the light gives 0 and one level with it on the right gives 90.
    double pitch = a + 90;
    if (pitch < -180) pitch += 360;
    FPitch = float(std::clamp(pitch, 0.0, 90.0));
  } else if (part == lcpDiffuse) {
    // Pitch less the pointer's angle from straight down, plus a full turn. With pitch 0 and a =
    // -45 this is 315, which wraps to -45 and doubles to a spread of 90.
    double d = FPitch - a + 270;
    if (d < -180) d += 360;
    if (d >= 180) d -= 360;
    FDiffuse = float(std::clamp(std::fabs(2 * d), 3.0, 180.0));
  } else {
    return;
  }
  placeHandles();
  drawPreview();
  update();
  if (OnChange) OnChange();
}

void TLightControl::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  FDragPart = HitTest(e->pos());
  DragTo(FDragPart, e->pos());
}

void TLightControl::mouseMoveEvent(QMouseEvent* e) {
  if (FDragPart != lcpNull) DragTo(FDragPart, e->pos());
}

// ---- the colour swatches ----

TLightColourSwatch::TLightColourSwatch(QWidget* parent) : QWidget(parent) {}

void TLightColourSwatch::SetColour(uint32_t argb) {
  // Alpha is forced to opaque, so the colour handed to OnChange is opaque as well.
  m_colour = argb | 0xFF000000u;
  update();
}

void TLightColourSwatch::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), QColor::fromRgb(m_colour));
  // A colour that does not apply shows through a veil.
  if (!isEnabled()) {
    QColor veil = palette().color(QPalette::Window);
    veil.setAlpha(200);
    p.fillRect(rect(), veil);
  }
  p.setPen(palette().color(QPalette::Dark));
  p.drawRect(rect().adjusted(0, 0, -1, -1));
}

void TLightColourSwatch::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  const QColor c = QColorDialog::getColor(QColor::fromRgb(m_colour), this);
  // Cancelling the colour dialog yields an invalid colour; the swatch then keeps its own and
  // reports nothing.
  if (!c.isValid()) return;
  SetColour(c.rgb());
  if (OnChange) OnChange(m_colour);
}

// ---- the dialog ----

TFormLighting4::TFormLighting4(QWidget* parent) : TFormFilter(*findFilter("lighting"), parent) {
  m_preview = new TLightPreview(this);
  m_light = new TLightControl(this);
  // The window grows by the width of both views and their gaps, 176 + 8 + 100 + 8 = 292, and the
  // buttons move by the same amount.
  const int shift = m_preview->width() + 8 + m_light->width() + 8;
  m_preview->move(m_body->x() + m_body->width() + 8, 8);
  m_light->move(m_preview->x() + m_preview->width() + 8, 8);
  resize(width() + shift, std::max(height(), m_preview->height() + 16));
  for (QWidget* w : {static_cast<QWidget*>(ButtonOK), static_cast<QWidget*>(ButtonCancel),
                     static_cast<QWidget*>(CheckBoxPreview)})
    w->move(w->x() + shift, w->y());
  // This button is found by its translated caption, so the text here has to match the one it was
  // created with.
  for (QPushButton* b : findChildren<QPushButton*>())
    if (b->text() == QObject::tr("Default")) b->move(b->x() + shift, b->y());
  // The two colours show as swatches in place of their number rows.
  const QList<TNumEdit*> edits = m_body->findChildren<TNumEdit*>();
  // Rows are addressed by index from here on, so both lists must run in the order of the filter's
  // keys; adding or moving a key shifts these numbers and those in showKind.
  const QList<TGraphicTrackbar*> bars = m_body->findChildren<TGraphicTrackbar*>();
  const int rows[2] = {0, 4};  // the ambient colour and the light's colour among the keys
  for (int i = 0; i < 2; ++i) {
    m_swatch[i] = new TLightColourSwatch(m_body);
    if (rows[i] < edits.size()) {
      m_swatch[i]->setGeometry(edits[rows[i]]->geometry());
      edits[rows[i]]->hide();
    }
    if (rows[i] < bars.size()) bars[rows[i]]->hide();
    m_swatch[i]->OnChange = [this, i](uint32_t c) { setColour(i, c); };
  }
  // The kind is chosen by name in place of its number row.
  constexpr int kKindRow = 2;
  if (kKindRow < edits.size() && kKindRow < bars.size()) {
    m_kindBox = new QComboBox(m_body);
    // The item's index is stored directly as the kind, so the order must follow the kind numbers.
    m_kindBox->addItems({QObject::tr("Point light"), QObject::tr("Warm light"), QObject::tr("Spot light")});
    const QRect g = edits[kKindRow]->geometry();
    m_kindBox->setGeometry(g.right() + 1 - 110, g.y() - 2, 110, g.height() + 4);
    edits[kKindRow]->hide();
    bars[kKindRow]->hide();
    // The hidden number row still carries the value: the box writes into its manager, and showKind
    // sets the box from the record.
    TNumMngr* kind = edits[kKindRow]->Associate();
    QObject::connect(m_kindBox, &QComboBox::currentIndexChanged, this, [kind](int i) {
      if (i >= 0 && kind->Value() != float(i)) kind->SetValue(float(i));
    });
  }
  m_preview->OnChange = [this](float x, float y) {
    SFltRecord& r = m_model.CurParam();
    // The light starts at byte 8 of the record. Copying the two floats in place leaves its other
    // fields untouched, and they must be in before LoadControls reads the record.
    std::memcpy(r.bytes + 8 + offsetof(SFltLight, posx), &x, 4);
    std::memcpy(r.bytes + 8 + offsetof(SFltLight, posy), &y, 4);
    const bool was = m_updateNow;
    m_updateNow = true;
    LoadControls();
    m_updateNow = was;
    ValueChange(true);
  };
  m_preview->OnAngleChange = [this](float theta, float phi, int32_t wide) {
    lightEdited([&](SLightingRecord& r) {
      r.light.theta = theta;
      r.light.phi = phi;
      r.light.wide = wide;
    });
  };
  m_light->OnChange = [this] {
    lightEdited([this](SLightingRecord& r) {
      // A full height of 1 stands for a posz of 300, so 0.5 stores 150; showInSideView divides by
      // the same 300. Pitch and spread are stored just for directional kinds, as the side view
      // holds 0 for them under a point light.
      r.light.posz = int32_t(std::lround(m_light->Distance() * 300.0f));
      if (r.light.kind != flkPoint) {
        r.light.phi = float(m_light->Pitch() * std::numbers::pi / 180.0);
        r.light.wide = int32_t(std::lround(m_light->Diffuse()));
      }
    });
  };
}

void TFormLighting4::showInSideView(const SLightingRecord& r) {
  m_light->SetParams(r.light.kind, float(r.light.posz) / 300.0f, float(r.light.power) / 100.0f,
                     float(r.light.range) / 100.0f, float(double(r.light.phi) * 180.0 / std::numbers::pi),
                     float(r.light.wide));
}

// Decodes the record, lets the caller change it and encodes it again before the rows are reloaded.
// The old value of m_updateNow is put back rather than cleared, so a call made while it is already
// raised does not lower it early.
void TFormLighting4::lightEdited(const std::function<void(SLightingRecord&)>& edit) {
  SFltRecord& rec = m_model.CurParam();
  SLightingRecord r = recordOf(rec);
  edit(r);
  lightingRecordBytes(r, rec.bytes);
  const bool was = m_updateNow;
  m_updateNow = true;
  LoadControls();
  m_updateNow = was;
  ValueChange(true);
}

void TFormLighting4::setColour(int i, uint32_t argb) {
  SFltRecord& r = m_model.CurParam();
  // The ambient colour is at byte 0 and the light's colour at byte 16, stored as the same 32-bit
  // value the swatch holds.
  std::memcpy(r.bytes + (i == 0 ? 0 : 16), &argb, 4);
  const bool was = m_updateNow;
  m_updateNow = true;
  LoadControls();
  m_updateNow = was;
  ValueChange(false);
}

void TFormLighting4::showKind(int32_t kind) {
  const bool directional = kind != flkPoint;
  const QList<TNumEdit*> edits = m_body->findChildren<TNumEdit*>();
  const QList<TGraphicTrackbar*> bars = m_body->findChildren<TGraphicTrackbar*>();
  for (int row : {9, 10, 11}) {  // heading, pitch, spread among the keys
    if (row < edits.size()) edits[row]->setEnabled(directional);
    if (row < bars.size()) bars[row]->setEnabled(directional);
  }
  for (QLabel* l : m_body->findChildren<QLabel*>())
    if (l->text() == QObject::tr("Heading") || l->text() == QObject::tr("Pitch") ||
        l->text() == QObject::tr("Spread"))
      l->setEnabled(directional);
  // A point light's spread is 0, so the minimum has to drop for it and rise again to 3 for a cone.
  if (11 < edits.size()) edits[11]->Associate()->SetValueMin(directional ? 3.0f : 0.0f);
  if (m_kindBox && m_kindBox->currentIndex() != kind) {
    // Blocked signals keep this change from being written back to the kind row as if the user had
    // chosen it.
    const QSignalBlocker quiet(m_kindBox);
    m_kindBox->setCurrentIndex(kind);
  }
}

void TFormLighting4::LoadControls() {
  {
    const SLightingRecord k = recordOf(m_model.CurParam());
    const bool was = m_updateNow;
    m_updateNow = true;
    // The kind comes before the base class fills the rows, so that the spread row has the right
    // minimum when its value arrives. The raised flag covers the change of that minimum.
    showKind(k.light.kind);
    m_updateNow = was;
  }
  TFormFilter::LoadControls();
  const SLightingRecord r = recordOf(m_model.CurParam());
  if (m_swatch[0]) m_swatch[0]->SetColour(r.ambient);
  if (m_swatch[1]) m_swatch[1]->SetColour(r.light.color.u32());
}

bool TFormLighting4::Attach(CFlt4Core* core) {
  if (!core || !core->FlowImage() || !core->FlowImage()->Image()) return false;
  if (!m_preview->Attach(*core->FlowImage()->Image(), core->maskRect())) return false;
  if (!TFormFilter::Attach(core)) return false;
  const SLightingRecord r = recordOf(m_model.CurParam());
  // Remembers the kind the record came with. Otherwise the next ReadControls would take it for a
  // new choice and replace the stored light settings with defaults.
  m_kind = r.light.kind;
  m_preview->SetParams(r);
  showInSideView(r);
  return true;
}

void TFormLighting4::ReadControls() {
  // The base class goes first, so the record below holds what the rows now say.
  TFormFilter::ReadControls();
  SFltRecord& rec = m_model.CurParam();
  SLightingRecord r = recordOf(rec);
  if (r.light.kind != m_kind) {
    // A new kind starts from its own defaults: a warm or spot light with the point
    // light's spread of 0 would light nothing.
    m_kind = r.light.kind;
    // m_kind already holds the new kind here, so a further ReadControls does not apply the
    // defaults a second time.
    applyLightKindDefaults(r.light, m_kind);
    lightingRecordBytes(r, rec.bytes);
    LoadControls();
  }
  if (r.light.kind == flkPoint && (r.light.theta != 0 || r.light.phi != 0 || r.light.wide != 0)) {
    // A point light has no beam: its record keeps no heading, pitch or spread.
    r.light.theta = r.light.phi = 0;
    r.light.wide = 0;
    lightingRecordBytes(r, rec.bytes);
  }
  // Both views receive the record after the kind's rules are applied, so they show what is stored.
  m_preview->SetParams(r);
  showInSideView(r);
}

}  // namespace zv
