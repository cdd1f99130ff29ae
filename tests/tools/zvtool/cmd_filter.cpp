// zvtool filter NAME [KEY=VALUE...] IN.png OUT.png [--threads N] [--select X Y W H]
//                    [--check-replay] [--check-undo]
// zvtool filter --list | --keys
// Runs one filter as the menu does, with the given keys over the filter's last-used
// values, on the one layer of a document made from IN (pasted through a recorded
// command), and writes that layer as an RGBA PNG.
//   --threads N      worker threads of the threaded kernels (default: the processors)
//   --select ...     a rectangular selection (document pixels) first
//   --check-replay   plays the recording into a new document: exit 1 unless its layer
//                    matches byte for byte
//   --check-undo     undoes the filter afterwards: exit 1 unless the layer is as before
// Exit status: 0; 1 for a failed check; 2 when the filter refused to run; 64 for a bad
// command line; or the status of a read or write that failed.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "../../filters/filterDoc.h"
#include "Registry.h"
#include "document/commands/PaperFilter.h"
#include "files/ImageFiles.h"

namespace {

using namespace zv;

const char* kUsage =
    "NAME [KEY=VALUE...] IN.png OUT.png [--threads N] [--select X Y W H] [--check-replay] [--check-undo] | "
    "--list | --keys";

int usage() {
  std::fprintf(stderr, "usage: zvtool filter %s\n", kUsage);
  return zvtool::kUsageError;
}

bool number(const char* s, int32_t& out) {
  char* end = nullptr;
  const long v = std::strtol(s, &end, 10);
  if (!*s || *end || v < -1000000 || v > 1000000) return false;
  out = int32_t(v);
  return true;
}

int run(int argc, char** argv) {
  if (argc == 2 && std::string(argv[1]) == "--list") {
    for (const SFilterInfo& f : filterTable()) {
      std::printf("%s", f.name);
      const SFltRecord r = lastFilterValues(f);
      for (const SFltKey& k : f.keys) std::printf(" %s=%g", k.name, filterKeyValue(r, k));
      std::printf("\n");
    }
    const SFltCustom c = lastCustom55Values();
    std::printf("custom matrix=");
    for (int i = 0; i < 25; ++i) std::printf(i ? ",%d" : "%d", c.matrix[i]);
    std::printf(" scale=%d offset=%d\n", c.scale, c.offset);
    return 0;
  }
  if (argc == 2 && std::string(argv[1]) == "--keys") {
    for (const SFilterInfo& f : filterTable())
      for (const SFltKey& k : f.keys)
        std::printf("%s %s %.9g %.9g %.9g %d\n", f.name, k.name, k.def, k.min, k.max,
                    k.kind == eFltKeyKind::float32 ? 1 : 0);
    return 0;
  }
  if (argc < 4) return usage();
  // The custom 5 x 5 carries 25 weights, more than a key record holds.
  const bool custom = std::string(argv[1]) == "custom";
  SFltCustom cust = lastCustom55Values();
  const SFilterInfo* f = custom ? filterTable().data() : findFilter(argv[1]);
  if (!f) {
    std::fprintf(stderr, "no filter '%s' (zvtool filter --list)\n", argv[1]);
    return zvtool::kUsageError;
  }
  SFltRecord rec = lastFilterValues(*f);
  std::vector<std::string> files;
  bool checkReplay = false, checkUndo = false;
  int32_t sel[4] = {0, 0, 0, 0};
  bool select = false;
  for (int i = 2; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--threads" && i + 1 < argc) {
      int32_t n;
      if (!number(argv[++i], n) || n < 1 || n > 256) return usage();
      setFilterCPUCount(n);
    } else if (a == "--select" && i + 4 < argc) {
      for (int k = 0; k < 4; ++k)
        if (!number(argv[++i], sel[k])) return usage();
      select = true;
    } else if (a == "--check-replay") {
      checkReplay = true;
    } else if (a == "--check-undo") {
      checkUndo = true;
    } else if (custom && a.find('=') != std::string::npos && files.empty()) {
      const std::string key = a.substr(0, a.find('=')), val = a.substr(a.find('=') + 1);
      if (key == "matrix") {
        size_t pos = 0;
        for (int k = 0; k < 25; ++k) {
          const size_t end = val.find(',', pos);
          int32_t v;
          if (!number(val.substr(pos, end == std::string::npos ? std::string::npos : end - pos).c_str(), v))
            return usage();
          cust.matrix[k] = v;
          if ((end == std::string::npos) != (k == 24)) return usage();
          pos = end + 1;
        }
      } else if (key == "scale" || key == "offset") {
        if (!number(val.c_str(), key == "scale" ? cust.scale : cust.offset)) return usage();
      } else {
        return usage();
      }
    } else if (a.find('=') != std::string::npos && files.empty()) {
      std::string why;
      if (!setFilterKey(*f, rec, a.substr(0, a.find('=')), a.substr(a.find('=') + 1), why)) {
        std::fprintf(stderr, "%s\n", why.c_str());
        return zvtool::kUsageError;
      }
    } else if (!a.empty() && a[0] != '-') {
      files.push_back(a);
    } else {
      return usage();
    }
  }
  if (files.size() != 2) return usage();
  std::unique_ptr<TMTC> img;
  if (TStatus st = LoadImageFileStatus(files[0], img)) {
    std::fprintf(stderr, "cannot read %s (err=%d)\n", files[0].c_str(), st);
    return st;
  }
  zvtest::FilterDoc doc;
  if (!doc.make(*img)) {
    std::fprintf(stderr, "cannot make a document of %s\n", files[0].c_str());
    return ST_OUT_OF_MEMORY;
  }
  if (select &&
      !doc.paper->eventSelectRect(doc.flow(), doc.idx, TPointF{float(sel[0]), float(sel[1])},
                                  TPointF{float(sel[0] + sel[2]), float(sel[1] + sel[3])}, matNew, true)) {
    std::fprintf(stderr, "the selection was refused\n");
    return 2;
  }
  const std::vector<uint32_t> before = doc.pixels();
  if (!(custom ? doFilterCustom55(*doc.paper, doc.flow(), doc.idx, cust)
              : doFilterWith(*doc.paper, doc.flow(), doc.idx, *f, rec))) {
    std::fprintf(stderr, "the filter did not run\n");
    return 2;
  }
  const std::vector<uint32_t> after = doc.pixels();
  // The layer's own pixels, alpha included.
  const int32_t w = doc.layer().GetImage(0)->Width(), h = doc.layer().GetImage(0)->Height();
  TMTC out(w, h);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x)
      *out.pixel(x, y) = sBGRA::fromU32(after[size_t(y) * size_t(w) + size_t(x)]);
  if (TStatus ws = SaveImageFile(files[1], out, 72)) {
    std::fprintf(stderr, "cannot write %s (err=%d)\n", files[1].c_str(), ws);
    return ws;
  }
  int status = 0;
  if (checkReplay) {
    std::vector<uint32_t> played;
    std::string why;
    if (!doc.replay(played, why)) {
      std::fprintf(stderr, "replay: %s\n", why.c_str());
      status = 1;
    } else if (played != after) {
      size_t n = 0;
      for (size_t i = 0; i < played.size() && i < after.size(); ++i) n += played[i] != after[i];
      std::fprintf(stderr, "replay differs in %zu pixels\n", n);
      status = 1;
    } else {
      std::printf("replay identical\n");
    }
  }
  if (checkUndo) {
    sRect r{};
    udUpdateType t = 0;
    if (!doc.paper->eventLayerUndo(doc.flow(), doc.idx, r, t) || doc.pixels() != before) {
      std::fprintf(stderr, "undo did not restore the layer\n");
      status = 1;
    } else {
      std::printf("undo restores\n");
    }
  }
  return status;
}

}  // namespace

ZVTOOL_COMMAND(filter, "filter", kUsage, run);
