#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/posix/posix_platform.h"
#include "platform/posix/system.h"
#include "tests/support/sysop_pty.h"

namespace platform::posix {
namespace {

using testing_support::SysopPty;

TEST(PosixConsole, TranslatesCodePage437OnAUtf8Terminal) {
  setenv("LC_ALL", "C.UTF-8", 1);
  SysopPty pty;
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
  SysopPty pty;
  auto console = NewPosixConsole(pty.slave());
  console->Write("\xdb");
  console->Flush();
  EXPECT_EQ(pty.Received(), "\xdb");
  unsetenv("LC_ALL");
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
