// The program's own LZ77 + static Huffman codec. Compressed image data and recorded
// selection channels are stored with it, so its bit stream is a file format: a
// 2048-byte window, matches of 3..255 bytes, codes sent block by block, no header
// and no end code (the caller keeps the uncompressed size).
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace zv {

namespace lh5 {
constexpr int kDicBit = 11;
constexpr int kDicSize = 1 << kDicBit;                // distances 1..2048
constexpr int kThreshold = 3;                         // shortest match
constexpr int kMaxMatch = 255;                        // longest match
constexpr int NC = 256 + kMaxMatch + 1 - kThreshold;  // 509: 256 literals, lengths 3..255
constexpr int NP = kDicBit + 1;                       // 12 distance symbols
constexpr int NT = 19;                                // code-length code symbols
constexpr int CBIT = 9;
constexpr int TBIT = 5;
constexpr int PBIT = 4;
constexpr int kMaxCodeLen = 16;
constexpr int kBlockBufSize = 8192;
constexpr uint8_t kWindowFill = 0x14;  // what the decoder's window holds before any output

// The most a stream of n bytes can decode to. A block whose codes each hold a single
// symbol spends no bits per code, so the output is bounded per block, not per code:
// the shortest block head is 52 bits (16-bit code count, then count and symbol of the
// three codes, 5 + 5, 9 + 9 and 4 + 4 bits), and it stands for at most 65535 codes of
// the longest match. One block more than whole heads fit is the slack.
constexpr int kMinBlockHeadBits = 16 + 2 * TBIT + 2 * CBIT + 2 * PBIT;
constexpr uint64_t kMaxBlockOutput = uint64_t(0xFFFF) * kMaxMatch;
constexpr uint64_t maxDecodedBytes(uint64_t n) { return (n * 8 / kMinBlockHeadBits + 1) * kMaxBlockOutput; }
}  // namespace lh5

// Builds the length-limited canonical Huffman code of one alphabet from symbol
// frequencies. The encoder uses it for all three codes of a block.
class CLh5Huffman {
 public:
  // freq holds 2n - 1 entries (the upper n - 1 receive the inner nodes' sums);
  // len and code receive n entries. Returns the root: a symbol (< n) when at most
  // one symbol is in use (all lengths 0), else an inner node (>= n).
  int makeTree(int n, uint32_t* freq, uint8_t* len, uint16_t* code);

 private:
  void makeLen(int root, int n, uint8_t* len);
  void downHeap(int i);

  int FHeap[lh5::NC + 1] = {};
  int FHeapSize = 0;
  uint16_t FLeft[2 * lh5::NC - 1] = {};
  uint16_t FRight[2 * lh5::NC - 1] = {};
  uint32_t FLenCount[17] = {};
  uint16_t FSort[lh5::NC] = {};
  const uint32_t* FFreq = nullptr;
};

// Decodes a stream of untrusted origin: every count, symbol and code is checked,
// reads stay inside [src, src + srcSize) and writes inside [dst, dst + dataSize).
class TLh5Decoder {
 public:
  TLh5Decoder();
  ~TLh5Decoder();
  TLh5Decoder(const TLh5Decoder&) = delete;
  TLh5Decoder& operator=(const TLh5Decoder&) = delete;

  // Decompresses the stream into exactly dataSize bytes at dst. Returns 0, or -1
  // when the stream is damaged or ends before dataSize bytes were produced.
  int decode(const uint8_t* src, uint64_t srcSize, uint8_t* dst, uint64_t dataSize);

  struct Impl;

 private:
  std::unique_ptr<Impl> FImpl;
};

// Receives the compressed bytes in stream mode; false means the write failed.
using Lh5WriteFn = std::function<bool(const uint8_t* data, size_t size)>;

class TLh5Encoder {
 public:
  TLh5Encoder();
  ~TLh5Encoder();
  TLh5Encoder(const TLh5Encoder&) = delete;
  TLh5Encoder& operator=(const TLh5Encoder&) = delete;

  // Memory mode: dst is the caller's output buffer; whenever the bytes written reach
  // its size it grows by 4096 bytes. Returns the number of compressed bytes (the
  // buffer may be larger), or -1 when memory ran out.
  int64_t encode(const uint8_t* src, uint64_t srcSize, std::vector<uint8_t>& dst);
  // Stream mode: work is a work area; whenever it is full, and once at the end, its
  // bytes go to file. Returns the number of compressed bytes, or -1 when a write failed.
  int64_t encode(const uint8_t* src, uint64_t srcSize, std::vector<uint8_t>& work, const Lh5WriteFn& file);

  // How many input bytes the match search's position offsets reach before they move on
  // (2 GB); tests shorten it to reach that path with small inputs. Not thread-safe.
  static void setEpochSpan(int64_t bytes);

  struct Impl;

 private:
  std::unique_ptr<Impl> FImpl;
};

}  // namespace zv
