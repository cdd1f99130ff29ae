// The navigator's exchange of the view state. The document window, the preview, the
// round controller and the zoom and rotation edits all show one view (centre, scale,
// rotation) and each of them can change it: a change goes to every party except the
// one that reported it, under guards that stop the writes from coming back. The
// material window takes part with its own two edits.
//
// The tool window owns one TViewExchange, wires its navigator controls to it and
// forwards the document window's reports (SetDisplayScale with eViewParty::window).
#pragma once
#include <functional>

#include "pixels/exUtils.h"
#include "ui/NumMngr.h"
#include "ui/ViewControls.h"

namespace zv {

class TDrawWindow;

enum class eViewParty : uint8_t {
  toolForm, window, preview, controller, zoomEdit, rotationEdit, materialWindow, materialScale, materialScaleEdit,
  materialRotate
};

// The view scale's limits: 3.125 % and 3200 %.
constexpr float kMinViewScale = 0.03125f, kMaxViewScale = 32.0f;
float ClampViewScale(float s);
// The window's zoom integer of a scale factor (36000 = 100 %).
int32_t ViewZoomOfScale(float s);

class TViewExchange {
 public:
  TViewExchange();

  // The parties (any may be null).
  void SetWindow(TDrawWindow* w);
  TDrawWindow* Window() const { return FWindow; }
  TPreviewControl* Preview = nullptr;
  TGrabberControl* Controller = nullptr;
  TDrawWindow* MaterialWindow = nullptr;
  TNumMngr NumDispScale, NumDispRot, NumMaterialScale, NumMaterialRotate;
  // The option view is being filled (scale reports wait); the working brush's real radius.
  std::function<bool()> OptionUpdating;
  std::function<float()> NibRealRadius;
  // The nib control of the option view in use takes the display scale.
  std::function<void(float)> OnNibDisplayScale;

  void SetClientSize(eViewParty sender, int w, int h);
  void SetDisplaySize(eViewParty sender, int w, int h);
  void SetDisplayCenter(eViewParty sender, int x, int y);
  void SetDisplayScale(eViewParty sender, float scale);
  void SetDisplayRotation(eViewParty sender, float angle);
  // The enabling of the navigator's controls and a new preview picture.
  void UpdateNavigatorView();
  // Told by UpdateNavigatorView: whether the navigator's controls may be used, and
  // whether its flip button shows down (the window's view is mirrored).
  std::function<void(bool active, bool flipped)> OnNavigatorState;
  // The navigator's flip button: mirrors the attached window's view.
  void FlipHorizontalClick();
  // The flip button and the controller show whether the window's view is mirrored.
  void ShowFlip();
  bool NavigatorActive() const { return FActive; }
  void PreviewMakeImage();
  int GhostSize() const { return FGhostSize; }

  // The round controller: a change by the part being dragged or clicked, and the begin
  // and end of a drag (rotation and zoom drags bracket the window's own).
  void GrbCtrlChange(TGrabberControlPart part);
  void GrabberStart(TGrabberControlPart part);
  void GrabberEnd(TGrabberControlPart part);
  // A new controller size (a size list's index); a changed controller is centred in the
  // window. False when the index is no size or the controller kept its size.
  bool GrabberSizeChange(int size);

 private:
  TDrawWindow* FWindow = nullptr;
  bool FGrabberGuard = false;
  bool FCenterGuard = false, FScaleGuard = false, FRotationGuard = false;
  bool FActive = false;
  int FGhostSize = 1;
  TMTC FPreviewPicture;
};

}  // namespace zv
