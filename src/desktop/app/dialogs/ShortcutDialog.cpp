/*
 * Edits a working copy of the shortcut table, one command group at a time, in a grid that takes
 * key presses as the new shortcut. The event filter sends each press to keyDown, which checks it
 * and leaves a pending key plus flags in FState and FErrType; applyEdit then carries out what the
 * flags ask for on the working copy, and fillKeyList redraws the grid from it. The caller's table
 * changes only in ShowShortCutSetup, after OK.
 */
#include "app/dialogs/ShortcutDialog.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/ShortCutKeys.h"

namespace zv {

namespace {

// Without focus, a clicked button leaves the keyboard with the grid, where shortcuts are typed.
// Without auto-default, Return is not taken as a press of one of these buttons.
QPushButton* makeButton(const QString& text, QWidget* parent) {
  auto* b = new QPushButton(text, parent);
  b->setAutoDefault(false);
  b->setFocusPolicy(Qt::NoFocus);
  return b;
}

}  // namespace

TShortCutSetupForm::TShortCutSetupForm(const CShortCutMngr& main, QWidget* parent)
    : QDialog(parent), FMain(main), FShortCutMngrEdit(main) {
  setObjectName(QStringLiteral("ShortCutSetupForm"));
  setWindowTitle(QObject::tr("Keyboard Shortcuts"));
  main.makeViewList(FShortCutMngrEdit);

  TreeView = new QTreeWidget(this);
  TreeView->setHeaderHidden(true);
  TreeView->setFocusPolicy(Qt::NoFocus);
  // showGroup finds these nodes by position, using the subtype value as child index, and
  // TreeViewChanging finds them by label. Keep the order, and keep the labels distinct.
  auto* menuRoot = new QTreeWidgetItem(TreeView, {mainTypeName(smMenu)});
  for (int s = sbFile; s <= sbHelp; ++s) new QTreeWidgetItem(menuRoot, {subTypeName(TShortCutSubType(s))});
  new QTreeWidgetItem(TreeView, {mainTypeName(smTool)});
  new QTreeWidgetItem(TreeView, {mainTypeName(smEtc)});
  TreeView->expandAll();
  TreeView->setCurrentItem(menuRoot->child(0));
  TreeView->setFixedWidth(150);

  valueListEditor = new QTableWidget(0, 2, this);
  valueListEditor->setHorizontalHeaderLabels({QObject::tr("Command"), QObject::tr("Shortcut")});
  valueListEditor->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
  valueListEditor->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Fixed);
  valueListEditor->horizontalHeader()->resizeSection(1, 160);
  valueListEditor->verticalHeader()->hide();
  valueListEditor->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
  // Cells must not open an editor, because a key press in the grid is itself the input.
  valueListEditor->setEditTriggers(QAbstractItemView::NoEditTriggers);
  valueListEditor->setSelectionBehavior(QAbstractItemView::SelectRows);
  valueListEditor->setSelectionMode(QAbstractItemView::SingleSelection);
  valueListEditor->installEventFilter(this);

  lblMessage = new QLabel(this);
  lblMessage->setWordWrap(true);
  lblMessage->setMinimumHeight(48);
  lblMessage->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  lblMessage->setFrameShape(QFrame::StyledPanel);

  btnDecision = makeButton(QObject::tr("Confirm"), this);
  btnCancel1 = makeButton(QObject::tr("Undo"), this);
  btnAdd = makeButton(QObject::tr("Add Shortcut"), this);
  btnDelete = makeButton(QObject::tr("Delete Shortcut"), this);
  btnDup = makeButton(QObject::tr("Confirm and Remove Conflict"), this);
  btnInit = makeButton(QObject::tr("Defaults"), this);
  btnImport = makeButton(QObject::tr("Import..."), this);
  btnExport = makeButton(QObject::tr("Export..."), this);
  btnOk = makeButton(QObject::tr("OK"), this);
  btnCancel2 = makeButton(QObject::tr("Cancel"), this);

  auto* edit = new QHBoxLayout;
  for (QPushButton* b : {btnDecision, btnCancel1, btnAdd, btnDelete}) edit->addWidget(b);
  edit->addStretch();
  auto* right = new QVBoxLayout;
  right->addWidget(valueListEditor, 1);
  right->addLayout(edit);
  auto* dupRow = new QHBoxLayout;
  dupRow->addWidget(lblMessage, 1);
  dupRow->addWidget(btnDup, 0, Qt::AlignTop);
  right->addLayout(dupRow);
  auto* top = new QHBoxLayout;
  top->addWidget(TreeView);
  top->addLayout(right, 1);
  auto* bottom = new QHBoxLayout;
  for (QPushButton* b : {btnInit, btnImport, btnExport}) bottom->addWidget(b);
  bottom->addStretch();
  bottom->addWidget(btnOk);
  bottom->addWidget(btnCancel2);
  auto* all = new QVBoxLayout(this);
  all->addLayout(top, 1);
  all->addLayout(bottom);

  // Connected after the first node was made current, so TreeViewChanging has not run yet and the
  // list is filled by hand below.
  connect(TreeView, &QTreeWidget::currentItemChanged, this,
          [this](QTreeWidgetItem* node, QTreeWidgetItem*) { TreeViewChanging(node); });
  connect(valueListEditor, &QTableWidget::cellClicked, this, [this](int, int) { valueListEditorClick(); });
  connect(btnDecision, &QPushButton::clicked, this, &TShortCutSetupForm::btnDecisionClick);
  connect(btnCancel1, &QPushButton::clicked, this, &TShortCutSetupForm::btnCancel1Click);
  connect(btnAdd, &QPushButton::clicked, this, &TShortCutSetupForm::btnAddClick);
  connect(btnDelete, &QPushButton::clicked, this, &TShortCutSetupForm::btnDeleteClick);
  connect(btnDup, &QPushButton::clicked, this, &TShortCutSetupForm::btnDupClick);
  connect(btnInit, &QPushButton::clicked, this, &TShortCutSetupForm::btnInitClick);
  connect(btnImport, &QPushButton::clicked, this, &TShortCutSetupForm::btnImportClick);
  connect(btnExport, &QPushButton::clicked, this, &TShortCutSetupForm::btnExportClick);
  connect(btnOk, &QPushButton::clicked, this, &TShortCutSetupForm::btnOkClick);
  connect(btnCancel2, &QPushButton::clicked, this, &QDialog::reject);

  // Held as a replaceable function; btnInitClick skips the question when it is empty.
  confirmInit = [this] {
    // Yes throws the user's own keys away: Return answers No.
    return QMessageBox::question(this, windowTitle(), QObject::tr("Restore the default keyboard shortcuts?"),
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
  };
  fillKeyList();
  selectRow(0);
  resize(640, 460);
  // The dialog is never made smaller than it was made.
  FMinWidth = width();
  FMinHeight = height();
  setMinimumSize(FMinWidth, FMinHeight);
  resetEditState();
  clearModifiers();
  updateButtons();
}

// ---- grid ---------------------------------------------------------------------------

int TShortCutSetupForm::rowCount() const {
  return valueListEditor->rowCount();
}

int TShortCutSetupForm::currentRow() const {
  return valueListEditor->currentRow();
}

// Rows out of range are ignored, so callers may pass 0 or rowCount() - 1 for an empty list.
void TShortCutSetupForm::selectRow(int row) {
  if (row >= 0 && row < rowCount()) valueListEditor->setCurrentCell(row, 1);
}

// An empty name marks a further key of the command named in a row above.
QString TShortCutSetupForm::rowName(int row) const {
  const QTableWidgetItem* i = valueListEditor->item(row, 0);
  return i ? i->data(Qt::UserRole).toString() : QString();
}

QString TShortCutSetupForm::rowKey(int row) const {
  const QTableWidgetItem* i = valueListEditor->item(row, 1);
  return i ? i->text() : QString();
}

QString TShortCutSetupForm::message() const {
  return lblMessage->text();
}

// Rebuilds the rows from the working copy, which also throws away key text that was typed but not
// applied. The selection stays on the same row number, or on the last row when the list got
// shorter: row 5 of a list now 3 long becomes row 2.
void TShortCutSetupForm::fillKeyList() {
  const int keep = std::max(0, currentRow());
  valueListEditor->setRowCount(0);
  uint16_t prev = 0;
  bool first = true;
  for (int i = 0; i < FShortCutMngrEdit.count(); ++i) {
    const CShortCutObj& o = *FShortCutMngrEdit.getObj(i);
    // Menu entries must match the submenu as well; tools and the rest are chosen by main type
    // alone.
    const bool shown = FMainType == smMenu ? (o.FMainType == smMenu && o.FSubType == FSubType) : o.FMainType == FMainType;
    if (!shown) continue;
    const int row = valueListEditor->rowCount();
    valueListEditor->insertRow(row);
    // Only neighbouring entries of the same command are grouped: two keys in a row give a named
    // row and a blank one. The first flag is needed because a leading command numbered 0 would
    // equal the initial prev and lose its name.
    const QString name = !first && o.FCommand == prev ? QString() : FShortCutMngrEdit.getCommandString(FMainType, FSubType, i);
    // The row shows the name in the language chosen and keeps the one the table looks up.
    auto* item = new QTableWidgetItem(name.isEmpty() ? QString() : QObject::tr(name.toUtf8().constData()));
    item->setData(Qt::UserRole, name);
    valueListEditor->setItem(row, 0, item);
    valueListEditor->setItem(row, 1, new QTableWidgetItem(FShortCutMngrEdit.getKeyString(i)));
    prev = o.FCommand;
    first = false;
  }
  selectRow(std::min(keep, rowCount() - 1));
}

// Climbs from a blank row to the nearest named one, so an additional key finds its command.
QString TShortCutSetupForm::rowCommandName() const {
  for (int r = currentRow(); r >= 0; --r)
    if (!rowName(r).isEmpty()) return rowName(r);
  return {};
}

// Turns the grid row into an index in the working copy: the entry of the named row plus the
// distance below it. With the name on row 4, row 6 selected and the command starting at entry 20,
// the result is 22. This needs a command's entries to be adjacent and in grid order. It returns -1
// when no name or entry is found.
int TShortCutSetupForm::rowEntryIndex() const {
  int named = currentRow();
  while (named >= 0 && rowName(named).isEmpty()) --named;
  if (named < 0) return -1;
  const int first = FShortCutMngrEdit.getIndexFromCommand(rowName(named), FMainType, FSubType);
  return first < 0 ? -1 : first + (currentRow() - named);
}

// Drops the pending action without touching the working copy; the modifiers have their own reset.
void TShortCutSetupForm::resetEditState() {
  FState = 0;
  FErrType = seNone;
  lblMessage->clear();
}

void TShortCutSetupForm::clearModifiers() {
  FShift = FCtrl = FAlt = false;
}

// Everything is switched off first, so an empty list or a key refused as seSameGroup leaves no
// action open here. Otherwise a pending edit enables Confirm and Undo and blocks Add and Delete,
// while a row without a key, such as one just added, enables none of the four.
void TShortCutSetupForm::updateButtons() {
  btnDecision->setEnabled(false);
  btnCancel1->setEnabled(false);
  btnDelete->setEnabled(false);
  btnDup->setVisible(false);
  btnAdd->setEnabled(false);
  if (rowCount() == 0 || FErrType == seSameGroup) return;
  const bool hasKey = !rowKey(currentRow()).isEmpty();
  btnDecision->setEnabled(hasKey && has(stEdit));
  btnCancel1->setEnabled(hasKey && has(stEdit));
  btnAdd->setEnabled(FMainType != smTool && hasKey && !has(stEdit) && !has(stInsert));
  btnDelete->setEnabled(hasKey && !has(stEdit));
  btnDup->setVisible(FErrType == seDuplication);
}

// ---- editing ------------------------------------------------------------------------

void TShortCutSetupForm::applyEdit() {
  // A duplicate may pass because the conflict can be removed; other errors must not reach the
  // working copy.
  if (FErrType != seNone && FErrType != seDuplication) return;
  const uint16_t command = FShortCutMngrEdit.getCommandFromName(rowCommandName(), FMainType, FSubType);
  const int idx = rowEntryIndex();
  // One call performs one action, in the order delete, insert, edit, and clears only that flag. An
  // insert or edit flag therefore survives a delete, which applyEditRemovingConflicts depends on.
  if (has(stDelete)) {
    // For tools keep is always true. For other commands it is true only if the command holding
    // this key has no second one.
    bool keep = true;
    if (FMainType != smTool) {
      const int same = FShortCutMngrEdit.getIndexOfSameKey(FSetKey, FShift, FCtrl, FAlt);
      keep = !FShortCutMngrEdit.existMultipleKeys(FShortCutMngrEdit.getCommand(same));
    }
    // With a conflict the key is removed wherever it is used; otherwise only from the command of
    // the current row.
    if (has(stDuplication)) {
      FShortCutMngrEdit.deleteSameKeys(FSetKey, FShift, FCtrl, FAlt, keep);
    } else if (const CShortCutObj* o = FShortCutMngrEdit.getObj(idx)) {
      FShortCutMngrEdit.deleteKey(o->FCommand, FSetKey, FShift, FCtrl, FAlt, keep);
    }
    set(stDelete, false);
  } else if (has(stInsert)) {
    // A group other than the menus is stored with sbOther, matching what TreeViewChanging sets.
    if (idx >= 0)
      FShortCutMngrEdit.setData(idx, FMainType == smMenu ? smMenu : FMainType, FMainType == smMenu ? FSubType : sbOther,
                                command, FSetKey, FShift, FCtrl, FAlt);
    FShortCutMngrEdit.setType();
    clearModifiers();
    set(stInsert, false);
  } else if (has(stEdit)) {
    FShortCutMngrEdit.setKey(idx, FSetKey, FShift, FCtrl, FAlt);
    clearModifiers();
    set(stEdit, false);
  }
}

// Calls applyEdit twice: first to delete the key from its other users, then to give it to this
// row. If Ctrl+K belongs to another command, pass one deletes it there and pass two sets it here.
// stDuplication has to stay on through pass one, since it selects the deletion by key, and is
// cleared last.
void TShortCutSetupForm::applyEditRemovingConflicts() {
  const uint16_t key = FSetKey;
  const bool s = FShift, c = FCtrl, a = FAlt;
  set(stDelete, true);
  applyEdit();
  // A row that is being added keeps its insert flag; setting edit as well would leave a second
  // action pending.
  if (!has(stInsert)) set(stEdit, true);
  // Puts the combination back from the local copies, so the second pass uses the same key whatever
  // the first did to the fields.
  FSetKey = key, FShift = s, FCtrl = c, FAlt = a;
  // applyEdit works out the entry index again, which matters because the deletion may have moved
  // entries.
  applyEdit();
  updateButtons();
  set(stDuplication, false);
}

// Handles one key press in the grid. Arrows abandon the pending action, Return confirms it, Escape
// undoes it, and other keys become the new pending shortcut if checkError accepts them or finds
// only a duplicate.
void TShortCutSetupForm::keyDown(uint16_t key, bool shift, bool ctrl, bool alt) {
  if (currentRow() < 0) return;
  lblMessage->clear();
  btnDup->setVisible(false);
  if (key >= 0x25 && key <= 0x28) {
    resetEditState();
    updateButtons();
    return;
  }
  const QString name = rowCommandName();
  const int idx = rowEntryIndex();
  FPressShift = shift, FPressCtrl = ctrl, FPressAlt = alt;
  CShortCutObj cand;
  cand.FMainType = FMainType;
  const CShortCutObj* row = FShortCutMngrEdit.getObj(idx);
  // Outside the menus the subtype comes from the row's own entry, or is sbOther when there is
  // none.
  cand.FSubType = FMainType == smMenu ? FSubType : (row ? row->FSubType : sbOther);
  cand.FCommand = FShortCutMngrEdit.getCommandFromName(name, FMainType, FSubType);
  cand.FKey = key, cand.FShift = shift, cand.FCtrl = ctrl, cand.FAlt = alt;
  int dupIdx = 0;
  FErrType = FShortCutMngrEdit.checkError(cand, idx, dupIdx, !has(stInsert));
  const QString text = CShortCutMngr::getShortCutText(key, shift, ctrl, alt);
  // Pressing the shortcut the row already shows is no conflict: Ctrl+S on a row showing Ctrl+S
  // passes.
  if (FErrType == seSameGroup && rowKey(currentRow()) == text) FErrType = seNone;
  QString msg;
  if (FErrType != seNone) {
    // A refused key is still shown beside its message, except a fixed one. Only the cell changes;
    // the next fillKeyList restores the stored text.
    if (FErrType != seFixed) valueListEditor->item(currentRow(), 1)->setText(text);
    msg = FShortCutMngrEdit.getErrorString(key, shift, ctrl, alt, FErrType, dupIdx);
  } else if (key == VK_RETURN) {
    // Return is not the shortcut here but confirms the key pressed before it, so that stored key
    // is checked again. No stored key, or an error other than a duplicate, stops the confirmation.
    CShortCutObj again = cand;
    again.FKey = FSetKey, again.FShift = FShift, again.FCtrl = FCtrl, again.FAlt = FAlt;
    int d2 = 0;
    const TShortCutErrorType e2 = FSetKey ? FShortCutMngrEdit.checkError(again, idx, d2, false) : seNotUseKey;
    if (e2 != seNone && e2 != seDuplication) {
      updateButtons();
      return;
    }
    if (!has(stInsert)) set(stEdit, true);
    // The stored key has just passed, so the error is cleared. Whether conflicts must be removed
    // is still known from stDuplication, which the earlier key press set.
    FErrType = seNone;
    finishEdit(has(stDuplication));
    return;
  } else if (key == VK_ESCAPE) {
    // Refilling restores the stored text and also removes a row that Add had put in.
    fillKeyList();
    resetEditState();
    clearModifiers();
  } else {
    // Shift, Ctrl and Alt by themselves do not replace the pending key or the row's text, so
    // holding Ctrl on the way to Ctrl+K keeps what was there.
    if (key < VK_SHIFT || key > VK_MENU) {
      FSetKey = key, FShift = shift, FCtrl = ctrl, FAlt = alt;
      valueListEditor->item(currentRow(), 1)->setText(text);
    }
    set(stEdit, true);
  }
  if (FErrType == seDuplication) {
    // A duplicate is stored as the pending key too, so that btnDup or Return can apply it
    // afterwards.
    FSetKey = key, FShift = shift, FCtrl = ctrl, FAlt = alt;
    btnDup->setVisible(true);
    set(stDuplication, true);
  } else {
    set(stDuplication, false);
  }
  if (FErrType != seNone) lblMessage->setText(msg);
  updateButtons();
}

// Only key presses on the grid are caught. Swallowing them also keeps Escape from closing the
// dialog, so keyDown can use it as undo.
bool TShortCutSetupForm::eventFilter(QObject* o, QEvent* e) {
  if (o == valueListEditor && e->type() == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(e);
    const uint16_t vk = virtualKeyOf(*k);
    const Qt::KeyboardModifiers m = k->modifiers();
    keyDown(vk, m & Qt::ShiftModifier, m & Qt::ControlModifier, m & Qt::AltModifier);
    // Arrow keys still move the selection; every other key stays here.
    return !(vk >= 0x25 && vk <= 0x28);
  }
  return QDialog::eventFilter(o, e);
}

// Only changes the tree's selection; the resulting signal makes TreeViewChanging load the group. A
// subtype beyond sbHelp falls back to the first menu.
void TShortCutSetupForm::showGroup(TShortCutMainType m, TShortCutSubType s) {
  QTreeWidgetItem* node = m == smMenu ? TreeView->topLevelItem(0)->child(s <= sbHelp ? s : 0)
                                      : TreeView->topLevelItem(m == smTool ? 1 : 2);
  TreeView->setCurrentItem(node);
}

void TShortCutSetupForm::TreeViewChanging(QTreeWidgetItem* node) {
  if (!node) return;
  const QString t = node->text(0);
  for (TShortCutMainType m : {smMenu, smTool, smEtc})
    if (t == mainTypeName(m)) FMainType = m;
  // The menu root matches no submenu label, so this default makes it show the first one. For tools
  // and the rest it is replaced by sbOther below.
  FSubType = sbFile;
  for (int s = sbFile; s <= sbHelp; ++s)
    if (t == subTypeName(TShortCutSubType(s))) FSubType = TShortCutSubType(s), FMainType = smMenu;
  if (FMainType != smMenu) FSubType = sbOther;
  // Emptying the grid first clears the current row, so fillKeyList does not carry over the row
  // number of the previous group.
  valueListEditor->setRowCount(0);
  fillKeyList();
  selectRow(0);
  resetEditState();
  updateButtons();
}

// A click drops an unconfirmed key, because the list is filled again from the working copy. The
// guard keeps the grid intact while btnAddClick is building its new row.
void TShortCutSetupForm::valueListEditorClick() {
  if (has(stBtnAddClick)) return;
  resetEditState();
  fillKeyList();
  updateButtons();
}

// ---- buttons ------------------------------------------------------------------------

void TShortCutSetupForm::finishEdit(bool removingConflicts) {
  if (removingConflicts)
    applyEditRemovingConflicts();
  else
    applyEdit();
  // Runs only after the edit is applied, since applyEdit reads these flags. The refill then shows
  // what was really stored.
  resetEditState();
  fillKeyList();
  updateButtons();
}

// Focus goes back to the grid because key presses are caught only there.
void TShortCutSetupForm::btnDecisionClick() {
  finishEdit(FErrType == seDuplication);
  valueListEditor->setFocus();
}

void TShortCutSetupForm::btnCancel1Click() {
  resetEditState();
  fillKeyList();
  updateButtons();
  valueListEditor->setFocus();
}

void TShortCutSetupForm::btnDupClick() {
  applyEditRemovingConflicts();
  resetEditState();
  clearModifiers();
  fillKeyList();
  updateButtons();
  valueListEditor->setFocus();
}

// Adds a blank row to the grid only; the working copy changes when a key is typed and confirmed.
// Standing directly below the current row, the new one belongs to the same command: added under
// row 3, row 4 has no name and rowCommandName climbs to row 3.
void TShortCutSetupForm::btnAddClick() {
  set(stBtnAddClick, true);
  valueListEditor->setFocus();
  const int row = currentRow() + 1;
  valueListEditor->insertRow(row);
  valueListEditor->setItem(row, 0, new QTableWidgetItem(QString()));
  valueListEditor->setItem(row, 1, new QTableWidgetItem(QString()));
  selectRow(row);
  set(stBtnAddClick, false);
  set(stInsert, true);
  updateButtons();
}

void TShortCutSetupForm::btnDeleteClick() {
  set(stDelete, true);
  int after = currentRow();
  // Deleting the last additional key of a command should not move the selection to the next
  // command. With the name on row 4, a blank row 5 and another name on row 6, deleting row 5
  // selects row 4.
  if (rowName(after).isEmpty() && after + 1 < rowCount() && !rowName(after + 1).isEmpty()) --after;
  const CShortCutObj* o = FShortCutMngrEdit.getObj(rowEntryIndex());
  // An entry without a key has nothing to delete; the flag set above is then just cleared.
  if (o && o->FKey) {
    FSetKey = o->FKey, FShift = o->FShift, FCtrl = o->FCtrl, FAlt = o->FAlt;
    applyEdit();
  }
  resetEditState();
  clearModifiers();
  updateButtons();
  fillKeyList();
  selectRow(after);
  // Repeated because the buttons depend on the key of the row that is selected now.
  updateButtons();
  valueListEditor->setFocus();
}

// The defaults go into the working copy only, so Cancel still brings back the old shortcuts.
void TShortCutSetupForm::btnInitClick() {
  if (confirmInit && !confirmInit()) return;
  CShortCutMngr scratch;
  scratch.initShortCutAll();
  scratch.makeViewList(FShortCutMngrEdit);
  fillKeyList();
}

// The import is read into a scratch table and taken over only if it succeeds; otherwise the list
// stays as it was.
void TShortCutSetupForm::btnImportClick() {
  CShortCutMngr scratch;
  if (FShortCutMngrEdit.doImport(scratch)) {
    scratch.makeViewList(FShortCutMngrEdit);
    fillKeyList();
  }
}

void TShortCutSetupForm::btnExportClick() {
  FShortCutMngrEdit.doExport();
}

// A key that was typed but not confirmed is applied first. With no flag pending, applyEdit changes
// nothing.
void TShortCutSetupForm::btnOkClick() {
  applyEdit();
  accept();
}

// Returns 1 for OK and 2 for Cancel. Only OK copies the working table into main.
int ShowShortCutSetup(CShortCutMngr& main, QWidget* parent) {
  TShortCutSetupForm f(main, parent);
  // File dialogs are supplied only when main has no chooser of its own. The function refers to the
  // form f, so it is set on the form's working copy and not on main.
  if (!main.ui.chooseFile) {
    f.working().ui.chooseFile = [&f](bool save, const QString& proposed) {
      return save ? QFileDialog::getSaveFileName(&f, QObject::tr("Export Shortcuts"), proposed,
                                                 QObject::tr("Shortcut files (*.zsl)"))
                  : QFileDialog::getOpenFileName(&f, QObject::tr("Import Shortcuts"), proposed,
                                                 QObject::tr("Shortcut files (*.zsl)"));
    };
  }
  const int r = f.exec() == QDialog::Accepted ? 1 : 2;
  if (r == 1) main.copyAll(f.working());
  return r;
}

}  // namespace zv
