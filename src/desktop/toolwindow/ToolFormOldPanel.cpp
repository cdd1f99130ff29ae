// The older panel's curved pop-up sliders and its free transform fields. The nib size
// edits open sliders that give the small sizes more room; while the window runs a free
// transform the painter types the datum, the width and height scale and the angle here
// (the option frames have a frame of their own for it). Typed values go straight to the
// running transform; the window's drags set the values back without a second move.
#include <QLabel>
#include <QPushButton>
#include <numbers>

#include "docwindow/DrawWindow.h"
#include "document/Paper.h"
#include "toolwindow/ToolForm.h"
#include "toolwindow/keys/SliderFilters.h"
#include "toolwindow/options/OptionFrames.h"
#include "toolwindow/options/OptionMath.h"
#include "panels/presets/PenMethodList.h"
#include "panels/presets/PenNibList.h"
#include "panels/presets/PresetPopup.h"
#include "transform/selectTransform.h"
#include "toolwindow/panels/DocPanels.h"
#include "ui/NibControls.h"
#include "ui/ShapeImage.h"
#include "ui/NumPopup.h"

namespace zv {

namespace {

constexpr float kDegToRad = std::numbers::pi_v<float> / 180;

}  // namespace

void TToolForm::buildOldPanelSliders() {
  // The nib size row: its radius and image-scale edits become number fields with a
  // pop-up slider on their curves; the unit moves right to make room for the arrow.
  QWidget* row = FOldRows[kRowNibSize];
  auto popupEdit = [row](QWidget* old, TNumMngr& n, const char* format) {
    QRect g = old->geometry();
    g.setWidth(g.width() + 16);
    auto* e = new TNumLabelEditPopup(row);
    e->SetFormatString(format);
    e->SetAssociate(&n);
    e->setGeometry(g);
    e->setVisible(!old->isHidden());
    delete old;
    return e;
  };
  auto* radius = popupEdit(FOldEdits[kRowNibSize], NumNibRadius, "%1.1f");
  auto* scale = popupEdit(FNibScaleEdit, NumNibShpScl, "%1.0f");
  FOldEdits[kRowNibSize] = radius;
  FNibScaleEdit = scale;
  QLabel* unit = FOldUnits[kRowNibSize];
  unit->move(radius->geometry().right() + 3, unit->y());
  row->resize(std::max(row->width(), unit->x() + unit->width()), row->height());
  // Both edits put their centre (20 px, 100 %) on the middle of their position.
  NumNibRadius.UseCenter = true;
  NumNibShpScl.UseCenter = true;
  EdtNibRadiusInFilter = nibRadiusInFilter;
  EdtNibRadiusOutFilter = nibRadiusOutFilter;
  radius->OnInFilter = [this](QObject*, float& p) {
    if (EdtNibRadiusInFilter) p = EdtNibRadiusInFilter(p);
  };
  radius->OnOutFilter = [this](QObject*, float& q) {
    if (EdtNibRadiusOutFilter) q = EdtNibRadiusOutFilter(q);
  };
  // The image scale's curve spans the range of the nib image in use.
  scale->OnInFilter = [this](QObject*, float& p) {
    p = nibShapeScaleInFilter(p, NumNibShpScl.ValueMin(), NumNibShpScl.ValueMax());
  };
  scale->OnOutFilter = [this](QObject*, float& q) {
    q = nibShapeScaleOutFilter(q, NumNibShpScl.ValueMin(), NumNibShpScl.ValueMax());
  };
}

void TToolForm::buildOldPanelNib() {
  // Right of the rows of numbers, under the brush's name, list and buttons: the nib
  // control, and under it the air-map choice.
  const int top = 12 + 18 * FDpi / 96 + 36 * FDpi / 96 + 16 * FDpi / 96 + 4;
  FAspRot = new TAspectRotation(FOldPanel);
  FAspRot->setObjectName(QStringLiteral("oldNibControl"));
  FAspRot->setGeometry(120, top, 86, 86);
  FAspRot->SetMaxRadius(500);
  FAspRot->OnChange = [this](TAspectRotation* c) { OldNibControlChange(c); };
  FAspRot->OnShowPopupForm = [this](TAspectRotation* c, int x, int y) { FAspRotShowPopup(c, x, y); };
  FAspRot->OnDrawPreview = [this](TAspectRotation* c) {
    // The nib of the brush in use, at the navigator's scale like the frames' control.
    if (c->isHidden()) return;
    const float scale = HasDocPanels() && DocPanels().preview ? DocPanels().preview->DisplayScale() : 1.0f;
    DrawShape(AliasParam(), c->Preview(), c->BodyHeavy, c->BodyLight, c->Gradient(), scale);
  };
  FDrpAirMap = new TAirMapDropDown(FOldPanel);
  FDrpAirMap->setObjectName(QStringLiteral("oldAirMap"));
  FDrpAirMap->setGeometry(120, top + 90, 40, 22);
  FDrpAirMap->setToolTip(tr("Density distribution"));
  FDrpAirMap->OnChange = [this](TItemPicker*) { OldNibControlChange(FDrpAirMap); };
}

void TToolForm::fillOldPanelNib(const TPaintParam& a, bool ft, bool te) {
  const bool brush = !ft && !te;
  // An image nib is scaled only as far as its image allows.
  float lo = 0.01f, hi = 5;
  if (a.UseShapeImage()) GetShapeScaleRange(a.ShapeImageWidth(), a.ShapeImageHeight(), lo, hi);
  NumNibShpScl.SetValues(a.ShapeImageScale() * 100, lo * 100, hi * 100);
  FAspRot->SupportAspect = a.supports(ppAspect);
  FAspRot->SupportDrop = false;
  FAspRot->SetShapeImage(a.UseShapeImage(), {a.ShapeImageWidth(), a.ShapeImageHeight()}, a.ShapeImageScale() * 100);
  FAspRot->SetParams(a.Radius(), a.FMinRadius * 100, 100 - a.FAspect * 100, a.FRotation, a.FFlat * 100,
                     a.FAdd * 100, !a.FDigitize);
  const TPaintAirMapType kind = a.SupportAirMaps();
  FDrpAirMap->SetAirMapType(kind);
  if (kind == pamt2 || kind == pamt4)
    FDrpAirMap->SetAirMap(a.FAirMap);
  else if (a.supports(ppSmoothEdge))
    FDrpAirMap->SetAirMap(a.FSmoothEdge ? pamCircle : pamFlat);
  FDrpAirMap->SetFlat(a.FFlat * 100);
  FDrpAirMap->SetAdd(a.FAdd * 100);
  FDrpAirMap->setVisible(brush);
  FDrpAirMap->setEnabled(kind != pamtNo || a.supports(ppSmoothEdge));
  FAspRot->setVisible(a.supports(ppRadius) && brush);
  if (FAspRot->isVisibleTo(FOldPanel)) FAspRot->update();
}

void TToolForm::OldNibControlChange(const QObject* sender) {
  if (FIsPlay || FPalStat.test(psPaintParamChange)) return;
  {
    SStateGuard guard(FPalStat, psPaintParamChange);
    TPaintParam& a = AliasParam();
    bool changed = false;
    if (sender == FAspRot) {
      const TAspectRotation& c = *FAspRot;
      if (a.UseShapeImage()) {
        if (a.supports(ppShapeImage) && a.ShapeImageScale() * 100 != c.ShapeScale()) {
          a.setShapeImageScale(c.ShapeScale() / 100);
          changed = true;
        }
      } else if (a.supports(ppRadius) && a.Radius() != c.Radius()) {
        a.setRadius(c.Radius());
        changed = true;
      }
      if (a.supports(ppMinRadius) && a.FMinRadius * 100 != c.MinRadius()) {
        a.FMinRadius = c.MinRadius() / 100;
        changed = true;
      }
      // The control shows the squash in percent; the brush keeps the roundness.
      if (a.supports(ppAspect) && c.Aspect() != 100 - a.FAspect * 100) {
        a.FAspect = (100 - c.Aspect()) / 100;
        changed = true;
      }
      if (a.supports(ppRotation) && c.Rotation() != a.FRotation) {
        a.FRotation = c.Rotation();
        changed = true;
      }
      NumNibRadius.SetValue(c.Radius());
      NumNibShpScl.SetValue(c.ShapeScale());
      NumNibMinRad.SetValue(c.MinRadius());
    } else if (sender == FDrpAirMap) {
      const TAirMapDropDown& d = *FDrpAirMap;
      switch (a.SupportAirMaps()) {
        case pamt2:
          changed = d.AirMap() != a.FAirMap;
          a.FAirMap = d.AirMap();
          break;
        case pamt4: {
          changed = d.AirMap() != a.FAirMap || d.Flat() != a.FFlat * 100 || d.Add() != a.FAdd * 100;
          const bool shape = d.AirMap() != a.FAirMap;
          a.FAirMap = d.AirMap();
          a.FFlat = d.Flat() / 100;
          a.FAdd = d.Add() / 100;
          // The nib control draws the profile too.
          if (d.Flat() != FAspRot->Flat() || d.Add() != FAspRot->Add())
            FAspRot->SetParams(a.Radius(), a.FMinRadius * 100, 100 - a.FAspect * 100, a.FRotation, d.Flat(),
                               d.Add(), !a.FDigitize);
          else if (shape)
            FAspRot->update();
          break;
        }
        case pamtNo:
          if (a.supports(ppSmoothEdge)) {
            changed = true;
            a.FSmoothEdge = d.AirMap() != pamFlat;
          }
          break;
      }
    }
    // The nib is the brush's own now, no longer the one chosen from the nib list (the
    // list itself always keeps a current nib of its set).
    FOldNibIndex = -1;
    if (changed && FProfile.DrawToolAutoSave && SaveAlias) SaveAlias();
    UpdateGhostSize();
  }
  UpdateOptionView(true);
  DispatchPaintParam();
}

// ---- the nib pop-up ----

void TToolForm::FAspRotShowPopup(QWidget* sender, int X, int Y) {
  if (FPopPenNib || !FLstPenNib || !sender) return;
  // The list shows the nib of the brush in use among the set's nibs.
  CPenShapeObj nib;
  AliasParam().Write(&nib, false, true);
  FPopPenNib = ShowPenNibPopup(FLstPenNib, &FPresets->PenNibMngr(), &nib, FOldNibIndex, &FProfile);
  if (!FPopPenNib) return;
  FPopPenNib->OnPopupOpen = [this](TPopupBaseForm*) { FPopPenNibPopupOpen(); };
  FPopPenNib->OnPopupClose = [this](TPopupBaseForm*) { FPopPenNibPopupClose(); };
  const QRect control(sender->mapToGlobal(QPoint(0, 0)), sender->size());
  FPopPenNib->ShowPopUp(X, Y, &control);
}

void TToolForm::FPopPenNibPopupOpen() {
  if (FPopPenNib && FPopPenNib->ListView())
    FPopPenNib->ListView()->OnChange = [this](TzVListView*) { FPopPenNibListChange(); };
}

void TToolForm::FPopPenNibListChange() {
  auto* list = FPopPenNib ? static_cast<TPenNibListView*>(FPopPenNib->ListView()) : nullptr;
  CPenShapeObj* nib = list ? list->GetSelectItemRef() : nullptr;
  if (!nib) return;
  // Every move of the selection tries the nib in the brush, sharing its mip maps.
  AliasParam().Read(nib, true);
  if (FUseOldOptionView) {
    SStateGuard g(FPalStat, psPaintParamChange);
    fillOldPanelNib(AliasParam(), windowFreeTransform(), windowTextEditing());
  } else {
    FOptFrames->refreshBrush();
  }
  DispatchPaintParam();
}

void TToolForm::FPopPenNibPopupClose() {
  TPresetPopupForm* f = FPopPenNib;
  if (!f) return;
  TzVListView* list = f->ListView();
  FOldNibIndex = f->PopupResult() == 1 && list ? list->SelectIndex() : f->OldIndex();
  if (list) list->OnChange = nullptr;
  FPopPenNib = nullptr;
  // The form is still on the stack of its own close: it goes once control returns.
  FProfile.PopPenNibListType = list ? list->ListType() : FProfile.PopPenNibListType;
  f->OnPopupOpen = nullptr;
  f->OnPopupClose = nullptr;
  f->deleteLater();
  DispatchPaintParam();
}

void TToolForm::buildOldTransformPanel() {
  NumOptDatXRange.SetValues(0, -10000, 10000);
  NumOptDatYRange.SetValues(0, -10000, 10000);
  for (TNumMngr* n : {&NumOptScaleWRange, &NumOptScaleHRange}) {
    n->SetValues(100, 0, 1600);
    n->SetValueDefault(100);
  }
  NumOptRotRange.SetValues(0, -180, 180);
  NumOptRotRange.SetWraps(true, -180, 180);

  auto* panel = new QWidget(FViews[dvOption]);
  panel->setObjectName(QStringLiteral("oldTransformPanel"));
  panel->setGeometry(0, 0, 210, 340);
  panel->hide();
  FOldTransPanel = panel;
  const int rowH = 18;
  auto caption = [panel](const QString& text, int y) {
    auto* l = new QLabel(text, panel);
    l->setGeometry(6, y, 196, rowH);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
  };
  auto field = [this, panel, rowH](const QString& name, TNumMngr& n, const QString& unit, int x, int y) {
    auto* l = new QLabel(name, panel);
    l->setGeometry(x, y, 14, rowH);
    auto* e = new TNumLabelEditPopup(panel);
    e->SetFormatString("%1.1f");
    e->SetAssociate(&n);
    e->setGeometry(x + 16, y, 58, rowH);
    auto* u = new QLabel(unit, panel);
    u->setGeometry(x + 76, y, 16, rowH);
    n.OnChange = [this](TNumMngr* m) { TransformParamChange(m); };
    return e;
  };
  // Three groups: where the transform turns about, how large it is, and its angle.
  caption(tr("Datum"), 4);
  EdtOptDatXRange = field(QStringLiteral("X"), NumOptDatXRange, QStringLiteral("px"), 6, 24);
  EdtOptDatYRange = field(QStringLiteral("Y"), NumOptDatYRange, QStringLiteral("px"), 106, 24);
  caption(tr("Scale"), 50);
  EdtOptScaleWRange = field(QStringLiteral("W"), NumOptScaleWRange, QStringLiteral("%"), 6, 70);
  EdtOptScaleHRange = field(QStringLiteral("H"), NumOptScaleHRange, QStringLiteral("%"), 106, 70);
  FBtnScaleFix = new TzVGlyphButton(panel);
  FBtnScaleFix->SetGlyphType(zgOptScaleFix);
  FBtnScaleFix->SetGroupIndex(330);
  FBtnScaleFix->SetAllowAllUp(true);
  FBtnScaleFix->setGeometry(6, 92, 18, 16);
  FBtnScaleFix->setToolTip(tr("Equal width and height"));
  caption(tr("Rotation"), 116);
  EdtOptRotRange = field(QStringLiteral("\u2220"), NumOptRotRange, QStringLiteral("\u00B0"), 6, 136);
  // The scale sliders put 100 % a little past the middle, on the zoom slider's curve.
  for (TNumLabelEditPopup* e : {EdtOptScaleWRange, EdtOptScaleHRange}) {
    e->OnInFilter = [](QObject*, float& p) { p = TransformScaleThumb(p); };
    e->OnOutFilter = [](QObject*, float& q) { q = TransformScaleFromThumb(q); };
  }
  for (TNumLabelEditPopup* e : {EdtOptScaleWRange, EdtOptScaleHRange, EdtOptRotRange}) {
    e->OnEditExit = [this](TNumLabelEditPopup* s) { OptTransEditExit(s); };
    e->OnPopupClose = [this](TCustomNumPopupButton* s) { OptTransEditExit(s); };
  }
  BtnTransformApply = new QPushButton(tr("Apply"), panel);
  BtnTransformCancel = new QPushButton(tr("Cancel"), panel);
  BtnTransformApply->setGeometry(6, 170, 94, 24);
  BtnTransformCancel->setGeometry(106, 170, 94, 24);
  connect(BtnTransformApply, &QPushButton::clicked, this, [this] { BtnTransformApplyClick(); });
  connect(BtnTransformCancel, &QPushButton::clicked, this, [this] { BtnTransformCancelClick(); });
}

void TToolForm::showOldTransform(bool ft) {
  if (!FOldTransPanel) return;
  if (ft) FFrames[size_t(eOptionFrame::freeTransform)]->hide();
  FOldTransPanel->setVisible(ft);
  BtnTransformApply->setEnabled(ft);
  BtnTransformCancel->setEnabled(ft);
  if (ft) FOldTransPanel->raise();
}

void TToolForm::InitTransformParam(float datumX, float datumY) {
  FOptFrames->InitTransformParam(datumX, datumY);
  SStateGuard g(FPalStat, psOptionUpdate);
  NumOptDatXRange.SetValue(datumX);
  NumOptDatYRange.SetValue(datumY);
  NumOptScaleWRange.SetValue(100);
  NumOptScaleHRange.SetValue(100);
  NumOptRotRange.SetValue(0);
}

void TToolForm::setTransScale(float w, float h) {
  FOptFrames->setTransScale(w, h);
  SStateGuard g(FPalStat, psOptionUpdate);
  if (NumOptScaleWRange.Value() != w) NumOptScaleWRange.SetValue(w);
  if (NumOptScaleHRange.Value() != h) NumOptScaleHRange.SetValue(h);
}

void TToolForm::setTransAngle(float degrees) {
  FOptFrames->setTransAngle(degrees);
  SStateGuard g(FPalStat, psOptionUpdate);
  if (NumOptRotRange.Value() != degrees) NumOptRotRange.SetValue(degrees);
}

void TToolForm::setTransDat(float x, float y) {
  FOptFrames->setTransDat(x, y);
  SStateGuard g(FPalStat, psOptionUpdate);
  if (NumOptDatXRange.Value() != x) NumOptDatXRange.SetValue(x);
  if (NumOptDatYRange.Value() != y) NumOptDatYRange.SetValue(y);
}

void TToolForm::TransformParamChange(TNumMngr* sender) {
  TSelectTransform* t = FWindow && FWindow->Paper() ? FWindow->Paper()->FreeTransformer() : nullptr;
  if (!t || FIsPlay || FPalStat.test(psOptionUpdate)) return;
  const float angle = NumOptRotRange.Value() * kDegToRad;
  eTransformCommand kind;
  float x = 0, y = 0;
  if (sender == &NumOptDatXRange || sender == &NumOptDatYRange) {
    const TPointF anchor = t->getMarkerPoints(mtAnchor);
    x = sender == &NumOptDatXRange ? NumOptDatXRange.Value() : anchor.x;
    y = sender == &NumOptDatYRange ? NumOptDatYRange.Value() : anchor.y;
    kind = tcAnchor;
  } else if (sender == &NumOptScaleWRange || sender == &NumOptScaleHRange) {
    TNumMngr& other = sender == &NumOptScaleWRange ? NumOptScaleHRange : NumOptScaleWRange;
    if (FBtnScaleFix->Down()) {
      SStateGuard g(FPalStat, psOptionUpdate);
      other.SetValue(sender->Value());
    }
    // No transform shrinks to nothing: a typed 0 is the smallest scale, which comes back
    // here as a change of its own.
    if (sender->Value() == 0) {
      sender->SetValue(0.1f);
      return;
    }
    x = NumOptScaleWRange.Value();
    y = NumOptScaleHRange.Value();
    kind = tcScale;
  } else if (sender == &NumOptRotRange) {
    kind = tcRotate;
  } else {
    return;
  }
  // A merge pass may be reading the frame: it ends before the frame changes.
  FWindow->StopMergeThread();
  t->changeTransformParam(kind, x, y, angle);
  if (kind != tcAnchor) FWindow->mergeTransformArea();
  FWindow->update();
}

void TToolForm::OptTransEditExit(const QObject* sender) {
  TSelectTransform* t = FWindow && FWindow->Paper() ? FWindow->Paper()->FreeTransformer() : nullptr;
  if (!t) return;
  t->saveTransStartPoints();
  if (sender == EdtOptScaleWRange) t->FScaleW = NumOptScaleWRange.Value();
  if (sender == EdtOptScaleHRange) t->FScaleH = NumOptScaleHRange.Value();
  if (sender == EdtOptRotRange) t->FLastOptAngle = NumOptRotRange.Value() * kDegToRad;
}

void TToolForm::BtnTransformApplyClick() {
  if (FWindow) FWindow->transformEnd(true);
}

void TToolForm::BtnTransformCancelClick() {
  if (FWindow) FWindow->transformEnd(false);
}

}  // namespace zv
