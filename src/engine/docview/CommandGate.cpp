/*
 * Answers from plain state structs whether a command or tool may act, through early refusals that
 * change nothing. canAcceptEditCmd serves commands; canUseTools serves tools and asks
 * paintModeRefusedOnMask while a layer mask is edited.
 */
#include "docview/CommandGate.h"

#include "brush/ToolModes.h"

namespace zv {

bool canAcceptEditCmd(const SEditGateState& s, bool netOK, bool playOK, bool needPause, bool checkStroking) {
  if (!s.hasWindow || s.renderMode || s.paintLevelZV1 || s.savingOrLoading || !s.hasLayers) return false;
  if (checkStroking && s.stroking) return false;
  if (s.playing) {
    if (!playOK) return false;
    if (needPause && !s.playPaused) return false;
  }
  if (!netOK && !s.normalMode) return false;
  return true;
}

bool paintModeRefusedOnMask(TPaintMode m) {
  switch (m) {
    case pmBlur3:
    case pmFingerTip3:
    case pmBurn3:
    case pmDodge3:
    case pmBlur4:
    case pmFingerTip4:
    case pmSpread4:
    case pmBurn4:
    case pmDodge4:
      return true;
    default:
      return false;
  }
}

}  // namespace zv

namespace zv {

bool canUseTools(const SToolGateState& s) {
  if (s.savingOrLoading || !s.hasPaper) return false;
  if (!s.hasLayers) return true;
  const eSYSMODE sys = toolSubKindToSysMode(s.subKind);
  // Outside the target window only colour picking is left, by the tool itself or by the right
  // button.
  if (!s.isToolTarget) return sys == SYSMODE_SPUIT || (s.rightButton && s.useRBtnPicker);
  if (!s.layerLocked && (s.layerDrawable || s.editingLayerMask))
    return !(s.editingLayerMask && paintModeRefusedOnMask(s.paintMode));
  // A locked or not drawable layer still allows the tools that only read it.
  if (s.layerText && s.layerLocked && s.subKind == tskFillText) return false;
  // Reached only when the layer is locked, or is neither drawable nor having its mask edited.
  // Modes not listed are allowed, so a new mode that changes pixels needs its own case here.
  switch (sys) {
    case SYSMODE_SINGLE:
      return toolSubKindToSubMode(s.subKind) == 3;  // the magic wand
    case SYSMODE_PAINT:
    case SYSMODE_DRAW:
    case SYSMODE_FILL:
      return false;
    case SYSMODE_DRAG:
      return toolSubKindToSubMode(s.subKind) != DRAGMODE_GRADATION;
    default:
      return true;
  }
}

}  // namespace zv
