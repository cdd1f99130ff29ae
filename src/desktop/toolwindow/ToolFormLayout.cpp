// The tool window's settings: where its views and their floating windows stand, the
// last detail of every tool group and the options of its views, read at the first
// activation and written when the program closes or a workspace is saved.
#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>
#include <QSignalBlocker>
#include <algorithm>
#include <cmath>
#include <optional>

#include "docwindow/DrawWindow.h"
#include "panels/colour/SwatchListView.h"
#include "panels/presets/PenMethodList.h"
#include "panels/presets/PenNibList.h"
#include "toolwindow/ToolForm.h"
#include "toolwindow/colour/ColorView.h"
#include "toolwindow/options/OptionFrames.h"
#include "toolwindow/panels/DocPanels.h"

namespace zv {

namespace {

constexpr TDockViewTag kParamViews[] = {dvOption, dvNavigator, dvInformation, dvColor, dvSwatch,
                                        dvBrush,  dvPenNib,    dvLayer,       dvMask,  dvRuler,
                                        dvEvent,  dvLoupe,     dvMaterial};
constexpr int kParamViewCount = 13;

// The window manager's frame around a shown window of views. It adds the frame before it
// maps the window, but the toolkit learns of it only then: until the window is shown on
// the screen the frame reads as the window itself, and windows placed edge to edge by
// that overlap by the title bar. Every window of views wears the same frame, so the first
// one seen is taken for the windows not yet framed; until one is seen, a window is
// waited for until it is on the screen (a loaded machine may take its time). Where
// nothing frames windows (no window manager, the test platform) the window shows at
// once with no frame and none is assumed.
// A window's stored corner lets its title be taken: the frame's top edge lies on the
// usable part of a screen (not under a panel, not above its top) and enough of the window
// stays on it to be grabbed. A window reaching past a side or the bottom is where the
// painter put it and stays there.
QPoint OnUsableArea(QPoint at, QSize size) {
  const QRect r(at, size.expandedTo(QSize(1, 1)));
  QScreen* best = nullptr;
  int64_t bestArea = -1;
  for (QScreen* s : QGuiApplication::screens()) {
    const QRect i = s->geometry().intersected(r);
    const int64_t area = i.isEmpty() ? 0 : int64_t(i.width()) * i.height();
    if (area > bestArea) best = s, bestArea = area;
  }
  if (bestArea <= 0)
    best = QGuiApplication::screenAt(at) ? QGuiApplication::screenAt(at) : QGuiApplication::primaryScreen();
  if (!best) return at;
  const QRect a = best->availableGeometry();
  if (!a.isValid()) return at;
  constexpr int kGrip = 64, kTitle = 32;
  const int grip = std::min({kGrip, r.width(), a.width()}),
            title = std::min({kTitle, r.height(), a.height()});
  return {std::clamp(at.x(), a.left() - (r.width() - grip), a.left() + a.width() - grip),
          std::clamp(at.y(), a.top(), a.top() + a.height() - title)};
}

QMargins FrameOf(const QWidget* w) {
  static std::optional<QMargins> measured;
  const auto seen = [w] {
    const QRect f = w->frameGeometry(), g = w->geometry();
    return QMargins(g.left() - f.left(), g.top() - f.top(), f.right() - g.right(), f.bottom() - g.bottom());
  };
  QMargins m = seen();
  if (!m.isNull()) {
    measured = m;
    return m;
  }
  if (!w->isVisible()) return m;
  if (measured) return *measured;
  const QWindow* h = w->windowHandle();
  QElapsedTimer t;
  t.start();
  while (h && !h->isExposed() && t.elapsed() < 5000)
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 20);
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  m = seen();
  if (!m.isNull()) measured = m;
  return m;
}

// A stored display type that no list shows keeps the list's own.
void applyListType(TzVListView* l, int32_t t) {
  if (l && t >= lvIconS && t <= lvText) l->SetListType(TListViewType(t));
}

}  // namespace

TColorView* TToolForm::colourView() const {
  return FViews[dvColor] ? FViews[dvColor]->findChild<TColorView*>() : nullptr;
}

void TToolForm::StartPickupForegroundColor() {
  if (TColorView* c = colourView()) c->StartPickupForegroundColor();
}
void TToolForm::StartPickupBackgroundColor() {
  if (TColorView* c = colourView()) c->StartPickupBackgroundColor();
}
void TToolForm::EndPickupForegroundColor() {
  if (TColorView* c = colourView()) c->EndPickupForegroundColor();
}
void TToolForm::EndPickupBackgroundColor() {
  if (TColorView* c = colourView()) c->EndPickupBackgroundColor();
}
void TToolForm::setForegroundColor(uint32_t argb) {
  if (TColorView* c = colourView()) c->SetForegroundColor(PickerValueFromColor(argb));
}
void TToolForm::setBackgroundColor(uint32_t argb) {
  if (TColorView* c = colourView()) c->SetBackgroundColor(PickerValueFromColor(argb));
}

TSwatchListView* TToolForm::swatchList() const {
  return FViews[dvSwatch] ? FViews[dvSwatch]->findChild<TSwatchListView*>() : nullptr;
}

TzVDockView* TToolForm::viewByParamIndex(int i) const {
  return FViews[size_t(kParamViews[i])];
}

TDockFloatViewParam& TToolForm::viewParam(int i) {
  CAppProfile& p = FProfile;
  TDockFloatViewParam* const kParams[] = {
      &p.OptionViewParam, &p.NavigatorViewParam, &p.InformationViewParam, &p.ColorViewParam, &p.SwatchViewParam,
      &p.BrushListViewParam, &p.PenNibListViewParam, &p.LayerViewParam, &p.MaskViewParam, &p.RulerViewParam,
      &p.EventViewParam, &p.LoupeViewParam, &p.MaterialViewParam};
  return *kParams[i];
}

bool TToolForm::IsValidViewParam(const TDockFloatViewParam& p) const {
  return p.ParentForm >= 0 && p.ParentPane >= 0 && p.ViewIndex >= 0 && p.Width > 0 && p.Height > 0;
}

TzVDockView* TToolForm::FindDockViewByParam(int form, int pane, int tab) {
  auto at = [&](const TDockFloatViewParam& p) {
    return p.ParentForm == form && p.ParentPane == pane && p.ViewIndex == tab;
  };
  // The former option view's record comes before the material view's: a slot it
  // claims is claimed by no view.
  for (int i = 0; i < kParamViewCount; ++i) {
    if (kParamViews[i] == dvMaterial && at(FProfile.ZV5OptionViewParam)) return nullptr;
    if (at(viewParam(i))) return viewByParamIndex(i);
  }
  return nullptr;
}

void TToolForm::EnsureViewDocked(TzVDockView* v) {
  if (v->DockViewManager()) return;
  TDockFloatForm* f = FPalMngr->AddForm();
  f->DockView(-1, v);
  f->show();
}

bool TToolForm::LoadSettings() {
  if (LoadWindowLayout(true)) LoadToolSettings();
  return true;
}

// Snapping stays off while the program places the windows itself.
struct TNoSnap {
  TDockFloatManager& m;
  explicit TNoSnap(TDockFloatManager& mngr) : m(mngr) { m.SnapMoves = false; }
  ~TNoSnap() { m.SnapMoves = true; }
};

bool TToolForm::LoadWindowLayout(bool reset) {
  const TNoSnap noSnap(*FPalMngr);
  bool usable = FProfile.FloatFormCount > 0;
  for (int i = 0; i < kParamViewCount && usable; ++i) usable = IsValidViewParam(viewParam(i));
  auto fallBack = [this] {
    ResetPosition(defaultArea ? defaultArea() : QRect(0, 0, 1024, 768));
  };
  if (!usable) {
    if (!reset) return false;
    fallBack();
    return true;
  }
  move(OnUsableArea({FProfile.ToolFormParam.X, FProfile.ToolFormParam.Y}, size()));
  setVisible(FProfile.ToolFormParam.Visible);
  const int forms = std::min(FProfile.FloatFormCount, kFloatFormMax);
  int paneSlot = 0;
  bool failed = false;
  for (int i = 0; i < forms && !failed; ++i) {
    const TDockFloatFormParam& fp = FProfile.FloatForms[size_t(i)];
    if (fp.PaneCount <= 0) continue;
    TDockFloatForm* f = FPalMngr->AddForm();
    // The place is the outer corner, the size the client area's, as they were stored.
    f->move(OnUsableArea({fp.X, fp.Y}, {fp.Width, fp.Height}));
    f->resize(std::max(fp.Width, 1), std::max(fp.Height, 1));
    for (int j = 0; j < fp.PaneCount && !failed; ++j) {
      if (paneSlot >= kFloatPaneMax) {
        failed = true;
        break;
      }
      const TDockFloatPaneParam& pp = FProfile.FloatPanes[size_t(paneSlot++)];
      for (int k = 0; k < pp.ViewCount; ++k) {
        TzVDockView* v = FindDockViewByParam(i, j, k);
        if (!v) {
          failed = true;
          break;
        }
        // Size and visibility first: undocked, showing the view does not yet show the
        // window, which is shown once it stands where it was (shown earlier, it would
        // snap to its neighbours while they are still being placed).
        for (int n = 0; n < kParamViewCount; ++n)
          if (viewByParamIndex(n) == v) v->SetPositionInfo(viewParam(n));
        f->DockView(j, v);
      }
      if (failed || j >= f->Count()) break;
      f->GetPane(j)->SetActiveIndex(pp.ActiveView);
      f->GetPane(j)->SetCollapsed(pp.Collapse);
    }
    if (failed) break;
    f->resize(std::max(fp.Width, 1), f->height());
    f->AlignPanes(true);
    f->setVisible(fp.Visible);
  }
  if (failed) {
    if (!reset) return false;
    // Start again from nothing: a half-built layout is worse than the default one.
    undockAllViews();
    fallBack();
  }
  for (int i = 0; i < kParamViewCount; ++i) EnsureViewDocked(viewByParamIndex(i));
  // A layout stored on a monitor that is gone would leave its windows out of reach.
  FPalMngr->BringFormsOnScreen();
  return true;
}

void TToolForm::LoadToolSettings() {
  const uint32_t bits = FProfile.ToolSubMode;
  // The letter of each group's first detail selects that detail until another is chosen.
  for (TToolDetail d : {tdPencil6, tdEraser6, tdWaterColor6, tdAirBrush6, tdFillRectangle, tdSeedFill,
                        tdSelectRectangle, tdMagicWand, tdLayerMove, tdFillText})
    rememberKeyDetail(d);
  for (int k = tkEraser; k < kToolKindCount; ++k)
    if (auto d = toolSubModeDetail(bits, TToolKind(k))) {
      FLastTools[size_t(k)] = *d;
      rememberKeyDetail(*d);
      if (FButtons[size_t(k)]) FButtons[size_t(k)]->SetGlyphType(ToolModeToGlyphType(*d));
    }
  // The pencil group's detail is chosen, not only remembered.
  if (auto d = toolSubModeDetail(bits, tkPencil)) ChangeToolMode(*d);
  FNavFixed = FProfile.NavigatorContains.cx > 16 && FProfile.NavigatorContains.cy >= 16;
  FEventCapacity = FProfile.EventCapacity < 0 ? 5 : FProfile.EventCapacity;
  if (FDocPanels) {
    TDocPanels& d = *FDocPanels;
    d.events->SetCapacity(FEventCapacity);
    d.preview->SetUseForce(FNavFixed);
    if (FNavFixed) d.preview->SetForceSize({FProfile.NavigatorContains.cx, FProfile.NavigatorContains.cy});
    d.preview->CounterRotate = FProfile.PreviewCounterRotate;
    applyListType(d.layer->FLstLyr, FProfile.LayerListType);
    applyListType(d.mask->FLstMask, FProfile.MaskListType);
    applyListType(d.ruler->FLstRuler, FProfile.RulerListType);
    // A picture that is gone, or no picture, leaves the view empty.
    if (!FProfile.LastMaterialPath.empty()) d.material->LoadMaterial(FProfile.LastMaterialPath);
  }
  // The colours of the last run, through the colour view so that every copy agrees.
  setStrokeColours(FStoredColours[0] & 0xFFFFFFu, FStoredColours[1] & 0xFFFFFFu);
  if (TColorView* c = colourView()) {
    // Bits 16 and up the layout, the low byte the colour space; a layout or space out of
    // range keeps what the sampler shows.
    const int layout = (FProfile.ColorSampler >> 16) & 0xFF;
    if (layout <= 3) c->SetColSamp(layout, false, false);
    const int space = FProfile.ColorSampler & 0xFF;
    if (space <= cpLHS && (c->Sampler()->SupportSpaces() & CpSpace(TColorPickerSpace(space))))
      c->ColSpaceChange(TColorPickerSpace(space));
    c->Sampler()->SetSliderColorChange(!FProfile.rgbPalBarFixed);
    c->Sampler()->SetAlwaysRgbPal(FProfile.alwaysRgbPal);
    c->UpdateColorView();
  }
  applyListType(swatchList(), FProfile.SwathListType);
  applyListType(FLstPenMtd, FProfile.BrushListType);
  applyListType(FLstPenNib, FProfile.PenNibListType);
  FLoupeMagnification = FProfile.LoupeMagnification < 1 ? 0.5f : 1.0f / float(FProfile.LoupeMagnification);
  FLoupeCenter = FProfile.LoupeCenter;
  applyLoupe();
  if (FOptFrames) {
    // The frames show the stored options and their handlers apply them (the hand
    // controller takes its size).
    TOptionFrames& o = *FOptFrames;
    o.FFrameOptGrabber->initView(FProfile.GrabberSize, FProfile.actualPixelsWithHandDoubleClick);
    o.FrameOptGrabberChange(o.FFrameOptGrabber);
    o.FFrameOptEyedropper->initView(FProfile.colorPickupWhileDragging);
    // The older panel's own size list shows the same size (without resizing again).
    if (ComboOptGrabberSize) {
      const QSignalBlocker quiet(ComboOptGrabberSize);
      ComboOptGrabberSize->setCurrentIndex(std::clamp(FProfile.GrabberSize, 0, 2));
    }
    o.FrameOptEyedropperChange(o.FFrameOptEyedropper->chkPickupWhileDragging);
  }
  UpdateSettings();
}

void TToolForm::SaveSettings() {
  FProfile.ToolSubMode = toolSubModeBits(FLastTools);
  if (FPalStat.test(psChangeOptionViewSize) && !FUseOldOptionView && !FIsPlay) {
    setOptionViewSize(FOptionWidth, FOptionHeight, false);
    FPalStat.reset(psChangeOptionViewSize);
  }
  // The profile has room for 16 windows and 16 panes; a layout beyond that keeps its
  // first ones and the loader gives the rest windows of their own.
  const int forms = std::min(FPalMngr->Count() - 1, kFloatFormMax);
  FProfile.FloatFormCount = forms;
  int paneSlot = 0;
  for (int i = 0; i < forms; ++i) {
    TDockFloatForm* f = FPalMngr->GetForm(i + 1);
    TDockFloatFormParam& fp = FProfile.FloatForms[size_t(i)];
    const int panes = std::min(f->Count(), kFloatPaneMax - paneSlot);
    fp.PaneCount = panes;
    // Hidden only while the program itself hid its windows counts as visible.
    fp.Visible = f->isVisible() || (FPalMngr->Minimized() && f->RestoreVisible());
    // A window the program hid, or one not yet back on the screen, keeps the place it
    // had there.
    const QRect g = f->Place();
    const QPoint at = OnUsableArea(g.topLeft(), g.size());
    fp.X = at.x();
    fp.Y = at.y();
    fp.Width = g.width();
    fp.Height = g.height();
    for (int j = 0; j < panes; ++j) {
      TDockViewManager* p = f->GetPane(j);
      FProfile.FloatPanes[size_t(paneSlot++)] = {i, j, p->Count(), p->ActiveIndex(), p->Collapsed()};
    }
  }
  for (int i = forms; i < kFloatFormMax; ++i) FProfile.FloatForms[size_t(i)] = {};
  for (int i = paneSlot; i < kFloatPaneMax; ++i) FProfile.FloatPanes[size_t(i)] = {};
  QRect own = Place();
  own.moveTopLeft(OnUsableArea(own.topLeft(), own.size()));
  const bool shown = isVisible() || (FPalMngr->Minimized() && RestoreVisible());
  FProfile.ToolFormParam = {0, shown, own.x(), own.y(), own.width(), own.height()};
  for (int i = 0; i < kParamViewCount; ++i) viewByParamIndex(i)->GetPositionInfo(viewParam(i));
  if (FDocPanels) {
    TDocPanels& d = *FDocPanels;
    FNavFixed = d.preview->UseForce();
    if (FNavFixed) {
      FProfile.NavigatorContains.cx = int16_t(d.preview->ForceSize().cx);
      FProfile.NavigatorContains.cy = int16_t(d.preview->ForceSize().cy);
    }
    FProfile.PreviewCounterRotate = d.preview->CounterRotate;
    FProfile.LayerListType = d.layer->FLstLyr->ListType();
    FProfile.MaskListType = d.mask->FLstMask->ListType();
    FProfile.RulerListType = d.ruler->FLstRuler->ListType();
  }
  if (!FNavFixed) {
    FProfile.NavigatorContains.cx = -1;
    FProfile.NavigatorContains.cy = -1;
  }
  // The event log's menu may have changed its capacity.
  if (FDocPanels) FEventCapacity = FDocPanels->EventCapacity();
  FProfile.EventCapacity = FEventCapacity;
  FProfile.LoupeCenter = FLoupeCenter;
  FProfile.LoupeMagnification = int32_t(std::trunc(1.0f / FLoupeMagnification + 0.5f));
  if (const TColorView* c = colourView()) {
    FProfile.ColorSampler = ((c->Layout() << 16) & 0x7FFFFF) | int32_t(c->Sampler()->ColorSpace());
    FProfile.rgbPalBarFixed = !c->Sampler()->SliderColorChange();
    FProfile.alwaysRgbPal = c->Sampler()->AlwaysRgbPal();
  }
  if (const TSwatchListView* l = swatchList()) FProfile.SwathListType = l->ListType();
  if (FLstPenMtd) FProfile.BrushListType = FLstPenMtd->ListType();
  if (FLstPenNib) FProfile.PenNibListType = FLstPenNib->ListType();
  if (FOptFrames) {
    // The older panel's size list when it is the one shown.
    const bool oldList = FUseOldOptionView && ComboOptGrabberSize && !ComboOptGrabberSize->isHidden();
    FProfile.GrabberSize =
        std::max(0, (oldList ? ComboOptGrabberSize : FOptFrames->FFrameOptGrabber->cmbSize)->currentIndex());
    FProfile.colorPickupWhileDragging = FOptFrames->FFrameOptEyedropper->chkPickupWhileDragging->isChecked();
  }
  if (FDocPanels) {
    const TMaterialView& m = *FDocPanels->material;
    TDrawWindow* w = m.MaterialWindow();
    if (m.Material() && w && w->Paper()) {
      const TViewGeometry& v = w->View();
      FProfile.LastMaterialPath = m.LastMaterialPath;
      FProfile.LastMaterialScale = v.FViewScale;
      FProfile.LastMaterialRotate = v.FViewRad;
      FProfile.LastMaterialCenterX = v.FViewCenter.x;
      FProfile.LastMaterialCenterY = v.FViewCenter.y;
      FProfile.LastMaterialFlipHorizontal = v.FViewFlipHorizontal;
    } else {
      FProfile.LastMaterialPath.clear();
    }
  }
}

bool TToolForm::ReloadWindowSettings() {
  undockAllViews();
  return LoadWindowLayout(true);
}

void TToolForm::undockAllViews() {
  for (int i = 0; i < kParamViewCount; ++i) FPalMngr->RemoveView(viewByParamIndex(i));
  // A window whose panes all went is removed by the toolkit; one that never held a
  // pane (a stored form without views) is removed here.
  for (int i = FPalMngr->Count() - 1; i >= 1; --i)
    if (TDockFloatForm* f = FPalMngr->GetForm(i); f && f->Count() == 0) FPalMngr->RemoveForm(f);
}

int TToolForm::tabStripWidth(const TDockFloatForm* f) {
  // The tabs overlap by 9 pixels, start 4 pixels in and leave 30 for the menu arrow.
  int need = 0;
  for (int j = 0; j < f->Count(); ++j) {
    const TDockViewManager* p = f->GetPane(j);
    int w = 4 + 30 + 9;
    for (int k = 0; k < p->Count(); ++k)
      if (p->GetTab(k)->Display()) w += p->GetTab(k)->GetTabWidth() - 9;
    need = std::max(need, w);
  }
  return need;
}

void TToolForm::ResetPosition(const QRect& R) {
  ++FResetCount;
  const TNoSnap noSnap(*FPalMngr);
  static constexpr TDockViewTag kShrink[] = {dvLoupe, dvEvent,  dvRuler,  dvMask,        dvLayer,     dvBrush,   dvPenNib,
                                             dvSwatch, dvColor, dvOption, dvInformation, dvNavigator, dvMaterial};
  for (TDockViewTag t : kShrink) {
    TzVDockView* v = FViews[size_t(t)];
    FPalMngr->RemoveView(v);
    v->ShrinkToMinimum();
    if (t == dvLoupe) v->resize(v->width(), v->width());
  }
  undockAllViews();
  hide();
  move(R.topLeft());
  show();
  auto view = [this](TDockViewTag t) { return FViews[size_t(t)]; };
  // A window of views as tabs of its first pane, each given the height h in turn, the
  // first left shown. It is as wide as its tab strip needs, so that no caption is cut.
  auto form = [&](std::initializer_list<TDockViewTag> tags, int h) {
    TDockFloatForm* f = FPalMngr->AddForm();
    for (TDockViewTag t : tags) f->DockView(f->Count() ? 0 : -1, view(t));
    f->resize(std::max(f->minimumWidth(), tabStripWidth(f)), f->height());
    f->show();
    // The window is at least as tall as its tallest view's controls need.
    int H = h;
    for (int k = int(tags.size()) - 1; k >= 0; --k) {
      f->GetPane(0)->SetActiveIndex(k);
      if (h <= 0) continue;
      setDockFormHeight(f, H);
      TzVDockView* v = view(tags.begin()[k]);
      const int shortBy = std::max(v->minimumHeight(), v->minimumSizeHint().height()) - v->height();
      if (shortBy > 0) {
        H += shortBy;
        setDockFormHeight(f, H);
      }
    }
    return f;
  };
  auto outerW = [](QWidget* w) {
    const QMargins m = FrameOf(w);
    return w->width() + m.left() + m.right();
  };
  auto outerH = [](QWidget* w) {
    const QMargins m = FrameOf(w);
    return w->height() + m.top() + m.bottom();
  };
  auto bottomOf = [&](QWidget* w) { return w->y() + outerH(w); };
  // Windows stand edge to edge by their outer bounds, less the invisible border the
  // toolkit measured (none under X11, where every part of a frame is seen).
  const int dx = DockMarginX, dy = DockMarginY;
  // A height down to the area's bottom is an outer height: the frame takes its part.
  auto heightToBottom = [&](TDockFloatForm* f) {
    const int frameH = outerH(f) - f->height();
    setDockFormHeight(f, std::max(1, R.y() + R.height() - f->y() - frameH));
  };
  TDockFloatForm* A = form({dvNavigator, dvLoupe, dvInformation, dvEvent}, 150);
  A->move(R.x() + R.width() - outerW(A), R.y());
  const int x = A->x();
  TDockFloatForm* B = form({dvColor, dvSwatch}, 150);
  B->move(x, bottomOf(A) - dy);
  TDockFloatForm* C = form({dvRuler}, 150);
  C->move(x, bottomOf(B) - dy);
  TDockFloatForm* D = form({dvLayer, dvMask}, 0);
  D->move(x, bottomOf(C) - dy);
  heightToBottom(D);
  view(dvMask)->resize(view(dvMask)->width(), view(dvLayer)->height());
  // One column: every window of it as wide as the widest.
  const int colW = std::max({A->width(), B->width(), C->width(), D->width()});
  for (TDockFloatForm* f : {A, B, C, D}) {
    f->resize(colW, f->height());
    f->AlignPanes(true);
    f->move(R.x() + R.width() - outerW(f), f->y());
  }
  const int x2 = A->x() + dx;
  TDockFloatForm* E = form({dvBrush, dvPenNib}, 200);
  E->move(x2 - outerW(E), R.y());
  TDockFloatForm* F = form({dvOption}, 0);
  F->move(x2 - outerW(F), bottomOf(E) - dy);
  heightToBottom(F);
  F->move(x2 - outerW(F), F->y());
  TDockFloatForm* G = form({dvMaterial}, 200);
  G->move(x2 + dx - outerW(F) - outerW(G), R.y());
  // The reference picture is empty until a picture is opened in it: its window waits
  // hidden at its place rather than cover the document (the window menu shows it).
  G->hide();
  // A window the window manager framed only after it was placed may stand lower than it
  // was put, over the next one's top. Once all are on the screen the stacks are laid
  // again by the frames they really wear, top down.
  {
    QElapsedTimer t;
    t.start();
    const auto shown = [&] {
      for (TDockFloatForm* f : {A, B, C, D, E, F})
        if (f->windowHandle() && !f->windowHandle()->isExposed()) return false;
      return true;
    };
    while (!shown() && t.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 20);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  }
  const auto restack = [&](std::initializer_list<TDockFloatForm*> column, bool lastToBottom) {
    int y = R.y();
    TDockFloatForm* last = nullptr;
    for (TDockFloatForm* f : column) {
      f->move(f->x(), y);
      y = f->y() + outerH(f) - dy;
      last = f;
    }
    if (lastToBottom && last) heightToBottom(last);
  };
  restack({A, B, C, D}, true);
  restack({E, F}, true);
  if (FOwner) FOwner->activateWindow();
}

QRect TToolForm::DocumentArea(const QRect& R) const {
  // Right of the tool box and left of the leftmost shown window of views that stands
  // against the area's right edge.
  int left = R.left(), right = R.right() + 1;
  if (isVisible()) left = std::max(left, frameGeometry().right() + 1);
  for (int i = 1; i < FPalMngr->Count(); ++i) {
    const TDockFloatForm* f = FPalMngr->GetForm(i);
    if (!f->isVisible()) continue;
    const QRect g = f->frameGeometry();
    if (g.right() + 1 > left && g.left() < right) right = std::min(right, std::max(g.left(), left));
  }
  return QRect(left, R.top(), std::max(0, right - left), R.height());
}

}  // namespace zv
