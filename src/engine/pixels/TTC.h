// The display canvas: a 32-bit image stored bottom-up, the layout a screen bitmap
// has, so the desktop program can show the same memory without a copy. Its frame and
// copy drawing work on our own pixels; drawing text goes through an interface the
// desktop program implements.
#pragma once
#include <cstdint>
#include <string>

#include "pixels/channel.h"

namespace zv {

// Draws text onto a canvas; the desktop program supplies it, and hands it to each call.
class TTCTextPainter {
 public:
  virtual ~TTCTextPainter() = default;
  // Draws str into box with a transparent background; frmt holds the layout flags.
  virtual bool drawText(TMTC& canvas, const void* font, const sBox& box, const std::u16string& str,
                        uint32_t frmt) = 0;
};

// Text layout flags of drawText.
enum : uint32_t {
  DT_RIGHT = 0x0002,
  DT_VCENTER = 0x0004,
  DT_SINGLELINE = 0x0020,
  DT_END_ELLIPSIS = 0x8000,
};

// Raster operations of copy: the colour bytes combined with the source.
enum : uint32_t {
  SRCCOPY = 0x00CC0020,
  SRCPAINT = 0x00EE0086,
  SRCAND = 0x008800C6,
  SRCINVERT = 0x00660046,
};

class TTC : public TMTC {
 public:
  TTC() = default;
  explicit TTC(bool makeDC) { FMakeDC = makeDC; }
  TTC(const sSize& sz, bool mk) : TTC(sz.x, sz.y, mk) {}
  TTC(int32_t x, int32_t y, bool mk) {
    FMakeDC = mk;
    Resize(x, y);
  }
  // A copy would take the top-down layout of a plain image: make a new canvas and copyArea instead.
  TTC(const TTC&) = delete;
  ~TTC() override { TTC::freeMembers(); }

  void initMembers() override;
  void freeMembers() override;
  // Sizes below 2 become 1. When the pixel memory cannot be had the canvas is left
  // 0 x 0 and false returned, so a later call with the same size tries again.
  bool Resize(int32_t x, int32_t y) override;
  using CDibCore::Resize;
  int32_t getSkipLineSize() const override { return -m_dwWidth; }

  // The opposite direction: the whole of img into this canvas at (x, y) with a
  // raster operation on the colour bytes (alpha stays). False for other operations.
  bool copy(const TMTC& img, int32_t x, int32_t y, uint32_t rop);
  bool copy(const TMTC& img, const sPos& pos, uint32_t rop) { return copy(img, pos.x, pos.y, rop); }

  // Drawing in screen colours (red in the low byte); the fourth byte stays.
  void drawFrame(const sRect& R, uint32_t col);
  void drawFrame(const sBox& box, uint32_t col) { drawFrame(boxToRect(box), col); }
  // frmt 0: one line, vertically centred, right aligned, ellipsis at the end. Without a
  // painter nothing is drawn and the result is false.
  bool drawText(TTCTextPainter* painter, const void* font, const sBox& box, const std::u16string& str,
                uint32_t frmt);

 private:
  bool FMakeDC = true;
};

}  // namespace zv
