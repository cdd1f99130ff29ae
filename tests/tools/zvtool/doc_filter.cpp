// Script lines for the filters, so that filters mix with every other command:
//   filter NAME [KEY=VALUE ...]   the filter named as `zvtool filter --list` names it, on
//                                 the active layer, with its keys over the values its
//                                 dialog opens with on a fresh start (never those of an
//                                 earlier line). It runs as the Filter menu's command with
//                                 its dialog ended by OK: one event and one undo step.
//                                 custom takes matrix=25 comma-separated weights, scale
//                                 and offset; floor runs as the floor dialog's command.
#include <cstdlib>
#include <cstring>

#include "DocScript.h"
#include "document/Paper.h"
#include "document/commands/PaperFilter.h"
#include "filters/FilterTable.h"
#include "filters/Floor.h"

namespace {

using namespace zv;
using namespace zvtool::doc;

// The filter's dialog, ended by OK with the script's values.
struct ScriptDialog : IFilterWindow {
  SFltRecord record;
  bool runDialog(const SFilterInfo&, CFlt4Core&, SFltRecord& r) override {
    r = record;
    return true;
  }
};

bool wholeNumber(const std::string& s, int32_t& out) {
  char* end = nullptr;
  const long v = std::strtol(s.c_str(), &end, 10);
  if (s.empty() || *end || v < -1000000 || v > 1000000) return false;
  out = int32_t(v);
  return true;
}

Result custom(Context& c, const Args& a, std::string& why) {
  SFltCustom cust = initialCustom55Values();
  for (size_t i = 1; i < a.size(); ++i) {
    const size_t eq = a[i].find('=');
    const std::string key = a[i].substr(0, eq), val = eq == std::string::npos ? "" : a[i].substr(eq + 1);
    if (key == "matrix") {
      size_t pos = 0;
      for (int k = 0; k < 25; ++k) {
        const size_t end = val.find(',', pos);
        if ((end == std::string::npos) != (k == 24) ||
            !wholeNumber(val.substr(pos, end == std::string::npos ? std::string::npos : end - pos), cust.matrix[k]))
          return why = "matrix takes 25 whole numbers", kBadLine;
        pos = end + 1;
      }
    } else if (key == "scale" || key == "offset") {
      if (!wholeNumber(val, key == "scale" ? cust.scale : cust.offset)) return why = "bad " + key, kBadLine;
    } else {
      return why = "no key '" + key + "' for custom", kBadLine;
    }
  }
  TPaper& p = c.paper;
  return doFilterCustom55(p, p.FlowImage(), p.ActiveLayer(), cust) ? kDone : kRefused;
}

Result filter(Context& c, const Args& a, std::string& why) {
  if (a.empty()) return why = "no filter named", kBadLine;
  if (a[0] == "custom") return custom(c, a, why);
  const SFilterInfo* f = findFilter(a[0]);
  if (!f) return why = "no filter '" + a[0] + "' (zvtool filter --list)", kBadLine;
  ScriptDialog dialog;
  dialog.record = initialFilterValues(*f);
  for (size_t i = 1; i < a.size(); ++i) {
    const size_t eq = a[i].find('=');
    if (eq == std::string::npos) return why = "KEY=VALUE, not '" + a[i] + "'", kBadLine;
    if (!setFilterKey(*f, dialog.record, a[i].substr(0, eq), a[i].substr(eq + 1), why)) return kBadLine;
  }
  TPaper& p = c.paper;
  if (f->record == eFltRecord::floor) {
    SFltFloor floor;
    initFltFloor(floor);
    std::memcpy(&floor.sfloor, dialog.record.bytes, sizeof floor.sfloor);
    return doFilterFloor(p, p.FlowImage(), p.ActiveLayer(), &floor) ? kDone : kRefused;
  }
  return doFilter(p, p.FlowImage(), p.ActiveLayer(), *f, false, dialog) ? kDone : kRefused;
}

}  // namespace

ZVDOC_LINE(filter, "filter", "NAME [KEY=VALUE ...]", filter);
