/*
 * Drives the editor over a fake platform: a test queues keys, runs a step or the whole tool, then
 * compares screen bytes, stored values, recorded sleeps and files. EditorSteps keeps one Editor
 * and calls MenuStep once per choice, so values carry over within a test; EditorRun goes through
 * RunConfigEditor, from the file that is found to the exit code. Expected bytes are put together
 * from ExampleBytes, Echo and kAnswerDots, so a change in how a field or the sample is drawn must
 * be made there too. The fake screen keeps appending, hence the clearing between steps.
 */
#include "config_tool/config_editor.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/fake/fake_platform.h"
#include "shared/config_file/config_file.h"

namespace config_tool {
namespace {

using platform::fake::FakePlatform;

// Eleven cells wide, so each colour of the sweep covers the previous label exactly.
constexpr char kLabel[] = "\x19 EXAMPLE \x19";

// What ShowExample writes for the two colours, without its waits.
std::string ExampleBytes(const std::string& author, const std::string& message) {
  // Both sample lines are blanked before either is drawn; the 18 and 33 blanks are wider than the
  // 8 and 29 characters that follow.
  std::string out = "\x1b[18;9H" + std::string(18, ' ') + "\x1b[19;9H" + std::string(33, ' ');
  // The arguments are whole escape sequences, not numbers: colour 12 is passed as "\x1b[1;31m".
  out += "\x1b[18;9H" + author + "Joe Blow";
  out += "\x1b[19;9H" + message + "Get stoned, drink wet cement!";
  // Index i holds colour i + 1 in DOS order, which differs from ANSI order: 1 is blue (34) and 4
  // is red (31). Colours 7 and 15 use the default foreground, plain and bold, instead of code 37.
  const char* sweep[] = {"\x1b[0;34m", "\x1b[0;32m", "\x1b[0;36m", "\x1b[0;31m", "\x1b[0;35m",
                         "\x1b[0;33m", "\x1b[0;0m",  "\x1b[1;30m", "\x1b[1;34m", "\x1b[1;32m",
                         "\x1b[1;36m", "\x1b[1;31m", "\x1b[1;35m", "\x1b[1;33m", "\x1b[0;1m"};
  // The position is sent again for each colour, because writing the label moves the cursor past
  // it.
  for (const char* colour : sweep) out += std::string("\x1b[15;35H") + colour + kLabel;
  return out + "\x1b[1;32m";
}

// A line typed into a field: echoed in cyan, then the menu's colour again.
std::string Echo(const std::string& typed) {
  // An empty line echoes nothing, so no colour codes are expected around it.
  if (typed.empty()) return "\r\n";
  return "\x1b[0;36m" + typed + "\x1b[1;32m\r\n";
}

// The menu's answer field, put back to two dots after a choice is handled, with the cursor on the
// first dot so that the next key's echo covers it.
const std::string kAnswerDots = "\x1b[12;45H..\x1b[12;45H";

// Members are built in the order they are declared: the console takes parts of the fake, and the
// editor keeps a reference to the console, so the order must stay.
class EditorSteps : public testing::Test {
 protected:
  // Runs one MenuStep. The keys must hold the menu choice and, for a field, the line with its
  // closing \r; for a colour, every line up to one that is accepted.
  platform::Result<bool> Step(std::string_view keys) {
    fake.keyboard.Type(keys);
    return MenuStep(editor);
  }

  FakePlatform fake;
  terminal::LocalConsole console{fake.screen, fake.keyboard, fake.clock};
  Editor editor{console};
};

TEST_F(EditorSteps, StartsFromTheStartValues) {
  EXPECT_EQ(editor.values.doorSysDir.str(), "");
  EXPECT_EQ(editor.values.authorColour, 14);
  EXPECT_EQ(editor.values.messageColour, 10);
}

// The blanks at both ends belong to the folder and are kept. The 43 dots fill the field from
// column 31 to 73 before the cursor goes back to its start.
TEST_F(EditorSteps, DirectoryIsTakenAsTyped) {
  auto quit = Step("1 /BBS/Node 1 \r");
  ASSERT_TRUE(quit.ok());
  EXPECT_FALSE(*quit);
  EXPECT_EQ(editor.values.doorSysDir.str(), " /BBS/Node 1 ");
  EXPECT_EQ(fake.screen.written, "\x1b[12;45H1\x1b[4;31H" + std::string(43, '.') + "\x1b[4;31H" +
                                     Echo(" /BBS/Node 1 ") + kAnswerDots);
  EXPECT_TRUE(fake.clock.sleeps.empty());  // the example is not redrawn
}

// An empty line replaces the old folder instead of keeping it. Of the 141 characters typed next,
// the first 126 are stored: the slash and 125 letters.
TEST_F(EditorSteps, DirectoryMayBeEmptiedAndRunsPastTheField) {
  editor.values.doorSysDir = "/old";
  ASSERT_TRUE(Step("1\r").ok());
  EXPECT_EQ(editor.values.doorSysDir.str(), "");

  const std::string longPath = "/" + std::string(140, 'd');
  ASSERT_TRUE(Step("1" + longPath + "\r").ok());
  EXPECT_EQ(editor.values.doorSysDir.str(), longPath.substr(0, 126));
}

// The first key is the menu choice, the rest the number: "212" sets field 2 to 12. The second step
// shows that hexadecimal is taken ("$e" is 14) and that the redraw still uses the author colour
// stored before.
TEST_F(EditorSteps, ColourChoicesStoreTheNumberAndRedrawTheExample) {
  auto quit = Step("212\r");
  ASSERT_TRUE(quit.ok());
  EXPECT_FALSE(*quit);
  EXPECT_EQ(editor.values.authorColour, 12);
  EXPECT_EQ(editor.values.messageColour, 10);
  EXPECT_EQ(fake.screen.written, "\x1b[12;45H2\x1b[9;31H..\x1b[9;31H" + Echo("12") + kAnswerDots +
                                     ExampleBytes("\x1b[1;31m", "\x1b[1;32m"));
  EXPECT_EQ(fake.clock.sleeps, std::vector<int>(15, 50));

  fake.screen.written.clear();
  ASSERT_TRUE(Step("3$e\r").ok());
  EXPECT_EQ(editor.values.messageColour, 14);
  EXPECT_EQ(fake.screen.written, "\x1b[12;45H3\x1b[10;31H..\x1b[10;31H" + Echo("$e") + kAnswerDots +
                                     ExampleBytes("\x1b[1;31m", "\x1b[1;33m"));
}

// A number outside 1 to 15, or a word that is no number, is wiped from
// the field and refused on the bottom row, and the field asks again; the
// line goes once a colour is taken.
TEST_F(EditorSteps, EntryThatIsNoColourIsRefusedAndAskedAgain) {
  // One menu choice and six lines: five are refused inside the same MenuStep, and 7 ends it.
  ASSERT_TRUE(Step("216\r0\r-3\rred\r 1x  y\r7\r").ok());
  EXPECT_EQ(editor.values.authorColour, 7);
  const std::string dots = "\x1b[9;31H..\x1b[9;31H";
  // The reason goes to row 25, where \x1b[K removes what a longer earlier reason left behind; then
  // the field is overwritten with as many blanks as were typed.
  auto refused = [](const std::string& why, std::size_t typed) {
    return "\x1b[25;1H" + why + "\x1b[K\x1b[9;31H" + std::string(typed, ' ');
  };
  // The wipe counts the whole line, not the word: " 1x  y" is quoted as "1x" but takes 6 blanks.
  // Row 25 is emptied once 7 is accepted.
  const std::string fields =
      "\x1b[12;45H2" + dots + Echo("16") +
      refused("16 is not a colour: type one from 1 to 15.", 2) + dots + Echo("0") +
      refused("0 is not a colour: type one from 1 to 15.", 1) + dots + Echo("-3") +
      refused("-3 is not a colour: type one from 1 to 15.", 2) + dots + Echo("red") +
      refused("\"red\" is not a whole number: type a colour from 1 to 15.", 3) + dots +
      Echo(" 1x  y") + refused("\"1x\" is not a whole number: type a colour from 1 to 15.", 6) +
      dots + Echo("7") + "\x1b[25;1H\x1b[K" + kAnswerDots;
  // Only the start is compared, as the redrawn example follows it.
  EXPECT_EQ(fake.screen.written.substr(0, fields.size()), fields);
  EXPECT_EQ(fake.clock.sleeps.size(), 15u);  // one redraw, for the stored number
}

// A refused word is shown cut, its control bytes as blanks, and wiped
// from the field and the gap after it only, not from the colour samples.
TEST_F(EditorSteps, LongRefusedWordIsShownCut) {
  // The 31 characters are within the 32 allowed for a word, so the word is refused for not being a
  // number, not for its length. "$c" then ends the step with 12.
  ASSERT_TRUE(Step("3" + std::string(30, 'w') + "\x7f\r$c\r").ok());
  EXPECT_EQ(editor.values.messageColour, 12);
  // The quoted word stops after 20 characters. The wipe stops after 7 cells, columns 31 to 37,
  // though 31 characters were typed.
  const std::string refusal = "\x1b[25;1H\"" + std::string(20, 'w') +
                              "...\" is not a whole number: type a colour from 1 to 15.\x1b[K" +
                              "\x1b[10;31H" + std::string(7, ' ') + "\x1b[10;31H..";
  EXPECT_NE(fake.screen.written.find(refusal), std::string::npos);
}

// The key itself is not echoed; the word Quit stands in the answer field for either case.
TEST_F(EditorSteps, QuitKeys) {
  for (const char* key : {"Q", "q"}) {
    fake.screen.written.clear();
    auto quit = Step(key);
    ASSERT_TRUE(quit.ok());
    EXPECT_TRUE(*quit);
    EXPECT_EQ(fake.screen.written, "\x1b[12;45HQuit");
  }
}

TEST_F(EditorSteps, OtherKeysChangeNothingAndSendNothing) {
  // Page Down, F1 and the up arrow come as 0 and a scan code: "Q", ";" and
  // "H". The scan code is no choice.
  const std::string keys = std::string("0456789\r\x1b aZ") + std::string("\0Q\0;\0H", 6);
  fake.keyboard.Type(keys);
  // One step per byte, so a zero byte and its scan code are two steps, and the editor's
  // scanCodeNext has to last from one to the next. Otherwise the Q of Page Down would quit.
  for (std::size_t i = 0; i < keys.size(); ++i) {
    SCOPED_TRACE(i);
    fake.screen.written.clear();
    auto quit = MenuStep(editor);
    ASSERT_TRUE(quit.ok());
    EXPECT_FALSE(*quit);
    EXPECT_EQ(fake.screen.written, "\x1b[12;45H");
  }
  EXPECT_EQ(editor.values.doorSysDir.str(), "");
  EXPECT_EQ(editor.values.authorColour, 14);
  EXPECT_EQ(editor.values.messageColour, 10);
  EXPECT_TRUE(fake.clock.sleeps.empty());
}

// The keys include the \r that ends the line; without it the reader would still be waiting for
// input.
struct NumberCase {
  std::string keys;
  std::optional<int16_t> value;  // nullopt: not a whole number
};

TEST(ReadWholeNumber, Words) {
  const std::string zeros31(31, '0');
  // The limits worked out: 31 zeros and "5" make 32 characters and are read as 5, while one zero
  // more is refused although the value is the same. 65550 is 65536 + 14, so 16 bits leave 14. A
  // sign is taken before "$" but not after it.
  const std::vector<NumberCase> cases = {
      {"12\r", 12},
      {" 12 and text\r", 12},
      {"$E\r", 14},
      {"$0f\r", 15},
      {"+7\r", 7},
      {"-3\r", -3},
      {"+$A\r", 10},
      {"\r\r   \r9\r", 9},
      {"\t7\r", 7},  // the tab never reaches the line
      {zeros31 + "5\r", 5},
      {"65535\r", -1},  // kept in 16 bits
      {"$FFFF\r", -1},
      {"65550\r", 14},
      {"x\r", std::nullopt},
      {"$\r", std::nullopt},
      {"+\r", std::nullopt},
      {"-\r", std::nullopt},
      {"12x\r", std::nullopt},
      {"$G\r", std::nullopt},
      {"1.5\r", std::nullopt},
      {"$-1\r", std::nullopt},
      {"++1\r", std::nullopt},
      {zeros31 + "05\r", std::nullopt},  // 33 characters
      {std::string(33, '1') + "\r", std::nullopt},
  };
  // Each case gets its own console and line state, so nothing left of one line can reach the next.
  for (const NumberCase& c : cases) {
    SCOPED_TRACE(c.keys);
    FakePlatform fake;
    terminal::LocalConsole console(fake.screen, fake.keyboard, fake.clock);
    terminal::ConsoleLineState line;
    fake.keyboard.Type(c.keys);
    auto entry = ReadWholeNumber(console, line);
    // A word that is no number is still an ok result, with an empty value; a failed status is kept
    // for the end of input and the like.
    ASSERT_TRUE(entry.ok());
    EXPECT_EQ(entry->value, c.value);
    // The reader has used up the whole line, its \r included, also when the word was refused.
    EXPECT_FALSE(fake.keyboard.KeyWaiting());
  }
}

// The second call gives 3, not 2, since the first dropped the rest of its line. The word is "1",
// but typed counts all 5 characters of "1 2 x", which is what a caller needs to wipe the echo.
TEST(ReadWholeNumber, RestOfTheLineIsDropped) {
  FakePlatform fake;
  terminal::LocalConsole console(fake.screen, fake.keyboard, fake.clock);
  terminal::ConsoleLineState line;
  fake.keyboard.Type("1 2 x\r3\r");
  auto first = ReadWholeNumber(console, line);
  auto second = ReadWholeNumber(console, line);
  ASSERT_TRUE(first.ok());
  ASSERT_TRUE(second.ok());
  EXPECT_EQ(first->value, 1);
  EXPECT_EQ(first->word.str(), "1");
  EXPECT_EQ(first->typed, 5u);
  EXPECT_EQ(second->value, 3);
}

TEST(ShowExample, SweepsTheLabelWithAWaitAfterEachColour) {
  FakePlatform fake;
  terminal::LocalConsole console(fake.screen, fake.keyboard, fake.clock);
  std::vector<std::string> shownAtSleep;
  // Called as each wait begins; keeps the output from the last label position on, which is what
  // stands on the screen during that wait.
  fake.clock.onSleep = [&](int) {
    const std::string& out = fake.screen.written;
    shownAtSleep.push_back(out.substr(out.rfind("\x1b[15;35H")));
  };
  ASSERT_TRUE(ShowExample(console, 14, 10).ok());
  EXPECT_EQ(fake.screen.written, ExampleBytes("\x1b[1;33m", "\x1b[1;32m"));
  EXPECT_EQ(fake.clock.sleeps, std::vector<int>(15, 50));
  ASSERT_EQ(shownAtSleep.size(), 15u);
  EXPECT_EQ(shownAtSleep[0], std::string("\x1b[15;35H\x1b[0;34m") + kLabel);
  // The closing switch to colour 10 is missing from this piece, so it comes after the last wait.
  EXPECT_EQ(shownAtSleep[14], std::string("\x1b[15;35H\x1b[0;1m") + kLabel);
  // At least one flush per wait, or buffered colours would appear together after the waits.
  EXPECT_GE(fake.screen.flushes, 15);

  // Keys typed meanwhile wait for the menu.
  fake.keyboard.Type("2");
  // Makes the fake sleep report an interruption, which ShowExample must hand on instead of
  // finishing the sweep.
  fake.clock.interruptWith = platform::Status::Interrupted();
  auto interrupted = ShowExample(console, 1, 2);
  ASSERT_FALSE(interrupted.ok());
  EXPECT_EQ(ConfigExitCode(interrupted), 255);
  EXPECT_TRUE(fake.keyboard.KeyWaiting());
}

// The tool's exit codes as its manual lists them: 0 only once the file is
// written; any end before Q is 255, since nothing was written; a failing
// file or a colour that is not a number gives its error number.
TEST(ConfigExitCode, EachEndingGivesTheDocumentedNumber) {
  using platform::EndReason;
  using platform::ErrorNumber;
  using platform::Status;
  // Two groups: endings without an error number share 255, internal errors included, and a Failure
  // passes its own number through unchanged.
  struct Case {
    const char* what;
    Status status;
    int exitCode;
  } cases[] = {
      {"file written", Status::Ok(), 0},
      {"ctrl-c or a signal", Status::Interrupted(), 255},
      {"hang-up", Status::Hangup(), 255},
      {"end of input", Status::End(EndReason::kEndOfInput), 255},
      {"internal error", Status::End(EndReason::kInternalError), 255},
      {"colour not a number", Status::Failure(ErrorNumber::kInvalidNumber, "keyboard"), 106},
      {"file not found", Status::Failure(ErrorNumber::kFileNotFound, "a"), 2},
      {"path not found", Status::Failure(ErrorNumber::kPathNotFound, "a"), 3},
      {"too many open files", Status::Failure(ErrorNumber::kTooManyOpenFiles, "a"), 4},
      {"access denied", Status::Failure(ErrorNumber::kAccessDenied, "a"), 5},
      {"write fault", Status::Failure(ErrorNumber::kWriteFault, "a"), 101},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ConfigExitCode(c.status), c.exitCode) << c.what;
  }
}

// An empty part adds nothing. In the second call 200 + 50 leaves room for 5 more bytes, so
// "cdefgh" loses its h and the fourth text is dropped whole.
TEST(LocalWriteJoined, JoinsAndCutsAt255) {
  FakePlatform fake;
  terminal::LocalConsole console(fake.screen, fake.keyboard, fake.clock);
  LocalWriteJoined(console, "ab", "", "cd", "e");
  EXPECT_EQ(fake.screen.written, "abcde");
  fake.screen.written.clear();
  LocalWriteJoined(console, std::string(200, 'a'), std::string(50, 'b'), "cdefgh", "ij");
  EXPECT_EQ(fake.screen.written, std::string(200, 'a') + std::string(50, 'b') + "cdefg");
}

// The whole tool over the fakes.
class EditorRun : public testing::Test {
 protected:
  // Runs until Q or until the queued keys run out, which the tool sees as the end of its input.
  int Run(std::string_view keys) {
    fake.keyboard.Type(keys);
    return RunConfigEditor(fake.platform);
  }
  // Empty when no file of that name exists, which is how a test tells that nothing was written.
  std::optional<std::string> Written() const { return fake.files.Contents("Scrivlet.cfg"); }
  bool EndsWith(const std::string& tail) const {
    const std::string& out = fake.screen.written;
    // The size is checked first, since the subtraction below would wrap around on shorter output.
    return out.size() >= tail.size() &&
           out.compare(out.size() - tail.size(), tail.size(), tail) == 0;
  }

  FakePlatform fake;
};

TEST_F(EditorRun, QuitAtOnceWritesTheStartValuesWhenThereIsNoFile) {
  EXPECT_EQ(Run("Q"), 0);
  EXPECT_TRUE(fake.keyboard.started);
  // Three lines ended by CR LF: the folder, here empty, then the author and the message colour.
  EXPECT_EQ(Written(), "\r\n14\r\n10\r\n");
  EXPECT_EQ(fake.clock.sleeps.size(), 15u);
  EXPECT_TRUE(
      EndsWith("\x1b[12;45HQuit\x1b[0m\x1b[25;1HSaved /door/Scrivlet.cfg: no DOOR.SYS "
               "folder (the door then needs /F), colours 14 (names) and 10 (messages).\r\n"));
}

// The file found is where the tool starts: its values are shown in the
// fields before the example, and what is not changed is written back as
// it was.
TEST_F(EditorRun, StartsFromTheFileItFindsAndKeepsWhatIsNotChanged) {
  // The name is in capitals and the lines end in LF only: the tool finds the file all the same,
  // and writes CR LF under the name it found.
  fake.files.Put("SCRIVLET.CFG", "/srv/bbs/node1\n3\n4\n");
  EXPECT_EQ(Run("212\rq"), 0);
  EXPECT_EQ(fake.files.Contents("SCRIVLET.CFG"), "/srv/bbs/node1\r\n12\r\n4\r\n");
  EXPECT_EQ(fake.files.files.size(), 1u);  // replaced under its own name
  const std::string shown =
      "\x1b[0;36m\x1b[4;31H/srv/bbs/node1\x1b[9;31H3\x1b[10;31H4\x1b[18;9H" + std::string(18, ' ');
  EXPECT_NE(fake.screen.written.find(shown), std::string::npos);
  // Colour 3 is cyan, so the first example was drawn in the file's colour, before 12 was typed.
  EXPECT_NE(fake.screen.written.find("\x1b[18;9H\x1b[0;36mJoe Blow"), std::string::npos);
  EXPECT_TRUE(
      EndsWith("\x1b[0m\x1b[25;1HSaved /door/SCRIVLET.CFG: DOOR.SYS folder "
               "/srv/bbs/node1, colours 12 (names) and 4 (messages).\r\n"));
}

// A folder longer than its field is shown cut to the field, its control
// bytes as blanks, and kept whole; colours outside 1 to 15 are shown and
// kept as the file has them.
TEST_F(EditorRun, FoundValuesAreShownWithinTheirFields) {
  // The escape byte becomes one blank, as sending it would clear the menu: "/srv/ [2J" is 9 cells,
  // and 34 letters fill the field's 43. The file gets the original bytes back.
  const std::string folder = "/srv/\x1b[2J" + std::string(60, 'd');
  fake.files.Put("Scrivlet.cfg", folder + "\r\n0\r\n99\r\n");
  EXPECT_EQ(Run("q"), 0);
  EXPECT_EQ(Written(), folder + "\r\n0\r\n99\r\n");
  const std::string shown =
      "\x1b[4;31H/srv/ [2J" + std::string(34, 'd') + "\x1b[9;31H0\x1b[10;31H99";
  EXPECT_NE(fake.screen.written.find(shown), std::string::npos);
}

// A file the door could not read either stops the tool before the menu,
// with the door's report, and is left as it was.
TEST_F(EditorRun, FoundFileWithAColourThatIsNoNumberEndsWithError106) {
  fake.files.Put("Scrivlet.cfg", "/bbs\r\nred\r\n10\r\n");
  // The waiting q is not acted on; had the menu been reached, the result would be 0 and the file
  // rewritten.
  EXPECT_EQ(Run("q"), 106);
  EXPECT_EQ(Written(), "/bbs\r\nred\r\n10\r\n");
  EXPECT_EQ(fake.screen.written,
            "\x1b[0m\x1b[25;1HRun-time error 106: invalid numeric format: Scrivlet.cfg (line 2, "
            "the author colour: not a number)\r\n");
}

// The help screen lists the keys of the table the menu follows.
TEST(ShowHelp, ListsTheMenuKeys) {
  FakePlatform fake;
  terminal::LocalConsole console(fake.screen, fake.keyboard, fake.clock);
  ShowHelp(console);
  EXPECT_EQ(
      fake.screen.written,
      "SCRIVCFG - the configuration tool of the Scrivlet door\r\n\r\n"
      "Run it in the door's folder: it shows the values of Scrivlet.cfg there\r\n"
      "(no folder, 14 and 10 when there is none) and writes the file on Q.\r\n\r\n"
      "Keys at the menu:\r\n\r\n"
      "    1 The folder in which the BBS writes DOOR.SYS (the door uses it without /F).\r\n\r\n"
      "    2 The colour of the names on the wall, 1 to 15.\r\n\r\n"
      "    3 The colour of the messages on the wall, 1 to 15.\r\n\r\n"
      "    M Lists the wall's entries, and removes one you choose.\r\n\r\n"
      "    Q Writes Scrivlet.cfg and ends (Ctrl-C ends without writing).\r\n\r\n"
      "For scripts: scrivcfg --list lists the wall's entries, scrivcfg --remove N\r\n"
      "removes entry N (see scrivcfg(1)).\r\n\r\n"
      "Scrivcfg version " SCRIV_VERSION "\r\n");
  // Help neither waits nor starts the keyboard, so it ends by itself.
  EXPECT_TRUE(fake.clock.sleeps.empty());
  EXPECT_FALSE(fake.keyboard.started);
}

TEST_F(EditorRun, WrittenFileReadsBackInTheDoor) {
  // Three choices and Q in one run. The line after 2 begins with a blank and goes on after the
  // number; only 12 is taken from it.
  EXPECT_EQ(Run("1C:\\BBS\\NODE1\\\r2 12 and text\r3$E\rq"), 0);
  auto read = config_file::ReadConfiguration(fake.files);
  // The read can fail, or succeed without finding a file, hence the two checks here and the two
  // dereferences below.
  ASSERT_TRUE(read.ok() && read->has_value());
  const config_file::Configuration& config = **read;
  EXPECT_EQ(config.doorSysDir.str(), "C:\\BBS\\NODE1\\");
  EXPECT_EQ(config.authorColour, 12);
  EXPECT_EQ(config.messageColour, 14);
}

TEST_F(EditorRun, EndingsBeforeQuitWriteNothing) {
  // keyboardEnd is what the keyboard reports once the keys are used up; nullopt leaves the fake's
  // own end of input. The tail shows that the colours are reset and the cursor is parked on row 25
  // with no message after it.
  struct Case {
    const char* name;
    std::string keys;
    std::optional<platform::Status> keyboardEnd;
    int exitCode;
    std::string tail;
  };
  // In the first case x is refused and the field asks again, so the q is typed into the field and
  // does not quit.
  const std::vector<Case> cases = {
      {"not a number, then the end of input", "1/bbs\r2x\rq", std::nullopt, 255,
       "\x1b[0m\x1b[25;1H"},
      {"ctrl-c", "2", platform::Status::Interrupted(), 255, "\x1b[0m\x1b[25;1H"},
      {"end of input", "1/bbs\r", std::nullopt, 255, "\x1b[0m\x1b[25;1H"},
      {"hang-up", "1/bbs\r", platform::Status::Hangup(), 255, "\x1b[0m\x1b[25;1H"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakePlatform fresh;
    // A file with a folder line and no colours does not stop the tool, so each case gets as far as
    // its keys.
    fresh.files.Put("Scrivlet.cfg", "kept");
    fresh.keyboard.atEnd = c.keyboardEnd;
    fresh.keyboard.Type(c.keys);
    EXPECT_EQ(RunConfigEditor(fresh.platform), c.exitCode);
    EXPECT_EQ(fresh.files.Contents("Scrivlet.cfg"), "kept");
    const std::string& out = fresh.screen.written;
    ASSERT_GE(out.size(), c.tail.size());
    EXPECT_EQ(out.substr(out.size() - c.tail.size()), c.tail);
  }
}

// The opening example is interrupted at its first wait, so the q is left unread and no file
// appears.
TEST_F(EditorRun, InterruptedDuringTheSweep) {
  fake.clock.interruptWith = platform::Status::Interrupted();
  EXPECT_EQ(Run("q"), 255);
  EXPECT_EQ(Written(), std::nullopt);
  EXPECT_EQ(fake.clock.sleeps.size(), 1u);
}

TEST_F(EditorRun, FileThatCannotBeWrittenGivesItsErrorNumber) {
  for (int number : {5, 101}) {
    SCOPED_TRACE(number);
    FakePlatform fresh;
    platform::fake::FaultyFiles faulty(fresh.files);
    if (number == 5) faulty.FailOpen("Scrivlet", platform::ErrorNumber::kAccessDenied);
    if (number == 101) faulty.FailWrite(1, platform::ErrorNumber::kWriteFault);
    // The same fakes throughout, except that file access goes through the faulty wrapper.
    platform::Platform withFaults{fresh.screen, fresh.errors,  fresh.keyboard, fresh.noKeyboard,
                                  fresh.clock,  fresh.speaker, faulty,         fresh.channels};
    fresh.keyboard.Type("q");
    EXPECT_EQ(RunConfigEditor(withFaults), number);
    // Only the start of the report is checked, as the text after the number differs between the
    // two errors.
    EXPECT_NE(
        fresh.screen.written.find("\x1b[25;1HRun-time error " + std::to_string(number) + ": "),
        std::string::npos);
  }
}

}  // namespace
}  // namespace config_tool
