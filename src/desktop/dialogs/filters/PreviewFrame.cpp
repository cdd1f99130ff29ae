/*
 * Draws a bordered picture box with a zoom bar under it, pans it with the mouse, and feeds it
 * either one layer or the merged picture. Pan and zoom input changes the shared SPreviewGeometry
 * and then calls OnNeedRedraw; in the layer frame that callback has the model copy a new crop from
 * its source and schedules a repaint, which stretches the crop over a checkerboard. The layer
 * frame must be attached before it has a picture: Attach sets the geometry to the document's size,
 * and Render fails until then.
 */
#include "dialogs/filters/PreviewFrame.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

#include "document/Paper.h"
#include "document/commands/PaperFilter.h"
#include "pixels/TTC.h"
#include "pixels/vtc.h"

namespace zv {

namespace {
constexpr double kMaxZoom = 16.0;  // 1600 %
constexpr int kZoomRow = 22;
}  // namespace

// ---- the frame ----

TPreviewFrameWidget::TPreviewFrameWidget(QWidget* parent, int top, int width, int height)
    : QWidget(parent), m_box(0, top, width, std::max(height - top - kZoomRow, 3)) {
  // With top 26 and a size of 192 by 244 the box is 192 by 196 (244 - 26 - 22). The layer model
  // gets 190 by 194, the same box less a one-pixel border on each side.
  setFixedSize(width, height);
  m_zoom = new TGraphicTrackbar(this);
  m_zoom->setGeometry(40, m_box.bottom() + 5, width - 88, 14);
  m_zoom->SetCenterLine(true);
  m_zoom->SetPosition(0.5f);
  m_zoom->installEventFilter(this);
  // Set after the first SetPosition, so that no call can reach geometry() while this constructor
  // runs, where it is still pure virtual. The track helpers work in factors and setZoom in
  // percent, hence the division and the multiplication by 100.
  m_zoom->OnChange = [this](TGraphicTrackbar* t) {
    geometry().setZoom(trackToZoom(t->RawPosition(), m_min / 100.0, kMaxZoom) * 100.0);
    needRedraw();
  };
}

void TPreviewFrameWidget::SetZoomRange(double minPercent) {
  m_min = minPercent;
  m_zoom->SetCenterLine(minPercent != 100);
  // The frame opens at 100 %.
  auto keep = std::move(m_zoom->OnChange);
  // The handler is off the bar while its position is set, so this does not count as a user's zoom.
  // The caller has to ask for the redraw itself.
  m_zoom->SetPosition(float(zoomToTrack(1.0, m_min / 100.0, kMaxZoom)));
  m_zoom->OnChange = std::move(keep);
}

// Letting go of the zoom bar draws once at full quality.
bool TPreviewFrameWidget::eventFilter(QObject* o, QEvent* e) {
  // The release is swallowed here, so the bar's down state has to be cleared by hand. That comes
  // before the redraw because Moving() reads it, and a bar still held down would select the quick
  // stretch again.
  if (o == m_zoom && e->type() == QEvent::MouseButtonRelease) {
    m_zoom->SetDown(false);
    needRedraw();
    return true;
  }
  return QWidget::eventFilter(o, e);
}

// The extra pixel at the left and top leaves room for the border that paintEvent draws just
// outside this rectangle.
QRect TPreviewFrameWidget::shownRect() {
  const SPreviewGeometry& g = geometry();
  return QRect(m_box.x() + 1 + g.dstLeft(), m_box.y() + 1 + g.dstTop(), g.dstW, g.dstH);
}

// Scales the distance from the picture's corner by crop size over shown size. With a crop 95 wide
// shown 190 wide, a point 10 pixels in lies 10 * 95 / 190 = 5 source pixels from srcLeft. src is
// left untouched when the result is false.
bool TPreviewFrameWidget::SourceAt(QPoint at, QPoint& src) {
  const QRect shown = shownRect();
  if (!shown.contains(at)) return false;
  const SPreviewGeometry& g = geometry();
  src = QPoint(g.srcLeft + (at.x() - shown.x()) * g.cropW / std::max(g.dstW, 1),
               g.srcTop + (at.y() - shown.y()) * g.cropH / std::max(g.dstH, 1));
  return true;
}

void TPreviewFrameWidget::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), palette().window());
  const QRect shown = shownRect();
  p.setPen(palette().windowText().color());
  // drawRect with a one-pixel pen covers one pixel more than the rectangle's width and height, so
  // this outline runs right around the picture without covering it.
  p.drawRect(shown.adjusted(-1, -1, 0, 0));
  // The 8-pixel checkerboard shows through wherever the crop is transparent, and stands alone
  // while there is no crop. Cells at the right and bottom edges are cut to the picture.
  for (int y = 0; y < shown.height(); y += 8)
    for (int x = 0; x < shown.width(); x += 8)
      p.fillRect(QRect(shown.x() + x, shown.y() + y, 8, 8).intersected(shown),
                 ((x / 8 + y / 8) & 1) ? QColor(0xC8, 0xC8, 0xC8) : QColor(0xE0, 0xE0, 0xE0));
  if (const TMTC* c = crop()) {
    // The image wraps the crop's own memory without copying it, so it must not outlive the crop.
    // The stride given assumes rows of width * 4 bytes with no padding.
    const QImage img(reinterpret_cast<const uchar*>(c->pixel(0, 0)), c->width(), c->height(), c->width() * 4,
                     QImage::Format_ARGB32);
    if (fastStretch() || !m_smooth || shown.size() == img.size()) {
      p.setRenderHint(QPainter::SmoothPixmapTransform, false);
      p.drawImage(shown, img);
    } else {
      // A smooth scale of the image itself averages the source pixels under each shown one
      // when it shrinks (the painter's smooth transform only interpolates between neighbours).
      p.drawImage(shown.topLeft(), img.scaled(shown.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    }
  }
  const int row = m_box.bottom() + 3;
  p.drawText(QRect(0, row, 38, 18), Qt::AlignCenter, QObject::tr("Zoom"));
  p.drawText(QRect(width() - 46, row, 46, 18), Qt::AlignCenter,
             QString::number(trackToZoom(m_zoom->RawPosition(), m_min / 100.0, kMaxZoom) * 100.0, 'f', 1) +
                 QStringLiteral("%"));
}

// A press only arms the pan; m_drag stays false until the mouse moves, so a plain click never
// switches to the quick picture.
void TPreviewFrameWidget::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton || !m_box.contains(e->pos())) return;
  m_pressed = true;
  m_last = e->pos();
}

void TPreviewFrameWidget::mouseMoveEvent(QMouseEvent* e) {
  if (!m_pressed || !(e->buttons() & Qt::LeftButton)) return;
  m_drag = true;
  SPreviewGeometry& g = geometry();
  const int oldL = g.srcLeft, oldT = g.srcTop;
  // The integer division drops part pixels. With cropW 95 and dstW 190 a move of one pixel gives 1
  // * 95 / 190 = 0; the crop stays, m_last is kept, and the next pixel gives 2 * 95 / 190 = 1.
  // Updating m_last on each event would make slow drags go nowhere.
  g.setSrcLeft(g.srcLeft + (m_last.x() - e->pos().x()) * g.cropW / std::max(g.dstW, 1));
  g.setSrcTop(g.srcTop + (m_last.y() - e->pos().y()) * g.cropH / std::max(g.dstH, 1));
  // The remembered point moves only where the crop did, so it sticks at the borders.
  if (g.srcLeft != oldL) m_last.setX(e->pos().x());
  if (g.srcTop != oldT) m_last.setY(e->pos().y());
  needRedraw();
}

void TPreviewFrameWidget::mouseReleaseEvent(QMouseEvent*) {
  if (!m_pressed) return;
  // Both flags are cleared before the redraw so that the final paint is no longer treated as a
  // drag and may use the smooth scale.
  m_pressed = m_drag = false;
  needRedraw();
}

// ---- the layer frame's picture ----

namespace {

// A text layer keeps its letters in a separate rendered image; the frame's source is the
// flow image, so the text is laid over it (in layer pixels: the box's document position
// plus the layer's offset) before anything is shown.
void layTextIntoFlow(const CLayerData& ld, TMTC& flow) {
  const TMTC* t = ld.GetTextImage(0);
  if (!t || !t->isEnable()) return;
  const int32_t ox = ld.ViewPos.x + ld.FTextBox.x, oy = ld.ViewPos.y + ld.FTextBox.y;
  for (int32_t y = 0; y < t->height(); ++y) {
    if (oy + y < 0 || oy + y >= flow.height()) continue;
    for (int32_t x = 0; x < t->width(); ++x) {
      if (ox + x < 0 || ox + x >= flow.width()) continue;
      const sBGRA s = *t->pixel(x, y);
      if (s.A == 0) continue;
      sBGRA& d = *flow.pixel(ox + x, oy + y);
      // Opaque text replaces the pixel, and so does any text over an empty one, whose colour must
      // not bleed into the mix.
      if (s.A == 255 || d.A == 0) {
        d = s;
        continue;
      }
      // Over: the result's alpha is a + b (1 - a), its colour the weighted mean.
      const int a = s.A, b = d.A * (255 - a) / 255, o = a + b;
      // Text of alpha 128 and value 200 over an opaque 100 gives a = 128, b = 127, o = 255 and
      // (200 * 128 + 100 * 127 + 127) / 255 = 150. o is never zero, since a is at least 1 here;
      // adding o / 2 rounds to nearest.
      d = sBGRA{uint8_t((s.B * a + d.B * b + o / 2) / o), uint8_t((s.G * a + d.G * b + o / 2) / o),
                uint8_t((s.R * a + d.R * b + o / 2) / o), uint8_t(o)};
    }
  }
}

}  // namespace

TPreviewLayerModel::TPreviewLayerModel(int32_t boxW, int32_t boxH) {
  m_geo.boxW = std::max(boxW, 1);
  m_geo.boxH = std::max(boxH, 1);
  m_geo.srcW = m_geo.boxW;
  m_geo.srcH = m_geo.boxH;
}

bool TPreviewLayerModel::Attach(const TPaper* paper, TFlowImage* flow, int32_t idx) {
  // Both checks come before anything is stored, so a failed call leaves the earlier state as it
  // was.
  if (!paper || !flow || !flow->Image()) return false;
  const CLayerData* ld = paper->getLayerData(idx);
  if (!ld || !ld->imageTC) return false;
  // The paper and the flow image are borrowed and read again by each Render, so both must outlive
  // their use here.
  m_paper = paper;
  m_flow = flow;
  m_idx = idx;
  // This changes the caller's flow image in place. Attaching the same image again would blend the
  // text over itself a second time.
  if (ld->isTextLayer()) layTextIntoFlow(*ld, *flow->Image());
  const sSize doc = paper->PaperSize();
  m_geo.srcW = std::max(doc.x, 1);
  m_geo.srcH = std::max(doc.y, 1);
  // The start is one to one: a document 100 wide in a box 190 wide gets a crop and a picture 100
  // wide, not an enlarged one.
  m_geo.dstW = m_geo.cropW = std::min(m_geo.boxW, m_geo.srcW);
  m_geo.dstH = m_geo.cropH = std::min(m_geo.boxH, m_geo.srcH);
  m_geo.setZoom(100.0);
  sRect r{0, 0, 0, 0};
  // Without an active selection the mask is null. r starts empty, and the crop is centred whether
  // or not a rectangle is found, so a false result can still leave the model attached.
  const bool any = getFilterRect(ld, paper->hasActiveMaskImage() ? paper->getActiveMaskData() : nullptr, r);
  // The filter rectangle is in the layer's pixels (document position plus the layer's
  // offset); the frame shows document positions.
  m_geo.centreOn(r.x0 - ld->ViewPos.x, r.y0 - ld->ViewPos.y, r.x1 - ld->ViewPos.x, r.y1 - ld->ViewPos.y);
  return any;
}

// The crop is built in a new image and swapped in only at the end, so a failure keeps the last
// good one.
bool TPreviewLayerModel::Render() {
  if (!m_paper) return false;
  auto img = std::make_unique<TMTC>(m_geo.cropW, m_geo.cropH);
  if (!img->isEnable()) return false;
  // Pixels that fall outside the source are skipped below and keep this transparent value.
  img->fillAll(0);
  const int32_t x0 = m_geo.srcLeft, y0 = m_geo.srcTop;
  if (m_disp == 1) {
    const TTC* merged = m_paper->GetMergedImage(0);
    if (!merged || !merged->isEnable()) return false;
    // The canvas colour, when shown, makes the whole picture opaque.
    const bool opaque = m_paper->isVisCanvasColor();
    for (int32_t y = 0; y < img->height(); ++y) {
      if (y0 + y < 0 || y0 + y >= merged->height()) continue;
      for (int32_t x = 0; x < img->width(); ++x) {
        if (x0 + x < 0 || x0 + x >= merged->width()) continue;
        sBGRA c = *merged->pixel(x0 + x, y0 + y);
        if (opaque) c.A = 255;
        *img->pixel(x, y) = c;
      }
    }
  } else {
    const CLayerData* ld = m_paper->getLayerData(m_idx);
    const TMTC* flow = m_flow ? m_flow->Image() : nullptr;
    if (!ld || !flow) return false;
    // From document to layer positions the offset is added: with srcLeft 30 and ViewPos.x 20 the
    // first column is read from layer column 50.
    const int32_t lx = x0 + ld->ViewPos.x, ly = y0 + ld->ViewPos.y;
    // The flow is padded to whole blocks past the layer's edge; the padding is not the layer.
    const sSize ls = ld->imageSize();
    const int32_t fw = std::min(flow->width(), ls.x), fh = std::min(flow->height(), ls.y);
    for (int32_t y = 0; y < img->height(); ++y) {
      if (ly + y < 0 || ly + y >= fh) continue;
      for (int32_t x = 0; x < img->width(); ++x)
        if (lx + x >= 0 && lx + x < fw) *img->pixel(x, y) = *flow->pixel(lx + x, ly + y);
    }
  }
  m_crop = std::move(img);
  return true;
}

// ---- the layer frame ----

TPreviewLayerWidget::TPreviewLayerWidget(QWidget* parent, int width, int height)
    : TPreviewFrameWidget(parent, 26, width, height), m_model(width - 2, std::max(height - 48, 3) - 2) {
  auto* label = new QLabel(QObject::tr("Show"), this);
  label->setGeometry(0, 2, 40, 20);
  ComboBox1 = new QComboBox(this);
  ComboBox1->addItems({QObject::tr("Current layer"), QObject::tr("Visible image")});
  ComboBox1->setGeometry(44, 0, width - 44, 22);
  // Connected after the items are added, because filling an empty list selects its first entry and
  // would already run this handler.
  QObject::connect(ComboBox1, &QComboBox::currentIndexChanged, this, [this](int i) {
    m_model.SetDisp(i);
    needRedraw();
  });
  // Render's result is not needed: when it fails, the repaint shows the crop kept from before.
  OnNeedRedraw = [this] {
    m_model.Render();
    update();
  };
}

// Defined here, where TMTC is a complete type, because destroying the model deletes the crop and
// the header only declares that class.
TPreviewLayerWidget::~TPreviewLayerWidget() = default;

bool TPreviewLayerWidget::Attach(const TPaper* paper, TFlowImage* flow, int32_t idx) {
  const bool any = m_model.Attach(paper, flow, idx);
  // A false from the model can also mean an empty filter rectangle, which still gives a picture to
  // show, so Attached() decides whether to go on.
  if (!m_model.Attached()) return false;
  const SPreviewGeometry& g = m_model.geometry();
  SetZoomRange(previewMinZoom(g.boxW, g.boxH, g.srcW, g.srcH));
  needRedraw();
  return any;
}

void TPreviewLayerWidget::SetDisp(int d) {
  d = d == 1 ? 1 : 0;
  // Changing the list's index runs its handler, which sets the model and redraws. When the index
  // already matches, no signal comes and the redraw is asked for directly, so either way it
  // happens once.
  if (ComboBox1->currentIndex() != d)
    ComboBox1->setCurrentIndex(d);
  else
    needRedraw();
}

}  // namespace zv
