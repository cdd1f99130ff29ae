// The sparse 8-bit image: selection masks, layer masks and their mipmap levels.
// One byte per pixel in square blocks (64 by 64 by default). An unwritten block
// takes no memory and reads as its uniform value; the first write commits it,
// and shrinkMemory gives uniform blocks back.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "pixels/blocks.h"
#include "pixels/channel.h"

namespace zv {

class CBlockVMTC;

// The flat view of one block: a TChannel whose pixels are the block's memory,
// stored top-down. It never owns that memory; its width and height are the
// block unit, also where the block reaches past the image. Views are made for
// the moment they are needed (CBlockVCH::blockView) and must not outlive their
// store nor be used after their block was decommitted.
class TVChannel : public TChannel {
 public:
  // unit by unit bytes at mem (none for an uncommitted block); rows: the unit's
  // row offsets, kept by the store.
  TVChannel(void* mem, int32_t unit, const int64_t* rows);
  ~TVChannel() override { freeMembers(); }

  void freeMembers() override;  // lets go of everything, frees nothing
  bool Resize(int32_t, int32_t) override { return false; }
  uint64_t getImageDataBytes() const override { return FImageDataBytes; }
  int32_t getSkipLineSize() const override { return FSkipLineSize; }

  void commit(void* p) { m_pBuffer = static_cast<uint8_t*>(p); }

 private:
  int32_t FSkipLineSize;
  uint32_t FImageDataBytes;
};

class CBlockVCH : public CBlockImage {
 public:
  CBlockVCH(int32_t w, int32_t h);
  CBlockVCH(int32_t AWidth, int32_t AHeight, int32_t ABlocksize, uint32_t AInitAlpha);
  // A copy of src (which has the default block size): blocks share nothing.
  explicit CBlockVCH(CBlockVCH& src);
  ~CBlockVCH() override;

  uint32_t BgAlpha() const { return FInitAlpha; }

  bool isEnable() const override;
  void setDefaultBlockUnit() override;
  bool buildBlockTable() override;
  bool commitBlock(psBlockPack pack) override;
  bool initBlock(psBlockPack pack) override;
  // Null outside the grid and for an uncommitted block.
  void* seekPixelAddr(int32_t x, int32_t y, bool need) override;
  psBlockPack seekBlock(int32_t x, int32_t y, bool need) override;

  // The flat view of block p of this store, over its memory as it is now.
  TVChannel blockView(const SBlockPack* p) const {
    return TVChannel(blockAddr(p), FBlockUnit, static_cast<const int64_t*>(FYtblArray.ptr));
  }

  // Gives every block whose memory holds one value back; returns how many.
  int32_t shrinkMemory();

  // Pixels; reading never commits.
  uint32_t getColor(int32_t x, int32_t y);
  uint32_t PixelGet(int32_t x, int32_t y);
  uint32_t pixelGet2(int32_t x, int32_t y, uint32_t AOutsideValue);
  void setPixel(int32_t x, int32_t y, uint32_t col);
  uint8_t* seekPixelNC(int32_t x, int32_t y);
  uint8_t* seekPixel(int32_t x, int32_t y);
  int32_t copyLine(int32_t x, int32_t y, const uint8_t* src, int32_t len);
  // Commits every block it reads.
  int32_t getLine(int32_t x, int32_t y, uint8_t* dst, int32_t len);

  // Areas. copy: false when nothing of the box lies over this store, or when part of it
  // found no memory (warned; the rest is copied).
  bool copy(const TChannel& src, sPos& dpos, sBox& box);
  bool copy(const TChannel& src, int32_t dx, int32_t dy);
  bool copyTo(TChannel& dst, sPos& dpos, sBox& box, bool fast);
  bool copyTo(TChannel& dst, int32_t dx, int32_t dy, bool fast);
  bool fillArea(sBox& box, uint32_t color);
  bool fillArea(sRect& rect, uint32_t color);
  bool fillOutside(const sRect& rect, uint32_t val);
  bool fillOutside(const sBox& box, uint32_t val);
  bool effectXor(sBox& box, uint32_t mask);
  void FilterXor(uint32_t mask);
  bool findBlockRect(sRect& r);
  bool findBlockRect(sRect& ARect, uint32_t ADefaultValue);
  bool findRect(sRect& r);
  // stop(), when given, is asked once a column or row of the scan: false when it said yes.
  bool findRect(sRect& ARect, uint32_t ADefaultValue, const std::function<bool()>& stop = {});
  // Turned upside down, mirrored left to right, or turned by 180 degrees in place,
  // through a flat copy of the whole store; False, the store as it was, when that copy
  // or the memory of a block cannot be had.
  bool FlipTB();
  bool FlipLR();
  bool FlipUD();
  // The whole store as an 8-bit grey BMP file; False on failure.
  bool saveBmp(const std::string& path);
  // Quarter turns clockwise and anticlockwise into a new store; null on failure.
  std::unique_ptr<CBlockVCH> GetRot90();
  std::unique_ptr<CBlockVCH> GetRot270();

  // ---- Mask operations (vchMask.cpp) ----
  // This store is the mask m (0 .. 255, 255 selected). Boxes lie in the store,
  // positions in the target; each returns whether anything remained after
  // clipping, or False when a block could not be committed.
  // Alpha a becomes f * a / 255 with f = m (or 255 - m with AInvert).
  bool effectToAlphaChannel(TMTC& ADstImage, sPos ADstpos, sBox ASrcBox, bool AInvert);
  bool effectToAlphaChannel(CBlockVMTC& ADstBlockImage, sPos ADstpos, sBox ASrcBox, bool AInvert);
  // Box of src to dpos here: each destination byte d becomes fnPut(d, s). Unlike the
  // operations above, true also when nothing of the box lies over this store (nothing to
  // copy); false when either store has no memory or a block could not be had, the copy
  // then stopped part-way.
  bool copyArea(CBlockVCH& src, sPos dpos, sBox box, fptrMixPixel1 fnPut);
  bool copyArea(CBlockVCH& src, sPos dpos, sBox box, bool AInvert);
  bool copyArea(CBlockVCH& src, int32_t dx, int32_t dy, bool AInvert);
  // Growing and shrinking by one pixel: this store takes the 3 by 3 maximum or
  // minimum of src (same size; the edge pixel repeats beyond the image).
  bool makeInflateFast(CBlockVCH& src);      // over src's block rect grown by one
  bool makeInflateFast_Old(CBlockVCH& src);  // over src's block rect only
  bool makeDeflateFast(CBlockVCH& src);
  bool makeInflate(CBlockVCH& src);  // pixel by pixel, without row buffers
  bool makeInflateFastCore(CBlockVCH& src, const sRect& r);
  bool makeDeflateFastCore(CBlockVCH& src, const sRect& r);
  // Masks from layer pixels: luminance (inverted with inv) times alpha, or alpha.
  bool makeFromValue(CBlockVMTC& tc, bool inv);
  bool makeFromValue(const TMTC& tc, sPos dpos, bool inv);
  bool makeFromMask(CBlockVMTC& tc);
  bool makeFromMask(const TMTC& tc, sPos dpos);
  // Reduced grey drawings of the store.
  void FilterSmallenPart(TMTC& dst, int32_t dx, int32_t dy, int32_t dw, int32_t dh, int32_t sx, int32_t sy,
                         int32_t simgW, int32_t simgH, uint32_t ADefaultValue);
  bool FilterSmallenHQ(CBlockVCH& dst);

  // A span of row y (inside the image) without committing anything.
  void readSpan(int32_t x, int32_t y, int32_t n, uint8_t* out);

 private:
  void initRowTable();
  std::unique_ptr<CBlockVCH> rotated(bool clockwise);
  template <class Op>
  bool neighbourhood3(CBlockVCH& src, const sRect& r, Op op);
  template <class Op>
  bool neighbourhood3Naive(CBlockVCH& src, Op op);

  // Row offsets of a block (64-bit, as the views take them).
  SDynArray FYtblArray{0, nullptr, 0};
  uint32_t FInitAlpha = 0;
};

}  // namespace zv
