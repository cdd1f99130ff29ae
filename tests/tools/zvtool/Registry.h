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
// The exit status of an engine failure whose code does not fit below kUsageError (the
// general failure is 250, which a shell reads as a signal).
constexpr int kEngineFailure = 65;

// What the process exits with for a command's result.
constexpr int exitStatus(int result) {
  return result >= 0 && result <= kUsageError ? result : kEngineFailure;
}

}  // namespace zvtool

#define ZVTOOL_COMMAND(id, name, usage, fn) static ::zvtool::Registrar zvtool_reg_##id(name, usage, fn)
