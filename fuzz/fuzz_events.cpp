// Event files and the packet walkers on untrusted bytes: the whole input is
// read as an event file into a player, whose stream is then walked by every
// walker of the store; the input is also taken as a raw stream and walked.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "events/evntFile.h"
#include "platform/Notice.h"

namespace {

struct FuzzDoc : zv::IEventDocument {
  zv::CEventRecorder rec{nullptr};
  zv::CEventMngr play{nullptr, 0x100000, 0x10000};
  FuzzDoc() { play.restart(); }
  zv::CEventRecorder* recorder() override { return &rec; }
  zv::CEventMngr* player() override { return &play; }
  int32_t paperWidth() const override { return 1; }
  int32_t paperHeight() const override { return 1; }
  void disposeRedo() override {}
  zv::TStatus writeThumbnail(zv::TStream&, bool) override { return zv::ST_OK; }
};

void walkAll(zv::CEventMngr& m) {
  uint32_t p = 0;
  while (p < m.CurLength()) {
    uint8_t h[2];
    if (m.readData(p, h, 2) != 2) break;
    const int64_t n = m.getPacketLength({h[0], h[1]}, p + 2);
    if (n < 0) break;
    const uint64_t next = uint64_t(p) + 2 + uint64_t(n);
    if (next > m.CurLength()) break;
    p = static_cast<uint32_t>(next);
  }
  zv::SEventHdr head;
  m.getLastEventHead(head);
  bool query = true;
  m.setEventProtect(false, query);
  m.invalidateStatus(0, m.CurLength());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static zv::CQuietNotice quiet;
  zv::setNotice(&quiet);
  {
    FuzzDoc doc;
    std::vector<uint8_t> copy(data, data + size);
    zv::CFixedMemStream s(copy.data(), int64_t(copy.size()));
    zv::ReadEventData(s, doc, nullptr, true);
    walkAll(doc.play);
    zv::CFixedMemStream again(copy.data(), int64_t(copy.size()));
    zv::ReadEventChunk(again, doc, nullptr);
  }
  {
    // The input as a raw stream of packets.
    zv::CEventMngr m(nullptr, 0x100000, 0x10000);
    if (m.restart() && size > 0) {
      m.writeDataEx(data, int64_t(size));
      m.setupPlayPos(uint32_t(size), 1);
      walkAll(m);
    }
  }
  return 0;
}
