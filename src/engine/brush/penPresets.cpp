/*
 * Appends nibs and brushes to their preset lists and fills either list with built-in defaults. An
 * object is completed first and then handed to the inherited appendObj, so a failed duplicate
 * leaves the list as it was; the result is the new index or -1. Appending sets the modified flag
 * and raises the change event, which is why both makeDefault methods end by clearing the flag
 * quietly. The brush list is judged by paint mode: check and makeDefault collect the modes in a
 * bitset and want nine.
 */
#include "brush/penPresets.h"

#include <array>
#include <bitset>

namespace zv {

namespace {

// Same units as SPenParam: the second row has radius 1600, which is 16 pixels, and a minimum
// radius rate of 333 / 1000.
struct SDefaultNib {
  eGradeMap map;
  int32_t flat, radius, radiusMin;
};
// Round, anti-aliased tips from a one-pixel pencil to a wide soft air brush.
constexpr std::array<SDefaultNib, 7> kDefaultNibs{{
    {GMAP_LINEAR, 1000, 100, 750},
    {GMAP_LINEAR, 1000, 1600, 333},
    {GMAP_LINEAR, 1000, 1200, 1000},
    {GMAP_LINEAR, 0, 1200, 1000},
    {GMAP_LINEAR, 0, 3000, 600},
    {GMAP_LINEAR, 0, 1500, 600},
    {GMAP_CIRCLE, 0, 2500, 600},
}};

}  // namespace

int32_t CPenShapeMngr::appendShape(const SPenShapeData& d) {
  auto o = std::make_unique<CPenShapeObj>();
  o->setData(d);
  return appendObj(std::move(o));
}

int32_t CPenShapeMngr::appendShapeDup(const CPenShapeObj* src) {
  if (!src) return -1;
  auto o = std::make_unique<CPenShapeObj>();
  if (!o->copy(*src)) return -1;
  return appendObj(std::move(o));
}

int32_t CPenShapeMngr::appendDefaultShapes() {
  int32_t n = 0;
  for (const SDefaultNib& r : kDefaultNibs) {
    SPenShapeData d;
    d.map = {uint8_t(r.map), r.flat, 0};
    d.param = {r.radius, 1000, 0, r.radiusMin};
    d.attr = {0};
    if (appendShape(d) >= 0) ++n;
  }
  setCurIndex(0);
  return n;
}

bool CPenShapeMngr::makeDefault() {
  const int32_t n = appendDefaultShapes();
  if (n > 0 && !isValid(curIndex)) setCurIndex(0);
  clearModifiedQuietly();
  return n > 0;
}

// ---------------------------------------------------------------- brush list

bool IsObsoleteMethodMode(TPaintMode m) {
  return (m >= pmPencil3 && m <= pmAirBrush4) || (m >= pmPencil5 && m <= pmAirBrush5);
}

int32_t CPenMethodMngr::appendMethod(const SPenMethodData* mtd, const SPenShapeData* shp, const std::string* name) {
  auto o = std::make_unique<CPenMethodObj>();
  o->setData(mtd);
  if (name) o->setName(*name);
  if (shp) o->setShape(shp);
  return appendObj(std::move(o));
}

int32_t CPenMethodMngr::appendMethodDup(const CPenMethodObj* src) {
  if (!src) return -1;
  auto o = std::make_unique<CPenMethodObj>();
  if (!o->copy(*src)) return -1;
  return appendObj(std::move(o));
}

bool CPenMethodMngr::check() {
  std::bitset<kPaintModeCount> present;
  // Runs backwards so that erasing an item does not shift the ones still to be visited. A brush
  // whose mode cannot be determined stays in the list but is not counted.
  for (int32_t i = count() - 1; i >= 0; --i) {
    TPaintMode m;
    if (!GetPaintModeOfMethod(*items[size_t(i)], m)) continue;
    if (IsObsoleteMethodMode(m)) {
      items.erase(items.begin() + i);  // neither the current index nor the flag moves
      continue;
    }
    present.set(m);
  }
  return present.count() == 9;
}

bool CPenMethodMngr::makeDefault() {
  std::bitset<kPaintModeCount> present;
  for (const auto& o : items) {
    TPaintMode m;
    if (GetPaintModeOfMethod(*o, m) && m != pmBlur1 && !IsObsoleteMethodMode(m)) present.set(m);
  }
  int32_t n = int32_t(present.count());
  bool ok = true;
  // A failure ends the loop, but the brushes appended before it stay in the list.
  for (int v = 1; v < kPaintModeCount && ok; ++v) {
    const auto m = TPaintMode(v);
    if (IsObsoleteMethodMode(m) || present.test(size_t(v))) continue;
    TPaintParam p(m);
    auto brush = std::make_unique<CPenMethodObj>();
    brush->attachShape(std::make_unique<CPenShapeObj>());
    if (!p.Write(brush.get()) || appendObj(std::move(brush)) < 0) {
      ok = false;
      break;
    }
    ++n;
  }
  if (ok && n == 9 && !isValid(curIndex)) setCurIndex(0);
  clearModifiedQuietly();
  return ok && n == 9;
}

}  // namespace zv
