// zelvane: the program. The command line is read before anything else; a render or
// viewer run then plays its recording on the engine alone (no display, no window, no
// message box) and its result code is the exit status. A normal start becomes the
// desktop program (zelvane-desktop, beside this one), which hands its files to a
// running instance or becomes the instance, loads the profile, opens its windows and
// saves the profile once the last window has closed.
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "profile/AppProfile.h"
#include "profile/IniFileReader.h"
#include "profile/RecordingFiles.h"
#include "docview/RenderRun.h"
#include "platform/SafeFile.h"
#include "platform/zvConfig.h"

using namespace zv;
namespace fs = std::filesystem;

namespace {

SRenderOptions renderOptions(const SBatchConfig& c) {
  SRenderOptions o;
  o.renderMode = c.renderMode;
  o.viewerMode = c.viewerMode;
  o.bmp = c.renderOutputBmp > 0;
  o.jpeg = c.renderOutputJpeg > 0;
  o.png = c.renderOutputPng > 0;
  o.text = c.renderOutputText > 0;
  o.jpegQuality = c.renderJpegQuality;
  o.outputFolder = c.renderOutputFolder;
  o.waitSeconds = c.viewerWaitSeconds;
  return o;
}

// With no window to show it, a warning of the command line goes to standard error, its
// carriage return as a line break.
void printSwitchWarnings(const SBatchConfig& c) {
  for (std::string w : c.warnings) {
    std::replace(w.begin(), w.end(), '\r', '\n');
    std::fprintf(stderr, "zelvane: %s\n", w.c_str());
  }
}

// A batch run: the engine alone. The first file argument is the recording; a further
// one is ignored, as a batch run opens only one document.
int runBatch(const SBatchConfig& cfg) {
  // A render takes and frees its working buffers (the compressors' state, the encoders'
  // rows) one after another: memory freed at the top of the heap is kept for the next
  // one instead of being handed back and made again page by page.
  mallopt(M_TRIM_THRESHOLD, 32 << 20);
  printSwitchWarnings(cfg);
  CRenderRun run(renderOptions(cfg));
  if (cfg.files.empty()) {
    std::fprintf(stderr, "zelvane: a render run needs an event file\n");
    return kRenderFailed;
  }
  const std::string& file = cfg.files.front();
  if (!cfg.error.empty()) {
    std::fprintf(stderr, "zelvane: %s\n", cfg.error.c_str());
    return run.renderQuit(file, kRenderFailed);
  }
  if (!isRecording(file) && !isLegacyRecording(file)) {
    std::fprintf(stderr, "zelvane: %s is not an event file\n", file.c_str());
    return run.renderQuit(file, kRenderFailed);
  }
  // The export settings come from the profile, read only: a batch run never saves it.
  SProfileEnvironment env;
  env.tmpPath = "/tmp/";
  CIniFileReader store(CIniFileReader::defaultPath());
  CAppProfile& p = AppProfile();
  LoadAppProfile(p, store, env);
  applyProfileToEngine(p);
  const SEventExportSettings ex = eventExportSettings(p);
  return isLegacyRecording(file) ? runRenderWPE(run, file, &ex) : runRender(run, file, &ex);
}

// The desktop program lives beside this one. It is started in this process's place, so
// a render run never loads the window system's libraries, and a desktop run is the
// process its caller started.
int runDesktop(char** argv) {
  std::error_code ec;
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (ec) {
    std::fprintf(stderr, "zelvane: cannot find the program's own folder: %s\n", ec.message().c_str());
    return 1;
  }
  const std::string desktop = (self.parent_path() / "zelvane-desktop").string();
  execv(desktop.c_str(), argv);
  std::fprintf(stderr, "zelvane: cannot start %s: %s\n", desktop.c_str(), std::strerror(errno));
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  zv::ignoreFileSizeSignal();
  if (argc > 1 && (std::strcmp(argv[1], "-version") == 0 || std::strcmp(argv[1], "--version") == 0)) {
    std::printf("%s\n", ZV_VERSION);
    return 0;
  }
  std::vector<std::string> args(argv + 1, argv + argc);
  const SBatchConfig cfg = parseSwitches(args);
  zvConfig() = cfg;
  if (cfg.renderMode) {
    // The run's own guard ends it with its status file; memory that runs out even for
    // that still ends the run with the failure code, never with an abort.
    try {
      return runBatch(cfg);
    } catch (const std::exception&) {
      std::fputs("zelvane: out of memory: the render is stopped\n", stderr);
      return kRenderFailed;
    }
  }
  if (!cfg.error.empty()) {
    // The run stops before any window; a script still finds the status file beside
    // the file it named (or in the output folder it gave).
    printSwitchWarnings(cfg);
    std::fprintf(stderr, "zelvane: %s\n", cfg.error.c_str());
    if (cfg.files.empty()) return kRenderFailed;
    SRenderOptions o;
    o.outputFolder = cfg.renderOutputFolder;
    CRenderRun run(o);
    return run.renderQuit(cfg.files.front(), kRenderFailed);
  }
  return runDesktop(argv);
}
