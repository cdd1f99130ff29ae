/*
 * Serves .wpe playback requests with an analyzer that plays nothing: its load fails with a message
 * naming the file, and its other methods report no events and no progress, so a caller has to act
 * on the load error.
 */
#include "docwindow/EventAnalyze.h"

#include <filesystem>

namespace zv {

namespace {

class TUnavailableEventAnalyze final : public IEventAnalyze {
 public:
  bool LoadFromFile(const std::string& fname, bool& protect, std::string& error) override {
    protect = false;
    error = legacyPlaybackUnavailableText(fname);
    return false;
  }
  void Rewind() override {}
  bool EventAnalyze(TDrawWindow&, TStroke&, uint16_t&, bool& refresh) override {
    refresh = false;
    return false;
  }
  bool isStroking() const override { return false; }
  int32_t eventNum() const override { return 0; }
  float Progress() const override { return 0.0f; }
  void cutAtReadPosition() override {}
  void AddModeProcedure() override {}
};

}  // namespace

// Only the last path component is shown: "a/b/c.wpe" appears as "c.wpe" on the second line.
std::string legacyPlaybackUnavailableText(const std::string& fname) {
  return "Legacy .wpe playback is not available in this version of Zelvane.\r\n    " +
         std::filesystem::path(fname).filename().string() + " cannot be played.";
}

std::unique_ptr<IEventAnalyze> makeEventAnalyze() {
  return std::make_unique<TUnavailableEventAnalyze>();
}

}  // namespace zv
