// The command script of `zvtool doc`: each kind of document command adds its lines from a
// file of its own (doc_<area>.cpp) through ZVDOC_LINE, so one script language grows with
// the commands instead of one driver per area.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace zv {
class TPaper;
class TStroke;
}

namespace zvtool::doc {

using Args = std::vector<std::string>;  // the words after the verb

struct Context {
  zv::TPaper& paper;
  std::string dir;  // the script's folder: relative file names are taken from it
  int line = 0;
};

// Result of one line: the command ran (kDone), was refused by the document (kRefused: a
// correct script line that the document turned down), or the line is wrong (kBadLine,
// with the reason in `why`).
enum Result { kDone = 0, kRefused = 1, kBadLine = 2 };
using LineFn = Result (*)(Context&, const Args&, std::string& why);

struct LineCmd {
  const char* verb;
  const char* usage;
  LineFn run;
  // False for a line that changes the document without an event: a script that is
  // recorded refuses it, as its recording would not replay to the same document.
  bool recorded = true;
};

std::vector<LineCmd>& lineCommands();

struct LineRegistrar {
  LineRegistrar(const char* verb, const char* usage, LineFn fn, bool recorded = true) {
    lineCommands().push_back({verb, usage, fn, recorded});
  }
};

// The pen the script paints and fills with (the tool window's stroke of the program).
zv::TStroke& scriptPen(zv::TPaper& p);

// Argument helpers: each returns false (with `why` set) on a bad word.
bool argInt(const Args& a, size_t i, int64_t lo, int64_t hi, int32_t& out, std::string& why);
bool argColor(const Args& a, size_t i, uint32_t& out, std::string& why);  // AARRGGBB or RRGGBB (opaque)

}  // namespace zvtool::doc

#define ZVDOC_LINE(id, verb, usage, fn) static ::zvtool::doc::LineRegistrar zvdoc_reg_##id(verb, usage, fn)
#define ZVDOC_LINE_UNRECORDED(id, verb, usage, fn) \
  static ::zvtool::doc::LineRegistrar zvdoc_reg_##id(verb, usage, fn, false)
