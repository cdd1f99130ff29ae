#include "document/layers/LayerHeader.h"

#include <algorithm>

namespace zv {

void ApplyLayerAttrRecord(CLayerData& ld, const SZlyHeader& hdr, const std::u16string* title) {
  ld.setMode(TLayerMode(std::min<int>(hdr.mode(), LM_COUNT - 1)));
  ld.setOpacity(hdr.trans());
  ld.ViewPos = hdr.viewPos();
  if (CBlockVMTC* img = ld.GetImage(0)) img->setInitColor(hdr.bgCol());
  const uint16_t f = hdr.flags();
  ld.setVisible((f & 0x1) != 0);
  ld.setMaskProtected((f & 0x2) != 0);
  ld.ChangeUnderLyrClip(hdr.underLyrClip());
  ld.setLinkIndex(hdr.linkID());
  ld.writeLocked((f & 0x4) != 0);
  ld.SetEffectTone((f & 0x100) != 0);
  const uint8_t sc = hdr.sheetColor();
  // The custom colour goes along, so a pasted layer keeps the tag colour it was copied with.
  ld.SetSheetColor(sc <= lscCustomRGB ? TLayerSheetColor(sc) : lscNone, hdr.customSheetColor());
  if (title) ld.undoSetTitle(*title);
  ld.checkViewPos(true);
}

}  // namespace zv
