// Shows the toolkit's controls in one window, to look at them under a display:
//   controls_gallery            opens the window
//   controls_gallery out.png    writes the window's picture and ends
#include <QApplication>
#include <QTimer>
#include <cstdio>

#include "GalleryPanel.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  zvgallery::UseFixedLook();
  zvgallery::Gallery g;
  g.panel->show();
  if (argc > 1) {
    const QString out = QString::fromLocal8Bit(argv[1]);
    QTimer::singleShot(200, [&app, &g, out] {
      const QPixmap shot = g.panel->grab();
      if (!shot.save(out, "PNG")) std::fprintf(stderr, "cannot write %s\n", qPrintable(out));
      app.quit();
    });
  }
  return app.exec();
}
