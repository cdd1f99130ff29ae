// The form bases of the toolkit: the base form with the interface font, the modal
// dialog with OK and Cancel, the drop-down panel that behaves like a menu, and the
// modeless progress dialog that long operations show.
#pragma once
#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRect>
#include <QWidget>
#include <cstdint>
#include <functional>

#include "events/evntFile.h"

namespace zv {

// True while any modal dialog of the application is showing.
bool IsModalFormShowing();

// Placement of a pop-up on its monitor: moved just inside, or kept off Exclude by
// trying below, above, right and left of it in turn.
QRect FitRectToMonitor(const QRect& r, const QRect& monitor);
QRect PlaceRectBesideRect(const QRect& r, const QRect& exclude, const QRect& monitor);

class TBaseForm : public QWidget {
  Q_OBJECT
 public:
  explicit TBaseForm(QWidget* parent = nullptr, Qt::WindowFlags f = {});
};

enum TDialogMode : uint8_t { dmOK, dmOKCancel };

class TDialogBaseForm : public QDialog {
  Q_OBJECT
 public:
  explicit TDialogBaseForm(QWidget* parent = nullptr);
  TDialogMode DialogMode() const { return FDialogMode; }
  void SetDialogMode(TDialogMode m);
  QPushButton* ButtonOK;
  QPushButton* ButtonCancel;

 protected:
  void reject() override;

 private:
  TDialogMode FDialogMode = TDialogMode(255);
};

// The drop-down panel. While shown it watches the application's events (its three
// hooks): a press outside closes it with result 1, Enter, Tab or Space with 1, Escape
// with 2 (the press and the key still reach their window); a release of the drag that
// opened it closes it once DragCloseTime has passed; shortcuts do not fire; the
// application losing focus closes it with 1.
class TPopupBaseForm : public TBaseForm {
  Q_OBJECT
 public:
  explicit TPopupBaseForm(QWidget* parent = nullptr);
  ~TPopupBaseForm() override;

  int PopupResult() const { return FPopupResult; }
  bool Down() const { return FDown; }
  bool Dragging() const { return FDragging; }
  bool DragClose = false;
  uint32_t DragCloseTime = 1000;

  virtual void ShowPopUp(int X, int Y, const QRect* Exclude);
  virtual void ClosePopUp();
  void CloseWithResult(int result);

  std::function<void(TPopupBaseForm*)> OnPopupOpen, OnPopupClose;

  // The millisecond clock of the drag-close rule.
  static uint32_t (*Clock)();

 protected:
  virtual void LoadSettings() {}
  virtual void SaveSettings() {}
  virtual void DoPopupOpen() {
    if (OnPopupOpen) OnPopupOpen(this);
  }
  virtual void DoPopupClose() {
    if (OnPopupClose) OnPopupClose(this);
  }
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  void onApplicationState(Qt::ApplicationState s);
  bool ownsPressTarget(QWidget* w) const;
  bool FInModal = false;
  QPointer<QWidget> FOpenModal;  // the modal dialog the pop-up was opened over, if any
  int FPopupResult = 0;
  bool FDown = false;
  bool FDragging = false;
  QPoint FLastPos;
  uint32_t FLastTime = 4294967295u;
  QMetaObject::Connection FStateHook;
};

// The modeless progress window; also the engine's progress interface.
class TProgressDlg : public TBaseForm, public IEventProgress {
  Q_OBJECT
 public:
  explicit TProgressDlg(QWidget* parent = nullptr);
  void setCaption(const QString& t);
  void setMsg1(const QString& t);
  void setMsg2(const QString& t);
  bool start(QWidget* owner, int32_t stp, int32_t val, bool AShowTop);
  int reset(int32_t stp, int32_t val);
  int setStep(int32_t v);
  int incStep(int32_t d);
  int getPercent() const { return ProgressBar1->value(); }

  // IEventProgress
  void reset(uint32_t steps, uint32_t position) override { reset(int32_t(steps), int32_t(position)); }
  void incStep(uint32_t n) override { incStep(int32_t(n)); }
  void setMsg2(const std::string& text) override { setMsg2(QString::fromStdString(text)); }

  QProgressBar* ProgressBar1;
  QLabel *Label1, *Label2, *Label3;

 private:
  void refresh();
  QWidget* ownerForm = nullptr;
  int32_t steps = 1, value = 0;
};

// The percentage a progress step shows: v * 100 / steps, 100 only from 100 up.
int ProgressPercent(int64_t v, int32_t steps);

// The product caption of the progress windows.
QString ProductCaption();

// Makes, fills and starts a progress dialog; null when that failed. The caller frees it.
TProgressDlg* ShowProgressDlg(QWidget* AOwner, int32_t Steps, const QString& Msg1, const QString& Msg2,
                              bool StayOnTop);

}  // namespace zv
