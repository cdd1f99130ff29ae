/*
 * Draws a strip of overlapping tabs, a path label that shortens long paths, and a small button
 * that opens a menu. The strip is rebuilt whole by redraw after a new tab, a change of the active
 * one or a resize: tabs are laid out, blended into FImage and marked by index in FTabHit. Painting
 * then copies FImage, and a press reads FTabHit, so both must be filled in the same pass and
 * order.
 */
#include "ui/TabStrip.h"

#include <QMouseEvent>
#include <QPainter>
#include <cmath>

#include "ui/ModCtrls.h"

namespace zv {

TGraphicTabObject::TGraphicTabObject(const QString& caption) {
  const std::u16string text = caption.toStdU16String();
  for (int s = 0; s < 2; ++s) {
    FImages[s] = std::make_unique<TMemoryGraphic>(1, 1, 0);
    TRect r{0, 0, 1, 1};
    // Both pictures are measured as the inactive tab and so share one size, which lets layoutTabs
    // use one width for either state. DT_CALCRECT only measures into r, so the picture is sized
    // before the second call draws.
    FImages[s]->DrawTabImage(text, r, DT_CALCRECT, tsDeactive);
    FImages[s]->SetSize(r.Right - r.Left, r.Bottom - r.Top);
    FImages[s]->DrawTabImage(text, r, 0, TTabState(s));
  }
}

TGraphicTabControl::TGraphicTabControl(QWidget* parent) : QWidget(parent) {
  AppearanceManager();
  FImage.SetColor(Theme3DFace);
  // Alpha 0 means no tab here; TabFromPoint tests that byte.
  FTabHit.SetColor(0);
  setAttribute(Qt::WA_OpaquePaintEvent);
  resize(200, 24);
}

int TGraphicTabControl::AddTab(const QString& caption) {
  try {
    FItems.push_back(std::make_unique<TGraphicTabObject>(caption));
  } catch (...) {
    return -1;
  }
  redraw();
  return int(FItems.size()) - 1;
}

// The index is not range-checked: redraw shows an empty frame when it names no tab. OnChange runs
// after the redraw, and not for an unchanged index.
void TGraphicTabControl::SetActiveIndex(int i) {
  if (i == FActiveIndex) return;
  FActiveIndex = i;
  redraw();
  if (OnChange) OnChange(this);
}

void TGraphicTabControl::layoutTabs() {
  int x = 4;
  for (auto& t : FItems)
    if (t->FDisplay) {
      t->FLeft = x;
      x += t->FImages[tsDeactive]->Width() - 9;  // neighbours overlap by 9 pixels
    }
  // b is how far the row plus 38 pixels overruns the width. Three shown tabs 60 wide start at 4,
  // 55 and 106 and leave x at 157; in a width of 165, b is 30 and share 15, so they move to 4, 40
  // and 76.
  const int b = x + 38 - width();
  if (b >= 0 && FItems.size() >= 2) {
    // Too wide: push the tabs left, each a share more than the one before.
    const float share = float(b) / float(FItems.size() - 1);
    int c = 1;
    for (size_t i = 1; i < FItems.size(); ++i)
      if (FItems[i]->FDisplay) {
        FItems[i]->FLeft -= int(float(c) * share + 0.5f);
        ++c;
      }
  }
}

void TGraphicTabControl::redraw() {
  FImage.SetSize(std::max(width(), 1), std::max(height(), 1));
  FTabHit.SetSize(FImage.Width(), FImage.Height());
  FImage.Clear();
  FTabHit.Clear();
  TRect R{0, 0, width(), height()};
  if (!FItems.empty()) R.Bottom = R.Top + FItems[0]->FImages[tsDeactive]->Height() + 1;
  const int top = R.Top;
  bool ok = FImage.DrawRectangle(R, 1, Theme3DShadow, Theme3DHighlight, BlendReplace, BlendKeep);
  const TRect in{R.Left + 1, R.Top + 1, R.Right - 1, R.Bottom - 1};
  ok = ok && FImage.DrawRectangle(in, 1, WithAlpha(ThemeWindowFrame, 255), BlendReplace, BlendKeep);
  if (ok && IsValidIndex(FActiveIndex)) {
    layoutTabs();
    // Tabs are drawn from both ends inwards with the active one last, so it lies over its
    // neighbours: of five with 2 active, the order is 0, 1, 4, 3, 2.
    std::vector<int> order;
    for (int i = 0; i < FActiveIndex; ++i)
      if (FItems[size_t(i)]->FDisplay) order.push_back(i);
    for (int i = int(FItems.size()) - 1; i > FActiveIndex; --i)
      if (FItems[size_t(i)]->FDisplay) order.push_back(i);
    order.push_back(FActiveIndex);
    for (int i : order) {
      const TGraphicTabObject& t = *FItems[size_t(i)];
      const TMemoryGraphic& img = *t.FImages[i == FActiveIndex ? tsActive : tsDeactive];
      FImage.BlendImage(t.FLeft, top + 1, img.Width(), img.Height(), img, 0, 0, BlendLinear, BlendKeep);
      // The index goes into the colour bytes and must fit in one, 0 to 255. Transparent pixels
      // keep the mark beneath, so a click in a tab's clear corner can reach its neighbour.
      const TColor32 mark = MakeColor32(uint8_t(i), uint8_t(i), uint8_t(i), 255);
      for (int y = 0; y < img.Height(); ++y)
        for (int x = 0; x < img.Width(); ++x)
          if (img.GetPixel(x, y) >> 24) FTabHit.SetPixel(t.FLeft + x, top + 1 + y, mark);
    }
  }
  update();
}

int TGraphicTabControl::TabFromPoint(int X, int Y) const {
  if (!FTabHit.Contains(X, Y)) return -1;
  const TColor32 p = FTabHit.GetPixel(X, Y);
  return (p >> 24) ? int(p >> 16 & 255) : -1;
}

void TGraphicTabControl::resizeEvent(QResizeEvent*) {
  redraw();
}

void TGraphicTabControl::paintEvent(QPaintEvent*) {
  QPainter p(this);
  DrawGraphic(p, FImage, 0, 0, false);
}

void TGraphicTabControl::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton || !IsGraphicControlActive(this)) return;
  const int i = TabFromPoint(int(e->position().x()), int(e->position().y()));
  if (IsValidIndex(i)) SetActiveIndex(i);
}

// ---- path label ---------------------------------------------------------------------------

TPathLabel::TPathLabel(QWidget* parent) : QLabel(parent) {
  setTextFormat(Qt::PlainText);
}

void TPathLabel::SetPath(const QString& s) {
  FPath = s;
  rebuild();
}
void TPathLabel::SetModified(bool b) {
  if (b == FModified) return;
  FModified = b;
  rebuild();
}
void TPathLabel::rebuild() {
  FCaption = FModified ? FPath + QLatin1Char('*') : FPath;
  // The label holds the whole caption, as does the tooltip, while paintEvent draws the shortened
  // one.
  setText(FCaption);
  setToolTip(FCaption);
}

void TPathLabel::paintEvent(QPaintEvent*) {
  // A long path loses characters in its middle, so both its start and its name show.
  QPainter p(this);
  const QRect r = contentsRect();
  p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
  p.drawText(r, int(alignment()), fontMetrics().elidedText(FCaption, Qt::ElideMiddle, r.width()));
}

// ---- menu button --------------------------------------------------------------------------

TDropDownMenu::TDropDownMenu(QWidget* parent) : QWidget(parent) {
  AppearanceManager();
  resize(11, 11);
  ShowMenu = [](QMenu* m, QPoint at) { m->exec(at); };
}

void TDropDownMenu::changeEvent(QEvent* e) {
  // A button enabled under a resting pointer may get no enter event, so the pointer's position is
  // asked for directly.
  if (e->type() == QEvent::EnabledChange) {
    if (!isEnabled())
      FGlyphState = gsDisabled;
    else
      FGlyphState = rect().contains(mapFromGlobal(QCursor::pos())) ? gsActive : gsNone;
    update();
  }
  QWidget::changeEvent(e);
}

void TDropDownMenu::enterEvent(QEnterEvent*) {
  if (EnterControl(this)) {
    FGlyphState = gsActive;
    update();
  }
}
void TDropDownMenu::leaveEvent(QEvent*) {
  if (LeaveControl(this)) {
    FGlyphState = gsNone;
    update();
  }
}

void TDropDownMenu::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton && IsGraphicControlActive(this)) Popup();
}

void TDropDownMenu::Popup() {
  if (!PopupMenu) return;
  const QPoint at = mapToGlobal(QPoint(0, height()));
  FDown = true;
  // The default ShowMenu returns when the menu closes, so FDown spans the time it is open. A menu
  // action may have disabled the button meanwhile, so isEnabled is asked afresh.
  if (ShowMenu) ShowMenu(PopupMenu, at);
  FDown = false;
  FGlyphState = isEnabled() ? gsNone : gsDisabled;
  update();
}

void TDropDownMenu::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), palette().color(QPalette::Button));
  if (const TMemoryGraphic* img = AppearanceManager().GetArrowImage(apDown, FGlyphState))
    DrawGraphic(p, *img, 0, 0, true);
}

}  // namespace zv
