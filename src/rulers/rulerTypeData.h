// A ruler's type data, the record of its kind that the document file and the pasted
// ruler's event carry behind the ruler's head.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "rulers/rulerMngr.h"

namespace zv {

// The type data the kind writes (current version); empty for a ruler whose class
// is not the kind its type names.
std::vector<uint8_t> rulerKindTypeData(const TRulerData& ruler);

// The kind of the type with its type data read from p (len bytes of the version
// the caller checked); null when the kind refuses the data.
std::unique_ptr<TRulerData> makeRulerFromTypeData(int32_t type, const uint8_t* p, size_t len);

}  // namespace zv
