// The main window on the offscreen platform: made and shown with its first new paper,
// and a 4000 x 3000 PNG opened into a document window of it.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QMdiArea>
#include <QTemporaryDir>
#include <cstdlib>

#include "profile/AppProfile.h"
#include "app/MainForm.h"
#include "profile/SettingsStore.h"
#include "files/ImageFiles.h"

using namespace zv;

namespace {

// BENCHMARK_MAIN supplies main, so the application is made on first use. QApplication keeps
// references to argc and argv, hence the statics. It is never deleted, which avoids tearing Qt
// down during static destruction.
QApplication& app() {
  static int argc = 1;
  static char name[] = "mainwindow_bench";
  static char* argv[] = {name, nullptr};
  static QApplication* a = [] {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    return new QApplication(argc, argv);
  }();
  return *a;
}

void BM_MainWindowWithNewPaper(benchmark::State& state) {
  app();
  CMemorySettingsStore store;
  CAppProfile profile;
  LoadAppProfile(profile, store, SProfileEnvironment{});
  for (auto _ : state) {
    TMainForm form(profile, &store);
    form.show();
    form.FirstActivate();
    // Delivers the events queued by showing the window, so their handling counts in the time.
    QCoreApplication::processEvents();
    benchmark::DoNotOptimize(form.AC());
    state.PauseTiming();
    form.close();
    // processEvents leaves deleteLater objects alone when no event loop is running, so their
    // deletion is forced here.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_MainWindowWithNewPaper)->Unit(benchmark::kMillisecond);

void BM_OpenPng4000x3000(benchmark::State& state) {
  app();
  QTemporaryDir dir;
  TMTC img(4000, 3000);
  // Opaque pixels patterned by x * 7 ^ y * 13: (1, 1) gives 7 ^ 13 = 10, or 0xFF00000A. The value
  // stays below 65536, so only the two low colour bytes vary.
  for (int y = 0; y < 3000; ++y)
    for (int x = 0; x < 4000; ++x) *img.pixel(x, y) = sBGRA::fromU32(0xFF000000u | (uint32_t(x * 7 ^ y * 13) & 0xFFFFFFu));
  const std::string path = dir.filePath(QStringLiteral("big.png")).toStdString();
  if (SaveImageFile(path, img, 72) != ST_OK) {
    state.SkipWithError("could not write the picture");
    return;
  }
  CMemorySettingsStore store;
  CAppProfile profile;
  LoadAppProfile(profile, store, SProfileEnvironment{});
  TMainForm form(profile, &store);
  form.show();
  form.FirstActivate();
  // Clears the first paper's window, so the loop starts with an empty area.
  form.mdiArea()->closeAllSubWindows();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  for (auto _ : state) {
    benchmark::DoNotOptimize(form.openFile(path));
    QCoreApplication::processEvents();
    state.PauseTiming();
    // Closed off the clock on each pass, so opened documents do not pile up and slow later ones.
    form.mdiArea()->closeAllSubWindows();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_OpenPng4000x3000)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
