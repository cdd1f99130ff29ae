// The font window: a small stay-on-top window shown while text is typed. It shows the
// style at the caret or of the selection and sends the painter's changes to the text
// editor, which applies them to the selected characters and to the typing style.
#pragma once
#include <QDialog>
#include <QString>
#include <array>
#include <functional>
#include <memory>
#include <string>

#include "text/fontTextEditor.h"
#include "ui/NumMngr.h"

class QComboBox;
class QCheckBox;
class QLabel;
class QPushButton;
class QToolButton;
class QButtonGroup;

namespace zv {

class TNumEdit;

// The window's settings kept between sessions.
struct SFontWinProfile {
  int32_t left = 0, top = 0, width = 408, height = 191;
  std::string face;
  int32_t pointSize = 50, spacing = 0, leading = 0;
  uint32_t charset = 1;
  bool bold = false, italic = false;
};

// The display name of a charset number.
QString charsetName(uint8_t charset);

class TFontWindow2 : public QDialog {
  Q_OBJECT
 public:
  explicit TFontWindow2(QWidget* parent = nullptr);
  ~TFontWindow2() override;

  // The settings every font window starts from and leaves behind; the program loads
  // and stores them with its profile.
  static SFontWinProfile& profile();

  // The editor served, how the text is drawn again after a change, how editing ends
  // (true: keep the text) and how a running composition ends.
  // vertChanged: the writing direction changed (the composition font follows it).
  void setTextTarget(TFontTextEditor* ed, std::function<void()> redraw = {}, std::function<void(bool)> end = {},
                     std::function<void()> endIme = {}, std::function<void(bool)> vertChanged = {});
  void initParam();
  void setColor(sBGRA c);
  // The painting colour changed while the window is open: the cell shows it and the
  // letters typed next take it; letters already there keep theirs (the colour cell's
  // own dialog recolours the selected ones).
  void followColor(sBGRA c);
  sBGRA color() const { return FColor; }
  void setFonwWinInfo(const SFontWinInfo& info);
  bool IsHandled() const;

  // What the window shows, for the program and its tests.
  const std::string& faceName() const { return FFaceName; }
  uint8_t charSet() const { return FCharSet; }
  int32_t pointNum() const { return FPointNum; }
  int32_t spacing() const { return FSpacing; }
  int32_t leadingValue() const { return FLeading; }
  TNumMngr& numMngrSize() { return NumMngrSize; }
  TNumMngr& numMngrKerning() { return NumMngrKerning; }
  TNumMngr& numMngrLeading() { return NumMngrLeading; }
  QComboBox* faceList() const { return cmbBoxFaceName; }
  QToolButton* button(int i) const { return FButtons[size_t(i)]; }
  enum { btnBold, btnItalic, btnVert, btnAlignLeft, btnAlignCenter, btnAlignRight };
  void fillFaceList();

 protected:
  void closeEvent(QCloseEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;
  void changeEvent(QEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;

 private:
  void loadSettings();
  void storeSettings() const;
  void cmbBoxFaceNameChange();
  void cmbBoxCharSetChange();
  void NumMngrSizeChange();
  void NumMngrKerningChange();
  void NumMngrLeadingChange();
  void buttonClick(int i);
  void colorClick();
  void afterChange();
  bool update() const { return !FUpdateInfo; }

  TFontTextEditor* FTarget = nullptr;
  std::function<void()> FRedraw;
  std::function<void(bool)> FEnd;
  std::function<void()> FEndIme;
  std::function<void(bool)> FVertChanged;
  // The button whose double click is being finished: its last release re-applies the
  // state instead of toggling it back.
  QToolButton* FDblClicked = nullptr;
  std::string FFaceName;
  uint8_t FCharSet = 1;
  int32_t FPointNum = 50, FSpacing = 0, FLeading = 0;
  sBGRA FColor{0, 0, 0, 255};
  bool FUpdateInfo = false;

  TNumMngr NumMngrSize, NumMngrKerning, NumMngrLeading;
  TNumEdit *NumSize = nullptr, *NumKerning = nullptr, *NumLeading = nullptr;
  QComboBox *cmbBoxFaceName = nullptr, *cmbBoxCharSet = nullptr;
  QPushButton *ButtonOK = nullptr, *ButtonCancel = nullptr, *FColorCell = nullptr;
  QCheckBox *chkBoxUnderline = nullptr, *chkBoxStrikeLine = nullptr, *chkBoxAntiAlias = nullptr,
            *chkBoxBorder = nullptr, *chkBoxOutLine = nullptr;
  std::array<QToolButton*, 6> FButtons{};
  QButtonGroup* FAlignGroup = nullptr;
  bool FPickerOpen = false;
};

}  // namespace zv
