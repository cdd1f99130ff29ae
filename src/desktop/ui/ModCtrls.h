// The controls through which a user reads and types the numbers of a TNumMngr: the
// number edit, the number label, the text and number labels that turn into an edit
// box when clicked (sharing one hidden editor each), and the hover tests every
// owner-drawn control of the toolkit uses.
#pragma once
#include <QLabel>
#include <QLineEdit>
#include <functional>
#include <string>

#include "ui/NumMngr.h"

class QMenu;

namespace zv {

// ---- hover tests ----------------------------------------------------------------
// The read-only flag of a control: while set, its mouse handlers do nothing.
void SetNoStdEvents(QWidget* w, bool on);
bool HasNoStdEvents(const QWidget* w);
// A control's own read-only flag set to b, and the control's mouse handlers off with it
// (a disabled control is left off when the flag clears).
void SetReadOnlyFlag(QWidget* w, bool& flag, bool b);
// Visible, enabled and not read-only.
bool IsGraphicControlActive(const QWidget* w);
// The same, then every sibling is told the mouse left it, so only one shows hover.
bool EnterGraphicControl(QWidget* w);
// As EnterGraphicControl and no widget holds the mouse grab.
bool EnterControl(QWidget* w);
bool LeaveControl(const QWidget* w);
void LeaveSiblings(QWidget* w);

// The number edit: a right-aligned edit bound to a model.
class TNumEdit : public QLineEdit, public INumAssociate {
  Q_OBJECT
 public:
  explicit TNumEdit(QWidget* parent = nullptr);
  ~TNumEdit() override;
  TNumMngr* Associate() const { return FAssociate; }
  void SetAssociate(TNumMngr* m) override;
  void UpdateValues() override;
  const std::string& FormatString() const { return FFormatString; }
  void SetFormatString(const std::string& s);
  // The width that shows the model's widest value (its least or its greatest) whole.
  int WidthForRange() const;
  // The edit's context menu, its Cut and Paste bound to the slots below.
  QMenu* createStandardContextMenu();

 public slots:
  // QLineEdit's own cut() and paste() leave the model alone; these hide them: a cut
  // resets the model to its default, a paste commits the text.
  void cut();
  void paste();

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  void contextMenuEvent(QContextMenuEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;
  void showEvent(QShowEvent* e) override;
  // Commits the typed text through the model.
  void commitText();

 private:
  void onTextEdited(const QString& text);
  std::string FFormatString = "%1.0f";
  TNumMngr* FAssociate = nullptr;
};

// The shared in-place editors. While one is entered it watches every event of the
// application: Enter, Space or a click outside end it with result 1, Escape with 2,
// Tab with 1 and a walk to the next field; Ctrl and Alt shortcuts are swallowed.
class TCaptureHooks : public QObject {
 public:
  explicit TCaptureHooks(QLineEdit* edit) : m_edit(edit) {}
  void install();
  void remove();
  bool installed() const { return m_on; }
  int EditResult = 0;
  std::function<void()> onEnd;                // the editing ends (result set)
  std::function<void(bool shift)> onTabExit;  // Tab left the editor
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  QLineEdit* m_edit;
  bool m_on = false;
};

class TCaptureEdit : public QLineEdit {
 public:
  TCaptureEdit();
  TCaptureHooks Hooks{this};
};
class TCaptureNumEdit : public TNumEdit {
 public:
  TCaptureNumEdit();
  TCaptureHooks Hooks{this};
};
TCaptureEdit& SharedTextEditor();
TCaptureNumEdit& SharedNumberEditor();
// Ends an editing whose owner goes away: hooks off, editor hidden and unparented.
void AbandonEditor(QLineEdit& ed, TCaptureHooks& hooks);

// The number label: the model's value as a right-justified caption.
class TNumLabel : public QLabel, public INumAssociate {
  Q_OBJECT
 public:
  explicit TNumLabel(QWidget* parent = nullptr);
  ~TNumLabel() override;
  TNumMngr* Associate() const { return FAssociate; }
  void SetAssociate(TNumMngr* m) override;
  void UpdateValues() override;
  const std::string& FormatString() const { return FFormatString; }
  void SetFormatString(const std::string& s) { FFormatString = s; }

 protected:
  std::string FFormatString = "%1.0f";
  TNumMngr* FAssociate = nullptr;
};

// A text label that becomes an edit box when clicked.
class TLabelEdit : public QLabel {
  Q_OBJECT
 public:
  explicit TLabelEdit(QWidget* parent = nullptr);
  ~TLabelEdit() override;
  int MaxLength = 0;
  bool ReadOnly = false;
  std::function<void(TLabelEdit*)> OnEditEnter, OnEditExit, OnChange;
  bool IsEditing() const;

 protected:
  void mousePressEvent(QMouseEvent* e) override;
  void enterEvent(QEnterEvent* e) override;
  void leaveEvent(QEvent* e) override;
  void paintEvent(QPaintEvent* e) override;

 private:
  void endEditing();
  QCursor FOldCursor;
  bool FHovered = false;
  bool FEditing = false;
};

// A number label that becomes the shared number editor when clicked; Tab walks on.
class TNumLabelEdit : public TNumLabel {
  Q_OBJECT
 public:
  explicit TNumLabelEdit(QWidget* parent = nullptr);
  ~TNumLabelEdit() override;
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool b);
  int MaxLength = 16;
  QWidget* TabNext = nullptr;
  QWidget* TabPrev = nullptr;
  std::function<void(TNumLabelEdit*)> OnEditEnter, OnEditExit;
  bool IsEditing() const;
  // Starts editing as a left press would.
  bool BeginEdit();

 protected:
  void mousePressEvent(QMouseEvent* e) override;
  void enterEvent(QEnterEvent* e) override;
  void leaveEvent(QEvent* e) override;
  void paintEvent(QPaintEvent* e) override;

 private:
  void endEditing(bool tab, bool shift);
  bool FEditing = false;
  bool FReadOnly = false;
  float FOldValue = 0;
  QCursor FOldCursor;
  bool FHovered = false;
};

// Sends a left press to the middle of a control (how Tab walks to the next label).
void SendLeftPress(QWidget* target);

}  // namespace zv
