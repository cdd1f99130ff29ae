// Drop-downs opened on their own in a test are let go the way their owning list lets go
// of them, so the tests go through the one close path the program has.
#pragma once
#include <QCoreApplication>
#include <QEvent>

#include "panels/presets/PresetPopup.h"
#include "ui/zVListView.h"

namespace zvtest {

// The list kind goes to the profile, borrowed swatches go back, and the drop-down is
// deleted before this returns; f is cleared.
inline void closePopup(zv::TPresetPopupForm*& f) {
  if (!f) return;
  zv::TzVListView owner;
  zv::AdoptPresetPopup(owner, f);
  zv::ReleasePresetPopup(owner);
  f = nullptr;
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace zvtest
