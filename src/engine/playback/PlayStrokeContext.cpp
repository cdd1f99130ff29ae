/*
 * Answers what a stroke's pixel routines ask by forwarding each question to the paper
 * strokePaper() returns at that moment, so a change of paper needs no rebinding. Without a paper
 * the answers are neutral ones: null, zero, or the layer image mode. BuildPlayToneList stands
 * apart and fills the tone list from the recording's current tone.
 */
#include "playback/PlayStrokeContext.h"

#include <cstring>

#include "document/Paper.h"
#include "pixels/mask2.h"
#include "playback/evntPlayer.h"
#include "playback/paperPlayback.h"

namespace zv {

IScreenTone* TPaperStrokeContext::toneList() const {
  TPaper* p = strokePaper();
  CEventPlayer* pl = p ? paperEventPlayer(*p) : nullptr;
  return pl && pl->isPlaying() ? &pl->playToneMngr() : nullptr;
}

bool TPaperStrokeContext::maskSwitch() const {
  const TPaper* p = strokePaper();
  return p && p->isMaskEnable();
}

// The result points at the one FMask member, whose md each call sets anew, so it follows the
// latest call and lives no longer than this context.
const IStrokeMask* TPaperStrokeContext::activeMask() const {
  const TPaper* p = strokePaper();
  FMask.md = p ? p->getActiveMaskData() : nullptr;
  return FMask.md ? &FMask : nullptr;
}

TEditMode TPaperStrokeContext::editMode() const {
  const TPaper* p = strokePaper();
  return p ? p->EditMode() : emLayerImage;
}

TPoint TPaperStrokeContext::layerViewPos() const {
  const TPaper* p = strokePaper();
  const CLayerData* ld = p ? p->getActiveLayerData() : nullptr;
  return ld ? ld->ViewPos : TPoint{0, 0};
}

TPoint TPaperStrokeContext::layerMaskViewPos() const {
  const TPaper* p = strokePaper();
  const CLayerData* ld = p ? p->getActiveLayerData() : nullptr;
  return ld ? ld->readMaskViewPos() : TPoint{0, 0};
}

uint32_t TPaperStrokeContext::calcGradColor(int32_t x, int32_t y) const {
  const TPaper* p = strokePaper();
  return p ? p->calcGradColor({x, y}) : 0;
}

bool TPaperStrokeContext::SMask::hasMask() const {
  return CMaskData::hasMask(md);
}
uint8_t TPaperStrokeContext::SMask::effectMask(int32_t x, int32_t y, uint8_t c) const {
  return md ? md->effectMask(x, y, c) : 0;
}
TPoint TPaperStrokeContext::SMask::viewPos() const {
  return md ? md->viewPosition() : TPoint{0, 0};
}

void BuildPlayToneList(CToneMngr& list, const SPlayTone* t) {
  // Emptied before anything can fail, so every early return leaves an empty list.
  list.reset();
  if (!t) return;
  std::unique_ptr<CPat8> pat;
  if (t->kind == 1) {
    pat = list.createTone(t->attr, true, nullptr);
  } else if (t->image.width > 0 && t->image.height > 0) {
    TChannel ch(t->image.width, t->image.height);
    if (ch.isEnable()) {
      // The record's pixels are packed without padding, one byte each: at width 16, row 2 starts
      // at byte 32. Each row is copied to where the channel places it.
      for (int32_t y = 0; y < t->image.height; ++y)
        std::memcpy(ch.byteAt(0, y), t->image.pixels.data() + size_t(y) * size_t(t->image.width),
                    size_t(t->image.width));
      const TPoint ofs{t->ofsX, t->ofsY};
      pat = list.createPattern(ch, t->zoom, &ofs);
    }
  }
  if (!pat) return;
  pat->zoom = t->zoom;
  pat->ofs = {t->ofsX, t->ofsY};
  pat->Fnega = t->negative;
  pat->setName(t->name);
  // The pattern's values are set above because the move leaves pat empty.
  list.appendPattern(std::move(pat));
  list.setCurPat(0);
}

}  // namespace zv
