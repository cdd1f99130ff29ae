/*
 * Docks tool views as tabs in panes, stacks the panes in floating windows and keeps the list of
 * those windows. A pane's Relayout places the tab strip and shows at most one view; the window's
 * Align then evens the widths, stacks the panes and resizes itself to their sum. Views are only
 * lent to panes, which hand them back without a parent, while windows own their panes and the
 * manager owns the floating windows. Two flags keep a window's own moves and resizes from being
 * taken for outside ones.
 */
#include "toolwindow/DockFloat.h"

#include <QMoveEvent>
#include <QResizeEvent>
#include <QScreen>
#include <algorithm>

#include "ui/TabStrip.h"

namespace zv {

// Each axis is settled alone, and the left or top edge wins when both sides are in reach. QRect's
// right() is left plus width minus one, hence the + 1: a frame 200 wide with its right edge at
// 1915, in an area ending at 1919, gets left 1720 and so ends on 1919.
QPoint snapToEdges(const QRect& frame, const QRect& area, int distance) {
  QPoint at = frame.topLeft();
  if (std::abs(frame.left() - area.left()) <= distance)
    at.setX(area.left());
  else if (std::abs(frame.right() - area.right()) <= distance)
    at.setX(area.right() - frame.width() + 1);
  if (std::abs(frame.top() - area.top()) <= distance)
    at.setY(area.top());
  else if (std::abs(frame.bottom() - area.bottom()) <= distance)
    at.setY(area.bottom() - frame.height() + 1);
  return at;
}

// ---- view ----

TzVDockView::TzVDockView(int tag, const QString& caption, QWidget* parent)
    : QWidget(parent), FTag(tag), FCaption(caption) {
  setAutoFillBackground(true);
  setMinimumSize(60, 40);
}

void TzVDockView::SetCaption(const QString& c) {
  if (c == FCaption) return;
  FCaption = c;
  if (FPane) FPane->Relayout();
}

void TzVDockView::SetDisplay(bool shown) {
  FDisplay = shown;
  if (FPane) FPane->Relayout();
}

void TzVDockView::SetPositionInfo(const TDockFloatViewParam& p) {
  resize(p.Width, p.Height);
  SetDisplay(p.Visible);
}

// Minus one in all three places means the view is docked nowhere. The manager's entry 0 is the
// tool box, so the first floating window, entry 1, is stored as 0.
void TzVDockView::GetPositionInfo(const TToolFloatManager& mngr, TDockFloatViewParam& p) const {
  p = TDockFloatViewParam{};
  p.ParentForm = -1;
  p.ParentPane = -1;
  p.ViewIndex = -1;
  if (FPane) {
    p.ParentForm = mngr.IndexOf(FPane->Form()) - 1;
    p.ParentPane = FPane->Form()->IndexOf(FPane);
    p.ViewIndex = FPane->IndexOf(this);
  }
  p.Visible = FDisplay;
  p.Width = width();
  p.Height = height();
}

void TzVDockView::ShrinkToMinimum() {
  resize(minimumWidth(), minimumHeight());
}

// ---- pane ----

TDockPane::TDockPane(TToolFloatForm* form) : QWidget(form), FForm(form), FTabs(new TGraphicTabControl(this)) {
  FTabs->OnChange = [this](TGraphicTabControl* t) {
    FActive = t->ActiveIndex();
    Relayout();
    // Views in one pane may differ in height, so another tab can change the pane's height and the
    // window must be stacked again.
    if (FForm) FForm->Align();
  };
}

TDockPane::~TDockPane() {
  // Views belong to the tool window, not to the pane that shows them.
  for (TzVDockView* v : FViews) {
    v->FPane = nullptr;
    v->hide();
    // Qt deletes a widget's children with it, so the parent must be cleared before the pane's base
    // destructor runs.
    v->setParent(nullptr);
  }
}

int TDockPane::IndexOf(const TzVDockView* v) const {
  for (size_t i = 0; i < FViews.size(); ++i)
    if (FViews[i] == v) return int(i);
  return -1;
}

void TDockPane::AddView(TzVDockView* v) {
  v->setParent(this);
  v->FPane = this;
  FViews.push_back(v);
  rebuildTabs();
  Relayout();
}

void TDockPane::RemoveView(TzVDockView* v) {
  const int i = IndexOf(v);
  if (i < 0) return;
  FViews.erase(FViews.begin() + i);
  v->FPane = nullptr;
  v->hide();
  v->setParent(nullptr);
  // With three tabs and the last active, FActive goes from 2 to 1; an emptied pane gets 0, for
  // which ActiveView returns null.
  if (FActive >= int(FViews.size())) FActive = std::max(0, int(FViews.size()) - 1);
  rebuildTabs();
  Relayout();
}

TzVDockView* TDockPane::ActiveView() const {
  return FActive >= 0 && FActive < int(FViews.size()) ? FViews[size_t(FActive)] : nullptr;
}

void TDockPane::SetActiveIndex(int i) {
  if (i < 0 || i >= int(FViews.size())) return;
  FActive = i;
  FTabs->SetActiveIndex(i);
  Relayout();
}

void TDockPane::SetCollapse(bool c) {
  FCollapse = c;
  Relayout();
}

int TDockPane::PaneHeight() const {
  const TzVDockView* v = ActiveView();
  return kDockTabHeight + (FCollapse || !v || !v->Display() ? 0 : v->height());
}

int TDockPane::PaneWidth() const {
  int w = 0;
  for (const TzVDockView* v : FViews) w = std::max(w, v->width());
  return w;
}

// Builds the strip anew so that tab i stands for FViews[i], which Relayout and OnChange rely on.
void TDockPane::rebuildTabs() {
  while (FTabs->Count() > 0) FTabs->RemoveTab(FTabs->Count() - 1);
  for (const TzVDockView* v : FViews) FTabs->AddTab(v->Caption());
  if (!FViews.empty()) FTabs->SetActiveIndex(FActive);
}

void TDockPane::Relayout() {
  for (int i = 0; i < FTabs->Count() && i < int(FViews.size()); ++i) FTabs->SetTabDisplayed(i, FViews[size_t(i)]->Display());
  FTabs->setGeometry(0, 0, width(), kDockTabHeight);
  for (size_t i = 0; i < FViews.size(); ++i) {
    TzVDockView* v = FViews[i];
    const bool shown = int(i) == FActive && !FCollapse && v->Display();
    if (shown) v->move(0, kDockTabHeight);
    v->setVisible(shown);
  }
}

// ---- floating window ----

TToolFloatForm::TToolFloatForm(QWidget* parent) : QWidget(parent, Qt::Tool) {
  setAttribute(Qt::WA_DeleteOnClose, false);
}

TToolFloatForm::~TToolFloatForm() {
  for (TDockPane* p : FPanes) delete p;
}

int TToolFloatForm::IndexOf(const TDockPane* p) const {
  for (size_t i = 0; i < FPanes.size(); ++i)
    if (FPanes[i] == p) return int(i);
  return -1;
}

bool TToolFloatForm::DockView(TzVDockView* v, int paneIndex) {
  if (paneIndex < 0 || paneIndex > int(FPanes.size())) return false;
  // The old pane stays even if this empties it, so paneIndex still means the same place.
  if (v->Pane()) v->Pane()->RemoveView(v);
  if (paneIndex == int(FPanes.size())) {
    FPanes.push_back(new TDockPane(this));
    FPanes.back()->show();
  }
  FPanes[size_t(paneIndex)]->AddView(v);
  Align();
  return true;
}

void TToolFloatForm::RemovePane(TDockPane* p) {
  const int i = IndexOf(p);
  if (i < 0) return;
  FPanes.erase(FPanes.begin() + i);
  delete p;
  Align();
}

// Panes 168 and 114 high are placed at y 0 and 168, and the window becomes 282 high. FAligning
// marks that resize as its own, so resizeEvent does not answer it with another layout.
void TToolFloatForm::Align() {
  FAligning = true;
  int w = 0;
  for (const TDockPane* p : FPanes) w = std::max(w, p->PaneWidth());
  int y = 0;
  for (TDockPane* p : FPanes) {
    for (int k = 0; k < p->ViewCount(); ++k) p->View(k)->resize(w, p->View(k)->height());
    const int h = p->PaneHeight();
    p->setGeometry(0, y, w, h);
    p->Relayout();
    y += h;
  }
  if (w > 0 && y > 0) resize(w, y);
  FAligning = false;
}

void TToolFloatForm::SetFormHeight(int h) {
  if (FPanes.empty()) return;
  int others = 0;
  for (size_t i = 0; i + 1 < FPanes.size(); ++i) others += FPanes[i]->PaneHeight();
  // With h 400, one pane of 168 above and the strip of 18, the view gets 214, but never less than
  // its minimum.
  if (TzVDockView* v = FPanes.back()->ActiveView())
    v->resize(v->width(), std::max(v->minimumHeight(), h - others - kDockTabHeight));
  Align();
}

void TToolFloatForm::moveEvent(QMoveEvent* e) {
  QWidget::moveEvent(e);
  if (FSnapping || !isVisible()) return;
  const QScreen* s = screen();
  if (!s) return;
  const QRect frame = frameGeometry();
  const QPoint to = snapToEdges(frame, s->availableGeometry(), kDockSnapDistance);
  if (to == frame.topLeft()) return;
  // move() raises another moveEvent, which this flag makes return early.
  FSnapping = true;
  move(to);
  FSnapping = false;
}

void TToolFloatForm::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  if (FAligning || FPanes.empty()) return;
  // A size set from outside: every view takes the width, the last shown view the height.
  for (TDockPane* p : FPanes)
    for (int k = 0; k < p->ViewCount(); ++k) p->View(k)->resize(width(), p->View(k)->height());
  SetFormHeight(height());
}

// ---- manager ----

TToolFloatManager::TToolFloatManager(QWidget* toolForm) {
  FForms.push_back(toolForm);
}

TToolFloatManager::~TToolFloatManager() {
  // Entry 0 is the tool box, which the manager does not own.
  for (size_t i = 1; i < FForms.size(); ++i) delete FForms[i];
}

int TToolFloatManager::IndexOf(const QWidget* form) const {
  for (size_t i = 0; i < FForms.size(); ++i)
    if (FForms[i] == form) return int(i);
  return -1;
}

TToolFloatForm* TToolFloatManager::FloatForm(int i) const {
  // Index 0 gives null because the tool box is not a TToolFloatForm and must not be cast to one.
  return i > 0 && i < FormCount() ? static_cast<TToolFloatForm*>(FForms[size_t(i)]) : nullptr;
}

TToolFloatForm* TToolFloatManager::AddForm() {
  auto* f = new TToolFloatForm(owner);
  FForms.push_back(f);
  return f;
}

// An emptied pane goes first, then its emptied window, which must leave FForms before it is
// deleted so that the list holds no dead pointer.
void TToolFloatManager::RemoveView(TzVDockView* v) {
  TDockPane* pane = v->Pane();
  if (!pane) return;
  TToolFloatForm* form = pane->Form();
  if (IndexOf(form) < 0) return;
  pane->RemoveView(v);
  if (pane->ViewCount() == 0) form->RemovePane(pane);
  if (form->PaneCount() == 0) {
    FForms.erase(FForms.begin() + IndexOf(form));
    delete form;
  }
}

bool TToolFloatManager::HasWindow(const QWidget* w) const {
  return w && IndexOf(w->window()) >= 0;
}

QSize TToolFloatManager::FrameDelta(const QWidget* w) {
  const QRect outer = w->frameGeometry(), inner = w->geometry();
  return {outer.width() - inner.width(), outer.height() - inner.height()};
}

}  // namespace zv
