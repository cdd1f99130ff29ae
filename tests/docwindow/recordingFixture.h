// A small recording made by the test driver: a 96 x 64 paper and three strokes (black
// unless another colour is given).
#pragma once
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace zv::test {

inline std::string makeThreeStrokeRecording(const std::filesystem::path& dir,
                                            const std::string& color = "0xFF000000") {
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "s.script")
      << "paper 96 64\nbrush mode=1 diameter=7 opacity=100 color=" << color
      << "\nstroke 5 5 1 50 30 1 90 60 0\nstroke 5 60 1 90 5 0\nstroke 40 10 1 45 50 0\n";
  const std::string cmd = std::string(ZV_ZVTOOL_PATH) + " doc " + (dir / "s.script").string() + " " +
                          (dir / "s.bmp").string() + " --record " + (dir / "rec.ze6").string() +
                          " >/dev/null";
  return std::system(cmd.c_str()) == 0 ? (dir / "rec.ze6").string() : std::string();
}

}  // namespace zv::test
