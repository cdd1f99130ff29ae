// Whether a command or a tool may act on a document window now. The window gathers its
// state into SEditGateState; the rules themselves need no window, so every command site
// and the tests ask the same functions.
#pragma once
#include "pixels/mode.h"

namespace zv {

struct SEditGateState {
  bool hasWindow = true;
  bool renderMode = false;     // an unattended run: nobody gives commands
  bool paintLevelZV1 = false;  // a legacy playback's paint level
  bool savingOrLoading = false;
  bool hasLayers = true;
  bool stroking = false;
  bool playing = false;
  bool playPaused = false;
  bool normalMode = true;  // the paper is not in network mode
};

// netOK: allowed in network mode; playOK: allowed during playback (with needPause only
// while it is paused); checkStroking: refused while a stroke is being drawn.
bool canAcceptEditCmd(const SEditGateState& s, bool netOK, bool playOK, bool needPause, bool checkStroking);

// The older blur, smudge, spread, burn and dodge modes can't paint on a layer mask.
bool paintModeRefusedOnMask(TPaintMode m);

}  // namespace zv
