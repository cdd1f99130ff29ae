#include "files/PsdFormat.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstring>

namespace zv {

namespace {

struct TLayerModeKeyPair {
  TLayerMode mode;
  char key[5];
};

// Every mode of the program has exactly one key, so the search order never decides.
constexpr TLayerModeKeyPair kModeKeys[] = {
    {LM_STD, "norm"},       {LM_LIGHT, "lite"},      {LM_SCR, "scrn"},         {LM_DODGE, "div "},
    {LM_ADD, "lddg"},       {LM_DARK, "dark"},       {LM_MUL, "mul "},         {LM_BURN, "idiv"},
    {LM_SUBNEG, "lbrn"},    {LM_SUB, "fsub"},        {LM_OVLY, "over"},        {LM_SOFTLIGHT, "sLit"},
    {LM_HARDLIGHT, "hLit"}, {LM_VIVIDLIGHT, "vLit"}, {LM_LINEARLIGHT, "lLit"}, {LM_PINLIGHT, "pLit"},
    {LM_DIF, "diff"},       {LM_EXCLUSION, "smud"},  {LM_HUE, "hue "},         {LM_SATURATION, "sat "},
    {LM_COLOR, "colr"},     {LM_LUMINOSITY, "lum "}, {LM_PASSTHROUGH, "pass"},
};
static_assert(sizeof kModeKeys / sizeof kModeKeys[0] == 23);

constexpr const char* kAdjustmentKeys[] = {"SoCo", "GdFl", "PtFl", "brit", "levl", "curv", "expA",
                                           "vibA", "hue ", "hue2", "blnc", "blwh", "phfl", "mixr",
                                           "clrL", "nvrt", "post", "thrs", "grdm", "selc"};

}  // namespace

SPsdHeader parsePsdHeader(const uint8_t* p) {
  SPsdHeader h;
  std::memcpy(h.signature, p, 4);
  h.version = getBE16(p + 4);
  h.channels = getBE16(p + 12);
  h.height = getBE32(p + 14);
  h.width = getBE32(p + 18);
  h.depth = getBE16(p + 22);
  h.colorMode = getBE16(p + 24);
  return h;
}

bool isPsdSignature(const SPsdHeader& h) {
  return std::memcmp(h.signature, "8BPS", 4) == 0;
}

int32_t psdColorPlanes(uint32_t colorMode) {
  switch (colorMode) {
    case 0:
    case 1:
    case 2:
      return 1;
    case 3:
      return 3;
    case 4:
      return 4;
    default:
      return -1;
  }
}

TLayerMode psdModeOfKey(const char key[4]) {
  for (const auto& r : kModeKeys)
    if (std::memcmp(r.key, key, 4) == 0) return r.mode;
  return LM_STD;
}

const char* psdKeyOfMode(TLayerMode mode) {
  for (const auto& r : kModeKeys)
    if (r.mode == mode) return r.key;
  return "norm";
}

bool isPsdAdjustmentKey(const char key[4]) {
  return std::any_of(std::begin(kAdjustmentKeys), std::end(kAdjustmentKeys),
                     [&](const char* k) { return std::memcmp(k, key, 4) == 0; });
}

size_t psdUnpackBits(const uint8_t* src, size_t srcLen, uint8_t* dst, size_t dstLen) {
  size_t i = 0, o = 0;
  while (i < srcLen) {
    const int8_t c = int8_t(src[i++]);
    if (c >= 0) {
      const size_t n = std::min<size_t>(size_t(c) + 1, srcLen - i);
      const size_t put = o < dstLen ? std::min(n, dstLen - o) : 0;
      std::memcpy(dst + o, src + i, put);
      o += put;
      i += n;
    } else {
      if (i >= srcLen) break;
      const uint8_t v = src[i++];
      const size_t n = size_t(1 - int(c));
      const size_t put = o < dstLen ? std::min(n, dstLen - o) : 0;
      std::memset(dst + o, v, put);
      o += put;
    }
  }
  return o;
}

namespace {

// The length of the run of src[0] that starts at src, at most most (at least 2 when called).
size_t runLength(const uint8_t* src, size_t most) {
  // Most runs in painted rows are two or three bytes long.
  if (most == 2 || src[2] != src[0]) return 2;
  if (most == 3 || src[3] != src[0]) return 3;
  size_t j = 4;
  const __m128i v = _mm_set1_epi8(static_cast<char>(src[0]));
  for (; j + 16 <= most; j += 16) {
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + j));
    const uint32_t differ = ~uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(d, v))) & 0xFFFFu;
    if (differ) return j + size_t(__builtin_ctz(differ));
  }
  while (j < most && src[j] == src[0]) ++j;
  return j;
}

// The first q in [from, limit) with src[q] == src[q + 1], or limit; src[limit] is readable.
size_t firstPair(const uint8_t* src, size_t from, size_t limit) {
  size_t q = from;
  for (; q + 16 <= limit; q += 16) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + q));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + q + 1));
    if (const uint32_t same = uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(a, b))))
      return q + size_t(__builtin_ctz(same));
  }
  while (q < limit && src[q] != src[q + 1]) ++q;
  return q;
}

// Packs n bytes into o, which has room for the worst case (a literal byte, then a run
// of two, repeated: four bytes for three, n + n / 3 + 4 in all); returns the length.
size_t packInto(const uint8_t* src, size_t n, uint8_t* const first) {
  uint8_t* o = first;
  size_t i = 0;
  while (i < n) {
    if (i + 1 == n) {
      *o++ = 0;
      *o++ = src[i++];
      continue;
    }
    const size_t most = std::min<size_t>(128, n - i);
    if (src[i] == src[i + 1]) {
      const size_t run = runLength(src + i, most);
      *o++ = uint8_t(1 - int(run));
      *o++ = src[i];
      i += run;
      continue;
    }
    // Literal bytes until two equal ones start a run, or 128 are collected: the pair
    // must lie wholly inside the row.
    // A pair found nowhere takes all most bytes (the row's last byte with them).
    const size_t limit = std::min(i + most, n - 1), q = firstPair(src, i + 1, limit);
    const size_t len = q == limit ? most : q - i;
    *o++ = uint8_t(len - 1);
    std::memcpy(o, src + i, len);
    o += len;
    i += len;
  }
  return size_t(o - first);
}

// Packed into room for the worst case and appended once: a byte-by-byte append costs
// more than the packing itself.
template <class V>
size_t packAppending(const uint8_t* src, size_t n, V& out) {
  const size_t start = out.size();
  out.resize(start + n + n / 3 + 4);
  const size_t len = packInto(src, n, out.data() + start);
  out.resize(start + len);
  return len;
}

}  // namespace

size_t psdPackBits(const uint8_t* src, size_t n, std::vector<uint8_t>& out) { return packAppending(src, n, out); }

// The room is left unwritten until packed into, rather than cleared first.
size_t psdPackBits(const uint8_t* src, size_t n, PackedBytes& out) { return packAppending(src, n, out); }

bool readBE16(TStream& s, uint16_t& v) {
  uint8_t b[2];
  if (s.ReadBuffer(b, 2) != ST_OK) return false;
  v = getBE16(b);
  return true;
}

bool readBE32(TStream& s, uint32_t& v) {
  uint8_t b[4];
  if (s.ReadBuffer(b, 4) != ST_OK) return false;
  v = getBE32(b);
  return true;
}

bool skipBytes(TStream& s, int64_t n) {
  if (n < 0) return false;
  const int64_t at = s.getPosition(), end = s.getSize();
  if (at < 0 || n > end - at) return false;
  return s.setPosition(at + n);
}

}  // namespace zv
