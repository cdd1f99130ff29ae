/*
 * Builds the dialog frame shared by the preset editors and turns its menu entries and wheel input
 * into calls on the list that a subclass returns from GetListView. The handlers that need the list
 * fetch it anew each time, and with a null list they do nothing or fall back to the base. Menu
 * states are worked out just before the menu opens, while ShowModal puts the subclass's settings
 * around the modal run.
 */
#include "panels/presets/PresetEditor.h"

#include <QWheelEvent>
#include <filesystem>

namespace zv {

namespace {

// SupportType is a set of bits, one type being tested through LvType. A null list supports
// nothing, so callers may pass the result of GetListView untested.
bool supports(const TzVListView* l, TListViewType t) {
  return l && (l->SupportType() & LvType(t));
}

}  // namespace

TFormPresetEditor::TFormPresetEditor(QWidget* parent) : TDialogBaseForm(parent) {
  resize(520, 380);
  BoxListView = new QWidget(this);
  BoxListView->setGeometry(8, 8, 180, 330);
  BoxPreview = new QWidget(this);
  BoxPreview->setGeometry(420, 8, 92, 92);
  LblPath = new TPathLabel(this);
  LblPath->setGeometry(8, 348, 150, 20);
  Menu = new QToolButton(this);
  Menu->setText(QStringLiteral("▼"));
  Menu->setGeometry(166, 348, 22, 20);
  Popup = new QMenu(this);
  MenuItemDuplicate = Popup->addAction(QObject::tr("Duplicate"), this, [this] { MenuItemDuplicateClick(); });
  MenuItemDelete = Popup->addAction(QObject::tr("Delete"), this, [this] { MenuItemDeleteClick(); });
  Popup->addSeparator();
  // The lambda takes i by value, so an entry keeps its own index. MenuDisp, kListDisplayNames and
  // kListDisplayTypes run in parallel and must stay in the same order.
  for (int i = 0; i < 7; ++i) {
    MenuDisp[size_t(i)] = Popup->addAction(QObject::tr(kListDisplayNames[i]), this, [this, i] { MenuDispClick(kListDisplayTypes[i]); });
    MenuDisp[size_t(i)]->setCheckable(true);
  }
  Popup->addSeparator();
  MenuSetRevert = Popup->addAction(QObject::tr("Revert"));
  MenuSetAppend = Popup->addAction(QObject::tr("Append..."));
  MenuSetSave = Popup->addAction(QObject::tr("Save..."));
  MenuSetOpen = Popup->addAction(QObject::tr("Replace..."));
  connect(Popup, &QMenu::aboutToShow, this, [this] { PopupPopup(); });
  connect(Menu, &QToolButton::clicked, this, [this] { Popup->popup(Menu->mapToGlobal(QPoint(0, Menu->height()))); });
  ButtonOK->setText(QObject::tr("Apply"));
  ButtonOK->setGeometry(420, 318, 92, 22);
  ButtonCancel->setText(QObject::tr("Close"));
  ButtonCancel->setGeometry(420, 346, 92, 22);
  // Apply keeps the dialog open; close ends it with OK.
  disconnect(ButtonOK, nullptr, this, nullptr);
  // With no signal or slot named, disconnect drops whatever the base connected from the button to
  // this dialog; left in place, those slots would run beside the handlers below.
  disconnect(ButtonCancel, nullptr, this, nullptr);
  connect(ButtonOK, &QPushButton::clicked, this, [this] { ButtonOKClick(); });
  connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::accept);
}

int TFormPresetEditor::ShowModal() {
  LoadSettings();
  const int r = exec();
  SaveSettings();
  return r;
}

// The focus moves before the button is disabled, since Qt gives no focus to a disabled widget.
// Only the label and the button change here; nothing is stored.
void TFormPresetEditor::ButtonOKClick() {
  ButtonOK->setFocus();  // a pending edit commits first
  LblPath->SetModified(true);
  ButtonOK->setEnabled(false);
}

void TFormPresetEditor::showPath(const std::string& path, bool modified) {
  LblPath->SetPath(QString::fromStdString(path));
  LblPath->SetModified(modified);
}

void TFormPresetEditor::layOutWide() {
  resize(600, 400);
  BoxListView->setGeometry(8, 8, 220, 290);
  BoxPreview->setGeometry(8, 304, 220, 28);
  LblPath->setGeometry(8, 366, 194, 20);
  Menu->setGeometry(206, 366, 22, 20);
  ButtonOK->setGeometry(412, 368, 88, 24);
  ButtonCancel->setGeometry(504, 368, 88, 24);
}

// The range test comes before the cast, so a number outside the enumeration never reaches the
// list.
void TFormPresetEditor::applyListType(TzVListView* l, int stored) {
  if (l && stored >= 0 && stored <= lvDropMulti && supports(l, TListViewType(stored)))
    l->SetListType(TListViewType(stored));
}

QAction* TFormPresetEditor::MenuDispOf(TListViewType t) const {
  for (int i = 0; i < 7; ++i)
    if (kListDisplayTypes[i] == t) return MenuDisp[size_t(i)];
  return nullptr;
}

// The destination is the item count, one past the last item: with 5 items, 0 to 4, the copy is
// asked for at 5. The list is both source and target.
void TFormPresetEditor::MenuItemDuplicateClick() {
  TzVListView* l = GetListView();
  if (!l || !l->CanDuplicateItem(l->ItemCount(), l, l->SelectIndex())) return;
  l->DuplicateItem(l, l->ItemCount(), l->SelectIndex(), true);
  UpdatePathLabel();  // the set now differs from its file
}

void TFormPresetEditor::MenuItemDeleteClick() {
  TzVListView* l = GetListView();
  if (!l || !l->CanDeleteItem(l->SelectIndex())) return;
  l->DeleteItem(l->SelectIndex(), true);
  UpdatePathLabel();
}

void TFormPresetEditor::MenuDispClick(TListViewType t) {
  TzVListView* l = GetListView();
  if (supports(l, t)) l->SetListType(t);
}

// Revert needs a changed set and a path that still names a regular file; the error_code overload
// makes a failed file query count as no instead of throwing.
void TFormPresetEditor::PopupPopup() {
  TzVListView* l = GetListView();
  if (!l) return;
  MenuItemDuplicate->setEnabled(l->CanDuplicateItem(l->ItemCount(), l, l->SelectIndex()));
  MenuItemDelete->setEnabled(l->CanDeleteItem(l->SelectIndex()));
  for (int i = 0; i < 7; ++i) {
    MenuDisp[size_t(i)]->setVisible(supports(l, kListDisplayTypes[i]));
    MenuDisp[size_t(i)]->setChecked(l->ListType() == kListDisplayTypes[i]);
  }
  std::error_code ec;
  const std::string p = GetPath();
  MenuSetRevert->setEnabled(l->Modified() && !p.empty() && std::filesystem::is_regular_file(p, ec));
  MenuSetAppend->setEnabled(true);
  MenuSetSave->setEnabled(true);
  MenuSetOpen->setEnabled(true);
}

// An event the list does not take is left unaccepted, so Qt may pass it on to the parent.
void TFormPresetEditor::wheelEvent(QWheelEvent* e) {
  if (TzVListView* l = GetListView()) {
    e->setAccepted(l->Scroll(e->angleDelta().y(), e->globalPosition().toPoint()));
    return;
  }
  TDialogBaseForm::wheelEvent(e);
}

}  // namespace zv
