/*
 * Turns a ruler object into the bytes of its kind and builds a ruler back from such bytes. The
 * getters and setters wrap two templates that check the object's real class before the kind's own
 * writeTypeData or readTypeData runs. Writing picks the getter from the ruler's stored type;
 * reading picks the class from the caller's type number.
 */
#include "rulers/rulerTypeData.h"

#include "rulers/CircleRuler.h"
#include "rulers/ParallelRuler.h"
#include "rulers/Perspective.h"
#include "rulers/RadiantRuler.h"

namespace zv {

namespace {

constexpr int32_t kNotTheKind = 3;

// The cast tests the object's class, not its stored type, because setRulerType can change the type
// without changing the object. Clearing out first leaves no bytes of an earlier ruler behind on a
// mismatch.
template <typename Kind>
int32_t getRecord(const TRulerData& ruler, std::vector<uint8_t>& out) {
  out.clear();
  const auto* k = dynamic_cast<const Kind*>(&ruler);
  if (!k) return kNotTheKind;
  out = k->writeTypeData();
  return 0;
}

// A wrong class, a nonzero answer from the reader (1 becomes 3 as well) and an exception all end
// as 3, so the caller cannot tell them apart.
template <typename Kind, typename Read>
int32_t setRecord(TRulerData& ruler, Read read) {
  auto* k = dynamic_cast<Kind*>(&ruler);
  if (!k) return kNotTheKind;
  try {
    return read(*k) == 0 ? 0 : kNotTheKind;
  } catch (...) {
    return kNotTheKind;
  }
}

}  // namespace

int32_t GetPerspectiveRulerRecord(const TRulerData& ruler, std::vector<uint8_t>& out) {
  return getRecord<TPerspectiveData>(ruler, out);
}
int32_t GetParallelRulerRecord(const TRulerData& ruler, std::vector<uint8_t>& out) {
  return getRecord<TParallelData>(ruler, out);
}
int32_t GetRadiantRulerRecord(const TRulerData& ruler, std::vector<uint8_t>& out) {
  return getRecord<TRadiantData>(ruler, out);
}
int32_t GetCircleRulerRecord(const TRulerData& ruler, std::vector<uint8_t>& out) {
  return getRecord<TCircleRulerData>(ruler, out);
}

// The three perspective types share one class, so the type number has to go along with the bytes.
int32_t SetPerspectiveRulerRecord(TRulerData& ruler, int32_t rulerType, const uint8_t* p, size_t len) {
  return setRecord<TPerspectiveData>(ruler,
                                     [&](TPerspectiveData& k) { return k.readTypeData(rulerType, p, len); });
}
int32_t SetParallelRulerRecord(TRulerData& ruler, const uint8_t* p, size_t len) {
  return setRecord<TParallelData>(ruler, [&](TParallelData& k) { return k.readTypeData(p, len); });
}
int32_t SetRadiantRulerRecord(TRulerData& ruler, const uint8_t* p, size_t len) {
  return setRecord<TRadiantData>(ruler, [&](TRadiantData& k) { return k.readTypeData(p, len); });
}
int32_t SetCircleRulerRecord(TRulerData& ruler, const uint8_t* p, size_t len) {
  return setRecord<TCircleRulerData>(ruler, [&](TCircleRulerData& k) { return k.readTypeData(p, len); });
}

// The getters' status can be dropped because a mismatch already shows as an empty out.
std::vector<uint8_t> rulerKindTypeData(const TRulerData& ruler) {
  std::vector<uint8_t> out;
  switch (ruler.rulerType()) {
    case typeRulerPersOne:
    case typeRulerPersTwo:
    case typeRulerPersThree:
      GetPerspectiveRulerRecord(ruler, out);
      break;
    case typeRulerParallel:
      GetParallelRulerRecord(ruler, out);
      break;
    case typeRulerRadiation:
      GetRadiantRulerRecord(ruler, out);
      break;
    case typeRulerCircle:
      GetCircleRulerRecord(ruler, out);
      break;
    default:
      break;
  }
  return out;
}

// The type is compared as a full int32_t, so 257 gives null, whereas a cast to the byte-sized
// TRulerType would turn it into 1.
std::unique_ptr<TRulerData> makeRulerFromTypeData(int32_t type, const uint8_t* p, size_t len) {
  std::unique_ptr<TRulerData> r;
  int32_t st = kNotTheKind;
  switch (type) {
    case typeRulerPersOne:
    case typeRulerPersTwo:
    case typeRulerPersThree:
      r = std::make_unique<TPerspectiveData>();
      st = SetPerspectiveRulerRecord(*r, type, p, len);
      break;
    case typeRulerParallel:
      r = std::make_unique<TParallelData>();
      st = SetParallelRulerRecord(*r, p, len);
      break;
    case typeRulerRadiation:
      r = std::make_unique<TRadiantData>(typeRulerRadiation);
      st = SetRadiantRulerRecord(*r, p, len);
      break;
    case typeRulerCircle:
      r = std::make_unique<TCircleRulerData>(typeRulerCircle);
      st = SetCircleRulerRecord(*r, p, len);
      break;
    default:
      return nullptr;
  }
  // On failure r is destroyed here, so a half-filled ruler does not reach the caller.
  return st == 0 ? std::move(r) : nullptr;
}

}  // namespace zv
