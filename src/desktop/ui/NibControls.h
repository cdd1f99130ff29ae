// The small editors of the tool options: the pressure curve (output = input ^ gamma),
// the nib's aspect, rotation and radii on a preview of the tip, the air-map profile
// with its flat and add values, and the drop-down pickers of the profile, the drawing
// shape and the layer blend mode.
#pragma once
#include <QMenu>
#include <QWidget>
#include <functional>
#include <memory>

#include "brush/modedef2.h"
#include "ui/ItemPicker.h"
#include "ui/MemoryGraphic.h"
#include "ui/NumMngr.h"
#include "ui/ShapeImage.h"

namespace zv {

// These three appear below only as pointers, so declarations are enough here; code that calls into
// them needs their own headers.
class TPopupBaseForm;
class TzVGlyphLabel;
class TNumEdit;

// ---- arithmetic ------------------------------------------------------------------------------

// Row of the pressure curve at column X0 of a w x h supersampled image.
int PressureCurveRow(int X0, int w, int h, float gamma);
// The gamma after a drag of d pixels (right or down raises it).
float PressureGammaDrag(float gamma, int d, bool shift);
// Flat and add of a press on a W x H air-map control.
void AirMapValuesAt(int x, int y, int W, int H, float& flat, float& add);
float NibRadiusDrag(float radius, int dx);
float NibScaleDrag(float scale, int dx);
float NibRotation(float r);  // into -180 <= r < 180
// Aspect and rotation from a pointer at (dx, dy) from the centre, the handle length L.
float NibAspectAt(float dx, float dy, float L, bool shift);
// It takes no handle length, unlike NibAspectAt, because an angle does not depend on how far out
// the pointer is.
float NibRotationAt(float dx, float dy, bool shift);

// ---- pressure gamma ---------------------------------------------------------------------------

class TPressureGamma : public QWidget {
  Q_OBJECT
 public:
  explicit TPressureGamma(QWidget* parent = nullptr);
  float Gamma() const { return FGamma; }
  void SetGamma(float g);
  bool ReadOnly() const { return FReadOnly; }
  // Only stores the flag: no repaint follows, and a drag already begun is not ended here.
  void SetReadOnly(bool b) { FReadOnly = b; }
  QString GammaText() const;
  const TMemoryGraphic& Image() const { return FImage; }
  // May be left empty, and calling an empty std::function throws, so it has to be tested before
  // each call.
  std::function<void(TPressureGamma*)> OnChange;

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent*) override;
  void mouseDoubleClickEvent(QMouseEvent*) override;

 private:
  void drawImages();
  TMemoryGraphic FImage, FWork;
  // With 1 the curve is the straight line output = input; with 2 an input of 0.5 gives 0.25.
  float FGamma = 1;
  QPoint FLastPos{65536, 65536};
  bool FDragging = false, FReadOnly = false;
};

// ---- nib aspect and rotation --------------------------------------------------------------------

enum TAspectRotationPart : uint8_t {
  arNone, arPreview, arRadius, arShapeScale, arMinRadius, arAspectRotation, arGradient, arDrop, arAspectLabel,
  arRotationLabel
};

// Aspect and rotation live in two number models, the other nib values in plain floats. The
// one-value setters for radius, minimum radius, aspect and rotation go through SetParams or
// SetAspectRotation with the remaining values read back, so each single change takes the same path
// as a combined one.
class TAspectRotation : public QWidget {
  Q_OBJECT
 public:
  explicit TAspectRotation(QWidget* parent = nullptr);
  ~TAspectRotation() override;
  void SetParams(float ARadius, float AMinRadius, float AAspect, float ARotation, float AFlat, float AAdd,
                 bool AAntiAlias);
  void SetAspectRotation(float AAspect, float ARotation);
  // The nib values of a brush's parameter set; with AUpdatePreview the tip is redrawn.
  void SetParams(const TPaintParam& AParams, bool AUpdatePreview);
  float Radius() const { return FRadius; }
  // Hands the other six values back unchanged. A value added to SetParams must be added here and
  // in SetMinRadius too, or it would not survive a change of radius.
  void SetRadius(float v) { SetParams(v, FMinRadius, Aspect(), Rotation(), FFlat, FAdd, FAntiAlias); }
  float MinRadius() const { return FMinRadius; }
  void SetMinRadius(float v) { SetParams(FRadius, v, Aspect(), Rotation(), FFlat, FAdd, FAntiAlias); }
  // Read from the model, which may clamp or wrap a number on its way in, so the result can differ
  // from what was last passed to SetAspect.
  float Aspect() const { return FAspect.Value(); }
  void SetAspect(float v) { SetAspectRotation(v, Rotation()); }
  float Rotation() const { return FRotation.Value(); }
  void SetRotation(float v) { SetAspectRotation(Aspect(), v); }
  float Flat() const { return FFlat; }
  float Add() const { return FAdd; }
  bool AntiAlias() const { return FAntiAlias; }
  bool UseShapeImage() const { return FUseShapeImage; }
  // Limits the bound itself, so 0 is stored as 0.1 and 800 as 500. FRadius is not touched, so a
  // radius already above the new bound stays as it is here.
  void SetMaxRadius(float v) { FMaxRadius = std::clamp(v, 0.1f, 500.0f); }
  float ShapeScale() const { return FShapeScale; }
  void SetShapeScale(float v);
  void SetShapeImage(bool use, TSize size, float scale);
  bool Gradient() const { return FGradient; }
  void SetGradient(bool b);
  // Plain fields: assigning one runs no code, so the change shows only at the next repaint or
  // mouse event that reads it.
  bool SupportDrop = false, SupportAspect = true, ReadOnly = false;
  TAspectRotationPart GetAreaType(QPoint p) const;
  TAspectRotationPart DragPart() const { return FDragPart; }
  const TMemoryGraphic& Preview() const { return FWork; }
  // The writable overload lets code that holds the control, such as an OnDrawPreview handler,
  // which is passed it, draw into FWork.
  TMemoryGraphic& Preview() { return FWork; }
  const TMemoryGraphic& Image() const { return FImage; }
  // Points into the control's own array of 33 entries. The pointer carries no length and is valid
  // only while the control lives.
  const TPointSingle* Points() const { return FPoints; }
  TPointSingle Center() const;
  float Length() const;
  TRect GradientRect() const { return FGradientRect; }
  TRect AspectRect() const { return FAspectRect; }
  TRect RotationRect() const { return FRotationRect; }
  bool Editing() const { return FEditModel != nullptr; }
  TColor32 BodyHeavy = 0xFF555555u, BodyLight = 0xFFAAAAAAu;
  std::function<void(TAspectRotation*)> OnChange, OnDrawPreview;
  std::function<void(TAspectRotation*, int, int)> OnShowPopupForm;

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent*) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;

 private:
  void calcEllipses();
  void beginEdit(bool aspect);
  void endEdit();
  // Editing() is true exactly while this is set, so it has to return to null when an edit ends.
  TNumMngr* FEditModel = nullptr;
  float FOldValue = 0;
  void drawShape();
  void drawImages();
  TMemoryGraphic FImage, FWork;
  TPointSingle FPoints[33]{}, FMinPoints[25]{};
  TRect FPreviewRect{2, 2, 2, 2}, FDropArrowRect{}, FGradientRect{}, FAspectRect{}, FRotationRect{};
  TGlyphState FDropArrowState = gsNone, FGradientState = gsNone;
  bool FHover = false;
  TAspectRotationPart FDragPart = arNone;
  QPoint FLastPos;
  bool FUseShapeImage = false;
  TSize FShapeSize{0, 0};
  // FMinRadius starts at 50, above FRadius at 1, so no code may assume that the minimum is the
  // smaller number of the two.
  float FShapeScale = 100, FRadius = 1, FMinRadius = 50, FFlat = 0, FAdd = 0;
  // A new model clamps to 0..255 without wrapping, so a rotation of -90 would be stored as 0.
  // Ranges that fit the aspect and the rotation must be set before values are written.
  TNumMngr FAspect, FRotation;
  bool FAntiAlias = true;
  // Starts at 0, a value SetMaxRadius can't store, since its clamp begins at 0.1.
  float FMaxRadius = 0;
  bool FGradient = false;
};

// ---- air map ----------------------------------------------------------------------------------------

class TAirMapControl : public QWidget {
  Q_OBJECT
 public:
  explicit TAirMapControl(QWidget* parent = nullptr);
  void SetParams(TPaintAirMap AMap, float AFlat, float AAdd);
  TPaintAirMap AirMap() const { return FAirMap; }
  void SetAirMap(TPaintAirMap m) {
    // An equal profile stops here, so writing back what AirMap() returned does nothing.
    if (m != FAirMap) SetParams(m, FFlat, FAdd);
  }
  float Flat() const { return FFlat; }
  void SetFlat(float v) {
    // The same guard for a float. A NaN compares unequal even to itself, so it would pass through
    // to SetParams.
    if (v != FFlat) SetParams(FAirMap, v, FAdd);
  }
  float Add() const { return FAdd; }
  void SetAdd(float v) {
    if (v != FAdd) SetParams(FAirMap, FFlat, v);
  }
  // A plain field, so assigning it does not redraw. TAirMapDropDown keeps a type of its own,
  // FAirMapType, with the same default.
  TPaintAirMapType AirMapType = pamt4;
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool b);
  const TMemoryGraphic& Image() const { return FImage; }
  std::function<void(TAirMapControl*)> OnChange;

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  // The event is not looked at, so the release of any button ends the drag.
  void mouseReleaseEvent(QMouseEvent*) override { FDragging = false; }

 private:
  void drawImages();
  void dragTo(QPoint p);
  TMemoryGraphic FImage;
  TPaintAirMap FAirMap = pamLinear;
  float FFlat = 0, FAdd = 0;
  bool FDragging = false, FReadOnly = false;
};

// Flat and add are kept in number models, to which number edits can be bound, while the profile is
// a plain enum value. The accessors for the pop-up and its contents return bare pointers that
// start as null, so callers must test them.
class TAirMapDropDown : public TItemPicker {
  Q_OBJECT
 public:
  explicit TAirMapDropDown(QWidget* parent = nullptr);
  ~TAirMapDropDown() override;
  TPaintAirMapType AirMapType() const { return FAirMapType; }
  void SetAirMapType(TPaintAirMapType t);
  TPaintAirMap AirMap() const { return FAirMap; }
  void SetAirMap(TPaintAirMap m);
  float Flat() const { return FNumFlat.Value(); }
  void SetFlat(float v);
  float Add() const { return FNumAdd.Value(); }
  void SetAdd(float v);
  TPopupBaseForm* PopupForm() const { return FPopupForm; }
  TAirMapControl* AirMapControl() const { return FAirMapControl; }
  // FButtons starts out all null, so there is no button to return before a pop-up has been built.
  TItemButton* ProfileButton(TPaintAirMap m) const;
  // The flat and add rows of the four-parameter pop-up (none while it is closed).
  TzVGlyphLabel* FlatLabel() const { return FLblFlat; }
  TzVGlyphLabel* AddLabel() const { return FLblAdd; }
  TNumEdit* FlatEdit() const { return FEdtFlat; }
  TNumEdit* AddEdit() const { return FEdtAdd; }
  void PopupOpened();
  void PopupClosedWith(bool ok);
  // Whether OpenPopup shows the pop-up (off in tests).
  bool ShowPopupForm = true;
  bool OpenPopup(int v) override;

 protected:
  // Relies on TPaintAirMap converting to int by itself; a scoped enum would need a cast.
  int GetPopupValue() override { return FAirMap; }
  void PaintIcon() override;
  void mousePressEvent(QMouseEvent* e) override;

 private:
  void parameterChanged(QObject* sender);
  void freePopup();
  TPaintAirMapType FAirMapType = pamt4;
  TPaintAirMap FAirMap = pamLinear, FOldAirMap = pamLinear;
  float FOldFlat = 0, FOldAdd = 0;
  TPopupBaseForm* FPopupForm = nullptr;
  bool FParameterUpdate = false;
  TItemButton* FButtons[8]{};
  // Members are destroyed after the destructor's body, and ~TNumMngr then calls
  // SetAssociate(nullptr) on every control still bound. An edit deleted earlier must have left the
  // list through Remove, or that call would reach a dead object.
  TNumMngr FNumFlat, FNumAdd;
  TAirMapControl* FAirMapControl = nullptr;
  TzVGlyphLabel *FLblFlat = nullptr, *FLblAdd = nullptr;
  TNumEdit *FEdtFlat = nullptr, *FEdtAdd = nullptr;
};

// The two menu pickers: the menu returns the chosen command (or 0 when cancelled).
using TMenuRunner = std::function<int(QMenu*, QPoint)>;

class TSubPaintDropDown : public TItemPicker {
  Q_OBJECT
 public:
  explicit TSubPaintDropDown(QWidget* parent = nullptr);
  int SubPaintMode() const { return FSubPaintMode; }
  void SetSubPaintMode(int m);
  // A result of 0 means cancelled, but 0 is also the value FSubPaintMode starts with, so a mode
  // number can't serve unchanged as its menu command.
  TMenuRunner RunMenu;
  bool OpenPopup(int v) override;

 protected:
  void UpdateColors() override;
  void PaintIcon() override;
  int GetPopupValue() override { return FSubPaintMode; }

 private:
  int FSubPaintMode = 0;
  TGlyphState FGlyphState = gsNone;
};

class TBlendModeDropDown : public TItemPicker {
  Q_OBJECT
 public:
  explicit TBlendModeDropDown(QWidget* parent = nullptr);
  TBlendMode BlendMode() const { return FBlendMode; }
  void SetBlendMode(TBlendMode m);
  // Menu position 0 belongs to pass-through; for a plain layer FirstMenuPosition() gives 1 and
  // leaves it out. Set this before the menu is opened, as assigning it updates nothing.
  bool LayerSet = false;  // a layer set offers pass-through
  TMenuRunner RunMenu;
  bool OpenPopup(int v) override;
  // The first menu position for the layer kind.
  int FirstMenuPosition() const { return LayerSet ? 0 : 1; }

 protected:
  void PaintIcon() override;
  int GetPopupValue() override { return FBlendMode; }

 private:
  TBlendMode FBlendMode = bmStandard;
  // A second form of the choice, as text, which has to change whenever FBlendMode does.
  QString FBlendModeName;
};

}  // namespace zv
