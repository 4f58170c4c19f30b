// The caller's line over a real pty: time limits, hang-ups in every wait,
// and no bytes lost or invented on the way.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <future>
#include <thread>
#include <vector>

#include "platform/posix/posix_platform.h"
#include "platform/posix/system.h"
#include "tests/support/pty.h"

namespace platform::posix {
namespace {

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

  std::unique_ptr<ChannelOpener> opener_ = NewPosixChannelOpener();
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
    EXPECT_EQ(platform::ToInt(status.ending().exitCode), 0);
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
  EXPECT_EQ(platform::ToInt(status.ending().exitCode), 0);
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
  auto opener = NewPosixChannelOpener();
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
    EXPECT_EQ(platform::ToInt(status.ending().exitCode), 0);
    EXPECT_FALSE(channel->Pause(60000).ok());
    EXPECT_FALSE(channel->Receive(-1).ok());
    channel.reset();
  }
}

TEST(PosixChannels, MissingDeviceCannotBeOpened) {
  auto opener = NewPosixChannelOpener();
  EXPECT_EQ(opener->Open({ChannelSpec::Kind::kDevice, "/no/such/tty"}), nullptr);
}

TEST(PosixChannels, NoLineNeverWaitsForEver) {
  auto opener = NewPosixChannelOpener();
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
  EXPECT_EQ(platform::ToInt(forEver.status().ending().exitCode), 0);
}

}  // namespace
}  // namespace platform::posix
