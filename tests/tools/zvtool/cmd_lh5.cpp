// zvtool lh5: the raw LH5 stream of a file, and back.
//   zvtool lh5 enc IN OUT        writes the stream exactly as the encoder makes it
//   zvtool lh5 dec IN OUT SIZE   decodes a stream whose uncompressed size is SIZE
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Registry.h"
#include "pixels/lh5.h"
#include "platform/SafeFile.h"
#include "platform/Status.h"

namespace {

int readFile(const char* path, std::vector<uint8_t>& data) {
  std::FILE* f = std::fopen(path, "rb");
  if (!f) return errno == ENOENT ? zv::ST_FILE_NOT_FOUND : zv::ST_FILE_NOT_OPEN;
  data.clear();
  uint8_t chunk[65536];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) data.insert(data.end(), chunk, chunk + n);
  const bool bad = std::ferror(f) != 0;
  std::fclose(f);
  return bad ? zv::ST_READ_FAILED : zv::ST_OK;
}

int writeFile(const char* path, const uint8_t* data, size_t size) {
  const zv::TStatus st = zv::SaveBytesSafely(path, data, size);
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
    std::vector<uint8_t> in;
    if (int st = readFile(argv[2], in)) return st;
    std::vector<uint8_t> out(size);
    zv::TLh5Decoder dec;
    if (dec.decode(in.data(), in.size(), out.data(), out.size()) != 0) {
      std::fprintf(stderr, "zvtool lh5: damaged stream\n");
      return zv::ST_FAILED;
    }
    return writeFile(argv[3], out.data(), out.size());
  }
  std::fprintf(stderr, "usage: zvtool lh5 enc IN OUT | zvtool lh5 dec IN OUT SIZE\n");
  return zvtool::kUsageError;
}

}  // namespace

ZVTOOL_COMMAND(lh5, "lh5", "enc IN OUT | dec IN OUT SIZE", runLh5);
