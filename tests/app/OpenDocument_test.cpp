// Files named on the command line open into a window that shows them: the window's
// first view takes the merged levels as they are, so they must hold the file's pixels.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>

#include "app/OpenDocument.h"
#include "brush/Stroke.h"
#include "document/Paper.h"
#include "docwindow/DrawWindow.h"
#include "files/ImageFiles.h"

using namespace zv;

namespace {

QApplication& app() {
  static int argc = 1;
  static char name[] = "OpenDocument_test";
  static char* argv[] = {name, nullptr};
  static QApplication* a = new QApplication(argc, argv);
  return *a;
}

TEST(OpenDocument, PictureShowsInEveryMergedLevel) {
  app();
  QTemporaryDir dir;
  TMTC img(40, 24);
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 40; ++x) *img.pixel(x, y) = sBGRA::fromU32(0xFF000000u | uint32_t(x * 6) << 16 | uint32_t(y * 10));
  const std::string path = dir.filePath("pic.png").toStdString();
  ASSERT_EQ(SaveImageFile(path, img, 72), ST_OK);

  TStroke pen;
  TDrawWindow w(pen);
  ASSERT_TRUE(openDocumentFile(w, path));
  TTC* level0 = w.Paper()->GetMergedImage(0);
  ASSERT_NE(level0, nullptr);
  ASSERT_EQ(level0->width(), 40);
  for (int y = 0; y < 24; y += 7)
    for (int x = 0; x < 40; x += 9) EXPECT_EQ(level0->getColor(x, y) & 0xFFFFFF, img.getColor(x, y) & 0xFFFFFF);
  // A reduced level averages the picture, never the blank paper it replaced.
  TTC* level1 = w.Paper()->GetMergedImage(1);
  ASSERT_NE(level1, nullptr);
  EXPECT_NE(level1->getColor(10, 6) & 0xFFFFFF, 0xFFFFFFu);
}

TEST(OpenDocument, MissingOrUnknownFilesAreRefused) {
  app();
  QTemporaryDir dir;
  TStroke pen;
  TDrawWindow w(pen);
  EXPECT_FALSE(openDocumentFile(w, dir.filePath("none.png").toStdString()));
  EXPECT_FALSE(openDocumentFile(w, dir.filePath("none.zvi").toStdString()));
  EXPECT_TRUE(isRecording("a/b.ZE6"));
  EXPECT_FALSE(isRecording("a/b.png"));
}

}  // namespace
