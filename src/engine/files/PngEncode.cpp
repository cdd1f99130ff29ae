#include "files/PngEncode.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "files/PngRowFilter.h"
#include "pixels/PixelMemory.h"

namespace zv {

namespace {

// The size of the compressed pieces, as libpng cuts its data chunks.
constexpr size_t kChunkBytes = 8192;
// A stretch of repeated rows goes out as a block of our own once it holds this many
// bytes: the block and the flush before it cost a few dozen bytes, so a short stretch
// is left to the library.
constexpr size_t kRunStretchBytes = 32768;

void pushBE32(std::vector<uint8_t>& out, uint32_t v) {
  const uint8_t b[4] = {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
  out.insert(out.end(), b, b + 4);
}

void putChunk(std::vector<uint8_t>& out, const char* type, const uint8_t* data, size_t n) {
  pushBE32(out, uint32_t(n));
  const size_t at = out.size();
  out.insert(out.end(), type, type + 4);
  if (n) out.insert(out.end(), data, data + n);
  pushBE32(out, uint32_t(crc32(0, out.data() + at, uInt(n + 4))));
}

// The deflate stream's window as small as the data allows, and its header naming that
// size, as libpng makes them for small pictures (the header is what a reader sizes its
// window by).
int windowBitsFor(uint64_t dataBytes) {
  int bits = 15;
  if (dataBytes <= 16384) {
    uint64_t half = uint64_t(1) << (bits - 1);
    while (dataBytes + 262 <= half) {
      half >>= 1;
      --bits;
    }
  }
  return std::max(bits, 9);  // zlib's smallest
}

void fitStreamHeader(uint8_t* head, uint64_t dataBytes) {
  if (dataBytes > 16384) return;
  unsigned cmf = head[0];
  if ((cmf & 0x0F) != 8 || (cmf & 0xF0) > 0x70) return;
  unsigned info = cmf >> 4;
  uint64_t half = uint64_t(1) << (info + 7);
  if (dataBytes > half) return;
  do {
    half >>= 1;
    --info;
  } while (info > 0 && dataBytes <= half);
  cmf = (cmf & 0x0F) | (info << 4);
  head[0] = uint8_t(cmf);
  unsigned flg = head[1] & 0xE0;
  flg += 0x1F - ((cmf << 8) + flg) % 0x1F;  // the check bits: the pair a multiple of 31
  head[1] = uint8_t(flg);
}

// Bits of a deflate stream, the first bit the lowest of each byte.
class BitSink {
 public:
  explicit BitSink(std::vector<uint8_t>& out) : FOut(out) {}
  void put(uint32_t value, int bits) {
    FAcc |= uint64_t(value) << FCount;
    FCount += bits;
    while (FCount >= 8) {
      FOut.push_back(uint8_t(FAcc));
      FAcc >>= 8;
      FCount -= 8;
    }
  }
  // A prefix code goes out from its first bit on, the reverse of how put sends numbers.
  static uint32_t reversed(uint32_t code, int length) {
    uint32_t r = 0;
    for (int i = 0; i < length; ++i) r |= ((code >> i) & 1u) << (length - 1 - i);
    return r;
  }
  void putCode(uint32_t code, int length) { put(reversed(code, length), length); }
  void align() {
    if (FCount) put(0, 8 - FCount);
  }

 private:
  std::vector<uint8_t>& FOut;
  uint64_t FAcc = 0;
  int FCount = 0;
};

// The canonical prefix codes of the given code lengths (0: symbol not used).
std::vector<uint32_t> canonicalCodes(const std::vector<uint8_t>& lengths) {
  uint32_t count[16] = {}, next[16] = {};
  for (uint8_t l : lengths) ++count[l];
  count[0] = 0;
  for (int bits = 1, code = 0; bits < 16; ++bits) {
    code = (code + int(count[bits - 1])) << 1;
    next[bits] = uint32_t(code);
  }
  std::vector<uint32_t> codes(lengths.size(), 0);
  for (size_t i = 0; i < lengths.size(); ++i)
    if (lengths[i]) codes[i] = next[lengths[i]]++;
  return codes;
}

// Optimal code lengths for the symbols' counts (0: unused). The alphabets here hold a
// handful of symbols, so the lengths stay far below deflate's limits. A lone symbol is
// paired with an unused one: deflate's codes are complete.
std::vector<uint8_t> huffmanLengths(std::vector<uint64_t> freq) {
  std::vector<uint8_t> lengths(freq.size(), 0);
  std::vector<std::pair<uint64_t, std::vector<size_t>>> nodes;
  for (size_t i = 0; i < freq.size(); ++i)
    if (freq[i]) nodes.push_back({freq[i], {i}});
  for (size_t i = 0; nodes.size() < 2 && i < freq.size(); ++i)
    if (!freq[i]) nodes.push_back({0, {i}});
  while (nodes.size() > 1) {
    std::sort(nodes.begin(), nodes.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    auto a = std::move(nodes.back());
    nodes.pop_back();
    auto& b = nodes.back();
    b.first += a.first;
    b.second.insert(b.second.end(), a.second.begin(), a.second.end());
    for (size_t sym : b.second) ++lengths[sym];
  }
  return lengths;
}

// Deflate's code for a match length of 3 to 258 or a distance of 1 to 32768: symbol,
// extra bits and their value.
struct SCode {
  int symbol, extraBits, extra;
};
SCode lengthCode(int length) {
  static constexpr int kBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                    31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
  static constexpr int kExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                     2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
  int i = 28;
  while (kBase[i] > length) --i;
  return {257 + i, kExtra[i], length - kBase[i]};
}
SCode distanceCode(int distance) {
  static constexpr int kBase[30] = {1,   2,   3,   4,   5,    7,    9,    13,   17,   25,   33,    49,    65,    97,    129,
                                    193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
  int i = 29;
  while (kBase[i] > distance) --i;
  return {i, i < 4 ? 0 : i / 2 - 1, distance - kBase[i]};
}

// A literal byte (length 0) or a copy of `length` bytes from `distance` back.
struct SToken {
  int literal, length, distance;
};
// Tokens said `repeats` times over.
struct SGroup {
  std::vector<SToken> tokens;
  size_t repeats;
};
using TPlan = std::vector<SGroup>;

// `count` bytes copied from `distance` back, 258 at a time; fewer than three left over
// go as literal zeros (every way of writing a stretch below ends on zeros).
void addCopies(TPlan& plan, size_t count, int distance) {
  if (count >= 258) plan.push_back({{SToken{0, 258, distance}}, count / 258});
  const size_t rest = count % 258;
  if (rest >= 3)
    plan.push_back({{SToken{0, int(rest), distance}}, 1});
  else if (rest)
    plan.push_back({std::vector<SToken>(rest, SToken{0, 0, 0}), 1});
}

// A row's filter byte and its zeros, each row written alike: the filter byte, a zero,
// the rest copied from one byte back.
TPlan rowByRow(uint8_t filter, size_t zeros, size_t rows) {
  TPlan row;
  row.push_back({{SToken{filter, 0, 0}, SToken{0, 0, 0}}, 1});
  addCopies(row, zeros - 1, 1);
  SGroup all{{}, rows};
  for (const SGroup& g : row)
    for (size_t k = 0; k < g.repeats; ++k) all.tokens.insert(all.tokens.end(), g.tokens.begin(), g.tokens.end());
  return {all};
}

// The first row so, every later one copied from a row back: fewer symbols where rows
// are narrow.
TPlan rowThenCopies(uint8_t filter, size_t zeros, size_t rows) {
  TPlan plan = rowByRow(filter, zeros, 1);
  addCopies(plan, (rows - 1) * (zeros + 1), int(zeros + 1));
  return plan;
}

// Rows of nothing but zeros (filter none): one zero and the rest copied from a byte back.
TPlan allZeros(size_t zeros, size_t rows) {
  TPlan plan{{{SToken{0, 0, 0}}, 1}};
  addCopies(plan, rows * (zeros + 1) - 1, 1);
  return plan;
}

// The codes of a plan's block and what its symbols cost in bits.
struct SBlockCodes {
  std::vector<uint8_t> litLengths, distLengths;
  uint64_t bits = 0;
};
SBlockCodes codesFor(const TPlan& plan) {
  std::vector<uint64_t> lit(286, 0), dist(30, 0);
  uint64_t extra = 0;
  for (const SGroup& g : plan)
    for (const SToken& t : g.tokens) {
      if (!t.length) {
        lit[size_t(t.literal)] += g.repeats;
        continue;
      }
      const SCode l = lengthCode(t.length), d = distanceCode(t.distance);
      lit[size_t(l.symbol)] += g.repeats;
      dist[size_t(d.symbol)] += g.repeats;
      extra += uint64_t(l.extraBits + d.extraBits) * g.repeats;
    }
  lit[256] = 1;
  SBlockCodes c;
  c.litLengths = huffmanLengths(lit);
  c.distLengths = huffmanLengths(dist);
  c.bits = extra;
  for (size_t i = 0; i < lit.size(); ++i) c.bits += lit[i] * c.litLengths[i];
  for (size_t i = 0; i < dist.size(); ++i) c.bits += dist[i] * c.distLengths[i];
  // Unused symbols past the last used one need no length.
  while (c.litLengths.size() > 257 && c.litLengths.back() == 0) c.litLengths.pop_back();
  while (c.distLengths.size() > 1 && c.distLengths.back() == 0) c.distLengths.pop_back();
  return c;
}

// One deflate block holding `rows` rows of a filter byte followed by `zeros` zero bytes
// (a stretch of rows repeating the one above: zeros under up, all zeros under none),
// with code tables made for just those symbols: a few bits a row where the library
// makes a pass over every byte. The block is not the last; it ends on a byte boundary
// (an empty stored block behind it), so the library can go on after it.
void putRepeatBlock(std::vector<uint8_t>& out, uint8_t filter, size_t zeros, size_t rows) {
  TPlan plan;
  SBlockCodes codes;
  if (filter == 0) {
    plan = allZeros(zeros, rows);
    codes = codesFor(plan);
  } else {
    plan = rowByRow(filter, zeros, rows);
    codes = codesFor(plan);
    if (zeros + 1 <= 32768) {  // a row back must lie within the window
      TPlan other = rowThenCopies(filter, zeros, rows);
      SBlockCodes otherCodes = codesFor(other);
      if (otherCodes.bits < codes.bits) {
        plan = std::move(other);
        codes = std::move(otherCodes);
      }
    }
  }
  const std::vector<uint32_t> litCodes = canonicalCodes(codes.litLengths);
  const std::vector<uint32_t> distCodes = canonicalCodes(codes.distLengths);

  // The code lengths, runs of zeros shortened: 17 repeats a zero 3 to 10 times, 18 11 to 138.
  std::vector<SCode> lenSyms;
  std::vector<uint8_t> all(codes.litLengths);
  all.insert(all.end(), codes.distLengths.begin(), codes.distLengths.end());
  for (size_t i = 0; i < all.size();) {
    if (all[i] != 0) {
      lenSyms.push_back({all[i++], 0, 0});
      continue;
    }
    size_t run = 0;
    while (i + run < all.size() && all[i + run] == 0 && run < 138) ++run;
    if (run >= 11)
      lenSyms.push_back({18, 7, int(run - 11)});
    else if (run >= 3)
      lenSyms.push_back({17, 3, int(run - 3)});
    else
      for (size_t k = 0; k < run; ++k) lenSyms.push_back({0, 0, 0});
    i += run;
  }
  std::vector<uint64_t> lenFreq(19, 0);
  for (const SCode& ls : lenSyms) ++lenFreq[size_t(ls.symbol)];
  const std::vector<uint8_t> clLengths = huffmanLengths(lenFreq);  // at most 8 symbols: 7 bits
  const std::vector<uint32_t> clCodes = canonicalCodes(clLengths);
  static constexpr int kClOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
  int clCount = 19;
  while (clCount > 4 && clLengths[size_t(kClOrder[clCount - 1])] == 0) --clCount;

  BitSink bits(out);
  bits.put(0, 1);  // not the last block
  bits.put(2, 2);  // codes of its own
  bits.put(uint32_t(codes.litLengths.size() - 257), 5);
  bits.put(uint32_t(codes.distLengths.size() - 1), 5);
  bits.put(uint32_t(clCount - 4), 4);
  for (int i = 0; i < clCount; ++i) bits.put(clLengths[size_t(kClOrder[i])], 3);
  for (const SCode& ls : lenSyms) {
    bits.putCode(clCodes[size_t(ls.symbol)], clLengths[size_t(ls.symbol)]);
    if (ls.extraBits) bits.put(uint32_t(ls.extra), ls.extraBits);
  }
  // Each group's bits are worked out once and said as often as the group repeats.
  struct SPiece {
    uint32_t value;
    int count;
  };
  std::vector<SPiece> pieces;
  for (const SGroup& g : plan) {
    pieces.clear();
    const auto code = [&](const std::vector<uint32_t>& codes, const std::vector<uint8_t>& lengths, int sym) {
      pieces.push_back({BitSink::reversed(codes[size_t(sym)], lengths[size_t(sym)]), lengths[size_t(sym)]});
    };
    for (const SToken& t : g.tokens) {
      if (!t.length) {
        code(litCodes, codes.litLengths, t.literal);
        continue;
      }
      const SCode l = lengthCode(t.length), d = distanceCode(t.distance);
      code(litCodes, codes.litLengths, l.symbol);
      if (l.extraBits) pieces.push_back({uint32_t(l.extra), l.extraBits});
      code(distCodes, codes.distLengths, d.symbol);
      if (d.extraBits) pieces.push_back({uint32_t(d.extra), d.extraBits});
    }
    for (size_t k = 0; k < g.repeats; ++k)
      for (const SPiece& piece : pieces) bits.put(piece.value, piece.count);
  }
  bits.putCode(litCodes[256], codes.litLengths[256]);
  // An empty stored block brings the stream back to a byte boundary.
  bits.put(0, 1);
  bits.put(0, 2);
  bits.align();
  const uint8_t stored[4] = {0x00, 0x00, 0xFF, 0xFF};
  out.insert(out.end(), stored, stored + 4);
}

// Adler-32 of the data, kept by hand so that repeated rows need not be read.
struct SAdler {
  static constexpr uint32_t kMod = 65521;
  uint32_t a = 1, b = 0;
  void add(const uint8_t* data, size_t n) {
    const uint32_t v = uint32_t(adler32(b << 16 | a, data, uInt(n)));
    a = v & 0xFFFF;
    b = v >> 16;
  }
  // A byte f followed by n zeros.
  void addRow(uint8_t f, size_t n) {
    a = (a + f) % kMod;
    b = uint32_t((uint64_t(b) + a + uint64_t(n % kMod) * a) % kMod);
  }
  uint32_t value() const { return b << 16 | a; }
};

class Deflater {
 public:
  Deflater(std::vector<uint8_t>& out, uint64_t dataBytes) : FOut(out), FDataBytes(dataBytes) {}
  ~Deflater() {
    if (FMade) deflateEnd(&FZ);
  }

  // The stream is raw deflate inside a zlib header and checksum of our own, so that
  // blocks of our own can sit between the library's.
  bool begin(int level, int strategy) {
    const int windowBits = windowBitsFor(FDataBytes);
    if (deflateInit2(&FZ, level, Z_DEFLATED, -windowBits, 8, strategy) != Z_OK) return false;
    FMade = true;
    FBuf.resize(kChunkBytes);
    FZ.next_out = FBuf.data();
    FZ.avail_out = uInt(FBuf.size());
    // The header zlib itself writes: window size, then the level's class and the check bits.
    const unsigned levelClass = level < 2 ? 0 : level < 6 ? 1 : level == 6 ? 2 : 3;
    uint8_t head[2] = {uint8_t((windowBits - 8) << 4 | 8), uint8_t(levelClass << 6)};
    head[1] = uint8_t(head[1] + 31 - (unsigned(head[0]) << 8 | head[1]) % 31);
    fitStreamHeader(head, FDataBytes);
    putRaw(head, 2);
    return true;
  }

  bool write(const uint8_t* data, size_t n) {
    FAdler.add(data, n);
    return run(data, n, Z_NO_FLUSH);
  }

  // rows rows of the filter byte and `zeros` zero bytes each, in a block of our own.
  bool writeRepeats(uint8_t filter, size_t zeros, size_t rows) {
    // Everything so far out, on a byte boundary, and the library's history forgotten:
    // its later matches must not reach back across bytes it never saw.
    if (!run(nullptr, 0, Z_FULL_FLUSH)) return false;
    FBlock.clear();
    putRepeatBlock(FBlock, filter, zeros, rows);
    putRaw(FBlock.data(), FBlock.size());
    for (size_t r = 0; r < rows; ++r) FAdler.addRow(filter, zeros);
    return true;
  }

  bool finish() {
    if (!run(nullptr, 0, Z_FINISH)) return false;
    const uint32_t v = FAdler.value();
    const uint8_t tail[4] = {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
    putRaw(tail, 4);
    if (FZ.avail_out < FBuf.size()) emit(FBuf.size() - FZ.avail_out);
    return true;
  }

 private:
  bool run(const uint8_t* data, size_t n, int flush) {
    FZ.next_in = const_cast<Bytef*>(data);
    FZ.avail_in = uInt(n);
    for (;;) {
      const int r = deflate(&FZ, flush);
      if (r != Z_OK && r != Z_STREAM_END && r != Z_BUF_ERROR) return false;
      if (FZ.avail_out == 0) {
        emitFull();
        continue;
      }
      // Done when the input is in and, for a flush, the library had room to spare.
      if (flush == Z_FINISH ? r == Z_STREAM_END : FZ.avail_in == 0) break;
    }
    return true;
  }
  void putRaw(const uint8_t* p, size_t n) {
    while (n) {
      if (FZ.avail_out == 0) emitFull();
      const size_t k = std::min<size_t>(n, FZ.avail_out);
      std::memcpy(FZ.next_out, p, k);
      FZ.next_out += k;
      FZ.avail_out -= uInt(k);
      p += k;
      n -= k;
    }
  }
  void emitFull() {
    emit(FBuf.size());
    FZ.next_out = FBuf.data();
    FZ.avail_out = uInt(FBuf.size());
  }
  void emit(size_t n) { putChunk(FOut, "IDAT", FBuf.data(), n); }

  std::vector<uint8_t>& FOut;
  const uint64_t FDataBytes;
  std::vector<uint8_t> FBuf, FBlock;
  z_stream FZ{};
  SAdler FAdler;
  bool FMade = false;
};

// Whether each row holds the same bytes as the one above. Rows of four-byte pixels lying
// one after another (downward or upward) are first asked of the page mapper in bands: a
// band whose pages read as one value through views of it repeats without being read
// (reading would make every page of it, the whole picture of an untouched paper).
std::vector<uint8_t> repeatedRows(const std::vector<const uint8_t*>& rows, size_t rowBytes, int pixelBytes) {
  const size_t height = rows.size();
  std::vector<uint8_t> repeats(height, 0);
  const auto compare = [&](size_t y) { repeats[y] = std::memcmp(rows[y], rows[y - 1], rowBytes) == 0; };
  const bool upward = height > 1 && rows[1] < rows[0];
  bool together = pixelBytes == 4;
  for (size_t y = 1; y < height && together; ++y)
    together = uintptr_t(rows[y]) == (upward ? uintptr_t(rows[y - 1]) - rowBytes : uintptr_t(rows[y - 1]) + rowBytes);
  if (!together) {
    for (size_t y = 1; y < height; ++y) compare(y);
    return repeats;
  }
  constexpr size_t kBandBytes = size_t(256) << 10;
  const size_t band = std::max<size_t>(1, kBandBytes / rowBytes);
  bool lastUniform = false;
  uint32_t lastValue = 0;
  for (size_t y0 = 0; y0 < height; y0 += band) {
    const size_t y1 = std::min(height, y0 + band);
    uint32_t v = 0;
    const uint8_t* first = std::min(rows[y0], rows[y1 - 1]);
    const bool uniform = pixmem::wordAt(first, v) && pixmem::everyWord(first, (y1 - y0) * rowBytes, ~0u, v);
    if (uniform) {
      if (y0 > 0) {
        if (lastUniform && lastValue == v)
          repeats[y0] = 1;
        else
          compare(y0);
      }
      std::fill(repeats.begin() + std::ptrdiff_t(y0 + 1), repeats.begin() + std::ptrdiff_t(y1), uint8_t(1));
    } else {
      for (size_t y = std::max<size_t>(y0, 1); y < y1; ++y) compare(y);
    }
    lastUniform = uniform;
    lastValue = v;
  }
  return repeats;
}

TStatus encode(const std::vector<const uint8_t*>& rows, int32_t width, int pixelBytes, bool withAlpha, int level,
               int32_t xPpm, int32_t yPpm, std::vector<uint8_t>& out) {
  const int channels = withAlpha ? 4 : 3;
  const size_t rowBytes = size_t(width) * size_t(channels);
  const size_t height = rows.size();
  const uint64_t dataBytes = uint64_t(rowBytes + 1) * height;
  out.clear();
  static constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  out.insert(out.end(), kSignature, kSignature + 8);
  uint8_t ihdr[13] = {uint8_t(width >> 24), uint8_t(width >> 16), uint8_t(width >> 8), uint8_t(width),
                      uint8_t(height >> 24), uint8_t(height >> 16), uint8_t(height >> 8), uint8_t(height),
                      8, uint8_t(withAlpha ? 6 : 2), 0, 0, 0};
  putChunk(out, "IHDR", ihdr, sizeof ihdr);
  if (xPpm > 0 && yPpm > 0) {
    std::vector<uint8_t> phys;
    pushBE32(phys, uint32_t(xPpm));
    pushBE32(phys, uint32_t(yPpm));
    phys.push_back(1);  // metres
    putChunk(out, "pHYs", phys.data(), phys.size());
  }

  // Which rows repeat the one above; a stretch of them long enough goes out as one
  // block of our own.
  const size_t srcBytes = size_t(width) * size_t(pixelBytes);
  const std::vector<uint8_t> repeats = repeatedRows(rows, srcBytes, pixelBytes);

  // Libpng's strategy for filtered rows leaves short matches as literals; a picture of
  // one pixel has nothing to filter, and the default strategy.
  const unsigned allowed = pngFiltersForSize(width, height);
  const int strategy = allowed == 1u << int(EPngRowFilter::None) ? Z_DEFAULT_STRATEGY : Z_FILTERED;
  Deflater z(out, dataBytes);
  if (!z.begin(std::clamp(level, 0, 9), strategy)) return IMG_OUT_OF_MEMORY;
  std::vector<uint8_t> line(rowBytes + 1), prevLine(rowBytes + 1), filtered(rowBytes + 1);
  size_t shortStretchEnd = 0;  // rows up to here repeat, too few for a block
  for (size_t y = 0; y < height;) {
    const EPngRowFilter f =
        choosePngRowFilter(rows[y], y ? rows[y - 1] : nullptr, width, pixelBytes, channels, allowed);
    if (repeats[y]) {
      // The same bytes as the row above: zeros under up, and a row of zeros under none.
      // The row above stays the one the next row is filtered against.
      size_t end = y + 1;
      if (y >= shortStretchEnd)
        while (end < height && repeats[end]) ++end;
      if (y >= shortStretchEnd && level > 0 && (end - y) * (rowBytes + 1) >= kRunStretchBytes) {
        if (!z.writeRepeats(uint8_t(f), rowBytes, end - y)) return IMG_WRITE_FAILED;
        y = end;
        continue;
      }
      shortStretchEnd = std::max(shortStretchEnd, end);
      filtered[0] = uint8_t(f);
      std::memset(filtered.data() + 1, 0, rowBytes);
    } else {
      filtered[0] = uint8_t(f);
      pngRowFromBgr(rows[y], width, pixelBytes, channels, line.data());
      pngFilterRow(f, line.data(), y ? prevLine.data() : nullptr, rowBytes, channels, filtered.data() + 1);
      line.swap(prevLine);
    }
    if (!z.write(filtered.data(), rowBytes + 1)) return IMG_WRITE_FAILED;
    ++y;
  }
  if (!z.finish()) return IMG_WRITE_FAILED;
  putChunk(out, "IEND", nullptr, 0);
  return IMG_OK;
}

}  // namespace

TStatus encodePngStream(const std::vector<const uint8_t*>& rows, int32_t width, int pixelBytes, bool withAlpha,
                        int level, int32_t xPpm, int32_t yPpm, std::vector<uint8_t>& out) {
  if (width <= 0 || rows.empty() || (pixelBytes != 3 && pixelBytes != 4) || (withAlpha && pixelBytes != 4))
    return IMG_UNSUPPORTED;
  try {
    return encode(rows, width, pixelBytes, withAlpha, level, xPpm, yPpm, out);
  } catch (const std::bad_alloc&) {
    out.clear();
    return IMG_OUT_OF_MEMORY;
  }
}

}  // namespace zv
