// The table rows of the older and oldest filter codes, which only recordings of earlier
// releases hold (and the test driver writes).
#include "filters/FilterTable.h"
#include "filters/legacy/OldFilters.h"
#include "filters/legacy/OlderLighting.h"

namespace zv {

namespace {
using K = eFltKeyKind;
}  // namespace

// Builds the rows anew on each call and returns them by value, so the caller owns them. A row
// gives the key, title, filter code, record kind, kernel and parameter list. The offsets in a
// parameter list have to match the words its kernel reads, because the kernels take the record by
// position.
std::vector<SFilterInfo> olderFilterEntries() {
  // Each entry holds name, kind, byte offset, lowest value, highest value and default. Offsets 12
  // and 14 are the two halves of data3, which cloudsOld reads as w0 and w1. The default 4278190080
  // is 0xFF000000, opaque black, and 4294967295 is opaque white.
  const std::vector<SFltKey> clouds = {{"colour1", K::uint32, 0, 0, 4294967295.0, 4278190080.0},
                                       {"colour2", K::uint32, 4, 0, 4294967295.0, 4294967295.0},
                                       {"seed", K::int32, 8, 0, 2147483647, 0},
                                       {"tile-width", K::int16, 12, 1, 10000, 128},
                                       {"tile-height", K::int16, 14, 1, 10000, 128},
                                       {"detail", K::int16, 16, 0, 32767, 10}};
  // Copied before the contrast entry is added, because the plain list is still needed unchanged
  // for its own row below.
  std::vector<SFltKey> cloudsContrast = clouds;
  // Offset 18 is the upper half of data4, right behind the detail at 16; the plain clouds kernel
  // does not read it.
  cloudsContrast.push_back({"contrast", K::int16, 18, 0, 1000, 100});
  // The ranges bound each value alone, so a kernel can still refuse a combination: levels with
  // black 100 and middle 50 pass here but fail the order test in levelsOldTable. The closing 12 of
  // the radial blur and 4 of the mosaic equal the bytes their listed keys cover. Both kernels
  // nevertheless want the full record of 16 or 8 bytes and read the word behind those keys as
  // their protect switch.
  return {
      {"lighting-old", "Lighting (older)", 39, eFltRecord::light, olderLightingKernel, lightingRecordKeys()},
      {"sharpen-old", "Sharpen (older)", 10, eFltRecord::obj2, sharpenOldKernel,
       {{"strength", K::float32, 0, 0.01, 1.0, 0.5}}},
      {"gaussian-blur-old", "Gaussian blur (older)", 32, eFltRecord::obj2, gaussBlurOldKernel,
       {{"sigma", K::float32, 0, 0.0, 100.0, 2.0}}},
      {"twirl-old", "Twirl (older)", 33, eFltRecord::obj4, twirlOldKernel,
       {{"twist", K::float32, 0, -10.0, 10.0, 0.5},
        {"square", K::flag, 4, 0, 1, 0},
        {"x", K::float32, 8, 0.0, 1.0, 0.5},
        {"y", K::float32, 12, 0.0, 1.0, 0.5}}},
      {"emboss-old", "Emboss (older)", 34, eFltRecord::obj2, embossOldKernel,
       {{"angle", K::float32, 0, -7.0, 7.0, 0.8}, {"distance", K::float32, 4, 0.0, 100.0, 2.0}}},
      {"wave-old", "Wave (older)", 35, eFltRecord::obj6, waveOldKernel,
       {{"ax", K::float32, 0, 0.0, 100.0, 5.0},
        {"ay", K::float32, 4, 0.0, 100.0, 5.0},
        {"nx", K::float32, 8, 0.0, 50.0, 2.0},
        {"ny", K::float32, 12, 0.0, 50.0, 2.0},
        {"phase", K::float32, 16, -10.0, 10.0, 0.0}}},
      {"tiles-old", "Tiles (older)", 36, eFltRecord::obj4, tilesOldKernel,
       {{"colours", K::byte, 0, 1, 3, 2},
        {"triangles", K::byte, 1, 0, 1, 0},
        {"size", K::int16, 2, 2, 32767, 16},
        {"colour1", K::uint32, 4, 0, 4294967295.0, 4278190080.0},
        {"colour2", K::uint32, 8, 0, 4294967295.0, 4294967295.0},
        {"colour3", K::uint32, 12, 0, 4294967295.0, 4286611584.0}}},
      {"clouds-old", "Clouds (older)", 37, eFltRecord::obj6, cloudsOldKernel, clouds},
      {"clouds-contrast-old", "Clouds with contrast (older)", 38, eFltRecord::obj6, cloudsContrastOldKernel,
       cloudsContrast},
      {"motion-blur-oldest", "Motion blur (oldest)", 2, eFltRecord::obj2, motionBlurOldKernel,
       {{"distance", K::int32, 0, 0, 200, 5}, {"angle", K::float32, 4, -7.0, 7.0, 0.0}}},
      {"radial-blur-oldest", "Radial blur (oldest)", 3, eFltRecord::obj4, radialBlurOldKernel,
       {{"amount", K::int32, 0, 0, 100, 10}, {"x", K::int32, 4, -32768, 32767, 0}, {"y", K::int32, 8, -32768, 32767, 0}},
       12},
      {"sharpen-oldest", "Sharpen (oldest)", 8, eFltRecord::none, convolveSharpOldKernel, {}},
      {"convolve-oldest", "Convolution (oldest)", 9, eFltRecord::none, convolve9OldKernel, {}},
      {"levels-oldest", "Levels (oldest)", 16, eFltRecord::obj6, levelsOldKernel,
       {{"black", K::int32, 0, 0, 100, 0},
        {"middle", K::int32, 4, 1, 254, 128},
        {"white", K::int32, 8, 128, 255, 255},
        {"out-black", K::int32, 12, 0, 255, 0},
        {"out-white", K::int32, 16, 0, 255, 255}}},
      {"tone-curve-oldest", "Tone curve (oldest)", 18, eFltRecord::obj2, toneCurveOldKernel,
       {{"split", K::int32, 0, -142, 142, 0}, {"curve", K::int32, 4, -142, 142, 0}}},
      {"colour-adjust-oldest", "Colour adjustment (oldest)", 19, eFltRecord::obj4, colorAdjustOldKernel,
       {{"hue", K::int32, 0, -360, 360, 0},
        {"lightness", K::int32, 4, -100, 100, 0},
        {"saturation", K::int32, 8, -127, 127, 0}}},
      {"monochrome-oldest", "Monochrome (oldest)", 20, eFltRecord::none, monoOldKernel, {}},
      {"posterize-oldest", "Posterize (oldest)", 21, eFltRecord::obj2, posterizeOldKernel,
       {{"levels", K::int32, 0, 2, 254, 4}}},
      {"noise-oldest", "Noise (oldest)", 22, eFltRecord::obj2, noiseOldKernel,
       {{"grey", K::flag, 0, 0, 1, 0}, {"range", K::int32, 4, 0, 255, 32}}},
      {"mosaic-oldest", "Mosaic (oldest)", 23, eFltRecord::obj2, mosaicOldKernel,
       {{"size", K::int32, 0, 2, 255, 8}}, 4},
  };
}

}  // namespace zv
