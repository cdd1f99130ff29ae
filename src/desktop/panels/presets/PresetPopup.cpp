/*
 * Runs the drop-down form that hosts one preset list, with an optional preview under it and a
 * close box and menu arrow in a column on its right. A Show function builds the list, attaches the
 * manager and moves the list into the form; AdoptPresetPopup then records the form in the owning
 * list, and ReleasePresetPopup undoes that and disposes of the form. Menu choices act on the
 * hosted list, whose kind, found by dynamic casts, selects the profile fields and the set command.
 * Type, size and preview height go back to the profile when the form hides.
 */
#include "panels/presets/PresetPopup.h"
#include "ui/ShownText.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QWheelEvent>
#include <QWindow>
#include <cstdio>
#include <filesystem>

#include "profile/AppProfile.h"
#include "files/PenPresetFile.h"
#include "panels/colour/GradientListView.h"
#include "panels/colour/SwatchListView.h"
#include "panels/colour/ToneListView.h"
#include "ui/Appearance.h"
#include "ui/ItemPicker.h"
#include "ui/MessageBox.h"
#include "ui/NumMngr.h"
#include "ui/NumPopup.h"
#include "ui/PresetPreview.h"
#include "ui/zVGlyph.h"

namespace zv {

namespace {

const char* const kPreviewNames[4] = {QT_TR_NOOP("No preview"), QT_TR_NOOP("Small preview"), QT_TR_NOOP("Medium preview"), QT_TR_NOOP("Large preview")};
// The client size; the form is larger by its frame on each side.
constexpr int kBaseWidth = 223, kBaseHeight = 97;
constexpr int kFrame = TPresetPopupForm::FrameWidth;

TPenMethodListView* brushList(TzVListView* l) {
  return dynamic_cast<TPenMethodListView*>(l);
}
TPenNibListView* nibList(TzVListView* l) {
  return dynamic_cast<TPenNibListView*>(l);
}
TGradientListView* gradList(TzVListView* l) {
  return dynamic_cast<TGradientListView*>(l);
}
TToneListView* toneList(TzVListView* l) {
  return dynamic_cast<TToneListView*>(l);
}
TSwatchListView* swatchList(TzVListView* l) {
  return dynamic_cast<TSwatchListView*>(l);
}
// The kind of a hosted list: 0 brushes, 1 nibs, 2 swatches, 3 gradients, 4 tones, -1 other.
int listKind(TzVListView* l) {
  if (brushList(l)) return 0;
  if (nibList(l)) return 1;
  if (swatchList(l)) return 2;
  if (gradList(l)) return 3;
  if (toneList(l)) return 4;
  return -1;
}
// Indexed by the result of listKind. The cases of settingsOf use the same numbers and
// PresetSetCommands receives them, so a kind renumbered in one place must change in the others
// too.
const char* const kItemNouns[5] = {QT_TR_NOOP("brush"), QT_TR_NOOP("nib"), QT_TR_NOOP("colour"), QT_TR_NOOP("gradient"), QT_TR_NOOP("tone")};

}  // namespace

// No preview gives -4, not 0, because SetPreviewHeight works with differences: going from medium
// to none is 96 - (-4) = 100, so the form loses 4 pixels beyond the preview itself and gets them
// back when a preview returns.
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
  resize(kBaseWidth + 2 * kFrame, kBaseHeight + 2 * kFrame);
  setMinimumSize(kBaseWidth + 2 * kFrame, kBaseHeight + 2 * kFrame);
  FMinHeight = kBaseHeight + 2 * kFrame;
  setMouseTracking(true);
  PresetPopupMenu = new QMenu(this);
  MenuItemAppend = PresetPopupMenu->addAction(QObject::tr("New..."), this, [this] { MenuItemChange(0); });
  MenuItemDuplicate = PresetPopupMenu->addAction(QObject::tr("Duplicate"), this, [this] { MenuItemChange(1); });
  MenuItemDelete = PresetPopupMenu->addAction(QObject::tr("Delete..."), this, [this] { MenuItemChange(2); });
  PresetPopupMenu->addSeparator();
  MenuItemEdit = PresetPopupMenu->addAction(QObject::tr("Edit..."), this, [this] { MenuItemChange(3); });
  PresetPopupMenu->addSeparator();
  MenuDispAll = PresetPopupMenu->addAction(QObject::tr("Show all"));
  MenuDispAll->setCheckable(true);
  // The action's own checked state is not used: the new value is the opposite of FDispAll, and the
  // tick is set again from FDispAll whenever the menu opens.
  connect(MenuDispAll, &QAction::triggered, this, [this] { MenuDispAllClick(!FDispAll); });
  PresetPopupMenu->addSeparator();
  for (int i = 0; i < 7; ++i) {
    MenuDisp[size_t(i)] = PresetPopupMenu->addAction(QObject::tr(kListDisplayNames[i]), this,
                                                     [this, i] { MenuDispChange(kListDisplayTypes[i]); });
    MenuDisp[size_t(i)]->setCheckable(true);
  }
  PresetPopupMenu->addSeparator();
  // The loop index is cast straight to TPopupPreviewHeight, so kPreviewNames must follow the order
  // of that enumeration. The profile stores the same numbers, 0 to 3.
  for (int i = 0; i < 4; ++i) {
    MenuPreview[size_t(i)] = PresetPopupMenu->addAction(QObject::tr(kPreviewNames[i]), this, [this, i] {
      if (FSupportPreview) SetPreviewHeight(TPopupPreviewHeight(i));
    });
    MenuPreview[size_t(i)]->setCheckable(true);
  }
  PresetPopupMenu->addSeparator();
  MenuSetRevert = PresetPopupMenu->addAction(QObject::tr("Revert"));
  MenuSetAppend = PresetPopupMenu->addAction(QObject::tr("Append..."));
  MenuSetSave = PresetPopupMenu->addAction(QObject::tr("Save..."));
  MenuSetOpen = PresetPopupMenu->addAction(QObject::tr("Replace..."));
  connect(MenuSetRevert, &QAction::triggered, this, [this] { MenuSetChange(0); });
  connect(MenuSetAppend, &QAction::triggered, this, [this] { MenuSetChange(1); });
  connect(MenuSetSave, &QAction::triggered, this, [this] { MenuSetChange(2); });
  connect(MenuSetOpen, &QAction::triggered, this, [this] { MenuSetChange(3); });
  connect(PresetPopupMenu, &QMenu::aboutToShow, this, [this] { PresetPopupMenuPopup(); });
  // Held as a replaceable callable, so the question can be answered without a message box. When it
  // is empty, MenuItemChange deletes nothing.
  confirmDelete = [](const std::string& q) { return ConfirmBox(q, mbYes | mbNo | mbYesLosesWork) == mrYes; };
}

// The managers were attached from outside, so the hosted list gives its manager up before the list
// itself is destroyed. A cast that fails just skips its line.
TPresetPopupForm::~TPresetPopupForm() {
  if (auto* b = brushList(FListView.get())) b->Detach();
  if (auto* n = nibList(FListView.get())) n->Detach();
  if (auto* g = gradList(FListView.get())) g->Detach();
  if (auto* t = toneList(FListView.get())) t->Detach();
  if (auto* w = swatchList(FListView.get())) w->Detach();
}

// The 16 + 4 pixels taken off the width are the column of the close box and the arrow: at the base
// client width of 223 the list gets 203.
QRect TPresetPopupForm::ListRect() const {
  const QRect c = ClientRect();
  const int bottom = c.height() - (FSupportPreview ? PopupStripPixels(FPreviewHeight) : 0);  // the control row stays
  return QRect(c.left(), c.top(), c.width() - 16 - 4, bottom);
}

// The form owns the list through FListView; the Qt parent only places it, and the member is
// destroyed before the QWidget base would delete its children. Changing the parent hides a widget,
// hence the show call. A null list just leaves the form empty.
void TPresetPopupForm::SetListView(std::unique_ptr<TzVListView> l) {
  FListView = std::move(l);
  if (!FListView) return;
  FListView->setParent(this);
  FListView->setGeometry(ListRect());
  FListView->show();
}

// ListRect takes the strip off the list once FSupportPreview is set, so the form grows by the same
// amount and the list keeps its height. A null preview ends the support without changing the size.
void TPresetPopupForm::SetPreview(QWidget* preview) {
  FPreview = preview;
  FSupportPreview = preview != nullptr;
  if (!preview) return;
  preview->setParent(this);
  const int strip = PopupStripPixels(FPreviewHeight);
  // The new height first: raising the minimum alone would already grow the form.
  const int h = height() + strip;
  setMinimumHeight(kBaseHeight + 2 * kFrame + strip);
  FMinHeight = kBaseHeight + 2 * kFrame + strip;
  resize(width(), h);
  preview->show();
  layoutChildren();
}

// The rectangle is relative to the list's lower left corner, not to the form. QRect's bottom is
// the last row inside, so 1 is added: with a list ending at row 90, an item at y = 2 lands on row
// 93. The original rectangle is kept, as layoutChildren places the item from it again after a
// resize.
void TPresetPopupForm::addStripItem(QWidget* w, const QRect& r) {
  w->setParent(this);
  FStripItems.emplace_back(w, r);
  const QRect list = ListRect();
  w->setGeometry(r.translated(list.left(), list.bottom() + 1));
  w->show();
}

void TPresetPopupForm::layoutChildren() {
  const QRect list = ListRect();
  if (FListView) FListView->setGeometry(list);
  // Strip controls keep their place under the list's bottom edge.
  for (auto& [w, r] : FStripItems) w->setGeometry(r.translated(list.left(), list.bottom() + 1));
  // The preview is placed from the bottom of the client area with a gap of 2 pixels under it: a
  // medium one starts 98 pixels above the lower edge and is 96 high.
  if (FPreview && FPreviewHeight != pphNone)
    FPreview->setGeometry(list.left(), ClientRect().bottom() + 1 - PopupPreviewPixels(FPreviewHeight) - 2,
                          list.width(), PopupPreviewPixels(FPreviewHeight));
}

void TPresetPopupForm::resizeEvent(QResizeEvent* e) {
  TPopupBaseForm::resizeEvent(e);
  layoutChildren();
  update();
}

// Saving comes from hiding, so it happens however the popup is closed; the hosted list must still
// exist at this point, or nothing is stored.
void TPresetPopupForm::hideEvent(QHideEvent* e) {
  SaveSettings();
  TPopupBaseForm::hideEvent(e);
}

// Height and minimum height move by the difference between the two previews: from medium to large
// d is 96 - 192 = -96, so both grow by 96.
void TPresetPopupForm::SetPreviewHeight(TPopupPreviewHeight h) {
  if (h == FPreviewHeight) return;
  const int d = PopupPreviewPixels(FPreviewHeight) - PopupPreviewPixels(h);
  FPreviewHeight = h;
  if (d == 0) return;
  // The list and the control row keep their sizes; the preview takes the new height.
  const int newHeight = height() - d;  // taken before a raised minimum grows the form
  // The minimum has to be changed before the resize: when the preview shrinks, the old minimum
  // would keep the form from getting smaller.
  FMinHeight -= d;
  setMinimumHeight(FMinHeight);
  resize(width(), newHeight);
  if (FPreview) FPreview->setVisible(h != pphNone);
  layoutChildren();
  if (FListView) FListView->UpdateDisplayPosition(true);
}

// The flag is kept for any list, but only a brush list acts on it.
void TPresetPopupForm::MenuDispAllClick(bool checked) {
  FDispAll = checked;
  if (auto* b = brushList(FListView.get())) b->SetShowAll(FDispAll);
}

// States are worked out at each opening, since selection, list type and file can change between
// two openings. Setting the ticks here also overrides the toggle Qt makes when a checkable entry
// is clicked.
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
    MenuDisp[size_t(i)]->setVisible((l->SupportType() & LvType(kListDisplayTypes[i])) != 0);
    MenuDisp[size_t(i)]->setChecked(l->ListType() == kListDisplayTypes[i]);
  }
  for (int i = 0; i < 4; ++i) {
    MenuPreview[size_t(i)]->setVisible(FSupportPreview);
    MenuPreview[size_t(i)]->setChecked(FPreviewHeight == i);
  }
  const std::string path = GetPresetPath();
  std::error_code ec;
  MenuSetRevert->setEnabled(!path.empty() && std::filesystem::is_regular_file(path, ec) && l->Modified());
  MenuSetAppend->setEnabled(l->CanAppendItem(l, s));
}

void TPresetPopupForm::MenuItemChange(int which) {
  // The question below is modal: the list is checked again once it returns.
  const QPointer<TzVListView> l = FListView.get();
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
      const int kind = listKind(l);
      // A list of unknown kind returns -1, which must not index kItemNouns, so it gets the general
      // noun.
      const char* noun = kind >= 0 ? kItemNouns[kind] : QT_TR_NOOP("item");
      char q[128];
      std::snprintf(q, sizeof q, trStd("Delete the selected %s?").c_str(), trStd(noun).c_str());
      if (confirmDelete && confirmDelete(q) && l) l->DeleteItem(s, true);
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

namespace {
// The profile fields of a list kind; none for swatches and other lists.
struct SPopupSettings {
  // A null type means that the kind has no stored settings, and loading and saving both stop
  // there. A null preview means only that there is no preview height to store, as for brushes and
  // nibs.
  int32_t* type = nullptr;
  SProfilePoint* size = nullptr;
  int32_t* preview = nullptr;
};
SPopupSettings settingsOf(CAppProfile& p, int kind) {
  switch (kind) {
    case 0: return {&p.PopBrushListType, &p.PopBrushListSize, nullptr};
    case 1: return {&p.PopPenNibListType, &p.PopPenNibListSize, nullptr};
    case 3: return {&p.PopGradListType, &p.PopGradListSize, &p.PopGradPrevType};
    case 4: return {&p.PopToneListType, &p.PopToneListSize, &p.PopTonePrevType};
    default: return {};
  }
}
}  // namespace

// Needs the list in place, because its kind selects the profile fields. A stored type that is out
// of range or not supported by the list is passed over.
void TPresetPopupForm::LoadSettings() {
  if (!Profile || !FListView) return;
  const SPopupSettings s = settingsOf(*Profile, listKind(FListView.get()));
  if (!s.type) return;
  const int32_t t = *s.type;
  if (t >= 0 && t <= lvDropMulti && (FListView->SupportType() & LvType(TListViewType(t))))
    FListView->SetListType(TListViewType(t));
  // The preview height goes before the size because it changes the minimum that the stored size is
  // held to; the other way round, its own resize would alter the restored height.
  if (s.preview && *s.preview >= 0 && *s.preview <= 3) SetPreviewHeight(TPopupPreviewHeight(*s.preview));
  // A size with a side of zero or less counts as not stored. A stored client width of 200 gives
  // 200 + 2 * kFrame, which is under the minimum of 223 + 2 * kFrame, so the form comes out at the
  // minimum.
  const SProfilePoint sz = *s.size;
  // The profile keeps the client size.
  if (sz.x > 0 && sz.y > 0)
    resize(std::max(sz.x + 2 * kFrame, minimumWidth()), std::max(sz.y + 2 * kFrame, minimumHeight()));
}

void TPresetPopupForm::SaveSettings() {
  if (!Profile || !FListView) return;
  const SPopupSettings s = settingsOf(*Profile, listKind(FListView.get()));
  if (!s.type) return;
  *s.type = FListView->ListType();
  if (s.preview) *s.preview = FPreviewHeight;
  // The frame is left out here because LoadSettings adds it again; storing the outer size would
  // make the form grow at each opening.
  const QRect c = ClientRect();
  *s.size = SProfilePoint{c.width(), c.height()};
}

void TPresetPopupForm::StoreListType() {
  if (!Profile || !FListView) return;
  if (int32_t* t = settingsOf(*Profile, listKind(FListView.get())).type) *t = FListView->ListType();
}

// A list without a manager passes through the tests and ends with an empty path, which keeps
// revert disabled.
std::string TPresetPopupForm::GetPresetPath() const {
  TzVListView* l = FListView.get();
  if (auto* b = brushList(l); b && b->Manager()) return b->Manager()->LastPath();
  if (auto* n = nibList(l); n && n->Manager()) return n->Manager()->LastPath();
  if (auto* w = swatchList(l); w && w->Manager()) return w->Manager()->LastPath();
  if (auto* g = gradList(l); g && g->Manager()) return g->Manager()->LastPath();
  if (auto* t = toneList(l); t && t->Manager()) return t->Manager()->LastPath();
  return {};
}

void TPresetPopupForm::MenuSetChange(int which) {
  // The loads ask for a file in a modal dialog: the list is checked again once they return.
  const QPointer<TzVListView> l = FListView.get();
  // A null list also gives -1, so this return is what makes the use of l below valid.
  const int kind = listKind(l);
  if (kind < 0) return;
  const int s = l->SelectIndex();
  bool done = false;
  switch (which) {
    case 0:
      // Revert names the file and replaces the set. Append and replace pass an empty path and
      // differ only in the last argument, true for append.
      if (PresetSetCommands.load) done = PresetSetCommands.load(kind, GetPresetPath(), false);
      break;
    case 1:
    case 3:
      if (PresetSetCommands.load) done = PresetSetCommands.load(kind, std::string(), which == 1);
      break;
    case 2:
      if (PresetSetCommands.save) PresetSetCommands.save(kind);
      return;
    default:
      return;
  }
  // The index was taken before the load and is selected again only after a load that succeeded; a
  // cancelled one leaves the selection alone.
  if (done && l) l->SelectItem(s, true);
}

void TPresetPopupForm::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), QColorOf(WithAlpha(Theme3DFace, 255)));
  // A raised sizing frame, so that the form's edge shows over whatever lies beside it.
  const QRect r = rect().adjusted(0, 0, -1, -1);
  // The dark outline takes the outermost pixels and the light and shadow lines run one pixel
  // inside it. The shadow is drawn last and so owns the two corners it shares with the highlight.
  p.setPen(QColorOf(WithAlpha(ThemeWindowFrame, 255)));
  p.drawRect(r);
  p.setPen(QColorOf(WithAlpha(Theme3DHighlight, 255)));
  p.drawLine(r.left() + 1, r.top() + 1, r.right() - 1, r.top() + 1);
  p.drawLine(r.left() + 1, r.top() + 1, r.left() + 1, r.bottom() - 1);
  p.setPen(QColorOf(WithAlpha(Theme3DShadow, 255)));
  p.drawLine(r.left() + 1, r.bottom() - 1, r.right() - 1, r.bottom() - 1);
  p.drawLine(r.right() - 1, r.top() + 1, r.right() - 1, r.bottom() - 1);
  const QRect c = CloseRect(), a = ArrowRect();
  p.setPen(QColorOf(WithAlpha(FCloseHot ? ThemeHighlight : ThemeBtnText, 255)));
  p.drawLine(c.left() + 4, c.top() + 4, c.right() - 4, c.bottom() - 4);
  p.drawLine(c.right() - 4, c.top() + 4, c.left() + 4, c.bottom() - 4);
  p.setBrush(QColorOf(WithAlpha(FArrowHot ? ThemeHighlight : ThemeBtnText, 255)));
  p.setPen(Qt::NoPen);
  const QPoint tri[3] = {{a.left() + 4, a.top() + 6}, {a.right() - 3, a.top() + 6}, {a.center().x() + 1, a.bottom() - 4}};
  p.drawPolygon(tri, 3);
}

namespace {
// The edges of the frame a point lies on (none inside the client area).
Qt::Edges frameEdges(const QRect& client, const QPoint& p) {
  // A corner sets two edges, which sizes the form both ways. QRect's right and bottom are the last
  // pixels inside, so the frame starts just past them.
  Qt::Edges e;
  if (p.x() < client.left()) e |= Qt::LeftEdge;
  if (p.x() > client.right()) e |= Qt::RightEdge;
  if (p.y() < client.top()) e |= Qt::TopEdge;
  if (p.y() > client.bottom()) e |= Qt::BottomEdge;
  return e;
}
// Corners are tested first, as the later test for left or right would also match them. The caller
// passes at least one edge; what remains at the end is top or bottom.
Qt::CursorShape edgeCursor(Qt::Edges e) {
  if (e == (Qt::LeftEdge | Qt::TopEdge) || e == (Qt::RightEdge | Qt::BottomEdge)) return Qt::SizeFDiagCursor;
  if (e == (Qt::RightEdge | Qt::TopEdge) || e == (Qt::LeftEdge | Qt::BottomEdge)) return Qt::SizeBDiagCursor;
  if (e & (Qt::LeftEdge | Qt::RightEdge)) return Qt::SizeHorCursor;
  return Qt::SizeVerCursor;
}
}  // namespace

void TPresetPopupForm::mouseMoveEvent(QMouseEvent* e) {
  if (const Qt::Edges edges = frameEdges(ClientRect(), e->pos()))
    setCursor(edgeCursor(edges));
  else
    unsetCursor();
  // Hover arrives without a pressed button because the constructor turns mouse tracking on. Only a
  // change of state repaints, and only the upper part of the right column.
  const bool c = CloseRect().contains(e->pos()), a = ArrowRect().contains(e->pos());
  if (c != FCloseHot || a != FArrowHot) {
    FCloseHot = c;
    FArrowHot = a;
    update(QRect(width() - 20 - kFrame, 0, 20 + kFrame, 40 + kFrame));
  }
  TPopupBaseForm::mouseMoveEvent(e);
}

void TPresetPopupForm::mousePressEvent(QMouseEvent* e) {
  // Recorded ahead of the early returns, so a press elsewhere clears a mark left by an earlier
  // press on the close box.
  FCloseDown = CloseRect().contains(e->pos());
  // The frame sizes the form, as the window system's own frame would.
  if (const Qt::Edges edges = frameEdges(ClientRect(), e->pos());
      edges && e->button() == Qt::LeftButton && windowHandle()) {
    windowHandle()->startSystemResize(edges);
    return;
  }
  if (e->button() == Qt::LeftButton && ArrowRect().contains(e->pos())) {
    FArrowHot = false;
    PresetPopupMenu->popup(mapToGlobal(ArrowRect().bottomLeft()));
    return;
  }
  TPopupBaseForm::mousePressEvent(e);
}

void TPresetPopupForm::mouseReleaseEvent(QMouseEvent* e) {
  // Closing takes a press and a release both on the box, so dragging off it cancels. The flag is
  // cleared first, and no member is touched after CloseWithResult.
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
// Borrowed, not owned: the profile must outlive its use here or be replaced through
// SetPresetPopupProfile. It is null until that is called.
CAppProfile* g_popupProfile = nullptr;
}

// The set commands are supplied from outside; MenuSetChange tests each entry before the call, so
// an unset one does nothing.
TPresetSetCommands PresetSetCommands;

void SetPresetPopupProfile(CAppProfile* profile) {
  g_popupProfile = profile;
}

CAppProfile* PresetPopupProfile() {
  return g_popupProfile;
}

// Returns null for a missing or empty set, which AdoptPresetPopup accepts as no popup. Otherwise
// the form comes back built but not shown, with the height for 96 pixels more than the base.
TPresetPopupForm* ShowPenMethodPopup(TPenMethodListView* owner, CPenMethodMngr* m, CAppProfile* profile) {
  if (!m || m->count() == 0) return nullptr;
  auto* f = new TPresetPopupForm(owner);
  f->Profile = profile;
  f->setMinimumHeight(kBaseHeight + 2 * kFrame + 96);
  f->resize(f->width(), kBaseHeight + 2 * kFrame + 96);
  auto l = std::make_unique<TPenMethodListView>();
  l->SetSupportCommand(LvCmd(lvcSelect) | LvCmd(lvcEditDialog));
  l->SetShowAll(true);
  l->Attach(m, owner ? owner->Stroke() : nullptr);
  TPaintMode mode;
  if (m->getCurObj() && GetPaintModeOfMethod(*m->getCurObj(), mode)) l->SetPaintMode(mode);
  l->SetListType(lvListS);
  // Read before the move, after which l is null; from there on the list is reached through the
  // form.
  f->SetOldIndex(l->SelectIndex());
  f->SetListView(std::move(l));
  f->SetUseDispAll(true);
  f->MenuDispAllClick(true);
  f->ListView()->UpdateDisplayPosition(true);
  return f;
}

// Unlike the brush popup, this one opens for an empty set too; only a missing manager gives null.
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
  // The index counts the alias: with one in use, position 3 is nib 2 of the manager, without one
  // it is nib 3. The alias therefore goes in before the selection, and the old index is read back
  // from the list, not taken from the argument.
  l->SetSelectIndex(index);
  f->SetOldIndex(l->SelectIndex());
  f->SetListView(std::move(l));
  f->ListView()->UpdateDisplayPosition(true);
  return f;
}

// Both pointers are borrowed: the list belongs to the form, so the two must be set and cleared
// together. A null form leaves the owner as it was.
bool AdoptPresetPopup(TzVListView& owner, TPresetPopupForm* f) {
  if (!f) return false;
  owner.FPopupForm = f;
  owner.FPopupList = f->ListView();
  owner.FPopupOldIndex = f->OldIndex();
  return true;
}

bool ReleasePresetPopup(TzVListView& owner) {
  auto* f = static_cast<TPresetPopupForm*>(owner.FPopupForm);
  if (!f) return false;
  // Cleared before the form is hidden, so a second release reached from there finds no popup and
  // returns false. The cast above relies on FPopupForm holding a TPresetPopupForm, as
  // AdoptPresetPopup stores it.
  owner.FPopupForm = nullptr;
  owner.FPopupList = nullptr;
  // Swatches belong to the owning list: the hosted one lets go of them first.
  if (auto* w = swatchList(f->ListView())) w->Detach();
  // The list type is stored even if the form is already hidden and gets no further hide event.
  // deleteLater waits for the event loop, so a release from inside one of the form's own handlers
  // does not destroy it under them.
  f->StoreListType();
  f->hide();
  f->deleteLater();
  return true;
}

}  // namespace zv
