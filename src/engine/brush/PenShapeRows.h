// The rows of the round dab's scan that come in vector forms: the sixteen sub-row
// crossings of an ellipse with one row of pixels. PenShape6.cpp holds the four-lane form
// and the scalar one; PenShapeRowsAvx2.cpp the eight-lane form, chosen at run time.
#pragma once
#include <emmintrin.h>

#include <cstdint>

namespace zv::penrows {

// The ellipse X dx^2 + Y dx dy + Z dy^2 = 1 about the centre's x.
struct EllipseGeo {
  float X, Y, Z, x;
  bool cross(float dy, float& xl, float& xr) const;
};

// A row's sixteen sub-row crossings in sixteenths, four sub-rows to a vector, with the
// lanes of the sub-rows that cross at all. Lanes that do not cross hold no value.
struct SubRows {
  __m128i sl[4], sr[4], in[4];
  int bits = 0;  // bit k: sub-row k crosses
};

// The crossings of the row whose first sub-row lies dyBase below the centre, in eight
// lanes: the four-lane crossRow operation for operation, so each crossing lane comes out
// the same (sl, sr: its sixteenths; first, last: the first and last crossing sub-rows;
// spanL, spanR: the floors of the outermost crossings); false where that form gives the
// row to the scalar loop. Only for processors with AVX2.
bool crossRowAvx2(const EllipseGeo& g, float dyBase, SubRows& out, int32_t* sl, int32_t* sr, int32_t& first,
                  int32_t& last, int32_t& spanL, int32_t& spanR);

}  // namespace zv::penrows
