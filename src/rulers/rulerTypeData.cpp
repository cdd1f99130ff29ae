/*
 * Turns a ruler into the bytes of its kind's record and builds a ruler back from such bytes. Both
 * directions switch on the same type numbers, so a new kind needs a case in each, or it would be
 * written and never read back. The byte layout is left to the kind classes; the code here only
 * picks the class. Failure shows as an empty vector when writing and as null when reading.
 */
#include "rulers/rulerTypeData.h"

#include "rulers/CircleRuler.h"
#include "rulers/ParallelRuler.h"
#include "rulers/Perspective.h"
#include "rulers/RadiantRuler.h"

namespace zv {

std::vector<uint8_t> rulerKindTypeData(const TRulerData& ruler) {
  // The class must be the one the type names: a reader would otherwise build the
  // wrong kind from data laid out for another.
  switch (ruler.rulerType()) {
    case typeRulerPersOne:
    case typeRulerPersTwo:
    case typeRulerPersThree:
      if (auto* p = dynamic_cast<const TPerspectiveData*>(&ruler)) return p->writeTypeData();
      return {};
    case typeRulerParallel:
      if (auto* p = dynamic_cast<const TParallelData*>(&ruler)) return p->writeTypeData();
      return {};
    case typeRulerRadiation:
      if (auto* p = dynamic_cast<const TRadiantData*>(&ruler)) return p->writeTypeData();
      return {};
    case typeRulerCircle:
      if (auto* p = dynamic_cast<const TCircleRulerData*>(&ruler)) return p->writeTypeData();
      return {};
    default:
      return {};
  }
}

std::unique_ptr<TRulerData> makeRulerFromTypeData(int32_t type, const uint8_t* p, size_t len) {
  switch (type) {
    case typeRulerPersOne:
    case typeRulerPersTwo:
    case typeRulerPersThree: {
      auto r = std::make_unique<TPerspectiveData>();
      // One class serves all three perspective types, so it alone is handed the type. A non-zero
      // result drops the ruler together with its unique_ptr.
      if (r->readTypeData(type, p, len) != 0) return nullptr;
      return r;
    }
    case typeRulerParallel: {
      auto r = std::make_unique<TParallelData>();
      if (r->readTypeData(p, len) != 0) return nullptr;
      return r;
    }
    case typeRulerRadiation: {
      auto r = std::make_unique<TRadiantData>(typeRulerRadiation);
      if (r->readTypeData(p, len) != 0) return nullptr;
      return r;
    }
    case typeRulerCircle: {
      auto r = std::make_unique<TCircleRulerData>(typeRulerCircle);
      if (r->readTypeData(p, len) != 0) return nullptr;
      return r;
    }
    default:
      return nullptr;
  }
}

}  // namespace zv
