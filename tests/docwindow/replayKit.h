// Plays what a paper recorded into a fresh paper: the check that a recording replays to
// the same document.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "../document/paperEventDoc.h"
#include "document/Paper.h"
#include "events/evntFile.h"
#include "playback/paperPlayback.h"

namespace zvtest {

// Saves what src recorded, plays it into a new paper and runs look on it. With fault the
// playback must stop with an error whose text holds it.
template <class F>
void replayRecording(zv::TPaper& src, F look, const char* fault = nullptr) {
  using namespace zv;
  const std::filesystem::path f =
      std::filesystem::temp_directory_path() / ("zv_window_replay_" + std::to_string(getpid()) + ".ze6");
  PaperEventDoc doc(src);
  ASSERT_TRUE(SaveEventFile(f.string(), doc, false));
  TPaper out(&headlessPaperHost(), 64, 64);
  ASSERT_EQ(StartEventPlaying(out, f.string()), +ersOK);
  TPlaybackDriver driver(out);
  uint8_t r = epsContinue;
  while (r == epsContinue || r == epsWait) r = driver.step();
  if (fault) {
    EXPECT_EQ(+r, +epsError);
    EXPECT_NE(paperEventPlayer(out)->faultText().find(fault), std::string::npos)
        << paperEventPlayer(out)->faultText();
  } else {
    EXPECT_EQ(+r, +epsEnd) << paperEventPlayer(out)->faultText();
  }
  EndEventPlaying(out);
  std::filesystem::remove(f);
  look(out);
}

}  // namespace zvtest
