/*
 * Runs a dialog with two lists side by side, each over its own set of brush or nib presets, with
 * one popup menu for duplicating, deleting, loading, saving and the display type. The managers
 * holding the sets live as long as the dialog, while lists and previews are rebuilt by
 * SelectPresetPage at each change of page. A side's button stores that side (0 left, 1 right) in
 * FLastMenu, and the menu actions then work on it. After a command, refresh brings the path labels
 * and previews back in step with the managers.
 */
#include "app/dialogs/PresetFileManager.h"

#include <QWheelEvent>
#include <filesystem>

#include "files/PenPresetFile.h"
#include "pixels/channel.h"

namespace zv {

namespace {

// A row number is cast straight to TPresetType, so the names must keep that enum's order.
const char* const kPageNames[5] = {"Brushes", "Nibs", "Swatches", "Gradients", "Tones"};
const char* const kDispNames[7] = {"Small icons", "Medium icons", "Large icons", "Small list",
                                   "Medium list", "Large list", "Text"};
// Paired by index with kDispNames; the two arrays must change together.
const TListViewType kDispTypes[7] = {lvIconS, lvIconM, lvIconL, lvListS, lvListM, lvListL, lvText};
constexpr TListViewCommandTypes kCommands = 385;  // select, drag, drop

}  // namespace

TFormPresetFile::TFormPresetFile(CAppProfile& profile, QWidget* parent) : TDialogBaseForm(parent), FProfile(profile) {
  setWindowTitle(QStringLiteral("Preset files"));
  SetDialogMode(dmOK);
  ButtonOK->setText(QStringLiteral("Close"));
  resize(560, 430);
  ButtonOK->setGeometry(464, 400, 88, 22);
  LstPage = new QListWidget(this);
  LstPage->setGeometry(8, 8, 104, 384);
  for (int i = 0; i < 5; ++i) {
    auto* it = new QListWidgetItem(QString::fromLatin1(kPageNames[i]), LstPage);
    // Swatch, gradient and tone pages wait for their list views.
    if (i > ptPenNib) it->setFlags(it->flags() & ~Qt::ItemIsEnabled);
  }
  connect(LstPage, &QListWidget::currentRowChanged, this, [this](int r) {
    // Qt reports row -1 when no row is current, which must not be cast to a page.
    if (r >= 0) SelectPresetPage(TPresetType(r));
  });
  LblPathL = new QLabel(this);
  LblPathL->setGeometry(120, 8, 186, 20);
  LblPathR = new QLabel(this);
  LblPathR->setGeometry(342, 8, 186, 20);
  MenuL = new QToolButton(this);
  MenuL->setText(QStringLiteral("▼"));
  MenuL->setGeometry(308, 8, 22, 20);
  MenuR = new QToolButton(this);
  MenuR->setText(QStringLiteral("▼"));
  MenuR->setGeometry(530, 8, 22, 20);
  Popup = new QMenu(this);
  // FLastMenu is read when the action fires, not when it is built, which lets one menu serve both
  // sides.
  MenuItemDuplicate = Popup->addAction(QStringLiteral("Duplicate"), this, [this] { ExecPresetMenuCommand(FLastMenu, pcDuplicate); });
  MenuItemDelete = Popup->addAction(QStringLiteral("Delete"), this, [this] { ExecPresetMenuCommand(FLastMenu, pcDelete); });
  Popup->addSeparator();
  for (int i = 0; i < 7; ++i) {
    MenuDisp[size_t(i)] = Popup->addAction(QString::fromLatin1(kDispNames[i]), this,
                                           [this, i] { ExecDisplayType(FLastMenu, kDispTypes[i]); });
    MenuDisp[size_t(i)]->setCheckable(true);
  }
  Popup->addSeparator();
  MenuSetRevert = Popup->addAction(QStringLiteral("Revert"), this, [this] { ExecPresetMenuCommand(FLastMenu, pcRevert); });
  MenuSetAppend = Popup->addAction(QStringLiteral("Append..."), this, [this] { ExecPresetMenuCommand(FLastMenu, pcAppend); });
  MenuSetSave = Popup->addAction(QStringLiteral("Save..."), this, [this] { ExecPresetMenuCommand(FLastMenu, pcSave); });
  MenuSetOpen = Popup->addAction(QStringLiteral("Open..."), this, [this] { ExecPresetMenuCommand(FLastMenu, pcOpen); });
  for (int side = 0; side < 2; ++side) {
    QToolButton* b = side ? MenuR : MenuL;
    connect(b, &QToolButton::clicked, this, [this, side, b] {
      UpdatePresetMenu(side);
      Popup->popup(b->mapToGlobal(QPoint(0, b->height())));
    });
  }
  // Each side works on sets of its own; the left one starts from the default files.
  for (int side = 0; side < 2; ++side) {
    FPenMtdMngr[size_t(side)] = std::make_unique<CPenMethodMngr>();
    FPenNibMngr[size_t(side)] = std::make_unique<CPenShapeMngr>();
  }
  const std::string installed =
      profile.UseInstaller && !profile.appPath.empty() ? (std::filesystem::path(profile.appPath) / "preset").string() : "";
  // Copies, so that whatever loadDefault does to its argument, the profile's own file names stay
  // as they are.
  std::string brushFile = profile.brushFile, nibFile = profile.nibFile;
  loadDefault(*FPenMtdMngr[0], brushFile, profile.presetPath, installed, true);
  loadDefault(*FPenNibMngr[0], nibFile, profile.presetPath, installed, true);
  // Fires SelectPresetPage through the connection above. It has to come last, as the page attaches
  // its lists to the managers and writes to the path labels.
  LstPage->setCurrentRow(0);
}

TFormPresetFile::~TFormPresetFile() {
  // Done here because the managers are destroyed as members before the base class deletes child
  // widgets; lists left to Qt would still be attached to managers already gone.
  freePage();
}

// Each list is detached from its manager before it is deleted. Null pointers pass through
// harmlessly: the casts give null and delete does nothing. The pointers are cleared at the end so
// that refresh can skip a side not yet rebuilt.
void TFormPresetFile::freePage() {
  for (TzVListView* l : {FListL, FListR}) {
    if (auto* m = dynamic_cast<TPenMethodListView*>(l)) m->Detach();
    if (auto* n = dynamic_cast<TPenNibListView*>(l)) n->Detach();
    delete l;
  }
  delete FPreviewL;
  delete FPreviewR;
  FListL = FListR = nullptr;
  FPreviewL = FPreviewR = nullptr;
}

// Returns true without rebuilding when the page is already shown, and false, leaving the current
// page alone, for a type other than brushes and nibs.
bool TFormPresetFile::SelectPresetPage(TPresetType t) {
  if (t == FType) return true;
  if (t != ptPenMtd && t != ptPenNib) return false;
  FType = t;
  freePage();
  for (int side = 0; side < 2; ++side) {
    const int x = side ? 342 : 120;
    TzVListView* l;
    if (t == ptPenMtd) {
      auto* m = new TPenMethodListView(this);
      m->SetSupportCommand(kCommands);
      m->SetShowAll(true);
      m->Attach(FPenMtdMngr[size_t(side)].get(), nullptr);
      l = m;
    } else {
      auto* n = new TPenNibListView(this);
      n->SetSupportCommand(kCommands);
      n->SetUseAlias(false);
      n->Attach(FPenNibMngr[size_t(side)].get());
      l = n;
    }
    l->setGeometry(x, 32, 210, 291);
    // The medium list is the fallback, kept when the remembered type is not supported by this
    // list.
    l->SetListType(lvListM);
    TListViewType lt = FLastListTypes[size_t(side)];
    // The remembered type is shared by both pages. With small icons chosen for brushes, the nib
    // page opens as a medium list, but only the local copy changes, so the brush page comes back
    // with small icons.
    if (t == ptPenNib && lt == lvIconS) lt = lvListM;
    if (l->SupportType() & LvType(lt)) l->SetListType(lt);
    l->OnChange = [this](TzVListView*) { refresh(); };
    l->show();
    auto* p = new TTipPreview(this);
    p->setGeometry(x, 328, 210, 64);
    p->show();
    (side ? FListR : FListL) = l;
    (side ? FPreviewR : FPreviewL) = p;
    // The list and preview pointers are stored first, because a selection that fires OnChange runs
    // refresh at once, for the left side even before the right one exists.
    l->SelectItem(0, true);
  }
  // Blocked so that moving the row to match the page does not call back into this method.
  LstPage->blockSignals(true);
  LstPage->setCurrentRow(int(t));
  LstPage->blockSignals(false);
  refresh();
  return true;
}

std::string TFormPresetFile::path(int side) const {
  return FType == ptPenMtd ? FPenMtdMngr[size_t(side)]->LastPath() : FPenNibMngr[size_t(side)]->LastPath();
}

bool TFormPresetFile::modified(int side) const {
  return FType == ptPenMtd ? FPenMtdMngr[size_t(side)]->Modified() : FPenNibMngr[size_t(side)]->Modified();
}

void TFormPresetFile::refresh() {
  for (int side = 0; side < 2; ++side) {
    TTipPreview* p = side ? FPreviewR : FPreviewL;
    TzVListView* l = ListView(side);
    // True for a side that is still being built during a page change.
    if (!p || !l) continue;
    // A pencil of diameter 0 is the starting point, and is what the preview gets when the set has
    // no current item.
    TPaintParam set(pmPencil6);
    set.FDiameter = 0;
    if (FType == ptPenMtd) {
      if (const CPenMethodObj* m = FPenMtdMngr[size_t(side)]->getCurObj()) set.Read(m, false);
    } else if (CPenShapeObj* n = FPenNibMngr[size_t(side)]->getCurObj()) {
      set.Read(n, false);
    }
    p->SetParam(set);
    (side ? LblPathR : LblPathL)
        ->setText(QString::fromStdString(path(side)) + (modified(side) ? QStringLiteral("*") : QString()));
  }
}

void TFormPresetFile::UpdatePresetMenu(int side) {
  FLastMenu = side;
  TzVListView* l = ListView(side);
  if (!l) return;
  const int s = l->SelectIndex();
  // The index is checked first, so CanDuplicateItem is not asked about an invalid selection.
  MenuItemDuplicate->setEnabled(l->IsValidIndex(s) && l->CanDuplicateItem(l->ItemCount(), l, s));
  MenuItemDelete->setEnabled(l->CanDeleteItem(s));
  for (int i = 0; i < 7; ++i) {
    const bool ok = (l->SupportType() & LvType(kDispTypes[i])) != 0;
    MenuDisp[size_t(i)]->setVisible(ok);
    MenuDisp[size_t(i)]->setEnabled(ok);
    MenuDisp[size_t(i)]->setChecked(l->ListType() == kDispTypes[i]);
  }
  std::error_code ec;
  // Revert needs unsaved changes and a file to read back. The error_code form makes a failed file
  // check count as false instead of throwing.
  MenuSetRevert->setEnabled(modified(side) && !path(side).empty() && std::filesystem::is_regular_file(path(side), ec));
  MenuSetAppend->setEnabled(true);
  MenuSetOpen->setEnabled(true);
  MenuSetSave->setEnabled(l->ItemCount() > 0);
}

// A revert reads the manager's LastPath again and ignores append; otherwise append is passed on to
// the loader.
bool TFormPresetFile::load(int side, bool append, bool revert) {
  if (FType == ptPenMtd) {
    CPenMethodMngr& m = *FPenMtdMngr[size_t(side)];
    return revert ? LoadPenMethods(m, m.LastPath(), false) : LoadPenMethods(m, append);
  }
  CPenShapeMngr& m = *FPenNibMngr[size_t(side)];
  return revert ? LoadPenShapes(m, m.LastPath(), false) : LoadPenShapes(m, append);
}

bool TFormPresetFile::save(int side) {
  return FType == ptPenMtd ? SavePenMethods(*FPenMtdMngr[size_t(side)]) : SavePenShapes(*FPenNibMngr[size_t(side)]);
}

void TFormPresetFile::ExecPresetMenuCommand(int side, TPresetCommand c) {
  // A negative side stands for no menu opened yet, and nothing is done.
  TzVListView* l = side < 0 ? nullptr : ListView(side);
  if (!l) return;
  switch (c) {
    case pcDuplicate:
      l->DuplicateItem(l, l->ItemCount(), l->SelectIndex(), true);
      break;
    case pcDelete:
      l->DeleteItem(l->SelectIndex(), true);
      break;
    case pcRevert:
      // The selection goes back to the first item only if the file was read; after a failed revert
      // it is left alone.
      if (load(side, false, true)) l->SelectItem(0, true);
      break;
    case pcAppend:
    case pcOpen:
      load(side, c == pcAppend, false);
      l->UpdateDisplayPosition(true);
      break;
    case pcSave:
      save(side);
      l->UpdateDisplayPosition(true);
      break;
  }
  l->Invalidate();
  l->DrawItems(true);
  refresh();
}

void TFormPresetFile::ExecDisplayType(int side, TListViewType t) {
  TzVListView* l = side < 0 ? nullptr : ListView(side);
  if (!l || !(l->SupportType() & LvType(t))) return;
  l->SetListType(t);
  // Stored only once the list is known to support the type; SelectPresetPage applies it to this
  // side's next list.
  FLastListTypes[size_t(side)] = t;
}

// The wheel goes to the list under the pointer, whichever widget has the focus. The global
// position is mapped into each list's coordinates to find it, and Scroll's result decides whether
// the event counts as accepted.
void TFormPresetFile::wheelEvent(QWheelEvent* e) {
  for (TzVListView* l : {FListL, FListR})
    if (l && l->rect().contains(l->mapFromGlobal(e->globalPosition().toPoint()))) {
      e->setAccepted(l->Scroll(e->angleDelta().y(), e->globalPosition().toPoint()));
      return;
    }
  TDialogBaseForm::wheelEvent(e);
}

// The result is true however the dialog was closed, so it tells the caller nothing about changes.
bool ExecPresetFileDialog(CAppProfile& profile, QWidget* parent) {
  TFormPresetFile d(profile, parent);
  d.exec();
  return true;
}

}  // namespace zv
