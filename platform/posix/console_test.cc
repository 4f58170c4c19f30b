#include <fcntl.h>
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/posix/posix_platform.h"
#include "platform/posix/system.h"
#include "tests/support/pty.h"

namespace platform::posix {
namespace {

// A pty pair whose slave side plays the sysop's terminal, passing output
// bytes unchanged.
class Pty {
 public:
  Pty() {
    termios modes{};
    tcgetattr(pair_.slaveFd(), &modes);
    modes.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    tcsetattr(pair_.slaveFd(), TCSANOW, &modes);
  }
  int slave() const { return pair_.slaveFd(); }
  bool Write(std::string_view keys) { return pair_.Write(keys); }
  std::string Received() {
    pair_.ReadFor(100);
    return pair_.received();
  }

 private:
  testing_support::PtyPair pair_;
};

TEST(PosixConsole, TranslatesCodePage437OnAUtf8Terminal) {
  setenv("LC_ALL", "C.UTF-8", 1);
  Pty pty;
  auto console = NewPosixConsole(pty.slave());
  console->Write("A\xdb\xb0\x04\x19\x1b[0m\r\n\x07");
  console->Flush();
  EXPECT_EQ(pty.Received(), "A\u2588\u2591\u2666\u2193\x1b[0m\r\n\x07");
  unsetenv("LC_ALL");
}

TEST(PosixConsole, PassesBytesUnchangedToAPipeOrWithoutUtf8) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  setenv("LC_ALL", "C.UTF-8", 1);
  {
    auto console = NewPosixConsole(fds[1]);
    console->Write("A\xdb\x04");
  }
  char piped[8] = {};
  EXPECT_EQ(read(fds[0], piped, sizeof piped), 3);
  EXPECT_EQ(std::string(piped), "A\xdb\x04");
  close(fds[0]);
  close(fds[1]);

  setenv("LC_ALL", "C", 1);
  Pty pty;
  auto console = NewPosixConsole(pty.slave());
  console->Write("\xdb");
  console->Flush();
  EXPECT_EQ(pty.Received(), "\xdb");
  unsetenv("LC_ALL");
}

TEST(PosixKeyboard, TerminalKeysArriveAsThePcKeyboardDeliversThem) {
  Pty pty;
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
  EXPECT_EQ(platform::ToInt(end.status().ending().exitCode), 0);
  close(fds[0]);
}

TEST(PosixKeyboard, CtrlCEndsWith255) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  ASSERT_EQ(write(fds[1], "\x03", 1), 1);
  auto keyboard = NewPosixKeyboard(fds[0]);
  auto key = keyboard->ReadKey();
  ASSERT_FALSE(key.ok());
  EXPECT_EQ(platform::ToInt(key.status().ending().exitCode), 255);
  close(fds[0]);
  close(fds[1]);
}

TEST(Utf8Locale, FollowsTheEnvironmentsOrder) {
  setenv("LC_ALL", "", 1);
  setenv("LC_CTYPE", "en_US.utf8", 1);
  setenv("LANG", "C", 1);
  EXPECT_TRUE(Utf8Locale());
  setenv("LC_ALL", "POSIX", 1);
  EXPECT_FALSE(Utf8Locale());
  unsetenv("LC_ALL");
  unsetenv("LC_CTYPE");
  setenv("LANG", "de_DE.UTF-8", 1);
  EXPECT_TRUE(Utf8Locale());
  unsetenv("LANG");
}

}  // namespace
}  // namespace platform::posix
