// The pop-up menus of the option, brush, nib and swatch views, the older panel's new
// and delete buttons, and the drops of list entries onto the buttons under the brush,
// nib and swatch lists. Every menu is enabled, checked and captioned as it opens; every
// click of the option and brush menus ends with the list's selection chosen again, so
// the working brush or gradient is the selected preset's.
#include <QAction>
#include <QHBoxLayout>
#include <QMenu>
#include <QVBoxLayout>
#include <cstdio>
#include <filesystem>

#include "document/Paper.h"
#include "ui/ShownText.h"
#include "docwindow/DrawWindow.h"
#include "brush/Stroke.h"
#include "panels/colour/GradientListView.h"
#include "panels/colour/SwatchListView.h"
#include "panels/presets/PenMethodList.h"
#include "panels/presets/PenNibList.h"
#include "toolwindow/ToolForm.h"
#include "toolwindow/options/OptionFrames.h"

namespace zv {

namespace {

using M = TToolForm::ePresetMenu;
using I = TToolForm::ePresetItem;

// One row of a pop-up menu; the rows stand in the order they are shown. The item id says what a
// click does and is shared between the menus, while the object name differs from menu to menu and
// is what PresetMenuItem searches for.
struct SItem {
  I item;
  const char* name;     // the object name of the action
  const char* caption;  // fixed captions; the option menu words its own as it opens
  bool separatorBefore;
};

// The look items and the list type each sets.
constexpr std::pair<I, TListViewType> kLooks[] = {
    {I::lookText, lvText},   {I::lookIconS, lvIconS}, {I::lookIconM, lvIconM}, {I::lookIconL, lvIconL},
    {I::lookListS, lvListS}, {I::lookListM, lvListM}, {I::lookListL, lvListL}};

// Answers whether the item is a look and, if so, gives its list type through t. For any other item
// t is left untouched, so it may be read only after a true result.
bool lookType(I i, TListViewType& t) {
  for (auto [k, v] : kLooks)
    if (k == i) return t = v, true;
  return false;
}

// The tables are built on the first call and live until the program ends, so the returned
// reference stays good. Their captions are merely marked for translation; buildPresetMenus
// translates them when it makes the actions.
const std::vector<SItem>& menuItems(M m) {
  static const std::vector<SItem> option = {
      {I::create, "MenuOptNew", "", false},         {I::duplicate, "MenuOptDuplicate", "", false},
      {I::remove, "MenuOptDelete", "", false},      {I::edit, "MenuOptEdit", "", false},
      {I::revert, "MenuOptRevert", "", true},       {I::append, "MenuOptAppend", "", false},
      {I::saveAs, "MenuOptSaveAs", "", false},      {I::replace, "MenuOptOpen", "", false},
      {I::dblClick, "MenuOptDblClick", QT_TR_NOOP("Double-click opens the editor"), true}};
  static const std::vector<SItem> brush = {
      {I::create, "MenuBrushNew", QT_TR_NOOP("&New Brush..."), false},
      {I::duplicate, "MenuBrushDuplicate", QT_TR_NOOP("&Duplicate Brush"), false},
      {I::remove, "MenuBrushDelete", QT_TR_NOOP("&Remove Brush..."), false},
      {I::edit, "MenuBrushEdit", QT_TR_NOOP("&Edit Brush..."), false},
      {I::lookText, "MenuBrushDispText", QT_TR_NOOP("Text"), true},
      {I::lookIconS, "MenuBrushDispIconS", QT_TR_NOOP("Small Icons"), false},
      {I::lookIconM, "MenuBrushDispIconM", QT_TR_NOOP("Medium Icons"), false},
      {I::lookIconL, "MenuBrushDispIconL", QT_TR_NOOP("Large Icons"), false},
      {I::lookListS, "MenuBrushDispListS", QT_TR_NOOP("Small List"), false},
      {I::lookListM, "MenuBrushDispListM", QT_TR_NOOP("Medium List"), false},
      {I::lookListL, "MenuBrushDispListL", QT_TR_NOOP("Large List"), false},
      {I::showAll, "MenuBrushShowAll", QT_TR_NOOP("Show All Brushes"), true},
      {I::revert, "MenuPMTRevert", QT_TR_NOOP("Re&vert Brush Set..."), true},
      {I::append, "MenuPMTAppend", QT_TR_NOOP("&Append Brush Set..."), false},
      {I::saveAs, "MenuPMTSaveAs", QT_TR_NOOP("&Save Brush Set As..."), false},
      {I::replace, "MenuPMTOpen", QT_TR_NOOP("&Open Brush Set..."), false}};
  // This menu offers four of the seven looks. PresetMenuItem answers null for the other three,
  // which the looks helper in PopPresetMenu has to step over.
  static const std::vector<SItem> nib = {
      {I::create, "MenuPenNibNew", QT_TR_NOOP("&New Nib..."), false},
      {I::duplicate, "MenuPenNibDuplicate", QT_TR_NOOP("&Duplicate Nib"), false},
      {I::remove, "MenuPenNibDelete", QT_TR_NOOP("&Remove Nib..."), false},
      {I::edit, "MenuPenNibEdit", QT_TR_NOOP("&Edit Nib..."), false},
      {I::lookIconM, "MenuPenNibDispIconM", QT_TR_NOOP("Medium Icons"), true},
      {I::lookIconL, "MenuPenNibDispIconL", QT_TR_NOOP("Large Icons"), false},
      {I::lookListM, "MenuPenNibDispListM", QT_TR_NOOP("Medium List"), false},
      {I::lookListL, "MenuPenNibDispListL", QT_TR_NOOP("Large List"), false},
      {I::revert, "MenuPSHRevert", QT_TR_NOOP("Re&vert Nib Set..."), true},
      {I::append, "MenuPSHAppend", QT_TR_NOOP("&Append Nib Set..."), false},
      {I::saveAs, "MenuPSHSaveAs", QT_TR_NOOP("&Save Nib Set As..."), false},
      {I::replace, "MenuPSHOpen", QT_TR_NOOP("&Open Nib Set..."), false}};
  // There is no duplicate, remove or edit here, so the swatch case of PopPresetMenu must not ask
  // for those items: it uses the result of the lookup without a null check.
  static const std::vector<SItem> swatch = {
      {I::create, "MenuSwatchNew", QT_TR_NOOP("&New Colour..."), false},
      {I::lookText, "MenuSwatchDispText", QT_TR_NOOP("Text"), true},
      {I::lookIconS, "MenuSwatchDispIconS", QT_TR_NOOP("Small Icons"), false},
      {I::lookIconM, "MenuSwatchDispIconM", QT_TR_NOOP("Medium Icons"), false},
      {I::lookIconL, "MenuSwatchDispIconL", QT_TR_NOOP("Large Icons"), false},
      {I::lookListS, "MenuSwatchDispListS", QT_TR_NOOP("Small List"), false},
      {I::revert, "MenuZPLRevert", QT_TR_NOOP("Re&vert Swatch Set..."), true},
      {I::append, "MenuZPLAppend", QT_TR_NOOP("&Append Swatch Set..."), false},
      {I::saveAs, "MenuZPLSaveAs", QT_TR_NOOP("&Save Swatch Set As..."), false},
      {I::replace, "MenuZPLOpen", QT_TR_NOOP("&Open Swatch Set..."), false}};
  switch (m) {
    case M::option: return option;
    case M::brush: return brush;
    case M::nib: return nib;
    default: return swatch;
  }
}

// A set can be reverted when its last file still exists and it changed since.
bool revertible(const std::string& lastPath, bool modified) {
  // With an error code passed in, a path that cannot be examined counts as no file instead of
  // throwing out of an opening menu. An unmodified set is answered before the disk is touched.
  std::error_code ec;
  return modified && !lastPath.empty() && std::filesystem::is_regular_file(lastPath, ec);
}

TzVGlyphButton* smallButton(QWidget* parent, TzVGlyphType glyph, const char* hint) {
  auto* b = new TzVGlyphButton(parent);
  b->SetGlyphType(glyph);
  b->setToolTip(QObject::tr(hint));
  b->setFixedSize(22, 22);
  return b;
}

}  // namespace

// Without a drawing window nothing stands in the way of editing the presets. With one, it must
// take edit commands and be in neither a free transform nor text editing. The brush and nib menus
// gate their changes on this.
bool TToolForm::PresetListEditable() const {
  if (!FWindow) return true;
  return FWindow->canAcceptEditCmd(false, false, false, true) && !windowFreeTransform() && !windowTextEditing();
}

// Finds the list that the option menu and the older panel's buttons act on: the brush list for a
// tool that maps to a paint mode, the gradient frame's list for the gradient tool. Other tools
// give null, and so may a list not made yet, so callers test the result first.
TzVListView* TToolForm::OptionList() const {
  TPaintMode m;
  if (toolDetailToPaintMode(m, FToolMode)) return FLstPenMtd;
  if (FToolMode == tdGradient && FOptFrames) return FOptFrames->FFrameOptGradation->FDrpGrad;
  return nullptr;
}

// Goes from the item id to the object name in the menu's table, then to the action carrying that
// name. The result is null before buildPresetMenus has made the menu and for an item the menu does
// not list.
QAction* TToolForm::PresetMenuItem(ePresetMenu m, ePresetItem i) const {
  QMenu* menu = FPresetMenus[size_t(m)];
  if (!menu) return nullptr;
  for (const SItem& s : menuItems(m))
    if (s.item == i) return menu->findChild<QAction*>(QString::fromLatin1(s.name));
  return nullptr;
}

void TToolForm::buildPresetMenus() {
  // The order must match the values of ePresetMenu, because k serves both as the index here and,
  // cast, as the menu id. Swapping two entries would attach a menu to the wrong view.
  const TDockViewTag views[] = {dvOption, dvBrush, dvPenNib, dvSwatch};
  for (int k = 0; k < 4; ++k) {
    const M m = M(k);
    auto* menu = new QMenu(this);
    for (const SItem& s : menuItems(m)) {
      if (s.separatorBefore) {
        QAction* sep = menu->addSeparator();
        // This separator gets a name because PopPresetMenu has to find it again and hide it
        // together with the double-click item.
        if (s.item == I::dblClick) sep->setObjectName(QStringLiteral("MenuOptDblClickSeparator"));
      }
      QAction* a = menu->addAction(QObject::tr(s.caption));
      a->setObjectName(QString::fromLatin1(s.name));
      TListViewType t;
      // The variable t just receives lookType's answer here; what counts is whether the item is a
      // look. Looks and the two switches carry a check mark.
      a->setCheckable(lookType(s.item, t) || s.item == I::showAll || s.item == I::dblClick);
      // The item id is copied into the handler, since s is gone once the loop moves on. The
      // checked flag sent by the signal is ignored: the click handler works from the list and the
      // profile, and the next opening sets the marks from there.
      connect(a, &QAction::triggered, this, [this, m, i = s.item] { MenuPresetClick(m, i); });
    }
    // The signal comes just before the menu appears, so the states are worked out from the
    // selection, tool and window of that moment and need no upkeep in between.
    connect(menu, &QMenu::aboutToShow, this, [this, m] { PopPresetMenu(m); });
    FPresetMenus[size_t(k)] = menu;
    if (FViews[views[k]]) FViews[views[k]]->AttachMenu(menu);
  }

  // The drops onto the buttons under the brush, nib and swatch lists.
  const std::pair<QWidget*, eDropButton> drops[] = {
      {FPresetBtns[0], eDropButton::brushNew}, {FPresetBtns[1], eDropButton::brushDel},
      {FPresetBtns[2], eDropButton::nibNew},   {FPresetBtns[3], eDropButton::nibDel},
      {FBtnSwtNew, eDropButton::swatchNew},    {FBtnSwtDel, eDropButton::swatchDel}};
  // The button pointers are read once, here, so the buttons must already exist when this runs;
  // MakePresetViews makes its four before the call. The first handler tells whether a drop may
  // land, the second carries it out, and both hold their own copy of the button's id because they
  // outlive the loop.
  for (auto [w, b] : drops)
    TzVListView::SetButtonDrop(w, {[this, b = b](TzVListView* s) { return PresetDropAccepted(b, s); },
                                   [this, b = b](TzVListView* s) { PresetDrop(b, s); }});
}

// ---- opening ------------------------------------------------------------------------------------

void TToolForm::PopPresetMenu(ePresetMenu m) {
  auto item = [&](I i) { return PresetMenuItem(m, i); };
  // Marks the look whose type the list has now. Looks that the menu lacks are skipped, and if the
  // list has a type the menu does not offer, no look is checked.
  auto looks = [&](TzVListView* list, bool enabled) {
    for (auto [i, t] : kLooks)
      if (QAction* a = item(i)) {
        a->setEnabled(enabled);
        a->setChecked(list->ListType() == t);
      }
  };
  switch (m) {
    case M::option: {
      TzVListView* list = OptionList();
      // A tool without a brush or gradient list leaves the menu as it was.
      if (!list) return;
      const bool grad = FToolMode == tdGradient;
      const QString word = grad ? QObject::tr("Gradient") : QObject::tr("Brush");
      const QString set = grad ? QObject::tr("Gradient Set") : QObject::tr("Brush Set");
      const bool canRevert = grad ? revertible(FPresets->GradPath(), FPresets->GradMngr().Modified())
                                  : revertible(FPresets->PenMtdPath(), FPresets->PenMtdMngr().Modified());
      // The count n doubles as the position just past the last entry, which is where new and
      // copied entries go: with five presets at 0 to 4, the questions below are asked for position
      // 5.
      const int sel = list->SelectIndex(), n = list->ItemCount();
      item(I::revert)->setEnabled(canRevert);
      for (I i : {I::saveAs, I::append, I::replace}) item(i)->setEnabled(true);
      item(I::create)->setEnabled(list->CanPutItem(n));
      item(I::edit)->setEnabled(list->CanEditItem(sel));
      item(I::duplicate)->setEnabled(list->CanDuplicateItem(n, list, sel));
      item(I::remove)->setEnabled(list->CanDeleteItem(sel));
      // The same actions serve brushes and gradients, so the captions are worded anew at each
      // opening. With the gradient tool this one reads "&New Gradient...", and the set items below
      // get "Gradient Set" in the same way.
      item(I::create)->setText(QObject::tr("&New %1...").arg(word));
      item(I::duplicate)->setText(QObject::tr("&Duplicate %1").arg(word));
      item(I::remove)->setText(QObject::tr("&Remove %1...").arg(word));
      item(I::edit)->setText(QObject::tr("&Edit %1...").arg(word));
      item(I::revert)->setText(QObject::tr("Re&vert %1...").arg(set));
      item(I::append)->setText(QObject::tr("&Append %1...").arg(set));
      item(I::saveAs)->setText(QObject::tr("&Save %1 As...").arg(set));
      item(I::replace)->setText(QObject::tr("&Open %1...").arg(set));
      // The double-click choice belongs to the lists that open an editor on a double
      // click: the older panel's for both, the frames' only for gradients.
      const bool dbl = grad || FUseOldOptionView;
      QAction* sep = FPresetMenus[size_t(m)]->findChild<QAction*>(QStringLiteral("MenuOptDblClickSeparator"));
      if (sep) sep->setVisible(dbl);
      // The item is hidden and disabled together, so that it cannot be triggered while it is out
      // of sight.
      item(I::dblClick)->setVisible(dbl);
      item(I::dblClick)->setEnabled(dbl);
      item(I::dblClick)->setChecked(FProfile.OptionListDblClick);
      return;
    }
    case M::brush: {
      if (!FLstPenMtd) return;
      const bool ok = PresetListEditable();
      const int sel = FLstPenMtd->SelectIndex(), n = FLstPenMtd->ItemCount();
      item(I::create)->setEnabled(ok && FLstPenMtd->CanPutItem(n));
      item(I::duplicate)->setEnabled(ok && FLstPenMtd->CanDuplicateItem(n, FLstPenMtd, sel));
      item(I::remove)->setEnabled(ok && FLstPenMtd->CanDeleteItem(sel));
      item(I::edit)->setEnabled(ok && FLstPenMtd->CanEditItem(sel));
      // The looks stay enabled even when ok is false, because they change how the list is drawn
      // and not the presets in it.
      looks(FLstPenMtd, true);
      item(I::showAll)->setChecked(FLstPenMtd->ShowAll());
      item(I::revert)->setEnabled(ok && revertible(FPresets->PenMtdPath(), FPresets->PenMtdMngr().Modified()));
      for (I i : {I::saveAs, I::append, I::replace}) item(i)->setEnabled(ok);
      return;
    }
    case M::nib: {
      if (!FLstPenNib) return;
      const bool ok = PresetListEditable();
      // Creating a nib asks for less than the other changes: it is barred by a free transform or
      // text editing, but not by a window that refuses edit commands for another reason.
      const bool free = !windowFreeTransform() && !windowTextEditing();
      const int sel = FLstPenNib->SelectIndex(), n = FLstPenNib->ItemCount();
      // With UseSelectPreview off, duplicate, remove and edit are disabled whatever is selected;
      // create, the looks and the set files do not depend on it.
      const bool preview = FLstPenNib->UseSelectPreview;
      item(I::create)->setEnabled(free && FLstPenNib->CanPutItem(n));
      item(I::duplicate)->setEnabled(ok && preview && FLstPenNib->CanDuplicateItem(n, FLstPenNib, sel));
      item(I::remove)->setEnabled(ok && preview && FLstPenNib->CanDeleteItem(sel));
      item(I::edit)->setEnabled(ok && preview && FLstPenNib->CanEditItem(sel));
      looks(FLstPenNib, true);
      item(I::revert)->setEnabled(ok && revertible(FPresets->PenNibPath(), FPresets->PenNibMngr().Modified()));
      for (I i : {I::saveAs, I::append, I::replace}) item(i)->setEnabled(ok);
      return;
    }
    case M::swatch: {
      if (!FLstSwt) return;
      const TPaper* p = FWindow ? FWindow->Paper() : nullptr;
      // For colours a free transform matters only when it transforms the selection; other
      // transforms leave the menu usable. Without a window p is null and nothing is blocked on
      // this account.
      const bool selTransform = p && windowFreeTransform() && p->isTransformSelection();
      const bool free = !selTransform && !windowTextEditing();
      // Text editing does not stop a new colour, so this tests selTransform alone, whereas the
      // looks and the set files below need free.
      item(I::create)->setEnabled(!selTransform && FLstSwt->CanPutItem(FLstSwt->ItemCount()));
      looks(FLstSwt, free);
      item(I::revert)->setEnabled(free && revertible(FPresets->SwatchPath(), FPresets->SwtMngr().Modified()));
      for (I i : {I::saveAs, I::append, I::replace}) item(i)->setEnabled(free);
      return;
    }
  }
}

// ---- clicks -------------------------------------------------------------------------------------

namespace {
// The delete question of the menus (Yes deletes).
bool askDelete(const std::function<bool(const std::string&)>& confirm, const char* word) {
  // The translated question is used as the format, so a translation must keep its single %s. A
  // text longer than the buffer is cut at 127 characters rather than overrunning it.
  char q[128];
  std::snprintf(q, sizeof q, trStd("Delete the selected %s?").c_str(), trStd(word).c_str());
  // Without a confirm function the answer is No, so nothing is deleted unasked.
  return confirm && confirm(q);
}
}  // namespace

// Carries out a click on the list that the menu belongs to. Whether an entry may be copied, edited
// or deleted is mostly not asked again here: PopPresetMenu has disabled what is not allowed, so a
// new caller has to make those checks itself.
void TToolForm::MenuPresetClick(ePresetMenu m, ePresetItem i) {
  TListViewType look;
  switch (m) {
    case M::option: {
      TzVListView* list = OptionList();
      if (!list) return;
      const bool grad = FToolMode == tdGradient;
      const int kind = grad ? 3 : 0;  // the preset kinds of the set loads and saves
      // Read before the action runs, so that copy, delete and edit work on the entry that was
      // selected when the item was clicked.
      const int sel = list->SelectIndex();
      switch (i) {
        case I::create: list->CreateItem(true); break;
        case I::duplicate: list->DuplicateItem(list, list->ItemCount(), sel, true); break;
        case I::remove:
          // The noun is chosen by tool, marked for translation here and translated inside
          // askDelete. A No leaves the list as it is, but the selection is still chosen again
          // below.
          if (askDelete(confirmPresetDelete, grad ? QT_TR_NOOP("gradient") : QT_TR_NOOP("brush"))) list->DeleteItem(sel, true);
          break;
        case I::edit: list->EditItemValue(sel); break;
        case I::revert:
          // A copy: the load changes the last path it reads from.
          if (grad) FPresets->LoadZGS(std::string(FPresets->GradPath()), false);
          else FPresets->LoadPMT(std::string(FPresets->PenMtdPath()), false);
          break;
        // The last argument tells the two loads apart: true adds the file's presets to the set,
        // false puts them in its place.
        case I::append: FPresets->LoadByKind(kind, {}, true); break;
        case I::replace: FPresets->LoadByKind(kind, {}, false); break;
        case I::saveAs: FPresets->SaveByKind(kind); break;
        case I::dblClick: {
          // The choice is flipped in the profile first, since applyOptionListDblClick is handed no
          // value of its own.
          FProfile.OptionListDblClick = !FProfile.OptionListDblClick;
          applyOptionListDblClick();
          break;
        }
        default: break;
      }
      // The index is asked for again instead of using sel, because a delete, a copy or a load may
      // have moved the selection since.
      list->SelectItem(list->SelectIndex(), true);
      return;
    }
    case M::brush: {
      if (!FLstPenMtd) return;
      TPenMethodListView& list = *FLstPenMtd;
      const int sel = list.SelectIndex();
      // Looks are told apart before the switch. Unlike in the nib and swatch menus, a change of
      // look does not return early here, so it too ends in the selection step below.
      if (lookType(i, look)) {
        list.SetListType(look);
      } else {
        switch (i) {
          case I::create: list.CreateItem(true); break;
          case I::duplicate: list.DuplicateItem(&list, list.ItemCount(), sel, true); break;
          case I::remove:
            if (askDelete(confirmPresetDelete, QT_TR_NOOP("brush"))) list.DeleteItem(sel, true);
            break;
          case I::edit: list.EditItemValue(sel); break;
          case I::showAll:
            list.SetShowAll(!list.ShowAll());
            // The profile takes the state the list reports after the switch. MakePresetViews hands
            // this value back to the list when it builds the brush view.
            FProfile.ShowAllBrushes = list.ShowAll();
            break;
          case I::revert:
            // The path is copied for the same reason as in the option menu. The file replaces the
            // whole set, so the brush view and the option view are refreshed before the selection
            // is chosen again.
            FPresets->LoadPMT(std::string(FPresets->PenMtdPath()), false);
            UpdatePenMtdView();
            UpdateOptionView(true);
            break;
          case I::append: FPresets->LoadPMT(true); break;
          case I::replace: FPresets->LoadPMT(false); break;
          case I::saveAs: FPresets->SavePMT(); break;
          default: break;
        }
      }
      list.SelectItem(list.SelectIndex(), true);
      return;
    }
    case M::nib: {
      if (!FLstPenNib) return;
      TPenNibListView& list = *FLstPenNib;
      const int sel = list.SelectIndex();
      if (lookType(i, look)) {
        list.SetListType(look);
        return;
      }
      switch (i) {
        // Goes through newNib rather than straight to the list, because a nib may have to be
        // copied from the brush selected in the brush list. That function also checks for itself
        // whether the list takes another entry.
        case I::create: newNib(); break;
        case I::duplicate: list.DuplicateItem(&list, list.ItemCount(), sel, true); break;
        case I::remove:
          if (askDelete(confirmPresetDelete, QT_TR_NOOP("nib"))) list.DeleteItem(sel, true);
          break;
        case I::edit: list.EditItemValue(sel); break;
        case I::revert: FPresets->LoadPSH(std::string(FPresets->PenNibPath()), false); break;
        case I::append: FPresets->LoadPSH(true); break;
        case I::replace: FPresets->LoadPSH(false); break;
        case I::saveAs: FPresets->SavePSH(); break;
        default: break;
      }
      return;
    }
    case M::swatch: {
      if (!FLstSwt) return;
      if (lookType(i, look)) {
        FLstSwt->SetListType(look);
        return;
      }
      switch (i) {
        // The drawing colour is made opaque by setting its top byte: 0x00336699 is stored as
        // 0xFF336699, and whatever alpha the stroke's colour carried is dropped.
        case I::create: FLstSwt->CreateItem(TColor32(FStroke.DrawColor() | 0xFF000000u), true); break;
        case I::revert: FPresets->LoadZPL(std::string(FPresets->SwatchPath()), false); break;
        case I::append: FPresets->LoadZPL(true); break;
        case I::replace: FPresets->LoadZPL(false); break;
        case I::saveAs: FPresets->SaveZPL(); break;
        default: break;
      }
      return;
    }
  }
}

// ---- the older panel's buttons ------------------------------------------------------------------

void TToolForm::FBtnToolNewClick() {
  TzVListView* list = OptionList();
  if (!list) return;
  // A copy of the chosen entry (not of the last one clicked, which a list not yet
  // clicked does not have) goes to the end.
  const int sel = list->SelectIndex();
  // Both questions must be answered yes: the list takes another entry at its end, and the selected
  // one may be copied. Otherwise nothing is added, though the option view is still refreshed.
  if (list->CanPutItem(list->ItemCount()) && list->CanDuplicateItem(list->ItemCount(), list, sel))
    list->DuplicateItem(list, list->ItemCount(), sel, true);
  UpdateOptionView(true);
}

// Deletes the selected entry of the tool's list, asking first unless the keys held down make the
// question needless. The option view is refreshed in every case, even when the tool has no list.
void TToolForm::FBtnToolDelClick() {
  TzVListView* list = OptionList();
  if (list) {
    const int sel = list->SelectIndex();
    // The tests run in this order so that no question appears for an entry that cannot go. A
    // missing key function counts as no key held, and askDelete is reached only when
    // PresetDeleteNeedsQuestion says so.
    if (list->CanDeleteItem(sel) &&
        (!PresetDeleteNeedsQuestion(presetKeyState ? presetKeyState() : 0) ||
         askDelete(confirmPresetDelete, FToolMode == tdGradient ? QT_TR_NOOP("gradient") : QT_TR_NOOP("brush"))))
      list->DeleteItem(sel, true);
  }
  UpdateOptionView(true);
}

// ---- the swatch view's buttons and the drops ----------------------------------------------------

void TToolForm::makeSwatchButtons(TSwatchListView* list) {
  // Stored first, because the click and drag handlers set up below read FLstSwt when they run. The
  // swatch view must exist by now, as its buttons become its children.
  FLstSwt = list;
  QWidget* view = FViews[dvSwatch];
  FBtnSwtNew = smallButton(view, zgAdd, QT_TR_NOOP("New colour"));
  FBtnSwtDel = smallButton(view, zgDelete, QT_TR_NOOP("Drop a colour here to delete it"));
  // Starts disabled and is only a drop target: no click handler is given to it, unlike the New
  // button.
  FBtnSwtDel->setEnabled(false);
  FBtnSwtNew->OnClick = [this](TItemPicker*) { FBtnSwtNewClick(); };
  // The delete button wakes only while a colour that may go is dragged.
  list->OnDragging = [this](TzVListView*, bool dragging) {
    // The test uses LastIndex, the entry last clicked, and not the selection, as the drop itself
    // does. When the dragging ends the flag is false and the button goes back to sleep.
    FBtnSwtDel->setEnabled(dragging && FLstSwt->CanDeleteItem(FLstSwt->LastIndex()));
  };
  auto* row = new QHBoxLayout;
  row->setContentsMargins(0, 0, 2, 2);
  row->addStretch(1);
  row->addWidget(FBtnSwtNew);
  row->addWidget(FBtnSwtDel);
  // The row is placed only if the view already has a vertical layout, so the swatch list has to be
  // laid out before this is called. The layout then owns the row.
  if (auto* box = qobject_cast<QVBoxLayout*>(view->layout())) box->addLayout(row);
}

void TToolForm::FBtnSwtNewClick() {
  if (FLstSwt && FLstSwt->CanPutItem(FLstSwt->ItemCount())) FLstSwt->PutItem(FLstSwt->ItemCount(), true);
}

// Tells whether a drop from the source list may land on the button, without changing anything.
// Brush and nib buttons take entries of their own list and go by its selected entry; the swatch
// buttons go by the entry last clicked.
bool TToolForm::PresetDropAccepted(eDropButton b, TzVListView* source) const {
  if (!source) return false;
  switch (b) {
    case eDropButton::brushNew:
    case eDropButton::nibNew: {
      // The cast brings both arms of the choice to the common base type, as the two lists are of
      // different classes.
      TzVListView* list = b == eDropButton::brushNew ? static_cast<TzVListView*>(FLstPenMtd) : FLstPenNib;
      return list && source == list && list->CanDuplicateItem(list->ItemCount(), list, list->SelectIndex());
    }
    case eDropButton::brushDel:
    case eDropButton::nibDel: {
      TzVListView* list = b == eDropButton::brushDel ? static_cast<TzVListView*>(FLstPenMtd) : FLstPenNib;
      return list && source == list && list->CanDeleteItem(list->SelectIndex());
    }
    case eDropButton::swatchNew:
      // A colour from any swatch list, this window's or another's.
      return FLstSwt && qobject_cast<TSwatchListView*>(source) &&
             source->CanDuplicateItem(FLstSwt->ItemCount(), source, source->LastIndex());
    case eDropButton::swatchDel: return FLstSwt && source == FLstSwt && FLstSwt->CanDeleteItem(FLstSwt->LastIndex());
  }
  return false;
}

// Asks PresetDropAccepted again before acting, since the selection or the lists may have changed
// since the drag was last tested. Past that line the brush and nib cases know that the source is
// the button's own list and can work on it directly.
void TToolForm::PresetDrop(eDropButton b, TzVListView* source) {
  if (!PresetDropAccepted(b, source)) return;
  switch (b) {
    case eDropButton::brushNew:
    case eDropButton::nibNew: source->DuplicateItem(source, source->ItemCount(), source->SelectIndex(), true); break;
    case eDropButton::brushDel:
    case eDropButton::nibDel: source->DeleteItem(source->SelectIndex(), true); break;
    // The call goes to the source list, which knows the dragged colour, and names this window's
    // list as the one to receive it at its end. That is what lets a colour come from another
    // window.
    case eDropButton::swatchNew: source->DuplicateItem(FLstSwt, FLstSwt->ItemCount(), source->LastIndex(), true); break;
    case eDropButton::swatchDel: FLstSwt->DeleteItem(FLstSwt->LastIndex(), true); break;
  }
}

}  // namespace zv
