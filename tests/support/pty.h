// The test's end of a caller's line, for end-to-end runs of the door: the
// master side of a pty pair (the door opens the slave by its path) or one
// end of a socket pair (the door's standard input and output). The test
// plays the caller's terminal: it writes what the caller types and reads
// what the door sends, with non-blocking reads and time limits, so that a
// door that stops sending never hangs the test.
#pragma once

#include <sys/socket.h>

#include <string>
#include <string_view>
#include <vector>

namespace testing_support {

class CallerEnd {
 public:
  CallerEnd(const CallerEnd&) = delete;
  CallerEnd& operator=(const CallerEnd&) = delete;
  virtual ~CallerEnd();

  // Writes all of `bytes` (waits at most `ms` for room).
  bool Write(std::string_view bytes, int ms = 5000);
  // Reads until everything received so far contains `text`, or `ms` pass.
  // True when the text was seen.
  bool ReadUntil(std::string_view text, int ms);
  // Reads whatever arrives for `ms`.
  void ReadFor(int ms);
  // Reads until the door's side is closed (end of file, EIO), or `ms` pass.
  // True when it was closed.
  bool ReadToEnd(int ms);
  // Everything read so far.
  const std::string& received() const { return received_; }
  // Hangs up: closes the test's end.
  void Close();
  bool open() const { return fd_ >= 0; }

 protected:
  explicit CallerEnd(int fd);
  // Reads what is there; waits at most `ms` for something. False at the
  // end of the line.
  bool ReadSome(int ms);

  int fd_;
  std::string received_;
};

// A pty pair. The slave stays open here too, so that reads on the master
// never see the slave closed while the door has not opened it yet.
class PtyPair final : public CallerEnd {
 public:
  PtyPair();
  ~PtyPair() override;
  const std::string& slavePath() const { return slavePath_; }
  // The test's copy of the slave (-1 once closed), to look at the line's
  // terminal settings.
  int slaveFd() const { return slave_; }
  // Closes the test's copy of the slave (the door's stays open).
  void CloseSlave();
  // The foreground process group of the pty's terminal, as tcgetpgrp on
  // the master gives it; it means something once the slave is the
  // controlling terminal of a session.
  int ForegroundGroup() const;

 private:
  int slave_ = -1;
  std::string slavePath_;
};

// A connected pair of sockets, of stream sockets unless `type` says
// otherwise; `doorFd()` is the door's end, given to it as standard input
// and output.
class SocketPair final : public CallerEnd {
 public:
  explicit SocketPair(int type = SOCK_STREAM);
  ~SocketPair() override;
  int doorFd() const { return door_; }
  // Closes the test's copy of the door's end (after the door has started).
  void CloseDoorEnd();
  // On a socket of records (SOCK_SEQPACKET), where each of the door's
  // writes is one record: the records that came until one ended with `end`,
  // or `ms` passed.
  std::vector<std::string> RecordsUntil(const std::string& end, int ms);

 private:
  int door_ = -1;
};

}  // namespace testing_support
