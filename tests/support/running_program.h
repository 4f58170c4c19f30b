// A built program started as a child process that runs while the test
// talks to it, for end-to-end runs over a caller's line. Its standard
// output and error are collected in the background; its standard input is
// a pipe that the test may type into, or a descriptor the test gives (the
// door's end of a socket pair), as may be its standard output.
#pragma once

#include <sys/types.h>

#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace testing_support {

struct StartOptions {
  std::string folder;            // working folder
  int stdinFd = -1;              // given standard input; -1: a pipe from the test
  int stdoutFd = -1;             // given standard output; -1: collected
  std::vector<std::string> env;  // extra NAME=value entries
  // Descriptors the program inherits: (the test's descriptor, the number
  // it has in the program), as BBS software leaves a caller's line open.
  std::vector<std::pair<int, int>> inherited;
  // The given standard input (a pty slave) becomes the controlling
  // terminal of the program's session, as forkpty makes it.
  bool controllingTerminal = false;
  // Of descriptors 0, 1 and 2: closed at the start.
  std::vector<int> closed;
};

class RunningProgram {
 public:
  RunningProgram(const std::string& program, const std::vector<std::string>& args,
                 const StartOptions& options);
  ~RunningProgram();  // kills the program if it still runs
  RunningProgram(const RunningProgram&) = delete;
  RunningProgram& operator=(const RunningProgram&) = delete;

  // Types on the program's standard input pipe (only without stdinFd).
  void Type(const std::string& bytes);
  // Closes the standard input pipe.
  void CloseInput();
  // Waits at most `ms` for the program to end; its exit code, or -1 when it
  // had to be killed (or ended by a signal).
  int WaitForExit(int ms);
  bool running();
  // Sends a signal to the program.
  void Signal(int number);
  pid_t pid() const { return pid_; }

  // Standard output and error so far (complete once it has ended).
  std::string out();
  std::string err();

 private:
  void Collect();

  pid_t pid_ = -1;
  int input_ = -1;
  int out_ = -1;
  int err_ = -1;
  bool exited_ = false;
  int exitCode_ = -1;
  std::mutex mutex_;
  std::string outText_;
  std::string errText_;
  std::thread collector_;
};

}  // namespace testing_support
