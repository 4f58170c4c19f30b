// Helpers shared by the POSIX services: signal handling, the one wait that
// every blocking call goes through, errno mapping and raw terminal modes.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <optional>
#include <string>

#include "platform/status.h"

namespace platform::posix {

// Which of standard input, output and error the program was started
// without.
struct ClosedStreams {
  bool in = false;
  bool out = false;
  bool err = false;

  // Whether `fd` is one of the three and was closed.
  bool Closed(int fd) const { return (fd == 0 && in) || (fd == 1 && out) || (fd == 2 && err); }
};

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed, so that
// nothing opened later (the signal pipe, a file, the caller's line) takes
// one of their numbers and is then read as the keyboard or written as the
// console. Runs before anything else is opened. Returns which were closed.
ClosedStreams OpenClosedStandardStreams();

// Catches SIGINT, SIGTERM and SIGHUP (recorded for the waits below) and
// ignores SIGPIPE and SIGXFSZ, so that those failures arrive as errors.
void InstallSignalHandlers();

// The stop that a received signal asks for: Interrupted for SIGINT and
// SIGTERM, Hangup for SIGHUP. Once a signal came, it stays pending.
std::optional<Status> PendingSignal();
// True once SIGHUP came: the caller's line is gone.
bool HangupSignalled();

// Waits until `fd` (ignored when negative) shows one of `events`, or
// `timeoutMs` passes (negative: no limit), or a signal is pending. Returns
// the signal's stop, or the poll flags seen on `fd` (0 on time-out).
Result<short> WaitForFd(int fd, short events, int timeoutMs);

// Milliseconds and nanoseconds on the monotonic clock.
long long NowMs();
long long NowNs();

// Which kind of operation failed, for the error number of an errno value.
enum class Operation { kRead, kWrite };
// The run-time error status for errno `err` on `file`.
Status ErrnoStatus(int err, Operation op, const std::string& file);

// Saves a terminal's settings, changes them, and puts the saved ones back
// when restored or destroyed. Restoring twice is harmless; a terminal that
// has gone away is tolerated. Every active guard is also restored at exit.
class TerminalModeGuard {
 public:
  explicit TerminalModeGuard(int fd);
  ~TerminalModeGuard();
  TerminalModeGuard(const TerminalModeGuard&) = delete;
  TerminalModeGuard& operator=(const TerminalModeGuard&) = delete;

  // Applies `modes` (a copy of saved() changed by the caller).
  void Apply(const termios& modes);
  const termios& saved() const { return saved_; }
  bool active() const { return active_; }
  void Restore();

 private:
  int fd_;
  termios saved_{};
  bool active_ = false;
};

// Brings this process's group into the foreground of its controlling
// terminal (the first of descriptors 0, 1 and 2 that is one) when it is in
// the background there, as a wrapper that does not exec the program leaves
// it (`timeout` without --foreground): there its first change of terminal
// modes would stop it with SIGTTOU. When restored or destroyed, and at exit
// after every TerminalModeGuard, the terminal goes back to the group that
// had it, unless another group has taken it meanwhile. Restoring twice is
// harmless; a terminal that has gone away is tolerated.
class ForegroundGuard {
 public:
  ForegroundGuard();
  ~ForegroundGuard();
  ForegroundGuard(const ForegroundGuard&) = delete;
  ForegroundGuard& operator=(const ForegroundGuard&) = delete;

  void Restore();

 private:
  int fd_ = -1;
  pid_t previous_ = -1;
};

// True when the locale the environment names uses UTF-8.
bool Utf8Locale();

}  // namespace platform::posix
