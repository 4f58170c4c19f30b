// Both programs started by a wrapper that does not exec them, on the
// controlling terminal of the session (a pty, as BBS software or a sysop's
// terminal gives it): `timeout` without --foreground runs the program in a
// new process group, in the background of that terminal, where changing the
// terminal's modes would stop it. The program must run as it does in the
// foreground, and hand the terminal back to the shell when it ends.
#include <gtest/gtest.h>
#include <termios.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/e2e/remote_door.h"

namespace remote_door {
namespace {

// The shell leads the session and holds the terminal. Once the program has
// ended it reports the exit code and waits for a line, so that the test can
// see which process group holds the terminal by then.
constexpr char kWrapper[] =
    "timeout 20 \"$0\" \"$@\"; code=$?; echo \"[ended $code]\"; read -r line; exit $code";

struct Case {
  const char* name;
  const char* program;
  std::vector<std::string> args;
  std::string awaited;  // what the program shows once it waits for a key
  std::string keys;     // typed then
  // The configuration the run leaves after the folder's path (the tool
  // keeps the drop-file folder it found), when not empty.
  std::string written;
};

const Case kCases[] = {
    {"door for a stdio caller", SCRIVLET_BIN, {"/P-"}, kQuestion, "n", ""},
    {"configuration tool", SCRIVCFG_BIN, {}, "\x1b[12;45H", "q", "/node1\r\n14\r\n10\r\n"},
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class WrappedStart : public testing::TestWithParam<Case> {};

TEST_P(WrappedStart, RunsInTheBackgroundGroupAndGivesTheTerminalBack) {
  const Case& c = GetParam();
  RemoteDoor run;
  run.Caller("COM1:", "Ann Ly", "GR");
  run.pty = std::make_unique<testing_support::PtyPair>();
  run.line = run.pty.get();
  termios before{};
  ASSERT_EQ(tcgetattr(run.pty->slaveFd(), &before), 0);
  testing_support::StartOptions options;
  options.folder = run.dir.path();
  options.stdinFd = options.stdoutFd = run.pty->slaveFd();
  options.controllingTerminal = true;
  options.env = {"LC_ALL=C"};
  std::vector<std::string> args = {"-c", kWrapper, c.program};
  args.insert(args.end(), c.args.begin(), c.args.end());
  run.door = std::make_unique<testing_support::RunningProgram>("/bin/sh", args, options);

  ASSERT_TRUE(run.Await(c.awaited)) << "received: " << testing::PrintToString(run.line->received());
  // `run.door` is the shell: while the program runs, its own group, not the
  // shell's, holds the terminal.
  EXPECT_NE(run.pty->ForegroundGroup(), run.door->pid());
  ASSERT_TRUE(run.line->Write(c.keys));
  EXPECT_TRUE(run.Await("[ended 0]")) << testing::PrintToString(run.line->received());
  termios after{};
  ASSERT_EQ(tcgetattr(run.pty->slaveFd(), &after), 0);
  EXPECT_EQ(after.c_lflag, before.c_lflag) << "the terminal's modes are put back";
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
  // The shell (the session leader, its group's leader too) has the
  // terminal again, so its read is not a background read.
  EXPECT_EQ(run.pty->ForegroundGroup(), run.door->pid());
  ASSERT_TRUE(run.line->Write("\n"));
  EXPECT_EQ(run.Finish(), 0);
  EXPECT_EQ(run.door->err(), "");
  if (!c.written.empty()) {
    EXPECT_EQ(run.dir.Read("Scrivlet.cfg"), run.dir.path() + c.written);
  }
}

INSTANTIATE_TEST_SUITE_P(BackgroundGroup, WrappedStart, testing::ValuesIn(kCases), ParamName<Case>);

}  // namespace
}  // namespace remote_door
