/*
 * Decides from a snapshot of the window's state whether an edit command may run, and which paint
 * modes a layer mask refuses; neither function keeps state.
 */
#include "docview/CommandGate.h"

namespace zv {

bool canAcceptEditCmd(const SEditGateState& s, bool netOK, bool playOK, bool needPause, bool checkStroking) {
  if (!s.hasWindow || s.renderMode || s.paintLevelZV1 || s.savingOrLoading || !s.hasLayers) return false;
  if (checkStroking && s.stroking) return false;
  if (s.playing) {
    if (!playOK) return false;
    if (needPause && !s.playPaused) return false;
  }
  // Tested apart from playback, so a command given during playback in network mode needs both
  // permissions.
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
