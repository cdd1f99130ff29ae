// Export of a playback as it grows: an animated GIF of a chosen length and rate, and
// a numbered series of PNG pictures, the frames spread evenly over the events.
// Nothing is exported from a locked recording.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "files/GifWriter.h"
#include "pixels/channel.h"
#include "platform/Status.h"

namespace zv {

class TPaper;

struct SEventExportSettings {
  bool gifAnimation = false;
  bool serialImages = false;
  std::string path;  // empty: the played event file's folder
  int32_t gifWidth = 640, gifHeight = 640;
  int32_t lengthSeconds = 15, fps = 8;
  bool loop = false;
};

// Writes a picture as PNG; returns a status. The program passes the engine's PNG
// writer; tests may pass their own.
using TPngWriter = std::function<TStatus(const TMTC& img, const std::string& path)>;

// PNG frames are written by a few workers off the playback's thread; at most `depth`
// frames wait, so a slow disk slows the playback instead of filling memory. A frame
// that cannot be written is kept as a failure the playback's end reports.
class CFrameWriterQueue {
 public:
  CFrameWriterQueue(TPngWriter writer, int workers = 2, size_t depth = 4);
  ~CFrameWriterQueue();  // writes what is queued, then stops
  void push(std::unique_ptr<TMTC> img, std::string path);
  void drain();
  // The first frame that could not be written since the last call, as "cannot write
  // <path>: <reason>" (empty when every frame was); the count starts again.
  std::string takeFailure();

 private:
  void work();
  TPngWriter m_writer;
  mutable std::mutex m_mx;
  std::condition_variable m_cv;
  std::deque<std::pair<std::unique_ptr<TMTC>, std::string>> m_q;
  size_t m_depth;
  int m_busy = 0;
  std::string m_failure;
  bool m_stop = false;
  const int m_workers;
  std::once_flag m_started;
  std::vector<std::thread> m_threads;
};

class CEventFrameExport {
 public:
  explicit CEventFrameExport(TPngWriter writer);
  ~CEventFrameExport();

  // Settings for the next playback; a locked recording exports nothing. `paperName` is
  // the recording's name without its extension (empty: taken from `eventFile`).
  void ReadEventExportSettings(const SEventExportSettings& s, bool locked, const std::string& eventFile,
                               const std::string& paperName);
  // After every playback step: p events played of n.
  void exportEventFrame(TPaper& paper, int64_t p, int64_t n);
  // When the playback ends: the waiting frames are written and the GIF is completed and
  // saved (ST_OK when nothing was due). Not ST_OK when the GIF or a frame failed.
  TStatus finishGIFExport();
  // After finishGIFExport: the first series frame that could not be written, with the
  // system's reason ("cannot write <path>: <reason>"); empty when none failed.
  const std::string& frameFailure() const { return m_lastFrameFailure; }

  int32_t FExportIndex = 0;
  const SEventExportSettings& settings() const { return m_set; }
  // The folder the exports go to ("" when it does not exist).
  std::string exportFolder() const;
  std::string gifPath() const;
  // The frame series' folder ("" when the export folder does not exist).
  std::string seriesFolder() const;
  // What this playback is to write: the GIF and the series folder, each only when its
  // export is on (a locked recording writes neither) and the export folder exists;
  // "" otherwise.
  std::string gifOutput() const;
  std::string seriesOutput() const;
  // Of gifOutput() and seriesOutput(), the names already taken by something this export
  // did not make (a series folder that is there but empty is free).
  std::vector<std::string> takenOutputs() const;
  // Moves both outputs to the first free "<name>-N" (N from 2); false when none is
  // free within reach.
  bool takeFreeName();
  // Takes back what this playback's export wrote: the frames, the series folder when it
  // made it, the GIF (finished or not). A run that failed leaves no half of its export.
  void discardOutputs();

 private:
  void writeSeriesImage(TPaper& paper);
  void captureGifFrame(TPaper& paper);
  SEventExportSettings m_set;
  bool m_active = false;
  std::string m_eventFile, m_paperName;
  CFrameWriterQueue m_queue;
  std::unique_ptr<CGifAnimationWriter> m_gif;
  std::unique_ptr<TMTC> m_pending;  // the last captured frame, written once the next comes
  TStatus m_gifStatus = ST_OK;
  std::string m_pendingFailure;    // the first frame of this playback not made or written
  std::string m_lastFrameFailure;  // what the last finishGIFExport found
  // What this playback made, so that a failed run can take exactly that back.
  std::vector<std::string> m_madeFrames;
  std::string m_madeFolder, m_madeGif;
};

// Anything at all under that name, a dangling link too; a folder may be asked to be
// empty instead.
bool outputNameTaken(const std::string& path, bool emptyFolderIsFree = false);

// A frame placed on the GIF's black bitmap: unscaled and centred when it fits, else
// reduced (high quality) to the height or the width and centred the other way.
void placeGifFrame(const TMTC& frame, TMTC& bitmap);

// How many frames are due after p of n events.
int64_t dueFrames(int64_t p, int64_t n, int32_t lengthSeconds, int32_t fps);

}  // namespace zv
