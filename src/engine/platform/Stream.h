// Byte streams over memory and files.
//
// Nothing here throws: a stream reports a short transfer through its count, and the
// all-or-nothing forms return status codes that file code turns into what the user sees.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/Status.h"

namespace zv {

enum TSeekOrigin { soBeginning = 0, soCurrent = 1, soEnd = 2 };

// A byte stream. Read and Write return how many bytes really moved (fewer at the
// end of the data or on an error, never negative); Seek returns the new position
// or -1 when the position would be negative or the device refuses.
class TStream {
 public:
  virtual ~TStream() = default;
  TStream() = default;
  TStream(const TStream&) = delete;
  TStream& operator=(const TStream&) = delete;

  virtual int64_t Read(void* buffer, int64_t count) = 0;
  virtual int64_t Write(const void* buffer, int64_t count) = 0;
  virtual int64_t Seek(int64_t offset, TSeekOrigin origin) = 0;
  // Cuts or extends the stream; false when it cannot. The position stays unless
  // it lay beyond the new end, where it moves to the end.
  virtual bool SetSize(int64_t newSize) = 0;

  int64_t getPosition() { return Seek(0, soCurrent); }
  bool setPosition(int64_t pos) { return pos >= 0 && Seek(pos, soBeginning) == pos; }
  virtual int64_t getSize();

  // All-or-nothing forms for file code: ST_OK, or ST_READ_FAILED on a short read,
  // ST_WRITE_FAILED on a short write, ST_SEEK_FAILED when the position is refused.
  TStatus ReadBuffer(void* buffer, int64_t count);
  TStatus WriteBuffer(const void* buffer, int64_t count);
  TStatus SeekTo(int64_t pos);
};

// Memory streams: the bytes live in one block [memory, memory + size); the
// capacity is how much room the block has. Writing past the size grows the size
// (and the block, through Realloc); seeking past the size is allowed and reads
// there return nothing.
class TCustomMemoryStream : public TStream {
 public:
  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  bool SetSize(int64_t newSize) override;
  int64_t getSize() override { return FSize; }

  void* Memory() const { return FMemory; }
  int64_t Capacity() const { return FCapacity; }

 protected:
  // Makes room for at least newCapacity bytes; returns the (possibly moved) block
  // and sets newCapacity to the room it really has. Null with newCapacity 0 frees.
  virtual void* Realloc(int64_t& newCapacity) = 0;
  bool growTo(int64_t needed);

  uint8_t* FMemory = nullptr;
  int64_t FSize = 0;
  int64_t FCapacity = 0;
  int64_t FPosition = 0;
};

// A growing stream over memory of its own (freed with the stream). New bytes
// between the old end and a write beyond it are zero.
class TMemoryStream : public TCustomMemoryStream {
 public:
  TMemoryStream() = default;
  ~TMemoryStream() override;
  void Clear();

 protected:
  void* Realloc(int64_t& newCapacity) override;
};

// A stream over memory that somebody else owns: it reads and writes the given
// bytes in place and never allocates, grows, shrinks or frees them. A write that
// would run past the given length is refused whole (nothing is written).
class CFixedMemStream : public TCustomMemoryStream {
 public:
  CFixedMemStream(void* ptr, int64_t len);
  ~CFixedMemStream() override = default;
  // Hands the memory back and leaves the stream empty (no memory, size 0).
  void* Detach();
  // The memory has a fixed size: ignored.
  bool SetSize(int64_t) override { return false; }

 protected:
  void* Realloc(int64_t& newCapacity) override;
};

// File open modes: one access mode, optionally with share bits. Files are not
// shared between processes the way the share bits describe on other systems;
// the bits are accepted and have no effect here.
enum : uint16_t {
  fmOpenRead = 0x0000,
  fmOpenWrite = 0x0001,
  fmOpenReadWrite = 0x0002,
  fmCreate = 0xFF00,  // create or truncate, then read and write
  fmShareExclusive = 0x0010,
  fmShareDenyWrite = 0x0020,
  fmShareDenyRead = 0x0030,
  fmShareDenyNone = 0x0040,
};

// A stream over an open file. Construct through safeCreateFileStream.
class TFileStream : public TStream {
 public:
  ~TFileStream() override;
  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  bool SetSize(int64_t newSize) override;
  const std::string& FileName() const { return FName; }
  // Flushes the file to the disk and closes it; false when either fails. The stream
  // reads and writes nothing afterwards.
  bool syncAndClose();

 private:
  friend std::unique_ptr<TFileStream> safeCreateFileStream(const std::string&, uint16_t, TStatus*);
  friend class CSafeFileWriter;
  TFileStream(int fd, std::string name) : FFd(fd), FName(std::move(name)) {}
  int FFd;
  std::string FName;
};

// The file stream for name in mode, or null when the file cannot be opened or
// created. When why is given it receives ST_OK, ST_FILE_NOT_FOUND (opening a file
// that does not exist) or ST_FILE_NOT_OPEN (any other refusal).
std::unique_ptr<TFileStream> safeCreateFileStream(const std::string& name, uint16_t mode,
                                                  TStatus* why = nullptr);

}  // namespace zv
