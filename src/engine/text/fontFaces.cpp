// The installed faces and the charsets they cover, read from fontconfig.
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <set>

#include "text/fontTextEditor.h"

namespace zv {

namespace {

// The charsets a face is taken to cover, by the languages fontconfig says it serves.
struct SLangCharset {
  const char* lang;
  uint8_t charset;
};
constexpr SLangCharset kLangCharsets[] = {
    {"en", 0},     {"ja", 128},  {"ko", 129},  {"zh-cn", 134}, {"zh-tw", 136}, {"el", 161}, {"tr", 162},
    {"vi", 163},   {"he", 177},  {"ar", 178},  {"lt", 186},    {"ru", 204},    {"th", 222}, {"pl", 238},
};
constexpr const char* kVerticalLangs[] = {"ja", "zh-cn", "zh-tw", "ko"};

// Calls fn for each outline face of the family, or of all families when family is null, using
// fontconfig's current configuration. The patterns belong to the font set destroyed below, so fn
// must copy whatever it keeps.
template <class Fn>
void forEachOutlineFace(const char* family, Fn fn) {
  FcPattern* pat = family ? FcPatternBuild(nullptr, FC_FAMILY, FcTypeString, family, nullptr) : FcPatternCreate();
  if (!pat) return;
  FcPatternAddBool(pat, FC_OUTLINE, FcTrue);
  FcObjectSet* os = FcObjectSetBuild(FC_FAMILY, FC_LANG, FC_OUTLINE, nullptr);
  FcFontSet* fs = os ? FcFontList(nullptr, pat, os) : nullptr;
  if (fs) {
    for (int i = 0; i < fs->nfont; ++i) fn(fs->fonts[i]);
    FcFontSetDestroy(fs);
  }
  if (os) FcObjectSetDestroy(os);
  FcPatternDestroy(pat);
}

// Only an exact language match counts: a face listing zh-tw but not zh-cn compares as a different
// territory for zh-cn and is refused. The language set stays owned by the pattern and is not
// freed.
bool servesLang(FcPattern* p, const char* lang) {
  FcLangSet* ls = nullptr;
  if (FcPatternGetLangSet(p, FC_LANG, 0, &ls) != FcResultMatch || !ls) return false;
  return FcLangSetHasLang(ls, reinterpret_cast<const FcChar8*>(lang)) == FcLangEqual;
}

}  // namespace

// Takes each face's first family name; the set sorts them and folds the regular and bold faces of
// a family into one entry. With vertical, serving one of the four languages is enough.
std::vector<std::string> ListFaceNames(bool vertical) {
  std::set<std::string> names;
  forEachOutlineFace(nullptr, [&](FcPattern* p) {
    FcChar8* fam = nullptr;
    if (FcPatternGetString(p, FC_FAMILY, 0, &fam) != FcResultMatch || !fam) return;
    if (vertical && std::none_of(std::begin(kVerticalLangs), std::end(kVerticalLangs),
                                 [&](const char* l) { return servesLang(p, l); }))
      return;
    names.insert(reinterpret_cast<const char*>(fam));
  });
  return {names.begin(), names.end()};
}

// The union over all faces of the family, in ascending order; empty when the family is not
// installed.
std::vector<uint8_t> FaceCharsets(const std::string& family) {
  std::set<uint8_t> sets;
  forEachOutlineFace(family.c_str(), [&](FcPattern* p) {
    for (const SLangCharset& lc : kLangCharsets)
      if (servesLang(p, lc.lang)) sets.insert(lc.charset);
  });
  return {sets.begin(), sets.end()};
}

}  // namespace zv
