// zelvane: the program. The command line is read before anything else; a render or
// viewer run then plays its recording on the engine alone (no display, no window, no
// message box) and its result code is the exit status. A normal start hands its files
// to a running instance or becomes the instance, loads the profile, opens its windows
// and saves the profile once the last window has closed.
#include <QApplication>
#include <QDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/AppProfile.h"
#include "app/IniSettingsStore.h"
#include "app/MainForm.h"
#include "ui/MessageBox.h"
#include "app/OpenDocument.h"
#include "app/QtFileDialog.h"
#include "app/SingleInstance.h"
#include "app/WindowBounds.h"
#include "platform/zvConfig.h"
#include "brush/BrushParam6.h"
#include "brush/Stroke.h"
#include "docfile/DocFile.h"
#include "document/Paper.h"
#include "docview/RenderRun.h"
#include "docwindow/DrawWindow.h"
#include "docwindow/WindowPlayback.h"
#include "events/evntMngr.h"
#include "files/ImageFiles.h"
#include "platform/CodePage.h"
#include "playback/paperPlayback.h"
#include "ui/QtDisplay.h"

using namespace zv;
namespace fs = std::filesystem;

namespace {

// The engine's own settings come from the profile: the ceiling of a recording's event
// data and the code page of 8-bit texts in older files.
void applyProfileToEngine(const CAppProfile& p) {
  CEventMngr::setDataCeiling(p.eventDataLimit);
  if (!p.legacyCodePage.empty()) setLegacyCodePage(p.legacyCodePage);
}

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
  if (!isRecording(file)) {
    std::fprintf(stderr, "zelvane: %s is not an event file\n", file.c_str());
    return run.renderQuit(file, kRenderFailed);
  }
  // The export settings come from the profile, read only: a batch run never saves it.
  SProfileEnvironment env;
  env.tmpPath = "/tmp/";
  CIniSettingsStore store(CIniSettingsStore::defaultPath());
  CAppProfile& p = AppProfile();
  LoadAppProfile(p, store, env);
  applyProfileToEngine(p);
  const SEventExportSettings ex = eventExportSettings(p);
  return runRender(run, file, &ex);
}

SProfileEnvironment profileEnvironment() {
  SProfileEnvironment env;
  env.appPath = QCoreApplication::applicationDirPath().toStdString();
  env.tmpPath = QDir::tempPath().toStdString() + "/";
  env.documentPath = QDir::homePath().toStdString();
  return env;
}

int runDesktop(int argc, char** argv, const SBatchConfig& cfg) {
  QApplication app(argc, argv);
  InstallQtDisplayServices();
  static CQtFileDialog dialog;
  setFileDialog(&dialog);
  for (const std::string& w : cfg.warnings) ShowWarningBox(w);

  QStringList files;
  for (const std::string& f : cfg.files) files << QString::fromStdString(f);
  TSingleInstance instance;
  std::vector<std::string> toOpen = cfg.files;
  if (instance.run(files) == 1) {
    if (instance.unhanded().isEmpty()) return 0;  // the running instance has the files
    // It went away part-way: what it did not take opens here.
    std::fprintf(stderr, "zelvane: the running instance did not take every file; opening the rest here\n");
    toOpen.clear();
    for (const QString& f : instance.unhanded()) toOpen.push_back(f.toStdString());
  }

  CIniSettingsStore store(CIniSettingsStore::defaultPath());
  LoadAppProfile(AppProfile(), store, profileEnvironment());
  applyProfileToEngine(AppProfile());

  // The main window opens the command line's files at its first activation, or a new
  // paper when none is named; a second start's files open in it as they come.
  TMainForm form(AppProfile(), &store);
  form.setParamFiles(toOpen);
  instance.onPath = [&form](const QString& p) {
    form.openFile(p.toStdString());
    form.raise();
    form.activateWindow();
  };
  form.show();
  const int rc = app.exec();
  if (!SaveAppProfile(AppProfile(), store) || !store.flush())
    std::fprintf(stderr, "zelvane: the profile could not be saved to %s\n",
                 CIniSettingsStore::defaultPath().c_str());
  return rc;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && (std::strcmp(argv[1], "-version") == 0 || std::strcmp(argv[1], "--version") == 0)) {
    std::printf("%s\n", ZV_VERSION);
    return 0;
  }
  std::vector<std::string> args(argv + 1, argv + argc);
  const SBatchConfig cfg = parseSwitches(args);
  zvConfig() = cfg;
  if (cfg.renderMode) return runBatch(cfg);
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
  return runDesktop(argc, argv, cfg);
}
