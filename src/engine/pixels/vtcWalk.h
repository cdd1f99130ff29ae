// The area walks of the tiled base with a callable in place of a routine pointer:
// the callable travels as the walk's first opaque value. Private to the vtc files.
#pragma once
#include <cstdint>
#include <type_traits>

#include "pixels/blocks.h"

namespace zv::vtcwalk {

// f(piece destination, piece in source coordinates) for every piece of one block.
template <class F>
bool to(CBlockImage& self, CDibCore* dst, sPos& dpos, sBox& box, F&& f) {
  using Fn = std::remove_reference_t<F>;
  return self.effectAreaTo(dst, &dpos, &box, reinterpret_cast<uintptr_t>(&f), 0,
                           [](CDibCore*, CBlockImage*, psPos p, psBox b, uintptr_t v0, uintptr_t) {
                             (*reinterpret_cast<Fn*>(v0))(*p, *b);
                             return true;
                           });
}

template <class F>
bool from(CBlockImage& self, CDibCore* src, sPos& dpos, sBox& box, F&& f) {
  using Fn = std::remove_reference_t<F>;
  return self.effectAreaFrom(src, &dpos, &box, reinterpret_cast<uintptr_t>(&f), 0,
                             [](CBlockImage*, CDibCore*, psPos p, psBox b, uintptr_t v0, uintptr_t) {
                               (*reinterpret_cast<Fn*>(v0))(*p, *b);
                               return true;
                             });
}

// Pieces lie inside one source block and one destination block.
template <class F>
bool between(CBlockImage& self, CBlockImage* src, sPos& dpos, sBox& box, F&& f) {
  using Fn = std::remove_reference_t<F>;
  return self.effectArea(src, &dpos, &box, reinterpret_cast<uintptr_t>(&f), 0,
                         [](CBlockImage*, CBlockImage*, psPos p, psBox b, uintptr_t v0, uintptr_t) {
                           (*reinterpret_cast<Fn*>(v0))(*p, *b);
                           return true;
                         });
}

// The piece's box inside its block.
inline sBox local(const sBox& b, int32_t mask) {
  return {b.x & mask, b.y & mask, b.w, b.h};
}
inline sPos local(const sPos& p, int32_t mask) {
  return {p.x & mask, p.y & mask};
}

}  // namespace zv::vtcwalk
