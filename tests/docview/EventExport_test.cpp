// The playback export: a reduced frame placed on the GIF with halves rounded to the
// even neighbour, and a GIF size no file can have failing the export instead of
// passing as a success with no GIF.
#include "docview/EventExport.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "document/Paper.h"

namespace zvt_docview_EventExport_test {

using namespace zv;
namespace fs = std::filesystem;

TEST(EventExport, ReducedFramePlacedWithHalvesToEven) {
  struct Row {
    int fw, fh, bw, bh;
    int firstCol, lastCol;  // the columns the white frame covers
  };
  // 64 x 64 into 65 x 32: width 32 at (65 - 32) / 2 = 16.5 -> 16.
  // 5 x 64 into 8 x 32: width 2.5 -> 2, at (8 - 2.5) / 2 = 2.75 -> 3.
  const Row rows[] = {{64, 64, 65, 32, 16, 47}, {5, 64, 8, 32, 3, 4}, {4, 4, 9, 9, 2, 5}};
  for (const Row& r : rows) {
    TMTC frame(r.fw, r.fh);
    frame.fillAll(0xFFFFFFFFu);
    TMTC bm(r.bw, r.bh);
    placeGifFrame(frame, bm);
    const int y = r.bh / 2;
    for (int x = 0; x < r.bw; ++x) {
      const bool white = (bm.getColor(x, y) & 0xFF) > 128;
      EXPECT_EQ(white, x >= r.firstCol && x <= r.lastCol) << r.fw << "x" << r.fh << " col " << x;
    }
  }
}

TEST(EventExport, GifSizeNoFileCanHaveFailsTheExport) {
  const fs::path dir = fs::temp_directory_path() / ("zv_event_export_" + std::to_string(getpid()));
  fs::create_directories(dir);
  TPaper paper(&headlessPaperHost(), 64, 48);
  for (const auto& [w, h] : {std::pair{-1, 48}, {64, 0}, {70000, 48}}) {
    CEventFrameExport ex(nullptr);
    SEventExportSettings s;
    s.gifAnimation = true;
    s.gifWidth = w;
    s.gifHeight = h;
    s.lengthSeconds = 1;
    s.fps = 4;
    ex.ReadEventExportSettings(s, false, (dir / "rec.ze6").string(), "rec");
    for (int p = 1; p <= 8; ++p) ex.exportEventFrame(paper, p, 8);
    EXPECT_NE(ex.finishGIFExport(), ST_OK) << w << "x" << h;
    EXPECT_FALSE(fs::exists(dir / "rec.gif")) << w << "x" << h;
  }
  // A good size writes the GIF.
  CEventFrameExport ex(nullptr);
  SEventExportSettings s;
  s.gifAnimation = true;
  s.gifWidth = 32;
  s.gifHeight = 24;
  s.lengthSeconds = 1;
  s.fps = 4;
  ex.ReadEventExportSettings(s, false, (dir / "rec.ze6").string(), "rec");
  for (int p = 1; p <= 8; ++p) ex.exportEventFrame(paper, p, 8);
  EXPECT_EQ(ex.finishGIFExport(), ST_OK);
  EXPECT_TRUE(fs::exists(dir / "rec.gif"));
  fs::remove_all(dir);
}

}  // namespace zvt_docview_EventExport_test
