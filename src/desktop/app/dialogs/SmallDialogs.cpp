/*
 * Builds small fixed-layout modal dialogs and runs them. The Exec functions share one pattern:
 * create the form on the stack, fill it from the caller's values, call RunModalDialog, and copy
 * results back only after Accepted, so a cancel leaves the caller's values alone. The playback
 * export form differs: it holds a reference to the profile and writes it from OK's click. Folder
 * buttons go through the replaceable ChooseFolder, whose empty result means the edit keeps its
 * text.
 */
#include "app/dialogs/SmallDialogs.h"

#include <QFileDialog>
#include <algorithm>
#include <QKeyEvent>

#include "app/dialogs/NewDocumentDialog.h"
#include "panels/colour/DlgValue.h"

namespace zv {

// Path separators are not listed, so they pass. Control characters pass too, which matters because
// eventFilter asks about the text of every key press in the folder edit: Backspace, for instance,
// carries a control character and must still reach the edit.
bool FolderCharAllowed(char32_t c) {
  switch (c) {
    case ':': case '*': case '?': case '"': case '<': case '>': case '|':
      return false;
    default:
      return true;
  }
}

// A cancelled Qt dialog returns a null QString, which becomes the empty string that callers test
// for.
std::function<std::string(QWidget*, const std::string&)> ChooseFolder = [](QWidget* owner, const std::string& start) {
  return QFileDialog::getExistingDirectory(owner, QString(), QString::fromStdString(start)).toStdString();
};

// ---- event export --------------------------------------------------------------------------

TFormEventExport::TFormEventExport(CAppProfile& profile, bool /*openForm*/, QWidget* parent)
    : TDialogBaseForm(parent), FProfile(profile) {
  setWindowTitle(tr("Playback Export"));
  resize(400, 290);
  ChkSerialImages = new QCheckBox(tr("&Serial PNG images"), this);
  ChkSerialImages->setGeometry(12, 10, 280, 22);
  ChkGIFAnimation = new QCheckBox(tr("Animated &GIF"), this);
  ChkGIFAnimation->setGeometry(12, 34, 280, 22);
  makeLabel(this, tr("&Folder:"), 12, 64, 60);
  EdtExportPath = new QLineEdit(this);
  EdtExportPath->setGeometry(76, 62, 220, 22);
  BtnExportPath = new QPushButton(tr("..."), this);
  BtnExportPath->setGeometry(300, 61, 88, 24);
  GroupBoxAnimation = new QGroupBox(tr("Animation"), this);
  GroupBoxAnimation->setGeometry(8, 94, 384, 130);
  makeLabel(GroupBoxAnimation, tr("Length:"), 10, 24, 80);
  NumLength.make(GroupBoxAnimation, 94, 22, 60, "%1.0f", 15, 1, 300);
  NumLength.edt->setMaxLength(3);
  makeLabel(GroupBoxAnimation, tr("seconds"), 160, 24, 70);
  makeLabel(GroupBoxAnimation, tr("Frame rate:"), 10, 52, 80);
  NumFPS.make(GroupBoxAnimation, 94, 50, 60, "%1.0f", 8, 1, 25);
  makeLabel(GroupBoxAnimation, tr("frames/s"), 160, 52, 70);
  makeLabel(GroupBoxAnimation, tr("Size:"), 10, 80, 80);
  NumWidth.make(GroupBoxAnimation, 94, 78, 60, "%1.0f", 640, 8, 10000);
  makeLabel(GroupBoxAnimation, QString::fromUtf8("\u00D7"), 160, 80, 14);
  NumHeight.make(GroupBoxAnimation, 176, 78, 60, "%1.0f", 640, 8, 10000);
  makeLabel(GroupBoxAnimation, tr("pixel"), 242, 80, 60);
  ChkLoop = new QCheckBox(tr("&Loop"), GroupBoxAnimation);
  ChkLoop->setGeometry(10, 104, 200, 22);
  ChkOpenDialog = new QCheckBox(tr("Show this when a recording is &opened"), this);
  ChkOpenDialog->setGeometry(12, 230, 300, 22);
  ButtonOK->setGeometry(204, 258, 88, 24);
  ButtonCancel->setGeometry(300, 258, 88, 24);
  // 1. From the profile.
  ChkSerialImages->setChecked(profile.ExportSerialImages);
  ChkGIFAnimation->setChecked(profile.ExportGIFAnimation);
  EdtExportPath->setText(QString::fromStdString(profile.ExportPath));
  // The profile's numbers go in as floats because the number fields work on floats; StoreProfile
  // casts them back to int32_t.
  NumLength.num.SetValue(float(profile.AnimationLength));
  NumFPS.num.SetValue(float(profile.AnimationFPS));
  NumWidth.num.SetValue(float(profile.ExportGIFWidth));
  NumHeight.num.SetValue(float(profile.ExportGIFHeight));
  ChkLoop->setChecked(profile.AnimationLoop);
  ChkOpenDialog->setChecked(profile.ShowDialogOnOpenEvent);
  // Connected only after the profile's values are in, so loading them does not run UpdateEnabled
  // for each box. The single call at the end of the constructor sets the first state; it is needed
  // because a box that stays unchecked emits no toggled signal.
  connect(ChkSerialImages, &QCheckBox::toggled, this, [this] { UpdateEnabled(); });
  connect(ChkGIFAnimation, &QCheckBox::toggled, this, [this] { UpdateEnabled(); });
  connect(BtnExportPath, &QPushButton::clicked, this, [this] {
    const std::string f = ChooseFolder(this, EdtExportPath->text().toStdString());
    if (!f.empty()) EdtExportPath->setText(QString::fromStdString(f));
  });
  // Storing hangs on the click of OK, so cancelling leaves the profile unchanged. Calling accept()
  // directly would not pass through this connection.
  connect(ButtonOK, &QPushButton::clicked, this, [this] { StoreProfile(); });
  UpdateEnabled();
}

// The folder serves both kinds of output, the animation group only the GIF. With serial images
// alone checked, the folder edit and its button are enabled and the group is grey; with neither
// checked, all are grey. Disabling the group box also disables the fields inside it, so they need
// no calls of their own.
void TFormEventExport::UpdateEnabled() {
  const bool gif = ChkGIFAnimation->isChecked();
  GroupBoxAnimation->setEnabled(gif);
  const bool any = gif || ChkSerialImages->isChecked();
  EdtExportPath->setEnabled(any);
  BtnExportPath->setEnabled(any);
}

// Greyed fields are stored as well, so the length, rate and size survive a session in which GIF
// output is switched off. The casts to int32_t drop any fraction.
void TFormEventExport::StoreProfile() {
  FProfile.ExportSerialImages = ChkSerialImages->isChecked();
  FProfile.ExportGIFAnimation = ChkGIFAnimation->isChecked();
  FProfile.ExportPath = EdtExportPath->text().toStdString();
  FProfile.ExportGIFWidth = int32_t(NumWidth.value());
  FProfile.ExportGIFHeight = int32_t(NumHeight.value());
  FProfile.AnimationLength = int32_t(NumLength.value());
  FProfile.AnimationFPS = int32_t(NumFPS.value());
  FProfile.AnimationLoop = ChkLoop->isChecked();
  FProfile.ShowDialogOnOpenEvent = ChkOpenDialog->isChecked();
}

// Nothing is copied back here, since the form works on the caller's profile itself; the result
// only tells OK from cancel.
bool ExecEventExportDialog(bool openForm, CAppProfile& profile) {
  TFormEventExport form(profile, openForm);
  return RunModalDialog(form) == QDialog::Accepted;
}

// ---- maximum size --------------------------------------------------------------------------

TFormForce::TFormForce(QWidget* parent) : TDialogBaseForm(parent) {
  setWindowTitle(tr("Largest Size"));
  resize(330, 80);
  makeLabel(this, tr("&Width:"), 12, 14, 60);
  NumWidth.make(this, 76, 12, 50, "%1.0f", 16, 16, 256, 90);
  makeLabel(this, tr("&Height:"), 12, 44, 60);
  NumHeight.make(this, 76, 42, 50, "%1.0f", 16, 16, 256, 90);
  // Each callback captures the address of its own SDlgNum member, so that a change of the number
  // moves its slider. The pointer is valid only as long as this form lives.
  for (SDlgNum* n : {&NumWidth, &NumHeight}) n->num.OnChange = [n](TNumMngr*) { n->syncTrack(); };
  ButtonOK->setGeometry(232, 12, 88, 24);
  ButtonCancel->setGeometry(232, 44, 88, 24);
}

// The members are destroyed before the QWidget base deletes the child widgets. Dropping the
// callbacks first ensures that no change reported during the teardown reaches syncTrack on a dying
// SDlgNum.
TFormForce::~TFormForce() {
  for (SDlgNum* n : {&NumWidth, &NumHeight}) n->num.OnChange = nullptr;
}

bool ExecMaxSizeDialog(int32_t& width, int32_t& height) {
  TFormForce form;
  form.NumWidth.num.SetValue(float(width));
  form.NumHeight.num.SetValue(float(height));
  if (RunModalDialog(form) != QDialog::Accepted) return false;
  // Both numbers are read from the still living form and rounded to whole pixels; after a cancel
  // neither reference has been touched.
  width = ToWholePixels(form.NumWidth.value());
  height = ToWholePixels(form.NumHeight.value());
  return true;
}

// ---- log count -----------------------------------------------------------------------------

bool ExecLogCountDialog(int32_t& count) {
  TFormValue form;
  form.setWindowTitle(QObject::tr("Event Log"));
  form.StaticValue->setText(QObject::tr("&Keep"));
  form.StaticValueUnit->setText(QObject::tr("lines"));
  form.EdtValue->SetFormatString("%1.0f");
  // The count starts at the caller's value within a range of 0 to 50.
  form.NumValue.SetValues(float(count), 0, 50);
  form.NumValueChange();
  if (RunModalDialog(form) != QDialog::Accepted) return false;
  count = form.IntValue();
  return true;
}

// ---- selection grow and shrink --------------------------------------------------------------

bool ExecSelectionAmountDialog(int32_t& amount, bool grow) {
  TFormValue form;
  form.setWindowTitle(grow ? QObject::tr("Expand Selection") : QObject::tr("Shrink Selection"));
  form.StaticValue->setText(QObject::tr("&Width"));
  form.StaticValueUnit->setText(QObject::tr("px"));
  form.EdtValue->SetFormatString("%1.0f");
  // Only the starting value is clamped: an amount of 0 opens as 1 and 50 opens as 32. The caller's
  // variable keeps its old number, even one out of range, unless OK is chosen.
  form.NumValue.SetValues(float(std::clamp(amount, 1, 32)), 1, 32);
  form.NumValue.SetValueDefault(1);
  form.NumValue.SetValueCenter(16);
  form.NumValueChange();
  if (RunModalDialog(form) != QDialog::Accepted) return false;
  amount = form.IntValue();
  return true;
}

// ---- save layers as pictures ---------------------------------------------------------------

TFormSaveAllLayer::TFormSaveAllLayer(QWidget* parent) : TDialogBaseForm(parent) {
  setWindowTitle(tr("Save Layers as Pictures"));
  resize(420, 110);
  makeLabel(this, tr("&Folder:"), 12, 14, 80);
  SaveFolderEdit = new QLineEdit(this);
  SaveFolderEdit->setGeometry(96, 12, 200, 22);
  // Sends the edit's events through eventFilter first, which can refuse a key before the edit sees
  // it.
  SaveFolderEdit->installEventFilter(this);
  BrowseButton = new QPushButton(tr("..."), this);
  BrowseButton->setGeometry(300, 11, 24, 24);
  makeLabel(this, tr("File &name:"), 12, 44, 80);
  FileHeadEdit = new QLineEdit(this);
  FileHeadEdit->setGeometry(96, 42, 200, 22);
  FileHeadEdit->installEventFilter(this);
  OutputOnlyVisLayerCheckBox = new QCheckBox(tr("Only &visible layers"), this);
  OutputOnlyVisLayerCheckBox->setGeometry(96, 72, 220, 22);
  OutputOnlyVisLayerCheckBox->setChecked(true);
  ButtonOK->setGeometry(324, 12, 88, 24);
  ButtonCancel->setGeometry(324, 44, 88, 24);
  connect(BrowseButton, &QPushButton::clicked, this, [this] {
    const std::string f = ChooseFolder(this, SaveFolderEdit->text().toStdString());
    // setText is not a key press, so the filter does not apply: a chosen path that contains a
    // drive colon arrives whole.
    if (!f.empty()) SaveFolderEdit->setText(QString::fromStdString(f));
  });
}

// Returning true swallows the whole key press, so a refused character never appears. A "?" typed
// in either edit's allowed set is looked up by the edit it was meant for, since the two edits have
// different rules.
bool TFormSaveAllLayer::eventFilter(QObject* o, QEvent* e) {
  if ((o == SaveFolderEdit || o == FileHeadEdit) && e->type() == QEvent::KeyPress) {
    const QString t = static_cast<QKeyEvent*>(e)->text();
    // A key without text, such as an arrow, skips the loop and goes on to the base class. One
    // refused character is enough to reject the entire event.
    for (QChar c : t)
      if (!(o == SaveFolderEdit ? FolderCharAllowed(c.unicode()) : FileNameCharAllowed(c.unicode()))) return true;
  }
  return TDialogBaseForm::eventFilter(o, e);
}

// Only the file name travels in. The folder edit starts empty and the visible-layers box starts
// checked, whatever value holds; all three fields are written on OK.
bool ExecSaveAllLayerDialog(SSaveAllLayerValue& value) {
  TFormSaveAllLayer form;
  form.FileHeadEdit->setText(QString::fromStdString(value.fileName));
  if (RunModalDialog(form) != QDialog::Accepted) return false;
  value.FolderPath = form.SaveFolderEdit->text().toStdString();
  value.fileName = form.FileHeadEdit->text().toStdString();
  value.onlyVisibleLayer = form.OutputOnlyVisLayerCheckBox->isChecked();
  return true;
}

// ---- workspaces ----------------------------------------------------------------------------

TFormWorkspaceName::TFormWorkspaceName(QWidget* parent) : TDialogBaseForm(parent) {
  setWindowTitle(tr("Save Workspace"));
  resize(330, 120);
  makeLabel(this, tr("&Name:"), 12, 14, 60);
  EdtName = new QLineEdit(this);
  EdtName->setGeometry(76, 12, 148, 22);
  // The group only lists what is kept; it is never read back, so no member points to it and the
  // form owns it as its parent.
  auto* g = new QGroupBox(tr("A workspace keeps"), this);
  g->setGeometry(8, 44, 216, 68);
  makeLabel(g, tr("Panel positions"), 10, 20, 200);
  makeLabel(g, tr("Keyboard shortcuts"), 10, 42, 200);
  ButtonOK->setGeometry(232, 12, 88, 24);
  ButtonCancel->setGeometry(232, 44, 88, 24);
  EdtName->setFocus();
}

// The text comes back exactly as entered, without trimming or checking, so the caller can receive
// true together with an empty name.
bool ExecWorkspaceNameDialog(std::string& name) {
  TFormWorkspaceName form;
  form.EdtName->setText(QString::fromStdString(name));
  if (RunModalDialog(form) != QDialog::Accepted) return false;
  name = form.EdtName->text().toStdString();
  return true;
}

TFormWorkspaceDelete::TFormWorkspaceDelete(const CAppProfile& profile, QWidget* parent) : TDialogBaseForm(parent) {
  setWindowTitle(tr("Delete Workspace"));
  resize(330, 80);
  CmbWorkspaceList = new QComboBox(this);
  CmbWorkspaceList->setGeometry(12, 12, 208, 22);
  for (const std::string& n : profile.WorkSpaceList) CmbWorkspaceList->addItem(QString::fromStdString(n));
  // An index of -1 marks an empty list; ExecWorkspaceDeleteDialog relies on it to tell that
  // nothing was chosen.
  CmbWorkspaceList->setCurrentIndex(profile.WorkSpaceList.empty() ? -1 : 0);
  ButtonOK->setGeometry(232, 12, 88, 24);
  ButtonCancel->setGeometry(232, 44, 88, 24);
}

// Deletes nothing itself: the profile is const here, and the caller gets the chosen entry's name
// rather than its position.
bool ExecWorkspaceDeleteDialog(const CAppProfile& profile, std::string& name) {
  TFormWorkspaceDelete form(profile);
  if (RunModalDialog(form) != QDialog::Accepted) return false;
  // Nothing listed, nothing chosen: nothing to delete.
  if (form.CmbWorkspaceList->currentIndex() < 0) return false;
  name = form.CmbWorkspaceList->currentText().toStdString();
  return true;
}

}  // namespace zv
