/*
 * Builds a filter's dialog from the filter's key list and keeps its controls, its parameter record
 * and its preview in step. A change in a control goes through ValueChange, which reads the
 * controls into the model's record and asks the model to run the filter at once or after a delay;
 * a timer picks up the delayed runs. Some filters also get a frame that renders a crop of the
 * layer from the same record. The flag m_updateNow is raised whenever code moves the controls
 * itself, so that their handlers do not answer. Attach has to succeed before the form is shown,
 * and the Exec functions at the end take care of that order.
 */
#include "filters/ui/FilterDialog.h"
#include "filters/ui/LightingDialog.h"
#include "filters/ui/RadialBlurDialog.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <map>
#include <numbers>

#include "document/Paper.h"
#include "pixels/channel.h"
#include "pixels/mask2.h"
#include "pixels/vtc.h"

namespace zv {

namespace {

QString keyCaption(const char* name) {
  QString s = QString::fromLatin1(name);
  s.replace(QLatin1Char('-'), QLatin1Char(' '));
  if (!s.isEmpty()) s[0] = s[0].toUpper();
  return s;
}

// Clamps a value into the key's range and stores it through the text form that setFilterKey takes.
// A byte key of 0..255 given 300 stores 255, and 2.5 in a whole-number key is rounded away from
// zero to 3. The result and the reason text are dropped, since the value has just been brought
// into range.
void writeKeyValue(const SFilterInfo& f, SFltRecord& r, const SFltKey& k, double v) {
  std::string why;
  const double c = std::clamp(v, k.min, k.max);
  setFilterKey(
      f, r, k.name,
      k.kind == eFltKeyKind::float32 ? std::to_string(c) : std::to_string(int64_t(fltRoundHalfAway(c))), why);
}

// The picture box is kFrameW - 2 = 206 pixels a side, which leaves one pixel of border all round;
// the 22 rows below it hold the zoom bar and its texts.
constexpr int kFrameW = 208, kFrameH = 230;

bool isOneOf(const char* name, std::initializer_list<const char*> names) {
  for (const char* n : names)
    if (std::strcmp(name, n) == 0) return true;
  return false;
}

}  // namespace

// ---- the preview frame ----

TPreviewFilterWidget::TPreviewFilterWidget(QWidget* parent, TPreviewFilterModel& model)
    : QWidget(parent), m_model(model) {
  setFixedSize(kFrameW, kFrameH);
  m_zoom = new TGraphicTrackbar(this);
  m_zoom->setGeometry(40, kFrameW + 4, 120, 14);
  m_zoom->SetCenterLine(true);
  m_zoom->SetPosition(0.5f);
  m_zoom->OnChange = [this](TGraphicTrackbar* t) {
    // The track maps to a zoom factor between the minimum and 16, while the geometry takes
    // percent, hence the division and the multiplication by 100.
    const double z = trackToZoom(t->RawPosition(), m_min / 100.0, 16.0) * 100.0;
    m_model.geometry().setZoom(z);
    if (OnNeedRedraw) OnNeedRedraw();
  };
}

void TPreviewFilterWidget::SetZoomRange(double minPercent) {
  m_min = minPercent;
  m_zoom->SetCenterLine(minPercent != 100);
  // The frame opens at 100 %.
  auto keep = std::move(m_zoom->OnChange);
  // The handler is out of the way while the handle is placed, so this cannot set a zoom or ask for
  // a redraw; Attach draws the frame itself right afterwards.
  m_zoom->SetPosition(float(zoomToTrack(1.0, m_min / 100.0, 16.0)));
  m_zoom->OnChange = std::move(keep);
}

void TPreviewFilterWidget::Redraw(const void* argp, int32_t args, bool fast) {
  m_model.Render(argp, args, fast);
  update();
}

void TPreviewFilterWidget::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), palette().window());
  const SPreviewGeometry& g = m_model.geometry();
  const QRect shown(1 + g.dstLeft(), 1 + g.dstTop(), g.dstW, g.dstH);
  p.setPen(palette().windowText().color());
  // A one-pixel pen covers one pixel more than the rectangle's width and height, so growing it
  // only to the top and left puts the line just outside the picture on all four sides.
  p.drawRect(shown.adjusted(-1, -1, 0, 0));
  for (int y = 0; y < shown.height(); y += 8)
    for (int x = 0; x < shown.width(); x += 8)
      p.fillRect(QRect(shown.x() + x, shown.y() + y, 8, 8).intersected(shown),
                 ((x / 8 + y / 8) & 1) ? QColor(0xC8, 0xC8, 0xC8) : QColor(0xE0, 0xE0, 0xE0));
  if (const TMTC* c = m_model.Crop()) {
    // The image borrows the crop's memory without copying it, so it must not outlive this paint or
    // a new render.
    const QImage img(reinterpret_cast<const uchar*>(c->pixel(0, 0)), c->width(), c->height(), c->width() * 4,
                     QImage::Format_ARGB32);
    // Smoothing is left out during a drag and comes back with the redraw that the release asks
    // for.
    p.setRenderHint(QPainter::SmoothPixmapTransform, !m_drag);
    p.drawImage(shown, img);
  }
  p.drawText(QRect(0, kFrameW + 2, 38, 18), Qt::AlignCenter, QStringLiteral("Zoom"));
  p.drawText(QRect(162, kFrameW + 2, 46, 18), Qt::AlignCenter,
             QString::number(trackToZoom(m_zoom->RawPosition(), m_min / 100.0, 16.0) * 100.0, 'f', 1) +
                 QStringLiteral("%"));
}

void TPreviewFilterWidget::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  m_last = e->pos();
}

void TPreviewFilterWidget::mouseMoveEvent(QMouseEvent* e) {
  if (!(e->buttons() & Qt::LeftButton)) return;
  m_drag = true;
  SPreviewGeometry& g = m_model.geometry();
  const int oldL = g.srcLeft, oldT = g.srcTop;
  // Turns the pointer's travel into source pixels: 10 pixels to the left with a 100-pixel crop
  // shown 200 wide gives 10 * 100 / 200 = 5. The division cuts fractions, so at high zoom a small
  // move gives 0; m_last then stays where it is and the travel adds up until it makes a whole
  // pixel. The max keeps an empty picture from dividing by zero.
  g.setSrcLeft(g.srcLeft + (m_last.x() - e->pos().x()) * g.cropW / std::max(g.dstW, 1));
  g.setSrcTop(g.srcTop + (m_last.y() - e->pos().y()) * g.cropH / std::max(g.dstH, 1));
  // The remembered point moves only where the crop did, so it sticks at the borders.
  if (g.srcLeft != oldL) m_last.setX(e->pos().x());
  if (g.srcTop != oldT) m_last.setY(e->pos().y());
  if (OnNeedRedraw) OnNeedRedraw();
}

void TPreviewFilterWidget::mouseReleaseEvent(QMouseEvent*) {
  m_drag = false;
  if (OnNeedRedraw) OnNeedRedraw();
}

// ---- the base form ----

bool& TFormFilter::StoredPreview(uint8_t code) {
  // One entry for each filter code, on until told otherwise, and kept for as long as the program
  // runs. The returned reference stays valid when other codes are added, as a map does not move
  // its entries.
  static std::map<uint8_t, bool> stored;
  return stored.try_emplace(code, true).first->second;
}

TFormFilter::TFormFilter(const SFilterInfo& f, QWidget* parent) : TDialogBaseForm(parent), m_model(f) {
  setWindowTitle(QString::fromUtf8(f.caption));
  m_clock.start();
  // The timer is only prepared here; ValueChange starts it when the model has a delayed run
  // waiting, and it stops itself once nothing is waiting.
  m_timer.setInterval(100);
  QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
    if (m_model.TimerTick(now())) Previewed();
    if (!m_model.TimerEnabled()) m_timer.stop();
  });
  // Dialogs that show the filter on a crop of the layer beside their controls.
  const bool withFrame = f.code == 27 || f.code == 112 || f.code == 54 || f.code == 51;
  int left = 8;
  if (withFrame) {
    m_frameModel = std::make_unique<TPreviewFilterModel>(kFrameW - 2, kFrameW - 2);
    m_frame = new TPreviewFilterWidget(this, *m_frameModel);
    m_frame->move(8, 8);
    m_frame->OnNeedRedraw = [this] {
      m_frame->Redraw(m_model.CurParam().data(), m_model.CurParam().len, false);
    };
    left = 8 + kFrameW + 8;
  }
  m_body = new QWidget(this);
  m_body->move(left, 8);
  CheckBoxPreview = new QCheckBox(QStringLiteral("Preview"), this);
  buildRows();
}

TFormFilter::~TFormFilter() = default;

// Lays the rows out from top to bottom, with y as the next free line, and stores one SRow for each
// key that gets controls. The rows keep pointers into the filter's key list, so that list has to
// outlive the form. Handlers find their row by its index, because m_rows may move its elements
// while it grows.
void TFormFilter::buildRows() {
  if (m_model.filter().code == 60) return;  // the levels dialog lays out its own
  int y = 0;
  const SFilterInfo& f = m_model.filter();
  if (f.code == 49) {
    // The threshold shows the luminance histogram of the effect area over its slider.
    m_thresholdHist = new CHistogram(m_body);
    m_thresholdHist->SetType(4);
    m_thresholdHist->move(0, 0);
    y = 110;
  }
  // Lighting keeps number rows for its colours, since TFormLighting4 finds those rows by their
  // place and puts its own swatches over them.
  const bool lighting = f.code == 74 || f.code == 39;
  for (const SFltKey& k : f.keys) {
    SRow row;
    row.key = &k;
    if (f.code == 49 && std::strcmp(k.name, "luma-rgb") == 0) continue;  // set by the dialog itself
    // The sampler members and record versions are the program's choice, not the painter's.
    if (isOneOf(k.name, {"variant", "sampler", "version"})) continue;
    if (std::strcmp(k.name, "seed") == 0) {
      // The seed gets no row, so ReadControls never overwrites it; newSeed writes it straight into
      // the record.
      m_seedKey = &k;
      continue;
    }
    if (!lighting && k.kind == eFltKeyKind::uint32 && std::strstr(k.name, "colour")) {
      auto* lbl = new QLabel(keyCaption(k.name), m_body);
      lbl->setGeometry(0, y, 80, 18);
      row.swatch = new TLightColourSwatch(m_body);
      row.swatch->setGeometry(140, y, 60, 18);
      const size_t idx = m_rows.size();
      row.swatch->OnChange = [this, idx](uint32_t c) {
        SRow& r = m_rows[idx];
        // The swatch reports its colour with a full top byte, so only the lower three bytes are
        // taken and the record keeps its own top byte.
        r.colour = (r.colour & 0xFF000000u) | (c & 0x00FFFFFFu);
        ValueChange(false);
      };
      y += 24;
      m_rows.push_back(std::move(row));
      continue;
    }
    if (k.kind == eFltKeyKind::byte && std::strcmp(k.name, "planes") == 0) {
      row.check = new QCheckBox(QStringLiteral("Ceiling"), m_body);
      row.check->setGeometry(0, y, 100, 20);
      row.check2 = new QCheckBox(QStringLiteral("Floor"), m_body);
      row.check2->setGeometry(100, y, 100, 20);
      for (QCheckBox* c : {row.check, row.check2})
        QObject::connect(c, &QCheckBox::toggled, this, [this] {
          // Called here as well as in ValueChange, because ValueChange returns at once while
          // m_updateNow is up and the boxes still have to follow.
          enableDependents();
          ValueChange(false);
        });
      y += 24;
      m_rows.push_back(std::move(row));
      continue;
    }
    if (k.kind == eFltKeyKind::flag) {
      row.check = new QCheckBox(keyCaption(k.name), m_body);
      row.check->setGeometry(0, y, 200, 20);
      QObject::connect(row.check, &QCheckBox::toggled, this, [this] { ValueChange(false); });
      y += 24;
    } else {
      auto* lbl = new QLabel(keyCaption(k.name), m_body);
      lbl->setGeometry(0, y, 80, 18);
      row.num = std::make_unique<TNumMngr>();
      // Angles the record keeps in radians are shown and typed in degrees.
      if (k.kind == eFltKeyKind::float32 && isOneOf(k.name, {"heading", "pitch"})) row.scale = 180.0 / std::numbers::pi;
      // Rounding to four decimals removes the noise of the conversion: a limit of 2 pi kept as a
      // float comes out as 360.00001 degrees and is brought back to 360.
      const float lo = float(std::round(k.min * row.scale * 1e4) / 1e4), hi = float(std::round(k.max * row.scale * 1e4) / 1e4);
      const bool degrees = row.scale != 1;
      // Typed angles wrap into one turn (or half a turn for a pitch) either way.
      if (degrees && lo < 0) {
        row.num->SetValues(float(k.def * row.scale), -999, 999);
        row.num->SetWraps(true, lo, hi);
      } else {
        row.num->SetValues(float(k.def * row.scale), lo, hi);
      }
      // The hue turns: typed values wrap into one turn either way.
      if (f.code == 113 && std::strcmp(k.name, "hue") == 0) row.num->SetWraps(true, -180, 180);
      row.num->SetValueDefault(float(k.def * row.scale));
      if (k.kind == eFltKeyKind::float32 && !degrees)
        row.num->Amount = row.num->AmountLow = row.num->AmountHigh = 0.1f;
      row.edit = new TNumEdit(m_body);
      row.edit->setGeometry(140, y, 60, 18);
      // Two decimals are for plain fractions; angles in degrees and whole numbers show none.
      row.edit->SetFormatString(k.kind == eFltKeyKind::float32 && row.scale == 1 ? "%1.2f" : "%1.0f");
      row.edit->SetAssociate(row.num.get());
      row.bar = new TGraphicTrackbar(m_body);
      row.bar->setGeometry(0, y + 20, 200, 14);
      row.bar->SetCenterLine(k.min < 0);
      // Both handlers hold plain pointers to the number and the bar. They stay good when the row
      // is moved into m_rows, since the move hands over the unique_ptr and leaves the object in
      // place.
      TNumMngr* num = row.num.get();
      TGraphicTrackbar* bar = row.bar;
      const size_t idx = m_rows.size();
      // The bar and the number set each other, so the flag stops the second handler from answering
      // the first. A bar movement counts as continuous and may be run later, while a change of the
      // number runs with syncNow.
      bar->OnChange = [this, num, idx](TGraphicTrackbar* t) {
        if (m_updateNow) return;
        m_updateNow = true;
        num->SetPosition(t->RawPosition());
        mirrorSynchronised(idx, true);
        m_updateNow = false;
        ValueChange(true);
      };
      num->OnChange = [this, bar, idx](TNumMngr* n) {
        if (m_updateNow) return;
        m_updateNow = true;
        bar->SetPosition(n->Position());
        mirrorSynchronised(idx, false);
        m_updateNow = false;
        ValueChange(false);
      };
      y += 42;
    }
    m_rows.push_back(std::move(row));
  }
  if (m_seedKey) {
    auto* seed = new QPushButton(QStringLiteral("New seed"), m_body);
    seed->setGeometry(0, y, 100, 22);
    QObject::connect(seed, &QPushButton::clicked, this, [this] {
      newSeed();
      ValueChange(false);
    });
    y += 28;
  }
  if (f.code == 24) {
    CheckBoxSync = new QCheckBox(QStringLiteral("Synchronised"), m_body);
    CheckBoxSync->setGeometry(0, y, 200, 20);
    y += 24;
  }
  m_default = new QPushButton(QStringLiteral("Default"), this);
  QObject::connect(m_default, &QPushButton::clicked, this, [this] {
    // The flag is held over the whole reset so that the filter is run once at the end and not for
    // each control. It must be down again before ValueChange, which otherwise returns without
    // doing anything.
    m_updateNow = true;
    if (CheckBoxSync) CheckBoxSync->setChecked(false);
    for (SRow& r : m_rows) {
      if (r.num) {
        r.num->SetValue(float(r.key->def * r.scale));
        r.bar->SetPosition(r.num->Position());
      } else if (r.swatch) {
        r.colour = uint32_t(r.key->def);
        r.swatch->SetColour(r.colour);
      } else if (r.check2) {
        // Rows with two boxes have to be tested before rows with one, because both kinds have
        // check set.
        r.check->setChecked(uint32_t(r.key->def) & 1);
        r.check2->setChecked(uint32_t(r.key->def) & 2);
      } else if (r.check) {
        r.check->setChecked(r.key->def != 0);
      }
    }
    enableDependents();
    m_updateNow = false;
    ValueChange(false);
  });
  if (m_thresholdHist) {
    // The middle of the effect area's luminance range.
    m_auto = new QPushButton(QStringLiteral("Auto"), this);
    QObject::connect(m_auto, &QPushButton::clicked, this, [this] {
      for (SRow& r : m_rows)
        if (r.num && std::strcmp(r.key->name, "threshold") == 0) {
          m_updateNow = true;
          r.num->SetValue(float(thresholdAuto(m_thresholdHist->Histogram())));
          r.bar->SetPosition(r.num->Position());
          m_updateNow = false;
        }
      ValueChange(false);
    });
  }
  layoutBody(m_thresholdHist ? 258 : 208, y);
}

// Sizes the form round its body and puts the buttons in a column at the right. With the frame the
// body starts at 224, so a body 208 wide gives 224 + 208 + 8 + 96 = 536. The least height leaves
// room for the column: the preview box ends at 124 without the Auto button and at 152 with it,
// under the 140 and 160 allowed.
void TFormFilter::layoutBody(int bodyW, int bodyH) {
  m_body->resize(bodyW, std::max(bodyH, 20));
  const int w = m_body->x() + bodyW + 8 + 96;
  const int h = std::max({m_body->y() + bodyH + 30, m_frame ? kFrameH + 16 : 0, m_auto ? 160 : 140});
  resize(w, h);
  ButtonOK->setGeometry(w - 96, 8, 88, 22);
  ButtonCancel->setGeometry(w - 96, 36, 88, 22);
  if (m_default) m_default->setGeometry(w - 96, 72, 88, 22);
  if (m_auto) m_auto->setGeometry(w - 96, 100, 88, 22);
  CheckBoxPreview->setGeometry(w - 96, m_auto ? 132 : 104, 90, 20);
}

bool& TFormFilter::StoredSync() {
  static bool stored = false;
  return stored;
}

// While synchronised, a number sets the other two to its value and a track bar moves the
// other two bars to its position (their numbers then follow their bars).
void TFormFilter::mirrorSynchronised(size_t from, bool byBar) {
  // Callers hold m_updateNow, or each control moved here would start its own mirroring and its own
  // run.
  if (!CheckBoxSync || !CheckBoxSync->isChecked() || from >= m_rows.size()) return;
  const SRow& src = m_rows[from];
  for (size_t i = 0; i < m_rows.size(); ++i) {
    SRow& r = m_rows[i];
    if (i == from || !r.num) continue;
    if (byBar) {
      // A bar passes on its place along the track and a typed number its value, which differ where
      // the rows have different ranges.
      r.bar->SetPosition(src.bar->RawPosition());
      r.num->SetPosition(r.bar->RawPosition());
    } else {
      r.num->SetValue(src.num->Value());
      r.bar->SetPosition(r.num->Position());
    }
  }
}

// Ties the form to a filter run: the model first, as the controls are loaded from its record, then
// the frame. Call it once for a form, since each call connects another handler to the preview box.
// On false the form is not ready to be shown.
bool TFormFilter::Attach(CFlt4Core* core) {
  if (!m_model.Attach(core, StoredPreview(m_model.filter().code))) return false;
  if (m_thresholdHist && core->FlowImage() && core->FlowImage()->Image())
    m_thresholdHist->SetHistogram(countHistogram(
        *core->FlowImage()->Image(), core->LayerData()->ViewPos, core->maskRect(), core->maskData(),
        CMaskData::hasMask(core->maskData()) ? effectMaskBySelection : effectMaskFull));
  m_updateNow = true;
  CheckBoxPreview->setChecked(m_model.IsPreviewChecked());
  LoadControls();
  m_updateNow = false;
  QObject::connect(CheckBoxPreview, &QCheckBox::toggled, this, [this](bool on) {
    if (m_updateNow) return;
    m_model.SetPreviewChecked(on);
  });
  if (m_frame) {
    if (!m_frameModel->Attach(core)) return false;
    const SPreviewGeometry& g = m_frameModel->geometry();
    m_frame->SetZoomRange(previewMinZoom(g.boxW, g.boxH, g.srcW, g.srcH));
    m_frame->Redraw(m_model.CurParam().data(), m_model.CurParam().len, false);
  }
  return true;
}

// Fills the controls from the record, turning radians into degrees by the row's scale. Callers
// raise m_updateNow first, or the controls would write half-loaded values back. The saturation
// range comes after the rows because it depends on the colourise box just loaded.
void TFormFilter::LoadControls() {
  const SFltRecord& r = m_model.CurParam();
  for (SRow& row : m_rows) {
    const double v = filterKeyValue(r, *row.key);
    if (row.num) {
      row.num->SetValue(float(v * row.scale));
      row.bar->SetPosition(row.num->Position());
    } else if (row.swatch) {
      row.colour = uint32_t(v);
      row.swatch->SetColour(row.colour);
    } else if (row.check2) {
      row.check->setChecked(uint32_t(v) & 1);
      row.check2->setChecked(uint32_t(v) & 2);
    } else if (row.check) {
      row.check->setChecked(v != 0);
    }
  }
  // Each load takes a new seed, so a dialog does not open on the texture of the last run.
  if (m_seedKey) newSeed();
  enableDependents();
  applyColouriseRange();
  if (CheckBoxSync) CheckBoxSync->setChecked(StoredSync());
}

void TFormFilter::ReadControls() {
  SFltRecord& r = m_model.CurParam();
  for (SRow& row : m_rows) {
    if (row.num)
      writeKeyValue(m_model.filter(), r, *row.key, row.num->Value() / row.scale);
    else if (row.swatch)
      writeKeyValue(m_model.filter(), r, *row.key, double(row.colour));
    else if (row.check2)
      writeKeyValue(m_model.filter(), r, *row.key, (row.check->isChecked() ? 1 : 0) | (row.check2->isChecked() ? 2 : 0));
    else if (row.check)
      writeKeyValue(m_model.filter(), r, *row.key, row.check->isChecked() ? 1 : 0);
  }
}

void TFormFilter::newSeed() {
  if (!m_seedKey) return;
  const uint32_t ms = uint32_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count());
  // The mask keeps 31 bits, so the seed is not negative when it is read as a signed number. Two
  // calls in the same millisecond give the same seed.
  writeKeyValue(m_model.filter(), m_model.CurParam(), *m_seedKey, double(ms & 0x7FFFFFFFu));
}

// Controls that only mean something beside another: the far colour unless transparent,
// and each plane's box while the other plane is drawn (one always stays).
void TFormFilter::enableDependents() {
  const SRow* transparent = nullptr;
  for (const SRow& r : m_rows)
    if (r.check && !r.check2 && std::strcmp(r.key->name, "transparent") == 0) transparent = &r;
  for (SRow& r : m_rows) {
    if (r.swatch && transparent) r.swatch->setEnabled(!transparent->check->isChecked());
    if (r.check2) {
      // With only the ceiling ticked, its own box is disabled and the floor's is enabled, so the
      // last plane cannot be switched off.
      r.check->setEnabled(r.check2->isChecked());
      r.check2->setEnabled(r.check->isChecked());
    }
  }
}

// Hue and saturation: while colourising, saturation runs from 0.
void TFormFilter::applyColouriseRange() {
  if (m_model.filter().code != 113) return;
  SRow *sat = nullptr, *col = nullptr;
  for (SRow& r : m_rows) {
    if (std::strcmp(r.key->name, "saturation") == 0) sat = &r;
    if (std::strcmp(r.key->name, "colourise") == 0) col = &r;
  }
  if (!sat || !col) return;
  // The handle keeps its place and the number follows the new range: the middle of the track means
  // 0 on -100..100 and 50 on 0..100.
  const float pos = sat->bar->RawPosition();
  const bool was = m_updateNow;
  m_updateNow = true;
  sat->num->SetValues(sat->num->Value(), col->check->isChecked() ? 0.0f : -100.0f, 100.0f);
  sat->num->SetPosition(pos);
  sat->bar->SetCenterLine(!col->check->isChecked());
  // Restored rather than lowered, as ValueChange and LoadControls can come here with the flag
  // already up.
  m_updateNow = was;
}

// Takes a change from the controls to the filter. The range and the enabled states are settled
// before ReadControls, because the range can alter the saturation number that is about to be
// stored.
void TFormFilter::ValueChange(bool continuous) {
  if (m_updateNow) return;
  m_updateNow = true;
  applyColouriseRange();
  enableDependents();
  ReadControls();
  m_updateNow = false;
  const bool ran =
      m_model.ValueChange(continuous ? TFilterDialogModel::syncDelayed : TFilterDialogModel::syncNow, now());
  // Starting a running timer begins its 100 ms anew. A delayed change that has not run yet leaves
  // the frame as it is; the timer's handler redraws it after the run.
  if (m_model.TimerEnabled()) m_timer.start();
  if (ran || !continuous) Previewed();
}

void TFormFilter::Previewed() {
  if (m_frame) m_frame->Redraw(m_model.CurParam().data(), m_model.CurParam().len, false);
}

void TFormFilter::showEvent(QShowEvent* e) {
  TDialogBaseForm::showEvent(e);
  m_model.Show();
}

void TFormFilter::accept() {
  // Read once more so that the record holds what the controls show before the model finishes. The
  // preview and synchronised choices are remembered here and therefore not after a cancel.
  ReadControls();
  m_model.Ok();
  StoredPreview(m_model.filter().code) = CheckBoxPreview->isChecked();
  if (CheckBoxSync) StoredSync() = CheckBoxSync->isChecked();
  TDialogBaseForm::accept();
}

// Picks the form by filter code, runs it and hands back the chosen values. The caller's record
// changes only on OK; a failed Attach or a cancel returns false and leaves it as it was.
bool ExecFilterDialog(const SFilterInfo& f, CFlt4Core& core, SFltRecord& record, QWidget* parent) {
  std::unique_ptr<TFormFilter> dlg = f.code == 60   ? std::make_unique<TFormLevels4>(parent)
                                     : f.code == 74 ? std::make_unique<TFormLighting4>(parent)
                                     : f.code == 66 ? std::make_unique<TFormRadialBlur4>(parent)
                                                    : std::make_unique<TFormFilter>(f, parent);
  if (!dlg->Attach(&core)) return false;
  const bool ok = dlg->exec() == QDialog::Accepted;
  // Done after OK as well as after cancel: what this function gives back is the record, and
  // applying it is left to the caller.
  core.Revert(false);
  if (ok) record = dlg->Model().CurParam();
  return ok;
}

namespace {
// An unknown name gives false and leaves the record alone; lastNamed does the same without a
// result, so its callers cannot tell.
bool execNamed(const char* name, QWidget* parent, SFltRecord& record, CFlt4Core& core) {
  const SFilterInfo* f = findFilter(name);
  return f && ExecFilterDialog(*f, core, record, parent);
}
void lastNamed(const char* name, SFltRecord& record) {
  if (const SFilterInfo* f = findFilter(name)) record = lastFilterValues(*f);
}
}  // namespace

bool ExecLevelsDialog(QWidget* p, SFltRecord& r, CFlt4Core& c) {
  return execNamed("levels", p, r, c);
}
bool ExecBrightnessContrastDialog(QWidget* p, SFltRecord& r, CFlt4Core& c) {
  return execNamed("brightness-contrast", p, r, c);
}
bool ExecGammaDialog(QWidget* p, SFltRecord& r, CFlt4Core& c) {
  return execNamed("gamma", p, r, c);
}
bool ExecHueSaturationDialog(QWidget* p, SFltRecord& r, CFlt4Core& c) {
  return execNamed("hsl", p, r, c);
}
bool ExecPosterizeDialog(QWidget* p, SFltRecord& r, CFlt4Core& c) {
  return execNamed("posterize", p, r, c);
}
bool ExecThresholdDialog(QWidget* p, SFltRecord& r, CFlt4Core& c) {
  return execNamed("threshold", p, r, c);
}
void LoadLastLevelsParams(SFltRecord& r) {
  lastNamed("levels", r);
}
void LoadLastBrightnessContrastParams(SFltRecord& r) {
  lastNamed("brightness-contrast", r);
}
void LoadLastGammaParams(SFltRecord& r) {
  lastNamed("gamma", r);
}
void LoadLastHueSaturationParams(SFltRecord& r) {
  lastNamed("hsl", r);
}
void LoadLastPosterizeParams(SFltRecord& r) {
  lastNamed("posterize", r);
}
// Repeat's threshold takes the luminance table that replaces the whole colour.
void LoadLastThresholdParams(SFltRecord& r) {
  lastNamed("threshold", r);
  // Has to follow lastNamed, which fills the whole record and would overwrite this byte.
  r.bytes[1] = 0;
}

}  // namespace zv
