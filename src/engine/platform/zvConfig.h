// The command line and the batch flags it sets. Parsed before any window or
// application object exists; every other part only reads the flags afterwards.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace zv {

extern const char* const kProductName;  // "Zelvane"

struct SBatchConfig {
  bool renderMode = false;
  bool viewerMode = false;
  int32_t renderOutputBmp = -1;
  int32_t renderOutputJpeg = -1;
  int32_t renderJpegQuality = 75;
  int32_t renderOutputPng = -1;
  int32_t renderOutputText = -1;
  std::string renderOutputFolder;
  int32_t viewerWaitSeconds = 0;
  std::vector<std::string> files;     // the file arguments in command-line order
  std::vector<std::string> warnings;  // one text for each unknown switch
  std::string error;                  // a value that is not a number: the run can't start
};

// The flags of this run, set once by parseCommandLine.
SBatchConfig& zvConfig();

// A switch starts with "-" (on this system "/" begins a path); text is the rest.
bool isSwitchArgument(const std::string& arg, std::string& text);

// Reads every argument: switches set the flags, the others are file arguments; after
// "--" everything is a file argument. Unknown switches add a warning and are skipped.
SBatchConfig parseSwitches(const std::vector<std::string>& args);

// The warning of an unknown switch.
std::string unknownSwitchText(const std::string& arg);

}  // namespace zv
