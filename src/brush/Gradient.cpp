/*
 * Turns a list of colour stops into colours along a ramp and paints that ramp as a linear,
 * elliptical or angular gradient. Positions on the ramp run from 0 to 65536. The stop group
 * derives where its spans start and end in refresh(), which has to run after stops change and
 * before getColor(). CGradation maps a pixel to a position from two 16.16 points and looks the
 * colour up in a borrowed group, while CGradObj owns a group together with its shape and repeat
 * attributes.
 */
#include "brush/Gradient.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <new>

namespace zv {

namespace {

std::atomic<int32_t> g_gradIdCounter{1};

// Ties to even, as the stored positions were always rounded.
inline int32_t roundEven(double v) {
  return int32_t(std::nearbyint(v));
}
inline float fracPos(float v) {
  return v - std::trunc(v);
}

}  // namespace

void InitGradAttr(SGradAttr& a) {
  a.enbAttr = 0;
  a.gradType = gtLinear;
  a.gradMap = gmNormal;
  a.gradRep = grTimes;
  a.gradRepCnt = 1;
}

// ---------------------------------------------------------------- CColorSlotGroup

sCRSlot CColorSlotGroup::emptySlot(int32_t idx) {
  sCRSlot s{};
  s.union_ = 1;
  s.opaque = 255;
  s.id = idx;
  s.col = uint32_t(kColTagFixed) << 24;
  return s;
}

CColorSlotGroup::CColorSlotGroup(int32_t gr) {
  reset(std::max(gr, 4));
}

void CColorSlotGroup::reset(int32_t gr) {
  if (gr > 0) growNum = std::max(gr, 4);
  slotList.clear();
  slotMaxIdx = -1;
  widthSum = 0;
  topIdx = endIdx = -1;
  enbNum = 0;
  grow(growNum);
}

// Capacity grows by whole steps: with growNum 16, asking for 17 slots gives 32. Requests of
// kGradMaxSlots or more are refused, and running out of memory returns false with the old slots
// intact.
bool CColorSlotGroup::grow(int32_t n) {
  if (n >= kGradMaxSlots) return false;
  int32_t cap = int32_t(slotList.size());
  if (cap >= n) return true;
  while (cap < n) cap += growNum;
  try {
    const int32_t old = int32_t(slotList.size());
    slotList.resize(size_t(cap));
    for (int32_t i = std::max(old, slotMaxIdx + 1); i < cap; ++i) slotList[size_t(i)] = emptySlot(i);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

// Stores the stop without recomputing left, rate or the counts, so several stops can be set in a
// row and followed by one refresh().
bool CColorSlotGroup::setColor(int32_t idx, const sCRSlot& slot) {
  if (idx < 0 || !grow(idx + 1)) return false;
  slotList[size_t(idx)] = slot;
  slotMaxIdx = std::max(slotMaxIdx, idx);
  return true;
}

bool CColorSlotGroup::setColor(int32_t idx, uint32_t colour, uint8_t opacity, int32_t width) {
  sCRSlot s{};
  s.enable = 1;
  s.used = 1;
  // A stop made here carries the editor's empty-slot values in union_ and id, so
  // presets saved from it hold defined bytes.
  s.union_ = 1;
  s.id = idx;
  s.opaque = opacity;
  s.col = colour;
  s.width = width;
  return setColor(idx, s);
}

const sCRSlot* CColorSlotGroup::getSlot(int32_t idx) const {
  return idx >= 0 && idx <= slotMaxIdx ? &slotList[size_t(idx)] : nullptr;
}

bool CColorSlotGroup::getSlotImage(const uint8_t*& p, uint32_t& len) const {
  if (slotMaxIdx < 0) return false;
  p = reinterpret_cast<const uint8_t*>(slotList.data());
  len = uint32_t(slotMaxIdx + 1) * sizeof(sCRSlot);
  return true;
}

int32_t CColorSlotGroup::findNext(int32_t idx) const {
  if (idx < 0 || idx > slotMaxIdx) return -1;
  for (int32_t i = idx + 1; i <= slotMaxIdx; ++i)
    if (slotList[size_t(i)].enable) return i;
  return -1;
}

int32_t CColorSlotGroup::findPrev(int32_t idx) const {
  if (idx < 0 || idx > slotMaxIdx) return -1;
  for (int32_t i = idx - 1; i >= 0; --i)
    if (slotList[size_t(i)].enable) return i;
  return -1;
}

// Shares 65536 among the spans in proportion to their widths. The last stop's width is not
// counted, since no span follows it. Widths 1, 3 and 5 sum to 4: the first stop gets left 0 and
// rate 16384, the second left 16384 and rate 49152, and the last left 65536 and rate 0.
bool CColorSlotGroup::refresh() {
  enbNum = 0;
  widthSum = 0;
  topIdx = endIdx = -1;
  auto on = [&](int32_t i) { return slotList[size_t(i)].used && slotList[size_t(i)].enable; };
  for (int32_t i = 0; i <= slotMaxIdx; ++i)
    if (on(i)) {
      if (topIdx < 0) topIdx = i;
      endIdx = i;
    }
  if (topIdx < 0) return false;
  if (topIdx == endIdx) {
    enbNum = 1;
    widthSum = 65536;
    slotList[0].left = 0;
    slotList[0].rate = 65536;
    return true;
  }
  int64_t sum = 0;
  int32_t count = 0;
  for (int32_t i = topIdx; i < endIdx; ++i)
    if (slotList[size_t(i)].enable) {
      sum += slotList[size_t(i)].width;
      ++count;
    }
  enbNum = count + 1;
  if (sum <= 0 || sum > INT32_MAX) return false;
  widthSum = int32_t(sum);
  int32_t run = 0;
  for (int32_t i = topIdx; i < endIdx; ++i) {
    sCRSlot& s = slotList[size_t(i)];
    if (!s.enable) continue;
    s.left = run;
    s.rate = roundEven(double(s.width) / double(widthSum) * 65536.0);
    run += s.rate;
  }
  // Pinned instead of taken from run, because rounding can leave the sum off: three equal spans
  // round to 21845 each and add up to 65535.
  slotList[size_t(endIdx)].left = 65536;
  slotList[size_t(endIdx)].rate = 0;
  return true;
}

bool CColorSlotGroup::isRefreshed() const {
  return enbNum > 0 && topIdx >= 0 && topIdx <= slotMaxIdx && endIdx >= 0 && endIdx <= slotMaxIdx;
}

// Without gaps, slot i is also the i-th enabled stop, which is what getColor() relies on when it
// walks the slots by plain index.
bool CColorSlotGroup::isPacked() const {
  if (!isRefreshed()) return false;
  for (int32_t i = 0; i <= slotMaxIdx; ++i)
    if (!slotList[size_t(i)].used || !slotList[size_t(i)].enable) return false;
  return true;
}

std::unique_ptr<CColorSlotGroup> CColorSlotGroup::makePacked() const {
  try {
    auto g = std::make_unique<CColorSlotGroup>(growNum);
    g->name = name;
    int32_t k = 0;
    for (int32_t i = 0; i <= slotMaxIdx; ++i) {
      const sCRSlot& s = slotList[size_t(i)];
      if (s.used && s.enable && !g->setColor(k++, s)) return nullptr;
    }
    if (!g->refresh()) return nullptr;
    return g;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

// Compares whole records byte for byte, so a difference in id or in the derived left and rate
// counts as much as one in colour. Names are ignored.
bool CColorSlotGroup::compare(const CColorSlotGroup& o) const {
  if (!isRefreshed() || !o.isRefreshed() || slotMaxIdx != o.slotMaxIdx) return false;
  return std::memcmp(slotList.data(), o.slotList.data(), size_t(slotMaxIdx + 1) * sizeof(sCRSlot)) == 0;
}

// Refuses a group with gaps before touching dst. A source with one stop replaces only index 0, so
// a former end stop of dst stays at index 1 and still closes the ramp. A source with two or more
// overwrites both kept stops.
bool CColorSlotGroup::CopyAll(CColorSlotGroup* dst) const {
  if (!dst || !isPacked()) return false;
  dst->name = name;
  // The destination keeps only its outer stops, packed to the front, and then takes
  // this group's stops at the same indices.
  std::vector<sCRSlot> keep;
  if (dst->slotMaxIdx >= 0) {
    dst->refresh();
    if (dst->topIdx >= 0) keep.push_back(dst->slotList[size_t(dst->topIdx)]);
    if (dst->endIdx > dst->topIdx) keep.push_back(dst->slotList[size_t(dst->endIdx)]);
  }
  dst->slotList.clear();
  dst->slotMaxIdx = -1;
  if (!dst->grow(dst->growNum)) return false;
  for (size_t i = 0; i < keep.size(); ++i) dst->setColor(int32_t(i), keep[i]);
  for (int32_t i = topIdx; i <= endIdx; ++i)
    if (!dst->setColor(i, slotList[size_t(i)])) return false;
  return dst->refresh();
}

// Expects a packed, refreshed group. Picks the first span whose end reaches n and blends the four
// bytes of the two stop words separately. For bytes 0 and 255 on a full-length span, n = 32768
// gives t = 32768 and 0 + (255 * 32768 >> 16) = 127.
uint32_t CColorSlotGroup::getColor(int32_t n) const {
  if (slotMaxIdx < 0) return 0;
  if (enbNum < 2 || n <= 0) return slotWord(slotList[0]);
  const sCRSlot& last = slotList[size_t(std::clamp(endIdx, 0, slotMaxIdx))];
  if (n >= 65536) return slotWord(last);
  for (int32_t i = 0; i + 1 < enbNum && i + 1 <= slotMaxIdx; ++i) {
    const sCRSlot& s = slotList[size_t(i)];
    if (int64_t(s.left) + s.rate < n) continue;
    const int64_t t = s.rate > 0 ? roundEven(double(n - s.left) / double(s.rate) * 65536.0) : 65536;
    const uint32_t a = slotWord(s), b = slotWord(slotList[size_t(i) + 1]);
    uint32_t out = 0;
    for (int sh = 0; sh < 32; sh += 8) {
      const int64_t ca = (a >> sh) & 0xFF, cb = (b >> sh) & 0xFF;
      // An arithmetic shift floors toward minus infinity, as the blend wants.
      const int64_t c = ca + (((cb - ca) * t) >> 16);
      out |= uint32_t(std::clamp<int64_t>(c, 0, 255)) << sh;
    }
    return out;
  }
  return slotWord(last);
}

bool CColorSlotGroup::setColors(uint32_t fore, uint32_t back) {
  if (slotMaxIdx <= 0) return false;
  for (int32_t i = 0; i <= slotMaxIdx; ++i) {
    sCRSlot& s = slotList[size_t(i)];
    const uint32_t tag = s.col >> 24;
    if (tag == kColTagFore) s.col = (fore & 0xFFFFFFu);
    if (tag == kColTagBack) s.col = (back & 0xFFFFFFu) | uint32_t(kColTagBack) << 24;
  }
  return refresh();
}

// ---------------------------------------------------------------- CGradObj

CGradObj::CGradObj() : Fid(g_gradIdCounter++), crsg(std::make_unique<CColorSlotGroup>(16)) {
  InitGradAttr(attr);
}

// Runs the default constructor first, so the copy gets its own id and crsg already exists when
// copy() fills it.
CGradObj::CGradObj(const CGradObj& src) : CGradObj() {
  copy(src);
}

CGradObj::CGradObj(uint32_t c0, uint32_t c1, const std::u16string& name) : CGradObj() {
  crsg->setColor(0, c0, 255, 65536);
  crsg->setColor(1, c1, 255, 65536);
  crsg->setName(name);
  crsg->refresh();
}

int32_t CGradObj::setNewID() {
  const int32_t old = Fid;
  Fid = g_gradIdCounter++;
  return old;
}

void CGradObj::setDefaultName(int32_t idx) {
  const std::string s = "untitled" + std::to_string(idx);
  crsg->setName(std::u16string(s.begin(), s.end()));
}

void CGradObj::copyGradAttr(const SGradAttr& a) {
  attr = a;
  if (attr.gradRepCnt < 1) attr.gradRepCnt = 1;
}

void CGradObj::copy(const CGradObj& src) {
  copyGradAttr(src.attr);
  src.crsg->CopyAll(crsg.get());
}

bool CGradObj::switchEnbGradAttr(bool sw) {
  const bool old = attr.enbAttr != 0;
  attr.enbAttr = sw ? 1 : 0;
  return old;
}

// ---------------------------------------------------------------- CGradation

CGradation::CGradation(const CColorSlotGroup* crsg) : crsGroup(crsg) {
  init({0, 0}, {100 << 16, 0});
}

CGradation::CGradation(TPoint p0fx, const CColorSlotGroup* crsg, TPoint p1fx) : crsGroup(crsg) {
  init(p0fx, p1fx);
}

void CGradation::init(TPoint p0, TPoint p1) {
  InitGradAttr(gradAttr);
  setPos(p0, p1);
  setGradType(gtLinear, gmNormal, grTimes, 1);
}

// Checks all four values before storing, so a refusal keeps the old settings. unitSz is not
// updated here although it depends on the type, so setPos() has to follow a change to or from
// gtGrade.
bool CGradation::setGradType(int32_t gt, int32_t gm, int32_t gr, int32_t rep) {
  if (gt < 0 || gt > 2 || gm < 0 || gm > 1 || gr < 0 || gr > 1 || rep <= 0) return false;
  gradAttr.gradType = uint8_t(gt);
  gradAttr.gradMap = uint8_t(gm);
  gradAttr.gradRep = uint8_t(gr);
  gradAttr.gradRepCnt = rep;
  rotUnit = 1.0f / float(rep);
  return true;
}

void CGradation::setPos(TPoint p0, TPoint p1) {
  fxpos0 = p0;
  fxpos1 = p1;
  fpos0 = {float(p0.x) / 65536.0f, float(p0.y) / 65536.0f};
  fpos1 = {float(p1.x) / 65536.0f, float(p1.y) / 65536.0f};
  v = {int32_t(uint32_t(p1.x) - uint32_t(p0.x)), int32_t(uint32_t(p1.y) - uint32_t(p0.y))};
  FV = {float((int64_t(p1.x) - p0.x)) / 65536.0f, float((int64_t(p1.y) - p0.y)) / 65536.0f};
  R2 = FV.x * FV.x + FV.y * FV.y;
  // The direction from p0 to p1 in turns: a vector of (-10, 0) gives 0.5 and (0, -10) gives 0.75.
  float a = 0;
  if (FV.x == 0)
    a = FV.y >= 0 ? 0.25f : 0.75f;
  else {
    a = float(std::atan2(FV.y, FV.x) / (2.0 * M_PI));
    if (a < 0) a += 1;
  }
  angle = a;
  if (gradAttr.gradType == gtGrade) {
    // These are the ellipse's half-axes. A drag straight along one axis has a zero offset on the
    // other, which borrows the non-zero one and so makes a circle.
    unitSz.x = FV.x != 0 ? FV.x : FV.y;
    unitSz.y = FV.y != 0 ? FV.y : FV.x;
  } else {
    unitSz.x = unitSz.y = std::max(std::fabs(FV.x), std::fabs(FV.y));
  }
}

float CGradation::turns(float px, float py) const {
  if (px == 0) {
    const bool up = py >= 0;
    return (up != (unitSz.y < 0)) ? 0.25f : 0.75f;
  }
  float t = float(std::atan2(py, px) / (2.0 * M_PI));
  if (t < 0) t += 1;
  return t;
}

// Gives the position before repeats: the turn past the start angle, the distance in half-axes, or
// the projection on the line from p0 (0) to p1 (1). With an offset of (30, 40) the elliptical type
// gives 1 at (30, 0), but about 1.41 at p1 itself.
float CGradation::calc(float px, float py) const {
  switch (gradAttr.gradType) {
    case gtRot: {
      float x = turns(px, py) - angle;
      while (x < 0) x += 1;
      while (x > 1) x -= 1;
      return x;
    }
    case gtGrade: {
      // Start and end on one point give no ellipse: the first colour everywhere.
      if (unitSz.x == 0 || unitSz.y == 0) return 0;
      const float a = px / unitSz.x, b = py / unitSz.y;
      return std::sqrt(a * a + b * b);
    }
    default:
      // Start and end on one point (a click without a drag) give no direction.
      if (R2 == 0) return 0;
      return (FV.x * px + FV.y * py) / R2;
  }
}

float CGradation::position(float px, float py) const {
  float x = calc(px, py);
  if (gradAttr.gradType == gtRot) {
    x = fracPos(x / rotUnit);
  } else if (gradAttr.gradRep == grTimes) {
    // Outside the repeats x stays as it is, and the colour lookup then picks an end colour. With
    // three repeats 2.25 becomes 0.25, while 3.5 ends on the last colour and -0.5 on the first.
    if (x > 0 && x < float(gradAttr.gradRepCnt)) x = fracPos(x);
  } else {
    // Repeats without end both ways. Subtracting from 1 keeps the ramp's direction below zero, so
    // -0.25 becomes 0.75.
    x = x >= 0 ? fracPos(x) : 1 - fracPos(-x);
  }
  // Runs the ramp out and back, so 0.25 and 0.75 both give 0.5, and whatever lies at or beyond the
  // ends takes the first colour.
  if (gradAttr.gradMap == gmReturn) {
    if (x <= 0 || x >= 1)
      x = 0;
    else
      x = x <= 0.5f ? 2 * x : 2 * (1 - x);
  }
  // Far positions only ever pick an end colour; keep the conversion to an integer defined.
  if (!(x == x)) return 0;
  return std::clamp(x, -2.0f, 2.0f);
}

uint32_t CGradation::getColor(TPointF pos) const {
  if (!crsGroup) return 0;
  const float x = position(pos.x - fpos0.x, pos.y - fpos0.y);
  return crsGroup->getColor(int32_t(std::nearbyint(x * 65536.0f)));
}

uint32_t CGradation::getColor(TPoint pos) const {
  return getColor(TPointF{float(pos.x), float(pos.y)});
}

void CGradation::drawGradation(TMTC& tc, sBox box) const {
  if (!tc.clipping(box) || !crsGroup) return;
  // Every position 0..65536 looked up once: a pixel then costs its position only.
  std::vector<uint32_t> lut;
  try {
    lut.resize(65537);
  } catch (const std::bad_alloc&) {
    // An empty table is the signal for the loop below to compute the colours pixel by pixel.
    lut.clear();
  }
  for (int32_t n = 0; n < int32_t(lut.size()); ++n) lut[size_t(n)] = gradWordToBGRA(crsGroup->getColor(n));
  for (int32_t y = box.y; y < box.y + box.h; ++y) {
    uint32_t* row = reinterpret_cast<uint32_t*>(tc.seek(box.x, y));
    const float py = float(y) - fpos0.y;
    for (int32_t x = 0; x < box.w; ++x) {
      if (lut.empty()) {
        row[x] = gradWordToBGRA(getColor(TPoint{box.x + x, y}));
        continue;
      }
      const int32_t n = int32_t(std::nearbyint(position(float(box.x + x) - fpos0.x, py) * 65536.0f));
      row[x] = lut[size_t(std::clamp(n, 0, 65536))];
    }
  }
}

bool DrawGradientPreview(TMTC& tc, const CGradObj& grad) {
  const int32_t w = tc.m_dwWidth, h = tc.m_dwHeight;
  const SGradAttr& a = grad.attr;
  // Sizes the axis so that the repeats fill the picture: a linear ramp with w = 101 and 4 repeats
  // ends at x = 25. Endless repeats are spaced as 10, and so are counts above 10, whose remaining
  // repeats fall outside the picture.
  double r = 10;
  if (a.gradRep == grTimes) r = a.gradType == gtRot ? a.gradRepCnt : std::min(a.gradRepCnt, 10);
  if (!(r > 0)) return false;
  const double cx = (w - 1) / 2.0, cy = (h - 1) / 2.0;
  auto fx = [](double v) { return int32_t(std::nearbyint(v * 65536.0)); };
  TPoint p0{0, 0}, p1{0, 0};
  switch (a.gradType) {
    case gtLinear:
      p1 = {fx((w - 1) / r), 0};
      break;
    case gtRot:
      p0 = {fx(cx), fx(cy)};
      p1 = {fx(w - 1), fx(cy)};
      break;
    default:
      p0 = {fx(cx), fx(cy)};
      p1 = {fx(cx) + fx(std::max(cx, cy) / r), fx(cy)};
      break;
  }
  CGradation g(p0, grad.getColorSlotGroup(), p1);
  if (!g.setGradType(a.gradType, a.gradMap, a.gradRep, a.gradRepCnt)) return false;
  g.setPos(p0, p1);  // the shape's units follow the type set just now
  g.drawGradation(tc, {0, 0, w, h});
  return true;
}

}  // namespace zv
