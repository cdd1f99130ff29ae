// The older clipping-group flattening and the group-level array of the layer list.
#include <algorithm>

#include "document/layers/layer2.h"
#include "platform/Notice.h"
#include "platform/Texts.h"

namespace zv {

std::unique_ptr<CLayerData> CLayerMngr::bindClipGroup(int32_t idx) {
  if (!chkIndex(idx)) return nullptr;
  const int32_t n = countClipMember(idx);
  if (idx + n > getMaxIndex()) return nullptr;
  CLayerData& B = *getLayer(idx);
  if (!B.imageTC) return nullptr;
  auto R = std::make_unique<CLayerData>(idx, false);
  const sSize s = B.imageSize();
  if (!R->createLayer(s.x, s.y, FMaxPreviewSize.x, B.GetMode(), ltRaster) || !R->copy(B)) {
    notice().showWarning(shownText(kLayerInitFailedText));
    return nullptr;
  }
  R->SetLayerParam(&FLayerParamTable[B.GetMode()]);
  for (int32_t j = idx + 1; j <= idx + n; ++j) {
    CLayerData& M = *getLayer(j);
    if (!M.Visible() || !M.imageTC) continue;
    // Member pixel m lies at paper m - M.ViewPos, which is base pixel m - M.ViewPos + B.ViewPos.
    const sPos dpos{B.ViewPos.x - M.ViewPos.x, B.ViewPos.y - M.ViewPos.y};
    const sSize ms = M.imageSize();
    R->imageTC->clipBltBlkTCToLyr(*M.imageTC, M.Opacity(), M.GetPutAFuncPtr(), dpos, sBox{0, 0, ms.x, ms.y},
                                  false);
  }
  return R;
}

}  // namespace zv
