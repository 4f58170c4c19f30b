#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/posix/posix_platform.h"
#include "tests/support/sysop_pty.h"

namespace platform::posix {
namespace {

using testing_support::SysopPty;

TEST(PosixKeyboard, TerminalKeysArriveAsThePcKeyboardDeliversThem) {
  SysopPty pty;
  termios before{};
  tcgetattr(pty.slave(), &before);
  {
    auto keyboard = NewPosixKeyboard(pty.slave());
    keyboard->Start();
    ASSERT_TRUE(pty.Write("a\x1b[A\x7f\r"));
    std::vector<int> keys;
    for (int i = 0; i < 5; ++i) {
      auto key = keyboard->ReadKey();
      ASSERT_TRUE(key.ok());
      keys.push_back(*key);
    }
    // The terminal's Backspace (DEL) arrives as the PC keyboard's BS.
    EXPECT_EQ(keys, (std::vector<int>{'a', 0, 72, 0x08, '\r'}));

    ASSERT_TRUE(pty.Write("\x1b"));  // a lone Escape key
    auto escape = keyboard->ReadKey();
    ASSERT_TRUE(escape.ok());
    EXPECT_EQ(*escape, 0x1b);
    EXPECT_FALSE(keyboard->KeyWaiting());
  }
  termios after{};
  tcgetattr(pty.slave(), &after);
  EXPECT_EQ(before.c_lflag, after.c_lflag);
  EXPECT_EQ(before.c_iflag, after.c_iflag);
}

TEST(PosixKeyboard, PipedKeysArriveUnchangedUntilTheEnd) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  ASSERT_EQ(write(fds[1], "\x1b[Ax\x7f", 5), 5);
  close(fds[1]);
  auto keyboard = NewPosixKeyboard(fds[0]);
  keyboard->Start();
  std::string keys;
  for (int i = 0; i < 5; ++i) {
    auto key = keyboard->ReadKey();
    ASSERT_TRUE(key.ok());
    keys += static_cast<char>(*key);
  }
  EXPECT_EQ(keys, "\x1b[Ax\x7f");
  EXPECT_FALSE(keyboard->KeyWaiting());
  auto end = keyboard->ReadKey();
  ASSERT_FALSE(end.ok());
  EXPECT_EQ(end.status().ending().reason, platform::EndReason::kEndOfInput);
  close(fds[0]);
}

TEST(PosixKeyboard, CtrlCEndsWith255) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  ASSERT_EQ(write(fds[1], "\x03", 1), 1);
  auto keyboard = NewPosixKeyboard(fds[0]);
  auto key = keyboard->ReadKey();
  ASSERT_FALSE(key.ok());
  EXPECT_EQ(key.status().ending().reason, platform::EndReason::kInterrupted);
  close(fds[0]);
  close(fds[1]);
}

}  // namespace
}  // namespace platform::posix
