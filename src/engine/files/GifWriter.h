// An animated GIF written frame by frame: each frame (24-bit colour in a TMTC of the
// animation's size) gets its own colour table: its exact colours when it has at most
// 256, else a median cut (each box the mean of the colours it holds) with Burkes error
// diffusion. Only one frame is ever held. The file appears at its name only
// when the whole animation was written (temporary file and rename).
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "files/ChunkUtil.h"
#include "pixels/channel.h"
#include "platform/Status.h"

namespace zv {

class CGifAnimationWriter {
 public:
  CGifAnimationWriter();
  ~CGifAnimationWriter();  // an unfinished animation leaves no file
  CGifAnimationWriter(const CGifAnimationWriter&) = delete;
  CGifAnimationWriter& operator=(const CGifAnimationWriter&) = delete;

  // loop: the animation repeats forever (a loop extension on the first frame).
  TStatus open(const std::string& path, int32_t width, int32_t height, bool loop);
  // frame: the animation's size; delay in hundredths of a second.
  TStatus addFrame(const TMTC& frame, int32_t delayCs);
  TStatus finish();

 private:
  struct Impl;
  std::unique_ptr<Impl> FImpl;
  int32_t FW = 0, FH = 0, FFrames = 0;
  bool FLoop = false;
};

// The reduction of one frame: a palette of at most 256 colours (0x00RRGGBB) and one
// index per pixel, rows top-down.
struct SIndexedFrame {
  std::vector<uint32_t> palette;
  std::vector<uint8_t> index;
};
SIndexedFrame quantizeFrame(const TMTC& frame);

}  // namespace zv
