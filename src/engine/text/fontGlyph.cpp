// Glyph outlines and font metrics from FreeType, faces from fontconfig. Outlines are
// loaded unhinted so that a glyph's shape depends on its size alone.
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

#include <strings.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <atomic>
#include <mutex>
#include <unordered_map>

#include "text/fontShare.h"
#include "text/fontUty.h"

namespace zv {

namespace {

std::atomic<bool>& sharedFontconfig() {
  static std::atomic<bool> shared{false};
  return shared;
}

struct SFaceFile {
  bool found = false;
  bool exact = false;  // the family asked for, not a substitute
  std::string file;
  int index = 0;
  bool bold = false, italic = false;  // what the file itself holds
};

// Owns the FreeType library and the opened faces, and caches what fontconfig answered. Opened
// faces are shared, including their current size and glyph slot, so each user sets the size anew
// and finishes with the slot before letting go of the lock.
class CFaceStore {
 public:
  ~CFaceStore() {
    // Faces go before the library, since FT_Done_FreeType destroys those still open and their
    // handles would dangle. Null entries, kept for files that failed to open, are merely refused
    // by FT_Done_Face.
    for (auto& [k, f] : faces_) FT_Done_Face(f);
    if (lib_) FT_Done_FreeType(lib_);
    // The configuration lives as long as the program; hand it back so leak checks stay
    // quiet. fontconfig itself is not shut down: the desktop's own font database may still
    // hold its caches at exit, and shutting it down under them aborts the process.
    if (config_) FcConfigDestroy(config_);
  }
  // Guards all members and every FreeType call on the faces. The public functions take it and the
  // helpers expect it held; it is not recursive, so code holding it must not call a public
  // function that locks.
  std::mutex mu;
  std::string fallback = "DejaVu Sans";
  uint64_t generation = 0;  // bumped whenever the face a character gets may change
  // Measurements already made, by font, direction and character. Dropped whole when
  // they grow past a bound.
  std::unordered_map<std::string, tagTEXTMETRICW> textMetrics;
  std::unordered_map<std::string, std::pair<bool, SGlyphMetrics>> glyphMeasures;
  // Call before adding an entry, never while holding a reference or iterator into either map.
  void trimMeasures() {
    if (textMetrics.size() > 65536) textMetrics.clear();
    if (glyphMeasures.size() > 65536) glyphMeasures.clear();
  }

  // Finds the font file for a family and style. Failures are stored like successes and not tried
  // again. The reference stays valid through later look-ups, because map nodes do not move and
  // entries are not erased.
  const SFaceFile& lookup(const std::string& family, bool bold, bool italic) {
    const std::string key = family + (bold ? "\x01" : "\x00") + (italic ? "\x01" : "\x00");
    auto it = files_.find(key);
    if (it != files_.end()) return it->second;
    SFaceFile r;
    if (!family.empty() && initConfig()) {
      FcPattern* pat = FcPatternCreate();
      FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
      FcPatternAddInteger(pat, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
      FcPatternAddInteger(pat, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
      FcPatternAddBool(pat, FC_SCALABLE, FcTrue);
      FcConfigSubstitute(config_, pat, FcMatchPattern);
      FcDefaultSubstitute(pat);
      FcResult res;
      // fontconfig offers its nearest font even when the family is not installed, so a match alone
      // proves nothing; the name comparison below decides exact.
      FcPattern* m = FcFontMatch(config_, pat, &res);
      if (m) {
        FcChar8* file = nullptr;
        if (FcPatternGetString(m, FC_FILE, 0, &file) == FcResultMatch) {
          r.found = true;
          r.file = reinterpret_cast<const char*>(file);
          FcPatternGetInteger(m, FC_INDEX, 0, &r.index);
          int w = FC_WEIGHT_REGULAR, s = FC_SLANT_ROMAN;
          FcPatternGetInteger(m, FC_WEIGHT, 0, &w);
          FcPatternGetInteger(m, FC_SLANT, 0, &s);
          r.bold = w >= FC_WEIGHT_DEMIBOLD;
          // Oblique counts as italic too, so such a file is not slanted a second time.
          r.italic = s != FC_SLANT_ROMAN;
          FcChar8* fam = nullptr;
          // A face can carry several family names, for instance in different languages; any of
          // them may be the one asked for, ignoring case.
          for (int i = 0; FcPatternGetString(m, FC_FAMILY, i, &fam) == FcResultMatch; ++i)
            if (strcasecmp(reinterpret_cast<const char*>(fam), family.c_str()) == 0) r.exact = true;
        }
        FcPatternDestroy(m);
      }
      FcPatternDestroy(pat);
    }
    return files_.emplace(key, r).first->second;
  }

  // Opens each file and index pair once. The store keeps ownership, so callers must not free the
  // face; a null result is remembered as well.
  FT_Face face(const SFaceFile& f) {
    if (!f.found || !initLib()) return nullptr;
    const std::string key = f.file + "#" + std::to_string(f.index);
    auto it = faces_.find(key);
    if (it != faces_.end()) return it->second;
    FT_Face face = nullptr;
    if (FT_New_Face(lib_, f.file.c_str(), f.index, &face) != 0) face = nullptr;
    faces_.emplace(key, face);
    return face;
  }

 private:
  bool initConfig() {
    if (!configTried_) {
      configTried_ = true;
      config_ = FcInitLoadConfigAndFonts();
    }
    return config_ != nullptr;
  }
  bool initLib() {
    if (!libTried_) {
      libTried_ = true;
      if (FT_Init_FreeType(&lib_) != 0) lib_ = nullptr;
    }
    return lib_ != nullptr;
  }
  bool configTried_ = false, libTried_ = false;
  FcConfig* config_ = nullptr;
  FT_Library lib_ = nullptr;
  std::map<std::string, SFaceFile> files_;
  std::map<std::string, FT_Face> faces_;
};

CFaceStore& faceStore() {
  static CFaceStore s;
  return s;
}

std::string plainName(const std::string& n) {
  return !n.empty() && n[0] == '@' ? n.substr(1) : n;
}

// The face that draws c for font: its own when installed and holding the glyph, else
// the fallback face. Called with the store locked.
struct SChosen {
  FT_Face face = nullptr;
  bool synthBold = false, synthItalic = false;
};

// A substitute for the font's own family is passed over, but one for the fallback family is
// accepted. The fallback is not checked for the glyph: if it lacks c, index 0, the face's
// missing-glyph shape, gets loaded. face stays null only when the fallback cannot be opened.
SChosen chooseFace(const TFont& font, char16_t c) {
  CFaceStore& s = faceStore();
  const bool bold = font.Style & fsBold, italic = font.Style & fsItalic;
  SChosen ch;
  const SFaceFile* ff = &s.lookup(plainName(font.Name), bold, italic);
  FT_Face f = ff->exact ? s.face(*ff) : nullptr;
  if (!f || FT_Get_Char_Index(f, c) == 0) {
    ff = &s.lookup(s.fallback, bold, italic);
    f = s.face(*ff);
  }
  if (!f) return ch;
  ch.face = f;
  // Measured against the file finally chosen, which may be the fallback: a bold request met by a
  // bold file needs no thickening.
  ch.synthBold = bold && !ff->bold;
  ch.synthItalic = italic && !ff->italic;
  return ch;
}

// Size is in points, passed on in 64ths: 12 points at 96 dpi give 16 pixels per em. The width of 0
// tells FreeType to use the height for both.
bool setSize(FT_Face f, const TFont& font) {
  const int dpi = ValidPixelsPerInch(font.PixelsPerInch);
  const int size = std::clamp(font.Size, 1, 4000);
  return FT_Set_Char_Size(f, 0, FT_F26Dot6(size) * 64, FT_UInt(dpi), FT_UInt(dpi)) == 0;
}

// Loads c unhinted into the face's slot, styled and turned for vertical text.
bool loadGlyph(const SChosen& ch, const TFont& font, char16_t c, bool vert) {
  FT_Face f = ch.face;
  if (!setSize(f, font)) return false;
  // Without FT_LOAD_NO_BITMAP a face with embedded bitmaps could deliver one at small sizes, and
  // there would be no outline to style or turn.
  if (FT_Load_Glyph(f, FT_Get_Char_Index(f, c), FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0) return false;
  FT_GlyphSlot g = f->glyph;
  if (g->format != FT_GLYPH_FORMAT_OUTLINE) return false;
  if (ch.synthBold) {
    // The em in 1/64 pixel divided by 24: at 48 pixels per em, 3072 / 24 = 128, or 2 pixels. The
    // advance grows by the same amount so that thickened letters do not crowd each other.
    const FT_Pos str = FT_MulFix(f->units_per_EM, f->size->metrics.y_scale) / 24;
    FT_Outline_EmboldenXY(&g->outline, str, str);
    g->advance.x += str;
  }
  if (ch.synthItalic) {
    // 0x366A / 0x10000 is about 0.21, so a point 100 above the baseline moves some 21 to the
    // right, while points on the baseline stay put.
    FT_Matrix shear{0x10000, 0x0366A, 0, 0x10000};
    FT_Outline_Transform(&g->outline, &shear);
  }
  if (vert) {
    // Maps (x, y) to (y, -x), a clockwise quarter turn: (10, 0) goes to (0, -10). It comes last so
    // that weight and slant are turned along with the glyph.
    FT_Matrix turn{0, 0x10000, -0x10000, 0};
    FT_Outline_Transform(&g->outline, &turn);
  }
  return true;
}

// Turns the slot's 1/64-pixel values into whole pixels, so loadGlyph must have run just before.
// The advance is rounded to nearest, 100 giving (100 + 32) >> 6 = 2, and becomes the vertical step
// for turned glyphs.
void glyphMetrics(FT_GlyphSlot g, bool vert, SGlyphMetrics& gm) {
  gm = {};
  const FT_Pos adv = (g->advance.x + 32) >> 6;
  gm.gmCellIncX = vert ? 0 : int16_t(std::clamp<FT_Pos>(adv, -32768, 32767));
  gm.gmCellIncY = vert ? int16_t(std::clamp<FT_Pos>(adv, -32768, 32767)) : 0;
  // A glyph without points, such as a space, still has its advance and gets a 1 by 1 box.
  if (g->outline.n_points == 0) {
    gm.gmBlackBoxX = gm.gmBlackBoxY = 1;
    return;
  }
  FT_BBox b;
  FT_Outline_Get_CBox(&g->outline, &b);
  // Minimum edges round down and maximum edges up, so the box covers the whole outline: x from -10
  // to 70 becomes -1 to 2, a width of 3. The origin is the box's top left with y pointing up.
  const FT_Pos x0 = b.xMin >> 6, y1 = (b.yMax + 63) >> 6;
  const FT_Pos x1 = (b.xMax + 63) >> 6, y0 = b.yMin >> 6;
  gm.gmBlackBoxX = uint32_t(std::max<FT_Pos>(1, x1 - x0));
  gm.gmBlackBoxY = uint32_t(std::max<FT_Pos>(1, y1 - y0));
  gm.gmptGlyphOriginX = int32_t(x0);
  gm.gmptGlyphOriginY = int32_t(y1);
}

// State carried through FT_Outline_Decompose: last is the pen position, first the start of the
// current contour. Every piece is stored as a cubic from start to end, in pixels.
struct SDecompose {
  TOutLine* out;
  TPointF last;
  TPointF first;
  static TPointF pt(const FT_Vector* v) { return {float(v->x) / 64.f, float(v->y) / 64.f}; }
  // Adds a straight piece when the pen has not returned to the contour's start. dMove calls it for
  // the previous contour, so the last one needs a call after decomposition.
  void close() {
    if (out->contours.empty() || out->contours.back().empty()) return;
    if (!(last == first)) out->contours.back().push_back({last, last, first, first});
  }
};

int dMove(const FT_Vector* to, void* u) {
  auto* d = static_cast<SDecompose*>(u);
  d->close();
  d->out->contours.emplace_back();
  d->first = d->last = SDecompose::pt(to);
  return 0;
}
int dLine(const FT_Vector* to, void* u) {
  auto* d = static_cast<SDecompose*>(u);
  const TPointF p = SDecompose::pt(to);
  // A line is a cubic whose control points sit on its ends. Returning 0 lets the decomposition go
  // on.
  d->out->contours.back().push_back({d->last, d->last, p, p});
  d->last = p;
  return 0;
}
int dConic(const FT_Vector* c, const FT_Vector* to, void* u) {
  auto* d = static_cast<SDecompose*>(u);
  const TPointF q = SDecompose::pt(c), p = SDecompose::pt(to), s = d->last;
  // The exact cubic form of a quadratic piece.
  const TPointF c1{s.x + 2.f / 3.f * (q.x - s.x), s.y + 2.f / 3.f * (q.y - s.y)};
  const TPointF c2{p.x + 2.f / 3.f * (q.x - p.x), p.y + 2.f / 3.f * (q.y - p.y)};
  d->out->contours.back().push_back({s, c1, c2, p});
  d->last = p;
  return 0;
}
int dCubic(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* u) {
  auto* d = static_cast<SDecompose*>(u);
  const TPointF p = SDecompose::pt(to);
  d->out->contours.back().push_back({d->last, SDecompose::pt(c1), SDecompose::pt(c2), p});
  d->last = p;
  return 0;
}

// Looked up twice for every character measured: the key is built in a buffer kept by the
// thread, so a look-up that finds its entry allocates nothing.
const std::string& measureKey(const TFont& f, bool vert, char16_t c) {
  thread_local std::string k;
  k.assign(f.Name);
  k.push_back('\0');
  const int32_t v[] = {f.Size, f.PixelsPerInch, f.Style, f.Charset, vert ? 1 : 0, int32_t(c)};
  k.append(reinterpret_cast<const char*>(v), sizeof v);
  return k;
}

}  // namespace

void ShareFontconfigWithToolkit() {
  sharedFontconfig() = true;
}

void setFallbackFaceName(const std::string& name) {
  std::lock_guard lk(faceStore().mu);
  faceStore().fallback = name;
  // Cached measurements may have come from the old fallback face, so they are dropped, and the new
  // generation lets callers notice that their own are stale.
  ++faceStore().generation;
  faceStore().textMetrics.clear();
  faceStore().glyphMeasures.clear();
}

uint64_t fontFaceGeneration() {
  std::lock_guard lk(faceStore().mu);
  return faceStore().generation;
}

std::string fallbackFaceName() {
  std::lock_guard lk(faceStore().mu);
  return faceStore().fallback;
}

// True only for an installed family, not for a substitute; a leading @ is ignored.
bool FaceExists(const std::string& name) {
  std::lock_guard lk(faceStore().mu);
  return faceStore().lookup(plainName(name), false, false).exact;
}

void TOutLine::extendPoints(float n) {
  for (auto& c : contours)
    for (auto& b : c)
      for (TPointF* p : {&b.startPoint, &b.controlPointS, &b.controlPointE, &b.endPoint}) {
        p->x *= n;
        p->y *= n;
      }
}

void TOutLine::addOffset(float originX, float descent) {
  for (auto& c : contours)
    for (auto& b : c)
      for (TPointF* p : {&b.startPoint, &b.controlPointS, &b.controlPointE, &b.endPoint}) {
        p->x -= originX;
        p->y += descent;
      }
}

CFontGlyph::CFontGlyph(const TFont& f, bool vert) : bVert(vert) {
  copyFontAttrsVert(font, f, vert);
}

// Contours are appended to outLine, which is not cleared first, and a failed decomposition can
// leave some behind. A blank glyph returns true with metrics set and no contours. The lock is held
// to the end because the outline lives in the shared slot.
bool CFontGlyph::makeOutLine(char16_t character, TOutLine& outLine) {
  code = character;
  std::lock_guard lk(faceStore().mu);
  TFont plain = font;
  plain.Name = plainName(font.Name);
  const SChosen ch = chooseFace(plain, character);
  if (!ch.face || !loadGlyph(ch, plain, character, bVert)) return false;
  FT_GlyphSlot g = ch.face->glyph;
  glyphMetrics(g, bVert, metrics);
  if (g->outline.n_points == 0) return true;
  static const FT_Outline_Funcs funcs{dMove, dLine, dConic, dCubic, 0, 0};
  SDecompose d{&outLine, {0, 0}, {0, 0}};
  if (FT_Outline_Decompose(&g->outline, &funcs, &d) != 0) return false;
  d.close();
  return true;
}

// Asks the font's own family only, without falling back.
bool FontHasCharGlyph(const TFont& font, char16_t c) {
  std::lock_guard lk(faceStore().mu);
  CFaceStore& s = faceStore();
  const SFaceFile& ff = s.lookup(plainName(font.Name), font.Style & fsBold, font.Style & fsItalic);
  FT_Face f = ff.exact ? s.face(ff) : nullptr;
  return f && FT_Get_Char_Index(f, c) != 0;
}

namespace {
void measureText(const TFont& font, char16_t c, tagTEXTMETRICW& tm);
}  // namespace

void MeasureFontChar(const TFont& font, char16_t c, tagTEXTMETRICW& tm, bool vert) {
  (void)vert;  // vertical faces are the plain ones turned; their metrics are the same
  tm = {};
  // Line breaks are measured as a space, and share its cache entry.
  if (c == u'\r' || c == u'\n') c = u' ';
  std::lock_guard lk(faceStore().mu);
  const std::string& key = measureKey(font, false, c);
  if (auto it = faceStore().textMetrics.find(key); it != faceStore().textMetrics.end()) {
    tm = it->second;
    return;
  }
  faceStore().trimMeasures();
  // On failure tm stays all zero, and that result is cached too.
  measureText(font, c, tm);
  faceStore().textMetrics.emplace(key, tm);
}

namespace {
// With the store locked.
void measureText(const TFont& font, char16_t c, tagTEXTMETRICW& tm) {
  const SChosen ch = chooseFace(font, c);
  FT_Face f = ch.face;
  if (!f || !FT_IS_SCALABLE(f) || !setSize(f, font)) return;
  const double ppem = font.pixelSize();
  // Converts design units to pixels: at 16 pixels per em and 2048 units, an ascent of 1901 gives
  // 15 and a descent of 483 gives 4, so the height is 19 and the internal leading 3.
  const double scale = ppem / f->units_per_EM;
  double asc = f->ascender, desc = -f->descender;
  const TT_OS2* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(f, FT_SFNT_OS2));
  // FreeType marks an absent OS/2 table with version 0xFFFF; the face's general ascender and
  // descender serve then. The latter is negative below the baseline, hence the sign change above.
  if (os2 && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0) {
    asc = os2->usWinAscent;
    desc = os2->usWinDescent;
  }
  tm.tmAscent = int32_t(std::lround(asc * scale));
  tm.tmDescent = int32_t(std::lround(desc * scale));
  tm.tmHeight = tm.tmAscent + tm.tmDescent;
  tm.tmInternalLeading = std::max<int32_t>(0, tm.tmHeight - int32_t(std::lround(ppem)));
  const double lineGap = double(f->height) - (f->ascender - f->descender);
  tm.tmExternalLeading = std::max<int32_t>(0, int32_t(std::lround(lineGap * scale)));
  tm.tmAveCharWidth = int32_t(
      std::lround((os2 && os2->xAvgCharWidth > 0 ? os2->xAvgCharWidth : f->max_advance_width / 2) * scale));
  tm.tmMaxCharWidth = int32_t(std::lround(f->max_advance_width * scale));
  tm.tmWeight = (font.Style & fsBold) ? 700 : 400;
  tm.tmDigitizedAspectX = tm.tmDigitizedAspectY = font.PixelsPerInch;
  tm.tmFirstChar = 0x20;
  tm.tmLastChar = 0xFFFC;
  tm.tmDefaultChar = 0x1F;
  tm.tmBreakChar = 0x20;
  tm.tmItalic = (font.Style & fsItalic) ? 0xFF : 0;
  tm.tmUnderlined = (font.Style & fsUnderline) ? 0xFF : 0;
  tm.tmStruckOut = (font.Style & fsStrikeOut) ? 0xFF : 0;
  tm.tmPitchAndFamily = 0x06;  // variable pitch, outline face
  tm.tmCharSet = font.Charset;
}
}  // namespace

// Metrics stay zero when the glyph cannot be loaded, whereas a blank glyph has a 1 by 1 box.
// Failures are cached as well.
void GetFontCharGlyphMetrics(const TFont& font, char16_t c, SGlyphMetrics& gm, bool vert) {
  gm = {};
  std::lock_guard lk(faceStore().mu);
  const std::string& key = measureKey(font, vert, c);
  if (auto it = faceStore().glyphMeasures.find(key); it != faceStore().glyphMeasures.end()) {
    gm = it->second.second;
    return;
  }
  faceStore().trimMeasures();
  const SChosen ch = chooseFace(font, c);
  const bool ok = ch.face && loadGlyph(ch, font, c, vert);
  if (ok) glyphMetrics(ch.face->glyph, vert, gm);
  faceStore().glyphMeasures.emplace(key, std::make_pair(ok, gm));
}

}  // namespace zv

namespace zv {

namespace {
// The size of a character's outline in a face: the count of its outline points, 0 for a
// glyph the face lacks or one without contours, -1 when the face cannot be had. With the
// store locked.
int32_t outlineSize(FT_Face f, const TFont& font, char16_t c) {
  if (!f || !setSize(f, font)) return -1;
  const FT_UInt gi = FT_Get_Char_Index(f, c);
  // Stops here because loading index 0 would count the points of the missing-glyph shape.
  if (gi == 0) return 0;
  if (FT_Load_Glyph(f, gi, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0) return -1;
  if (f->glyph->format != FT_GLYPH_FORMAT_OUTLINE) return -1;
  return f->glyph->outline.n_points;
}
}  // namespace

bool DefaultFontLacksOutline(char16_t c) {
  std::lock_guard lk(faceStore().mu);
  CFaceStore& s = faceStore();
  const TFont plain;  // default settings: the default face, regular, default size
  const SFaceFile& ff = s.lookup(s.fallback, false, false);
  // A fallback face that cannot be had gives -1 and so is not reported as lacking the character.
  return outlineSize(s.face(ff), plain, c) == 0;
}

bool FontHasOwnOutline(const TFont& font, char16_t c) {
  int32_t n = -1;
  {
    std::lock_guard lk(faceStore().mu);
    CFaceStore& s = faceStore();
    const SFaceFile& ff = s.lookup(plainName(font.Name), font.Style & fsBold, font.Style & fsItalic);
    n = outlineSize(ff.exact ? s.face(ff) : nullptr, font, c);
  }
  // A character the default face is known to lack yields false even when the font itself draws it.
  return n > 0 && !DefaultFontLacksOutline(c);
}

}  // namespace zv
