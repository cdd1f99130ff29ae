// A ruler's type data, the record of its kind that the document file and the pasted
// ruler's event carry behind the ruler's head.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "rulers/rulerMngr.h"

namespace zv {

// The record getters give 0 with the kind's current type data in out, or 3 when the
// ruler object is not of the class its type names (out is then empty): a reader would
// otherwise build the wrong kind from data laid out for another.
int32_t GetPerspectiveRulerRecord(const TRulerData& ruler, std::vector<uint8_t>& out);
int32_t GetParallelRulerRecord(const TRulerData& ruler, std::vector<uint8_t>& out);
int32_t GetRadiantRulerRecord(const TRulerData& ruler, std::vector<uint8_t>& out);
int32_t GetCircleRulerRecord(const TRulerData& ruler, std::vector<uint8_t>& out);

// The setters fill a ruler object from len bytes of type data of the version the
// caller checked: 0, or 3 when the object is not of the kind, the kind refuses the
// data or an exception occurs (the ruler is then not to be used).
int32_t SetPerspectiveRulerRecord(TRulerData& ruler, int32_t rulerType, const uint8_t* p, size_t len);
int32_t SetParallelRulerRecord(TRulerData& ruler, const uint8_t* p, size_t len);
int32_t SetRadiantRulerRecord(TRulerData& ruler, const uint8_t* p, size_t len);
int32_t SetCircleRulerRecord(TRulerData& ruler, const uint8_t* p, size_t len);

// The type data the kind writes (current version); empty for a ruler whose class
// is not the kind its type names.
std::vector<uint8_t> rulerKindTypeData(const TRulerData& ruler);

// The kind of the type with its type data read from p (len bytes of the version
// the caller checked); null when the kind refuses the data.
std::unique_ptr<TRulerData> makeRulerFromTypeData(int32_t type, const uint8_t* p, size_t len);

}  // namespace zv
