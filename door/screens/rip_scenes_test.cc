/*
 * Draws each RIP scene through the screen of a fake caller and compares the bytes sent with a
 * second copy of the scene text kept here, so a change to a scene has to be made in both places.
 * Line() turns the expected text into real bytes, SplitLines() cuts the received stream back into
 * lines, and one table pairs each draw function with its list for the remote and the local test
 * alike.
 */
#include "door/screens/rip_scenes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/remote_caller.h"

namespace screens {
namespace {

// The lines as written down for the scenes, ESC standing for the escape
// byte.
std::string Line(std::string text) {
  // Each search resumes where the last byte was put; that byte is no "E", so it cannot match
  // again. Text without the marker comes back unchanged.
  for (std::size_t at = text.find("ESC"); at != std::string::npos; at = text.find("ESC", at)) {
    text.replace(at, 3, "\x1b");
  }
  return text;
}

// The marker lets the first line stay one literal: a hex escape directly before "0000" would take
// the zeros in as further digits.
const std::vector<std::string> kWallLines = {
    "!|1K|*|1ESC0000$SBAROFF$|*|W00|=00000001|c0D|Y0A010400",
    // Fill points moved inside the title's letters.
    "!|@0R1DScrivLet|S050D|F1K6U0D|F1Y5Z0D|F1E4L0D|F1Q4L0D",
    "!|F1X550D|F1O460D|F1V2F0D|F1V230D|F1W1N0D|F2C2W0D|S0107",
    "!|B2T1KHR7S|S0100|B391VH97J|c0F|S010F|p04397J3H7EH07EH97J",
    "!|c08|S0108|p04397J3H7D3I21391V|p04H97JGZ7DGZ20H91V|c0F",
    "!|S010F|p04391V3K21GY21H91V|c0D|R0F00HS8M|R2S1JHS7S",
    "!|L9100AK0U|LAK0U9G1J|L9B7SAA87|LAA878W8M",
    "!|s0000003L1U100O0004|F4L140D|s0000003L1U100O0001|FC80K0D",
    "!|FC8820D|c0E|Y0A000300|@5A05     Get Unreal|RCI19CN1E",
    "!|1B00000201DY030F000F080700000407000000|Y02000400",
    "!|1U4G0P73192H00<>Say Something<>Y",
    "!|1UCX0PFK192600<>BUG-OUT<>N|Y02000500",
    "!|#|#|#",
};

const std::vector<std::string> kInputLines = {
    "!|1K|*|w0010271610|W00|c08|=00000001|R0U0ZGY7D|R1937GJ55",
    "!|L8C0Z9V1T|L9V1T8H37|L8M559V5Z|L9V5Z8H6Y|L8H6Y917D",
    "!|L4G0Z6E23|L6E235A32|L5F554Q5K|L4Q5K6469|L64695A7D",
    "!|LD70ZE61Y|LE61YD22I|LD22IDM37|LDH55EB64|LEB64D27D",
    "!|L6E235537|s0000003L1U100O0001|F2N2308|s0000003L1U100O0004",
    "!|F7S2808|F7N6908|s0000003L1U100O000E|FBT2D08|FAZ5Z08",
    "!|s0000003L1U100O000D|FF52308|R233RFP4B|s0000003L1U100O000A",
    "!|F1T3R08|c0F|R1937GJ55|c0E|Y0A000100|@1J1YWhat's the word?",
    "!|Y02000500|1B0000020PHS030F000F080000000407000000",
    "!|1U1E19GJ1O0000<><>|c0A|Y02000400",
    "!|1U1Y3RFU4G0000<><>|c0E",
    "!|c0F|Y02000500|@1Y3W>|#|#|#",
};

const std::vector<std::string> kAnonymousLines = {
    "!|1K|1B00000201EU030F000F080700060407000000|Y02000400",
    "!|1U5P6O8M6Y0000<>Use Name<>N|1U9G6OCD6Y0000<>Post Anonymously<>Y|Y02000500|c0E",
    "!|P095A6T506E506O3C6O3H6T3C6Y506Y50785078|S090E|F466T0E",
    "!|1B0000020PIO030F000F080700000407000000|1U6E5PBO6E0000<>Choose or Die<>|#|#|#",
};

struct SceneCase {
  const char* name;
  void (*draw)(terminal::CallerScreen&);
  const std::vector<std::string>* lines;
};

const SceneCase kScenes[] = {
    {"wall", DrawRipWallScene, &kWallLines},
    {"input", DrawRipInputScene, &kInputLines},
    {"anonymous", DrawRipAnonymousScene, &kAnonymousLines},
};

// The CR LF-terminated lines of `bytes`; a rest without CR LF is a line of
// its own so that a missing line end shows.
std::vector<std::string> SplitLines(const std::string& bytes) {
  // "a\r\nb" gives "a" and "b<no line end>"; "a\r\n" gives just "a", since start then equals the
  // size; empty input gives no lines.
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = bytes.find("\r\n", start)) != std::string::npos; start = end + 2) {
    lines.push_back(bytes.substr(start, end - start));
  }
  if (start < bytes.size()) lines.push_back(bytes.substr(start) + "<no line end>");
  return lines;
}

class RipScenesTest : public testing::Test, public testing_support::RemoteCaller {
 protected:
  std::string Caller() { return Received(); }
};

TEST_F(RipScenesTest, EveryLineByteForByteOnBothCopies) {
  for (const SceneCase& scene : kScenes) {
    SCOPED_TRACE(scene.name);
    // Both records grow with every scene drawn in this test; left uncleared, the input scene would
    // be compared with the wall's lines in front of it.
    fake.channels.line.sent.clear();
    fake.screen.written.clear();
    scene.draw(screen());
    std::string caller = Caller();
    std::vector<std::string> sent = SplitLines(caller);
    // Has to stop the test: the loop below indexes the expected list by the number of lines sent,
    // and a surplus line would read past its end.
    ASSERT_EQ(sent.size(), scene.lines->size());
    for (std::size_t i = 0; i < sent.size(); ++i) {
      EXPECT_EQ(sent[i], Line((*scene.lines)[i])) << "line " << i + 1;
    }
    EXPECT_EQ(fake.screen.written, caller);
    // The scenes go out without pauses.
    EXPECT_TRUE(fake.channels.line.pauses.empty());
    EXPECT_TRUE(fake.clock.sleeps.empty());
  }
}

TEST_F(RipScenesTest, LocalModeDrawsOnTheLocalConsoleOnly) {
  for (const SceneCase& scene : kScenes) {
    SCOPED_TRACE(scene.name);
    fake.screen.written.clear();
    UseLocalMode(true);
    scene.draw(screen());
    std::string expected;
    for (const std::string& line : *scene.lines) expected += Line(line) + "\r\n";
    EXPECT_EQ(fake.screen.written, expected);
  }
  // Checked once after the loop, because nothing clears the caller's side between scenes: a byte
  // sent by any of them would show here.
  EXPECT_EQ(Caller(), "");
}

TEST_F(RipScenesTest, WallSceneQueryCarriesTheEscapeByteAndButtonsTheirHostCommands) {
  DrawRipWallScene(screen());
  std::string caller = Caller();
  // With a start position of 0, rfind can match only at the very beginning, so this tests a
  // prefix.
  EXPECT_EQ(caller.rfind("!|1K|*|1\x1b"
                         "0000$SBAROFF$|*|",
                         0),
            0u);
  // The first button is the last command on its line, so CR LF follows its "Y"; the second has
  // another command after it, so its "N" is closed by a bar.
  EXPECT_NE(caller.find("<>Say Something<>Y\r\n"), std::string::npos);
  EXPECT_NE(caller.find("<>BUG-OUT<>N|"), std::string::npos);
}

}  // namespace
}  // namespace screens
