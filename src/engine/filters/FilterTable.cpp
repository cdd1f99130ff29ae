/*
 * Describes the filters as rows of data, and reads, writes and checks the byte records that those
 * rows lay out. A row ties a filter's name and code to its kernel and keys; a key gives a value's
 * kind, byte offset, bounds and default. The rows are built once, on first use, and the lookups
 * hand out pointers into them. A record starts from the keys' defaults or from the values last
 * stored under the filter's code, takes typed values through setFilterKey and is checked by
 * filterRecordInRange. The remembered values are shared between threads under one mutex.
 */
#include "filters/FilterTable.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

#include "filters/FilterCodes.h"
#include "filters/Floor.h"
#include "filters/Lighting.h"
#include "platform/Texts.h"

namespace zv {

namespace {

using K = eFltKeyKind;

// Lays out five bytes for each of four channels, grouped by setting and not by channel: the four
// blacks lie at 0 to 3, the middles at 4 to 7, the whites at 8 to 11 and the two output bounds at
// 12 to 19. The flag at 20 closes the 21 bytes in use, within the 24 of the obj6 record.
std::vector<SFltKey> levelsKeys() {
  std::vector<SFltKey> v;
  static const char* const chans[4] = {"", "red.", "green.", "blue."};
  // A key holds only a pointer to its name, so the composed names need storage that outlives this
  // call and the copies made of the keys.
  static std::vector<std::string> names;  // the key names live as long as the table
  // Filled once and completely before a c_str() is taken below. Adding a name later could move the
  // strings and leave the pointers in existing keys dangling.
  if (names.empty())
    for (int c = 0; c < 4; ++c)
      for (const char* f : {"black", "middle", "white", "out-black", "out-white"})
        names.push_back(std::string(chans[c]) + f);
  for (int c = 0; c < 4; ++c) {
    // The names were pushed channel by channel, five to each. For green, c = 2 and b = 10, so
    // names[10] is "green.black" at offset 2 and names[14] is "green.out-white" at offset 18.
    const size_t b = size_t(c) * 5;
    v.push_back({names[b + 0].c_str(), K::byte, uint8_t(0 + c), 0, 255, 0});
    // The middle runs from 1 to 199 around a default of 100, unlike the other four settings, which
    // span the full byte.
    v.push_back({names[b + 1].c_str(), K::byte, uint8_t(4 + c), 1, 199, 100});
    v.push_back({names[b + 2].c_str(), K::byte, uint8_t(8 + c), 0, 255, 255});
    v.push_back({names[b + 3].c_str(), K::byte, uint8_t(12 + c), 0, 255, 0});
    v.push_back({names[b + 4].c_str(), K::byte, uint8_t(16 + c), 0, 255, 255});
  }
  v.push_back({"linear", K::flag, 20, 0, 1, 1});
  return v;
}

// Clouds in grey and in colour record the same keys and differ in the blend they open with.
SFilterInfo cloudsRow(const char* name, const char* caption, double blend, int32_t menuCommand) {
  // The keys fill the 16 bytes of obj4 without a gap: three 4-byte values, the 2-byte roughness at
  // 12, then blend at 14 and opacity at 15. The colours default to 0xFF000000 and 0xFFFFFFFF,
  // written as doubles because a key keeps its bounds and default in that type. Both rows made
  // here carry the code kFltClouds, so a lookup by code cannot tell them apart.
  return {name,
          caption,
          kFltClouds,
          ecLayer_Draw_Clouds,
          eFltRecord::obj4,
          cloudsKernel,
          {{"colour1", K::uint32, 0, 0, 4294967295.0, 4278190080.0, {.control = eFltKeyControl::colour}},
           {"colour2", K::uint32, 4, 0, 4294967295.0, 4294967295.0, {.control = eFltKeyControl::colour}},
           {"seed", K::int32, 8, 0, 2147483647, 0},
           {"roughness", K::int16, 12, 0, 32767, 256},
           {"blend", K::byte, 14, 1, 22, blend},
           {"opacity", K::byte, 15, 0, 255, 255}},
          -1,
          8,
          menuCommand,
          {},
          eFltCommand::cellColours};
}

// The area rotations and scalings of either generation share a record; only the code and
// the kernel tell them apart. No menu command records them any more.
SFilterInfo rotateAreaRow(const char* name, uint8_t code, TStatCode stat, fptrFilter4 kernel) {
  // The angle takes bytes 0 to 3 and the sampling byte 5; byte 4 belongs to no key, and the keep
  // mask leaves it out too. The mask repeats the keys' offsets by hand, so moving a key means
  // changing both. A menu command of 0 keeps the row out of menuFilters.
  return {name,
          ZV_TEXT_NOOP("Rotate"),
          code,
          stat,
          eFltRecord::obj2,
          kernel,
          {{"angle", K::float32, 0, -36000, 36000, 0}, {"sampling", K::byte, 5, 0, 1, 1}},
          4,
          -1,
          0,
          {.keep = fltBytes(0, 4) | fltBytes(5, 1), .lock = true}};
}

// The scalings' counterpart of rotateAreaRow. Width and height fill bytes 0 to 7 and sampling sits
// at 9, so byte 8 is the one that neither a key nor the keep mask covers. Both sizes may be
// negative or 0 as far as the bounds go.
SFilterInfo scaleAreaRow(const char* name, uint8_t code, TStatCode stat, fptrFilter4 kernel) {
  return {name,
          ZV_TEXT_NOOP("Scale"),
          code,
          stat,
          eFltRecord::obj4,
          kernel,
          {{"width", K::int32, 0, -32767, 32767, 100},
           {"height", K::int32, 4, -32767, 32767, 100},
           {"sampling", K::byte, 9, 0, 1, 1}},
          8,
          -1,
          0,
          {.keep = fltBytes(0, 8) | fltBytes(9, 1), .lock = true}};
}

// Declared ahead because makeTable starts from these rows while their long definition comes after
// it.
std::vector<SFilterInfo> makeCurrentTable();

// Joins the current rows, the two with records of their own kind and the older entries, in that
// order. The order counts: findFilter and findFilterByCode return the first match, so an earlier
// row hides a later one with the same name or code.
std::vector<SFilterInfo> makeTable() {
  std::vector<SFilterInfo> t = makeCurrentTable();
  // The keys come from lightingRecordKeys, so the table and other callers of that function work
  // from one layout.
  t.push_back({"lighting", ZV_TEXT_NOOP("Lighting"), kFltLighting, ecLayer_Filter_Lighting, eFltRecord::light,
               lightingKernel, lightingRecordKeys(), -1, -1, 185, {}, eFltCommand::dialog, {}, eFltDialog::lighting});
  // The offsets are not contiguous: no key covers bytes 20 to 23 or byte 43, and
  // initialFilterValues leaves those as SFltRecord starts them. The last key is the byte at 46, so
  // kFltFloorParamLen has to be at least 47 for the range check to reach it.
  t.push_back({"floor",
               ZV_TEXT_NOOP("Floor"),
               kFltFloor,
               ecLayer_Transform_Floor2,
               eFltRecord::floor,
               floorParamKernel,
               {{"x", K::int32, 0, 0, 100, 50},
                {"eye-height", K::float32, 4, 0, 400, 50},
                {"z", K::int32, 8, 0, 100, 50},
                {"heading", K::float32, 12, -3.1415927, 3.1415927, 0},
                {"pitch", K::float32, 16, -1.5707964, 1.5707964, 0},
                {"distance", K::int32, 24, 0, 400, 100},
                {"ceiling", K::int32, 28, 0, 400, 100},
                {"opacity", K::int32, 32, 0, 100, 100},
                {"far-colour", K::uint32, 36, 0, 4294967295.0, 4278190080.0, {.control = eFltKeyControl::colour}},
                {"keep-layer", K::flag, 40, 0, 1, 1},
                {"transparent", K::flag, 41, 0, 1, 1},
                {"planes", K::byte, 42, 1, 3, 3},
                {"infinite", K::flag, 44, 0, 1, 1},
                // Earlier versions replay with their own kernels; the test driver writes them.
                {"version", K::byte, 45, 0, 3, 3, {.control = eFltKeyControl::hidden}},
                {"far-distance", K::byte, 46, 0, 100, 50}},
               -1,
               -1,
               184,
               {},
               eFltCommand::floor});
  // Entries that no menu command offers: recordings of earlier releases hold them, and the
  // test driver writes such recordings.
  for (SFilterInfo& f : olderFilterEntries()) t.push_back(std::move(f));
  return t;
}

// The chromatic aberration's simple settings: red takes the shift, blue its opposite.
constexpr SFltSimpleShift kAberrationShifts[] = {{ZV_TEXT_NOOP("Horizontal"), "red.x", "blue.x"},
                                                 {ZV_TEXT_NOOP("Vertical"), "red.y", "blue.y"}};

// Each key's offset plus its width must fit the length that recordLength gives for the row's
// record. Halftone, for example, has four int32 keys ending at byte 16, just what obj4 holds. Of
// the two numbers before the menu command, the second is the offset of the "seed" key where the
// row has one and -1 or left out where it has none, so the two must move together.
std::vector<SFilterInfo> makeCurrentTable() {
  // Some rows refer to their own keys by name, as hue's fromZero does with "saturation", tiles'
  // enables with "colour3" and the aberration's shifts with "red.x". Renaming a key means changing
  // these strings as well, since the compiler does not compare them. The name "seed" also has a
  // meaning in filterRecordInRange, which skips it.
  return {
      {"negative",
       ZV_TEXT_NOOP("Negative"),
       kFltNegative,
       ecLayer_Adjustment_Invert_Filter,
       eFltRecord::none,
       negativeKernel,
       {},
       -1,
       -1,
       166},
      {"monochrome",
       ZV_TEXT_NOOP("Monochrome"),
       kFltMonochrome,
       ecLayer_Adjustment_Grayscale,
       eFltRecord::none,
       monochromeKernel,
       {},
       -1,
       -1,
       165},
      {"posterize",
       ZV_TEXT_NOOP("Posterize"),
       kFltPosterize,
       ecLayer_Adjustment_Posterize,
       eFltRecord::obj2,
       posterizeKernel,
       // The dialog's levels stop short of the kernel's 255.
       {{"levels", K::int32, 0, 2, 255, 4, {.hi = 254}}},
       -1,
       -1,
       169,
       {.keep = fltBytes(0, 4)},
       eFltCommand::dialog,
       {},
       eFltDialog::framed},
      {"threshold",
       ZV_TEXT_NOOP("Threshold"),
       kFltThreshold,
       ecLayer_Adjustment_Binarize,
       eFltRecord::obj2,
       thresholdKernel,
       {{"threshold", K::byte, 0, 1, 255, 128}, {"luma-rgb", K::flag, 1, 0, 1, 0, {.control = eFltKeyControl::hidden}}},
       -1,
       -1,
       168,
       {},
       eFltCommand::dialog,
       // Repeat takes the table that replaces the whole colour.
       {.clear = fltBytes(1, 1)},
       eFltDialog::rows,
       {.histogramAuto = "threshold"}},
      {"brightness-contrast",
       ZV_TEXT_NOOP("Brightness and contrast"),
       kFltBrightnessContrast,
       ecLayer_Adjustment_BrightnessContrast,
       eFltRecord::obj4,
       brightnessContrastKernel,
       {{"brightness", K::int32, 0, -100, 100, 0},
        {"contrast", K::int32, 4, -100, 100, 0},
        {"linear", K::flag, 8, 0, 1, 0}},
       -1,
       -1,
       163,
       {.keep = fltBytes(0, 8), .flagBytes = fltBytes(8, 1)}},
      {"gamma",
       ZV_TEXT_NOOP("Colour balance"),
       kFltGamma,
       ecLayer_Adjustment_ColorBalance_Color,
       eFltRecord::obj4,
       gammaKernel,
       {{"red", K::float32, 0, 0.5, 2.0, 1.0},
        {"green", K::float32, 4, 0.5, 2.0, 1.0},
        {"blue", K::float32, 8, 0.5, 2.0, 1.0}},
       -1,
       -1,
       162,
       {.keep = fltBytes(0, 12)},
       eFltCommand::dialog,
       {},
       eFltDialog::rows,
       {.syncKeys = true}},
      {"levels",
       "Levels",
       kFltLevels,
       ecLayer_Adjustment_Levels,
       eFltRecord::obj6,
       levelsKernel,
       levelsKeys(),
       -1,
       -1,
       161,
       {.keep = fltBytes(0, 20), .flagBytes = fltBytes(20, 1)},
       eFltCommand::dialog,
       {},
       eFltDialog::levels},
      {"hsl",
       ZV_TEXT_NOOP("Hue and saturation"),
       kFltHueSaturation,
       ecLayer_Adjustment_HueSaturation,
       eFltRecord::obj4,
       hueSaturationKernel,
       // The hue turns: a typed value wraps into one turn either way.
       {{"hue", K::int32, 0, -999, 999, 0, {.typedWraps = true}},
        {"saturation", K::int32, 4, -100, 100, 0},
        {"lightness", K::int32, 8, -100, 100, 0},
        // While colourising, saturation runs from 0.
        {"colourise", K::flag, 12, 0, 1, 0, {.fromZero = "saturation"}},
        {"linear", K::flag, 13, 0, 1, 0}},
       -1,
       -1,
       164,
       {.keep = fltBytes(0, 12), .flagBytes = fltBytes(12, 2)}},
      {"gaussian-blur",
       ZV_TEXT_NOOP("Gaussian blur"),
       kFltGaussianBlur,
       ecLayer_Filter_Blur_GaussianBlur,
       eFltRecord::obj2,
       gaussBlurKernel,
       {{"radius", K::float32, 0, 0.1, 250.0, 1.0}},
       -1,
       -1,
       175,
       {},
       eFltCommand::dialog,
       {},
       eFltDialog::framed},
      {"noise",
       ZV_TEXT_NOOP("Add noise"),
       kFltNoise,
       ecLayer_Filter_Noise,
       eFltRecord::obj4,
       noiseKernel,
       {{"amount", K::int32, 0, 0, 512, 1},
        {"grey", K::flag, 4, 0, 1, 0},
        {"seed", K::int32, 8, 0, 2147483647, 0}},
       -1,
       8,
       194,
       {.keep = fltBytes(0, 4) | fltBytes(8, 4), .flagWords = 1 << 1}},
      {"mosaic",
       ZV_TEXT_NOOP("Mosaic"),
       kFltMosaic,
       ecLayer_Filter_Mosaic,
       eFltRecord::obj2,
       mosaicKernel,
       {{"size", K::int32, 0, 2, 255, 16}},
       4,
       -1,
       196,
       {.keep = fltBytes(0, 4), .lock = true}},
      {"median",
       ZV_TEXT_NOOP("Median"),
       kFltMedian,
       ecLayer_Filter_Median,
       eFltRecord::obj2,
       medianKernel,
       {{"radius", K::byte, 0, 1, 100, 8}},
       1,
       -1,
       197},
      {"sharpen",
       ZV_TEXT_NOOP("Sharpen"),
       kFltSharpen,
       ecLayer_Filter_Sharpen,
       eFltRecord::none,
       sharpenKernel,
       {},
       -1,
       -1,
       176},
      {"sharpen-strong",
       ZV_TEXT_NOOP("Sharpen more"),
       kFltSharpenStrong,
       ecLayer_Filter_Sharpen_More,
       eFltRecord::none,
       sharpenStrongKernel,
       {},
       -1,
       -1,
       177},
      {"sharpen-custom",
       ZV_TEXT_NOOP("Custom sharpen"),
       kFltSharpenCustom,
       ecLayer_Filter_Sharpen_Custom,
       eFltRecord::obj2,
       sharpenCustomKernel,
       {{"amount", K::float32, 0, 0.0, 1.0, 0.3}},
       -1,
       -1,
       178,
       {.keep = fltBytes(0, 4)}},
      {"blur", "Blur", kFltBlur, ecLayer_Filter_Blur, eFltRecord::none, blurKernel, {}, -1, -1, 171},
      {"blur-strong",
       ZV_TEXT_NOOP("Blur more"),
       kFltBlurStrong,
       ecLayer_Filter_Blur_More,
       eFltRecord::none,
       blurStrongKernel,
       {},
       -1,
       -1,
       172},
      {"motion-blur",
       ZV_TEXT_NOOP("Motion blur"),
       kFltMotionBlur,
       ecLayer_Filter_Blur_MotionBlur,
       eFltRecord::obj2,
       motionBlurKernel,
       {{"distance", K::byte, 0, 1, 100, 1},
        {"angle", K::int16, 2, -180, 180, 0, {.control = eFltKeyControl::dial}},
        {"variant", K::byte, 1, 1, 2, 2, {.control = eFltKeyControl::hidden}}},
       -1,
       -1,
       173,
       {.form = eFltReplayForm::motionBlur},
       eFltCommand::dialog,
       {},
       eFltDialog::rows,
       // Slow on a whole layer: the document preview starts off.
       {.previewStartsOff = true}},
      {"radial-blur",
       ZV_TEXT_NOOP("Radial blur"),
       kFltRadialBlur,
       ecLayer_Filter_Blur_RadialBlur,
       eFltRecord::obj2,
       radialBlurKernel,
       {{"x", K::int16, 0, -32768, 32767, 0},
        {"y", K::int16, 2, -32768, 32767, 0},
        {"amount", K::byte, 4, 1, 100, 1},
        {"variant", K::byte, 6, 0, 1, 1, {.control = eFltKeyControl::hidden}}},
       5,
       -1,
       174,
       {},
       eFltCommand::dialog,
       {.areaCentre = true},
       eFltDialog::radialBlur,
       {.previewStartsOff = true}},
      {"solarize",
       ZV_TEXT_NOOP("Solarization"),
       kFltSolarize,
       ecLayer_Adjustment_Solarize,
       eFltRecord::none,
       solarizationKernel,
       {},
       -1,
       -1,
       167},
      {"emboss",
       ZV_TEXT_NOOP("Emboss"),
       kFltEmboss,
       ecLayer_Filter_Emboss,
       eFltRecord::obj4,
       embossKernel,
       // The light turns the other way round on screen from the record's angle.
       {{"angle", K::int32, 0, -180, 180, 120, {.control = eFltKeyControl::dial, .scale = -1}},
        {"height", K::float32, 4, 0.1, 100.0, 3.0},
        {"amount", K::int32, 8, 1, 500, 100}},
       -1,
       -1,
       198,
       {.keep = fltBytes(0, 12)}},
      {"diffuse",
       ZV_TEXT_NOOP("Diffuse"),
       kFltDiffuse,
       ecLayer_Filter_Diffuse,
       eFltRecord::obj4,
       difuseKernel,
       {{"amount", K::int32, 0, 1, 255, 1},
        {"mode", K::int32, 4, 0, 2, 0},
        {"seed", K::int32, 8, 0, 2147483647, 0},
        {"radial", K::flag, 12, 0, 1, 0}},
       14,
       8,
       195,
       {.keep = fltBytes(0, 12), .flagBytes = fltBytes(12, 2), .lock = true}},
      {"find-edges",
       ZV_TEXT_NOOP("Find edges"),
       kFltFindEdges,
       ecLayer_Filter_FindEdges,
       eFltRecord::none,
       findEdgeKernel,
       {},
       -1,
       -1,
       199},
      {"tiles",
       ZV_TEXT_NOOP("Tiles"),
       kFltTiles,
       ecLayer_Draw_Tiles,
       eFltRecord::obj4,
       tilesKernel,
       {{"squares",
         K::byte,
         0,
         0,
         1,
         1,
         {.control = eFltKeyControl::radioPair,
          .caption = ZV_TEXT_NOOP("Squares"),
          .caption2 = ZV_TEXT_NOOP("Triangles"),
          .leftIsOne = true}},
        // The third colour and its opacity count only while a third colour is used.
        {"three",
         K::byte,
         1,
         0,
         1,
         0,
         {.control = eFltKeyControl::check, .caption = ZV_TEXT_NOOP("Third colour"), .enables = "colour3"}},
        {"size", K::int16, 2, 8, 512, 32},
        // Each colour has its opacity in percent beside it (the record keeps it in the alpha).
        {"colour1", K::uint32, 4, 0, 4294967295.0, 4278190080.0, {.control = eFltKeyControl::colour, .opacityBeside = true}},
        {"colour2", K::uint32, 8, 0, 4294967295.0, 4278190080.0, {.control = eFltKeyControl::colour, .opacityBeside = true}},
        {"colour3", K::uint32, 12, 0, 4294967295.0, 4278190080.0, {.control = eFltKeyControl::colour, .opacityBeside = true}}},
       -1,
       -1,
       183,
       {},
       eFltCommand::dialog,
       {},
       eFltDialog::rows,
       {.windowColours = true}},
      {"halftone",
       ZV_TEXT_NOOP("Colour halftone"),
       kFltHalftone,
       ecLayer_Filter_ColorHalftone,
       eFltRecord::obj4,
       halftoneKernel,
       // The screens' angles: typed values wrap into one turn either way.
       {{"size", K::int32, 0, 3, 255, 8},
        {"red", K::int32, 4, -999, 999, 18, {.lo = -180, .hi = 180, .turn = true}},
        {"green", K::int32, 8, -999, 999, 72, {.lo = -180, .hi = 180, .turn = true}},
        {"blue", K::int32, 12, -999, 999, 0, {.lo = -180, .hi = 180, .turn = true}}},
       -1,
       -1,
       200,
       {},
       eFltCommand::dialog,
       {},
       eFltDialog::rows,
       {.previewNever = true}},
      {"polar",
       ZV_TEXT_NOOP("Polar coordinates"),
       kFltPolar,
       ecLayer_Transform_PolarCoordinates2,
       eFltRecord::obj2,
       polarKernel2,
       {{"to-rect", K::byte, 0, 0, 1, 0}},
       1,
       -1,
       188,
       {.keep = fltBytes(0, 1), .lock = true}},
      {"wave",
       ZV_TEXT_NOOP("Wave"),
       kFltWave,
       ecLayer_Transform_Wave,
       eFltRecord::obj2,
       waveKernel2,
       // The dialog offers at least one wave each way and strengths up to 100 pixels; the
       // record (and older recordings) may hold 0 waves or stronger ones.
       {{"nx", K::byte, 0, 0, 50, 1, {.lo = 1}},
        {"ny", K::byte, 1, 0, 50, 1, {.lo = 1}},
        {"ax", K::byte, 2, 0, 255, 10, {.hi = 100}},
        {"ay", K::byte, 3, 0, 255, 10, {.hi = 100}},
        // Half a turn either way; the bound takes in the Single of pi and its six-decimal
        // text. Shown and typed in degrees, wrapping into one turn.
        {"phase", K::float32, 4, -3.1416, 3.1416, 0.0, {.scale = kFltDegrees, .lo = -180, .hi = 180}}},
       -1,
       -1,
       187},
      {"twirl",
       ZV_TEXT_NOOP("Twirl"),
       kFltTwirl,
       ecLayer_Transform_Twirl,
       eFltRecord::obj2,
       twirlKernel,
       {{"angle", K::int16, 0, -999, 999, 50}, {"sampler", K::byte, 2, 0, 1, 1, {.control = eFltKeyControl::hidden}}},
       -1,
       -1,
       186},
      {"chromatic-aberration",
       ZV_TEXT_NOOP("Chromatic aberration"),
       kFltChromaticAberration,
       ecLayer_Filter_Chromatic_Aberration,
       eFltRecord::obj6,
       chromaticAberrationKernel,
       {{"red.x", K::int32, 0, -50, 50, 5},
        {"red.y", K::int32, 4, -50, 50, 5},
        {"green.x", K::int32, 8, -50, 50, 0},
        {"green.y", K::int32, 12, -50, 50, 0},
        {"blue.x", K::int32, 16, -50, 50, -5},
        {"blue.y", K::int32, 20, -50, 50, -5}},
       -1,
       -1,
       202,
       {},
       eFltCommand::dialog,
       {},
       eFltDialog::rows,
       {.simpleShifts = kAberrationShifts}},
      cloudsRow("clouds", ZV_TEXT_NOOP("Clouds"), 1, 179),
      // Clouds 2: the same record with the other blend, a command of its own.
      cloudsRow("clouds-2", ZV_TEXT_NOOP("Clouds in colour"), 17, 180),
      {"plasma",
       ZV_TEXT_NOOP("Plasma"),
       kFltPlasma,
       ecLayer_Draw_Plasma,
       eFltRecord::obj4,
       plasmaKernel,
       {{"seed", K::int32, 0, 0, 2147483647, 0},
        {"grey",
         K::flag,
         4,
         0,
         1,
         0,
         {.control = eFltKeyControl::radioPair,
          .caption = ZV_TEXT_NOOP("Colour"),
          .caption2 = ZV_TEXT_NOOP("Grey")}},
        // The contrast and opacity are typed in percent; the record keeps its own units.
        {"roughness",
         K::int16,
         6,
         0,
         32767,
         256,
         {.caption = ZV_TEXT_NOOP("Contrast %"), .perCent = 256, .lo = 1, .hi = 1000}},
        {"blend",
         K::byte,
         8,
         1,
         22,
         1,
         {.control = eFltKeyControl::blendMode, .caption = ZV_TEXT_NOOP("Blend mode")}},
        {"opacity",
         K::byte,
         9,
         0,
         255,
         255,
         {.caption = ZV_TEXT_NOOP("Opacity %"), .perCent = 255, .lo = 1, .hi = 100}}},
       -1,
       0,
       182},
      {"clouds-rock",
       ZV_TEXT_NOOP("Clouds and rock"),
       kFltCloudsRock,
       ecLayer_Draw_CloudsRocks,
       eFltRecord::obj6,
       cloudRockKernel,
       {{"colour2", K::uint32, 0, 0, 4294967295.0, 0, {.control = eFltKeyControl::colour}},
        {"colour1", K::uint32, 4, 0, 4294967295.0, 16777215.0, {.control = eFltKeyControl::colour}},
        {"seed", K::int32, 8, 0, 2147483647, 0},
        {"tile-width", K::int16, 12, 20, 10000, 256},
        {"tile-height", K::int16, 14, 20, 10000, 256},
        {"contrast", K::int16, 16, 1, 1000, 100},
        // Rock's softness (clouds have none, and record 0).
        {"band", K::int16, 18, 0, 100, 0, {.caption = ZV_TEXT_NOOP("Softness"), .lo = 1, .opensAt = 50}}},
       -1,
       8,
       181,
       {},
       eFltCommand::dialog,
       {},
       eFltDialog::rows,
       {.windowColours = true,
        .modes = {.captions = {ZV_TEXT_NOOP("Clouds"), ZV_TEXT_NOOP("Rock")}, .secondKey = "band", .ownKey = "contrast"},
        .layerSize = {.caption = ZV_TEXT_NOOP("Fixed tile size"), .keys = {"tile-width", "tile-height"}}}},
      // No menu command records these any more; recordings replay them.
      {"flip-horizontal",
       ZV_TEXT_NOOP("Flip horizontal"),
       kFltFlipH,
       ecLayer_Transform_Flip_Horizontal_Filter,
       eFltRecord::none,
       flipHKernel,
       {}},
      {"flip-vertical",
       ZV_TEXT_NOOP("Flip vertical"),
       kFltFlipV,
       ecLayer_Transform_Flip_Vertical_Filter,
       eFltRecord::none,
       flipVKernel,
       {}},
      {"rotate-180",
       ZV_TEXT_NOOP("Rotate 180"),
       kFltRotate180,
       ecLayer_Transform_Rotate_180_Filter,
       eFltRecord::none,
       rotate180Kernel,
       {}},
      rotateAreaRow("rotate-area", kFltRotateArea, ecLayer_Transform_Rotate_Filter, rotateAreaKernel),
      rotateAreaRow("rotate-area2", kFltRotateArea2, ecLayer_Transform_Rotate_Filter2, rotateAreaKernel2),
      scaleAreaRow("scale-area", kFltScaleArea, ecLayer_Transform_Scale_Filter, scaleAreaKernel),
      scaleAreaRow("scale-area2", kFltScaleArea2, ecLayer_Transform_Scale_Filter2, scaleAreaKernel2),
  };
}

// Stores a value at its key's offset in the key's own width and the machine's byte order. Nothing
// is checked here: the value must already lie within the kind's range and the offset within the
// record. setFilterKey tests typed values first, and initialFilterValues relies on the table's
// defaults. A kind without a case writes nothing.
void writeKey(SFltRecord& r, const SFltKey& k, double v) {
  uint8_t* p = r.bytes + k.offset;
  switch (k.kind) {
    case K::int32: {
      // lround goes to the nearest whole number with halves away from zero, so 2.5 gives 3 and
      // -2.5 gives -3, where a plain cast would cut towards zero.
      const int32_t i = int32_t(std::lround(v));
      // Copied with memcpy because the record is an array of bytes: a write through an int32_t
      // pointer would break the aliasing rules and could be misaligned.
      std::memcpy(p, &i, 4);
      break;
    }
    case K::byte:
      *p = uint8_t(std::lround(v));
      break;
    case K::int16: {
      const int16_t i = int16_t(std::lround(v));
      std::memcpy(p, &i, 2);
      break;
    }
    case K::uint32: {
      // llround and not lround: long has 32 bits on some platforms, Windows among them, and could
      // not hold an opaque colour such as 4278190080.
      const uint32_t u = uint32_t(std::llround(v));
      std::memcpy(p, &u, 4);
      break;
    }
    case K::flag:
      *p = v != 0 ? 1 : 0;
      break;
    case K::float32: {
      // The nearest float is stored, so 0.3 is kept as about 0.300000012. filterRecordInRange
      // rounds its bounds the same way to allow for this.
      const float f = float(v);
      std::memcpy(p, &f, 4);
      break;
    }
  }
}

// Serves both as the starting value and as the value after a reset, so the two cannot drift apart.
constexpr sSize kFreshRadialBlurArea{256, 256};

// Guards the two variables below and the map in lastValues. It is not recursive, so code that
// holds it must not call the getters, the store functions or resetLastFilterValues.
std::mutex gLastLock;
bool gLastGradientMapReverse = false;              // guarded by gLastLock
sSize gLastRadialBlurArea = kFreshRadialBlurArea;  // guarded by gLastLock
// The caller must hold gLastLock, also while it uses the returned reference or an iterator.
// Records are kept by filter code, so rows that share a code, such as the two clouds rows, share
// one entry.
std::map<uint8_t, SFltRecord>& lastValues() {
  static std::map<uint8_t, SFltRecord> m;
  return m;
}

}  // namespace

// Twelve keys of four bytes each, without gaps, fill bytes 0 to 47. The bounds of x and y follow
// from the centre at 0.5 and the reach of 1.5: 0.5 - 1.5 = -1 and 0.5 + 1.5 = 2. Keys may be added
// only within kLightingRecordLen, the length recordLength gives this record.
std::vector<SFltKey> lightingRecordKeys() {
  return {{"ambient", K::uint32, 0, 0, 4294967295.0, 4294966983.0},  // 0xFFFFFEC7
          {"lightness", K::int32, 4, -100, 100, 0},
          {"kind", K::int32, 8, 0, 2, 0},
          {"intensity", K::int32, 12, 1, 500, 300},
          {"colour", K::uint32, 16, 0, 4294967295.0, 4294769129.0},  // 0xFFFCF9E9
          {"range", K::int32, 20, 1, 500, 100},
          // The top view drags the light up to 1.5 picture sizes from the centre.
          {"x", K::float32, 24, -1.0, 2.0, 0.5},
          {"y", K::float32, 28, -1.0, 2.0, 0.5},
          {"height", K::int32, 32, 0, 300, 50},
          {"heading", K::float32, 36, -3.1415927, 3.1415927, 0},
          {"pitch", K::float32, 40, 0, 1.5707964, 0},
          {"spread", K::int32, 44, 0, 180, 0}};
}

// Length in bytes of a record of the given kind. Kinds without a case give 0, among them none,
// which has no values, and block, whose commands build the record themselves. A new kind needs a
// case here, or filterRecordInRange skips its keys as lying past the end.
int32_t recordLength(eFltRecord r) {
  switch (r) {
    case eFltRecord::obj2:
      return 8;
    case eFltRecord::obj4:
      return 16;
    case eFltRecord::obj6:
      return 24;
    case eFltRecord::light:
      return kLightingRecordLen;
    case eFltRecord::floor:
      return kFltFloorParamLen;
    default:
      return 0;
  }
}

// Builds the table on the first call; the language makes that initialisation happen once even when
// several threads arrive together. The vector is const afterwards, so pointers to its rows hold
// for the rest of the run. Code called from makeTable must not call this function, because
// re-entering the initialisation is undefined.
const std::vector<SFilterInfo>& filterTable() {
  static const std::vector<SFilterInfo> t = makeTable();
  return t;
}

// Exact, case-sensitive match on the row's name, by a walk from the front. The rows of
// blockFilterEntries and the replay-only rows are not searched; null means that no table row has
// the name.
const SFilterInfo* findFilter(const std::string& name) {
  for (const SFilterInfo& f : filterTable())
    if (name == f.name) return &f;
  return nullptr;
}

namespace {
// The filters whose commands build a record of their own: the command line and the
// walks over the table's records leave them out.
const std::vector<SFilterInfo>& blockFilterEntries() {
  // Neither row has keys, so setFilterKey refuses whatever key it is given for them,
  // filterRecordInRange has nothing to test and initialFilterValues returns a record of length 0.
  static const std::vector<SFilterInfo> blocks = {
      {"gradient-map",
       ZV_TEXT_NOOP("Gradient map"),
       kFltGradientMap,
       ecLayer_Adjustment_GradientMap,
       eFltRecord::block,
       gradientMapKernel,
       {},
       -1,
       -1,
       170,
       {.form = eFltReplayForm::gradientRecord},
       eFltCommand::gradientMap,
       {},
       eFltDialog::framed},
      {"custom",
       ZV_TEXT_NOOP("Custom filter"),
       kFltCustom,
       ecLayer_Filter_Custom,
       eFltRecord::block,
       custom55Kernel,
       {},
       -1,
       -1,
       201,
       {.form = eFltReplayForm::customWeights},
       eFltCommand::custom,
       {},
       eFltDialog::framed},
  };
  return blocks;
}
}  // namespace

// Collects the rows with a non-zero menu command, first from the table and then from the block
// rows. The order is that of the rows and not of the command numbers: gradient-map, command 170,
// comes after clouds-rock, command 181. The pointers lead into static tables, so the caller does
// not own them.
std::vector<const SFilterInfo*> menuFilters() {
  std::vector<const SFilterInfo*> out;
  // The list holds pointers to the two vectors, so no table is copied and the addresses pushed
  // below are those of the lasting rows.
  for (const auto* rows : {&filterTable(), &blockFilterEntries()})
    for (const SFilterInfo& f : *rows)
      if (f.menuCommand) out.push_back(&f);
  return out;
}

// Finds the row for a code, searching the table first, then the block rows and last the
// replay-only rows. Of rows with the same code the first wins: kFltClouds gives "clouds" and not
// "clouds-2", which differs in caption, default blend and menu command but has the same kernel and
// record layout. Null means that no row has the code.
const SFilterInfo* findFilterByCode(uint8_t code) {
  for (const SFilterInfo& f : filterTable())
    if (f.code == code) return &f;
  // Built only when a code is first missing from the table, and static so that the returned
  // pointer outlives the call.
  static const std::vector<SFilterInfo> replayOnly = replayOnlyFilterEntries();
  for (const auto* rows : {&blockFilterEntries(), &replayOnly})
    for (const SFilterInfo& f : *rows)
      if (f.code == code) return &f;
  return nullptr;
}

// Writes each key's default at its offset; bytes that no key covers stay as SFltRecord starts
// them. Mosaic, for example, gets a length of 8 and the int32 16 in bytes 0 to 3.
SFltRecord initialFilterValues(const SFilterInfo& f) {
  SFltRecord r;
  r.len = recordLength(f.record);
  for (const SFltKey& k : f.keys) writeKey(r, k, k.def);
  return r;
}

// Returns a copy, so the caller can change it without the lock. If nothing is stored under the
// code, the defaults are returned but not stored. Building them under the lock is fine because
// initialFilterValues does not take gLastLock.
SFltRecord lastFilterValues(const SFilterInfo& f) {
  std::lock_guard<std::mutex> g(gLastLock);
  auto it = lastValues().find(f.code);
  return it != lastValues().end() ? it->second : initialFilterValues(f);
}

// Replaces the entry for the filter's code or creates it. The record is stored as given, without a
// range check, so it comes back unchanged from lastFilterValues.
void storeLastFilterValues(const SFilterInfo& f, const SFltRecord& r) {
  std::lock_guard<std::mutex> g(gLastLock);
  lastValues()[f.code] = r;
}

// Kept apart from the records because the gradient map's row has no keys that could hold the
// setting; false until something is stored.
bool lastGradientMapReverse() {
  std::lock_guard<std::mutex> g(gLastLock);
  return gLastGradientMapReverse;
}

void storeLastGradientMapReverse(bool reverse) {
  std::lock_guard<std::mutex> g(gLastLock);
  gLastGradientMapReverse = reverse;
}

// The area last stored, or 256 x 256 before the first store and after a reset. The radial blur's
// keys have no place for it.
sSize lastRadialBlurArea() {
  std::lock_guard<std::mutex> g(gLastLock);
  return gLastRadialBlurArea;
}

void storeLastRadialBlurArea(sSize area) {
  std::lock_guard<std::mutex> g(gLastLock);
  gLastRadialBlurArea = area;
}

// Clears the three remembered states under one hold of the lock, so no getter or store can run
// between the steps. From then on lastFilterValues returns the defaults again.
void resetLastFilterValues() {
  std::lock_guard<std::mutex> g(gLastLock);
  lastValues().clear();
  gLastGradientMapReverse = false;
  gLastRadialBlurArea = kFreshRadialBlurArea;
}

// The counterpart of writeKey: reads the key's bytes back as a double, which holds every int32,
// uint32 and float exactly. A flag comes back as its raw byte, so a record with 2 in a flag reads
// as 2 and fails against the bound of 1 instead of passing as set. The caller must make sure that
// the key lies within the record.
double filterKeyValue(const SFltRecord& r, const SFltKey& k) {
  const uint8_t* p = r.bytes + k.offset;
  switch (k.kind) {
    case K::int32: {
      int32_t i;
      std::memcpy(&i, p, 4);
      return i;
    }
    case K::byte:
    case K::flag:
      return *p;
    case K::int16: {
      int16_t i;
      std::memcpy(&i, p, 2);
      return i;
    }
    case K::uint32: {
      uint32_t u;
      std::memcpy(&u, p, 4);
      return u;
    }
    case K::float32: {
      float f;
      std::memcpy(&f, p, 4);
      return f;
    }
  }
  // Reached only for a kind that has no case above.
  return 0;
}

// Checks a record against its filter's keys and stops at the first that fails, naming it in why;
// on success why is left untouched. With floatsOnly, integer and flag keys are skipped and a float
// needs only to be finite, so one outside its bounds still passes.
bool filterRecordInRange(const SFilterInfo& f, const SFltRecord& r, std::string& why, bool floatsOnly) {
  for (const SFltKey& k : f.keys) {
    // Seeds are not checked here, although setFilterKey holds typed ones to the key's bounds. A
    // key that starts at or past the record's end is skipped too, so a shorter record is judged by
    // the keys it has.
    if (std::strcmp(k.name, "seed") == 0 || int32_t(k.offset) >= r.len) continue;
    if (floatsOnly && k.kind != K::float32) continue;
    const double v = filterKeyValue(r, k);
    // A stored float is the bound's float too: 0.01 is kept as 0.00999999978, below the
    // double 0.01, and must still pass where the same value was accepted when it was set.
    const double lo = k.kind == K::float32 ? double(float(k.min)) : k.min;
    // The upper bound needs this as much as the lower one: 3.1415927 becomes about 3.14159274 as a
    // float, so a heading stored at its maximum would exceed the double bound.
    const double hi = k.kind == K::float32 ? double(float(k.max)) : k.max;
    // The test for finite values stands outside the bounds because it is the only one left under
    // floatsOnly; NaN and the infinities fail in either mode.
    if (std::isfinite(v) && (floatsOnly || (v >= lo && v <= hi))) continue;
    char text[160];
    // Nine significant digits are enough to tell any two floats apart, so a value just past its
    // bound does not print like the bound. Whole numbers print without decimals: a mosaic size of
    // 300 gives "mosaic: size 300 outside 2 .. 255".
    const char* form =
        k.kind == K::float32 ? "%s: %s %.9g outside %.9g .. %.9g" : "%s: %s %.0f outside %.9g .. %.9g";
    // snprintf cuts a message that is too long for the buffer and still ends it with a null, so
    // the assignment below is well defined.
    std::snprintf(text, sizeof text, form, f.name, k.name, v, k.min, k.max);
    why = text;
    return false;
  }
  return true;
}

// Parses a typed value and writes it into the record under the named key. The tests run in a fixed
// order, number, bounds, whole number, and the record changes only after all have passed; on
// failure it is untouched and why holds the reason. The record should already have its length and
// other values, for instance from initialFilterValues, because only this key's bytes are written.
bool setFilterKey(const SFilterInfo& f, SFltRecord& r, const std::string& key, const std::string& value,
                  std::string& why) {
  for (const SFltKey& k : f.keys) {
    if (key != k.name) continue;
    char* end = nullptr;
    const double v = std::strtod(value.c_str(), &end);
    // After strtod, end points at the first character not used, so "12px" is refused at the p. The
    // empty text needs its own test: there end points at the terminator and the value is 0, which
    // would pass as a number. strtod also reads "inf" and "nan" and turns "1e999" into infinity,
    // hence the test for finite values.
    if (value.empty() || *end || !std::isfinite(v)) {
      why = "bad number '" + value + "' for " + key;
      return false;
    }
    // Must come before writeKey, whose narrowing casts would otherwise change the value: 300 for a
    // byte key would be stored as 44.
    if (v < k.min || v > k.max) {
      why = key + " must lie within " + std::to_string(k.min) + " .. " + std::to_string(k.max);
      return false;
    }
    // Refuses fractions instead of rounding them: "2.5" for the mosaic's size lies within 2 to 255
    // but stops here. "1e2" passes, since it is the whole number 100.
    if (k.kind != K::float32 && v != std::floor(v)) {
      why = key + " takes a whole number";
      return false;
    }
    writeKey(r, k, v);
    return true;
  }
  // Reached when no key has the name, which for a filter without keys, such as sharpen, is the
  // outcome for every name.
  why = "no key '" + key + "' for " + f.name;
  return false;
}

}  // namespace zv
