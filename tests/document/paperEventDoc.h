// The paper as the event files see it in tests and tools: its own recorder, no player
// and no thumbnail, so a saved recording holds the events alone.
#pragma once
#include "document/Paper.h"
#include "events/evntFile.h"

namespace zvtest {

struct PaperEventDoc : zv::IEventDocument {
  zv::TPaper& paper;
  explicit PaperEventDoc(zv::TPaper& p) : paper(p) {}
  zv::CEventRecorder* recorder() override { return paper.getEventRecorder(); }
  zv::CEventMngr* player() override { return nullptr; }
  int32_t paperWidth() const override { return paper.PaperSize().x; }
  int32_t paperHeight() const override { return paper.PaperSize().y; }
  void disposeRedo() override { paper.disposeRedo(); }
  zv::TStatus writeThumbnail(zv::TStream&, bool) override { return zv::ST_OK; }
};

}  // namespace zvtest
