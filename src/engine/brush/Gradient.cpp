#include "brush/Gradient.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstring>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "pixels/roundEven.h"

namespace zv {

namespace {

std::atomic<int32_t> g_gradIdCounter{1};

// A blend fraction far outside 0..65536 only ever clamps to an end colour; bounding
// it keeps the channel products within 64 bits.
inline int64_t roundEvenFraction(double v) {
  constexpr double kBound = 1099511627776.0;  // 2^40
  const double r = std::nearbyint(v);
  if (!(r > -kBound)) return -int64_t(kBound);
  if (r > kBound) return int64_t(kBound);
  return int64_t(r);
}
// v - trunc(v) without a library call: at 2^23 and beyond a float is whole.
inline float fracPos(float v) {
  return std::fabs(v) < 8388608.0f ? v - float(int32_t(v)) : 0.0f;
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
  int64_t run = 0;
  for (int32_t i = topIdx; i < endIdx; ++i) {
    sCRSlot& s = slotList[size_t(i)];
    if (!s.enable) continue;
    s.left = int32_t(std::clamp<int64_t>(run, INT32_MIN, INT32_MAX));
    s.rate = roundEvenSat(double(s.width) / double(widthSum) * 65536.0);
    run += s.rate;
  }
  slotList[size_t(endIdx)].left = 65536;
  slotList[size_t(endIdx)].rate = 0;
  return true;
}

bool CColorSlotGroup::isRefreshed() const {
  return enbNum > 0 && topIdx >= 0 && topIdx <= slotMaxIdx && endIdx >= 0 && endIdx <= slotMaxIdx;
}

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

bool CColorSlotGroup::compare(const CColorSlotGroup& o) const {
  if (!isRefreshed() || !o.isRefreshed() || slotMaxIdx != o.slotMaxIdx) return false;
  return std::memcmp(slotList.data(), o.slotList.data(), size_t(slotMaxIdx + 1) * sizeof(sCRSlot)) == 0;
}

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

uint32_t CColorSlotGroup::getColor(int32_t n) const {
  if (slotMaxIdx < 0) return 0;
  if (enbNum < 2 || n <= 0) return slotWord(slotList[0]);
  const sCRSlot& last = slotList[size_t(std::clamp(endIdx, 0, slotMaxIdx))];
  if (n >= 65536) return slotWord(last);
  for (int32_t i = 0; i + 1 < enbNum && i + 1 <= slotMaxIdx; ++i) {
    const sCRSlot& s = slotList[size_t(i)];
    if (int64_t(s.left) + s.rate < n) continue;
    const int64_t t = s.rate > 0 ? roundEvenFraction((double(n) - double(s.left)) / double(s.rate) * 65536.0) : 65536;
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
  invR2 = R2 != 0 ? 1.0f / R2 : 0.0f;
  float a = 0;
  if (FV.x == 0)
    a = FV.y >= 0 ? 0.25f : 0.75f;
  else {
    a = float(std::atan2(FV.y, FV.x) / (2.0 * M_PI));
    if (a < 0) a += 1;
  }
  angle = a;
  if (gradAttr.gradType == gtGrade) {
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
      // A true division: multiplying by 1/R2 lands just short of whole positions (the end
      // point, the seams of a repetition) and draws the neighbouring colour there.
      return R2 != 0 ? (FV.x * px + FV.y * py) / R2 : 0.0f;
  }
}

float CGradation::position(float px, float py) const {
  float x = calc(px, py);
  if (gradAttr.gradType == gtRot) {
    x = fracPos(x / rotUnit);
  } else if (gradAttr.gradRep == grTimes) {
    if (x > 0 && x < float(gradAttr.gradRepCnt)) x = fracPos(x);
  } else {
    x = x >= 0 ? fracPos(x) : 1 - fracPos(-x);
  }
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
  return crsGroup->getColor(int32_t(roundEven(x * 65536.0f)));
}

uint32_t CGradation::getColor(TPoint pos) const {
  return getColor(TPointF{float(pos.x), float(pos.y)});
}

CGradationRows::CGradationRows(const CGradation& gr, bool withTable) : g(gr) {
  if (!g.crsGroup || !withTable) return;
  try {
    lut.resize(65537);
  } catch (const std::bad_alloc&) {
    lut.clear();
    return;
  }
  for (int32_t n = 0; n < int32_t(lut.size()); ++n) lut[size_t(n)] = gradWordToBGRA(g.crsGroup->getColor(n));
}

void CGradationRows::row(uint32_t* dst, int32_t x, int32_t y, int32_t w) const {
  const SGradAttr& attr = g.gradAttr;
  // A linear gradient straight down the page is one colour along each row: with FV.x = 0
  // and a nonzero row term, FV.x*px + FV.y*py is FV.y*py itself at every x.
  if (attr.gradType == gtLinear && g.FV.x == 0 && g.R2 != 0 && g.FV.y * (float(y) - g.fpos0.y) != 0) {
    if (w > 0) std::fill(dst, dst + w, gradWordToBGRA(g.getColor(TPoint{x, y})));
    return;
  }
  if (lut.empty()) {
    for (int32_t i = 0; i < w; ++i) dst[i] = gradWordToBGRA(g.getColor(TPoint{x + i, y}));
    return;
  }
  const float py = float(y) - g.fpos0.y;
  const uint32_t* table = lut.data();
  auto put = [&](int32_t i, float pos) {
    const int32_t n = int32_t(roundEven(pos * 65536.0f));
    dst[i] = table[n < 0 ? 0 : (n > 65536 ? 65536 : n)];
  };
  const SGradAttr& a = g.gradAttr;
  int32_t i = 0;
#if defined(__SSE2__)
  // Linear and grade shapes four pixels at a time, operation for operation as in
  // position() (no fused steps: the build keeps strict float semantics), so every
  // colour is the one getColor gives. The rotation's angle has no vector form here.
  const bool grade = a.gradType == gtGrade;
  if (a.gradType == gtLinear || (grade && g.unitSz.x != 0 && g.unitSz.y != 0)) {
    alignas(16) int32_t idx[4];
    const float rowTerm = grade ? (py / g.unitSz.y) * (py / g.unitSz.y) : g.FV.y * py;
    const __m128 f0 = _mm_set1_ps(g.fpos0.x), fvx = _mm_set1_ps(g.FV.x), vRow = _mm_set1_ps(rowTerm),
                 r2 = _mm_set1_ps(g.R2 != 0 ? g.R2 : 1.0f), ux = _mm_set1_ps(g.unitSz.x), zero = _mm_setzero_ps(),
                 one = _mm_set1_ps(1.0f), half = _mm_set1_ps(0.5f), two = _mm_set1_ps(2.0f),
                 vcnt = _mm_set1_ps(float(a.gradRepCnt)), big = _mm_set1_ps(8388608.0f),
                 lo = _mm_set1_ps(-2.0f), scale = _mm_set1_ps(65536.0f), magic = _mm_set1_ps(12582912.0f),
                 absMask = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
    // v - trunc(v), and 0 for whole numbers from 2^23 on (as fracPos).
    auto frac = [&](__m128 v) {
      const __m128 whole = _mm_cvtepi32_ps(_mm_cvttps_epi32(v));
      return _mm_and_ps(_mm_sub_ps(v, whole), _mm_cmplt_ps(_mm_and_ps(v, absMask), big));
    };
    auto select = [](__m128 m, __m128 yes, __m128 no) { return _mm_or_ps(_mm_and_ps(m, yes), _mm_andnot_ps(m, no)); };
    __m128i xi = _mm_add_epi32(_mm_set1_epi32(x), _mm_set_epi32(3, 2, 1, 0));
    const __m128i four = _mm_set1_epi32(4);
    for (; i + 4 <= w; i += 4, xi = _mm_add_epi32(xi, four)) {
      const __m128 px = _mm_sub_ps(_mm_cvtepi32_ps(xi), f0);
      __m128 t;
      if (grade) {
        const __m128 q = _mm_div_ps(px, ux);
        t = _mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(q, q), vRow));
      } else {
        t = g.R2 != 0 ? _mm_div_ps(_mm_add_ps(_mm_mul_ps(fvx, px), vRow), r2) : zero;
      }
      if (a.gradRep == grTimes) {
        const __m128 in = _mm_and_ps(_mm_cmpgt_ps(t, zero), _mm_cmplt_ps(t, vcnt));
        t = select(in, frac(t), t);
      } else {
        const __m128 neg = _mm_sub_ps(zero, t);
        t = select(_mm_cmpge_ps(t, zero), frac(t), _mm_sub_ps(one, frac(neg)));
      }
      if (a.gradMap == gmReturn) {
        const __m128 out = _mm_or_ps(_mm_cmple_ps(t, zero), _mm_cmpge_ps(t, one));
        const __m128 r = select(_mm_cmple_ps(t, half), _mm_mul_ps(two, t), _mm_mul_ps(two, _mm_sub_ps(one, t)));
        t = _mm_andnot_ps(out, r);
      }
      t = _mm_and_ps(t, _mm_cmpord_ps(t, t));  // not a number: 0
      t = _mm_min_ps(_mm_max_ps(t, lo), two);
      __m128 n = _mm_sub_ps(_mm_add_ps(_mm_mul_ps(t, scale), magic), magic);
      n = _mm_min_ps(_mm_max_ps(n, zero), scale);
      _mm_store_si128(reinterpret_cast<__m128i*>(idx), _mm_cvttps_epi32(n));
      dst[i] = table[idx[0]];
      dst[i + 1] = table[idx[1]];
      dst[i + 2] = table[idx[2]];
      dst[i + 3] = table[idx[3]];
    }
  }
#endif
  for (; i < w; ++i) put(i, g.position(float(x + i) - g.fpos0.x, py));
}

namespace {
// A plain vector copy: the string-move form memcpy takes for rows of this size is slower
// on some processors. For a picture far larger than the caches the copies bypass them
// (streaming stores): the rows are not read again soon, and a cached store would read
// each line from memory before writing it.
void copyRow(uint32_t* dst, const uint32_t* src, int32_t w, bool stream) {
  int32_t i = 0;
#if defined(__SSE2__)
  if (stream) {
    for (; i < w && (reinterpret_cast<uintptr_t>(dst + i) & 15) != 0; ++i) dst[i] = src[i];
    for (; i + 8 <= w; i += 8) {
      const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i + 4));
      _mm_stream_si128(reinterpret_cast<__m128i*>(dst + i), a);
      _mm_stream_si128(reinterpret_cast<__m128i*>(dst + i + 4), b);
    }
  }
  for (; i + 8 <= w; i += 8) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i + 4));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), a);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i + 4), b);
  }
#else
  (void)stream;
#endif
  for (; i < w; ++i) dst[i] = src[i];
}
}  // namespace

void CGradation::drawGradation(TMTC& tc, sBox box) const {
  if (!tc.clipping(box) || !crsGroup) return;
  // A linear row depends on its y only through FV.y * py: a row whose term has the same
  // bits as the one above is the same row (every row of a level gradient, which has two
  // at most: above and below the start). Level and upright ones work out fewer colours
  // than the table holds.
  const bool linear = gradAttr.gradType == gtLinear;
  const int64_t fewColours = linear && FV.y == 0 ? 2 * int64_t(box.w) : linear && FV.x == 0 ? box.h : INT64_MAX;
  const CGradationRows rows(*this, fewColours > 16384);
  uint32_t prevTerm = 0;
  const uint32_t* prev = nullptr;
  const bool stream = int64_t(box.w) * box.h * 4 > (int64_t(32) << 20);
  bool streamed = false;
  for (int32_t y = box.y; y < box.y + box.h; ++y) {
    auto* dst = reinterpret_cast<uint32_t*>(tc.seek(box.x, y));
    if (linear) {
      const float term = FV.y * (float(y) - fpos0.y);
      uint32_t bits;
      std::memcpy(&bits, &term, sizeof bits);
      if (prev && bits == prevTerm) {
        copyRow(dst, prev, box.w, stream);
        streamed = stream;
        continue;
      }
      prevTerm = bits;
      prev = dst;
    }
    rows.row(dst, box.x, y, box.w);
  }
#if defined(__SSE2__)
  if (streamed) _mm_sfence();  // the streamed rows are seen before the picture is used
#endif
}

bool DrawGradientPreview(TMTC& tc, const CGradObj& grad) {
  if (!tc.isEnable()) return false;  // its pixels found no memory
  const int32_t w = tc.m_dwWidth, h = tc.m_dwHeight;
  const SGradAttr& a = grad.attr;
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
