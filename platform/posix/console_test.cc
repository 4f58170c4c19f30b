/*
 * Checks the console against real descriptors: a terminal, a pipe and a socket, each read back at
 * its other end. A console settles on translation when it is constructed, so the locale variables
 * are set before it is made. They belong to the whole process, so each test that sets them unsets
 * them at its end.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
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
  // With a UTF-8 locale set, only the pipe not being a terminal keeps the bytes as they are.
  setenv("LC_ALL", "C.UTF-8", 1);
  {
    auto console = NewPosixConsole(fds[1]);
    console->Write("A\xdb\x04");
  }
  // Zeroed and longer than the three bytes expected, so the string made from it ends after them.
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

// A screen written in pieces (the configuration menu is 6.5 KiB on a UTF-8
// terminal) leaves in one write at the wait after it: a socket of records
// shows each write as one record.
TEST(PosixConsole, WhatComesBetweenTwoWaitsIsOneWrite) {
  int fds[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, fds), 0);
  std::string screen;
  {
    auto console = NewPosixConsole(fds[1]);
    // 26 pieces of 255 bytes make 6630, well below the 64 KiB at which the console would write by
    // itself.
    for (int piece = 0; piece < 26; ++piece) {
      std::string bytes(255, static_cast<char>('a' + piece));
      console->Write(bytes);
      screen += bytes;
    }
    console->Flush();
  }
  std::string record(2 * screen.size(), '\0');
  // One call takes one record, so a screen split over several writes would give a smaller count
  // here.
  ssize_t n = recv(fds[0], record.data(), record.size(), MSG_DONTWAIT);
  ASSERT_EQ(n, static_cast<ssize_t>(screen.size()));
  record.resize(screen.size());
  EXPECT_EQ(record, screen);
  close(fds[0]);
  close(fds[1]);
}

TEST(Utf8Locale, FollowsTheEnvironmentsOrder) {
  setenv("LC_ALL", "", 1);
  setenv("LC_CTYPE", "en_US.utf8", 1);
  setenv("LANG", "C", 1);
  EXPECT_TRUE(Utf8Locale());
  // LC_ALL outranks LC_CTYPE, which still names UTF-8.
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
