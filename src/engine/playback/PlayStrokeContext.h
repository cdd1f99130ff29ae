// What the pixel routines of a stroke ask of the document painted into: its selection,
// edit mode, layer positions and gradient, and the tone list strokes put their ink
// through. While a recording plays that list is the recording's own (built from its tone
// records), so a replay puts its ink through the tone the stroke was painted with.
#pragma once
#include <memory>

#include "brush/Pattern.h"
#include "pixels/pixelPut.h"

namespace zv {

class TPaper;
class CMaskData;
struct SPlayTone;

// A document's answers; the document comes from the implementer (a window's paper changes).
class TPaperStrokeContext : public IStrokeDrawWindow {
 public:
  // The playing recording's tone list, or none outside a playback.
  IScreenTone* toneList() const override;
  bool hasDocument() const override { return strokePaper() != nullptr; }
  bool maskSwitch() const override;
  const IStrokeMask* activeMask() const override;
  TEditMode editMode() const override;
  TPoint layerViewPos() const override;
  TPoint layerMaskViewPos() const override;
  uint32_t calcGradColor(int32_t x, int32_t y) const override;

 protected:
  virtual TPaper* strokePaper() const = 0;

 private:
  struct SMask : IStrokeMask {
    const CMaskData* md = nullptr;
    bool hasMask() const override;
    uint8_t effectMask(int32_t x, int32_t y, uint8_t c) const override;
    TPoint viewPos() const override;
  };
  mutable SMask FMask;
};

// The context a playback binds when no window shows it.
class TPlayerStrokeContext : public TPaperStrokeContext {
 public:
  explicit TPlayerStrokeContext(TPaper* paper) : FPaper(paper) {}

 protected:
  TPaper* strokePaper() const override { return FPaper; }

 private:
  TPaper* FPaper;
};

// The recording's current tone or pattern as the one entry of a tone list, with its
// working copy made as the live list makes it; an empty list when there is none or it
// cannot be built.
void BuildPlayToneList(CToneMngr& list, const SPlayTone* tone);

}  // namespace zv
