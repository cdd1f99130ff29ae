// The chunks of one layer in the document file: "ZLYR" (the 72-byte layer record
// and the title), its "ZBIM" block runs, a text layer's "ZLTC" text, a layer mask's
// "ZLYM" record with its "ZBMK" runs, and the "ZLPT" tone with its "ZPAT" pattern.
#pragma once
#include <cstdint>

#include "document/Paper.h"
#include "files/BlockRuns.h"

namespace zv {

constexpr uint32_t kTagLayer = chunkTag("ZLYR");
constexpr uint32_t kTagLayerMask = chunkTag("ZLYM");
constexpr uint32_t kTagLayerTone = chunkTag("ZLPT");
constexpr uint32_t kLayerRecordBytes = 72;

// With sizeQuery the record's whole length (80 + title area) is stored and nothing written.
TStatus WriteLayerRecord(TStream& s, CLayerData& layer, uint32_t* sizeQuery = nullptr);
TStatus WriteLayerChunks(TStream& s, CLayerData& layer);
TStatus WriteLayerChunksGuarded(TStream& s, CLayerData& layer);

// After the chunk head. wideTitles: the document's version is above 1.
// A refusal they can put in a user's words goes to why, when given.
TStatus ReadLayerChunk(TStream& s, TPaper& paper, uint32_t chunkSize, bool wideTitles,
                       std::string* why = nullptr);
TStatus ReadLayerMaskChunk(TStream& s, TPaper& paper, std::string* why = nullptr);
TStatus ReadLayerToneChunk(TStream& s, TPaper& paper);

}  // namespace zv
