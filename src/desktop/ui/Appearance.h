// Theme colours and the shared control images (track-bar pointers, tab ends, round
// arrow buttons, grabbers, check boxes, eyes, link, active and clipping signs), made
// once at start-up from the desktop palette and fixed masks; controls stamp them into
// their own surfaces and never draw these shapes themselves. A change of the desktop
// colours while the program runs is not picked up.
#pragma once
#include <QFont>
#include <QPoint>
#include <array>
#include <memory>

#include "ui/MemoryGraphic.h"

class QWidget;
class QPainter;

namespace zv {

// The 34 theme colours; filled by SetThemeColor32, read-only afterwards.
extern TColor32 Theme3DDkShadow, Theme3DFace, Theme3DHighlight, Theme3DLight, Theme3DShadow,
    ThemeActiveBorder, ThemeActiveCaption, ThemeAppWorkSpace, ThemeBackground, ThemeBtnText, ThemeCaptionText,
    ThemeGradientActiveCaption, ThemeGradientInactiveCaption, ThemeGrayText, ThemeHighlight,
    ThemeHighlightText, ThemeHotLight, ThemeInactiveBorder, ThemeInactiveCaption, ThemeInactiveCaptionText,
    ThemeInfoBk, ThemeInfoText, ThemeMenu, ThemeMenuText, ThemeScrollBar, ThemeWindow, ThemeWindowFrame,
    ThemeWindowText;
extern TColor32 Theme3DFaceClear, ThemeHighlightHalf, ThemeGrayTextHalf, ThemeWindowDark, Theme3DFaceHalf,
    Theme3DFaceThird, Theme3DFaceTwoThirds;

enum TGlyphState : uint8_t { gsNone, gsActive, gsDisabled };
enum TTrackPosType : uint8_t {
  tpRound,
  tpBottomInner,
  tpBottomOuter,
  tpBottomOuterSmall,
  tpBottomRangeMin,
  tpBottomRangeMid,
  tpBottomRangeMax,
  tpVertical
};
enum TArrowPosType : uint8_t {
  apUp,
  apDown,
  apLeft,
  apRight,
  apUpDown,
  apLeftRight,
  apClose,
  apDeg0,
  apDeg90,
  apDeg180,
  apDeg270,
  apPlus,
  apMinus
};
enum TGrabberPosType : uint8_t { gpDeg0, gpDeg90, gpDeg180, gpDeg270, gpMinus, gpPlus, gpRound };
enum TGrabberSize : uint8_t { gsSmall, gsMiddle, gsLarge };

// Image indices of the families (also what the getters use).
constexpr int ArrowImageIndex(TArrowPosType d, TGlyphState s) {
  return (d & 127) * 3 + (s & 127);
}
constexpr int GrabberImageIndex(TGrabberPosType d, TGrabberSize z, TGlyphState s) {
  return (d & 127) * 9 + (z & 127) * 3 + (s & 127);
}

// Fills the theme colours from the application palette (or Qt's default one).
void SetThemeColor32();

class TAppearanceManager {
 public:
  TAppearanceManager();
  TAppearanceManager(const TAppearanceManager&) = delete;
  TAppearanceManager& operator=(const TAppearanceManager&) = delete;

  const TMemoryGraphic* GetPosImage(int Index) const { return at(FPosImages, Index); }
  const TMemoryGraphic* GetTabImage(int Index) const { return at(FTabImages, Index); }
  const TMemoryGraphic* GetMenuImage(int Index) const { return at(FMenuImages, Index); }
  const TMemoryGraphic* GetArrowImage(TArrowPosType Dir, TGlyphState State) const {
    return at(FArrowImages, ArrowImageIndex(Dir, State));
  }
  const TMemoryGraphic* GetGrabberImage(TGrabberPosType Dir, TGrabberSize Size, TGlyphState State) const {
    return at(FGrabberImages, GrabberImageIndex(Dir, Size, State));
  }
  const TMemoryGraphic* GetCheckBoxImage(bool Checked, TGlyphState State) const {
    return at(FCheckBoxImages, (Checked ? 3 : 0) + (State & 127));
  }
  const TMemoryGraphic* GetEyeImage(bool Checked, TGlyphState State) const {
    return at(FEyeImages, (Checked ? 3 : 0) + (State & 127));
  }
  const TMemoryGraphic* GetLinkImage(bool Linked) const { return at(FLinkImages, Linked ? 1 : 0); }
  const TMemoryGraphic* ActiveImage() const { return FActiveImage.get(); }
  const TMemoryGraphic* ClippingImage() const { return FClippingImage.get(); }

 private:
  template <size_t N>
  static const TMemoryGraphic* at(const std::array<std::unique_ptr<TMemoryGraphic>, N>& a, int i) {
    i &= 127;
    return i < int(N) ? a[size_t(i)].get() : nullptr;
  }
  void makePosImages();
  void makeTabImages();
  void makeMenuImages();
  void makeArrowImages();
  void makeGrabberImages();
  void makeCheckBoxImages();
  void makeEyeImages();
  void makeLinkImages();

  std::array<std::unique_ptr<TMemoryGraphic>, 8> FPosImages;
  std::array<std::unique_ptr<TMemoryGraphic>, 2> FTabImages;
  std::array<std::unique_ptr<TMemoryGraphic>, 3> FMenuImages;
  std::array<std::unique_ptr<TMemoryGraphic>, 39> FArrowImages;
  std::array<std::unique_ptr<TMemoryGraphic>, 63> FGrabberImages;
  std::array<std::unique_ptr<TMemoryGraphic>, 6> FCheckBoxImages;
  std::array<std::unique_ptr<TMemoryGraphic>, 6> FEyeImages;
  std::array<std::unique_ptr<TMemoryGraphic>, 2> FLinkImages;
  std::unique_ptr<TMemoryGraphic> FActiveImage, FClippingImage;
};

// The one manager; made on first use (after the application object exists).
TAppearanceManager& AppearanceManager();

// The state colours of the round buttons and glyphs.
TColor32 StateRingColor(TGlyphState s);
TColor32 StateFillColor(TGlyphState s);
TColor32 StateGlyphColor(TGlyphState s);
// Where m > 0: colour bytes blended toward the colour by m / 255, alpha kept.
void StampMask(TMemoryGraphic& img, const uint8_t* mask, int w, int h, int x, int y, TColor32 col);
// Where m > 0: the pixel becomes the colour with alpha m.
void WriteMask(TMemoryGraphic& img, const uint8_t* mask, int w, int h, int x, int y, TColor32 col);

// The user-interface font: the first installed face of the preferred list, else the
// fallback face (DejaVu Sans). False when none of them is installed (font unchanged).
bool SetDefaultUIFont(QFont& font);
const QFont& DefaultUIFont();
bool FontFaceExists(const QString& name);

// Shows an image at (x, y) of a painter: opaque, or composed by its alpha.
void DrawGraphic(QPainter& p, const TMemoryGraphic& img, int x, int y, bool blended);

// Bevels on a Qt canvas. fillColor is a platform colour (TColor: red in the low byte),
// filled opaque; -1 leaves the inside alone.
void DrawBevelRect(QPainter& p, const QRect& r, QColor topLeft, int64_t fillColor, QColor bottomRight);
QColor QColorOf(TColor32 c);

}  // namespace zv
