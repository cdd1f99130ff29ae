// Rulers in the document file: one "ZRLR" chunk per ruler (its head and title
// counted by the size, its type data behind them outside it), then one "ZRLI"
// chunk with the list's total and active index.
//
// A ruler read from a file is the real kind built from its type data, so canvas
// turns, flips, snapping and drawing work on it; writing asks the kind again.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "files/ChunkUtil.h"
#include "rulers/rulerMngr.h"
#include "rulers/rulerTypeData.h"

namespace zv {

enum : TStatus {
  ST_NO_RULER_LIST = 67,
  ST_RULER_TOTAL = 68,
  ST_RULER_NOT_CREATED = 69,
  ST_RULER_NOT_INSERTED = 70,
  ST_RULER_TYPE = 71,
};

constexpr uint32_t kTagRuler = chunkTag("ZRLR");
constexpr uint32_t kTagRulerList = chunkTag("ZRLI");
constexpr uint32_t kRulerHeadBytes = 34;
constexpr uint16_t kPersDataBytes = 248, kPersDataBytesV1 = 214;
constexpr uint16_t kParallelDataBytes = 14, kParallelDataBytesV1 = 10;
constexpr uint16_t kRadiantDataBytes = 14, kCircleDataBytes = 60;

// The current version and size of a kind's type data; false for an unknown type.
bool rulerTypeData(int32_t type, uint16_t& version, uint16_t& size);

// The kind of the type laid over the paper as a new ruler is; null for an unknown type.
std::unique_ptr<TRulerData> makeDefaultRuler(int32_t type, sSize paperSize);

TStatus WriteRulerChunk(TStream& s, TRulerData& ruler);
TStatus WriteRulerChunkGuarded(TStream& s, TRulerData& ruler);
TStatus WriteRulerListChunk(TStream& s, TRulerMngr* list);

// What a save shows around each ruler: its saving message, the failure of its chunk
// (which is cut off the file) and one progress step. Any hook may be empty.
struct SRulerSaveHooks {
  std::function<void(const std::u16string& title)> saving;
  std::function<void(const std::u16string& title, TStatus code)> failed;
  std::function<void()> step;
};
// Every ruler of the list from index 0 upward, each a guarded chunk; the number written.
int32_t WriteRulerChunksAll(TStream& s, TRulerMngr* list, const SRulerSaveHooks& hooks = {});

// Receives the warnings the ruler reader raises and goes on (code as "(err=N)").
using RulerWarnFn = void (*)(TStatus code);
// After the chunk head. paperSize is where default rulers are laid out.
TStatus ReadRulerChunk(TStream& s, TRulerMngr* list, uint32_t chunkSize, sSize paperSize,
                       RulerWarnFn warn = nullptr);
TStatus ReadRulerListChunk(TStream& s, TRulerMngr* list);

}  // namespace zv
