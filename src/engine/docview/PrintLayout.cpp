/*
 * Works out where a picture, possibly repeated in a grid, lands on a printed sheet, and draws its
 * preview. computePrintPlacement goes from the print settings to whole printer dots in one step.
 * The smaller functions do the same in float pieces: a tile size from fitPrintTile or
 * scaledPrintTile, an offset from centerPrintOffset, and both mapped by previewGridRect into a
 * sheet such as previewSheetRect returns. The rest converts scales and gives their limits. Nothing
 * here keeps state between calls.
 */
#include "docview/PrintLayout.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "pixels/channel.h"

namespace zv {

int32_t printResolution(int32_t paperDpi) { return std::clamp(paperDpi, kPrintDpiMin, kPrintDpiMax); }

// Worked in long double and rounded once, as the length dialogs convert.
float mmToDots(float mm, float res) { return float((long double)mm * res / 25.4L); }
// The inverse of mmToDots: 300 dots at 300 dpi give 25.4 mm. It divides by res, so res must not be
// zero.
float dotsToMm(float dots, float res) { return float((long double)dots * 25.4L / res); }

// The size returned is that of one tile, while the position is that of the whole grid's top left
// corner.
SPrintPlacement computePrintPlacement(const TPrintValue& v, const TPrinterInfo& printer, sSize paper,
                                      int32_t paperDpi) {
  if (paper.x <= 0 || paper.y <= 0) return {};
  const int32_t rx = std::max(1, v.RepeatX), ry = std::max(1, v.RepeatY);
  const double r = printResolution(paperDpi);
  double w, h;
  if (v.Auto) {
    // Each repeat gets an equal cell of the printable area, and the tighter axis sets the scale. A
    // 600 x 600 picture in a 1200 x 3000 cell has fx = 2 and fy = 5, so it becomes 1200 x 1200.
    const double cellW = double(printer.Printable.x1 - printer.Printable.x0) / rx;
    const double cellH = double(printer.Printable.y1 - printer.Printable.y0) / ry;
    const double fx = cellW / paper.x, fy = cellH / paper.y;
    w = cellW;
    h = cellH;
    if (fx < fy)
      h = fx * paper.y;
    else if (fx > fy)
      w = fy * paper.x;
  } else {
    // The products first, then the division: the paper's inches at the printer's dots.
    w = double(paper.x) * printer.DPI.x * v.Scale / r;
    // Each axis uses its own printer DPI, so the shape holds on printers with unequal dots. At
    // scale 1, 3000 pixels at 300 dpi on a 600 dpi printer take 6000 dots.
    h = double(paper.y) * printer.DPI.y * v.Scale / r;
  }
  double left, top;
  if (v.Center) {
    // Centred on the physical sheet, not the printable area; a grid larger than the sheet gives a
    // negative offset.
    left = (printer.Physical.x - rx * w) / 2;
    top = (printer.Physical.y - ry * h) / 2;
  } else {
    left = mmToDots(v.Left, float(printer.DPI.x));
    top = mmToDots(v.Top, float(printer.DPI.y));
  }
  // Offsets can be negative, where a plain cast would round towards zero: -2.7 must become -3, and
  // floor(-2.2) gives that. The cast is enough for sizes that are not negative.
  return {int32_t(std::floor(left + 0.5)), int32_t(std::floor(top + 0.5)), int32_t(w + 0.5), int32_t(h + 0.5)};
}

namespace {

// The q source indices of preview index i: ((k / q) + i) x step, rounded, wrapped.
void sourceIndices(int32_t i, double step, int32_t q, int32_t size, std::vector<int32_t>& out) {
  out.resize(size_t(q));
  for (int32_t k = 0; k < q; ++k) {
    // With q = 2, step = 4 and i = 3 the samples are 12 and 14; in a source 10 wide they wrap to 2
    // and 4. The wrap is what repeats the picture.
    const int64_t s = int64_t((double(k) / q + i) * step + 0.5);
    out[size_t(k)] = int32_t(s % size);
  }
}

}  // namespace

// Each preview pixel is the average of q x q source samples. Repeats need no loop of their own:
// they only enlarge the step, and sourceIndices wraps the result.
void drawPrintPreview(const TMTC& src, uint32_t* dst, int32_t dstW, int32_t dstH, sRect rect, sSize repeat,
                      int32_t quality) {
  const int32_t w = rect.x1 - rect.x0, h = rect.y1 - rect.y0;
  if (w <= 0 || h <= 0 || src.width() <= 0 || src.height() <= 0 || !dst || dstW <= 0 || dstH <= 0) return;
  const int32_t q = std::max(1, quality);
  // Source pixels per preview pixel over the whole grid: a source 1000 wide, repeated twice across
  // 500 pixels, gives a step of 4.
  const double sx = double(src.width()) * std::max(1, repeat.x) / w;
  const double sy = double(src.height()) * std::max(1, repeat.y) / h;
  const int32_t x0 = std::clamp(rect.x0, 0, dstW - 1), y0 = std::max(rect.y0, 0);
  const int32_t x1 = std::min(rect.x1, dstW), y1 = std::min(rect.y1, dstH);
  // Column indices are the same for every line, so they are worked out once, q per column; row
  // indices are redone for each line.
  std::vector<int32_t> cols(size_t(std::max(0, x1 - x0)) * size_t(q)), rows, one;
  for (int32_t x = x0; x < x1; ++x) {
    sourceIndices(x - rect.x0, sx, q, src.width(), one);
    std::copy(one.begin(), one.end(), cols.begin() + ptrdiff_t(x - x0) * q);
  }
  const uint32_t n = uint32_t(q * q);
  for (int32_t y = y0; y < y1; ++y) {
    sourceIndices(y - rect.y0, sy, q, src.height(), rows);
    uint32_t* out = dst + int64_t(y) * dstW;
    for (int32_t x = x0; x < x1; ++x) {
      uint32_t r = 0, g = 0, b = 0;
      const int32_t* c = &cols[size_t(x - x0) * size_t(q)];
      for (int32_t sy_ : rows) {
        const sBGRA* row = src.pixel(0, sy_);
        for (int32_t k = 0; k < q; ++k) {
          r += row[c[k]].R;
          g += row[c[k]].G;
          b += row[c[k]].B;
        }
      }
      // The source's alpha is not read: the preview is fully opaque, and the averages round down.
      out[x] = 0xFF000000u | (r / n) << 16 | (g / n) << 8 | (b / n);
    }
  }
}

// The same fit as the Auto branch of computePrintPlacement, but left unrounded in float.
SPrintSizeF fitPrintTile(const sRect& printable, sSize repeats, sSize picture) {
  if (picture.x <= 0 || picture.y <= 0) return {};
  SPrintSizeF t{float(printable.x1 - printable.x0) / float(std::max(1, repeats.x)),
                float(printable.y1 - printable.y0) / float(std::max(1, repeats.y))};
  const float sx = t.x / float(picture.x), sy = t.y / float(picture.y);
  if (sx < sy)
    t.y = sx * float(picture.y);
  else if (sx > sy)
    t.x = float(picture.x) * sy;
  return t;
}

SPrintSizeF centerPrintOffset(sSize physical, sSize repeats, SPrintSizeF tile) {
  return {(float(physical.x) - float(std::max(1, repeats.x)) * tile.x) / 2,
          (float(physical.y) - float(std::max(1, repeats.y)) * tile.y) / 2};
}

// 600 pixels at 300 ppi, scale 0.5, on a 600 dpi printer: 600 x 600 x 0.5 / 300 = 600 dots.
SPrintSizeF scaledPrintTile(sSize picture, int32_t ppi, sSize dpi, float scale) {
  if (ppi <= 0) return {};
  return {float(picture.x) * float(dpi.x) * scale / float(ppi), float(picture.y) * float(dpi.y) * scale / float(ppi)};
}

float logicalPrintScale(SPrintSizeF tile, sSize picture) {
  return picture.x > 0 ? tile.x / float(picture.x) : 1.0f;
}

// Undoes scaledPrintTile on the x axis: that tile of 600 dots gives back 0.5.
float physicalPrintScale(SPrintSizeF tile, sSize picture, int32_t ppi, int32_t dpiX) {
  if (picture.x <= 0 || dpiX <= 0) return 1.0f;
  return float(ppi) * tile.x / (float(picture.x) * float(dpiX));
}

void printScaleRange(sSize picture, int32_t ppi, int32_t dpiX, bool physical, float& lo, float& hi) {
  const float shorter = float(std::max(1, std::min(picture.x, picture.y)));
  const float longer = float(std::max(1, std::max(picture.x, picture.y)));
  // The shorter printed side at least 10 mm, the longer at most 1000 mm: per pixel
  // (and times 100 for percent) that is 1000 / shorter and 100000 / longer millimetres.
  lo = mmToDots(1000.0f / shorter, float(dpiX));
  // For a 1000 x 2000 picture at 254 dpi, lo is 10 percent (1000 pixels print as 100 dots, 10 mm)
  // and hi is 500 percent (2000 pixels print as 10000 dots, 1000 mm).
  hi = mmToDots(100000.0f / longer, float(dpiX));
  if (physical && dpiX > 0) {
    // The factor ppi / dpiX is what separates physicalPrintScale from logicalPrintScale.
    lo = lo * float(ppi) / float(dpiX);
    hi = hi * float(ppi) / float(dpiX);
  }
}

void printSideRangeMm(float side, float otherSide, float& lo, float& hi) {
  // The limits for one side also keep the other within 10 to 1000 mm. A side twice the other may
  // run from 20 to 1000, and one half the other from 10 to 500.
  const float a = otherSide > 0 ? side / otherSide : 1.0f;
  if (a >= 1) {
    lo = 10 * a;
    hi = 1000;
  } else {
    lo = 10;
    hi = 1000 * a;
  }
}

sRect previewSheetRect(sSize physical, int32_t boxSide) {
  // Leaves 4 pixels free at both ends of the longer side. A 2000 x 1000 sheet in a box of 108
  // becomes 100 x 50 at (4, 29).
  const int32_t longSide = boxSide - 8;
  if (physical.x <= 0 || physical.y <= 0) return {0, 0, 0, 0};
  int32_t w = longSide, h = longSide;
  if (physical.x >= physical.y)
    h = int32_t(int64_t(physical.y) * longSide / physical.x);
  else
    w = int32_t(int64_t(physical.x) * longSide / physical.y);
  const int32_t x = (boxSide - w) / 2, y = (boxSide - h) / 2;
  return {x, y, x + w, y + h};
}

sRect previewGridRect(const sRect& inner, sSize physical, SPrintSizeF tile, SPrintSizeF offset, sSize repeats) {
  if (physical.x <= 0 || physical.y <= 0) return inner;
  // Preview pixels per printer dot. With 100 pixels for 2000 dots, three tiles of 400 dots cover
  // 60 pixels, and an offset of 200 moves them in by 10.
  const float kx = float(inner.x1 - inner.x0) / float(physical.x);
  const float ky = float(inner.y1 - inner.y0) / float(physical.y);
  const int32_t w = std::max(1, int32_t(tile.x * kx * float(std::max(1, repeats.x)) + 0.5f));
  const int32_t h = std::max(1, int32_t(tile.y * ky * float(std::max(1, repeats.y)) + 0.5f));
  const int32_t x = inner.x0 + int32_t(offset.x * kx + 0.5f), y = inner.y0 + int32_t(offset.y * ky + 0.5f);
  return {x, y, x + w, y + h};
}

}  // namespace zv
