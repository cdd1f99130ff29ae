// The new-document dialog: a file name, a size typed in pixels, inches, centimetres or
// millimetres or picked from a list (custom, five user slots, thirty-seven paper,
// photo and screen sizes), a resolution and a background. A typed size that matches a
// preset selects it; what was typed for the custom row and the user slots, and each
// preset's resolution, orientation and background, are kept in the profile even when
// the dialog is cancelled.
#pragma once
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <array>
#include <string>

#include "profile/AppProfile.h"
#include "app/dialogs/DialogRun.h"
#include "app/dialogs/LengthUnits.h"
#include "ui/PopBase.h"

namespace zv {

struct TNewDocumentValue {
  std::string Name;
  int32_t Width = 0, Height = 0, DPI = 0;
  bool Transparent = false;
};

enum TDocumentSizeType : uint8_t {
  dstCustom, dstUser1, dstUser2, dstUser3, dstUser4, dstUser5,
  dstQVGA, dstVGA, dstSVGA, dstXGA, dstSXGA, dstUXGA, dstWUXGA, dstWQXGA, dstQFHD,
  dstA6, dstA5, dstA4, dstB6, dstB5, dstB4, dstB6_JIS, dstB5_JIS, dstB4_JIS,
  dstF0, dstF2, dstF4, dstM0, dstM2, dstM4, dstP0, dstP2, dstP4,
  dstJP_POSTCARD, dstLETTER, dstLEGAL, dstL, dstCABINET, dst2L, dst6x8, dst8x10, dst10x12, dst11x14,
  dstCount
};
constexpr int kDocumentSizePresets = dstCount - dstQVGA;  // 37
constexpr int kDocumentSizeRows = 53;

struct SDocumentSizePreset {
  const char* name;
  TUnitType unit;
  float w, h;  // landscape: w >= h
  int32_t matchDpi;
};
// The preset of a type from QVGA on.
const SDocumentSizePreset& DocumentSizePreset(TDocumentSizeType t);
// The list rows: 43 types in eleven groups with a separator row between groups.
int DocumentSizeRowOfType(TDocumentSizeType t);
// A separator row maps to the type before it; a row outside the list to -1.
int DocumentSizeTypeOfRow(int row);
bool IsDocumentSizeSeparator(int row);
// Whether an entered length equals a preset's length, compared in whole pixels at the
// preset's matching resolution.
bool IsSameDocumentLength(float presetLen, TUnitType presetUnit, int32_t matchDpi, float len, TUnitType unit,
                          float res);

class TFormNew : public TDialogBaseForm {
  Q_OBJECT
 public:
  explicit TFormNew(CAppProfile& profile, QWidget* parent = nullptr);
  ~TFormNew() override;

  void CmbTypeChange();
  void DocumentSizeChange(const void* sender);
  void UpdateUserSettings();
  // The type of the typed size, or dstCustom; portrait tells how it matched.
  TDocumentSizeType FindDocumentSizePreset(bool& portrait) const;
  // The kept sizes in whole pixels at the current resolution.
  int32_t PixelWidth() const;
  int32_t PixelHeight() const;
  int SelectedRow() const { return CmbType->currentIndex(); }
  void SelectRow(int row) { CmbType->setCurrentIndex(row); }
  // The type list's line for a row, as it is drawn ("A4", "297 × 210 mm").
  QString RowSizeText(int row) const;

  QLineEdit* EdtFileName;
  QComboBox* CmbType;
  QComboBox *CmbWidth, *CmbHeight;
  SDlgNum NumWidth, NumHeight, NumResolution;
  QRadioButton *RadHorizontal, *RadVertical, *RadWhite, *RadTransparent;
  QGroupBox* GrpImage;

  int FTypeIndex = 0;
  float FWidth = 512, FHeight = 512;
  TUnitType FWidthUnitIndex = utpixel, FHeightUnitIndex = utpixel;
  bool FDocumentSizeChanging = false;
  SPaperDef FCustomSetting;
  std::array<SPaperDef, 5> FUserSettings{};
  std::array<SPaperPresetInfo, kDocumentSizePresets> FPresetSettings{};

 protected:
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  void loadRecord(const void* sender, TDocumentSizeType t);
  void setFormats(TUnitType u);
  TUnitType shownUnit() const { return TUnitType(CmbWidth->currentIndex()); }
  CAppProfile& FProfile;
};

// Asks for a new document; on OK the value holds the typed name, the size in pixels,
// the resolution and the background. The profile keeps the dialog's settings.
bool ExecNewDocumentDialog(TNewDocumentValue& value, CAppProfile& profile);
// Whether the file-name edit takes a typed character.
bool FileNameCharAllowed(char32_t c);

}  // namespace zv
