/*
 * Fills a set of global theme colours from the Qt palette and draws from them the small control
 * images that TAppearanceManager keeps. SetThemeColor32 has to run before any image is made,
 * because the colours are painted into the pixels; the manager's constructor sees to that order.
 * Shapes come from circles and rectangles, from letter maps turned into theme colours by drawMap,
 * or from alpha masks applied with StampMask or WriteMask. The manager is built at the first call
 * of AppearanceManager, when the QApplication must already exist. The rest picks the interface
 * font and paints images and bevels through a QPainter.
 */
#include "ui/Appearance.h"

#include <QApplication>
#include <QCursor>
#include <QFontDatabase>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QWidget>
#include <cmath>
#include <cstring>

namespace zv {

// Shared by the whole interface and zero, that is transparent black, until SetThemeColor32 first
// runs.
TColor32 Theme3DDkShadow, Theme3DFace, Theme3DHighlight, Theme3DLight, Theme3DShadow, ThemeActiveBorder,
    ThemeActiveCaption, ThemeAppWorkSpace, ThemeBackground, ThemeBtnText, ThemeCaptionText,
    ThemeGradientActiveCaption, ThemeGradientInactiveCaption, ThemeGrayText, ThemeHighlight,
    ThemeHighlightText, ThemeHotLight, ThemeInactiveBorder, ThemeInactiveCaption, ThemeInactiveCaptionText,
    ThemeInfoBk, ThemeInfoText, ThemeMenu, ThemeMenuText, ThemeScrollBar, ThemeWindow, ThemeWindowFrame,
    ThemeWindowText;
// Variants worked out from the colours above; SetThemeColor32 must set them after their sources.
TColor32 Theme3DFaceClear, ThemeHighlightHalf, ThemeGrayTextHalf, ThemeWindowDark, Theme3DFaceHalf,
    Theme3DFaceThird, Theme3DFaceTwoThirds;

namespace {
constexpr TColor32 kBlack = 0xFF000000u, kWhite = 0xFFFFFFFFu, kClear = 0;

// The bytes are passed blue first, which puts red in bits 16 to 23: red 0x12, green 0x34, blue
// 0x56 becomes 0xFF123456. Any alpha in the palette colour is replaced by 255.
TColor32 fromQColor(const QColor& c) {
  return MakeColor32(uint8_t(c.blue()), uint8_t(c.green()), uint8_t(c.red()), 255);
}
}  // namespace

// Unlike fromQColor this direction keeps the alpha: 0x80FF0000 becomes red at alpha 128.
QColor QColorOf(TColor32 c) {
  return QColor(int(c >> 16 & 255), int(c >> 8 & 255), int(c & 255), int(c >> 24));
}

// Reads the application's palette into the global colours. Calling it again changes the variables
// but not the images the manager has already drawn, which keep the colours they were made with.
void SetThemeColor32() {
  // The desktop palette's roles stand where the system colours would.
  const QPalette pal = QApplication::palette();
  // Reads the active group, so the colours do not depend on which window has the focus. The grey
  // text below is the exception and comes from the disabled group.
  auto role = [&](QPalette::ColorRole r) { return fromQColor(pal.color(QPalette::Active, r)); };
  Theme3DDkShadow = role(QPalette::Shadow);
  Theme3DFace = role(QPalette::Button);
  Theme3DHighlight = role(QPalette::Light);
  Theme3DLight = role(QPalette::Midlight);
  Theme3DShadow = role(QPalette::Dark);
  ThemeActiveBorder = role(QPalette::Window);
  ThemeActiveCaption = role(QPalette::Highlight);
  ThemeAppWorkSpace = role(QPalette::Dark);
  ThemeBackground = role(QPalette::Window);
  ThemeBtnText = role(QPalette::ButtonText);
  ThemeCaptionText = role(QPalette::HighlightedText);
  ThemeGradientActiveCaption = role(QPalette::Highlight);
  ThemeGradientInactiveCaption = role(QPalette::Mid);
  ThemeGrayText = fromQColor(pal.color(QPalette::Disabled, QPalette::WindowText));
  ThemeHighlight = role(QPalette::Highlight);
  ThemeHighlightText = role(QPalette::HighlightedText);
  ThemeHotLight = role(QPalette::Link);
  ThemeInactiveBorder = role(QPalette::Window);
  ThemeInactiveCaption = role(QPalette::Mid);
  ThemeInactiveCaptionText = role(QPalette::WindowText);
  ThemeInfoBk = role(QPalette::ToolTipBase);
  ThemeInfoText = role(QPalette::ToolTipText);
  ThemeMenu = role(QPalette::Window);
  ThemeMenuText = role(QPalette::WindowText);
  ThemeScrollBar = role(QPalette::Mid);
  ThemeWindow = role(QPalette::Base);
  ThemeWindowFrame = role(QPalette::Shadow);
  ThemeWindowText = role(QPalette::Text);
  // Transparent, but with the face colour still in its lower three bytes; the menu images are
  // cleared with it.
  Theme3DFaceClear = WithAlpha(Theme3DFace, 0);
  ThemeHighlightHalf = WithAlpha(ThemeHighlight, 128);
  ThemeGrayTextHalf = WithAlpha(ThemeGrayText, 128);
  // Darkens one channel by 30 and stops at zero: 255 gives 225 and 20 gives 0. Without the stop,
  // 20 would wrap round to 246 and turn a dark window colour bright.
  auto down30 = [](uint8_t v) { return uint8_t(v < 30 ? 0 : v - 30); };
  // The channels are taken from the lowest byte up, blue, green, red, which is the order
  // MakeColor32 expects.
  ThemeWindowDark = MakeColor32(down30(uint8_t(ThemeWindow)), down30(uint8_t(ThemeWindow >> 8)),
                                down30(uint8_t(ThemeWindow >> 16)), 255);
  Theme3DFaceHalf = WithAlpha(Theme3DFace, 128);
  // A third of full alpha is 255 / 3 = 85, and the two-thirds variant below is twice that, 170.
  Theme3DFaceThird = WithAlpha(Theme3DFace, 85);
  Theme3DFaceTwoThirds = WithAlpha(Theme3DFace, 170);
}

// The ring, fill and glyph functions belong together: an active control has a highlight ring and
// glyph on a highlighted-text fill. A disabled one has the same ring and fill as a normal one.
TColor32 StateRingColor(TGlyphState s) {
  return s == gsActive ? ThemeHighlight : Theme3DShadow;
}
TColor32 StateFillColor(TGlyphState s) {
  return s == gsActive ? ThemeHighlightText : Theme3DFace;
}
// The glyph is the one part in which a disabled control differs from a normal one.
TColor32 StateGlyphColor(TGlyphState s) {
  return s == gsActive ? ThemeHighlight : (s == gsDisabled ? ThemeGrayText : ThemeWindowText);
}

// Blends the colour into the image with the mask as its weight; the mask is w by h bytes, row by
// row. The alpha of the image stays as it was, so this suits backgrounds that are already painted:
// on a transparent pixel the result would remain invisible. The alpha of col is not used.
void StampMask(TMemoryGraphic& img, const uint8_t* mask, int w, int h, int x, int y, TColor32 col) {
  for (int j = 0; j < h; ++j)
    for (int i = 0; i < w; ++i) {
      const uint8_t m = mask[j * w + i];
      // Mask pixels that fall outside the image are skipped before Seek is asked for their
      // address.
      if (!m || !img.Contains(x + i, y + j)) continue;
      TColor32& p = *img.Seek(x + i, y + j);
      // Starts from the old alpha alone; the loop then adds the three blended colour bytes. A mask
      // value of 0x80 gives a weight of 128 / 255, about one half.
      TColor32 q = p & 0xFF000000u;
      for (int k = 0; k < 3; ++k)
        q |= uint32_t(BlendLinear(uint8_t(p >> (8 * k)), uint8_t(col >> (8 * k)), float(m) / 255)) << (8 * k);
      p = q;
    }
}

// Puts the colour in with the mask value as its alpha, replacing what was there instead of
// blending. This is the one for transparent backgrounds, since it makes the pixels visible. Where
// the mask is zero the image is left alone.
void WriteMask(TMemoryGraphic& img, const uint8_t* mask, int w, int h, int x, int y, TColor32 col) {
  for (int j = 0; j < h; ++j)
    for (int i = 0; i < w; ++i)
      if (const uint8_t m = mask[j * w + i]; m) img.SetPixel(x + i, y + j, WithAlpha(col, m));
}

namespace {
// A pixel map in theme letters; a dot stays as cleared.
void drawMap(TMemoryGraphic& img, const char* const* rows, int h) {
  // A row ends at its terminating zero, so its width comes from the string; the number of rows has
  // to be passed in. The image must be at least as large as the map.
  for (int y = 0; y < h; ++y)
    for (int x = 0; rows[y][x]; ++x) {
      TColor32 c;
      switch (rows[y][x]) {
        case 'F':
          c = ThemeWindowFrame;
          break;
        case 'D':
          c = Theme3DDkShadow;
          break;
        case 'S':
          c = Theme3DShadow;
          break;
        case 'C':
          c = Theme3DFace;
          break;
        case 'L':
          c = Theme3DLight;
          break;
        case 'H':
          c = Theme3DHighlight;
          break;
        default:
          // Goes on to the next pixel of the row, skipping the write below, for which c would have
          // no value.
          continue;
      }
      img.SetPixel(x, y, WithAlpha(c, 255));
    }
}

std::unique_ptr<TMemoryGraphic> image(int w, int h, TColor32 bg) {
  return std::make_unique<TMemoryGraphic>(w, h, bg);
}

// Lays a disc of diameter d in the ring colour and over it one of d - 2, moved in by one pixel, so
// that a ring one pixel wide remains. The second disc keeps the alpha that the first has set,
// which preserves the soft outer edge.
void roundButton(TMemoryGraphic& img, int x, int y, int d, TColor32 ring, TColor32 fill) {
  img.FillCircle(TPoint{x, y}, d, ring, BlendReplace, BlendLinear);
  img.FillCircle(TPoint{x + 1, y + 1}, d - 2, fill, BlendLinear, BlendKeep);
}

// The 7 x 7 arrow masks; the others are turned and mirrored from these.
const uint8_t kUp[49] = {0,    0, 0,    0,    0,    0,    0,    0,    0,    0,    0x80, 0,    0,
                         0,    0, 0,    0x80, 0xFF, 0x80, 0,    0,    0,    0x80, 0xFF, 0xFF, 0xFF,
                         0x80, 0, 0x80, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x80, 0,    0,    0,    0,
                         0,    0, 0,    0,    0,    0,    0,    0,    0,    0};

using Mask7 = std::array<uint8_t, 49>;
// Builds the turned mask by asking, for each target pixel, which source pixel lands there. For the
// right arrow, target (5, 3) reads source (3, 1), so what was near the top in the middle ends up
// near the right edge. Kind 0 is a plain copy.
Mask7 transform(const uint8_t* m, int kind) {
  Mask7 r{};
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 7; ++x) {
      int sx = x, sy = y;
      switch (kind) {
        case 1:
          sy = 6 - y;
          break;  // down
        case 2:
          sx = y, sy = x;
          break;  // left: transpose
        case 3:
          sx = y, sy = 6 - x;
          break;  // right
      }
      r[size_t(y * 7 + x)] = m[sy * 7 + sx];
    }
  return r;
}
// Gives the 7 x 7 mask of an arrow type, either turned from the up arrow or set point by point. A
// value that is not handled gives an empty mask.
Mask7 arrowMask(TArrowPosType t) {
  Mask7 m{};
  // Keeps the stronger of the old and new values, so points set twice never get fainter. The
  // position is not checked, so x and y must lie within 0 to 6.
  auto set = [&](int x, int y, uint8_t v) { m[size_t(y * 7 + x)] = std::max(m[size_t(y * 7 + x)], v); };
  switch (t) {
    case apUp:
      return transform(kUp, 0);
    case apDown:
      return transform(kUp, 1);
    case apLeft:
      return transform(kUp, 2);
    case apRight:
      return transform(kUp, 3);
    case apUpDown:
    case apLeftRight: {
      // Two small triangles with a faint bar between.
      for (int i = 0; i < 3; ++i) {
        set(3, i, 0xFF), set(3, 6 - i, 0xFF);
        // The tip, at i = 0, is a single point. The next rows get half-strength points i columns
        // either side of the middle: for i = 1, columns 2 and 4 in rows 1 and 5.
        if (i) set(3 - i, i, 0x80), set(3 + i, i, 0x80), set(3 - i, 6 - i, 0x80), set(3 + i, 6 - i, 0x80);
      }
      set(2, 2, 0xFF), set(4, 2, 0xFF), set(2, 4, 0xFF), set(4, 4, 0xFF), set(3, 3, 0x60);
      // Transposing the up-down mask swaps its axes, which gives the left-right one without a
      // second drawing.
      if (t == apLeftRight) return transform(m.data(), 2);
      return m;
    }
    case apClose:
      for (int i = 1; i < 6; ++i) set(i, i, 0xFF), set(6 - i, i, 0xFF);
      // Faint points beside both diagonals soften their steps; i stops at 4 because i + 1 is used
      // as a coordinate too.
      for (int i = 1; i < 5; ++i)
        set(i + 1, i, 0x60), set(i, i + 1, 0x60), set(5 - i, i, 0x60), set(6 - i, i + 1, 0x60);
      return m;
    case apDeg0:
    case apDeg90:
    case apDeg180:
    case apDeg270: {
      // The dot's centre for the four directions, clockwise from the top. The centres stay within
      // 1 to 5, so the 3 x 3 dot around them never leaves the mask; its corners are half strength
      // to look round.
      const int cx[4] = {3, 5, 3, 1}, cy[4] = {1, 3, 5, 3};
      // Relies on the four degree types having consecutive values in this order.
      const int k = t - apDeg0;
      for (int y = -1; y <= 1; ++y)
        for (int x = -1; x <= 1; ++x) set(cx[k] + x, cy[k] + y, (x && y) ? 0x80 : 0xFF);
      return m;
    }
    case apPlus:
      for (int y : {1, 2, 4, 5}) set(3, y, 0xFF);
      for (int x = 1; x <= 5; ++x) set(x, 3, 0xFF);
      return m;
    case apMinus:
      for (int x = 1; x <= 5; ++x) set(x, 3, 0xFF);
      return m;
  }
  return m;
}
}  // namespace

// The colours must come first, as the images made afterwards have them painted in. The image
// functions do not depend on one another's results.
TAppearanceManager::TAppearanceManager() {
  SetThemeColor32();
  makePosImages();
  makeTabImages();
  makeMenuImages();
  makeArrowImages();
  makeGrabberImages();
  makeCheckBoxImages();
  makeEyeImages();
  makeLinkImages();
}

void TAppearanceManager::makePosImages() {
  auto& round = FPosImages[tpRound] = image(11, 11, kClear);
  // A black ring four pixels wide, then a white one of two pixels set in by one, which leaves a
  // black line on either side of the white.
  round->DrawCircle(TPoint{0, 0}, 11, 4, kBlack, BlendKeep, BlendLinear);
  round->DrawCircle(TPoint{1, 1}, 9, 2, kWhite, BlendLinear, BlendKeep);
  static const char* const inner[] = {"....F....", "...FHF...", "..FHCSF..", ".FHCCCSF.", "FHCCCCCSF",
                                      "FHCCCCCSF", "FHCCCCCSF", "FCSSSSSSF", "FFFFFFFFF"};
  static const char* const small[] = {"....F....", "...FHF...", "..FHCSF..", ".FHCCCSF.",
                                      "FHCCCCCSF", "FCSSSSSSF", "FFFFFFFFF"};
  static const char* const rmin[] = {"....F....", "...FCF...", "..FCSDF..", ".FCSDSDF.", "FCSDSDSDF",
                                     "FCDSDSDDF", "FCSDSDSDF", "FSDDDDDDF", "FFFFFFFFF"};
  static const char* const rmid[] = {"....F....", "...FHF...", "..FHSSF..", ".FHSCSSF.", "FHSCSCSSF",
                                     "FHCSCSCSF", "FHSCSCSSF", "FSSSSSSSF", "FFFFFFFFF"};
  static const char* const rmax[] = {"....F....", "...FHF...", "..FHHLF..", ".FHHLHLF.", "FHHLHLHSF",
                                     "FHLHLHLSF", "FHHLHLHSF", "FLSSSSSSF", "FFFFFFFFF"};
  static const char* const vert[] = {"FFFFFFFFFF", "FHHHHHHHCF", "FHCCCCCCSF", "FHCCCCCCSF",
                                     "FHCCCCCCSF", "FCSSSSSSSF", "FFFFFFFFFF"};
  // Ties a knob type to its letter map. The width and height must match the strings, because
  // drawMap reads h rows and takes the widths from the text.
  struct Map {
    TTrackPosType t;
    const char* const* rows;
    int w, h;
  };
  // The inner and outer bottom knobs use the same map but get an image each.
  for (const Map& m : {Map{tpBottomInner, inner, 9, 9},
                       {tpBottomOuter, inner, 9, 9},
                       {tpBottomOuterSmall, small, 9, 7},
                       {tpBottomRangeMin, rmin, 9, 9},
                       {tpBottomRangeMid, rmid, 9, 9},
                       {tpBottomRangeMax, rmax, 9, 9},
                       {tpVertical, vert, 10, 7}}) {
    FPosImages[m.t] = image(m.w, m.h, kClear);
    drawMap(*FPosImages[m.t], m.rows, m.h);
  }
}

void TAppearanceManager::makeTabImages() {
  // Both looks share a rising outline; the active one has a light left edge and a shade.
  for (int state = 0; state < 2; ++state) {
    // Eighteen columns and a terminating zero in each row, since drawMap reads a row up to its
    // zero.
    char rows[18][19];
    for (int y = 0; y < 18; ++y) {
      std::memset(rows[y], '.', 18);
      rows[y][18] = 0;
    }
    for (int y = 0; y < 16; ++y) {
      const int half = (y + 1) / 2;  // rows widen by one pixel each side every two rows
      // The left and right edges of the outline. Row 1 has half = 1 and edges at 7 and 10; row 15
      // has half = 8 and edges at 0 and 17, the full width of the image.
      const int l = 8 - half, r = 9 + half;
      if (y == 0) {
        rows[0][8] = rows[0][9] = 'F';
        // The top row is just two frame pixels side by side. It has no inside, so the light and
        // shade below would overwrite the outline.
        continue;
      }
      for (int x = l + 1; x < r; ++x) rows[y][x] = 'C';
      rows[y][l] = rows[y][r] = 'F';
      if (state == tsActive) rows[y][l + 1] = 'H', rows[y][r - 1] = 'S';
    }
    // The inactive tab is closed off by a frame line across its whole foot, with a light line
    // under it. The active one carries its face colour down through both rows instead.
    if (state == tsDeactive) {
      std::memset(rows[16], 'F', 18);
      std::memset(rows[17], 'H', 18);
    } else {
      // Copies 18 characters without the string's own zero; the one set at column 18 above still
      // ends the row.
      std::memcpy(rows[16], "FHCCCCCCCCCCCCCCSF", 18);
      std::memcpy(rows[17], "HCCCCCCCCCCCCCCCCC", 18);
    }
    // drawMap takes an array of row pointers, which a two-dimensional array does not turn into, so
    // the pointers are gathered here.
    const char* ptrs[18];
    for (int y = 0; y < 18; ++y) ptrs[y] = rows[y];
    FTabImages[size_t(state)] = image(18, 18, kClear);
    drawMap(*FTabImages[size_t(state)], ptrs, 18);
  }
}

void TAppearanceManager::makeMenuImages() {
  // The arrow is the same in the three states, so its mask is made once and only the colours
  // change.
  const Mask7 down = arrowMask(apDown);
  for (int s = 0; s < 3; ++s) {
    auto& img = FMenuImages[size_t(s)] = image(17, 15, Theme3DFaceClear);
    roundButton(*img, 3, 2, 11, StateRingColor(TGlyphState(s)), StateFillColor(TGlyphState(s)));
    // The 7 x 7 arrow sits two pixels inside the 11-pixel button on each side: the button starts
    // at (3, 2), the arrow at (5, 4).
    StampMask(*img, down.data(), 7, 7, 5, 4, StateGlyphColor(TGlyphState(s)));
  }
}

void TAppearanceManager::makeArrowImages() {
  // Counts through the arrow types by value, so apMinus has to remain the last of them and the
  // values must have no gaps.
  for (int d = 0; d <= apMinus; ++d) {
    const Mask7 m = arrowMask(TArrowPosType(d));
    for (int s = 0; s < 3; ++s) {
      const TGlyphState st = TGlyphState(s);
      auto& img = FArrowImages[size_t(ArrowImageIndex(TArrowPosType(d), st))] =
          image(11, 11, WithAlpha(StateRingColor(st), 0));
      roundButton(*img, 0, 0, 11, StateRingColor(st), StateFillColor(st));
      StampMask(*img, m.data(), 7, 7, 2, 2, StateGlyphColor(st));
    }
  }
}

void TAppearanceManager::makeGrabberImages() {
  // Fill colours for the gpDeg0 grabber, one per state, used in place of the normal state fill.
  const TColor32 tints[3] = {0xFFFF8888u, 0xFFFF4444u, 0xFFFF8888u};
  for (int kind = 0; kind <= gpRound; ++kind)
    for (int size = 0; size < 3; ++size)
      for (int s = 0; s < 3; ++s) {
        // The three sizes are 11, 13 and 15 pixels. They are odd, so there is a middle pixel for
        // the marks to sit on.
        const int D = 11 + 2 * size;
        const TGlyphState st = TGlyphState(s);
        auto& img = FGrabberImages[size_t(GrabberImageIndex(TGrabberPosType(kind), TGrabberSize(size), st))] =
            image(D, D, WithAlpha(StateRingColor(st), 0));
        if (kind == gpRound) {
          // The image was made with the ring colour at alpha zero. The black circle below changes
          // the alpha but keeps the colour bytes, so they have to be cleared to black first or the
          // ring would come out tinted.
          img->SetColor(kClear);
          img->Clear();
          const int w = size == 0 ? 4 : (size == 1 ? 5 : 6);
          img->DrawCircle(TPoint{0, 0}, D, w, kBlack, BlendKeep, BlendLinear);
          img->DrawCircle(TPoint{1, 1}, D - 2, w - 2, kWhite, BlendLinear, BlendKeep);
          continue;
        }
        roundButton(*img, 0, 0, D, StateRingColor(st), kind == gpDeg0 ? tints[s] : StateFillColor(st));
        const int e = D / 10;
        int sd = int(std::lround(D / 4.0));
        // An odd dot can be centred on the odd diameter. For D = 15 the quarter rounds to 4 and is
        // brought down to 3; 11 and 13 give 3 at once, so the dot is the same in the three sizes.
        if (sd % 2 == 0) --sd;
        const int mid = D / 2 - sd / 2;
        // Top, right, bottom, left, so that the four degree kinds, which must be 0 to 3, index it
        // directly. For D = 11, e is 1 and mid is 4: the top dot starts at (4, 2) and the right
        // one at (6, 4).
        const TPoint dots[4] = {{mid, e + 1}, {D - e - 1 - sd, mid}, {mid, D - e - 1 - sd}, {e + 1, mid}};
        if (kind <= gpDeg270) {
          img->FillCircle(dots[kind], sd, kBlack, BlendLinear, BlendKeep);
        } else {
          const int lift = kind == gpPlus ? e / 2 : 0;
          // The horizontal bar of plus and minus. For D = 11 it covers columns 3 to 7 in row 5,
          // the right and bottom bounds being exclusive; the plus then adds the matching upright
          // bar.
          img->FillRectangle({3 * e, D / 2 - lift, D - 3 * e, D / 2 + e - lift}, kBlack, BlendLinear,
                             BlendKeep);
          if (kind == gpPlus)
            img->FillRectangle({D / 2 - e / 2, 3 * e, D / 2 - e / 2 + e, D - 3 * e}, kBlack, BlendLinear,
                               BlendKeep);
        }
      }
}

void TAppearanceManager::makeCheckBoxImages() {
  // The tick: a one-pixel stroke with half-strength borders, down from the left, up to the right.
  static const uint8_t tick[49] = {0,    0,    0,    0,    0,    0x80, 0xFF, 0, 0,    0,    0,    0x80, 0xFF,
                                   0x80, 0xFF, 0x80, 0,    0x80, 0xFF, 0x80, 0, 0x80, 0xFF, 0x80, 0xFF, 0x80,
                                   0,    0,    0,    0x80, 0xFF, 0x80, 0,    0, 0,    0,    0,    0x80, 0,
                                   0,    0,    0,    0,    0,    0,    0,    0, 0,    0};
  // The three tables are indexed by state and set the box's own colours: its frame stays grey
  // until it is active, and its normal fill is the window colour rather than the button face.
  const TColor32 frame[3] = {Theme3DShadow, ThemeHighlight, Theme3DShadow};
  const TColor32 fill[3] = {ThemeWindow, ThemeHighlightText, Theme3DFace};
  const TColor32 tickCol[3] = {ThemeWindowText, ThemeHighlight, ThemeGrayText};
  for (int checked = 0; checked < 2; ++checked)
    for (int s = 0; s < 3; ++s) {
      // The three unchecked states come first, then the three checked ones: checked with s = 1 is
      // image 4. The eye images are stored in the same order.
      auto& img = FCheckBoxImages[size_t(checked * 3 + s)] = image(11, 11, WithAlpha(frame[s], 255));
      img->DrawRectangle({0, 0, 11, 11}, 1, frame[s], BlendReplace, BlendLinear);
      img->FillRectangle({1, 1, 10, 10}, fill[s], BlendLinear, BlendKeep);
      if (checked) StampMask(*img, tick, 7, 7, 2, 2, tickCol[s]);
    }
}

namespace {
// Draws a frame one pixel wide around the whole image, with the first colour on the top and left
// and the second on the bottom and right. A dark first colour and a light second one make it look
// sunken.
void bevelFrame(TMemoryGraphic& img, TColor32 tl, TColor32 br) {
  const TRect r{0, 0, img.Width(), img.Height()};
  img.DrawRectangle(r, 1, tl, tl, br, br, BlendReplace, BlendLinear);
}
}  // namespace

void TAppearanceManager::makeEyeImages() {
  static const uint8_t open[63] = {
      0,    0, 0x60, 0xFF, 0xFF, 0xFF, 0x60, 0,    0,    0,    0x80, 0xFF, 0x40, 0, 0x40, 0xFF,
      0x80, 0, 0x80, 0xFF, 0,    0xFF, 0xFF, 0xFF, 0,    0xFF, 0x80, 0xFF, 0x40, 0, 0xFF, 0xFF,
      0xFF, 0, 0x40, 0xFF, 0x80, 0xFF, 0,    0xFF, 0xFF, 0xFF, 0,    0xFF, 0x80, 0, 0x80, 0xFF,
      0x40, 0, 0x40, 0xFF, 0x80, 0,    0,    0,    0x60, 0xFF, 0xFF, 0xFF, 0x60, 0, 0};
  static const uint8_t closed[63] = {
      0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,   0,    0,    0,
      0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0xFF, 0x80, 0,   0,    0,    0,
      0,    0x80, 0xFF, 0x40, 0xFF, 0x80, 0x40, 0x40, 0x40, 0x80, 0xFF, 0x40, 0,   0x40, 0xFF, 0xFF,
      0xFF, 0xFF, 0xFF, 0x40, 0,    0,    0x80, 0,    0x80, 0,    0x80, 0,    0x80};
  const TColor32 tl[3] = {Theme3DShadow, ThemeHighlight, Theme3DShadow};
  // In the active state both edges have the highlight colour, so the bevel turns into a plain
  // ring.
  const TColor32 br[3] = {Theme3DHighlight, ThemeHighlight, Theme3DHighlight};
  for (int checked = 0; checked < 2; ++checked)
    for (int s = 0; s < 3; ++s) {
      auto& img = FEyeImages[size_t(checked * 3 + s)] = image(13, 13, kClear);
      bevelFrame(*img, tl[s], br[s]);
      // WriteMask is needed here because the inside of the frame is transparent; StampMask would
      // keep that alpha and the eye would not show. The 9 x 7 mask at (2, 3) is centred in the 13
      // x 13 image.
      WriteMask(*img, checked ? open : closed, 9, 7, 2, 3, StateGlyphColor(TGlyphState(s)));
    }
}

void TAppearanceManager::makeLinkImages() {
  // Two interlocking chain links, drawn as rounded outlines into a mask.
  TMemoryGraphic link(9, 11, 0), pen(11, 11, 0), bent(9, 9, 0);
  link.DrawRoundRectangle({1, 0, 6, 6}, 1, kBlack, BlendKeep, BlendReplace);
  link.DrawRoundRectangle({3, 5, 8, 11}, 1, kBlack, BlendKeep, BlendReplace);
  link.FillRectangle({4, 3, 5, 8}, kBlack, BlendKeep, BlendReplace);
  pen.DrawLine({9.5f, 1}, {2, 8.5f}, kBlack, BlendKeep, BlendLinear);
  pen.DrawLine({10, 1.5f}, {2.5f, 9}, kBlack, BlendKeep, BlendLinear);
  pen.FillCircle(TPoint{1, 8}, 3, kBlack, BlendKeep, BlendLinear);
  bent.FillRectangle({6, 1, 8, 6}, kBlack, BlendKeep, BlendReplace);
  bent.FillRectangle({3, 4, 8, 6}, kBlack, BlendKeep, BlendReplace);
  bent.FillIsoscelesTriangle({0, 2, 4, 9}, kBlack, adRightLeft, BlendKeep, BlendLinear);
  // Takes the alpha byte of each pixel as a mask, row by row. The black used in the sketches above
  // therefore does not matter: the colour comes in when the mask is applied.
  auto alphas = [](const TMemoryGraphic& g) {
    std::vector<uint8_t> m(size_t(g.Width() * g.Height()));
    for (int y = 0; y < g.Height(); ++y)
      for (int x = 0; x < g.Width(); ++x) m[size_t(y * g.Width() + x)] = uint8_t(g.GetPixel(x, y) >> 24);
    return m;
  };
  for (int linked = 0; linked < 2; ++linked) {
    auto& img = FLinkImages[size_t(linked)] = image(13, 13, kClear);
    bevelFrame(*img, Theme3DShadow, Theme3DHighlight);
    // The unlinked image is the empty frame alone.
    if (linked) WriteMask(*img, alphas(link).data(), 9, 11, 2, 1, ThemeWindowText);
  }
  FActiveImage = image(13, 13, kClear);
  bevelFrame(*FActiveImage, Theme3DShadow, Theme3DHighlight);
  WriteMask(*FActiveImage, alphas(pen).data(), 11, 11, 1, 1, ThemeWindowText);
  // The background is opaque face colour so that the arrow's soft edges blend with it when
  // stamped. The loop below then clears the pixels that the arrow does not touch, leaving edge
  // pixels that are opaque mixtures of text and face colour.
  FClippingImage = image(9, 9, WithAlpha(Theme3DFace, 255));
  const std::vector<uint8_t> arrow = alphas(bent);
  StampMask(*FClippingImage, arrow.data(), 9, 9, 0, 0, ThemeWindowText);
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 9; ++x)
      if (!arrow[size_t(y * 9 + x)]) FClippingImage->SetPixel(x, y, kClear);
}

// The one shared manager, built at the first call and kept until the program ends. That first call
// reads the palette, so it must come after the QApplication is made.
TAppearanceManager& AppearanceManager() {
  static TAppearanceManager manager;
  return manager;
}

bool FontFaceExists(const QString& name) {
  const QStringList families = QFontDatabase::families();
  for (const QString& f : families)
    if (f.compare(name, Qt::CaseInsensitive) == 0) return true;
  return false;
}

// Takes the first face of the table that is installed and sets its family and pixel height; with
// Arial and DejaVu Sans present but none of the earlier ones, that is Arial at 11 pixels. If none
// is found the font is left unchanged and the result is false.
bool SetDefaultUIFont(QFont& font) {
  struct Face {
    const char* name;
    int height;
  };
  static const Face faces[] = {
      {"Tahoma", 11}, {"Microsoft Sans Serif", 11}, {"MS UI Gothic", 12}, {"Arial", 11}, {"DejaVu Sans", 11}};
  for (const Face& f : faces)
    if (FontFaceExists(QString::fromUtf8(f.name))) {
      font.setFamily(QString::fromUtf8(f.name));
      font.setPixelSize(f.height);
      return true;
    }
  return false;
}

// Worked out once, so a later change of the application font does not reach it. When no face of
// the table is installed, it is the application font as it was at the first call.
const QFont& DefaultUIFont() {
  static const QFont font = [] {
    QFont f = QApplication::font();
    SetDefaultUIFont(f);
    return f;
  }();
  return font;
}

// Paints the image at (x, y), or nothing if it has no pixels prepared. With blended false the
// alpha bytes are ignored and the pixels are painted opaque.
void DrawGraphic(QPainter& p, const TMemoryGraphic& img, int x, int y, bool blended) {
  if (!img.Prepared()) return;
  // The QImage wraps the pixels without copying them, so it must not outlive img. The row length
  // of four bytes per pixel says that the rows follow one another without padding.
  const QImage q(reinterpret_cast<const uchar*>(img.Bits()), img.Width(), img.Height(), img.Width() * 4,
                 blended ? QImage::Format_ARGB32 : QImage::Format_RGB32);
  p.drawImage(x, y, q);
}

// Paints a one-pixel bevel just inside r and fills the rest unless fillColor is -1. The wider
// integer type leaves room for that mark beside the colour values. The painter keeps the last pen
// set here.
void DrawBevelRect(QPainter& p, const QRect& r, QColor topLeft, int64_t fillColor, QColor bottomRight) {
  // A platform colour carries no alpha: whatever its top byte, the fill is opaque.
  if (fillColor != -1) p.fillRect(r.adjusted(1, 1, -1, -1), QColorOf(Color32FromColor(TColor(fillColor))));
  p.setPen(topLeft);
  p.drawLine(r.left(), r.bottom(), r.left(), r.top());
  p.drawLine(r.left(), r.top(), r.right(), r.top());
  // Drawn second, so the top right and bottom left corner pixels, which both pairs of lines share,
  // end up in this colour.
  p.setPen(bottomRight);
  p.drawLine(r.right(), r.top(), r.right(), r.bottom());
  p.drawLine(r.right(), r.bottom(), r.left(), r.bottom());
}

}  // namespace zv
