// The document's begin and end markers, and what the layer-command units ask of the player
// (the target layer made active, a layer property's pattern read from what follows it).
#include <cmath>
#include <cstring>

#include "brush/Pattern.h"
#include "brush/Stroke.h"
#include "document/Paper.h"
#include "files/FileText.h"
#include "platform/Status.h"
#include "playback/evntPlayer.h"

namespace zv {

// The new document's default rulers, as the window's new-paper step makes them after
// the creation that recordings from those versions on carry. (The unit that plays the
// creation asks for the ruler panel and the rulers drawn again.)
bool CEventPlayer::applyDefaultRulers(uint16_t version) {
  m_defaultRulerVersion = version;
  paper()->setInitialtRuler(version);
  return true;
}

bool CEventPlayer::playDocumentBegin(const SPacketView&) {
  mapToneObj.clear();
  mapPenShapeObj.clear();
  playPenShapeList.clear();
  playPenShapeImg = -1;
  playToneList.clear();
  curTone = -1;
  syncPlayTones();
  return true;
}

bool CEventPlayer::playDocumentEnd(const SPacketView&) {
  evEnbStat.add(enbPlayEnding);
  return true;
}

// ---- layer commands ------------------------------------------------------------------------------

void CEventPlayer::activateTargetLayer() {
  TPaper* p = paper();
  if (p->ActiveLayer() != trgtObj.layer) p->EventLayerActive(p->FlowImage(), trgtObj.layer, emLayerImage);
}

bool CEventPlayer::playToneAfterLayerProperty(const SPacketView& r, std::shared_ptr<const CPat8>& pattern) {
  uint8_t h[2];
  if (readData(playTopPos, h, 2) != 2) return shortRead(r);
  if (h[0] != kGroupStatus || h[1] != 38) return bad(r, "layer property without its pattern");
  playTopPos += 2;
  TRec t;
  t.head = {h[0], h[1]};
  SPlayTone tone;
  if (!readRecord(t.head, t) || !playToneImage(t, true, &tone)) return false;
  // Built as the pens' list builds its tones, then copied out of that list.
  CToneMngr list;
  BuildPlayToneList(list, &tone);
  const CPat8* built = list.getPattern(0);
  if (!built) return bad(r, "layer pattern cannot be built");
  pattern = ClonePattern(*built);
  return true;
}

}  // namespace zv
