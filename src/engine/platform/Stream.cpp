/*
 * Implements the byte streams over memory and files. The memory streams share reading, writing and
 * seeking over one block and differ in Realloc, which growTo asks for room before a write or
 * resize changes anything. File streams loop over the system calls until the count is met, the
 * data ends or an error comes. safeCreateFileStream maps the mode bits to open flags and hands the
 * descriptor to the stream, which closes it.
 */
#include "platform/Stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

namespace zv {

// ---------------------------------------------------------------- TStream

int64_t TStream::getSize() {
  // Measured by seeking to the end and back, so a stream that cannot seek answers -1.
  const int64_t pos = Seek(0, soCurrent);
  if (pos < 0) return -1;
  const int64_t end = Seek(0, soEnd);
  Seek(pos, soBeginning);
  return end;
}

TStatus TStream::ReadBuffer(void* buffer, int64_t count) {
  if (count < 0) return ST_READ_FAILED;
  // A short read has still filled part of the buffer and moved the position; a caller that wants
  // to retry must seek back.
  return Read(buffer, count) == count ? ST_OK : ST_READ_FAILED;
}

TStatus TStream::WriteBuffer(const void* buffer, int64_t count) {
  if (count < 0) return ST_WRITE_FAILED;
  return Write(buffer, count) == count ? ST_OK : ST_WRITE_FAILED;
}

TStatus TStream::SeekTo(int64_t pos) {
  return setPosition(pos) ? ST_OK : ST_SEEK_FAILED;
}

// ---------------------------------------------------------------- memory streams

int64_t TCustomMemoryStream::Read(void* buffer, int64_t count) {
  if (count <= 0 || FPosition >= FSize) return 0;
  const int64_t n = std::min(count, FSize - FPosition);
  std::memcpy(buffer, FMemory + FPosition, static_cast<size_t>(n));
  FPosition += n;
  return n;
}

// cap goes in as the need and comes back as the real room. A fixed stream returns its block with
// the room unchanged, so the second test is what refuses growth there. The fields change only on
// success, so a failure leaves the stream as it was.
bool TCustomMemoryStream::growTo(int64_t needed) {
  if (needed <= FCapacity) return true;
  int64_t cap = needed;
  void* p = Realloc(cap);
  if (!p || cap < needed) return false;
  FMemory = static_cast<uint8_t*>(p);
  FCapacity = cap;
  return true;
}

int64_t TCustomMemoryStream::Write(const void* buffer, int64_t count) {
  if (count <= 0 || FPosition < 0) return 0;
  // Checked by subtraction, since the sum itself could overflow.
  if (count > std::numeric_limits<int64_t>::max() - FPosition) return 0;
  const int64_t end = FPosition + count;
  if (!growTo(end)) return 0;
  // Fills the gap left by seeking past the end: with size 10 and position 15, a write of 5 bytes
  // zeroes 10 to 14 and makes the size 20. The gap may hold old bytes from before a shrink.
  if (FPosition > FSize) std::memset(FMemory + FSize, 0, static_cast<size_t>(FPosition - FSize));
  std::memcpy(FMemory + FPosition, buffer, static_cast<size_t>(count));
  FPosition = end;
  if (end > FSize) FSize = end;
  return count;
}

int64_t TCustomMemoryStream::Seek(int64_t offset, TSeekOrigin origin) {
  int64_t base = 0;
  switch (origin) {
    case soBeginning:
      base = 0;
      break;
    case soCurrent:
      base = FPosition;
      break;
    case soEnd:
      base = FSize;
      break;
    default:
      return -1;
  }
  // Overflow is tested before adding. The bases are not negative, so a negative offset cannot
  // overflow the sum, only take it below zero. A position past the size is accepted.
  if ((offset > 0 && base > std::numeric_limits<int64_t>::max() - offset) || base + offset < 0) return -1;
  FPosition = base + offset;
  return FPosition;
}

bool TCustomMemoryStream::SetSize(int64_t newSize) {
  // Shrinking keeps the block and its capacity, so a later growth within that room needs no
  // allocation.
  if (newSize < 0 || !growTo(newSize)) return false;
  if (newSize > FSize) std::memset(FMemory + FSize, 0, static_cast<size_t>(newSize - FSize));
  FSize = newSize;
  if (FPosition > FSize) FPosition = FSize;
  return true;
}

TMemoryStream::~TMemoryStream() {
  std::free(FMemory);
}

void TMemoryStream::Clear() {
  std::free(FMemory);
  FMemory = nullptr;
  FSize = FCapacity = FPosition = 0;
}

void* TMemoryStream::Realloc(int64_t& newCapacity) {
  // Grow geometrically so a stream written in small pieces is not copied each time.
  int64_t cap = std::max<int64_t>(newCapacity, 256);
  // Grows by at least half: from 256, a need of 257 gives 384, while a need of 1000 is taken as it
  // is. The second condition keeps the sum from overflowing.
  if (FCapacity > 0 && cap < FCapacity + FCapacity / 2 &&
      FCapacity < std::numeric_limits<int64_t>::max() / 2)
    cap = FCapacity + FCapacity / 2;
  if (static_cast<uint64_t>(cap) > std::numeric_limits<size_t>::max()) return nullptr;
  void* p = std::realloc(FMemory, static_cast<size_t>(cap));
  // A failed realloc leaves the old block valid, and FMemory still points to it.
  if (!p) return nullptr;
  newCapacity = cap;
  return p;
}

// A null pointer or a length of zero or less gives an empty stream with no room, whose reads and
// writes move nothing.
CFixedMemStream::CFixedMemStream(void* ptr, int64_t len) {
  if (ptr && len > 0) {
    FMemory = static_cast<uint8_t*>(ptr);
    FSize = FCapacity = len;
  }
}

void* CFixedMemStream::Detach() {
  void* p = FMemory;
  FMemory = nullptr;
  FSize = FCapacity = FPosition = 0;
  return p;
}

// The memory is not ours: keep it and its room as they are, so growth fails.
void* CFixedMemStream::Realloc(int64_t& newCapacity) {
  newCapacity = FCapacity;
  return FMemory;
}

// ---------------------------------------------------------------- file stream

TFileStream::~TFileStream() {
  if (FFd >= 0) ::close(FFd);
}

int64_t TFileStream::Read(void* buffer, int64_t count) {
  int64_t done = 0;
  auto* p = static_cast<uint8_t*>(buffer);
  while (done < count) {
    // At most 1 GiB is asked for at a time; the loop joins the pieces and also any shorter
    // transfers the system makes.
    const size_t chunk = static_cast<size_t>(std::min<int64_t>(count - done, 1 << 30));
    const ssize_t n = ::read(FFd, p + done, chunk);
    if (n < 0 && errno == EINTR) continue;
    // Zero is the end of the file and a negative count an error; either way the bytes read so far
    // are returned.
    if (n <= 0) break;
    done += n;
  }
  return done;
}

int64_t TFileStream::Write(const void* buffer, int64_t count) {
  int64_t done = 0;
  const auto* p = static_cast<const uint8_t*>(buffer);
  while (done < count) {
    const size_t chunk = static_cast<size_t>(std::min<int64_t>(count - done, 1 << 30));
    const ssize_t n = ::write(FFd, p + done, chunk);
    if (n < 0 && errno == EINTR) continue;
    // A disk that fills up may first accept part of a piece; the next round then fails and leaves
    // its reason in errno.
    if (n <= 0) break;
    done += n;
  }
  return done;
}

int64_t TFileStream::Seek(int64_t offset, TSeekOrigin origin) {
  int whence = SEEK_SET;
  switch (origin) {
    case soBeginning:
      whence = SEEK_SET;
      break;
    case soCurrent:
      whence = SEEK_CUR;
      break;
    case soEnd:
      whence = SEEK_END;
      break;
    default:
      return -1;
  }
  const off_t r = ::lseek(FFd, static_cast<off_t>(offset), whence);
  return r < 0 ? -1 : static_cast<int64_t>(r);
}

bool TFileStream::syncAndClose() {
  if (FFd < 0) return false;
  const bool synced = ::fsync(FFd) == 0;
  // Closed even when the flush failed. FFd becomes -1 so that the destructor does not close a
  // descriptor number that may since belong to another file.
  const bool closed = ::close(FFd) == 0;
  FFd = -1;
  return synced && closed;
}

bool TFileStream::SetSize(int64_t newSize) {
  if (newSize < 0) return false;
  // ftruncate does not move the file position, so one that lay beyond the new end is brought back
  // to it below.
  const int64_t pos = getPosition();
  if (::ftruncate(FFd, static_cast<off_t>(newSize)) != 0) return false;
  if (pos > newSize) Seek(newSize, soBeginning);
  return true;
}

std::unique_ptr<TFileStream> safeCreateFileStream(const std::string& name, uint16_t mode, TStatus* why) {
  int flags = O_CLOEXEC;
  // Tested before the access bits, which do not matter when creating. An existing file is emptied
  // as it opens; CSafeFileWriter is the way to keep the old contents until a save succeeds.
  if ((mode & fmCreate) == fmCreate) {
    flags |= O_RDWR | O_CREAT | O_TRUNC;
  } else {
    switch (mode & 0x3) {
      case fmOpenRead:
        flags |= O_RDONLY;
        break;
      case fmOpenWrite:
        flags |= O_WRONLY;
        break;
      case fmOpenReadWrite:
        flags |= O_RDWR;
        break;
      default:
        if (why) *why = ST_FILE_NOT_OPEN;
        return nullptr;
    }
  }
  // Reading opens without waiting: a pipe's open would block until a writer came.
  const bool reading = (flags & O_ACCMODE) == O_RDONLY;
  if (reading) flags |= O_NONBLOCK;
  int fd;
  do {
    fd = ::open(name.c_str(), flags, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd >= 0) {
    // A folder opens for reading on this system but is no file stream; a pipe or a
    // device is read from no further than a regular file's end.
    struct stat st;
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode) || (reading && !S_ISREG(st.st_mode))) {
      ::close(fd);
      if (why) *why = ST_FILE_NOT_OPEN;
      return nullptr;
    }
    // Waiting was turned off for the open alone; reads on the stream use the normal mode.
    if (reading) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  }
  if (fd < 0) {
    // errno still comes from the failed open, as the block above is skipped then. When creating,
    // ENOENT means a missing folder rather than a missing file, hence the other status.
    if (why) *why = (errno == ENOENT && !(flags & O_CREAT)) ? ST_FILE_NOT_FOUND : ST_FILE_NOT_OPEN;
    return nullptr;
  }
  if (why) *why = ST_OK;
  // The stream's copy of the name may find no memory as well as the stream itself: the
  // descriptor is closed either way.
  TFileStream* f = nullptr;
  try {
    f = new (std::nothrow) TFileStream(fd, name);
  } catch (const std::bad_alloc&) {
    f = nullptr;
  }
  if (!f) {
    ::close(fd);
    if (why) *why = ST_OUT_OF_MEMORY;
  }
  return std::unique_ptr<TFileStream>(f);
}

}  // namespace zv
