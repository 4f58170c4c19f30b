#include "door/session/run_door.h"

#include <optional>

#include "door/screens/ansi_screens.h"
#include "door/screens/rip_scenes.h"
#include "door/session/ban_list.h"
#include "door/session/drop_file.h"
#include "door/session/exit_code.h"
#include "door/session/options.h"
#include "door/session/rip_probe.h"
#include "door/session/session_settings.h"
#include "door/session/utf8_probe.h"
#include "door/terminal/port_driver.h"
#include "door/wall/posting_dialogue.h"
#include "door/wall/wall_render.h"
#include "door/wall/wall_store.h"
#include "shared/config_file/config_file.h"
#include "shared/terminal/printable_text.h"

namespace session {
namespace {

using platform::EndReason;
using platform::Result;
using platform::Status;
using terminal::CallerScreen;
using terminal::LocalConsole;
using terminal::PortDriver;
using terminal::TerminalMode;

constexpr unsigned kToneHertz = 2000;
constexpr int kToneMs = 200;

Status SoundStartTone(platform::Platform& platform) {
  platform.speaker.Tone(kToneHertz);
  Status waited = platform.clock.Sleep(kToneMs);
  platform.speaker.Silence();
  return waited;
}

// The sysop's message on the local console, and the end of the run.
Status EndWith(LocalConsole& local, const LineString& message, EndReason reason) {
  local.LocalWriteLine(message);
  return Status::End(reason);
}

void TakeConfiguration(const config_file::Configuration& config, SessionSettings& s) {
  s.doorSysDir = config.doorSysDir;
  s.authorColour = config.authorColour;
  s.messageColour = config.messageColour;
}

// The caller as the drop file names them; a COM0 (or DOOR32.SYS type 0)
// file makes the session local.
void TakeCaller(const DropFileInfo& caller, SessionSettings& s) {
  s.userName = caller.userName;
  s.portNumber = caller.portNumber.value_or(s.portNumber);
  s.localMode = caller.localMode;
  s.ansiCapable = caller.ansiCapable;
  s.ripCapable = caller.ripCapable;
  s.descriptor = caller.descriptor;
  s.telnetLine = caller.telnet;
  s.secondsLeft = caller.secondsLeft;
}

// The drop file of this run: in the folder or at the path that /F names,
// else in the configuration's folder; DOOR.SYS first, then DOOR32.SYS.
std::optional<std::string> FindDropFile(platform::Files& files, const Options& options,
                                        const SessionSettings& s) {
  // The configuration's folder as DOS wrote it, with its separator.
  std::string folder = options.dropFile.empty()
                           ? config_file::HostPath(text::Join(s.doorSysDir, "\\", ""))
                           : options.dropFile + "/";
  for (const char* name : {"DOOR.SYS", "DOOR32.SYS"}) {
    if (std::optional<std::string> found = files.Find(folder + name)) return found;
  }
  if (!options.dropFile.empty()) return files.Find(options.dropFile);
  return std::nullopt;
}

// The sysop's message for a DOOR.SYS whose line 1 names no port. The line
// is shown as the wall shows stored text: its control bytes would act on
// the sysop's terminal.
LineString NoPortMessage(const DropFileInfo& caller) {
  return text::Join("DOOR.SYS line 1 is \"", terminal::PrintableText(caller.portLine.view()),
                    "\", which names no port (COM0 to COM4): nothing was sent.");
}

// Under "/UA", for an ANSI caller: the line speaks UTF-8 from here on when
// the terminal says it does; keys typed during the question are kept.
Status DetectUtf8(CallerScreen& screen, PortDriver& port) {
  SCRIV_ASSIGN(Utf8ProbeResult probe, ProbeUtf8(screen));
  port.GiveBack(std::move(probe.typed));
  if (probe.utf8) port.UseUtf8();
  return Status::Ok();
}

// RIP for a remote, graphics-capable caller whose drop file says RIP under
// /D, or whose terminal answers the probe (never run under /D); else ANSI
// for a graphics-capable caller (always in a local session); else plain.
Result<TerminalMode> ChooseMode(CallerScreen& screen, const SessionSettings& s) {
  if (!s.localMode && s.ansiCapable) {
    if (s.trustDropFileRip) {
      if (s.ripCapable) return TerminalMode::kRip;
    } else {
      SCRIV_ASSIGN(bool rip, ProbeRip(screen));
      if (rip) return TerminalMode::kRip;
    }
  }
  return s.ansiCapable ? TerminalMode::kAnsi : TerminalMode::kPlain;
}

// The built-in picture of the mode, or the sysop's file under /G; plain
// text always has the sysop's file.
Status SendOpeningScreen(CallerScreen& screen, platform::Files& files, const SessionSettings& s) {
  switch (screen.mode()) {
    case TerminalMode::kRip:
      if (s.useBuiltInScreens) {
        screens::DrawRipWallScene(screen);
      } else {
        SCRIV_TRY(wall::SendDisplayFile(files, screen, "Scrivlet.RIP"));
      }
      wall::PrepareRipText(screen);
      return Status::Ok();
    case TerminalMode::kAnsi:
      if (!s.useBuiltInScreens) return wall::SendDisplayFile(files, screen, "SCRIVLET.ANS");
      if (s.normGraphics) {
        screens::DrawAnsiWallFrameNorm(screen);
      } else {
        screens::DrawAnsiWallFrame(screen);
      }
      return Status::Ok();
    case TerminalMode::kPlain:
      break;
  }
  return wall::SendDisplayFile(files, screen, "Scrivlet.asc");
}

wall::PostingRules RulesOf(const SessionSettings& s) {
  return {s.userName, s.allowAnonymous, s.censorOn, s.useBuiltInScreens, s.normGraphics};
}

// What the caller sees and says: the opening screen, the wall, the posting
// dialogue and, after a posting, the save and the closing screen.
Status Converse(platform::Platform& platform, CallerScreen& screen, wall::WallStore& wall,
                const SessionSettings& s) {
  platform::Files& files = platform.files;
  SCRIV_ASSIGN(TerminalMode mode, ChooseMode(screen, s));
  screen.SetMode(mode);
  SCRIV_TRY(SendOpeningScreen(screen, files, s));
  SCRIV_TRY(wall::DrawWall(screen, wall, {s.authorColour, s.messageColour}));

  SCRIV_ASSIGN(wall::DialogueEnd dialogue, wall::RunPostingDialogue(screen, files, RulesOf(s)));
  SCRIV_TRY(wall::SaveWallAndLog(files, platform.clock, wall, dialogue.posting, s.userName,
                                 s.allowAnonymous));
  // A caller who hung up during the update notice gets no closing screen.
  SCRIV_TRY(dialogue.afterSave);
  if (mode != TerminalMode::kPlain) screens::ClearAndReset(screen);
  return Status::Ok();
}

// One run after the options: the story of a caller's visit.
Status Visit(platform::Platform& platform, LocalConsole& local, PortDriver& port,
             const Options& options, SessionSettings& s, bool mirror) {
  platform::Files& files = platform.files;
  const bool startedLocal = s.localMode;
  if (startedLocal) {
    s.userName = "SYSOP";
    s.ansiCapable = true;
  }

  SCRIV_ASSIGN(std::optional<config_file::Configuration> config,
               config_file::ReadConfiguration(files));
  if (!config)
    return EndWith(local, "Config file not found, run SCRIVCFG.EXE", EndReason::kNoConfiguration);
  TakeConfiguration(*config, s);
  if (!startedLocal) {
    std::optional<std::string> dropFile = FindDropFile(files, options, s);
    if (!dropFile) {
      if (options.dropFile.empty()) {
        return EndWith(local, "DOOR.SYS not found. Run SCRIVCFG.EXE", EndReason::kNoDropFile);
      }
      return EndWith(local, text::Join("No DOOR.SYS or DOOR32.SYS at ", options.dropFile, ""),
                     EndReason::kNoDropFile);
    }
    SCRIV_ASSIGN(DropFileInfo caller, ReadDropFile(files, *dropFile));
    if (!caller.portNumber) return EndWith(local, NoPortMessage(caller), EndReason::kNoDriver);
    TakeCaller(caller, s);
    SCRIV_ASSIGN(bool banned, CheckBanList(files, s.userName));
    // A banned caller is sent back to the BBS without a word.
    if (banned) return Status::End(EndReason::kBanned);
  }

  // Built once the caller is known, and before the line is opened for the
  // UTF-8 probe, which asks through it: building it sends nothing.
  CallerScreen screen(local, port, s.localMode, mirror);
  if (!startedLocal) {
    // The line is opened even for a COM0: session, which then sends nothing.
    terminal::LineSpec line{.portNumber = s.portNumber,
                            .portPath = options.portPath,
                            .descriptor = s.descriptor,
                            .utf8 = s.utf8Caller == Utf8Caller::kYes};
    if (s.telnetListener) {
      line.telnet = platform::TelnetStart::kNegotiate;
    } else if (s.telnetLine) {
      line.telnet = platform::TelnetStart::kFilterOnly;
    }
    if (!port.FossilInit(line)) {
      return EndWith(local, "\r\n\x04 Fossil driver is not loaded.", EndReason::kNoDriver);
    }
    port.FossilSetLine(9600, 8, 'N', 1);
    if (s.utf8Caller == Utf8Caller::kDetect && !s.localMode && s.ansiCapable) {
      SCRIV_TRY(DetectUtf8(screen, port));
    }
  }

  wall::WallStore wall;
  SCRIV_TRY(wall::LoadWall(files, wall));

  if (!s.localMode) {
    std::optional<int64_t> timeLeftMs;
    if (s.secondsLeft) timeLeftMs = static_cast<int64_t>(*s.secondsLeft) * 1000;
    screen.SetLimits({timeLeftMs, static_cast<int64_t>(s.idleMinutes) * 60 * 1000});
  }
  Status status = Converse(platform, screen, wall, s);
  // However the conversation ended (a farewell, a reproach, an error, the
  // sysop's Ctrl-C), the caller's terminal is not left coloured.
  screen.ResetAttributes();
  return status;
}

// The one way out: the report of a run-time error, everything written out.
int Finish(LocalConsole& local, PortDriver& port, const Status& status) {
  if (!status.ok() && !status.ending().report.empty()) {
    local.LocalWriteLine(status.ending().report);
  }
  (void)port.FossilFlushOutput();
  return DoorExitCode(status);
}

}  // namespace

void ShowHelp(LocalConsole& console) {
  std::vector<const char*> lines = {"SCRIVLET - the graffiti wall door",
                                    "Command line parameters:"};
  for (const char* line : OptionHelpLines()) lines.push_back(line);
  lines.push_back("Scrivlet version " SCRIV_VERSION);
  // Each line after the first follows an empty one.
  for (const char* line : lines) {
    if (line != lines.front()) console.LocalWriteLine("");
    console.LocalWriteLine(line);
  }
}

int RunDoor(platform::Platform& platform, const std::vector<std::string>& parameters) {
  SessionSettings settings;
  Options options = ReadOptions(parameters, settings);
  // Asked by scripts and package tools: one line on standard output, no tone.
  if (options.showVersion) {
    platform.screen.Write("scrivlet " SCRIV_VERSION "\n");
    platform.screen.Flush();
    return 0;
  }
  Status tone = SoundStartTone(platform);
  // With "/P-" standard output is the caller: the sysop's messages go to
  // standard error, and there is no local keyboard or mirror.
  bool stdioCaller = options.portPath == "-" && !settings.localMode;
  LocalConsole local(stdioCaller ? platform.errors : platform.screen,
                     stdioCaller ? platform.noKeyboard : platform.keyboard, platform.clock);
  PortDriver port(local, platform.channels);

  if (!tone.ok()) return Finish(local, port, tone);
  if (options.showHelp) {
    ShowHelp(local);
    return Finish(local, port, Status::Ok());
  }
  local.keyboard().Start();
  if (options.badIdleValue) {
    local.LocalWriteLine(text::Join("Ignored ", *options.badIdleValue,
                                    ": /I takes minutes from 0 to 1440 (0: no idle limit)."));
  }
  return Finish(local, port, Visit(platform, local, port, options, settings, !stdioCaller));
}

}  // namespace session
