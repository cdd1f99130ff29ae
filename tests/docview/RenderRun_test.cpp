// The end of a render run: one status file per run, named after the event file, in the
// output folder or else beside the event file; the first code is the run's.
#include "docview/RenderRun.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace zvt_docview_RenderRun_test {

using namespace zv;
namespace fs = std::filesystem;

namespace {

struct TempDir {
  fs::path dir = fs::temp_directory_path() / ("zv_render_run_" + std::to_string(getpid()));
  TempDir() { fs::create_directories(dir); }
  ~TempDir() { fs::remove_all(dir); }
};

}  // namespace

TEST(RenderQuit, OnlyTheFirstStatusFileAndCodeOfARun) {
  TempDir t;
  SRenderOptions o;
  o.renderMode = true;
  o.outputFolder = t.dir.string();
  CRenderRun run(o);
  EXPECT_EQ(run.renderQuit("/elsewhere/rec.ze6", kRenderLocked), kRenderLocked);
  EXPECT_EQ(run.renderQuit("/elsewhere/rec.ze6", kRenderFailed), kRenderLocked);
  EXPECT_TRUE(fs::exists(t.dir / "rec.prt"));
  EXPECT_FALSE(fs::exists(t.dir / "rec.bad"));
  EXPECT_EQ(run.statusFileCount(), 1);
}

TEST(RenderQuit, WithoutAFolderTheStatusGoesBesideTheEventFile) {
  TempDir t;
  SRenderOptions o;
  o.renderMode = true;
  CRenderRun run(o);
  const std::string ev = (t.dir / "sub.dir" / "take.one.ze6").string();
  EXPECT_EQ(run.basePath(ev), (t.dir / "sub.dir" / "take.one").string());
  fs::create_directories(t.dir / "sub.dir");
  std::ofstream(t.dir / "sub.dir" / "take.one.bad");  // an earlier run's, empty
  run.renderQuit(ev, kRenderFailed);
  EXPECT_EQ(fs::file_size(t.dir / "sub.dir" / "take.one.bad"), 0u);
  // A file of that name with anything in it is no status file: it stays as it was.
  std::ofstream(t.dir / "sub.dir" / "take.one.bad") << "mine";
  CRenderRun again(o);
  again.renderQuit(ev, kRenderFailed);
  EXPECT_EQ(fs::file_size(t.dir / "sub.dir" / "take.one.bad"), 4u);
}

}  // namespace zvt_docview_RenderRun_test
