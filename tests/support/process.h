// Runs a built program as a child process for end-to-end tests: in a given
// folder, with bytes on standard input (a pipe) and standard output and
// error captured, or with a pty as its standard input and output.
#pragma once

#include <string>
#include <vector>

namespace testing_support {

struct RunResult {
  int exitCode = -1;   // -1 when it had to be killed
  std::string out;     // standard output (or the pty's output)
  std::string err;     // standard error
  double seconds = 0;  // how long it ran
};

struct RunOptions {
  std::string folder;            // working folder
  std::string input;             // bytes on standard input, then end of file
  bool keepInputOpen = false;    // leave standard input open after `input`
  int timeoutMs = 20000;         // killed after this
  std::vector<std::string> env;  // extra NAME=value entries
  long fileSizeLimit = -1;       // RLIMIT_FSIZE in bytes, when not negative
  long openFileLimit = -1;       // RLIMIT_NOFILE, when not negative
  std::vector<int> closed;       // of descriptors 0, 1 and 2: closed at the start
};

// Runs `program` with `args`; standard input, output and error are pipes.
RunResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                     const RunOptions& options);

// For a child process just forked: moves into `folder` (unless it is
// empty), adds the NAME=value entries of `env` to its environment and runs
// `program` with `args`. Never returns: the child exits with 120 when it
// cannot move into the folder, with 127 when the program cannot be run.
[[noreturn]] void ExecProgram(const std::string& program, const std::vector<std::string>& args,
                              const std::string& folder, const std::vector<std::string>& env);

}  // namespace testing_support
