// The compact number field of the tool option panels: the value as text with a square
// arrow button. Clicking the text edits it in place; pressing the arrow opens a small
// pop-up slider that the same press can keep dragging. The plain arrow button exists
// alone as well.
#pragma once
#include <QWidget>
#include <functional>
#include <string>

#include "ui/NumMngr.h"
#include "ui/PopBase.h"
#include "ui/Trackbar.h"

namespace zv {

enum eNUDStatus : uint8_t { nudInactive, nudNone, nudHot, nudPushed };

class TTrackPopupForm : public TPopupBaseForm {
  Q_OBJECT
 public:
  TTrackPopupForm();
  // Raw pointer, null until it is set, so code that reads the value through it has to allow for a
  // form without a manager.
  TNumMngr* Associate = nullptr;
  // The default differs from TCustomNumPopupButton, whose Orientation starts as gtHorizontal: a
  // form that is not handed the button's setting stays vertical.
  TGraphicTrackbarOrientation Orientation = gtVertical;
  TGraphicTrackbarAlignRot AlignRot = gtTop;
  bool CenterLine = false;
  TGraphicTrackbar* TrackBar() const { return FTrackBar; }
  // Exclude is in screen coordinates, since the base compares it with the monitor's geometry; null
  // means there is no area to keep clear. The base version returns at once while the panel is
  // already down.
  void ShowPopUp(int X, int Y, const QRect* Exclude) override;
  void UpdateValues();

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  TGraphicTrackbar* FTrackBar;
};

// QWidget has to stay the first base: Qt's moc expects the QObject side at the head of the list.
class TCustomNumPopupButton : public QWidget, public INumAssociate {
  Q_OBJECT
 public:
  explicit TCustomNumPopupButton(QWidget* parent = nullptr);
  ~TCustomNumPopupButton() override;

  TNumMngr* Associate() const { return FAssociate; }
  void SetAssociate(TNumMngr* m) override;
  void UpdateValues() override;
  // The form pointer doubles as the open flag, so FForm must be null whenever no pop-up is up. It
  // is virtual because a derived field can have a different idea of being open.
  virtual bool IsPopupShowing() const { return FForm != nullptr; }
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool b);
  eNUDStatus Status() const { return FStatus; }
  TTrackPopupForm* Popup() const { return FForm; }

  TGraphicTrackbarOrientation Orientation = gtHorizontal;
  TGraphicTrackbarAlignRot AlignRot = gtTop;
  bool CenterLine = false;
  TPositionFilterEvent OnInFilter, OnOutFilter;
  // Either may be empty, and calling an empty std::function throws, so test it before the call.
  std::function<void(TCustomNumPopupButton*)> OnPopupOpen, OnPopupClose;

 protected:
  virtual void UpdateState();
  virtual void PopupOpen();
  virtual void PopupClose();
  // Opens the pop-up for a press at y (client coordinates) when allowed.
  void OpenFromPress(int pressY);
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;
  void changeEvent(QEvent* e) override;

  TNumMngr* FAssociate = nullptr;
  bool FHover = false;

 private:
  TTrackPopupForm* FForm = nullptr;
  float FOldValue = 0;
  eNUDStatus FStatus = nudInactive;
  bool FReadOnly = false;
};

class TNumLabelEditPopup : public TCustomNumPopupButton {
  Q_OBJECT
 public:
  explicit TNumLabelEditPopup(QWidget* parent = nullptr);
  ~TNumLabelEditPopup() override;
  void UpdateValues() override;
  bool IsPopupShowing() const override;
  const std::string& FormatString() const { return FFormatString; }
  void SetFormatString(const std::string& s);
  const QString& Text() const { return FText; }
  QRect LabelRect() const { return FLabelRect; }
  QRect ButtonRect() const { return FButtonRect; }
  int MaxLength = 16;
  // Plain pointers that Qt does not reset: a neighbour destroyed before this field must be cleared
  // here first.
  QWidget* TabNext = nullptr;
  QWidget* TabPrev = nullptr;
  std::function<void(TNumLabelEditPopup*)> OnEditEnter, OnEditExit;

 protected:
  void resizeEvent(QResizeEvent*) override;
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;

 private:
  void beginEdit();
  void endEditing(bool tab, bool shift);
  QString FText = QStringLiteral("0");
  // A printf pattern with no decimals: 2.6 gives "3", and 0 gives "0", the text FText starts with.
  std::string FFormatString = "%1.0f";
  bool FDown = false;
  bool FEditing = false;
  // Separate from the base's FOldValue, which is private there and out of reach here.
  float FEditOldValue = 0;
  QRect FLabelRect, FButtonRect;
};

}  // namespace zv
