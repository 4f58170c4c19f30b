/*
 * Feeds scripted keystrokes to the posting dialogue on a fake platform and compares, byte for
 * byte, what the caller sees with what ends up in the wall file and the log. The line cleaner is
 * tested first, on its own, because the stored messages expected further down follow from its
 * rules. The fixture then queues the caller's bytes, runs the dialogue, saves the posting and
 * turns the result into an exit code. Its fakes, rules and wall live for a whole test, so a table
 * that runs the dialogue several times must reset whatever its checks compare.
 */
#include "door/wall/posting_dialogue.h"

#include <gtest/gtest.h>

#include <functional>

#include "door/screens/ansi_screens.h"
#include "door/screens/rip_scenes.h"
#include "door/session/exit_code.h"
#include "door/wall/wall_render.h"
#include "platform/fake/fake_platform.h"
#include "tests/support/cp437_letters.h"
#include "tests/support/crlf_lines.h"
#include "tests/support/remote_caller.h"
#include "tests/support/text_count.h"

namespace wall {
namespace {

using terminal::CallerScreen;
using terminal::TerminalMode;
constexpr TerminalMode kRip = TerminalMode::kRip;
constexpr TerminalMode kAnsi = TerminalMode::kAnsi;
constexpr TerminalMode kPlain = TerminalMode::kPlain;

// The text starts in column 4 and is 46 characters long, so it ends in column 49; the last
// sequence puts the cursor in column 51, one blank past the colon.
const std::string kQuestion =
    "\x1b[24;4H\x1b[1;33;40mDo ya wanna put something on the wall? (y/n) :\x1b[24;51H";
const std::string kFarewell = "\x1b[24;4H\x1b[K\x1b[24;3HFine! Then Don't";
const std::string kClear = "\x1b[2J\x1b[0m";
const std::string kPrompt = "\x1b[4;8H\x1b[0;1;33;40m>";
const std::string kUpdating = "\x1b[2J\x1b[12;31H\x1b[0;1;33;40mUpdating Scrivlet!";
const std::string kNothingSaid =
    "\x1b[2J\x1b[12;18H\x1b[0;1;33;40mNothing said! Aborting Update! Shame on you!";
const std::string kAnonymousQuestion =
    "\x1b[8;4H\x1b[0;1;33;40m  Would you like this to be Anonymous? (y/n): \x1b[8;50H";
// The literal is split because a hex escape takes in all the hex digits that follow: without the
// break, the A of "Anonymous" would become part of \xfe. The closing bracket is no hex digit and
// needs no split.
const std::string kAnonymous =
    "[\xfe"
    "Anonymous\xfe]";

// What a drawing operation sends to a remote caller, so that expectations
// hold whatever the pictures hold.
std::string Drawn(const std::function<void(CallerScreen&)>& draw) {
  // A caller of its own keeps these bytes out of the fixture's recording, so an expectation can be
  // built before or after the run it is compared with.
  testing_support::RemoteCaller session;
  draw(session.screen());
  return session.Received();
}

// Lets a drawing function be passed by its bare name. The explicit conversion picks the overload
// above; passing `draw` on as it is would call this one again without end.
std::string Drawn(void (*draw)(CallerScreen&)) {
  return Drawn(std::function<void(CallerScreen&)>(draw));
}

std::string Rip(const std::string& command) { return command + "\r\n"; }

// One object is both the test and the remote caller, so a test can reach the fake line, keyboard,
// files and clock directly and change them between runs.
class PostingDialogueTest : public testing::Test, public testing_support::RemoteCaller {
 protected:
  // Runs the dialogue with the caller's bytes, and saves its posting as the
  // session does; the exit code the run ends with, or -1 when a posting was
  // saved and the run goes on to its closing screen.
  // `later`: bursts the caller types after the door has waited for them.
  int Dialogue(TerminalMode mode, const std::string& callerBytes,
               std::deque<std::string> later = {}) {
    // Replaces whatever an earlier run in the same test left unread, so each run starts with its
    // own keys.
    fake.channels.line.input.assign(callerBytes.begin(), callerBytes.end());
    fake.channels.line.laterBursts = std::move(later);
    UseMode(mode);
    platform::Status status = PostAndSave();
    (void)Received();
    // A run that goes on leaves `report` and `reason` as they were; they describe the last run
    // that ended, so check them only after an exit code other than -1.
    if (status.ok()) return -1;
    report = status.ending().report;
    reason = status.ending().reason;
    return session::DoorExitCode(status.ending());
  }
  platform::Status PostAndSave() {
    // An end inside the dialogue, such as a no or a hang-up, returns here before the save is
    // reached, which is why those tests find no wall file.
    SCRIV_ASSIGN(DialogueEnd end, RunPostingDialogue(screen(), row(), fake.files, rules));
    SCRIV_TRY(SaveWallAndLog(fake.files, fake.clock, wall, end.posting));
    // Handed back only after the save, so that an end during the update notice still decides the
    // exit code but can no longer lose the posting. A failed save is returned in its place.
    return end.afterSave;
  }
  // Grows from run to run until a test clears it.
  std::string Caller() const { return fake.channels.line.sent; }
  // The marker tells a file that was never written from one that is there but empty.
  std::string WallFile() const { return fake.files.Contents("Scrivlet.idx").value_or("<none>"); }
  std::string Log() const { return fake.files.Contents("Scrivlet.log").value_or("<none>"); }
  // The author and message lines of the newest entry in the wall file.
  std::string Newest() const {
    // An entry ends the file with two lines, author and message. The message may hold a CR of its
    // own: "abc\r" is stored as "abc\r\r\n", and splitting at CR LF gives it back with that CR.
    std::vector<std::string> lines = testing_support::CrLfLines(WallFile());
    if (lines.size() < 2) return "<no entry>";
    return lines[lines.size() - 2] + "\r\n" + lines.back() + "\r\n";
  }
  std::vector<int> PauseLengths() const {
    std::vector<int> out;
    for (auto [sentBefore, ms] : fake.channels.line.pauses) out.push_back(ms);
    return out;
  }

  PostingRules rules{"Joe Caller"};
  // Carried from one run to the next within a test; clearing the fake's files does not empty it.
  WallStore wall;
  std::string report;
  platform::EndReason reason = platform::EndReason::kInternalError;  // of the last end
};

// The order of the steps decides the results: cut to 68, refuse fewer than three characters, then
// drop bytes and make up for them with spaces at the end. In the last case 53 kept and 15 dropped
// bytes fill the 68; had the five after them been counted, 20 drops would have emptied the line.
TEST(CleanText, Table) {
  struct Case {
    const char* name;
    // A std::string rather than a C string, so that a case can hold a NUL byte by giving its
    // length.
    std::string line;
    // nullopt is a line refused as too short; an empty string is a line that was accepted and then
    // emptied. The dialogue treats the two differently: the first ends the run, the second is
    // posted.
    std::optional<std::string> cleaned;
  } cases[] = {
      {"nothing dropped: unchanged", "Hello, wall!\r", "Hello, wall!\r"},
      {"tilde dropped, a space at the end", "a~b\r", "ab\r "},
      {"BS and CR are kept", "a\bb\r", "a\bb\r"},
      {"20 and 7D hex are the edges", " }\r", " }\r"},
      {"1F, 7E, 7F, B0 and FF are dropped", "x\x1f~\x7f\xb0\xffy", "xy     "},
      {"NUL is dropped", std::string("ab\0\r", 4), "ab\r "},
      {"two characters are too short", "a\r", std::nullopt},
      {"empty line is too short", "", std::nullopt},
      {"three are enough", "ab\r", "ab\r"},
      {"three dropped bytes are still three", "\x01\x02\x03", "   "},
      {"cut to 68 before anything", std::string(70, 'z') + "\r", std::string(68, 'z')},
      {"15 dropped bytes are made up by spaces", std::string(15, '\xb0') + "ok\r",
       "ok\r" + std::string(15, ' ')},
      {"the 16th dropped byte empties the line", std::string(16, '\xb0') + "ok\r", ""},
      {"only the first 68 bytes are counted",
       std::string(53, 'k') + std::string(15, '\xdb') + std::string(5, '\xdb'),
       std::string(53, 'k') + std::string(15, ' ')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<LineString> cleaned = CleanText(c.line);
    ASSERT_EQ(cleaned.has_value(), c.cleaned.has_value());
    if (cleaned) {
      EXPECT_EQ(cleaned->str(), *c.cleaned);
    }
  }
}

TEST(CleanText, KeepsTheLetters) {
  for (const test_letters::Letter& l : test_letters::kLetters) {
    SCOPED_TRACE(l.name);
    // Both forms must give exactly this, with no space at the end: the second byte of a UTF-8
    // letter is part of the letter and does not count as dropped.
    const std::string stored = std::string("Zo") + l.cp437 + "!\r";
    std::optional<LineString> cleaned = CleanText(stored);
    ASSERT_TRUE(cleaned);
    EXPECT_EQ(cleaned->str(), stored) << "as the code page 437 byte";
    cleaned = CleanText(std::string("Zo") + l.utf8 + "!\r");
    ASSERT_TRUE(cleaned);
    EXPECT_EQ(cleaned->str(), stored) << "as its UTF-8 form";
  }
}

// Decoding has to tell whole UTF-8 characters from stray bytes. In the malformed case C0, ED and
// E0 are dropped one by one, which gives the three spaces, while the bytes after them are kept as
// letters in their own right.
TEST(CleanText, DropsTheGraphicsBesideTheLetters) {
  struct Case {
    const char* name;
    std::string line;
    // Empty here means the line is refused, unlike in the table above, where it means an emptied
    // line.
    std::string cleaned;
  } cases[] = {
      {"box drawing, shades and blocks",
       "a\xb0\xb1\xb2\xb3\xc4\xc9\xdb\xdf"
       "b\r",
       "ab\r" + std::string(8, ' ')},
      {"the edges of the letters", "\x7f\x80\x9a\x9b\x9f\xa0\xa5\xa6\xff",
       "\x80\x9a\xa0\xa5" + std::string(5, ' ')},
      {"currency, Greek and maths", "x\x9b\x9c\x9d\x9e\x9f\xe0\xe3\xf1\xfb\xfdy",
       "xy" + std::string(10, ' ')},
      {"the UTF-8 of another character is one byte dropped", "x\xc2\xb0\xe2\x94\x80y", "xy  "},
      {"a typographic apostrophe leaves no letters behind", "don\xe2\x80\x99t\r", "dont\r "},
      {"four bytes are one character", "a\xf0\x9f\x98\x80z\r", "az\r "},
      {"a malformed form is code page 437 bytes", "\xc0\x82\xed\xa0\x80\xe0\x80\x85.",
       "\x82\xa0\x80\x80\x85.   "},
      {"a lead byte at the end", "ab\xc3", "ab "},
      {"a lead byte before ASCII",
       "\xc3"
       "abc",
       "abc "},
      {"a cut-off form before a letter's", "\xe2\xc3\xa9z", "\x82z "},
      {"two code page 437 bytes that form a letter's UTF-8 are the letter", "\xc3\x86tre\r",
       "\x92tre\r"},
      {"decoded before the cut to 68",
       [] {
         // 40 letters of two bytes are 80 bytes but 40 characters, so nothing is cut. A cut at 68
         // bytes before decoding would leave 34 letters.
         std::string s;
         for (int i = 0; i < 40; ++i) s += "\xc3\xa9";
         return s;
       }(),
       std::string(40, '\x82')},
      {"a letter in two bytes is one character: too short", "\xc3\xa9\r", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<LineString> cleaned = CleanText(c.line);
    if (c.cleaned.empty()) {
      EXPECT_FALSE(cleaned);
    } else {
      ASSERT_TRUE(cleaned);
      EXPECT_EQ(cleaned->str(), c.cleaned);
    }
  }
}

// A line that came through a UTF-8 channel is code page 437 already: a
// graphic and a letter that happen to form another letter's UTF-8 stay a
// graphic (dropped) and a letter.
TEST(CleanText, Cp437LineIsNotReadAsUtf8) {
  // Read the default way, the pair C3 86 becomes the single letter 92, as the table above shows.
  // Here C3 is dropped, which gives the space at the end, and 86 stays.
  std::optional<LineString> cleaned = CleanText("\xc3\x86tre caf\x82\r", Letters::kCp437);
  ASSERT_TRUE(cleaned);
  EXPECT_EQ(cleaned->str(), "\x86tre caf\x82\r ");
}

// The log reader matches an entry to the posting that made it under every
// cleaning: a wall saved before the letters were kept has them dropped.
TEST(CleanText, LettersDroppedAsBefore) {
  std::optional<LineString> cleaned = CleanText("caf\x82 cr\x8ame\r", Letters::kDropped);
  ASSERT_TRUE(cleaned);
  EXPECT_EQ(cleaned->str(), "caf crme\r  ");
  // With the letters dropped there is no decoding either: the two bytes of the UTF-8 letter count
  // as two drops and leave two spaces, not one.
  cleaned = CleanText("caf\xc3\xa9!\r", Letters::kDropped);
  ASSERT_TRUE(cleaned);
  EXPECT_EQ(cleaned->str(), "caf!\r  ");
}

TEST_F(PostingDialogueTest, AnsiPostingAfterAnInvalidAnswer) {
  // The x brings the question a second time; the y then accepts, and the bytes after it in the
  // same burst are the line.
  EXPECT_EQ(Dialogue(kAnsi, "x", {"yab~c\r"}), -1);
  EXPECT_EQ(Caller(), kQuestion + kQuestion + Drawn(screens::DrawAnsiInputScreen) + kPrompt +
                          "ab~c\r\r\n" + kUpdating);
  EXPECT_EQ(fake.screen.written, Caller());
  EXPECT_EQ(PauseLengths(), std::vector<int>{1000});
  // The tilde is gone and its space stands behind the CR, because the CR is cleaned as part of the
  // line. The log, checked next, keeps the tilde.
  EXPECT_EQ(Newest(), "Joe Caller\r\nabc\r \r\n");
  EXPECT_EQ(Log(), "Joe Caller on 03/07/2026 at 09:05:02 entered:\r\nab~c\r\r\n");
}

// A cursor or function key is one key that is no answer, whichever
// keyboard it comes from; its scan code is never taken for a letter.
TEST_F(PostingDialogueTest, AKeyWithoutACharacterIsOneInvalidAnswer) {
  struct Case {
    const char* name;
    std::string localKeys;
    std::deque<std::string> callerBursts;
    // One for the opening question and one more for each wrong key, as these keys arrive in
    // separate bursts.
    int questions;
  } cases[] = {
      {"the caller's Up arrow", "", {"\x1b[A", "n"}, 2},
      {"the caller's F1 and Home", "", {"\x1bOP", "\x1b[1~", "n"}, 3},
      {"a local Alt-2, scan code 'y'", std::string("\0y", 2), {"n"}, 2},
      {"a local Shift-F6, scan code 'Y'", std::string("\0Y", 2), {"n"}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fake.channels.line.sent.clear();
    fake.keyboard.Type(c.localKeys);
    EXPECT_EQ(Dialogue(kAnsi, "", c.callerBursts), 0);
    std::string asked;
    for (int i = 0; i < c.questions; ++i) asked += kQuestion;
    EXPECT_EQ(Caller(), asked + kFarewell + kClear);
  }
  // The files are not cleared between the cases, so this one check covers them all.
  EXPECT_EQ(WallFile(), "<none>");
}

// A line-mode terminal (a telnet client that keeps its line editing) sends
// an answer with its line end; the line end is no key of its own. An Enter
// pressed on its own later still is.
TEST_F(PostingDialogueTest, ALineEndSentWithAnAnswerIsNoKey) {
  // At most one line end is taken along with the answer, even when its LF arrives in the next
  // read. With "y\r\r" the second CR is therefore an empty line, which ends the run with nothing
  // said.
  struct Case {
    const char* name;
    std::string first;
    std::deque<std::string> later;
    int exitCode;  // -1: posted
    std::string message;
  } cases[] = {
      {"y CR LF, then the line", "y\r\n", {"hello\r\n"}, -1, "hello\r"},
      {"y CR, then the line", "y\r", {"hello\r"}, -1, "hello\r"},
      {"y LF, then the line", "y\n", {"hello\r"}, -1, "hello\r"},
      {"only one line end is skipped", "y\r\r", {}, 0, ""},
      {"a key after the answer is kept", "yhello\r", {}, -1, "hello\r"},
      {"y CR, its LF in the next read", "y\r", {"\nhello\r"}, -1, "hello\r"},
      {"y, then a cooked terminal's line: LF ends it", "y", {"hello\n"}, -1, "hello\r"},
      {"Enter pressed later is an empty line", "y", {"\r"}, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fake.channels.line.sent.clear();
    // An entry left by an earlier case would make the check for no wall file fail.
    fake.files.files.clear();
    EXPECT_EQ(Dialogue(kAnsi, c.first, c.later), c.exitCode);
    if (c.exitCode == -1) {
      EXPECT_EQ(Newest(), "Joe Caller\r\n" + c.message + "\r\n");
    } else {
      EXPECT_EQ(WallFile(), "<none>");
    }
  }
  // The anonymity answer too.
  rules.allowAnonymous = true;
  fake.files.files.clear();
  // Two line ends are at stake: the LF after the line's CR must not count as a wrong answer to the
  // anonymity question, and the one sent with Y must not disturb the save.
  EXPECT_EQ(Dialogue(kAnsi, "y", {"abc\r\n", "Y\r\n"}), -1);
  EXPECT_EQ(Newest(), kAnonymous + "\r\nabc\r\r\n");
}

using testing_support::Count;

// 1,000 keys that are no answer, of every kind: letters, digits, control
// bytes, line ends, cursor keys, sequences that name no key, hash bytes.
std::string Junk() {
  const std::string kinds[] = {"x", "7", "\r",     "\n",     "\r\n",        "\x01",
                               "?", "#", "\x1b[A", "\x1bOP", "\x1b[12;40R", "\xb0"};
  std::string junk;
  // The twelve kinds take 24 bytes a round; 83 rounds and four more keys make 1,996 bytes. The
  // last key is a line feed, so an answer appended to the junk cannot be taken for the rest of an
  // escape sequence. No kind holds a y or an n, which would end the question early.
  for (int i = 0; i < 1000; ++i) junk += kinds[i % std::size(kinds)];
  return junk;
}

// A burst of keys that are no answer gets the question once more, after
// the last of them, not once for each: the output stays within what the
// caller sent. At both questions, in each mode that asks again.
TEST_F(PostingDialogueTest, ABurstOfWrongKeysGetsOneQuestionAgain) {
  const std::string plainQuestion = "Post it anonymously? (y/n): ";
  const std::string ripDialog = Drawn(screens::DrawRipAnonymousScene) + "\x1b[8;50H";
  struct Case {
    const char* name;
    TerminalMode mode;
    bool anonymous;
    std::string first;
    std::deque<std::string> later;
    std::string question;
    // Two when the answer comes in a later burst: the opening question and one repeat. One when
    // the burst itself holds the answer, since nothing is left to ask by the time it has been
    // read.
    std::size_t questions;
  } cases[] = {
      {"the wall's question, answer later", kAnsi, false, Junk(), {"n"}, kQuestion, 2},
      {"the wall's question, answer in the burst", kAnsi, false, Junk() + "n", {}, kQuestion, 1},
      {"ANSI anonymity", kAnsi, true, "yabc\r", {Junk(), "y"}, kAnonymousQuestion, 2},
      {"RIP anonymity", kRip, true, "Yabc\r", {Junk(), "y"}, ripDialog, 2},
      {"plain anonymity", kPlain, true, "yabc\r", {Junk(), "y"}, plainQuestion, 2},
  };
  // The count must not depend on whether the line hands over single bytes or whole bursts.
  for (bool bursts : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (bursts ? ", read a burst at a time" : ""));
      // Resets the sent bytes, the queued input and the pauses together, so it must come before
      // the flag on the next line is set.
      fake.channels.line = {};
      fake.channels.line.readsBursts = bursts;
      fake.screen.written.clear();
      fake.files.files.clear();
      rules.allowAnonymous = c.anonymous;
      int exitCode = Dialogue(c.mode, c.first, c.later);
      EXPECT_EQ(exitCode, c.anonymous ? -1 : 0);
      EXPECT_EQ(Count(Caller(), c.question), c.questions);
      // Even the shortest question, 28 bytes in plain text, would come to 28,000 bytes if it were
      // sent for each of the 1,000 keys.
      EXPECT_LT(Caller().size(), 20000u) << "the junk's own size: " << Junk().size();
      if (c.anonymous) {
        EXPECT_EQ(Newest(), kAnonymous + "\r\nabc\r\r\n");
      }
    }
  }
}

TEST_F(PostingDialogueTest, DeclineEndsInEveryModeWithTheSameTexts) {
  for (TerminalMode mode : {kAnsi, kRip, kPlain}) {
    SCOPED_TRACE(static_cast<int>(mode));
    fake.channels.line.sent.clear();
    fake.channels.line.pauses.clear();
    EXPECT_EQ(Dialogue(mode, "?", {"\r", "n"}), 0);
    EXPECT_EQ(reason, platform::EndReason::kDeclined);
    // In RIP and plain text the dialogue sends no wall question of its own, so wrong keys there
    // are met with silence. In ANSI the two wrong keys, each in its own burst, bring the count to
    // three.
    std::string question = mode == kAnsi ? kQuestion + kQuestion + kQuestion : "";
    EXPECT_EQ(Caller(), question + kFarewell + kClear);
    EXPECT_EQ(PauseLengths(), std::vector<int>{1000});
  }
  EXPECT_EQ(WallFile(), "<none>");
  EXPECT_EQ(Log(), "<none>");
}

// ESC cancels at any point, even after typed characters, while Enter cancels only if the line is
// too short: "a" and its CR are two characters, one below the minimum.
TEST_F(PostingDialogueTest, NothingSaidEndings) {
  struct Case {
    const char* name;
    TerminalMode mode;
    std::string keys;
    std::string tail;  // what the caller gets after the line's echo
    // Needed for Enter alone: a CR in the same burst as the Y would be skipped as the answer's
    // line end and never reach the line.
    std::deque<std::string> later = {};
  } cases[] = {
      {"ANSI, ESC first", kAnsi, "y\x1b", kNothingSaid},
      {"ANSI, a and Enter is too short", kAnsi, "ya\r", "a\r\r\n" + kNothingSaid},
      {"RIP, ESC first", kRip, "Y\x1b", Rip("!|*") + kNothingSaid},
      {"RIP, Enter alone", kRip, "Y", Rip("!|@2K3W\r") + Rip("!|*") + kNothingSaid, {"\r"}},
      {"plain, ESC", kPlain, "yab\x1b", "ab\r\nNothing said! Aborting Update! Shame on you!\r\n"},
      {"plain, a and Enter", kPlain, "ya\r",
       "a\r\nNothing said! Aborting Update! Shame on you!\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fake.channels.line.sent.clear();
    fake.channels.line.pauses.clear();
    EXPECT_EQ(Dialogue(c.mode, c.keys, c.later), 0);
    EXPECT_EQ(reason, platform::EndReason::kNothingSaid);
    // Without this guard a shorter output would make the subtraction below wrap round and substr
    // throw.
    ASSERT_GE(Caller().size(), c.tail.size());
    EXPECT_EQ(Caller().substr(Caller().size() - c.tail.size()), c.tail);
    EXPECT_EQ(PauseLengths(), std::vector<int>{1000});
    // The abort notice clears the screen too, but moves the cursor next instead of resetting the
    // colours, so the search for kClear does not match it.
    EXPECT_EQ(Caller().find(kClear), std::string::npos) << "no closing screen";
  }
  EXPECT_EQ(WallFile(), "<none>");
  EXPECT_EQ(Log(), "<none>");
}

// The x and the 1 get no reply. Each accepted character is then echoed by a text command with its
// own position; in RIP's base 36 the columns 2K, 2S and 30 are 92, 100 and 108, eight pixels
// apart.
TEST_F(PostingDialogueTest, RipPosting) {
  EXPECT_EQ(Dialogue(kRip, "x1Yhi\r"), -1);
  EXPECT_EQ(Caller(), Drawn(screens::DrawRipInputScene) + Rip("!|W00") + Rip("!|@2K3Wh") +
                          Rip("!|@2S3Wi") + Rip("!|@303W\r") + Rip("!|*") + kUpdating);
  EXPECT_EQ(Newest(), "Joe Caller\r\nhi\r\r\n");
}

TEST_F(PostingDialogueTest, RipAnonymityDialogIsDrawnAgainAfterAnInvalidAnswer) {
  rules.allowAnonymous = true;
  EXPECT_EQ(Dialogue(kRip, "Yhey\r?", {"y"}), -1);
  std::string dialog = Drawn(screens::DrawRipAnonymousScene) + "\x1b[8;50H";
  std::string caller = Caller();
  // The whole scene comes again, not just a line of text, since the cursor position belongs to the
  // dialogue box drawn with it.
  std::string expectedTail = dialog + dialog + Rip("!|*") + kUpdating;
  ASSERT_GE(caller.size(), expectedTail.size());
  EXPECT_EQ(caller.substr(caller.size() - expectedTail.size()), expectedTail);
  EXPECT_EQ(Newest(), kAnonymous + "\r\nhey\r\r\n");
  // The log names the caller even though the wall shows the posting as anonymous.
  EXPECT_EQ(Log().rfind("Joe Caller on ", 0), 0u);
}

TEST_F(PostingDialogueTest, AnsiAnonymityAnswers) {
  // Each answer a burst of its own, the caller waiting for the question
  // in between (the empty burst: an ESC that nothing follows in time).
  struct Case {
    const char* name;
    std::deque<std::string> answers;
    // The opening question plus one for each wrong key; Enter and ESC before the N make three.
    int questions;
    std::string author;
  } cases[] = {
      {"q, Y", {"q", "Y"}, 2, kAnonymous},
      {"y", {"y"}, 1, kAnonymous},
      {"n", {"n"}, 1, "Joe Caller"},
      {"Enter, ESC, N", {"\r", "\x1b", "", "N"}, 3, "Joe Caller"},
  };
  rules.allowAnonymous = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fake.channels.line.sent.clear();
    EXPECT_EQ(Dialogue(kAnsi, "yabc\r", c.answers), -1);
    std::string asked;
    for (int i = 0; i < c.questions; ++i) asked += kAnonymousQuestion;
    std::string expectedTail = "abc\r\r\n" + asked + kUpdating;
    std::string caller = Caller();
    ASSERT_GE(caller.size(), expectedTail.size());
    EXPECT_EQ(caller.substr(caller.size() - expectedTail.size()), expectedTail);
    // The wall grows with each case, but the newest entry is the last one in the file, so no reset
    // is needed.
    EXPECT_EQ(Newest(), c.author + "\r\nabc\r\r\n");
  }
}

TEST_F(PostingDialogueTest, WithoutTheOptionNoAnonymityQuestion) {
  EXPECT_EQ(Dialogue(kAnsi, "yabc\r"), -1);
  EXPECT_EQ(Caller().find("Anonymous"), std::string::npos);
}

TEST_F(PostingDialogueTest, CensorSeesTheCleanedLineAndTheLogTheTypedOne) {
  rules.censorOn = true;
  // B~C would match the line as typed, BC matches it only once the tilde is gone. The space after
  // the CR in the result shows that cleaning came first: "damn abc\r " becomes "<BEEP> a<BEEP>\r
  // ".
  fake.files.Put("BadWords.txt", "DAMN\r\nB~C\r\nBC\r\n");
  EXPECT_EQ(Dialogue(kAnsi, "ydamn ab~c\r"), -1);
  EXPECT_EQ(Newest(), "Joe Caller\r\n<BEEP> a<BEEP>\r \r\n");
  EXPECT_NE(Log().find("\r\ndamn ab~c\r\r\n"), std::string::npos);
}

TEST_F(PostingDialogueTest, MissingWordListEndsBeforeTheNoticeWithNothingStored) {
  rules.censorOn = true;
  // The list is read after the line is ended but before the notice and the save, so the error
  // leaves neither an entry nor a log record.
  EXPECT_EQ(Dialogue(kAnsi, "ydamn\r"), 2);
  EXPECT_NE(report.find("BadWords.txt"), std::string::npos);
  EXPECT_EQ(Caller().find("Updating"), std::string::npos);
  EXPECT_EQ(WallFile(), "<none>");
  EXPECT_EQ(Log(), "<none>");
}

TEST_F(PostingDialogueTest, SixteenDroppedBytesPostAnEmptyMessage) {
  // The 17 bytes typed pass the check for length, and the 16th drop then empties the line. That is
  // still a posting with an empty message, not a case of nothing said.
  EXPECT_EQ(Dialogue(kAnsi, "y" + std::string(16, '\xb1') + "\r"), -1);
  EXPECT_EQ(Newest(), "Joe Caller\r\n\r\n");
  EXPECT_NE(Caller().find(kUpdating), std::string::npos);
  EXPECT_NE(Log().find(std::string(16, '\xb1') + "\r\r\n"), std::string::npos);
}

TEST_F(PostingDialogueTest, EntryScreenByOptions) {
  // The names differ in case from the ones used in the table below; display files are found
  // whatever their case.
  fake.files.Put("ENTER.ANS", "sysop's entry\r\n");
  fake.files.Put("enter.rip", "!|sysop rip\r\n");
  struct Case {
    const char* name;
    TerminalMode mode;
    bool builtIn;
    bool norm;
    std::function<void(CallerScreen&)> screen;
  } cases[] = {
      {"ANSI built in", kAnsi, true, false,
       [](CallerScreen& s) { screens::DrawAnsiInputScreen(s); }},
      {"ANSI norm", kAnsi, true, true,
       [](CallerScreen& s) { screens::DrawAnsiInputScreenNorm(s); }},
      {"ANSI sysop's file", kAnsi, false, false,
       [this](CallerScreen& s) { (void)SendDisplayFile(fake.files, s, "Enter.ans"); }},
      {"ANSI sysop's file, norm plays no part", kAnsi, false, true,
       [this](CallerScreen& s) { (void)SendDisplayFile(fake.files, s, "Enter.ans"); }},
      {"RIP sysop's file", kRip, false, false,
       [this](CallerScreen& s) { (void)SendDisplayFile(fake.files, s, "ENTER.RIP"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The sysop's files win over the norm screen, so `norm` is looked at only when the built-in
    // screens are in use.
    rules.screens = !c.builtIn ? ScreenChoice::kDisplayFiles
                    : c.norm   ? ScreenChoice::kBuiltInNorm
                               : ScreenChoice::kBuiltIn;
    fake.channels.line.sent.clear();
    // ESC straight after the y keeps any echo out of the output, which lets the whole of it be
    // compared.
    EXPECT_EQ(Dialogue(c.mode, "y\x1b"), 0);
    std::string question = c.mode == kAnsi ? kQuestion : "";
    std::string after = c.mode == kAnsi ? kPrompt : Rip("!|W00") + Rip("!|*");
    EXPECT_EQ(Caller(), question + Drawn(c.screen) + after + kNothingSaid);
  }
}

TEST_F(PostingDialogueTest, PlainTextPostingSendsNoEscapeSequence) {
  rules.allowAnonymous = true;
  // BS and DEL each take back one character, first the y and then the x, so "hi thxy" becomes "hi
  // th" and then "hi there". The LF after the CR is skipped; the ? and the CR behind it are one
  // burst and bring one repeat.
  EXPECT_EQ(Dialogue(kPlain,
                     "?yhi thxy\b\x7f"
                     "ere\r\n?\r",
                     {"y"}),
            -1);
  // Each erased character is sent as back, blank, back. The lower-case y that accepts is shown as
  // a capital.
  EXPECT_EQ(Caller(),
            "\r\nYour line for the wall (Enter posts it, ESC cancels):\r\n"
            "hi thxy\b \b\b \bere\r\n"
            "Post it anonymously? (y/n): \r\n"
            "Post it anonymously? (y/n): Y\r\n"
            "Updating Scrivlet!\r\n");
  EXPECT_EQ(PauseLengths(), std::vector<int>{1000});
  EXPECT_EQ(Newest(), kAnonymous + "\r\nhi there\r\r\n");
  EXPECT_NE(Log().find("\r\nhi there\r\r\n"), std::string::npos);
}

TEST_F(PostingDialogueTest, PlainTextPostingWithoutOptions) {
  EXPECT_EQ(Dialogue(kPlain, "Yabc\r"), -1);
  EXPECT_EQ(Caller().find('\x1b'), std::string::npos);
  EXPECT_EQ(Newest(), "Joe Caller\r\nabc\r\r\n");
}

TEST_F(PostingDialogueTest, LocalSessionSendsNothingToThePort) {
  UseLocalMode(true);
  rules.userName = "SYSOP";
  // A local session takes its keys from the keyboard, so the caller's bytes passed below stay
  // empty.
  fake.keyboard.Type("yabc\r");
  EXPECT_EQ(Dialogue(kAnsi, ""), -1);
  EXPECT_EQ(Caller(), "");
  EXPECT_EQ(fake.screen.written,
            kQuestion + Drawn(screens::DrawAnsiInputScreen) + kPrompt + "abc\r\r\n" + kUpdating);
  // With no line to the caller, the notice's pause is a sleep on the clock instead of an entry in
  // the line's pauses.
  EXPECT_EQ(fake.clock.sleeps, std::vector<int>{1000});
  EXPECT_EQ(Newest(), "SYSOP\r\nabc\r\r\n");
}

TEST_F(PostingDialogueTest, HangUpWhileWaitingStoresNothing) {
  // Each run stops at a later point: at the question, at the empty line, within the line, and at
  // the anonymity question. The last has a finished line, but without the answer it is not a
  // posting yet.
  for (std::string keys : {"", "y", "yabc", "yabc\r"}) {
    SCOPED_TRACE(keys);
    rules.allowAnonymous = true;
    // Puts the line back up after the hang-up that ended the run before.
    fake.channels.line.hungUp = false;
    EXPECT_EQ(Dialogue(kAnsi, keys), 0);
    EXPECT_EQ(WallFile(), "<none>");
  }
}

// Once the caller has ended the line and answered every question, the
// posting is saved whatever ends the run during the update notice; the
// run then ends as that end says. The time left and the idle limit end
// only waits for keys, and none comes after the notice.
TEST_F(PostingDialogueTest, PostingIsSavedWhateverEndsTheUpdateNotice) {
  struct Case {
    const char* name;
    TerminalMode mode;
    bool anonymous;
    std::string keys;
    bool hangUp;  // during the notice's pause
    // The 500 in the last two cases is shorter than the 1,000 of the pause, so the limit passes
    // during the notice; as no key is waited for afterwards, the run goes on.
    terminal::CallerLimits limits;
    int exitCode;  // -1: the run goes on to its closing screen
    std::string newest;
  } cases[] = {
      {"ANSI", kAnsi, false, "yabc\r", true, {}, 0, "Joe Caller\r\nabc\r\r\n"},
      {"ANSI, after the anonymity answer",
       kAnsi,
       true,
       "yabc\rY",
       true,
       {},
       0,
       kAnonymous + "\r\nabc\r\r\n"},
      {"ANSI, after a line end sent with the answer",
       kAnsi,
       true,
       "yabc\rn\r\n",
       true,
       {},
       0,
       "Joe Caller\r\nabc\r\r\n"},
      {"RIP", kRip, false, "Yabc\r", true, {}, 0, "Joe Caller\r\nabc\r\r\n"},
      {"plain text", kPlain, false, "yabc\r", true, {}, 0, "Joe Caller\r\nabc\r\r\n"},
      {"time left runs out meanwhile",
       kAnsi,
       false,
       "yabc\r",
       false,
       {500, 0},
       -1,
       "Joe Caller\r\nabc\r\r\n"},
      {"idle time runs out meanwhile",
       kAnsi,
       false,
       "yabc\r",
       false,
       {std::nullopt, 500},
       -1,
       "Joe Caller\r\nabc\r\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fake.files.files.clear();
    fake.channels.line = {};
    // The count starts at the first pause, which in these runs is the one of the update notice.
    fake.channels.line.hangUpInPause = c.hangUp ? 1 : 0;
    screen().SetLimits(c.limits);
    rules.allowAnonymous = c.anonymous;
    EXPECT_EQ(Dialogue(c.mode, c.keys), c.exitCode);
    EXPECT_NE(Caller().find("Updating Scrivlet!"), std::string::npos);
    EXPECT_EQ(PauseLengths(), std::vector<int>{1000});
    EXPECT_EQ(Newest(), c.newest);
    EXPECT_EQ(Log(), "Joe Caller on 03/07/2026 at 09:05:02 entered:\r\nabc\r\r\n");
  }
}

// The interrupt reaches a local session through its sleep on the clock. Exit code 255 and the
// stored entry together show that the save ran before the interrupted status was returned.
TEST_F(PostingDialogueTest, SignalDuringTheUpdateNoticeEndsWith255AfterTheSave) {
  UseLocalMode(true);
  rules.userName = "SYSOP";
  fake.keyboard.Type("yabc\r");
  fake.clock.interruptWith = platform::Status::Interrupted();
  EXPECT_EQ(Dialogue(kAnsi, ""), 255);
  EXPECT_EQ(fake.clock.sleeps, std::vector<int>{1000});
  EXPECT_EQ(Newest(), "SYSOP\r\nabc\r\r\n");
}

}  // namespace
}  // namespace wall

namespace wall {
namespace {

// A caller the flood limit keeps from posting: the reason where the
// question would be (plain text: a line of its own, no escape sequence),
// then the farewell as after a no, and nothing asked or saved.
TEST_F(PostingDialogueTest, AFlooderSeesWhyThenTheFarewell) {
  // Calls the refusal directly, without the dialogue, so no input is queued and the fixture's exit
  // code helper plays no part.
  const std::string holds = "You've got enough on the wall already. Let the others talk!";
  const std::string recent = "You were just here! Come back later for another go.";
  struct Case {
    TerminalMode mode;
    FloodVerdict verdict;
    std::string reason;
  } cases[] = {
      {kAnsi, FloodVerdict::kHoldsEntries, "\x1b[24;4H\x1b[0;1;33;40m" + holds},
      {kRip, FloodVerdict::kPostedRecently, "\x1b[24;4H\x1b[0;1;33;40m" + recent},
      {kPlain, FloodVerdict::kPostedRecently, "\r\n" + recent + "\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    fake.channels.line.sent.clear();
    platform::Status status = TurnAwayFlooder(screen(), ModeRowOf(c.mode), c.verdict);
    (void)Received();
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.ending().reason, platform::EndReason::kDeclined);
    EXPECT_EQ(session::DoorExitCode(status), 0);
    // In plain text the reason is free of escape sequences, but the farewell and the clearing
    // after it are the same bytes as in the other modes.
    EXPECT_EQ(Caller(), c.reason + kFarewell + kClear);
  }
  EXPECT_EQ(WallFile(), "<none>");
}

}  // namespace
}  // namespace wall
