// A document with a recorder and a player, as the event files see it.
#pragma once
#include <memory>

#include "FakeEventSource.h"
#include "events/evntFile.h"

namespace zvtest {

struct FakeEventDocument : zv::IEventDocument {
  FakeEventSource src;
  zv::CEventRecorder rec{nullptr};
  std::unique_ptr<zv::CEventMngr> play = std::make_unique<zv::CEventMngr>(nullptr, 0x100000, 0x10000);
  int32_t width = 640, height = 480;
  int redoDisposed = 0;
  zv::TStatus thumbnailStatus = zv::ST_OK;

  FakeEventDocument() {
    rec.startRecording(&src, 8, 8);
    play->restart();
  }
  zv::CEventRecorder* recorder() override { return &rec; }
  zv::CEventMngr* player() override { return play.get(); }
  int32_t paperWidth() const override { return width; }
  int32_t paperHeight() const override { return height; }
  void disposeRedo() override { ++redoDisposed; }
  // A thumbnail chunk of the right shape: tag, size, a 40-byte description and 8 bytes of picture.
  zv::TStatus writeThumbnail(zv::TStream& s, bool kind2) override {
    if (thumbnailStatus != zv::ST_OK) return thumbnailStatus;
    uint8_t c[56] = {};
    zv::putLE32(c, zv::kTagZTNL);
    zv::putLE32(c + 4, 48);
    c[8] = kind2 ? 2 : 1;
    return s.WriteBuffer(c, 56);
  }

  // Records `strokes` strokes of `points` points each.
  void draw(int strokes, int points) {
    for (int i = 0; i < strokes; ++i) {
      rec.pushEventStrokeBegin(float(i), 0, 0.5f);
      for (int k = 1; k < points; ++k) rec.pushEventStrokeAdd(float(i + k), float(k), 0.5f);
      rec.pushEventStrokeEnd();
    }
  }
};

// The bytes of a stream from 0 to its data length.
inline std::vector<uint8_t> streamBytes(const zv::CEventMngr& m) {
  std::vector<uint8_t> b(m.DataLength());
  if (!b.empty()) m.readData(0, b.data(), static_cast<uint32_t>(b.size()));
  return b;
}

}  // namespace zvtest
