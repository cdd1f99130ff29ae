/*
 * Keeps zoom, angle and centre in step between the document window, the navigator preview, the
 * grabber controller and the number fields. Each change arrives with its sender and is passed on
 * to the other parties, while guard flags stop the echoes that setting them causes. The material
 * window and its two numbers run through the same methods on a separate branch that leaves the
 * document alone. SetWindow attaches a document window, or none, and refreshes the active state,
 * the mirror and the preview picture.
 */
#include "toolwindow/panels/Navigator.h"

#include <algorithm>
#include <cmath>

#include "docwindow/DrawWindow.h"

namespace zv {

namespace {
constexpr double kPiD = 3.14159265358979323846;

// Sets a flag for a scope and clears it however the scope ends.
struct TGuard {
  explicit TGuard(bool& f) : FFlag(f) { FFlag = true; }
  // Clears the flag rather than restoring it, so a guard must not be nested on the same flag; the
  // methods return early when it is already set.
  ~TGuard() { FFlag = false; }
  bool& FFlag;
};
}  // namespace

float ClampViewScale(float s) {
  if (!(s > kMinViewScale)) return kMinViewScale;  // NaN too
  if (s >= kMaxViewScale) return kMaxViewScale;
  return s;
}

// Rounded to the nearest step: a percentage shown with a few decimals (133.333 %) must
// land on the table's 48000, not one below it.
int32_t ViewZoomOfScale(float s) { return int32_t(std::lround(double(s) * 36000.0)); }

TViewExchange::TViewExchange() {
  // The ranges are set before the OnChange handlers exist, so these first values reach no window.
  // The handlers capture this, so the exchange must stay at its address.
  NumDispScale.SetValues(100, 3.125f, 3200);
  NumDispScale.SetValueDefault(100);
  NumDispRot.SetValues(0, -180, 180);
  NumMaterialScale.SetValues(100, 3.125f, 3200);
  NumMaterialScale.SetValueDefault(100);
  NumMaterialRotate.SetValues(0, -180, 180);
  NumDispScale.OnChange = [this](TNumMngr* m) {
    // The field holds percent and the exchange works with factors: 150 becomes 1.5. Angles
    // likewise go from degrees to radians, 90 becoming about 1.571.
    if (FWindow) SetDisplayScale(eViewParty::zoomEdit, m->Value() / 100.0f);
  };
  NumDispRot.OnChange = [this](TNumMngr* m) {
    SetDisplayRotation(eViewParty::rotationEdit, float(double(m->Value()) * kPiD / 180.0));
  };
  NumMaterialScale.OnChange = [this](TNumMngr* m) { SetDisplayScale(eViewParty::materialScale, m->Value() / 100.0f); };
  NumMaterialRotate.OnChange = [this](TNumMngr* m) {
    SetDisplayRotation(eViewParty::materialRotate, float(double(m->Value()) * kPiD / 180.0));
  };
}

// Null is allowed and detaches. Zoom and angle are not read from the window here; they arrive
// through SetDisplayScale and SetDisplayRotation.
void TViewExchange::SetWindow(TDrawWindow* w) {
  FWindow = w;
  UpdateNavigatorView();
}

void TViewExchange::SetClientSize(eViewParty sender, int w, int h) {
  // The preview needs no echo of its own report, and the material window has no part in the
  // navigator.
  if (sender == eViewParty::preview || sender == eViewParty::materialWindow || !Preview) return;
  Preview->SetClientSize({w, h});
}

void TViewExchange::SetDisplaySize(eViewParty sender, int w, int h) {
  if (sender == eViewParty::preview || sender == eViewParty::materialWindow || !Preview) return;
  Preview->SetDisplaySize({w, h});
}

void TViewExchange::SetDisplayCenter(eViewParty sender, int x, int y) {
  // Moving the window or the preview may report a centre again; the guard drops that nested call.
  if (FCenterGuard || sender == eViewParty::materialWindow) return;
  TGuard g(FCenterGuard);
  if (sender == eViewParty::preview) {
    if (!FWindow) return;
    // The window may clamp the centre: the preview shows where the view really went.
    // The view keeps its centre in 1/32768 of a pixel of the level it shows.
    TViewGeometry& v = FWindow->View();
    const int32_t c = v.GetImageIndex();
    // At level 1, x = 100 becomes 100 * 32768 / 2 = 1638400, which is pixel 50 of that level. The
    // shift is done in 64 bits because from x = 65536 on it would overflow 32.
    v.FViewCenter = {int32_t((int64_t(x) << 15) >> c), int32_t((int64_t(y) << 15) >> c)};
    // The scale is unchanged; the call makes the window apply the new centre.
    FWindow->ChangeZoom(v.FViewScale, false);
    if (Preview) Preview->SetDisplayCenter(v.GetViewCenterPaperPos());
    return;
  }
  if (Preview) Preview->SetDisplayCenter({x, y});
}

void TViewExchange::SetDisplayScale(eViewParty sender, float scale) {
  // Setting a number below can fire its OnChange and come back here as another sender; the guard
  // ends that round.
  if (FScaleGuard || (OptionUpdating && OptionUpdating())) return;
  const float s = ClampViewScale(scale);
  TGuard g(FScaleGuard);
  if (sender == eViewParty::materialWindow || sender == eViewParty::materialScale) {
    // The material window's report goes to the number, and the number's change goes to the window,
    // never back to where it came from.
    if (sender != eViewParty::materialScale) NumMaterialScale.SetValue(s * 100.0f);
    if ((sender == eViewParty::materialScale || sender == eViewParty::materialScaleEdit) && MaterialWindow)
      MaterialWindow->ChangeZoom(ViewZoomOfScale(s), false);
    return;
  }
  if (sender != eViewParty::zoomEdit) NumDispScale.SetValue(s * 100.0f);
  if (sender != eViewParty::controller && Controller) Controller->SetScale(s);
  // A zoom the window reported is never sent back to it.
  if (sender != eViewParty::toolForm && sender != eViewParty::window && FWindow)
    FWindow->ChangeZoom(ViewZoomOfScale(s), false);
  if (Preview) Preview->SetDisplayScale(s);
  if (OnNibDisplayScale) OnNibDisplayScale(s);
  const float r = NibRealRadius ? NibRealRadius() : 1.0f;
  // The truncated radius on screen, at least 1: scale 0.5 with radius 15 gives 7. Without
  // NibRealRadius the radius counts as 1.
  FGhostSize = std::max(1, int(std::trunc(double(s) * double(r))));
}

void TViewExchange::SetDisplayRotation(eViewParty sender, float angle) {
  if (FRotationGuard) return;
  if (sender == eViewParty::materialRotate || sender == eViewParty::materialWindow) {
    // A window's angle has the opposite sign to the number shown, so it is turned round on entry
    // and again in dispatchRotate: a report of 30 degrees shows as -30, and entering -30 rotates
    // the window to 30.
    if (sender == eViewParty::materialWindow) angle = -angle;
    const float d = float(double(angle) * 180.0 / kPiD);
    TGuard g(FRotationGuard);
    if (sender != eViewParty::materialRotate) NumMaterialRotate.SetValue(d);
    if (sender != eViewParty::materialWindow && MaterialWindow) MaterialWindow->dispatchRotate(-d, true);
    return;
  }
  if (sender == eViewParty::window) angle = -angle;
  const float d = float(double(angle) * 180.0 / kPiD);
  TGuard g(FRotationGuard);
  if (sender != eViewParty::rotationEdit) NumDispRot.SetValue(d);
  // Takes the value back from the number, not d, so both hold the same figure when GrbCtrlChange
  // compares them. The number must therefore be set first.
  if (sender != eViewParty::controller && Controller) Controller->SetRotation(NumDispRot.Value());
  if (sender != eViewParty::toolForm && sender != eViewParty::window) {
    // Without a window the number and the controller have already changed, but the preview is not
    // turned.
    if (!FWindow) return;
    FWindow->dispatchRotate(-d, true);
  }
  // Undoes the sign change, so the preview gets the angle in the window's own sense.
  if (Preview) Preview->SetDisplayRotation(-angle);
}

void TViewExchange::GrbCtrlChange(TGrabberControlPart part) {
  if (FGrabberGuard || !Controller) return;
  switch (part) {
    case gcZoomCancel:
      if (FWindow) FWindow->ZoomReset(true);
      return;
    case gcActualPixel:
      if (FWindow) {
        FWindow->MoveToCenter();
        FWindow->ZoomAuto(false, true, true);
      }
      return;
    case gcFlipHorizon:
      if (FWindow) {
        FWindow->dispatchReverse();
        FWindow->update();
        // The controller and the navigator's flip button show the mirror.
        UpdateNavigatorView();
      }
      return;
    default: {
      TGuard g(FGrabberGuard);
      // Only a value that differs is sent, so turning the controller does not also set the zoom
      // again. The controller's scale is a factor and the number a percentage, hence the 100.
      if (NumDispScale.Value() != Controller->Scale() * 100.0f)
        SetDisplayScale(eViewParty::controller, Controller->Scale());
      if (NumDispRot.Value() != Controller->Rotation())
        SetDisplayRotation(eViewParty::controller, float(double(Controller->Rotation()) * kPiD / 180.0));
    }
  }
}

// Opens a rotation or zoom in the window for the length of a drag; GrabberEnd closes it for the
// same parts, so the two tests must match.
void TViewExchange::GrabberStart(TGrabberControlPart part) {
  if (!FWindow) return;
  if (part == gcRotation || part == gcRoundRotation) FWindow->BeginRotate();
  if (part == gcScale || part == gcRoundScale) FWindow->BeginZoom();
}

void TViewExchange::GrabberEnd(TGrabberControlPart part) {
  if (!FWindow) return;
  if (part == gcRotation || part == gcRoundRotation) FWindow->EndRotate();
  if (part == gcScale || part == gcRoundScale) FWindow->EndZoom();
}

bool TViewExchange::GrabberSizeChange(int size) {
  // The range is tested before the cast, and changeSize may still refuse; in each case the
  // controller stays where it is.
  if (!Controller || size < gsSmall || size > gsLarge || !Controller->changeSize(TGrabberSize(size))) return false;
  if (FWindow)
    Controller->move((FWindow->width() - Controller->width()) / 2, (FWindow->height() - Controller->height()) / 2);
  return true;
}

void TViewExchange::PreviewMakeImage() {
  if (!Preview) return;
  TPaper* p = FWindow ? FWindow->Paper() : nullptr;
  if (!p || !p->Preview()) {
    Preview->UpdatePreview(0);
    return;
  }
  const int w = Preview->InnerWidth(), h = Preview->InnerHeight();
  // A navigator folded to nothing keeps its last picture.
  if (w <= 0 || h <= 0) return;
  // The picture buffer must have the preview's inner size before it is filled; if it can't be
  // resized, the last picture stays.
  if (!p->Preview()->Resize(w, h)) return;
  p->makePreviewImage(sBox{0, 0, w, h}, true);
  Preview->UpdatePreview(3);
}

void TViewExchange::UpdateNavigatorView() {
  // Must come before ShowFlip, which passes FActive on.
  FActive = FWindow && FWindow->canChangeView() && !FWindow->isEventPlaying();
  ShowFlip();
  PreviewMakeImage();
}

void TViewExchange::ShowFlip() {
  const bool flipped = FWindow && FWindow->View().FViewFlipHorizontal;
  // With no window the controller keeps its last mirror state, while OnNavigatorState is told that
  // nothing is flipped.
  if (Controller && FWindow) Controller->SetReverse(flipped);
  if (OnNavigatorState) OnNavigatorState(FActive, FActive && flipped);
}

void TViewExchange::FlipHorizontalClick() {
  if (FWindow) {
    FWindow->dispatchReverse();
    FWindow->update();
  }
  UpdateNavigatorView();
}

}  // namespace zv
