// The stroke's opacity is 1.0 while the flow composite runs: the coverage already
// holds it. Restored on every way out.
#pragma once
#include "brush/Stroke.h"

namespace zv {

class TOpacityOverride {
 public:
  explicit TOpacityOverride(TStroke* s) : FStroke(s), FSaved(s ? s->getOpaque() : 1.0f) {
    if (FStroke) FStroke->setOpaque(1.0f);
  }
  ~TOpacityOverride() {
    if (FStroke) FStroke->setOpaque(FSaved);
  }
  TOpacityOverride(const TOpacityOverride&) = delete;
  TOpacityOverride& operator=(const TOpacityOverride&) = delete;

 private:
  TStroke* FStroke;
  float FSaved;
};

}  // namespace zv
