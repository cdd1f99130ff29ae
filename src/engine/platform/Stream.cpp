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
  const int64_t pos = Seek(0, soCurrent);
  if (pos < 0) return -1;
  const int64_t end = Seek(0, soEnd);
  Seek(pos, soBeginning);
  return end;
}

TStatus TStream::ReadBuffer(void* buffer, int64_t count) {
  if (count < 0) return ST_READ_FAILED;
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
  if (count <= 0 || m_position >= m_size) return 0;
  const int64_t n = std::min(count, m_size - m_position);
  std::memcpy(buffer, m_memory + m_position, static_cast<size_t>(n));
  m_position += n;
  return n;
}

bool TCustomMemoryStream::growTo(int64_t needed) {
  if (needed <= m_capacity) return true;
  int64_t cap = needed;
  void* p = Realloc(cap);
  if (!p || cap < needed) return false;
  m_memory = static_cast<uint8_t*>(p);
  m_capacity = cap;
  return true;
}

int64_t TCustomMemoryStream::Write(const void* buffer, int64_t count) {
  if (count <= 0 || m_position < 0) return 0;
  if (count > std::numeric_limits<int64_t>::max() - m_position) return 0;
  const int64_t end = m_position + count;
  if (!growTo(end)) return 0;
  if (m_position > m_size) std::memset(m_memory + m_size, 0, static_cast<size_t>(m_position - m_size));
  std::memcpy(m_memory + m_position, buffer, static_cast<size_t>(count));
  m_position = end;
  if (end > m_size) m_size = end;
  return count;
}

int64_t TCustomMemoryStream::Seek(int64_t offset, TSeekOrigin origin) {
  int64_t base = 0;
  switch (origin) {
    case soBeginning:
      base = 0;
      break;
    case soCurrent:
      base = m_position;
      break;
    case soEnd:
      base = m_size;
      break;
    default:
      return -1;
  }
  if ((offset > 0 && base > std::numeric_limits<int64_t>::max() - offset) || base + offset < 0) return -1;
  m_position = base + offset;
  return m_position;
}

bool TCustomMemoryStream::SetSize(int64_t newSize) {
  if (newSize < 0 || !growTo(newSize)) return false;
  if (newSize > m_size) std::memset(m_memory + m_size, 0, static_cast<size_t>(newSize - m_size));
  m_size = newSize;
  if (m_position > m_size) m_position = m_size;
  return true;
}

TMemoryStream::~TMemoryStream() {
  std::free(m_memory);
}

void TMemoryStream::Clear() {
  std::free(m_memory);
  m_memory = nullptr;
  m_size = m_capacity = m_position = 0;
}

void* TMemoryStream::Realloc(int64_t& newCapacity) {
  // Grow geometrically so a stream written in small pieces is not copied each time.
  int64_t cap = std::max<int64_t>(newCapacity, 256);
  if (m_capacity > 0 && cap < m_capacity + m_capacity / 2 &&
      m_capacity < std::numeric_limits<int64_t>::max() / 2)
    cap = m_capacity + m_capacity / 2;
  if (static_cast<uint64_t>(cap) > std::numeric_limits<size_t>::max()) return nullptr;
  void* p = std::realloc(m_memory, static_cast<size_t>(cap));
  if (!p) return nullptr;
  newCapacity = cap;
  return p;
}

CFixedMemStream::CFixedMemStream(void* ptr, int64_t len) {
  if (ptr && len > 0) {
    m_memory = static_cast<uint8_t*>(ptr);
    m_size = m_capacity = len;
  }
}

void* CFixedMemStream::Detach() {
  void* p = m_memory;
  m_memory = nullptr;
  m_size = m_capacity = m_position = 0;
  return p;
}

// The memory is not ours: keep it and its room as they are, so growth fails.
void* CFixedMemStream::Realloc(int64_t& newCapacity) {
  newCapacity = m_capacity;
  return m_memory;
}

// ---------------------------------------------------------------- file stream

TFileStream::~TFileStream() {
  if (m_fd >= 0) ::close(m_fd);
}

int64_t TFileStream::Read(void* buffer, int64_t count) {
  int64_t done = 0;
  auto* p = static_cast<uint8_t*>(buffer);
  while (done < count) {
    const size_t chunk = static_cast<size_t>(std::min<int64_t>(count - done, 1 << 30));
    const ssize_t n = ::read(m_fd, p + done, chunk);
    if (n < 0 && errno == EINTR) continue;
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
    const ssize_t n = ::write(m_fd, p + done, chunk);
    if (n < 0 && errno == EINTR) continue;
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
  const off_t r = ::lseek(m_fd, static_cast<off_t>(offset), whence);
  return r < 0 ? -1 : static_cast<int64_t>(r);
}

bool TFileStream::syncAndClose() {
  if (m_fd < 0) return false;
  const bool synced = ::fsync(m_fd) == 0;
  const bool closed = ::close(m_fd) == 0;
  m_fd = -1;
  return synced && closed;
}

bool TFileStream::SetSize(int64_t newSize) {
  if (newSize < 0) return false;
  const int64_t pos = getPosition();
  if (::ftruncate(m_fd, static_cast<off_t>(newSize)) != 0) return false;
  if (pos > newSize) Seek(newSize, soBeginning);
  return true;
}

std::unique_ptr<TFileStream> safeCreateFileStream(const std::string& name, uint16_t mode, TStatus* why) {
  int flags = O_CLOEXEC;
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
    if (reading) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  }
  if (fd < 0) {
    if (why) *why = (errno == ENOENT && !(flags & O_CREAT)) ? ST_FILE_NOT_FOUND : ST_FILE_NOT_OPEN;
    return nullptr;
  }
  if (why) *why = ST_OK;
  auto* f = new (std::nothrow) TFileStream(fd, name);
  if (!f) {
    ::close(fd);
    if (why) *why = ST_OUT_OF_MEMORY;
  }
  return std::unique_ptr<TFileStream>(f);
}

}  // namespace zv
