// The application object the widget tests run under (the offscreen platform), with
// the gallery's fixed look so pictures do not depend on the desktop.
#pragma once
#include <gtest/gtest.h>

#include <QApplication>

#include "GalleryPanel.h"

namespace zvtest {
// The tests of one program may run in one process: an application object made while
// another exists would replace it and leave the others none once it goes, so every
// file's own set-up takes the one already made.
inline QApplication* existingOrNewApp(int& argc, char** argv) {
  if (auto* a = qobject_cast<QApplication*>(QCoreApplication::instance())) return a;
  return new QApplication(argc, argv);
}

inline QApplication& qtApp() {
  static int argc = 1;
  static char name[] = "zv_ui_test";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    auto* a = existingOrNewApp(argc, argv);
    zvgallery::UseFixedLook();
    return a;
  }();
  return *app;
}
}  // namespace zvtest

namespace zvtest {
// A fixture base: the application exists before any member widget is made.
struct QtFixture : ::testing::Test {
  QtFixture() { qtApp(); }
};
}  // namespace zvtest

