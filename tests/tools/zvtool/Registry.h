// zvtool subcommands register themselves here; each lives in a file of its own.
#pragma once
#include <string>
#include <vector>

namespace zvtool {

// argv[0] is the subcommand's name. Returns the exit status: 0 or the engine's status code.
using CommandFn = int (*)(int argc, char** argv);

struct Command {
  const char* name;
  const char* usage;
  CommandFn run;
};

std::vector<Command>& commands();

struct Registrar {
  Registrar(const char* name, const char* usage, CommandFn fn) { commands().push_back({name, usage, fn}); }
};

// Exit status for a wrong command line; engine status codes stay below it.
constexpr int kUsageError = 64;

}  // namespace zvtool

#define ZVTOOL_COMMAND(id, name, usage, fn) static ::zvtool::Registrar zvtool_reg_##id(name, usage, fn)
