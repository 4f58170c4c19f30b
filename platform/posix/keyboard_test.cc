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

// A burst of piped keys is read at once: the keys after the first are
// held, so that nothing is written out before each; the last key taken,
// the keyboard holds none.
TEST(PosixKeyboard, APastedBurstIsHeldAfterItsFirstKey) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const std::string burst = "y" + std::string(68, '0') + "\r";
  ASSERT_EQ(write(fds[1], burst.data(), burst.size()), static_cast<ssize_t>(burst.size()));
  auto keyboard = NewPosixKeyboard(fds[0]);
  keyboard->Start();
  EXPECT_FALSE(keyboard->KeyHeld()) << "nothing read yet";
  std::string keys;
  for (std::size_t i = 0; i < burst.size(); ++i) {
    auto key = keyboard->ReadKey();
    ASSERT_TRUE(key.ok());
    keys += static_cast<char>(*key);
    EXPECT_EQ(keyboard->KeyHeld(), i + 1 < burst.size()) << "after key " << i;
  }
  EXPECT_EQ(keys, burst);
  close(fds[1]);
  close(fds[0]);
}

// On a terminal, a key sequence whose rest has not come is not held: its
// decoding may wait for the rest, and the console is written out first.
TEST(PosixKeyboard, AKeySequenceStillComingIsNotHeld) {
  SysopPty pty;
  auto keyboard = NewPosixKeyboard(pty.slave());
  keyboard->Start();
  ASSERT_TRUE(pty.Write("ab\x1b["));
  auto a = keyboard->ReadKey();
  ASSERT_TRUE(a.ok());
  EXPECT_TRUE(keyboard->KeyHeld()) << "b";
  ASSERT_TRUE(keyboard->ReadKey().ok());
  EXPECT_FALSE(keyboard->KeyHeld()) << "ESC [ without its final byte";
  ASSERT_TRUE(pty.Write("A"));
  auto up = keyboard->ReadKey();
  ASSERT_TRUE(up.ok());
  EXPECT_EQ(*up, 0);
  EXPECT_TRUE(keyboard->KeyHeld()) << "the up arrow's scan code";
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
