// zvtool lh5: the raw LH5 stream of a file, and back.
//   zvtool lh5 enc IN OUT        writes the stream exactly as the encoder makes it
//   zvtool lh5 dec IN OUT SIZE   decodes a stream whose uncompressed size is SIZE
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "Registry.h"
#include "pixels/lh5.h"
#include "platform/SafeFile.h"
#include "platform/Status.h"

namespace {

// Inputs and outputs beyond this are refused: the driver reads pipes and devices too.
constexpr size_t kMaxBytes = size_t(256) << 20;

int readFile(const char* path, std::vector<uint8_t>& data) {
  // Opened without waiting (a pipe would block until a writer came) and read only when
  // it is a regular file: a device never ends.
  const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    const int err = errno;
    std::fprintf(stderr, "zvtool lh5: cannot open %s: %s\n", path, std::strerror(err));
    return err == ENOENT ? zv::ST_FILE_NOT_FOUND : zv::ST_FILE_NOT_OPEN;
  }
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    std::fprintf(stderr, "zvtool lh5: %s is not a regular file\n", path);
    return zv::ST_FILE_NOT_OPEN;
  }
  std::FILE* f = ::fdopen(fd, "rb");
  if (!f) {
    ::close(fd);
    std::fprintf(stderr, "zvtool lh5: cannot open %s\n", path);
    return zv::ST_FILE_NOT_OPEN;
  }
  data.clear();
  uint8_t chunk[65536];
  size_t n;
  bool tooLong = false;
  while (!tooLong && (n = std::fread(chunk, 1, sizeof chunk, f)) > 0) {
    if (data.size() + n > kMaxBytes)
      tooLong = true;
    else
      data.insert(data.end(), chunk, chunk + n);
  }
  const bool bad = std::ferror(f) != 0;
  std::fclose(f);
  if (tooLong) {
    std::fprintf(stderr, "zvtool lh5: %s is larger than %zu bytes\n", path, kMaxBytes);
    return zv::ST_WRONG_SIZE;
  }
  if (bad) std::fprintf(stderr, "zvtool lh5: cannot read %s\n", path);
  return bad ? zv::ST_READ_FAILED : zv::ST_OK;
}

int writeFile(const char* path, const uint8_t* data, size_t size) {
  const zv::TStatus st = zv::SaveBytesSafely(path, data, size);
  if (st != zv::ST_OK) std::fprintf(stderr, "zvtool lh5: cannot write %s (status %d)\n", path, st);
  return st == zv::ST_FILE_NOT_CREATED ? zv::ST_FILE_NOT_OPEN : st;
}

int runLh5(int argc, char** argv) {
  if (argc >= 4 && std::strcmp(argv[1], "enc") == 0 && argc == 4) {
    std::vector<uint8_t> in;
    if (int st = readFile(argv[2], in)) return st;
    std::vector<uint8_t> out(4096);
    zv::TLh5Encoder enc;
    const int64_t n = enc.encode(in.data(), in.size(), out);
    if (n < 0) return zv::ST_OUT_OF_MEMORY;
    return writeFile(argv[3], out.data(), static_cast<size_t>(n));
  }
  if (argc == 5 && std::strcmp(argv[1], "dec") == 0) {
    char* endp = nullptr;
    errno = 0;
    const unsigned long long size = std::strtoull(argv[4], &endp, 10);
    if (errno != 0 || endp == argv[4] || *endp != '\0' || argv[4][0] == '-') {
      std::fprintf(stderr, "zvtool lh5: bad SIZE '%s'\n", argv[4]);
      return zvtool::kUsageError;
    }
    if (size > kMaxBytes) {
      std::fprintf(stderr, "zvtool lh5: SIZE %llu is larger than %zu\n", size, kMaxBytes);
      return zvtool::kUsageError;
    }
    std::vector<uint8_t> in;
    if (int st = readFile(argv[2], in)) return st;
    // Not zero-filled: the decoder writes every byte it gives, and a stream that ends
    // early must not have cost the whole stated size first.
    std::unique_ptr<uint8_t[]> out(new (std::nothrow) uint8_t[size ? size : 1]);
    if (!out) return zv::ST_OUT_OF_MEMORY;
    zv::TLh5Decoder dec;
    if (dec.decode(in.data(), in.size(), out.get(), size) != 0) {
      std::fprintf(stderr, "zvtool lh5: damaged stream\n");
      return zv::ST_READ_FAILED;
    }
    return writeFile(argv[3], out.get(), size);
  }
  std::fprintf(stderr, "usage: zvtool lh5 enc IN OUT | zvtool lh5 dec IN OUT SIZE\n");
  return zvtool::kUsageError;
}

}  // namespace

ZVTOOL_COMMAND(lh5, "lh5", "enc IN OUT | dec IN OUT SIZE", runLh5);
