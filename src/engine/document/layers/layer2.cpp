/*
 * Keeps the document's layers in one vector of raw pointers that owns them, and edits its order,
 * names, visibility, links and blend modes. Layers come in from a unique_ptr and leave by being
 * deleted or handed back in one. Each layer also stores its own index, and the active layer is
 * known only by position, so a structural change must be followed by renumberIndex, and a removal
 * first by chkCurIndex. insertAt, deleteAt and popAt skip both steps and leave them to their
 * callers. Blend modes reach the layers as pointers into the manager's own parameter table.
 */
#include "document/layers/layer2.h"

// Must come before the include: it selects the 8-bit PCRE2 functions, which fit the UTF-8 bytes of
// std::string.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <new>

#include "platform/Notice.h"
#include "platform/Texts.h"

namespace zv {

// One shared instance, handed out by reference: changing a word affects the captions made
// afterwards, not titles already stored.
SLayerNameWords& layerNameWords() {
  static SLayerNameWords words;
  return words;
}
const char* const kLayerSetBeginCaption = "</Layer Set>";
const char* const kBadLayerIndexText = "Wrong layer index";
const char* const kLayerInitFailedText = "The layer could not be set up";
const char* const kLayerAddFailedText = "The layer could not be added";

CLayerMngr::CLayerMngr(int32_t limit, int32_t AMaxPreviewSize) : FMaxPreviewSize{AMaxPreviewSize, AMaxPreviewSize} {
  // A negative limit would turn into a huge size_t, hence the clamp to 0.
  items.reserve(size_t(std::max(limit, 0)));
  buildLayerParamTable(FLayerParamTable, 0xFFFFFFFFu);
}

CLayerMngr::~CLayerMngr() { deleteAll(); }

// An index outside the list leaves the selection as it was; the result tells the caller which
// index is active now.
int32_t CLayerMngr::setCurIndex(int32_t idx) {
  if (chkIndex(idx)) FActiveIndex = idx;
  return FActiveIndex;
}

// Brings the active index back into the list, to -1 when the list is empty, and moves it off a
// set's begin entry, which has no panel row, to the paired end entry.
void CLayerMngr::chkCurIndex() {
  if (FActiveIndex > getMaxIndex()) FActiveIndex = getMaxIndex();
  if (chkIndex(FActiveIndex) && getLayer(FActiveIndex)->layerType() == ltSetBegin) {
    // A pair lies above its begin, so only higher entries are searched: a begin at 2 with its end
    // at 5 makes 5 active. Without a pair the next entry is taken, and the clamp below keeps that
    // inside the list.
    const int32_t e = [&] {
      CLayerData* pair = getLayer(FActiveIndex)->layerSetPair();
      for (int32_t i = FActiveIndex + 1; i < getLayerCount(); ++i)
        if (getLayer(i) == pair) return i;
      return FActiveIndex + 1;
    }();
    FActiveIndex = std::min(e, getMaxIndex());
  }
}

void CLayerMngr::renumberIndex() {
  for (size_t i = 0; i < items.size(); ++i) items[i]->setIndex(int32_t(i));
}

// ---- insertion and removal ----------------------------------------------------------------
int32_t CLayerMngr::insertAt(int32_t idx, CLayerData* ld) {
  // Any index outside the list appends: with three layers, 3 and 7 both put the new one at 3.
  // Callers must go on with the returned index, not the one they passed.
  if (idx >= 0 && idx <= getMaxIndex()) {
    items.insert(items.begin() + idx, ld);
    return idx;
  }
  items.push_back(ld);
  return getMaxIndex();
}

int32_t CLayerMngr::insertLayer(int32_t idx, int32_t w, int32_t h, TLayerMode lm, bool undo, uint8_t AOpacity,
                                bool vis) {
  if (idx < 0) {
    notice().showWarning(shownText(kBadLayerIndexText));
    return -1;
  }
  std::unique_ptr<CLayerData> ld;
  try {
    ld = std::make_unique<CLayerData>(idx, undo);
    if (!ld->createLayer(w, h, FMaxPreviewSize.x, lm, ltRaster)) {
      notice().showWarning(shownText(kLayerInitFailedText));
      return -1;
    }
    // The unique_ptr lets go only after insertAt has succeeded, so a failed allocation in the
    // vector still frees the layer.
    const int32_t at = insertAt(idx, ld.get());
    CLayerData* l = ld.release();
    l->setOpacity(AOpacity);
    l->setVisible(vis);
    l->viewSize = wholeSize;
    // Possible only once the layer is in the list, since SetLayerMode finds it by index.
    SetLayerMode(at, lm);
    if (isClippingOfUpperLayer(at)) l->ChangeUnderLyrClip(true);
    // Only a missing selection is filled in. Otherwise the number stays, so an insertion below the
    // active layer makes it name the layer that was one lower.
    if (FActiveIndex == -1) FActiveIndex = 0;
    renumberIndex();
    return at;
  } catch (...) {
    notice().showWarning(shownText(kLayerAddFailedText));
    return -1;
  }
}

// Also takes the entry type. Unlike the overload above, it neither calls SetLayerMode nor checks
// for clipping: the mode is just what createLayer receives.
int32_t CLayerMngr::insertLayer(int32_t AIndex, int32_t AWidth, int32_t AHeight, TLayerMode AMode, eLayerType AType,
                                bool AOldUndo, uint8_t ATrans, bool AVisible) {
  if (AIndex < 0) {
    notice().showWarning(shownText(kBadLayerIndexText));
    return -1;
  }
  try {
    auto ld = std::make_unique<CLayerData>(AIndex, AOldUndo);
    if (!ld->createLayer(AWidth, AHeight, FMaxPreviewSize.x, AMode, AType)) {
      notice().showWarning(shownText(kLayerInitFailedText));
      return -1;
    }
    ld->setOpacity(ATrans);
    ld->setVisible(AVisible);
    ld->viewSize = wholeSize;
    const int32_t at = insertAt(AIndex, ld.release());
    if (FActiveIndex == -1) FActiveIndex = 0;
    renumberIndex();
    return at;
  } catch (...) {
    notice().showWarning(shownText(kLayerAddFailedText));
    return -1;
  }
}

int32_t CLayerMngr::insertLayer(int32_t idx, std::unique_ptr<CLayerData> ld) {
  if (idx < 0 || !ld) {
    notice().showWarning(shownText(kBadLayerIndexText));
    return -1;
  }
  const int32_t at = insertAt(idx, ld.release());
  // The new entry may be a set's begin that landed on the active index, so the selection is
  // checked after an insertion too.
  chkCurIndex();
  if (FActiveIndex == -1) FActiveIndex = 0;
  renumberIndex();
  return at;
}

bool CLayerMngr::deleteLayer(int32_t idx) {
  if (!chkIndex(idx)) return false;
  deleteAt(idx);
  chkCurIndex();
  renumberIndex();
  return true;
}

// Does not check the index; the caller must have done so.
void CLayerMngr::deleteAt(int32_t idx) {
  delete items[size_t(idx)];
  items.erase(items.begin() + idx);
}

int32_t CLayerMngr::deleteAll() {
  const int32_t n = getLayerCount();
  // Set pairs point at each other; free from the top so each back reference is cleared first.
  while (!items.empty()) {
    delete items.back();
    items.pop_back();
  }
  // The list is empty by now, so this sets the active index to -1.
  chkCurIndex();
  return n;
}

// Ownership passes to the caller, null for a bad index. Several layers can be popped before one
// chkCurIndex and renumberIndex; removeAt does both for a single layer.
std::unique_ptr<CLayerData> CLayerMngr::popAt(int32_t idx) {
  if (!chkIndex(idx)) return nullptr;
  CLayerData* l = items[size_t(idx)];
  items.erase(items.begin() + idx);
  return std::unique_ptr<CLayerData>(l);
}

std::unique_ptr<CLayerData> CLayerMngr::removeAt(int32_t idx) {
  auto l = popAt(idx);
  chkCurIndex();
  renumberIndex();
  return l;
}

// ---- order ---------------------------------------------------------------------------------
int32_t CLayerMngr::moveLayer(int32_t dst, int32_t src) {
  if (dst == src || !chkIndex(src)) return -1;
  // dst is the final position, counted after the removal: moving B from 1 to 3 in A B C D gives A
  // C D B. The highest index is still valid after the erase, as it then means the end.
  dst = clampInt(dst, 0, getMaxIndex());
  CLayerData* l = items[size_t(src)];
  items.erase(items.begin() + src);
  items.insert(items.begin() + dst, l);
  renumberIndex();
  return dst;
}

bool CLayerMngr::copyLayer(int32_t dst, int32_t src) {
  if (!chkIndex(dst) || !chkIndex(src)) return false;
  return getLayer(dst)->copy(*getLayer(src));
}

// ---- identifiers and captions -------------------------------------------------------------
int32_t CLayerMngr::index2id(int32_t idx) const { return chkIndex(idx) ? getLayer(idx)->uniqueID : -1; }

int32_t CLayerMngr::findLayer(int32_t id) const {
  for (int32_t i = 0; i < getLayerCount(); ++i)
    if (getLayer(i)->uniqueID == id) return i;
  return -1;
}

bool CLayerMngr::findLayer(int32_t id, int32_t& idx, CLayerData*& ld) const {
  idx = findLayer(id);
  ld = idx >= 0 ? getLayer(idx) : nullptr;
  return ld != nullptr;
}

// Only composes the text: with totalNum at 4, d = 1 gives number 5 and the counter stays 4.
// setDefaultCaption is what advances it.
std::string CLayerMngr::makeDefaultCaption(int32_t d) const {
  return layerNameWords().layer + std::to_string(totalNum + d);
}

bool CLayerMngr::setDefaultCaption(int32_t idx, int32_t d) {
  if (!chkIndex(idx)) return false;
  totalNum += d;
  getLayer(idx)->title = makeDefaultCaption(0);
  return true;
}

namespace {

// A compiled pattern with its match data; matches are case-sensitive, UTF-8.
class CRegex {
 public:
  // A pattern that fails to compile leaves re null, and match then reports no match instead of
  // failing.
  explicit CRegex(const std::string& pattern) {
    int err = 0;
    PCRE2_SIZE off = 0;
    re = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.c_str()), pattern.size(), PCRE2_UTF, &err, &off, nullptr);
    if (re) md = pcre2_match_data_create_from_pattern(re, nullptr);
  }
  ~CRegex() {
    if (md) pcre2_match_data_free(md);
    if (re) pcre2_code_free(re);
  }
  CRegex(const CRegex&) = delete;
  CRegex& operator=(const CRegex&) = delete;

  bool match(const std::string& s) {
    // Negative results cover errors as well as a plain mismatch, so a title that is not valid
    // UTF-8 simply does not match.
    return re && md && pcre2_match(re, reinterpret_cast<PCRE2_SPTR>(s.c_str()), s.size(), 0, 0, md, nullptr) >= 0;
  }
  // The named group of the last successful match.
  std::string group(const char* name) {
    const int n = pcre2_substring_number_from_name(re, reinterpret_cast<PCRE2_SPTR>(name));
    if (n < 0) return {};
    // Offsets come in pairs, start at 2n and end at 2n + 1, and count bytes of subject. They fit
    // only after a successful matchKeep, because match alone does not store the string.
    const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(md);
    if (ov[2 * n] == PCRE2_UNSET) return {};
    return subject.substr(ov[2 * n], ov[2 * n + 1] - ov[2 * n]);
  }
  bool matchKeep(const std::string& s) {
    subject = s;
    return match(subject);
  }

 private:
  pcre2_code* re = nullptr;
  pcre2_match_data* md = nullptr;
  std::string subject;
};

// A title is text, never a pattern: every ASCII character that is not a letter or digit
// is escaped (PCRE takes an escaped non-alphanumeric character literally).
std::string quoteLiteral(const std::string& s) {
  std::string out;
  for (unsigned char c : s) {
    // Bytes of multi-byte characters pass unescaped, as a backslash between them would break the
    // UTF-8 of the pattern.
    if (c < 0x80 && !std::isalnum(c)) out += '\\';
    out += char(c);
  }
  return out;
}

size_t firstCharBytes(const std::string& s) {
  if (s.empty()) return 0;
  const unsigned char c = uint8_t(s[0]);
  const size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
  // A damaged title may end inside its first character, so the length is capped at what is there.
  return std::min(n, s.size());
}

}  // namespace

// Strips a copy suffix from the title first, then looks for the lowest free number among the
// copies of that base name. A copy of "Sky - copy(2)" is thus named after "Sky" and does not grow
// a second suffix.
std::string CLayerMngr::GetCopyCaption(int32_t AIndex) const {
  const std::string C = layerNameWords().copy;
  if (items.empty()) return std::string(" - ") + C;
  const std::string T = getLayer(clampInt(AIndex, 0, getMaxIndex()))->title;
  const std::string qC = quoteLiteral(C);
  std::string B = T;
  {
    CRegex plain("(?<layer>.*)( - " + qC + ")$");
    CRegex numbered("(?<layer>.*)( - " + qC + ")(\\((?<value>[1-9]\\d*)\\))$");
    if (plain.matchKeep(T))
      B = plain.group("layer");
    else if (numbered.matchKeep(T))
      B = numbered.group("layer");
  }
  const std::string qB = quoteLiteral(B);
  CRegex p1(qB + " - " + qC + "$");
  CRegex p2(qB + " - " + qC + "(\\((?<value>[1-9]\\d*)\\))$");
  std::vector<int64_t> used;
  bool have1 = false;
  const size_t fb = firstCharBytes(B);
  for (CLayerData* l : items) {
    const std::string& t = l->title;
    // A cheap test on length and first character that spares most titles the two pattern matches.
    if (t.size() < B.size() || t.compare(0, fb, B, 0, fb) != 0) continue;
    if (!have1 && p1.match(t)) {
      // The suffix without a number stands for copy 1.
      used.push_back(1);
      have1 = true;
    }
    if (p2.matchKeep(t)) {
      const std::string v = p2.group("value");
      // At most nine digits, so stoll cannot overflow. Skipping larger numbers is harmless: the
      // result is at most one more than the count of numbers in use.
      if (!v.empty() && v.size() < 10) used.push_back(std::stoll(v));
    }
  }
  std::sort(used.begin(), used.end());
  int64_t n = 1;
  // Finds the first gap in the sorted numbers: 1, 2, 4 gives 3, and 2 alone gives 1, the plain
  // suffix. Duplicates are below n by then and match neither branch.
  for (int64_t u : used) {
    if (u == n)
      ++n;
    else if (u > n)
      break;
  }
  if (n == 1) return B + " - " + C;
  return B + " - " + C + "(" + std::to_string(n) + ")";
}

// ---- visibility ----------------------------------------------------------------------------
int32_t CLayerMngr::getVisibleCount() const {
  return int32_t(std::count_if(items.begin(), items.end(), [](CLayerData* l) { return l->Visible(); }));
}

void CLayerMngr::SetLayerVisible(int32_t AIndex, bool AVisible) {
  if (chkIndex(AIndex)) getLayer(AIndex)->setVisible(AVisible);
}

bool CLayerMngr::visAll(bool vis) {
  for (CLayerData* l : items) l->setVisible(vis);
  return !items.empty();
}

bool CLayerMngr::isLayerVisible(int32_t AIndex) const {
  if (!chkIndex(AIndex)) return false;
  CLayerData* l = getLayer(AIndex);
  if (!l->Visible()) return false;
  // A clipped layer shows only if the base of its clipping group does. When getClipParent returns
  // the layer itself, there is no other base to ask.
  if (l->isClipped()) {
    const int32_t base = getClipParent(AIndex);
    if (base != AIndex && chkIndex(base) && !getLayer(base)->Visible()) return false;
  }
  return isParentLayersetVisible(AIndex);
}

// ---- panel rows and nesting ----------------------------------------------------------------
int32_t CLayerMngr::getListviewableLayerCount() const {
  int32_t n = 0;
  // Walks down from the top as the panel does. A collapsed set counts as one row, then i jumps to
  // its begin entry and the loop steps past it. For A, begin, B, C, end this gives 2 rows
  // collapsed and 4 expanded.
  for (int32_t i = getMaxIndex(); i >= 0; --i) {
    CLayerData* l = getLayer(i);
    if (l->layerType() != ltSetBegin) ++n;
    if (l->layerType() == ltSetEnd && !l->FIsExpand) {
      const int32_t b = setBeginOf(i);
      if (b >= 0) i = b;
    }
  }
  return n;
}

int32_t CLayerMngr::getNestLevel(int32_t AIndex) const {
  if (!chkIndex(AIndex)) return 0;
  int32_t n = 0;
  // Counts from the nearer end of the list. Both directions agree as long as the sets are properly
  // nested.
  if (AIndex > getLayerCount() / 2) {
    for (int32_t i = AIndex + 1; i < getLayerCount(); ++i) {
      const eLayerType t = getLayer(i)->layerType();
      n += t == ltSetEnd ? 1 : t == ltSetBegin ? -1 : 0;
    }
    // The walk from above has counted this set's own end; taking it off puts a begin entry on the
    // same level as its end. The other branch does the same for an end entry.
    if (getLayer(AIndex)->layerType() == ltSetBegin) --n;
  } else {
    for (int32_t i = 0; i < AIndex; ++i) {
      const eLayerType t = getLayer(i)->layerType();
      n += t == ltSetBegin ? 1 : t == ltSetEnd ? -1 : 0;
    }
    if (getLayer(AIndex)->layerType() == ltSetEnd) --n;
  }
  return n;
}

// ---- links ---------------------------------------------------------------------------------
int32_t CLayerMngr::newLinkIndex() const {
  // The lowest positive number no layer uses; 0 is left out because it means unlinked.
  for (int32_t n = 1;; ++n)
    if (std::none_of(items.begin(), items.end(), [n](CLayerData* l) { return l->linkIndex == n; })) return n;
}

int32_t CLayerMngr::countLinkLayers(int32_t idx) const {
  if (!chkIndex(idx) || getLayer(idx)->linkIndex == 0) return 0;
  const int32_t li = getLayer(idx)->linkIndex;
  int32_t n = 0;
  for (int32_t i = 0; i < getLayerCount(); ++i)
    if (i != idx && getLayer(i)->linkIndex == li) ++n;
  return n;
}

bool CLayerMngr::linkLayer(int32_t primary, int32_t secondary) {
  if (!chkIndex(primary) || !chkIndex(secondary)) return false;
  // Asks for actual partners, not just a nonzero number: a number that primary alone still carries
  // is replaced by a new one.
  if (countLinkLayers(primary) > 0) {
    getLayer(secondary)->setLinkIndex(getLayer(primary)->linkIndex);
  } else {
    const int32_t n = newLinkIndex();
    getLayer(primary)->setLinkIndex(n);
    getLayer(secondary)->setLinkIndex(n);
  }
  return true;
}

bool CLayerMngr::unlinkLayer(int32_t primary, int32_t secondary) {
  if (!chkIndex(primary) || !chkIndex(secondary)) return false;
  const bool linked = primary != secondary && getLayer(primary)->linkIndex != 0 &&
                      getLayer(primary)->linkIndex == getLayer(secondary)->linkIndex;
  // Secondary goes first so that the count below sees only the remaining partners. Of three linked
  // layers two stay linked; of two, both are cleared. Secondary loses its link even if it was not
  // shared with primary, and the result tells whether it was.
  getLayer(secondary)->unlink();
  if (countLinkLayers(primary) == 0) getLayer(primary)->unlink();
  return linked;
}

// ---- the document's blend table -----------------------------------------------------------
void CLayerMngr::SetLayerParamTable(uint32_t ABindVersion) {
  FBindVersion = ABindVersion;
  buildLayerParamTable(FLayerParamTable, ABindVersion);
  // The table is rebuilt in place, so each layer is given the entry for its current mode again to
  // take up the new values.
  for (int32_t i = 0; i < getLayerCount(); ++i) SetLayerMode(i, getLayer(i)->GetMode());
}

void CLayerMngr::SetLayerMode(int32_t AIndex, TLayerMode AMode) {
  // The bound on the mode keeps the lookup inside the table.
  if (!chkIndex(AIndex) || AMode >= LM_COUNT) return;
  CLayerData* l = getLayer(AIndex);
  l->SetLayerParam(&FLayerParamTable[AMode]);
  // Both entries of a set must carry the same mode, so setting either one sets its pair too.
  if (l->layerSetPair()) l->layerSetPair()->SetLayerParam(&FLayerParamTable[AMode]);
}

}  // namespace zv

// pcre2.h expands its names through this at every use, so it stays to the end.
#undef PCRE2_CODE_UNIT_WIDTH
