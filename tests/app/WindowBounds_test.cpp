// A window's stored place is kept on the screen it opens on: a place on a monitor
// that is gone, or a size larger than the screen, is brought inside.
#include "app/WindowBounds.h"

#include <gtest/gtest.h>

#include <QRect>

namespace zvt_app_WindowBounds_test {

using namespace zv;

TEST(WindowBounds, StoredPlaceKeptInsideTheScreen) {
  const QRect screen(0, 30, 1280, 990);  // a desktop with a panel on top
  struct Row {
    QRect stored, want;
  };
  const Row rows[] = {
      {{100, 100, 600, 400}, {100, 100, 600, 400}},     // on the screen: unchanged
      {{3000, 200, 600, 400}, {680, 200, 600, 400}},    // on a second monitor that is gone
      {{-900, -500, 600, 400}, {0, 30, 600, 400}},      // left of and above it
      {{900, 800, 600, 400}, {680, 620, 600, 400}},     // hanging over the corner
      {{50, 60, 2000, 1500}, {0, 30, 1280, 990}},       // larger than the screen
  };
  for (const Row& r : rows)
    EXPECT_EQ(fitBoundsToScreen(r.stored, screen), r.want) << r.stored.x() << "," << r.stored.y();
}

}  // namespace zvt_app_WindowBounds_test
