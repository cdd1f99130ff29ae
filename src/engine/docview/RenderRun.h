// The unattended render: one recording played to its end with no one at the machine,
// then the final picture, the playback statistics and a result code a script can act
// on. Everything here is engine-side, so a render needs no display and no Qt.
#pragma once
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "docview/EventExport.h"
#include "events/evntCodes.h"
#include "platform/Status.h"

namespace zv {

class TPaper;
class TEventPacket;

// Result codes of a render run (also the process's exit status).
enum : int32_t { kRenderDone = 8, kRenderNotRewritten = 9, kRenderFailed = 10, kRenderLocked = 11 };

struct SRenderOptions {
  bool renderMode = false;
  bool viewerMode = false;
  bool bmp = false, jpeg = false, png = false, text = false;
  int32_t jpegQuality = 75;
  std::string outputFolder;  // empty: the played file's folder
  int32_t waitSeconds = 0;   // viewer mode only
};

// The statistics key of an event code (1..187); empty for 0 and out of range.
const char* renderStatisticsKey(int32_t code);

// "key\tcount\r\n" for every counted code in code order, UTF-16LE without a BOM,
// written through a temporary file.
TStatus writeRenderStatistics(const std::string& path, const TStatCodeCount& counts);

class CRenderRun {
 public:
  explicit CRenderRun(SRenderOptions opt);

  // The output folder with a trailing "/" and the event file's name without folder
  // and extension. With no folder given the event file's own folder is used, so a
  // status file never lands at the root.
  std::string basePath(const std::string& evpath) const;

  // A named output folder that does not exist is made, with its parents, as every
  // command-line tool does.
  void makeOutputFolder();

  // Ends the run: the status file of 10 (.bad) or 11 (.prt), only the first of a run,
  // replacing a stale one; in viewer mode the wait. Returns the code the run ends with
  // (the first code given).
  int32_t renderQuit(const std::string& evpath, int32_t code);

  // Before the playback: a render never replaces a file it did not make in this run
  // (the user's own picture beside the recording, an earlier run's outputs), so every
  // name it is asked to write must be free: the switches' pictures and statistics, and
  // the playback export's GIF and frame folder (a folder that is there but empty is
  // free). Each taken name is said on stderr; true when there was one.
  bool outputsTaken(const std::string& evpath, const CEventFrameExport& exports,
                    const std::string& playedExt = {}) const;

  // After the playback: the requested pictures and statistics, then (render mode, not
  // viewer mode) the locked rewrite of the recording. 8 when everything was written, 9
  // when the rewrite failed or was left out (it would have replaced the played file), 10
  // when a picture, the statistics or an earlier output (see outputFailed) could not be
  // written; each failure is said on stderr with its reason.
  int32_t renderEventEnd(TPaper& paper, const std::string& evpath, const TStatCodeCount& counts,
                         const std::string& playedExt, int32_t playedVersion, int32_t playedFlags);

  // The same end for a legacy packet recording (.wpe): its rewrite is the packets, closed
  // by the end instruction and locked, beside the outputs as base path + ".wpe".
  int32_t renderEventEndWPE(TPaper& paper, const std::string& evpath, const TStatCodeCount& counts,
                            TEventPacket& packet);

  // An output written during the playback (the exported frames) failed: said now, and
  // the run's end fails.
  void outputFailed(const std::string& evpath, const std::string& what);

  // A warning met during the run: with no one to answer it the run stops with code 10,
  // before anything more is played or written. Safe from any thread.
  void warningMet() { m_warned.store(true, std::memory_order_relaxed); }
  bool warned() const { return m_warned.load(std::memory_order_relaxed); }

  bool ended() const { return m_code >= 0; }
  int32_t code() const { return m_code; }
  int32_t statusFileCount() const { return m_statusFiles; }
  const SRenderOptions& options() const { return m_opt; }
  void setOutputFolder(const std::string& f) { m_opt.outputFolder = f; }

 private:
  // The outputs, then (render mode, not viewer mode) rewrite(target) unless target is
  // the played file itself.
  int32_t endWith(TPaper& paper, const std::string& evpath, const TStatCodeCount& counts,
                  const std::string& playedExt, const std::function<bool(const std::string&)>& rewrite);

  SRenderOptions m_opt;
  int32_t m_statusFiles = 0;
  int32_t m_code = -1;
  bool m_outputFailed = false;
  std::atomic<bool> m_warned{false};
  // Blocks the engine could not be given before the run began: one refused during the run
  // (a played step, the merged picture) leaves the picture short of what was painted.
  uint64_t m_shortfallsAtStart = 0;
};

// The whole unattended run of one event file: open, play every step, export frames
// when asked, end. Returns the result code.
int32_t runRender(CRenderRun& run, const std::string& eventFile,
                  const SEventExportSettings* exportSettings = nullptr);

// The unattended run of a legacy packet recording (.wpe), as runRender's.
int32_t runRenderWPE(CRenderRun& run, const std::string& eventFile,
                     const SEventExportSettings* exportSettings = nullptr);

// The engine's PNG writer as the frame export wants it (opaque 24-bit picture).
TStatus writeFramePng(const TMTC& img, const std::string& path);

}  // namespace zv
