/*
 * Drives whole door runs on an in-memory platform and compares the exit code and the exact bytes
 * written to the console, standard error, the caller's line and the stored files. A test fills the
 * fake's files and queues the caller's keys, calls RunDoor, then reads what the fake recorded.
 * Runs that stop early are judged by their message and by whether the line was opened, complete
 * ones by the wall and log they leave. Recordings pile up within one fake, so a second run needs
 * them cleared or a fake of its own.
 */
#include "door/session/run_door.h"

#include <gtest/gtest.h>

#include <map>

#include "platform/fake/fake_platform.h"
#include "tests/support/crlf_lines.h"
#include "tests/support/drop_files.h"
#include "tests/support/remote_caller.h"

namespace session {
namespace {

// Compared with the whole screen, so a change to an option's text, a blank line or a CR LF in the
// help must be made here too. SCRIV_VERSION has to be a string literal for the pieces to join.
constexpr char kHelp[] =
    "SCRIVLET - the graffiti wall door\r\n\r\n"
    "Command line parameters:\r\n\r\n"
    "    /? Displays this screen (Duh!)\r\n\r\n"
    "    /D For new DOOR.SYS that supports RIP. Refer to docs.\r\n\r\n"
    "    /A Allow users to post anonymously.\r\n\r\n"
    "    /C Turns censoring on.\r\n\r\n"
    "    /L Run in Local mode.\r\n\r\n"
    "    /N Use NORM graphics.\r\n\r\n"
    "    /F<path> The drop file (DOOR.SYS, DOOR32.SYS) or its folder.\r\n\r\n"
    "    /I<minutes> Ends the call after that long without a key (0: never; 5).\r\n\r\n"
    "    /T The caller is a telnet client on a bare TCP listener.\r\n\r\n"
    "    /U The caller's terminal speaks UTF-8 (/UA: ask the terminal).\r\n\r\n"
    "    /E<entries> A caller holding that many wall entries may not post again.\r\n\r\n"
    "    /W<minutes> A caller who posted that recently may not post again.\r\n\r\n"
    "    /G Sends your own display files in place of the built-in screens.\r\n\r\n"
    "    /P<path> The caller's line: a device, pty or FIFO (/P-: stdin and stdout).\r\n\r\n"
    "Scrivlet version " SCRIV_VERSION "\r\n";

constexpr char kNoConfig[] =
    "Config file not found, run SCRIVCFG.EXE\r\n"
    "No Scrivlet.cfg in /door (the folder the door runs in): run scrivcfg there to write it.\r\n";

// GoogleTest builds a new fixture for each test, so files and recordings in the fake never carry
// over from one test to the next.
class RunDoorTest : public testing::Test {
 protected:
  int Run(std::vector<std::string> parameters) { return RunDoor(fake.platform, parameters); }
  platform::fake::FakePlatform fake;
};

TEST_F(RunDoorTest, HelpScreenAfterTheStartTone) {
  EXPECT_EQ(Run({"/?", "/L"}), 0);
  EXPECT_EQ(fake.screen.written, kHelp);
  // Exact lists: one tone, then silence, with a single 200 ms sleep in the whole run. Any further
  // sound or wait before the help screen would fail here.
  EXPECT_EQ(fake.speaker.events, (std::vector<std::string>{"tone 2000", "silence"}));
  EXPECT_EQ(fake.clock.sleeps, std::vector<int>{200});
  EXPECT_TRUE(fake.channels.opened.empty());
}

TEST_F(RunDoorTest, HelpAfterLocalOption) {
  EXPECT_EQ(Run({"/L", "/?"}), 0);
  EXPECT_EQ(fake.screen.written, kHelp);
}

TEST_F(RunDoorTest, LongHelpWordGivesTheHelpScreen) {
  EXPECT_EQ(Run({"--help"}), 0);
  EXPECT_EQ(fake.screen.written, kHelp);
}

// Ends in a bare LF, unlike the CR LF of the other console texts, and the run stops before the
// tone, whatever option follows.
TEST_F(RunDoorTest, VersionIsOneLineWithoutTheTone) {
  EXPECT_EQ(Run({"--version", "/L"}), 0);
  EXPECT_EQ(fake.screen.written, "scrivlet " SCRIV_VERSION "\n");
  EXPECT_TRUE(fake.speaker.events.empty());
  EXPECT_TRUE(fake.channels.opened.empty());
}

TEST_F(RunDoorTest, BadIdleValueIsReportedAndTheRunGoesOn) {
  EXPECT_EQ(Run({"/L", "/Isoon"}), 0);
  // With a start position of 0, rfind can match only at the very beginning, so this demands that
  // the notice comes before all other output.
  EXPECT_EQ(fake.screen.written.rfind(
                "Ignored /Isoon: /I takes minutes from 0 to 1440 (0: no idle limit).\r\n", 0),
            0u);
  // No configuration was put into the fake, so meeting this message shows that the run carried on
  // past the bad option.
  EXPECT_NE(fake.screen.written.find("Config file not found"), std::string::npos);
}

TEST_F(RunDoorTest, MissingConfigurationEndsWithItsMessage) {
  for (auto parameters : {std::vector<std::string>{"/L"}, std::vector<std::string>{}}) {
    // The screen recording grows from run to run; without the clearing, the second comparison
    // would see the message twice.
    fake.screen.written.clear();
    EXPECT_EQ(Run(parameters), 0);
    EXPECT_EQ(fake.screen.written, kNoConfig);
  }
  // Not cleared between the two runs, so it covers both: the configuration is needed before the
  // caller's line is opened.
  EXPECT_TRUE(fake.channels.opened.empty());
}

TEST_F(RunDoorTest, RemoteRunNeedsDoorSys) {
  fake.files.Put("Scrivlet.cfg", "/bbs/node1\r\n14\r\n10\r\n");
  EXPECT_EQ(Run({}), 0);
  EXPECT_EQ(fake.screen.written,
            "DOOR.SYS not found. Run SCRIVCFG.EXE\r\n"
            "No DOOR.SYS or DOOR32.SYS in /bbs/node1 (Scrivlet.cfg line 1): set the folder with "
            "scrivcfg, or name the drop file with /F.\r\n");
  EXPECT_TRUE(fake.channels.opened.empty());

  fake.screen.written.clear();
  // The name is in lower case on purpose: the drop file is found whatever its case.
  fake.files.Put("/bbs/node1/door.sys", "COM1:\r\n");
  fake.files.Put("Scrivlet.asc", "");
  EXPECT_EQ(Run({}), 0);
  EXPECT_EQ(fake.screen.written.find("DOOR.SYS not found"), std::string::npos);
  // The first run opened nothing, so the one opening belongs to this run, which got past the drop
  // file.
  EXPECT_EQ(fake.channels.opened.size(), 1u);
}

TEST_F(RunDoorTest, LocalRunNeedsNoDoorSys) {
  fake.files.Put("Scrivlet.cfg", "/nowhere\r\n14\r\n10\r\n");
  EXPECT_EQ(Run({"/L"}), 0);
  EXPECT_EQ(fake.screen.written.find("DOOR.SYS not found"), std::string::npos);
  EXPECT_NE(fake.screen.written.find("Do ya wanna"), std::string::npos);
}

// The fake clock's sleep reports the interrupt. There is no configuration either, yet its message
// does not appear, so the run ended at the tone and went no further.
TEST_F(RunDoorTest, InterruptDuringTheToneEndsWith255) {
  fake.clock.interruptWith = platform::Status::Interrupted();
  EXPECT_EQ(Run({"/L"}), 255);
  EXPECT_EQ(fake.screen.written, "");
}

TEST_F(RunDoorTest, LocalRunTouchesNoPort) {
  fake.files.Put("Scrivlet.cfg", "\r\n14\r\n10\r\n");
  EXPECT_EQ(Run({"/L"}), 0);
  EXPECT_TRUE(fake.channels.opened.empty());
  EXPECT_TRUE(fake.keyboard.started);
}

TEST_F(RunDoorTest, MissingDriverEndsWithExitCode1) {
  fake.files.Put("Scrivlet.cfg", "/bbs\r\n14\r\n10\r\n");
  fake.files.Put("/bbs/DOOR.SYS", "COM1:\r\n");
  // Makes opening the line fail. That ends with 1, whereas a missing drop file ends with 0.
  fake.channels.present = false;
  EXPECT_EQ(Run({}), 1);
  // The device number is one less than the port's: COM1 is tried as /dev/ttyS0, COM2 as
  // /dev/ttyS1.
  EXPECT_EQ(fake.screen.written,
            "\r\n\x04 Fossil driver is not loaded.\r\nTried /dev/ttyS0 (COM1 in the drop file): "
            "it cannot be opened for reading and writing. If the BBS hands the caller on standard "
            "input and output, give /P-.\r\n");
  EXPECT_EQ(fake.channels.line.sent, "");
}

// The sysop's messages at the start say where the door looked and what to
// do: run scrivcfg, give /F, or give /P- for a caller on standard input.
TEST(SysopMessages, NameWhatWasSearchedOrTried) {
  // Expected wherever a device or descriptor fails, but not in the /P- case, where the caller has
  // been given that way already.
  constexpr char kHint[] =
      " If the BBS hands the caller on standard input and output, give /P-.\r\n";
  struct Case {
    const char* name;
    std::map<std::string, std::string> files;
    std::vector<std::string> parameters;
    std::string console;  // standard error under /P-, else standard output
    int exitCode;
  };
  const std::string cfg = "/bbs/node1\r\n14\r\n10\r\n";
  const std::string doorSys = "COM2:\r\n";
  const std::vector<Case> cases = {
      {"no folder in the configuration",
       {{"Scrivlet.cfg", "\r\n14\r\n10\r\n"}},
       {},
       "DOOR.SYS not found. Run SCRIVCFG.EXE\r\nNo DOOR.SYS or DOOR32.SYS in / (Scrivlet.cfg line "
       "1): set the folder with scrivcfg, or name the drop file with /F.\r\n",
       0},
      {"a relative folder, its control bytes as blanks",
       {{"Scrivlet.cfg", "nodes\\\x1b[2J\r\n14\r\n10\r\n"}},
       {"/P-"},
       "DOOR.SYS not found. Run SCRIVCFG.EXE\r\nNo DOOR.SYS or DOOR32.SYS in /door/nodes/ [2J "
       "(Scrivlet.cfg line 1): set the folder with scrivcfg, or name the drop file with /F.\r\n",
       0},
      {"/F names a folder without a drop file",
       {{"Scrivlet.cfg", cfg}, {"/bbs/node1/DOOR.SYS", doorSys}, {"node7/notes.txt", ""}},
       {"/Fnode7"},
       "No DOOR.SYS or DOOR32.SYS in /door/node7\r\n",
       0},
      {"/F names nothing",
       {{"Scrivlet.cfg", cfg}, {"/bbs/node1/DOOR.SYS", doorSys}},
       {"/F/bbs/node9"},
       "No DOOR.SYS or DOOR32.SYS at /bbs/node9\r\n",
       0},
      {"the drop file's port",
       {{"Scrivlet.cfg", cfg}, {"/bbs/node1/door.sys", doorSys}},
       {},
       std::string("\r\n\x04 Fossil driver is not loaded.\r\nTried /dev/ttyS1 (COM2 in the drop "
                   "file): it cannot be opened for reading and writing.") +
           kHint,
       1},
      {"the /P option's device",
       {{"Scrivlet.cfg", cfg}, {"/bbs/node1/door.sys", doorSys}},
       {"/P/dev/ttyUSB0"},
       std::string("\r\n\x04 Fossil driver is not loaded.\r\nTried /dev/ttyUSB0 (the /P option): "
                   "it cannot be opened for reading and writing.") +
           kHint,
       1},
      {"standard input and output",
       {{"Scrivlet.cfg", cfg}, {"/bbs/node1/door.sys", doorSys}},
       {"/P-"},
       "\r\n\x04 Fossil driver is not loaded.\r\nTried standard input and output (/P-): one of "
       "them was closed.\r\n",
       1},
      {"a DOOR32.SYS descriptor",
       {{"Scrivlet.cfg", cfg}, {"/bbs/node1/DOOR32.SYS", "1\r\n7\r\n"}},
       {},
       std::string("\r\n\x04 Fossil driver is not loaded.\r\nTried descriptor 7 (DOOR32.SYS line "
                   "2): it is not open for reading and writing.") +
           kHint,
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::fake::FakePlatform fake;
    for (const auto& [name, contents] : c.files) fake.files.Put(name, contents);
    // Matters only to the cases that get as far as the line; those without a drop file end before
    // it.
    fake.channels.present = false;
    EXPECT_EQ(RunDoor(fake.platform, c.parameters), c.exitCode);
    // Looks at the first parameter only, so a case with /P- must name it first.
    const bool stdio = !c.parameters.empty() && c.parameters[0] == "/P-";
    EXPECT_EQ(stdio ? fake.errors.written : fake.screen.written, c.console);
    EXPECT_EQ(stdio ? fake.screen.written : fake.errors.written, "");
    EXPECT_EQ(fake.channels.line.sent, "");
  }
}

// A parameter that is no option is named on the console, one line each,
// and the run goes on as if it were not there.
TEST_F(RunDoorTest, ParameterThatIsNoOptionIsNamedAndTheRunGoesOn) {
  fake.files.Put("Scrivlet.cfg", "\r\n14\r\n10\r\n");
  // The valid /L stands between two bad parameters and still takes effect. The ESC in the last one
  // is shown as a blank.
  EXPECT_EQ(Run({"/Z", "/L", "-\x1b]0;x"}), 0);
  const std::string named =
      "Ignored /Z: scrivlet has no such option (scrivlet --help lists them).\r\n"
      "Ignored - ]0;x: scrivlet has no such option (scrivlet --help lists them).\r\n";
  EXPECT_EQ(fake.screen.written.substr(0, named.size()), named);
  EXPECT_NE(fake.screen.written.find("Do ya wanna"), std::string::npos);

  platform::fake::FakePlatform stdio;
  EXPECT_EQ(RunDoor(stdio.platform, {"/P-", "/Y"}), 0);
  EXPECT_EQ(stdio.errors.written,
            "Ignored /Y: scrivlet has no such option (scrivlet --help lists them).\r\n" +
                std::string(kNoConfig));
  EXPECT_EQ(stdio.screen.written, "");
}

// Under /P- standard output is the caller's line, so a message for the sysop there would reach the
// caller. The local keyboard stays unused as well.
TEST_F(RunDoorTest, StdioCallerSendsSysopMessagesToStandardError) {
  EXPECT_EQ(Run({"/P-"}), 0);
  EXPECT_EQ(fake.screen.written, "");
  EXPECT_EQ(fake.errors.written, kNoConfig);
  EXPECT_FALSE(fake.keyboard.started);
}

// /L wins although it comes after /P-, so the message is back on the screen instead of standard
// error.
TEST_F(RunDoorTest, PortOptionIsIgnoredInLocalMode) {
  EXPECT_EQ(Run({"/P-", "/L"}), 0);
  EXPECT_EQ(fake.screen.written, kNoConfig);
}

// The number in the message is also the exit code. The second configuration line holds a word
// where a number belongs.
TEST_F(RunDoorTest, RunTimeErrorIsReportedWithItsNumber) {
  fake.files.Put("Scrivlet.cfg", "\r\nfourteen\r\n10\r\n");
  EXPECT_EQ(Run({"/L"}), 106);
  EXPECT_EQ(fake.screen.written,
            "Run-time error 106: invalid numeric format: Scrivlet.cfg (line 2, the author colour: "
            "not a number)\r\n");
}

// A remote ANSI caller (no probe under /D) on the fake platform: the
// configuration names /bbs, where the drop file is.
struct CallerRun {
  CallerRun(const std::string& dropName, const std::string& dropFile) {
    fake.files.Put("Scrivlet.cfg", "/bbs\r\n14\r\n10\r\n");
    fake.files.Put("/bbs/" + dropName, dropFile);
  }
  int Run(const std::string& callerBytes) {
    // Replaces whatever the line held. The keys are all queued before the run starts, so they must
    // be in the order in which the door asks for them.
    fake.channels.line.input.assign(callerBytes.begin(), callerBytes.end());
    return RunDoor(fake.platform, {"/D"});
  }
  // The wall file's lines, CR LF ends taken off.
  std::vector<std::string> Wall() const {
    // A missing wall file gives an empty list, which lets callers use empty() to ask whether
    // anything was saved.
    return testing_support::CrLfLines(fake.files.Contents("Scrivlet.idx").value_or(""));
  }

  platform::fake::FakePlatform fake;
};

std::string DoorSysFor(const std::string& name) {
  return testing_support::DoorSysWith({{1, "COM1:"}, {10, name}, {20, "GR"}});
}

// The drop file's name goes onto the wall with its control bytes as
// blanks, so that it reaches the next callers as text; the log names the
// caller as the drop file does.
TEST(CallerName, ControlBytesAreStoredAndShownAsBlanks) {
  struct Case {
    const char* name;
    std::string dropName;
    std::string dropFile;
    std::string given;
    std::string stored;
  } cases[] = {
      {"a window title", "DOOR.SYS", DoorSysFor("Evil\x1b]0;pwned\x07"), "Evil\x1b]0;pwned\x07",
       "Evil ]0;pwned "},
      {"a clear screen, a TAB and a DEL", "DOOR.SYS", DoorSysFor("\x1b[2J\tBob\x7f"),
       "\x1b[2J\tBob\x7f", " [2J Bob "},
      {"a DOOR32.SYS handle", "DOOR32.SYS",
       "1\r\n5\r\n38400\r\nBBS\r\n1\r\nReal Name\r\nHand\x1b[5mle\r\n10\r\n30\r\n1\r\n1\r\n",
       "Hand\x1b[5mle", "Hand [5mle"},
      {"code page 437 stays", "DOOR.SYS", DoorSysFor("\xb0Zo\xeb\xfe"), "\xb0Zo\xeb\xfe",
       "\xb0Zo\xeb\xfe"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CallerRun poster(c.dropName, c.dropFile);
    // The y accepts the offer to write; the rest, up to the return, is the posting.
    EXPECT_EQ(poster.Run("yhello\r"), 0);
    std::vector<std::string> wall = poster.Wall();
    // Twenty lines are ten entries of a name and a text each, the newest last, so this posting is
    // at 18 and 19. The check also guards the dereference of the wall file further down.
    ASSERT_EQ(wall.size(), 20u);
    EXPECT_EQ(wall[18], c.stored);
    EXPECT_EQ(wall[19], "hello\r");
    std::string log = poster.fake.files.Contents("Scrivlet.Log").value_or("");
    EXPECT_EQ(log.rfind(c.given + " on ", 0), 0u) << log;

    // The next caller sees the name as stored, on the caller's line and
    // on the local console.
    CallerRun next("DOOR.SYS", DoorSysFor("Ann"));
    // The next caller has a separate fake, so the wall must be carried over by hand.
    next.fake.files.Put("Scrivlet.idx", *poster.fake.files.Contents("Scrivlet.idx"));
    EXPECT_EQ(next.Run("n"), 0);
    // Row 20, column 9, then bright yellow, which is the configured author colour 14, and the
    // name.
    const std::string shown = "\x1b[20;9H\x1b[1;33m" + c.stored + "\r\n";
    EXPECT_NE(next.fake.channels.line.sent.find(shown), std::string::npos);
    EXPECT_NE(next.fake.screen.written.find(shown), std::string::npos);
  }
}

// The ban list is matched with the name as the drop file gives it.
TEST(CallerName, BanListMatchesTheNameAsGiven) {
  const std::string given = "Evil\x1b]0;pwned\x07";
  struct Case {
    const char* name;
    std::string listed;
    bool banned;
  } cases[] = {
      {"listed as given", given, true},
      {"listed as the wall shows it", "Evil ]0;pwned ", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CallerRun run("DOOR.SYS", DoorSysFor(given));
    run.fake.files.Put("Badusers.dat", "Someone\r\n" + c.listed + "\r\n");
    EXPECT_EQ(run.Run("yhello\r"), 0);
    // A banned caller is turned away before the line is opened, and still with exit code 0.
    EXPECT_EQ(run.fake.channels.opened.empty(), c.banned);
    EXPECT_EQ(run.Wall().empty(), c.banned);
  }
}

// A caller who hangs up while "Updating Scrivlet!" is shown has their
// posting saved; the run then ends as a hang-up does, without a closing
// screen.
TEST(HangUpAfterThePosting, PostingIsSavedAndTheRunEnds) {
  for (bool hangUp : {true, false}) {
    SCOPED_TRACE(hangUp ? "hang-up during the notice" : "no hang-up");
    CallerRun run("DOOR.SYS", DoorSysFor("Ann"));
    run.fake.channels.line.hangUpInPause = hangUp ? 1 : 0;
    EXPECT_EQ(run.Run("yhello\r"), 0);
    std::vector<std::string> wall = run.Wall();
    ASSERT_EQ(wall.size(), 20u);
    EXPECT_EQ(wall[18], "Ann");
    EXPECT_EQ(wall[19], "hello\r");
    EXPECT_EQ(run.fake.files.Contents("Scrivlet.Log"),
              "Ann on 03/07/2026 at 09:05:02 entered:\r\nhello\r\r\n");
    const std::string& local = run.fake.screen.written;
    // Searching from the last notice keeps the earlier screen clears out of the check below.
    std::size_t notice = local.rfind("Updating Scrivlet!");
    ASSERT_NE(notice, std::string::npos);
    // A clear after the notice belongs to the closing screen: it must be absent after a hang-up
    // and present without one.
    EXPECT_EQ(local.find("\x1b[2J", notice) == std::string::npos, hangUp);
  }
}

// A folder no save could write ends a remote run once the caller is known,
// before a byte reaches them: nothing they type is lost.
TEST(SetUpFault, RemoteRunEndsBeforeALineIsRead) {
  CallerRun run("DOOR.SYS", DoorSysFor("Ann"));
  // The empty name stands for the working folder, shown in the message as "./".
  run.fake.files.readOnlyFolders.insert("");
  EXPECT_EQ(run.Run("yhello\r"), 5);
  EXPECT_EQ(run.fake.screen.written, "Run-time error 5: file access denied: ./\r\n");
  EXPECT_EQ(run.fake.channels.line.sent, "");
  // "yhello" and its return are 7 bytes, so all of them are still queued.
  EXPECT_EQ(run.fake.channels.line.input.size(), 7u) << "the caller's keys were read";
}

}  // namespace
}  // namespace session
