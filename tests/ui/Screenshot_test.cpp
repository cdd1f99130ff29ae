// The controls panel against its reviewed picture. To make a new reference on purpose:
//   ZV_UPDATE_REFERENCE=1 ./Screenshot_test
#include <gtest/gtest.h>

#include <QImage>
#include <cstdlib>

#include "GalleryPanel.h"
#include "GalleryPanel2.h"
#include "QtTestApp.h"
#include "ReferencePicture.h"

namespace zvt_ui_Screenshot_test {

TEST(Screenshot, ControlsPanelMatchesTheReviewedPicture) {
  zvtest::qtApp();
  zvgallery::Gallery g;
  g.panel->show();
  const QImage shot = g.panel->grab().toImage().convertToFormat(QImage::Format_RGB32);
  const QString ref = QStringLiteral(ZV_CORPUS_DIR "/../ui/reference/controls_panel.png");
  zvtest::matchesReferenceImage(shot, ref, QStringLiteral("controls_panel"), 40);
}

namespace {
// Pixels that differ by more than 2 in a channel; 0 when the sizes agree and all match.
int differingPixels(const QImage& a, const QImage& b) {
  int differ = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      if (std::abs(qRed(p) - qRed(q)) > 2 || std::abs(qGreen(p) - qGreen(q)) > 2 || std::abs(qBlue(p) - qBlue(q)) > 2)
        ++differ;
    }
  return differ;
}

void matchesReference(QWidget* w, const std::string& name) {
  const QImage shot = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
  const QString ref = QStringLiteral(ZV_CORPUS_DIR "/../ui/reference/controls/") + QString::fromStdString(name) +
                      QStringLiteral(".png");
  if (std::getenv("ZV_UPDATE_REFERENCE")) {
    ASSERT_TRUE(shot.save(ref)) << name;
    return;
  }
  const QImage want = QImage(ref).convertToFormat(QImage::Format_RGB32);
  ASSERT_FALSE(want.isNull()) << "no reference picture for " << name;
  ASSERT_EQ(shot.size(), want.size()) << name;
  const int differ = differingPixels(shot, want);
  if (differ) shot.save(QString::fromStdString(name) + QStringLiteral("_actual.png"));
  // Text may move with the font library; shapes may not.
  EXPECT_LE(differ, 30) << name << ": pixels differ; the picture taken is " << name << "_actual.png";
}
}  // namespace

TEST(Screenshot, EachControlOfTheSecondPanelMatchesItsReviewedPicture) {
  zvtest::qtApp();
  zvgallery::Gallery2 g;
  g.panel->show();
  g.refresh();
  for (auto& [name, control] : g.controls) matchesReference(control, name);
  g.floatForm->show();
  matchesReference(g.floatForm, "floating_window");
}

}  // namespace zvt_ui_Screenshot_test
