// The whole door on the fake platform: the input gives every file the door
// reads (the configuration, DOOR.SYS or DOOR32.SYS, the wall, the log, the
// word and ban lists, the sysop's display files), the options, the sysop's
// keys, the caller's bytes and when the caller hangs up. Each file is
// either raw bytes or put together from fields, some of them picked from
// the values that lead deeper into a run, so that most inputs get as far
// as the wall and the posting.
//
// After each run:
// - the exit code is one the door documents for these files;
// - the wall file is as it was, or is a wall the door wrote: 20 lines with
//   CR LF, the newest author without control bytes; the log only grew;
// - the wall as it was (what the caller saw) and as it is now, drawn in
//   every mode, sends each entry's text without a control byte (but for a
//   message's backspace on a text terminal), and in RIP mode with every
//   backslash, bar and exclamation mark escaped and at most one dollar
//   sign in a text parameter.
// Every wait is on the fake clock: no run sleeps.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "door/session/run_door.h"
#include "door/terminal/caller_screen.h"
#include "door/wall/mode_table.h"
#include "door/wall/wall_render.h"
#include "platform/fake/fake_platform.h"
#include "shared/terminal/colour_tables.h"
#include "shared/terminal/printable_text.h"
#include "shared/wall_store/clean_text.h"
#include "shared/wall_store/save_journal.h"
#include "shared/wall_store/wall_store.h"

namespace {

using terminal::TerminalMode;

constexpr std::size_t kLongestField = 300;
constexpr std::size_t kLongestFile = 4000;

// Bits of the input's first number.
enum Flag : uint32_t {
  kRawConfiguration = 1u << 0,
  kRawDropFile = 1u << 1,
  kDoor32 = 1u << 2,
  kLfLineEnds = 1u << 3,
  kRawWall = 1u << 4,
  kNoWall = 1u << 5,
  kLog = 1u << 6,
  kBadWords = 1u << 7,
  kBanList = 1u << 8,
  kBanTheCaller = 1u << 9,
  kAnonymous = 1u << 10,
  kCensor = 1u << 11,
  kTrustDropFile = 1u << 12,
  kOwnScreens = 1u << 13,
  kNorm = 1u << 14,
  kTelnet = 1u << 15,
  kUtf8 = 1u << 16,
  kUtf8Ask = 1u << 17,
  kLocal = 1u << 18,
  kStdio = 1u << 19,
  kDropFileOption = 1u << 20,
  kDropFolderOption = 1u << 21,
  kIdleOption = 1u << 22,
  kSysopKeys = 1u << 23,
  kJournal = 1u << 24,
  kRawJournal = 1u << 25,
};

class Input {
 public:
  Input(const uint8_t* data, std::size_t size) : in_(data, size) {}

  uint32_t Flags() { return in_.ConsumeIntegral<uint32_t>(); }
  std::string Text(std::size_t most = kLongestField) { return in_.ConsumeRandomLengthString(most); }
  int Number(int lowest, int highest) { return in_.ConsumeIntegralInRange(lowest, highest); }
  // One of `choices`, or (past them) a text from the input.
  std::string Pick(std::initializer_list<const char*> choices) {
    std::size_t index = in_.ConsumeIntegralInRange<std::size_t>(0, choices.size());
    if (index == choices.size()) return Text();
    return *(choices.begin() + index);
  }
  std::string Rest() { return in_.ConsumeRemainingBytesAsString(); }

 private:
  FuzzedDataProvider in_;
};

std::string Lines(const std::vector<std::string>& lines, bool lf) {
  std::string text;
  for (const std::string& line : lines) text += line + (lf ? "\n" : "\r\n");
  return text;
}

std::string DoorSys(Input& in, const std::string& name, bool lf) {
  std::vector<std::string> lines(52, "1");
  lines[0] = in.Pick({"COM1:", "COM0:", "COM2", "com3:", "COM5:", ""});
  lines[9] = name;
  lines[17] = in.Pick({"", "0", "30", "100000"});
  lines[18] = in.Pick({"", "0", "1", "5"});
  lines[19] = in.Pick({"GR", "RIP", "NG", "gr"});
  return Lines(lines, lf);
}

std::string Door32Sys(Input& in, const std::string& name, bool lf) {
  std::vector<std::string> lines(11, "1");
  lines[0] = in.Pick({"1", "2", "0", "3"});
  lines[1] = in.Pick({"5", "", "-1"});
  lines[5] = in.Text();
  lines[6] = name;
  lines[8] = in.Pick({"30", "", "0", "x"});
  lines[9] = in.Pick({"1", "0", "3", "4", "5"});
  return Lines(lines, lf);
}

std::string Wall(Input& in) {
  std::vector<std::string> lines;
  for (int k = 0; k < 2 * static_cast<int>(wall::kEntries); ++k) lines.push_back(in.Text(80));
  return Lines(lines, false);
}

void Check(bool holds) {
  if (!holds) std::abort();
}

// The lines of a wall the door wrote: 20, each ended by CR LF. A new
// message may hold the Enter key's CR (with fill spaces after it) before
// its line end, never an LF.
std::vector<std::string> WrittenWallLines(const std::string& wall) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < wall.size()) {
    std::size_t end = wall.find("\r\n", at);
    Check(end != std::string::npos);
    lines.push_back(wall.substr(at, end - at));
    at = end + 2;
  }
  Check(lines.size() == 2 * wall::kEntries);
  return lines;
}

bool HasControlByte(std::string_view text, bool backspaceAllowed) {
  for (char c : text) {
    auto byte = static_cast<uint8_t>(c);
    if (terminal::IsControlByte(byte) && !(backspaceAllowed && byte == 0x08)) return true;
  }
  return false;
}

// A RIPscrip text parameter: escaped backslashes, bars and exclamation
// marks, and a bar otherwise only in the "$|T" that splits two dollar
// signs apart, so that each parameter holds at most one.
void CheckRipText(std::string_view text) {
  Check(!HasControlByte(text, false));
  int dollars = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\\') {
      Check(i + 1 < text.size());
      char next = text[i + 1];
      Check(next == '\\' || next == '|' || next == '!');
      ++i;
    } else if (c == '|') {
      Check(i > 0 && text[i - 1] == '$' && i + 1 < text.size() && text[i + 1] == 'T');
      dollars = 0;
      ++i;
    } else if (c == '!') {
      Check(false);
    } else if (c == '$') {
      Check(++dollars <= 1);
    }
  }
}

// Takes `head` at `at` in `sent`, then the text up to the next CR LF;
// returns the text.
std::string_view TakeLine(std::string_view sent, std::size_t& at, std::string_view head) {
  Check(sent.substr(at, head.size()) == head);
  at += head.size();
  std::size_t end = sent.find("\r\n", at);
  Check(end != std::string_view::npos);
  std::string_view text = sent.substr(at, end - at);
  at = end + 2;
  return text;
}

// Draws the wall file `contents` in `mode`, as a remote caller gets it,
// and checks each entry's text.
void CheckDrawnWall(const std::string& contents, TerminalMode mode, wall::WallColours colours) {
  platform::fake::FakePlatform fake;
  fake.files.Put(wall::kWallFileName, contents);
  wall::WallStore store;
  Check(wall::LoadWall(fake.files, store).ok());
  terminal::LocalConsole local(fake.screen, fake.keyboard, fake.clock);
  terminal::PortDriver port(local, fake.channels);
  Check(port.FossilInit({.portNumber = 1}));
  terminal::CallerScreen screen(local, port, false, true);
  const wall::ModeRow& row = wall::ModeRowOf(mode);
  screen.SetNoticePlace(row.noticePlace);
  Check(row.drawWall(screen, store, colours).ok());
  Check(screen.Flush().ok());
  const std::string_view sent = fake.channels.line.sent;
  Check(fake.screen.written == sent);

  static const char* const kRipAuthors[] = {"!|@3W27", "!|@3W2P", "!|@3W37", "!|@3W3P", "!|@3W47",
                                            "!|@3W4P", "!|@3W57", "!|@3W5P", "!|@3W67", "!|@3W6P"};
  static const char* const kRipMessages[] = {"!|@3W2G", "!|@3W2Y", "!|@3W3G", "!|@3W3Y", "!|@3W4G",
                                             "!|@3W4Y", "!|@3W5G", "!|@3W5Y", "!|@3W6G", "!|@3W6Y"};
  std::size_t at = 0;
  if (mode == TerminalMode::kRip) Check(TakeLine(sent, at, "!|v0000GY9P").empty());
  for (std::size_t k = 0; k < wall::kEntries; ++k) {
    for (bool message : {false, true}) {
      int colour = message ? colours.message : colours.author;
      std::string head;
      if (mode == TerminalMode::kRip) {
        head = terminal::RipColourTable(colour).str() + (message ? kRipMessages : kRipAuthors)[k];
      } else if (mode == TerminalMode::kAnsi) {
        head = "\x1b[" + std::to_string(2 * k + 2 + (message ? 1 : 0)) + ";9H" +
               terminal::AnsiColourOnBlack(colour).str();
      }
      std::string_view text = TakeLine(sent, at, head);
      Check(head.size() + text.size() <= text::LineString::kCapacity);
      if (mode == TerminalMode::kRip) {
        CheckRipText(text);
      } else {
        Check(!HasControlByte(text, message));
      }
    }
  }
  if (mode == TerminalMode::kRip) Check(TakeLine(sent, at, "!|v0000HR9P").empty());
  Check(at == sent.size());
}

void CheckDrawnWall(const std::optional<std::string>& contents, wall::WallColours colours) {
  if (!contents) return;
  for (TerminalMode mode : {TerminalMode::kRip, TerminalMode::kAnsi, TerminalMode::kPlain}) {
    CheckDrawnWall(*contents, mode, colours);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  Input in(data, size);
  const uint32_t flags = in.Flags();
  auto on = [flags](Flag flag) { return (flags & flag) != 0; };
  platform::fake::FakePlatform fake;
  platform::fake::MemFiles& files = fake.files;

  const wall::WallColours colours{static_cast<int16_t>(in.Number(-1, 16)),
                                  static_cast<int16_t>(in.Number(-1, 16))};
  files.Put("Scrivlet.cfg", on(kRawConfiguration) ? in.Text(kLongestFile)
                                                  : Lines({"/bbs", std::to_string(colours.author),
                                                           std::to_string(colours.message)},
                                                          on(kLfLineEnds)));

  const std::string name = in.Text();
  const bool lf = on(kLfLineEnds);
  const std::string dropName = on(kDoor32) ? "/bbs/door32.sys" : "/bbs/DOOR.SYS";
  if (on(kRawDropFile)) {
    files.Put(dropName, in.Text(kLongestFile));
  } else {
    files.Put(dropName, on(kDoor32) ? Door32Sys(in, name, lf) : DoorSys(in, name, lf));
  }
  if (!on(kNoWall)) files.Put("Scrivlet.idx", on(kRawWall) ? in.Text(kLongestFile) : Wall(in));
  if (on(kLog)) files.Put("Scrivlet.Log", in.Text());
  // What a door killed in its save left: a whole journal, or any bytes.
  std::optional<wall::SaveJournal> journal;
  if (on(kJournal) && on(kRawJournal)) {
    files.Put(wall::kJournalFileName, in.Text(kLongestFile));
    journal = wall::DecodeJournal(*files.Contents(wall::kJournalFileName));
  } else if (on(kJournal)) {
    journal = wall::SaveJournal{wall::JournalKind::kPosting,
                                static_cast<uint64_t>(in.Number(0, 400)), in.Text(), Wall(in)};
    files.Put(wall::kJournalFileName, wall::EncodeJournal(*journal));
  }
  if (on(kBadWords)) files.Put("BadWords.txt", in.Text(kLongestFile));
  if (on(kBanList)) files.Put("Badusers.dat", (on(kBanTheCaller) ? name + "\r\n" : "") + in.Text());
  for (const char* display :
       {"Scrivlet.asc", "SCRIVLET.ANS", "Scrivlet.RIP", "Enter.ans", "ENTER.RIP"}) {
    // Scrivlet.asc is there unless the input says otherwise: a plain-text
    // run needs it.
    bool present = in.Number(0, 3) != (std::string_view(display) == "Scrivlet.asc" ? 3 : 0);
    if (present) files.Put(display, in.Text(kLongestFile));
  }

  std::vector<std::string> parameters;
  const std::pair<Flag, const char*> kOptions[] = {
      {kAnonymous, "/A"}, {kCensor, "/C"}, {kTrustDropFile, "/D"}, {kOwnScreens, "/G"},
      {kNorm, "/N"},      {kTelnet, "/T"}, {kLocal, "/L"},         {kStdio, "/P-"},
  };
  for (auto [flag, option] : kOptions) {
    if (on(flag)) parameters.push_back(option);
  }
  if (on(kUtf8)) parameters.push_back(on(kUtf8Ask) ? "/UA" : "/U");
  if (on(kIdleOption)) parameters.push_back("/I" + in.Pick({"0", "1", "soon"}));
  if (on(kDropFileOption)) parameters.push_back("/F" + dropName);
  if (on(kDropFolderOption)) parameters.push_back("/F/bbs");

  if (on(kSysopKeys)) fake.keyboard.Type(in.Text(64));
  fake.channels.line.hangUpInPause = static_cast<std::size_t>(in.Number(0, 16));
  const int interruptAtSleep = in.Number(0, 24);
  int sleeps = 0;
  fake.clock.onSleep = [&](int) {
    if (++sleeps == interruptAtSleep) fake.clock.interruptWith = platform::Status::Interrupted();
  };
  std::string first = in.Text(1000);
  fake.channels.line.input.assign(first.begin(), first.end());
  fake.channels.line.laterBursts.push_back(in.Rest());

  const std::optional<std::string> wallBefore = files.Contents("Scrivlet.idx");
  std::string logBefore = files.Contents("Scrivlet.Log").value_or("");

  int exitCode = session::RunDoor(fake.platform, parameters);
  Check(exitCode == 0 || exitCode == 1 || exitCode == 2 || exitCode == 106 || exitCode == 255);

  const std::optional<std::string> wallAfter = files.Contents("Scrivlet.idx");
  const std::string logAfter = files.Contents("Scrivlet.Log").value_or("");
  // A journal left is either completed (its wall, its record in the log
  // after the log's first `logSize` bytes) or still there, untouched.
  std::optional<std::string> wallSaved = wallBefore;
  if (journal && !files.Contents(wall::kJournalFileName)) {
    if (wallAfter == journal->wall) wallSaved = journal->wall;
    logBefore.resize(std::min<std::size_t>(logBefore.size(), journal->logSize));
  }
  if (wallAfter != wallSaved) {
    Check(wallAfter.has_value());
    std::vector<std::string> lines = WrittenWallLines(*wallAfter);
    Check(!HasControlByte(lines[2 * wall::kEntries - 2], false));
    // The new message is a cleaned line (censored or not): BS, CR and 20
    // to 7D hex and code page 437's letters only.
    for (char c : lines[2 * wall::kEntries - 1]) {
      auto byte = static_cast<uint8_t>(c);
      Check(byte == 0x08 || byte == 0x0d || (byte >= 0x20 && byte <= 0x7d) ||
            wall::IsCp437Letter(byte));
    }
    Check(logAfter.size() > logBefore.size());
  }
  Check(logAfter.compare(0, logBefore.size(), logBefore) == 0);

  CheckDrawnWall(wallBefore, colours);
  if (journal) CheckDrawnWall(journal->wall, colours);
  CheckDrawnWall(wallAfter, colours);
  return 0;
}
