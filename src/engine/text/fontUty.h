// Text layers keep their text as a list of characters, each with its own font, its
// measured metrics, its style, its rendered glyph mask and its flattened glyph outline.
// The outline lets a document render the same on a machine that lacks the font.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pixels/channel.h"
#include "pixels/exUtils.h"
#include "pixels/pixel.h"

namespace zv {

// Font style bits.
enum : uint8_t { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };

// The resolution texts were measured at before they followed the document's, and what
// every recorded text without a plausible one of its own is measured at.
constexpr int32_t kScreenPixelsPerInch = 96;
constexpr int32_t kMaxTextPixelsPerInch = 4800;
inline int32_t ValidPixelsPerInch(int32_t dpi) {
  return dpi >= 1 && dpi <= kMaxTextPixelsPerInch ? dpi : kScreenPixelsPerInch;
}

// A font as the text code asks for one: a face by name, a size in points and a style.
struct TFont {
  int32_t PixelsPerInch = kScreenPixelsPerInch;
  uint8_t Charset = 1;
  uint32_t Color = 0;
  int32_t Height = 0;
  std::string Name;
  int32_t Orientation = 0;
  uint8_t Pitch = 0;
  int32_t Size = 12;  // points
  uint8_t Style = 0;
  uint8_t Quality = 0;
  // The size in pixels of one em.
  double pixelSize() const { return double(Size) * PixelsPerInch / 72.0; }
};
// Copies charset, colour, pixels per inch, face name, point size and style.
void copyFontAttrs(TFont& dst, const TFont& src);
// The same, with the face name prefixed by "@" when vert.
void copyFontAttrsVert(TFont& dst, const TFont& src, bool vert);

// The text metrics of a font, laid out as the 60-byte record of the file.
struct tagTEXTMETRICW {
  int32_t tmHeight, tmAscent, tmDescent, tmInternalLeading, tmExternalLeading;
  int32_t tmAveCharWidth, tmMaxCharWidth, tmWeight, tmOverhang, tmDigitizedAspectX, tmDigitizedAspectY;
  char16_t tmFirstChar, tmLastChar, tmDefaultChar, tmBreakChar;
  uint8_t tmItalic, tmUnderlined, tmStruckOut, tmPitchAndFamily, tmCharSet;
  uint8_t pad[3];
};
static_assert(sizeof(tagTEXTMETRICW) == 60);

// The metrics of one glyph, laid out as the 20-byte record of the file.
struct SGlyphMetrics {
  uint32_t gmBlackBoxX, gmBlackBoxY;
  int32_t gmptGlyphOriginX, gmptGlyphOriginY;
  int16_t gmCellIncX, gmCellIncY;
};
static_assert(sizeof(SGlyphMetrics) == 20);

// A character's font and its metrics. The font is held in place, as is the font data in
// its character (TEditTextData): a text of a thousand characters used to make three heap
// records a character where one does. Either may be absent, as before.
class TFontData {
 public:
  TFontData() = default;
  explicit TFontData(const TFont& font);
  void copy(const TFontData& src);

  std::optional<TFont> FFont;
  tagTEXTMETRICW FTextInfo{};
  SGlyphMetrics FGlyphInfo{};
};

struct SStyleData {
  int32_t kerning = 0;
  int32_t leading = 0;
  sBGRA color{0, 0, 0, 255};
  bool border = false;
  bool outline = false;
  bool antialias = true;
};

struct SApproximateCurve {
  TPointF startPoint, endPoint;
};
using TApproximateOutLine = std::vector<SApproximateCurve>;

// A glyph's coverage. Set whole and never written after, so every character that shows
// the same glyph (and every copy of one kept by the editor or an undo record) holds the
// same pixels instead of a copy of its own.
using TGlyphMask = std::shared_ptr<const TChannel>;

// A character's flattened outline, shared the same way: it is replaced whole, never
// changed in place.
class TGlyphOutline {
 public:
  TGlyphOutline() = default;
  TGlyphOutline(TApproximateOutLine segs)  // NOLINT: a plain list of segments is an outline
      : FSegs(segs.empty() ? nullptr : std::make_shared<const TApproximateOutLine>(std::move(segs))) {}
  const TApproximateOutLine& segments() const { return FSegs ? *FSegs : none(); }
  operator const TApproximateOutLine&() const { return segments(); }  // NOLINT
  size_t size() const { return segments().size(); }
  bool empty() const { return segments().empty(); }
  const SApproximateCurve& operator[](size_t i) const { return segments()[i]; }
  TApproximateOutLine::const_iterator begin() const { return segments().begin(); }
  TApproximateOutLine::const_iterator end() const { return segments().end(); }

 private:
  static const TApproximateOutLine& none() {
    static const TApproximateOutLine empty;
    return empty;
  }
  std::shared_ptr<const TApproximateOutLine> FSegs;
};

// A stored outline longer than this is refused: its length field counts 16-bit
// segments of one character, and the recorder takes no more.
constexpr size_t kMaxOutlineSegments = 4095;

class TEditTextData {
 public:
  void copy(const TEditTextData& src);
  bool isLineBreak() const { return FCharacter == u'\r' || FCharacter == u'\n'; }

  std::optional<TFontData> FFontData;
  SStyleData FStyleData;
  char16_t FCharacter = 0;
  bool FIsSelect = false;
  TGlyphMask FMask;
  TGlyphOutline outline;
};

enum TTextAlignType : uint8_t { taLeft = 0, taCenter = 1, taRight = 2 };

class TFontList {
 public:
  int32_t count() const { return int32_t(FItems.size()); }
  TEditTextData* get(int32_t idx) const { return FItems[size_t(idx)].get(); }
  void put(int32_t idx, std::unique_ptr<TEditTextData> v) { FItems[size_t(idx)] = std::move(v); }
  void add(std::unique_ptr<TEditTextData> v) { FItems.push_back(std::move(v)); }
  void insert(int32_t idx, std::unique_ptr<TEditTextData> v) {
    FItems.insert(FItems.begin() + idx, std::move(v));
  }
  std::unique_ptr<TEditTextData> extract(int32_t idx);
  void clear() { FItems.clear(); }

  void copyAll(const TFontList* src);
  uint32_t calcMemSize() const { return uint32_t(FItems.size()) * 4; }
  std::unique_ptr<TEditTextData> replaceData(int32_t idx, std::unique_ptr<TEditTextData> src);
  void changeFontSize(int32_t size, int32_t sIdx, int32_t eIdx);
  std::u16string getText() const;
  sSize getFontSize(int32_t idx) const;

  TTextAlignType FAlign = taLeft;
  bool FVert = false;
  bool FMask = false;

 private:
  std::vector<std::unique_ptr<TEditTextData>> FItems;
};

// ---- faces (FreeType and fontconfig) ----

// The face that supplies glyphs a character's own face lacks.
void setFallbackFaceName(const std::string& name);
std::string fallbackFaceName();
// Whether a face of that family is installed.
bool FaceExists(const std::string& name);
// Changes whenever the face a character gets may change (the fall-back face was set).
uint64_t fontFaceGeneration();

// ---- glyph outlines ----

struct TCubicBezierCurve {
  TPointF startPoint, controlPointS, controlPointE, endPoint;
};
using TBezierHeader = std::vector<TCubicBezierCurve>;
struct TOutLine {
  std::vector<TBezierHeader> contours;
  void extendPoints(float n);
  void addOffset(float originX, float descent);
};

class CFontGlyph {
 public:
  CFontGlyph(const TFont& f, bool vert);
  // Fetches the glyph of one character, unhinted, in pixels with y up from the
  // baseline. True with an empty outline for a glyph without contours.
  bool makeOutLine(char16_t character, TOutLine& outLine);

  TFont font;
  uint32_t code = 0;
  bool bVert = false;
  SGlyphMetrics metrics{};
};

// ---- measuring ----

void MeasureFontChar(const TFont& font, char16_t c, tagTEXTMETRICW& tm, bool vert);
void GetFontCharGlyphMetrics(const TFont& font, char16_t c, SGlyphMetrics& gm, bool vert);
bool FontHasCharGlyph(const TFont& font, char16_t c);
// Whether the default face has no outline for c (it lacks the glyph, or the glyph has
// no contours, as a space).
bool DefaultFontLacksOutline(char16_t c);
// Whether the font's own face has an outline for c that the default face also draws:
// the editor types such a character in the chosen face and no other.
bool FontHasOwnOutline(const TFont& font, char16_t c);
// Measures a character afresh and renders its mask.
void MeasureEditChar(TEditTextData& d, bool vert);
// Readies a stored list for editing: characters keep their stored faces, metrics and
// outlines; only those without a mask get one, from their stored outline.
void PrepareFontListForEdit(TFontList& list);

// ---- glyph masks ----

// 8 up to 200 points, 4 above.
int32_t SupersampleFactor(int32_t pointSize);
// The mask size for a black box, false when the box is beyond what a glyph can be.
bool GlyphMaskSize(const SGlyphMetrics& gm, int32_t& w, int32_t& h);
// Flattens an outline (already moved into the mask frame) into segments of 1/a pixel.
void FlattenOutline(TOutLine& ol, int32_t a, int32_t w, int32_t h, TApproximateOutLine& out);
// Fills segments of 1/a pixel into a cleared mask of w x h.
void FillOutline(const TApproximateOutLine& segs, int32_t a, TChannel& mask);
bool RenderFontCharMask(TEditTextData& d, bool vert, bool fromStored);
bool LayoutFontListChars(TFontList* list, int32_t first, int32_t last);
bool RebuildFontListMasks(TFontList& list);

// ---- layout ----

using fptrTextPut = void (*)(sBGRA* dst, uint32_t col, uint8_t w);
int32_t FontListLineStart(const TFontList& list, int32_t idx);
int32_t FontListLineEnd(const TFontList& list, int32_t idx);
int32_t FontListLineExtent(const TFontList& list, int32_t idx, int32_t* lastAdvance);
int32_t FontListMaxLineExtent(const TFontList& list);
int32_t FontListAlignOffset(const TFontList& list, int32_t idx);
void FontListNextLineHeight(const TFontList& list, int32_t idx, int32_t& h);
bool FontListFirstLineHeight(const TFontList& list, int32_t idx, int32_t& h);
// rect on entry: its top-left is the pen start; on return the bounding rectangle.
void DrawFontListText(const TFontList& list, TPoint anchor, sRect& rect, TMTC* target,
                      fptrTextPut fnPut = nullptr);
void DrawFontListTextMask(const TFontList& list, TPoint anchor, sRect& rect, TChannel* target);
void MeasureFontListText(const TFontList& list, TPoint pos, sRect& rect);
void ScaleFontListSizes(TFontList& list, float sx, float sy, bool halveSpacing);

}  // namespace zv
