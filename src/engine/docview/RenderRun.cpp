#include "docview/RenderRun.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <new>
#include <thread>
#include <utility>

#include "docfile/DocFile.h"
#include "document/Paper.h"
#include "events/evntFile.h"
#include "files/ImageFiles.h"
#include "pixels/blocks.h"
#include "platform/Notice.h"
#include "platform/SafeFile.h"
#include "playback/PlayStrokeContext.h"
#include "playback/paperPlayback.h"
#include "playback/wpePlayer.h"

namespace zv {

namespace fs = std::filesystem;

namespace {

// The instructions of a loaded recording up to and with its end instruction.
int64_t wpeInstructionCount(const TEventPacket& packet) {
  const TMyMemory& m = packet.memory();
  const uint8_t* p = m.BeginBuffer();
  int64_t count = 0;
  for (int64_t at = 0; at + 2 <= m.writed();) {
    const uint16_t code = uint16_t(p[at] | (p[at + 1] << 8));
    const int64_t n = wpeOperandBytes(code, p + at + 2, m.writed() - at - 2);
    if (n < 0) break;
    ++count;
    at += 2 + n;
    if (code == 0xFFFF) break;
  }
  return count;
}

const char* const kStatisticsKeys[ecCount] = {
    "",                                        // 0 is never counted
    "event.begin",                             // 1
    "event.end",                               // 2
    "event.undo",                              // 3
    "image.create.new",                        // 4
    "image.create.open",                       // 5
    "image.property.size",                     // 6
    "image.property.size",                     // 7
    "image.property.size.crop",                // 8
    "image.property.color",                    // 9
    "image.transform.scale",                   // 10
    "image.transform.scale",                   // 11
    "image.transform.scale",                   // 12
    "image.transform.rotate.90",               // 13
    "image.transform.rotate.180",              // 14
    "image.transform.rotate.270",              // 15
    "image.transform.flip.horizontal",         // 16
    "image.transform.flip.vertical",           // 17
    "image.adjustment.invert",                 // 18
    "visiblelayer.adjustment.invert",          // 19
    "visiblelayer.transform.rotate.180",       // 20
    "visiblelayer.transform.flip.horizontal",  // 21
    "visiblelayer.transform.flip.vertical",    // 22
    "layer.create.new",                        // 23
    "layer.create.paste",                      // 24
    "layer.create.duplicate",                  // 25
    "layer.create.split",                      // 26
    "layer.delete",                            // 27
    "layer.delete.link",                       // 28
    "layer.merge.down",                        // 29
    "layer.merge.link",                        // 30
    "layer.merge.visible",                     // 31
    "layer.property",                          // 32
    "layer.property.activate",                 // 33
    "layer.property.offset",                   // 34
    "layer.property.crop",                     // 35
    "layer.property.order",                    // 36
    "layer.property.visibility",               // 37
    "layer.property.clipping.on",              // 38
    "layer.property.clipping.off",             // 39
    "layer.property.clipping.group.release",   // 40
    "layer.property.clipping.group.bind",      // 41
    "layer.property.name",                     // 42
    "layer.property.blend.mode",               // 43
    "layer.property.blend.opacity",            // 44
    "layer.property.protect.alpha",            // 45
    "layer.property.lock",                     // 46
    "layer.property.linklevel.down",           // 47
    "layer.property.linklevel.up",             // 48
    "layer.property.draw.text",                // 49
    "layer.property.move.text",                // 50
    "layer.property.rasterize.text",           // 51
    "layer.property.select.text",              // 52
    "layer.property.paste.textlayer",          // 53
    "layer.property.link",                     // 54
    "layer.property.unlink",                   // 55
    "layer.transform.scale.layer",             // 56
    "layer.transform.scale.filter",            // 57
    "layer.transform.rotate.layer",            // 58
    "layer.transform.rotate.filter",           // 59
    "layer.transform.scale.layer",             // 60
    "layer.transform.scale.filter",            // 61
    "layer.transform.rotate.layer",            // 62
    "layer.transform.rotate.filter",           // 63
    "layer.transform.rotate.90.layer",         // 64
    "layer.transform.rotate.180",              // 65
    "layer.transform.rotate.180.layer",        // 66
    "layer.transform.rotate.180.filter",       // 67
    "layer.transform.rotate.270.layer",        // 68
    "layer.transform.flip.horizontal",         // 69
    "layer.transform.flip.horizontal.layer",   // 70
    "layer.transform.flip.horizontal.filter",  // 71
    "layer.transform.flip.vertical",           // 72
    "layer.transform.flip.vertical.layer",     // 73
    "layer.transform.flip.vertical.filter",    // 74
    "layer.transform.polarcoordinates",        // 75
    "layer.transform.polarcoordinates",        // 76
    "layer.transform.twist",                   // 77
    "layer.transform.twirl",                   // 78
    "layer.transform.wave",                    // 79
    "layer.transform.floor",                   // 80
    "layer.transform.floor",                   // 81
    "layer.transform.free",                    // 82
    "layer.transform.bothfree",                // 83
    "layer.fill.color",                        // 84
    "layer.fill.gradient",                     // 85
    "layer.fill.seed",                         // 86
    "layer.fill.flood",                        // 87
    "layer.erase.cut",                         // 88
    "layer.erase.clear",                       // 89
    "layer.erase.seed",                        // 90
    "layer.erase.flood",                       // 91
    "layer.figure.rectangle",                  // 92
    "layer.figure.ellipse",                    // 93
    "layer.figure.polygon",                    // 94
    "layer.figure.text",                       // 95
    "layer.draw.stroke",                       // 96
    "layer.draw.tiles",                        // 97
    "layer.draw.clouds",                       // 98
    "layer.draw.cloudsrocks",                  // 99
    "layer.draw.plasma",                       // 100
    "layer.adjustment.invert.layer",           // 101
    "layer.adjustment.invert.filter",          // 102
    "layer.adjustment.levels",                 // 103
    "layer.adjustment.colorbalance.gamma",     // 104
    "layer.adjustment.colorbalance.color",     // 105
    "layer.adjustment.brightnesscontrast",     // 106
    "layer.adjustment.solarize",               // 107
    "layer.adjustment.posterize",              // 108
    "layer.adjustment.huesaturation",          // 109
    "layer.adjustment.gradientmap",            // 110
    "layer.adjustment.grayscale",              // 111
    "layer.adjustment.binarize",               // 112
    "layer.filter.blur",                       // 113
    "layer.filter.blur.more",                  // 114
    "layer.filter.blur.motionblur",            // 115
    "layer.filter.blur.radialblur",            // 116
    "layer.filter.blur.gaussianblur",          // 117
    "layer.filter.sharpen",                    // 118
    "layer.filter.sharpen.more",               // 119
    "layer.filter.sharpen.custom",             // 120
    "layer.filter.custom",                     // 121
    "layer.filter.findedges",                  // 122
    "layer.filter.noise",                      // 123
    "layer.filter.emboss",                     // 124
    "layer.filter.diffuse",                    // 125
    "layer.filter.mosaic",                     // 126
    "layer.filter.median",                     // 127
    "layer.filter.lighting",                   // 128
    "layer.filter.colorhalftone",              // 129
    "layer.filter.chromaticaberration",        // 130
    "layer.alpha.fill",                        // 131
    "layer.alpha.invert",                      // 132
    "layer.alpha.viaselection",                // 133
    "layer.alpha.viadensity",                  // 134
    "layerset.create.new",                     // 135
    "layerset.create.duplicate",               // 136
    "layerset.delete",                         // 137
    "layerset.merge",                          // 138
    "layerset.property.order",                 // 139
    "mask.create.new",                         // 140
    "mask.create.vialayer",                    // 141
    "mask.create.duplicate",                   // 142
    "mask.delete",                             // 143
    "mask.merge",                              // 144
    "mask.property.offset",                    // 145
    "mask.property.crop",                      // 146
    "mask.property.order",                     // 147
    "mask.property.name",                      // 148
    "mask.property.activate",                  // 149
    "mask.property.enabled",                   // 150
    "mask.fill.all",                           // 151
    "mask.fill.none",                          // 152
    "mask.fill.seed",                          // 153
    "mask.fill.flood",                         // 154
    "mask.fill.colorrange",                    // 155
    "mask.figure.rectangle",                   // 156
    "mask.figure.ellipse",                     // 157
    "mask.figure.polygon",                     // 158
    "mask.figure.text",                        // 159
    "mask.filter.inflate",                     // 160
    "mask.filter.deflate",                     // 161
    "mask.adjustment.invert",                  // 162
    "mask.transform",                          // 163
    "mask.paste.new",                          // 164
    "ruler.create.new",                        // 165
    "ruler.delete",                            // 166
    "ruler.move",                              // 167
    "ruler.activate",                          // 168
    "ruler.change.name",                       // 169
    "ruler.dens",                              // 170
    "ruler.visible",                           // 171
    "ruler.paste",                             // 172
    "ruler.edit.pers",                         // 173
    "ruler.edit.pers.floor",                   // 174
    "ruler.rot.pers",                          // 175
    "ruler.option.pers",                       // 176
    "ruler.edit.parallel",                     // 177
    "ruler.opt.parallel",                      // 178
    "ruler.move.radiant",                      // 179
    "ruler,option.radiant",                    // 180
    "ruler,move.circle",                       // 181
    "ruler,opt.circle",                        // 182
    "ruler,opt.circle2",                       // 183
    "visibility.layer.all",                    // 184
    "visibility.layer.only",                   // 185
    "visibility.layer.flip",                   // 186
    "visibility.selection.walkants",           // 187
};

bool nameTaken(const std::string& path) {
  return outputNameTaken(path);
}

void sayTaken(const std::string& path, const std::string& evpath) {
  std::fprintf(stderr,
               "zelvane: %s already exists and is left as it was: %s is not rendered (name another output "
               "folder with -o, or move the file)\n",
               path.c_str(), evpath.c_str());
}

bool samePath(const std::string& a, const std::string& b) {
  std::error_code ec;
  if (fs::equivalent(a, b, ec)) return true;
  return fs::weakly_canonical(a, ec) == fs::weakly_canonical(b, ec);
}

// The end of a run a warning stopped: nothing more is played or written.
int32_t stopAtWarning(CRenderRun& run, const std::string& eventFile) {
  std::fprintf(stderr, "zelvane: %s: the render is stopped at the warning above\n", eventFile.c_str());
  return run.renderQuit(eventFile, kRenderFailed);
}

// The recorder of the played document as the event file writer sees it.
struct TRewriteDocument : IEventDocument {
  TPaper& paper;
  explicit TRewriteDocument(TPaper& p) : paper(p) {}
  CEventRecorder* recorder() override { return paper.getEventRecorder(); }
  CEventMngr* player() override { return nullptr; }
  int32_t paperWidth() const override { return paper.PaperSize().x; }
  int32_t paperHeight() const override { return paper.PaperSize().y; }
  void disposeRedo() override { paper.disposeRedo(); }
  TStatus writeThumbnail(TStream& s, bool kind2) override { return WriteDocThumbnail(s, paper, kind2); }
};

}  // namespace

const char* renderStatisticsKey(int32_t code) {
  return code > 0 && code < ecCount ? kStatisticsKeys[code] : "";
}

TStatus writeRenderStatistics(const std::string& path, const TStatCodeCount& counts) {
  std::string bytes;
  for (int32_t c = 1; c < ecCount; ++c) {
    if (counts[size_t(c)] == 0) continue;
    char line[96];
    const int n = std::snprintf(line, sizeof line, "%s\t%d\r\n", kStatisticsKeys[c], counts[size_t(c)]);
    // The keys and digits are ASCII: each byte becomes one UTF-16LE unit.
    for (int i = 0; i < n; ++i) {
      bytes.push_back(line[i]);
      bytes.push_back('\0');
    }
  }
  return SaveBytesSafely(path, bytes.data(), bytes.size());
}

CRenderRun::CRenderRun(SRenderOptions opt) : m_opt(std::move(opt)), m_shortfallsAtStart(memoryShortfalls()) {}

std::string CRenderRun::basePath(const std::string& evpath) const {
  std::string dir = m_opt.outputFolder;
  if (dir.empty()) {
    std::error_code ec;
    dir = fs::absolute(fs::path(evpath), ec).parent_path().string();
  }
  if (dir.empty() || dir.back() != '/') dir += '/';
  return dir + fs::path(evpath).stem().string();
}

void CRenderRun::makeOutputFolder() {
  if (m_opt.outputFolder.empty()) return;
  // A failure shows when the first output cannot be written.
  std::error_code ec;
  if (!fs::is_directory(m_opt.outputFolder, ec)) fs::create_directories(m_opt.outputFolder, ec);
}

void CRenderRun::outputFailed(const std::string& evpath, const std::string& what) {
  std::fprintf(stderr, "zelvane: %s: %s could not be written\n", evpath.c_str(), what.c_str());
  m_outputFailed = true;
}

bool CRenderRun::outputsTaken(const std::string& evpath, const CEventFrameExport& exports,
                              const std::string& playedExt) const {
  const std::string base = basePath(evpath);
  bool taken = false;
  // The locked copy of the recording is an output too (never the input itself, which
  // the end of the run leaves alone).
  if (m_opt.renderMode && !m_opt.viewerMode && !playedExt.empty() && !samePath(base + playedExt, evpath) &&
      nameTaken(base + playedExt)) {
    sayTaken(base + playedExt, evpath);
    taken = true;
  }
  const std::pair<bool, const char*> asked[] = {
      {m_opt.bmp, ".bmp"}, {m_opt.jpeg, ".jpg"}, {m_opt.png, ".png"}, {m_opt.text, ".txt"}};
  for (const auto& [on, ext] : asked)
    if (on && nameTaken(base + ext)) {
      sayTaken(base + ext, evpath);
      taken = true;
    }
  for (const std::string& name : exports.takenOutputs()) {
    sayTaken(name, evpath);
    taken = true;
  }
  return taken;
}

int32_t CRenderRun::renderQuit(const std::string& evpath, int32_t code) {
  makeOutputFolder();
  const char* ext = code == kRenderFailed ? ".bad" : code == kRenderLocked ? ".prt" : nullptr;
  const std::string base = basePath(evpath);
  if (m_statusFiles == 0) {
    // Status files of an earlier run would contradict this one. A status file is
    // empty: a file of that name with anything in it is not one, and stays.
    for (const char* stale : {".bad", ".prt"}) {
      std::error_code ec;
      const fs::file_status st = fs::symlink_status(base + stale, ec);
      if (!ec && fs::is_regular_file(st) && fs::file_size(base + stale, ec) == 0 && !ec)
        std::remove((base + stale).c_str());
    }
    if (ext) {
      const int fd = ::open((base + ext).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
      if (fd >= 0) ::close(fd);  // best effort: a failure is silent
      ++m_statusFiles;
    }
  }
  if (m_opt.viewerMode && m_opt.waitSeconds > 0 && m_code < 0)
    std::this_thread::sleep_for(std::chrono::seconds(m_opt.waitSeconds));
  if (m_code < 0) m_code = code;
  return m_code;
}

int32_t CRenderRun::renderEventEnd(TPaper& paper, const std::string& evpath, const TStatCodeCount& counts,
                                   const std::string& playedExt, int32_t playedVersion, int32_t playedFlags) {
  return endWith(paper, evpath, counts, playedExt, [&](const std::string& target) {
    CEventRecorder* rec = paper.getEventRecorder();
    bool query = false;
    if (!rec || !rec->setEventProtect(true, query)) return false;
    TRewriteDocument doc(paper);
    return SaveEventFile(target, doc, true, playedFlags, playedVersion, true);
  });
}

int32_t CRenderRun::renderEventEndWPE(TPaper& paper, const std::string& evpath, const TStatCodeCount& counts,
                                      TEventPacket& packet) {
  return endWith(paper, evpath, counts, ".wpe", [&](const std::string& target) {
    packet.PushEventFin();
    if (packet.SaveToFile(target, true)) return true;
    // The sixteen lock words need 48 instructions to lie among: a shorter recording
    // cannot be locked, which is no fault of the output folder.
    constexpr int64_t kLockableInstructions = 48;
    if (wpeInstructionCount(packet) < kLockableInstructions)
      std::fprintf(stderr, "zelvane: %s: a recording of fewer than %d instructions cannot be locked\n",
                   evpath.c_str(), int(kLockableInstructions));
    return false;
  });
}

int32_t CRenderRun::endWith(TPaper& paper, const std::string& evpath, const TStatCodeCount& counts,
                            const std::string& playedExt,
                            const std::function<bool(const std::string&)>& rewrite) {
  const std::string base = basePath(evpath);
  if (warned()) return stopAtWarning(*this, evpath);
  paper.UpdateVRAM();
  const TTC* merged = paper.GetMergedImage(0);
  if (warned()) return stopAtWarning(*this, evpath);
  bool outputsOk = merged != nullptr;
  const int dpi = paper.PaperDPI() > 0 ? paper.PaperDPI() : 72;
  // The writers read the merged picture itself; only a hidden canvas needs a copy, laid
  // over the canvas colour.
  TMTC flattened;
  const TMTC* picture = merged;
  if (merged && paper.canvasHidden() && (m_opt.bmp || m_opt.jpeg || m_opt.png)) {
    if (flattened.Resize(merged->width(), merged->height())) {
      flattened.copyPixels(*merged);
      flattened.convert32to24(paper.CanvasColor());
      picture = &flattened;
    } else {
      outputsOk = false;
    }
  }
  if (!merged) std::fprintf(stderr, "zelvane: %s: the played picture could not be made\n", evpath.c_str());
  // A picture with holes where blocks were refused is not the painting: none is written,
  // and the run fails as a step that ran out of memory does.
  if (merged && memoryShortfalls() != m_shortfallsAtStart) {
    std::fprintf(stderr, "zelvane: %s: out of memory: the played picture is incomplete\n", evpath.c_str());
    outputsOk = false;
  }
  // Each output is written, and a failure said with the system's reason, as it happens:
  // the error number is read before anything else can change it.
  auto write = [&](const std::string& path, const std::function<TStatus()>& save) {
    // Free when the playback began; a file that came meanwhile is not this run's either.
    if (nameTaken(path)) {
      sayTaken(path, evpath);
      outputsOk = false;
      return;
    }
    errno = 0;
    const TStatus st = save();
    const int err = errno;
    if (st == ST_OK) return;
    std::fprintf(stderr, "zelvane: cannot write %s: %s\n", path.c_str(),
                 err ? std::strerror(err) : "the writer failed");
    outputsOk = false;
  };
  if (outputsOk && m_opt.bmp)
    write(base + ".bmp", [&] { return SaveBMPFile(base + ".bmp", ImageToDib24(*picture, dpi)); });
  if (outputsOk && m_opt.jpeg) {
    SJpegOptions o;
    o.quality = uint8_t(std::clamp(m_opt.jpegQuality, 0, 100));
    write(base + ".jpg", [&] { return SaveJPEGFile(base + ".jpg", ImageToDib32(*picture, dpi), o); });
  }
  if (outputsOk && m_opt.png)
    write(base + ".png", [&] { return SavePNGImage(base + ".png", *picture, dpi, paper.canvasHidden()); });
  if (m_opt.text) write(base + ".txt", [&] { return writeRenderStatistics(base + ".txt", counts); });
  outputsOk = outputsOk && !m_outputFailed;
  if (!m_opt.renderMode) return -1;
  if (warned()) return stopAtWarning(*this, evpath);

  bool rewritten = true;
  if (!m_opt.viewerMode) {
    const std::string target = base + playedExt;
    if (samePath(target, evpath)) {
      // The input recording is never overwritten: without an output folder of its own
      // the locked copy would land on it. The copy is then not made, whatever the kind of
      // recording, and the run says so in its code as for any copy not written.
      std::fprintf(stderr,
                   "zelvane: %s is left as it was: its locked copy is not written (it needs another output "
                   "folder, -o)\n",
                   evpath.c_str());
      rewritten = false;
    } else if (std::error_code ec; fs::exists(fs::symlink_status(target, ec))) {
      // A file of that name is not this run's: the user's own recording of the newer
      // kind, or anything else. It stays; the run says so and is not done.
      std::fprintf(stderr, "zelvane: %s already exists and is left as it was: the locked copy of %s is not written\n",
                   target.c_str(), evpath.c_str());
      rewritten = false;
    } else {
      errno = 0;
      rewritten = rewrite(target);
      const int err = errno;
      if (!rewritten)
        std::fprintf(stderr, "zelvane: cannot write %s%s%s\n", target.c_str(), err ? ": " : "",
                     err ? std::strerror(err) : "");
    }
  }
  // A picture, the statistics or the exported frames not written fail the run; the
  // recording's own rewrite has its code.
  if (!outputsOk) return renderQuit(evpath, kRenderFailed);
  return renderQuit(evpath, rewritten ? kRenderDone : kRenderNotRewritten);
}

TStatus writeFramePng(const TMTC& img, const std::string& path) {
  return SavePNGFile(path, ImageToDib24(img, 72), false);
}

namespace {

// A GIF or a series frame not written fails the run's outputs; a frame says which file
// and why, as a picture does.
void finishExport(CRenderRun& run, CEventFrameExport& exporter, const std::string& eventFile) {
  if (exporter.finishGIFExport() == ST_OK) return;
  if (!exporter.frameFailure().empty()) std::fprintf(stderr, "zelvane: %s\n", exporter.frameFailure().c_str());
  run.outputFailed(eventFile, "the exported frames");
}

// A run that fails, or ends by any other way than its end (an exception on its way
// out), takes back the GIF and the frames it exported: only its status file says what
// became of it.
struct SExportOnFailure {
  CRenderRun& run;
  CEventFrameExport& exporter;
  ~SExportOnFailure() {
    if (run.code() == kRenderFailed || std::uncaught_exceptions() > 0) exporter.discardOutputs();
  }
};

}  // namespace

namespace {

// With no one at the machine a warning cannot wait for an answer: it is said on stderr
// at once, handed on to the handler it stands in for, and stops the run (the playback
// and the end look for it). The words are written as they come, so a warning about a
// lack of memory needs none to be said.
class CRunWarnings {
 public:
  CRunWarnings(const std::string& eventFile, CRenderRun& run) : FFile(eventFile), FRun(run) {}

 private:
  void say(const std::string& text) {
    std::fprintf(stderr, "zelvane: %s: ", FFile.c_str());
    for (const char c : text) std::fputc(c == '\r' ? '\n' : c, stderr);
    std::fputc('\n', stderr);
    FRun.warningMet();
    FPrevious.showWarning(text);
  }
  const std::string& FFile;
  CRenderRun& FRun;
  INotice& FPrevious = notice();
  CRoutedNotice FRoute{[this](const std::string& text) { say(text); }};
};

}  // namespace

static int32_t playRender(CRenderRun& run, const std::string& eventFile,
                          const SEventExportSettings* exportSettings) {
  const CRunWarnings warnings(eventFile, run);
  run.makeOutputFolder();
  TPaper paper(&headlessPaperHost(), 64, 64);
  const bool refuseLocked = run.options().renderMode && !run.options().viewerMode;
  std::string why;
  const int32_t st = StartEventPlaying(paper, eventFile, nullptr, refuseLocked, &why);
  if (st != ersOK) {
    std::string fault = eventFileFaultText(eventFile, st, why);
    // A first event the player refused (a canvas no paper may have) says why.
    if (const CEventPlayer* pl = paperEventPlayer(paper); fault.empty() && pl) fault = pl->faultText();
    std::fprintf(stderr, "zelvane: %s: %s%s%s%s\n", eventFile.c_str(), GetEventLoadErrorText(st),
                 fault.empty() ? "" : " (", fault.c_str(), fault.empty() ? "" : ")");
    return run.renderQuit(eventFile, st == ersErrProtected ? kRenderLocked : kRenderFailed);
  }
  if (run.options().outputFolder.empty()) {
    std::error_code ec;
    run.setOutputFolder(fs::absolute(fs::path(eventFile), ec).parent_path().string());
  }
  CEventFrameExport exporter(writeFramePng);
  const SExportOnFailure discardOnFailure{run, exporter};
  CEventPlayer* pl = paperEventPlayer(paper);
  if (exportSettings) {
    // With no export folder of its own the animation and the series go where the run's
    // other outputs go.
    SEventExportSettings ex = *exportSettings;
    if (ex.path.empty()) ex.path = run.options().outputFolder;
    exporter.ReadEventExportSettings(ex, pl->isProtected(), fs::absolute(eventFile).string(),
                                     fs::path(eventFile).stem().string());
  }
  std::string playedExt;
  pl->getPlayFileVersion(playedExt);
  if (run.outputsTaken(eventFile, exporter, playedExt)) {
    EndEventPlaying(paper, true);
    return run.renderQuit(eventFile, kRenderFailed);
  }
  TPlaybackDriver driver(paper);
  uint8_t r = epsContinue;
  while (!run.warned() && (r == epsContinue || r == epsWait)) {
    r = driver.step();
    if (!run.warned() && (r == epsContinue || r == epsEnd))
      exporter.exportEventFrame(paper, pl->PlayEventCount(), pl->EventCount());
  }
  if (run.warned()) {
    EndEventPlaying(paper, true);
    return stopAtWarning(run, eventFile);
  }
  if (r == epsError) {
    std::fprintf(stderr, "zelvane: %s: playback failed: %s\n", eventFile.c_str(), pl->faultText().c_str());
    EndEventPlaying(paper, true);
    return run.renderQuit(eventFile, kRenderFailed);
  }
  finishExport(run, exporter, eventFile);
  std::string ext;
  const int32_t version = pl->getPlayFileVersion(ext);
  const int32_t flags = pl->FileFlags();
  EndEventPlaying(paper, true);
  TStatCodeCount counts{};
  for (int c = 1; c < ecCount; ++c) counts[size_t(c)] = int32_t(driver.counts()[size_t(c)]);
  return run.renderEventEnd(paper, eventFile, counts, ext, version, flags);
}

}  // namespace zv

namespace zv {

namespace {

// The headless run's window: nothing is shown.
struct SNoWpeWindow : IWpeWindow {};

}  // namespace

static int32_t playRenderWPE(CRenderRun& run, const std::string& eventFile,
                             const SEventExportSettings* exportSettings) {
  const CRunWarnings warnings(eventFile, run);
  run.makeOutputFolder();
  auto fail = [&](const std::string& why, int32_t code) {
    std::fprintf(stderr, "zelvane: %s: %s\n", eventFile.c_str(), why.c_str());
    return run.renderQuit(eventFile, code);
  };
  TWpeInterpreter ip;
  TEventChecker check;
  bool protect = false;
  std::error_code ec;
  if (!fs::is_regular_file(eventFile, ec)) return fail("the file cannot be opened", kRenderFailed);
  if (!ip.packet().LoadFromFile(eventFile, check, protect))
    return fail("not a complete, well-formed legacy recording", kRenderFailed);
  if (const std::string fault = wpeCanvasFault(ip.packet()); !fault.empty())
    return fail("it names " + fault, kRenderFailed);
  if (protect && run.options().renderMode && !run.options().viewerMode)
    return fail("the recording is locked by its author", kRenderLocked);
  if (run.options().outputFolder.empty())
    run.setOutputFolder(fs::absolute(fs::path(eventFile), ec).parent_path().string());

  TPaper paper(&headlessPaperHost(), 64, 64);
  // What is played is not recorded again: the rewrite is the packets themselves.
  if (CEventRecorder* rec = paper.getEventRecorder()) rec->stopRecording();
  paper.switchPaintLevel(PAINT_LEVEL_zV1);
  paper.writeLayerBindVersion(0x30003);
  TStroke stroke(0);
  stroke.BindDocument(&paper);
  // The strokes read the paper's selection and layer positions through this, as a
  // window's would.
  TPlayerStrokeContext context(&paper);
  paper.putState().pushWindow(&context);
  struct SPop {
    TPaper& p;
    TPlayerStrokeContext& c;
    ~SPop() { p.putState().popWindow(&c); }
  } pop{paper, context};
  ip.packet().EventReset();

  CEventFrameExport exporter(writeFramePng);
  const SExportOnFailure discardOnFailure{run, exporter};
  if (exportSettings) {
    SEventExportSettings ex = *exportSettings;
    if (ex.path.empty()) ex.path = run.options().outputFolder;
    exporter.ReadEventExportSettings(ex, protect, fs::absolute(eventFile).string(), fs::path(eventFile).stem().string());
  }
  if (run.outputsTaken(eventFile, exporter, ".wpe")) return run.renderQuit(eventFile, kRenderFailed);
  SNoWpeWindow window;
  TStatCodeCount counts{};
  int32_t played = 0;
  bool first = true;
  for (bool more = true; more && !run.warned();) {
    constexpr uint16_t kNoInstruction = 0xFFFE;  // no instruction has this number
    const bool point = ip.packet().isStroking();
    uint16_t inst = kNoInstruction;
    bool refresh = false;
    more = ip.EventAnalyze(paper, stroke, window, inst, refresh);
    // A recording whose canvas cannot be made plays nothing at all.
    if (first && (!more || paper.getLayerCount() == 0)) {
      return fail("the recording could not be played", kRenderFailed);
    }
    first = false;
    if (!point && inst != kNoInstruction) {
      ++played;
      const TStatCode c = PacketInstToStatCode(inst);
      if (c > 0 && c < ecCount) ++counts[size_t(c)];
    }
    if (more && !run.warned()) exporter.exportEventFrame(paper, played, ip.packet().eventNum());
  }
  if (run.warned()) return stopAtWarning(run, eventFile);
  ip.packet().AddModeProcedure();
  finishExport(run, exporter, eventFile);
  paper.changePaintModeZV1toZV2();
  return run.renderEventEndWPE(paper, eventFile, counts, ip.packet());
}

}  // namespace zv

namespace zv {

namespace {

// A run that runs out of memory anywhere, or meets any other failure nobody foresaw,
// ends as every failed render does: said on stderr, with its code and status file.
template <class F>
int32_t guardedRender(CRenderRun& run, const std::string& eventFile, F&& play) {
  try {
    return play();
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "zelvane: %s: out of memory: the render is stopped\n", eventFile.c_str());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "zelvane: %s: the render is stopped: %s\n", eventFile.c_str(), e.what());
  }
  return run.renderQuit(eventFile, kRenderFailed);
}

}  // namespace

int32_t runRender(CRenderRun& run, const std::string& eventFile, const SEventExportSettings* exportSettings) {
  return guardedRender(run, eventFile, [&] { return playRender(run, eventFile, exportSettings); });
}

int32_t runRenderWPE(CRenderRun& run, const std::string& eventFile,
                     const SEventExportSettings* exportSettings) {
  return guardedRender(run, eventFile, [&] { return playRenderWPE(run, eventFile, exportSettings); });
}

}  // namespace zv
