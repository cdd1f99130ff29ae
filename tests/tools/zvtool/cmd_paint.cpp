// zvtool paint SAMPLES OUT.bmp [--size W H] [--brush NAME=VALUE ...] [--seed N] [--record OUT.ze6]
//              [--save OUT.zvi]
// Paints one pen stroke onto a new paper at the sixth paint level, as a user stroke
// (recorded, backed up for undo, written into the layer at pen-up), and writes the
// layer as a 32-bit BMP.
//   SAMPLES   one sample a line: time x y pressure (time is not used); blank lines and
//             lines starting with # are skipped; nan and inf are taken as they are (the
//             stroke ends at such a sample). As the document window does, a stroke ends
//             after 60,000 samples, and the pen leaves the paper with a sample of
//             pressure 0 at the last position, unless the last sample has pressure 0.
//             Every sample of pressure 0 is sent as an end, as the replay takes it.
//   --size    paper size, 1 .. 8192 each way and at most 2^24 pixels (default 1024 768);
//             the paper is white and opaque
//   --brush   brush fields by their table names (diameter=20 diameterJitter=50 ...):
//             numbers, flags as 0/1/true/false, colours as 0xAARRGGBB. The engine's
//             defaults hold except diameter 10, opacity 100 and colour 0xFF000000, so
//             that a bare run shows the stroke. The colour is also the pen's draw colour.
//   --seed    seeds the generator the stroke draws its jitter seed from (default:
//             the random seed of the new paper)
//   --record  saves the recording as an event file
//   --save    saves the painted document with its recording as a .zvi file
// Prints "seed S box X Y W H" (the stroke's jitter seed and its box on the paper).
// Exit status: 0, 64 for a bad command line (an unknown brush field is named on
// stderr), the samples file's status (4 missing, 6 unreadable, 9 malformed line,
// 37 no sample), or the status of the write that failed.
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <limits>
#include <string>
#include <vector>

#include "../../document/paperEventDoc.h"
#include "Registry.h"
#include "brush/Stroke.h"
#include "brush/Stroke6.h"
#include "docfile/DocFile.h"
#include "document/Paper.h"
#include "events/evntFile.h"
#include "pixels/TrueCnvsBmp.h"

namespace {

using namespace zv;

constexpr TStatus kNothingRead = 37;
constexpr size_t kMaxStrokeSamples = 60000;
constexpr int32_t kMaxSide = 8192;
constexpr int64_t kMaxArea = int64_t(1) << 24;
constexpr size_t kMaxLine = 1024;

struct Sample {
  float x, y, p;
};

// One sample a line: four numbers, nothing else.
bool parseSampleLine(const std::string& line, Sample& s) {
  const char* c = line.c_str();
  double v[4];
  for (double& d : v) {
    char* end = nullptr;
    errno = 0;
    d = std::strtod(c, &end);
    if (end == c) return false;
    c = end;
  }
  while (*c == ' ' || *c == '\t' || *c == '\r') ++c;
  if (*c != '\0') return false;
  s = {float(v[1]), float(v[2]), float(v[3])};
  return true;
}

// One line without its end into line; false at the end of the file. Stops at kMaxLine + 1
// characters so that an endless line costs nothing.
bool readLine(FILE* f, std::string& line, bool& ended) {
  line.clear();
  int c;
  while ((c = std::fgetc(f)) != EOF) {
    if (c == '\n') return ended = true;
    line.push_back(char(c));
    if (line.size() > kMaxLine) return !(ended = false);
  }
  ended = true;
  return !line.empty();
}

TStatus readSamples(const std::string& path, std::vector<Sample>& out) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    std::fprintf(stderr, "%s: cannot open\n", path.c_str());
    return errno == ENOENT ? ST_FILE_NOT_FOUND : ST_FILE_NOT_OPEN;
  }
  std::unique_ptr<FILE, int (*)(FILE*)> guard(f, std::fclose);
  std::string line;
  bool ended = true;
  int64_t lineNo = 0;
  while (readLine(f, line, ended)) {
    ++lineNo;
    if (!ended) {
      std::fprintf(stderr, "%s:%lld: line too long\n", path.c_str(), (long long)lineNo);
      return ST_READ_FAILED;
    }
    // A NUL byte would end the line early for the number parser: such a line is no sample.
    if (line.find('\0') != std::string::npos) {
      std::fprintf(stderr, "%s:%lld: NUL byte in the line\n", path.c_str(), (long long)lineNo);
      return ST_READ_FAILED;
    }
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    const size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos || line[first] == '#') continue;
    Sample s;
    if (!parseSampleLine(line, s)) {
      std::fprintf(stderr, "%s:%lld: not a sample (time x y pressure)\n", path.c_str(), (long long)lineNo);
      return ST_READ_FAILED;
    }
    // nan and inf end the stroke as they are; any other pressure lies in 0 .. 1.
    if (std::isfinite(s.p) && (s.p < 0 || s.p > 1)) {
      std::fprintf(stderr, "%s:%lld: pressure %g outside 0 .. 1\n", path.c_str(), (long long)lineNo,
                   double(s.p));
      return ST_READ_FAILED;
    }
    if (out.size() < kMaxStrokeSamples) out.push_back(s);
  }
  if (std::ferror(f)) {
    std::fprintf(stderr, "%s: cannot read\n", path.c_str());
    return ST_READ_FAILED;
  }
  if (out.empty()) std::fprintf(stderr, "%s: no sample\n", path.c_str());
  return out.empty() ? kNothingRead : ST_OK;
}

bool parseInt(const char* t, int64_t lo, int64_t hi, int64_t& v) {
  char* end = nullptr;
  errno = 0;
  const long long n = std::strtoll(t, &end, 0);
  if (end == t || *end != '\0' || errno == ERANGE || n < lo || n > hi) return false;
  v = n;
  return true;
}

bool parseFloat(const char* t, double lo, double hi, double& v) {
  char* end = nullptr;
  const double d = std::strtod(t, &end);
  if (end == t || *end != '\0' || !std::isfinite(d) || d < lo || d > hi) return false;
  v = d;
  return true;
}

// Sets one field of b from NAME=VALUE. 64 with a message when it cannot.
int setBrushField(TBrushParam& b, const std::string& arg) {
  const size_t eq = arg.find('=');
  const std::string name = arg.substr(0, eq);
  const SBrushFieldInfo* f = nullptr;
  for (int i = 0; i < bptCount; ++i)
    if (name == brushFieldTable()[i].name) f = &brushFieldTable()[i];
  if (!f || f->kind == TBrushFieldKind::Pointer) {
    std::fprintf(stderr, "unknown brush field: %s\n", name.c_str());
    return zvtool::kUsageError;
  }
  if (eq == std::string::npos) {
    std::fprintf(stderr, "brush field %s: no value (NAME=VALUE)\n", name.c_str());
    return zvtool::kUsageError;
  }
  const char* value = arg.c_str() + eq + 1;
  uint8_t* at = reinterpret_cast<uint8_t*>(&b) + f->offset;
  bool ok = false;
  switch (f->kind) {
    case TBrushFieldKind::Float: {
      double d;
      if ((ok = parseFloat(value, f->minValue, f->maxValue, d))) {
        const float v = float(d);
        std::memcpy(at, &v, 4);
      }
      break;
    }
    case TBrushFieldKind::Byte:
    case TBrushFieldKind::Int: {
      const bool byte = f->kind == TBrushFieldKind::Byte;
      const int64_t hi = f->maxValue > float(INT32_MAX) ? INT32_MAX : int64_t(f->maxValue);
      int64_t n;
      if ((ok = parseInt(value, int64_t(f->minValue), byte ? std::min<int64_t>(hi, 255) : hi, n))) {
        if (byte) {
          *at = uint8_t(n);
        } else {
          const int32_t v = int32_t(n);
          std::memcpy(at, &v, 4);
        }
      }
      break;
    }
    case TBrushFieldKind::Flag: {
      const std::string v = value;
      ok = v == "0" || v == "1" || v == "true" || v == "false";
      const BOOL32 x = v == "1" || v == "true" ? 1 : 0;
      if (ok) std::memcpy(at, &x, 4);
      break;
    }
    case TBrushFieldKind::Color: {
      int64_t n;
      if ((ok = parseInt(value, 0, 0xFFFFFFFFll, n))) {
        const uint32_t v = uint32_t(n);
        std::memcpy(at, &v, 4);
      }
      break;
    }
    case TBrushFieldKind::Pointer:
      break;
  }
  if (!ok) std::fprintf(stderr, "brush field %s: bad value %s\n", name.c_str(), value);
  return ok ? 0 : zvtool::kUsageError;
}

struct Options {
  std::string samples, out, record, save;
  int32_t w = 1024, h = 768;
  bool seeded = false;
  uint32_t seed = 0;
  TBrushParam brush{};
};

int parseOptions(int argc, char** argv, Options& o) {
  if (argc < 3) return zvtool::kUsageError;
  o.samples = argv[1];
  o.out = argv[2];
  o.brush.Init();
  o.brush.diameter = 10.0f;
  o.brush.opacity = 100.0f;
  o.brush.color = sBGRA::fromU32(0xFF000000u);
  for (int i = 3; i < argc; ++i) {
    const std::string a = argv[i];
    int64_t n, m;
    if (a == "--size" && i + 2 < argc && parseInt(argv[i + 1], 1, kMaxSide, n) &&
        parseInt(argv[i + 2], 1, kMaxSide, m)) {
      if (n * m > kMaxArea) {
        std::fprintf(stderr, "paper too big: %lld x %lld\n", (long long)n, (long long)m);
        return zvtool::kUsageError;
      }
      o.w = int32_t(n);
      o.h = int32_t(m);
      i += 2;
    } else if (a == "--seed" && i + 1 < argc && parseInt(argv[i + 1], 0, 0xFFFFFFFFll, n)) {
      o.seeded = true;
      o.seed = uint32_t(n);
      ++i;
    } else if (a == "--save" && i + 1 < argc && argv[i + 1][0] != '\0') {
      o.save = argv[++i];
    } else if (a == "--record" && i + 1 < argc && argv[i + 1][0] != '\0') {
      o.record = argv[++i];
    } else if (a == "--brush" && i + 1 < argc && std::strncmp(argv[i + 1], "--", 2) != 0) {
      while (i + 1 < argc && std::strncmp(argv[i + 1], "--", 2) != 0)
        if (int st = setBrushField(o.brush, argv[++i])) return st;
    } else {
      std::fprintf(stderr, "bad argument: %s\n", a.c_str());
      return zvtool::kUsageError;
    }
  }
  return 0;
}

// The document window as the paper sees it: the pen state it paints with.
struct PaintHost : IPaperHost {
  TStroke* pen = nullptr;
  TStroke* mainStroke() const override { return pen; }
};

// A new document of one opaque white layer, recorded as created, ready to paint.
bool makePaper(TPaper& paper, int32_t w, int32_t h) {
  if (paper.eventEditCreate("paint", paper.FlowImage(), w, h, w, h, 72, false, false) != ST_OK) return false;
  return paper.startPaintMode();
}

void paintStroke(TPaper& paper, TStroke& pen, const std::vector<Sample>& s, sBox& box) {
  // The recording keeps a sample's position and pressure, not its role: a sample of
  // pressure 0 is an end to the player, and so it is here.
  auto packet = [&](size_t i) {
    return TStrokePacket{uint8_t(s[i].p == 0.0f ? siEndStroke : siStroking), s[i].x, s[i].y, s[i].p, 0.0f};
  };
  TStrokePacket p = packet(0);
  p.info = siBeginStroke;
  paper.eventStrokeBegin6(&pen, &p, true);
  for (size_t i = 1; i < s.size(); ++i) {
    p = packet(i);
    paper.eventStrokeAdd6(&pen, &p, true);
  }
  // As the document window does, the pen leaves the paper where it last was, with a
  // sample of pressure 0 (unless the last sample already is one); a single sample is
  // a tap that lifts there too.
  if (s.size() == 1 || s.back().p != 0.0f) {
    p = TStrokePacket{siEndStroke, s.back().x, s.back().y, 0.0f, 0.0f};
    paper.eventStrokeAdd6(&pen, &p, true);
  }
  paper.eventStrokeEnd6(&pen, box, true);
}

constexpr const char* kUsage =
    "SAMPLES OUT.bmp [--size W H] [--brush NAME=VALUE ...] [--seed N] [--record OUT.ze6] [--save OUT.zvi]";

int run(int argc, char** argv) {
  Options o;
  if (int st = parseOptions(argc, argv, o)) {
    std::fprintf(stderr, "usage: zvtool paint %s\n", kUsage);
    return st;
  }
  std::vector<Sample> samples;
  if (TStatus st = readSamples(o.samples, samples)) return st;

  TStroke pen;
  PaintHost host;
  host.pen = &pen;
  TPaper paper(&host, 64, 64);
  if (!makePaper(paper, o.w, o.h)) {
    std::fprintf(stderr, "cannot make a %dx%d paper\n", o.w, o.h);
    return ST_OUT_OF_MEMORY;
  }
  if (o.seeded) paper.jitterSeeds().Init(o.seed);
  pen.SetDrawLayer(paper.ActiveLayer());
  pen.SetDrawColor(o.brush.color.u32());
  paper.SetBrushParam(o.brush);

  sBox box{0, 0, 0, 0};
  paintStroke(paper, pen, samples, box);
  std::printf("seed %d box %d %d %d %d\n", paper.getStrokeMngr6()->JitterSeed(), box.x, box.y, box.w, box.h);

  TMTC img(o.w, o.h);
  if (!img.isEnable()) return ST_OUT_OF_MEMORY;
  paper.getActiveLayerData()->copyTo(img);
  if (TStatus st = saveBitmap32Status(img, o.out, 72)) {
    std::fprintf(stderr, "cannot write %s (err=%d)\n", o.out.c_str(), st);
    return st;
  }
  if (!o.save.empty()) {
    paper.makeMergedImage();
    if (TStatus st = SaveDocumentFileStatus(o.save, paper, defaultSaveFlags(paper, true))) {
      std::fprintf(stderr, "cannot write %s (err=%d)\n", o.save.c_str(), st);
      return st;
    }
  }
  if (!o.record.empty()) {
    zvtest::PaperEventDoc doc(paper);
    if (!SaveEventFile(o.record, doc, false)) {
      std::fprintf(stderr, "cannot write %s\n", o.record.c_str());
      return ST_WRITE_FAILED;
    }
  }
  return ST_OK;
}

}  // namespace

ZVTOOL_COMMAND(paint, "paint", kUsage, run);
