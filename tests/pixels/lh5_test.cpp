#include "pixels/lh5.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "ZvTest.h"

namespace zvt_pixels_lh5_test {

namespace {

using Bytes = std::vector<uint8_t>;

Bytes encode(const Bytes& in) {
  zv::TLh5Encoder enc;
  Bytes out(4096);
  const int64_t n = enc.encode(in.data(), in.size(), out);
  EXPECT_GE(n, 0);
  out.resize(static_cast<size_t>(std::max<int64_t>(n, 0)));
  return out;
}

// Decodes into a buffer of exactly `size` bytes, so any write past it shows under ASan.
int decode(const Bytes& stream, size_t size, Bytes& out) {
  zv::TLh5Decoder dec;
  out.assign(size, 0xCD);
  return dec.decode(stream.data(), stream.size(), out.data(), out.size());
}

Bytes fromString(const std::string& s) {
  return Bytes(s.begin(), s.end());
}

// MSB-first bit writer for streams built by hand from the layout rules.
struct BitWriter {
  Bytes bytes;
  uint64_t acc = 0;
  int n = 0;
  void put(int bits, uint32_t v) {
    for (int i = bits - 1; i >= 0; i--) {
      acc = (acc << 1) | ((v >> i) & 1);
      if (++n == 8) {
        bytes.push_back(static_cast<uint8_t>(acc));
        acc = 0;
        n = 0;
      }
    }
  }
  void putString(const char* s) {  // "0101..." as bits
    for (; *s; s++)
      if (*s == '0' || *s == '1') put(1, *s == '1');
  }
  Bytes finish() {  // zero-pad the last byte, then the 16 zero bits of the end
    if (n) put(8 - n, 0);
    put(16, 0);
    return bytes;
  }
};

// ---- Exact streams computed by hand -----------------------------------------

TEST(Lh5Encoder, TinyInputsGiveTheBitsTheLayoutPrescribes) {
  struct Case {
    const char* name;
    std::string input;
    Bytes expected;
  };
  const Case cases[] = {
      // S = 0, then TBIT 0, TBIT 0, CBIT 0, CBIT 0, PBIT 0, PBIT 0 (52 bits) and
      // 16 zero bits: 68 bits, of which the 8 whole bytes are written.
      {"empty", "", Bytes(8, 0)},
      // S = 1 (0x0001); single-symbol forms TBIT 0, TBIT 0, CBIT 0, then CBIT 0x41 =
      // 001000001 at bits 35..43; PBIT 0, PBIT 0; the literal itself takes 0 bits.
      {"one literal", "A", {0x00, 0x01, 0x00, 0x00, 0x04, 0x10, 0x00, 0x00}},
      // S = 2. Lengths A = B = 1. Code-length code: zero run of 65 -> symbol 2, and
      // two lengths 1 -> symbol 3 twice; both have length 1 (2 -> 0, 3 -> 1).
      // TBIT 4: 00100; lengths 000 000 001, zero count 00, 001; CBIT 67: 001000011;
      // symbol 2 (0) + 65-20 in 9 bits (000101101); symbol 3 twice (1 1);
      // PBIT 0, PBIT 0; then A (0), B (1): 66 bits + 16 -> 10 bytes.
      {"two literals", "AB", {0x00, 0x02, 0x20, 0x04, 0x24, 0x30, 0xB7, 0x00, 0x40, 0x00}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes in = fromString(c.input);
    const Bytes stream = encode(in);
    EXPECT_EQ(stream, c.expected);
    Bytes out;
    ASSERT_EQ(decode(stream, in.size(), out), 0);
    EXPECT_EQ(out, in);
  }
}

TEST(Lh5Encoder, LongRunIsOneLiteralThenFullMatchesAtDistanceZero) {
  // 10,000 equal bytes: 1 literal, 39 matches of 255 and a last one of 54 = 41
  // symbols in one block, whose count opens the stream.
  const Bytes in(10000, 0x5A);
  const Bytes stream = encode(in);
  ASSERT_GE(stream.size(), 2u);
  EXPECT_EQ((stream[0] << 8) | stream[1], 41);
  EXPECT_LT(stream.size(), 40u);
  Bytes out;
  ASSERT_EQ(decode(stream, in.size(), out), 0);
  EXPECT_EQ(out, in);
}

// ---- Round trips -------------------------------------------------------------

Bytes makeData(const std::string& kind, size_t size, uint64_t seed) {
  zvtest::TestRng rng(seed);
  Bytes d(size);
  if (kind == "random") {
    for (auto& b : d) b = rng.byte();
  } else if (kind == "repetitive") {
    const char* pat = "zelvane ";
    for (size_t i = 0; i < size; i++) d[i] = static_cast<uint8_t>(pat[i % 8]);
  } else if (kind == "constant") {
    std::fill(d.begin(), d.end(), uint8_t{0});
  } else {  // "pixels": BGRA rows of a gradient with soft noise and transparent spans
    for (size_t i = 0; i < size; i++) {
      const size_t px = i / 4, ch = i % 4, x = px % 97;
      const bool clear = (px / 300) % 3 == 0;
      const int v = static_cast<int>(x * 2 + ch * 40) + static_cast<int>(rng.below(3));
      d[i] = clear ? 0 : static_cast<uint8_t>(ch == 3 ? 255 : v);
    }
  }
  return d;
}

TEST(Lh5RoundTrip, EverySizeAndKindComesBackExactly) {
  const size_t sizes[] = {0, 1, 2, 3, 255, 256, 2047, 2048, 2049, 4095, 4096, 4097, 8192, 100000};
  const char* kinds[] = {"random", "repetitive", "constant", "pixels"};
  for (const char* kind : kinds) {
    for (size_t size : sizes) {
      SCOPED_TRACE(std::string(kind) + " " + std::to_string(size));
      const Bytes in = makeData(kind, size, size * 31 + 7);
      const Bytes stream = encode(in);
      Bytes out;
      ASSERT_EQ(decode(stream, in.size(), out), 0);
      ASSERT_EQ(out, in);
      if ((std::string(kind) == "repetitive" || std::string(kind) == "constant") && size >= 8192) {
        EXPECT_LT(stream.size(), size / 8);
      }
    }
  }
}

TEST(Lh5RoundTrip, ManyBlocksOfMixedDataAcrossWindowSlides) {
  // Long enough for dozens of blocks and window slides; mixes matches of every
  // length and distance with literal stretches.
  zvtest::TestRng rng(99);
  Bytes in;
  while (in.size() < 600000) {
    const uint32_t op = rng.below(4);
    if (op == 0 || in.size() < 10) {
      for (uint32_t k = rng.below(40); k > 0; k--) in.push_back(rng.byte());
    } else {
      const size_t dist = 1 + rng.below(static_cast<uint32_t>(std::min<size_t>(in.size(), 2100)));
      const size_t len = 1 + rng.below(300);
      for (size_t k = 0; k < len; k++) in.push_back(in[in.size() - dist]);
    }
  }
  const Bytes stream = encode(in);
  Bytes out;
  ASSERT_EQ(decode(stream, in.size(), out), 0);
  EXPECT_EQ(out, in);
}

TEST(Lh5RoundTrip, RepeatsAtTheEdgeOfTheWindowAndCrowdedChains) {
  // A random block repeated at a period: periods the window reaches are found (the
  // stream is a fraction of the input), longer ones are not, and all come back. The
  // last case gives every position the same three-byte start with a different
  // continuation, so the chains are long and the longest match lies deep in them.
  struct Case {
    size_t period;
    bool reachable;
  };
  const Case cases[] = {{1, true}, {3, true}, {1000, true}, {2047, true}, {2048, false}, {2049, false}, {4095, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.period);
    zvtest::TestRng rng(c.period);
    Bytes block(c.period);
    for (auto& b : block) b = rng.byte();
    Bytes in;
    while (in.size() < 60000) in.insert(in.end(), block.begin(), block.end());
    const Bytes stream = encode(in);
    Bytes out;
    ASSERT_EQ(decode(stream, in.size(), out), 0);
    ASSERT_EQ(out, in);
    if (c.reachable)
      EXPECT_LT(stream.size(), c.period + in.size() / 20);
    else
      EXPECT_GT(stream.size(), in.size() / 2);
  }
  zvtest::TestRng rng(5);
  Bytes in;
  while (in.size() < 50000) {
    in.insert(in.end(), {'a', 'b', 'c'});
    for (int k = 0; k < 5; ++k) in.push_back(static_cast<uint8_t>('0' + rng.below(3)));
  }
  const Bytes stream = encode(in);
  Bytes out;
  ASSERT_EQ(decode(stream, in.size(), out), 0);
  EXPECT_EQ(out, in);
  EXPECT_LT(stream.size(), in.size() / 3);
}

TEST(Lh5Encoder, MemoryBufferGrowsBy4096AndStreamModeGivesTheSameBytes) {
  const Bytes in = makeData("random", 9000, 5);
  zv::TLh5Encoder enc;
  Bytes mem(2048);
  const int64_t n = enc.encode(in.data(), in.size(), mem);
  ASSERT_GT(n, 2048);
  EXPECT_EQ((mem.size() - 2048) % 4096, 0u);
  EXPECT_GT(mem.size(), static_cast<size_t>(n));
  EXPECT_LE(mem.size() - 4096, static_cast<size_t>(n));

  Bytes work(100), streamed;
  std::vector<size_t> chunks;
  const int64_t m = enc.encode(in.data(), in.size(), work, [&](const uint8_t* p, size_t size) {
    streamed.insert(streamed.end(), p, p + size);
    chunks.push_back(size);
    return true;
  });
  ASSERT_EQ(m, n);
  EXPECT_EQ(work.size(), 100u);
  EXPECT_EQ(streamed, Bytes(mem.begin(), mem.begin() + n));
  for (size_t i = 0; i + 1 < chunks.size(); i++) EXPECT_EQ(chunks[i], 100u);

  const int64_t failed = enc.encode(in.data(), in.size(), work, [](const uint8_t*, size_t) { return false; });
  EXPECT_EQ(failed, -1);
}

// ---- Decoding hand-built streams -----------------------------------------------

// Code-length code used by the hand-built blocks: symbols 0..12 of length 4 (codes
// 0..12) and 13..18 of length 5 (codes 26..31): complete, and canonical by inspection.
void putTCode(BitWriter& w) {
  w.put(5, 19);
  for (int i = 0; i < 19; i++) {
    w.put(3, i < 13 ? 4 : 5);
    if (i == 2) w.put(2, 0);  // after the third length: no zero lengths follow
  }
}
void putT(BitWriter& w, int k) {
  if (k < 13) {
    w.put(4, static_cast<uint32_t>(k));
  } else {
    w.put(5, static_cast<uint32_t>(26 + k - 13));
  }
}
// Literal-or-length lengths, one code-length symbol per entry (no zero runs).
void putCLens(BitWriter& w, const std::vector<int>& lens) {
  w.put(9, static_cast<uint32_t>(lens.size()));
  for (int l : lens) putT(w, l == 0 ? 0 : l + 2);
}

// 'a' + i has length i + 1 for i = 0..14 (code: i ones and a zero), 'p' and 'q'
// have length 16 (fifteen ones, then 0 or 1). 'p' and 'q' need the second-level tables.
std::vector<int> longCodeLens() {
  std::vector<int> lens('q' + 1, 0);
  for (int i = 0; i < 15; i++) lens['a' + i] = i + 1;
  lens['p'] = 16;
  lens['q'] = 16;
  return lens;
}
void putLongCode(BitWriter& w, char c) {
  if (c == 'p' || c == 'q') {
    w.put(16, c == 'p' ? 0xFFFEu : 0xFFFFu);
  } else {
    const int l = c - 'a' + 1;
    w.put(l, (1u << l) - 2);
  }
}

Bytes longCodeStream(const std::string& text) {
  BitWriter w;
  w.put(16, static_cast<uint32_t>(text.size()));
  putTCode(w);
  putCLens(w, longCodeLens());
  w.put(4, 0);  // distance code: single symbol 0
  w.put(4, 0);
  for (char c : text) putLongCode(w, c);
  return w.finish();
}

TEST(Lh5Decoder, DecodesSixteenBitCodes) {
  const std::string text = "qpaoqbnppq";
  Bytes out;
  ASSERT_EQ(decode(longCodeStream(text), text.size(), out), 0);
  EXPECT_EQ(std::string(out.begin(), out.end()), text);
}

// One block: literal 'X' (code 0) and a match of length 3 (symbol 256, code 1);
// the distance code is the single symbol j, followed by j - 1 extra bits.
Bytes matchStream(int j, uint32_t extra) {
  BitWriter w;
  w.put(16, 2);
  putTCode(w);
  std::vector<int> lens(257, 0);
  lens['X'] = 1;
  lens[256] = 1;
  putCLens(w, lens);
  w.put(4, 0);
  w.put(4, static_cast<uint32_t>(j));
  w.put(1, 0);  // 'X'
  w.put(1, 1);  // length 3
  if (j > 1) w.put(j - 1, extra);
  return w.finish();
}

TEST(Lh5Decoder, CopiesReachBackIntoTheWindowFill) {
  // The window starts filled with 0x14: a copy from before the first byte reads it.
  struct Case {
    int j;
    uint32_t extra;
    Bytes expected;
  };
  const Case cases[] = {
      {0, 0, {'X', 'X', 'X', 'X'}},         // distance value 0: one back
      {1, 0, {'X', 0x14, 'X', 0x14}},       // value 1: two back, the first from the fill
      {3, 1, {'X', 0x14, 0x14, 0x14}},      // value 4 + 1: six back
      {11, 1023, {'X', 0x14, 0x14, 0x14}},  // value 2047: the farthest
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.j);
    Bytes out;
    ASSERT_EQ(decode(matchStream(c.j, c.extra), 4, out), 0);
    EXPECT_EQ(out, c.expected);
    // Asked for fewer bytes, the match stops at the end of the output.
    ASSERT_EQ(decode(matchStream(c.j, c.extra), 2, out), 0);
    EXPECT_EQ(out, Bytes(c.expected.begin(), c.expected.begin() + 2));
  }
}

TEST(Lh5Decoder, TheLargestExpansionIsOneFullBlockPerShortestHead) {
  // 52 bits: 65535 codes; code-length code, literal/length code and distance code each
  // a single symbol (count 0, then the symbol), the length code's being match length
  // 255 and the distance code's distance 1. Every code costs no bits.
  BitWriter w;
  w.put(16, 0xFFFF);
  w.put(zv::lh5::TBIT, 0), w.put(zv::lh5::TBIT, 0);
  w.put(zv::lh5::CBIT, 0), w.put(zv::lh5::CBIT, zv::lh5::NC - 1);
  w.put(zv::lh5::PBIT, 0), w.put(zv::lh5::PBIT, 0);
  ASSERT_EQ(w.n, 4);
  w.put(4, 0);
  const Bytes stream = w.bytes;
  ASSERT_EQ(stream.size(), 7u);
  const uint64_t most = uint64_t(65535) * 255;
  Bytes out;
  ASSERT_EQ(decode(stream, most, out), 0);
  EXPECT_EQ(std::count(out.begin(), out.end(), zv::lh5::kWindowFill), int64_t(most));
  // One byte more needs another block, which seven bytes cannot hold; six bytes hold no block.
  EXPECT_EQ(decode(stream, most + 1, out), -1);
  EXPECT_EQ(decode(Bytes(stream.begin(), stream.end() - 1), 1, out), -1);
  // The bound the readers refuse claimed sizes by lets all of this through, and not much more.
  static_assert(zv::lh5::maxDecodedBytes(7) >= uint64_t(65535) * 255);
  static_assert(zv::lh5::maxDecodedBytes(6) >= uint64_t(65535) * 255);
  static_assert(zv::lh5::maxDecodedBytes(52) == 9 * uint64_t(65535) * 255);
}

TEST(Lh5Decoder, RefusesDamagedStreams) {
  struct Case {
    const char* name;
    Bytes stream;
    size_t size;
  };
  std::vector<Case> cases;
  auto block = [](auto&& body) {
    BitWriter w;
    body(w);
    return w.finish();
  };
  cases.push_back({"over-subscribed literal code", block([](BitWriter& w) {
                     w.put(16, 1);
                     putTCode(w);
                     auto lens = longCodeLens();
                     lens.push_back(1);  // one more code of length 1
                     putCLens(w, lens);
                     w.put(8, 0);
                     w.put(16, 0);
                   }),
                   1});
  cases.push_back({"incomplete literal code", block([](BitWriter& w) {
                     w.put(16, 1);
                     putTCode(w);
                     auto lens = longCodeLens();
                     lens['q'] = 0;
                     putCLens(w, lens);
                     w.put(8, 0);
                     w.put(16, 0);
                   }),
                   1});
  cases.push_back({"one length only is not a code", block([](BitWriter& w) {
                     w.put(16, 1);
                     putTCode(w);
                     std::vector<int> lens(66, 0);
                     lens[65] = 1;
                     putCLens(w, lens);
                     w.put(8, 0);
                   }),
                   1});
  cases.push_back({"code-length count above 19", block([](BitWriter& w) {
                     w.put(16, 1);
                     w.put(5, 20);
                   }),
                   1});
  cases.push_back({"code length above 16", block([](BitWriter& w) {
                     w.put(16, 1);
                     w.put(5, 4);
                     w.putString("111 1111111111 0");  // 7 + 10 more ones = 17
                   }),
                   1});
  cases.push_back({"single code-length symbol out of range", block([](BitWriter& w) {
                     w.put(16, 1);
                     w.put(5, 0);
                     w.put(5, 19);
                   }),
                   1});
  cases.push_back({"single literal symbol out of range", block([](BitWriter& w) {
                     w.put(16, 1);
                     w.put(10, 0);
                     w.put(9, 0);
                     w.put(9, 509);
                   }),
                   1});
  cases.push_back({"literal count above 509", block([](BitWriter& w) {
                     w.put(16, 1);
                     putTCode(w);
                     w.put(9, 510);
                   }),
                   1});
  cases.push_back({"zero run past the alphabet", block([](BitWriter& w) {
                     w.put(16, 1);
                     putTCode(w);
                     w.put(9, 509);
                     putT(w, 2);
                     w.put(9, 490);  // 510 zeros
                   }),
                   1});
  cases.push_back({"distance count above 12", block([](BitWriter& w) {
                     w.put(16, 1);
                     w.put(10, 0);
                     w.put(9, 0);
                     w.put(9, 'A');
                     w.put(4, 13);
                   }),
                   1});
  cases.push_back({"single distance symbol out of range", block([](BitWriter& w) {
                     w.put(16, 1);
                     w.put(10, 0);
                     w.put(9, 0);
                     w.put(9, 'A');
                     w.put(4, 0);
                     w.put(4, 12);
                   }),
                   1});
  cases.push_back({"empty block while bytes are wanted", Bytes(8, 0), 1});
  const Bytes good = encode(fromString("AB"));
  cases.push_back({"more bytes wanted than the stream holds", good, 3});
  cases.push_back({"no input at all", Bytes{}, 1});
  const std::string text = "qpaoqbnppq";
  const Bytes longStream = longCodeStream(text);
  // Without its padding the stream's last symbol runs past the input's end.
  cases.push_back(
      {"truncated inside the last symbol", Bytes(longStream.begin(), longStream.end() - 3), text.size()});

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes out;
    EXPECT_EQ(decode(c.stream, c.size, out), -1);
  }
}

TEST(Lh5Decoder, TruncatedStreamsFailAndNeverReadPastTheEnd) {
  const Bytes in = makeData("pixels", 30000, 3);
  const Bytes stream = encode(in);
  // Cut well inside the data: the decoder must fail, not decode zeros. Each cut is
  // a separate exact-size copy so ASan sees any read beyond it.
  for (size_t cut :
       {size_t{0}, size_t{1}, size_t{5}, stream.size() / 3, stream.size() / 2, stream.size() - 3}) {
    SCOPED_TRACE(cut);
    Bytes out;
    EXPECT_EQ(decode(Bytes(stream.begin(), stream.begin() + cut), in.size(), out), -1);
  }
  // The padding is not data: the stream without its last byte still decodes.
  Bytes out;
  EXPECT_EQ(decode(Bytes(stream.begin(), stream.end() - 1), in.size(), out), 0);
  EXPECT_EQ(out, in);
}

TEST(Lh5Decoder, RandomBitFlipsNeverCrash) {
  const Bytes in = makeData("pixels", 20000, 4);
  const Bytes stream = encode(in);
  zvtest::TestRng rng(17);
  const int rounds = zvtest::exhaustive() ? 3000 : 300;
  for (int i = 0; i < rounds; i++) {
    Bytes bad = stream;
    for (uint32_t k = 1 + rng.below(4); k > 0; k--)
      bad[rng.below(static_cast<uint32_t>(bad.size()))] ^= 1 << rng.below(8);
    Bytes out;
    const int r = decode(bad, in.size(), out);
    EXPECT_TRUE(r == 0 || r == -1);
  }
}

// ---- Code construction ---------------------------------------------------------

TEST(Lh5Huffman, LengthsAreOptimalWhenShortAndLimitedTo16WhenSkewed) {
  zv::CLh5Huffman h;
  {
    // Frequencies 1, 1, 2, 4 give the textbook lengths 3, 3, 2, 1 and canonical
    // codes 110, 111, 10, 0.
    uint32_t freq[7] = {1, 1, 2, 4};
    uint8_t len[4];
    uint16_t code[4];
    EXPECT_GE(h.makeTree(4, freq, len, code), 4);
    EXPECT_EQ(std::vector<int>(len, len + 4), (std::vector<int>{3, 3, 2, 1}));
    EXPECT_EQ(std::vector<int>(code, code + 4), (std::vector<int>{6, 7, 2, 0}));
  }
  {
    // Fibonacci frequencies build a tree 24 deep; the lengths must be cut to 16
    // and still fill the code space exactly, the rarer symbols never shorter.
    constexpr int n = 25;
    uint32_t freq[2 * n - 1] = {};
    uint32_t a = 1, b = 1;
    for (int i = 0; i < n; i++) {
      freq[i] = a;
      const uint32_t c = a + b;
      a = b;
      b = c;
    }
    uint8_t len[n];
    uint16_t code[n];
    ASSERT_GE(h.makeTree(n, freq, len, code), n);
    double kraft = 0;
    for (int i = 0; i < n; i++) {
      EXPECT_GE(len[i], 1);
      EXPECT_LE(len[i], 16);
      kraft += std::ldexp(1.0, -len[i]);
      if (i > 0) {
        EXPECT_LE(len[i], len[i - 1]);
      }
    }
    EXPECT_EQ(kraft, 1.0);
    EXPECT_EQ(len[0], 16);
  }
  {
    // One symbol in use: it is the root, every length 0.
    uint32_t freq[2 * 12 - 1] = {};
    freq[5] = 9;
    uint8_t len[12];
    uint16_t code[12];
    EXPECT_EQ(h.makeTree(12, freq, len, code), 5);
    for (uint8_t l : len) EXPECT_EQ(l, 0);
  }
}

}  // namespace

// The encoder's stream is part of the file format's history: files written before a
// speed-up must be written byte for byte the same after it. The expected size and
// hash were taken from the encoder as it stood before its search was sped up.
TEST(Lh5Encoder, MixedDataGivesTheSameStreamAsBefore) {
  uint32_t s = 77;
  auto next = [&s] { return s = s * 134775813u + 1; };
  std::vector<uint8_t> in;
  for (int i = 0; i < 300; ++i) {
    const uint32_t kind = (next() >> 24) % 4;
    const uint32_t n = 10 + (next() >> 16) % 3000;
    if (kind == 0) {
      in.insert(in.end(), n, uint8_t(next() >> 24));
    } else if (kind == 1) {
      for (uint32_t j = 0; j < n; ++j) in.push_back(uint8_t(next() >> 24));
    } else if (kind == 2) {
      const uint32_t len = 1 + (next() >> 24) % 40;
      std::vector<uint8_t> pat;
      for (uint32_t j = 0; j < len; ++j) pat.push_back(uint8_t(next() >> 24));
      for (uint32_t j = 0; j < n; ++j) in.push_back(pat[j % len]);
    } else {
      for (uint32_t j = 0; j < n; ++j) in.push_back(uint8_t((j * 7 + uint32_t(i)) & 255));
    }
  }
  ASSERT_EQ(in.size(), 448449u);
  // The same stream from a fresh encoder, from one used before, and with the search's
  // position offsets moving on every few window slides (as they do every 2 GB).
  zv::TLh5Encoder enc;
  struct Case {
    const char* name;
    int64_t epochSpan;
  };
  const Case cases[] = {{"fresh", int64_t(1) << 31}, {"used again", int64_t(1) << 31},
                        {"epoch every 3 slides", 6 * zv::lh5::kDicSize + 1000},
                        {"epoch every slide", 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    zv::TLh5Encoder::setEpochSpan(c.epochSpan);
    std::vector<uint8_t> out;
    const int64_t n = enc.encode(in.data(), in.size(), out);
    ASSERT_EQ(n, 128249);
    uint64_t h = 0xcbf29ce484222325ull;
    for (int64_t i = 0; i < n; ++i) h = (h ^ out[size_t(i)]) * 0x100000001b3ull;
    EXPECT_EQ(h, 0x29366980aa2f8d5bull);
  }
  zv::TLh5Encoder::setEpochSpan(int64_t(1) << 31);
}

}  // namespace zvt_pixels_lh5_test
