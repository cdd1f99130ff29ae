// The selection read-outs of the canvas tools.
#include "docwindow/DrawWindow.h"
#include "pixels/mask2Mngr.h"

namespace zv {

int32_t TDrawWindow::selectionValueAt(QPoint viewPos) const {
  if (!FPaper || !FPaper->hasActiveMaskImage()) return 0;
  const CMaskMngr* m = FPaper->getMaskMngr();
  if (!m) return 0;
  // Read at full size: the reduced levels round the selection's edge by their own steps.
  const TPoint p = FView.ViewPos2PaperPosI(TPoint{viewPos.x(), viewPos.y()}, 0);
  return std::max(0, m->getMaskValue(p.x, p.y, m->getCurIndex()));
}

}  // namespace zv
