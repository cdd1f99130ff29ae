/*
 * Adds a small lit picture with a draggable light and two colour swatches to the general filter
 * form. The picture is a scaled copy of the effect area, lit afresh in memory whenever the light
 * changes. The record's bytes are the common ground: the handle and the swatches write into them,
 * reload the form's rows from them and then call ValueChange, which reads the rows back and passes
 * the result to the picture. Reloading in between matters, since the rows would otherwise put
 * their old numbers back.
 */
#include "filters/ui/LightingDialog.h"

#include <QColorDialog>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "document/Paper.h"
#include "pixels/ScaleImage.h"
#include "pixels/channel.h"
#include "ui/ModCtrls.h"
#include "ui/Trackbar.h"

namespace zv {

namespace {
SLightingRecord recordOf(const SFltRecord& r) {
  return lightingRecordOf(r.bytes);
}
}  // namespace

TLightPreview::TLightPreview(QWidget* parent) : QWidget(parent) {
  resize(kPicture + 16, kPicture + 16);
  m_image = QImage(kPicture, kPicture, QImage::Format_ARGB32);
  m_image.fill(Qt::white);
}

// Scales the area so that its longer side fills kPicture and the shorter keeps the proportion: 400
// by 200 gives a picture half as high as it is wide. A very thin area could round to 0, so each
// side is held to at least 1. An empty area or a failed scaling returns false.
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
  if (!m_src) return;
  const int32_t pw = m_src->width(), ph = m_src->height();
  m_image = QImage(pw, ph, QImage::Format_ARGB32);
  std::unique_ptr<TLight4> light = makeLight4(m_rec.light.kind);
  // The light is created for the picture's size and not the layer's, so its relative position
  // falls on the same spot of the image. A kind without a light object leaves the ambient part
  // alone to act.
  if (light) light->Create(m_rec.light, pw, ph);
  const int32_t L = m_rec.lightness;
  const sBGRA amb = sBGRA::fromU32(m_rec.ambient);
  // The ambient colour works as an amount taken away: 255 at a lightness of 100 gives 0 and leaves
  // the picture as it is, while at 50 it gives 127 - 255 = -128. The light's own share is then
  // added, and the sum is clamped only once, at the end.
  const auto off = [L](uint8_t v) { return int32_t(int64_t(v) * L / 100 - 255); };
  const int32_t aB = off(amb.B), aG = off(amb.G), aR = off(amb.R);
  for (int32_t y = 0; y < ph; ++y)
    for (int32_t x = 0; x < pw; ++x) {
      const sBGRA s = *m_src->pixel(x, y);
      int32_t R = 0, G = 0, B = 0;
      if (light) light->CalcPixel(x, y, R, G, B);
      const int r = std::clamp(s.R + R + aR, 0, 255), g = std::clamp(s.G + G + aG, 0, 255),
                b = std::clamp(s.B + B + aB, 0, 255);
      const int board = ((x / 4 + y / 4) & 1) ? 0xCC : 0xFF;
      // Mixes the pixel with the board by its alpha, so the image written is opaque.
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
  p.setBrush(Qt::white);
  p.drawEllipse(c, 2.5, 2.5);
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(c, 32.5, 32.5);
  if (m_rec.light.kind != flkPoint) {
    p.drawEllipse(c, 24.5, 24.5);
    // Screen y grows downward, and the two minus signs cancel out: a theta of a quarter turn
    // points straight down. The length is the tilt seen from above, nothing at a phi of 0 and 24
    // pixels, just short of the ring, at a quarter turn.
    const double h = -m_rec.light.theta, r = 24 * std::sin(double(m_rec.light.phi));
    p.drawLine(c, c + QPointF(std::cos(h) * r, -std::sin(h) * r));
  }
}

// Moves the light to a point of the widget, lights the picture again and reports the new position.
// On a picture 200 wide, 50 pixels right of the centre gives 0.25 + 0.5 = 0.75; the clamp keeps
// both values within -1..2.
void TLightPreview::DragTo(QPoint pt) {
  const QRect t = TargetRect();
  // The relative position stops at 1.5 picture sizes from the centre.
  const double rx = std::clamp(double(pt.x() - width() / 2) / std::max(t.width(), 1), -1.5, 1.5);
  const double ry = std::clamp(double(pt.y() - height() / 2) / std::max(t.height(), 1), -1.5, 1.5);
  m_rec.light.posx = float(rx + 0.5);
  m_rec.light.posy = float(ry + 0.5);
  render();
  if (OnChange) OnChange(m_rec.light.posx, m_rec.light.posy);
}

void TLightPreview::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  m_drag = true;
  DragTo(e->pos());
}

void TLightPreview::mouseMoveEvent(QMouseEvent* e) {
  if (m_drag) DragTo(e->pos());
}

// ---- the colour swatches ----

TLightColourSwatch::TLightColourSwatch(QWidget* parent) : QWidget(parent) {}

// Does not call OnChange, so loading colours from the record starts no run; only a colour picked
// in mousePressEvent is reported.
void TLightColourSwatch::SetColour(uint32_t argb) {
  m_colour = argb | 0xFF000000u;
  update();
}

void TLightColourSwatch::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), QColor::fromRgb(m_colour));
  p.setPen(palette().color(QPalette::Dark));
  p.drawRect(rect().adjusted(0, 0, -1, -1));
}

void TLightColourSwatch::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  const QColor c = QColorDialog::getColor(QColor::fromRgb(m_colour), this);
  // A cancelled colour dialog returns an invalid colour, and the old one stays.
  if (!c.isValid()) return;
  SetColour(c.rgb());
  if (OnChange) OnChange(m_colour);
}

// ---- the dialog ----

TFormLighting4::TFormLighting4(QWidget* parent) : TFormFilter(*findFilter("lighting"), parent) {
  // The base constructor has already laid out the rows and the buttons, so the picture goes in
  // beside the body and the button column moves right by its width.
  m_preview = new TLightPreview(this);
  const int shift = m_preview->width() + 8;
  m_preview->move(m_body->x() + m_body->width() + 8, 8);
  resize(width() + shift, std::max(height(), m_preview->height() + 16));
  for (QWidget* w : {static_cast<QWidget*>(ButtonOK), static_cast<QWidget*>(ButtonCancel),
                     static_cast<QWidget*>(CheckBoxPreview)})
    w->move(w->x() + shift, w->y());
  // The button is found by its text, which has to match the one set in buildRows.
  for (QPushButton* b : findChildren<QPushButton*>())
    if (b->text() == QStringLiteral("Default")) b->move(b->x() + shift, b->y());
  // The two colours show as swatches in place of their number rows.
  const QList<TNumEdit*> edits = m_body->findChildren<TNumEdit*>();
  const QList<TGraphicTrackbar*> bars = m_body->findChildren<TGraphicTrackbar*>();
  // These places count number rows, as each such row makes one edit and one bar. They match the
  // places of the keys only while each key before them gets a number row too.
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
  m_preview->OnChange = [this](float x, float y) {
    SFltRecord& r = m_model.CurParam();
    // The light's part of the record starts at byte 8.
    std::memcpy(r.bytes + 8 + offsetof(SFltLight, posx), &x, 4);
    std::memcpy(r.bytes + 8 + offsetof(SFltLight, posy), &y, 4);
    const bool was = m_updateNow;
    m_updateNow = true;
    LoadControls();
    m_updateNow = was;
    ValueChange(true);
  };
}

void TFormLighting4::setColour(int i, uint32_t argb) {
  SFltRecord& r = m_model.CurParam();
  // The ambient colour lies at byte 0 and the light's colour at byte 16. The hidden rows must take
  // it up before ValueChange reads them back.
  std::memcpy(r.bytes + (i == 0 ? 0 : 16), &argb, 4);
  const bool was = m_updateNow;
  m_updateNow = true;
  LoadControls();
  m_updateNow = was;
  ValueChange(false);
}

void TFormLighting4::LoadControls() {
  TFormFilter::LoadControls();
  const SLightingRecord r = recordOf(m_model.CurParam());
  if (m_swatch[0]) m_swatch[0]->SetColour(r.ambient);
  if (m_swatch[1]) m_swatch[1]->SetColour(r.light.color.u32());
}

// The picture is made first, as it needs only the image and the area. The kind is remembered from
// the loaded record; otherwise the first ReadControls would take it for a change and replace the
// stored light with defaults.
bool TFormLighting4::Attach(CFlt4Core* core) {
  if (!core || !core->FlowImage() || !core->FlowImage()->Image()) return false;
  if (!m_preview->Attach(*core->FlowImage()->Image(), core->maskRect())) return false;
  if (!TFormFilter::Attach(core)) return false;
  const SLightingRecord r = recordOf(m_model.CurParam());
  m_kind = r.light.kind;
  m_preview->SetParams(r);
  return true;
}

void TFormLighting4::ReadControls() {
  TFormFilter::ReadControls();
  SFltRecord& rec = m_model.CurParam();
  SLightingRecord r = recordOf(rec);
  if (r.light.kind != m_kind) {
    // A new kind starts from its own defaults: a warm or spot light with the point
    // light's spread of 0 would light nothing.
    m_kind = r.light.kind;
    applyLightKindDefaults(r.light, m_kind);
    // The defaults go into the record before LoadControls, which reads them from there. m_kind is
    // already updated, so the next read does not reset the light again.
    lightingRecordBytes(r, rec.bytes);
    LoadControls();
  }
  m_preview->SetParams(r);
}

}  // namespace zv
