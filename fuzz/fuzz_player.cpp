// The event player on untrusted recordings: an event file (when the input starts with
// an event file's tag) or a raw stream of packets is played into a fresh document, step
// by step, paced or not, then stopped so that recording goes on. A damaged recording
// must end in an error status or the end, never a crash, a hang or a huge allocation.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "document/Paper.h"
#include "events/evntFile.h"
#include "platform/Notice.h"
#include "playback/paperPlayback.h"

namespace {

struct FuzzDoc : zv::IEventDocument {
  zv::TPaper& paper;
  zv::CEventPlayer& pl;
  FuzzDoc(zv::TPaper& p, zv::CEventPlayer& e) : paper(p), pl(e) {}
  zv::CEventRecorder* recorder() override { return paper.getEventRecorder(); }
  zv::CEventMngr* player() override { return &pl; }
  int32_t paperWidth() const override { return paper.PaperSize().x; }
  int32_t paperHeight() const override { return paper.PaperSize().y; }
  void disposeRedo() override {}
  zv::TStatus writeThumbnail(zv::TStream&, bool) override { return zv::ST_OK; }
};

constexpr int kMaxSteps = 4000;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static zv::CQuietNotice quiet;
  zv::setNotice(&quiet);
  if (size < 1) return 0;
  // The first byte chooses pacing; the rest is the recording.
  const bool paced = data[0] & 1;
  ++data;
  --size;
  zv::TPaper paper(&zv::headlessPaperHost(), 64, 64);
  if (!zv::CreateEventPlayer(paper)) return 0;
  zv::CEventPlayer* pl = zv::paperEventPlayer(paper);
  pl->setCanvasLimit(int64_t(1) << 18);  // small canvases keep each run short
  std::vector<uint8_t> copy(data, data + size);
  const bool file = size >= 4 && (std::memcmp(data, "ZEVP", 4) == 0 || std::memcmp(data, "ZEVS", 4) == 0 ||
                                  std::memcmp(data, "ZTNL", 4) == 0);
  if (file) {
    FuzzDoc doc(paper, *pl);
    zv::CFixedMemStream s(copy.data(), int64_t(copy.size()));
    if (zv::ReadEventData(s, doc, nullptr, true) != zv::ST_OK) return 0;
  } else {
    pl->restart();
    if (size && pl->writeDataEx(copy.data(), int64_t(size)) != size) return 0;
    pl->setupPlayPos(uint32_t(size), 0);
  }
  if (pl->startPlaying() != zv::ersOK) return 0;
  pl->setPlayWait(paced);
  uint8_t r = zv::epsContinue;
  for (int i = 0; i < kMaxSteps && r == zv::epsContinue; ++i) r = pl->playEventSingle();
  zv::EndEventPlaying(paper);
  return 0;
}
