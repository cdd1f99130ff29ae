// The interpreter of the oldest recordings (.wpe): one instruction, or one point of a
// stroke, per call, applied to a paper through its older command variants. The same
// interpreter serves a paper in network mode, whose packets arrive piecemeal: an
// instruction runs only when all of its bytes are there.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "events/wpePacket.h"
#include "pixels/exUtils.h"

namespace zv {

class TPaper;
class TStroke;

// What the interpreter asks of the window that plays.
class IWpeWindow {
 public:
  virtual ~IWpeWindow() = default;
  // Merge and show a part of the paper (paper coordinates).
  virtual void redraw(const sBox& /*box*/) {}
  // The paper's size changed: the tool window shows it.
  virtual void displaySize(int32_t /*w*/, int32_t /*h*/) {}
};

// The bytes an instruction needs from its first byte, counts read from the stream;
// 0 when it is complete, else how many are still missing (-1 for an unknown code).
int64_t wpeMissingBytes(const uint8_t* at, int64_t avail);

// The canvas sizes a recording may name: those of every other paper, 1 to 10000 pixels
// a side.
bool wpeCanvasSizeOk(int32_t w, int32_t h);
// Walks a loaded recording's instructions up to where its playback ends: "" when every
// canvas it creates, resizes or scales to is a paper size, else the reason it cannot be
// played ("a canvas of 0 x 0 pixels ...").
std::string wpeCanvasFault(const TEventPacket& packet);

class TWpeInterpreter {
 public:
  TEventPacket& packet() { return FPacket; }
  const TEventPacket& packet() const { return FPacket; }
  // One call: false at the end instruction or an instruction it does not know.
  bool EventAnalyze(TPaper& paper, TStroke& stroke, IWpeWindow& window, uint16_t& inst, bool& refresh);

 private:
  bool instruction(TPaper& paper, TStroke& stroke, IWpeWindow& window, uint16_t inst, bool& refresh);
  void strokePoint(TPaper& paper, TStroke& stroke, IWpeWindow& window);

  TEventPacket FPacket;
  bool FStroking = false;
  std::vector<SWpePoint> FPoints;
};

}  // namespace zv
