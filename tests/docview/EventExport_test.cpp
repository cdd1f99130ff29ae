// The playback export: a reduced frame placed on the GIF with halves rounded to the
// even neighbour, and a GIF size no file can have or a series frame that cannot be
// written failing the export instead of passing as a success.
#include "docview/EventExport.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

#include "document/Paper.h"
#include "docview/RenderRun.h"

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

// A failed run takes back what its export made, and only that: the frames, the series
// folder when the export made it, the GIF; a folder that was there (empty) stays, and
// so does a folder the export made that someone else put a file in meanwhile.
TEST(EventExport, DiscardTakesBackOnlyWhatTheExportMade) {
  const fs::path root = fs::temp_directory_path() / ("zv_event_discard_" + std::to_string(getpid()));
  TPaper paper(&headlessPaperHost(), 24, 16);
  paper.changePaperSize(paper.FlowImage(), 24, 16);
  paper.getLayerMngr()->insertLayer(0, 24, 16, LM_STD, false, 255, true);
  struct Row {
    const char* name;
    bool folderThere, strangerInside;
    bool folderStays;
  };
  const Row rows[] = {{"made here", false, false, false},
                      {"empty folder was there", true, false, true},
                      {"someone wrote meanwhile", false, true, true}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const fs::path dir = root / r.name;
    fs::create_directories(dir);
    if (r.folderThere) fs::create_directory(dir / "rec");
    CEventFrameExport ex(writeFramePng);
    SEventExportSettings s;
    s.serialImages = s.gifAnimation = true;
    s.gifWidth = 24;
    s.gifHeight = 16;
    s.lengthSeconds = 1;
    s.fps = 4;
    ex.ReadEventExportSettings(s, false, (dir / "rec.ze6").string(), "rec");
    ASSERT_TRUE(ex.takenOutputs().empty());
    for (int p = 1; p <= 4; ++p) ex.exportEventFrame(paper, p, 4);
    if (r.strangerInside) std::ofstream(dir / "rec" / "notes.txt") << "mine";
    ASSERT_EQ(ex.finishGIFExport(), ST_OK);
    ASSERT_TRUE(fs::exists(dir / "rec.gif"));
    ASSERT_TRUE(fs::exists(dir / "rec" / "004.png"));
    ex.discardOutputs();
    EXPECT_FALSE(fs::exists(dir / "rec.gif"));
    EXPECT_EQ(fs::exists(dir / "rec"), r.folderStays);
    for (const char* f : {"001.png", "002.png", "003.png", "004.png"})
      EXPECT_FALSE(fs::exists(dir / "rec" / f)) << f;
    EXPECT_EQ(fs::exists(dir / "rec" / "notes.txt"), r.strangerInside);
  }
  fs::remove_all(root);
}

// The names an export would take are checked first: a file or a folder with anything in
// it is taken, and the first free "-N" name moves both outputs together.
TEST(EventExport, TakenNamesAndTheFirstFreeOne) {
  const fs::path dir = fs::temp_directory_path() / ("zv_event_taken_" + std::to_string(getpid()));
  fs::create_directories(dir / "rec");
  std::ofstream(dir / "rec" / "001.png") << "mine";
  std::ofstream(dir / "rec-2.gif") << "mine";
  fs::create_directory(dir / "rec-3");  // empty: free
  CEventFrameExport ex(nullptr);
  SEventExportSettings s;
  s.serialImages = s.gifAnimation = true;
  ex.ReadEventExportSettings(s, false, (dir / "rec.ze6").string(), "rec");
  EXPECT_EQ(ex.takenOutputs(), std::vector<std::string>{(dir / "rec").string()});
  ASSERT_TRUE(ex.takeFreeName());
  EXPECT_EQ(ex.gifOutput(), (dir / "rec-3.gif").string());
  EXPECT_EQ(ex.seriesOutput(), (dir / "rec-3").string());
  EXPECT_TRUE(ex.takenOutputs().empty());
  fs::remove_all(dir);
}

// A series frame not written fails the end of the export and names the first file that
// could not be written with the system's reason; the next playback starts clean.
TEST(EventExport, ASeriesFrameThatCannotBeWrittenFailsTheExport) {
  const fs::path root = fs::temp_directory_path() / ("zv_event_series_" + std::to_string(getpid()));
  TPaper paper(&headlessPaperHost(), 24, 16);
  paper.changePaperSize(paper.FlowImage(), 24, 16);
  paper.getLayerMngr()->insertLayer(0, 24, 16, LM_STD, false, 255, true);
  struct Row {
    const char* name;
    std::function<void(const fs::path&)> block;  // spoils the export folder
    std::string failure;                         // what frameFailure() says, "" when none
  };
  const Row rows[] = {
      {"writable", [](const fs::path&) {}, ""},
      // A plain file where the series' folder goes: no frame has a place.
      {"folder is a file", [](const fs::path& d) { std::ofstream(d / "rec") << "x"; }, "cannot write {d}/rec: "},
      // The third frame's name is a folder: the other frames are written.
      {"frame is a folder", [](const fs::path& d) { fs::create_directories(d / "rec" / "003.png"); },
       std::string("cannot write {d}/rec/003.png: ") + std::strerror(EISDIR)},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const fs::path dir = root / r.name;
    fs::create_directories(dir);
    r.block(dir);
    CEventFrameExport ex(writeFramePng);
    SEventExportSettings s;
    s.serialImages = true;
    s.lengthSeconds = 1;
    s.fps = 4;
    ex.ReadEventExportSettings(s, false, (dir / "rec.ze6").string(), "rec");
    for (int p = 1; p <= 4; ++p) ex.exportEventFrame(paper, p, 4);
    const TStatus st = ex.finishGIFExport();
    std::string want = r.failure;
    if (const size_t at = want.find("{d}"); at != std::string::npos) want.replace(at, 3, dir.string());
    if (want.empty()) {
      EXPECT_EQ(st, ST_OK);
      EXPECT_EQ(ex.frameFailure(), "");
    } else {
      EXPECT_NE(st, ST_OK);
      EXPECT_EQ(ex.frameFailure().substr(0, want.size()), want);
      EXPECT_GT(ex.frameFailure().size(), std::string("cannot write " + (dir / "rec").string() + ": ").size());
    }
    if (r.failure.find("003") != std::string::npos)
      for (const char* f : {"001.png", "002.png", "004.png"}) EXPECT_TRUE(fs::is_regular_file(dir / "rec" / f)) << f;
    // The same export used again with nothing in the way says nothing of the last run.
    fs::remove_all(dir);
    fs::create_directories(dir);
    ex.ReadEventExportSettings(s, false, (dir / "rec.ze6").string(), "rec");
    for (int p = 1; p <= 4; ++p) ex.exportEventFrame(paper, p, 4);
    EXPECT_EQ(ex.finishGIFExport(), ST_OK);
    EXPECT_EQ(ex.frameFailure(), "");
  }
  fs::remove_all(root);
}

}  // namespace zvt_docview_EventExport_test
