// Rulers in the document file: one "ZRLR" chunk per ruler (its head and title
// counted by the size, its type data behind them outside it), then one "ZRLI"
// chunk with the list's total and active index.
//
// Until the ruler kinds carry their own records, a ruler read from a file is a
// TStoredRuler: the type data of its kind in the current version, kept as stored
// and written back unchanged.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "files/ChunkUtil.h"
#include "rulers/rulerMngr.h"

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

class TStoredRuler : public TRulerData {
 public:
  // A ruler of the type with zeroed type data.
  explicit TStoredRuler(TRulerType type);
  TStoredRuler(const TStoredRuler& o) = default;
  const std::vector<uint8_t>& typeData() const { return m_data; }
  // Takes data of the current version and size (false otherwise).
  bool setTypeData(std::vector<uint8_t> data);
  void FlipHorizontal(TPointF) override {}
  void FlipVertical(TPointF) override {}
  void Rot90(TPointF) override {}
  void Rot180(TPointF) override {}
  void Rot270(TPointF) override {}
  std::unique_ptr<TRulerData> clone() const override { return std::make_unique<TStoredRuler>(*this); }

 private:
  std::vector<uint8_t> m_data;
};

// The type data of a version brought to the current version's layout, with the
// fields a ruler object does not keep set as it would write them.
bool normaliseRulerData(int32_t type, uint16_t version, const std::vector<uint8_t>& in,
                        std::vector<uint8_t>& out);

TStatus WriteRulerChunk(TStream& s, TRulerData& ruler);
TStatus WriteRulerChunkGuarded(TStream& s, TRulerData& ruler);
TStatus WriteRulerListChunk(TStream& s, TRulerMngr* list);

// Receives the warnings the ruler reader raises and goes on (code as "(err=N)").
using RulerWarnFn = void (*)(TStatus code);
// After the chunk head. paperSize is where default rulers are laid out.
TStatus ReadRulerChunk(TStream& s, TRulerMngr* list, uint32_t chunkSize, sSize paperSize,
                       RulerWarnFn warn = nullptr);
TStatus ReadRulerListChunk(TStream& s, TRulerMngr* list);

}  // namespace zv
