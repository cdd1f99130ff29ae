// Shows the toolkit's controls in two windows and a floating tool window, to look at
// them under a display:
//   controls_gallery            opens the windows
//   controls_gallery out.png    writes the pictures (out.png, out-2.png, out-float.png) and ends
#include <QApplication>
#include <QTimer>
#include <cstdio>

#include "GalleryPanel.h"
#include "GalleryPanel2.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  zvgallery::UseFixedLook();
  zvgallery::Gallery g;
  zvgallery::Gallery2 g2;
  g.panel->show();
  g2.panel->show();
  g2.floatForm->show();
  g2.refresh();
  if (argc > 1) {
    const QString out = QString::fromLocal8Bit(argv[1]);
    QTimer::singleShot(200, [&app, &g, &g2, out] {
      QString base = out;
      if (base.endsWith(QStringLiteral(".png"))) base.chop(4);
      const bool ok = g.panel->grab().save(out, "PNG") &&
                      g2.panel->grab().save(base + QStringLiteral("-2.png"), "PNG") &&
                      g2.floatForm->grab().save(base + QStringLiteral("-float.png"), "PNG");
      if (!ok) std::fprintf(stderr, "cannot write %s\n", qPrintable(out));
      app.quit();
    });
  }
  return app.exec();
}
