// Where a printed picture goes on the sheet, and the preview's miniature of it: the
// arithmetic of printing without the printer, so that it is tested in plain numbers.
// Lengths on the sheet are printer dots; the placement record keeps millimetres.
#pragma once
#include <cstdint>
#include <string>

#include "pixels/exUtils.h"

namespace zv {

class TMTC;

// How a document is printed: copies across and down, fitted to the printable area or at
// its physical size times Scale, centred on the sheet or at Left/Top millimetres.
struct TPrintValue {
  int32_t RepeatX = 1, RepeatY = 1;
  bool Auto = false;
  bool Center = true;
  float Left = 0, Top = 0;
  float Scale = 1;
};

enum TPrinterOrientation : uint8_t { poPortrait, poLandscape };

// The facts of the current printer; Printable is relative to the sheet's top-left.
struct TPrinterInfo {
  std::string DeviceName, PortName, FormName;
  sSize Physical{0, 0};
  sRect Printable{0, 0, 0, 0};
  sSize DPI{0, 0};
  int32_t Color = 2;  // 1 monochrome, 2 colour
  int32_t Copies = 1;
  TPrinterOrientation Orientation = poPortrait;
};

// The placement of one copy in printer dots: the grid's top-left and one tile's size.
struct SPrintPlacement {
  int32_t left = 0, top = 0, width = 0, height = 0;
  friend bool operator==(const SPrintPlacement&, const SPrintPlacement&) = default;
};

constexpr int32_t kPrintDpiMin = 72, kPrintDpiMax = 600;
constexpr int32_t kPrintRepeatMax = 25;

// The paper's resolution as printing reads it: 72 .. 600.
int32_t printResolution(int32_t paperDpi);
// Millimetres to dots at res dots per inch and back, as the length dialogs convert.
float mmToDots(float mm, float res);
float dotsToMm(float dots, float res);

// The printed grid of a paper of paperSize pixels at paperDpi, in the printer's dots.
// Repeat counts below 1 count as 1.
SPrintPlacement computePrintPlacement(const TPrintValue& v, const TPrinterInfo& printer, sSize paperSize,
                                      int32_t paperDpi);

// The preview's miniature: rect of dst (dstW x dstH words 0xAARRGGBB, top-down rows
// without gaps) receives repeat.x x repeat.y copies of src, each preview pixel the
// average of quality x quality samples, opaque. Pixels of rect outside dst are left alone.
void drawPrintPreview(const TMTC& src, uint32_t* dst, int32_t dstW, int32_t dstH, sRect rect, sSize repeat,
                      int32_t quality);

// ---- the preview form's arithmetic (single precision, as the form keeps it) ----
struct SPrintSizeF {
  float x = 0, y = 0;
};

// One tile fitted into the printable area split repeats ways, keeping the picture's
// aspect ratio.
SPrintSizeF fitPrintTile(const sRect& printable, sSize repeats, sSize picture);
// The grid's offset that centres it on the whole sheet.
SPrintSizeF centerPrintOffset(sSize physical, sSize repeats, SPrintSizeF tile);
// One tile at Scale times the picture's physical size.
SPrintSizeF scaledPrintTile(sSize picture, int32_t picturePpi, sSize printerDpi, float scale);
// The scale the form shows: logical = dots per picture pixel, physical = printed size
// over the picture's own size at its resolution.
float logicalPrintScale(SPrintSizeF tile, sSize picture);
float physicalPrintScale(SPrintSizeF tile, sSize picture, int32_t picturePpi, int32_t printerDpiX);
// The scale range in percent: logical (dots per pixel x 100) or physical.
void printScaleRange(sSize picture, int32_t picturePpi, int32_t printerDpiX, bool physical, float& lo,
                     float& hi);
// The allowed printed width (or, with the sides swapped, height) in millimetres: the
// longer printed side at most 1000 mm, the shorter at least 10 mm.
void printSideRangeMm(float side, float otherSide, float& lo, float& hi);

// The sheet drawn into a square preview box of boxSide pixels: its outline (right and
// bottom exclusive), the longer side boxSide - 8 pixels, centred.
sRect previewSheetRect(sSize physical, int32_t boxSide);
// The grid's rectangle in the preview: inner is the sheet's inside, physical the sheet.
sRect previewGridRect(const sRect& inner, sSize physical, SPrintSizeF tile, SPrintSizeF offset, sSize repeats);

}  // namespace zv
