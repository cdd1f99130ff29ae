// The reader and interpreter of legacy packet recordings (.wpe) that a document window
// plays: one instruction, or one point of a stroke, per call.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

namespace zv {

class TDrawWindow;
class TStroke;

class IEventAnalyze {
 public:
  virtual ~IEventAnalyze() = default;
  // Reads a packet file; protect tells whether it is locked. False with a reason for the
  // user in `error` when the file cannot be played.
  virtual bool LoadFromFile(const std::string& fname, bool& protect, std::string& error) = 0;
  // Back to the first instruction.
  virtual void Rewind() = 0;
  // Executes one instruction (or one stroke point) in the window's paper. `inst` is the
  // instruction read (left alone for a stroke point); `refresh` asks the caller to merge
  // and redraw. False at the end instruction or at an instruction it does not know.
  virtual bool EventAnalyze(TDrawWindow& window, TStroke& stroke, uint16_t& inst, bool& refresh) = 0;
  // Inside a stroke: the next call reads a point.
  virtual bool isStroking() const = 0;
  // The number of instructions in the file.
  virtual int32_t eventNum() const = 0;
  // How much of the file was read, in percent.
  virtual float Progress() const = 0;
  // A stopped playback: the packets end where reading stopped.
  virtual void cutAtReadPosition() = 0;
  // Writing goes on over the end instruction.
  virtual void AddModeProcedure() = 0;
};

// The program's interpreter of legacy recordings.
std::unique_ptr<IEventAnalyze> makeEventAnalyze();

}  // namespace zv
