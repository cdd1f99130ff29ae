/*
 * Paints small square pictures with plain rectangle, line and circle calls, and keeps each
 * finished one in a static table inside the function that hands it out. The first request for a
 * slot allocates a graphic, clears it to transparent and draws into it; later requests return the
 * same object. Table entries are never reset, so a returned reference or pointer stays good while
 * the program runs. The last function is separate: it copies a document thumbnail row by row into
 * a panel's graphic.
 */
#include "panels/doc/DocGlyphs.h"

#include <array>
#include <cmath>
#include <memory>
#include <vector>

#include "ui/UIColor.h"

namespace zv {

namespace {

int glyphSide(TListViewType t) {
  switch (t) {
    case lvListS: return 16;
    case lvListL: return 32;
    case lvText: return 14;
    default: return 24;
  }
}
int typeSlot(TListViewType t) {
  switch (t) {
    case lvListS: return 0;
    case lvListL: return 2;
    case lvText: return 3;
    default: return 1;
  }
}

// The first three arguments run blue, green, red, as the sheet colours in the layer list show (its
// red is 128, 128, 255). The folder is therefore amber, not blue.
constexpr TColor32 kInk = MakeColor32(0x30, 0x30, 0x30, 255);
constexpr TColor32 kFolderBack = MakeColor32(0x40, 0xA8, 0xD8, 255);
constexpr TColor32 kFolderFront = MakeColor32(0x70, 0xCC, 0xF0, 255);

void clear(TMemoryGraphic& g, int s) {
  g.SetSize(s, s);
  // BlendReplace writes the zero pixels as they are; blending a fully transparent colour would
  // leave the old content standing.
  g.FillRectangle({0, 0, s, s}, 0, BlendReplace, BlendReplace);
}

// A folder: its back with the tab, and the front panel, tilted open when expanded.
void drawFolder(TMemoryGraphic& g, int s, bool expanded) {
  clear(g, s);
  // With s = 24 this gives m = 3, top = 6 and tabW = 9: the tab covers x 3 to 11 from y 3, and the
  // body runs from (3, 6) up to, not including, 21. The max keeps a margin of one pixel at very
  // small sizes.
  const int m = std::max(1, s / 8), top = s / 4, tabW = s * 3 / 8;
  g.FillRectangle({m, top - std::max(1, s / 8), m + tabW, top + 1}, kFolderBack, BlendReplace, BlendReplace);
  g.FillRectangle({m, top, s - m, s - m}, kFolderBack, BlendReplace, BlendReplace);
  g.DrawRectangle({m, top, s - m, s - m}, 1, kInk, BlendReplace, BlendReplace);
  if (!expanded) {
    g.FillRectangle({m + 1, top + s / 6, s - m - 1, s - m - 1}, kFolderFront, BlendReplace, BlendReplace);
    g.DrawRectangle({m, top + s / 6, s - m, s - m}, 1, kInk, BlendReplace, BlendReplace);
    return;
  }
  // The open front leans to the right: rows shifted as they go up.
  const int y0 = top + s / 3, y1 = s - m;
  for (int y = y0; y < y1; ++y) {
    // For s = 24 the front spans y 14 to 20: the top row shifts by 7 * 4 / 7 = 4, the bottom one
    // by 1 * 4 / 7 = 0. Capping the right end's shift at m keeps it within s - 1.
    const int shift = (y1 - y) * (s / 6) / std::max(1, y1 - y0);
    g.FillRectangle({m + shift, y, s - m + std::min(shift, m) - 1, y + 1}, kFolderFront, BlendReplace, BlendReplace);
    g.SetPixel(m + shift, y, kInk);
  }
  g.FillRectangle({m + s / 6, y0, s - 1, y0 + 1}, kInk, BlendReplace, BlendReplace);
  g.FillRectangle({m, y1 - 1, s - m, y1}, kInk, BlendReplace, BlendReplace);
}

// A bold "T" in a frame: the text layer's mark.
void drawText(TMemoryGraphic& g, int s) {
  clear(g, s);
  const int m = std::max(1, s / 8), bar = std::max(2, s / 6);
  g.FillRectangle({m, m, s - m, s - m}, MakeColor32(0xFF, 0xFF, 0xFF, 255), BlendReplace, BlendReplace);
  g.DrawRectangle({m, m, s - m, s - m}, 1, kInk, BlendReplace, BlendReplace);
  const int l = m + std::max(1, s / 6), r = s - l, t = m + std::max(1, s / 6), b = s - t;
  g.FillRectangle({l, t, r, t + bar}, kInk, BlendReplace, BlendReplace);
  const int c = s / 2;
  // Adding the whole bar to the left edge keeps an odd width exact: at s = 32, bar is 5 and the
  // stem covers x 14 to 18.
  g.FillRectangle({c - bar / 2, t, c - bar / 2 + bar, b}, kInk, BlendReplace, BlendReplace);
}

void line(TMemoryGraphic& g, float x0, float y0, float x1, float y1, TColor32 c = kInk) {
  g.DrawLine({x0, y0}, {x1, y1}, c, BlendLinear, BlendReplace);
}

void drawRuler(TMemoryGraphic& g, TRulerType t) {
  const int s = 24;
  clear(g, s);
  const TColor32 acc = MakeColor32(0xC0, 0x60, 0x20, 255);
  switch (t) {
    case typeRulerPersOne:
      for (float y : {2.f, 8.f, 16.f, 22.f}) line(g, 2, y, 12, 11.5f);
      for (float x : {2.f, 22.f}) line(g, x, 2, x, 22, acc);
      break;
    case typeRulerPersTwo:
      line(g, 1, 8, 23, 8, acc);
      for (float y : {3.f, 14.f, 21.f}) {
        line(g, 1, 8, 12, y);
        line(g, 23, 8, 12, y);
      }
      line(g, 12, 3, 12, 21);
      break;
    case typeRulerPersThree:
      for (float y : {6.f, 12.f}) {
        line(g, 1, 4, 12, y);
        line(g, 23, 4, 12, y);
      }
      line(g, 12, 6, 12, 22, acc);
      line(g, 5, 8, 12, 22);
      line(g, 19, 8, 12, 22);
      break;
    case typeRulerParallel:
      for (int k = 0; k < 4; ++k) line(g, 2, 8.f + 6 * k, 8.f + 6 * k, 2);
      line(g, 12, 22, 22, 12, acc);
      break;
    case typeRulerRadiation:
      for (int k = 0; k < 8; ++k) {
        const float a = float(k) * 3.14159265f / 4;
        line(g, 12, 12, 12 + 10 * std::cos(a), 12 + 10 * std::sin(a), k % 2 ? kInk : acc);
      }
      break;
    case typeRulerCircle:
      g.DrawCircle({2, 2}, 20, 1, kInk, BlendLinear, BlendReplace);
      g.DrawCircle({7, 7}, 10, 1, acc, BlendLinear, BlendReplace);
      break;
    default: break;
  }
}

}  // namespace

const TMemoryGraphic& LayersetGlyph(TListViewType t, bool expanded) {
  static std::array<std::unique_ptr<TMemoryGraphic>, 8> g;
  // Two neighbouring entries per size, collapsed then expanded: lvListL expanded is 2 * 2 + 1 = 5.
  // A fifth size slot would need a larger array.
  const size_t i = size_t(typeSlot(t) * 2 + (expanded ? 1 : 0));
  if (!g[i]) {
    g[i] = std::make_unique<TMemoryGraphic>();
    drawFolder(*g[i], glyphSide(t), expanded);
  }
  return *g[i];
}

const TMemoryGraphic& TextLayerGlyph(TListViewType t) {
  static std::array<std::unique_ptr<TMemoryGraphic>, 4> g;
  const size_t i = size_t(typeSlot(t));
  if (!g[i]) {
    g[i] = std::make_unique<TMemoryGraphic>();
    drawText(*g[i], glyphSide(t));
  }
  return *g[i];
}

const TMemoryGraphic* RulerGlyph(TRulerType t) {
  // The kind's own value is the array index, so this range test must come first, and
  // typeRulerCircle must stay below the array's size.
  if (t < typeRulerPersOne || t > typeRulerCircle) return nullptr;
  static std::array<std::unique_ptr<TMemoryGraphic>, 7> g;
  const size_t i = size_t(t);
  if (!g[i]) {
    g[i] = std::make_unique<TMemoryGraphic>();
    drawRuler(*g[i], t);
  }
  return g[i].get();
}

}  // namespace zv

#include "pixels/channel.h"

namespace zv {

void BlendDibInto(TMemoryGraphic& g, int x, int y, int w, int h, const TMTC& src, bool opaque) {
  // Clamping to the source means a smaller image is neither stretched nor read past its end. Rows
  // are fetched through pixel(0, j), so the source's row order in memory does not matter here.
  w = std::min(w, src.width());
  h = std::min(h, src.height());
  if (w <= 0 || h <= 0) return;
  std::vector<TColor32> row(static_cast<size_t>(w));
  for (int j = 0; j < h; ++j) {
    const sBGRA* s = src.pixel(0, j);
    for (int i = 0; i < w; ++i) {
      const uint32_t c = s[i].u32();
      row[size_t(i)] = opaque ? (c | 0xFF000000u) : c;
    }
    g.BlendImage(x, y + j, w, 1, row.data(), 0, 0, w, 1, BlendLinear, BlendKeep);
  }
}

}  // namespace zv
