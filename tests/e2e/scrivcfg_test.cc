// The built configuration tool run as a process: keys on standard input
// through a pipe, or a pty as its terminal; the screens it leaves checked in
// a real terminal emulator, the file it writes read back by the door's own
// reader.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/fake/fake_platform.h"
#include "shared/config_file/config_file.h"
#include "tests/support/monotonic_ms.h"
#include "tests/support/process.h"
#include "tests/support/temp_dir.h"
#include "tests/support/vterm_screen.h"

namespace {

using testing_support::RunOptions;
using testing_support::RunProgram;
using testing_support::RunResult;
using testing_support::TempDir;

constexpr char kCfg[] = "Scrivlet.cfg";

class Scrivcfg : public testing::Test {
 protected:
  RunResult Run(const std::string& keys) {
    RunOptions options;
    options.folder = dir.path();
    options.input = keys;
    return RunProgram(SCRIVCFG_BIN, {}, options);
  }

  // The file as the door reads it.
  std::optional<config_file::Configuration> ReadBack() {
    if (!dir.Exists(kCfg)) return std::nullopt;
    platform::fake::FakePlatform fake;
    fake.files.Put("Scrivlet.cfg", dir.Read(kCfg));
    auto config = config_file::ReadConfiguration(fake.files);
    if (!config.ok()) return std::nullopt;
    return *config;
  }

  TempDir dir;
};

TEST_F(Scrivcfg, QuitAtOnceWritesTheStartValues) {
  auto run = Run("Q");
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(dir.Read(kCfg), "\r\n14\r\n10\r\n");
  auto config = ReadBack();
  ASSERT_TRUE(config);
  EXPECT_EQ(config->doorSysDir.str(), "");
  EXPECT_EQ(config->authorColour, 14);
  EXPECT_EQ(config->messageColour, 10);
}

// The file found is the start: its values are shown, and a change of one
// keeps the others (replaced under its own name: still one file).
TEST_F(Scrivcfg, ExistingFileIsShownAndWhatIsNotChangedIsKept) {
  struct Case {
    std::string keys;
    std::string written;
  };
  const std::vector<Case> cases = {
      {"q", "/old/node\r\n3\r\n4\r\n"},
      {"212\rq", "/old/node\r\n12\r\n4\r\n"},
      {"1/new\rq", "/new\r\n3\r\n4\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    dir.Write("SCRIVLET.CFG", "/old/node\n3\n4\n");
    auto run = Run(c.keys);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_NE(run.out.find("\x1b[4;31H/old/node\x1b[9;31H3\x1b[10;31H4"), std::string::npos);
    EXPECT_EQ(dir.Read("SCRIVLET.CFG"), c.written);
    EXPECT_EQ(dir.Names().size(), 1u);
  }
}

// What Q saved, and where, is the last line.
TEST_F(Scrivcfg, QuitSaysWhatWasSavedAndWhere) {
  auto run = Run("1/srv/bbs/node1\r311\rq");
  EXPECT_EQ(run.exitCode, 0);
  const std::string saved = "\x1b[0m\x1b[25;1HSaved " + dir.path() +
                            "/Scrivlet.cfg: DOOR.SYS folder /srv/bbs/node1, colours 14 (names) "
                            "and 11 (messages).\r\n";
  ASSERT_GE(run.out.size(), saved.size());
  EXPECT_EQ(run.out.substr(run.out.size() - saved.size()), saved);
}

// The keys, as the door's --help lists its options; nothing is drawn or
// written.
TEST_F(Scrivcfg, HelpListsTheKeys) {
  RunOptions options;
  options.folder = dir.path();
  auto run = RunProgram(SCRIVCFG_BIN, {"--help"}, options);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.out.rfind("SCRIVCFG - the configuration tool of the Scrivlet door\r\n", 0), 0u);
  for (const char* key :
       {"\r\n    1 The folder", "\r\n    2 The colour of the names",
        "\r\n    3 The colour of the messages", "\r\n    Q Writes Scrivlet.cfg"}) {
    EXPECT_NE(run.out.find(key), std::string::npos) << key;
  }
  EXPECT_EQ(run.out.find("\x1b"), std::string::npos);
  EXPECT_EQ(run.err, "");
  EXPECT_TRUE(dir.Names().empty());
}

TEST_F(Scrivcfg, DirectoryChoice) {
  auto run = Run("1/srv/bbs/node 1\rq");
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(dir.Read(kCfg), "/srv/bbs/node 1\r\n14\r\n10\r\n");
  auto config = ReadBack();
  ASSERT_TRUE(config);
  EXPECT_EQ(config->doorSysDir.str(), "/srv/bbs/node 1");
}

TEST_F(Scrivcfg, ColourEntries) {
  struct Case {
    std::string keys;
    int16_t author;
    int16_t message;
  };
  const std::vector<Case> cases = {
      {"212\rq", 12, 10},        {"2 12 and text\rq", 12, 10}, {"2$E\rq", 14, 10},
      {"3+7\rq", 14, 7},         {"3\r\r 5\rq", 14, 5},        {"216\r-3\r0\r9\rq", 9, 10},
      {"21\r31\r2$f\rq", 15, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    std::filesystem::remove(dir / kCfg);  // each starts from the start values
    auto run = Run(c.keys);
    EXPECT_EQ(run.exitCode, 0);
    auto config = ReadBack();
    ASSERT_TRUE(config);
    EXPECT_EQ(config->authorColour, c.author);
    EXPECT_EQ(config->messageColour, c.message);
  }
}

TEST_F(Scrivcfg, EndsBeforeQuitWriteNothing) {
  struct Case {
    const char* name;
    std::string keys;
    int exitCode;
  };
  const std::vector<Case> cases = {
      {"not a number, then q", "1/bbs\r2x\rq", 255},
      {"a sign alone, then q", "3+\rq", 255},
      {"ctrl-c at the menu", "1/bbs\r\x03q", 255},
      {"ctrl-c in a field", "2\x03", 255},
      {"end of input", "1/bbs\r2", 255},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dir.Write(kCfg, "kept");
    auto run = Run(c.keys);
    EXPECT_EQ(run.exitCode, c.exitCode);
    EXPECT_EQ(dir.Read(kCfg), "kept");
    EXPECT_EQ(run.out.find("Run-time error"), std::string::npos);
  }
}

// A found file that the door could not read either: the tool stops at
// once with the door's report, and leaves it as it was.
TEST_F(Scrivcfg, FoundFileWithAColourThatIsNoNumberIsReported) {
  dir.Write(kCfg, "/bbs\r\n14\r\nred\r\n");
  auto run = Run("q");
  EXPECT_EQ(run.exitCode, 106);
  EXPECT_EQ(run.out,
            "\x1b[0m\x1b[25;1HRun-time error 106: invalid numeric format: Scrivlet.cfg (line 3, "
            "the message colour: not a number)\r\n");
  EXPECT_EQ(dir.Read(kCfg), "/bbs\r\n14\r\nred\r\n");
}

TEST_F(Scrivcfg, FileThatCannotBeCreatedGivesItsErrorNumber) {
  std::filesystem::create_directory(dir / kCfg);
  auto run = Run("q");
  EXPECT_EQ(run.exitCode, 5);
  EXPECT_NE(run.out.find("\x1b[25;1HRun-time error 5: "), std::string::npos);
}

TEST_F(Scrivcfg, KeysThatChangeNothingSendNothing) {
  auto plain = Run("q");
  // Page Down and F1 come as 0 and a scan code ("Q" and ";").
  const std::string ignored = std::string("0456789\r\x1b aZ\0Q\0;", 16);
  auto run = Run(ignored + "q");
  EXPECT_EQ(run.exitCode, 0);
  // Each ignored key costs only the move back to the answer field.
  std::string expected = plain.out;
  std::string moves;
  for (std::size_t i = 0; i < ignored.size(); ++i) moves += "\x1b[12;45H";
  expected.insert(expected.rfind("\x1b[12;45HQuit"), moves);
  EXPECT_EQ(run.out, expected);
  EXPECT_EQ(dir.Read(kCfg), "\r\n14\r\n10\r\n");
}

#ifdef SCRIV_HAVE_VTERM
using testing_support::VtermScreen;

// The fields the editor writes on the menu, after each kind of step.
TEST_F(Scrivcfg, ScreensAfterEachStep) {
  struct Step {
    const char* name;
    std::string keys;
    std::function<void(const VtermScreen&)> check;
  };
  auto expectColour = [](const VtermScreen& s, int row, int col, int count, int fg, bool bold) {
    for (int c = col; c < col + count; ++c) {
      SCOPED_TRACE(testing::Message() << "row " << row << " col " << c);
      EXPECT_FALSE(s.Cell(row, c).fgDefault);
      EXPECT_EQ(s.Cell(row, c).fg, fg);
      EXPECT_EQ(s.Cell(row, c).bold, bold);
    }
  };
  const std::string savedLine = "Saved " + dir.path() +
                                "/Scrivlet.cfg: DOOR.SYS folder /bbs/node1, colours 12 (names) "
                                "and 10 (messages).";
  const int savedRows = static_cast<int>(savedLine.size() + 79) / 80;
  const std::vector<Step> steps = {
      {"start", "",
       [&](const VtermScreen& s) {
         EXPECT_EQ(s.Text(15, 35, 11), "\x19 EXAMPLE \x19");
         for (int c = 35; c <= 45; ++c) EXPECT_TRUE(s.Cell(15, c).bold);  // colour 15
         EXPECT_EQ(s.Text(18, 9, 8), "Joe Blow");
         expectColour(s, 18, 9, 8, 3, true);  // 14: yellow
         EXPECT_EQ(s.Text(19, 9, 29), "Get stoned, drink wet cement!");
         expectColour(s, 19, 9, 29, 2, true);  // 10: light green
         EXPECT_EQ(s.Text(4, 31, 43), std::string(43, ' '));
         // The start values are shown as typed values are echoed.
         EXPECT_EQ(s.Text(9, 31, 2), "14");
         expectColour(s, 9, 31, 2, 6, false);
         EXPECT_EQ(s.Text(10, 31, 2), "10");
         expectColour(s, 10, 31, 2, 6, false);
         EXPECT_EQ(s.Text(12, 45, 4), "    ");
         EXPECT_EQ(s.Text(25, 1, 80), std::string(80, ' '));
       }},
      {"colour change", "212\r",
       [&](const VtermScreen& s) {
         EXPECT_EQ(s.Text(12, 45, 2), "..");
         expectColour(s, 12, 45, 2, 2, true);
         EXPECT_EQ(s.Text(9, 31, 2), "12");
         expectColour(s, 9, 31, 2, 6, false);  // echoed in cyan
         expectColour(s, 18, 9, 8, 1, true);   // 12: light red
         expectColour(s, 19, 9, 29, 2, true);
       }},
      {"one-digit colour", "212\r37\r",
       [&](const VtermScreen& s) {
         EXPECT_EQ(s.Text(10, 31, 2), "7.");
         EXPECT_EQ(s.Text(19, 9, 29), "Get stoned, drink wet cement!");
         EXPECT_TRUE(s.Cell(19, 9).fgDefault);  // 7: the default colour
         EXPECT_FALSE(s.Cell(19, 9).bold);
       }},
      {"path", "1/bbs/node1\r",
       [&](const VtermScreen& s) {
         EXPECT_EQ(s.Text(4, 31, 43), "/bbs/node1" + std::string(33, '.'));
         expectColour(s, 4, 31, 10, 6, false);
         expectColour(s, 4, 41, 33, 2, true);
         EXPECT_EQ(s.Text(12, 45, 2), "..");
       }},
      // The line that says what was saved ends with a line end: the menu
      // moves up by the rows it takes.
      {"quit", "1/bbs/node1\r212\rq",
       [&](const VtermScreen& s) {
         EXPECT_EQ(s.Text(12 - savedRows, 45, 4), "Quit");
         expectColour(s, 12 - savedRows, 45, 4, 2, true);
         EXPECT_EQ(s.Text(4 - savedRows, 31, 10), "/bbs/node1");
         EXPECT_EQ(s.Text(9 - savedRows, 31, 2), "12");
         EXPECT_EQ(s.Text(25 - savedRows, 1, 80), savedLine.substr(0, 80));
       }},
  };
  // The menu around the fields stays as drawn, `up` rows higher.
  auto menuIntact = [](const VtermScreen& s, int up) {
    EXPECT_EQ(s.Text(4 - up, 9, 22), "1.Path To DOOR.SYS   :");
    EXPECT_EQ(s.Cell(4 - up, 74).glyph, 0xde);  // the panel's edge after the 43 cells
    EXPECT_EQ(s.Text(9 - up, 9, 22), "2.Color For User Name:");
    EXPECT_EQ(s.Text(9 - up, 33, 5), "     ");
    EXPECT_EQ(s.Text(9 - up, 38, 4), "1 2 ");
    EXPECT_EQ(s.Text(10 - up, 9, 22), "3.Color For Quote    :");
    EXPECT_EQ(s.Text(12 - up, 11, 33), "Enter Number to Change (Q Quits):");
    EXPECT_EQ(s.Cell(15 - up, 34).glyph, 0xdb);  // the bricks either side of the label
    EXPECT_EQ(s.Cell(15 - up, 46).glyph, 0xdb);
    EXPECT_EQ(s.Cell(18 - up, 7).glyph, 0xdd);
    EXPECT_EQ(s.Text(25, 1, 80), std::string(80, ' '));
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    std::filesystem::remove(dir / kCfg);
    auto run = Run(step.keys);
    VtermScreen screen;
    screen.Feed(run.out);
    step.check(screen);
    menuIntact(screen, std::string(step.name) == "quit" ? savedRows : 0);
    // Every way out leaves the attributes reset and the cursor on row 25.
    EXPECT_EQ(screen.CursorRow(), 25);
    EXPECT_EQ(screen.CursorCol(), 1);
    EXPECT_TRUE(screen.Pen().fgDefault);
    EXPECT_FALSE(screen.Pen().bold);
  }
}
#endif

// The tool killed (SIGKILL, which nothing can catch) at the system calls
// of its save, by strace: the file the door reads is always the old one or
// the new one, whole. Each run saves the same keys, so what an earlier run
// left counts as old for the next; a save after the kills leaves nothing
// of them behind.
TEST(ScrivcfgKilled, FileIsAlwaysTheOldOrTheNewOne) {
  constexpr char kStrace[] = "/usr/bin/strace";
  auto traced = [](std::vector<std::string> args) {
    args.insert(args.begin(), {"-f", "-o", "/dev/null"});
    return args;
  };
  RunOptions probe;
  probe.timeoutMs = 5000;
  if (access(kStrace, X_OK) != 0 ||
      RunProgram(kStrace, traced({"/bin/true"}), probe).exitCode != 0) {
    GTEST_SKIP() << "strace is not installed or may not trace here";
  }
  TempDir dir;
  const std::string old = "/old\r\n3\r\n4\r\n";
  // The colours are the old file's, which each run starts from.
  const std::string written = "/new\r\n3\r\n4\r\n";
  dir.Write(kCfg, old);
  // What a save killed before this test ran left behind.
  dir.Write(".Scrivlet.cfg.Ab12Cd", "/ha");
  struct Point {
    const char* name;
    std::vector<std::string> strace;
  };
  auto killAt = [](const std::string& call, int n) {
    return "inject=" + call + ":signal=KILL:when=" + std::to_string(n);
  };
  const std::vector<Point> points = {
      {"taking the lock", {"-e", killAt("flock", 1)}},
      {"removing what a killed save left", {"-e", killAt("unlink", 1)}},
      {"setting the new file's permissions", {"-e", killAt("fchmod", 1)}},
      {"cutting the file short", {"-e", killAt("ftruncate", 1)}},
      {"writing into the file itself", {"-P", dir / kCfg, "-e", killAt("write", 1)}},
      {"syncing the new file", {"-e", killAt("fsync", 1)}},
      {"renaming it over the old one", {"-e", killAt("rename", 1)}},
      {"syncing the folder after the rename", {"-e", killAt("fsync", 2)}},
  };
  for (const Point& point : points) {
    SCOPED_TRACE(point.name);
    std::vector<std::string> args = traced(point.strace);
    args.push_back(SCRIVCFG_BIN);
    RunOptions options;
    options.folder = dir.path();
    options.input = "1/new\rq";
    // LeakSanitizer, in the sanitizers' build, cannot work under a tracer.
    options.env = {"ASAN_OPTIONS=detect_leaks=0"};
    auto run = RunProgram(kStrace, args, options);
    // Killed (-1), or done when the save makes no such call.
    EXPECT_TRUE(run.exitCode == -1 || run.exitCode == 0) << run.exitCode << " " << run.err;
    std::string now = dir.Read(kCfg);
    EXPECT_TRUE(now == old || now == written) << "Scrivlet.cfg is \"" << now << "\"";
  }
  RunOptions options;
  options.folder = dir.path();
  options.input = "1/new\rq";
  EXPECT_EQ(RunProgram(SCRIVCFG_BIN, {}, options).exitCode, 0);
  EXPECT_EQ(dir.Read(kCfg), written);
  EXPECT_EQ(dir.Names(), std::vector<std::string>{kCfg});
}

// The tool with a pty as its terminal, as a sysop runs it.
class ScrivcfgOnPty : public testing::Test {
 protected:
  struct PtyRun {
    int exitCode = -1;
    std::string out;
    termios before{};
    termios during{};
    termios after{};
  };

  // Starts the tool, waits until it asks for a menu key, then does `act`
  // (with the pty's master side and the child's pid) and waits for the end.
  PtyRun Run(const std::function<void(int master, pid_t pid)>& act) {
    PtyRun result;
    int master = -1, slave = -1;
    winsize size{25, 80, 0, 0};
    if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) {
      ADD_FAILURE() << "openpty failed";
      return result;
    }
    tcgetattr(slave, &result.before);
    pid_t pid = fork();
    if (pid == 0) {
      setsid();
      ioctl(slave, TIOCSCTTY, 0);
      dup2(slave, 0);
      dup2(slave, 1);
      dup2(slave, 2);
      close(master);
      close(slave);
      testing_support::ExecProgram(SCRIVCFG_BIN, {}, dir.path(), {"LC_ALL=C"});
    }
    const long long started = testing_support::NowMs();
    auto drain = [&](int waitMs) {
      pollfd fd{master, POLLIN, 0};
      if (poll(&fd, 1, waitMs) > 0 && (fd.revents & POLLIN)) {
        char buffer[4096];
        ssize_t n = read(master, buffer, sizeof buffer);
        if (n > 0) result.out.append(buffer, static_cast<std::size_t>(n));
      }
    };
    int status = 0;
    bool ended = false;
    while (result.out.find("\x1b[12;45H") == std::string::npos &&
           testing_support::NowMs() - started < kLimitMs) {
      // A tool that ends before its menu (a file it cannot read) asks
      // for nothing.
      if (waitpid(pid, &status, WNOHANG) == pid) {
        ended = true;
        break;
      }
      drain(50);
    }
    tcgetattr(slave, &result.during);
    if (!ended) act(master, pid);
    while (!ended && waitpid(pid, &status, WNOHANG) == 0) {
      if (testing_support::NowMs() - started > kLimitMs) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        break;
      }
      drain(20);
    }
    drain(0);
    tcgetattr(slave, &result.after);
    close(master);
    close(slave);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
  }

  static void ExpectSameModes(const termios& a, const termios& b) {
    EXPECT_EQ(a.c_iflag, b.c_iflag);
    EXPECT_EQ(a.c_oflag, b.c_oflag);
    EXPECT_EQ(a.c_cflag, b.c_cflag);
    EXPECT_EQ(a.c_lflag, b.c_lflag);
    EXPECT_EQ(std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc), 0);
  }

  static void Type(int master, std::string_view keys) {
    ASSERT_EQ(write(master, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }

  static constexpr long long kLimitMs = 20000;
  TempDir dir;
};

TEST_F(ScrivcfgOnPty, TerminalIsRestoredOnEveryWayOut) {
  struct Case {
    const char* name;
    std::function<void(int, pid_t)> act;
    int exitCode;
    bool written;
  };
  const std::vector<Case> cases = {
      {"quit", [](int m, pid_t) { Type(m, "1/bbs\r2\x1b[A9\rq"); }, 0, true},
      {"ctrl-c", [](int m, pid_t) { Type(m, "2\x03"); }, 255, false},
      {"sigterm", [](int, pid_t pid) { kill(pid, SIGTERM); }, 255, false},
      {"sigint", [](int, pid_t pid) { kill(pid, SIGINT); }, 255, false},
      {"sighup", [](int, pid_t pid) { kill(pid, SIGHUP); }, 255, false},
      {"not a number, then ctrl-c", [](int m, pid_t) { Type(m, "3nine\r\x03"); }, 255, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(dir / kCfg);
    PtyRun run = Run(c.act);
    EXPECT_EQ(run.exitCode, c.exitCode);
    EXPECT_EQ(dir.Exists(kCfg), c.written);
    EXPECT_EQ(run.during.c_lflag & (ECHO | ICANON), 0u);  // it was in raw mode
    ExpectSameModes(run.before, run.after);
  }
}

// A file in the way that must not be written: the tool says so at once,
// leaves it as it was, and puts the terminal back.
TEST_F(ScrivcfgOnPty, FileThatCannotBeReplacedIsReported) {
  struct Case {
    const char* name;
    std::function<void(const TempDir&)> make;
    bool readerWaiting = false;  // a FIFO that something reads
  };
  auto fifo = [](const TempDir& d) { ASSERT_EQ(mkfifo((d / kCfg).c_str(), 0644), 0); };
  const std::vector<Case> cases = {
      {"FIFO", fifo},
      {"FIFO with a reader", fifo, true},
      {"read-only file",
       [](const TempDir& d) {
         d.Write(kCfg, "kept");
         ASSERT_EQ(chmod((d / kCfg).c_str(), 0444), 0);
       }},
  };
  const std::string report =
      "\x1b[0m\x1b[25;1HRun-time error 5: file access denied: Scrivlet.cfg\r\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(dir / kCfg);
    c.make(dir);
    int reader = c.readerWaiting ? open((dir / kCfg).c_str(), O_RDONLY | O_NONBLOCK) : -1;
    struct stat before {};
    ASSERT_EQ(stat((dir / kCfg).c_str(), &before), 0);
    PtyRun run = Run([](int m, pid_t) { Type(m, "1/new\rq"); });
    if (reader >= 0) close(reader);
    EXPECT_EQ(run.exitCode, 5);
    ASSERT_GE(run.out.size(), report.size());
    EXPECT_EQ(run.out.substr(run.out.size() - report.size()), report);
    ExpectSameModes(run.before, run.after);
    struct stat after {};
    ASSERT_EQ(stat((dir / kCfg).c_str(), &after), 0);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_ino, before.st_ino);
    if (S_ISREG(after.st_mode)) {
      EXPECT_EQ(dir.Read(kCfg), "kept");
    }
    EXPECT_EQ(dir.Names().size(), 1u);
  }
}

#ifdef SCRIV_HAVE_VTERM
TEST_F(ScrivcfgOnPty, CursorKeysInAFieldAreNotTyped) {
  // The up arrow is ignored, the left arrow removes the "x".
  PtyRun run = Run([](int m, pid_t) { Type(m, "2\x1b[A1x\x1b[D2\rq"); });
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(dir.Read(kCfg), "\r\n12\r\n10\r\n");
  testing_support::VtermScreen screen;
  screen.Feed(run.out);
  // Rows up: the line that says what was saved ended with a line end.
  const std::string saved = "Saved " + dir.path() +
                            "/Scrivlet.cfg: no DOOR.SYS folder (the door then needs /F), colours "
                            "12 (names) and 10 (messages).";
  const int up = static_cast<int>(saved.size() + 79) / 80;
  EXPECT_EQ(screen.Text(25 - up, 1, 80), saved.substr(0, 80));
  EXPECT_EQ(screen.Text(9 - up, 31, 2), "12");
  EXPECT_EQ(screen.Text(12 - up, 45, 4), "Quit");
  EXPECT_EQ(screen.CursorRow(), 25);
}

// The sysop's session: the values of the file found are on the menu; a
// colour typed as a word is refused with a line on the bottom row, and
// the field asks again; the line goes with the colour taken; Q says what
// was saved, and the path and the other colour are the file's still.
TEST_F(ScrivcfgOnPty, WordForAColourIsRefusedAndNothingTypedIsLost) {
  dir.Write(kCfg, "/srv/bbs/node1\r\n3\r\n4\r\n");
  std::string seen;
  testing_support::VtermScreen atStart, refused, taken;
  auto readUntil = [&seen](int master, const std::string& needle) {
    const long long started = testing_support::NowMs();
    while (seen.find(needle) == std::string::npos &&
           testing_support::NowMs() - started < kLimitMs) {
      pollfd fd{master, POLLIN, 0};
      if (poll(&fd, 1, 50) > 0 && (fd.revents & POLLIN)) {
        char buffer[4096];
        ssize_t n = read(master, buffer, sizeof buffer);
        if (n > 0) seen.append(buffer, static_cast<std::size_t>(n));
      }
    }
  };
  const std::string refusal = "\"red\" is not a whole number: type a colour from 1 to 15.";
  PtyRun run = Run([&](int m, pid_t) {
    Type(m, "2red\r");
    readUntil(m, refusal);
    readUntil(m, "\x1b[9;31H..\x1b[9;31H");
    Type(m, "12\r");
    readUntil(m, "\x1b[12;45H..");
    Type(m, "q");
  });
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(dir.Read(kCfg), "/srv/bbs/node1\r\n12\r\n4\r\n");
  const std::string out = run.out + seen;  // what the wait for the menu read, then the rest
  // The screen as the sysop saw it at each point.
  const std::size_t menu = out.find("\x1b[12;45H");
  const std::size_t asked = out.find(refusal);
  ASSERT_NE(menu, std::string::npos);
  ASSERT_NE(asked, std::string::npos);
  atStart.Feed(out.substr(0, menu));
  EXPECT_EQ(atStart.Text(4, 31, 14), "/srv/bbs/node1");
  EXPECT_EQ(atStart.Text(9, 31, 2), "3 ");
  EXPECT_EQ(atStart.Text(10, 31, 2), "4 ");
  const std::size_t again = out.find("\x1b[9;31H..\x1b[9;31H", asked);
  ASSERT_NE(again, std::string::npos);
  refused.Feed(out.substr(0, again + 20));
  EXPECT_EQ(refused.Text(25, 1, static_cast<int>(refusal.size())), refusal);
  EXPECT_EQ(refused.Text(9, 31, 7), "..     ");  // the word is wiped
  const std::size_t answered = out.find("\x1b[12;45H..", again);
  ASSERT_NE(answered, std::string::npos);
  taken.Feed(out.substr(0, answered));
  EXPECT_EQ(taken.Text(25, 1, 80), std::string(80, ' '));
  EXPECT_EQ(taken.Text(9, 31, 2), "12");
  EXPECT_NE(out.find("Saved " + dir.path() +
                     "/Scrivlet.cfg: DOOR.SYS folder /srv/bbs/node1, colours 12 (names) and 4 "
                     "(messages)."),
            std::string::npos);
}
#endif

}  // namespace
