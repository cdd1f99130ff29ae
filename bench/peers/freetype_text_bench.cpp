// Laying out and drawing 1,000 characters into a text layer image, beside FreeType's own
// load-and-render of the same characters, face and size drawn into a coverage image. Both
// sides wrap the text into the same lines of kLineChars characters, so every glyph is
// drawn at every size (one long line would be clipped at 16,384 pixels).
#include <benchmark/benchmark.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <vector>

#include "pairRatios.h"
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

void BM_ours_text(benchmark::State& st) {
  zv::TFont f;
  f.Name = "DejaVu Sans";
  f.Size = int32_t(st.range(0));
  const std::u16string text = thousand();
  for (auto _ : st) {
    zv::TFontList list;
    for (char16_t c : text) {
      auto d = std::make_unique<zv::TEditTextData>();
      d->FFontData = std::make_unique<zv::TFontData>(f);
      d->FCharacter = c;
      zv::MeasureEditChar(*d, false);
      list.add(std::move(d));
    }
    zv::sRect r;
    zv::MeasureFontListText(list, {0, 0}, r);
    zv::TMTC img(std::min(r.x1 - r.x0, 16384), r.y1 - r.y0);
    zv::sRect pen{-r.x0, -r.y0, -r.x0, -r.y0};
    zv::DrawFontListText(list, {-r.x0, -r.y0}, pen, &img);
    benchmark::DoNotOptimize(img.pixel(0, 0));
  }
}
BENCHMARK(BM_ours_text)->Arg(24)->Arg(200)->Unit(benchmark::kMillisecond);

void BM_freetype_text(benchmark::State& st) {
  FT_Library lib;
  FT_Init_FreeType(&lib);
  FT_Face face;
  if (FT_New_Face(lib, "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 0, &face) != 0) {
    st.SkipWithError("no DejaVu Sans");
    return;
  }
  FT_Set_Char_Size(face, 0, FT_F26Dot6(st.range(0)) * 64, 96, 96);
  const std::u16string text = thousand();
  const int lineHeight = int(face->size->metrics.height >> 6);
  const int ascender = int(face->size->metrics.ascender >> 6);
  const int lines = int(text.size() / (kLineChars + 1)) + 1;
  const int width = int(kLineChars) * int(face->size->metrics.max_advance >> 6) + 2;
  std::vector<uint8_t> image;
  for (auto _ : st) {
    image.assign(size_t(width) * size_t(lines * lineHeight + lineHeight), 0);
    int penX = 0, penY = ascender;
    for (char16_t c : text) {
      if (c == u'\n') {
        penX = 0;
        penY += lineHeight;
        continue;
      }
      FT_Load_Glyph(face, FT_Get_Char_Index(face, c), FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP);
      FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL);
      const FT_Bitmap& bm = face->glyph->bitmap;
      const int x0 = penX + face->glyph->bitmap_left, y0 = penY - face->glyph->bitmap_top;
      for (int y = 0; y < int(bm.rows); ++y) {
        const int iy = y0 + y;
        if (iy < 0 || size_t(iy + 1) * size_t(width) > image.size()) continue;
        for (int x = 0; x < int(bm.width); ++x) {
          const int ix = x0 + x;
          if (ix < 0 || ix >= width) continue;
          uint8_t& d = image[size_t(iy) * size_t(width) + size_t(ix)];
          d = std::max(d, bm.buffer[y * bm.pitch + x]);
        }
      }
      penX += int(face->glyph->advance.x >> 6);
    }
    benchmark::DoNotOptimize(image.data());
  }
  FT_Done_Face(face);
  FT_Done_FreeType(lib);
}
BENCHMARK(BM_freetype_text)->Arg(24)->Arg(200)->Unit(benchmark::kMillisecond);

}  // namespace

ZV_PEER_BENCHMARK_MAIN();
