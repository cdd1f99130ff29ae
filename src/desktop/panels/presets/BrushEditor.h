// The brush editor: edits the tool window's brush presets and nib shapes through the
// three frames, on the shared preset editor base.
#pragma once
#include <QLabel>
#include <memory>

#include "panels/presets/BrushEditorFrames.h"
#include "panels/presets/PenMethodList.h"
#include "panels/presets/PenNibList.h"
#include "panels/presets/PresetEditor.h"
#include "ui/PopBase.h"
#include "ui/TabStrip.h"

namespace zv {

class CAppProfile;

enum TBrushEditorType : uint8_t { beCreatePenMtd, beCreatePenNib, beEditPenMtd, beEditPenNib, beNone = 255 };

// The tip as the working set would stamp it.
class TTipPreview : public QWidget {
 public:
  explicit TTipPreview(QWidget* parent = nullptr) : QWidget(parent) {}
  void SetParam(const TPaintParam& p);
 protected:
  void paintEvent(QPaintEvent*) override;
 private:
  TMemoryGraphic FImage;
};

class TFormBrushEditor : public TFormPresetEditor {
  Q_OBJECT
 public:
  // brushList: the tool window's brush list (its manager and alias); nibs: its nib list.
  TFormBrushEditor(TPenMethodListView& brushList, CPenShapeMngr& nibs, CAppProfile* profile,
                   QWidget* parent = nullptr);
  ~TFormBrushEditor() override;
  void SetEditorType(TBrushEditorType t);
  void ButtonOKClick() override;
  void MenuSetLoadClick(bool append, bool revert);
  void MenuSetSaveClick();

  TFramePenMtdEditor* GrpPenMtd;
  TFramePenNibEditor* GrpPenNib;
  TFrameStrokeOpt* GrpStrokeOpt;
  TGraphicTabControl* Tab = nullptr;

 protected:
  void LoadSettings() override;
  void SaveSettings() override;
  TzVListView* GetListView() const override;
  void UpdatePathLabel() override;
  std::string GetPath() const override;

 private:
  void fillBrushFrames();
  void brushSelected();
  void nibSelected();
  void valueChanged();
  void pageChanged(int page);

  CPenMethodMngr* FPenMtdMngr;
  CPenShapeMngr* FPenNibMngr;
  CAppProfile* FProfile;
  std::unique_ptr<TPenMethodListView> FPenMtdList;
  std::unique_ptr<TPenNibListView> FPenNibList;
  std::unique_ptr<TPaintParam> FPaintParam;
  TTipPreview* FPreview;
  TBrushEditorType FEditorType = beNone;
  bool FValueUpdate = false;
};

// The opening procedures of the brush and nib lists' create and edit commands. The
// tool window names its two lists once (InstallBrushEditor); without them nothing opens.
void InstallBrushEditor(TPenMethodListView* brushList, CPenShapeMngr* nibs, CAppProfile* profile);
bool ShowPenMethodCreator(TPenMethodListView* list);
bool ShowPenMethodEditor();
bool ShowPenNibCreator(TPenNibListView* list, const CPenShapeObj* nib);
bool ShowPenNibEditor();

}  // namespace zv
