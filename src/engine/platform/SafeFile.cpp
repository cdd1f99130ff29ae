#include "platform/SafeFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <new>

#include "platform/Texts.h"

namespace zv {

namespace {

std::string folderOf(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Follows symbolic links (also ones whose file does not exist yet) to the path that
// is really written; gives up after as many steps as the system allows.
std::string followLinks(const std::string& path) {
  std::string p = path;
  for (int step = 0; step < 40; ++step) {
    struct stat st;
    if (::lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return p;
    std::string buf(size_t(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
    const ssize_t n = ::readlink(p.c_str(), buf.data(), buf.size());
    if (n <= 0 || size_t(n) >= buf.size()) return p;
    buf.resize(size_t(n));
    p = buf[0] == '/' ? buf : folderOf(p) + "/" + buf;
  }
  return p;
}

}  // namespace

// A write past the file-size limit must come back as a failed write, not end the
// program with the temporary file left behind. Set again at every save, so that nothing
// that reset the signal since can undo it.
void ignoreFileSizeSignal() {
  std::signal(SIGXFSZ, SIG_IGN);
}

namespace {

// Our temporary names: ".zv", hexadecimal digits, ".tmp".
bool isSaveTempName(const char* n) {
  const size_t len = std::strlen(n);
  if (len < 8 || std::strncmp(n, ".zv", 3) != 0 || std::strcmp(n + len - 4, ".tmp") != 0) return false;
  for (size_t i = 3; i < len - 4; ++i)
    if (!std::isxdigit(static_cast<unsigned char>(n[i]))) return false;
  return true;
}

// A save holds its temporary file locked from creation to rename; one that nobody locks
// and that has not been written for this long was left by a save that never finished.
constexpr time_t kStaleSeconds = 60;

}  // namespace

void removeStaleSaveTemps(const std::string& target) {
  const std::string folder = folderOf(followLinks(target));
  // Held so that a path that cannot be allocated does not leave the folder open.
  const std::unique_ptr<DIR, int (*)(DIR*)> d(::opendir(folder.c_str()), ::closedir);
  if (!d) return;
  const time_t now = std::time(nullptr);
  while (const dirent* e = ::readdir(d.get())) {
    if (!isSaveTempName(e->d_name)) continue;
    const std::string path = folder + "/" + e->d_name;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat st;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && now - st.st_mtime >= kStaleSeconds &&
        ::flock(fd, LOCK_EX | LOCK_NB) == 0)
      ::unlink(path.c_str());
    ::close(fd);
  }
}

CSafeFileWriter::CSafeFileWriter(std::string target) : FTarget(std::move(target)) {}

CSafeFileWriter::~CSafeFileWriter() {
  FStream.reset();
  if (!FDone && !FTemp.empty()) ::unlink(FTemp.c_str());
}

TStatus CSafeFileWriter::open() {
  ignoreFileSizeSignal();
  FFinal = followLinks(FTarget);
  const std::string folder = folderOf(FFinal);
  // A short name of our own in the target's folder, created exclusively; the usual
  // creation mode gives a new file the permissions any new file would have.
  static std::atomic<uint32_t> counter{0};
  const auto stamp = uint32_t(std::chrono::steady_clock::now().time_since_epoch().count());
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    char name[48];
    std::snprintf(name, sizeof name, "/.zv%x%x.tmp", unsigned(stamp ^ uint32_t(::getpid()) << 12),
                  unsigned(counter.fetch_add(1)));
    FTemp = folder + name;
    do {
      fd = ::open(FTemp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    FTemp.clear();
    return ST_FILE_NOT_CREATED;
  }
  // Closed here, until the stream takes it, when memory runs out on the way (the
  // destructor removes the file).
  struct SHeldFd {
    int fd;
    ~SHeldFd() {
      if (fd >= 0) ::close(fd);
    }
  } held{fd};
  // Held until the rename (the descriptor closes then): the mark that this save is alive.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) errno = 0;
  removeStaleSaveTemps(FFinal);
  // The old file's permissions (and owner, where we may) carry over to the new one.
  struct stat old;
  if (::stat(FFinal.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
    // Another user may not keep the owner; the mode is kept all the same.
    if (::fchown(fd, old.st_uid, old.st_gid) != 0 && ::fchown(fd, ::geteuid(), old.st_gid) != 0) errno = 0;
    if (::fchmod(fd, old.st_mode & 07777) != 0) errno = 0;
  }
  FStream.reset(new (std::nothrow) TFileStream(fd, FTemp));
  if (!FStream) {
    ::unlink(FTemp.c_str());
    FTemp.clear();
    return ST_OUT_OF_MEMORY;
  }
  held.fd = -1;
  return ST_OK;
}

TStatus CSafeFileWriter::commit() {
  if (!FStream) return ST_WRITE_FAILED;
  // Named before the rename: memory running out cannot throw once the file is in place,
  // when a caller would take the save as failed.
  const std::string folder = folderOf(FFinal);
  const bool closed = FStream->syncAndClose();
  FStream.reset();
  if (!closed || std::rename(FTemp.c_str(), FFinal.c_str()) != 0) return ST_WRITE_FAILED;
  FDone = true;
  // The rename itself reaches the disk with the folder.
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return ST_OK;
}

std::string writeFailureReason(int err) {
  switch (err) {
    case 0:
      return {};
    case ENOSPC:
      return shownText("the disk is full");
    case EDQUOT:
      return shownText("the disk quota is used up");
    case EFBIG:
      return shownText("the file would be larger than the system allows");
    case EROFS:
      return shownText("the disk is read-only");
    case EACCES:
    case EPERM:
      return shownText("there is no permission to write there");
    case ENOENT:
    case ENOTDIR:
      return shownText("the folder does not exist");
    case EIO:
      return shownText("the disk could not be written (input/output error)");
    case ENOMEM:
      return shownText("not enough memory");
    default:
      return std::strerror(err);
  }
}

TStatus SaveFileSafely(const std::string& path, const std::function<TStatus(TStream&)>& writer) {
  CSafeFileWriter w(path);
  TStatus st = w.open();
  if (st != ST_OK) return st;
  try {
    st = writer(*w.stream());
  } catch (const std::bad_alloc&) {
    st = ST_OUT_OF_MEMORY;
  } catch (...) {
    st = ST_EXCEPTION;
  }
  if (st != ST_OK) return st;
  return w.commit();
}

TStatus SaveBytesSafely(const std::string& path, const void* data, size_t len) {
  return SaveFileSafely(path, [&](TStream& s) { return s.WriteBuffer(data, int64_t(len)); });
}

}  // namespace zv
