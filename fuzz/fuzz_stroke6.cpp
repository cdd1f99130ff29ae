// Recorded brush settings and pen samples are outside data: any record and any
// handful of samples must replay into a small target without a crash, a hang or
// a large allocation.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "brush/Stroke6.h"
#include "pixels/TrueCnvs.h"
#include "pixels/vch.h"

using namespace zv;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  constexpr size_t kParam = sizeof(TBrushParam), kHead = kParam + 5;
  if (size < kHead) return 0;
  TBrushParam b;
  std::memcpy(&b, data, kParam);
  b.nibPatternRipmap = nullptr;  // a pointer never comes from a recording
  const int32_t seed = int32_t(data[kParam] | data[kParam + 1] << 8 | data[kParam + 2] << 16);
  const uint8_t flags = data[kParam + 3];
  const uint8_t version = data[kParam + 4] % 3;
  static TMTC img(16, 16);
  static TChannel alpha(16, 16);
  static CBlockVCH mask(16, 16);
  TStrokeManager m;
  m.SetBrushParam(&b);
  m.SetInterpolateMode(flags & 1 ? simRaw : simBSpline);
  m.SetDrawMode(flags & 2 ? pdm1Channel : pdmBrush);
  m.SetShapeRendererVersion(version);
  m.SetStrokeTarget(&alpha, &img, &mask, TPoint{int32_t(flags >> 4) - 8, 3}, flags & 4);
  m.SetJitterSeed(seed);
  m.InitStroke(flags & 8);
  // At most two samples: each may lay up to 2^20 dabs, a second or more under the
  // fuzzer's instrumentation, and more samples only repeat that cost.
  size_t at = kHead;
  for (int i = 0; i < 2 && at + sizeof(TStrokePacket) <= size; ++i, at += sizeof(TStrokePacket)) {
    TStrokePacket p;
    std::memcpy(&p, data + at, sizeof p);
    m.AddStrokePacket(&p);
  }
  return 0;
}
