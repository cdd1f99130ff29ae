// Laying out and drawing 1,000 characters into a text layer image, beside FreeType's own
// load-and-render of the same characters, face and size.
#include <benchmark/benchmark.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include "text/fontUty.h"

namespace {

const char16_t kSample[] = u"The quick brown fox jumps over the lazy dog 0123456789 ";

std::u16string thousand() {
  std::u16string s;
  while (s.size() < 1000) s += kSample;
  s.resize(1000);
  return s;
}

void BM_ZelvaneText(benchmark::State& st) {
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
BENCHMARK(BM_ZelvaneText)->Arg(24)->Arg(200)->Unit(benchmark::kMillisecond);

void BM_FreeTypeRender(benchmark::State& st) {
  FT_Library lib;
  FT_Init_FreeType(&lib);
  FT_Face face;
  if (FT_New_Face(lib, "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 0, &face) != 0) {
    st.SkipWithError("no DejaVu Sans");
    return;
  }
  FT_Set_Char_Size(face, 0, FT_F26Dot6(st.range(0)) * 64, 96, 96);
  const std::u16string text = thousand();
  for (auto _ : st) {
    for (char16_t c : text) {
      FT_Load_Glyph(face, FT_Get_Char_Index(face, c), FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP);
      FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL);
      benchmark::DoNotOptimize(face->glyph->bitmap.buffer);
    }
  }
  FT_Done_Face(face);
  FT_Done_FreeType(lib);
}
BENCHMARK(BM_FreeTypeRender)->Arg(24)->Arg(200)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
