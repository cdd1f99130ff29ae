// zelvane-desktop: the desktop program, started by zelvane for every run that is not a
// render or viewer run (see main.cpp). It reads the same command line: its files are
// handed to a running instance, or it becomes the instance, loads the profile, opens
// its windows and saves the profile once the last window has closed.
#include <malloc.h>
#include <sys/resource.h>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <cstdio>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include "profile/AppProfile.h"
#include "app/FontWindowSettings.h"
#include "app/GuardedApplication.h"
#include "app/IniSettingsStore.h"
#include "app/Language.h"
#include "app/MainForm.h"
#include "app/QtFileDialog.h"
#include "profile/RecordingFiles.h"
#include "app/SingleInstance.h"
#include "docwindow/DrawWindow.h"
#include "document/Paper.h"
#include "pixels/PixelMemory.h"
#include "platform/FileDialog.h"
#include "platform/Notice.h"
#include "platform/SafeFile.h"
#include "platform/Texts.h"
#include "platform/zvConfig.h"
#include "ui/MessageBox.h"

using namespace zv;

namespace {

// The program's read-only data (the shipped presets): share/zelvane beside the bin
// folder of an install, wherever it was unpacked; the program's own folder in the build
// tree.
QString programDataPath() {
  const QString dir = QCoreApplication::applicationDirPath();
  const QString installed = QDir::cleanPath(dir + QStringLiteral("/../share/zelvane"));
  return QFileInfo(installed + QStringLiteral("/preset")).isDir() ? installed : dir;
}

SProfileEnvironment profileEnvironment() {
  SProfileEnvironment env;
  env.appPath = programDataPath().toStdString();
  env.tmpPath = QDir::tempPath().toStdString() + "/";
  env.documentPath = QDir::homePath().toStdString();
  env.configPath = QFileInfo(QString::fromStdString(CIniSettingsStore::defaultPath())).absolutePath().toStdString();
  return env;
}

// What the engine must still be able to take once the window system has started: the
// first window's panels draw their pictures and the first paper its images from it.
// Under an address-space limit that leaves less, the program cannot do any work, and
// what it would show is a window without panels or paper.
constexpr int64_t kStartRoom = int64_t(32) << 20;

// Under an address-space limit too tight for the engine's start: the reason, for stderr.
// Before the window system has started, what it will take is not known yet, so no figure
// of what is missing is given.
std::string tooLittleToStart(bool toolkitStarted) {
  const int64_t room = pixmem::addressRoom();
  if (room >= kStartRoom) return {};
  rlimit space{};
  getrlimit(RLIMIT_AS, &space);
  const uint64_t limitMB = uint64_t(space.rlim_cur) >> 20;
  const uint64_t shortMB = uint64_t(kStartRoom - room + (1 << 20) - 1) >> 20;
  return "zelvane: not enough memory to start: the address-space limit of " + std::to_string(limitMB) +
         " MB leaves the program " +
         (toolkitStarted ? "about " + std::to_string(shortMB) + " MB too little"
                         : std::string("too little")) +
         " beside the window system; raise the limit (ulimit -v) and start again\n";
}

int runDesktop(int argc, char** argv, const SBatchConfig& cfg) {
  TDrawWindow::KeepEveryPointerSample();  // before the window system connection is made
  // Under an address-space limit the engine runs out first: the window system must still
  // find room to paint the result and the message that says memory ran out.
  pixmem::keepAddressReserve(true);
  // Every thread's first allocation would map an arena of its own (128 MB of address space
  // while it is placed), eating that reserve: under a limit, threads share a few arenas.
  rlimit space{};
  if (getrlimit(RLIMIT_AS, &space) == 0 && space.rlim_cur != RLIM_INFINITY) mallopt(M_ARENA_MAX, 2);
  // The window system's start only takes more: a limit already too tight now ends the
  // start here, before the toolkit aborts for want of its own libraries.
  if (const std::string why = tooLittleToStart(false); !why.empty()) {
    std::fputs(why.c_str(), stderr);
    return 1;
  }
  CGuardedApplication app(argc, argv);
  InstallLanguage();
  static CQueuedWarningNotice desktopNotice;
  setNotice(&desktopNotice);
  struct SQuietAgain {
    ~SQuietAgain() { setNotice(nullptr); }
  } quietAgain;
  static CQtFileDialog dialog;
  setFileDialog(&dialog);
  for (const std::string& w : cfg.warnings) ShowWarningBox(w);

  QStringList files;
  for (const std::string& f : cfg.files) files << QString::fromStdString(f);
  TSingleInstance instance;
  instance.onBusy = [] {
    std::fprintf(stderr, "zelvane: the running program is busy; its files are handed over once it is done\n");
  };
  std::vector<std::string> toOpen = cfg.files;
  const int handOver = instance.run(files);
  // Beside a running program this one is a second program: the profile is the first's,
  // and this one leaves it as it is when it quits.
  const bool secondProgram = handOver == -2 || handOver == 1;
  if (handOver == 1) {
    if (instance.unhanded().isEmpty()) return 0;  // the running instance has the files
    // It went away part-way: what it did not take opens here.
    std::fprintf(stderr, "zelvane: the running instance did not take every file; opening the rest here\n");
    toOpen.clear();
    for (const QString& f : instance.unhanded()) toOpen.push_back(f.toStdString());
  } else if (handOver == -2) {
    std::fprintf(stderr,
                 "zelvane: another Zelvane holds this display; this one runs beside it and leaves "
                 "the settings as they are\n");
  }

  // Again once the window system has started, before the profile, the window or any
  // file: a start that must end leaves nothing changed behind it.
  if (const std::string why = tooLittleToStart(true); !why.empty()) {
    std::fputs(why.c_str(), stderr);
    return 1;
  }

  CIniSettingsStore store(CIniSettingsStore::defaultPath());
  if (secondProgram) store.keepFileAsItIs();
  LoadAppProfile(AppProfile(), store, profileEnvironment());
  // After the load: the values it could not read are named with the damaged lines.
  if (const std::string said = store.damageText(); !said.empty()) ShowWarningBox(said);
  applyProfileToEngine(AppProfile());
  FontWindowSettingsFromProfile(AppProfile());

  // The main window opens the command line's files at its first activation, or a new
  // paper when none is named; a second start's files open in it as they come.
  TMainForm form(AppProfile(), &store);
  form.setParamFiles(toOpen);
  instance.onPath = [&form](const QString& p) {
    // Opened once the second start has its answer: a file that cannot be opened says so
    // in a box, and the second start must not wait for the box to be closed.
    QMetaObject::invokeMethod(
        &form, [&form, p] { form.openHandedFile(p.toStdString()); }, Qt::QueuedConnection);
  };
  form.show();
  const int rc = app.exec();
  FontWindowSettingsToProfile(AppProfile());
  if (secondProgram) return rc;
  if (!SaveAppProfile(AppProfile(), store) || !store.flush())
    std::fprintf(stderr, "zelvane: the profile could not be saved to %s\n",
                 CIniSettingsStore::defaultPath().c_str());
  return rc;
}

}  // namespace

int main(int argc, char** argv) {
  zv::ignoreFileSizeSignal();
  std::vector<std::string> args(argv + 1, argv + argc);
  const SBatchConfig cfg = parseSwitches(args);
  zvConfig() = cfg;
  return runDesktop(argc, argv, cfg);
}
