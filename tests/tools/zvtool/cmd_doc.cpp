// zvtool doc SCRIPT OUT.bmp [--record OUT.ze6] [--psd OUT.psd] [--save OUT.zvi] [--fixed-clock]
// Runs a short script of document commands on a new paper, one command a line, and
// prints after each step what the document holds (the layer list, the undo and redo
// counts and the number of recorded events), then writes merged level 0 as a BMP (and
// with --save the document as the program saves it, its recording included).
// Blank lines and lines starting with # are ignored. Built in:
//   paper W H [white]    the new paper's size (first line only; 256 256 by default);
//                        white: a white canvas under a transparent layer, as the New
//                        dialog's White background (else one opaque layer)
//   undo | redo          one step back or forward through the document's undo
//   reopen               saves the document beside OUT.bmp, opens the file as a new
//                        paper and saves that again; prints "reopen same", or "reopen
//                        differs:" with what differs (picture, hash, resaved bytes). The
//                        script goes on with the document as it was.
// Every other verb comes from a doc_<area>.cpp file (see DocScript.h); `zvtool doc --verbs`
// lists them. A wrong line stops the run with exit 64; a refused command is printed as
// "refused" and the script goes on. With --record every line must record what it does, so
// that the recording replays to the same document: a verb that changes the document
// without an event is a wrong line there, and so is any line that changed the document
// while the event count stayed. --fixed-clock takes the recording's date and time from a
// fixed value and the strokes' jitter seeds from a fixed start, so that two runs of one
// script write the same bytes.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include "../../document/paperEventDoc.h"
#include "../../document/paperHash.h"
#include "DocScript.h"
#include "Registry.h"
#include "brush/Stroke6.h"
#include "docfile/DocFile.h"
#include "docfile/PsdDocument.h"
#include "document/Paper.h"
#include "events/evntFile.h"
#include "pixels/TrueCnvsBmp.h"
#include "playback/PlayStrokeContext.h"

namespace zvtool::doc {

std::vector<LineCmd>& lineCommands() {
  static std::vector<LineCmd> v;
  return v;
}

bool argInt(const Args& a, size_t i, int64_t lo, int64_t hi, int32_t& out, std::string& why) {
  if (i >= a.size()) {
    why = "missing number";
    return false;
  }
  char* end = nullptr;
  errno = 0;
  const long long v = std::strtoll(a[i].c_str(), &end, 10);
  if (a[i].empty() || *end || errno || v < lo || v > hi) {
    why = "bad number '" + a[i] + "'";
    return false;
  }
  out = int32_t(v);
  return true;
}

bool argColor(const Args& a, size_t i, uint32_t& out, std::string& why) {
  if (i >= a.size()) {
    why = "missing colour";
    return false;
  }
  const std::string& s = a[i];
  const bool ok =
      (s.size() == 6 || s.size() == 8) && s.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos;
  if (!ok) {
    why = "bad colour '" + s + "'";
    return false;
  }
  out = uint32_t(std::strtoul(s.c_str(), nullptr, 16));
  if (s.size() == 6) out |= 0xFF000000u;
  return true;
}

}  // namespace zvtool::doc

namespace {

using namespace zv;
using namespace zvtool::doc;

const char* kUsage =
    "SCRIPT OUT.bmp [--record OUT.ze6] [--psd OUT.psd] [--save OUT.zvi] [--fixed-clock] | --verbs";

// The paper of a script; with a fixed clock its recording's date and time never change.
class ScriptPaper : public TPaper {
 public:
  explicit ScriptPaper(bool fixedClock) : TPaper(&headlessPaperHost(), 64, 64), FFixedClock(fixedClock) {}
  SEvInfoSysTime systemTime() const override {
    return FFixedClock ? SEvInfoSysTime{2000, 1, 6, 1, 12, 0, 0, 0} : TPaper::systemTime();
  }

 private:
  bool FFixedClock;
};

void printState(TPaper& p) {
  for (int32_t i = p.getLayerCount() - 1; i >= 0; --i) {
    CLayerData* l = p.getLayerData(i);
    std::printf("  %c[%d] \"%s\" type %d %s opacity %d mode %d\n", i == p.ActiveLayer() ? '*' : ' ', i,
                l->title.c_str(), int(l->layerType()), l->Visible() ? "shown" : "hidden", int(l->Opacity()),
                int(l->GetMode()));
  }
  const CUndoMngrEx* u = p.getUndoMngr();
  const CEventRecorder* r = p.getEventRecorder();
  std::printf("  undo %d redo %d events %u\n", u ? u->getUndoCnt() : 0, u ? u->getRedoCnt() : 0,
              r ? r->EventCount() : 0u);
}

Args split(const std::string& s) {
  std::istringstream in(s);
  Args a;
  for (std::string w; in >> w;) a.push_back(w);
  return a;
}

// The window's answers for the script's paper: the tool window's tone list is the one
// the script's pen host keeps (the recording's while the paper plays one).
class ScriptStrokeContext : public TPaperStrokeContext {
 public:
  explicit ScriptStrokeContext(TPaper& paper) : FPaper(paper) { FPaper.putState().pushWindow(this); }
  ~ScriptStrokeContext() override { FPaper.putState().popWindow(this); }
  ScriptStrokeContext(const ScriptStrokeContext&) = delete;
  ScriptStrokeContext& operator=(const ScriptStrokeContext&) = delete;
  IScreenTone* toneList() const override {
    if (FPaper.isEventPlaying()) return TPaperStrokeContext::toneList();
    const IPaperHost* host = FPaper.getOwnerDW();
    return host ? const_cast<CToneMngr*>(host->toneMngr()) : nullptr;
  }

 protected:
  TPaper* strokePaper() const override { return &FPaper; }

 private:
  TPaper& FPaper;
};

std::string readAll(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

bool samePicture(const TTC* a, const TTC* b) {
  if (!a || !b || a->m_dwWidth != b->m_dwWidth || a->m_dwHeight != b->m_dwHeight) return false;
  for (int32_t y = 0; y < a->m_dwHeight; ++y)
    for (int32_t x = 0; x < a->m_dwWidth; ++x)
      if (a->getColor(x, y) != b->getColor(x, y)) return false;
  return true;
}

// What a save and reopen of the paper changes, in words; empty when nothing. The files go
// beside the script's picture and are removed again.
std::string reopenDiffers(TPaper& paper, const std::string& out) {
  const std::string first = out + ".reopen.zvi", second = out + ".resave.zvi";
  paper.UpdateMergedImages(nullptr);
  std::string why;
  if (TStatus st = SaveDocumentFileStatus(first, paper, defaultSaveFlags(paper, true))) {
    why = "the save failed (err=" + std::to_string(st) + ")";
  } else {
    TPaper back(nullptr, 64, 64);
    if (TStatus st = LoadDocumentFile(first, back)) {
      why = "the file does not open (err=" + std::to_string(st) + ")";
    } else {
      back.makeMergedImage();
      if (!samePicture(paper.GetMergedImage(0), back.GetMergedImage(0))) why += " picture";
      if (zvtest::hashDoc(paper, true, true) != zvtest::hashDoc(back, true, true)) why += " hash";
      if (zvtest::hashRulers(paper) != zvtest::hashRulers(back)) why += " rulers";
      if (TStatus st = SaveDocumentFileStatus(second, back, defaultSaveFlags(back, true)))
        why += " resave failed (err=" + std::to_string(st) + ")";
      else if (readAll(first) != readAll(second))
        why += " resaved bytes";
    }
  }
  std::remove(first.c_str());
  std::remove(second.c_str());
  return why.empty() ? why : why.substr(why[0] == ' ' ? 1 : 0);
}

int run(int argc, char** argv) {
  if (argc == 2 && std::string(argv[1]) == "--verbs") {
    for (const LineCmd& c : lineCommands()) std::printf("%s %s\n", c.verb, c.usage);
    return 0;
  }
  if (argc < 3) {
    std::fprintf(stderr, "usage: zvtool doc %s\n", kUsage);
    return zvtool::kUsageError;
  }
  const std::string script = argv[1], out = argv[2];
  std::string record, psd, save;
  bool fixedClock = false;
  for (int i = 3; i < argc; ++i) {
    const std::string o = argv[i];
    std::string* into = o == "--record" ? &record : o == "--psd" ? &psd : o == "--save" ? &save : nullptr;
    if (o == "--fixed-clock") {
      fixedClock = true;
    } else if (!into || i + 1 >= argc || !into->empty()) {
      std::fprintf(stderr, "usage: zvtool doc %s\n", kUsage);
      return zvtool::kUsageError;
    } else {
      *into = argv[++i];
    }
  }
  std::ifstream in(script);
  if (!in) {
    std::fprintf(stderr, "cannot read %s\n", script.c_str());
    return ST_FILE_NOT_FOUND;
  }
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) {
    if (l.size() > 4096 || l.find('\0') != std::string::npos) {
      std::fprintf(stderr, "line %zu: too long or not text\n", lines.size() + 1);
      return zvtool::kUsageError;
    }
    lines.push_back(l);
  }

  int32_t w = 256, h = 256;
  bool white = false;
  size_t first = 0;
  for (; first < lines.size(); ++first) {
    Args a = split(lines[first]);
    if (a.empty() || a[0][0] == '#') continue;
    if (a[0] == "paper") {
      std::string why;
      white = a.size() == 4 && a[3] == "white";
      if ((a.size() != 3 && !white) || !argInt(a, 1, 1, 8192, w, why) || !argInt(a, 2, 1, 8192, h, why)) {
        std::fprintf(stderr, "line %zu: paper W H [white]: %s\n", first + 1, why.c_str());
        return zvtool::kUsageError;
      }
      ++first;
    }
    break;
  }

  ScriptPaper paper(fixedClock);
  // A new paper draws its first jitter seed at random.
  if (fixedClock) paper.jitterSeeds().Init(1);
  if (paper.eventEditCreate("doc", paper.FlowImage(), w, h, w, h, 72, false, white) != ST_OK) {
    std::fprintf(stderr, "cannot make a %dx%d paper\n", w, h);
    return ST_OUT_OF_MEMORY;
  }
  // As the program's new paper: the default rulers, which the recorded creation names.
  paper.setInitialtRuler(1);
  // The document window's stroke drawing context, bound as the window binds it when it
  // comes to the front: strokes put their ink through the selection and the tool
  // window's tone, as they do painted by hand and replayed.
  ScriptStrokeContext strokeContext(paper);
  std::printf("paper %d %d\n", w, h);
  printState(paper);

  const std::string dir = script.find('/') == std::string::npos ? "." : script.substr(0, script.rfind('/'));
  for (size_t n = first; n < lines.size(); ++n) {
    Args a = split(lines[n]);
    if (a.empty() || a[0][0] == '#') continue;
    const std::string verb = a[0];
    a.erase(a.begin());
    Result res = kBadLine;
    std::string why;
    if (verb == "reopen" && a.empty()) {
      const std::string differs = reopenDiffers(paper, out);
      if (differs.empty())
        std::printf("reopen same\n");
      else
        std::printf("reopen differs: %s\n", differs.c_str());
      res = kDone;
    } else if (verb == "undo" || verb == "redo") {
      sRect rect{};
      udUpdateType t{};
      const bool ok = verb == "undo" ? paper.eventLayerUndo(paper.FlowImage(), paper.ActiveLayer(), rect, t)
                                     : paper.eventLayerRedo(paper.FlowImage(), paper.ActiveLayer(), rect, t);
      res = ok ? kDone : kRefused;
    } else {
      bool found = false;
      for (const LineCmd& c : lineCommands())
        if (verb == c.verb) {
          found = true;
          if (!record.empty() && !c.recorded) {
            why = verb + " is not recorded, so a recorded script cannot use it";
            break;
          }
          const CEventRecorder* rec = paper.getEventRecorder();
          const uint32_t eventsBefore = rec ? rec->EventCount() : 0u;
          const uint64_t before = record.empty() ? 0 : zvtest::hashDoc(paper, true, true);
          Context ctx{paper, dir, int(n + 1)};
          res = c.run(ctx, a, why);
          if (res == kBadLine) {
            why = std::string(c.verb) + " " + c.usage + ": " + why;
          } else if (!record.empty() && (rec ? rec->EventCount() : 0u) == eventsBefore &&
                     zvtest::hashDoc(paper, true, true) != before) {
            res = kBadLine;
            why = verb + " changed the document without recording it";
          }
          break;
        }
      if (!found) why = "unknown command '" + verb + "'";
    }
    if (res == kBadLine) {
      std::fprintf(stderr, "line %zu: %s\n", n + 1, why.c_str());
      return zvtool::kUsageError;
    }
    std::printf("%zu: %s %s\n", n + 1, lines[n].c_str(), res == kDone ? "ok" : "refused");
    printState(paper);
  }

  paper.UpdateMergedImages(nullptr);
  TTC* merged = paper.GetMergedImage(0);
  if (!merged) return ST_OUT_OF_MEMORY;
  if (TStatus st = saveBitmap32Status(*merged, out, 72)) {
    std::fprintf(stderr, "cannot write %s (err=%d)\n", out.c_str(), st);
    return st;
  }
  if (!psd.empty()) {
    if (TStatus st = savePSD(psd, paper)) {
      std::fprintf(stderr, "cannot write %s (err=%d)\n", psd.c_str(), st);
      return st;
    }
  }
  if (!save.empty()) {
    if (TStatus st = SaveDocumentFileStatus(save, paper, defaultSaveFlags(paper, true))) {
      std::fprintf(stderr, "cannot write %s (err=%d)\n", save.c_str(), st);
      return st;
    }
  }
  if (!record.empty()) {
    zvtest::PaperEventDoc doc(paper);
    if (!SaveEventFile(record, doc, false)) {
      std::fprintf(stderr, "cannot write %s\n", record.c_str());
      return ST_WRITE_FAILED;
    }
  }
  return 0;
}

}  // namespace

ZVTOOL_COMMAND(doc, "doc", kUsage, run);
