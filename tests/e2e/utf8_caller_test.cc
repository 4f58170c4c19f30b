// A caller whose terminal speaks UTF-8, through the built door over a socket:
// under /U, and under /UA where the door asks the terminal and goes by its
// answer. What the caller types is posted in code page 437, and the door's
// screens reach the caller in UTF-8 exactly when the terminal speaks it.
#include "tests/e2e/remote_door.h"

namespace remote_door {
namespace {

constexpr char kUtf8Question[] = "\r\xc3\xa9\x1b[6n";

// Well-formed UTF-8 throughout.
bool IsUtf8(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    auto b = static_cast<uint8_t>(bytes[i]);
    std::size_t length = b < 0x80 ? 1 : b >= 0xc2 && b < 0xe0 ? 2 : b >= 0xe0 && b < 0xf0 ? 3 : 0;
    if (length == 0 || i + length > bytes.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
      if ((static_cast<uint8_t>(bytes[i + k]) & 0xc0) != 0x80) return false;
    }
    i += length;
  }
  return true;
}

struct Case {
  const char* name;
  std::vector<std::string> args;  // besides /D and /P-
  std::string answer;             // to the UTF-8 question; empty: none is asked
  bool utf8;                      // the terminal speaks UTF-8
  bool yesWithTheAnswer;          // "y" is typed before the answer comes
};

const Case kCases[] = {
    {"option U", {"/U"}, "", true, false},
    {"UA, answer column 2", {"/UA"}, "\x1b[1;2R", true, false},
    {"UA, answer column 4", {"/UA"}, "\x1b[1;4R", false, false},
    {"UA, a key typed before the answer is kept", {"/UA"}, "\x1b[1;2R", true, true},
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class Utf8Caller : public testing::TestWithParam<Case> {};

TEST_P(Utf8Caller, PostsAndSeesTheScreens) {
  const Case& c = GetParam();
  RemoteDoor run;
  run.Caller("COM1:", "Ann Ly", "GR");
  std::vector<std::string> args = c.args;
  args.push_back("/D");
  run.Start(Channel::kSocket, args);
  if (!c.answer.empty()) {
    ASSERT_TRUE(run.Await(kUtf8Question));
    run.line->Write((c.yesWithTheAnswer ? "y" : "") + c.answer);
  }
  ASSERT_TRUE(run.Await(kQuestion));
  if (!c.yesWithTheAnswer) run.line->Write("y");
  ASSERT_TRUE(run.Await(kAnsiPrompt));
  run.line->Write(c.utf8 ? "caf\xc3\xa9 au lait\r" : "caf\x82 au lait\r");
  EXPECT_EQ(run.Finish(), 0);

  const std::string& caller = run.line->received();
  EXPECT_EQ(caller.find(kUtf8Question) != std::string::npos, !c.answer.empty());
  EXPECT_EQ(IsUtf8(caller), c.utf8);
  // The echo of the typed line.
  EXPECT_NE(caller.find(c.utf8 ? "caf\xc3\xa9 au lait" : "caf\x82 au lait"), std::string::npos);
  EXPECT_NE(run.dir.Read("Scrivlet.Log").find("caf\x82 au lait"), std::string::npos)
      << "the log keeps the line as typed, in code page 437";
}

INSTANTIATE_TEST_SUITE_P(RemoteCaller, Utf8Caller, testing::ValuesIn(kCases), ParamName<Case>);

// A posting by a UTF-8 caller is kept with its letters and shown in code
// page 437 to a later code page 437 caller and in UTF-8 to a later UTF-8
// caller; a UTF-8 terminal in a session not told so posts the letters too.
TEST(Utf8Letters, PostedLettersReachLaterCallers) {
  RemoteDoor run;
  run.Caller("COM1:", "Ann Ly", "GR");
  run.Start(Channel::kSocket, {"/U", "/D"});
  ASSERT_TRUE(run.Await(kQuestion));
  run.line->Write("y");
  ASSERT_TRUE(run.Await(kAnsiPrompt));
  // U+251C and U+00E5 (a graphic and a ring) come as C3 86 hex, the UTF-8
  // of another letter: the line speaks UTF-8, so they are not read as
  // UTF-8 again, and the graphic goes.
  run.line->Write("caf\xc3\xa9 cr\xc3\xa8me \xe2\x94\x9c\xc3\xa5\r");
  ASSERT_EQ(run.Finish(), 0);
  EXPECT_NE(run.dir.Read("Scrivlet.idx").find("caf\x82 cr\x8ame \x86\r "), std::string::npos);

  struct Later {
    const char* name;
    std::vector<std::string> args;
    std::string shown;
  } later[] = {
      {"code page 437 caller", {"/D"}, "caf\x82 cr\x8ame"},
      {"UTF-8 caller", {"/U", "/D"}, "caf\xc3\xa9 cr\xc3\xa8me"},
  };
  for (const Later& c : later) {
    SCOPED_TRACE(c.name);
    run.Start(Channel::kSocket, c.args);
    ASSERT_TRUE(run.Await(kQuestion));
    run.line->Write("n");
    EXPECT_EQ(run.Finish(), 0);
    EXPECT_NE(run.line->received().find(c.shown), std::string::npos);
  }

  // No /U: the terminal's UTF-8 passes through as bytes.
  run.Start(Channel::kSocket, {"/D"});
  ASSERT_TRUE(run.Await(kQuestion));
  run.line->Write("y");
  ASSERT_TRUE(run.Await(kAnsiPrompt));
  run.line->Write(
      "Zo\xc3\xab na\xc3\xafve \xc3\xbc"
      "ber\r");
  ASSERT_EQ(run.Finish(), 0);
  EXPECT_NE(run.dir.Read("Scrivlet.idx")
                .find("Zo\x89 na\x8bve \x81"
                      "ber\r"),
            std::string::npos);
}

}  // namespace
}  // namespace remote_door
