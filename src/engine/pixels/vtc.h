// The 32-bit tiled store of layer pixels and of every layer-sized scratch image:
// sBGRA pixels in square blocks (32 by 32 unless another edge is given). A block
// that was never written has no memory and reads everywhere as its uniform colour;
// a new store is uniformly transparent white (0x00FFFFFF). A flat view (TVMTC)
// over a block's memory lets every TMTC routine work on a block directly.
//
// Reads (getColor, PixelGet, getColor2, PixelGetY) never commit; writes,
// seekPixel, seekPixelNC and getLine do. Whole-block fills only change the
// uniform colour; shrinkMemory gives back blocks that became uniform again.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "pixels/blocks.h"
#include "pixels/channel.h"
#include "pixels/dynArray.h"

namespace zv {

class CBlockVCH;
class CPatObj;

// The largest block edge of the store.
inline constexpr int32_t kVMTCMaxBlockUnit = 32;

// The neutral background colour of a blend mode (alpha byte 0): what an empty
// layer of that mode is filled with. The mode is taken modulo 128; a value beyond
// the known modes answers white, the colour of the normal mode.
uint32_t getLayerModeBGColor(uint32_t mode);

// The classic blit pair of a blend mode: an area routine (destination, source, source
// box sx, sy, w, h, destination x, y, alpha) and its pixel routine.
using fptrOldBltArea = bool (*)(TMTC& dst, const TMTC& src, int32_t sx, int32_t sy, int32_t w, int32_t h,
                                int32_t x, int32_t y, uint8_t alpha);
struct SOldBltParam {
  fptrOldBltArea area;
  fptrPixelPut4core pixel;
};
// Multiply, add and subtract have their own pairs; every other mode blends the
// colour in by weight alpha * source alpha / 255 and keeps the destination alpha.
bool oldBltStdPart(TMTC& dst, const TMTC& src, int32_t sx, int32_t sy, int32_t w, int32_t h, int32_t x,
                   int32_t y, uint8_t alpha);
bool oldBltMulPart(TMTC& dst, const TMTC& src, int32_t sx, int32_t sy, int32_t w, int32_t h, int32_t x,
                   int32_t y, uint8_t alpha);
bool oldBltAddPart(TMTC& dst, const TMTC& src, int32_t sx, int32_t sy, int32_t w, int32_t h, int32_t x,
                   int32_t y, uint8_t alpha);
bool oldBltSubPart(TMTC& dst, const TMTC& src, int32_t sx, int32_t sy, int32_t w, int32_t h, int32_t x,
                   int32_t y, uint8_t alpha);
// The mode is taken modulo 128; never empty.
SOldBltParam getOldBltParam(uint32_t mode);

// The flat view of one block. Its width and height are the block unit (also where
// the block reaches past the image), it is stored top-down and never owns memory.
// Views are made on the stack for the moment they are needed (CBlockVMTC::blockView),
// so a block costs no view while it is not being worked on; a view must not
// outlive its store nor be used after its block was decommitted.
class TVMTC : public TMTC {
 public:
  // unit by unit pixels at mem (none for an uncommitted block); rows: the unit's
  // row offsets in bytes, kept by the store.
  TVMTC(void* mem, int32_t unit, const int64_t* rows);
  ~TVMTC() override { freeMembers(); }

  void freeMembers() override;  // lets go of everything, frees nothing
  bool Resize(int32_t, int32_t) override { return false; }
  using TMTC::Resize;
  uint64_t getImageDataBytes() const override { return FImageDataBytes; }
  int32_t getSkipLineSize() const override { return FSkipLineSize; }

  void commit(void* ptr) { m_pBuffer = static_cast<uint8_t*>(ptr); }

 private:
  int32_t FSkipLineSize;
  uint32_t FImageDataBytes;
};

class CBlockVMTC : public CBlockImage {
 public:
  CBlockVMTC(int32_t w, int32_t h);
  // blockSize must be a power of two from 1 to 32; any other edge leaves the store disabled.
  CBlockVMTC(int32_t w, int32_t h, int32_t blockSize);
  // A copy of src with its block edge: blocks share nothing.
  explicit CBlockVMTC(CBlockVMTC& src);
  ~CBlockVMTC() override;

  bool isEnable() const override;
  bool commitBlock(psBlockPack pack) override;
  bool initBlock(psBlockPack pack) override;
  // The pixel's address inside its block; none outside the grid or while the block is uncommitted.
  void* seekPixelAddr(int32_t x, int32_t y, bool need) override;
  psBlockPack seekBlock(int32_t x, int32_t y, bool need) override;

  uint32_t InitColor() const { return FInitColor.u32(); }
  // Uncommitted blocks made from now on stand for this colour.
  void setInitColor(uint32_t c) { FInitColor = sBGRA::fromU32(c); }
  // The flat view of block p of this store, over its memory as it is now.
  TVMTC blockView(const SBlockPack* p) const {
    return TVMTC(blockAddr(p), FBlockUnit, static_cast<const int64_t*>(FYtblArray.ptr));
  }

  // ---- pixels ----
  // 0 outside the block grid; a position past the image inside an edge block reads that block.
  uint32_t getColor(int32_t x, int32_t y);
  uint32_t PixelGet(int32_t x, int32_t y);   // clamped into the image
  uint32_t getColor2(int32_t x, int32_t y);  // FInitColor outside the image
  uint8_t PixelGetY(int32_t x, int32_t y);
  void setPixel(int32_t x, int32_t y, uint32_t col);
  sBGRA* seekPixelNC(int32_t x, int32_t y);
  sBGRA* seekPixel(int32_t x, int32_t y);

  // ---- rows (channel ch: 0 blue, 1 green, 2 red, 3 alpha) ----
  int32_t copyLine(int32_t x, int32_t y, int32_t ch, const uint8_t* src, int32_t len);
  // 1-bit pixels, highest bit first: a set bit is black, a clear bit white; alpha stays.
  int32_t copyLine1(int32_t x, int32_t y, const uint8_t* src, int32_t blen);
  // Commits every block it reads.
  int32_t getLine(int32_t x, int32_t y, int32_t ch, uint8_t* dst, int32_t len);

  // ---- fills and effects; box is clipped to the image in place ----
  bool maskImage(sBox& box, uint32_t mask, uint32_t data);
  bool fillImage(sBox& box, uint32_t color);
  bool fillImageAll(uint32_t color);
  bool clearImage(sBox& box, TLayerMode lm);
  bool clearImage(TLayerMode lm);
  bool setAlpha(sBox& box, uint32_t val);
  bool setAlphaAll(uint32_t val);
  bool effectXor(sBox& box, uint32_t mask);
  bool FilterXor(uint32_t mask);

  // ---- whole-image fills ----
  void FillAll(uint32_t AColor);
  bool PixelFill(uint32_t val);

  // ---- alpha masking and memory ----
  // The mask must be a CBlockVCH (std::bad_cast otherwise, before anything changes).
  bool bltMask(CBlockImage* ASrcMask, const sPos* ADstPos, const sBox* ASrcBox);
  int32_t shrinkMemory(bool AShrinkTransparent);
  // Only the blocks rect touches; none means the whole image.
  void shrinkMemory(const sRect* ARect, bool AShrinkTransparent);

  // ---- geometry, bounds, reductions and dumps (vtcGeometry.cpp) ----
  // Mirrors and half turns of box (none: the whole image) through a flat copy of the
  // whole store; blocks that come out uniform are given back. False when the flat
  // copy cannot be made or the box lies outside the image.
  bool flipLR(const sBox* box);
  bool flipTB(const sBox* box);
  bool rot180(const sBox* box);
  // Quarter turns into an image of H by W: clockwise dst (x, y) = (y, H - 1 - x),
  // anticlockwise dst (x, y) = (W - 1 - y, x). A flat dst that is too small is left
  // alone; a store dst is written where the turned image meets it, at ofs.
  void rot90(TMTC& dst, bool right);
  // False when a block of dst could not be allocated: dst then lacks those pixels.
  bool rot90(const sPos& ofs, CBlockVMTC& dst, bool right);
  // Cells of blocks that are committed or of a visible uniform colour; not clipped.
  bool findBlockRect(sRect* r);
  // The same, a committed block counting only when some pixel of it is visible.
  bool findVisibleRect(sRect* ARect);
  // The tight bounds of the pixels with alpha; commits nothing.
  bool findRect(sRect* r);
  // The same inside ASearchRect; commits every block it scans.
  bool findRect(const sRect* ASearchRect, sRect* AFindRect);
  // A half-size store with half the block edge and the same block grid; none for an
  // edge of 1 or when the store cannot be made.
  std::unique_ptr<CBlockVMTC> MakeMipmap();
  // The whole of dst stands for the store area (0, 0, docw, doch), nearest sample;
  // only the rectangle (dx, dy, dx + dw, dy + dh) is drawn. sx, sy are not used.
  void makePreview(TMTC& dst, int32_t dx, int32_t dy, int32_t dw, int32_t dh, int32_t sx, int32_t sy,
                   int32_t docw, int32_t doch);
  // Box-average preview of the store area (sx, sy, simgW, simgH) scaled to the whole
  // of dst, drawn only inside the rectangle.
  void FilterSmallenPart(TMTC& dst, int32_t dx, int32_t dy, int32_t dw, int32_t dh, int32_t sx, int32_t sy,
                         int32_t simgW, int32_t simgH);
  // 16 samples per destination pixel; commits every block of dst, then gives back
  // the uniform ones.
  void FilterSmallenHQ(CBlockVMTC& dst);
  // Debugging dumps: a 24-bit BMP of the colours, an 8-bit grey BMP of the alpha (which
  // commits every block).
  bool saveBmp(const std::string& path);
  bool saveBmpAlpha(const std::string& path);

  // ---- layer blits, mixes and channel transfers (vtcMix.cpp) ----
  // src into this store: fnPutA (destination, source, ASrcOpacity) per pixel; a
  // transparent uniform source block costs nothing.
  bool layerBlt(CBlockVMTC& src, uint8_t ASrcOpacity, fptrPixelPut4core fnPutA, sPos& dpos, sBox& box);
  // The classic blits of the first paint level: this store is the layer's image,
  // drawn with the pair of its blend mode at its opacity; every drawn piece of a
  // store destination ends opaque.
  bool oldBltTo(CBlockVMTC& dst, TLayerMode mode, uint8_t opacity, sPos& dpos, sBox& box);
  bool layerOldBltTo(TMTC& dst, TLayerMode mode, uint8_t opacity, sPos& dpos, sBox& box);
  // Two-alpha mixes: the destination alpha is first scaled by dA, then the source is
  // put with sA. Nothing happens (false) when sA is 0.
  bool mixWith(CBlockVMTC& src, sPos& dpos, sBox& box, uint8_t dA, uint8_t sA, fptrPixelPut4core fnPut);
  bool mixWithEx(CBlockVMTC& src, sPos& dpos, sBox& box, uint8_t dA, uint8_t sA, const sTCMixParam* mix);
  bool mixTo(TMTC& dst, sPos& dpos, sBox& box, uint8_t dA, uint8_t sA, fptrPixelPut4core fnPut);
  bool mixToEx(TMTC& dst, sPos& dpos, sBox& box, uint8_t dA, uint8_t sA, const sTCMixParam* mix);
  // A clipped layer src onto its base (this store): only where the base holds
  // pixels with alpha. Both stores must have the same block edge.
  bool clipBltBlkTCToLyr(CBlockVMTC& src, uint8_t AOpacity, fptrPixelPut4core fnPutA, const sPos& dpos,
                         const sBox& box, bool part);
  void clipBltBlkTCFrom(CBlockVMTC& src, const sPos& dpos, const sBox& box, uint8_t alpha,
                        fptrPixelPut4core fnPut);
  // One piece of src (read clamped into src) at in-block position dpos of dstBlock;
  // pixels that would fall outside the block are not written.
  void clipBltBlkTCToBlk(psBlockPack dstBlock, CBlockVMTC& src, const sPos& dpos, const sBox& srcBox,
                         uint8_t alpha, fptrPixelPut4core fnPut);
  void bltBlkTCToBlk(psBlockPack dstBlock, CBlockVMTC& src, const sPos& dpos, const sBox& srcBox,
                     uint8_t alpha, fptrPixelPut4core fnPut);
  // The union d + v - d * v / 255 of channel AType into the channel; uniform blocks
  // of alpha 0 are skipped. The older form stores a uniform block's byte instead.
  bool bltToChannel(TChannel& ADstChannel, sPos& ADstPos, sBox& ASrcBox, TChannelType AType);
  bool bltToChannelBefore5504(TChannel& ADstChannel, sPos& ADstPos, sBox& ASrcBox, TChannelType AType);

  // ---- plain copies and opacity blits (vtcBlit.cpp) ----
  // Boxes are in the source, positions in the destination; unless said otherwise
  // both are clipped in place and false means nothing remained.
  // Committed blocks through TMTC::bltEx with alpha; uniform blocks are stored
  // unchanged whatever alpha is (with fast, transparent ones are skipped).
  bool bltTo(TMTC& dst, sPos& dpos, sBox& box, uint8_t alpha, bool fast);
  bool bltTo(TMTC& dst, int32_t dx, int32_t dy, uint8_t alpha, bool fast);
  // bltTo(dst, 0, 0, 255, false) into a dst that already holds `filled` over the
  // store's extent: uniform blocks of that colour are not written again.
  bool copyOver(TMTC& dst, uint32_t filled);
  // Whether dst already reads `filled` wherever copyOver(dst, filled) would leave it as
  // it is (uniform blocks of that colour, over the store's extent from dst's corner);
  // the pixels copyOver writes are not looked at. False when that cannot be told.
  bool holdsSkippedAs(const TMTC& dst, uint32_t filled);
  // The colour of the top-left block when it is uniform.
  bool cornerUniform(uint32_t& col);
  void CopyToEx(TMTC& ADstImage, sPos& ADstPos, sBox& ASrcBox);
  // Commits every block it touches, even with alpha 0.
  bool bltFrom(const TMTC& src, sPos& dpos, sBox& box, uint8_t alpha);
  bool bltFrom(const TMTC& src, int32_t dx, int32_t dy, uint8_t alpha);
  // Block for block, uniform blocks kept uniform where they cover a whole block here.
  // Unlike the members above, true also when nothing of the box lies over this store
  // (nothing to copy); false when either store is disabled or a block or the block
  // table could not be had (warned): the copy then stopped part-way.
  bool copyArea(CBlockVMTC& src);
  bool copyArea(CBlockVMTC& src, sPos& dpos, sBox& box);

  // ---- flat into store through a put routine (vtcBlit.cpp) ----
  // ABlendFunc (destination pixel, source colour, weight); the source alpha is folded
  // into the weight. Block masks must be CBlockVCH (std::bad_cast otherwise). A null
  // pattern position anchors the pattern at the clipped corner. Each stops at the
  // first destination block that cannot be committed and returns false.
  bool bltFromEx(const TMTC& ASrcImage, sPos& ADstPos, sBox& ASrcBox, uint8_t AAlpha,
                 fptrPixelPut4core ABlendFunc);
  bool bltFromExWithPattern(const TMTC& ASrcImage, CPatObj& APattern, sPos& ADstPos, sBox& ASrcBox,
                            const sPos* APatternPos, uint8_t AAlpha, fptrPixelPut4core ABlendFunc);
  bool bltFromExWithMask(const TMTC& ASrcImage, CBlockImage& AMaskImage, sPos& ADstPos, const sPos& AMaskPos,
                         sBox& ASrcBox, uint8_t AAlpha, uint8_t ADefaultMaskValue,
                         fptrPixelPut4core ABlendFunc);
  bool bltFromExWithPatternAndMask(const TMTC& ASrcImage, CPatObj& APattern, CBlockImage& AMaskImage,
                                   sPos& ADstPos, const sPos& AMaskPos, sBox& ASrcBox,
                                   const sPos* APatternPos, uint8_t AAlpha, uint8_t ADefaultMaskValue,
                                   fptrPixelPut4core ABlendFunc);

 private:
  // bltTo, leaving uniform blocks of colour *filled alone (none: write every block).
  bool bltToSkipping(TMTC& dst, sPos& dpos, sBox& box, uint8_t alpha, bool fast, const uint32_t* filled);
  void initRowTable();
  bool shrinkBlock(psBlockPack p, bool AShrinkTransparent);
  // The pixel a quarter turn brings to (x, y) of the turned image.
  uint32_t turnedPixel(int32_t x, int32_t y, bool right);

  // Row offsets in bytes of a block (64-bit, as the views take them).
  SDynArray FYtblArray{0, nullptr, 0};
  sBGRA FInitColor = sBGRA::fromU32(0x00FFFFFF);
};

}  // namespace zv
