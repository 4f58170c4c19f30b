#include "platform/posix/system.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/timerfd.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace platform::posix {
namespace {

// Waits shorter than this end on a timer descriptor, at their deadline to the
// microsecond: pauses, probes and the gaps inside key sequences, which add
// up to seconds in a run. poll's own timeout may run 0.1 % late (1 ms a
// second), which is left to the long waits: the idle and time limits and
// the output limit, where it does not matter and the timer would cost a
// system call for every key the caller types.
constexpr int kExactWaitLimitMs = 10 * 1000;

volatile sig_atomic_t gInterrupted = 0;
volatile sig_atomic_t gHungUp = 0;
int gSignalPipe[2] = {-1, -1};
// The timer of the exact waits; -1 when the system gave none.
int gTimer = -1;
// A timed wait that begins at most this long after the deadline of the one
// before, which ran to its end, counts from that deadline: the door's
// pauses follow one another with a little drawing between them, and so the
// time it takes to wake and draw does not add up over a run of pauses.
constexpr long long kCadenceNs = 2 * 1000000;
// The deadline the last timed wait ran to; -1 when it ended otherwise.
long long gLastDeadlineNs = -1;

void OnSignal(int number) {
  int saved = errno;
  if (number == SIGHUP) {
    gHungUp = 1;
  } else {
    gInterrupted = 1;
  }
  if (gSignalPipe[1] >= 0) {
    char byte = 1;
    [[maybe_unused]] ssize_t n = write(gSignalPipe[1], &byte, 1);
  }
  errno = saved;
}

// Guards that still hold a terminal's saved settings, restored at exit.
constexpr int kMaxGuards = 4;
std::array<TerminalModeGuard*, kMaxGuards> gGuards{};
// The guard that took a terminal's foreground, given back at exit.
ForegroundGuard* gForeground = nullptr;

void RestoreAllAtExit() {
  for (TerminalModeGuard* guard : gGuards) {
    if (guard != nullptr) guard->Restore();
  }
  // After the modes: a group in the background could not put them back.
  if (gForeground != nullptr) gForeground->Restore();
}

// Makes `group` the foreground group of terminal `fd`. SIGTTOU is blocked
// meanwhile: a group in the background that calls this is otherwise stopped.
bool SetForegroundGroup(int fd, pid_t group) {
  sigset_t ttou, saved;
  sigemptyset(&ttou);
  sigaddset(&ttou, SIGTTOU);
  sigprocmask(SIG_BLOCK, &ttou, &saved);
  bool done = tcsetpgrp(fd, group) == 0;
  sigprocmask(SIG_SETMASK, &saved, nullptr);
  return done;
}

bool FolderOfMissing(const std::string& file) {
  auto slash = file.rfind('/');
  if (slash == std::string::npos || slash == 0) return false;
  struct stat st {};
  return stat(file.substr(0, slash).c_str(), &st) != 0;
}

}  // namespace

long long NowMs() { return NowNs() / 1000000; }

long long NowNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<long long>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

ClosedStreams OpenClosedStandardStreams() {
  auto reopen = [](int fd) {
    if (fcntl(fd, F_GETFD) >= 0 || errno != EBADF) return false;
    // Lower descriptors are all open by now, so the open takes `fd`. Where
    // there is no /dev/null, the root folder holds the place: it reads and
    // writes nothing.
    if (open("/dev/null", O_RDWR) < 0) open("/", O_RDONLY | O_DIRECTORY);
    return true;
  };
  ClosedStreams closed;
  closed.in = reopen(STDIN_FILENO);
  closed.out = reopen(STDOUT_FILENO);
  closed.err = reopen(STDERR_FILENO);
  return closed;
}

void InstallSignalHandlers() {
  if (gSignalPipe[0] < 0 && pipe2(gSignalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    gSignalPipe[0] = gSignalPipe[1] = -1;
  }
  if (gTimer < 0) gTimer = timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK);
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: blocking calls return EINTR
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGHUP, &action, nullptr);
  signal(SIGPIPE, SIG_IGN);
  signal(SIGXFSZ, SIG_IGN);
  static bool registered = false;
  if (!registered) {
    std::atexit(RestoreAllAtExit);
    registered = true;
  }
}

std::optional<Status> PendingSignal() {
  if (gInterrupted) return Status::Interrupted();
  if (gHungUp) return Status::Hangup();
  return std::nullopt;
}

bool HangupSignalled() { return gHungUp != 0; }

Result<short> WaitForFd(int fd, short events, int timeoutMs) {
  long long now = NowNs();
  long long deadlineNs = timeoutMs < 0 ? -1 : now + timeoutMs * 1000000LL;
  bool timed = false;
  if (timeoutMs > 0 && timeoutMs < kExactWaitLimitMs && gTimer >= 0) {
    if (gLastDeadlineNs >= 0 && now >= gLastDeadlineNs && now - gLastDeadlineNs <= kCadenceNs) {
      deadlineNs = gLastDeadlineNs + timeoutMs * 1000000LL;
    }
    gLastDeadlineNs = -1;
    itimerspec at{};
    at.it_value.tv_sec = static_cast<time_t>(deadlineNs / 1000000000);
    at.it_value.tv_nsec = static_cast<long>(deadlineNs % 1000000000);
    timed = timerfd_settime(gTimer, TFD_TIMER_ABSTIME, &at, nullptr) == 0;
  }
  while (true) {
    if (auto stop = PendingSignal()) return *stop;
    pollfd fds[3] = {
        {gSignalPipe[0], POLLIN, 0}, {timed ? gTimer : -1, POLLIN, 0}, {fd, events, 0}};
    int wait = -1;
    if (deadlineNs >= 0 && !timed) {
      // Rounded up, so that a wait never ends before its deadline.
      long long left = deadlineNs - NowNs();
      wait = left > 0 ? static_cast<int>((left + 999999) / 1000000) : 0;
    }
    int n = poll(fds, fd >= 0 ? 3 : 2, wait);
    if (n < 0 && errno != EINTR) return static_cast<short>(POLLERR);
    if (fds[0].revents & POLLIN) {
      char drain[16];
      while (read(gSignalPipe[0], drain, sizeof drain) > 0) {
      }
    }
    if (auto stop = PendingSignal()) return *stop;
    if (n > 0 && fd >= 0 && fds[2].revents != 0) return fds[2].revents;
    if (n > 0 && (fds[1].revents & POLLIN)) {
      gLastDeadlineNs = deadlineNs;
      return static_cast<short>(0);
    }
    if (n == 0 && !timed && deadlineNs >= 0 && NowNs() >= deadlineNs) return static_cast<short>(0);
  }
}

Status ErrnoStatus(int err, Operation op, const std::string& file) {
  ErrorNumber number = op == Operation::kRead ? ErrorNumber::kReadFault : ErrorNumber::kWriteFault;
  switch (err) {
    case ENOENT:
      number = FolderOfMissing(file) ? ErrorNumber::kPathNotFound : ErrorNumber::kFileNotFound;
      break;
    case ENOTDIR:
      number = ErrorNumber::kPathNotFound;
      break;
    case EMFILE:
    case ENFILE:
      number = ErrorNumber::kTooManyOpenFiles;
      break;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
      number = ErrorNumber::kAccessDenied;
      break;
    default:
      break;
  }
  return Status::Failure(number, file);
}

TerminalModeGuard::TerminalModeGuard(int fd) : fd_(fd) {
  if (tcgetattr(fd_, &saved_) != 0) return;
  for (TerminalModeGuard*& slot : gGuards) {
    if (slot == nullptr) {
      slot = this;
      break;
    }
  }
}

TerminalModeGuard::~TerminalModeGuard() {
  Restore();
  for (TerminalModeGuard*& slot : gGuards) {
    if (slot == this) slot = nullptr;
  }
}

void TerminalModeGuard::Apply(const termios& modes) {
  if (tcsetattr(fd_, TCSANOW, &modes) == 0) active_ = true;
}

void TerminalModeGuard::Restore() {
  if (!active_) return;
  active_ = false;
  tcsetattr(fd_, TCSANOW, &saved_);
}

ForegroundGuard::ForegroundGuard() {
  pid_t own = getpgrp();
  for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    // Fails on anything but the controlling terminal.
    pid_t holder = tcgetpgrp(fd);
    if (holder < 0) continue;
    if (holder != own && SetForegroundGroup(fd, own)) {
      fd_ = fd;
      previous_ = holder;
      gForeground = this;
    }
    return;
  }
}

ForegroundGuard::~ForegroundGuard() {
  Restore();
  if (gForeground == this) gForeground = nullptr;
}

void ForegroundGuard::Restore() {
  if (fd_ < 0) return;
  int fd = fd_;
  fd_ = -1;
  if (tcgetpgrp(fd) == getpgrp()) SetForegroundGroup(fd, previous_);
}

bool Utf8Locale() {
  const char* value = nullptr;
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    value = std::getenv(name);
    if (value != nullptr && *value != '\0') break;
    value = nullptr;
  }
  if (value == nullptr) return false;
  std::string lower;
  for (const char* p = value; *p != '\0'; ++p) {
    char c = *p;
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != '-' && c != '_') lower += c;
  }
  return lower.find("utf8") != std::string::npos;
}

}  // namespace platform::posix
