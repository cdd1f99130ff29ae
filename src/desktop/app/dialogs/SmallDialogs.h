// The shell's small dialogs: what a playback exports and where, the navigator's
// largest preview, the length of the event log list, saving every layer as a picture,
// and the workspace name and delete questions.
#pragma once
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <string>

#include "profile/AppProfile.h"
#include "app/dialogs/DialogRun.h"
#include "docview/LayerExport.h"
#include "ui/PopBase.h"

namespace zv {

// The folder and file-name edits' key filters: a folder keeps "/" (the separator of
// every path here) and "\"; a file name takes neither.
bool FolderCharAllowed(char32_t c);

// Chooses a folder; tests replace it. Empty: cancelled.
extern std::function<std::string(QWidget* owner, const std::string& start)> ChooseFolder;

class TFormEventExport : public TDialogBaseForm {
  Q_OBJECT
 public:
  TFormEventExport(CAppProfile& profile, bool openForm, QWidget* parent = nullptr);
  void UpdateEnabled();
  void StoreProfile();
  QCheckBox *ChkSerialImages, *ChkGIFAnimation, *ChkLoop, *ChkOpenDialog;
  QLineEdit* EdtExportPath;
  QPushButton* BtnExportPath;
  QGroupBox* GroupBoxAnimation;
  SDlgNum NumLength, NumFPS, NumWidth, NumHeight;

 private:
  CAppProfile& FProfile;
};

class TFormForce : public TDialogBaseForm {
  Q_OBJECT
 public:
  explicit TFormForce(QWidget* parent = nullptr);
  ~TFormForce() override;
  SDlgNum NumWidth, NumHeight;
};

class TFormSaveAllLayer : public TDialogBaseForm {
  Q_OBJECT
 public:
  explicit TFormSaveAllLayer(QWidget* parent = nullptr);
  QLineEdit *SaveFolderEdit, *FileHeadEdit;
  QPushButton* BrowseButton;
  QCheckBox* OutputOnlyVisLayerCheckBox;

 protected:
  bool eventFilter(QObject* o, QEvent* e) override;
};

class TFormWorkspaceName : public TDialogBaseForm {
  Q_OBJECT
 public:
  explicit TFormWorkspaceName(QWidget* parent = nullptr);
  QLineEdit* EdtName;
};

class TFormWorkspaceDelete : public TDialogBaseForm {
  Q_OBJECT
 public:
  TFormWorkspaceDelete(const CAppProfile& profile, QWidget* parent = nullptr);
  QComboBox* CmbWorkspaceList;
};

// openForm: shown as an event file opens; its Cancel (or Escape) plays the recording
// without exporting.
bool ExecEventExportDialog(bool openForm, CAppProfile& profile);
bool ExecMaxSizeDialog(int32_t& width, int32_t& height);
bool ExecLogCountDialog(int32_t& count);
// The grow or shrink width of the selection, 1 .. 32 pixels, rounded to whole pixels;
// amount is changed only on OK. grow picks the caption.
bool ExecSelectionAmountDialog(int32_t& amount, bool grow);
bool ExecSaveAllLayerDialog(SSaveAllLayerValue& value);
bool ExecWorkspaceNameDialog(std::string& name);
// The workspace chosen for deletion; false when cancelled or when there is none.
bool ExecWorkspaceDeleteDialog(const CAppProfile& profile, std::string& name);

}  // namespace zv
