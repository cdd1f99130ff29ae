/*
 * Builds a modal window with two lists side by side, where the preset files of one kind are
 * loaded, compared, edited and saved. Each side owns one manager per kind for the dialog's whole
 * life, while the list and preview widgets exist only for the shown page and are rebuilt when the
 * kind changes. Picking a row leads to SelectPresetPage, which attaches new lists to the managers;
 * menu commands then act on one side's list or manager and finish in refresh, which updates
 * previews and path labels. The lists point into the managers, so freePage must run before the
 * managers go.
 */
#include "app/dialogs/PresetFileManager.h"

#include <QWheelEvent>
#include <filesystem>

#include "files/PenPresetFile.h"
#include "files/ToneSet.h"
#include "panels/colour/GradientListView.h"
#include "panels/colour/SwatchListView.h"
#include "panels/colour/ToneListView.h"
#include "pixels/channel.h"
#include "toolwindow/presets/PresetFiles.h"
#include "ui/PresetPreview.h"

namespace zv {

namespace {

// The order must match TPresetType, because the row number of the page list is cast straight to
// that type: row 2 is ptSwatch. The names are only marked here and are translated when the rows
// are added.
const char* const kPageNames[5] = {QT_TR_NOOP("Brushes"), QT_TR_NOOP("Nibs"), QT_TR_NOOP("Swatches"), QT_TR_NOOP("Gradients"), QT_TR_NOOP("Tones")};
constexpr TListViewCommandTypes kCommands = 385;  // select, drag, drop

}  // namespace

// The managers must exist before the first page is chosen, because SelectPresetPage attaches the
// lists to them. That is why the row is set at the very end, although its handler is connected
// early.
TFormPresetFile::TFormPresetFile(CAppProfile& profile, QWidget* parent) : TDialogBaseForm(parent), FProfile(profile) {
  setWindowTitle(QObject::tr("Preset files"));
  SetDialogMode(dmOK);
  ButtonOK->setText(QObject::tr("Close"));
  resize(560, 430);
  ButtonOK->setGeometry(464, 400, 88, 22);
  LstPage = new QListWidget(this);
  LstPage->setGeometry(8, 8, 104, 384);
  for (int i = 0; i < 5; ++i) {
    new QListWidgetItem(QObject::tr(kPageNames[i]), LstPage);
  }
  connect(LstPage, &QListWidget::currentRowChanged, this, [this](int r) {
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
  MenuItemDuplicate = Popup->addAction(QObject::tr("Duplicate"), this, [this] { ExecPresetMenuCommand(FLastMenu, pcDuplicate); });
  MenuItemDelete = Popup->addAction(QObject::tr("Delete"), this, [this] { ExecPresetMenuCommand(FLastMenu, pcDelete); });
  Popup->addSeparator();
  for (int i = 0; i < 7; ++i) {
    MenuDisp[size_t(i)] = Popup->addAction(QObject::tr(kListDisplayNames[i]), this,
                                           [this, i] { ExecDisplayType(FLastMenu, kListDisplayTypes[i]); });
    MenuDisp[size_t(i)]->setCheckable(true);
  }
  Popup->addSeparator();
  MenuSetRevert = Popup->addAction(QObject::tr("Revert"), this, [this] { ExecPresetMenuCommand(FLastMenu, pcRevert); });
  MenuSetAppend = Popup->addAction(QObject::tr("Append..."), this, [this] { ExecPresetMenuCommand(FLastMenu, pcAppend); });
  MenuSetSave = Popup->addAction(QObject::tr("Save..."), this, [this] { ExecPresetMenuCommand(FLastMenu, pcSave); });
  MenuSetOpen = Popup->addAction(QObject::tr("Open..."), this, [this] { ExecPresetMenuCommand(FLastMenu, pcOpen); });
  for (int side = 0; side < 2; ++side) {
    QToolButton* b = side ? MenuR : MenuL;
    connect(b, &QToolButton::clicked, this, [this, side, b] {
      UpdatePresetMenu(side);
      Popup->popup(b->mapToGlobal(QPoint(0, b->height())));
    });
  }
  // Each side works on sets of its own; the left one starts from the default files.
  for (int side = 0; side < 2; ++side) {
    // The right side's managers stay as constructed until the user opens a file there; the loading
    // further down fills index 0 only.
    FPenMtdMngr[size_t(side)] = std::make_unique<CPenMethodMngr>();
    FPenNibMngr[size_t(side)] = std::make_unique<CPenShapeMngr>();
    FSwatchMngr[size_t(side)] = std::make_unique<TSwatchMngr>();
    FGradMngr[size_t(side)] = std::make_unique<CGradMngr>(false);
    FToneMngr[size_t(side)] = std::make_unique<CToneMngr>();
  }
  // Stays empty unless the profile uses an installer and knows the application folder; for an
  // appPath of /app it becomes /app/preset.
  const std::string installed =
      profile.UseInstaller && !profile.appPath.empty() ? (std::filesystem::path(profile.appPath) / "preset").string() : "";
  // The loaders get local strings, so a path they might change does not reach the profile.
  std::string brushFile = profile.brushFile, nibFile = profile.nibFile;
  loadDefault(*FPenMtdMngr[0], brushFile, profile.presetPath, installed, true);
  loadDefault(*FPenNibMngr[0], nibFile, profile.presetPath, installed, true);
  std::string palFile = profile.palFile, toneFile = profile.toneFile;
  LoadDefaultSwatches(*FSwatchMngr[0], palFile, profile.presetPath, installed, true);
  // The working copies: the profile's files are only read here.
  std::error_code ec;
  std::string gradFile = profile.gradFile;
  // A missing or unset gradient file is replaced by default.zgs in the preset folder: with an
  // empty gradFile and a presetPath of /p, /p/default.zgs is tried. Without a preset folder the
  // name stays as it was and fails the next test.
  if ((gradFile.empty() || !std::filesystem::is_regular_file(gradFile, ec)) && !profile.presetPath.empty())
    gradFile = (std::filesystem::path(profile.presetPath) / "default.zgs").string();
  // The built-in gradients are the last resort, used when no file was found and also when the file
  // found does not load.
  if (gradFile.empty() || !std::filesystem::is_regular_file(gradFile, ec) || !FGradMngr[0]->load(gradFile, false))
    FGradMngr[0]->makeDefault();
  // Tones are made from the built-in set at once only when there is neither a preset folder nor an
  // existing tone file; otherwise the common loader decides.
  if (profile.presetPath.empty() && (toneFile.empty() || !std::filesystem::is_regular_file(toneFile, ec)))
    FToneMngr[0]->makeDefault();
  else
    loadDefault(*FToneMngr[0], toneFile, profile.presetPath, installed, true);
  // Moves the row from none to the first, which fires the handler connected above and so builds
  // the brush page.
  LstPage->setCurrentRow(0);
}

// The lists are child widgets, which Qt would delete only in the base destructor, after the
// manager members are already gone. Freeing the page here detaches them while the managers still
// live.
TFormPresetFile::~TFormPresetFile() {
  freePage();
}

// Detaches each list from its manager before deleting it, since the manager outlives the page. The
// casts give null for a null pointer and deleting null does nothing, so this also works before a
// first page exists.
void TFormPresetFile::freePage() {
  for (TzVListView* l : {FListL, FListR}) {
    if (auto* m = dynamic_cast<TPenMethodListView*>(l)) m->Detach();
    if (auto* n = dynamic_cast<TPenNibListView*>(l)) n->Detach();
    if (auto* w = dynamic_cast<TSwatchListView*>(l)) w->Detach();
    if (auto* g = dynamic_cast<TGradientListView*>(l)) g->Detach();
    if (auto* t = dynamic_cast<TToneListView*>(l)) t->Detach();
    delete l;
  }
  delete FPreviewL;
  delete FPreviewR;
  // ListView, refresh and wheelEvent test these pointers, so they must not be left pointing at
  // deleted widgets.
  FListL = FListR = nullptr;
  FPreviewL = FPreviewR = nullptr;
}

// Asking for the page already shown succeeds without touching it. Another value above ptTone is
// refused before anything is freed, so the current page survives a bad request.
bool TFormPresetFile::SelectPresetPage(TPresetType t) {
  if (t == FType) return true;
  if (t > ptTone) return false;
  // Set before the lists are built, because refresh, path and modified all choose the manager by
  // this field.
  FType = t;
  freePage();
  for (int side = 0; side < 2; ++side) {
    const size_t i = size_t(side);
    const int x = side ? 342 : 120;
    TzVListView* l = nullptr;
    QWidget* p = nullptr;
    switch (t) {
      case ptPenMtd: {
        auto* m = new TPenMethodListView(this);
        m->SetSupportCommand(kCommands);
        m->SetShowAll(true);
        m->Attach(FPenMtdMngr[i].get(), nullptr);
        l = m;
        p = new TTipPreview(this);
        break;
      }
      case ptPenNib: {
        auto* n = new TPenNibListView(this);
        n->SetSupportCommand(kCommands);
        n->SetUseAlias(false);
        n->Attach(FPenNibMngr[i].get());
        l = n;
        p = new TTipPreview(this);
        break;
      }
      case ptSwatch: {
        auto* w = new TSwatchListView(this);
        w->SetSupportCommand(kCommands);
        w->AttachShared(FSwatchMngr[i].get());
        l = w;
        p = new TSwatchPreview(this);
        break;
      }
      case ptGrad: {
        auto* g = new TGradientListView(this);
        g->SetSupportCommand(kCommands);
        g->Attach(FGradMngr[i].get());
        l = g;
        p = new TGradientPreview(this);
        break;
      }
      default: {
        auto* o = new TToneListView(this);
        o->SetSupportCommand(kCommands);
        o->Attach(FToneMngr[i].get());
        l = o;
        p = new TTonePreview(this);
        break;
      }
    }
    l->setGeometry(x, 32, 210, 291);
    l->SetListType(lvListM);
    // The remembered display type is adjusted in a local copy only. A side last set to lvIconS
    // shows nibs as lvListM and swatches as lvListL, yet goes back to lvIconS on a page that
    // supports it.
    TListViewType lt = FLastListTypes[i];
    if (t == ptPenNib && lt == lvIconS) lt = lvListM;
    if (t == ptSwatch && (lt == lvIconS || lt == lvIconM)) lt = lvListL;
    // An unsupported type is skipped, which leaves the list on the lvListM set just before.
    if (l->SupportType() & LvType(lt)) l->SetListType(lt);
    l->OnChange = [this](TzVListView*) { refresh(); };
    l->show();
    p->setGeometry(x, 328, 210, 64);
    p->show();
    (side ? FListR : FListL) = l;
    (side ? FPreviewR : FPreviewL) = p;
    // Comes after the side's pointers are stored, so a refresh raised by the selection finds this
    // list and preview. While the left side is being built the right one is still null, and
    // refresh passes over it.
    l->SelectItem(0, true);
  }
  // The page can also be chosen by a direct call, and then the highlighted row has to follow.
  // Signals are blocked so that moving it does not call back into this method.
  LstPage->blockSignals(true);
  LstPage->setCurrentRow(int(t));
  LstPage->blockSignals(false);
  refresh();
  return true;
}

// Gives the path the side's current manager last worked with, or an empty string while no page has
// been chosen.
std::string TFormPresetFile::path(int side) const {
  const size_t i = size_t(side);
  switch (FType) {
    case ptPenMtd: return FPenMtdMngr[i]->LastPath();
    case ptPenNib: return FPenNibMngr[i]->LastPath();
    case ptSwatch: return FSwatchMngr[i]->LastPath();
    case ptGrad: return FGradMngr[i]->LastPath();
    case ptTone: return FToneMngr[i]->LastPath();
    default: return {};
  }
}

bool TFormPresetFile::modified(int side) const {
  const size_t i = size_t(side);
  switch (FType) {
    case ptPenMtd: return FPenMtdMngr[i]->Modified();
    case ptPenNib: return FPenNibMngr[i]->Modified();
    case ptSwatch: return FSwatchMngr[i]->Modified();
    case ptGrad: return FGradMngr[i]->Modified();
    case ptTone: return FToneMngr[i]->Modified();
    default: return false;
  }
}

// Brings both sides up to date, since one handler serves both lists. The class of the preview
// widget picks the branch, and the path label gets a star while the side has unsaved changes.
void TFormPresetFile::refresh() {
  for (int side = 0; side < 2; ++side) {
    const size_t i = size_t(side);
    QWidget* preview = side ? FPreviewR : FPreviewL;
    TzVListView* l = ListView(side);
    if (!preview || !l) continue;
    if (auto* tip = dynamic_cast<TTipPreview*>(preview)) {
      TPaintParam set(pmPencil6);
      // With no current brush or nib nothing is read into the parameters, so the preview is given
      // this zero diameter.
      set.FDiameter = 0;
      if (FType == ptPenMtd) {
        if (const CPenMethodObj* m = FPenMtdMngr[i]->getCurObj()) set.Read(m, false);
      } else if (CPenShapeObj* n = FPenNibMngr[i]->getCurObj()) {
        set.Read(n, false);
      }
      tip->SetParam(set);
    } else if (auto* sw = dynamic_cast<TSwatchPreview*>(preview)) {
      // The chosen colour; white when the side is empty.
      const TSwatchMngr& m = *FSwatchMngr[i];
      // The alpha byte is forced to full, so a stored 0x00102030 is shown as 0xFF102030.
      sw->SetColor(m.IsValidIndex(l->LastIndex()) ? (m.GetColor(l->LastIndex()) | 0xFF000000u) : 0xFFFFFFFFu);
    } else if (auto* gp = dynamic_cast<TGradientPreview*>(preview)) {
      const CGradMngr& m = *FGradMngr[i];
      const CGradObj* g = m.isValidIndex(l->SelectIndex()) ? m.getGrad(l->SelectIndex()) : nullptr;
      SGradAttr a;
      InitGradAttr(a);
      // A side without a valid selection passes a null gradient together with freshly initialised
      // attributes, so the selected gradient is never dereferenced when absent.
      gp->SetGradient(g, g ? g->attr : a);
    } else if (auto* tp = dynamic_cast<TTonePreview*>(preview)) {
      CToneMngr& m = *FToneMngr[i];
      tp->SetTone(m.isValidIndex(l->SelectIndex()) ? m.getPattern(l->SelectIndex()) : nullptr);
    }
    (side ? LblPathR : LblPathL)
        ->setText(QString::fromStdString(path(side)) + (modified(side) ? QStringLiteral("*") : QString()));
  }
}

// Both sides share one popup, so the side is remembered here and the menu actions read it when
// they are triggered. This must therefore run before the popup opens.
void TFormPresetFile::UpdatePresetMenu(int side) {
  FLastMenu = side;
  TzVListView* l = ListView(side);
  if (!l) return;
  const int s = l->SelectIndex();
  MenuItemDuplicate->setEnabled(l->IsValidIndex(s) && l->CanDuplicateItem(l->ItemCount(), l, s));
  MenuItemDelete->setEnabled(l->CanDeleteItem(s));
  for (int i = 0; i < 7; ++i) {
    // Swatches are never offered as small or medium icons here.
    const bool ok = (l->SupportType() & LvType(kListDisplayTypes[i])) != 0 &&
                    !(FType == ptSwatch && (kListDisplayTypes[i] == lvIconS || kListDisplayTypes[i] == lvIconM));
    MenuDisp[size_t(i)]->setVisible(ok);
    MenuDisp[size_t(i)]->setEnabled(ok);
    MenuDisp[size_t(i)]->setChecked(l->ListType() == kListDisplayTypes[i]);
  }
  std::error_code ec;
  // Reverting needs unsaved changes to drop and a file still on disk to read again; a set that was
  // never loaded or saved has no such path.
  MenuSetRevert->setEnabled(modified(side) && !path(side).empty() && std::filesystem::is_regular_file(path(side), ec));
  MenuSetAppend->setEnabled(true);
  MenuSetOpen->setEnabled(true);
  MenuSetSave->setEnabled(l->ItemCount() > 0);
}

// Reverting reads the manager's last path again and replaces the set, whatever append says.
// Otherwise no path is passed, and the called function has to obtain the file itself.
bool TFormPresetFile::load(int side, bool append, bool revert) {
  const size_t i = size_t(side);
  switch (FType) {
    case ptPenMtd: {
      CPenMethodMngr& m = *FPenMtdMngr[i];
      return revert ? LoadPenMethods(m, m.LastPath(), false) : LoadPenMethods(m, append);
    }
    case ptPenNib: {
      CPenShapeMngr& m = *FPenNibMngr[i];
      return revert ? LoadPenShapes(m, m.LastPath(), false) : LoadPenShapes(m, append);
    }
    case ptSwatch: {
      TSwatchMngr& m = *FSwatchMngr[i];
      return revert ? m.Load(m.LastPath(), false) : m.Load(append);
    }
    case ptGrad: {
      CGradMngr& m = *FGradMngr[i];
      return revert ? m.load(m.LastPath(), false) : LoadGradientsAsking(m, append);
    }
    case ptTone: {
      CToneMngr& m = *FToneMngr[i];
      return revert ? LoadToneSet(m, m.LastPath(), false) : LoadToneSet(m, append);
    }
    default:
      return false;
  }
}

bool TFormPresetFile::save(int side) {
  const size_t i = size_t(side);
  switch (FType) {
    case ptPenMtd: return SavePenMethods(*FPenMtdMngr[i]);
    case ptPenNib: return SavePenShapes(*FPenNibMngr[i]);
    case ptSwatch: return FSwatchMngr[i]->Save();
    case ptGrad: return SaveGradientsAsking(*FGradMngr[i]);
    case ptTone: return SaveToneSet(*FToneMngr[i]);
    default: return false;
  }
}

// Runs one command on a side's list or manager, then redraws the list and refreshes the labels,
// even if the command changed nothing. A negative side, the value FLastMenu has before a menu was
// opened, is ignored.
void TFormPresetFile::ExecPresetMenuCommand(int side, TPresetCommand c) {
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
      // The selection returns to the first item only after a successful reload; a failed one
      // leaves it where it was.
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

// The type is remembered per side only once it is known to be supported, and SelectPresetPage
// applies it to later pages. The test for a negative side also protects the array index.
void TFormPresetFile::ExecDisplayType(int side, TListViewType t) {
  TzVListView* l = side < 0 ? nullptr : ListView(side);
  if (!l || !(l->SupportType() & LvType(t))) return;
  l->SetListType(t);
  FLastListTypes[size_t(side)] = t;
}

// Sends the wheel to the list under the pointer, whichever widget received the event. What Scroll
// returns decides whether the event counts as handled.
void TFormPresetFile::wheelEvent(QWheelEvent* e) {
  for (TzVListView* l : {FListL, FListR})
    if (l && l->rect().contains(l->mapFromGlobal(e->globalPosition().toPoint()))) {
      e->setAccepted(l->Scroll(e->angleDelta().y(), e->globalPosition().toPoint()));
      return;
    }
  TDialogBaseForm::wheelEvent(e);
}

// Blocks until the dialog is closed and then returns true; the result of exec is not passed on.
bool ExecPresetFileDialog(CAppProfile& profile, QWidget* parent) {
  TFormPresetFile d(profile, parent);
  d.exec();
  return true;
}

}  // namespace zv
