// The options asked before a picture is saved as JPEG (quality with four named presets
// from the profile, smoothing, greyscale, progressive) or PNG (transparent 32-bit or
// opaque 24-bit). Both start from the profile and write it back on OK.
#pragma once
#include <QCheckBox>
#include <QComboBox>
#include <QRadioButton>

#include "profile/AppProfile.h"
#include "app/dialogs/DialogRun.h"
#include "files/ImageFiles.h"
#include "ui/PopBase.h"

namespace zv {

struct TJpegSaveOption {
  int32_t QualityType = 2;  // 0 highest, 1 high, 2 standard, 3 low, 4 custom
  int32_t Quality = 75;
  int32_t Smooth = 0;
  bool Grayscale = false;
  bool Progressive = false;
};

int32_t JpegPresetQuality(int32_t type, const CAppProfile& p);
// The band a quality falls in: the boundaries lie midway between neighbouring presets.
int32_t JpegQualityType(float q, const CAppProfile& p);
// The non-linear quality track: quality position n (0..1 over 10..100) to track
// position and back; the track's centre is quality 75.
float JpegTrackOfQuality(float q);
float JpegQualityOfTrack(float t);
// What the JPEG writer is given.
SJpegOptions JpegWriterOptions(const TJpegSaveOption& o);

class TFormJpegOption : public TDialogBaseForm {
  Q_OBJECT
 public:
  explicit TFormJpegOption(CAppProfile& profile, QWidget* parent = nullptr);
  ~TFormJpegOption() override;
  void ValueChange(const void* sender);
  void StoreProfile();
  QComboBox* CmbC;
  SDlgNum NumQ, NumS;
  TGraphicTrackbar* TrackQ;
  QCheckBox *ChkG, *ChkP;
  bool FUpdateNow = false;
  TJpegSaveOption FCurValue;

 private:
  void computeValue();
  CAppProfile& FProfile;
};

class TFormPngOption : public TDialogBaseForm {
  Q_OBJECT
 public:
  explicit TFormPngOption(CAppProfile& profile, QWidget* parent = nullptr);
  QRadioButton *Bpp32Button, *Bpp24Button;
  bool FTransparent = true;
};

bool ExecJpegOptionDialog(TJpegSaveOption& option, CAppProfile& profile);
// transparent: in, false when the document shows its canvas colour (opaque is then
// offered first, as the picture looks); out, the choice.
bool ExecPngOptionDialog(bool& transparent, CAppProfile& profile);

}  // namespace zv
