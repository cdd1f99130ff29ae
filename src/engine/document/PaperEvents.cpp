// What the recorder reads from the document at the moment it writes a status record:
// the paper's own state, and the pen state of the stroke that commands use (quiet
// defaults when no stroke is bound, as in a headless run).
#include <algorithm>
#include <chrono>
#include <cstring>
#include <ctime>

#include "brush/Pattern.h"
#include "brush/Stroke.h"
#include "brush/Stroke6.h"
#include "brush/modedef2.h"
#include "document/Paper.h"
#include "document/undo/undoMngrEx.h"
#include "files/ToneSet.h"
#include "pixels/channel.h"

namespace zv {

// Read-only accessors that turn the live state of the paper, its layers, its brushes and its
// stroke into plain values for a status record. Nothing is cached, so a caller gets whatever holds
// at the moment of the call. The pen getters each ask getActiveStroke() and fall back to fixed
// values on null, while the 6-series brush getters do the same with strokeMngr6. Getters that fill
// an out parameter return false when the thing asked for cannot be supplied, and what they leave
// in it then differs from one to another.
SEvPaperStat TPaper::paperStatus() const {
  return {FLayerBindVersion, uint32_t(readShapeRendererVersion()), 0, 0};
}

SEvGradPos TPaper::gradientPoints() const {
  TPoint p0, p1;
  getGradationFX(p0, p1);
  return {{p0.x, p0.y}, {p1.x, p1.y}};
}

SEvTrgtObjEx TPaper::target() const {
  SEvTrgtObjEx t{};
  // Clamped before the cast: an index of -1 would otherwise wrap to 65535. The price is that 0
  // stands both for the first layer and for no active layer; the mask index below works the same
  // way.
  t.layer = uint16_t(std::max(ActiveLayer(), 0));
  t.select = uint16_t(maskMngr && maskMngr->getCurIndex() >= 0 ? maskMngr->getCurIndex() : 0);
  t.editTarget = uint8_t(FEditMode);
  return t;
}

TBrushParam TPaper::brush6() const {
  if (strokeMngr6) return strokeMngr6->Parameter();
  TBrushParam p{};
  p.Init();
  return p;
}

bool TPaper::paintingBrush(TPaintParam& out) const {
  // At this level a missing strokeMngr6 returns false with out untouched; every other level is
  // answered by olderPaintingBrush.
  if (actPaintLevel == PAINT_LEVEL_zV6) return strokeMngr6 && out.Read(strokeMngr6->Parameter());
  return olderPaintingBrush(out);
}

int32_t TPaper::jitterSeed() const {
  return strokeMngr6 ? strokeMngr6->JitterSeed() : 0;
}

bool TPaper::layerAttributes(uint16_t index, SEvLayerAttrShort& out) const {
  // On a bad index out keeps whatever the caller had in it.
  if (!layerMngr->chkIndex(index)) return false;
  const CLayerData* ld = layerMngr->getLayer(index);
  out.index = index;
  out.blendMode = uint8_t(ld->GetMode());
  out.opacity = ld->Opacity();
  // Bits add up: a visible, clipped layer with dither on gives 1 + 4 + 16 = 21. The value 8 is not
  // set here.
  out.flags = uint16_t((ld->Visible() ? 1 : 0) | (ld->MaskProtected() ? 2 : 0) | (ld->isClipped() ? 4 : 0) |
                       (ld->undoDitherEnable() ? 16 : 0));
  return true;
}

bool TPaper::layerAttributesEx(uint16_t index, SEvLayerAttrEx& out) const {
  // Cleared first, so a failed call leaves zeros, unlike layerAttributes, whose index check also
  // guards the getLayer call below.
  out = {};
  if (!layerAttributes(index, out.base)) return false;
  const CLayerData* ld = layerMngr->getLayer(index);
  out.ditherDensity = ld->Dither;
  out.layerType = uint8_t(ld->layerType());
  out.resv0 = uint32_t(ld->linkIndex);
  return true;
}

uint32_t TPaper::penColor() const {
  const TStroke* s = getActiveStroke();
  return s ? s->DrawColor() : 0;
}

uint32_t TPaper::penBackColor() const {
  const TStroke* s = getActiveStroke();
  return s ? s->BgCol() : 0xFFFFFF;
}

SEvMaskColor TPaper::maskColors() const {
  const TStroke* s = getActiveStroke();
  return s ? SEvMaskColor{s->MaskFGValue(), s->MaskBGValue()} : SEvMaskColor{255, 0};
}

uint8_t TPaper::drawMode() const {
  const TStroke* s = getActiveStroke();
  return s ? uint8_t(s->DrawMode()) : 0;
}

float TPaper::penOpaque() const {
  const TStroke* s = getActiveStroke();
  return s ? s->getOpaque() : 1.0f;
}

SEvPenSize TPaper::penSize() const {
  const TStroke* s = getActiveStroke();
  return s ? SEvPenSize{s->PenWidth(), s->PenMin()} : SEvPenSize{1.0f, 0.0f};
}

SEvPenEffect TPaper::penEffect() const {
  SEvPenEffect e{};
  if (const TStroke* s = getActiveStroke()) {
    e.effect = s->PenEffect();
    e.env = s->PenEnv();
    e.speed = s->PenSpeed();
    e.gamma = s->PenGamma();
    e.space = s->getPenSpacing();
    e.gradmap = uint8_t(s->AirMap());
  }
  return e;
}

uint16_t TPaper::penFlags() const {
  const TStroke* s = getActiveStroke();
  if (!s) return 0;
  // Independent bits: size and edge on with trans off gives 1 + 4 = 5.
  return uint16_t((s->PenIfSize() ? 1 : 0) | (s->PenIfTrans() ? 2 : 0) | (s->PenIfEdge() ? 4 : 0));
}

bool TPaper::penUsesTone() const {
  const TStroke* s = getActiveStroke();
  return s && s->isScreenToneON();
}

bool TPaper::penUsesGradient() const {
  const TStroke* s = getActiveStroke();
  return s && s->isGradationON();
}

uint16_t TPaper::drawnLayer() const {
  const TStroke* s = getActiveStroke();
  // The stroke's own layer wins over the active one, since SetFlow can point the stroke at another
  // layer.
  return uint16_t(s ? std::max(s->DrawLayer(), 0) : std::max(ActiveLayer(), 0));
}

bool TPaper::drawsShape() const {
  const TStroke* s = getActiveStroke();
  return s && s->drawShapeMode();
}

SPenGenStatus TPaper::pen4Status() const {
  return olderPenStatus(4);
}

SPenGenStatus TPaper::pen5Status() const {
  return olderPenStatus(5);
}

SGradientState TPaper::currentGradient() const {
  // What the gradient fill draws with: the attributes in force and the stops of the group
  // the paper uses now (the player's while a recording plays), so a replay draws the same.
  SGradientState s;
  const SGradAttr a = grad().attr();
  s.kind = a.gradType;
  s.map = a.gradMap;
  s.rep = a.gradRep;
  s.repCnt = uint32_t(a.gradRepCnt);
  const uint8_t* bytes = nullptr;
  uint32_t len = 0;
  // bytes and len count only when getSlotImage succeeds. The stops are copied, so the result does
  // not depend on the group afterwards; without a group slotImage stays empty.
  if (const CColorSlotGroup* g = getCurGradColorGroup(); g && g->getSlotImage(bytes, len))
    s.slotImage.assign(bytes, bytes + len);
  return s;
}

bool TPaper::historyCanRedo() const {
  return undoMngrEx && undoMngrEx->canRedo();
}

bool TPaper::currentTone(SToneImage& out) const {
  // The tool window's current tone or pattern: what a stroke with the tone switch on puts
  // its ink through.
  const CToneMngr* m = m_ownerDW->toneMngr();
  const CPat8* pat = m ? m->getActiveTone() : nullptr;
  return pat && toneImageOf(*pat, out);
}

bool TPaper::toneImageOf(const CPat8& patRef, SToneImage& out) {
  const CPat8* pat = &patRef;
  const bool tone = pat->objType == potTone;
  out = SToneImage{};
  out.serial = pat->Fid;
  out.objType = tone ? 1 : 0;
  out.flags = uint8_t((pat->Fnega ? 1 : 0) | (tone ? 2 : 0));
  // The downcast relies on objType having been tested; a pattern must not reach it.
  out.d = tone ? static_cast<const CPat8Tone*>(pat)->tone().percent : 0.0f;
  // Saturates rather than wraps: a zoom of 70000 is stored as 65535.
  out.zoom = uint16_t(std::clamp(pat->zoom, 0, 0xFFFF));
  out.ofs = {pat->ofs.x, pat->ofs.y};
  FillPatternRecord(out.record, *pat);
  out.name = pat->Fname;
  // A tone is complete without pixels. A pattern lacking an enabled image returns false although
  // the fields above are already filled, so callers must check the result.
  if (!tone) {
    const TChannel* ch = pat->Image();
    if (!ch || !ch->isEnable()) return false;
    const int32_t w = ch->width(), h = ch->height();
    out.pixels.resize(size_t(w) * size_t(h));
    // Rows are fetched one by one through byteAt and packed without padding: at width 5, row 2
    // starts at byte 10.
    for (int32_t y = 0; y < h; ++y) std::memcpy(out.pixels.data() + size_t(y) * size_t(w), ch->byteAt(0, y), size_t(w));
  }
  return true;
}

SEvInfoSysTime TPaper::systemTime() const {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const std::time_t t = system_clock::to_time_t(now);
  // UTC, not local time, and written to a local buffer instead of the shared one gmtime uses.
  std::tm u{};
  gmtime_r(&t, &u);
  // Taken from the same now as the seconds, so the two cannot straddle a tick.
  const auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
  // tm counts years from 1900 and months from 0, so 124 and 0 become 2024 and 1. The weekday, 0
  // for Sunday, goes before the day of the month.
  return {uint16_t(u.tm_year + 1900), uint16_t(u.tm_mon + 1), uint16_t(u.tm_wday), uint16_t(u.tm_mday),
          uint16_t(u.tm_hour),        uint16_t(u.tm_min),     uint16_t(u.tm_sec),  uint16_t(ms)};
}

}  // namespace zv
