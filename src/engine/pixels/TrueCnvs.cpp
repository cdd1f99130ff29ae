/*
 * Copies, blends and converts rectangular areas between 32-bit images and 8-bit channels. The
 * usual path is to clip the destination position and source box against both images, then walk the
 * rows and apply a copy or a per-pixel put routine. The position and box are often references, so
 * the caller's own values go through the clipping. Routines ending in NC do no clipping and rely
 * on the caller having done it. Which object is the destination varies: the copy and mix methods
 * write into this object, while most blits read from it and write into the target passed in.
 */
#include "pixels/TrueCnvs.h"

#include <algorithm>
#include <cstring>

#include "pixels/BlendPut.h"
#include "pixels/ColorMath.h"
#include "pixels/vch.h"

namespace zv {

namespace {

// Every pixel of a clipped box: fn(destination pixel, source pixel, i, j).
template <class Fn>
void walkBox(TMTC& dst, const sPos& dpos, const TMTC& src, const sBox& box, Fn fn) {
  // Row pointers are fetched anew for each row, because an image may be stored bottom-up and the
  // next row need not follow in memory. Nothing is checked here, so the box must already lie
  // inside both images.
  for (int32_t j = 0; j < box.h; ++j) {
    sBGRA* d = dst.pixel(dpos.x, dpos.y + j);
    const sBGRA* s = src.pixel(box.x, box.y + j);
    for (int32_t i = 0; i < box.w; ++i) fn(d[i], s[i], i, j);
  }
}

}  // namespace

// ---- Plain copies ----------------------------------------------------------

void TMTC::copyArea(int32_t dx, int32_t dy, const TMTC& src) {
  sPos p{dx, dy};
  sBox b{0, 0, src.width(), src.height()};
  copyArea(src, p, b);
}

bool TMTC::copyArea(const TMTC& src, sPos& dpos, sBox& sbox) {
  if (!clipBltArea(size(), src.size(), dpos, sbox)) return false;
  copyAreaNC(src, dpos, sbox);
  return true;
}

bool TMTC::copyArea(const TChannel& ch, sPos& dpos, sBox& sbox) {
  if (!clipBltArea(size(), ch.size(), dpos, sbox)) return false;
  for (int32_t j = 0; j < sbox.h; ++j) {
    sBGRA* d = pixel(dpos.x, dpos.y + j);
    const uint8_t* s = ch.byteAt(sbox.x, sbox.y + j);
    // Zero becomes a fully transparent pixel, any other value an opaque grey: 0 gives 0,0,0,0 and
    // 1 gives 1,1,1,255.
    for (int32_t i = 0; i < sbox.w; ++i) d[i] = s[i] ? sBGRA{s[i], s[i], s[i], 255} : sBGRA{0, 0, 0, 0};
  }
  return true;
}

bool TMTC::copyArea(const SPlatformImage& src, sPos& dpos, sBox& sbox) {
  if (!src.valid() || !clipBltArea(size(), sSize{src.width, src.height}, dpos, sbox)) return false;
  const auto* base = static_cast<const uint8_t*>(src.bits);
  for (int32_t j = 0; j < sbox.h; ++j) {
    // The stride counts bytes, not pixels: row 2 and column 5 with a stride of 4096 start at byte
    // 8212. Widening to 64 bits first keeps the product from overflowing on large images.
    const uint8_t* row = base + int64_t(sbox.y + j) * src.stride + int64_t(sbox.x) * 4;
    std::memcpy(pixel(dpos.x, dpos.y + j), row, size_t(sbox.w) * 4);
  }
  return true;
}

TMTC::TMTC(const SPlatformImage& src) {
  if (!src.valid() || !Resize(src.width, src.height)) return;
  sPos d{0, 0};
  sBox b{0, 0, src.width, src.height};
  copyArea(src, d, b);
  // The copy brought over the fourth byte of the platform image as it was, so alpha is made opaque
  // afterwards; the other order would be undone by the copy.
  setAlphaAll(255);
}

bool TMTC::copyArea(const TChannel& ch, sPos& dpos, sBox& sbox, uint32_t col, fptrPixelPut4core fnPut) {
  if (!clipBltArea(size(), ch.size(), dpos, sbox)) return false;
  for (int32_t j = 0; j < sbox.h; ++j) {
    sBGRA* d = pixel(dpos.x, dpos.y + j);
    const uint8_t* s = ch.byteAt(sbox.x, sbox.y + j);
    // The colour is the same for the whole area and the channel byte serves as the alpha of each
    // pixel, so the channel acts as a stencil. In bltPartEx2NC it is the other way round: the
    // colour varies and the alpha is fixed.
    for (int32_t i = 0; i < sbox.w; ++i) fnPut(d + i, col, s[i]);
  }
  return true;
}

// Uses the box position for both images, so the area lands where it came from.
void TMTC::copyAreaNC(const TMTC& src, const sBox& box) { copyAreaNC(src, box.pos(), box); }

void TMTC::copyAreaNC(const TMTC& src, const sPos& dpos, const sBox& box) {
  const size_t rowBytes = size_t(box.w) * 4;
  // memmove rather than memcpy, since src may be this same image and the two spans of a row may
  // overlap.
  for (int32_t j = 0; j < box.h; ++j) std::memmove(pixel(dpos.x, dpos.y + j), src.pixel(box.x, box.y + j), rowBytes);
}

bool TChannel::Blt(TChannel& target, int32_t dx, int32_t dy) const {
  sPos p{dx, dy};
  sBox b{0, 0, m_dwWidth, m_dwHeight};
  return BltPart(target, p, b);
}

// Here this channel is the source; in bltEx below it is the destination.
bool TChannel::BltPart(TChannel& target, sPos& dpos, sBox& box) const {
  if (!clipBltArea(target.size(), size(), dpos, box)) return false;
  for (int32_t j = 0; j < box.h; ++j)
    std::memmove(target.byteAt(dpos.x, dpos.y + j), byteAt(box.x, box.y + j), size_t(box.w));
  return true;
}

bool TChannel::bltEx(const TChannel& src, sPos& dpos, sBox& box, fptrMixPixel1 fnPut) {
  if (!clipBltArea(size(), src.size(), dpos, box)) return false;
  for (int32_t j = 0; j < box.h; ++j) {
    uint8_t* d = byteAt(dpos.x, dpos.y + j);
    const uint8_t* s = src.byteAt(box.x, box.y + j);
    for (int32_t i = 0; i < box.w; ++i) fnPut(d + i, s[i]);
  }
  return true;
}

// ---- Blits through a put routine -------------------------------------------

bool TMTC::bltPartEx2(TMTC& target, sPos& dpos, sBox& box, uint8_t alpha, fptrPixelPut4core fnPut) const {
  if (!clipBltArea(target.size(), size(), dpos, box)) return false;
  bltPartEx2NC(target, dpos, box, alpha, fnPut);
  return true;
}

bool TMTC::bltPartEx2(TMTC& target, int32_t sx, int32_t sy, int32_t w, int32_t h, int32_t x, int32_t y,
                      uint8_t alpha, fptrPixelPut4core fnPut) const {
  sPos p{x, y};
  sBox b{sx, sy, w, h};
  return bltPartEx2(target, p, b, alpha, fnPut);
}

void TMTC::bltPartEx2NC(TMTC& target, const sPos& dpos, const sBox& box, uint8_t alpha,
                        fptrPixelPut4core fnPut) const {
  // Nothing is drawn at alpha 0, yet bltPartEx2 still reports true, unlike bltEx and zv11_BltPart,
  // which return false.
  if (alpha == 0) return;
  walkBox(target, dpos, *this, box, [=](sBGRA& d, const sBGRA& s, int, int) { fnPut(&d, s.u32(), alpha); });
}

bool TMTC::zv11_BltPart(TMTC& dst, int32_t sx, int32_t sy, int32_t w, int32_t h, int32_t x, int32_t y,
                        uint8_t alpha) const {
  sPos p{x, y};
  sBox b{sx, sy, w, h};
  // Full alpha replaces the pixels whole, the source's alpha byte included, instead of blending
  // them. Transparent source pixels therefore overwrite the destination here.
  if (alpha == 255) return dst.copyArea(*this, p, b);
  if (alpha == 0) return false;
  return bltPartEx2(dst, p, b, alpha, blendPixelTable);
}

bool TMTC::zv11_BltPart(TMTC& dst, const sPos& dpos, const sBox& box, uint8_t alpha) const {
  return zv11_BltPart(dst, box.x, box.y, box.w, box.h, dpos.x, dpos.y, alpha);
}

bool TMTC::zv11_BltFill(const sBox& box, uint32_t color, uint8_t alpha) {
  sBox b = box;
  return fillBox(b, color, alpha, blendPixelTable);
}

bool TMTC::zv11_BltFill(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t color, uint8_t alpha) {
  return zv11_BltFill(sBox{x, y, w, h}, color, alpha);
}

// ---- Blits through the shared put routines ---------------------------------

bool TMTC::bltEx(TMTC& dst, sPos& dp, sBox& sbx, uint8_t a) const {
  // The same cases as zv11_BltPart, but values in between go through blendPixel instead of
  // blendPixelTable.
  if (a == 255) return dst.copyArea(*this, dp, sbx);
  if (a == 0) return false;
  return bltPartEx2(dst, dp, sbx, a, blendPixel);
}

bool TMTC::bltEx(TMTC& dst, int32_t x, int32_t y, uint8_t a) const {
  sPos p{x, y};
  sBox b{0, 0, m_dwWidth, m_dwHeight};
  return bltEx(dst, p, b, a);
}

bool TMTC::BltMulPart(TMTC& target, int32_t sx, int32_t sy, int32_t w, int32_t h, int32_t x, int32_t y,
                      uint8_t alpha) const {
  // The multiply, add and subtract blits differ only in the put routine; clipping and the handling
  // of alpha 0 come from bltPartEx2.
  return bltPartEx2(target, sx, sy, w, h, x, y, alpha, mixMultiply);
}
bool TMTC::BltAddPart(TMTC& target, int32_t sx, int32_t sy, int32_t w, int32_t h, int32_t x, int32_t y,
                      uint8_t alpha) const {
  return bltPartEx2(target, sx, sy, w, h, x, y, alpha, mixAdd);
}
bool TMTC::BltSubPart(TMTC& target, int32_t sx, int32_t sy, int32_t w, int32_t h, int32_t x, int32_t y,
                      uint8_t alpha) const {
  return bltPartEx2(target, sx, sy, w, h, x, y, alpha, mixSubtract);
}
bool TMTC::bltWithKey(const TMTC& src, int32_t x, int32_t y, uint32_t key, uint8_t alpha) {
  sPos p{x, y};
  sBox b{0, 0, src.width(), src.height()};
  if (!clipBltArea(size(), src.size(), p, b)) return false;
  // Only the colour bytes are compared: a key of 0xFF00FF00 also matches a pixel 0x8000FF00, which
  // is then skipped. The result is true even if every pixel matched.
  const uint32_t k = key & 0x00FFFFFFu;
  walkBox(*this, p, src, b, [=](sBGRA& d, const sBGRA& s, int, int) {
    const uint32_t c = s.u32();
    if ((c & 0x00FFFFFFu) != k) blendPixel(&d, c, alpha);
  });
  return true;
}

bool TMTC::bltWithKey(const TMTC& src, const sPos& pos, uint32_t key, uint8_t alpha) {
  return bltWithKey(src, pos.x, pos.y, key, alpha);
}

bool TMTC::mixWithEx(const TMTC& srcTC, sPos& dpos, sBox& box, uint8_t dA, uint8_t sA, const sTCMixParam* mix) {
  // With sA 0 the method leaves before dA is applied, so the destination's alpha is not scaled
  // either. The lambda dereferences mix for each pixel, so it must not be null.
  if (sA == 0 || !clipBltArea(size(), srcTC.size(), dpos, box)) return false;
  walkBox(*this, dpos, srcTC, box, [=](sBGRA& d, const sBGRA& s, int, int) {
    // The destination's alpha is scaled before the mix, because the mixing routine works on the
    // pixel as it finds it.
    d.A = uint8_t(mulW(dA, d.A));
    mixPixelWithParam(&d, s.u32(), sA, *mix);
  });
  return true;
}

bool TMTC::mixFillEx(sBox& box, uint32_t col, uint8_t dA, uint8_t sA, const sTCMixParam* mix) {
  // There is no source image, so the box is clipped against this image alone.
  if (sA == 0 || !clipping(box)) return false;
  for (int32_t j = 0; j < box.h; ++j) {
    sBGRA* d = pixel(box.x, box.y + j);
    for (int32_t i = 0; i < box.w; ++i) {
      d[i].A = uint8_t(mulW(dA, d[i].A));
      mixPixelWithParam(d + i, col, sA, *mix);
    }
  }
  return true;
}

// ---- Mixes with two alphas -------------------------------------------------

bool TMTC::mixWith(const TMTC& srcTC, sPos& dpos, sBox& box, uint8_t dA, uint8_t sA, fptrPixelPut4core fnPut) {
  // Follows mixWithEx step by step, with a plain put routine in place of the parameter block.
  if (sA == 0 || !clipBltArea(size(), srcTC.size(), dpos, box)) return false;
  walkBox(*this, dpos, srcTC, box, [=](sBGRA& d, const sBGRA& s, int, int) {
    d.A = uint8_t(mulW(dA, d.A));
    fnPut(&d, s.u32(), sA);
  });
  return true;
}

bool TMTC::mixFill(sBox& box, uint32_t col, uint8_t dA, uint8_t sA, fptrPixelPut4core fnPut) {
  if (sA == 0 || !clipping(box)) return false;
  for (int32_t j = 0; j < box.h; ++j) {
    sBGRA* d = pixel(box.x, box.y + j);
    for (int32_t i = 0; i < box.w; ++i) {
      // Scaled first, as in mixWith, so that fnPut sees the reduced alpha.
      d[i].A = uint8_t(mulW(dA, d[i].A));
      fnPut(d + i, col, sA);
    }
  }
  return true;
}

// ---- Flattening and conversions --------------------------------------------

void TMTC::convert32to24(uint32_t bgCol) {
  if (!isEnable()) return;
  const sBGRA bg = sBGRA::fromU32(bgCol);
  // Signed integers are needed because c - b may be negative. With c 200, b 100 and a 128 the
  // result is 100 + 12800 / 255 = 150; with a 0 it is the background itself.
  auto flat = [](int32_t c, int32_t b, int32_t a) { return uint8_t(b + (c - b) * a / 255); };
  for (int32_t y = 0; y < m_dwHeight; ++y) {
    sBGRA* p = pixel(0, y);
    for (int32_t x = 0; x < m_dwWidth; ++x) {
      const int32_t a = p[x].A;
      // An opaque pixel would come out of the formula unchanged, so it is skipped.
      if (a == 255) continue;
      p[x] = {flat(p[x].B, bg.B, a), flat(p[x].G, bg.G, a), flat(p[x].R, bg.R, a), 255};
    }
  }
}

bool TMTC::bltToChannel(TChannel& ADstChannel, sPos& ADstPos, sBox& ASrcBox, TChannelType AType) const {
  if (!clipBltArea(ADstChannel.size(), size(), ADstPos, ASrcBox)) return false;
  for (int32_t j = 0; j < ASrcBox.h; ++j) {
    uint8_t* d = ADstChannel.byteAt(ADstPos.x, ADstPos.y + j);
    // AType is added as a byte offset into the pixel, so its value must be the position of the
    // wanted byte, 0 to 3.
    const uint8_t* s = reinterpret_cast<const uint8_t*>(pixel(ASrcBox.x, ASrcBox.y + j)) + AType;
    for (int32_t i = 0; i < ASrcBox.w; ++i) {
      const uint32_t dv = d[i], v = s[4 * i];
      // Adds to what the channel holds instead of replacing it: 128 over 128 gives 256 - 64 = 192.
      // The result never exceeds 255, and a source of 0 changes nothing, so several images can be
      // gathered in one channel.
      d[i] = uint8_t(dv + v - dv * v / 255);
    }
  }
  return true;
}

bool TMTC::mapToChannel(TChannel& channel, sPos& point, fptrMapToChannel fn, sBox& box) const {
  if (!clipBltArea(channel.size(), size(), point, box)) return false;
  for (int32_t j = 0; j < box.h; ++j) {
    uint8_t* d = channel.byteAt(point.x, point.y + j);
    const sBGRA* s = pixel(box.x, box.y + j);
    for (int32_t i = 0; i < box.w; ++i) fn(d + i, s + i);
  }
  return true;
}

// The weights add up to 65536, so white gives exactly 255 and pure red 76. Alpha plays no part.
void putLuma(uint8_t* dst, const sBGRA* src) {
  *dst = uint8_t((src->R * 19595u + src->G * 38469u + src->B * 7472u) >> 16);
}

bool TMTC::lumaToChannel(TChannel& channel, sPos& point, sBox& box) const {
  return mapToChannel(channel, point, putLuma, box);
}

bool TMTC::makeLumaChannel(TChannel& channel) const {
  // The channel is not resized: only the part that overlaps the image at the top left corner is
  // written.
  sPos p{0, 0};
  sBox b{0, 0, m_dwWidth, m_dwHeight};
  return lumaToChannel(channel, p, b);
}

}  // namespace zv
