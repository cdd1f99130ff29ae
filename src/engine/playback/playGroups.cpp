// Fills, selections, pasted images and mask images (groups 6, 10, 12, 13) and
// filters. Each record is checked in full before anything runs, so a
// damaged packet stops the playback the same way whether its command is built yet or not.
#include <algorithm>
#include <cmath>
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

namespace {

bool finiteFloats(const CEventPlayer::TRec& r, size_t from, size_t count) {
  for (size_t i = 0; i < count; ++i)
    if (!std::isfinite(r.f32(from + 4 * i))) return false;
  return true;
}

}  // namespace

bool CEventPlayer::playSelect(const TRec& r) {
  return unknown(r);
}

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
  const TRec& r = *m_unitRec;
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
