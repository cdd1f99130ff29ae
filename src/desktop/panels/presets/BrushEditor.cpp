/*
 * Runs the dialog that edits brush presets and nib shapes on a working copy, FPaintParam, which
 * ButtonOKClick writes back to the selected item. SetEditorType has to come before the dialog is
 * shown, as it chooses the layout and builds the list. Selecting an item fills the copy and the
 * frames; an edit in a frame returns through valueChanged, which gathers the frames into the copy
 * and redraws the preview. FValueUpdate keeps these two directions from setting each other off.
 * The Show functions open the dialog on the objects named once through InstallBrushEditor.
 */
#include "panels/presets/BrushEditor.h"

#include <QPainter>

#include "profile/AppProfile.h"
#include "files/PenPresetFile.h"
#include "ui/Appearance.h"
#include "ui/ShapeImage.h"

namespace zv {

namespace {
// The width of the editor's pages (the base's middle column is 216 wide).
constexpr int kPageWidth = 296;
}  // namespace

// ---------------------------------------------------------------- tip preview

void TTipPreview::SetParam(const TPaintParam& p) {
  FImage.SetColor(WithAlpha(ThemeWindow, 255));
  FImage.SetSize(width(), height());
  const float r = p.RealRadius();
  // Half the shorter side less a margin of 2 pixels.
  const float fit = float(std::min(width(), height())) / 2 - 2;
  // Tips that fit keep their real size and larger ones shrink to fit. In a box of 100 by 80, fit
  // is 38, so a radius of 76 is drawn at scale 0.5 and one of 10 at 1. The test for r > 0 prevents
  // a division by zero when the box is so small that fit is negative.
  const float scale = r > fit && r > 0 ? fit / r : 1.0f;
  DrawShape(p, FImage, WithAlpha(ThemeWindowText, 255), WithAlpha(ThemeWindow, 255), true, scale);
  update();
}

void TTipPreview::paintEvent(QPaintEvent*) {
  // Nothing is painted until SetParam has made the picture.
  if (!FImage.Prepared()) return;
  QPainter painter(this);
  // The QImage borrows FImage's pixels without copying them, so it must not outlive this call.
  // Four bytes per pixel meet the 32-bit line alignment this constructor expects.
  const QImage img(reinterpret_cast<const uchar*>(FImage.Bits()), FImage.Width(), FImage.Height(),
                   QImage::Format_ARGB32);
  painter.drawImage(0, 0, img);
}

// ---------------------------------------------------------------- brush editor

TFormBrushEditor::TFormBrushEditor(TPenMethodListView& brushList, CPenShapeMngr& nibs, CAppProfile* profile,
                                   QWidget* parent)
    : TFormPresetEditor(parent), FPenMtdMngr(brushList.Manager()), FPenNibMngr(&nibs), FProfile(profile) {
  bool ok = false;
  // A copy of the caller's working brush; SetEditorType later hands it to the dialog's own list.
  FPaintParam = std::make_unique<TPaintParam>(brushList.AliasRef(), ok);
  // The pages are wider than the base's middle column: the longest captions (a water
  // brush's effects) beside their numbers and units need it. The preview and the buttons
  // move right by as much.
  resize(width() + kPageWidth - 216, height());
  for (QWidget* w : {BoxPreview, static_cast<QWidget*>(ButtonOK), static_cast<QWidget*>(ButtonCancel)})
    w->move(w->x() + kPageWidth - 216, w->y());
  FPreview = new TTipPreview(this);
  // Read after the move above, so the preview lands on the shifted box.
  FPreview->setGeometry(BoxPreview->geometry());
  GrpPenMtd = new TFramePenMtdEditor(this);
  GrpPenNib = new TFramePenNibEditor(this);
  GrpStrokeOpt = new TFrameStrokeOpt(this);
  for (QWidget* f : {static_cast<QWidget*>(GrpPenMtd), static_cast<QWidget*>(GrpPenNib),
                     static_cast<QWidget*>(GrpStrokeOpt)})
    f->setGeometry(196, 30, kPageWidth, 340);
  // The three frames share one rectangle, so at most one may be visible; the brush frame comes
  // first.
  GrpPenNib->hide();
  GrpStrokeOpt->hide();
  connect(MenuSetRevert, &QAction::triggered, this, [this] { MenuSetLoadClick(false, true); });
  connect(MenuSetAppend, &QAction::triggered, this, [this] { MenuSetLoadClick(true, false); });
  connect(MenuSetOpen, &QAction::triggered, this, [this] { MenuSetLoadClick(false, false); });
  connect(MenuSetSave, &QAction::triggered, this, [this] { MenuSetSaveClick(); });
}

TFormBrushEditor::~TFormBrushEditor() {
  // The frames are child widgets and are deleted by the QWidget base, after this class's members
  // are gone. Without their callbacks, a late change cannot reach valueChanged.
  GrpPenMtd->OnChange = nullptr;
  GrpPenNib->OnChange = nullptr;
  GrpStrokeOpt->OnChange = nullptr;
  if (FPenMtdList) FPenMtdList->Detach();
  if (FPenNibList) FPenNibList->Detach();
}

void TFormBrushEditor::SetEditorType(TBrushEditorType t) {
  // FEditorType starts as beNone, so the first call with a real type builds the layout; repeating
  // a type keeps the list and its selection.
  if (t == FEditorType) return;
  FEditorType = t;
  FPenMtdList.reset();
  FPenNibList.reset();
  delete Tab;
  Tab = nullptr;
  auto hook = [this](QWidget*) { valueChanged(); };
  const bool nibTypes = t == beCreatePenNib || t == beEditPenNib;
  if (nibTypes) {
    setWindowTitle(QObject::tr("Nib editor"));
    GrpPenMtd->hide();
    GrpStrokeOpt->hide();
    GrpPenNib->show();
    GrpPenNib->setGeometry(196, 8, kPageWidth, 362);
    // The hidden frames take no part in nib editing, so their changes are not listened to.
    GrpPenMtd->OnChange = nullptr;
    GrpStrokeOpt->OnChange = nullptr;
    GrpPenNib->OnChange = hook;
  } else {
    setWindowTitle(QObject::tr("Brush editor"));
    Tab = new TGraphicTabControl(this);
    Tab->setGeometry(196, 8, kPageWidth, 20);
    Tab->AddTab(QObject::tr("Brush"));
    Tab->AddTab(QObject::tr("Nib"));
    Tab->AddTab(QObject::tr("Stroke"));
    Tab->OnChange = [this](TGraphicTabControl* c) { pageChanged(c->ActiveIndex()); };
    Tab->show();
    pageChanged(0);
    GrpPenMtd->OnChange = GrpPenNib->OnChange = GrpStrokeOpt->OnChange = hook;
  }
  // The edit types are the ones that get a list. The creators add their new item to the caller's
  // list first and then open the edit type.
  if (t == beEditPenMtd && FPenMtdMngr) {
    FPenMtdList = std::make_unique<TPenMethodListView>(this);
    FPenMtdList->SetListType(lvListS);
    FPenMtdList->SetSupportCommand(LvCmd(lvcSelect) | LvCmd(lvcDrag) | LvCmd(lvcDrop));
    FPenMtdList->SetShowAll(true);
    FPenMtdList->setGeometry(BoxListView->geometry());
    FPenMtdList->Attach(FPenMtdMngr, nullptr);
    // Done before OnChange is set: brushSelected would otherwise replace FPaintParam with the
    // stored brush, and the tool's unsaved changes would be lost before they are copied below.
    FPenMtdList->SelectItem(FPenMtdList->SelectIndex(), true);
    FPenMtdList->OnChange = [this](TzVListView*) { brushSelected(); };
    // The list's alias takes the working set: the dialog opens with the tool's brush,
    // unsaved changes included.
    bool ok = false;
    TPaintParam copy(*FPaintParam, ok);
    FPenMtdList->AliasRef().Read(copy);
    // fillBrushFrames calls the nib frame's UpdateControls directly, outside that frame's own
    // guard. This flag keeps the resulting signals from counting as edits.
    FValueUpdate = true;
    fillBrushFrames();
    FValueUpdate = false;
    FPenMtdList->show();
  } else if (t == beEditPenNib && FPenNibMngr) {
    // A nib has no brush around it, so a fresh set of a fixed mode carries its values to the
    // frames and the preview.
    FPaintParam = std::make_unique<TPaintParam>(pmPencil5);
    FPenNibList = std::make_unique<TPenNibListView>(this);
    FPenNibList->SetUseAlias(false);
    FPenNibList->SetListType(lvListM);
    FPenNibList->SetSupportCommand(LvCmd(lvcSelect) | LvCmd(lvcDrag) | LvCmd(lvcDrop));
    FPenNibList->setGeometry(BoxListView->geometry());
    FPenNibList->Attach(FPenNibMngr);
    // Each link is tested, as there may be no current brush or no shape on it.
    if (FPenMtdMngr && FPenMtdMngr->getCurObj() && FPenMtdMngr->getCurObj()->getShapeObj())
      FPenNibList->SetAlias(*FPenMtdMngr->getCurObj()->getShapeObj(), false);
    FPenNibList->OnChange = [this](TzVListView*) { nibSelected(); };
    FPenNibList->SelectItem(FPenNibList->SelectIndex(), true);
    // Called directly so that the frame and the preview are filled even if SelectItem reports no
    // change.
    nibSelected();
    FPenNibList->show();
  }
  UpdatePathLabel();
  ButtonOK->setEnabled(false);  // nothing to apply until a value changes
}

void TFormBrushEditor::pageChanged(int page) {
  // The page numbers follow the order of the AddTab calls: 0 brush, 1 nib, 2 stroke.
  GrpPenMtd->setVisible(page == 0);
  GrpPenNib->setVisible(page == 1);
  GrpStrokeOpt->setVisible(page == 2);
}

void TFormBrushEditor::fillBrushFrames() {
  GrpPenMtd->SetPaintParam(FPaintParam.get());
  // A brush the list refuses to delete keeps its kind. This follows SetPaintParam, which enables
  // the box by the level alone.
  GrpPenMtd->CmbType->setEnabled(GrpPenMtd->CmbType->count() > 0 && FPenMtdList &&
                                 FPenMtdList->CanDeleteItem(FPenMtdList->SelectIndex()));
  // The size range depends on the mode, so it is set before SetPaintParam brings in the size.
  GrpPenNib->UpdateControls(*FPaintParam);
  GrpPenNib->SetPaintParam(FPaintParam.get());
  FPreview->SetParam(*FPaintParam);
  GrpStrokeOpt->UpdateControls(FPaintParam->mode());
  GrpStrokeOpt->SetPaintParam(FPaintParam.get());
}

void TFormBrushEditor::brushSelected() {
  if (FValueUpdate || !FPenMtdList) return;
  FValueUpdate = true;
  bool ok = false;
  // The working copy is replaced whole, so edits not yet applied with OK are dropped.
  FPaintParam = std::make_unique<TPaintParam>(FPenMtdList->AliasRef(), ok);
  fillBrushFrames();
  ButtonOK->setEnabled(false);
  FValueUpdate = false;
}

void TFormBrushEditor::nibSelected() {
  if (FValueUpdate || !FPenNibList) return;
  FValueUpdate = true;
  // With no nib selected, the set keeps the values it had.
  if (CPenShapeObj* n = FPenNibList->GetSelectItemRef()) FPaintParam->Read(n, false);
  GrpPenNib->SetPaintParam(FPaintParam.get());
  FPreview->SetParam(*FPaintParam);
  ButtonOK->setEnabled(false);
  FValueUpdate = false;
}

void TFormBrushEditor::valueChanged() {
  if (FValueUpdate) return;
  FValueUpdate = true;
  const bool nibTypes = FEditorType == beCreatePenNib || FEditorType == beEditPenNib;
  if (nibTypes) {
    GrpPenNib->GetPaintParam(FPaintParam.get());
  } else {
    // The brush frame rebuilds the set from its mode's defaults; the other frames then
    // put back what they show, and the nib's picture survives through the nib frame.
    GrpPenMtd->GetPaintParam(FPaintParam.get());
    // The frame must know the new mode's ranges and supported controls before its values are read
    // below.
    GrpPenNib->UpdateControls(*FPaintParam);
    GrpStrokeOpt->UpdateControls(FPaintParam->mode());
    GrpPenNib->GetPaintParam(FPaintParam.get());
    // At other levels the stroke values stay at the defaults the brush frame has just set.
    if (FPaintParam->PaintLevel() == pl5 || FPaintParam->PaintLevel() == pl6)
      GrpStrokeOpt->GetPaintParam(FPaintParam.get());
    // Spacing can be typed when the mode has it and automatic spacing is off; level pl4 disregards
    // the automatic setting. A pl5 brush with automatic spacing on gets a grey row.
    GrpPenMtd->SetSpaceEnabled(FPaintParam->supports(ppSpace) &&
                               (FPaintParam->PaintLevel() == pl4 || !FPaintParam->FAutoSpace));
  }
  FPreview->SetParam(*FPaintParam);
  ButtonOK->setEnabled(true);
  FValueUpdate = false;
}

void TFormBrushEditor::ButtonOKClick() {
  TFormPresetEditor::ButtonOKClick();
  const bool nibTypes = FEditorType == beCreatePenNib || FEditorType == beEditPenNib;
  if (nibTypes && FPenNibList) {
    // The nib is written in place, so its manager has to be marked as modified by hand.
    if (CPenShapeObj* n = FPenNibList->GetSelectItemRef()) FPaintParam->Write(n, true, false);
    FPenNibMngr->setModified(true);
    FPenNibList->UpdateDisplayPosition(true);
    FPenNibList->DrawItems(true);
  } else if (FPenMtdList) {
    bool ok = false;
    TPaintParam copy(*FPaintParam, ok);
    // A brush takes two steps: the copy goes into the list's alias, and SaveAlias then stores the
    // alias.
    FPenMtdList->AliasRef().Read(copy);
    FPenMtdList->SaveAlias();
    FPenMtdList->UpdateDisplayPosition(true);
    FPenMtdList->DrawItems(true);
  }
  UpdatePathLabel();
  ButtonOK->setEnabled(false);
}

void TFormBrushEditor::MenuSetLoadClick(bool append, bool revert) {
  const bool nibTypes = FEditorType == beCreatePenNib || FEditorType == beEditPenNib;
  if (nibTypes) {
    // A revert reloads from the path used last; the other overload is given no path.
    if (revert)
      LoadPenShapes(*FPenNibMngr, FPenNibMngr->LastPath(), append);
    else
      LoadPenShapes(*FPenNibMngr, append);
  } else if (FPenMtdMngr) {
    if (revert)
      LoadPenMethods(*FPenMtdMngr, FPenMtdMngr->LastPath(), append);
    else
      LoadPenMethods(*FPenMtdMngr, append);
  }
  // After an append the old rows remain, so the selection can stay. After a replacement the old
  // index could name another item, so the first row is selected.
  if (TzVListView* l = GetListView()) {
    if (append)
      l->UpdateDisplayPosition(true);
    else
      l->SelectItem(0, true);
  }
  UpdatePathLabel();
}

void TFormBrushEditor::MenuSetSaveClick() {
  const bool nibTypes = FEditorType == beCreatePenNib || FEditorType == beEditPenNib;
  if (nibTypes)
    SavePenShapes(*FPenNibMngr);
  else if (FPenMtdMngr)
    SavePenMethods(*FPenMtdMngr);
  UpdatePathLabel();
}

void TFormBrushEditor::LoadSettings() {
  if (!FProfile) return;
  TzVListView* l = GetListView();
  applyListType(l, FPenNibList ? FProfile->EdtPenNibListType : FProfile->EdtBrushListType);
}

void TFormBrushEditor::SaveSettings() {
  if (!FProfile) return;
  // Each list type is saved when its list exists, so closing the nib editor leaves the brush
  // list's setting alone.
  if (FPenNibList) FProfile->EdtPenNibListType = FPenNibList->ListType();
  if (FPenMtdList) FProfile->EdtBrushListType = FPenMtdList->ListType();
}

// Null for the create types and before SetEditorType, since no list is built then; callers have to
// test it.
TzVListView* TFormBrushEditor::GetListView() const {
  if (FEditorType == beEditPenNib || FEditorType == beCreatePenNib) return FPenNibList.get();
  if (FEditorType == beEditPenMtd || FEditorType == beCreatePenMtd) return FPenMtdList.get();
  return nullptr;
}

void TFormBrushEditor::UpdatePathLabel() {
  if (FEditorType == beEditPenNib || FEditorType == beCreatePenNib)
    showPath(FPenNibMngr->LastPath(), FPenNibMngr->Modified());
  else if (FPenMtdMngr && FEditorType != beNone)
    showPath(FPenMtdMngr->LastPath(), FPenMtdMngr->Modified());
}

std::string TFormBrushEditor::GetPath() const {
  if (FEditorType == beEditPenNib || FEditorType == beCreatePenNib) return FPenNibMngr->LastPath();
  if (FEditorType != beNone && FPenMtdMngr) return FPenMtdMngr->LastPath();
  return {};
}

// ---------------------------------------------------------------- opening procedures

namespace {
// None of these is owned. They must stay valid for as long as an editor can be opened.
TPenMethodListView* g_brushList = nullptr;
CPenShapeMngr* g_nibs = nullptr;
CAppProfile* g_profile = nullptr;

bool runEditor(TBrushEditorType t) {
  if (!g_brushList || !g_nibs) return false;
  TFormBrushEditor d(*g_brushList, *g_nibs, g_profile);
  // The type is set before ShowModal, so the list and frames are in place when the dialog appears.
  d.SetEditorType(t);
  return d.ShowModal() == QDialog::Accepted;
}
}  // namespace

void InstallBrushEditor(TPenMethodListView* brushList, CPenShapeMngr* nibs, CAppProfile* profile) {
  g_brushList = brushList;
  g_nibs = nibs;
  g_profile = profile;
  // The hooks are static members, so they serve every list of the class. The edit hooks ignore the
  // list they get, because runEditor works with the installed pointers.
  TPenMethodListView::ShowPenMethodCreator = [](TPenMethodListView* l) { return ShowPenMethodCreator(l); };
  TPenMethodListView::ShowPenMethodEditor = [](TPenMethodListView*) { return ShowPenMethodEditor(); };
  TPenNibListView::ShowPenNibCreator = [](TPenNibListView* l, const CPenShapeObj* n) {
    return ShowPenNibCreator(l, n);
  };
  TPenNibListView::ShowPenNibEditor = [](TPenNibListView*) { return ShowPenNibEditor(); };
}

bool ShowPenMethodCreator(TPenMethodListView* list) {
  if (!list) return false;
  // The copy of the selected brush goes in at ItemCount(), the end of the list, before the dialog
  // opens, because the editor works on items that are already stored.
  list->DuplicateItem(list, list->ItemCount(), list->SelectIndex(), true);
  return ShowPenMethodEditor();
}

bool ShowPenMethodEditor() {
  return runEditor(beEditPenMtd);
}

bool ShowPenNibCreator(TPenNibListView* list, const CPenShapeObj* nib) {
  if (!list) return false;
  if (nib) {
    auto copy = std::make_unique<CPenShapeObj>();
    // The given nib stays untouched: its copy is handed over to the list, and is discarded if
    // copying fails. The editor opens in both cases.
    if (copy->copy(*nib)) list->AppendItem(std::move(copy), true);
  } else {
    list->DuplicateItem(list, list->ItemCount(), list->SelectIndex(), true);
  }
  return ShowPenNibEditor();
}

bool ShowPenNibEditor() {
  return runEditor(beEditPenNib);
}

}  // namespace zv
