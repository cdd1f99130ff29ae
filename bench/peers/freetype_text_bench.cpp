// Laying out and drawing 1,000 characters into a text layer image, beside FreeType's
// glyphs of the same characters, face and size drawn into a 32-bit picture. Both sides
// keep the glyphs they rasterised between iterations (a cache of the same policy), so
// the pair times the drawing and the layout, not the rasterisers. Both wrap the text
// into the same lines of kLineChars characters, so every glyph is drawn at every size
// (one long line would be clipped at 16,384 pixels). The second argument is the memory
// both sides draw into (peerMemory.h): 0 fresh pages each time, 1 the previous picture's
// memory reused (ours keeps its large pictures' mappings for that; the peer keeps its
// buffer and clears it, as ours clears a reused one). At 200 pt the picture is about
// 40 MB, and fresh pages are most of either side's time. What still differs: ours makes a
// record per character and measures them through its text layer's calls; the peer lays
// out straight from its glyph cache.
#include <benchmark/benchmark.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

#include "pairRatios.h"
#include "peerMemory.h"
#include "text/fontUty.h"

namespace {

const char16_t kSample[] = u"The quick brown fox jumps over the lazy dog 0123456789 ";

constexpr size_t kLineChars = 40;

// 1,000 characters with a line break after every kLineChars of them.
std::u16string thousand() {
  std::u16string s;
  while (s.size() < 1000) s += kSample;
  s.resize(1000);
  std::u16string wrapped;
  for (size_t i = 0; i < s.size(); ++i) {
    if (i && i % kLineChars == 0) wrapped += u'\n';
    wrapped += s[i];
  }
  return wrapped;
}

// Our side: the characters made, measured and laid out, the picture made to their
// extent and the text drawn into it, as the text layer does. The glyph cache stays warm
// from the first iteration on, as it does while a painter types.
uint32_t drawOurs(const std::u16string& text, int32_t size) {
  zv::TFont f;
  f.Name = "DejaVu Sans";
  f.Size = size;
  zv::TFontList list;
  for (char16_t c : text) {
    auto d = std::make_unique<zv::TEditTextData>();
    d->FFontData.emplace(f);
    d->FCharacter = c;
    zv::MeasureEditChar(*d, false);
    list.add(std::move(d));
  }
  zv::sRect r;
  zv::MeasureFontListText(list, {0, 0}, r);
  zv::TMTC img(std::min(r.x1 - r.x0, 16384), r.y1 - r.y0);
  zv::sRect pen{-r.x0, -r.y0, -r.x0, -r.y0};
  zv::DrawFontListText(list, {-r.x0, -r.y0}, pen, &img);
  return img.pixel(img.width() / 2, img.height() / 2)->u32();
}

// The peer: FreeType's glyphs rendered once into its own cache of coverage bitmaps (the
// same policy as ours: rasterise a glyph the first time, reuse it after), then every
// iteration the lines laid out, a 32-bit picture made to their extent and each glyph's
// coverage put into it as opaque black over transparency (premultiplied over).
struct FreeTypeText {
  struct Glyph {
    int left = 0, top = 0, advance = 0, width = 0, rows = 0;
    std::vector<uint8_t> coverage;
  };
  FT_Library lib = nullptr;
  FT_Face face = nullptr;
  std::unordered_map<char16_t, Glyph> cache;
  int lineHeight = 0, ascender = 0;

  explicit FreeTypeText(int size) {
    FT_Init_FreeType(&lib);
    if (FT_New_Face(lib, "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 0, &face) != 0) {
      face = nullptr;
      return;
    }
    FT_Set_Char_Size(face, 0, FT_F26Dot6(size) * 64, zv::kScreenPixelsPerInch, zv::kScreenPixelsPerInch);
    lineHeight = int(face->size->metrics.height >> 6);
    ascender = int(face->size->metrics.ascender >> 6);
  }
  ~FreeTypeText() {
    if (face) FT_Done_Face(face);
    FT_Done_FreeType(lib);
  }
  const Glyph& glyph(char16_t c) {
    auto it = cache.find(c);
    if (it != cache.end()) return it->second;
    Glyph g;
    FT_Load_Glyph(face, FT_Get_Char_Index(face, c), FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP);
    FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL);
    const FT_Bitmap& bm = face->glyph->bitmap;
    g.left = face->glyph->bitmap_left;
    g.top = face->glyph->bitmap_top;
    g.advance = int(face->glyph->advance.x >> 6);
    g.width = int(bm.width);
    g.rows = int(bm.rows);
    g.coverage.resize(size_t(g.width) * size_t(g.rows));
    for (int y = 0; y < g.rows; ++y)
      std::copy_n(bm.buffer + y * bm.pitch, g.width, g.coverage.begin() + ptrdiff_t(y) * g.width);
    return cache.emplace(c, std::move(g)).first->second;
  }
  uint32_t draw(const std::u16string& text, zvbench::PeerBuffer& mem) {
    // The extent first, as a layout does, then the picture.
    int width = 0, lines = 1, penX = 0;
    for (char16_t c : text) {
      if (c == u'\n') {
        ++lines;
        penX = 0;
        continue;
      }
      const Glyph& g = glyph(c);
      width = std::max({width, penX + g.left + g.width, penX + g.advance});
      penX += g.advance;
    }
    width = std::min(width, 16384);
    const int height = lines * lineHeight + lineHeight;
    const size_t pixels = size_t(width) * size_t(height);
    auto* image = reinterpret_cast<uint32_t*>(mem.take(pixels * 4, true));
    if (!image) return 0;
    int penY = ascender;
    penX = 0;
    for (char16_t c : text) {
      if (c == u'\n') {
        penX = 0;
        penY += lineHeight;
        continue;
      }
      const Glyph& g = glyph(c);
      const int x0 = penX + g.left, y0 = penY - g.top;
      const int xa = std::max(0, -x0), xb = std::min(g.width, width - x0);
      for (int y = std::max(0, -y0); y < g.rows && y0 + y < height; ++y) {
        const uint8_t* src = &g.coverage[size_t(y) * size_t(g.width)];
        uint32_t* dst = &image[size_t(y0 + y) * size_t(width) + size_t(x0)];
        for (int x = xa; x < xb; ++x) {
          const uint32_t a = src[x];
          if (!a) continue;
          // Black with coverage a over the destination: every channel times (255 - a), alpha plus a.
          const uint32_t d = dst[x], k = 255 - a;
          const uint32_t b = ((d & 0xFF) * k + 127) / 255, gr = ((d >> 8 & 0xFF) * k + 127) / 255,
                         r = ((d >> 16 & 0xFF) * k + 127) / 255, al = a + ((d >> 24) * k + 127) / 255;
          dst[x] = al << 24 | r << 16 | gr << 8 | b;
        }
      }
      penX += g.advance;
    }
    const uint32_t mid = image[pixels / 2];
    mem.give();
    return mid;
  }
};

// Both sides in every iteration, each on its thread's processor clock; the first
// iteration fills both caches and is not counted.
void BM_pair_text(benchmark::State& st) {
  const int size = int(st.range(0));
  const auto mode = zvbench::Memory(st.range(1));
  zvbench::PeerBuffer mem(mode);
  const std::u16string text = thousand();
  FreeTypeText peer(size);
  if (!peer.face) {
    st.SkipWithError("no DejaVu Sans");
    return;
  }
  benchmark::DoNotOptimize(drawOurs(text, size));
  benchmark::DoNotOptimize(peer.draw(text, mem));
  std::vector<double> o, q;
  for (auto _ : st) {
    zvbench::prepareOurs(mode);
    const double t0 = zvbench::threadCpuMs();
    benchmark::DoNotOptimize(drawOurs(text, size));
    const double t1 = zvbench::threadCpuMs();
    benchmark::DoNotOptimize(peer.draw(text, mem));
    const double t2 = zvbench::threadCpuMs();
    o.push_back(t1 - t0), q.push_back(t2 - t1);
  }
  const double mo = zvbench::medianOf(o), mq = zvbench::medianOf(q);
  st.counters["ours_ms"] = mo;
  st.counters["peer_ms"] = mq;
  st.counters["ratio"] = mo > 0 ? mq / mo : 0.0;
  st.SetLabel(std::string("freetype ") + zvbench::memoryName(mode));
}
BENCHMARK(BM_pair_text)->ArgsProduct({{24, 72, 200}, {0, 1}})->Unit(benchmark::kMillisecond)->Repetitions(3)
    ->ReportAggregatesOnly(true);

}  // namespace

ZV_PEER_BENCHMARK_MAIN();
