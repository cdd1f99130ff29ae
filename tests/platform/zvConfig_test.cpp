// The command line: which switches set what, and what is a file.
#include "platform/zvConfig.h"

#include <gtest/gtest.h>

namespace zvt_platform_zvConfig_test {

using namespace zv;

namespace {

// One row of the table, filled by position, so a field added or moved here means changing the rows
// below.
struct Case {
  std::vector<std::string> args;
  // Order matters: -render switches the viewer off, so -viewer -render ends with render alone,
  // while -render -viewer ends with both on.
  bool render, viewer;
  // For the outputs, -1 means no such switch and 1 that it was given. Quality stays 75 unless -jpg
  // brings a number; a bare -t waits 10, no -t waits 0.
  int32_t bmp, jpeg, quality, png, text, wait;
  // Takes the text after the o, less a leading colon, so -output gives utput.
  std::string folder;
  // After -- a dashed argument counts as a file, and an empty one is dropped.
  std::vector<std::string> files;
  size_t warnings;
  // True when a number is missing or unreadable; its field then keeps the default, so -t:x leaves
  // wait at 0, not 10.
  bool error;
};

TEST(CommandLine, SwitchTable) {
  const Case cases[] = {
      {{}, false, false, -1, -1, 75, -1, -1, 0, "", {}, 0, false},
      {{"-render", "-viewer"}, true, true, -1, -1, 75, -1, -1, 0, "", {}, 0, false},
      {{"-viewer", "-render"}, true, false, -1, -1, 75, -1, -1, 0, "", {}, 0, false},
      {{"-t"}, false, false, -1, -1, 75, -1, -1, 10, "", {}, 0, false},
      {{"-t:3"}, false, false, -1, -1, 75, -1, -1, 3, "", {}, 0, false},
      {{"-JPG:50"}, false, false, -1, 1, 50, -1, -1, 0, "", {}, 0, false},
      {{"-jpg90"}, false, false, -1, 1, 90, -1, -1, 0, "", {}, 0, false},
      // "txt" is tested before "t": this is the text switch, not a wait.
      {{"-txt"}, false, false, -1, -1, 75, -1, 1, 0, "", {}, 0, false},
      {{"-output"}, false, false, -1, -1, 75, -1, -1, 0, "utput", {}, 0, false},
      {{"-o:/tmp/out", "-png", "-bmp"}, false, false, 1, -1, 75, 1, -1, 0, "/tmp/out", {}, 0, false},
      {{"-x", "a.zvi"}, false, false, -1, -1, 75, -1, -1, 0, "", {"a.zvi"}, 1, false},
      // A path that begins with "/t" is a file here, never the wait switch.
      {{"/tmp/rec.ze6"}, false, false, -1, -1, 75, -1, -1, 0, "", {"/tmp/rec.ze6"}, 0, false},
      {{"--", "-render", ""}, false, false, -1, -1, 75, -1, -1, 0, "", {"-render"}, 0, false},
      {{"-w:1234", "-render"}, true, false, -1, -1, 75, -1, -1, 0, "", {}, 0, false},
      {{"-jpg"}, false, false, -1, 1, 75, -1, -1, 0, "", {}, 0, true},
      {{"-t:x"}, false, false, -1, -1, 75, -1, -1, 0, "", {}, 0, true},
      {{"-wabc"}, false, false, -1, -1, 75, -1, -1, 0, "", {}, 0, true},
  };
  for (const Case& c : cases) {
    std::string joined;
    for (auto& a : c.args) joined += a + " ";
    SCOPED_TRACE(joined);
    const SBatchConfig r = parseSwitches(c.args);
    EXPECT_EQ(r.renderMode, c.render);
    EXPECT_EQ(r.viewerMode, c.viewer);
    EXPECT_EQ(r.renderOutputBmp, c.bmp);
    EXPECT_EQ(r.renderOutputJpeg, c.jpeg);
    EXPECT_EQ(r.renderJpegQuality, c.quality);
    EXPECT_EQ(r.renderOutputPng, c.png);
    EXPECT_EQ(r.renderOutputText, c.text);
    EXPECT_EQ(r.viewerWaitSeconds, c.wait);
    EXPECT_EQ(r.renderOutputFolder, c.folder);
    EXPECT_EQ(r.files, c.files);
    EXPECT_EQ(r.warnings.size(), c.warnings);
    EXPECT_EQ(!r.error.empty(), c.error);
  }
}

TEST(CommandLine, UnknownSwitchWarningNamesTheWholeArgument) {
  const SBatchConfig r = parseSwitches({"-x", "a.zvi"});
  ASSERT_EQ(r.warnings.size(), 1u);
  // The argument is quoted with its dash, and a carriage return, not a newline, parts the two
  // lines.
  EXPECT_EQ(r.warnings[0], "unknown command line switch!\r    arg = -x");
}

}  // namespace

}  // namespace zvt_platform_zvConfig_test
