/*
 * Starts a child and keeps it running beside the test. The constructor forks and starts a thread
 * that gathers output under mutex_, while the test's thread types, sends signals and checks for
 * the end with waitpid. Once running or WaitForExit has reaped the child, exited_ keeps its pid
 * from being used again. WaitForExit also joins the collector, which makes the output complete.
 */
#include "tests/support/running_program.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

#include "tests/support/monotonic_ms.h"
#include "tests/support/process.h"

namespace testing_support {

RunningProgram::RunningProgram(const std::string& program, const std::vector<std::string>& args,
                               const StartOptions& options) {
  // -1 marks the ends that do not exist because the caller gave a descriptor; the later closes and
  // CloseInput go by it.
  int in[2] = {-1, -1}, out[2] = {-1, -1}, err[2];
  if ((options.stdinFd < 0 && pipe2(in, O_CLOEXEC) != 0) ||
      (options.stdoutFd < 0 && pipe2(out, O_CLOEXEC) != 0) || pipe2(err, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe failed");
  }
  signal(SIGPIPE, SIG_IGN);
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    dup2(options.stdinFd >= 0 ? options.stdinFd : in[0], 0);
    dup2(options.stdoutFd >= 0 ? options.stdoutFd : out[1], 1);
    dup2(err[1], 2);
    // dup2 leaves the new descriptor open across exec.
    for (auto [from, to] : options.inherited) dup2(from, to);
    for (int fd : options.closed) close(fd);
    // A session of its own, as a door started by BBS software is: no
    // controlling terminal unless asked, so that only the caller's line can
    // hang up.
    setsid();
    // Needs setsid first, as only a session leader can take a controlling terminal, and the dup2
    // onto 0, the descriptor it acts on.
    if (options.controllingTerminal) ioctl(0, TIOCSCTTY, 0);
    // An ignored signal stays ignored across exec, so the parent's SIG_IGN would otherwise reach
    // the program.
    signal(SIGPIPE, SIG_DFL);
    ExecProgram(program, args, options.folder, options.env);
  }
  if (in[0] >= 0) close(in[0]);
  if (out[1] >= 0) close(out[1]);
  close(err[1]);
  input_ = in[1];
  out_ = out[0];
  err_ = err[0];
  collector_ = std::thread([this] { Collect(); });
}

RunningProgram::~RunningProgram() {
  if (running()) {
    kill(pid_, SIGKILL);
    WaitForExit(5000);
  }
  CloseInput();
  // Joined before the output descriptors are closed, since Collect may still poll and read them.
  if (collector_.joinable()) collector_.join();
  if (out_ >= 0) close(out_);
  close(err_);
}

void RunningProgram::Collect() {
  bool outOpen = out_ >= 0, errOpen = true;
  while (outOpen || errOpen) {
    pollfd fds[2] = {{outOpen ? out_ : -1, POLLIN, 0}, {errOpen ? err_ : -1, POLLIN, 0}};
    if (poll(fds, 2, -1) < 0 && errno != EINTR) return;
    char buffer[4096];
    for (int i = 0; i < 2; ++i) {
      if (fds[i].revents == 0) continue;
      ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n <= 0) {
        if (n < 0 && errno == EINTR) continue;
        (i == 0 ? outOpen : errOpen) = false;
        continue;
      }
      // Held only for the append, so out() and err() need not wait while the thread sleeps in
      // poll.
      std::lock_guard<std::mutex> lock(mutex_);
      (i == 0 ? outText_ : errText_).append(buffer, static_cast<std::size_t>(n));
    }
  }
}

void RunningProgram::Type(const std::string& bytes) {
  if (input_ < 0) return;
  std::string_view rest = bytes;
  while (!rest.empty()) {
    ssize_t n = write(input_, rest.data(), rest.size());
    if (n <= 0) return;
    rest.remove_prefix(static_cast<std::size_t>(n));
  }
}

void RunningProgram::CloseInput() {
  if (input_ >= 0) close(input_);
  input_ = -1;
}

bool RunningProgram::running() {
  if (exited_) return false;
  int status = 0;
  if (waitpid(pid_, &status, WNOHANG) == pid_) {
    // waitpid gives the status only once, so it is kept here for later calls.
    exited_ = true;
    exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return false;
  }
  return true;
}

int RunningProgram::WaitForExit(int ms) {
  long long deadline = NowMs() + ms;
  while (running()) {
    if (NowMs() >= deadline) {
      kill(pid_, SIGKILL);
      int status = 0;
      waitpid(pid_, &status, 0);
      exited_ = true;
      exitCode_ = -1;
      break;
    }
    timespec pause{0, 5 * 1000 * 1000};
    nanosleep(&pause, nullptr);
  }
  // The thread ends once the collected pipes are at their end, so out() and err() then return
  // everything.
  if (collector_.joinable()) collector_.join();
  return exitCode_;
}

void RunningProgram::Signal(int number) {
  if (!exited_) kill(pid_, number);
}

std::string RunningProgram::out() {
  std::lock_guard<std::mutex> lock(mutex_);
  return outText_;
}

std::string RunningProgram::err() {
  std::lock_guard<std::mutex> lock(mutex_);
  return errText_;
}

}  // namespace testing_support
