// The built door run as a process, with pipes for its standard streams.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <filesystem>

#include "tests/support/process.h"
#include "tests/support/pty.h"
#include "tests/support/temp_dir.h"

namespace {

using testing_support::RunOptions;
using testing_support::RunProgram;
using testing_support::TempDir;

// Gives each test a fresh temporary folder that the door runs in, so the files a test writes
// before calling Door are the ones that run finds. Door waits for the program to end and returns
// its exit code with standard output and standard error kept apart, which lets the tests check
// which of the two a message went to.
class DoorProcess : public testing::Test {
 protected:
  testing_support::RunResult Door(std::vector<std::string> args, std::string input = "") {
    RunOptions options;
    options.folder = dir.path();
    options.input = std::move(input);
    return RunProgram(SCRIVLET_BIN, args, options);
  }
  TempDir dir;
};

TEST_F(DoorProcess, HelpScreen) {
  auto run = Door({"/?"});
  EXPECT_EQ(run.exitCode, 0);
  // A search by rfind from position 0 can match only at the very start, so a result of 0 means
  // "begins with" and anything else gives npos.
  EXPECT_EQ(run.out.rfind("SCRIVLET", 0), 0u);
  EXPECT_NE(run.out.find("\r\n\r\n    /? Displays this screen (Duh!)\r\n\r\n"), std::string::npos);
  // The original lines as they were, then the options added since.
  EXPECT_NE(run.out.find("/C Turns censoring on.\r\n\r\n    /L Run in Local mode.\r\n\r\n"
                         "    /N Use NORM graphics.\r\n\r\n    /F"),
            std::string::npos);
  const std::string last = "(/P-: stdin and stdout).\r\n\r\nScrivlet version " SCRIV_VERSION "\r\n";
  // Stops the test when the output is shorter than the expected ending: the unsigned subtraction
  // below would wrap round to a huge offset and substr would throw.
  ASSERT_GE(run.out.size(), last.size());
  EXPECT_EQ(run.out.substr(run.out.size() - last.size()), last);
  EXPECT_EQ(run.err, "");
}

TEST(ProgramVersion, EachProgramNamesItselfAndTheVersion) {
  // std::pair turns both string literals into const char*, so the two entries have one type
  // although their texts differ in length, as the braced list needs.
  for (auto [program, line] : {std::pair{SCRIVLET_BIN, "scrivlet " SCRIV_VERSION "\n"},
                               std::pair{SCRIVCFG_BIN, "scrivcfg " SCRIV_VERSION "\n"}}) {
    TempDir dir;
    RunOptions options;
    options.folder = dir.path();
    auto run = RunProgram(program, {"--version"}, options);
    EXPECT_EQ(run.exitCode, 0) << program;
    EXPECT_EQ(run.out, line);
    EXPECT_EQ(run.err, "");
    // Nothing was made in the folder (scrivcfg writes its file only on Q).
    EXPECT_TRUE(dir.Names().empty()) << program;
  }
}

TEST_F(DoorProcess, MissingConfiguration) {
  auto run = Door({"/L"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.out, "Config file not found, run SCRIVCFG.EXE\r\nNo Scrivlet.cfg in " + dir.path() +
                         " (the folder the door runs in): run scrivcfg there to write it.\r\n");
}

TEST_F(DoorProcess, MissingDoorSys) {
  dir.Write("SCRIVLET.CFG", dir.path() + "/node1\r\n14\r\n10\r\n");
  auto run = Door({});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.out, "DOOR.SYS not found. Run SCRIVCFG.EXE\r\nNo DOOR.SYS or DOOR32.SYS in " +
                         dir.path() +
                         "/node1 (Scrivlet.cfg line 1): set the folder with scrivcfg, or name the "
                         "drop file with /F.\r\n");
}

TEST_F(DoorProcess, LineThatCannotBeOpenedMeansNoDriver) {
  // With the configuration and the drop file both in place, the run gets as far as opening the
  // line, the only step left to fail.
  dir.Write("Scrivlet.cfg", dir.path() + "\r\n14\r\n10\r\n");
  dir.Write("door.sys", "COM1:\r\n");
  auto run = Door({"/P" + dir.path() + "/no-such-device"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.out,
            "\r\n\x04 Fossil driver is not loaded.\r\nTried " + dir.path() +
                "/no-such-device (the /P option): it cannot be opened for reading and "
                "writing. If the BBS hands the caller on standard input and output, give /P-.\r\n");
}

TEST_F(DoorProcess, BadColourIsRunTimeError106) {
  dir.Write("Scrivlet.cfg", "\r\nyellow\r\n10\r\n");
  auto run = Door({"/L"});
  EXPECT_EQ(run.exitCode, 106);
  EXPECT_EQ(run.out,
            "Run-time error 106: invalid numeric format: Scrivlet.cfg (line 2, the author colour: "
            "not a number)\r\n");
}

TEST_F(DoorProcess, UnreadableConfigurationIsRunTimeError5) {
  // A folder under the configuration's name is there but cannot be read as a file, so the door
  // ends with 5, not with the 0 of a missing configuration.
  std::filesystem::create_directory(dir / "scrivlet.cfg");
  auto run = Door({"/L"});
  EXPECT_EQ(run.exitCode, 5);
  EXPECT_EQ(run.out.rfind("Run-time error 5: ", 0), 0u);
}

TEST_F(DoorProcess, StdioCallerKeepsStandardOutputForTheCaller) {
  // The same missing configuration as under /L, but here standard output belongs to the caller, so
  // the message must move to standard error.
  auto run = Door({"/P-"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "Config file not found, run SCRIVCFG.EXE\r\nNo Scrivlet.cfg in " + dir.path() +
                         " (the folder the door runs in): run scrivcfg there to write it.\r\n");
}

// On a UTF-8 terminal the 04 hex that opens the missing driver's message
// shows as its code page 437 glyph, a diamond, on standard output and, under
// /P-, on standard error alike.
TEST_F(DoorProcess, MissingDriverShowsItsDiamondOnAUtf8Terminal) {
  dir.Write("Scrivlet.cfg", dir.path() + "\r\n14\r\n10\r\n");
  dir.Write("door.sys", "COM1:\r\n");
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"/P" + dir.path() + "/no-such-device"},
        std::vector<std::string>{"/P-"}}) {
    SCOPED_TRACE(args[0]);
    // A new terminal for each round, so that what it received comes from one run only.
    testing_support::PtyPair pty;
    termios modes{};
    tcgetattr(pty.slaveFd(), &modes);
    // With OPOST left on, the terminal could turn each LF into CR LF, and the door's own CR LF
    // would arrive as CR CR LF.
    modes.c_oflag &= ~static_cast<tcflag_t>(OPOST);  // the bytes as written
    tcsetattr(pty.slaveFd(), TCSANOW, &modes);
    const bool stdio = args[0] == "/P-";
    pid_t pid = fork();
    if (pid == 0) {
      // Under /P- the caller's line is closed, so that the line cannot be
      // opened; the sysop's terminal is standard error.
      int none = open("/dev/null", O_RDWR);
      // /dev/null is opened before this close: in the other order open would take the lowest free
      // number, 0, and standard input would be open again.
      if (stdio) {
        close(0);
      } else {
        dup2(none, 0);
      }
      // Under /P- only standard error leads to the terminal, so the text read there proves which
      // stream carried it.
      dup2(stdio ? none : pty.slaveFd(), 1);
      dup2(pty.slaveFd(), 2);
      testing_support::ExecProgram(SCRIVLET_BIN, args, dir.path(), {"LC_ALL=C.UTF-8"});
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // A door killed by a signal counts as -1, which cannot pass for the expected exit code 1.
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 1);
    pty.ReadFor(200);
    // The single byte 04 must arrive as the three bytes E2 99 A6, the UTF-8 form of U+2666.
    EXPECT_EQ(pty.received().rfind("\r\n\u2666 Fossil driver is not loaded.\r\nTried ", 0), 0u)
        << pty.received();
  }
}

}  // namespace
