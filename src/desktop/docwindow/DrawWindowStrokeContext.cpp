// The window as the stroke drawing context: its document's selection, layers and
// gradient, and the tone list strokes put their ink through — the tool window's while
// the painter paints, the recording's while the window plays one.
#include "brush/Pattern.h"
#include "docwindow/DrawWindow.h"

namespace zv {

IScreenTone* TDrawWindow::toneList() const {
  if (isEventPlaying() || (FPaper && FPaper->isEventPlaying())) return TPaperStrokeContext::toneList();
  return FToolWindow ? FToolWindow->toneMngr() : nullptr;
}

const CToneMngr* TDrawWindow::toneMngr() const {
  // What a recorded stroke's tone record is taken from: the list live strokes read.
  return FToolWindow ? FToolWindow->toneMngr() : nullptr;
}

void TDrawWindow::bindStrokeDrawing() {
  if (FPaper) FPaper->putState().bindWindow(this);
}

}  // namespace zv
