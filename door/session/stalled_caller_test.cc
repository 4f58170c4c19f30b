// The door over a real caller's line whose far end has stopped reading: a
// pty it opens by /P, or a socket that DOOR32.SYS names. The line fills up
// during the opening screen, and the run ends as on a hang-up with nothing
// stored, and without reading the rest of the screen's file. A forwarding
// opener gives the line a short output limit.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <map>
#include <string>
#include <vector>

#include "door/session/run_door.h"
#include "platform/fake/fake_platform.h"
#include "platform/posix/posix_platform.h"
#include "tests/support/counting_reads.h"
#include "tests/support/drop_files.h"
#include "tests/support/pty.h"

namespace session {
namespace {

class ShortOutputLimit final : public platform::ChannelOpener {
 public:
  std::unique_ptr<platform::CallerChannel> Open(const platform::ChannelSpec& wanted) override {
    platform::ChannelSpec shortened = wanted;
    shortened.outputLimitMs = 200;
    return posix_->Open(shortened);
  }

 private:
  // The real clock: the line's output limit passes in real time.
  std::unique_ptr<platform::Clock> clock_ = platform::posix::NewPosixClock();
  std::unique_ptr<platform::ChannelOpener> posix_ = platform::posix::NewPosixChannelOpener(*clock_);
};

std::string DoorSys() {
  return testing_support::DoorSysWith({{1, "COM1:"}, {10, "Ann Ly"}, {20, "GR"}}, "0", 30);
}

std::string Door32Sys(int handle) {
  return "1\r\n" + std::to_string(handle) + "\r\n38400\r\nBBS\r\n7\r\nAnn Ly\r\nAnn\r\n100\r\n" +
         "30\r\n1\r\n1\r\n";
}

TEST(StalledCaller, DoorEndsAsOnAHangUp) {
  struct Case {
    const char* name;
    std::function<std::vector<std::string>(platform::fake::MemFiles&, testing_support::PtyPair&,
                                           testing_support::SocketPair&)>
        start;
    bool socket = false;  // the far end is the socket pair's, else the pty's
  };
  const std::vector<Case> cases = {
      {"pty named by /P",
       [](auto& files, auto& pty, auto&) {
         files.Put("NODE/DOOR.SYS", DoorSys());
         return std::vector<std::string>{"/D", "/G", "/P" + pty.slavePath()};
       }},
      {"socket named by DOOR32.SYS",
       [](auto& files, auto&, auto& socket) {
         files.Put("NODE/DOOR32.SYS", Door32Sys(socket.doorFd()));
         return std::vector<std::string>{"/D", "/G"};
       },
       true},
  };
  constexpr int kSafetyMs = 20000;  // only a door that still waits meets it
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::fake::FakePlatform fake;
    ShortOutputLimit channels;
    testing_support::CountingReads files(fake.files);
    platform::Platform platform{fake.screen, fake.errors,  fake.keyboard, fake.noKeyboard,
                                fake.clock,  fake.speaker, files,         channels};
    testing_support::PtyPair pty;
    testing_support::SocketPair socket;
    fake.files.Put("Scrivlet.cfg", "NODE\r\n14\r\n10\r\n");
    fake.files.Put("Scrivlet.idx", "");
    // Far more than any line buffers.
    std::string screen;
    for (int row = 0; row < 20000; ++row) screen += std::string(70, 'x') + "\r\n";
    fake.files.Put("SCRIVLET.ANS", screen);
    std::vector<std::string> parameters = c.start(fake.files, pty, socket);
    auto before = fake.files.files;
    auto ran = std::async(std::launch::async, [&] { return RunDoor(platform, parameters); });
    if (ran.wait_for(std::chrono::milliseconds(kSafetyMs)) != std::future_status::ready) {
      ADD_FAILURE() << "the door still waits for room";
      (c.socket ? static_cast<testing_support::CallerEnd&>(socket) : pty).Close();
    }
    EXPECT_EQ(ran.get(), 0);
    EXPECT_EQ(fake.files.files, before) << "the wall or the log changed";
    // The line holds far less than the screen: what was read of the other
    // files and of the screen's file up to the stall, not the rest of it.
    EXPECT_LT(files.bytesRead, screen.size() / 2) << files.reads << " reads";
  }
}

}  // namespace
}  // namespace session
