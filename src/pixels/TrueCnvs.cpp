/*
 * Copies bytes between channels: Blt hands its whole area to BltPart, which clips it and moves it
 * row by row.
 */
#include "pixels/TrueCnvs.h"

#include <cstring>

namespace zv {

// ---- Channel copies --------------------------------------------------------

bool TChannel::Blt(TChannel& target, int32_t dx, int32_t dy) const {
  sPos p{dx, dy};
  sBox b{0, 0, m_dwWidth, m_dwHeight};
  return BltPart(target, p, b);
}

bool TChannel::BltPart(TChannel& target, sPos& dpos, sBox& box) const {
  if (!clipBltArea(target.size(), size(), dpos, box)) return false;
  // memmove keeps a row intact even where its source and target bytes overlap.
  for (int32_t j = 0; j < box.h; ++j)
    std::memmove(target.byteAt(dpos.x, dpos.y + j), byteAt(box.x, box.y + j), size_t(box.w));
  return true;
}

}  // namespace zv
