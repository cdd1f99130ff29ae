// zvtool: exposes engine operations to script tests and outside oracles.
#include <cstdio>
#include <cstring>
#include <exception>

#include "Registry.h"

namespace zvtool {
std::vector<Command>& commands() {
  static std::vector<Command> all;
  return all;
}
}  // namespace zvtool

static void usage() {
  std::fprintf(stderr, "usage: zvtool COMMAND [ARGS...]\n");
  for (const auto& c : zvtool::commands()) std::fprintf(stderr, "  zvtool %s %s\n", c.name, c.usage);
}

int main(int argc, char** argv) {
  if (argc < 2) {
    usage();
    return zvtool::kUsageError;
  }
  for (const auto& c : zvtool::commands()) {
    if (std::strcmp(c.name, argv[1]) == 0) {
      try {
        return zvtool::exitStatus(c.run(argc - 1, argv + 1));
      } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "zvtool %s: out of memory\n", argv[1]);
        return 1;
      } catch (const std::exception& e) {
        std::fprintf(stderr, "zvtool %s: %s\n", argv[1], e.what());
        return 3;
      }
    }
  }
  std::fprintf(stderr, "zvtool: unknown command '%s'\n", argv[1]);
  usage();
  return zvtool::kUsageError;
}
