/*
 * Owns a list of rulers and names, inserts, moves, removes and transforms them. A change of the
 * list renews the position stored in each ruler, and a change of its length also calls
 * refreshTotal. The create functions pass a maker to addNew, which builds the ruler and puts it
 * behind the active one. The functions ending in All share transformAll, which works in place or
 * on a copy.
 */
#include "rulers/rulerMngr.h"

#include <algorithm>
#include <atomic>
#include <new>

#include "rulers/CircleRuler.h"
#include "rulers/ParallelRuler.h"
#include "rulers/Perspective.h"
#include "platform/Texts.h"
#include "rulers/RadiantRuler.h"

namespace zv {
namespace {

// Counts every ruler made by the normal constructor since start-up, in every
// document; new rulers' default titles are numbered from it.
std::atomic<int32_t> g_rulerCounter{0};

// The counter minus 5 stands for the six default rulers a new document receives:
// the name offered before the user's first ruler in the first document is number 1.
constexpr int32_t kDefaultRulerOffset = 5;

const char16_t* const kRulerWord = u"Ruler";

}  // namespace

// fetch_add returns the value before the increment, so the first ID is 0.
TRulerData::TRulerData(TRulerType ruler, bool initialRuler)
    : FUniqueID(g_rulerCounter.fetch_add(1)), FRulerType(ruler) {
  (void)initialRuler;  // only the kinds lay a document's first rulers out differently
}

// A copy keeps its source's unique ID and does not advance the counter.
TRulerData::TRulerData(const TRulerData& obj)
    : FIndex(obj.FIndex),
      FUniqueID(obj.FUniqueID),
      FTitle(obj.FTitle),
      FRulerType(obj.FRulerType),
      FDens(obj.FDens),
      FTmpDens(obj.FTmpDens),
      FVisible(obj.FVisible) {}

bool TRulerData::canSnap(TToolDetail, TToolSubKind) const {
  return false;
}

int32_t TRulerData::rulerCounter() {
  return g_rulerCounter.load();
}

// An empty list has no range to clamp to, so the index is stored as given.
void TRulerMngr::setActiveIndex(int32_t idx) {
  FActiveIndex = FTotalNum == 0 ? idx : std::clamp(idx, 0, FTotalNum - 1);
}

// Here -1 is a valid value, meaning no selection.
void TRulerMngr::setSelectIndex(int32_t idx) {
  FSelectIndex = FTotalNum == 0 ? -1 : std::clamp(idx, -1, FTotalNum - 1);
}

TRulerData* TRulerMngr::getRulerData(int32_t idx) const {
  return isPosition(idx) ? m_items[idx].get() : nullptr;
}

// Counts up from the offset number until no ruler in the list has that title. With the counter at
// 6 and ahead at 0 it tries Ruler1, then Ruler2 if that is taken.
std::u16string TRulerMngr::getNewRulerName(int32_t ahead) const {
  int64_t n = int64_t(TRulerData::rulerCounter()) + ahead - kDefaultRulerOffset;
  for (;; ++n) {
    const std::string digits = std::to_string(n);
    std::u16string name = kRulerWord + std::u16string(digits.begin(), digits.end());
    if (std::none_of(m_items.begin(), m_items.end(), [&](const auto& r) { return r->title() == name; })) return name;
  }
}

void TRulerMngr::renumber() {
  for (int32_t i = 0; i < count(); ++i) m_items[i]->setIndex(i);
}

// Takes the ruler over, replaces its title with a new name and makes it active. A bad index still
// adds it, at the front, and is reported by returning false.
bool TRulerMngr::addData(int32_t idx, std::unique_ptr<TRulerData> obj) {
  if (!obj) return false;
  bool ok = isInsertionPoint(idx);
  if (!ok) idx = 0;
  obj->setTitle(getNewRulerName());
  m_items.insert(m_items.begin() + idx, std::move(obj));
  renumber();
  FActiveIndex = idx;
  refreshTotal();
  return ok;
}

// Unlike addData, this keeps the title and the active index and refuses a bad position, in which
// case the ruler passed in is destroyed. On success it returns the position after the new ruler.
int32_t TRulerMngr::insertData(int32_t idx, std::unique_ptr<TRulerData> obj) {
  if (!obj || !isInsertionPoint(idx)) return -1;
  m_items.insert(m_items.begin() + idx, std::move(obj));
  renumber();
  refreshTotal();
  return idx + 1;
}

bool TRulerMngr::duplicateData(int32_t idx) {
  if (!isPosition(idx) || !m_items[idx]->isKnownKind()) return false;
  try {
    std::unique_ptr<TRulerData> copy = m_items[idx]->clone();
    if (!copy) return false;
    copy->setTitle(m_items[idx]->title());
    // addData takes the copy over and renames it, so the source's title is set aside and put back
    // afterwards.
    std::u16string title = copy->title();
    addData(idx + 1, std::move(copy));  // the list is unchanged when this throws
    m_items[idx + 1]->setTitle(std::move(title));
  } catch (const std::bad_alloc&) {
    return false;
  }
  renumber();
  refreshTotal();
  return true;
}

// A ruler that is not handed to the caller is destroyed on return. The ruler before the removed
// one becomes active, or position 0 when the first was removed.
bool TRulerMngr::removeData(int32_t idx, bool isExtract, std::unique_ptr<TRulerData>* extracted) {
  if (!isPosition(idx)) return false;
  std::unique_ptr<TRulerData> taken = std::move(m_items[idx]);
  m_items.erase(m_items.begin() + idx);
  if (isExtract && extracted) *extracted = std::move(taken);
  FActiveIndex = idx == 0 ? 0 : idx - 1;
  renumber();
  refreshTotal();
  return true;
}

bool TRulerMngr::deleteAt(int32_t idx) {
  return removeData(idx, false);
}

// dst is the final position, counted after the ruler has been taken out: moving 0 to 2 turns A B C
// into B C A.
bool TRulerMngr::moveData(int32_t src, int32_t dst) {
  if (!isPosition(src) || !isPosition(dst)) return false;
  std::unique_ptr<TRulerData> r = std::move(m_items[src]);
  m_items.erase(m_items.begin() + src);
  m_items.insert(m_items.begin() + dst, std::move(r));
  FActiveIndex = dst;
  renumber();
  return true;
}

namespace {
// Returns false when memory runs out, either while making the ruler or while adding it; other
// exceptions pass through. The insertion also makes the new ruler active.
template <class Make>
bool addNew(TRulerMngr& m, Make&& make) {
  std::unique_ptr<TRulerData> r;
  try {
    r = make();
  } catch (const std::bad_alloc&) {
    return false;
  }
  try {
    m.addData(m.activeIndex() + 1, std::move(r));  // the list is unchanged when this throws
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

// The layout function is a template argument, and it runs before the ruler enters the list, so the
// list does not see one without a layout.
template <void (TPerspectiveData::*Init)(const sRect&)>
bool addPers(TRulerMngr& m, const sRect& r, bool initialRuler) {
  return addNew(m, [&] {
    auto p = std::make_unique<TPerspectiveData>(initialRuler);
    ((*p).*Init)(r);
    return p;
  });
}
}  // namespace

bool TRulerMngr::createOnePointPers(const sRect& r, bool i) {
  return addPers<&TPerspectiveData::initOnePointParam>(*this, r, i);
}
bool TRulerMngr::createTwoPointPers(const sRect& r, bool i) {
  return addPers<&TPerspectiveData::initTwoPointParam>(*this, r, i);
}
bool TRulerMngr::createThreePointPers(const sRect& r, bool i) {
  return addPers<&TPerspectiveData::initThreePointParam>(*this, r, i);
}
bool TRulerMngr::createParallelRuler(bool i) {
  return addNew(*this, [&] { return std::make_unique<TParallelData>(i); });
}
bool TRulerMngr::createRadiantRuler(const sRect& r, bool i) {
  return addNew(*this, [&] { return std::make_unique<TRadiantData>(r, i); });
}
bool TRulerMngr::createCircleRuler(const sRect& r, bool i) {
  return addNew(*this, [&] { return std::make_unique<TCircleRulerData>(r, i); });
}

void TRulerMngr::FlipHorizontal(TPointF c) {
  for (auto& r : m_items) r->FlipHorizontal(c);
}

void TRulerMngr::FlipVertical(TPointF c) {
  for (auto& r : m_items) r->FlipVertical(c);
}

static void rotateRuler(TRulerData& r, TPointF c, int32_t degree) {
  switch (degree) {
    case 90:
      r.Rot90(c);
      break;
    case 180:
      r.Rot180(c);
      break;
    case 270:
      r.Rot270(c);
      break;
    default:
      break;
  }
}

void TRulerMngr::Rotate(TPointF c, int32_t degree) {
  for (auto& r : m_items) rotateRuler(*r, c, degree);
}

// With makeCopy the originals stay as they are and a new list is returned; in place the result is
// null. A kind whose clone gives nothing ends the copy with null, and the part built so far is
// destroyed. Unknown kinds are skipped in both modes.
template <class Fn>
std::unique_ptr<TRulerMngr> TRulerMngr::transformAll(bool makeCopy, Fn&& fn) {
  std::unique_ptr<TRulerMngr> out;
  if (makeCopy) {
    out = std::make_unique<TRulerMngr>();
    out->setActiveIndex(FActiveIndex);  // stored unclamped: the new list is still empty
  }
  for (int32_t i = 0; i < count(); ++i) {
    TRulerData& r = *m_items[i];
    if (!r.isKnownKind()) continue;
    if (!makeCopy) {
      fn(r);
      continue;
    }
    std::unique_ptr<TRulerData> copy = r.clone();
    if (!copy) return nullptr;
    fn(*copy);
    // A skipped unknown ruler leaves a gap; close it rather than lose the copy.
    out->insertData(std::min(i, out->count()), std::move(copy));
  }
  return out;
}

std::unique_ptr<TRulerMngr> TRulerMngr::changeSizeAll(const sFSize& sizeRaito, bool makeCopy) {
  return transformAll(makeCopy, [&](TRulerData& r) { r.changeSize(sizeRaito); });
}

std::unique_ptr<TRulerMngr> TRulerMngr::movePosAll(TPoint moveVal, bool makeCopy) {
  return transformAll(makeCopy, [&](TRulerData& r) { r.movePos(moveVal); });
}

std::unique_ptr<TRulerMngr> TRulerMngr::rotateAll(TPointF c, int32_t degree, bool makeCopy) {
  return transformAll(makeCopy, [&](TRulerData& r) { rotateRuler(r, c, degree); });
}

std::unique_ptr<TRulerMngr> TRulerMngr::flipHorizontalAll(TPointF c, bool makeCopy) {
  return transformAll(makeCopy, [&](TRulerData& r) { r.FlipHorizontal(c); });
}

std::unique_ptr<TRulerMngr> TRulerMngr::flipVerticalAll(TPointF c, bool makeCopy) {
  return transformAll(makeCopy, [&](TRulerData& r) { r.FlipVertical(c); });
}

std::u16string getRulerTypeName(TRulerType rulerType) {
  switch (rulerType) {
    case typeRulerPersOne:
      return shownText16("One-point perspective");
    case typeRulerPersTwo:
      return shownText16("Two-point perspective");
    case typeRulerPersThree:
      return shownText16("Three-point perspective");
    case typeRulerParallel:
      return shownText16("Parallel lines");
    case typeRulerRadiation:
      return shownText16("Radiant lines");
    case typeRulerCircle:
      return shownText16("Concentric circles");
    default:
      return u"";
  }
}

// Takes off or adds a single turn, so the input must lie within three pi of zero: 4 becomes about
// -2.283. Values from -pi to pi pass unchanged.
void normalizeAngle(float& angle) {
  // Extended precision, so the single nearest pi (just above pi) wraps too.
  constexpr long double kPi = 3.141592653589793238462643383279502884L;
  long double a = angle;
  if (a > kPi)
    angle = float(a - 2 * kPi);
  else if (a < -kPi)
    angle = float(a + 2 * kPi);
}

// c is the centre before the turn, and the result is in the turned image, whose width and height
// are swapped. With c (50,30), a 100 by 60 image, (0,0) goes to (60,0) here and to (0,100) in
// rulerRot270.
TPointF rulerRot90(TPointF p, TPointF c) {
  return {2 * c.y - p.y, p.x};
}
TPointF rulerRot180(TPointF p, TPointF c) {
  return {2 * c.x - p.x, 2 * c.y - p.y};
}
TPointF rulerRot270(TPointF p, TPointF c) {
  return {p.y, 2 * c.x - p.x};
}
TPointF rulerFlipH(TPointF p, TPointF c) {
  return {2 * c.x - p.x, p.y};
}
TPointF rulerFlipV(TPointF p, TPointF c) {
  return {p.x, 2 * c.y - p.y};
}

}  // namespace zv
