// What the player lends the units of the selection and channel packets (groups 10 and 13):
// the recorded channel, the pen's pixel routines and the colour range record. Each record
// is checked in full before anything runs, so a damaged packet stops the playback the same
// way whether its command is built yet or not.
#include <algorithm>
#include <cstring>

#include "brush/Stroke.h"
#include "document/layers/LayerHeader.h"
#include "document/Paper.h"
#include "document/units/SelectionChannelUnits.h"
#include "files/FileText.h"
#include "pixels/channel.h"
#include "pixels/lh5.h"
#include "playback/evntPlayer.h"
#include "selection/DlgSelExt.h"

namespace zv {

// The pen's pixel routines for the active layer's transparency lock, the document's
// paint level and its edit mode, as the recorded channel is painted with them.
void CEventPlayer::preparePenPixelPut() {
  TPaper* p = paper();
  const CLayerData* ld = p->getLayerData(p->ActiveLayer());
  preparePixelPut(p->putContext(), playStroke ? playStroke->pixelPutSwitches() : SPixelPutSwitches{}, ld && ld->MaskProtected(),
                  uint8_t(p->getActPaintLevel()), uint8_t(p->EditMode()));
}

bool CEventPlayer::channelAt(size_t off, int32_t w, int32_t h, uint32_t raw, uint32_t packed, uint32_t padded,
                             std::vector<uint8_t>& pixels) {
  if (!m_unitRec) return false;
  const SPacketView& r = *m_unitRec;
  if (packed > padded) return bad(r, "channel lengths");
  if (!sizeOk(w, h) || uint64_t(raw) != uint64_t(w) * uint64_t(h)) return bad(r, "channel size");
  SPlayGray ch;
  if (!decodeGray(r, off, packed, raw, w, h, ch)) return false;
  pixels = std::move(ch.pixels);
  return true;
}

std::vector<uint8_t> CEventPlayer::takeColorRange() {
  std::vector<uint8_t> block;
  block.swap(playColorRange);
  hasColorRange = false;
  return block;
}

}  // namespace zv
