#include "dialogs/filters/FilterDialog.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <numbers>

#include "brush/modedef2.h"
#include "dialogs/filters/LightingDialog.h"
#include "dialogs/filters/RadialBlurDialog.h"
#include "document/Paper.h"
#include "filters/FilterCodes.h"
#include "pixels/channel.h"
#include "pixels/mask2.h"
#include "pixels/vtc.h"

namespace zv {

namespace {

QString keyCaption(const char* name) {
  // The record's key name as words: "eye-height" reads "Eye height".
  QString s = QString::fromLatin1(name);
  s.replace(QLatin1Char('-'), QLatin1Char(' '));
  if (!s.isEmpty()) s[0] = s[0].toUpper();
  return QObject::tr(s.toUtf8().constData());
}

void writeKeyValue(const SFilterInfo& f, SFltRecord& r, const SFltKey& k, double v) {
  std::string why;
  const double c = std::clamp(v, k.min, k.max);
  // Halves away from zero in 64 bits: a colour with its alpha at 128 or more is beyond the
  // 32-bit signed range.
  const int64_t i = int64_t(c < 0 ? -std::floor(-c + 0.5) : std::floor(c + 0.5));
  // A float in full: six decimals would move a converted angle off the Single it makes.
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.17g", c);
  setFilterKey(f, r, k.name, k.kind == eFltKeyKind::float32 ? std::string(buf) : std::to_string(i), why);
}

constexpr int kFrameW = 208, kFrameH = 230;

bool isOneOf(const char* name, std::initializer_list<const char*> names) {
  for (const char* n : names)
    if (std::strcmp(name, n) == 0) return true;
  return false;
}

const SFltKey* keyNamed(const SFilterInfo& f, const char* name) {
  for (const SFltKey& k : f.keys)
    if (std::strcmp(k.name, name) == 0) return &k;
  return nullptr;
}

}  // namespace

// ---- the preview frame ----

TPreviewFilterWidget::TPreviewFilterWidget(QWidget* parent, TPreviewFilterModel& model)
    : TPreviewFrameWidget(parent, 0, kFrameW, kFrameH), m_model(model) {}

void TPreviewFilterWidget::Redraw(const void* argp, int32_t args, bool fast) {
  m_model.Render(argp, args, fast);
  update();
}

// ---- the base form ----

bool& TFormFilter::StoredPreview(uint8_t code) {
  static std::map<uint8_t, bool> stored;
  // A filter slow on a whole layer starts with its document preview off.
  const SFilterInfo* f = findFilterByCode(code);
  return stored.try_emplace(code, !(f && f->extras.previewStartsOff)).first->second;
}

TFormFilter::TFormFilter(const SFilterInfo& f, QWidget* parent) : TDialogBaseForm(parent), m_model(f) {
  setWindowTitle(QObject::tr(f.caption));
  m_clock.start();
  m_timer.setInterval(100);
  QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
    if (m_model.TimerTick(now())) Previewed();
    if (!m_model.TimerEnabled()) m_timer.stop();
  });
  // Dialogs that show the filter on a crop of the layer beside their controls.
  int left = 8;
  if (f.dialog == eFltDialog::framed) {
    m_frameModel = std::make_unique<TPreviewFilterModel>(kFrameW - 2, kFrameW - 2);
    m_frame = new TPreviewFilterWidget(this, *m_frameModel);
    m_frame->move(8, 8);
    // While the crop is panned or zoomed the frame shows the unfiltered pixels.
    m_frame->OnNeedRedraw = [this] {
      m_frame->Redraw(m_model.CurParam().data(), m_model.CurParam().len, m_frame->Moving());
    };
    left = 8 + kFrameW + 8;
  }
  m_body = new QWidget(this);
  m_body->move(left, 8);
  CheckBoxPreview = new QCheckBox(QObject::tr("Preview"), this);
  buildRows();
}

TFormFilter::~TFormFilter() = default;

void TFormFilter::buildRows() {
  if (m_model.filter().dialog == eFltDialog::levels) return;  // the levels dialog lays out its own
  int y = 0;
  const SFilterInfo& f = m_model.filter();
  const SFltDialogExtras& extras = f.extras;
  if (extras.histogramAuto) {
    // The red, green and blue tables of the effect area over the rows (the automatic value
    // still takes the luminance range).
    m_areaHist = new CHistogram(m_body);
    m_areaHist->SetType(0);
    m_areaHist->move(0, 0);
    y = 110;
  }
  bool opacityHead = false;
  if (!extras.simpleShifts.empty()) {
    ComboMode = new QComboBox(m_body);
    ComboMode->addItems({QObject::tr("Simple settings"), QObject::tr("Detailed settings")});
    ComboMode->setGeometry(0, y, 200, 22);
    QObject::connect(ComboMode, &QComboBox::currentIndexChanged, this, [this](int m) { SetMode(m); });
    y += 30;
    // The simple panel over the same place as the detailed one.
    for (size_t i = 0; i < extras.simpleShifts.size(); ++i) {
      const SFltSimpleShift& e = extras.simpleShifts[i];
      SRow row;
      row.key = keyNamed(f, e.plus);
      row.easy = int(i);
      row.label = new QLabel(QObject::tr(e.caption), m_body);
      row.label->setGeometry(0, y + int(i) * 42, 80, 18);
      addNumberRow(row, y + int(i) * 42, float(row.key->def), float(row.key->min), float(row.key->max), false);
      row.edit->SetFormatString("%1.0f");
      m_rows.push_back(std::move(row));
    }
  }
  if (extras.modes.captions[0]) {
    RadioClouds = new QRadioButton(QObject::tr(extras.modes.captions[0]), m_body);
    RadioClouds->setGeometry(0, y, 100, 20);
    RadioRock = new QRadioButton(QObject::tr(extras.modes.captions[1]), m_body);
    RadioRock->setGeometry(100, y, 100, 20);
    QObject::connect(RadioRock, &QRadioButton::toggled, this, [this] { cloudsModeChanged(); });
    y += 24;
  }
  for (const SFltKey& k : f.keys) {
    SRow row;
    row.key = &k;
    const SFltKeyShow& show = k.show;
    if (show.control == eFltKeyControl::hidden) continue;
    if (std::strcmp(k.name, "seed") == 0) {
      m_seedKey = &k;
      continue;
    }
    if (show.control == eFltKeyControl::colour) {
      // A colour with its opacity in percent beside it (the record keeps it in the
      // colour's alpha); such colours stand under one heading.
      const bool withOpacity = show.opacityBeside;
      if (withOpacity && !opacityHead) {
        auto* head = new QLabel(QObject::tr("Opacity %"), m_body);
        head->setGeometry(120, y, 80, 18);
        head->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        y += 20;
        opacityHead = true;
      }
      QString caption = keyCaption(k.name);
      if (withOpacity) caption.insert(caption.size() - 1, QLatin1Char(' '));
      auto* lbl = new QLabel(caption, m_body);
      lbl->setGeometry(0, y, withOpacity ? 70 : 80, 18);
      row.swatch = new TLightColourSwatch(m_body);
      row.swatch->setGeometry(withOpacity ? 74 : 140, y, 60, 18);
      const size_t idx = m_rows.size();
      row.swatch->OnChange = [this, idx](uint32_t c) {
        SRow& r = m_rows[idx];
        r.colour = (r.colour & 0xFF000000u) | (c & 0x00FFFFFFu);
        ValueChange(false);
      };
      m_rows.push_back(std::move(row));
      if (!withOpacity) {
        y += 24;
        continue;
      }
      SRow op;
      op.key = &k;
      op.alphaOf = int(idx);
      addNumberRow(op, y, 100, 0, 100, false);
      op.edit->SetFormatString("%1.0f");
      m_rows[idx].alphaRow = int(m_rows.size());
      m_rows.push_back(std::move(op));
      y += 42;
      continue;
    }
    if (k.kind == eFltKeyKind::byte && std::strcmp(k.name, "planes") == 0) {
      row.check = new QCheckBox(QObject::tr("Ceiling"), m_body);
      row.check->setGeometry(0, y, 100, 20);
      row.check2 = new QCheckBox(QObject::tr("Floor"), m_body);
      row.check2->setGeometry(100, y, 100, 20);
      for (QCheckBox* c : {row.check, row.check2})
        QObject::connect(c, &QCheckBox::toggled, this, [this] {
          enableDependents();
          ValueChange(false);
        });
      y += 24;
      m_rows.push_back(std::move(row));
      continue;
    }
    if (extras.layerSize.caption && std::strcmp(k.name, extras.layerSize.keys[0]) == 0) {
      CheckFixedSize = new QCheckBox(QObject::tr(extras.layerSize.caption), m_body);
      CheckFixedSize->setGeometry(0, y, 200, 20);
      QObject::connect(CheckFixedSize, &QCheckBox::toggled, this, [this] { ValueChange(false); });
      y += 24;
    }
    if (show.control == eFltKeyControl::blendMode) {
      auto* lbl = new QLabel(show.caption ? QObject::tr(show.caption) : keyCaption(k.name), m_body);
      lbl->setGeometry(0, y, 80, 18);
      row.combo = new QComboBox(m_body);
      row.combo->setGeometry(84, y - 2, 116, 22);
      std::string mode;
      for (int i = 1; i <= 22; ++i) {
        GetLayerModeNameAt(TBlendMode(i), mode);
        row.combo->addItem(QString::fromStdString(mode));
      }
      QObject::connect(row.combo, &QComboBox::currentIndexChanged, this, [this] { ValueChange(false); });
      y += 28;
      m_rows.push_back(std::move(row));
      continue;
    }
    if (show.control == eFltKeyControl::radioPair) {
      // The left button is made first (it comes first in the tab order).
      QRadioButton*& left = show.leftIsOne ? row.radio1 : row.radio0;
      QRadioButton*& right = show.leftIsOne ? row.radio0 : row.radio1;
      left = new QRadioButton(QObject::tr(show.caption), m_body);
      left->setGeometry(0, y, 100, 20);
      right = new QRadioButton(QObject::tr(show.caption2), m_body);
      right->setGeometry(100, y, 100, 20);
      // Only the button turned on speaks, so one choice is one change.
      for (QRadioButton* b : {row.radio1, row.radio0})
        QObject::connect(b, &QRadioButton::toggled, this, [this](bool on) {
          if (on) ValueChange(false);
        });
      y += 24;
    } else if (k.kind == eFltKeyKind::flag || show.control == eFltKeyControl::check) {
      row.check = new QCheckBox(show.caption ? QObject::tr(show.caption) : keyCaption(k.name), m_body);
      row.check->setGeometry(0, y, 200, 20);
      QObject::connect(row.check, &QCheckBox::toggled, this, [this] { ValueChange(false); });
      y += 24;
    } else {
      row.perCent = show.perCent;
      auto* lbl = new QLabel(show.caption ? QObject::tr(show.caption) : keyCaption(k.name), m_body);
      lbl->setGeometry(0, y, 80, 18);
      row.label = lbl;
      // Angles the record keeps in radians are shown and typed in degrees.
      row.scale = show.scale;
      if (k.kind == eFltKeyKind::float32 && isOneOf(k.name, {"heading", "pitch"})) row.scale = kFltDegrees;
      const bool dial = show.control == eFltKeyControl::dial;
      float lo = float(std::round(k.min * row.scale * 1e4) / 1e4),
            hi = float(std::round(k.max * row.scale * 1e4) / 1e4);
      if (lo > hi) std::swap(lo, hi);
      if (!std::isnan(show.lo)) lo = float(show.lo);
      if (!std::isnan(show.hi)) hi = float(show.hi);
      // Typed angles wrap into one turn (or half a turn for a pitch) either way.
      const bool turns = (row.scale != 1 && lo < 0) || dial || show.turn;
      if (dial) {
        lbl->move(0, y + 9);
        row.bar = new TGraphicTrackbar(m_body);
        row.bar->SetOrientation(gtClockWise);
        row.bar->SetAlignRot(gtRight);  // 0 points right and the hand turns clockwise
        row.bar->setGeometry(92, y, 36, 36);
      }
      addNumberRow(row, y + (dial ? 9 : 0), float(openingValue(row)), lo, hi, turns);
      if (k.kind == eFltKeyKind::float32 && row.scale == 1)
        row.num->Amount = row.num->AmountLow = row.num->AmountHigh = 0.1f;
      if (show.typedWraps) row.num->SetWraps(true, -180, 180);
      row.edit->SetFormatString(k.kind == eFltKeyKind::float32 && row.scale == 1 ? "%1.2f" : "%1.0f");
      y += 42;
    }
    m_rows.push_back(std::move(row));
  }
  if (m_seedKey) {
    auto* seed = new QPushButton(QObject::tr("New seed"), m_body);
    seed->setGeometry(0, y, 100, 22);
    QObject::connect(seed, &QPushButton::clicked, this, [this] {
      newSeed();
      ValueChange(false);
    });
    y += 28;
  }
  if (f.extras.syncKeys) {
    CheckBoxSync = new QCheckBox(QObject::tr("Synchronised"), m_body);
    CheckBoxSync->setGeometry(0, y, 200, 20);
    y += 24;
  }
  m_default = new QPushButton(QObject::tr("Default"), this);
  QObject::connect(m_default, &QPushButton::clicked, this, [this] {
    m_updateNow = true;
    if (CheckBoxSync) CheckBoxSync->setChecked(false);
    for (SRow& r : m_rows) {
      if (r.alphaOf >= 0) {
        r.num->SetValue(100);
        r.bar->SetPosition(r.num->Position());
      } else if (r.radio1) {
        (r.key->def != 0 ? r.radio1 : r.radio0)->setChecked(true);
      } else if (r.combo) {
        r.combo->setCurrentIndex(int(r.key->def) - 1);
      } else if (r.num) {
        r.num->SetValue(float(openingValue(r)));
        r.bar->SetPosition(r.num->Position());
      } else if (r.swatch) {
        r.colour = uint32_t(r.key->def);
        r.swatch->SetColour(r.colour);
      } else if (r.check2) {
        r.check->setChecked(uint32_t(r.key->def) & 1);
        r.check2->setChecked(uint32_t(r.key->def) & 2);
      } else if (r.check) {
        r.check->setChecked(r.key->def != 0);
      }
    }
    if (RadioRock) {
      // Either mode's contrast starts at 100, the tiles of a fixed size.
      CheckFixedSize->setChecked(true);
      applyCellColours();
    }
    enableDependents();
    m_updateNow = false;
    ValueChange(false);
  });
  if (m_areaHist) {
    // The middle of the effect area's luminance range.
    m_auto = new QPushButton(QObject::tr("Auto"), this);
    QObject::connect(m_auto, &QPushButton::clicked, this, [this] {
      for (SRow& r : m_rows)
        if (r.num && std::strcmp(r.key->name, m_model.filter().extras.histogramAuto) == 0) {
          m_updateNow = true;
          r.num->SetValue(float(thresholdAuto(m_areaHist->Histogram())));
          r.bar->SetPosition(r.num->Position());
          m_updateNow = false;
        }
      ValueChange(false);
    });
  }
  layoutBody(m_areaHist ? 258 : 208, y);
}

// A number with its edit (right of the caption) and its track bar (under it, or the dial
// the row made already), wired both ways.
void TFormFilter::addNumberRow(SRow& row, int y, float def, float lo, float hi, bool turns) {
  row.num = std::make_unique<TNumMngr>();
  if (turns) {
    row.num->SetValues(def, -999, 999);
    row.num->SetWraps(true, lo, hi);
  } else {
    row.num->SetValues(def, lo, hi);
  }
  row.num->SetValueDefault(def);
  row.edit = new TNumEdit(m_body);
  row.edit->setGeometry(140, y, 60, 18);
  row.edit->SetAssociate(row.num.get());
  if (!row.bar) {
    row.bar = new TGraphicTrackbar(m_body);
    row.bar->setGeometry(0, y + 20, 200, 14);
    row.bar->SetCenterLine(lo < 0);
  }
  TNumMngr* num = row.num.get();
  TGraphicTrackbar* bar = row.bar;
  const size_t idx = m_rows.size();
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
}

double TFormFilter::openingValue(const SRow& row) {
  return std::isnan(row.key->show.opensAt) ? shownValue(row, row.key->def) : row.key->show.opensAt;
}

double TFormFilter::shownValue(const SRow& row, double recorded) {
  if (row.perCent) return fltRoundHalfAway(recorded * 100 / row.perCent);
  // The wave's phase comes back from a Single: to a ten-thousandth of a degree, so that
  // half a turn reopens as itself rather than wrapping to its other end.
  if (row.scale != 1 && std::strcmp(row.key->name, "phase") == 0)
    return std::round(recorded * row.scale * 1e4) / 1e4;
  return recorded * row.scale;
}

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
  if (!CheckBoxSync || !CheckBoxSync->isChecked() || from >= m_rows.size()) return;
  const SRow& src = m_rows[from];
  for (size_t i = 0; i < m_rows.size(); ++i) {
    SRow& r = m_rows[i];
    if (i == from || !r.num) continue;
    if (byBar) {
      r.bar->SetPosition(src.bar->RawPosition());
      r.num->SetPosition(r.bar->RawPosition());
    } else {
      r.num->SetValue(src.num->Value());
      r.bar->SetPosition(r.num->Position());
    }
  }
}

bool TFormFilter::Attach(CFlt4Core* core) {
  const SFilterInfo& f = m_model.filter();
  if (!m_model.Attach(core, !f.extras.previewNever && StoredPreview(f.code))) return false;
  if (m_areaHist && core->FlowImage() && core->FlowImage()->Image())
    m_areaHist->SetHistogram(countHistogram(
        *core->FlowImage()->Image(), core->LayerData()->ViewPos, core->maskRect(), core->maskData(),
        CMaskData::hasMask(core->maskData()) ? effectMaskBySelection : effectMaskFull));
  if (const CBlockVMTC* b = core->bkupTC()) m_layerW = b->Width(), m_layerH = b->Height();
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

void TFormFilter::LoadControls() {
  // The chromatic aberration opens with its last-used shifts.
  if (ComboMode) m_model.CurParam() = lastFilterValues(m_model.filter());
  const SFltRecord& r = m_model.CurParam();
  for (SRow& row : m_rows) {
    const double v = filterKeyValue(r, *row.key);
    if (row.alphaOf >= 0) {
      // Kept whole (the edit rounds only what it shows): a rounded percent would write
      // another alpha back on an untouched OK.
      row.num->SetValue(float((uint32_t(v) >> 24) * 100.0 / 255.0));
      row.bar->SetPosition(row.num->Position());
    } else if (row.radio1) {
      (v != 0 ? row.radio1 : row.radio0)->setChecked(true);
    } else if (row.combo) {
      row.combo->setCurrentIndex(std::clamp(int(v), 1, row.combo->count()) - 1);
    } else if (row.num) {
      row.num->SetValue(float(shownValue(row, v)));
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
  applyCellColours();
  const SFltDialogExtras& extras = m_model.filter().extras;
  if (ComboMode) {
    const SAberrationLast& last = StoredAberration();
    for (SRow& e : m_rows)
      if (e.easy >= 0) {
        e.num->SetValue(float(e.easy == 0 ? last.h : last.v));
        e.bar->SetPosition(e.num->Position());
      }
    SetMode(last.mode);
    ReadControls();  // the record starts from the panel shown
  }
  if (RadioRock) {
    // The mode follows the record (rock keeps a softness); the sizes range up to the layer's.
    const SCloudsLast& last = StoredClouds();
    const bool rock = filterKeyValue(r, *rowOf(extras.modes.secondKey)->key) != 0;
    std::copy(std::begin(last.contrast), std::end(last.contrast), std::begin(m_contrast));
    m_contrast[rock] = int(filterKeyValue(r, *rowOf(extras.modes.ownKey)->key));
    (rock ? RadioRock : RadioClouds)->setChecked(true);
    CheckFixedSize->setChecked(last.fixed);
    const struct {
      const char* key;
      int32_t max, value;
    } sizes[] = {{extras.layerSize.keys[0], m_layerW, last.width}, {extras.layerSize.keys[1], m_layerH, last.height}};
    for (const auto& z : sizes) {
      SRow& row = *rowOf(z.key);
      const float hi = float(std::max(z.max, 20));
      row.num->SetValues(std::clamp(float(z.value), 20.0f, hi), 20, hi);
      row.num->SetValueDefault(std::min(256.0f, hi));
      row.bar->SetPosition(row.num->Position());
    }
    SRow& soft = *rowOf(extras.modes.secondKey);
    if (!rock) soft.num->SetValue(float(last.softness));
    soft.bar->SetPosition(soft.num->Position());
    ReadControls();  // the first preview tiles with the sizes as bounded here
  }
  if (m_seedKey) newSeed();
  enableDependents();
  applyColouriseRange();
  if (CheckBoxSync) CheckBoxSync->setChecked(StoredSync());
}

void TFormFilter::ReadControls() {
  SFltRecord& r = m_model.CurParam();
  for (SRow& row : m_rows) {
    if (row.alphaOf >= 0 || row.easy >= 0) continue;  // written with its colour, or below
    if (row.radio1) writeKeyValue(m_model.filter(), r, *row.key, row.radio1->isChecked() ? 1 : 0);
    // A number model holds a float (24 bits): a 32-bit colour behind one (the lighting's
    // hidden rows; its swatches write the colours) would come back rounded.
    else if (row.combo)
      writeKeyValue(m_model.filter(), r, *row.key, row.combo->currentIndex() + 1);
    else if (row.num && row.perCent)
      writeKeyValue(m_model.filter(), r, *row.key, fltRoundHalfAway(row.num->Value()) * row.perCent / 100);
    else if (row.num && row.key->kind != eFltKeyKind::uint32)
      writeKeyValue(m_model.filter(), r, *row.key, row.num->Value() / row.scale);
    else if (row.swatch && row.alphaRow >= 0) {
      const uint32_t a =
          uint32_t(fltRoundHalfAway(m_rows[size_t(row.alphaRow)].num->Value() * 255.0 / 100.0));
      writeKeyValue(m_model.filter(), r, *row.key,
                    double((row.colour & 0x00FFFFFFu) | (std::min(a, 255u) << 24)));
    } else if (row.swatch)
      writeKeyValue(m_model.filter(), r, *row.key, double(row.colour));
    else if (row.check2)
      writeKeyValue(m_model.filter(), r, *row.key,
                    (row.check->isChecked() ? 1 : 0) | (row.check2->isChecked() ? 2 : 0));
    else if (row.check)
      writeKeyValue(m_model.filter(), r, *row.key, row.check->isChecked() ? 1 : 0);
  }
  if (ComboMode && ComboMode->currentIndex() == 0) {
    // The simple shift moves red one way and blue the other; the detailed numbers follow,
    // so that Repeat (which takes them) runs what was seen.
    const bool was = m_updateNow;
    m_updateNow = true;
    for (SRow& e : m_rows) {
      if (e.easy < 0) continue;
      const int v = fltRoundHalfAway(e.num->Value());
      const SFltSimpleShift& shift = m_model.filter().extras.simpleShifts[size_t(e.easy)];
      for (const auto& [key, sign] : {std::pair{shift.plus, 1}, {shift.minus, -1}}) {
        SRow& d = *rowOf(key);
        d.num->SetValue(float(sign * v));
        d.bar->SetPosition(d.num->Position());
        writeKeyValue(m_model.filter(), r, *d.key, sign * v);
      }
    }
    m_updateNow = was;
  }
  if (RadioRock) {
    // Without a fixed size the tile is the whole layer; clouds have no softness.
    const SFltDialogExtras& extras = m_model.filter().extras;
    const bool fixed = CheckFixedSize->isChecked();
    for (const char* key : extras.layerSize.keys) {
      const SRow& row = *rowOf(key);
      writeKeyValue(m_model.filter(), r, *row.key, fixed ? row.num->Value() : row.num->ValueMax());
    }
    if (!RadioRock->isChecked()) writeKeyValue(m_model.filter(), r, *rowOf(extras.modes.secondKey)->key, 0);
  }
}

TFormFilter::SRow* TFormFilter::rowOf(const char* key) {
  for (SRow& r : m_rows)
    if (r.easy < 0 && std::strcmp(r.key->name, key) == 0) return &r;
  return nullptr;
}

TFormFilter::SAberrationLast& TFormFilter::StoredAberration() {
  static SAberrationLast stored;
  return stored;
}

// Shows the simple or the detailed panel; the record follows the panel shown.
void TFormFilter::SetMode(int mode) {
  if (!ComboMode) return;
  if (ComboMode->currentIndex() != mode) ComboMode->setCurrentIndex(mode);  // comes back here
  for (SRow& r : m_rows) {
    const bool show = (r.easy >= 0) == (mode == 0);
    for (QWidget* w :
         {static_cast<QWidget*>(r.label), static_cast<QWidget*>(r.edit), static_cast<QWidget*>(r.bar)})
      if (w) w->setVisible(show);
  }
  ValueChange(false);
}

TFormFilter::SCloudsLast& TFormFilter::StoredClouds() {
  static SCloudsLast stored;
  return stored;
}

// The contrast shown is put by as the contrast of the mode being left, and the new mode's
// comes back: each mode keeps its own for the program's run.
void TFormFilter::cloudsModeChanged() {
  if (m_updateNow) return;
  SRow* contrast = rowOf(m_model.filter().extras.modes.ownKey);
  const bool rock = RadioRock->isChecked();
  m_contrast[!rock] = fltRoundHalfAway(contrast->num->Value());
  StoredClouds().contrast[!rock] = m_contrast[!rock];
  m_updateNow = true;
  contrast->num->SetValue(float(m_contrast[rock]));
  contrast->bar->SetPosition(contrast->num->Position());
  m_updateNow = false;
  ValueChange(false);
}

// Filters that draw in two colours start from the tool window's.
void TFormFilter::applyCellColours() {
  if (!m_cells || !m_model.filter().extras.windowColours) return;
  for (SRow& row : m_rows) {
    if (!row.swatch) continue;
    const bool fg = std::strcmp(row.key->name, "colour1") == 0,
               bg = std::strcmp(row.key->name, "colour2") == 0;
    if (!fg && !bg) continue;
    row.colour = (row.colour & 0xFF000000u) | ((fg ? m_cells->first : m_cells->second) & 0x00FFFFFFu);
    row.swatch->SetColour(row.colour);
    // The record follows at once, so the first preview shows these colours.
    writeKeyValue(m_model.filter(), m_model.CurParam(), *row.key, double(row.colour));
  }
}

void TFormFilter::newSeed() {
  if (!m_seedKey) return;
  const uint32_t ms = uint32_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count());
  writeKeyValue(m_model.filter(), m_model.CurParam(), *m_seedKey, double(ms & 0x7FFFFFFFu));
}

// Controls that only mean something beside another: the far colour unless transparent,
// and each plane's box while the other plane is drawn (one always stays).
void TFormFilter::enableDependents() {
  const SRow *transparent = nullptr, *enabler = nullptr;
  for (const SRow& r : m_rows) {
    if (r.check && !r.check2 && std::strcmp(r.key->name, "transparent") == 0) transparent = &r;
    if (r.check && r.key->show.enables) enabler = &r;
  }
  for (SRow& r : m_rows) {
    // A key's controls (a colour's opacity too) only while the box that turns it on is ticked.
    if (enabler && std::strcmp(r.key->name, enabler->key->show.enables) == 0) {
      const bool on = enabler->check->isChecked();
      for (QWidget* w :
           {static_cast<QWidget*>(r.swatch), static_cast<QWidget*>(r.edit), static_cast<QWidget*>(r.bar)})
        if (w) w->setEnabled(on);
    }
    if (r.swatch && transparent) r.swatch->setEnabled(!transparent->check->isChecked());
    if (RadioRock && r.num) {
      const SFltDialogExtras& extras = m_model.filter().extras;
      const bool on = std::strcmp(r.key->name, extras.modes.secondKey) == 0 ? RadioRock->isChecked()
                      : isOneOf(r.key->name, {extras.layerSize.keys[0], extras.layerSize.keys[1]})
                          ? CheckFixedSize->isChecked()
                          : true;
      r.edit->setEnabled(on);
      r.bar->setEnabled(on);
    }
    if (r.check2) {
      r.check->setEnabled(r.check2->isChecked());
      r.check2->setEnabled(r.check->isChecked());
    }
  }
}

// A box that, ticked, makes another key run from 0 (hue and saturation's colourising).
void TFormFilter::applyColouriseRange() {
  SRow *sat = nullptr, *col = nullptr;
  for (SRow& r : m_rows)
    if (r.check && r.key->show.fromZero) col = &r;
  if (!col) return;
  for (SRow& r : m_rows)
    if (r.num && std::strcmp(r.key->name, col->key->show.fromZero) == 0) sat = &r;
  if (!sat || !col) return;
  const float pos = sat->bar->RawPosition();
  const bool was = m_updateNow;
  m_updateNow = true;
  sat->num->SetValues(sat->num->Value(), col->check->isChecked() ? 0.0f : float(sat->key->min),
                      float(sat->key->max));
  sat->num->SetPosition(pos);
  sat->bar->SetCenterLine(!col->check->isChecked());
  m_updateNow = was;
}

void TFormFilter::ValueChange(bool continuous) {
  if (m_updateNow) return;
  m_updateNow = true;
  applyColouriseRange();
  enableDependents();
  ReadControls();
  m_updateNow = false;
  const bool ran =
      m_model.ValueChange(continuous ? TFilterDialogModel::syncDelayed : TFilterDialogModel::syncNow, now());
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
  ReadControls();
  m_model.Ok();
  StoredPreview(m_model.filter().code) = CheckBoxPreview->isChecked();
  if (CheckBoxSync) StoredSync() = CheckBoxSync->isChecked();
  if (ComboMode) {
    SAberrationLast& last = StoredAberration();
    last.mode = ComboMode->currentIndex();
    for (SRow& e : m_rows)
      if (e.easy >= 0) (e.easy == 0 ? last.h : last.v) = fltRoundHalfAway(e.num->Value());
  }
  if (RadioRock) {
    const SFltDialogExtras& extras = m_model.filter().extras;
    SCloudsLast& last = StoredClouds();
    const bool rock = RadioRock->isChecked();
    last.contrast[rock] = fltRoundHalfAway(rowOf(extras.modes.ownKey)->num->Value());
    if (rock) last.softness = fltRoundHalfAway(rowOf(extras.modes.secondKey)->num->Value());
    last.fixed = CheckFixedSize->isChecked();
    last.width = fltRoundHalfAway(rowOf(extras.layerSize.keys[0])->num->Value());
    last.height = fltRoundHalfAway(rowOf(extras.layerSize.keys[1])->num->Value());
  }
  TDialogBaseForm::accept();
}

bool ExecFilterDialog(const SFilterInfo& f, CFlt4Core& core, SFltRecord& record, QWidget* parent,
                      std::optional<std::pair<uint32_t, uint32_t>> cells, bool smoothZoom) {
  std::unique_ptr<TFormFilter> dlg = f.dialog == eFltDialog::levels       ? std::make_unique<TFormLevels4>(parent)
                                     : f.dialog == eFltDialog::lighting   ? std::make_unique<TFormLighting4>(parent)
                                     : f.dialog == eFltDialog::radialBlur ? std::make_unique<TFormRadialBlur4>(parent)
                                                                          : std::make_unique<TFormFilter>(f, parent);
  if (cells) dlg->SetCellColours(cells->first, cells->second);
  dlg->SetSmoothZoom(smoothZoom);
  if (!dlg->Attach(&core)) return false;
  const bool ok = dlg->exec() == QDialog::Accepted;
  core.Revert(false);
  if (ok) record = dlg->Model().CurParam();
  return ok;
}

}  // namespace zv
