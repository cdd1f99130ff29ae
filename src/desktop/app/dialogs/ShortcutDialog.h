// The keyboard shortcut setup: the groups of commands in a tree, the chosen group's
// commands with their keys in a grid; a key pressed on a row is checked against the
// table at once and confirmed with Enter or the confirm button. It works on a copy of
// the table, which OK hands back.
#pragma once
#include <QDialog>
#include <cstdint>

#include "app/ShortCut.h"

class QLabel;
class QPushButton;
class QTableWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace zv {

enum TShortCutState : uint8_t { stEdit = 1, stInsert = 2, stDelete = 4, stDuplication = 8, stBtnAddClick = 16 };

class TShortCutSetupForm : public QDialog {
  Q_OBJECT
 public:
  TShortCutSetupForm(const CShortCutMngr& main, QWidget* parent = nullptr);
  CShortCutMngr& working() { return FShortCutMngrEdit; }
  // Shows a group (as a click on its tree node).
  void showGroup(TShortCutMainType m, TShortCutSubType s);
  // The key pressed on the current row (virtual key and held modifiers).
  void keyDown(uint16_t key, bool shift, bool ctrl, bool alt);
  void selectRow(int row);
  int currentRow() const;
  QString rowName(int row) const;
  QString rowKey(int row) const;
  int rowCount() const;
  QString message() const;
  TShortCutErrorType errorType() const { return FErrType; }
  // Confirmation of the defaults' restore (tests answer it).
  std::function<bool()> confirmInit;

  QTreeWidget* TreeView;
  QTableWidget* valueListEditor;
  QLabel* lblMessage;
  QPushButton *btnDecision, *btnCancel1, *btnAdd, *btnDelete, *btnInit, *btnDup, *btnImport, *btnExport, *btnOk,
      *btnCancel2;

  void btnDecisionClick();
  void btnCancel1Click();
  void btnAddClick();
  void btnDeleteClick();
  void btnDupClick();
  void btnInitClick();
  void btnImportClick();
  void btnExportClick();
  void btnOkClick();

 protected:
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  void fillKeyList();
  QString rowCommandName() const;
  int rowEntryIndex() const;
  void resetEditState();
  void clearModifiers();
  void updateButtons();
  void applyEdit();
  void applyEditRemovingConflicts();
  // Applies the edit (taking the key from the commands that had it, or not), leaves the
  // editing state and shows the list and buttons anew.
  void finishEdit(bool removingConflicts);
  void TreeViewChanging(QTreeWidgetItem* node);
  void valueListEditorClick();
  bool has(TShortCutState s) const { return FState & s; }
  void set(TShortCutState s, bool on) { FState = on ? uint8_t(FState | s) : uint8_t(FState & ~s); }

  const CShortCutMngr& FMain;
  CShortCutMngr FShortCutMngrEdit;
  TShortCutMainType FMainType = smMenu;
  TShortCutSubType FSubType = sbFile;
  uint16_t FSetKey = 0;
  bool FShift = false, FCtrl = false, FAlt = false;
  bool FPressShift = false, FPressCtrl = false, FPressAlt = false;
  TShortCutErrorType FErrType = seNone;
  uint8_t FState = 0;
  int FMinWidth = 0, FMinHeight = 0;
};

// Runs the setup on a copy of the table; OK (1) copies the copy back, cancel (2) leaves
// the table as it was.
int ShowShortCutSetup(CShortCutMngr& main, QWidget* parent);

}  // namespace zv
