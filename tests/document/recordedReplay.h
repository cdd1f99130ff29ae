// A paper's recorded bytes, and those bytes closed with the end packet and loaded into a
// fresh paper's player: the tests' way to check that a recording gives the live document.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "document/Paper.h"
#include "events/evnt.h"
#include "playback/paperPlayback.h"

namespace zvtest {

struct Replay {
  zv::TPaper paper{&zv::headlessPaperHost(), 64, 64};
  zv::CEventPlayer* pl = nullptr;
  Replay(std::vector<uint8_t> b, uint32_t events) {
    b.push_back(zv::kGroupDocument);
    b.push_back(zv::kDocEnd);
    EXPECT_TRUE(zv::CreateEventPlayer(paper));
    pl = zv::paperEventPlayer(paper);
    pl->restart();
    pl->writeDataEx(b.data(), int64_t(b.size()));
    pl->setupPlayPos(uint32_t(b.size()), events + 1);
    pl->setRenderMode(false);
  }
  // Plays to the end; the fault text when it stops short.
  std::string run() {
    if (pl->startPlaying() != zv::ersOK) return "no start: " + pl->faultText();
    uint8_t s = zv::epsContinue;
    for (int n = 0; s == zv::epsContinue && n < 10000; ++n) s = pl->playEventSingle();
    return s == zv::epsEnd ? "" : pl->faultText();
  }
};

inline std::vector<uint8_t> recordedBytes(zv::TPaper& p) {
  zv::CEventRecorder* rec = p.getEventRecorder();
  std::vector<uint8_t> b(rec->CurLength());
  EXPECT_EQ(rec->readData(0, b.data(), rec->CurLength()), rec->CurLength());
  return b;
}

}  // namespace zvtest
