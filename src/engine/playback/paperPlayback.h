// The document's side of playback: making its player, loading a recording into it
// and starting it, ending it (recording goes on behind the played events unless the
// recording is locked), and the window's playback step as an interface with a quiet
// headless default, so that tests and the render command play exactly as a window.
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "events/evntCodes.h"
#include "events/evntFile.h"
#include "playback/evntPlayer.h"

namespace zv {

class TPaper;

// The paper's player, none when it has none.
CEventPlayer* paperEventPlayer(TPaper& paper);
bool CreateEventPlayer(TPaper& paper);
void DestroyEventPlayer(TPaper& paper);
// 0, 1 when no player could be made, 2, 4 (bad version) or 7 for load failures, else
// the player's own start result. A render run (renderMode) refuses a locked recording (5)
// and shows nothing. Why the file's reader refused it, in a user's words, goes to why
// when given (empty when the reader gave no reason).
int32_t StartEventPlaying(TPaper& paper, const std::string& path, IEventProgress* progress = nullptr,
                          bool renderMode = false, std::string* why = nullptr);
// Which of the usual file faults kept a recording from starting (missing, no regular
// file, empty, unreadable, not a recording of a kind this program plays), as a short
// English phrase; empty when the start result names no file fault. readerWhy: the
// reader's own reason from the start, which names the fault of a file that was read.
std::string eventFileFaultText(const std::string& path, int32_t startResult, const std::string& readerWhy);
// The end of a playback: true when recording goes on behind the played events.
bool EndEventPlaying(TPaper& paper, bool batch = true);

// What a playback needs of the document window. The default is a headless window:
// no pacing, no batch questions, nothing to repaint.
class IPlaybackWindow {
 public:
  virtual ~IPlaybackWindow() = default;
  virtual int32_t eventWait() const { return 0; }  // milliseconds between steps; 0 or less: none
  virtual uint32_t clockMs() const;
  virtual bool renderMode() const { return false; }
  // A part of the document (paper coordinates) to repaint now.
  virtual void updateView(const sBox& /*box*/) {}
  // What the step asks for afterwards (merge and repaint, panels, caption, size).
  virtual void applyUpdates(const eEvPlayUpdt& /*updt*/) {}
};

IPlaybackWindow& headlessPlaybackWindow();

// The window's playback step: guarded against re-entry, paced by the window's wait,
// counting every step's operation by its event code. No input is processed inside a
// step; a window defers closing and blocks its commands while `busy()`.
class TPlaybackDriver {
 public:
  TPlaybackDriver(TPaper& paper, IPlaybackWindow& window = headlessPlaybackWindow());
  // epsWait when paced out or re-entered, else the player's step result.
  uint8_t step();
  bool checkEventPlayWait(uint32_t now) const;
  bool busy() const { return m_busy; }
  uint32_t steps() const { return m_steps; }
  const std::array<uint32_t, ecCount>& counts() const { return m_counts; }

 private:
  TPaper& m_paper;
  IPlaybackWindow& m_window;
  bool m_busy = false;
  bool m_stepped = false;
  uint32_t m_last = 0;
  uint32_t m_steps = 0;
  std::array<uint32_t, ecCount> m_counts{};
};

}  // namespace zv
