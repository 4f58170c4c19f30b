#include "door/session/run_door.h"

#include "door/screens/ansi_screens.h"
#include "door/screens/rip_scenes.h"
#include "door/session/ban_list.h"
#include "door/session/door.h"
#include "door/session/options.h"
#include "door/session/rip_probe.h"
#include "door/wall/posting_dialogue.h"
#include "door/wall/wall_render.h"
#include "shared/config_file/config_file.h"
#include "shared/terminal/drop_file.h"
#include "shared/terminal/output.h"

namespace session {
namespace {

constexpr unsigned kToneHertz = 2000;
constexpr int kToneMs = 200;

platform::Status StartRemote(Door& door) {
  SessionSettings& s = door.settings;
  terminal::DropFileInfo drop;
  drop.portNumber = s.portNumber;
  SCRIV_TRY(terminal::ReadDropFile(door.files, config_file::HostPath(s.doorSysPath), drop));
  s.userName = drop.userName;
  s.portNumber = drop.portNumber;
  s.localMode = drop.localMode;
  s.ansiCapable = drop.ansiCapable;
  s.ripCapable = drop.ripCapable;

  SCRIV_TRY(CheckBanList(door.files, s.userName));

  if (!door.port.FossilInit(s.portNumber)) {
    terminal::LocalWrite(door.port, "\r\n\x04 Fossil driver is not loaded.\r\n");
    return platform::Status::End(platform::ExitCode::kNoDriver);
  }
  door.port.FossilSetLine(s.portNumber, 9600, 8, 'N', 1);
  return platform::Status::Ok();
}

platform::Result<TerminalMode> ChooseMode(Door& door) {
  const SessionSettings& s = door.settings;
  if (!s.localMode && s.ansiCapable) {
    if (s.trustDropFileRip) {
      if (s.ripCapable) return 'R';
    } else {
      SCRIV_ASSIGN(bool rip, ProbeRip(door.port, s.localMode, s.portNumber));
      if (rip) return 'R';
    }
  }
  return s.ansiCapable ? 'A' : 'I';
}

platform::Status RunSequence(Door& door, TerminalMode mode) {
  const SessionSettings& s = door.settings;
  terminal::PortDriver& port = door.port;
  switch (mode) {
    case 'R':
      if (s.useBuiltInScreens) {
        screens::DrawRipWallScene(port, s.localMode, s.portNumber);
      } else {
        SCRIV_TRY(
            wall::SendDisplayFile(door.files, port, s.localMode, s.portNumber, "Scrivlet.RIP"));
      }
      wall::PrepareRipText(port, s.localMode, s.portNumber);
      break;
    case 'A':
      if (!s.useBuiltInScreens) {
        SCRIV_TRY(
            wall::SendDisplayFile(door.files, port, s.localMode, s.portNumber, "SCRIVLET.ANS"));
      } else if (s.normGraphics) {
        screens::DrawAnsiWallFrameNorm(port, s.localMode, s.portNumber);
      } else {
        screens::DrawAnsiWallFrame(port, s.localMode, s.portNumber);
      }
      break;
    default:
      SCRIV_TRY(wall::SendDisplayFile(door.files, port, s.localMode, s.portNumber, "Scrivlet.asc"));
      break;
  }
  SCRIV_TRY(wall::DrawWall(port, s, door.wall, mode));
  SCRIV_TRY(wall::RunPostingDialogue(door, mode));
  if (mode != 'I') CloseScreen(port, s.localMode, s.portNumber, mode);
  return platform::Status::Ok();
}

platform::Status SoundStartTone(platform::Platform& platform) {
  platform.speaker.Tone(kToneHertz);
  platform::Status waited = platform.clock.Sleep(kToneMs);
  platform.speaker.Silence();
  return waited;
}

platform::Status Run(Door& door) {
  SessionSettings& s = door.settings;
  bool wasLocal = s.localMode;
  if (wasLocal) {
    s.userName = "SYSOP";
    s.ansiCapable = true;
  }
  SCRIV_ASSIGN(config_file::Configuration config,
               config_file::ReadConfiguration(door.files, door.port, s.localMode));
  s.doorSysDir = config.doorSysDir;
  s.doorSysPath = config.doorSysPath;
  s.authorColour = config.authorColour;
  s.messageColour = config.messageColour;
  if (!wasLocal) SCRIV_TRY(StartRemote(door));

  SCRIV_TRY(wall::LoadWall(door.files, door.wall));
  SCRIV_ASSIGN(TerminalMode mode, ChooseMode(door));
  return RunSequence(door, mode);
}

// The one way out: the report of a run-time error, everything written out.
platform::ExitCode Finish(terminal::PortDriver& port, const platform::Status& status) {
  if (!status.ok() && !status.ending().report.empty()) {
    terminal::LocalWriteLine(port, status.ending().report);
  }
  (void)port.Flush();
  return status.ok() ? platform::ExitCode::kNormal : status.ending().exitCode;
}

}  // namespace

void ShowHelp(terminal::PortDriver& port) {
  static constexpr const char* kLines[] = {
      "SCRIVLET - the graffiti wall door",
      "Command line parameters:",
      "    /? Displays this screen (Duh!)",
      "    /D For new DOOR.SYS that supports RIP. Refer to docs.",
      "    /A Allow users to post anonymously.",
      "    /C Turns censoring on.",
      "    /L Run in Local mode.",
      "    /N Use NORM graphics.",
  };
  for (const char* line : kLines) {
    if (line != kLines[0]) terminal::LocalWriteLine(port, "");
    terminal::LocalWriteLine(port, line);
  }
}

void CloseScreen(terminal::PortDriver& port, bool localMode, unsigned portNumber,
                 TerminalMode /*mode*/) {
  terminal::SendText(port, localMode, portNumber, "\x1b[2J");
  terminal::SendText(port, localMode, portNumber, "\x1b[0m");
}

platform::ExitCode RunDoor(platform::Platform& platform,
                           const std::vector<std::string>& parameters) {
  platform::Status tone = SoundStartTone(platform);
  SessionSettings settings;
  Options options = ReadOptions(parameters, settings);
  // With "/P-" standard output is the caller: the sysop's messages go to
  // standard error, and there is no local keyboard or mirror.
  bool stdioCaller = options.portPath == "-" && !settings.localMode;
  terminal::PortDriver port(stdioCaller ? platform.errors : platform.screen,
                            stdioCaller ? platform.noKeyboard : platform.keyboard, platform.clock,
                            platform.channels);
  port.SetMirror(!stdioCaller);
  if (!settings.localMode) port.SetPortPath(options.portPath);

  if (!tone.ok()) return Finish(port, tone);
  if (options.showHelp) {
    ShowHelp(port);
    return Finish(port, platform::Status::Ok());
  }
  port.keyboard().Start();
  Door door{port, platform.files, platform.clock, settings, {}};
  return Finish(port, Run(door));
}

}  // namespace session
