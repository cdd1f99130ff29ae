/*
 * Builds the frame of a set editor by rewiring the two inherited buttons and filling a drop-down
 * with the set commands. Apply and the menu entries end in pure virtual methods, so a derived
 * editor supplies the work and this code keeps to widgets and wiring. The virtual calls sit in
 * lambdas that run on a click, after construction, and so reach the derived class.
 */
#include "panels/colour/PresetEditorShell.h"

namespace zv {

TPresetEditorShell::TPresetEditorShell(QWidget* parent) : TDialogBaseForm(parent) {
  resize(600, 400);
  ButtonOK->setText(tr("&Apply"));
  ButtonCancel->setText(tr("&Close"));
  ButtonOK->setGeometry(412, 368, 88, 24);
  ButtonCancel->setGeometry(504, 368, 88, 24);
  // Apply stores the edit and keeps the dialog; Close ends it with OK.
  disconnect(ButtonOK, nullptr, nullptr, nullptr);
  // The null receiver drops whatever was connected to the button, so a click runs just the lambda
  // below.
  disconnect(ButtonCancel, nullptr, nullptr, nullptr);
  connect(ButtonOK, &QPushButton::clicked, this, [this] { ButtonOKClick(); });
  connect(ButtonCancel, &QPushButton::clicked, this, [this] { done(QDialog::Accepted); });
  LblPath = new TPathLabel(this);
  LblPath->setGeometry(8, 366, 300, 20);
  PopSet = new QMenu(this);
  MenuSetRevert = PopSet->addAction(tr("Revert"));
  MenuSetAppend = PopSet->addAction(tr("Append..."));
  MenuSetOpen = PopSet->addAction(tr("Open..."));
  PopSet->addSeparator();
  MenuSetSave = PopSet->addAction(tr("Save..."));
  for (QAction* a : {MenuSetRevert, MenuSetAppend, MenuSetOpen})
    connect(a, &QAction::triggered, this, [this, a] { MenuSetLoadClick(a); });
  connect(MenuSetSave, &QAction::triggered, this, [this] { MenuSetSaveClick(); });
  DropSet = new QToolButton(this);
  DropSet->setText(tr("Set"));
  DropSet->setPopupMode(QToolButton::InstantPopup);
  DropSet->setMenu(PopSet);
  DropSet->setGeometry(312, 366, 60, 22);
}

}  // namespace zv
