// zvtool blend MODE [--kernel blt|mix|put|puta|merge] [--legacy]
// Reads lines "db dg dr da sb sg sr sa opacity" (decimal bytes) and prints the blended
// destination "b g r a" per line. Weights are what the engine's callers hand the kernel:
//   mix   (default) the mode's fnMix as layer compositing calls it: the blt loop's weight
//         opacity*sa/255 (pass-through: the blend loop's whole pixel with the opacity);
//   blt   the mode's fnBlt with the blt loop's weight opacity*sa/255;
//   put   fnPut with weight opacity;  puta  fnPutA with weight opacity;
//   merge the layer-merge kernel with w = opacity (the source layer's opacity).
// --legacy takes the older kernels of the saturation (blt, mix) and pass-through (mix) modes.
#include <cstdio>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "Registry.h"
#include "pixels/BlendKernels.h"
#include "pixels/BlendPut.h"
#include "pixels/BlendRows.h"

namespace {

const char* const kModeNames[zv::LM_COUNT] = {
    "MUL",   "ADD",        "SUB",    "STD",         "SCR",        "OVLY",     "HARDLIGHT",  "SOFTLIGHT",
    "DIF",   "EXCLUSION",  "DARK",   "LIGHT",       "BURN",       "DODGE",    "HUE",        "SATURATION",
    "COLOR", "LUMINOSITY", "SUBNEG", "LINEARLIGHT", "VIVIDLIGHT", "PINLIGHT", "PASSTHROUGH"};

enum class Family { blt, mix, put, puta, merge };

int usageError(const std::string& msg) {
  std::fprintf(stderr, "zvtool blend: %s\n", msg.c_str());
  return zvtool::kUsageError;
}

// Parses nine decimal bytes; false for anything else on the line.
bool parseLine(const std::string& line, unsigned (&v)[9]) {
  std::istringstream in(line);
  for (unsigned& x : v) {
    std::string tok;
    if (!(in >> tok) || tok.size() > 3 || tok.find_first_not_of("0123456789") != std::string::npos)
      return false;
    x = static_cast<unsigned>(std::stoul(tok));
    if (x > 255) return false;
  }
  std::string rest;
  return !(in >> rest);
}

int runBlend(int argc, char** argv) {
  if (argc < 2) return usageError("missing MODE");
  int mode = -1;
  for (int m = 0; m < zv::LM_COUNT; ++m)
    if (std::strcmp(argv[1], kModeNames[m]) == 0) mode = m;
  if (mode < 0) return usageError(std::string("unknown mode '") + argv[1] + "'");
  Family family = Family::mix;
  bool legacy = false;
  for (int i = 2; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--legacy") {
      legacy = true;
    } else if (a == "--kernel" && i + 1 < argc) {
      const std::string k = argv[++i];
      if (k == "blt")
        family = Family::blt;
      else if (k == "mix")
        family = Family::mix;
      else if (k == "put")
        family = Family::put;
      else if (k == "puta")
        family = Family::puta;
      else if (k == "merge")
        family = Family::merge;
      else
        return usageError("unknown kernel '" + k + "'");
    } else {
      return usageError("unexpected argument '" + a + "'");
    }
  }

  const zv::SModeKernels& mk = *zv::modeKernels(static_cast<uint32_t>(mode));
  zv::fptrPixelPut4core kernel = nullptr;
  switch (family) {
    case Family::blt:
      kernel = mk.fnBlt;
      break;
    case Family::mix:
      kernel = mk.fnMix;
      break;
    case Family::put:
      kernel = mk.fnPut;
      break;
    case Family::puta:
      kernel = mk.fnPutA;
      break;
    case Family::merge:
      kernel = mk.fnMerge;
      break;
  }
  if (legacy && mode == zv::LM_SATURATION && family == Family::blt) kernel = zv::bltSATURATION_Old;
  if (legacy && mode == zv::LM_SATURATION && family == Family::mix) kernel = zv::mixSATURATION_Old;
  if (legacy && mode == zv::LM_PASSTHROUGH && family == Family::mix) kernel = zv::mixPASSTHROUGH_Old;
  // The blt loop weighs by the source alpha; pass-through mixes through the blend loop.
  const bool bltLoop = family == Family::blt || (family == Family::mix && mode != zv::LM_PASSTHROUGH);

  std::vector<zv::sBGRA> dst, src;
  std::vector<uint8_t> opacity;
  std::string line;
  size_t lineNo = 0;
  while (std::getline(std::cin, line)) {
    ++lineNo;
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    unsigned v[9];
    if (!parseLine(line, v))
      return usageError("line " + std::to_string(lineNo) +
                        ": expected nine bytes 'db dg dr da sb sg sr sa opacity'");
    dst.push_back({static_cast<uint8_t>(v[0]), static_cast<uint8_t>(v[1]), static_cast<uint8_t>(v[2]),
                   static_cast<uint8_t>(v[3])});
    src.push_back({static_cast<uint8_t>(v[4]), static_cast<uint8_t>(v[5]), static_cast<uint8_t>(v[6]),
                   static_cast<uint8_t>(v[7])});
    opacity.push_back(static_cast<uint8_t>(v[8]));
  }

  // Runs of equal opacity go through the row loop layer compositing uses (packed where
  // the kernel has a packed row).
  for (size_t i = 0; i < dst.size();) {
    size_t j = i + 1;
    if (bltLoop) {
      while (j < dst.size() && opacity[j] == opacity[i]) ++j;
      zv::blendRow(kernel, dst.data() + i, src.data() + i, j - i, opacity[i]);
    } else {
      kernel(&dst[i], src[i].u32(), opacity[i]);
    }
    i = j;
  }
  std::string out;
  out.reserve(dst.size() * 16);
  for (const zv::sBGRA& p : dst) {
    out += std::to_string(p.B) + ' ' + std::to_string(p.G) + ' ' + std::to_string(p.R) + ' ' +
           std::to_string(p.A);
    out += '\n';
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
  return 0;
}

}  // namespace

ZVTOOL_COMMAND(
    blend, "blend",
    "MODE [--kernel blt|mix|put|puta|merge] [--legacy]  < lines 'db dg dr da sb sg sr sa opacity'\n"
    "      prints 'b g r a' per line; MODE is MUL, ADD, ..., PASSTHROUGH. Default kernel: the mode's\n"
    "      fnMix as layer compositing calls it (weight opacity*sa/255; pass-through: weight opacity)",
    runBlend);
