// The value labels: dragging one scrubs the number it stands for, a double click gives
// the number its default. The views' labels are made here and placed by their views.
#include <QEvent>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include "docwindow/DrawWindow.h"
#include "toolwindow/ToolForm.h"
#include "ui/zVUI.h"

namespace zv {

namespace {

// A double click on a label (the labels themselves start no drag on it).
class TDblClickFilter : public QObject {
 public:
  // The parent owns the filter through Qt's object tree, so the caller keeps no pointer to free.
  TDblClickFilter(QObject* parent, std::function<void(QWidget*)> f) : QObject(parent), FOn(std::move(f)) {}
  bool eventFilter(QObject* o, QEvent* e) override {
    // The watched object says which label was hit, so one filter serves them all. The cast holds
    // only while the filter is installed on widgets alone.
    if (e->type() == QEvent::MouseButtonDblClick) FOn(static_cast<QWidget*>(o));
    // False passes the event on, so the label still handles its own mouse input.
    return false;
  }

 private:
  std::function<void(QWidget*)> FOn;
};

// The smoothing label's picture: a jagged stroke above its smoothed form.
QImage smoothLevelPicture() {
  QImage img(18, 16, QImage::Format_ARGB32);
  // A new QImage has undefined pixels, so it is cleared before anything is drawn.
  img.fill(Qt::transparent);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(128, 128, 128), 1));
  // The zigzag keeps to y 2 to 6 and the wave's points to y 8 to 14, so the two strokes stay apart
  // in the 16 rows.
  const QPointF jag[] = {{1, 6}, {4, 2}, {7, 6}, {10, 2}, {13, 6}, {17, 2}};
  p.drawPolyline(jag, 6);
  p.setPen(QPen(Qt::black, 1.5));
  QPainterPath wave(QPointF(1, 13));
  wave.cubicTo(5, 8, 8, 8, 9, 11);
  wave.cubicTo(10, 14, 13, 14, 17, 9);
  p.drawPath(wave);
  return img;
}

}  // namespace

// Needs FOldPanel and the navigator, layer and material views to exist already, since the labels
// become their children.
void TToolForm::buildValueLabels() {
  NumBrushEfct1.SetValues(0, 0, 100);
  NumBrushEfct2.SetValues(0, 0, 100);
  NumBrushEfct3.SetValues(0, 0, 100);
  // The arguments are value, minimum, maximum. This range is only a start: fillOldPanelNib narrows
  // or widens it to what the nib image allows.
  NumNibShpScl.SetValues(100, 1, 500);
  NumNibShpScl.SetValueDefault(100);
  NumNibShpScl.SetValueCenter(100);
  NumNibMinRad.SetValues(0, 0, 100);
  NumSmoothLevel.SetValues(2, 0, 24);
  NumSmoothLevel.SetValueDefault(2);
  // The limits are a factor of 32 either way from 100: 100 / 32 = 3.125 and 100 * 32 = 3200.
  NumDispScale.SetValues(100, 3.125f, 3200);
  NumDispScale.SetWraps(false, 3.125f, 3200);
  NumDispScale.SetValueDefault(100);
  NumDispRot.SetValues(0, -180, 180);
  NumDispRot.SetWraps(true, -180, 180);
  NumLyrDens.SetValues(100, 0, 100);
  NumLyrDens.SetValueDefault(100);
  NumGradRep.SetValues(1, 1, 100);
  NumMaterialScale.SetValues(100, 3.125f, 3200);
  NumMaterialScale.SetValueDefault(100);
  NumMaterialRotate.SetValues(0, -180, 180);
  auto* dbl = new TDblClickFilter(this, [this](QWidget* l) { LblDblClick(l); });
  // The label pointer is taken by reference, so the call fills the member itself, which GetNumMngr
  // later compares against.
  auto glyphLabel = [&](TzVGlyphLabel*& l, TzVGlyphType g, QWidget* parent) {
    l = new TzVGlyphLabel(parent);
    l->SetGlyphType(g);
    l->hide();
    l->OnBeginDrag = [this](TzVGlyphLabel* s, float& pos) { LblBeginDrag(s, pos); };
    l->OnDrag = [this](TzVGlyphLabel* s, float pos) { LblDrag(s, pos); };
    l->OnEndDrag = [this](TzVGlyphLabel* s, float pos) { LblEndDrag(s, pos); };
    l->installEventFilter(dbl);
  };
  QWidget* opt = FOldPanel;
  glyphLabel(FLblOptDens, zgDensity, opt);
  glyphLabel(FLblBrushSpace, zgBrushSpace, opt);
  glyphLabel(FLblBrushEfct1, zgPencil4, opt);
  glyphLabel(FLblBrushEfct2, zgPencil4, opt);
  glyphLabel(FLblBrushEfct3, zgPencil4, opt);
  glyphLabel(FLblNibRadius, zgNibRadius, opt);
  glyphLabel(FLblNibMinRad, zgNibMinRadius, opt);
  glyphLabel(FLblGradRep, zgGradRepeat, opt);
  glyphLabel(FLblDispScale, zgZoom, FViews[dvNavigator]);
  glyphLabel(FLblDispRot, zgDegree, FViews[dvNavigator]);
  glyphLabel(FLblLyrDens, zgDensity, FViews[dvLayer]);
  glyphLabel(FLblMaterialScale, zgZoom, FViews[dvMaterial]);
  glyphLabel(FLblMaterialRotate, zgDegree, FViews[dvMaterial]);
  // This label is of another class, so the helper above cannot make it and the same wiring is
  // repeated.
  FLblSmoothLevel = new TGraphicLabel(opt);
  FLblSmoothLevel->SetImage(smoothLevelPicture());
  FLblSmoothLevel->hide();
  FLblSmoothLevel->OnBeginDrag = [this](TGraphicLabel* s, float& pos) { LblBeginDrag(s, pos); };
  FLblSmoothLevel->OnDrag = [this](TGraphicLabel* s, float pos) { LblDrag(s, pos); };
  FLblSmoothLevel->OnEndDrag = [this](TGraphicLabel* s, float pos) { LblEndDrag(s, pos); };
  FLblSmoothLevel->installEventFilter(dbl);
}

// Finds the model by comparing pointers. Null is turned away first, as it would otherwise match a
// label member that is still null. A null result means the label has no model, and the handlers
// then do nothing.
TNumMngr* TToolForm::GetNumMngr(const TzVGlyphLabel* l) {
  if (!l) return nullptr;
  if (l == FLblOptDens) return &NumToolDens;
  if (l == FLblBrushSpace) return &NumBrushSpace;
  if (l == FLblBrushEfct1) return &NumBrushEfct1;
  if (l == FLblBrushEfct2) return &NumBrushEfct2;
  if (l == FLblBrushEfct3) return &NumBrushEfct3;
  // One label for both sizes: the nib image's scale while its edit shows.
  if (l == FLblNibRadius) return FNibScaleShown ? &NumNibShpScl : &NumNibRadius;
  if (l == FLblNibMinRad) return &NumNibMinRad;
  if (l == FLblGradRep) return &NumGradRep;
  if (l == FLblDispScale) return &dispScaleModel();
  if (l == FLblDispRot) return &dispRotModel();
  if (l == FLblLyrDens) return &NumLyrDens;
  if (l == FLblMaterialScale) return &NumMaterialScale;
  if (l == FLblMaterialRotate) return &NumMaterialRotate;
  return nullptr;
}

TNumMngr* TToolForm::GetNumMngr(const TGraphicLabel* l) {
  return l && l == FLblSmoothLevel ? &NumSmoothLevel : nullptr;
}

// Picks the overload by the label's class at run time, so the drag handlers can take a plain
// QWidget.
TNumMngr* TToolForm::labelModel(const QWidget* label) {
  if (const auto* g = qobject_cast<const TzVGlyphLabel*>(label)) return GetNumMngr(g);
  if (const auto* p = qobject_cast<const TGraphicLabel*>(label)) return GetNumMngr(p);
  return nullptr;
}

// Hands the label its starting position through pos, which stays untouched when dragging is off or
// the label has no model. The branches test the model, not the label: while the nib label stands
// for the image scale, the radius filter is passed over.
void TToolForm::LblBeginDrag(QWidget* label, float& pos) {
  TNumMngr* m = labelModel(label);
  if (!FProfile.EnbLblDrag || !m) return;
  pos = m->Position();
  if (m == &NumNibRadius && EdtNibRadiusInFilter) {
    pos = EdtNibRadiusInFilter(pos);
  } else if (m == &dispScaleModel()) {
    // Paired with EndZoom in LblEndDrag. Without a window the drag still moves the model.
    if (FWindow) FWindow->BeginZoom();
    if (DispScaleInFilter) pos = DispScaleInFilter(pos);
  } else if (m == &dispRotModel()) {
    if (FWindow) FWindow->BeginRotate();
  } else if (m == &NumLyrDens && LayerDensityStart) {
    LayerDensityStart();
  }
}

// Runs for each move of a drag. The out filters turn the label's position back into the model's,
// undoing what the in filters did in LblBeginDrag, so a filter changed on one side needs its
// counterpart changed too.
void TToolForm::LblDrag(QWidget* label, float pos) {
  TNumMngr* m = labelModel(label);
  if (!FProfile.EnbLblDrag || !m) return;
  if (m == &NumNibRadius && EdtNibRadiusOutFilter)
    pos = EdtNibRadiusOutFilter(pos);
  else if (m == &dispScaleModel() && DispScaleOutFilter)
    pos = DispScaleOutFilter(pos);
  else if (m == &dispRotModel() && EdtDispRotOutFilter)
    pos = EdtDispRotOutFilter(pos);
  // The model's change event takes the value on, as a typed value would be.
  m->SetPosition(pos);
}

// Sets no value: the model keeps what the last LblDrag gave it. Only the brackets opened in
// LblBeginDrag are closed here, so a new begin call there needs its end here.
void TToolForm::LblEndDrag(QWidget* label, float) {
  TNumMngr* m = labelModel(label);
  if (!FProfile.EnbLblDrag || !m) return;
  if (m == &dispRotModel()) {
    if (FWindow) FWindow->EndRotate();
  } else if (m == &dispScaleModel()) {
    if (FWindow) FWindow->EndZoom();
  } else if (m == &NumLyrDens && LayerDensityEnd) {
    LayerDensityEnd();
  }
}

void TToolForm::LblDblClick(QWidget* label) {
  if (label == FLblLyrDens) {
    // The layer opacity resets through the layer view, which records it.
    if (LayerDensityReset) LayerDensityReset();
    // Leaves even when no reset handler is set, so the model is not changed behind the layer
    // view's back.
    return;
  }
  TNumMngr* m = labelModel(label);
  // Sets a value, not a position, so no filter applies: the smoothing label goes back to 2, the
  // material scale to 100.
  if (FProfile.EnbLblDblClk && m) m->SetValue(m->ValueDefault());
}

}  // namespace zv
