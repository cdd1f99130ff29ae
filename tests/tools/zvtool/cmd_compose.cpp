// zvtool compose SCRIPT OUT.bmp [--version HEX] [--level N]
// Builds a document from a small script (its layers added through the document's layer
// list), merges it, and writes merged level N (0, the paper size, by default; each further
// level half the previous) with the engine's BMP writer (32-bit on a transparent paper,
// else 24-bit). One instruction a line, bottom
// of the stack first; blank lines and lines starting with # are ignored:
//   paper W H transparent|RRGGBB
//   layer FILE.bmp MODE OPACITY [X Y] [hidden] [clip] [name NAME]
//   setbegin MODE OPACITY [hidden]
//   setend
//   mask FILE.bmp        the mask of the entry on the line above (a layer, or a set after
//                        its setend), from a grey 24- or 32-bit BMP placed at that layer's
//                        position; outside it the mask reveals (255)
//   paint INDEX X Y W H AARRGGBB   an edit made after the document is merged: the paper box
//                        of layer list entry INDEX is filled with the colour, and only that
//                        box is merged again (on every level)
// MODE is the layer mode's name without its LM_ prefix; OPACITY 0..255; X Y the paper
// position of the layer image's top-left corner. A 24-bit layer file is opaque; a 32-bit
// one keeps its alpha. Relative file names are taken from the script's folder.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Registry.h"
#include "document/Paper.h"
#include "pixels/TrueCnvsBmp.h"

namespace {

// Exactly n hexadecimal digits: no sign, no space, no 0x (strtoul would take them).
bool allHex(const std::string& t, size_t n) {
  if (t.size() != n || n == 0) return false;
  for (char c : t)
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

using namespace zv;

const char* const kModeNames[LM_COUNT] = {
    "MUL",       "ADD",        "SUB",    "STD",         "SCR",        "OVLY",     "HARDLIGHT",  "SOFTLIGHT",
    "DIF",       "EXCLUSION",  "DARK",   "LIGHT",       "BURN",       "DODGE",    "HUE",        "SATURATION",
    "COLOR",     "LUMINOSITY", "SUBNEG", "LINEARLIGHT", "VIVIDLIGHT", "PINLIGHT", "PASSTHROUGH"};

struct ScriptError {
  int status;
  std::string text;
};

[[noreturn]] void fail(int line, const std::string& msg, int status = zvtool::kUsageError) {
  throw ScriptError{status, "line " + std::to_string(line) + ": " + msg};
}

int parseNum(const std::string& s, int lo, int hi, int line, const char* what) {
  char* end = nullptr;
  const long v = std::strtol(s.c_str(), &end, 10);
  if (s.empty() || *end || v < lo || v > hi) fail(line, std::string("bad ") + what + " '" + s + "'");
  return int(v);
}

TLayerMode parseMode(const std::string& s, int line) {
  for (int m = 0; m < LM_COUNT; ++m)
    if (s == kModeNames[m]) return TLayerMode(m);
  fail(line, "unknown mode '" + s + "'");
}

// Loads a 24- or 32-bit BMP upright; a 24-bit file becomes opaque.
void loadImage(TMTC& img, const std::string& path, int line) {
  const TStatus st = loadBitmapStatus(img, path);
  if (st != ST_OK) fail(line, "cannot read '" + path + "'", int(st));
  const size_t rowBytes = size_t(img.width()) * 4;
  for (int32_t top = 0, bottom = img.height() - 1; top < bottom; ++top, --bottom) {
    auto* a = static_cast<uint8_t*>(img.seek(0, top));
    auto* b = static_cast<uint8_t*>(img.seek(0, bottom));
    std::swap_ranges(a, a + rowBytes, b);
  }
  std::ifstream f(path, std::ios::binary);
  uint8_t hdr[30] = {};
  f.read(reinterpret_cast<char*>(hdr), 30);
  if ((hdr[28] | (hdr[29] << 8)) == 24) img.setAlphaAll(255);
}

std::string resolve(const std::string& dir, const std::string& name) {
  if (name.empty() || name[0] == '/' || dir.empty()) return name;
  return dir + "/" + name;
}

int runCompose(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "zvtool compose: SCRIPT OUT.bmp [--version HEX] [--level N]\n");
    return zvtool::kUsageError;
  }
  int32_t version = 0xC0000, level = 0;
  for (int i = 3; i < argc; i += 2) {
    char* end = nullptr;
    const char* v = i + 1 < argc ? argv[i + 1] : "";
    if (std::strcmp(argv[i], "--version") == 0) {
      version = int32_t(std::strtoul(v, &end, 16));
      if (!allHex(v, std::strlen(v)) || std::strlen(v) > 8) end = nullptr;
    } else if (std::strcmp(argv[i], "--level") == 0) {
      level = int32_t(std::strtol(v, &end, 10));
      if (level < 0 || level >= kMergedLevels) end = nullptr;
    }
    if (!end || *end || !*v) {
      std::fprintf(stderr, "zvtool compose: bad option %s\n", argv[i]);
      return zvtool::kUsageError;
    }
  }
  const std::string script = argv[1];
  const std::string dir = script.find('/') == std::string::npos ? "" : script.substr(0, script.rfind('/'));
  std::ifstream in(script);
  if (!in) {
    std::fprintf(stderr, "zvtool compose: cannot open %s\n", script.c_str());
    return ST_FILE_NOT_OPEN;
  }
  try {
    TPaper paper(nullptr, 64, 64);
    paper.writeLayerBindVersion(uint32_t(version));
    CLayerMngr& mngr = *paper.getLayerMngr();
    bool havePaper = false, transparent = false;
    uint32_t bg = 0;
    std::vector<CLayerData*> openSets;  // end entries of the sets still open
    struct SPaint {
      int line;
      int32_t index;
      sBox box;
      uint32_t color;
    };
    std::vector<SPaint> paints;
    CLayerData* last = nullptr;
    TPoint lastPos{0, 0};
    std::string text;
    for (int line = 1; std::getline(in, text); ++line) {
      std::istringstream ls(text);
      std::vector<std::string> w;
      for (std::string t; ls >> t;) w.push_back(t);
      if (w.empty() || w[0][0] == '#') continue;
      const std::string& cmd = w[0];
      if (cmd == "paper") {
        if (havePaper || w.size() != 4) fail(line, "paper W H transparent|RRGGBB, once, first");
        const int W = parseNum(w[1], 1, 10000, line, "width"), H = parseNum(w[2], 1, 10000, line, "height");
        transparent = w[3] == "transparent";
        if (!transparent) {
          if (!allHex(w[3], 6)) fail(line, "bad colour '" + w[3] + "'");
          bg = uint32_t(std::strtoul(w[3].c_str(), nullptr, 16));
        }
        paper.changePaperSize(paper.FlowImage(), W, H);
        if (transparent)
          paper.switchVisCanvasColor(false, false, false, false);
        else
          paper.changePaperColor(bg);
        havePaper = true;
        continue;
      }
      if (!havePaper) fail(line, "paper must come first");
      const int32_t at = openSets.empty() ? mngr.getLayerCount() : openSets.back()->index;
      if (cmd == "layer") {
        if (w.size() < 4) fail(line, "layer FILE MODE OPACITY [X Y] [hidden] [clip] [name NAME]");
        TMTC img;
        loadImage(img, resolve(dir, w[1]), line);
        const TLayerMode mode = parseMode(w[2], line);
        const int op = parseNum(w[3], 0, 255, line, "opacity");
        TPoint pos{0, 0};
        bool hidden = false, clip = false;
        std::string name;
        size_t k = 4;
        if (k + 1 < w.size() && w[k] != "hidden" && w[k] != "clip" && w[k] != "name") {
          pos = {parseNum(w[k], -100000, 100000, line, "X"), parseNum(w[k + 1], -100000, 100000, line, "Y")};
          k += 2;
        }
        for (; k < w.size(); ++k) {
          if (w[k] == "hidden")
            hidden = true;
          else if (w[k] == "clip")
            clip = true;
          else if (w[k] == "name" && k + 1 < w.size())
            name = w[++k];
          else
            fail(line, "unexpected '" + w[k] + "'");
        }
        const int32_t idx = mngr.insertLayer(at, img.width(), img.height(), mode, false, uint8_t(op), !hidden);
        if (idx < 0) fail(line, "cannot add the layer", ST_OUT_OF_MEMORY);
        CLayerData* l = mngr.getLayer(idx);
        if (!l->bltFrom(img, {0, 0}, 255, {0, 0, img.width(), img.height()}))
          fail(line, "cannot fill the layer", ST_OUT_OF_MEMORY);
        l->ViewPos = {-pos.x, -pos.y};
        l->ChangeUnderLyrClip(clip);
        if (!name.empty()) l->title = name;
        last = l;
        lastPos = pos;
      } else if (cmd == "setbegin") {
        if (w.size() < 3 || w.size() > 4 || (w.size() == 4 && w[3] != "hidden"))
          fail(line, "setbegin MODE OPACITY [hidden]");
        const TLayerMode mode = parseMode(w[1], line);
        const int op = parseNum(w[2], 0, 255, line, "opacity");
        const int32_t e = mngr.InsertLayerSet(at, mode, "set", 255, w.size() != 4);
        if (e < 0) fail(line, "cannot add the set", ST_OUT_OF_MEMORY);
        mngr.getLayer(e)->setOpacity(uint8_t(op));
        openSets.push_back(mngr.getLayer(e));
        last = nullptr;
      } else if (cmd == "setend") {
        if (openSets.empty()) fail(line, "setend without setbegin");
        last = openSets.back();
        lastPos = {0, 0};
        openSets.pop_back();
      } else if (cmd == "mask") {
        if (w.size() != 2 || !last) fail(line, "mask FILE after a layer or setend");
        TMTC img;
        loadImage(img, resolve(dir, w[1]), line);
        TChannel ch(img.width(), img.height());
        if (!ch.isEnable()) fail(line, "out of memory", ST_OUT_OF_MEMORY);
        for (int32_t y = 0; y < img.height(); ++y)
          for (int32_t x = 0; x < img.width(); ++x) *ch.byteAt(x, y) = img.pixel(x, y)->G;
        if (!last->CreateLayerMask(ch, lastPos.x, lastPos.y, 255)) fail(line, "cannot make the mask", ST_OUT_OF_MEMORY);
      } else if (cmd == "paint") {
        if (w.size() != 7 || w[6].size() != 8) fail(line, "paint INDEX X Y W H AARRGGBB");
        if (!allHex(w[6], 8)) fail(line, "bad colour '" + w[6] + "'");
        const uint32_t col = uint32_t(std::strtoul(w[6].c_str(), nullptr, 16));
        paints.push_back({line, parseNum(w[1], 0, 100000, line, "index"),
                          {parseNum(w[2], -100000, 100000, line, "X"), parseNum(w[3], -100000, 100000, line, "Y"),
                           parseNum(w[4], 0, 100000, line, "W"), parseNum(w[5], 0, 100000, line, "H")},
                          col});
      } else {
        fail(line, "unknown instruction '" + cmd + "'");
      }
    }
    if (!havePaper) throw ScriptError{zvtool::kUsageError, "no paper"};
    if (!openSets.empty()) throw ScriptError{zvtool::kUsageError, "a set is not closed"};
    paper.makeMergedImage();
    for (const SPaint& pt : paints) {
      if (!mngr.chkIndex(pt.index) || mngr.getLayer(pt.index)->layerType() != ltRaster)
        fail(pt.line, "no raster layer at index " + std::to_string(pt.index));
      CLayerData& l = *mngr.getLayer(pt.index);
      sBox b{pt.box.x + l.ViewPos.x, pt.box.y + l.ViewPos.y, pt.box.w, pt.box.h};
      l.imageTC->maskImage(b, 0xFFFFFFFFu, pt.color);
      l.updateMipmapCaches(sBox{pt.box.x + l.ViewPos.x, pt.box.y + l.ViewPos.y, pt.box.w, pt.box.h}, false);
      paper.UpdateMergedImages(&pt.box);
    }
    TTC* merged = paper.GetMergedImage(level);
    if (!merged || !merged->isEnable()) return ST_OUT_OF_MEMORY;
    const TMTC& out = *merged;
    const TStatus st = transparent ? saveBitmap32Status(out, argv[2], 96) : saveBitmapStatus(out, argv[2], 96);
    if (st != ST_OK) {
      std::fprintf(stderr, "zvtool compose: cannot write %s\n", argv[2]);
      return int(st);
    }
    return 0;
  } catch (const ScriptError& e) {
    std::fprintf(stderr, "zvtool compose: %s\n", e.text.c_str());
    return e.status;
  }
}

}  // namespace

ZVTOOL_COMMAND(compose, "compose", "SCRIPT OUT.bmp [--version HEX] [--level N]  merge a layer script into a BMP",
               runCompose);
