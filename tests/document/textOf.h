// A text in DejaVu Sans of one size and colour, measured, as the text tools make one.
#pragma once

#include <memory>
#include <string>

#include "text/fontUty.h"

namespace zvtest {

inline zv::TFontList textOf(const std::u16string& s, int32_t size = 14, uint32_t colour = 0xFF000000u) {
  zv::TFontList l;
  zv::TFont f;
  f.Name = "DejaVu Sans";
  f.Size = size;
  for (char16_t c : s) {
    auto d = std::make_unique<zv::TEditTextData>();
    d->FFontData.emplace(f);
    d->FCharacter = c;
    d->FStyleData.color = zv::sBGRA::fromU32(colour);
    zv::MeasureEditChar(*d, false);
    l.add(std::move(d));
  }
  return l;
}

}  // namespace zvtest
