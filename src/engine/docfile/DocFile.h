// The native document file (.zvi): a 56-byte "ZPIM" header, then the chunks the
// save flags choose (thumbnail, layers, selection masks, rulers, the recording).
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "document/Paper.h"
#include "events/evntFile.h"
#include "files/ChunkUtil.h"

namespace zv {

constexpr uint32_t kTagDocHeader = chunkTag("ZPIM");
constexpr uint32_t kDocHeaderBytes = 56;
constexpr int32_t kDocMaxSide = 10000;
constexpr int32_t kDocVersion = 3;

enum : uint32_t {
  kDocLayers = 0x1,
  kDocMasks = 0x2,
  kDocThumbnail = 0x4,
  kDocEvents = 0x8,
  kDocMaskVisible = 0x10,
  kDocMaskEnabled = 0x20,
  kDocCanvasHidden = 0x40,
  kDocBackgroundPattern = 0x80,
  kDocLayerCounts = 0x100,
  kDocMaskCounts = 0x200,
  kDocRulers = 0x10000,
};
enum : TStatus { ST_PICTURE_TOO_LARGE = 13 };

struct SDocHeader {
  int32_t width = 0, height = 0, version = 0;
  uint32_t flags = 0, canvasColor = 0;
  int16_t activeLayer = 0, activeMask = 0;
  uint16_t dpi = 0;
  int16_t layerCount = 0, layerCounter = 0, maskCount = 0, maskCounter = 0;
};
// The most selections a document holds: the most its header's signed count can say.
constexpr int32_t kDocMaxMasks = 32767;

// A refused header's reason in a user's words goes to why, when given.
TStatus ReadDocumentHeaderStream(TStream& s, SDocHeader& h, std::string* why = nullptr);
TStatus ReadDocumentHeader(const std::string& path, SDocHeader& h, std::string* why = nullptr);

// The flags the document window saves with: layers and thumbnail always, masks when
// there is more than one or an active one, rulers when there are any, the recording
// when asked.
uint32_t defaultSaveFlags(TPaper& paper, bool withEvents);

// Writes the whole file through a temporary file that replaces the target only when
// every chosen chunk was written; any chunk that could not be written fails the save
// (its status) and leaves the previous file as it was.
TStatus SaveDocumentFileStatus(const std::string& path, TPaper& paper, uint32_t flags);
bool SaveDocumentFile(const std::string& path, TPaper& paper, uint32_t flags);
TStatus WriteDocumentStream(TStream& s, TPaper& paper, uint32_t flags);

// What a load met beside its result: the chunk loop's code and the unknown chunks.
struct SDocLoadReport {
  TStatus loopCode = 0;
  int32_t unknownCount = 0;
  uint32_t lastUnknownTag = 0;
  bool eventsLoaded = false;
  // The chunks met of each kind the header announces, read or not.
  int32_t layerChunks = 0, maskChunks = 0;
  int32_t layersOverLimit = 0;  // layer parts past the most a document holds, left out
  int32_t masksOverLimit = 0;   // selection parts past the most the header can count, left out
  bool rulerChunks = false, eventChunks = false;
};
// Fills a freshly made paper. 0 whenever the header was good, whatever damaged
// chunks were met (each is warned about and skipped); a file that holds less than its
// header announces (cut short at a chunk boundary) is warned about too. Why a header was
// refused, in a user's words, goes to why when given.
TStatus LoadDocumentFile(const std::string& path, TPaper& paper, SDocLoadReport* report = nullptr,
                         std::string* why = nullptr);
TStatus LoadDocumentStream(TStream& s, const std::string& name, TPaper& paper,
                           SDocLoadReport* report = nullptr, std::string* why = nullptr);

// The thumbnail chunk of the paper's merged picture.
TStatus WriteDocThumbnail(TStream& s, TPaper& paper, bool permuted);
// A document file's thumbnail and paper size.
TStatus ReadDocThumbnailFile(const std::string& path, std::unique_ptr<TMTC>& image, sSize* paperSize);

// The paper as the event files see it (the thumbnail of event files included).
class CPaperEventDocument : public IEventDocument {
 public:
  explicit CPaperEventDocument(TPaper& p, CEventMngr* player = nullptr) : m_paper(p), m_player(player) {}
  CEventRecorder* recorder() override { return m_paper.getEventRecorder(); }
  CEventMngr* player() override { return m_player; }
  int32_t paperWidth() const override { return m_paper.PaperSize().x; }
  int32_t paperHeight() const override { return m_paper.PaperSize().y; }
  void disposeRedo() override { m_paper.disposeRedo(); }
  TStatus writeThumbnail(TStream& s, bool kind2) override { return WriteDocThumbnail(s, m_paper, kind2); }

 private:
  TPaper& m_paper;
  CEventMngr* m_player;
};

}  // namespace zv
