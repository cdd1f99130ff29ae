/*
 * Turns a recorded layer flip or rotation code into the operation number or direction flag of the
 * legacy layer functions, and hands their result back as it is.
 */
#include "document/legacy/LayersBefore5512.h"
#include "events/packetCodes.h"
#include "playback/evntPlayer.h"

namespace zv {

bool CEventPlayer::playLayersBefore5512(uint8_t code, const std::vector<int32_t>& layers, uint32_t data) {
  TPaper& p = *paper();
  switch (code) {
    case kLayersFlipHBefore5512:
    case kLayersFlipVBefore5512:
      return layersTransformBefore5512(p, layers, code == kLayersFlipVBefore5512, false);
    case kLayersSelFlipHBefore5512:
    case kLayersSelFlipVBefore5512:
      return layersFlipInSelectionBefore5512(p, layers, int32_t(data), code == kLayersSelFlipVBefore5512, false);
    case kLayersRotate90Before5512:
    case kLayersRotate180Before5512:
    case kLayersRotate270Before5512:
      // The division takes the rotation codes as two apart: 90, 180 and 270 degrees give 2, 3 and
      // 4, following the flips' 0 and 1.
      return layersTransformBefore5512(p, layers, 2 + (code - kLayersRotate90Before5512) / 2, false);
    default:
      // Another code leaves the layers alone and sets no fault here.
      return false;
  }
}

}  // namespace zv
