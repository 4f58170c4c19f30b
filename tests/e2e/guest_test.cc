// The listener's guest wrapper (systemd/scrivlet-guest) run by hand, as
// socat or inetd runs it: it makes the files its options need in a fresh
// door folder, and removes the drop-file folder it made however the call
// ends, a signal to the script included.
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
