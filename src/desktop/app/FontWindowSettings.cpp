/*
 * Copies the font window's settings between the program's profile and the record TFontWindow2
 * holds statically. The two functions mirror each other: a field added to only one is not carried
 * both ways.
 */
#include "app/FontWindowSettings.h"

#include "profile/AppProfile.h"
#include "dialogs/text/FontWindow2.h"

#include <cstdint>

namespace zv {

void FontWindowSettingsFromProfile(const CAppProfile& p) {
  SFontWinProfile& f = TFontWindow2::profile();
  f.left = p.fontDlgPos.x;
  f.top = p.fontDlgPos.y;
  // A stored size of 0 or less keeps the record's present one; the position is taken as it is.
  if (p.fontDlgSize.x > 0) f.width = p.fontDlgSize.x;
  if (p.fontDlgSize.y > 0) f.height = p.fontDlgSize.y;
  f.face = p.fontFace;
  f.pointSize = p.fontPoint;
  f.spacing = p.fontSpacing;
  f.leading = p.fontLeading;
  f.charset = uint32_t(p.fontCharset);
  f.bold = p.fontBold;
  f.italic = p.fontItalic;
}

void FontWindowSettingsToProfile(CAppProfile& p) {
  const SFontWinProfile& f = TFontWindow2::profile();
  p.fontDlgPos = {f.left, f.top};
  p.fontDlgSize = {f.width, f.height};
  p.fontFace = f.face;
  p.fontPoint = f.pointSize;
  p.fontSpacing = f.spacing;
  p.fontLeading = f.leading;
  p.fontCharset = int32_t(f.charset);
  p.fontBold = f.bold;
  p.fontItalic = f.italic;
}

}  // namespace zv
