// zelvane: the program. Until the main window exists each document opens in a plain
// top-level frame with the sixth-generation pencil.
#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "brush/BrushParam6.h"
#include "brush/Stroke.h"
#include "docwindow/DrawWindow.h"

using namespace zv;

namespace {

constexpr int32_t kNewPaperWidth = 1200, kNewPaperHeight = 900, kNewPaperDpi = 350;

bool haveDisplay() {
  const char* x = std::getenv("DISPLAY");
  const char* w = std::getenv("WAYLAND_DISPLAY");
  const char* p = std::getenv("QT_QPA_PLATFORM");
  return (x && *x) || (w && *w) || (p && *p);
}

TBrushParam pencil() {
  TBrushParam b;
  b.Init();
  b.mode = 1;
  b.diameter = 6;
  b.opacity = 100;
  b.hardness = 1;
  b.color = sBGRA::fromU32(0xFF000000u);
  return b;
}

// The seam where a document, an image or a recording named on the command line is
// opened into the window; the readers and the player arrive with their own work.
bool openDocumentFile(TDrawWindow& /*w*/, const char* path) {
  std::fprintf(stderr, "zelvane: cannot open %s yet: this build opens new papers only\n", path);
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && (std::strcmp(argv[1], "-version") == 0 || std::strcmp(argv[1], "--version") == 0)) {
    std::printf("%s\n", ZV_VERSION);
    return 0;
  }
  if (!haveDisplay()) {
    std::fprintf(stderr,
                 "zelvane: no display; the unattended render arrives with the command line of the program\n");
    return 10;
  }
  QApplication app(argc, argv);
  TStroke pen;
  pen.SetDrawColor(0xFF000000u);
  auto w = std::make_unique<TDrawWindow>(pen);
  const char* file = argc > 1 ? argv[1] : nullptr;
  if (!file || !openDocumentFile(*w, file)) {
    if (!w->CreateNewPaper(TDrawWindow::DefaultPaperName(false), kNewPaperWidth, kNewPaperHeight,
                           kNewPaperDpi, false, false)) {
      std::fprintf(stderr, "zelvane: not enough memory for a new paper\n");
      return 1;
    }
  }
  w->SetBrushParam(pencil());
  w->UpdateFirstView();
  w->show();
  return app.exec();
}
