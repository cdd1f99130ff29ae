// Whether a command or a tool may act on a document window now. The window gathers its
// state into SEditGateState; the rules themselves need no window, so every command site
// and the tests ask the same functions.
#pragma once
#include "brush/ToolModes.h"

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

namespace zv {

// What canUseTools needs to know of the window, its paper and the tool in use.
struct SToolGateState {
  bool savingOrLoading = false;
  bool hasPaper = true;
  bool hasLayers = true;
  // The window is the tool window's current or material window.
  bool isToolTarget = true;
  bool rightButton = false;  // the press is of the right button
  bool useRBtnPicker = false;
  bool layerLocked = false;
  bool layerDrawable = true;  // a raster layer that is not locked
  bool layerText = false;
  bool editingLayerMask = false;
  TPaintMode paintMode = pmPencil6;
  TToolSubKind subKind = tskDrawLocus;  // the key-held temporary tool's when one is active
};

// Whether the tool may act on the window now.
bool canUseTools(const SToolGateState& s);

}  // namespace zv
