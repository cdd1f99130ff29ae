/*
 * Saves a paper as a fixed header followed by tagged chunks, and loads it back. Saving writes the
 * parts chosen by the flags in the order thumbnail, layers, selections, rulers, recording; once
 * the header is out, a failing part does not stop the later ones but makes the save fail. Loading
 * checks the header before touching the paper, empties the paper, then hands chunks to readers by
 * tag. A chunk that no reader accepts is skipped by its real length, so a load can return ST_OK
 * with parts lost; the report and the warnings tell. Counters, current items and layer sets are
 * restored after that loop.
 */
#include "docfile/DocFile.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>

#include "docfile/LayerChunks.h"
#include "docfile/RulerChunks.h"
#include "files/FileText.h"
#include "files/ImageChunk.h"
#include "files/MaskChunks.h"
#include "files/PatternRecord.h"
#include "files/TextChunks.h"
#include "pixels/channelResample.h"
#include "platform/Notice.h"
#include "platform/Texts.h"

namespace zv {

namespace {

constexpr uint32_t kTagEvents = chunkTag("ZEVP"), kTagEventStream = chunkTag("ZEVS"),
                   kTagEventBlock = chunkTag("ZBEV"), kTagLayerCC = chunkTag("ZLCC");

constexpr TStatus ST_EVENT_BLOCK_BAD = 39;

// Takes the lowest byte first, which is the order the bytes have in the file, since tags are read
// with getLE32. Bytes outside printable ASCII become question marks, so a damaged tag can still be
// shown in a message.
std::string tagText(uint32_t tag) {
  std::string t(4, ' ');
  for (int i = 0; i < 4; ++i) {
    const char c = char(tag >> (8 * i));
    t[size_t(i)] = (c >= 32 && c < 127) ? c : '?';
  }
  return t;
}

// What a status code of the document's readers means to a user, where the reader gave
// no reason of its own.
const char* readCodeWords(TStatus code) {
  switch (code) {
    case ST_OUT_OF_MEMORY:
      return "there is not enough memory for it";
    case ST_READ_FAILED:
      return "the file ends inside it";
    case ST_SEEK_FAILED:
      return "the file cannot be read past it";
    case ST_CHUNK_BEYOND_END:
      return "it reaches past the end of the file, which was cut short";
    case ST_BAD_VERSION:
      return "it was written by a newer version of the program";
    case ST_WRONG_TAG:
      return "data of another kind stands where it should be";
    case ST_WRONG_SIZE:
      return "its record is shorter than such a record is";
    case ST_LAYER_BLOCK_SIZE:
    case ST_MASK_BLOCK_SIZE:
      return "its pixels are cut into blocks of a size this program does not store";
    case ST_LAYER_RUN_EMPTY:
    case ST_MASK_RUN_EMPTY:
      return "a run of its pixel blocks holds no block";
    case ST_LAYER_RUN_ENCODING:
    case ST_MASK_RUN_ENCODING:
      return "its pixels are stored in an encoding this program does not know";
    case ST_LAYER_BLOCK_ALLOC:
    case ST_MASK_BLOCK_ALLOC:
      return "its pixel blocks lie outside its size, or there is not enough memory for them";
    case ST_MASK_NOT_INSERTED:
      return "it cannot be added to the document";
    case ST_EV_STREAM_SHORT:
    case ST_EV_SEGMENT_SHORT:
      return "the recording ends early";
    case ST_EV_NO_DATA:
      return "the recording holds nothing";
    case ST_EV_SEGMENT_SIZE:
      return "a part of the recording declares a size it does not have";
    case ST_EV_TOO_LARGE:
      return "the recording is larger than the largest recording this program keeps";
    case ST_EVENT_BLOCK_BAD:
      return "its check sum does not match its bytes";
    default:
      return "its data is damaged";
  }
}

// The reader's warning, then which part of the file it was (the n-th of its kind, from 1)
// and why in words: the reader's reason where it gave one.
void warnRead(const char* part, const char* which, int32_t n, TStatus code, std::string why = {}) {
  if (why.empty()) why = readCodeWords(code);
  char head[256];
  // The format itself goes through shownText, so a replacement text must keep %s and %d in this
  // order. Only this head is cut at 255 characters; the reason is appended to a string and keeps
  // its full length.
  std::snprintf(head, sizeof head, shownText("Failed to read the %s (err=%d)"), shownText(part), code);
  notice().showWarning(std::string(head) + " \u2014 " + which + " " + std::to_string(n) + " of the file: " + why +
                       ".");
}

void warnRuler(TStatus code) {
  warnStatus("An error was found while reading a %s (err=%d)", "ruler", code);
}

void warnSave(const char* part, const std::string& title, TStatus code) {
  char buf[512];
  std::snprintf(buf, sizeof buf, "Cannot save the %s \"%s\" (err=%d)", part, title.c_str(), code);
  notice().showWarning(buf);
}

// Tests only that stat succeeds, so a directory counts as existing too and is left for the opening
// step to refuse.
bool fileExists(const std::string& path) {
  struct stat sb;
  return ::stat(path.c_str(), &sb) == 0;
}

// The bytes a chunk really takes: a text record and a character record carry their
// characters and outline behind what their size counts, a ruler its type data.
int64_t realChunkLength(TStream& s, int64_t start, uint32_t tag, uint32_t size) {
  // Stays 0 when no case applies or a read fails, and the declared size is then used alone. The
  // reads move the stream, so the caller has to set the position afterwards.
  int64_t extra = 0;
  uint8_t b[48];
  if (tag == kTagTextChunk && size == 40 && s.setPosition(start) && s.ReadBuffer(b, 48) == ST_OK) {
    // The 48 bytes are the 8-byte head and the 40-byte record, whose last four bytes hold the
    // extra length. With 20 stored there, the chunk takes 40 + 20 = 60 bytes behind its head.
    extra = getLE32(b + 44);
  } else if (tag == kTagLayerCC && (size == 234 || size == 232) &&
             s.setPosition(start + (size == 234 ? 235 : 233)) && s.ReadBuffer(b, 2) == ST_OK) {
    // Only whole groups of 16 count: a stored 100 gives 100 / 16 = 6 groups, or 96 bytes.
    extra = getLE16(b) / 16 * 16;
  } else if (tag == kTagRuler && s.setPosition(start) && s.ReadBuffer(b, 34) == ST_OK) {
    extra = getLE16(b + 24);
  }
  return int64_t(size) + extra;
}

// Skips the chunk at start by its real length; the next position always lies behind it.
TStatus skipReal(TStream& s, int64_t start, uint32_t tag, uint32_t size) {
  // The 8 is the tag and size in front of the body. The sum is made in 64 bits, so a declared size
  // near the 32-bit limit cannot wrap round to an earlier position and make the loop read the same
  // bytes again.
  const int64_t next = start + 8 + realChunkLength(s, start, tag, size);
  const int64_t total = s.getSize();
  // A next position equal to the total is accepted, because the last chunk of an intact file ends
  // exactly there.
  if (total < 0 || next > total) return ST_CHUNK_BEYOND_END;
  return s.setPosition(next) ? ST_OK : ST_SEEK_FAILED;
}

void putHeader(uint8_t* h, TPaper& paper, uint32_t flags) {
  std::memset(h, 0, kDocHeaderBytes);
  putLE32(h, kTagDocHeader);
  // Counts the bytes behind the 8-byte head. The reader demands the same 48, so fields can only be
  // added within that length.
  putLE32(h + 4, 48);
  putLE32(h + 8, uint32_t(paper.PaperSize().x));
  putLE32(h + 12, uint32_t(paper.PaperSize().y));
  putLE32(h + 16, kDocVersion);
  putLE16(h + 20, 6);
  putLE16(h + 22, 710);
  CLayerMngr* lm = paper.getLayerMngr();
  CMaskMngr* mm = paper.getMaskMngr();
  // Keeps nothing but the part choices from the caller. The visibility, pattern and count bits are
  // then derived from the paper, so stale bits in the argument cannot reach the file.
  flags &= kDocLayers | kDocMasks | kDocThumbnail | kDocEvents | kDocRulers;
  if (flags & kDocMasks) {
    if (paper.isMaskVisible()) flags |= kDocMaskVisible;
    if (paper.isMaskEnable()) flags |= kDocMaskEnabled;
    // Tells the loader that the stored selection counter is meaningful; without this bit it leaves
    // the counter alone. A paper without a selection manager stores zeros in the three words
    // below.
    flags |= kDocMaskCounts;
    putLE16(h + 34, uint16_t(mm ? mm->getCurIndex() : 0));
    putLE16(h + 44, uint16_t(mm ? mm->getMaskCount() : 0));
    putLE16(h + 46, uint16_t(mm ? mm->TotalNumber() : 0));
  }
  // Stored inverted: a clear bit means that the canvas colour is shown. This bit and the pattern
  // bit are written whichever parts are chosen.
  if (!paper.isVisCanvasColor()) flags |= kDocCanvasHidden;
  if (paper.isVisBGPattern()) flags |= kDocBackgroundPattern;
  if (flags & kDocLayers) {
    flags |= kDocLayerCounts;
    // Index and counts are cut to 16 bits, and the reader takes them back as signed, so an index
    // of -1 is stored as 65535 and read as -1 again.
    putLE16(h + 32, uint16_t(paper.ActiveLayer()));
    putLE16(h + 40, uint16_t(lm->getLayerCount()));
    putLE16(h + 42, uint16_t(lm->totalNum));
  }
  putLE32(h + 24, flags);
  putLE32(h + 28, paper.CanvasColor());
  putLE16(h + 36, uint16_t(paper.PaperDPI()));
}

}  // namespace

// ---- header ------------------------------------------------------------------------

TStatus ReadDocumentHeaderStream(TStream& s, SDocHeader& h, std::string* why) {
  // Lets a check store its reason and return its status in one expression; a caller that passed no
  // string gets the status alone.
  const auto refuse = [why](TStatus st, std::string reason) {
    if (why) *why = std::move(reason);
    return st;
  };
  uint8_t b[kDocHeaderBytes];
  if (s.ReadBuffer(b, sizeof b) != ST_OK)
    return refuse(ST_READ_FAILED, "the file is shorter than a document's header");
  if (TStatus st = CheckChunkTagSize(b, kTagDocHeader, 48))
    return refuse(st, "it does not begin as a document of this program does");
  // Read as signed, so a value with the top bit set turns negative and is refused by the second
  // test instead of passing as an old version.
  const int32_t version = int32_t(getLE32(b + 16));
  if (version > kDocVersion || version < 0)
    return refuse(ST_BAD_VERSION, "it declares document version " + std::to_string(version) +
                                      "; this program reads versions 0 to " + std::to_string(kDocVersion));
  // The same signed reading makes a stored 0xFFFFFFFF a side of -1, which the lower bound refuses.
  // The upper bound applies to each side on its own, not to the area.
  const int32_t w = int32_t(getLE32(b + 8)), ht = int32_t(getLE32(b + 12));
  if (w > kDocMaxSide || ht > kDocMaxSide || w <= 0 || ht <= 0)
    return refuse(ST_PICTURE_TOO_LARGE, "it declares a paper of " + std::to_string(w) + " \u00d7 " +
                                            std::to_string(ht) + " pixels; the largest paper is " +
                                            std::to_string(kDocMaxSide) + " \u00d7 " +
                                            std::to_string(kDocMaxSide) + " pixels");
  // The record is filled only once all checks have passed, so a refused header leaves the caller's
  // values untouched.
  h.width = w;
  h.height = ht;
  h.version = version;
  h.flags = getLE32(b + 24);
  h.canvasColor = getLE32(b + 28);
  h.activeLayer = int16_t(getLE16(b + 32));
  h.activeMask = int16_t(getLE16(b + 34));
  h.dpi = getLE16(b + 36);
  h.layerCount = int16_t(getLE16(b + 40));
  h.layerCounter = int16_t(getLE16(b + 42));
  h.maskCount = int16_t(getLE16(b + 44));
  h.maskCounter = int16_t(getLE16(b + 46));
  return ST_OK;
}

TStatus ReadDocumentHeader(const std::string& path, SDocHeader& h, std::string* why) {
  // Tested apart from opening, so that a missing file and one that exists but cannot be opened
  // give different codes. Neither case fills the reason.
  if (!fileExists(path)) return ST_FILE_NOT_FOUND;
  try {
    auto f = safeCreateFileStream(path, fmOpenRead | fmShareDenyWrite);
    if (!f) return ST_FILE_NOT_OPEN;
    return ReadDocumentHeaderStream(*f, h, why);
  } catch (...) {
    return ST_EXCEPTION;
  }
}

// ---- thumbnail -----------------------------------------------------------------------

TStatus WriteDocThumbnail(TStream& s, TPaper& paper, bool permuted) {
  try {
    const sSize ps = paper.PaperSize();
    const sSize ts = thumbnailSize(ps);
    // Filled whole, the thumbnail's pages come as views of its colour (read, not made).
    TMTC thumb;
    thumb.setLazyFill(true);
    if (!thumb.Resize(ts.x, ts.y)) return ST_OUT_OF_MEMORY;
    // The smallest merged level that is still larger than the thumbnail.
    int32_t level = kMergedLevels - 1;
    // The longer side of the paper decides which side of a level is compared with the thumbnail.
    const bool tall = ps.y > ps.x;
    // Walks from the highest level, the smallest picture, towards level 0. The comparison is
    // strict: for a thumbnail 200 wide and levels 800, 400 and 200 wide, the 200 is passed over
    // and the 400 is taken. Level 0 is the fallback without a test, so a paper no larger than its
    // thumbnail still gets one.
    while (level > 0) {
      const TTC* m = paper.GetMergedImage(level);
      if (m && (tall ? m->m_dwHeight > ts.y : m->m_dwWidth > ts.x)) break;
      --level;
    }
    const TTC* src = paper.GetMergedImage(level);
    if (!src || !src->isEnable()) return ST_OUT_OF_MEMORY;
    // The reduction averages samples channel by channel: a level of one colour gives
    // that colour, which an untouched paper's level tells without its pages being read.
    uint32_t colour = 0;
    if (src->rowsValue(0, colour) && src->rowsEvery(0, src->height(), 0xFFFFFFFFu, colour)) {
      // Forces full opacity, as setAlphaAll does on the other path, so both ways give an opaque
      // thumbnail.
      thumb.fillAll(colour | 0xFF000000u);
    } else {
      FilterSmallenHQ(*src, thumb);
      thumb.setAlphaAll(255);
    }
    return WriteImageChunkKind(s, ps, thumb, permuted);
  } catch (const std::bad_alloc&) {
    return ST_OUT_OF_MEMORY;
  } catch (...) {
    return ST_EXCEPTION;
  }
}

TStatus ReadDocThumbnailFile(const std::string& path, std::unique_ptr<TMTC>& image, sSize* paperSize) {
  if (!fileExists(path)) return ST_FILE_NOT_FOUND;
  try {
    auto f = safeCreateFileStream(path, fmOpenRead | fmShareDenyWrite);
    if (!f) return ST_FILE_NOT_OPEN;
    SDocHeader h;
    if (TStatus st = ReadDocumentHeaderStream(*f, h)) return st;
    // Set before the search, so the caller learns the paper size even from a document that holds
    // no thumbnail.
    if (paperSize) *paperSize = {h.width, h.height};
    return FindThumbnailChunk(*f, image);
  } catch (...) {
    return ST_EXCEPTION;
  }
}

// ---- writing -------------------------------------------------------------------------

uint32_t defaultSaveFlags(TPaper& paper, bool withEvents) {
  uint32_t f = kDocLayers | kDocThumbnail;
  // A single empty selection with both switches off is not worth storing, since loading a file
  // without selections inserts one anyway. That is why the count is compared with 1 and not with
  // 0.
  CMaskMngr* mm = paper.getMaskMngr();
  // The selection's switches outlive a deleted selection and are stored with the masks.
  if (mm && (mm->getMaskCount() > 1 || CMaskData::hasMask(mm->getActiveMask()) || paper.isMaskEnable() ||
             paper.isMaskVisible()))
    f |= kDocMasks;
  if (paper.getRulerMngr() && paper.getRulerMngr()->count() > 0) f |= kDocRulers;
  CEventRecorder* rec = paper.getEventRecorder();
  if (withEvents && rec && rec->DataLength() > 0) f |= kDocEvents;
  return f;
}

namespace {

// The progress of a save or a load as the paper's window shows it; the steps are
// the thumbnail, the layers, the masks and the rulers.
class CFileProgress {
 public:
  CFileProgress(TPaper& paper, int32_t steps, const std::string& caption) : m_host(*paper.getOwnerDW()) {
    // When the host declines to open a progress display, the other methods do nothing and the
    // destructor does not end a display that was never begun. Otherwise the destructor ends it on
    // early returns and exceptions as well.
    m_open = m_host.beginProgress(steps, caption);
  }
  ~CFileProgress() {
    if (m_open) m_host.endProgress();
  }
  void message(const std::string& text) {
    if (m_open) m_host.progressMessage(text);
  }
  void step() {
    if (m_open) m_host.progressStep(1);
  }

 private:
  IPaperHost& m_host;
  bool m_open = false;
};

}  // namespace

TStatus WriteDocumentStream(TStream& s, TPaper& paper, uint32_t flags) {
  CMaskMngr* masks = paper.getMaskMngr();
  // Has to agree with the step calls below: a thumbnail, 3 layers, 2 selections and 1 ruler plan 1
  // + 3 + 2 + 1 = 7 steps. The recording shows a message but takes no step.
  const int32_t steps =
      ((flags & kDocThumbnail) ? 1 : 0) + ((flags & kDocLayers) ? paper.getLayerCount() : 0) +
      ((flags & kDocMasks) && masks ? masks->getMaskCount() : 0) +
      ((flags & kDocRulers) && paper.getRulerMngr() ? paper.getRulerMngr()->count() : 0);
  CFileProgress progress(paper, steps, "Saving image " + fileBaseName(paper.Filename()));
  uint8_t h[kDocHeaderBytes];
  // The counts go out ahead of the parts, which lets the loader notice a file that was cut between
  // two chunks.
  putHeader(h, paper, flags);
  if (s.WriteBuffer(h, sizeof h) != ST_OK) return ST_WRITE_FAILED;
  // Every chosen chunk must be written: a save that loses one fails as a whole.
  TStatus result = ST_OK;
  // The first failure wins: if a layer fails and a ruler fails later, the layer's code is
  // returned, while the user has been warned about both.
  auto keep = [&](TStatus st) {
    if (st != ST_OK && result == ST_OK) result = st;
  };
  if (flags & kDocThumbnail) {
    progress.message("Saving the thumbnail");
    keep(WriteDocThumbnail(s, paper, true));
    progress.step();
  }
  if (flags & kDocLayers) {
    CLayerMngr* lm = paper.getLayerMngr();
    for (int32_t i = 0; i < lm->getLayerCount(); ++i) {
      CLayerData& l = *lm->getLayer(i);
      progress.message("Saving " + l.title);
      const TStatus st = WriteLayerChunksGuarded(s, l);
      if (st != ST_OK) warnSave("layer", l.title, st);
      keep(st);
      progress.step();
    }
  }
  CMaskMngr* mm = paper.getMaskMngr();
  if ((flags & kDocMasks) && mm && mm->getMaskCount() > 0) {
    for (int32_t i = 0; i < mm->getMaskCount(); ++i) {
      CMaskData& m = *mm->getMask(i);
      progress.message("Saving " + m.Caption());
      const TStatus st = WriteMaskChunksGuarded(s, paper.PaperSize(), m);
      if (st != ST_OK) warnSave("selection", m.Caption(), st);
      keep(st);
      progress.step();
    }
  }
  if (flags & kDocRulers) {
    TRulerMngr* rm = paper.getRulerMngr();
    // The outcome of single rulers comes back only through these hooks, so the failed hook must
    // call keep, or a lost ruler would leave the save looking successful.
    SRulerSaveHooks hooks;
    hooks.saving = [&](const std::u16string& title) { progress.message("Saving " + fileUtf16ToUtf8(title)); };
    hooks.failed = [&](const std::u16string& title, TStatus st) {
      warnSave("ruler", fileUtf16ToUtf8(title), st);
      keep(st);
    };
    hooks.step = [&] { progress.step(); };
    WriteRulerChunksAll(s, rm, hooks);
    // Written even when a ruler before it failed. The loader takes this record, not the single
    // rulers, as the sign that the ruler part is there.
    const TStatus st = WriteRulerListChunk(s, rm);
    if (st != ST_OK) warnStatus("Failed to save the %s (err=%d)", "ruler", st);
    keep(st);
  }
  if (flags & kDocEvents) {
    progress.message("Saving the event record data");
    CPaperEventDocument doc(paper);
    keep(WriteEventChunk(s, doc));
  }
  return result;
}

TStatus SaveDocumentFileStatus(const std::string& path, TPaper& paper, uint32_t flags) {
  try {
    // The writer's status is passed through, so SaveFileSafely learns of a lost part and not only
    // of stream errors.
    return SaveFileSafely(path, [&](TStream& s) { return WriteDocumentStream(s, paper, flags); });
  } catch (...) {
    return ST_EXCEPTION;
  }
}

bool SaveDocumentFile(const std::string& path, TPaper& paper, uint32_t flags) {
  return SaveDocumentFileStatus(path, paper, flags) == ST_OK;
}

// ---- reading -------------------------------------------------------------------------

namespace {

// Titles of version 1 or lower are 8-bit.
TStatus chunkLoop(TStream& s, TPaper& paper, CEventMngr& player, SDocLoadReport& rep, CFileProgress& progress,
                  int32_t version) {
  const bool wide = version > 1;
  TStatus code = ST_OK;
  bool badEvents = false;
  int32_t layerMasks = 0, tones = 0, rulers = 0;
  CPaperEventDocument evdoc(paper, &player);
  // One turn handles one top-level chunk. The 8-byte head is read here and most readers continue
  // behind it; p keeps the start of the chunk for skipping and for the check that the stream moved
  // on.
  for (;;) {
    const int64_t p = s.getPosition(), total = s.getSize();
    if (p < 0 || total < 0 || p >= total) break;
    uint8_t head[8];
    // A remainder too short for a head ends the load as a cut file: with 5 bytes left, p is still
    // below the total but 8 bytes cannot be read.
    if (s.ReadBuffer(head, 8) != ST_OK) return ST_READ_FAILED;
    const uint32_t tag = getLE32(head), size = getLE32(head + 4);
    TStatus st;
    std::string why;  // the refused part's reason, as its reader gives it
    switch (tag) {
      case kTagLayer:
        // Counted before anything can refuse the layer, so the later check for missing parts
        // reports only layers absent from the file, not those already warned about.
        ++rep.layerChunks;
        if (!paper.getLayerMngr()->canAddLayer()) {
          // A document holds only so many layers; the ones past them are left out, said once.
          st = ST_LAYER_NOT_CREATED;
          if (rep.layersOverLimit++ == 0)
            warnRead("layer", "layer", rep.layerChunks, st,
                     "the document already holds " + std::to_string(paper.getLayerMngr()->limitNum) +
                         " layers, the most it can; this layer and the ones after it are left out");
          break;
        }
        st = ReadLayerChunk(s, paper, size, wide, &why);
        if (st) warnRead("layer", "layer", rep.layerChunks, st, std::move(why));
        progress.step();
        break;
      case kTagLayerMask:
        st = ReadLayerMaskChunk(s, paper, &why);
        if (st) warnRead("selection", "layer mask", ++layerMasks, st, std::move(why));
        break;
      case kTagLayerTone:
        st = ReadLayerToneChunk(s, paper);
        if (st) warnRead("layer", "layer tone", ++tones, st);
        break;
      case kTagMaskRecord:
        ++rep.maskChunks;
        if (paper.getMaskMngr() && paper.getMaskMngr()->getMaskCount() >= kDocMaxMasks) {
          // The header counts the selections in a signed 16-bit word: a document holds no
          // more than it can count, and the ones past them are left out, said once.
          st = ST_MASK_NOT_INSERTED;
          if (rep.masksOverLimit++ == 0)
            warnRead("selection", "selection", rep.maskChunks, st,
                     "the document already holds " + std::to_string(kDocMaxMasks) +
                         " selections, the most it can; this selection and the ones after it are left out");
          break;
        }
        st = ReadMaskChunk(s, paper.getMaskMngr(), size, wide, &why);
        if (st) warnRead("selection", "selection", rep.maskChunks, st, std::move(why));
        progress.step();
        break;
      case kTagRulerList:
        // Set by the list record alone. The writer puts it behind the rulers, so a file cut among
        // its rulers lacks it and is reported as incomplete.
        rep.rulerChunks = true;
        st = ReadRulerListChunk(s, paper.getRulerMngr());
        if (st) warnRead("ruler", "ruler list", 1, st);
        break;
      case kTagRuler:
        st = ReadRulerChunk(s, paper.getRulerMngr(), size, paper.PaperSize(), warnRuler);
        if (st) warnRead("ruler", "ruler", ++rulers, st);
        break;
      case kTagEvents:
      case kTagEventStream:
        // Separate from eventsLoaded: this one says that a recording was found, the other that it
        // was read. A damaged recording is therefore not also reported as missing.
        rep.eventChunks = true;
        // The event reader starts at the chunk's tag, so the head read above has to be given back
        // first.
        if (!s.setPosition(p)) return ST_SEEK_FAILED;
        st = ReadEventChunk(s, evdoc, nullptr, &why);
        if (st == ST_OK) {
          rep.eventsLoaded = true;
        } else {
          if (why.empty()) why = readCodeWords(st);
          char head[256];
          if (st == ST_EVENT_BLOCK_BAD) {
            badEvents = true;
            std::snprintf(head, sizeof head, shownText("A bad %s block cannot be read (err=%d)"),
                          shownText("event record"), st);
          } else {
            std::snprintf(head, sizeof head, shownText("Reading the %s failed; it was discarded (err=%d)"),
                          shownText("event record data"), st);
          }
          notice().showWarning(std::string(head) + " \u2014 the recording stored in the file is damaged (" + why +
                               "); the document opens without it.");
          if (CEventRecorder* rec = paper.getEventRecorder()) rec->stopRecording();
        }
        break;
      case kTagImageChunk:
        // Not an error but a way to have the chunk skipped below: a code other than ST_OK leads to
        // skipReal, and no warning is given here.
        st = ST_THUMBNAIL_SKIPPED;
        break;
      case kTagLayerRun:
      case kTagLayerCC:
      case kTagTextChunk:
      case kTagMaskRun:
        // These records belong to a larger part. They turn up at this level when that part was
        // refused or left out, and are passed over one at a time without a warning.
        st = ST_INNER_CHUNK_SKIPPED;
        break;
      case kTagEventBlock:
        // Behind a bad recording, its blocks repeat the code of the chunk before them, so a run of
        // them carries the check sum error to the end of the loop instead of replacing it with the
        // skip code.
        st = badEvents ? code : TStatus(ST_INNER_CHUNK_SKIPPED);
        // Must not stay ST_OK, because the body is still unread. The stream stands at p + 8, which
        // passes the test for movement below, and the next turn would take body bytes for a head.
        if (st == ST_OK) st = ST_INNER_CHUNK_SKIPPED;
        break;
      default:
        ++rep.unknownCount;
        // Only the last unknown tag is kept; the message after loading shows it beside the total
        // count.
        rep.lastUnknownTag = tag;
        st = ST_WRONG_TAG;
        break;
    }
    // Overwritten on each turn, so the loop's result describes the last chunk only: a refused
    // layer followed by a readable one ends with ST_OK. Refusals along the way are known from
    // their warnings.
    code = st;
    if (st != ST_OK) {
      // Measured from the chunk's start and not from where its reader gave up, which may be
      // anywhere inside or behind it.
      const TStatus sk = skipReal(s, p, tag, size);
      if (sk != ST_OK) return sk;
    } else if (s.getPosition() <= p) {
      return ST_SEEK_FAILED;  // a reader that did not move on would read this chunk forever
    }
  }
  return code;
}

// The chunk loop's end: the last part's code, whose part was warned about with its
// reason; a file cut inside a part or unreadable past one is said here.
void warnLoopEnd(TStatus code) {
  char head[256];
  std::snprintf(head, sizeof head, shownText("An error was found while reading the %s (err=%d)"), shownText("file"),
                code);
  std::string why;
  // Just these three codes mean that the loop stopped early; with other codes it reached the end
  // of the file, and nothing is said about unread data.
  if (code == ST_READ_FAILED || code == ST_SEEK_FAILED || code == ST_CHUNK_BEYOND_END)
    why = std::string(" \u2014 ") + (code == ST_SEEK_FAILED ? "it cannot be read past a part" : "it was cut short") +
          "; what came after was not read.";
  notice().showWarning(head + why);
}

// A file cut at a chunk boundary reads without an error: what it lost shows only
// against what its header announces.
void warnMissingParts(const SDocHeader& h, const SDocLoadReport& rep, const std::string& name) {
  std::string missing;
  auto add = [&](const std::string& what) { missing += (missing.empty() ? "" : ", ") + what; };
  // Compares chunks found with chunks announced: a header with 5 layers and a file with 3 layer
  // chunks gives "2 of 5 layers". Surplus chunks are not reported.
  if ((h.flags & kDocLayers) && rep.layerChunks < h.layerCount)
    add(std::to_string(h.layerCount - rep.layerChunks) + " of " + std::to_string(h.layerCount) + " layers");
  if ((h.flags & kDocMasks) && rep.maskChunks < h.maskCount)
    add(std::to_string(h.maskCount - rep.maskChunks) + " of " + std::to_string(h.maskCount) + " selections");
  if ((h.flags & kDocRulers) && !rep.rulerChunks) add("the rulers");
  if ((h.flags & kDocEvents) && !rep.eventChunks) add("the event record data");
  if (!missing.empty()) notice().showWarning(name + " is incomplete; missing: " + missing);
}

}  // namespace

TStatus LoadDocumentStream(TStream& s, const std::string& name, TPaper& paper, SDocLoadReport* report,
                           std::string* why) {
  SDocHeader h;
  // Nothing has been done to the paper yet, so a file refused here leaves the open document as it
  // was.
  if (TStatus st = ReadDocumentHeaderStream(s, h, why)) return st;
  SDocLoadReport rep;
  try {
    CEventMngr player(&paper, CEventMngr::kDocExpectedMax, CEventMngr::kDocSegmentSize);
    if (paper.eventEditCreate(name, paper.FlowImage(), h.width, h.height, h.dpi,
                              (h.flags & kDocCanvasHidden) != 0, true) != ST_OK)
      return ST_OUT_OF_MEMORY;
    paper.VisBGPattern((h.flags & kDocBackgroundPattern) != 0);
    // Creation leaves a layer and selections of its own. They go before the chunks are read, or
    // they would stand among the file's and shift the stored active indexes.
    paper.DeleteLayer(0);
    paper.changePaperColor(h.canvasColor);
    CMaskMngr* mm = paper.getMaskMngr();
    if (mm) mm->deleteAll();

    // Planned from the header, since the chunks have not been seen yet. Rulers and the recording
    // take no step while loading.
    const int32_t steps =
        ((h.flags & kDocLayers) ? h.layerCount : 0) + ((h.flags & kDocMasks) ? h.maskCount : 0);
    CFileProgress progress(paper, steps, "Loading image " + fileBaseName(name));
    rep.loopCode = chunkLoop(s, paper, player, rep, progress, h.version);
    if (rep.loopCode != ST_OK) warnLoopEnd(rep.loopCode);
    // A name without a slash is used whole: find_last_of returns npos, and npos + 1 wraps to 0.
    warnMissingParts(h, rep, name.substr(name.find_last_of('/') + 1));
    if (rep.unknownCount > 0) {
      char buf[128];
      std::snprintf(buf, sizeof buf, "%d unknown data blocks were ignored (%s)", rep.unknownCount,
                    tagText(rep.lastUnknownTag).c_str());
      notice().showWarning(buf);
    }
    // The creation above only set the paper up for the file: the document's history is
    // the file's own recording, which goes on behind it. A file without one has none, and
    // the new paper's creation (with its default rulers) must not stand in for it: its
    // replay would be another document.
    if (CEventRecorder* rec = paper.getEventRecorder()) {
      if (rep.eventsLoaded)
        rec->CopyData(player);
      else
        rec->stopRecording();
    }

    CLayerMngr* lm = paper.getLayerMngr();
    // Set after the loop, so the stored counter replaces whatever adding the layers made of it.
    // Without the count bit the value reached by loading stands.
    if (h.flags & kDocLayerCounts) lm->totalNum = h.layerCounter;
    if (mm && (h.flags & kDocMaskCounts)) mm->setTotalNumber(h.maskCounter);
    // The paper keeps at least one layer, even when the file held none or all of them were
    // refused.
    if (paper.getLayerCount() == 0) paper.CreateLayer(0, LM_STD, 255, true);
    if (mm) {
      if (mm->getMaskCount() == 0) {
        // Replaces the counter taken from the header, so the numbering starts afresh with the one
        // empty selection inserted here.
        mm->setTotalNumber(0);
        mm->insertMask(0);
        mm->setCurIndex(0);
      } else {
        // The active index and both switches are applied only when selections were read; for the
        // empty replacement they would refer to something that was not loaded.
        mm->setCurIndex(h.activeMask);
        if (h.flags & kDocMaskVisible) paper.setMaskVisibleFlag(true);
        if (h.flags & kDocMaskEnabled) paper.setMaskEnableFlag(true);
      }
    }
    // A set entry without its pair would stay where no set command can reach it; such
    // entries are taken out, and each begin takes the flags of its end (the panel's entry).
    if (const int32_t dropped = lm->repairLayerSets(); dropped > 0) {
      char buf[128];
      std::snprintf(buf, sizeof buf, "%d layer set entries without their pair were removed", dropped);
      notice().showWarning(buf);
    }
    paper.setLayerSetPair();
    // Chosen after the repair because removed entries can shorten the list. A stored index that is
    // no longer valid falls back to the highest one.
    const int32_t active = lm->chkIndex(h.activeLayer) ? h.activeLayer : lm->getMaxIndex();
    paper.EventLayerActive(paper.FlowImage(), active, emLayerImage);
  } catch (...) {
    // The paper may already be emptied and partly filled by now. Nothing is rolled back and the
    // report is not written, so the caller must not take the paper for the loaded document.
    return ST_EXCEPTION;
  }
  // Copied only when the load runs to its end. ST_OK goes with it even if parts were refused, and
  // loopCode and the counts are where a caller can see that.
  if (report) *report = rep;
  return ST_OK;
}

TStatus LoadDocumentFile(const std::string& path, TPaper& paper, SDocLoadReport* report, std::string* why) {
  if (!fileExists(path)) return ST_FILE_NOT_FOUND;
  // Declared outside the try block so that the stream stays open for the whole load.
  std::unique_ptr<TFileStream> f;
  try {
    f = safeCreateFileStream(path, fmOpenRead | fmShareDenyWrite);
  } catch (...) {
    return ST_EXCEPTION;
  }
  if (!f) return ST_FILE_NOT_OPEN;
  return LoadDocumentStream(*f, path, paper, report, why);
}

}  // namespace zv
