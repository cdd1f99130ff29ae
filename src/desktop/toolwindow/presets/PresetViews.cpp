// The brush view and the nib view of the tool window: the preset lists on the tool
// window's sets with their New and Delete buttons. Choosing a brush makes it the working
// brush of its paint mode.
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <cstdio>

#include "docwindow/DrawWindow.h"
#include "ui/ShownText.h"
#include "panels/presets/BrushEditor.h"
#include "panels/presets/PenMethodList.h"
#include "panels/presets/PenNibList.h"
#include "toolwindow/ToolForm.h"
#include "ui/MessageBox.h"

namespace zv {

namespace {

TzVGlyphButton* viewButton(QWidget* parent, TzVGlyphType glyph, const char* hint) {
  auto* b = new TzVGlyphButton(parent);
  b->SetGlyphType(glyph);
  b->setToolTip(QObject::tr(hint));
  b->setFixedSize(22, 22);
  return b;
}

// A list filling the view, its buttons at the bottom right.
void fillView(QWidget* view, QWidget* list, TzVGlyphButton* add, TzVGlyphButton* del) {
  if (!view || view->layout()) return;
  auto* box = new QVBoxLayout(view);
  box->setContentsMargins(0, 0, 0, 0);
  box->setSpacing(2);
  box->addWidget(list, 1);
  auto* row = new QHBoxLayout;
  row->setContentsMargins(0, 0, 2, 2);
  row->addStretch(1);
  row->addWidget(add);
  row->addWidget(del);
  box->addLayout(row);
}

}  // namespace

void TToolForm::MakePresetViews() {
  if (!presetKeyState)
    presetKeyState = [] {
      const Qt::KeyboardModifiers m = QGuiApplication::queryKeyboardModifiers();
      return uint32_t((m & Qt::ShiftModifier) ? 1 : 0) | ((m & Qt::AltModifier) ? 2 : 0) |
             ((m & Qt::ControlModifier) ? 4 : 0);
    };
  if (!confirmPresetDelete)
    confirmPresetDelete = [](const std::string& q) {
      return ConfirmBox(q, mbYes | mbNo | mbYesLosesWork) == mrYes;
    };

  QWidget* brushView = FViews[dvBrush];
  FLstPenMtd = new TPenMethodListView(brushView);
  FLstPenMtd->SetSupportCommand(LvCmd(lvcSelect) | LvCmd(lvcDelete) | LvCmd(lvcDrag) | LvCmd(lvcDrop) |
                                LvCmd(lvcEditDialog));
  FLstPenMtd->SetShowAll(FProfile.ShowAllBrushes);
  FLstPenMtd->Attach(&FPresets->PenMtdMngr(), &FStroke);
  FLstPenMtd->SetListType(lvListS);
  FLstPenMtd->OnChange = [this](TzVListView*) { FLstPenMtdChange(); };
  FPresetBtns[0] = viewButton(brushView, zgAdd, QT_TR_NOOP("New brush"));
  FPresetBtns[1] = viewButton(brushView, zgDelete, QT_TR_NOOP("Delete brush"));
  FPresetBtns[0]->OnClick = [this](TItemPicker*) { BtnBrushNewClick(); };
  FPresetBtns[1]->OnClick = [this](TItemPicker*) { BtnBrushDelClick(); };
  fillView(brushView, FLstPenMtd, FPresetBtns[0], FPresetBtns[1]);

  QWidget* nibView = FViews[dvPenNib];
  FLstPenNib = new TPenNibListView(nibView);
  FLstPenNib->SetSupportCommand(LvCmd(lvcSelect) | LvCmd(lvcDrag) | LvCmd(lvcEditDialog));
  FLstPenNib->Attach(&FPresets->PenNibMngr());
  FLstPenNib->SetListType(lvIconL);
  FPresetBtns[2] = viewButton(nibView, zgAdd, QT_TR_NOOP("New nib"));
  FPresetBtns[3] = viewButton(nibView, zgDelete, QT_TR_NOOP("Delete nib"));
  FPresetBtns[2]->OnClick = [this](TItemPicker*) { BtnPenNibNewClick(); };
  FPresetBtns[3]->OnClick = [this](TItemPicker*) { BtnPenNibDelClick(); };
  fillView(nibView, FLstPenNib, FPresetBtns[2], FPresetBtns[3]);
  // A nib deleted from the list may be the one the brush drew with: the brush goes out again.
  // The list tells before it deletes; the dispatch waits until the nib is gone.
  FLstPenNib->OnDeletion = [this](TPenNibListView*) {
    QMetaObject::invokeMethod(this, [this] { DispatchPenParam(); }, Qt::QueuedConnection);
  };

  // A load redraws the nib list; the brush list is re-selected by whoever loaded it.
  FPresets->afterLoadNib = [this](bool) {
    if (!FLstPenNib) return;
    FLstPenNib->Invalidate();
    FLstPenNib->DrawItems(true);
  };
  InstallBrushEditor(FLstPenMtd, &FPresets->PenNibMngr(), &FProfile);
  // Saving the tool writes the working brush over the brush chosen in the list.
  if (!SaveAlias) SaveAlias = [this] { SaveWorkingBrush(); };
  UpdatePenMtdView();
  UpdatePenNibView();
  buildPresetMenus();
}

namespace {
// The New and Delete buttons act only while the attached window takes edit commands.
bool buttonsAllowed(TDrawWindow* w) {
  return PresetButtonsAllowed(w != nullptr, w && w->canAcceptEditCmd(false, false, false, true));
}
}  // namespace

void TToolForm::BtnBrushNewClick() {
  if (!FLstPenMtd || !buttonsAllowed(FWindow)) return;
  if (FLstPenMtd->CanPutItem(FLstPenMtd->ItemCount())) FLstPenMtd->CreateItem(true);
}

void TToolForm::BtnPenNibNewClick() {
  if (FLstPenNib && buttonsAllowed(FWindow)) newNib();
}

void TToolForm::newNib() {
  if (!FLstPenNib || !FLstPenMtd) return;
  if (!FLstPenNib->CanPutItem(FLstPenNib->ItemCount())) return;
  if (FLstPenNib->UseAlias()) {
    FLstPenNib->CreateItem(true);
    return;
  }
  // A new nib is the one of the brush selected in the brush list.
  const CPenMethodObj* brush = FLstPenMtd->GetPenMtdObjRef(FLstPenMtd->SelectIndex());
  if (!brush || !brush->getShapeObj()) return;
  CPenShapeObj nib;
  if (!nib.copy(*brush->getShapeObj())) return;
  if (FLstPenMtd->PaintLevel() == pl2) nib.ConvertToNewAirMapType();
  FLstPenNib->CreateItem(&nib, true);
}

namespace {
void deleteSelected(TzVListView* list, const char* noun, const std::function<uint32_t()>& keys,
                    const std::function<bool(const std::string&)>& confirm) {
  const int s = list->SelectIndex();
  if (!list->CanDeleteItem(s)) return;
  if (PresetDeleteNeedsQuestion(keys ? keys() : 0)) {
    char q[128];
    std::snprintf(q, sizeof q, trStd("Delete the selected %s?").c_str(), trStd(noun).c_str());
    if (!confirm || !confirm(q)) return;
  }
  list->DeleteItem(s, true);
}
}  // namespace

void TToolForm::BtnBrushDelClick() {
  if (!FLstPenMtd || !buttonsAllowed(FWindow)) return;
  deleteSelected(FLstPenMtd, QT_TR_NOOP("brush"), presetKeyState, confirmPresetDelete);
}

void TToolForm::BtnPenNibDelClick() {
  if (!FLstPenNib || !buttonsAllowed(FWindow)) return;
  deleteSelected(FLstPenNib, QT_TR_NOOP("nib"), presetKeyState, confirmPresetDelete);
}

void TToolForm::FLstPenMtdChange() {
  // The list following a tool change is not the painter's choice: the tool keeps its brush.
  // (A brush key steps the list under psPenMtdUpdate too, and that step is a choice.)
  if (FLstPenMtd && FLstPenMtd->Manager() && !FPalStat.test(psPenMtdFollowsTool)) {
    const int cur = FLstPenMtd->Manager()->getCurIndex();
    if (cur >= 0) ChoosePreset(cur);
  }
  UpdatePenMtdView();
}

bool TToolForm::SaveWorkingBrush() {
  CPenMethodMngr& list = FPresets->PenMtdMngr();
  CPenMethodObj* preset = list.getObj(list.getCurIndex());
  TPaintMode mode;
  TPaintParam& a = AliasParam();
  // Only over a preset of the working brush's own kind: a pencil never lands on a
  // watercolour's entry.
  if (!preset || !GetPaintModeOfMethod(*preset, mode) || mode != a.mode()) return false;
  if (!a.Write(preset)) return false;
  list.setModified(true);
  if (FLstPenMtd) {
    FLstPenMtd->Invalidate();
    FLstPenMtd->DrawItems(true);
  }
  return true;
}

float TToolForm::SelectNibRadius() const { return const_cast<TToolForm*>(this)->AliasParam().Radius(); }

float TToolForm::SelectNibRealRadius() const {
  return const_cast<TToolForm*>(this)->AliasParam().RealRadius();
}

}  // namespace zv
