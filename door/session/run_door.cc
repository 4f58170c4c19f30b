#include "door/session/run_door.h"

#include <optional>

#include "door/session/ban_list.h"
#include "door/session/caller.h"
#include "door/session/drop_file.h"
#include "door/session/exit_code.h"
#include "door/session/options.h"
#include "door/session/rip_probe.h"
#include "door/session/sysop_report.h"
#include "door/session/utf8_probe.h"
#include "door/session/wall_network.h"
#include "door/session/web_page.h"
#include "door/terminal/port_driver.h"
#include "door/wall/mode_table.h"
#include "door/wall/posting_dialogue.h"
#include "door/wall/save_check.h"
#include "door/wall/wall_render.h"
#include "shared/config_file/config_file.h"
#include "shared/terminal/printable_text.h"
#include "shared/wall_store/wall_store.h"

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

// The same, the message followed by a line that says where the door looked
// and what to do about it.
Status EndWith(LocalConsole& local, const LineString& message, const std::string& detail,
               EndReason reason) {
  local.LocalWriteLine(message);
  local.LocalWriteLine(terminal::PrintableText(detail));
  return Status::End(reason);
}

// A folder as the sysop is told it: whole, without its trailing slash.
std::string FolderName(platform::Files& files, const std::string& folder) {
  std::string name = files.AbsolutePath(folder);
  if (name.size() > 1 && name.back() == '/') name.pop_back();
  return name;
}

// Where the drop file of this run was looked for, and what was found.
struct DropFileSearch {
  std::optional<std::string> found;
  // The folder searched, with its slash; empty when /F names a file.
  std::string folder;
};

// The drop file of this run: in the folder or at the path that /F names,
// else in the configuration's folder; DOOR.SYS first, then DOOR32.SYS.
DropFileSearch FindDropFile(platform::Files& files, const Options& options,
                            const config_file::Configuration& config) {
  DropFileSearch search;
  if (options.dropFile.empty()) {
    // The configuration's folder as DOS wrote it, with its separator.
    search.folder = config_file::HostPath(text::Join(config.doorSysDir, "\\", ""));
  } else {
    std::string folder = options.dropFile;
    if (folder.back() != '/') folder += '/';
    if (files.Find(folder)) search.folder = folder;
  }
  if (search.folder.empty()) {
    search.found = files.Find(options.dropFile);
    return search;
  }
  for (const char* name : {"DOOR.SYS", "DOOR32.SYS"}) {
    search.found = files.Find(search.folder + name);
    if (search.found) break;
  }
  return search;
}

// The end of a run whose drop file is not where the door looked.
Status NoDropFile(LocalConsole& local, platform::Files& files, const Options& options,
                  const DropFileSearch& search) {
  if (options.dropFile.empty()) {
    return EndWith(local, "DOOR.SYS not found. Run SCRIVCFG.EXE",
                   "No DOOR.SYS or DOOR32.SYS in " + FolderName(files, search.folder) +
                       " (Scrivlet.cfg line 1): set the folder with scrivcfg, or name the "
                       "drop file with /F.",
                   EndReason::kNoDropFile);
  }
  if (!search.folder.empty()) {
    local.LocalWriteLine(terminal::PrintableText("No DOOR.SYS or DOOR32.SYS in " +
                                                 FolderName(files, search.folder)));
    return Status::End(EndReason::kNoDropFile);
  }
  return EndWith(local, text::Join("No DOOR.SYS or DOOR32.SYS at ", options.dropFile, ""),
                 EndReason::kNoDropFile);
}

// The sysop's line after "Fossil driver is not loaded.": the line that was
// tried, and the option for a caller on standard input and output.
std::string NoLineDetail(const terminal::CallerLine& line) {
  using Kind = platform::ChannelSpec::Kind;
  constexpr char kStdioHint[] =
      " If the BBS hands the caller on standard input and output, give /P-.";
  const platform::ChannelSpec channel = terminal::ChannelFor(line);
  switch (channel.kind) {
    case Kind::kStdio:
      return "Tried standard input and output (/P-): one of them was closed.";
    case Kind::kDescriptor:
      return "Tried descriptor " + std::to_string(channel.fd) +
             " (DOOR32.SYS line 2): it is not open for reading and writing." + kStdioHint;
    case Kind::kDevice:
      return "Tried " + channel.path +
             (line.portPath.empty()
                  ? " (COM" + std::to_string(line.portNumber) + " in the drop file)"
                  : std::string(" (the /P option)")) +
             ": it cannot be opened for reading and writing." + kStdioHint;
    case Kind::kNone:
      break;
  }
  return std::string("No line was tried.") + kStdioHint;
}

// The sysop's message for a DOOR.SYS whose line 1 names no port. The line
// is shown as the wall shows stored text: its control bytes would act on
// the sysop's terminal.
LineString NoPortMessage(const DropFileInfo& caller) {
  return text::Join("DOOR.SYS line 1 is \"", terminal::PrintableText(caller.portLine.view()),
                    "\", which names no port (COM0 to COM4): nothing was sent.");
}

// Under "/UA", for an ANSI caller: the line speaks UTF-8 from here on when
// the terminal says it does (the result); keys typed during the question
// are kept.
Result<bool> DetectUtf8(CallerScreen& screen, PortDriver& port) {
  SCRIV_ASSIGN(Utf8ProbeResult probe, ProbeUtf8(screen));
  port.GiveBack(std::move(probe.typed));
  if (probe.utf8) port.UseUtf8();
  return probe.utf8;
}

// RIP for a remote, graphics-capable caller whose drop file says RIP under
// /D, or whose terminal answers the probe (never run under /D); else ANSI
// for a graphics-capable caller (always in a local session); else plain.
Result<TerminalMode> ChooseMode(CallerScreen& screen, const Caller& caller,
                                const Options& options) {
  if (!caller.localMode && caller.ansiCapable) {
    if (options.trustDropFileRip) {
      if (caller.ripCapable) return TerminalMode::kRip;
    } else {
      SCRIV_ASSIGN(bool rip, ProbeRip(screen));
      if (rip) return TerminalMode::kRip;
    }
  }
  return caller.ansiCapable ? TerminalMode::kAnsi : TerminalMode::kPlain;
}

// What the caller sees and says: the opening screen, the wall, the posting
// dialogue and, after a posting, the save and the closing screen.
Status Converse(platform::Platform& platform, CallerScreen& screen, wall::WallStore& wall,
                const Options& options, const Caller& caller,
                const config_file::Configuration& config, WallNetwork* network) {
  platform::Files& files = platform.files;
  SCRIV_ASSIGN(TerminalMode mode, ChooseMode(screen, caller, options));
  const wall::ModeRow& row = wall::ModeRowOf(mode);
  screen.SetNoticePlace(row.noticePlace);
  SCRIV_TRY(wall::SendScreen(screen, files, options.screens, row.openingFile, row.drawOpening,
                             row.afterOpening));
  SCRIV_TRY(row.drawWall(screen, wall, {config.authorColour, config.messageColour}));
  SCRIV_ASSIGN(wall::FloodVerdict flood,
               wall::CheckFlood(files, platform.clock, wall, caller.name, options.floodLimit));
  if (flood != wall::FloodVerdict::kMayPost) return wall::TurnAwayFlooder(screen, row, flood);

  const wall::PostingRules rules{
      caller.name, options.allowAnonymous, options.censorOn, options.screens,
      caller.line.utf8 ? wall::Letters::kCp437 : wall::Letters::kFromTerminal};
  SCRIV_ASSIGN(wall::DialogueEnd dialogue, wall::RunPostingDialogue(screen, row, files, rules));
  SCRIV_TRY(
      wall::SaveWallAndLog(files, platform.clock, wall, dialogue.posting,
                           network ? network->CompanionsOfPostings() : wall::PostingCompanions()));
  // The posting is saved; it goes into the mailer's outbound after, and
  // onto the board's web page.
  if (network) network->Flush();
  RefreshWebPage(platform, web_wall::WebColours{config.authorColour, config.messageColour});
  // A caller who hung up during the update notice gets no closing screen.
  SCRIV_TRY(dialogue.afterSave);
  if (row.closeScreen) row.closeScreen(screen);
  return Status::Ok();
}

// The caller of a remote session, from the drop file: found and read, the
// ban list asked, the line opened. Or the end of the run, with the sysop's
// message.
Result<Caller> ReachCaller(platform::Platform& platform, LocalConsole& local, PortDriver& port,
                           const Options& options, const config_file::Configuration& config) {
  platform::Files& files = platform.files;
  const DropFileSearch search = FindDropFile(files, options, config);
  if (!search.found) return NoDropFile(local, files, options, search);
  SCRIV_ASSIGN(DropFileInfo info, ReadDropFile(files, *search.found, !options.portPath.empty()));
  if (!info.portNumber) return EndWith(local, NoPortMessage(info), EndReason::kNoDriver);
  const Caller caller = CallerOf(info, options);
  SCRIV_ASSIGN(bool banned, CheckBanList(files, caller.name));
  // A banned caller is sent back to the BBS without a word.
  if (banned) return Status::End(EndReason::kBanned);
  // The line is opened even for a COM0: session, which then sends nothing.
  if (!port.FossilInit(caller.line)) {
    return EndWith(local, "\r\n\x04 Fossil driver is not loaded.", NoLineDetail(caller.line),
                   EndReason::kNoDriver);
  }
  port.FossilSetLine(9600, 8, 'N', 1);
  return caller;
}

// One run after the options: the story of a caller's visit.
Status Visit(platform::Platform& platform, LocalConsole& local, PortDriver& port,
             const Options& options, bool mirror) {
  platform::Files& files = platform.files;
  SCRIV_ASSIGN(std::optional<config_file::Configuration> config,
               config_file::ReadConfiguration(files));
  if (!config) {
    return EndWith(local, "Config file not found, run SCRIVCFG.EXE",
                   "No Scrivlet.cfg in " + files.AbsolutePath(".") +
                       " (the folder the door runs in): run scrivcfg there to write it.",
                   EndReason::kNoConfiguration);
  }
  Caller caller;
  if (options.localMode) {
    caller = SysopAtTheConsole();
  } else {
    SCRIV_ASSIGN(caller, ReachCaller(platform, local, port, options, *config));
  }
  // Echomail.cfg says whether a save also writes the network's working
  // files; its problems are the sysop's, on standard error.
  std::optional<WallNetwork> network = WallNetwork::Open(platform);
  // Before the caller sees anything: a set-up fault that a save would meet
  // ends the run now, not once a line is typed.
  SCRIV_TRY(wall::CheckPostingNeeds(
      files, options.censorOn, network ? WallNetwork::WorkingFiles() : std::vector<std::string>()));
  // A damaged duplicate record or queue, which a save would refuse.
  if (network) SCRIV_TRY(network->CheckWorkingFiles());

  // Built once the caller is known; building it sends nothing.
  CallerScreen screen(local, port, caller.localMode, mirror);
  if (options.utf8Caller == Utf8Caller::kDetect && !caller.localMode && caller.ansiCapable) {
    SCRIV_ASSIGN(bool utf8, DetectUtf8(screen, port));
    caller.line.utf8 = utf8;
  }

  // Postings from the other boards come onto the wall before the caller
  // sees it; a problem with them is the sysop's, not the caller's.
  if (network) {
    platform::Result<interbbs::TossCount> tossed = network->Toss();
    if (!tossed.ok()) {
      SayToSysop(platform, tossed.status().ending().report);
    } else if (tossed->postings > 0) {
      RefreshWebPage(platform, web_wall::WebColours{config->authorColour, config->messageColour});
    }
  }

  wall::WallStore wall;
  SCRIV_TRY(wall::LoadWall(files, wall));

  screen.SetLimits(caller.limits);
  Status status =
      Converse(platform, screen, wall, options, caller, *config, network ? &*network : nullptr);
  // However the conversation ended (a farewell, a reproach, an error, the
  // sysop's Ctrl-C), the caller's terminal is not left coloured.
  screen.ResetAttributes();
  // In a local session the console is the sysop's own terminal, whose shell
  // prompt (or the error report) follows on a line of its own. In a remote
  // one it stays the caller's copy, byte for byte.
  if (caller.localMode) local.EndLine();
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
  const Options options = ReadOptions(parameters);
  // Asked by scripts and package tools: one line on standard output, no tone.
  if (options.showVersion) {
    platform.screen.Write("scrivlet " SCRIV_VERSION "\n");
    platform.screen.Flush();
    return 0;
  }
  // Run by the mailer or cron: no caller, no tone.
  if (options.toss) return RunToss(platform);
  if (options.web) return RunWeb(platform);
  Status tone = SoundStartTone(platform);
  // With "/P-" standard output is the caller: the sysop's messages go to
  // standard error, and there is no local keyboard or mirror.
  bool stdioCaller = options.portPath == "-" && !options.localMode;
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
  for (const std::string& parameter : options.unknown) {
    local.LocalWriteLine(terminal::PrintableText(
        "Ignored " + parameter + ": scrivlet has no such option (scrivlet --help lists them)."));
  }
  return Finish(local, port, Visit(platform, local, port, options, !stdioCaller));
}

}  // namespace session
