// The caller's line over a real pty: time limits, hang-ups in every wait,
// and no bytes lost or invented on the way. Over pipes and sockets too: a
// burst of input is one read, a screen of output one write, and a line the
// BBS shares stays in blocking mode.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <future>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/posix/posix_platform.h"
#include "platform/posix/system.h"
#include "tests/support/pty.h"

namespace platform::posix {
namespace {

// The real clock, which times the lines' output limits here.
Clock& RealClock() {
  static const std::unique_ptr<Clock> clock = NewPosixClock();
  return *clock;
}

class PtyLine : public testing::Test {
 protected:
  void SetUp() override {
    pty_ = std::make_unique<testing_support::PtyPair>();
    channel_ = opener_->Open({ChannelSpec::Kind::kDevice, pty_->slavePath()});
    ASSERT_NE(channel_, nullptr);
    channel_->SetLine(0xe3);  // raw, so that bytes pass unchanged
    pty_->CloseSlave();
  }
  void TearDown() override {
    channel_.reset();
    pty_.reset();
  }
  void HangUp() { pty_->Close(); }
  std::string ReadMaster() {
    pty_->ReadFor(200);
    return pty_->received();
  }

  std::unique_ptr<ChannelOpener> opener_ = NewPosixChannelOpener(RealClock());
  std::unique_ptr<CallerChannel> channel_;
  std::unique_ptr<testing_support::PtyPair> pty_;
};

TEST_F(PtyLine, BytesPassBothWaysUnchanged) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  for (char c : all) channel_->Send(static_cast<uint8_t>(c));
  ASSERT_TRUE(channel_->Flush().ok());
  EXPECT_EQ(ReadMaster(), all);

  EXPECT_FALSE(channel_->DataReady());
  ASSERT_TRUE(pty_->Write("\r\n\x03\x1a"));
  std::string got;
  for (int i = 0; i < 4; ++i) {
    auto byte = channel_->Receive(2000);
    ASSERT_TRUE(byte.ok());
    ASSERT_TRUE(byte->has_value());
    got += static_cast<char>(**byte);
  }
  EXPECT_EQ(got, "\r\n\x03\x1a");
}

TEST_F(PtyLine, ReceiveWithinGivesNothingOnASilentLine) {
  auto byte = channel_->Receive(50);
  ASSERT_TRUE(byte.ok());
  EXPECT_FALSE(byte->has_value());
  EXPECT_TRUE(channel_->Pause(20).ok());
}

TEST_F(PtyLine, EveryWaitEndsOnAHangUp) {
  struct Case {
    const char* name;
    std::function<Status(CallerChannel&)> wait;
  } cases[] = {
      {"receive without limit", [](CallerChannel& c) { return c.Receive(-1).status(); }},
      {"receive within a limit", [](CallerChannel& c) { return c.Receive(60000).status(); }},
      {"pause", [](CallerChannel& c) { return c.Pause(60000); }},
      {"flush of pending output",
       [](CallerChannel& c) {
         c.Send('x');
         return c.Flush();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    std::thread hangUp([this] {
      usleep(100 * 1000);
      HangUp();
    });
    // The far end goes away while (or before) the door waits.
    if (std::string(c.name) == "flush of pending output") hangUp.join();
    Status status = c.wait(*channel_);
    if (hangUp.joinable()) hangUp.join();
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.ending().reason, platform::EndReason::kHungUp);
    // Once gone, the line stays gone: nothing waits, nothing is sent.
    EXPECT_FALSE(channel_->DataReady());
    EXPECT_FALSE(channel_->Pause(60000).ok());
    EXPECT_FALSE(channel_->Receive(-1).ok());
  }
}

TEST_F(PtyLine, FullOutputEndsOnAHangUp) {
  // Nobody reads: the line fills up and the door waits for room.
  std::thread hangUp([this] {
    usleep(200 * 1000);
    HangUp();
  });
  Status status = Status::Ok();
  for (int i = 0; i < 4 * 1024 * 1024 && status.ok(); ++i) {
    channel_->Send('x');
    if (i % 4096 == 0) status = channel_->Flush();
  }
  if (status.ok()) status = channel_->Flush();
  hangUp.join();
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.ending().reason, platform::EndReason::kHungUp);
}

// A caller whose end never reads: the line fills up and stays full. With a
// short output limit, the door's output ends in a hang-up; from then on
// nothing waits. Each kind of line the door writes to: a pty it opens
// (non-blocking), and a socket and a pty left to it in blocking mode.
TEST(PosixChannels, LineThatTakesNoOutputIsAHangUp) {
  struct Case {
    const char* name;
    std::function<ChannelSpec(testing_support::PtyPair&, testing_support::SocketPair&)> line;
    bool socket = false;  // the far end is the socket pair's, else the pty's
  };
  const std::vector<Case> cases = {
      {"pty opened by its path",
       [](auto& pty, auto&) {
         return ChannelSpec{ChannelSpec::Kind::kDevice, pty.slavePath()};
       }},
      {"socket left open in blocking mode",
       [](auto&, auto& socket) {
         return ChannelSpec{ChannelSpec::Kind::kDescriptor, "", socket.doorFd()};
       },
       true},
      {"pty left open in blocking mode",
       [](auto& pty, auto&) {
         return ChannelSpec{ChannelSpec::Kind::kDescriptor, "", pty.slaveFd()};
       }},
  };
  constexpr int kSafetyMs = 20000;  // only a hung flush meets it
  auto opener = NewPosixChannelOpener(RealClock());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing_support::PtyPair pty;
    testing_support::SocketPair socket;
    ChannelSpec line = c.line(pty, socket);
    line.outputLimitMs = 200;
    auto channel = opener->Open(line);
    ASSERT_NE(channel, nullptr);
    channel->SetLine(0xe3);
    auto flushed = std::async(std::launch::async, [&] {
      // Far more than any line buffers.
      for (int i = 0; i < 8 * 1024 * 1024; ++i) channel->Send('x');
      return channel->Flush();
    });
    if (flushed.wait_for(std::chrono::milliseconds(kSafetyMs)) != std::future_status::ready) {
      ADD_FAILURE() << "the output still waits for room";
      (c.socket ? static_cast<testing_support::CallerEnd&>(socket) : pty).Close();
    }
    Status status = flushed.get();
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.ending().reason, platform::EndReason::kHungUp);
    EXPECT_FALSE(channel->Pause(60000).ok());
    EXPECT_FALSE(channel->Receive(-1).ok());
    channel.reset();
  }
}

TEST(PosixChannels, MissingDeviceCannotBeOpened) {
  auto opener = NewPosixChannelOpener(RealClock());
  EXPECT_EQ(opener->Open({ChannelSpec::Kind::kDevice, "/no/such/tty"}), nullptr);
}

TEST(PosixChannels, NoLineNeverWaitsForEver) {
  auto opener = NewPosixChannelOpener(RealClock());
  auto none = opener->Open({ChannelSpec::Kind::kNone, ""});
  ASSERT_NE(none, nullptr);
  none->Send('x');
  EXPECT_TRUE(none->Flush().ok());
  EXPECT_FALSE(none->DataReady());
  auto within = none->Receive(10);
  ASSERT_TRUE(within.ok());
  EXPECT_FALSE(within->has_value());
  auto forEver = none->Receive(-1);
  ASSERT_FALSE(forEver.ok());
  EXPECT_EQ(forEver.status().ending().reason, platform::EndReason::kHungUp);
}

// A pipe as the BBS might leave it for the line: one descriptor open for
// reading and writing, in blocking mode, whose open file description the
// test shares with the door. The test writes what the caller types on its
// own write end and reads the door's output on its read end.
class SharedPipe {
 public:
  SharedPipe() {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    read_ = fds[0];
    write_ = fds[1];
    line_ = open(("/proc/self/fd/" + std::to_string(write_)).c_str(), O_RDWR | O_CLOEXEC);
    if (line_ < 0) throw std::runtime_error("no /proc");
  }
  ~SharedPipe() {
    for (int fd : {read_, write_, line_}) close(fd);
  }
  SharedPipe(const SharedPipe&) = delete;
  SharedPipe& operator=(const SharedPipe&) = delete;

  ChannelSpec Line(std::optional<int> outputLimitMs = std::nullopt) const {
    return {ChannelSpec::Kind::kDescriptor, "", line_, outputLimitMs};
  }
  int line() const { return line_; }
  bool Type(std::string_view bytes) const {
    return write(write_, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  }
  // The bytes in the pipe that nobody has read yet.
  int Waiting() const {
    int n = -1;
    ioctl(read_, FIONREAD, &n);
    return n;
  }
  void ShrinkTo(int bytes) const { fcntl(write_, F_SETPIPE_SZ, bytes); }
  // Reads up to `n` bytes, waiting at most `ms` for the first.
  std::string Read(std::size_t n, int ms = 0) const {
    pollfd p{read_, POLLIN, 0};
    if (poll(&p, 1, ms) <= 0) return "";
    std::string bytes(n, '\0');
    ssize_t got = read(read_, bytes.data(), n);
    bytes.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    return bytes;
  }

 private:
  int read_ = -1;
  int write_ = -1;
  int line_ = -1;
};

// Bytes that show where each one belongs.
std::string Numbered(std::size_t n) {
  std::string bytes;
  for (std::size_t i = 0; i < n; ++i) bytes += static_cast<char>('A' + i % 23 + i / 23 % 3);
  return bytes;
}

void SendAll(CallerChannel& channel, std::string_view bytes) {
  for (char c : bytes) channel.Send(static_cast<uint8_t>(c));
}

bool NonBlocking(int fd) { return (fcntl(fd, F_GETFL) & O_NONBLOCK) != 0; }

TEST(PosixChannels, OneReadTakesABurstOfTypedKeys) {
  SharedPipe pipe;
  auto channel = NewPosixChannelOpener(RealClock())->Open(pipe.Line());
  ASSERT_NE(channel, nullptr);
  EXPECT_FALSE(channel->Buffered());
  ASSERT_TRUE(pipe.Type("twelve keys!"));
  std::string got;
  auto first = channel->Receive(2000);
  ASSERT_TRUE(first.ok());
  ASSERT_TRUE(first->has_value());
  got += static_cast<char>(**first);
  EXPECT_EQ(pipe.Waiting(), 0) << "all taken in one read";
  for (int i = 0; i < 11; ++i) {
    EXPECT_TRUE(channel->Buffered());
    EXPECT_TRUE(channel->DataReady());
    auto byte = channel->Receive(0);
    ASSERT_TRUE(byte.ok());
    ASSERT_TRUE(byte->has_value()) << "byte " << i + 1 << " is held, not waited for";
    got += static_cast<char>(**byte);
  }
  EXPECT_EQ(got, "twelve keys!");
  EXPECT_FALSE(channel->Buffered());
  auto none = channel->Receive(0);
  ASSERT_TRUE(none.ok());
  EXPECT_FALSE(none->has_value());

  // A look at the line takes what is there too, for the receives after it.
  ASSERT_TRUE(pipe.Type("y\r\n"));
  EXPECT_TRUE(channel->DataReady());
  EXPECT_EQ(pipe.Waiting(), 0);
  got.clear();
  while (channel->Buffered()) got += static_cast<char>(**channel->Receive(0));
  EXPECT_EQ(got, "y\r\n");
}

TEST(PosixChannels, BytesTakenBeforeTheFarEndClosedAreStillReceived) {
  testing_support::SocketPair socket;
  auto channel = NewPosixChannelOpener(RealClock())
                     ->Open({ChannelSpec::Kind::kDescriptor, "", socket.doorFd()});
  ASSERT_NE(channel, nullptr);
  ASSERT_TRUE(socket.Write("bye!!"));
  socket.Close();
  auto first = channel->Receive(2000);
  ASSERT_TRUE(first.ok());
  ASSERT_EQ(**first, 'b');
  // The rest has left the socket already; it is still unread, so a pause
  // ends at once without a hang-up.
  EXPECT_TRUE(channel->Pause(60000).ok());
  std::string rest;
  for (int i = 0; i < 4; ++i) {
    auto byte = channel->Receive(-1);
    ASSERT_TRUE(byte.ok());
    rest += static_cast<char>(**byte);
  }
  EXPECT_EQ(rest, "ye!!");
  auto end = channel->Receive(-1);
  ASSERT_FALSE(end.ok());
  EXPECT_EQ(end.status().ending().reason, platform::EndReason::kHungUp);
}

// A screen leaves in one write, and the descriptor the BBS shares stays in
// blocking mode all along: a door killed with the flag on would leave it on
// the BBS's line. A socket of records shows each write as one record.
TEST(PosixChannels, AScreenIsOneWriteAndTheSharedLineStaysBlocking) {
  constexpr std::size_t kScreen = 2316;
  const std::string screen = Numbered(kScreen);
  auto opener = NewPosixChannelOpener(RealClock());
  {
    SCOPED_TRACE("pipe left open in blocking mode");
    SharedPipe pipe;
    ASSERT_FALSE(NonBlocking(pipe.line()));
    auto channel = opener->Open(pipe.Line());
    ASSERT_NE(channel, nullptr);
    SendAll(*channel, screen);
    ASSERT_TRUE(channel->Flush().ok());
    EXPECT_EQ(pipe.Waiting(), static_cast<int>(kScreen));
    EXPECT_FALSE(NonBlocking(pipe.line()));
    channel.reset();
    EXPECT_FALSE(NonBlocking(pipe.line()));
    EXPECT_EQ(pipe.Read(kScreen * 2), screen);
  }
  {
    SCOPED_TRACE("socket of records left open in blocking mode");
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, fds), 0);
    auto channel = opener->Open({ChannelSpec::Kind::kDescriptor, "", fds[1]});
    ASSERT_NE(channel, nullptr);
    SendAll(*channel, screen);
    ASSERT_TRUE(channel->Flush().ok());
    EXPECT_FALSE(NonBlocking(fds[1]));
    std::string record(kScreen * 2, '\0');
    ssize_t n = recv(fds[0], record.data(), record.size(), MSG_DONTWAIT);
    ASSERT_EQ(n, static_cast<ssize_t>(kScreen)) << "one write";
    record.resize(kScreen);
    EXPECT_EQ(record, screen);
    channel.reset();
    close(fds[0]);
    close(fds[1]);
  }
  {
    SCOPED_TRACE("pty left open in blocking mode");
    testing_support::PtyPair pty;
    ASSERT_FALSE(NonBlocking(pty.slaveFd()));
    auto channel = opener->Open({ChannelSpec::Kind::kDescriptor, "", pty.slaveFd()});
    ASSERT_NE(channel, nullptr);
    SendAll(*channel, screen);
    ASSERT_TRUE(channel->Flush().ok());
    EXPECT_FALSE(NonBlocking(pty.slaveFd()));
    EXPECT_TRUE(pty.ReadUntil(screen, 5000));
    EXPECT_EQ(pty.received(), screen);
  }
}

TEST(PosixChannels, OutputTheLineHasNoRoomForWaitsForTheReader) {
  constexpr int kSafetyMs = 20000;  // only a flush that never ends meets it
  SharedPipe pipe;
  pipe.ShrinkTo(4096);
  auto channel = NewPosixChannelOpener(RealClock())->Open(pipe.Line());
  ASSERT_NE(channel, nullptr);
  const std::string output = Numbered(20000);
  SendAll(*channel, output);
  auto flushed = std::async(std::launch::async, [&] { return channel->Flush(); });
  // The reader comes only once the pipe is full.
  for (int waited = 0; pipe.Waiting() < 4096 && waited < kSafetyMs; waited += 10) usleep(10000);
  EXPECT_EQ(pipe.Waiting(), 4096);
  std::string read;
  for (int waited = 0; read.size() < output.size() && waited < kSafetyMs; waited += 10) {
    read += pipe.Read(4096, 10);
  }
  ASSERT_EQ(flushed.wait_for(std::chrono::milliseconds(kSafetyMs)), std::future_status::ready);
  EXPECT_TRUE(flushed.get().ok());
  EXPECT_EQ(read, output);
  EXPECT_FALSE(NonBlocking(pipe.line()));
}

// The output limit counts from the line's last taking of a byte: a reader
// that never reads is let go, one that reads slowly is not, though its pipe
// has room again only once all of a page is read, long after the limit.
TEST(PosixChannels, OutputLimitCountsFromTheLastByteTaken) {
  constexpr int kSafetyMs = 20000;
  constexpr int kLimitMs = 1000;
  {
    SCOPED_TRACE("a reader that never reads");
    SharedPipe pipe;
    pipe.ShrinkTo(4096);
    auto channel = NewPosixChannelOpener(RealClock())->Open(pipe.Line(200));
    ASSERT_NE(channel, nullptr);
    SendAll(*channel, Numbered(20000));
    auto flushed = std::async(std::launch::async, [&] { return channel->Flush(); });
    ASSERT_EQ(flushed.wait_for(std::chrono::milliseconds(kSafetyMs)), std::future_status::ready);
    Status status = flushed.get();
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.ending().reason, platform::EndReason::kHungUp);
    EXPECT_FALSE(channel->Receive(-1).ok());
    EXPECT_FALSE(NonBlocking(pipe.line()));
  }
  {
    SCOPED_TRACE("a reader that reads slowly");
    SharedPipe pipe;
    pipe.ShrinkTo(4096);
    auto channel = NewPosixChannelOpener(RealClock())->Open(pipe.Line(kLimitMs));
    ASSERT_NE(channel, nullptr);
    const std::string output = Numbered(3 * 4096);
    SendAll(*channel, output);
    auto flushed = std::async(std::launch::async, [&] { return channel->Flush(); });
    // A page takes 1.6 s to read, 256 bytes a tenth of a second.
    std::string read;
    for (int waited = 0; read.size() < output.size() && waited < kSafetyMs; waited += 100) {
      read += pipe.Read(256, 100);
      usleep(100 * 1000);
    }
    ASSERT_EQ(flushed.wait_for(std::chrono::milliseconds(kSafetyMs)), std::future_status::ready);
    EXPECT_TRUE(flushed.get().ok());
    EXPECT_EQ(read, output);
  }
}

}  // namespace
}  // namespace platform::posix
