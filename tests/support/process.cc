/*
 * Runs a child program to its end and returns what it wrote, its exit code and its run time.
 * RunProgram forks; the child wires the pipes to descriptors 0 to 2, applies its limits and hands
 * over to ExecProgram, while the parent feeds the input and drains both outputs in one poll loop,
 * then reaps the child. One time limit, counted from just before the fork, covers both phases.
 */
#include "tests/support/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>

namespace testing_support {
namespace {

double Now() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

}  // namespace

RunResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                     const RunOptions& options) {
  int in[2], out[2], err[2];
  // Close-on-exec keeps the program from holding the parent's ends of the pipes; with a copy of
  // its own input's write end it would not see end of file. The copies dup2 makes on 0 to 2 stay
  // open.
  if (pipe2(in, O_CLOEXEC) || pipe2(out, O_CLOEXEC) || pipe2(err, O_CLOEXEC)) {
    throw std::runtime_error("pipe failed");
  }
  double started = Now();
  pid_t pid = fork();
  if (pid == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    if (options.fileSizeLimit >= 0) {
      rlimit limit{static_cast<rlim_t>(options.fileSizeLimit),
                   static_cast<rlim_t>(options.fileSizeLimit)};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    if (options.openFileLimit >= 0) {
      rlimit limit{static_cast<rlim_t>(options.openFileLimit),
                   static_cast<rlim_t>(options.openFileLimit)};
      setrlimit(RLIMIT_NOFILE, &limit);
      // Nothing the test process holds takes a place under the limit.
      close_range(3, ~0U, 0);
    }
    // Comes after the dup2 calls, which would otherwise open these numbers again.
    for (int fd : options.closed) close(fd);
    ExecProgram(program, args, options.folder, options.env);
  }
  close(in[0]);
  close(out[1]);
  close(err[1]);
  signal(SIGPIPE, SIG_IGN);

  RunResult result;
  std::string_view pending = options.input;
  int inFd = in[1];
  if (pending.empty() && !options.keepInputOpen) {
    close(inFd);
    inFd = -1;
  }
  bool outOpen = true, errOpen = true;
  while (outOpen || errOpen) {
    // With a limit of 20000 ms and 1.5 s gone, 18500 ms are left for this poll.
    int left = static_cast<int>(options.timeoutMs - (Now() - started) * 1000);
    if (left <= 0) {
      kill(pid, SIGKILL);
      break;
    }
    // poll skips a negative descriptor and leaves its revents at 0, so a finished stream drops out
    // here.
    pollfd fds[3] = {{outOpen ? out[0] : -1, POLLIN, 0},
                     {errOpen ? err[0] : -1, POLLIN, 0},
                     {!pending.empty() ? inFd : -1, POLLOUT, 0}};
    if (poll(fds, 3, left) < 0 && errno != EINTR) break;
    char buffer[4096];
    // Any event counts, a hang-up without data too: read then returns 0 and the stream is done.
    if (fds[0].revents) {
      ssize_t n = read(out[0], buffer, sizeof buffer);
      if (n > 0)
        result.out.append(buffer, static_cast<std::size_t>(n));
      else
        outOpen = false;
    }
    if (fds[1].revents) {
      ssize_t n = read(err[0], buffer, sizeof buffer);
      if (n > 0)
        result.err.append(buffer, static_cast<std::size_t>(n));
      else
        errOpen = false;
    }
    if (fds[2].revents) {
      ssize_t n = write(inFd, pending.data(), pending.size());
      if (n > 0) pending.remove_prefix(static_cast<std::size_t>(n));
      if (n < 0 || pending.empty()) {
        if (!options.keepInputOpen || n < 0) {
          close(inFd);
          inFd = -1;
          pending = {};
        }
      }
    }
  }
  // A program started without standard output and error leaves the loop
  // above at once: the time limit holds for the wait for its end too.
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if ((Now() - started) * 1000 >= options.timeoutMs) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      break;
    }
    timespec pause{0, 5 * 1000 * 1000};
    nanosleep(&pause, nullptr);
  }
  if (inFd >= 0) close(inFd);
  close(out[0]);
  close(err[0]);
  result.seconds = Now() - started;
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

void ExecProgram(const std::string& program, const std::vector<std::string>& args,
                 const std::string& folder, const std::vector<std::string>& env) {
  if (!folder.empty() && chdir(folder.c_str()) != 0) _exit(120);
  // putenv keeps the pointer, not a copy; the strings of `env` last long enough because execv
  // replaces the process or _exit ends it.
  for (const std::string& entry : env) putenv(const_cast<char*>(entry.c_str()));
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  execv(program.c_str(), argv.data());
  // Reached only when execv fails. _exit skips the exit handlers and the stdio buffers that fork
  // copied from the parent.
  _exit(127);
}

}  // namespace testing_support
