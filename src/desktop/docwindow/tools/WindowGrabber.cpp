// The grabber's double click (100 % with the hand when the profile says so, the view
// upright with the rotation grabber) and its pen-size drag.
#include "docwindow/DrawWindow.h"
#include "docwindow/tools/ToolGeometry.h"

namespace zv {

void TDrawWindow::grabberDblClk(Qt::KeyboardModifiers, const QPoint*) {
  setState(stLBtn, true);
  switch (GetToolSubMode()) {
    case tskGrabberPosition:
      if (actualPixelsWithHandDoubleClick) ZoomReset(false);
      break;
    case tskGrabberRotation:
      dispatchRotate(0, false);
      EndRotate();
      if (FToolWindow) FToolWindow->SetDisplayRotation(this, 0);
      break;
    default:
      break;
  }
}

void TDrawWindow::grabberDblClkIfGrabber(Qt::KeyboardModifiers Shift, const QPoint* pos) {
  if (toolSubKindToSysMode(GetToolSubMode()) == SYSMODE_GRABBER) grabberDblClk(Shift, pos);
}

void TDrawWindow::penSizeStep(QPoint pos) {
  if (!FToolWindow) return;
  float mx = 500, mn = 0.1f;
  FToolWindow->penRadiusRange(mx, mn);
  // Only the horizontal way counts, always measured from the press.
  const int32_t dx = pos.x() - FGrabPress.x();
  const float r = penSizeDragRadius(dx, FView.GetZoomLevel(), FOrgRadius, mx, mn);
  if (r == FOrgRadius && dx != 0) return;
  FToolWindow->SetPenRadius(r);
  setState(stDirty, true);
}

}  // namespace zv
