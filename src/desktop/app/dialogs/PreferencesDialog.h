// The preferences: tool behaviour, panels, cursors and grid, canvas, files and the
// default preset files, on six pages chosen from a list. The profile is read when the
// dialog opens and written only on OK (the browse buttons' folders excepted).
#pragma once
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <array>

#include "profile/AppProfile.h"
#include "app/dialogs/DialogRun.h"
#include "ui/PopBase.h"

namespace zv {

class TPickerColorCell;
class TDrawWindow;

// The file kinds the preset edits and the cursor edit hold.
enum TPrefFileKind : int { pfkBrush = 3, pfkNib = 4, pfkSwatch = 5, pfkGradient = 6, pfkTone = 7, pfkCursor = 20 };
// Whether a lower-cased extension (with its dot) belongs to a kind.
bool IsFileKindExt(const std::string& ext, int kind);
const char* FileKindDefaultExt(int kind);
// A typed file name as stored: a wrong or missing extension becomes the kind's own,
// and a file that does not exist stores as empty.
std::string CheckedPresetFile(const std::string& text, int kind);

class TFormPreference : public TDialogBaseForm {
  Q_OBJECT
 public:
  explicit TFormPreference(CAppProfile& profile, QWidget* parent = nullptr);
  ~TFormPreference() override;
  bool LoadProfile();
  bool SaveProfile();
  void ValueChange(const void* sender);
  void RadDrawCursorClick();
  void ChkUseLastFileClick();
  void ChkAutoSizeClick();
  void BtnInitializeClick();
  void BtnPathClick();
  // A preset browse button: its kind, edit and the profile folder it starts in.
  void BrowsePreset(int kind, QLineEdit* edit, std::string& folder);

  QListWidget* LstPage;
  QStackedWidget* PrefPageControl;
  // Tools
  QComboBox* CmbMButtonProc;
  SDlgNum NumUndo, NumToolShiftStartTime;
  QCheckBox *ChkRightButton, *ChkUseGrabCtrl, *ChkToolFindNext, *ChkShortCut, *ChkDrawToolAutoSave,
      *ChkAutoFreeHand, *ChkExColor, *ChkGrabToolDblClk, *ChkZoomToolDblClk, *ChkToolShift;
  // Panels
  QCheckBox *ChkVerticalPopup, *ChkUseOldOptionView;
  // Cursor and grid
  QRadioButton *RadDrawCursorS, *RadDrawCursorP, *RadOtherCursorT, *RadOtherCursorE;
  QLineEdit* EdtCursorPath;
  QPushButton* BtnCursorPath;
  QCheckBox *ChkBrushGhost, *ChkGhostCenter;
  SDlgNum NumGridX, NumGridY, NumGridOpaque;
  TPickerColorCell* CelGrid;
  // Canvas
  QCheckBox *ChkDispScrollBar, *ChkDispFullPath, *ChkUseAutoScroll, *ChkForceDisp, *ChkAutoSize,
      *ChkAutoSizeOnlyEvent, *ChkAutoSizeOnlyZoomOut, *ChkPlayAntiOff, *ChkTouchGesture;
  // File
  QCheckBox *ChkSaveConfirm, *ChkImageIOOtherPath, *ChkPriorityFilePath, *ChkUseDateFilename;
  // Presets
  QComboBox* CmbSaveAsQuit;
  QCheckBox* ChkUseLastFile;
  std::array<QLineEdit*, 5> EdtPreset{};  // brush, nib, swatch, gradient, tone
  std::array<QPushButton*, 5> BtnPreset{};
  QPushButton* BtnInitialize;
  bool FUpdateValue = false;
  // The grid colour the cell shows (RGB).
  uint32_t GridRGB() const;
  void SetGridRGB(uint32_t rgb);

 private:
  CAppProfile& FProfile;
};

// Runs the dialog; afterwards (OK or not) the tool window and the given document
// window take over the profile.
bool ShowPreferences(TDrawWindow* window, CAppProfile& profile);
// What runs after the dialog closes; the main window installs the tool-window part.
extern std::function<void(TDrawWindow*)> AfterPreferences;

}  // namespace zv
