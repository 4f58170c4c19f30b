// Both programs started with standard input, output or error closed, as
// `scrivlet <&-` or a careless wrapper starts them: each runs as usual or
// ends at once with its documented exit code, and never waits on a
// descriptor of its own that has taken a closed one's number.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/remote_door.h"
#include "tests/support/process.h"
#include "tests/support/temp_dir.h"

namespace {

using testing_support::RunOptions;
using testing_support::RunProgram;
using testing_support::TempDir;

constexpr char kNoDriver[] =
    "\r\n\x04 Fossil driver is not loaded.\r\n"
    "Tried standard input and output (/P-): one of them was closed.\r\n";

enum class Program { kStdioDoor, kLocalDoor, kTool };

TEST(ClosedStreams, EachProgramEndsWithItsAnswer) {
  struct Case {
    const char* name;
    Program program;
    std::vector<int> closed;
    std::string keys;
    int exitCode;
    // Door: the report on standard error, if any; tool: the file is written.
    std::string report;
    bool written = false;
  };
  const std::vector<Case> cases = {
      // The caller's line is standard input and output: without either
      // there is no line, as when a device cannot be opened.
      {"stdio caller without standard input", Program::kStdioDoor, {0}, "", 1, kNoDriver},
      {"stdio caller without standard output", Program::kStdioDoor, {1}, "", 1, kNoDriver},
      {"stdio caller without any", Program::kStdioDoor, {0, 1, 2}, "", 1, ""},
      // Standard error is the sysop's; the caller, whose input ends at
      // once, has hung up.
      {"stdio caller without standard error", Program::kStdioDoor, {2}, "", 0, ""},
      // A local session's keyboard without input ends as on a hang-up.
      {"local session without standard input", Program::kLocalDoor, {0}, "", 0, ""},
      {"local session without standard output", Program::kLocalDoor, {1}, "n", 0, ""},
      {"local session without standard error", Program::kLocalDoor, {2}, "n", 0, ""},
      {"local session without any", Program::kLocalDoor, {0, 1, 2}, "", 0, ""},
      // The tool's input ends before Q: nothing is written.
      {"tool without standard input", Program::kTool, {0}, "", 255, "", false},
      {"tool without standard output", Program::kTool, {1}, "q", 0, "", true},
      {"tool without standard error", Program::kTool, {2}, "q", 0, "", true},
      {"tool without any", Program::kTool, {0, 1, 2}, "", 255, "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    std::vector<std::string> args;
    if (c.program != Program::kTool) {
      dir.Write("Scrivlet.cfg", dir.path() + "\r\n14\r\n10\r\n");
      dir.Write("DOOR.SYS", remote_door::DoorSys("COM1:", "Ann Ly", "GR"));
      args = c.program == Program::kStdioDoor ? std::vector<std::string>{"/D", "/P-"}
                                              : std::vector<std::string>{"/L"};
    }
    RunOptions options;
    options.folder = dir.path();
    options.input = c.keys;
    options.closed = c.closed;
    // Only a hung program meets this limit; its exit code is then -1.
    options.timeoutMs = remote_door::kLimitMs;
    auto run = RunProgram(c.program == Program::kTool ? SCRIVCFG_BIN : SCRIVLET_BIN, args, options);
    EXPECT_EQ(run.exitCode, c.exitCode);
    if (c.program == Program::kTool) {
      EXPECT_EQ(dir.Read("Scrivlet.cfg"), c.written ? "\r\n14\r\n10\r\n" : "<missing>");
    } else {
      EXPECT_EQ(run.err, c.report);
      EXPECT_FALSE(dir.Exists("Scrivlet.Log")) << "nothing was posted";
    }
  }
}

// A remote session's local keyboard is /dev/null then, whose input ends at
// once: that is no hang-up of the caller, who is served as always, on a
// line that took none of the three numbers.
TEST(ClosedStreams, DoorWithoutAnyServesItsCaller) {
  remote_door::RemoteDoor run;
  run.Caller("COM1:", "Ann Ly", "GR");
  run.dir.Write("Scrivlet.idx", "");
  testing_support::StartOptions options;
  options.closed = {0, 1, 2};
  run.Start(remote_door::Channel::kPty, {"/D"}, options);
  ASSERT_TRUE(run.Await(remote_door::kQuestion));
  ASSERT_TRUE(run.line->Write("y"));
  ASSERT_TRUE(run.Await(">"));
  ASSERT_TRUE(run.line->Write("Still here\r"));
  EXPECT_EQ(run.Finish(), 0);
  auto wall = remote_door::WallLines(run.dir);
  ASSERT_FALSE(wall.empty());
  EXPECT_EQ(wall.back(), "Still here\r");
}

}  // namespace
