#include "pixels/lh5.h"

#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>

namespace zv {

using namespace lh5;

// ---------------------------------------------------------------------------
// Huffman code construction (encoder side)
// ---------------------------------------------------------------------------

// Sends heap entry i down; on a tie the parent stays, which fixes the collection
// order of equal-frequency leaves and therefore the exact bit stream.
void CLh5Huffman::downHeap(int i) {
  int k = FHeap[i];
  int j;
  while ((j = 2 * i) <= FHeapSize) {
    if (j < FHeapSize && FFreq[FHeap[j]] > FFreq[FHeap[j + 1]]) j++;
    if (FFreq[k] <= FFreq[FHeap[j]]) break;
    FHeap[i] = FHeap[j];
    i = j;
  }
  FHeap[i] = k;
}

// Depths of the leaves, those deeper than 16 counted as 16; then the counts are
// bent until the code space is filled exactly: each step drops one 16-bit code and
// splits the longest shorter code into two one bit longer, which lowers the Kraft
// sum by one 2^-16 unit. The lengths go to the leaves in collection order, longest first.
void CLh5Huffman::makeLen(int root, int n, uint8_t* len) {
  std::fill(std::begin(FLenCount), std::end(FLenCount), 0u);
  struct Item {
    int node, depth;
  };
  Item stack[2 * NC];
  int sp = 0;
  stack[sp++] = {root, 0};
  while (sp > 0) {
    Item it = stack[--sp];
    if (it.node < n) {
      FLenCount[std::min(it.depth, 16)]++;
    } else {
      stack[sp++] = {FRight[it.node], it.depth + 1};
      stack[sp++] = {FLeft[it.node], it.depth + 1};
    }
  }
  uint32_t cum = 0;
  for (int i = 16; i > 0; i--) cum += FLenCount[i] << (16 - i);
  while (cum != (1u << 16)) {
    FLenCount[16]--;
    for (int i = 15; i > 0; i--) {
      if (FLenCount[i] != 0) {
        FLenCount[i]--;
        FLenCount[i + 1] += 2;
        break;
      }
    }
    cum--;
  }
  const uint16_t* s = FSort;
  for (int i = 16; i > 0; i--) {
    for (uint32_t k = FLenCount[i]; k > 0; k--) len[*s++] = static_cast<uint8_t>(i);
  }
}

int CLh5Huffman::makeTree(int n, uint32_t* freq, uint8_t* len, uint16_t* code) {
  FFreq = freq;
  FHeapSize = 0;
  FHeap[1] = 0;
  for (int i = 0; i < n; i++) {
    len[i] = 0;
    if (freq[i]) FHeap[++FHeapSize] = i;
  }
  if (FHeapSize < 2) {
    code[FHeap[1]] = 0;
    return FHeap[1];
  }
  for (int i = FHeapSize / 2; i >= 1; i--) downHeap(i);
  uint16_t* sortPtr = FSort;
  int avail = n;
  int k;
  do {
    int i = FHeap[1];
    if (i < n) *sortPtr++ = static_cast<uint16_t>(i);
    FHeap[1] = FHeap[FHeapSize--];
    downHeap(1);
    int j = FHeap[1];
    if (j < n) *sortPtr++ = static_cast<uint16_t>(j);
    k = avail++;
    freq[k] = freq[i] + freq[j];
    FHeap[1] = k;
    downHeap(1);
    FLeft[k] = static_cast<uint16_t>(i);
    FRight[k] = static_cast<uint16_t>(j);
  } while (FHeapSize > 1);
  makeLen(k, n, len);
  // Canonical codes: each length starts where the shorter ones end, symbols in order.
  uint16_t start[18] = {};
  for (int i = 1; i <= 16; i++) start[i + 1] = static_cast<uint16_t>((start[i] + FLenCount[i]) << 1);
  for (int i = 0; i < n; i++) code[i] = start[len[i]]++;
  return k;
}

// ---------------------------------------------------------------------------
// Decoder
// ---------------------------------------------------------------------------

namespace {

// A decode table: a primary lookup of B bits, and for codes longer than B one
// second-level table per B-bit prefix. Entry: symbol (or subtable offset) in the
// upper 16 bits, bit 7 marks a link, the low 5 bits the code length to consume.
template <int B, int MaxSyms>
struct CHufTable {
  static constexpr uint32_t kLink = 0x80;
  uint32_t e[(1 << B) + MaxSyms * (1 << (kMaxCodeLen - B))];
  int subBits = 0;

  void single(int sym) {
    std::fill(e, e + (1 << B), static_cast<uint32_t>(sym) << 16);
    subBits = 0;
  }

  // Builds the canonical code of lengths len[0..n), all <= 16; false unless the
  // lengths fill the code space exactly (incomplete and over-subscribed codes are refused).
  bool build(const uint8_t* len, int n) {
    uint32_t count[kMaxCodeLen + 1] = {};
    for (int i = 0; i < n; i++) count[len[i]]++;
    uint32_t kraft = 0;
    int maxLen = 0;
    for (int l = 1; l <= kMaxCodeLen; l++) {
      kraft += count[l] << (kMaxCodeLen - l);
      if (count[l]) maxLen = l;
    }
    if (kraft != (1u << kMaxCodeLen)) return false;
    uint32_t next[kMaxCodeLen + 2] = {};
    for (int l = 1; l <= kMaxCodeLen; l++) next[l + 1] = (next[l] + count[l]) << 1;
    subBits = maxLen > B ? maxLen - B : 0;
    std::fill(e, e + (1 << B), 0u);
    uint32_t used = 1u << B;
    for (int sym = 0; sym < n; sym++) {
      const int l = len[sym];
      if (l == 0) continue;
      const uint32_t code = next[l]++;
      const uint32_t entry = (static_cast<uint32_t>(sym) << 16) | static_cast<uint32_t>(l);
      if (l <= B) {
        const uint32_t first = code << (B - l);
        std::fill(e + first, e + first + (1u << (B - l)), entry);
      } else {
        const uint32_t prefix = code >> (l - B);
        if (e[prefix] == 0) {
          e[prefix] = (used << 16) | kLink;
          used += 1u << subBits;
        }
        const uint32_t base = e[prefix] >> 16;
        const uint32_t low = (code & ((1u << (l - B)) - 1)) << (maxLen - l);
        std::fill(e + base + low, e + base + low + (1u << (maxLen - l)), entry);
      }
    }
    return true;
  }
};

inline uint64_t loadBE64(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return __builtin_bswap64(v);
}

}  // namespace

struct TLh5Decoder::Impl {
  CHufTable<12, NC> cTable;
  CHufTable<8, NT> tTable;
  CHufTable<8, NP> pTable;
  uint8_t cLen[NC];
  uint8_t ptLen[NT];

  // Bit reader: the next bits most significant first in buf, cnt of them valid.
  // Past the end of the input zero bits are supplied and counted in phantom, so a
  // stream that consumes any of them is known to be truncated.
  const uint8_t* p = nullptr;
  const uint8_t* end = nullptr;
  uint64_t buf = 0;
  int cnt = 0;
  uint64_t phantom = 0;

  void start(const uint8_t* src, uint64_t size) {
    p = src;
    end = src + size;
    buf = 0;
    cnt = 0;
    phantom = 0;
  }
  // Afterwards at least 56 bits are buffered.
  void refill() {
    if (end - p >= 8) {
      buf |= loadBE64(p) >> cnt;
      p += (63 - cnt) >> 3;
      cnt |= 56;
    } else {
      while (cnt <= 56) {
        uint64_t b = 0;
        if (p < end) {
          b = *p++;
        } else {
          phantom += 8;
        }
        buf |= b << (56 - cnt);
        cnt += 8;
      }
    }
  }
  bool overrun() const { return phantom > static_cast<uint64_t>(cnt); }
  void consume(int n) {
    buf <<= n;
    cnt -= n;
  }
  uint32_t getBits(int n) {  // n in 1..16
    refill();
    uint32_t v = static_cast<uint32_t>(buf >> (64 - n));
    consume(n);
    return v;
  }
  template <class T>
  int decodeSym(const T& t, int b) {  // needs 16 buffered bits
    uint32_t e = t.e[buf >> (64 - b)];
    if (e & T::kLink) e = t.e[(e >> 16) + ((buf << b) >> (64 - t.subBits))];
    consume(static_cast<int>(e & 31));
    return static_cast<int>(e >> 16);
  }

  bool readCLen();
  bool readBlockHeader();
  int run(uint8_t* dst, uint64_t dataSize);
};

// The code-length code or the distance code: n lengths, 0..6 in three bits, 7 and
// more as a run of ones closed by a zero; after the iSpecial-th length a two-bit
// count of zero lengths.
template <class Tab>
static bool readPtLens(TLh5Decoder::Impl& d, int nn, int nbit, int iSpecial, uint8_t* len, Tab& tab) {
  const int n = static_cast<int>(d.getBits(nbit));
  if (n == 0) {
    const int c = static_cast<int>(d.getBits(nbit));
    if (c >= nn) return false;
    std::fill(len, len + nn, uint8_t{0});
    tab.single(c);
    return true;
  }
  if (n > nn) return false;
  int i = 0;
  while (i < n) {
    d.refill();
    int c = static_cast<int>(d.buf >> 61);
    if (c == 7) {
      const uint64_t rest = ~(d.buf << 3);
      const int ones = __builtin_clzll(rest);  // rest != 0: at most 56 bits are ones
      c += ones;
      if (c > kMaxCodeLen) return false;
      d.consume(3 + ones + 1);
    } else {
      d.consume(3);
    }
    len[i++] = static_cast<uint8_t>(c);
    if (i == iSpecial) {
      const int zeros = static_cast<int>(d.getBits(2));
      if (i + zeros > nn) return false;
      for (int k = 0; k < zeros; k++) len[i++] = 0;
    }
  }
  std::fill(len + i, len + nn, uint8_t{0});
  return tab.build(len, nn);
}

bool TLh5Decoder::Impl::readCLen() {
  const int n = static_cast<int>(getBits(CBIT));
  if (n == 0) {
    const int c = static_cast<int>(getBits(CBIT));
    if (c >= NC) return false;
    std::fill(cLen, cLen + NC, uint8_t{0});
    cTable.single(c);
    return true;
  }
  if (n > NC) return false;
  int i = 0;
  while (i < n) {
    refill();
    const int c = decodeSym(tTable, 8);
    if (c <= 2) {
      int zeros;
      if (c == 0) {
        zeros = 1;
      } else if (c == 1) {
        zeros = static_cast<int>(getBits(4)) + 3;
      } else {
        zeros = static_cast<int>(getBits(CBIT)) + 20;
      }
      if (i + zeros > NC) return false;
      std::fill(cLen + i, cLen + i + zeros, uint8_t{0});
      i += zeros;
    } else {
      cLen[i++] = static_cast<uint8_t>(c - 2);
    }
  }
  std::fill(cLen + i, cLen + NC, uint8_t{0});
  return cTable.build(cLen, NC);
}

bool TLh5Decoder::Impl::readBlockHeader() {
  if (!readPtLens(*this, NT, TBIT, 3, ptLen, tTable)) return false;
  if (!readCLen()) return false;
  if (!readPtLens(*this, NP, PBIT, -1, ptLen, pTable)) return false;
  return !overrun();
}

int TLh5Decoder::Impl::run(uint8_t* dst, uint64_t dataSize) {
  uint8_t* out = dst;
  uint8_t* const outEnd = dst + dataSize;
  uint32_t blockLeft = 0;
  while (out < outEnd) {
    if (blockLeft == 0) {
      blockLeft = getBits(16);
      // An empty block can only stand for empty input; here more bytes are wanted.
      if (blockLeft == 0 || !readBlockHeader()) return -1;
    }
    blockLeft--;
    refill();
    const int c = decodeSym(cTable, 12);
    if (c < 256) {
      *out++ = static_cast<uint8_t>(c);
      continue;
    }
    // Match: length c - 253; distance symbol j gives 0 or 2^(j-1) + (j-1) more bits.
    uint64_t len = static_cast<uint64_t>(c - (256 - kThreshold));
    int j = decodeSym(pTable, 8);
    uint64_t dist = 1;
    if (j != 0) {
      const int extra = j - 1;
      dist += (1u << extra) + (extra ? static_cast<uint32_t>(buf >> (64 - extra)) : 0u);
      consume(extra);
    }
    const uint64_t room = static_cast<uint64_t>(outEnd - out);
    if (len > room) len = room;
    const uint64_t done = static_cast<uint64_t>(out - dst);
    if (dist > done) {
      // Reaches into the window's initial fill.
      for (uint64_t k = 0; k < len; k++, out++) {
        *out = (done + k >= dist) ? out[-static_cast<ptrdiff_t>(dist)] : kWindowFill;
      }
    } else if (dist == 1) {
      std::memset(out, out[-1], len);
      out += len;
    } else {
      const uint8_t* s = out - dist;
      if (dist >= 8 && room >= len + 8) {
        // Eight bytes at a time; the chunks never overlap their own source, and the
        // few bytes written past the match stay inside the output and are rewritten.
        uint8_t* const stop = out + len;
        do {
          std::memcpy(out, s, 8);
          out += 8;
          s += 8;
        } while (out < stop);
        out = stop;
      } else {
        for (uint64_t k = 0; k < len; k++) *out++ = *s++;
      }
    }
  }
  return overrun() ? -1 : 0;
}

TLh5Decoder::TLh5Decoder() : FImpl(std::make_unique<Impl>()) {}
TLh5Decoder::~TLh5Decoder() = default;

int TLh5Decoder::decode(const uint8_t* src, uint64_t srcSize, uint8_t* dst, uint64_t dataSize) {
  if (dataSize == 0) return 0;
  if (src == nullptr || dst == nullptr) return -1;
  FImpl->start(src, srcSize);
  return FImpl->run(dst, dataSize);
}

// ---------------------------------------------------------------------------
// Encoder
// ---------------------------------------------------------------------------

namespace {
constexpr int kTextSize = kDicSize * 2 + kMaxMatch;  // 4351
constexpr int kNpt = NT > NP ? NT : NP;
}  // namespace

struct TLh5Encoder::Impl {
  // The window: kDicSize bytes already coded, then the bytes being coded and the
  // lookahead; it slides by kDicSize when pos reaches its second half's end.
  uint8_t text[kTextSize];
  int pos = 0, matchPos = 0, matchLen = 0;
  int64_t remainder = 0;

  // Huffman coding
  CLh5Huffman huff;
  uint32_t cFreq[2 * NC - 1];
  uint32_t pFreq[2 * NP - 1];
  uint32_t tFreq[2 * NT - 1];
  uint8_t cLen[NC];
  uint8_t ptLen[kNpt];
  uint16_t cCode[NC];
  uint16_t ptCode[kNpt];
  uint8_t buf[kBlockBufSize];
  uint32_t outputPos = 0, outputMask = 0, cpos = 0;

  // Bit writer and output
  uint64_t acc = 0;
  int accBits = 0;
  std::vector<uint8_t>* out = nullptr;
  const Lh5WriteFn* file = nullptr;
  uint64_t outIndex = 0;  // bytes in the buffer
  uint64_t total = 0;     // bytes produced
  bool failed = false;

  const uint8_t* in = nullptr;
  uint64_t inLeft = 0;

  int64_t run(const uint8_t* src, uint64_t srcSize, std::vector<uint8_t>& dst, const Lh5WriteFn* f);

  // --- input
  int readInput(uint8_t* to, int want) {
    const int n = static_cast<int>(std::min<uint64_t>(inLeft, static_cast<uint64_t>(want)));
    if (n > 0) std::memcpy(to, in, static_cast<size_t>(n));
    in += n;
    inLeft -= static_cast<uint64_t>(n);
    std::memset(to + n, ' ', static_cast<size_t>(want - n));
    return n;
  }

  // --- output
  void putByte(uint8_t b) {
    if (failed) return;
    std::vector<uint8_t>& v = *out;
    v[outIndex++] = b;
    total++;
    if (outIndex == v.size()) {
      if (file) {
        if (!(*file)(v.data(), outIndex)) failed = true;
        outIndex = 0;
      } else {
        v.resize(v.size() + 4096);
      }
    }
  }
  void putBits(int n, uint32_t x) {  // n in 0..16; most significant bit first
    acc = (acc << n) | (x & ((1u << n) - 1));
    accBits += n;
    while (accBits >= 8) {
      accBits -= 8;
      putByte(static_cast<uint8_t>(acc >> accBits));
    }
  }

  // --- match tree
  void getNextMatch() { advance(true); }
  // Moves to the next position; with search false the position only joins its hash
  // chain (inside a match already chosen, where a search's answer is never read).
  void advance(bool search);
  void insertHash();

  // Match search by hash chains: each position joins the chain of its first three
  // bytes; a search walks at most kMaxChain earlier positions of the window, newest
  // first, and keeps the first of the longest matches. Positions count from the start
  // of the input (base is that of text[0]), so sliding the window moves nothing here.
  //
  // The chains hold positions as 32-bit offsets from `epoch` plus one, 0 for none, in
  // pages of their own that start as the system's zero pages: a short or uniform input
  // makes only the few pages its hashes land on, not the whole head table. Every 2 GB
  // of input the offsets move to a later epoch; positions before it are older than any
  // search reaches, so they become none.
  static constexpr int kHashBits = 15;
  static constexpr int kMaxChain = 8;
  static constexpr int kNiceLen = 32;  // a match this long ends the search
  static constexpr size_t kHeadSlots = size_t(1) << kHashBits;
  static constexpr size_t kPrevSlots = size_t(2) * kDicSize;
  static constexpr size_t kChainBytes = (kHeadSlots + kPrevSlots) * sizeof(uint32_t);
  static constexpr int64_t kNoPosition = INT64_MIN / 2;
  uint32_t* hashHead = nullptr;  // kHeadSlots, then hashPrev
  uint32_t* hashPrev = nullptr;
  bool chainsUsed = false;
  // Input bytes the offsets reach before the epoch moves; tests shorten it while
  // other encoders may be running.
  static std::atomic<int64_t> epochSpan;
  int64_t epoch = 0;
  int64_t base = 0;
  void findMatch();
  bool makeChains();
  void moveEpoch(int64_t to);
  uint32_t slotOf(int64_t at) const { return static_cast<uint32_t>(at - epoch + 1); }
  int64_t positionOf(uint32_t slot) const { return slot ? epoch + slot - 1 : kNoPosition; }
  ~Impl() {
    if (hashHead) munmap(hashHead, kChainBytes);
  }

  // --- blocks
  void countTFreq();
  void writePtLen(int n, int nbit, int iSpecial);
  void writeCLen();
  void encodeC(int c) { putBits(cLen[c], cCode[c]); }
  void encodeP(uint32_t p);
  void sendBlock();
  void output(uint32_t c, uint32_t p);
  void startHuf();
};

void TLh5Encoder::Impl::insertHash() {
  const uint8_t* cur = &text[pos];
  const int64_t at = base + pos;
  const uint32_t key = uint32_t(cur[0]) << 16 | uint32_t(cur[1]) << 8 | cur[2];
  const uint32_t h = (key * 2654435761u) >> (32 - kHashBits);
  hashPrev[at & (2 * kDicSize - 1)] = hashHead[h];
  hashHead[h] = slotOf(at);
}

bool TLh5Encoder::Impl::makeChains() {
  if (!hashHead) {
    void* p = mmap(nullptr, kChainBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return false;
    hashHead = static_cast<uint32_t*>(p);
    hashPrev = hashHead + kHeadSlots;
  } else if (chainsUsed) {
    std::memset(hashHead, 0, kChainBytes);
  }
  chainsUsed = true;
  epoch = 0;
  return true;
}

void TLh5Encoder::Impl::moveEpoch(int64_t to) {
  const auto move = [&](uint32_t& slot) {
    const int64_t at = positionOf(slot);
    slot = at >= to ? static_cast<uint32_t>(at - to + 1) : 0u;
  };
  std::for_each(hashHead, hashHead + kHeadSlots + kPrevSlots, move);
  epoch = to;
}

std::atomic<int64_t> TLh5Encoder::Impl::epochSpan{int64_t(1) << 31};

void TLh5Encoder::Impl::findMatch() {
  const uint8_t* cur = &text[pos];
  const int64_t at = base + pos;
  insertHash();
  int64_t cand = positionOf(hashPrev[at & (2 * kDicSize - 1)]);
  // Distances 1..kDicSize - 1, as the window of the decoder holds them.
  const int64_t oldest = at - (kDicSize - 1);
  int best = kThreshold - 1;
  for (int depth = 0; cand >= oldest && depth < kMaxChain; ++depth) {
    const uint8_t* c = &text[cand - base];
    if (c[best] == cur[best] && c[0] == cur[0]) {
      int len = 0;
      // Eight bytes a step; text holds kMaxMatch bytes past every position searched.
      while (len + 8 <= kMaxMatch) {
        uint64_t a, b;
        std::memcpy(&a, c + len, 8);
        std::memcpy(&b, cur + len, 8);
        if (a != b) {
          len += __builtin_ctzll(a ^ b) >> 3;
          goto compared;
        }
        len += 8;
      }
      while (len < kMaxMatch && c[len] == cur[len]) ++len;
    compared:
      if (len > best) {
        best = len;
        matchPos = static_cast<int>(cand - base);
        if (len >= kNiceLen) break;
      }
    }
    // A slot is rewritten only by a position 2*kDicSize later, past every search.
    cand = positionOf(hashPrev[cand & (2 * kDicSize - 1)]);
  }
  matchLen = best >= kThreshold ? best : 0;
}

void TLh5Encoder::Impl::advance(bool search) {
  remainder--;
  if (++pos == kDicSize * 2) {
    std::memmove(&text[0], &text[kDicSize], kDicSize + kMaxMatch);
    remainder += readInput(&text[kDicSize + kMaxMatch], kDicSize);
    pos = kDicSize;
    base += kDicSize;
    // Positions from base on are still searched; every earlier one is out of reach.
    if (base + kTextSize - epoch >= epochSpan.load(std::memory_order_relaxed)) moveEpoch(base);
  }
  if (search)
    findMatch();
  else
    insertHash();
}

void TLh5Encoder::Impl::countTFreq() {
  std::fill(tFreq, tFreq + NT, 0u);
  int n = NC;
  while (n > 0 && cLen[n - 1] == 0) n--;
  int i = 0;
  while (i < n) {
    const int k = cLen[i++];
    if (k == 0) {
      int count = 1;
      while (i < n && cLen[i] == 0) {
        i++;
        count++;
      }
      if (count <= 2) {
        tFreq[0] += static_cast<uint32_t>(count);
      } else if (count <= 18) {
        tFreq[1]++;
      } else if (count == 19) {
        tFreq[0]++;
        tFreq[1]++;
      } else {
        tFreq[2]++;
      }
    } else {
      tFreq[k + 2]++;
    }
  }
}

void TLh5Encoder::Impl::writePtLen(int n, int nbit, int iSpecial) {
  while (n > 0 && ptLen[n - 1] == 0) n--;
  putBits(nbit, static_cast<uint32_t>(n));
  int i = 0;
  while (i < n) {
    const int k = ptLen[i++];
    if (k <= 6) {
      putBits(3, static_cast<uint32_t>(k));
    } else {
      putBits(k - 3, (1u << (k - 3)) - 2);  // k - 4 ones, then a zero
    }
    if (i == iSpecial) {
      while (i < 6 && ptLen[i] == 0) i++;
      putBits(2, static_cast<uint32_t>((i - 3) & 3));
    }
  }
}

void TLh5Encoder::Impl::writeCLen() {
  int n = NC;
  while (n > 0 && cLen[n - 1] == 0) n--;
  putBits(CBIT, static_cast<uint32_t>(n));
  int i = 0;
  while (i < n) {
    const int k = cLen[i++];
    if (k == 0) {
      int count = 1;
      while (i < n && cLen[i] == 0) {
        i++;
        count++;
      }
      if (count <= 2) {
        for (int z = 0; z < count; z++) putBits(ptLen[0], ptCode[0]);
      } else if (count <= 18) {
        putBits(ptLen[1], ptCode[1]);
        putBits(4, static_cast<uint32_t>(count - 3));
      } else if (count == 19) {
        putBits(ptLen[0], ptCode[0]);
        putBits(ptLen[1], ptCode[1]);
        putBits(4, 15);
      } else {
        putBits(ptLen[2], ptCode[2]);
        putBits(CBIT, static_cast<uint32_t>(count - 20));
      }
    } else {
      putBits(ptLen[k + 2], ptCode[k + 2]);
    }
  }
}

// A distance value v goes out as the code of its bit count k and, for k > 1, its low k - 1 bits.
void TLh5Encoder::Impl::encodeP(uint32_t p) {
  int c = 0;
  for (uint32_t q = p; q; q >>= 1) c++;
  putBits(ptLen[c], ptCode[c]);
  if (c > 1) putBits(c - 1, p & (0xFFFFu >> (17 - c)));
}

void TLh5Encoder::Impl::sendBlock() {
  int root = huff.makeTree(NC, cFreq, cLen, cCode);
  const uint32_t size = cFreq[root];
  putBits(16, size);
  if (root >= NC) {
    countTFreq();
    root = huff.makeTree(NT, tFreq, ptLen, ptCode);
    if (root >= NT) {
      writePtLen(NT, TBIT, 3);
    } else {
      putBits(TBIT, 0);
      putBits(TBIT, static_cast<uint32_t>(root));
    }
    writeCLen();
  } else {
    putBits(TBIT, 0);
    putBits(TBIT, 0);
    putBits(CBIT, 0);
    putBits(CBIT, static_cast<uint32_t>(root));
  }
  root = huff.makeTree(NP, pFreq, ptLen, ptCode);
  if (root >= NP) {
    writePtLen(NP, PBIT, -1);
  } else {
    putBits(PBIT, 0);
    putBits(PBIT, static_cast<uint32_t>(root));
  }
  uint32_t p = 0;
  uint32_t flags = 0;
  for (uint32_t i = 0; i < size; i++) {
    if (i % 8 == 0) {
      flags = buf[p++];
    } else {
      flags <<= 1;
    }
    if (flags & 0x80) {
      encodeC(buf[p++] + 256);
      uint32_t k = static_cast<uint32_t>(buf[p++]) << 8;
      k += buf[p++];
      encodeP(k);
    } else {
      encodeC(buf[p++]);
    }
  }
  std::fill(cFreq, cFreq + NC, 0u);
  std::fill(pFreq, pFreq + NP, 0u);
}

// Buffers one symbol: a flag byte leads each group of eight (bit 7 first, set for
// a match); lengths are stored minus 256, distances as two bytes high first.
void TLh5Encoder::Impl::output(uint32_t c, uint32_t p) {
  if ((outputMask >>= 1) == 0) {
    outputMask = 0x80;
    if (outputPos >= kBlockBufSize - 24) {
      sendBlock();
      outputPos = 0;
    }
    cpos = outputPos++;
    buf[cpos] = 0;
  }
  buf[outputPos++] = static_cast<uint8_t>(c);
  cFreq[c]++;
  if (c >= 256) {
    buf[cpos] |= static_cast<uint8_t>(outputMask);
    buf[outputPos++] = static_cast<uint8_t>(p >> 8);
    buf[outputPos++] = static_cast<uint8_t>(p);
    int bits = 0;
    for (; p; p >>= 1) bits++;
    pFreq[bits]++;
  }
}

void TLh5Encoder::Impl::startHuf() {
  buf[0] = 0;
  std::fill(std::begin(cFreq), std::end(cFreq), 0u);
  std::fill(std::begin(pFreq), std::end(pFreq), 0u);
  outputPos = outputMask = cpos = 0;
  acc = 0;
  accBits = 0;
}

int64_t TLh5Encoder::Impl::run(const uint8_t* src, uint64_t srcSize, std::vector<uint8_t>& dst,
                               const Lh5WriteFn* f) {
  out = &dst;
  file = f;
  outIndex = 0;
  total = 0;
  failed = false;
  if (dst.empty()) dst.resize(4096);
  in = src;
  inLeft = src ? srcSize : 0;

  startHuf();
  std::memset(text, ' ', sizeof(text));
  remainder = readInput(&text[kDicSize], kDicSize + kMaxMatch);
  matchLen = 0;
  pos = kDicSize;
  base = 0;
  if (!makeChains()) throw std::bad_alloc();
  findMatch();
  if (matchLen > remainder) matchLen = static_cast<int>(remainder);
  while (remainder > 0 && !failed) {
    int lastLen = matchLen;
    const int lastPos = matchPos;
    getNextMatch();
    if (matchLen > remainder) matchLen = static_cast<int>(remainder);
    if (matchLen > lastLen || lastLen < kThreshold) {
      output(text[pos - 1], 0);
    } else {
      output(static_cast<uint32_t>(lastLen + (256 - kThreshold)),
             static_cast<uint32_t>(pos - lastPos - 2) & (kDicSize - 1));
      // Only the last position of the match needs its own match: the next choice reads it.
      while (--lastLen > 0) advance(lastLen == 1);
      if (matchLen > remainder) matchLen = static_cast<int>(remainder);
    }
  }
  sendBlock();
  putBits(16, 0);  // the end: one or two padding bytes; a partial last byte is dropped
  if (file && outIndex > 0 && !failed) {
    if (!(*file)(dst.data(), outIndex)) failed = true;
    outIndex = 0;
  }
  return failed ? -1 : static_cast<int64_t>(total);
}

TLh5Encoder::TLh5Encoder() : FImpl(std::make_unique<Impl>()) {}
TLh5Encoder::~TLh5Encoder() = default;

void TLh5Encoder::setEpochSpan(int64_t bytes) { Impl::epochSpan.store(bytes, std::memory_order_relaxed); }

int64_t TLh5Encoder::encode(const uint8_t* src, uint64_t srcSize, std::vector<uint8_t>& dst) {
  try {
    return FImpl->run(src, srcSize, dst, nullptr);
  } catch (const std::bad_alloc&) {
    return -1;
  }
}

int64_t TLh5Encoder::encode(const uint8_t* src, uint64_t srcSize, std::vector<uint8_t>& work,
                            const Lh5WriteFn& file) {
  try {
    return FImpl->run(src, srcSize, work, &file);
  } catch (...) {
    return -1;
  }
}

}  // namespace zv
