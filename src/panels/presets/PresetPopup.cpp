/*
 * Shows a brush or nib list in a small popup with a close cross, an arrow that opens a command
 * menu and an optional preview at the bottom. One form class serves both kinds and finds out which
 * it holds by casting its list. The Show functions build the list, attach it to its manager and
 * then hand it to the form; the Close functions save the list type and delete the form. The layout
 * follows from the form's size and FPreviewHeight, so a change to either must be followed by
 * placing the list again.
 */
#include "panels/presets/PresetPopup.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <cstdio>
#include <filesystem>

#include "app/AppProfile.h"
#include "files/PenPresetFile.h"
#include "ui/Appearance.h"
#include "ui/MessageBox.h"

namespace zv {

namespace {

const char* const kDispNames[7] = {"Small icons", "Medium icons", "Large icons", "Small list",
                                   "Medium list", "Large list", "Text"};
const TListViewType kDispTypes[7] = {lvIconS, lvIconM, lvIconL, lvListS, lvListM, lvListL, lvText};
// The index is cast to TPopupPreviewHeight and compared with it, so the order of the names must
// follow that enum.
const char* const kPreviewNames[4] = {"No preview", "Small preview", "Medium preview", "Large preview"};
// Form size without a preview; it is also the least size the constructor allows.
constexpr int kBaseWidth = 223, kBaseHeight = 97;

// Gives null for a null list as well as for another kind, so the result is the one thing to check.
TPenMethodListView* brushList(TzVListView* l) {
  return dynamic_cast<TPenMethodListView*>(l);
}
TPenNibListView* nibList(TzVListView* l) {
  return dynamic_cast<TPenNibListView*>(l);
}

}  // namespace

// No preview counts as -4, not 0, so differences between two heights also cover a 4 pixel gap:
// going from 96 to none takes 96 - (-4) = 100 pixels off the form.
int PopupPreviewPixels(TPopupPreviewHeight h) {
  switch (h) {
    case pphNone:
      return -4;
    case pphSmall:
      return 48;
    case pphLarge:
      return 192;
    default:
      return 96;
  }
}

TPresetPopupForm::TPresetPopupForm(QWidget* parent) : TPopupBaseForm(parent) {
  resize(kBaseWidth, kBaseHeight);
  setMinimumSize(kBaseWidth, kBaseHeight);
  FMinHeight = kBaseHeight;
  setMouseTracking(true);
  PresetPopupMenu = new QMenu(this);
  MenuItemAppend = PresetPopupMenu->addAction(QStringLiteral("New..."), this, [this] { MenuItemChange(0); });
  MenuItemDuplicate = PresetPopupMenu->addAction(QStringLiteral("Duplicate"), this, [this] { MenuItemChange(1); });
  MenuItemDelete = PresetPopupMenu->addAction(QStringLiteral("Delete..."), this, [this] { MenuItemChange(2); });
  PresetPopupMenu->addSeparator();
  MenuItemEdit = PresetPopupMenu->addAction(QStringLiteral("Edit..."), this, [this] { MenuItemChange(3); });
  PresetPopupMenu->addSeparator();
  MenuDispAll = PresetPopupMenu->addAction(QStringLiteral("Show all"));
  MenuDispAll->setCheckable(true);
  // The new state comes from FDispAll, not from the action's own check mark, which is set afresh
  // from FDispAll each time the menu opens.
  connect(MenuDispAll, &QAction::triggered, this, [this] { MenuDispAllClick(!FDispAll); });
  PresetPopupMenu->addSeparator();
  for (int i = 0; i < 7; ++i) {
    MenuDisp[size_t(i)] = PresetPopupMenu->addAction(QString::fromLatin1(kDispNames[i]), this,
                                                     [this, i] { MenuDispChange(kDispTypes[i]); });
    MenuDisp[size_t(i)]->setCheckable(true);
  }
  PresetPopupMenu->addSeparator();
  for (int i = 0; i < 4; ++i) {
    MenuPreview[size_t(i)] = PresetPopupMenu->addAction(QString::fromLatin1(kPreviewNames[i]), this, [this, i] {
      if (FSupportPreview) SetPreviewHeight(TPopupPreviewHeight(i));
    });
    MenuPreview[size_t(i)]->setCheckable(true);
  }
  PresetPopupMenu->addSeparator();
  MenuSetRevert = PresetPopupMenu->addAction(QStringLiteral("Revert"));
  MenuSetAppend = PresetPopupMenu->addAction(QStringLiteral("Append..."));
  MenuSetSave = PresetPopupMenu->addAction(QStringLiteral("Save..."));
  MenuSetOpen = PresetPopupMenu->addAction(QStringLiteral("Replace..."));
  connect(PresetPopupMenu, &QMenu::aboutToShow, this, [this] { PresetPopupMenuPopup(); });
  // The question is a replaceable function, so another one can stand in for the message box.
  // Deletion goes ahead when it returns true; an empty function blocks it.
  confirmDelete = [](const std::string& q) { return ConfirmBox(q, mbYes | mbNo) == mrYes; };
}

// The list is taken off its manager while it is still whole; the unique_ptr destroys it
// afterwards.
TPresetPopupForm::~TPresetPopupForm() {
  if (auto* b = brushList(FListView.get())) b->Detach();
  if (auto* n = nibList(FListView.get())) n->Detach();
}

QRect TPresetPopupForm::ListRect() const {
  // Twenty pixels on the right stay free for the cross and the arrow, so a form 223 wide has a
  // list 203 wide.
  const int bottom = height() - (FSupportPreview ? PopupStripPixels(FPreviewHeight) : 0);  // the control row stays
  return QRect(0, 0, width() - 16 - 4, bottom);
}

void TPresetPopupForm::SetListView(std::unique_ptr<TzVListView> l) {
  FListView = std::move(l);
  if (!FListView) return;
  // The list now has a Qt parent and a unique_ptr. This works because members are destroyed before
  // the QWidget base, and a dying child removes itself from its parent.
  FListView->setParent(this);
  FListView->setGeometry(ListRect());
  FListView->show();
}

// Adds a preview and enlarges the form by its strip, so the list keeps its height. The form
// becomes the widget's Qt parent and deletes it with its other children. Call it once per form,
// since each call with a widget adds the strip to the current height again.
void TPresetPopupForm::SetPreview(QWidget* preview) {
  FPreview = preview;
  FSupportPreview = preview != nullptr;
  if (!preview) return;
  preview->setParent(this);
  const int strip = PopupStripPixels(FPreviewHeight);
  setMinimumHeight(kBaseHeight + strip);
  FMinHeight = kBaseHeight + strip;
  resize(width(), height() + strip);
  preview->setGeometry(0, height() - PopupPreviewPixels(FPreviewHeight) - 2, ListRect().width(),
                       PopupPreviewPixels(FPreviewHeight));
  preview->show();
  if (FListView) FListView->setGeometry(ListRect());
}

void TPresetPopupForm::SetPreviewHeight(TPopupPreviewHeight h) {
  if (h == FPreviewHeight) return;
  // Positive when the preview shrinks. From medium to large d is 96 - 192 = -96, so subtracting it
  // below makes the form 96 pixels taller.
  const int d = PopupPreviewPixels(FPreviewHeight) - PopupPreviewPixels(h);
  // Set before the layout below, because ListRect() reads this field.
  FPreviewHeight = h;
  if (d == 0) return;
  // The list and the control row keep their sizes; the preview takes the new height.
  FMinHeight -= d;
  setMinimumHeight(FMinHeight);
  resize(width(), height() - d);
  if (FPreview) {
    FPreview->setVisible(h != pphNone);
    if (h != pphNone)
      FPreview->setGeometry(0, height() - PopupPreviewPixels(h) - 2, FPreview->width(), PopupPreviewPixels(h));
  }
  if (FListView) {
    FListView->setGeometry(ListRect());
    FListView->UpdateDisplayPosition(true);
  }
}

// The flag is kept for any list, but just a brush list acts on it.
void TPresetPopupForm::MenuDispAllClick(bool checked) {
  FDispAll = checked;
  if (auto* b = brushList(FListView.get())) b->SetShowAll(FDispAll);
}

// Brings the menu into line with the list each time it opens, so other methods need not touch the
// actions. Without a list the entries stay as they were.
void TPresetPopupForm::PresetPopupMenuPopup() {
  TzVListView* l = FListView.get();
  if (!l) return;
  const int s = l->SelectIndex();
  MenuItemAppend->setEnabled(l->CanPutItem(l->ItemCount()));
  MenuItemDuplicate->setEnabled(l->CanDuplicateItem(l->ItemCount(), l, s));
  MenuItemDelete->setEnabled(l->CanDeleteItem(s));
  MenuItemEdit->setEnabled(l->CanEditItem(s));
  MenuDispAll->setVisible(FUseDispAll);
  MenuDispAll->setChecked(FDispAll);
  for (int i = 0; i < 7; ++i) {
    MenuDisp[size_t(i)]->setVisible((l->SupportType() & LvType(kDispTypes[i])) != 0);
    MenuDisp[size_t(i)]->setChecked(l->ListType() == kDispTypes[i]);
  }
  for (int i = 0; i < 4; ++i) {
    MenuPreview[size_t(i)]->setVisible(FSupportPreview);
    MenuPreview[size_t(i)]->setChecked(FPreviewHeight == i);
  }
  std::string path;
  // The form holds one kind of list, so one of these two casts at most supplies the path; without
  // a manager it stays empty and Revert is disabled.
  if (auto* b = brushList(l); b && b->Manager()) path = b->Manager()->LastPath();
  if (auto* n = nibList(l); n && n->Manager()) path = n->Manager()->LastPath();
  std::error_code ec;
  MenuSetRevert->setEnabled(!path.empty() && std::filesystem::is_regular_file(path, ec) && l->Modified());
  MenuSetAppend->setEnabled(l->CanAppendItem(l, s));
}

// Carries out the item commands by the number the constructor binds to each action: 0 new, 1
// duplicate, 2 delete, 3 edit. Other numbers do nothing.
void TPresetPopupForm::MenuItemChange(int which) {
  TzVListView* l = FListView.get();
  if (!l) return;
  const int s = l->SelectIndex();
  switch (which) {
    case 0:
      l->CreateItem(true);
      break;
    case 1:
      l->DuplicateItem(l, l->ItemCount(), s, true);
      break;
    case 2: {
      const char* noun = brushList(l) ? "brush" : "nib";
      char q[128];
      std::snprintf(q, sizeof q, "Delete the selected %s?", noun);
      if (confirmDelete && confirmDelete(q)) l->DeleteItem(s, true);
      break;
    }
    case 3:
      l->EditItemValue(s);
      break;
    default:
      break;
  }
}

void TPresetPopupForm::MenuDispChange(TListViewType t) {
  if (FListView && (FListView->SupportType() & LvType(t))) FListView->SetListType(t);
}

// Restores list type and form size from the fields for the list's kind, so Profile and the list
// must be set first.
void TPresetPopupForm::LoadSettings() {
  if (!Profile || !FListView) return;
  const bool brush = brushList(FListView.get()) != nullptr;
  const int32_t t = brush ? Profile->PopBrushListType : Profile->PopPenNibListType;
  const SProfilePoint sz = brush ? Profile->PopBrushListSize : Profile->PopPenNibListSize;
  // A number outside the enum or a type this list lacks is ignored and the present type stays.
  if (t >= 0 && t <= lvDropMulti && (FListView->SupportType() & LvType(TListViewType(t))))
    FListView->SetListType(TListViewType(t));
  // A size with a zero or negative side counts as not stored. Others are raised to the minimum:
  // 100 x 50 becomes 223 x 97 on a form without a preview.
  if (sz.x > 0 && sz.y > 0) resize(std::max(sz.x, minimumWidth()), std::max(sz.y, minimumHeight()));
}

// Each conditional below yields the profile field itself, not a copy, so the assignment writes
// into the profile.
void TPresetPopupForm::SaveSettings() {
  if (!Profile || !FListView) return;
  const bool brush = brushList(FListView.get()) != nullptr;
  (brush ? Profile->PopBrushListType : Profile->PopPenNibListType) = FListView->ListType();
  (brush ? Profile->PopBrushListSize : Profile->PopPenNibListSize) = SProfilePoint{width(), height()};
}

void TPresetPopupForm::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), QColorOf(WithAlpha(Theme3DFace, 255)));
  const QRect c = CloseRect(), a = ArrowRect();
  p.setPen(QColorOf(WithAlpha(FCloseHot ? ThemeHighlight : ThemeBtnText, 255)));
  p.drawLine(c.left() + 4, c.top() + 4, c.right() - 4, c.bottom() - 4);
  p.drawLine(c.right() - 4, c.top() + 4, c.left() + 4, c.bottom() - 4);
  p.setBrush(QColorOf(WithAlpha(FArrowHot ? ThemeHighlight : ThemeBtnText, 255)));
  p.setPen(Qt::NoPen);
  // A triangle with its flat side up and its point down, the usual sign for a menu.
  const QPoint tri[3] = {{a.left() + 4, a.top() + 6}, {a.right() - 3, a.top() + 6}, {a.center().x() + 1, a.bottom() - 4}};
  p.drawPolygon(tri, 3);
}

void TPresetPopupForm::mouseMoveEvent(QMouseEvent* e) {
  const bool c = CloseRect().contains(e->pos()), a = ArrowRect().contains(e->pos());
  // Mouse tracking reports moves without a pressed button, so the repaint is limited to a change
  // of state and to the 20 x 40 corner that holds both signs.
  if (c != FCloseHot || a != FArrowHot) {
    FCloseHot = c;
    FArrowHot = a;
    update(QRect(width() - 20, 0, 20, 40));
  }
  TPopupBaseForm::mouseMoveEvent(e);
}

void TPresetPopupForm::mousePressEvent(QMouseEvent* e) {
  // Remembered for the release, which closes the popup when both press and release fall on the
  // cross.
  FCloseDown = CloseRect().contains(e->pos());
  if (e->button() == Qt::LeftButton && ArrowRect().contains(e->pos())) {
    // The highlight is cleared by hand, since the open menu takes the mouse and the form may get
    // no move event to do it.
    FArrowHot = false;
    PresetPopupMenu->popup(mapToGlobal(ArrowRect().bottomLeft()));
    return;
  }
  TPopupBaseForm::mousePressEvent(e);
}

void TPresetPopupForm::mouseReleaseEvent(QMouseEvent* e) {
  // Moving off the cross before letting go cancels the close.
  if (e->button() == Qt::LeftButton && FCloseDown && CloseRect().contains(e->pos())) {
    FCloseDown = false;
    CloseWithResult(1);
    return;
  }
  TPopupBaseForm::mouseReleaseEvent(e);
}

void TPresetPopupForm::wheelEvent(QWheelEvent* e) {
  if (FListView) e->setAccepted(FListView->Scroll(e->angleDelta().y(), e->globalPosition().toPoint()));
}

// ---------------------------------------------------------------- creation and close

namespace {
// Borrowed, not owned; null until SetPresetPopupProfile is called.
CAppProfile* g_popupProfile = nullptr;
}

void SetPresetPopupProfile(CAppProfile* profile) {
  g_popupProfile = profile;
}

CAppProfile* PresetPopupProfile() {
  return g_popupProfile;
}

// Builds the brush popup, or returns null when there is no manager or it holds no brushes. The
// caller ends it with ClosePenMethodPopup, which also clears the caller's pointer.
TPresetPopupForm* ShowPenMethodPopup(TPenMethodListView* owner, CPenMethodMngr* m, CAppProfile* profile) {
  if (!m || m->count() == 0) return nullptr;
  auto* f = new TPresetPopupForm(owner);
  f->Profile = profile;
  // Makes room for a medium preview of 96 pixels from the start: 97 + 96 = 193 in height.
  f->setMinimumHeight(kBaseHeight + 96);
  f->resize(f->width(), kBaseHeight + 96);
  auto l = std::make_unique<TPenMethodListView>();
  l->SetSupportCommand(LvCmd(lvcSelect) | LvCmd(lvcEditDialog));
  l->SetShowAll(true);
  l->Attach(m, owner ? owner->Stroke() : nullptr);
  TPaintMode mode;
  // The mode is passed on when the current brush yields one; otherwise the variable holds nothing
  // usable and the list keeps its own mode.
  if (m->getCurObj() && GetPaintModeOfMethod(*m->getCurObj(), mode)) l->SetPaintMode(mode);
  l->SetListType(lvListS);
  // Read before the move below, which leaves l empty; from then on the list is reached through
  // f->ListView().
  f->SetOldIndex(l->SelectIndex());
  f->SetListView(std::move(l));
  f->SetUseDispAll(true);
  f->MenuDispAllClick(true);
  f->ListView()->UpdateDisplayPosition(true);
  return f;
}

// Unlike the brush popup this one also opens on an empty manager. The index is set after Attach
// and SetAlias, so it applies to the list in its final state.
TPresetPopupForm* ShowPenNibPopup(TPenNibListView* owner, CPenShapeMngr* m, const CPenShapeObj* alias, int index,
                                  CAppProfile* profile) {
  if (!m) return nullptr;
  auto* f = new TPresetPopupForm(owner);
  f->Profile = profile;
  auto l = std::make_unique<TPenNibListView>();
  l->SetSupportCommand(LvCmd(lvcSelect) | LvCmd(lvcEditDialog));
  l->Attach(m);
  if (alias) l->SetAlias(*alias, false);
  l->SetListType(lvIconM);
  l->SetSelectIndex(index);
  f->SetOldIndex(l->SelectIndex());
  f->SetListView(std::move(l));
  f->ListView()->UpdateDisplayPosition(true);
  return f;
}

// The list type is read before the delete, since the form destroys its list. The form's size is
// not stored here; SaveSettings does that. A null pointer is accepted, so a second call does
// nothing.
void ClosePenMethodPopup(TPresetPopupForm*& f) {
  if (!f) return;
  if (f->Profile && f->ListView()) f->Profile->PopBrushListType = f->ListView()->ListType();
  delete f;
  f = nullptr;
}

void ClosePenNibPopup(TPresetPopupForm*& f) {
  if (!f) return;
  if (f->Profile && f->ListView()) f->Profile->PopPenNibListType = f->ListView()->ListType();
  delete f;
  f = nullptr;
}

}  // namespace zv
