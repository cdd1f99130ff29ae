/*
 * Checks the window, the layer and the selection, then fetches two pictures, the layer's own and
 * the visible one. The caller's `ask` or the built-in dialog fills the parameters and the colour
 * list from them, and the paper takes both in a single call whose answer is the result.
 */
#include "dialogs/selection/ColorRangeCommand.h"
#include "ui/ShownText.h"

#include "docwindow/DrawWindow.h"
#include "document/commands/PaperFilter.h"
#include "dialogs/selection/FmColorMask.h"
#include "ui/MessageBox.h"

namespace zv {

bool selectColorRange(TDrawWindow& w, int32_t idx, const ColorRangeAsk& ask) {
  TPaper* p = w.Paper();
  if (!p || !w.canAcceptEditCmd(false, false, true, true)) return false;
  const CLayerData* ld = p->getLayerData(idx);
  if (!ld) return false;
  sRect work;
  if (!getFilterRect(ld, p->hasActiveMaskImage() ? p->getActiveMaskData() : nullptr, work)) {
    ShowWarningBox(trStd("There is no valid selection."));
    return false;
  }
  TMTC layer, visible;
  TPoint ofs;
  if (!p->colorRangeSource(idx, false, layer, ofs) || !p->colorRangeSource(idx, true, visible, ofs)) return false;
  const uint32_t draw = w.mainStroke() ? w.mainStroke()->DrawColor() : 0xFF000000u;
  SColorMask param;
  initColorMask(param);
  std::vector<SPicCol> cols;
  const bool ok = ask ? ask(layer, visible, draw, param, cols)
                      : ExecColorMaskDialog(&w, p, idx, w.smoothZoom(), layer, visible, draw, param, cols);
  bool done = false;
  if (ok) {
    // Both steps wait for a confirmed dialog; after a cancel just the UpdateAnts below still runs.
    w.dragMoveObjectExecute();
    done = p->eventSelectColorRange(idx, -1, cols, param, true);
  }
  w.UpdateAnts();
  return done;
}

}  // namespace zv
