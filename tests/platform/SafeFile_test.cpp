// Saving through a temporary file: the old file survives every failure, keeps its
// permissions and its links, and no scrap stays behind, even when the file-size limit
// cuts a write off.
#include "platform/SafeFile.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace zvt_platform_SafeFile_test {

using namespace zv;
namespace fs = std::filesystem;

namespace {

struct TempDir {
  std::string path;
  TempDir() {
    char tmpl[] = "/tmp/zvsafeXXXXXX";
    path = mkdtemp(tmpl);
  }
  ~TempDir() { fs::remove_all(path); }
  int entries() const {
    int n = 0;
    for (const auto& e : fs::directory_iterator(path)) n += e.is_regular_file() || e.is_symlink();
    return n;
  }
};

std::string slurp(const std::string& p) {
  std::ifstream f(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

TStatus saveText(const std::string& path, const std::string& text) {
  return SaveBytesSafely(path, text.data(), text.size());
}

}  // namespace

TEST(SafeFile, KeepsTheModeOfTheOldFile) {
  TempDir d;
  const std::string p = d.path + "/private.ze6";
  ASSERT_EQ(saveText(p, "old"), ST_OK);
  ASSERT_EQ(::chmod(p.c_str(), 0600), 0);
  ASSERT_EQ(saveText(p, "new"), ST_OK);
  struct stat st;
  ASSERT_EQ(::stat(p.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_EQ(slurp(p), "new");
  // A new file gets the mode any new file gets (the creation mask applies).
  const mode_t mask = ::umask(022);
  const std::string q = d.path + "/fresh.ze6";
  ASSERT_EQ(saveText(q, "x"), ST_OK);
  ::umask(mask);
  ASSERT_EQ(::stat(q.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0644u);
}

TEST(SafeFile, FollowsSymbolicLinks) {
  TempDir d;
  fs::create_directory(d.path + "/real");
  const std::string real = d.path + "/real/pic.bmp", link = d.path + "/pic.bmp";
  ASSERT_EQ(saveText(real, "old"), ST_OK);
  fs::create_symlink("real/pic.bmp", link);
  ASSERT_EQ(saveText(link, "new"), ST_OK);
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(slurp(real), "new");
  // A link whose file does not exist yet makes that file.
  const std::string dangling = d.path + "/later.bmp";
  fs::create_symlink("real/later.bmp", dangling);
  ASSERT_EQ(saveText(dangling, "made"), ST_OK);
  EXPECT_TRUE(fs::is_symlink(dangling));
  EXPECT_EQ(slurp(d.path + "/real/later.bmp"), "made");
}

TEST(SafeFile, LongestValidNamesCanBeSaved) {
  TempDir d;
  const long max = ::pathconf(d.path.c_str(), _PC_NAME_MAX);
  ASSERT_GT(max, 20);
  const std::string p = d.path + "/" + std::string(size_t(max - 4), 'n') + ".ze6";
  ASSERT_EQ(saveText(p, "long"), ST_OK);
  EXPECT_EQ(slurp(p), "long");
  EXPECT_EQ(d.entries(), 1);
}

// In a child process, with the file-size limit's signal at its default action: before
// the routine ignored it, the signal ended the process and left the temporary file.
TEST(SafeFile, FileSizeLimitFailsTheSaveAndCleansUp) {
  TempDir d;
  const std::string p = d.path + "/big.ze6";
  ASSERT_EQ(saveText(p, "previous"), ST_OK);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::signal(SIGXFSZ, SIG_DFL);
    rlimit small{};
    ::getrlimit(RLIMIT_FSIZE, &small);
    small.rlim_cur = 4096;
    ::setrlimit(RLIMIT_FSIZE, &small);
    const std::vector<char> big(100000, 'b');
    const TStatus st = SaveBytesSafely(p, big.data(), big.size());
    ::_exit(st == ST_WRITE_FAILED ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(slurp(p), "previous");
  EXPECT_EQ(d.entries(), 1);
}

// A save killed mid-way leaves its temporary file; the next save into that folder takes
// away every one of ours that nobody writes any more, and nothing else: not a fresh one
// (a save may be writing it), not one another save holds locked, not a name of the
// user's that only looks alike.
TEST(SafeFile, StaleTemporaryFilesOfOurNamingGoAtTheNextSave) {
  TempDir d;
  const auto make = [&](const std::string& name, bool old) {
    const std::string p = d.path + "/" + name;
    std::ofstream(p) << "scrap";
    if (old) {
      const timespec t[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
      ::utimensat(AT_FDCWD, p.c_str(), t, 0);
    }
    return p;
  };
  const std::string stale = make(".zv1a2b3c4.tmp", true), stale2 = make(".zvffff0.tmp", true);
  const std::string fresh = make(".zvabc.tmp", false);
  const std::string held = make(".zv123.tmp", true);
  const std::string users[] = {make(".zvnotes.tmp", true), make("zv1.tmp", true), make(".zv12.tmp.keep", true)};
  const int lock = ::open(held.c_str(), O_RDONLY);
  ASSERT_GE(lock, 0);
  ASSERT_EQ(::flock(lock, LOCK_EX), 0);
  ASSERT_EQ(saveText(d.path + "/doc.zvi", "document"), ST_OK);
  EXPECT_FALSE(fs::exists(stale));
  EXPECT_FALSE(fs::exists(stale2));
  EXPECT_TRUE(fs::exists(fresh));
  EXPECT_TRUE(fs::exists(held));
  for (const std::string& u : users) EXPECT_TRUE(fs::exists(u)) << u;
  ::close(lock);
  // Opening a document cleans the same way.
  removeStaleSaveTemps(d.path + "/doc.zvi");
  EXPECT_FALSE(fs::exists(held));
  EXPECT_EQ(slurp(d.path + "/doc.zvi"), "document");
}

// Every program ignores the limit's signal from the start: memory files are sized long
// before a save, and a limit that bites there fails that step, not the program.
TEST(SafeFile, IgnoringTheLimitsSignalMakesAGrowthPastItAnError) {
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::signal(SIGXFSZ, SIG_DFL);
    ignoreFileSizeSignal();
    rlimit small{};
    ::getrlimit(RLIMIT_FSIZE, &small);
    small.rlim_cur = 4096;
    ::setrlimit(RLIMIT_FSIZE, &small);
    char name[] = "/tmp/zvfsizeXXXXXX";
    const int fd = ::mkstemp(name);
    ::unlink(name);
    ::_exit(fd >= 0 && ::ftruncate(fd, 1 << 20) != 0 && errno == EFBIG ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace zvt_platform_SafeFile_test
