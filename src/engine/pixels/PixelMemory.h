// Pixel memory of the large flat buffers (the flow image, the merged pyramid): taken
// from the system's page mapper, so that filling a whole buffer with one value can
// leave its pages to be made on first touch instead of writing every byte now. A
// 10000 x 10000 paper holds several such buffers that are mostly never drawn on;
// filled eagerly they would cost a gigabyte before the first stroke.
#pragma once
#include <cstdint>

namespace zv::pixmem {

// Buffers of at least this many bytes come from the page mapper (smaller ones from
// the heap). Tests lower it to reach the mapped path with small images.
uint64_t mapThreshold();
void setMapThreshold(uint64_t bytes);

// Whether whole-buffer fills write every byte at once (the environment variable
// ZV_EAGER_FILL set to anything but "0" turns it on; tests switch it directly).
bool eagerFill();
void setEagerFill(bool on);

// Makes the next n page mappings fail, as when the system has no more to give.
void failNextMappings(int n);

// Under an address-space limit (RLIMIT_AS), the address space the engine leaves free for
// the rest of the process: the window system allocates as it paints and cannot survive a
// refusal, so the engine's own large allocations (pixel memory, blocks, tables) are
// refused first, as failed allocations it already handles, once granting them would leave
// less than the reserve. Off by default (a render has nobody to leave room for).
void keepAddressReserve(bool on);
// The reserve under a limit of `limit` bytes: a quarter of it, at least 256 MB.
uint64_t addressReserve(uint64_t limit);
// Whether `bytes` more may be taken without cutting into the reserve; always true with
// the reserve off or no limit. Current use is read from the system now and then and
// tracked in between, so small requests stay cheap.
bool roomFor(uint64_t bytes);
// The bytes the engine may still take before it cuts into the reserve, read from the
// system now (negative when the process already holds part of the reserve); INT64_MAX
// with the reserve off, no limit, or the use unknown.
int64_t addressRoom();

// Flat pixel buffers that could not be given memory, counted over the process: a command
// that fails for want of one says no more than that it failed, and its caller can tell why.
uint64_t flatShortfalls();
void noteFlatShortfall();
// A kernel's failure for want of a flat working picture: counted, so the command tells
// the painter it lacked memory, and false.
inline bool noRoomForWork() {
  noteFlatShortfall();
  return false;
}

// Zeroed, page-aligned memory of `bytes` bytes; none when it cannot be had. With reuse,
// a mapping that unmapPixels kept (of about that size) is cleared and handed back
// instead of a new one: its pages are already made, where a new mapping costs a page
// fault on the first touch of every page. For buffers about to be written whole; a
// buffer that is to be filled lazily wants untouched pages instead.
// Without `cleared`, a kept mapping's first `bytes` bytes come back holding whatever
// they held (the rest of its last page still reads as zero): for a caller that writes
// every one of them before anything reads it, or gives the memory back unread.
// reused, when given, tells whether a kept mapping was handed back.
uint8_t* mapPixels(uint64_t bytes, bool reuse = false, bool cleared = true, bool* reused = nullptr);
// With keep, a large mapping is kept for a later mapPixels with reuse (a few at most,
// and none while the system runs short of memory) rather than given back; one that holds
// a value's views is given back. With keepWritten, one filled lazily is kept too for the
// pages written since their fill: those still reading as a value read as zero again, and
// it is handed back only for a buffer of its own size.
void unmapPixels(uint8_t* p, uint64_t bytes, bool keep = false, bool keepWritten = false);
// Gives back every mapping unmapPixels kept.
void releaseKeptMappings();

// Makes [p, p + bytes) of a buffer from mapPixels read as the 32-bit value `pattern`
// repeated from p on. The whole pages inside are replaced by copy-on-write views of a
// page of that value, so they cost memory only once written; the ragged ends are
// written at once. False (nothing changed) when the value's pages cannot be had; the
// caller then fills the bytes itself.
bool fillLazily(uint8_t* p, uint64_t bytes, uint32_t pattern);

// Writes the 32-bit value `pattern` repeated from p on into [p, p + bytes) of a buffer from
// mapPixels, on fresh pages: the whole pages inside are first replaced by new memory made
// in one call, so that a region about to be drawn over whole costs no copy-on-write
// fault (with its flush on every processor) per page of a value's views.
void fillFresh(uint8_t* p, uint64_t bytes, uint32_t pattern);

// Makes the whole pages inside [p, p + bytes) of a buffer from mapPixels new memory for a
// caller about to write every byte of them: what they held is lost (they read as zero).
void freshPages(uint8_t* p, uint64_t bytes);
// Makes the pages inside [p, p + bytes) ahead of a write of every byte, keeping what
// they hold. Under a virtual machine every first touch of a small page also costs the
// host a fault: a region of a few megabytes takes large pages where the system allows
// them, and all its pages are made in one call.
void prepareWholeWrite(uint8_t* p, uint64_t bytes);

// Whether any whole page inside [p, p + bytes) holds memory of its own (written, or
// swapped out) rather than reading through to a fill value's pages or never touched.
// True when the system's page map cannot be read.
bool holdsOwnPages(const void* p, uint64_t bytes);

// Whether every 32-bit word of [p, p + bytes) of mapped buffers, ANDed with mask, equals
// want, found without making a page: pages that hold memory of their own are read, the
// others answer by the value mapPixels or a fill mapped them as. False when that cannot
// be told (such a page not from mapPixels, the system's page map unreadable, p or bytes
// not whole words).
bool everyWord(const void* p, uint64_t bytes, uint32_t mask, uint32_t want);

// The 32-bit word at p (whole word, inside one page) as everyWord tells it; false when it
// cannot be told.
bool wordAt(const void* p, uint32_t& value);

// Gives back the written pages of [p, p + bytes) that hold one repeated 32-bit value, in
// runs of at least a megabyte, as views of that value (what they read stays the same).
// For a region just written whole where most of it is likely one colour. With written,
// the caller has just written every page of the region, so each holds memory of its own
// and the page map need not be read (a page that did not would only be read, and so
// made, before it is given back or left).
void releaseUniformPages(uint8_t* p, uint64_t bytes, bool written = false);

// The part of a region its caller has just written: `count` runs of `runBytes` bytes,
// `stride` bytes apart, the first at `first` (the rows of a picture that were loaded).
struct SWrittenRuns {
  const uint8_t* first = nullptr;
  uint64_t runBytes = 0, stride = 0, count = 0;
};
// As above, where only the pages with a byte of `written` are known to hold memory of
// their own: the rest are looked up in the page map. Runs whose gaps span a whole page
// say nothing of the pages in those gaps, so then every page is looked up.
void releaseUniformPages(uint8_t* p, uint64_t bytes, const SWrittenRuns& written);

}  // namespace zv::pixmem
