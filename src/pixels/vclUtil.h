// Streams, allocation and small text helpers shared by the image readers, the
// tiled stores, the preset files and the document events.
//
// Nothing here throws: a stream reports a short transfer through its count, the
// all-or-nothing forms return status codes, and the allocators return false or
// null. File code turns those into the status codes the user sees.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "pixels/exUtils.h"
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
  int64_t getSize() override { return m_size; }

  void* Memory() const { return m_memory; }
  int64_t Capacity() const { return m_capacity; }

 protected:
  // Makes room for at least newCapacity bytes; returns the (possibly moved) block
  // and sets newCapacity to the room it really has. Null with newCapacity 0 frees.
  virtual void* Realloc(int64_t& newCapacity) = 0;
  bool growTo(int64_t needed);

  uint8_t* m_memory = nullptr;
  int64_t m_size = 0;
  int64_t m_capacity = 0;
  int64_t m_position = 0;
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
  const std::string& FileName() const { return m_name; }

 private:
  friend std::unique_ptr<TFileStream> safeCreateFileStream(const std::string&, uint16_t, TStatus*);
  TFileStream(int fd, std::string name) : m_fd(fd), m_name(std::move(name)) {}
  int m_fd;
  std::string m_name;
};

// The file stream for name in mode, or null when the file cannot be opened or
// created. When why is given it receives ST_OK, ST_FILE_NOT_FOUND (opening a file
// that does not exist) or ST_FILE_NOT_OPEN (any other refusal).
std::unique_ptr<TFileStream> safeCreateFileStream(const std::string& name, uint16_t mode,
                                                  TStatus* why = nullptr);

// Allocates size bytes (contents undefined) into p; false (p null) when the
// memory cannot be had or size is negative. Size 0 gives null and true. Free with
// freeMem.
bool safeGetMem(void*& p, int64_t size);
// Frees what safeGetMem or allocWideString gave and sets p to null.
void freeMem(void* p);

// File names (the folder delimiter is '/').
std::string fileBaseName(const std::string& path);
std::string includePathFile(const std::string& folder, const std::string& name);

// A copy of the zero-terminated UTF-16 text in new memory, terminator included;
// null when source is null or memory runs out. Free with freeMem.
char16_t* allocWideString(const char16_t* source);

// Byte-string parsing.
int skipSpaces(const char*& p);
inline bool isAsciiDigit(char c) {
  return c >= '0' && c <= '9';
}
// Skips spaces, then reads decimal digits into value (which wraps like 32-bit
// arithmetic: there is no overflow check). count gets spaces skipped + digits
// read. False (value 0) when no digit follows the spaces.
bool parseUInt(const char* p, int32_t& value, int32_t& count);
int indexOfChar(const char* s, char c);
// Writes the bytes of s without its terminator; true when all were written.
bool writeAnsiText(TStream& stream, const char* s);

// Keyboard and mouse-button state, read through the key-state provider that
// the desktop program installs (the quiet default reports nothing down).
enum : int32_t {
  ssbShift = 0x01,
  ssbAlt = 0x02,
  ssbCtrl = 0x04,
  ssbLeft = 0x08,
  ssbRight = 0x10,
  ssbMiddle = 0x20,
};
// The virtual-key numbers asked for (the values the key-state provider is keyed by).
enum : int {
  VK_LBUTTON = 0x01,
  VK_RBUTTON = 0x02,
  VK_MBUTTON = 0x04,
  VK_SHIFT = 0x10,
  VK_CONTROL = 0x11,
  VK_MENU = 0x12,
};
int32_t getShiftStateBits();

// Keeping a window on the screen. Rectangles are Left, Top, Right, Bottom with
// right and bottom exclusive.
//
// The top-left position (pos) that keeps window inside virtualScreen; when the
// system reports no virtual screen (an empty one), the primary screen
// (0, 0, primary width, primary height) is used. A window larger than the
// screen keeps its left or top edge on the screen. True when pos differs from
// the window's current top-left.
bool ClampWindowToScreen(const TRect& window, const TRect& virtualScreen, const sSize& primary, TPoint& pos);

// A form as restoreFormPosition sees it; the desktop program adapts its windows.
class IFormPlacement {
 public:
  virtual ~IFormPlacement() = default;
  virtual TRect windowRect() const = 0;
  virtual TRect virtualScreen() const = 0;  // empty when the system reports none
  virtual sSize primaryScreenSize() const = 0;
  virtual void moveTo(const TPoint& topLeft) = 0;
};
// Moves the form back inside the visible screen; true when it had to move.
bool restoreFormPosition(IFormPlacement& form);

// Trace hook of the exception handlers: forwards to the debug output.
void debugOut(const std::string& text);

}  // namespace zv
