// zvtool subcommands register themselves here; each lives in a file of its own.
#pragma once
#include <cstdio>
#include <cstring>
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

// A write that failed says which file and why (the system's reason, read by the caller
// right after the write), and the status it ends with.
inline int writeFailed(const char* cmd, const char* path, int status, int err) {
  if (status != 0)
    std::fprintf(stderr, "zvtool %s: cannot write %s: %s\n", cmd, path,
                 err ? std::strerror(err) : "the writer failed");
  return status;
}

}  // namespace zvtool

#define ZVTOOL_COMMAND(id, name, usage, fn) static ::zvtool::Registrar zvtool_reg_##id(name, usage, fn)
