// A widget against its reviewed picture: pixels that differ by more than 2 in a channel
// are counted; with ZV_UPDATE_REFERENCE set the picture is written instead.
#pragma once
#include <gtest/gtest.h>

#include <QImage>
#include <QWidget>
#include <cstdlib>

namespace zvtest {

// Pixels of two pictures of one size that differ by more than 2 in a channel.
inline int differingPixels(const QImage& a, const QImage& b) {
  int differ = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      differ += std::abs(qRed(p) - qRed(q)) > 2 || std::abs(qGreen(p) - qGreen(q)) > 2 ||
                std::abs(qBlue(p) - qBlue(q)) > 2;
    }
  return differ;
}

inline void matchesReferenceImage(const QImage& shot, const QString& ref, const QString& name, int tolerance) {
  if (std::getenv("ZV_UPDATE_REFERENCE")) {
    ASSERT_TRUE(shot.save(ref)) << name.toStdString();
    return;
  }
  const QImage want = QImage(ref).convertToFormat(QImage::Format_RGB32);
  ASSERT_FALSE(want.isNull()) << "no reference picture for " << name.toStdString();
  ASSERT_EQ(shot.size(), want.size()) << name.toStdString();
  const int differ = differingPixels(shot, want);
  if (differ) shot.save(name + QStringLiteral("_actual.png"));
  // Text may move with the font library; shapes may not.
  EXPECT_LE(differ, tolerance) << name.toStdString() << ": the picture taken is " << name.toStdString()
                               << "_actual.png";
}

inline void matchesReferencePicture(QWidget* w, const QString& ref, const QString& name, int tolerance) {
  matchesReferenceImage(w->grab().toImage().convertToFormat(QImage::Format_RGB32), ref, name, tolerance);
}

}  // namespace zvtest
