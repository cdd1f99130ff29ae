// Recorded brush settings and pen samples are outside data: any record and any
// handful of samples must replay into a small target without a crash, a hang or
// a large allocation.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "brush/Stroke6.h"
#include "pixels/TrueCnvs.h"
#include "pixels/vch.h"

using namespace zv;

namespace {

// Draws the first dabs of an input and only counts the rest. One sample may lay a million
// dabs, each a few microseconds in the shape renderer, so two samples drawn in full took a
// minute and more under the sanitizers' instrumentation; past the first thousands a dab walks
// the same code, while the stroke's own loop still runs to its cap.
class TFirstDabsRenderer : public TDabRenderer {
 public:
  static constexpr int kDrawn = 4096;
  void SetTarget(TChannel* A8, TMTC* A32) override { FShape.SetTarget(A8, A32); }
  void SetMask(CBlockVCH* AMask, TPoint AOffset, bool AEnabled) override { FShape.SetMask(AMask, AOffset, AEnabled); }
  void SetRenderMode(uint8_t AMode) override { FShape.SetRenderMode(AMode); }
  uint8_t RenderMode() const override { return FShape.RenderMode(); }
  void SetDrawMode(TPenDrawMode AMode) override { FShape.SetDrawMode(AMode); }
  void SetVersion(uint32_t AVersion) override { FShape.SetVersion(AVersion); }
  uint32_t Version() const override { return FShape.Version(); }
  void SetRipmaps(TChannel* ABig, TChannel* ASmall, float ARatio) override { FShape.SetRipmaps(ABig, ASmall, ARatio); }
  void Rendering(const TShapeRenderParam& AParam) override {
    if (FDabs++ < kDrawn) FShape.Rendering(AParam);
  }
  TRect DrawRect() const override { return FShape.DrawRect(); }
  const sBGRA* MixColors() const override { return FShape.MixColors(); }
  sBGRA FirstMixedColor(int32_t AX, int32_t AY, int32_t AArea, sBGRA AColor) override {
    return FShape.FirstMixedColor(AX, AY, AArea, AColor);
  }
  void BeginStroke() override { FShape.BeginStroke(); }

 private:
  TShapeRenderer FShape;
  int FDabs = 0;
};

}  // namespace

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
  TStrokeManager m(std::make_unique<TFirstDabsRenderer>());
  m.SetBrushParam(&b);
  m.SetInterpolateMode(flags & 1 ? simRaw : simBSpline);
  m.SetDrawMode(flags & 2 ? pdm1Channel : pdmBrush);
  m.SetShapeRendererVersion(version);
  m.SetStrokeTarget(&alpha, &img, &mask, TPoint{int32_t(flags >> 4) - 8, 3}, flags & 4);
  m.SetJitterSeed(seed);
  m.InitStroke(flags & 8);
  // At most two samples: each may lay up to 2^20 dabs, and more samples only repeat
  // that cost.
  size_t at = kHead;
  for (int i = 0; i < 2 && at + sizeof(TStrokePacket) <= size; ++i, at += sizeof(TStrokePacket)) {
    TStrokePacket p;
    std::memcpy(&p, data + at, sizeof p);
    m.AddStrokePacket(&p);
  }
  return 0;
}
