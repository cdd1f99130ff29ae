// zvtool: exposes engine operations to script tests and outside oracles.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "Registry.h"
#include "platform/SafeFile.h"

namespace zvtool {
std::vector<Command>& commands() {
  static std::vector<Command> all;
  return all;
}
}  // namespace zvtool

static void usage() {
  std::fprintf(stderr, "usage: zvtool COMMAND [ARGS...]\n");
  for (const auto& c : zvtool::commands()) std::fprintf(stderr, "  zvtool %s %s\n", c.name, c.usage);
  std::fprintf(stderr, "  zvtool serve   (one command line per line of stdin; see main.cpp)\n");
}

// Bytes written to stderr so far: a command that failed without a word gets one.
static size_t g_errorBytes = 0;

static ssize_t countedWrite(void*, const char* buf, size_t n) {
  size_t done = 0;
  while (done < n) {
    const ssize_t w = write(2, buf + done, n - done);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) break;
    done += size_t(w);
  }
  g_errorBytes += done;
  return ssize_t(done);
}

static void countErrorOutput() {
  cookie_io_functions_t io{};
  io.write = countedWrite;
  if (FILE* f = fopencookie(nullptr, "w", io)) {
    setvbuf(f, nullptr, _IONBF, 0);
    stderr = f;
  }
}

// A failure that said nothing: the usage for a wrong command line, else the status.
static int spoken(const zvtool::Command& c, int result, size_t before) {
  if (result != 0 && g_errorBytes == before) {
    if (result == zvtool::kUsageError)
      std::fprintf(stderr, "usage: zvtool %s %s\n", c.name, c.usage);
    else
      std::fprintf(stderr, "zvtool %s: failed with status %d\n", c.name, result);
  }
  return result;
}

static int dispatch(int argc, char** argv) {
  if (argc < 2) {
    usage();
    return zvtool::kUsageError;
  }
  for (const auto& c : zvtool::commands()) {
    if (std::strcmp(c.name, argv[1]) == 0) {
      try {
        const size_t before = g_errorBytes;
        return spoken(c, zvtool::exitStatus(c.run(argc - 1, argv + 1)), before);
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

// zvtool serve: runs many command lines for one start of the program. Under the sanitizers
// a start (loading, relocating, the allocator's set-up and the leak scan) costs more than
// most commands; a script test with hundreds of cases paid it for every one.
// Each command runs in a process forked from this one before any command has run, so it
// starts from the state a fresh start has, and ends through exit() as it would alone
// (the leak check included). A request is one line of tab-separated fields:
//   SECONDS  AS-LIMIT  STDIN  STDOUT  STDERR  [COMMAND  ARGS...]
// SECONDS > 0 ends the command with SIGALRM after that long; AS-LIMIT > 0 caps its address
// space (bytes); STDIN, STDOUT and STDERR are files (STDIN empty: /dev/null). The answer
// is a line holding the exit status, or minus the signal that ended the command.
static bool readRequest(std::string& line) {
  line.clear();
  char c;
  for (;;) {
    const ssize_t n = read(0, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return !line.empty();
    if (c == '\n') return true;
    line.push_back(c);
  }
}

static bool redirect(const std::string& path, int fd, int flags) {
  const int f = open(path.empty() ? "/dev/null" : path.c_str(), flags, 0644);
  if (f < 0) return false;
  const bool ok = dup2(f, fd) >= 0;
  close(f);
  return ok;
}

static int serve() {
  std::string line;
  while (readRequest(line)) {
    std::vector<std::string> fields;
    for (size_t pos = 0;;) {
      const size_t tab = line.find('\t', pos);
      fields.push_back(line.substr(pos, tab == std::string::npos ? std::string::npos : tab - pos));
      if (tab == std::string::npos) break;
      pos = tab + 1;
    }
    // Five fields are a command line with no command, which gets the usage as alone.
    if (fields.size() < 5) {
      std::fprintf(stderr, "zvtool serve: a request needs 5 fields or more\n");
      return zvtool::kUsageError;
    }
    const pid_t pid = fork();
    if (pid < 0) {
      std::perror("zvtool serve: fork");
      return 1;
    }
    if (pid == 0) {
      if (!redirect(fields[2], 0, O_RDONLY) || !redirect(fields[3], 1, O_WRONLY | O_CREAT | O_TRUNC) ||
          !redirect(fields[4], 2, O_WRONLY | O_CREAT | O_TRUNC))
        _exit(127);
      const long long limit = std::atoll(fields[1].c_str());
      if (limit > 0) {
        const rlimit r{rlim_t(limit), rlim_t(limit)};
        setrlimit(RLIMIT_AS, &r);
      }
      const int secs = std::atoi(fields[0].c_str());
      if (secs > 0) alarm(unsigned(secs));
      std::vector<char*> argv;
      static char self[] = "zvtool";
      argv.push_back(self);
      for (size_t i = 5; i < fields.size(); ++i) argv.push_back(fields[i].data());
      argv.push_back(nullptr);
      std::exit(dispatch(int(argv.size() - 1), argv.data()));
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
      if (errno != EINTR) return 1;
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? -WTERMSIG(status) : -1;
    const std::string answer = std::to_string(code) + "\n";
    if (write(1, answer.data(), answer.size()) != ssize_t(answer.size())) return 1;
  }
  return 0;
}

int main(int argc, char** argv) {
  zv::ignoreFileSizeSignal();
  countErrorOutput();
  if (argc == 2 && std::strcmp(argv[1], "serve") == 0) return serve();
  return dispatch(argc, argv);
}
