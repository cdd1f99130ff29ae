/*
 * Edits brushes or nibs in a modal dialog built around one working parameter set, FPaintParam.
 * Selecting in the list loads the set into the frames, a change in a frame is read back into the
 * set and redraws the preview, and Apply writes the set to the list's side. FValueUpdate keeps
 * these paths from setting each other off. SetEditorType has to run before the dialog is shown,
 * because it creates the list, the tabs and the change hooks. The functions at the end open the
 * dialog on the list and managers stored by InstallBrushEditor.
 */
#include "panels/presets/BrushEditor.h"

#include <QPainter>
#include <QWheelEvent>
#include <filesystem>

#include "app/AppProfile.h"
#include "files/PenPresetFile.h"
#include "ui/Appearance.h"
#include "ui/ShapeImage.h"

namespace zv {

namespace {

QString tr8(const char* s) {
  return QString::fromUtf8(s);
}

// Matched by index with kDispTypes: entry i of the menu shows this name and sets that type, so
// both tables must change together.
const char* const kDispNames[7] = {"Small icons", "Medium icons", "Large icons", "Small list", "Medium list", "Large list", "Text"};
const TListViewType kDispTypes[7] = {lvIconS, lvIconM, lvIconL, lvListS, lvListM, lvListL, lvText};

// SupportType is a bit mask, tested with the bit LvType makes for the type. A null list supports
// nothing, so callers may pass GetListView() unchecked.
bool supports(const TzVListView* l, TListViewType t) {
  return l && (l->SupportType() & LvType(t));
}

}  // namespace

// ---------------------------------------------------------------- base

TFormPresetEditor::TFormPresetEditor(QWidget* parent) : TDialogBaseForm(parent) {
  resize(520, 380);
  // BoxListView and BoxPreview stay empty and just mark places; the real list and preview are
  // created later and copy their geometry.
  BoxListView = new QWidget(this);
  BoxListView->setGeometry(8, 8, 180, 330);
  BoxPreview = new QWidget(this);
  BoxPreview->setGeometry(420, 8, 92, 92);
  LblPath = new QLabel(this);
  LblPath->setGeometry(8, 348, 300, 20);
  Menu = new QToolButton(this);
  Menu->setText(QStringLiteral("▼"));
  Menu->setGeometry(166, 348, 22, 20);
  Popup = new QMenu(this);
  MenuItemDuplicate = Popup->addAction(tr8("Duplicate"), this, [this] { MenuItemDuplicateClick(); });
  MenuItemDelete = Popup->addAction(tr8("Delete"), this, [this] { MenuItemDeleteClick(); });
  Popup->addSeparator();
  for (int i = 0; i < 7; ++i) {
    MenuDisp[size_t(i)] = Popup->addAction(tr8(kDispNames[i]), this, [this, i] { MenuDispClick(kDispTypes[i]); });
    MenuDisp[size_t(i)]->setCheckable(true);
  }
  Popup->addSeparator();
  MenuSetRevert = Popup->addAction(tr8("Revert"));
  MenuSetAppend = Popup->addAction(tr8("Append..."));
  MenuSetSave = Popup->addAction(tr8("Save..."));
  MenuSetOpen = Popup->addAction(tr8("Replace..."));
  connect(Popup, &QMenu::aboutToShow, this, [this] { PopupPopup(); });
  // Opens the menu at the button's lower left corner; popup() wants screen coordinates, hence the
  // mapping.
  connect(Menu, &QToolButton::clicked, this, [this] { Popup->popup(Menu->mapToGlobal(QPoint(0, Menu->height()))); });
  ButtonOK->setText(tr8("Apply"));
  ButtonOK->setGeometry(420, 318, 92, 22);
  ButtonCancel->setText(tr8("Close"));
  ButtonCancel->setGeometry(420, 346, 92, 22);
  // Apply keeps the dialog open; close ends it with OK.
  disconnect(ButtonOK, nullptr, this, nullptr);
  disconnect(ButtonCancel, nullptr, this, nullptr);
  connect(ButtonOK, &QPushButton::clicked, this, [this] { ButtonOKClick(); });
  connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::accept);
}

// Settings are stored after exec() whatever its result, so a changed list type is kept even when
// the dialog is rejected. LoadSettings acts on the current list, which must therefore exist before
// this call.
int TFormPresetEditor::ShowModal() {
  LoadSettings();
  const int r = exec();
  SaveSettings();
  return r;
}

void TFormPresetEditor::ButtonOKClick() {
  ButtonOK->setFocus();  // a pending edit commits first
  LblPath->setProperty("zvModified", true);
  ButtonOK->setEnabled(false);
}

// Shows the path with a star for unsaved changes, so "a/b" becomes "a/b*". The flag is also kept
// as a property, apart from the text.
void TFormPresetEditor::showPath(const std::string& path, bool modified) {
  LblPath->setText(QString::fromStdString(path) + (modified ? QStringLiteral("*") : QString()));
  LblPath->setProperty("zvModified", modified);
}

void TFormPresetEditor::MenuItemDuplicateClick() {
  TzVListView* l = GetListView();
  // ItemCount() as the target position puts the copy behind the last item.
  if (l && l->CanDuplicateItem(l->ItemCount(), l, l->SelectIndex()))
    l->DuplicateItem(l, l->ItemCount(), l->SelectIndex(), true);
}

void TFormPresetEditor::MenuItemDeleteClick() {
  TzVListView* l = GetListView();
  // This method asks no question first; CanDeleteItem is the one condition it checks.
  if (l && l->CanDeleteItem(l->SelectIndex())) l->DeleteItem(l->SelectIndex(), true);
}

void TFormPresetEditor::MenuDispClick(TListViewType t) {
  TzVListView* l = GetListView();
  if (supports(l, t)) l->SetListType(t);
}

// Runs each time the menu is about to open, so the entries follow the list's present selection and
// type and need no update when those change.
void TFormPresetEditor::PopupPopup() {
  TzVListView* l = GetListView();
  if (!l) return;
  MenuItemDuplicate->setEnabled(l->CanDuplicateItem(l->ItemCount(), l, l->SelectIndex()));
  MenuItemDelete->setEnabled(l->CanDeleteItem(l->SelectIndex()));
  for (int i = 0; i < 7; ++i) {
    MenuDisp[size_t(i)]->setVisible(supports(l, kDispTypes[i]));
    MenuDisp[size_t(i)]->setChecked(l->ListType() == kDispTypes[i]);
  }
  std::error_code ec;
  const std::string p = GetPath();
  // Revert needs three things: unsaved changes, a known path and a file still present there. The
  // error_code overload makes a failed lookup count as no file instead of throwing.
  MenuSetRevert->setEnabled(l->Modified() && !p.empty() && std::filesystem::is_regular_file(p, ec));
  MenuSetAppend->setEnabled(true);
  MenuSetSave->setEnabled(true);
  MenuSetOpen->setEnabled(true);
}

// The wheel scrolls the list wherever the event reaches the dialog. When Scroll reports false the
// event is left unaccepted, so Qt may pass it on to a parent.
void TFormPresetEditor::wheelEvent(QWheelEvent* e) {
  if (TzVListView* l = GetListView()) {
    e->setAccepted(l->Scroll(e->angleDelta().y(), e->globalPosition().toPoint()));
    return;
  }
  TDialogBaseForm::wheelEvent(e);
}

// ---------------------------------------------------------------- tip preview

void TTipPreview::SetParam(const TPaintParam& p) {
  FImage.SetColor(WithAlpha(ThemeWindow, 255));
  FImage.SetSize(width(), height());
  // A tip larger than the widget is shrunk to fit, a smaller one keeps its real size. In a 92 x 92
  // widget fit is 46 - 2 = 44, so a radius of 88 is drawn at 0.5 and a radius of 20 at 1. The r >
  // 0 test matters for a widget under 4 pixels, where fit turns negative and a zero radius would
  // otherwise be a divisor.
  const float r = p.RealRadius();
  const float fit = float(std::min(width(), height())) / 2 - 2;
  const float scale = r > fit && r > 0 ? fit / r : 1.0f;
  DrawShape(p, FImage, WithAlpha(ThemeWindowText, 255), WithAlpha(ThemeWindow, 255), true, scale);
  update();
}

void TTipPreview::paintEvent(QPaintEvent*) {
  // Until SetParam has given the image a size there are no pixels to draw.
  if (!FImage.Prepared()) return;
  QPainter painter(this);
  // The QImage wraps FImage's pixels without copying them. It is used up within this call, so a
  // later SetSize cannot leave it pointing at an old buffer.
  const QImage img(reinterpret_cast<const uchar*>(FImage.Bits()), FImage.Width(), FImage.Height(),
                   QImage::Format_ARGB32);
  painter.drawImage(0, 0, img);
}

// ---------------------------------------------------------------- brush editor

TFormBrushEditor::TFormBrushEditor(TPenMethodListView& brushList, CPenShapeMngr& nibs, CAppProfile* profile,
                                   QWidget* parent)
    : TFormPresetEditor(parent), FPenMtdMngr(brushList.Manager()), FPenNibMngr(&nibs), FProfile(profile) {
  // The working set starts from the alias of the list passed in, so the dialog opens with the
  // brush in use there.
  bool ok = false;
  FPaintParam = std::make_unique<TPaintParam>(brushList.AliasRef(), ok);
  FPreview = new TTipPreview(this);
  FPreview->setGeometry(BoxPreview->geometry());
  GrpPenMtd = new TFramePenMtdEditor(this);
  GrpPenNib = new TFramePenNibEditor(this);
  GrpStrokeOpt = new TFrameStrokeOpt(this);
  // The three frames share one rectangle, so no more than one may be visible; the brush frame is
  // the one left showing here.
  for (QWidget* f : {static_cast<QWidget*>(GrpPenMtd), static_cast<QWidget*>(GrpPenNib),
                     static_cast<QWidget*>(GrpStrokeOpt)})
    f->setGeometry(196, 30, 216, 340);
  GrpPenNib->hide();
  GrpStrokeOpt->hide();
}

// The frames are Qt children and outlive this class's own members, so their hooks, which capture
// this, are cleared before the members go. The lists are detached from their managers before the
// unique_ptrs destroy them.
TFormBrushEditor::~TFormBrushEditor() {
  GrpPenMtd->OnChange = nullptr;
  GrpPenNib->OnChange = nullptr;
  GrpStrokeOpt->OnChange = nullptr;
  if (FPenMtdList) FPenMtdList->Detach();
  if (FPenNibList) FPenNibList->Detach();
}

// Switches the dialog to another kind of editing: drops the old lists and tabs, chooses the frames
// and hooks, then builds the list. A repeated type returns at once and rebuilds nothing. The two
// create types get frames but no list, so GetListView() returns null for them.
void TFormBrushEditor::SetEditorType(TBrushEditorType t) {
  if (t == FEditorType) return;
  FEditorType = t;
  FPenMtdList.reset();
  FPenNibList.reset();
  delete Tab;
  Tab = nullptr;
  auto hook = [this](QWidget*) { valueChanged(); };
  const bool nibTypes = t == beCreatePenNib || t == beEditPenNib;
  if (nibTypes) {
    setWindowTitle(tr8("Nib editor"));
    GrpPenMtd->hide();
    GrpStrokeOpt->hide();
    GrpPenNib->show();
    // Without tabs above it the nib frame starts at 8 instead of 30 and takes the extra 22 pixels
    // in height.
    GrpPenNib->setGeometry(196, 8, 216, 362);
    // The hidden frames lose their hooks, since valueChanged reads just the nib frame for these
    // types.
    GrpPenMtd->OnChange = nullptr;
    GrpStrokeOpt->OnChange = nullptr;
    GrpPenNib->OnChange = hook;
  } else {
    setWindowTitle(tr8("Brush editor"));
    Tab = new TGraphicTabControl(this);
    Tab->setGeometry(196, 8, 216, 20);
    Tab->AddTab(tr8("Brush"));
    Tab->AddTab(tr8("Nib"));
    Tab->AddTab(tr8("Stroke"));
    Tab->OnChange = [this](TGraphicTabControl* c) { pageChanged(c->ActiveIndex()); };
    Tab->show();
    pageChanged(0);
    GrpPenMtd->OnChange = GrpPenNib->OnChange = GrpStrokeOpt->OnChange = hook;
  }
  if (t == beEditPenMtd && FPenMtdMngr) {
    FPenMtdList = std::make_unique<TPenMethodListView>(this);
    FPenMtdList->SetListType(lvListS);
    FPenMtdList->SetSupportCommand(LvCmd(lvcSelect) | LvCmd(lvcDrag) | LvCmd(lvcDrop));
    FPenMtdList->SetShowAll(true);
    FPenMtdList->setGeometry(BoxListView->geometry());
    FPenMtdList->Attach(FPenMtdMngr, nullptr);
    FPenMtdList->SelectItem(FPenMtdList->SelectIndex(), true);
    // Hooked up after the initial selection, so that selecting cannot reach brushSelected, which
    // would replace the working set with the list's alias before the copy below has been made.
    FPenMtdList->OnChange = [this](TzVListView*) { brushSelected(); };
    // The list's alias takes the working set: the dialog opens with the tool's brush,
    // unsaved changes included.
    bool ok = false;
    TPaintParam copy(*FPaintParam, ok);
    FPenMtdList->AliasRef().Read(copy);
    // Filling the frames may report changes; the flag makes valueChanged ignore them, so the set
    // is not read back from half-filled frames.
    FValueUpdate = true;
    fillBrushFrames();
    FValueUpdate = false;
    FPenMtdList->show();
  } else if (t == beEditPenNib && FPenNibMngr) {
    // Nib editing does not use the brush's parameters; it starts from a fresh set for a fixed
    // mode, into which nibSelected reads the chosen nib.
    FPaintParam = std::make_unique<TPaintParam>(pmPencil5);
    FPenNibList = std::make_unique<TPenNibListView>(this);
    FPenNibList->SetUseAlias(false);
    FPenNibList->SetListType(lvListM);
    FPenNibList->SetSupportCommand(LvCmd(lvcSelect) | LvCmd(lvcDrag) | LvCmd(lvcDrop));
    FPenNibList->setGeometry(BoxListView->geometry());
    FPenNibList->Attach(FPenNibMngr);
    // The current brush's nib becomes the list's alias, provided there is a manager, a current
    // brush and a nib on it.
    if (FPenMtdMngr && FPenMtdMngr->getCurObj() && FPenMtdMngr->getCurObj()->getShapeObj())
      FPenNibList->SetAlias(*FPenMtdMngr->getCurObj()->getShapeObj(), false);
    FPenNibList->OnChange = [this](TzVListView*) { nibSelected(); };
    FPenNibList->SelectItem(FPenNibList->SelectIndex(), true);
    // Called directly as well, so the frame and the preview are filled even if SelectItem reports
    // no change.
    nibSelected();
    FPenNibList->show();
  }
  UpdatePathLabel();
  ButtonOK->setEnabled(false);  // nothing to apply until a value changes
}

// The numbers follow the order in which SetEditorType adds the tabs: brush, nib, stroke.
void TFormBrushEditor::pageChanged(int page) {
  GrpPenMtd->setVisible(page == 0);
  GrpPenNib->setVisible(page == 1);
  GrpStrokeOpt->setVisible(page == 2);
}

// Copies the working set into the three frames and the preview. Callers hold FValueUpdate during
// the call, or the frames' own change reports would run valueChanged in the middle of it.
void TFormBrushEditor::fillBrushFrames() {
  GrpPenMtd->SetPaintParam(FPaintParam.get());
  // The type can be changed when the box has entries and the list says the selected brush may be
  // deleted; without a list it stays disabled.
  GrpPenMtd->CmbType->setEnabled(GrpPenMtd->CmbType->count() > 0 && FPenMtdList &&
                                 FPenMtdList->CanDeleteItem(FPenMtdList->SelectIndex()));
  GrpPenNib->UpdateControls(*FPaintParam);
  GrpPenNib->SetPaintParam(FPaintParam.get());
  FPreview->SetParam(*FPaintParam);
  GrpStrokeOpt->UpdateControls(FPaintParam->mode());
  GrpStrokeOpt->SetPaintParam(FPaintParam.get());
}

// Loads the newly selected brush into a new working set, dropping edits that were not applied.
// Apply is disabled again because set and brush now agree.
void TFormBrushEditor::brushSelected() {
  if (FValueUpdate || !FPenMtdList) return;
  FValueUpdate = true;
  bool ok = false;
  FPaintParam = std::make_unique<TPaintParam>(FPenMtdList->AliasRef(), ok);
  fillBrushFrames();
  ButtonOK->setEnabled(false);
  FValueUpdate = false;
}

void TFormBrushEditor::nibSelected() {
  if (FValueUpdate || !FPenNibList) return;
  FValueUpdate = true;
  // With nothing selected the working set keeps its values, and the frame and preview show those
  // again.
  if (CPenShapeObj* n = FPenNibList->GetSelectItemRef()) FPaintParam->Read(n, false);
  GrpPenNib->SetPaintParam(FPaintParam.get());
  FPreview->SetParam(*FPaintParam);
  ButtonOK->setEnabled(false);
  FValueUpdate = false;
}

// Reads the frames back into the working set after a change by the user, redraws the tip and
// enables Apply. The list's entry stays as it was until ButtonOKClick.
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
    GrpPenNib->UpdateControls(*FPaintParam);
    GrpStrokeOpt->UpdateControls(FPaintParam->mode());
    GrpPenNib->GetPaintParam(FPaintParam.get());
    // The stroke frame is read back at levels pl5 and pl6 alone; at other levels the set keeps
    // what the brush frame gave it.
    if (FPaintParam->PaintLevel() == pl5 || FPaintParam->PaintLevel() == pl6)
      GrpStrokeOpt->GetPaintParam(FPaintParam.get());
    // The spacing field needs a mode that supports ppSpace. Given that, it is open at level pl4
    // even with automatic spacing on, and at other levels just while automatic spacing is off.
    GrpPenMtd->SetSpaceEnabled(FPaintParam->supports(ppSpace) &&
                               (FPaintParam->PaintLevel() == pl4 || !FPaintParam->FAutoSpace));
  }
  FPreview->SetParam(*FPaintParam);
  ButtonOK->setEnabled(true);
  FValueUpdate = false;
}

void TFormBrushEditor::ButtonOKClick() {
  // The base call comes first: moving the focus commits a field still being edited, and that value
  // has to be in the working set before it is written below.
  TFormPresetEditor::ButtonOKClick();
  const bool nibTypes = FEditorType == beCreatePenNib || FEditorType == beEditPenNib;
  if (nibTypes && FPenNibList) {
    if (CPenShapeObj* n = FPenNibList->GetSelectItemRef()) FPaintParam->Write(n, true, false);
    // The values went straight into the nib object through its pointer, so the manager's flag is
    // set here; UpdatePathLabel reads it below for the star.
    FPenNibMngr->setModified(true);
    FPenNibList->UpdateDisplayPosition(true);
    FPenNibList->DrawItems(true);
  } else if (FPenMtdList) {
    bool ok = false;
    TPaintParam copy(*FPaintParam, ok);
    // A brush is stored in two steps: the list's alias takes a copy of the working set, then
    // SaveAlias stores the alias. The working set stays with the dialog for further edits.
    FPenMtdList->AliasRef().Read(copy);
    FPenMtdList->SaveAlias();
    FPenMtdList->UpdateDisplayPosition(true);
    FPenMtdList->DrawItems(true);
  }
  UpdatePathLabel();
  ButtonOK->setEnabled(false);
}

// Loads a set file into the manager of the kind being edited. Revert passes the manager's last
// path, the other commands use the loader without a path.
void TFormBrushEditor::MenuSetLoadClick(bool append, bool revert) {
  const bool nibTypes = FEditorType == beCreatePenNib || FEditorType == beEditPenNib;
  if (nibTypes) {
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
  // An append leaves the selection alone and refreshes the layout. After a replacement the old
  // index may mean another item or none, so the first item is selected.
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
  // The stored number is checked against the enum's range before the cast and then against the
  // list's mask. A value that fails leaves the type SetEditorType chose.
  const int t = FPenNibList ? FProfile->EdtPenNibListType : FProfile->EdtBrushListType;
  if (l && t >= 0 && t <= lvDropMulti && supports(l, TListViewType(t))) l->SetListType(TListViewType(t));
}

void TFormBrushEditor::SaveSettings() {
  if (!FProfile) return;
  // SetEditorType clears both lists and builds at most one, so one of these two fields is written
  // at most.
  if (FPenNibList) FProfile->EdtPenNibListType = FPenNibList->ListType();
  if (FPenMtdList) FProfile->EdtBrushListType = FPenMtdList->ListType();
}

// The dialog keeps ownership of the list. The pointer is null for the create types and dies with
// the next change of type, so fetch it anew for each use.
TzVListView* TFormBrushEditor::GetListView() const {
  if (FEditorType == beEditPenNib || FEditorType == beCreatePenNib) return FPenNibList.get();
  if (FEditorType == beEditPenMtd || FEditorType == beCreatePenMtd) return FPenMtdList.get();
  return nullptr;
}

// With no type chosen yet the label is left as it is.
void TFormBrushEditor::UpdatePathLabel() {
  if (FEditorType == beEditPenNib || FEditorType == beCreatePenNib)
    showPath(FPenNibMngr->LastPath(), FPenNibMngr->Modified());
  else if (FPenMtdMngr && FEditorType != beNone)
    showPath(FPenMtdMngr->LastPath(), FPenMtdMngr->Modified());
}

// An empty result means no set file is known, which PopupPopup takes as a reason to disable
// Revert.
std::string TFormBrushEditor::GetPath() const {
  if (FEditorType == beEditPenNib || FEditorType == beCreatePenNib) return FPenNibMngr->LastPath();
  if (FEditorType != beNone && FPenMtdMngr) return FPenMtdMngr->LastPath();
  return {};
}

// ---------------------------------------------------------------- opening procedures

namespace {
// Borrowed pointers, not owned: they must stay valid for as long as the editors can be opened.
TPenMethodListView* g_brushList = nullptr;
CPenShapeMngr* g_nibs = nullptr;
CAppProfile* g_profile = nullptr;

// Returns false without a dialog when no list or nibs are installed; a null profile is accepted
// and just turns off the settings. Close ends with accept, so true does not say that anything was
// applied.
bool runEditor(TBrushEditorType t) {
  if (!g_brushList || !g_nibs) return false;
  TFormBrushEditor d(*g_brushList, *g_nibs, g_profile);
  d.SetEditorType(t);
  return d.ShowModal() == QDialog::Accepted;
}
}  // namespace

// Stores the shared objects and hooks the list classes' static callbacks to the functions below.
// Passing a null list or null nibs later makes the editors refuse to open.
void InstallBrushEditor(TPenMethodListView* brushList, CPenShapeMngr* nibs, CAppProfile* profile) {
  g_brushList = brushList;
  g_nibs = nibs;
  g_profile = profile;
  TPenMethodListView::ShowPenMethodCreator = [](TPenMethodListView* l) { return ShowPenMethodCreator(l); };
  // The calling list is ignored here, because the editor works on the installed brush list.
  TPenMethodListView::ShowPenMethodEditor = [](TPenMethodListView*) { return ShowPenMethodEditor(); };
  TPenNibListView::ShowPenNibCreator = [](TPenNibListView* l, const CPenShapeObj* n) {
    return ShowPenNibCreator(l, n);
  };
  TPenNibListView::ShowPenNibEditor = [](TPenNibListView*) { return ShowPenNibEditor(); };
}

// Appends a copy of the selected brush and opens the editor. The copy stays in the list whatever
// the editor returns.
bool ShowPenMethodCreator(TPenMethodListView* list) {
  if (!list) return false;
  list->DuplicateItem(list, list->ItemCount(), list->SelectIndex(), true);
  return ShowPenMethodEditor();
}

bool ShowPenMethodEditor() {
  return runEditor(beEditPenMtd);
}

// A given nib is copied and the copy handed over to the list; without one the list's selected nib
// is duplicated. The caller's nib stays untouched in both cases.
bool ShowPenNibCreator(TPenNibListView* list, const CPenShapeObj* nib) {
  if (!list) return false;
  if (nib) {
    auto copy = std::make_unique<CPenShapeObj>();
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
