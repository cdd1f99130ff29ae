// The flat pixel buffers: one piece of memory per picture, rows reached through a
// row-offset table so that top-down images, bottom-up images and views of other
// memory (tile blocks) share every pixel routine.
#pragma once
#include <cstdint>

#include "pixels/exUtils.h"
#include "pixels/pixel.h"

namespace zv {

class TMTC;
class TChannel;
struct SPutContext;
class CPatObj;
class CBlockImage;
struct sTCMixParam;

// The 40-byte information header of a device-independent bitmap.
struct BITMAPINFOHEADER {
  uint32_t biSize;
  int32_t biWidth;
  int32_t biHeight;
  uint16_t biPlanes;
  uint16_t biBitCount;
  uint32_t biCompression;
  uint32_t biSizeImage;
  int32_t biXPelsPerMeter;
  int32_t biYPelsPerMeter;
  uint32_t biClrUsed;
  uint32_t biClrImportant;
};
static_assert(sizeof(BITMAPINFOHEADER) == 40);

// Sums of colour components.
struct sdRGBA {
  uint32_t R, G, B, A;
};

// The pixel data of an image: size, memory and row offsets. Row offsets are
// 64-bit so that pictures beyond 2 GB address correctly.
struct TCDataStruct {
  int32_t m_dwWidth = 0;
  int32_t m_dwHeight = 0;
  uint8_t* m_pBuffer = nullptr;
  int64_t* m_pTable = nullptr;  // byte offset of each row from m_pBuffer
};
using pTCDataStruct = TCDataStruct*;

// No checks: the caller guarantees the coordinates.
inline uint8_t* tcdsSeek8(const TCDataStruct& d, int32_t x, int32_t y) { return d.m_pBuffer + d.m_pTable[y] + x; }
inline sBGRA* tcdsSeek32(const TCDataStruct& d, int32_t x, int32_t y) {
  return reinterpret_cast<sBGRA*>(d.m_pBuffer + d.m_pTable[y] + int64_t(x) * 4);
}

// The common clip of every copy and blend between two images: box is a rectangle
// of the source, dpos where its top-left corner goes; both move together.
// Pixels per metre of a resolution in dots per inch, truncated; pinned to the
// 32-bit range of the bitmap header fields.
int32_t pelsPerMeterOfDpi(int32_t dpi);

bool clipBltArea(const sSize& dstSize, const sSize& srcSize, sPos& dpos, sBox& box);

// Routine types of the fills and copies.
using fptrModifyPixel1 = void (*)(uint8_t* p, bool edge);
// Puts one pixel into one channel byte.
using fptrMapToChannel = void (*)(uint8_t* dst, const sBGRA* src);

// The signed product table: entry [w][c] = trunc(w * d * 2 / 255) as a signed byte,
// d being c read as a signed byte. Filled at compile time, so it is ready before any
// static object of any file is constructed.
extern const int8_t (&signedProductTable)[256][256];

// Moves p towards v by w/255 without a division; 0 leaves it, 255 copies exactly.
inline void blendByteTable(uint8_t* p, uint8_t v, uint8_t w) {
  if (w == 0) return;
  if (w == 255) {
    *p = v;
    return;
  }
  *p = uint8_t(*p + signedProductTable[w][uint8_t((v >> 1) - (*p >> 1))]);
}
// The same for blue, green and red; alpha stays.
void blendPixelTable(sBGRA* p, uint32_t c, uint8_t w);

// The base of the flat buffers. A subclass that overrides freeMembers must call
// its own freeMembers from its destructor (the base destructor only runs the base one).
class CDibCore : public TCDataStruct {
 public:
  CDibCore() { initMembers(); }
  virtual ~CDibCore() { CDibCore::freeMembers(); }
  CDibCore(const CDibCore&) = delete;
  CDibCore& operator=(const CDibCore&) = delete;

  virtual void initMembers();
  virtual void freeMembers();
  virtual void freeImage() { freeMembers(); }
  virtual bool isEnable() const { return m_pBuffer != nullptr && m_pTable != nullptr; }
  virtual bool Resize(int32_t x, int32_t y) = 0;
  virtual uint64_t getImageDataBytes() const = 0;
  virtual uint32_t getPixelBytes() const = 0;
  // Signed distance from a pixel to the one below it, in the buffer's own elements.
  virtual int32_t getSkipLineSize() const = 0;
  virtual void* seek(int32_t x, int32_t y) const = 0;

  static bool isAvailable(const CDibCore* img) { return img != nullptr && img->isEnable(); }
  bool Resize(const sSize& sz) { return Resize(sz.x, sz.y); }
  bool isTopDown() const { return getSkipLineSize() > 0; }
  bool clipping(sRect& r) const { return intersectRect(r, rectOfSize(size())); }
  bool clipping(sBox& box) const { return clipBoxToRect(box, rectOfSize(size())); }
  bool getBox(sBox& box) const {
    box = {0, 0, m_dwWidth, m_dwHeight};
    return isEnable();
  }

  int32_t width() const { return m_dwWidth; }
  int32_t height() const { return m_dwHeight; }
  sSize size() const { return {m_dwWidth, m_dwHeight}; }
  // Large buffers that are mostly never drawn on (the flow image, the merged pyramid)
  // let their whole fills make pages on first touch; the content reads the same.
  void setLazyFill(bool on) { FLazyFill = on; }
  // Its pages go back to the system when it is freed, never kept for a later buffer:
  // a picture let go while a window stays open would otherwise stay resident beside it.
  void giveBackPagesOnFree() { FGiveBack = true; }
  uint8_t* rowAddr(int32_t y) const { return m_pBuffer + m_pTable[y]; }

 protected:
  // Zero-filled pixel memory; none for 0 bytes or when it cannot be had. Large buffers
  // come from the page mapper (PixelMemory.h), so whole fills of them can stay lazy.
  // Without cleared, memory that is reused may come back holding old bytes (PixelMemory.h).
  uint8_t* allocPixels(uint64_t bytes, bool cleared = true);
  void freePixels();
  // The pixel memory as one run of bytes, when it is a mapped buffer of our own whose
  // whole fills may be left to first touch (not while eager fills are forced).
  bool lazyFillable() const;

  uint64_t FMappedBytes = 0;  // the size of a mapped buffer; 0 for heap memory and views
  bool FLazyFill = false;
  // The mapping came from one kept for reuse: its pages are made already.
  bool FReusedPages = false;
  bool FGiveBack = false;
  // The row table; none when it cannot be had.
  static int64_t* allocTable(int32_t rows);
  // bytes = x * y * pixelBytes in 64 bits; false for negative or unaddressable sizes.
  static bool imageBytes(int32_t x, int32_t y, uint32_t pixelBytes, uint64_t& bytes);
};

// The 32-bit BGRA image, stored top-down.
// A 32-bit picture of the platform (the desktop program hands its QImage over in
// ARGB32 or RGB32) as plain memory: width by height pixels of four bytes in this
// image's byte order, rows `stride` bytes apart, top row first. The engine never sees
// the platform's own class.
struct SPlatformImage {
  const void* bits = nullptr;
  int32_t width = 0, height = 0;
  int64_t stride = 0;
  // Memory that really holds the pixels the fields describe.
  bool valid() const { return bits && width >= 0 && height >= 0 && stride >= int64_t(width) * 4; }
};

class TMTC : public CDibCore {
 public:
  TMTC() = default;
  TMTC(int32_t x, int32_t y) { Resize(x, y); }
  // A copy of the platform picture, every pixel opaque (an invalid picture gives none).
  explicit TMTC(const SPlatformImage& src);
  explicit TMTC(const sSize& sz) { Resize(sz.x, sz.y); }
  explicit TMTC(const TMTC& src);

  bool Resize(int32_t x, int32_t y) override;
  using CDibCore::Resize;
  // As Resize, for a caller that writes every pixel before any is read (or frees the
  // picture unread): the pixels are not cleared first and may hold anything.
  bool ResizeToOverwrite(int32_t x, int32_t y) { return resize(x, y, false); }
  uint64_t getImageDataBytes() const override { return uint64_t(uint32_t(m_dwWidth)) * uint32_t(m_dwHeight) * 4; }
  uint32_t getPixelBytes() const override { return 4; }
  int32_t getSkipLineSize() const override { return m_dwWidth; }
  void* seek(int32_t x, int32_t y) const override { return tcdsSeek32(*this, x, y); }
  sBGRA* pixel(int32_t x, int32_t y) const { return tcdsSeek32(*this, x, y); }

  void copyPixels(const TMTC& src);
  bool isTransparent() const;
  uint32_t getColor(int32_t x, int32_t y) const { return pixel(x, y)->u32(); }
  uint32_t PixelGet(int32_t x, int32_t y) const;
  uint8_t PixelGetY(int32_t x, int32_t y) const;
  void PixelGetAdd(int32_t x, int32_t y, uint32_t& R, uint32_t& G, uint32_t& B) const;
  bool setColor(int32_t x, int32_t y, uint32_t col, uint8_t a);
  void zv11_PixelPut(int32_t x, int32_t y, uint32_t color, uint8_t alpha);

  void PixelFill(uint32_t color) { fillAll(color); }
  void fillAll(uint32_t color);
  // Rows [y0, y1) filled with color, like fillAll on those rows.
  void fillRows(int32_t y0, int32_t y1, uint32_t color);
  // The same written at once on fresh pages, for rows about to be drawn over whole.
  void fillRowsFresh(int32_t y0, int32_t y1, uint32_t color);
  // Rows [y0, y1) on new memory for a caller about to write every pixel of them: what
  // their whole pages held is lost (lazily filled buffers; others keep their pixels).
  void freshRows(int32_t y0, int32_t y1);
  // Every page of the picture made ahead of a write of every pixel, the pixels kept
  // (mapped buffers; others are left as they are).
  void prepareWholeWrite();
  // After rows [y0, y1) were written whole: their long runs of one colour go back to
  // first-touch pages (lazily filled buffers only; the pixels stay as they are).
  // written: every page of those rows was just written (see pixmem::releaseUniformPages).
  void releaseUniformRows(int32_t y0, int32_t y1, bool written = false);
  // As above, where only the pixels of `written` were just written: the pages holding
  // one of them are known to hold memory of their own, the rest are looked up.
  void releaseUniformRows(int32_t y0, int32_t y1, const sRect& written);
  // Whether every pixel of rows [y0, y1), ANDed with mask, equals want, told without
  // making a page of a lazily filled buffer; false when that cannot be told.
  bool rowsEvery(int32_t y0, int32_t y1, uint32_t mask, uint32_t want) const;
  // The first pixel of row y as told without making a page; false when it cannot be.
  bool rowsValue(int32_t y, uint32_t& value) const;
  // box (inside the image) filled with col, as fillBoxNC; rows that already read as col
  // are left alone and whole rows are filled lazily, so that a large buffer holding the
  // colour already, or to be filled whole, makes no pages.
  void fillBoxLazily(const sBox& box, uint32_t col);
  void fillImageAll(uint32_t color);
  bool fillBox(sBox& box, uint32_t col, uint8_t a, fptrPixelPut4core fnPut);
  bool fillBoxNC(const sBox& box, uint32_t col, uint8_t a, fptrPixelPut4core fnPut);
  bool fillBox(sBox& box, uint32_t col, uint8_t a);
  bool fillBox(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t col, uint8_t a);
  bool fillBox(sBox& box, uint32_t col);
  bool fillBoxNC(const sBox& box, uint32_t col);
  bool fillBox(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t col);
  bool maskImage(sBox& box, uint32_t mask, uint32_t data);
  bool setAlphaPart(sBox& box, uint8_t val) { return maskImage(box, 0xFF000000u, uint32_t(val) << 24); }
  void setAlphaAll(uint8_t val);
  bool effectXor(sBox& box, uint32_t mask);
  void FilterXor(uint32_t mask);
  bool findRect(sRect& r) const;

  // ---- Area copies, blits and blends (TrueCnvs.cpp) ----
  void copyArea(int32_t dx, int32_t dy, const TMTC& src);
  bool copyArea(const TMTC& src, sPos& dpos, sBox& sbox);
  bool copyArea(const TChannel& ch, sPos& dpos, sBox& sbox);
  // A box of the platform picture, clipped against both, its pixels copied as they are.
  bool copyArea(const SPlatformImage& src, sPos& dpos, sBox& sbox);
  bool copyArea(const TChannel& ch, sPos& dpos, sBox& sbox, uint32_t col, fptrPixelPut4core fnPut);
  void copyAreaNC(const TMTC& src, const sBox& box);
  void copyAreaNC(const TMTC& src, const sPos& dpos, const sBox& box);

  bool bltPartEx2(TMTC& target, sPos& dpos, sBox& box, uint8_t alpha, fptrPixelPut4core fnPut) const;
  bool bltPartEx2(TMTC& target, int32_t sx, int32_t sy, int32_t w, int32_t h, int32_t x, int32_t y,
                  uint8_t alpha, fptrPixelPut4core fnPut) const;
  void bltPartEx2NC(TMTC& target, const sPos& dpos, const sBox& box, uint8_t alpha, fptrPixelPut4core fnPut) const;
  bool bltEx(TMTC& dst, sPos& dp, sBox& sbx, uint8_t a) const;
  bool bltEx(TMTC& dst, int32_t x, int32_t y, uint8_t a) const;
  bool zv11_BltPart(TMTC& dst, int32_t sx, int32_t sy, int32_t w, int32_t h, int32_t x, int32_t y,
                    uint8_t alpha) const;
  bool zv11_BltPart(TMTC& dst, const sPos& dpos, const sBox& box, uint8_t alpha) const;
  bool zv11_BltFill(const sBox& box, uint32_t color, uint8_t alpha);
  bool zv11_BltFill(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t color, uint8_t alpha);
  bool BltMulPart(TMTC& target, int32_t sx, int32_t sy, int32_t w, int32_t h, int32_t x, int32_t y,
                  uint8_t alpha) const;
  bool BltAddPart(TMTC& target, int32_t sx, int32_t sy, int32_t w, int32_t h, int32_t x, int32_t y,
                  uint8_t alpha) const;
  bool BltSubPart(TMTC& target, int32_t sx, int32_t sy, int32_t w, int32_t h, int32_t x, int32_t y,
                  uint8_t alpha) const;
  bool bltWithKey(const TMTC& src, int32_t x, int32_t y, uint32_t key, uint8_t alpha);
  bool bltWithKey(const TMTC& src, const sPos& pos, uint32_t key, uint8_t alpha);

  // Two-alpha mixes: the destination alpha is first scaled by dA, then the source put with sA.
  bool mixWith(const TMTC& srcTC, sPos& dpos, sBox& box, uint8_t dA, uint8_t sA, fptrPixelPut4core fnPut);
  bool mixFill(sBox& box, uint32_t col, uint8_t dA, uint8_t sA, fptrPixelPut4core fnPut);
  // The same first step, then the two-step mix of the record (mixPixelWithParam).
  bool mixWithEx(const TMTC& srcTC, sPos& dpos, sBox& box, uint8_t dA, uint8_t sA, const sTCMixParam* mix);
  bool mixFillEx(sBox& box, uint32_t col, uint8_t dA, uint8_t sA, const sTCMixParam* mix);

  void convert32to24(uint32_t bgCol);
  bool bltToChannel(TChannel& ADstChannel, sPos& ADstPos, sBox& ASrcBox, TChannelType AType) const;
  bool mapToChannel(TChannel& channel, sPos& point, fptrMapToChannel fn, sBox& box) const;
  bool lumaToChannel(TChannel& channel, sPos& point, sBox& box) const;
  bool makeLumaChannel(TChannel& channel) const;

 private:
  bool resize(int32_t x, int32_t y, bool cleared);
};

// The 8-bit single-channel image, stored bottom-up (row 0, the top row, is last in memory).
class TChannel : public CDibCore {
 public:
  TChannel() = default;
  TChannel(int32_t x, int32_t y) { Resize(x, y); }
  explicit TChannel(const sSize& sz) { Resize(sz.x, sz.y); }
  explicit TChannel(const TChannel& src);

  // Never keeps anything: resizing a channel to its own size clears it.
  bool Resize(int32_t x, int32_t y) override;
  using CDibCore::Resize;
  uint64_t getImageDataBytes() const override { return uint64_t(uint32_t(m_dwWidth)) * uint32_t(m_dwHeight); }
  uint32_t getPixelBytes() const override { return 1; }
  int32_t getSkipLineSize() const override { return -m_dwWidth; }
  void* seek(int32_t x, int32_t y) const override { return tcdsSeek8(*this, x, y); }
  uint8_t* byteAt(int32_t x, int32_t y) const { return tcdsSeek8(*this, x, y); }
  uint8_t* seekCheck(int32_t x, int32_t y) const {
    return isInsideSize(x, y, m_dwWidth, m_dwHeight) ? byteAt(x, y) : nullptr;
  }

  uint32_t getColor(int32_t x, int32_t y) const { return *byteAt(x, y); }
  uint8_t PixelGet(int32_t x, int32_t y) const;
  uint8_t GetColorSafety(int32_t AX, int32_t AY, uint8_t ADefault) const {
    const uint8_t* p = seekCheck(AX, AY);
    return p ? *p : ADefault;
  }
  uint8_t GetBilinerValue(float AX, float AY, uint8_t ADefault) const;
  bool setColor(int32_t x, int32_t y, uint8_t col, uint8_t a);
  void zv11_PixelPut(int32_t x, int32_t y, uint8_t color, uint8_t alpha);
  void PixelFill(uint8_t color);
  bool fillBox(sBox& box, uint8_t alpha);
  bool fillBox(int32_t x, int32_t y, int32_t w, int32_t h, uint8_t alpha);
  bool effectXor(sBox& box, uint32_t mask);
  bool findRect(sRect& r) const;

  // ---- Copies (TrueCnvs.cpp) ----
  bool Blt(TChannel& target, int32_t dx, int32_t dy) const;
  bool BltPart(TChannel& target, sPos& dpos, sBox& box) const;
  bool bltEx(const TChannel& src, sPos& dpos, sBox& box, fptrMixPixel1 fnPut);

  // ---- Drawing: discs, spans, polygons, growing (channelDraw.cpp) ----
  // mx, my: centre; r: radius; alpha: 0..1. ifAboveOnly only ever raises a byte. The form
  // that takes a put context paints through its channel pixel hook.
  void exDrawCircle8(const SPutContext& k, float mx, float my, float r, uint8_t color, float alpha,
                     bool antialias, bool ifAboveOnly);
  void zv11_DrawCircle(float mx, float my, float r, uint8_t color, float alpha, bool ifAboveOnly, bool doSmooth);
  void zv61DrawAntiXLine(float x1, float x2, int32_t y, uint8_t color, float alpha, bool ifAboveOnly);
  void zv61DrawAntiYLine(float y1, float y2, int32_t x, uint8_t color, float alpha, bool ifAboveOnly);
  void exDrawAntiXLine(const SPutContext& k, float mx, float my, float r, uint8_t color, float alpha,
                       bool ifAboveOnly);
  void exDrawAntiYLine(const SPutContext& k, float mx, float my, float r, uint8_t color, float alpha,
                       bool ifAboveOnly);
  // p[0] .. p[num - 1] is a closed path (the last point repeats the first).
  void DrawPolyRect(const sPos* p, int32_t num);
  // Closes the path in p[num]: the caller's array holds num + 1 points.
  void DrawPolygon(sPos* p, int32_t num);
  void drawPattern(const SPutContext& k, float ofsX, float ofsY, float w, float h, float pitX, float pitY,
                   float r);
  void makeInflateNA(uint8_t vIn);
  void makeInflate(uint8_t vIn, uint8_t vEdge);
  void makeInflateAA(uint8_t vIn);
  bool modifyEdge(sBox& box, fptrModifyPixel1 fnModify);
};

}  // namespace zv
