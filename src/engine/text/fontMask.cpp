// Glyph masks: outlines flattened into segments of 1/8 or 1/4 pixel and filled by a
// supersampling scanline filler with the non-zero rule. The segments are kept with
// the character, so a mask can be rebuilt without the font.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cmath>
#include <mutex>
#include <string>
#include <unordered_map>

#include "text/fontUty.h"

namespace zv {

namespace {

// A glyph mask larger than this comes from no real font size.
constexpr uint32_t kMaxMaskSide = 16384;
constexpr uint64_t kMaxMaskPixels = uint64_t(1) << 26;

struct SOutlineEdge {
  TPoint pos;
  int32_t status;
};

TPointF bezier(const TCubicBezierCurve& c, float t) {
  const float u = 1 - t, b0 = u * u * u, b1 = 3 * t * u * u, b2 = 3 * t * t * u, b3 = t * t * t;
  return {b0 * c.startPoint.x + b1 * c.controlPointS.x + b2 * c.controlPointE.x + b3 * c.endPoint.x,
          b0 * c.startPoint.y + b1 * c.controlPointS.y + b2 * c.controlPointE.y + b3 * c.endPoint.y};
}

struct SFlatten {
  float wa, ha;
  float tol;
  TApproximateOutLine* out;
  TPointF clamp(TPointF p) const {
    p.x = std::max(std::min(p.x, wa - 1), 0.f);
    p.y = std::max(std::min(p.y, ha - 1), 0.f);
    if (!(p.x == p.x)) p.x = 0;  // NaN
    if (!(p.y == p.y)) p.y = 0;
    return p;
  }
  void emit(TPointF a, TPointF b) { out->push_back({clamp(a), clamp(b)}); }
  static float dist2(TPointF a, TPointF b) { return (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y); }
  // Depth is bounded: a curve of a real glyph never needs more halvings.
  void subdivide(const TCubicBezierCurve& c, float t0, float t1, TPointF p0, TPointF p1, int depth) {
    const float mid = (t0 + t1) / 2;
    const TPointF m = bezier(c, mid);
    const TPointF h1{(p0.x + m.x) / 2, (p0.y + m.y) / 2};
    if (depth < 20 && dist2(h1, bezier(c, (t0 + mid) / 2)) >= tol)
      subdivide(c, t0, mid, p0, m, depth + 1);
    else
      emit(p0, m);
    const TPointF h2{(m.x + p1.x) / 2, (m.y + p1.y) / 2};
    if (depth < 20 && dist2(h2, bezier(c, (mid + t1) / 2)) >= tol)
      subdivide(c, mid, t1, m, p1, depth + 1);
    else
      emit(m, p1);
  }
  void curve(const TCubicBezierCurve& c) {
    const bool sameX = c.startPoint.x == c.controlPointS.x && c.startPoint.x == c.controlPointE.x &&
                       c.startPoint.x == c.endPoint.x;
    const bool sameY = c.startPoint.y == c.controlPointS.y && c.startPoint.y == c.controlPointE.y &&
                       c.startPoint.y == c.endPoint.y;
    if (sameX || sameY)
      emit(c.startPoint, c.endPoint);
    else
      subdivide(c, 0, 1, c.startPoint, c.endPoint, 0);
  }
};

int32_t clampUnit(float v, int32_t hi) {
  if (!(v >= 0)) return 0;  // also NaN
  if (v >= float(hi)) return hi;
  return std::min(int32_t(v), hi);
}

// Characters repeat: a text of a thousand characters has a few dozen different ones.
// A character's outline and mask depend only on its font, its direction and the face
// that supplies it, so the first rendering of each is kept and every later character of
// the same glyph holds it too (neither is written once made).
struct SGlyphKey {
  std::string name;
  int32_t size, ppi;
  uint8_t style;
  bool vert;
  char16_t c;
  uint64_t generation;
  bool operator==(const SGlyphKey& o) const {
    return size == o.size && ppi == o.ppi && style == o.style && vert == o.vert && c == o.c &&
           generation == o.generation && name == o.name;
  }
};
struct SGlyphKeyHash {
  size_t operator()(const SGlyphKey& k) const {
    size_t h = std::hash<std::string>()(k.name);
    for (uint64_t v : {uint64_t(k.size), uint64_t(k.ppi), uint64_t(k.style), uint64_t(k.vert), uint64_t(k.c),
                       k.generation})
      h = h * 1000003u ^ std::hash<uint64_t>()(v);
    return h;
  }
};
struct SGlyphEntry {
  bool ok = false;
  SGlyphMetrics gm{};
  TGlyphOutline segs;
  TGlyphMask mask;
};

// A character measured as a whole: its font's text metrics (which also depend on the
// character set), its glyph's metrics and the glyph, found with one look-up where each
// of the three has a look-up of its own.
struct SMeasureKey {
  SGlyphKey glyph;
  uint8_t charset;
  bool operator==(const SMeasureKey& o) const { return charset == o.charset && glyph == o.glyph; }
};
struct SMeasureKeyHash {
  size_t operator()(const SMeasureKey& k) const { return SGlyphKeyHash()(k.glyph) * 31u + k.charset; }
};
struct SMeasuredChar {
  tagTEXTMETRICW tm{};
  SGlyphMetrics gm{};
  bool ok = false;
  TGlyphOutline segs;
  TGlyphMask mask;
};

class CGlyphCache {
 public:
  // Whole cache dropped past this many bytes; the next text fills it again.
  static constexpr size_t kBudget = size_t(64) << 20;
  static constexpr size_t kMaxMeasured = 65536;
  std::mutex mu;
  std::unordered_map<SGlyphKey, SGlyphEntry, SGlyphKeyHash> map;
  size_t bytes = 0;
  // Holds what the glyph map holds (the same masks and outlines), so counts no bytes.
  std::unordered_map<SMeasureKey, SMeasuredChar, SMeasureKeyHash> measured;
};

CGlyphCache& glyphCache() {
  static CGlyphCache c;
  return c;
}

SGlyphKey glyphKey(const TFont& f, bool vert, char16_t c) {
  return {f.Name, f.Size, f.PixelsPerInch, f.Style, vert, c, fontFaceGeneration()};
}

}  // namespace

int32_t SupersampleFactor(int32_t pointSize) {
  return pointSize <= 200 ? 8 : 4;
}

bool GlyphMaskSize(const SGlyphMetrics& gm, int32_t& w, int32_t& h) {
  if (gm.gmBlackBoxX > kMaxMaskSide || gm.gmBlackBoxY > kMaxMaskSide) return false;
  w = int32_t((gm.gmBlackBoxX + 3) & ~1u);
  h = int32_t((gm.gmBlackBoxY + 3) & ~1u);
  return uint64_t(w) * uint64_t(h) <= kMaxMaskPixels;
}

void FlattenOutline(TOutLine& ol, int32_t a, int32_t w, int32_t h, TApproximateOutLine& out) {
  ol.extendPoints(float(a));
  // A stored outline holds at most kMaxOutlineSegments segments: a glyph that would
  // need more is flattened more coarsely rather than cut short.
  for (float tol = 1;; tol *= 4) {
    out.clear();
    SFlatten f{float(a) * w, float(a) * h, tol, &out};
    for (const auto& c : ol.contours)
      for (const auto& b : c) f.curve(b);
    if (out.size() <= kMaxOutlineSegments || tol > 1e6f) break;
  }
  if (out.size() > kMaxOutlineSegments) out.resize(kMaxOutlineSegments);
}

void FillOutline(const TApproximateOutLine& segs, int32_t a, TChannel& mask) {
  const int32_t W = mask.width(), H = mask.height();
  const int32_t Wa = a * W, Ha = a * H;
  if (W <= 0 || H <= 0) return;
  // All crossings in one list, later ordered by row and then x; equal places keep the
  // order they were found in, as a stable sort of each row would.
  std::vector<SOutlineEdge> edges;
  edges.reserve(segs.size() * 8);
  auto add = [&](int32_t x, int32_t y, int32_t d) { edges.push_back({{x, y}, d}); };
  for (const auto& s : segs) {
    const int32_t d = s.startPoint.y < s.endPoint.y ? 1 : s.startPoint.y > s.endPoint.y ? -1 : 0;
    TPointF l = s.startPoint, r = s.endPoint;
    if (l.x > r.x) std::swap(l, r);
    const int32_t xa = clampUnit(l.x, Wa - 1), ya = clampUnit(l.y, Ha - 1);
    const int32_t xb = clampUnit(r.x, Wa - 1), yb = clampUnit(r.y, Ha - 1);
    const int32_t dx = xb - xa, dy = yb - ya;
    if (std::abs(dy) <= std::abs(dx)) {
      if (xa == xb) {
        add(xa, ya, 1);
        add(xa, ya, -1);
      } else if (dy != 0) {
        int32_t e = 0, y = ya;
        const float half = float(dx) * 0.5f;
        for (int32_t x = xa; x < xb; ++x) {
          e += std::abs(dy);
          if (float(std::abs(e)) >= std::abs(half)) {
            if (ya <= yb) {
              add(x, y, d);
              e = std::abs(e) - std::abs(dx);
              y = std::min(y + 1, Ha - 1);
            } else {
              e = std::abs(e) - std::abs(dx);
              y = std::max(y - 1, 0);
              add(x, y, d);
            }
          }
        }
      }
    } else {
      int32_t e = 0, x = xa;
      const float half = float(dy) * 0.5f;
      auto body = [&](int32_t y) {
        add(x, y, d);
        if (dx != 0) {
          e += std::abs(dx);
          if (float(std::abs(e)) >= std::abs(half)) {
            e = std::abs(e) - std::abs(dy);
            x = std::min(x + 1, Wa - 1);
          }
        }
      };
      if (yb >= ya)
        for (int32_t y = ya; y < yb; ++y) body(y);
      else
        for (int32_t y = ya - 1; y >= yb; --y) body(y);
    }
  }
  const int32_t s = a == 8 ? 3 : 2;
  if (edges.empty()) return;
  // Counters only for the rows the outline crosses: a large glyph box with a small
  // outline (or a damaged one with none) costs what the outline covers.
  int32_t rowLo = INT32_MAX, rowHi = 0;
  for (const SOutlineEdge& e : edges) {
    rowLo = std::min(rowLo, e.pos.y >> s);
    rowHi = std::max(rowHi, e.pos.y >> s);
  }
  std::vector<uint32_t> counter(static_cast<size_t>(W) * static_cast<size_t>(rowHi - rowLo + 1), 0u);
  std::stable_sort(edges.begin(), edges.end(), [](const SOutlineEdge& p, const SOutlineEdge& q) {
    return p.pos.y != q.pos.y ? p.pos.y < q.pos.y : p.pos.x < q.pos.x;
  });
  // Adds one to every subpixel x0..x1 of a row: whole pixels at once.
  auto span = [&](uint32_t* crow, int32_t x0, int32_t x1) {
    const int32_t p0 = x0 >> s, p1 = x1 >> s;
    if (p0 == p1) {
      crow[p0] += uint32_t(x1 - x0 + 1);
      return;
    }
    crow[p0] += uint32_t(((p0 + 1) << s) - x0);
    for (int32_t p = p0 + 1; p < p1; ++p) crow[p] += uint32_t(a);
    crow[p1] += uint32_t(x1 - (p1 << s) + 1);
  };
  for (size_t i = 0; i < edges.size();) {
    size_t j = i;
    while (j < edges.size() && edges[j].pos.y == edges[i].pos.y) ++j;
    if (j - i >= 2) {
      int32_t wsum = 0, start = 0;
      bool inSpan = false;
      uint32_t* crow = &counter[size_t((edges[i].pos.y >> s) - rowLo) * size_t(W)];
      for (size_t k = i; k < j; ++k) {
        const SOutlineEdge& c = edges[k];
        wsum += c.status;
        if (!inSpan) {
          start = c.pos.x;
          inSpan = true;
        } else if (wsum == 0) {
          span(crow, start, c.pos.x);
          inSpan = false;
        }
      }
    }
    i = j;
  }
  const uint32_t full = uint32_t(a * a);
  for (int32_t r = rowLo; r <= rowHi; ++r) {
    uint8_t* dst = mask.byteAt(0, H - 1 - r);
    const uint32_t* crow = &counter[size_t(r - rowLo) * size_t(W)];
    for (int32_t x = 0; x < W; ++x) {
      const uint32_t v = std::min<uint32_t>(crow[x] * 255 / full, 255);
      if (v > 0) dst[x] = uint8_t(v);
    }
  }
}

bool RenderFontCharMask(TEditTextData& d, bool vert, bool fromStored) {
  if (!d.FFontData || !d.FFontData->FFont) return false;
  const TFont& font = *d.FFontData->FFont;
  const int32_t a = SupersampleFactor(font.Size);
  int32_t W = 0, H = 0;
  if (fromStored) {
    if (!GlyphMaskSize(d.FFontData->FGlyphInfo, W, H) || d.outline.size() > kMaxOutlineSegments) return false;
    auto mask = std::make_shared<TChannel>();
    if (!mask->Resize(W, H)) return false;
    FillOutline(d.outline, a, *mask);
    d.FMask = std::move(mask);
    return true;
  }
  if (d.isLineBreak()) return true;
  CGlyphCache& cache = glyphCache();
  const SGlyphKey key = glyphKey(font, vert, d.FCharacter);
  {
    std::lock_guard lk(cache.mu);
    auto it = cache.map.find(key);
    if (it != cache.map.end()) {
      const SGlyphEntry& e = it->second;
      if (!e.ok) return false;
      d.outline = e.segs;
      d.FMask = e.mask;
      return true;
    }
  }
  SGlyphEntry e;
  CFontGlyph glyph(font, vert);
  TOutLine ol;
  if (glyph.makeOutLine(d.FCharacter, ol) && GlyphMaskSize(glyph.metrics, W, H)) {
    const SGlyphMetrics& gm = glyph.metrics;
    ol.addOffset(float(gm.gmptGlyphOriginX - 1), float(int32_t(gm.gmBlackBoxY) - gm.gmptGlyphOriginY + 1));
    TApproximateOutLine segs;
    FlattenOutline(ol, a, W, H, segs);
    e.segs = std::move(segs);
    auto mask = std::make_shared<TChannel>();
    if (mask->Resize(W, H)) {
      FillOutline(e.segs, a, *mask);
      e.mask = std::move(mask);
      e.gm = gm;
      e.ok = true;
    }
  }
  if (e.ok) {
    d.outline = e.segs;
    d.FMask = e.mask;
  }
  const bool ok = e.ok;
  std::lock_guard lk(cache.mu);
  const size_t cost = sizeof(SGlyphEntry) + e.segs.size() * sizeof(SApproximateCurve) +
                      (e.mask ? size_t(e.mask->width()) * size_t(e.mask->height()) : 0);
  if (cache.bytes + cost > CGlyphCache::kBudget) {
    cache.map.clear();
    cache.measured.clear();
    cache.bytes = 0;
  }
  if (cache.map.emplace(key, std::move(e)).second) cache.bytes += cost;
  return ok;
}

bool LayoutFontListChars(TFontList* list, int32_t first, int32_t last) {
  if (!list || first < 0 || last < 0) return false;
  if (last < first) return true;
  for (int32_t i = first; i <= last && i < list->count(); ++i) {
    TEditTextData* d = list->get(i);
    if (d->isLineBreak()) continue;
    if (!d->FMask) d->FMask = std::make_shared<TChannel>();
    if (!RenderFontCharMask(*d, list->FVert, false)) return false;
  }
  return true;
}

bool RebuildFontListMasks(TFontList& list) {
  for (int32_t i = 0; i < list.count(); ++i) {
    TEditTextData* d = list.get(i);
    d->FMask = std::make_shared<TChannel>();
    if (!RenderFontCharMask(*d, list.FVert, true)) return false;
  }
  return true;
}

void MeasureEditChar(TEditTextData& d, bool vert) {
  if (!d.FFontData || !d.FFontData->FFont) return;
  const TFont& f = *d.FFontData->FFont;
  if (d.isLineBreak()) {
    MeasureFontChar(f, d.FCharacter, d.FFontData->FTextInfo, vert);
    return;
  }
  CGlyphCache& cache = glyphCache();
  const SMeasureKey key{glyphKey(f, vert, d.FCharacter), f.Charset};
  {
    std::lock_guard lk(cache.mu);
    if (auto it = cache.measured.find(key); it != cache.measured.end()) {
      const SMeasuredChar& m = it->second;
      d.FFontData->FTextInfo = m.tm;
      d.FFontData->FGlyphInfo = m.gm;
      // A glyph that could not be had leaves the character's mask as it was.
      if (m.ok) {
        d.outline = m.segs;
        d.FMask = m.mask;
      }
      return;
    }
  }
  SMeasuredChar m;
  MeasureFontChar(f, d.FCharacter, m.tm, vert);
  GetFontCharGlyphMetrics(f, d.FCharacter, m.gm, vert);
  d.FFontData->FTextInfo = m.tm;
  d.FFontData->FGlyphInfo = m.gm;
  m.ok = RenderFontCharMask(d, vert, false);
  if (m.ok) {
    m.segs = d.outline;
    m.mask = d.FMask;
  }
  // A face chosen afresh since the key was made (the fall-back changed) measured under another one.
  if (key.glyph.generation != fontFaceGeneration()) return;
  std::lock_guard lk(cache.mu);
  if (cache.measured.size() >= CGlyphCache::kMaxMeasured) cache.measured.clear();
  cache.measured.emplace(key, std::move(m));
}

void PrepareFontListForEdit(TFontList& list) {
  for (int32_t i = 0; i < list.count(); ++i) {
    TEditTextData* d = list.get(i);
    if (d->FMask && d->FMask->width() > 0) continue;
    d->FMask = std::make_shared<TChannel>();
    RenderFontCharMask(*d, list.FVert, true);
  }
}

}  // namespace zv
