// A one-layer document made from a picture through recorded commands, so that what a
// filter does to it can be played back into a new document and compared byte for byte.
#pragma once
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "../document/paperEventDoc.h"
#include "document/Paper.h"
#include "playback/paperPlayback.h"

namespace zvtest {

struct FilterDoc {
  std::unique_ptr<zv::TPaper> paper;
  int32_t idx = -1;

  FilterDoc() : paper(std::make_unique<zv::TPaper>(&zv::headlessPaperHost(), 64, 64)) {}

  // A paper of the picture's size with the picture pasted as the active layer.
  bool make(const zv::TMTC& img) {
    using namespace zv;
    if (paper->eventEditCreate("filter", paper->FlowImage(), img.width(), img.height(), img.width(),
                               img.height(), 72, false, false) != ST_OK)
      return false;
    if (!paper->eventPasteNewLayer(paper->FlowImage(), img, nullptr, true)) return false;
    idx = paper->ActiveLayer();
    return idx >= 0;
  }
  zv::TFlowImage* flow() const { return paper->FlowImage(); }
  zv::CLayerData& layer() const { return *paper->getLayerData(idx); }

  // The layer's pixels, row by row.
  static std::vector<uint32_t> pixelsOf(zv::CLayerData& l) {
    std::vector<uint32_t> v;
    zv::CBlockVMTC& s = *l.GetImage(0);
    v.reserve(size_t(s.Width()) * size_t(s.Height()));
    for (int32_t y = 0; y < s.Height(); ++y)
      for (int32_t x = 0; x < s.Width(); ++x) v.push_back(s.getColor(x, y));
    return v;
  }
  std::vector<uint32_t> pixels() const { return pixelsOf(layer()); }

  // Plays this document's recording into a new document; the played layer idx's pixels
  // come back in `out`. False with the reason when the playback does not reach its end.
  bool replay(std::vector<uint32_t>& out, std::string& why, zv::TPaper** keep = nullptr,
              std::unique_ptr<zv::TPaper>* owner = nullptr) const {
    using namespace zv;
    // Through an event file, as a recording reaches any later playback.
    char path[] = "/tmp/zvfilterXXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) return why = "no temporary file", false;
    close(fd);
    PaperEventDoc ed(*paper);
    const bool saved = SaveEventFile(path, ed, false);
    auto q = std::make_unique<TPaper>(&headlessPaperHost(), 64, 64);
    const int32_t st = saved ? StartEventPlaying(*q, path) : -1;
    std::remove(path);
    if (!saved) return why = "cannot save the recording", false;
    if (st != ersOK) return why = "start refused " + std::to_string(st), false;
    CEventPlayer* pl = paperEventPlayer(*q);
    uint8_t s = epsContinue;
    for (int n = 0; s == epsContinue && n < 1000000; ++n) s = pl->playEventSingle();
    if (s != epsEnd) return why = "step failed: " + pl->faultText(), false;
    if (idx >= q->getLayerCount()) return why = "layer missing after replay", false;
    out = pixelsOf(*q->getLayerData(idx));
    if (keep) *keep = q.get();
    if (owner) *owner = std::move(q);
    return true;
  }
};

}  // namespace zvtest
