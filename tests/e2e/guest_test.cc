// The listener's guest wrapper (systemd/scrivlet-guest) run by hand, as
// socat or inetd runs it: it makes the files its options need in a fresh
// door folder, has the door ask each terminal about UTF-8 unless the sysop
// chose, and removes the drop-file folder it made however the call ends, a
// signal to the script included.
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "tests/e2e/remote_door.h"

namespace remote_door {
namespace {

using testing_support::RunningProgram;
using testing_support::StartOptions;
using testing_support::TempDir;

const std::string kGuest = std::string(SCRIV_SOURCE_DIR) + "/systemd/scrivlet-guest";

// The guest in `door`, its own folders under `tmp`, the built door on PATH.
StartOptions GuestIn(const TempDir& door, const TempDir& tmp) {
  std::string bin = SCRIVLET_BIN;
  StartOptions options;
  options.folder = door.path();
  options.env = {"PATH=" + bin.substr(0, bin.rfind('/')) + ":/usr/bin:/bin", "TMPDIR=" + tmp.path(),
                 "SCRIVLET_INSTANCE=4"};
  return options;
}

bool WaitFor(RunningProgram& guest, const std::string& text) {
  for (int waited = 0; waited < kLimitMs; waited += 20) {
    if (guest.out().find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

// The systemd guide's own example in a fresh folder: /C needs a word list,
// which the door checks for before the caller sees anything.
TEST(Guest, AFreshFolderGetsEveryFileItsOptionsNeed) {
  TempDir door, tmp;
  RunningProgram guest(kGuest, {"/A", "/C"}, GuestIn(door, tmp));
  ASSERT_TRUE(WaitFor(guest, kQuestion)) << guest.err();
  guest.Type("n");
  guest.CloseInput();
  EXPECT_EQ(guest.WaitForExit(kLimitMs), 0) << guest.err();
  EXPECT_EQ(guest.err(), "");
  EXPECT_EQ(door.Read("BadWords.txt"), "");
  EXPECT_TRUE(door.Exists("Scrivlet.cfg"));
  EXPECT_TRUE(door.Exists("Scrivlet.asc"));
  EXPECT_EQ(tmp.Names(), std::vector<std::string>{});

  // A list the sysop wrote, in any case, is kept as it is.
  TempDir listed;
  listed.Write("badwords.TXT", "DARN\r\n");
  RunningProgram again(kGuest, {"-c"}, GuestIn(listed, tmp));
  again.CloseInput();
  again.WaitForExit(kLimitMs);
  EXPECT_EQ(listed.Names(),
            (std::vector<std::string>{"Scrivlet.asc", "Scrivlet.cfg", "badwords.TXT"}));
}

// Ends a guest that a failed case leaves waiting, the door with it (the
// script passes a SIGTERM on; a SIGKILL would leave the door running).
struct ScriptEnder {
  RunningProgram& guest;
  ~ScriptEnder() {
    if (guest.running()) {
      guest.Signal(SIGTERM);
      guest.WaitForExit(kLimitMs);
    }
  }
};

// The door's question to the terminal about UTF-8, and the wall's first
// frame blocks (light, medium and dark shade) in code page 437 and in UTF-8.
constexpr char kUtf8Question[] = "\r\xc3\xa9\x1b[6n";
constexpr char kFrame437[] = "\xb0\xb1\xb2";
constexpr char kFrameUtf8[] = "\xe2\x96\x91\xe2\x96\x92\xe2\x96\x93";

// Whether the caller's terminal is asked about UTF-8 and how the frame
// reaches it: by default the terminal decides, a UTF-8 one (PuTTY, xterm)
// answering column 2 and one of a byte per cell (SyncTERM) column 4 or
// nothing; the sysop's choice, in SCRIVLET_UTF8 or as an option of their
// own, is not asked about.
struct Utf8Case {
  const char* name;
  std::vector<std::string> args;
  const char* setting;  // SCRIVLET_UTF8; nullptr: not set
  const char* answer;   // to the question; nullptr: none is asked
  bool utf8;            // the frame arrives in UTF-8
};

const Utf8Case kUtf8Cases[] = {
    {"UTF-8 terminal", {}, nullptr, "\x1b[1;2R", true},
    {"code page 437 terminal", {}, nullptr, "\x1b[1;4R", false},
    {"silent terminal", {}, nullptr, "", false},
    {"ask, with other options", {"/A"}, "ask", "\x1b[1;2R", true},
    {"setting no", {}, "no", nullptr, false},
    {"setting NO, in any case", {}, "NO", nullptr, false},
    {"setting yes", {}, "yes", nullptr, true},
    {"option U", {"/U"}, nullptr, nullptr, true},
    {"option U over setting no", {"-u"}, "no", nullptr, true},
    {"option UA over setting yes", {"/UA"}, "yes", "\x1b[1;4R", false},
};

void PrintTo(const Utf8Case& c, std::ostream* os) { *os << c.name; }

class GuestUtf8 : public testing::TestWithParam<Utf8Case> {};

TEST_P(GuestUtf8, TheTerminalIsAskedUnlessTheSysopChose) {
  const Utf8Case& c = GetParam();
  TempDir door, tmp;
  StartOptions options = GuestIn(door, tmp);
  if (c.setting != nullptr) options.env.push_back(std::string("SCRIVLET_UTF8=") + c.setting);
  RunningProgram guest(kGuest, c.args, options);
  ScriptEnder ender{guest};
  if (c.answer != nullptr) {
    ASSERT_TRUE(WaitFor(guest, kUtf8Question)) << guest.err();
    guest.Type(c.answer);
  }
  ASSERT_TRUE(WaitFor(guest, kQuestion)) << guest.err();
  guest.Type("n");
  guest.CloseInput();
  EXPECT_EQ(guest.WaitForExit(kLimitMs), 0) << guest.err();
  const std::string out = guest.out();
  EXPECT_EQ(out.find(kUtf8Question) != std::string::npos, c.answer != nullptr);
  EXPECT_NE(out.find(c.utf8 ? kFrameUtf8 : kFrame437), std::string::npos);
  EXPECT_EQ(out.find(c.utf8 ? kFrame437 : kFrameUtf8), std::string::npos);
  EXPECT_EQ(guest.err(), "");
}

INSTANTIATE_TEST_SUITE_P(Guest, GuestUtf8, testing::ValuesIn(kUtf8Cases), ParamName<Utf8Case>);

// A setting the wrapper does not know is named to the sysop, and the
// terminal is asked as by default.
TEST(Guest, AnUnknownUtf8SettingIsNamedAndTheTerminalAsked) {
  TempDir door, tmp;
  StartOptions options = GuestIn(door, tmp);
  options.env.push_back("SCRIVLET_UTF8=cp437");
  RunningProgram guest(kGuest, {}, options);
  ScriptEnder ender{guest};
  ASSERT_TRUE(WaitFor(guest, kUtf8Question)) << guest.err();
  guest.Type("\x1b[1;2R");
  ASSERT_TRUE(WaitFor(guest, kQuestion)) << guest.err();
  guest.Type("n");
  guest.CloseInput();
  EXPECT_EQ(guest.WaitForExit(kLimitMs), 0) << guest.err();
  EXPECT_NE(guest.out().find(kFrameUtf8), std::string::npos);
  EXPECT_EQ(guest.err(),
            "scrivlet-guest: ignored SCRIVLET_UTF8=cp437: it takes ask, yes or no (ask: the door "
            "asks the terminal)\n");
}

// A SIGTERM (or SIGHUP, SIGINT) to the script alone, while the door waits
// for the caller: the door is ended with it and the drop-file folder goes.
TEST(Guest, ASignalToTheScriptEndsTheDoorAndRemovesItsFolder) {
  for (int signal : {SIGTERM, SIGHUP, SIGINT}) {
    SCOPED_TRACE(strsignal(signal));
    TempDir door, tmp;
    RunningProgram guest(kGuest, {}, GuestIn(door, tmp));
    ASSERT_TRUE(WaitFor(guest, kQuestion)) << guest.err();
    ASSERT_EQ(tmp.Names().size(), 1u);
    guest.Signal(signal);
    // The door's own exit code for a signal, passed on by the script.
    EXPECT_EQ(guest.WaitForExit(kLimitMs), signal == SIGHUP ? 0 : 255) << guest.err();
    EXPECT_EQ(tmp.Names(), std::vector<std::string>{}) << "the drop-file folder is left";
  }
}

}  // namespace
}  // namespace remote_door
