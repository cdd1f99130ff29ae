// Area-averaging resamplers: every destination pixel receives the average of
// the source area it covers, partly covered source pixels by their share. One
// algorithm serves 32-bit, 8-bit, fixed-point and alpha-weighted data through
// the virtual accumulate and store operations; subclasses bind the images.
#pragma once
#include <cstdint>
#include <memory>

#include "pixels/channel.h"
#include "pixels/exUtils.h"
#include "pixels/pixel.h"

namespace zv {

class CScaleImage {
 public:
  sSize srcSize{0, 0};
  sSize dstSize{0, 0};
  sBox srcBox{0, 0, 0, 0};
  sBox dstBox{0, 0, 0, 0};
  sFXPos rate{0x10000, 0x10000};  // source pixels per destination pixel, 16.16

  CScaleImage() = default;
  virtual ~CScaleImage() = default;
  CScaleImage(const CScaleImage&) = delete;
  CScaleImage& operator=(const CScaleImage&) = delete;

  // Set by a destination that could not have a block (memory ran out): the run ends at the
  // next row, so that the rest of the picture asks for no more memory and warns no more,
  // and the scale reports failure.
  bool stopped = false;

  // Accumulators of the plain average (32-bit: four channels apart).
  virtual void addPixel(const void* p);
  virtual void addPixelWeighted(const void* p, float f);
  virtual void storePixel(void* dst, float t);
  // Colour weighted by alpha; a place without alpha becomes transparent white.
  virtual void addPixelAlpha(const void* p);
  virtual void addPixelAlphaWeighted(const void* p, float f);
  virtual void storePixelAlpha(void* dst, float t);
  virtual const void* srcPixelAddr(int32_t x, int32_t y) = 0;
  virtual void* dstPixelAddr(int32_t x, int32_t y) = 0;

  // Resamples box sb of the source into box db of the destination. False when
  // either box is empty after clipping or the run failed (the destination may
  // then be partly written).
  bool scale(const sBox& sb, const sBox& db);
  bool scale2(const sBox& sb, const sBox& db);
  // The average under rect (16.16 source coordinates) stored into dst; the
  // checked forms clip rect to the source first and return False when nothing
  // remains, leaving dst alone.
  bool calcSrcRect(void* dst, const sRect& rect);
  void calcSrcRectNC(void* dst, const sRect& rect);
  void calcSrcRectNC2(void* dst, const sRect& rect);

 protected:
  float acc[4] = {0, 0, 0, 0};  // R, G, B, A (8-bit kinds use the first)

  // A faster run with the same bytes as the general one, for the subclasses that
  // can take it; returns False to leave the run to the general path.
  virtual bool fastRun(bool alphaWeighted);
  // The general run over the prepared boxes.
  void run(bool alphaWeighted);
  void averageFootprint(void* dst, int64_t x0, int64_t y0, int64_t x1, int64_t y1, bool alphaWeighted);

 private:
  bool prepare(const sBox& sb, const sBox& db);
  bool scaleWith(const sBox& sb, const sBox& db, bool alphaWeighted);
  bool clipSrcRect(const sRect& rect, int64_t r[4]) const;
};

class CScaleImageTMTC : public CScaleImage {
 public:
  const TMTC* srcImg = nullptr;
  TMTC* dstImg = nullptr;
  CScaleImageTMTC(const TMTC* src, TMTC* dst) { reset(src, dst); }
  void reset(const TMTC* src, TMTC* dst);
  const void* srcPixelAddr(int32_t x, int32_t y) override;
  void* dstPixelAddr(int32_t x, int32_t y) override;

 protected:
  bool fastRun(bool alphaWeighted) override;
};

// A channel shown as a grey, opaque picture.
class CScaleImageCH2TMTC : public CScaleImage {
 public:
  const TChannel* srcImg = nullptr;
  TMTC* dstImg = nullptr;
  CScaleImageCH2TMTC(const TChannel* src, TMTC* dst) { reset(src, dst); }
  void reset(const TChannel* src, TMTC* dst);
  void addPixel(const void* p) override;
  void addPixelWeighted(const void* p, float f) override;
  void storePixel(void* dst, float t) override;
  // The source has no alpha: the alpha-weighted forms are the plain ones.
  void addPixelAlpha(const void* p) override { addPixel(p); }
  void addPixelAlphaWeighted(const void* p, float f) override { addPixelWeighted(p, f); }
  void storePixelAlpha(void* dst, float t) override { storePixel(dst, t); }
  const void* srcPixelAddr(int32_t x, int32_t y) override;
  void* dstPixelAddr(int32_t x, int32_t y) override;
};

// The accumulate and store operations of 8-bit data.
class CScaleImage8 : public CScaleImage {
 public:
  void addPixel(const void* p) override;
  void addPixelWeighted(const void* p, float f) override;
  void storePixel(void* dst, float t) override;
  void addPixelAlpha(const void* p) override { addPixel(p); }
  void addPixelAlphaWeighted(const void* p, float f) override { addPixelWeighted(p, f); }
  void storePixelAlpha(void* dst, float t) override { storePixel(dst, t); }
};

class CScaleImageCH : public CScaleImage8 {
 public:
  const TChannel* srcImg = nullptr;
  TChannel* dstImg = nullptr;
  CScaleImageCH(const TChannel* src, TChannel* dst);
  const void* srcPixelAddr(int32_t x, int32_t y) override;
  void* dstPixelAddr(int32_t x, int32_t y) override;
};

// Stores the average as a 16.16 fraction of 255 into a caller's int32_t
// (0..0x10000); used through calcSrcRect without a destination image.
class CScaleImageCH_fixp : public CScaleImageCH {
 public:
  explicit CScaleImageCH_fixp(const TChannel* src) : CScaleImageCH(src, nullptr) {}
  void storePixel(void* dst, float t) override;
};

// Raw byte planes: pixel (x, y) at buffer + x + y * width.
class CScaleImageBYTE : public CScaleImage8 {
 public:
  const uint8_t* srcImg = nullptr;
  uint8_t* dstImg = nullptr;
  CScaleImageBYTE(const uint8_t* src, uint8_t* dst, sSize srcSz, sSize dstSz);
  const void* srcPixelAddr(int32_t x, int32_t y) override;
  void* dstPixelAddr(int32_t x, int32_t y) override;
};

// Fills dst with colour and scales the whole source into it: into the whole of
// dst, or with centre set centred at its own size when it fits, else fitted.
bool fitImageInto(TMTC& dst, const TMTC& src, bool centre, uint32_t colour);
bool fitChannelInto(TMTC& dst, const TChannel& src, bool centre, uint32_t colour);
// A new image of size (or, with ownSize, only as large as the fitted picture)
// holding src fitted (proportional) or centred-or-fitted; nullptr on failure.
std::unique_ptr<TMTC> makeFittedImage(sSize size, const TMTC& src, bool ownSize, bool proportional,
                                      uint32_t colour);
// Rotates and scales an 8-bit plane about the destination's centre; (ox, oy) is
// the source point shown there. Places outside the source take fill.
bool transformByteImage(uint8_t* dst, const uint8_t* src, sSize dstSz, sSize srcSz, float ox, float oy,
                        float angle, float scaleX, float scaleY, uint8_t fill);
// Writes box of dst as 2 x 2 averages of src; a phase shifts the pairs one
// pixel back. Positions outside src count as transparent black.
void reduceHalfImage(TMTC& dst, const TMTC& src, const sBox& box, bool weighted, bool phaseX, bool phaseY);
// The weighted 2 x 2 reduction of n pixels d[i] from s0[2i], s0[2i + 1], s1[2i] and
// s1[2i + 1]: alpha (A + 3) >> 2 of the alpha sum A, each colour sum(c * a) div A,
// the colour bytes left as they were where A = 0.
void reduceWeightedRow(sBGRA* d, const sBGRA* s0, const sBGRA* s1, int32_t n);
// The same eight targets at a time on AVX2 (callers check the processor): returns how
// many it wrote, n rounded down to a multiple of eight.
int32_t reduceWeightedRowAVX2(sBGRA* d, const sBGRA* s0, const sBGRA* s1, int32_t n);
// The one-pixel form, which the vector form must match byte for byte.
void reduceWeightedRowPlain(sBGRA* d, const sBGRA* s0, const sBGRA* s1, int32_t n);

}  // namespace zv
