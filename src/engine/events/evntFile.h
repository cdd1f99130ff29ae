// Event files (.ze6, read also as .ze5, .ze4, .ze3, .zes) and the event chunks
// inside documents: a segmented record (ZEVP header, one compressed ZBEV block
// per storage segment) or a single-stream record (ZEVS), after an optional thumbnail.
#pragma once
#include <cstdint>
#include <string>

#include "events/evntRecorder.h"
#include "files/ChunkUtil.h"

namespace zv {

// Result codes of the event file routines beyond the shared ones.
enum : TStatus {
  ST_EV_NO_PLAYER = 40,
  ST_EV_STREAM_SHORT = 41,
  ST_EV_NO_DATA = 42,
  ST_EV_SEGMENT_SHORT = 43,
  ST_EV_SEGMENT_SIZE = 44,
  ST_EV_NOT_APPENDED = 45,
  ST_EV_TOO_LARGE = 46,  // the recording is larger than the event data ceiling
};
static_assert(int(ST_EV_NO_DATA) != int(ST_NOTHING), "a status code has one meaning");

constexpr uint32_t kTagZEVP = chunkTag("ZEVP");
constexpr uint32_t kTagZBEV = chunkTag("ZBEV");
constexpr uint32_t kTagZEVS = chunkTag("ZEVS");
constexpr uint32_t kTagZTNL = chunkTag("ZTNL");
constexpr uint32_t kZevpSize = 56, kZbevHeadSize = 28, kZevsHeadSize = 40;

// The progress dialog's steps; a quiet default when none is shown.
class IEventProgress {
 public:
  virtual ~IEventProgress() = default;
  virtual void reset(uint32_t steps, uint32_t position) = 0;
  virtual void incStep(uint32_t n) = 0;
  virtual void setMsg2(const std::string& text) = 0;
};

// What the event files need of a document.
class IEventDocument {
 public:
  virtual ~IEventDocument() = default;
  virtual CEventRecorder* recorder() = 0;
  virtual CEventMngr* player() = 0;  // none when the document has no player
  virtual int32_t paperWidth() const = 0;
  virtual int32_t paperHeight() const = 0;
  virtual void disposeRedo() = 0;
  // The thumbnail chunk of the merged picture (kind 2 when asked, else 1).
  virtual TStatus writeThumbnail(TStream& s, bool kind2) = 0;
};

// The file kind a recording of this data version is named by.
const char* EventFileKindOfVersion(uint16_t version);

bool SaveEventFile(const std::string& path, IEventDocument& doc, bool withThumbnail, int32_t flags = -1,
                   int32_t version = -1, bool segmented = true, IEventProgress* progress = nullptr);
TStatus WriteEventChunk(TStream& s, IEventDocument& doc, IEventProgress* progress = nullptr);
TStatus WriteSegmentedEvents(TStream& s, IEventDocument& doc, int32_t version, IEventProgress* progress,
                             int32_t flags);
TStatus WriteEventBlocks(TStream& s, const CEventRecorder& rec, IEventProgress* progress);
TStatus WriteSingleStreamEvents(TStream& s, IEventDocument& doc);

// The readers: a refusal they can put in a user's words (a head whose numbers cannot be)
// goes to why, when given.
TStatus LoadEventFile(const std::string& path, IEventDocument& doc, IEventProgress* progress = nullptr,
                      std::string* why = nullptr);
TStatus ReadEventChunk(TStream& s, IEventDocument& doc, IEventProgress* progress = nullptr,
                       std::string* why = nullptr);
TStatus ReadEventData(TStream& s, IEventDocument& doc, IEventProgress* progress, bool checkVersion,
                      std::string* why = nullptr);
TStatus ReadEventFileHead(TStream& s, uint8_t head[40]);
TStatus ReadSegmentedEvents(TStream& s, IEventDocument& doc, IEventProgress* progress, bool checkVersion,
                            std::string* why = nullptr);
// Reads blocks until `length` bytes are in the player; blocksRead counts them when given.
TStatus ReadEventBlocks(TStream& s, CEventMngr& player, uint32_t length, IEventProgress* progress,
                        uint32_t& bytesRead, uint32_t* blocksRead = nullptr);
// One block; it must start where the player's stream ends and hold at most `room` bytes.
TStatus ReadEventBlock(TStream& s, CEventMngr& player, uint32_t& appended, uint32_t room = UINT32_MAX);

}  // namespace zv
