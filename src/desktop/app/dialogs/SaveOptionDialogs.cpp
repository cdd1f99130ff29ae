/*
 * Runs the two option dialogs and converts between the ways one JPEG quality is shown. In the JPEG
 * form the preset list, the number and the track hold the same quality: a change in one goes
 * through ValueChange, which sets the other two and refreshes FCurValue. OK writes the result to
 * the profile, and the Exec functions copy it to the caller only after acceptance, so a cancelled
 * dialog leaves the caller's value alone.
 */
#include "app/dialogs/SaveOptionDialogs.h"

#include <algorithm>

namespace zv {

// Types other than 0, 2 and 3 give the high preset, so the custom type 4 does too.
int32_t JpegPresetQuality(int32_t type, const CAppProfile& p) {
  switch (type) {
    case 0: return p.jpegQVHigh;
    case 2: return p.jpegQStd;
    case 3: return p.jpegQLow;
    default: return p.jpegQHigh;
  }
}

// Comparing 2q with the sum of two neighbouring presets avoids halving. With presets 90 and 80 the
// sum is 170, so 85 already counts as highest and 84 as high: a tie goes to the better band. The
// tests rely on the presets falling from highest to low.
int32_t JpegQualityType(float q, const CAppProfile& p) {
  const float d = 2 * q;
  if (!(float(p.jpegQVHigh + p.jpegQHigh) > d)) return 0;
  if (!(d < float(p.jpegQHigh + p.jpegQStd))) return 1;
  if (!(d < float(p.jpegQStd + p.jpegQLow))) return 2;
  return 3;
}

// Quality 75 gives n = 65/90 = 0.722, and 3.611 / 7.222 = 0.5. The ends stay at 0 and 1, and
// qualities outside 10..100 are clamped to them.
float JpegTrackOfQuality(float q) {
  const float n = std::clamp((q - 10.0f) / 90.0f, 0.0f, 1.0f);
  return 5 * n / (13 - 8 * n);
}

// Exact inverse of JpegTrackOfQuality on 0..1: track 0.5 gives 6.5 / 9 = 0.722, which is quality
// 75.
float JpegQualityOfTrack(float t) {
  const float n = 13 * t / (8 * t + 5);
  return 10.0f + 90.0f * n;
}

// Quality is clamped before it is narrowed to 8 bits, since a larger number would wrap.
// QualityType is not passed on; only the number counts for the writer.
SJpegOptions JpegWriterOptions(const TJpegSaveOption& o) {
  SJpegOptions j;
  j.quality = uint8_t(std::clamp(o.Quality, 1, 100));
  j.smoothing = std::clamp(o.Smooth, 0, 100);
  j.grayscale = o.Grayscale;
  j.progressive = o.Progressive;
  return j;
}

TFormJpegOption::TFormJpegOption(CAppProfile& profile, QWidget* parent) : TDialogBaseForm(parent), FProfile(profile) {
  setWindowTitle(tr("JPEG Options"));
  resize(360, 170);
  FUpdateNow = true;
  makeLabel(this, tr("&Quality:"), 12, 14, 80);
  CmbC = new QComboBox(this);
  CmbC->setGeometry(96, 12, 150, 22);
  CmbC->addItems({tr("Highest"), tr("High"), tr("Standard"), tr("Low")});
  NumQ.make(this, 96, 42, 50, "%1.0f", 75, 10, 100);
  TrackQ = new TGraphicTrackbar(this);
  TrackQ->setGeometry(152, 47, 94, 12);
  TrackQ->SetCenterLine(true);
  makeLabel(this, tr("&Smoothing:"), 12, 76, 80);
  NumS.make(this, 96, 74, 50, "%1.0f", 0, 0, 100, 94);
  ChkG = new QCheckBox(tr("&Greyscale"), this);
  ChkG->setGeometry(96, 106, 150, 22);
  ChkP = new QCheckBox(tr("&Progressive"), this);
  ChkP->setGeometry(96, 132, 150, 22);
  ButtonOK->setGeometry(262, 12, 88, 24);
  ButtonCancel->setGeometry(262, 44, 88, 24);

  // A stored type of 0..3 takes its number from the current preset, so a changed preset takes
  // effect. Another type, such as the custom 4, restores the stored number, and the list then
  // shows the band it falls in.
  const int32_t qt = FProfile.jpegQType;
  if (qt >= 0 && qt <= 3) {
    CmbC->setCurrentIndex(qt);
    NumQ.num.SetValue(float(JpegPresetQuality(qt, FProfile)));
  } else {
    NumQ.num.SetValue(float(FProfile.jpegQuality));
    CmbC->setCurrentIndex(JpegQualityType(NumQ.value(), FProfile));
  }
  NumS.num.SetValue(float(FProfile.jpegValSmooth));
  ChkP->setChecked(FProfile.jpegUseProgressive);
  TrackQ->SetPosition(JpegTrackOfQuality(NumQ.value()));
  NumS.syncTrack();
  computeValue();
  FUpdateNow = false;

  // The callbacks are attached only after the controls are filled, so filling them does not count
  // as a change by the user.
  NumQ.num.OnChange = [this](TNumMngr*) { ValueChange(&NumQ); };
  NumS.num.OnChange = [this](TNumMngr*) { ValueChange(&NumS); };
  TrackQ->OnChange = [this](TGraphicTrackbar*) { ValueChange(TrackQ); };
  connect(CmbC, &QComboBox::currentIndexChanged, this, [this] { ValueChange(CmbC); });
  connect(ChkG, &QCheckBox::toggled, this, [this] { ValueChange(ChkG); });
  connect(ChkP, &QCheckBox::toggled, this, [this] { ValueChange(ChkP); });
  connect(ButtonOK, &QPushButton::clicked, this, [this] { StoreProfile(); });
}

// The callbacks capture this, so they are cleared before the members and child widgets are torn
// down; none can then enter a half-destroyed form.
TFormJpegOption::~TFormJpegOption() {
  NumQ.num.OnChange = nullptr;
  NumS.num.OnChange = nullptr;
  TrackQ->OnChange = nullptr;
}

// FUpdateNow stops the echo: setting one control fires its own handler. Without it, typing a
// number could move the list to another band, whose handler would replace the typed number with
// the preset.
void TFormJpegOption::ValueChange(const void* sender) {
  if (FUpdateNow) return;
  FUpdateNow = true;
  if (sender == CmbC) {
    NumQ.num.SetValue(float(JpegPresetQuality(CmbC->currentIndex(), FProfile)));
    TrackQ->SetPosition(JpegTrackOfQuality(NumQ.value()));
  } else if (sender == &NumQ) {
    CmbC->setCurrentIndex(JpegQualityType(NumQ.value(), FProfile));
    TrackQ->SetPosition(JpegTrackOfQuality(NumQ.value()));
  } else if (sender == TrackQ) {
    NumQ.num.SetValue(JpegQualityOfTrack(TrackQ->Position()));
    CmbC->setCurrentIndex(JpegQualityType(NumQ.value(), FProfile));
  } else if (sender == &NumS) {
    NumS.syncTrack();
  }
  computeValue();
  FUpdateNow = false;
}

void TFormJpegOption::computeValue() {
  const int idx = CmbC->currentIndex();
  // A number that differs from the preset of the band shown is recorded as custom.
  FCurValue.QualityType = NumQ.value() != float(JpegPresetQuality(idx, FProfile)) ? 4 : idx;
  FCurValue.Quality = int32_t(NumQ.value() + 0.5f);
  FCurValue.Smooth = int32_t(NumS.value() + 0.5f);
  FCurValue.Grayscale = ChkG->isChecked();
  FCurValue.Progressive = ChkP->isChecked();
}

// Greyscale has no place in the profile; it reaches the caller only through FCurValue.
void TFormJpegOption::StoreProfile() {
  computeValue();
  FProfile.jpegQType = FCurValue.QualityType;
  FProfile.jpegQuality = FCurValue.Quality;
  FProfile.jpegValSmooth = FCurValue.Smooth;
  FProfile.jpegUseSmooth = NumS.value() > 0;
  FProfile.jpegUseProgressive = FCurValue.Progressive;
}

TFormPngOption::TFormPngOption(CAppProfile& profile, QWidget* parent) : TDialogBaseForm(parent) {
  setWindowTitle(tr("PNG Options"));
  resize(330, 80);
  Bpp32Button = new QRadioButton(tr("&Transparent PNG (32-bit)"), this);
  Bpp32Button->setGeometry(12, 12, 200, 22);
  Bpp24Button = new QRadioButton(tr("&Opaque PNG (24-bit)"), this);
  Bpp24Button->setGeometry(12, 42, 200, 22);
  ButtonOK->setGeometry(232, 12, 88, 24);
  ButtonCancel->setGeometry(232, 44, 88, 24);
  (profile.pngTransparent ? Bpp32Button : Bpp24Button)->setChecked(true);
  FTransparent = Bpp32Button->isChecked();
  // The handler holds the profile by reference, so the profile must outlive the form.
  connect(ButtonOK, &QPushButton::clicked, this, [this, &profile] {
    FTransparent = Bpp32Button->isChecked();
    profile.pngTransparent = FTransparent;
  });
}

bool ExecJpegOptionDialog(TJpegSaveOption& option, CAppProfile& profile) {
  TFormJpegOption form(profile);
  if (RunModalDialog(form) != QDialog::Accepted) return false;
  option = form.FCurValue;
  return true;
}

bool ExecPngOptionDialog(bool& transparent, CAppProfile& profile) {
  TFormPngOption form(profile);
  // A document that shows its canvas colour is saved as it looks unless asked otherwise.
  if (!transparent) form.Bpp24Button->setChecked(true);
  if (RunModalDialog(form) != QDialog::Accepted) return false;
  transparent = form.FTransparent;
  return true;
}

}  // namespace zv
