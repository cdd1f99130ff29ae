// Opening a file stream or a save's temporary file with each allocation failed in turn:
// whatever ran out, no descriptor stays open and no temporary file stays behind.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "../document/oomInjection.h"
#include "platform/SafeFile.h"
#include "platform/Stream.h"

namespace zvt_platform_FileStreamOom_test {

using namespace zv;
namespace fs = std::filesystem;

namespace {

int openDescriptors() {
  int n = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator("/proc/self/fd")) ++n;
  return n;
}

struct TempDir {
  std::string path;
  TempDir() {
    // Long enough that every copy of a path inside it is an allocation of its own.
    char tmpl[] = "/tmp/zv-file-stream-out-of-memory-XXXXXX";
    path = mkdtemp(tmpl);
  }
  ~TempDir() { fs::remove_all(path); }
  int files() const {
    int n = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(path)) ++n;
    return n;
  }
};

// Runs open with its n-th allocation failing for n = 0, 1, ... until one runs through,
// checking after each that the descriptors are as before. open returns whether it
// succeeded and leaves everything it made released when it returns.
template <class Open>
void failEachAllocation(Open open) {
  bool ranThrough = false;
  for (long n = 0; n < 200 && !ranThrough; ++n) {
    const int before = openDescriptors();
    const SOomRun r = runFailingAt(n, open);
    EXPECT_EQ(openDescriptors(), before) << "allocation " << n << " failing";
    if (r.failed) { EXPECT_FALSE(r.ok) << "allocation " << n << " failed, yet the open said it worked"; }
    ranThrough = !r.failed;
  }
  EXPECT_TRUE(ranThrough);
}

}  // namespace

TEST(FileStreamOutOfMemory, AStreamThatCannotBeMadeClosesItsFile) {
  TempDir d;
  const std::string path = d.path + "/a-picture-with-a-long-name.ze6";
  std::ofstream(path) << "bytes";
  failEachAllocation([&] {
    TStatus why = ST_OK;
    auto f = safeCreateFileStream(path, fmOpenRead | fmShareDenyWrite, &why);
    if (!f) { EXPECT_EQ(why, ST_OUT_OF_MEMORY); }
    return f != nullptr && why == ST_OK;
  });
}

TEST(FileStreamOutOfMemory, ASaveThatCannotOpenClosesAndRemovesItsTemporaryFile) {
  TempDir d;
  const std::string path = d.path + "/a-picture-with-a-long-name.ze6";
  std::ofstream(path) << "old";
  failEachAllocation([&] {
    CSafeFileWriter w(path);
    return w.open() == ST_OK;
  });
  EXPECT_EQ(d.files(), 1) << "a temporary file stayed behind";
}

}  // namespace zvt_platform_FileStreamOom_test
