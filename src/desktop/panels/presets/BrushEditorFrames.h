// The three frames of the brush editor: the pen method frame (kind, name, icon,
// density, spacing, effects, pressure), the nib frame (size, minimum size, roundness,
// angle, flatness, anti-aliasing, bitmap tip) and the stroke options frame (smoothing,
// interpolation, spacing and direction switches, jitters). Each shows a brush set and
// writes it back.
#pragma once
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "brush/modedef2.h"
#include "ui/ModCtrls.h"
#include "ui/NumMngr.h"

namespace zv {

class TChannel;

// The brush kinds the kind box offers at a paint level, in row order. Every mode of the
// level has its row, so editing a preset never changes its generation.
std::vector<TPaintMode> BrushKindRows(TPaintLevel level);
// The row caption of a brush kind.
std::string BrushKindName(TPaintMode m);

class TFramePenMtdEditor : public QWidget {
  Q_OBJECT
 public:
  explicit TFramePenMtdEditor(QWidget* parent = nullptr);
  ~TFramePenMtdEditor() override;
  bool SetPaintParam(const TPaintParam* p);
  // Rebuilds the set from the chosen mode's defaults and what the frame shows.
  bool GetPaintParam(TPaintParam* p);
  TPaintMode GetPaintMode() const;
  void UpdateModeControls(TPaintMode m);
  void SetIconTC(const TMTC* icon);
  void RemoveIcon();
  // The spacing row: on for the fourth generation or when automatic spacing is off.
  void SetSpaceEnabled(bool on);

  QComboBox* CmbType;
  QLineEdit* EdtName;
  QLabel* BoxIcon;
  QPushButton *BtnIconLoad, *BtnIconRemove;
  QCheckBox *ChkPrsRadius, *ChkPrsDensity;
  TNumMngr NumDensity, NumSpace, NumEffect1, NumEffect2, NumEffect3, NumGamma;
  std::array<QLabel*, 3> LblEffect{};
  std::function<void(QWidget*)> OnChange;

 private:
  void valueChange();
  void showIcon();
  QWidget *FSpaceRow = nullptr;
  std::array<QWidget*, 3> FEffectRows{};
  std::unique_ptr<TMTC> FIconTC;
  bool FUserIcon = false, FValueUpdate = false;
  TPaintLevel FPaintLevel = pl6;
  TPaintMode FShownMode = pmPencil6;
};

class TFramePenNibEditor : public QWidget {
  Q_OBJECT
 public:
  explicit TFramePenNibEditor(QWidget* parent = nullptr);
  ~TFramePenNibEditor() override;
  bool SetPaintParam(const TPaintParam* p);
  bool GetPaintParam(TPaintParam* p);
  void UpdateControls(const TPaintParam& p);
  bool SetShapeData(const uint8_t* bytes, int32_t w, int32_t h);
  // The tip from an image's luminance; none removes the tip.
  bool SetShapeTC(const TMTC* image);
  const TChannel* ShapeCH() const { return FShapeCH.get(); }

  TNumMngr NumRadius, NumMinRad, NumAspect, NumDegree, NumFlat;
  QCheckBox* ChkAntiAlias;
  QLabel* BoxShape;
  QPushButton *BtnShapeLoad, *BtnShapeRemove;
  std::function<void(QWidget*)> OnChange;

 private:
  void valueChange();
  void showShape();
  std::array<QWidget*, 5> FRows{};
  std::unique_ptr<TChannel> FShapeCH;
  bool FShapeRemoved = false, FValueUpdate = false;
};

class TFrameStrokeOpt : public QWidget {
  Q_OBJECT
 public:
  explicit TFrameStrokeOpt(QWidget* parent = nullptr);
  ~TFrameStrokeOpt() override;
  bool SetPaintParam(const TPaintParam* p);
  bool GetPaintParam(TPaintParam* p);
  void UpdateControls(TPaintMode m);
  void SetControlEnabled(bool on);

  TNumMngr NumSmoothLevel, NumDiameterJitter, NumRoundnessJitter, NumAngleJitter, NumOpacityJitter, NumSprayJitter;
  QCheckBox *CheckInterpolate, *CheckAutoSpace, *CheckAngleDirection;
  std::function<void(QWidget*)> OnChange;

 private:
  std::vector<QWidget*> FRows;
  bool FValueUpdate = false;
};

}  // namespace zv
