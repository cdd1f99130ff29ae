// The layer dialogs: a new layer (name, blend mode, opacity, initial fill), the
// properties of a layer (name, mode, opacity, sheet colour, lock, display position,
// crop, tone pattern effect) and, cut down from the same form, of a selection mask
// (name, position, crop). Each launcher copies a record in and, on OK, out.
#pragma once
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <functional>
#include <memory>
#include <string>

#include "app/dialogs/DialogRun.h"
#include "app/dialogs/LengthUnits.h"
#include "brush/Pattern.h"
#include "document/layers/Layer.h"
#include "pixels/ColorMath.h"
#include "ui/PopBase.h"

namespace zv {

class CBlockVMTC;
class CBlockVCH;
class TToneListView;

struct TNewLayerValue {
  std::string Name;
  TLayerMode LayerMode = LM_STD;
  int32_t Opaque = 255;
  uint32_t Color = 0;
};

struct TMaskOptionValue {
  int32_t X = 0, Y = 0;
  bool Crop = false;
  std::string Name;
};

// The swatch of a sheet colour as the list shows it (ARGB); custom shows black.
uint32_t SheetColorSwatch(TLayerSheetColor c);

class TFormNewLayer : public TDialogBaseForm {
  Q_OBJECT
 public:
  explicit TFormNewLayer(QWidget* parent = nullptr);
  ~TFormNewLayer() override;
  void CmbDrawModeChange();
  TLayerMode SelectedMode() const;
  uint32_t FillColor() const;
  QLineEdit* EdtLayerName;
  QComboBox *CmbDrawMode, *CmbColor;
  QCheckBox* ChkTransparent;
  SDlgNum NumOpaque;
  const SLayerParam* FLayerParam = nullptr;
};

class TFormLayerOption : public TDialogBaseForm {
  Q_OBJECT
 public:
  explicit TFormLayerOption(QWidget* parent = nullptr);
  ~TFormLayerOption() override;
  // Fills the form for a layer; false (nothing to show) for an empty image.
  bool LoadLayer(const TLayerOptionValue& v, CBlockVMTC* image, int32_t docW, int32_t docH, CToneMngr* tones);
  void SaveLayer(TLayerOptionValue& v);
  // The cut-down form of a selection mask; channel may be null (an empty mask).
  bool LoadMask(const TMaskOptionValue& v, CBlockVCH* channel, int32_t docW, int32_t docH);
  void focusName();
  void SaveMask(TMaskOptionValue& v) const;
  void ChkLockClick();
  void CmbSheetColorChange();

  QLineEdit* EdtLayerName;
  QComboBox *CmbDrawMode, *CmbSheetColor;
  SDlgNum NumOpaque, NumX, NumY;
  QCheckBox *ChkLock, *ChkCrop, *ChkPattern;
  QLabel *LblWidth, *LblHeight, *LblOpaque, *LblMode;
  QPushButton* BtnEditPattern;
  QGroupBox *BoxGeneral, *GrpPositionSize, *GrpEffect;
  QWidget* BoxPreview;
  TToneListView* FToneListView = nullptr;
  uint32_t FCustomSheetColor = 0;
  QImage FImage;  // the preview, 112 × 112
  // Picks the custom sheet colour; tests replace it.
  std::function<bool(QColor&)> pickColor;

 private:
  void setPositionRange(SDlgNum& n, int32_t side, int32_t pos);
  void drawFrame(QImage& img, const QRect& r, const QRect& doc);
  bool FSetEnd = false;
  bool FCropPossible = false;
  bool FIsMask = false;
  CToneMngr* FTones = nullptr;
  int FAppended = -1;                    // the index of the caller's pattern in the tone list
  const CPat8* FAppendedTone = nullptr;  // the object put there (the tone editor's apply replaces it)
  int32_t FAppendedSavedIndex = -1;
  bool FTonesModified = false;
  int FLastSheetItem = 0;
};

bool ExecNewLayerDialog(TNewLayerValue& value);
// tones: the tone set the pattern list shows (may be null: no list).
bool ExecLayerOptionDialog(TLayerOptionValue& value, CBlockVMTC* image, int32_t docW, int32_t docH,
                           CToneMngr* tones = nullptr);
bool ExecMaskOptionDialog(TMaskOptionValue& value, CBlockVCH* channel, int32_t docW, int32_t docH);

}  // namespace zv
