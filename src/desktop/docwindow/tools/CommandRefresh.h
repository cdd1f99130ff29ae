// What the window's commands do after the paper's command: the whole view again after
// layers changed, only the marching ants after the selection alone changed.
#pragma once
#include "docwindow/DrawWindow.h"

namespace zv {

// The whole view again from a fresh merge (the commands are rare; the window's own
// merge thread catches up with the reduced levels).
inline void redrawAll(TDrawWindow& w, TPaper& p) {
  p.makeMergedImage();
  w.BltPaperView(nullptr);
  w.UpdateAnts();
  w.update();
}

// Selection-only commands redraw the ants; they neither mark the document nor merge.
template <class F>
bool selectionCommand(TDrawWindow& w, F&& call) {
  if (!w.Paper()) return false;
  w.dragMoveObjectExecute();
  const bool ok = call(*w.Paper());
  w.UpdateAnts();
  return ok;
}

}  // namespace zv
