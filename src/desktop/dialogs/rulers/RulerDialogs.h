// The two dialogs on the active ruler of a document window: rename, and the ruler's
// properties with one option frame per kind (perspective, parallel, radiant, circle).
// A frame's change goes at once into the ruler's editing copy so the window previews
// it; only OK has the document commit it, as recorded and undoable ruler commands.
#pragma once
#include <QCheckBox>
#include <QDialog>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <array>
#include <functional>
#include <memory>

#include "rulers/rulerMngr.h"
#include "ui/ModCtrls.h"
#include "ui/NumMngr.h"
#include "ui/Trackbar.h"

namespace zv {

class TDrawWindow;
class TPaper;

// A colour cell: shows a colour and lets the user pick another; the colour is held as
// fractions of 1 per channel, as the picker hands it over.
class TRulerColorCell : public QWidget {
  Q_OBJECT
 public:
  explicit TRulerColorCell(QWidget* parent = nullptr);
  float R = 0, G = 0, B = 0;
  // From a colour word 0xAARRGGBB (the alpha is not shown).
  void SetColor(uint32_t argb);
  // The shown channels over the alpha byte of `base`, each read back by truncation.
  uint32_t colorOver(uint32_t base) const;
  std::function<void(TRulerColorCell*)> OnChange;
  // The picker; the tests replace it.
  std::function<bool(QColor&)> pick;

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
};

// One number of a frame: its model, edit and track bar.
struct SRulerNum {
  TNumMngr num;
  TNumEdit* edt = nullptr;
  TGraphicTrackbar* tbr = nullptr;
  QLabel* caption = nullptr;
  QLabel* unit = nullptr;
  void setVisible(bool on);
  void place(int y);
};

class TRulerOptFrame : public QWidget {
  Q_OBJECT
 public:
  explicit TRulerOptFrame(QWidget* parent = nullptr);
  ~TRulerOptFrame() override;
  bool FValueUpdate = false;
  QRect FFrameRect;
  std::function<void(const void*)> FOnChange;
  virtual void initView(const TRulerData& ruler) = 0;
  // Writes the frame's values into the ruler's editing copy when they differ from the
  // stored ones (modify); false for no ruler.
  virtual bool getRulerOption(TRulerData* obj, bool& modify) = 0;
  void ValueChange(const void* sender);

 protected:
  SRulerNum& addNum(const QString& caption, const QString& unit, float value, float lo, float hi, int y);
  TRulerColorCell* addCell(int x, int y);
  QCheckBox* addCheck(const QString& caption, int x, int y);
  bool eventFilter(QObject* o, QEvent* e) override;
  void mousePressEvent(QMouseEvent*) override;
  std::vector<std::unique_ptr<SRulerNum>> FNums;
  std::vector<const void*> FOthers;
  bool FPersExitIgnore = false;
};

class TFrameOptParallel : public TRulerOptFrame {
  Q_OBJECT
 public:
  explicit TFrameOptParallel(QWidget* parent = nullptr, bool radiant = false);
  TRulerColorCell* cell;
  SRulerNum &numOpacity, &numSpace;
  void initView(const TRulerData& ruler) override;
  bool getRulerOption(TRulerData* obj, bool& modify) override;

 private:
  bool FRadiant;
};

class TFrameOptRadiant : public TFrameOptParallel {
  Q_OBJECT
 public:
  explicit TFrameOptRadiant(QWidget* parent = nullptr) : TFrameOptParallel(parent, true) {}
};

class TFrameOptCircle : public TRulerOptFrame {
  Q_OBJECT
 public:
  explicit TFrameOptCircle(QWidget* parent = nullptr);
  TRulerColorCell* cell;
  SRulerNum &numOpacity, &numDiameterX, &numDiameterY;
  void initView(const TRulerData& ruler) override;
  bool getRulerOption(TRulerData* obj, bool& modify) override;
};

class TFrameOptPers : public TRulerOptFrame {
  Q_OBJECT
 public:
  explicit TFrameOptPers(QWidget* parent = nullptr);
  // Rows: eye level, vanishing points 1 to 3, floor, wall 1, wall 2.
  enum { rowEye, rowVp1, rowVp2, rowVp3, rowFloor, rowWall1, rowWall2, rowCount };
  struct SRow {
    TRulerColorCell* cell;
    SRulerNum* opacity;
    QCheckBox* check;
    QLabel* caption;
    bool shown() const { return !check->isHidden(); }
  };
  std::array<SRow, rowCount> rows{};
  TRulerType FRulerType = typeRulerUnknown;
  void initView(const TRulerData& ruler) override;
  bool getRulerOption(TRulerData* obj, bool& modify) override;
};

class TFormRulerOption : public QDialog {
  Q_OBJECT
 public:
  explicit TFormRulerOption(QWidget* parent = nullptr);
  QPushButton *btnOK, *btnCancel;
  QGroupBox *GroupBoxDisplay, *GroupBoxGeneral;
  QLabel* lblName;
  QLineEdit* edtName;
  TDrawWindow* FDrawWindow = nullptr;
  TRulerOptFrame* FFrame = nullptr;
  void setDrawWindow(TDrawWindow* dw) { FDrawWindow = dw; }
  void initView(const TRulerData* obj);
  // A frame changed: its values go into the active ruler's editing copy and the window
  // redraws the ruler.
  void frameChanged();
};

// The modal runs; exec replaces the modal loop in tests (its result is the dialog's).
using TDialogRun = std::function<int(QDialog&)>;
bool ExecRulerOptionDialog(TDrawWindow* dw, TRulerData* ruler, std::u16string& name, bool& modify,
                           QWidget* parent = nullptr, const TDialogRun& exec = nullptr);

// What the document window does around the properties dialog: marks the active ruler
// as being edited, runs it, and applies a changed name and changed options through the
// document's recorded commands; false when nothing was applied.
bool doRulerOptionWin(TDrawWindow& dw, const TDialogRun& exec = nullptr);

}  // namespace zv
