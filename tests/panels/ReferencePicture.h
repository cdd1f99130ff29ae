// A widget against its reviewed picture: pixels that differ by more than 2 in a channel
// are counted; with ZV_UPDATE_REFERENCE set the picture is written instead.
#pragma once
#include <gtest/gtest.h>

#include <QImage>
#include <QWidget>
#include <cstdlib>

namespace zvtest {

inline void matchesReferencePicture(QWidget* w, const QString& ref, const QString& name, int tolerance) {
  const QImage shot = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
  if (std::getenv("ZV_UPDATE_REFERENCE")) {
    ASSERT_TRUE(shot.save(ref)) << name.toStdString();
    return;
  }
  const QImage want = QImage(ref).convertToFormat(QImage::Format_RGB32);
  ASSERT_FALSE(want.isNull()) << "no reference picture for " << name.toStdString();
  ASSERT_EQ(shot.size(), want.size()) << name.toStdString();
  int differ = 0;
  for (int y = 0; y < shot.height(); ++y)
    for (int x = 0; x < shot.width(); ++x) {
      const QRgb p = shot.pixel(x, y), q = want.pixel(x, y);
      differ += std::abs(qRed(p) - qRed(q)) > 2 || std::abs(qGreen(p) - qGreen(q)) > 2 ||
                std::abs(qBlue(p) - qBlue(q)) > 2;
    }
  if (differ) shot.save(name + QStringLiteral("_actual.png"));
  // Text may move with the font library; shapes may not.
  EXPECT_LE(differ, tolerance) << name.toStdString() << ": the picture taken is " << name.toStdString()
                               << "_actual.png";
}

}  // namespace zvtest
