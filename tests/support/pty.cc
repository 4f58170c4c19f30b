/*
 * Drives the test's end of a line through a non-blocking descriptor. The base class turns a time
 * limit into a deadline, waits in poll for what is left of it and gathers input in received_.
 * PtyPair and SocketPair create the descriptors, put the test's end in fd_ and hold a copy of the
 * other end, which has to be closed before the test can see the door's side end.
 */
#include "tests/support/pty.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

#include "tests/support/monotonic_ms.h"

namespace testing_support {
namespace {

// Not below 0, since poll takes a negative time as no limit: a deadline of 5000 read at 5200 gives
// 0, not -200.
int Left(long long deadline) {
  long long left = deadline - NowMs();
  return left > 0 ? static_cast<int>(left) : 0;
}

void MakeNonBlocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

}  // namespace

CallerEnd::CallerEnd(int fd) : fd_(fd) {}

CallerEnd::~CallerEnd() { Close(); }

void CallerEnd::Close() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

// Tries the write before looking at the clock, so even an `ms` of 0 gets one attempt; a full line
// (EAGAIN) waits in poll for room.
bool CallerEnd::Write(std::string_view bytes, int ms) {
  long long deadline = NowMs() + ms;
  while (!bytes.empty() && fd_ >= 0) {
    ssize_t n = write(fd_, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EINTR) return false;
    if (Left(deadline) == 0) return false;
    pollfd p{fd_, POLLOUT, 0};
    poll(&p, 1, Left(deadline));
  }
  return bytes.empty();
}

// True means the line is still open, not that bytes came: a wait that runs out returns true as
// well.
bool CallerEnd::ReadSome(int ms) {
  if (fd_ < 0) return false;
  pollfd p{fd_, POLLIN, 0};
  if (poll(&p, 1, ms) <= 0) return true;
  char buffer[4096];
  ssize_t n = read(fd_, buffer, sizeof buffer);
  if (n > 0) {
    received_.append(buffer, static_cast<std::size_t>(n));
    return true;
  }
  if (n < 0 && (errno == EAGAIN || errno == EINTR)) return true;
  return false;  // end of file, or EIO once the door's side is closed
}

// Searches all of received_, so text that came before the call counts and returns at once.
bool CallerEnd::ReadUntil(std::string_view text, int ms) {
  long long deadline = NowMs() + ms;
  while (received_.find(text) == std::string::npos) {
    if (Left(deadline) == 0) return false;
    if (!ReadSome(Left(deadline))) return received_.find(text) != std::string::npos;
  }
  return true;
}

void CallerEnd::ReadFor(int ms) {
  long long deadline = NowMs() + ms;
  while (Left(deadline) > 0 && ReadSome(Left(deadline))) {
  }
}

bool CallerEnd::ReadToEnd(int ms) {
  long long deadline = NowMs() + ms;
  while (Left(deadline) > 0) {
    if (!ReadSome(Left(deadline))) return true;
  }
  return false;
}

PtyPair::PtyPair() : CallerEnd(-1) {
  int master = -1;
  char name[256] = {};
  if (openpty(&master, &slave_, name, nullptr, nullptr) != 0) {
    throw std::runtime_error("openpty failed");
  }
  fcntl(master, F_SETFD, FD_CLOEXEC);
  fcntl(slave_, F_SETFD, FD_CLOEXEC);
  MakeNonBlocking(master);
  fd_ = master;
  slavePath_ = name;
}

PtyPair::~PtyPair() { CloseSlave(); }

int PtyPair::ForegroundGroup() const { return tcgetpgrp(fd_); }

void PtyPair::CloseSlave() {
  if (slave_ >= 0) close(slave_);
  slave_ = -1;
}

SocketPair::SocketPair(int type) : CallerEnd(-1) {
  int fds[2];
  if (socketpair(AF_UNIX, type | SOCK_CLOEXEC, 0, fds) != 0) {
    throw std::runtime_error("socketpair failed");
  }
  // Only the test's end: the flag belongs to each socket's own open file description, so the
  // door's end is left as it was created.
  MakeNonBlocking(fds[0]);
  fd_ = fds[0];
  door_ = fds[1];
}

SocketPair::~SocketPair() { CloseDoorEnd(); }

void SocketPair::CloseDoorEnd() {
  if (door_ >= 0) close(door_);
  door_ = -1;
}

// The records are not added to received_; those read before the time limit or the end of the line
// are still returned.
std::vector<std::string> SocketPair::RecordsUntil(const std::string& end, int ms) {
  std::vector<std::string> records;
  long long deadline = NowMs() + ms;
  while (fd_ >= 0 && Left(deadline) > 0) {
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, Left(deadline)) <= 0) continue;
    // Larger than any record, which one read must take whole.
    std::string record(64 * 1024, '\0');
    ssize_t n = recv(fd_, record.data(), record.size(), 0);
    if (n <= 0) break;
    record.resize(static_cast<std::size_t>(n));
    records.push_back(record);
    if (record.ends_with(end)) break;
  }
  return records;
}

}  // namespace testing_support
