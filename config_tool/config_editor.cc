#include "config_tool/config_editor.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config_tool/menu_screen.h"
#include "config_tool/moderation.h"
#include "platform/ascii.h"
#include "shared/config_file/config_file.h"
#include "shared/terminal/colour_tables.h"
#include "shared/terminal/printable_text.h"
#include "shared/web_wall/web_publish.h"

namespace config_tool {
namespace {

using platform::Result;
using platform::Status;
using terminal::LocalConsole;

constexpr char kAnswerField[] = "\x1b[12;45H";
constexpr char kDirectoryField[] = "\x1b[4;31H";
constexpr char kAuthorField[] = "\x1b[9;31H";
constexpr char kMessageField[] = "\x1b[10;31H";
constexpr std::size_t kDirectoryCells = 43;

constexpr int kEchoColour = 3;  // cyan
// ShowExample leaves the console in this colour; the menu's echoed keys,
// dots and "Quit" come out in it, so the line input puts it back.
constexpr int kMenuTextColour = 10;
constexpr int kSweepMs = 50;
constexpr std::size_t kLongestWord = 32;
// The bottom row, which the menu leaves empty: where a refused colour is
// told, and what was saved.
constexpr char kNoteRow[] = "\x1b[25;1H";
constexpr char kEraseToEnd[] = "\x1b[K";
// A refused word is shown up to this long, so that its line fits the row.
constexpr std::size_t kShownWord = 20;
// The cells a refused entry is wiped from: the field and the gap before
// the colour samples.
constexpr std::size_t kColourEntryCells = 7;

constexpr int16_t kFirstColour = 1;
constexpr int16_t kLastColour = 15;

std::optional<int> DigitValue(char c, int base) {
  int value = -1;
  if (c >= '0' && c <= '9') value = c - '0';
  if (c >= 'A' && c <= 'F') value = c - 'A' + 10;
  if (c >= 'a' && c <= 'f') value = c - 'a' + 10;
  if (value < 0 || value >= base) return std::nullopt;
  return value;
}

// A whole number: an optional sign, then decimal digits or "$" and
// hexadecimal digits. Kept in 16 bits, as the door keeps the numbers it
// reads from the configuration file.
std::optional<int16_t> ParseWholeNumber(std::string_view word) {
  if (word.size() > kLongestWord) return std::nullopt;
  bool negative = false;
  if (!word.empty() && (word[0] == '+' || word[0] == '-')) {
    negative = word[0] == '-';
    word.remove_prefix(1);
  }
  int base = 10;
  if (!word.empty() && word[0] == '$') {
    base = 16;
    word.remove_prefix(1);
  }
  if (word.empty()) return std::nullopt;
  uint16_t value = 0;
  for (char c : word) {
    std::optional<int> digit = DigitValue(c, base);
    if (!digit) return std::nullopt;
    value = static_cast<uint16_t>(value * base + *digit);
  }
  if (negative) value = static_cast<uint16_t>(-value);
  return static_cast<int16_t>(value);
}

bool IsBlank(char c) { return static_cast<uint8_t>(c) <= 0x20; }

// Why an entry is no colour, on the bottom row.
LineString Refusal(const NumberEntry& entry) {
  if (!entry.value) {
    std::string word = entry.word.str();
    if (word.size() > kShownWord) word = word.substr(0, kShownWord) + "...";
    return terminal::PrintableText("\"" + word +
                                   "\" is not a whole number: type a colour from 1 to 15.");
  }
  return text::Join(std::to_string(*entry.value), " is not a colour: type one from 1 to 15.", "");
}

// The field of one colour: shows its two dots and reads numbers until one
// lies in 1 to 15 (the only numbers the colour tables have entries for).
// Anything else is wiped from the field and refused with a line that says
// why; the line goes once a colour is taken.
Result<int16_t> ReadColour(Editor& editor, const char* field) {
  LocalConsole& console = editor.console;
  bool refused = false;
  while (true) {
    console.LocalWrite(field);
    console.LocalWrite("..");
    console.LocalWrite(field);
    SCRIV_ASSIGN(NumberEntry entry, ReadWholeNumber(console, editor.line));
    if (entry.value && *entry.value >= kFirstColour && *entry.value <= kLastColour) {
      if (refused) {
        console.LocalWrite(kNoteRow);
        console.LocalWrite(kEraseToEnd);
      }
      return *entry.value;
    }
    refused = true;
    console.LocalWrite(kNoteRow);
    console.LocalWrite(Refusal(entry));
    console.LocalWrite(kEraseToEnd);
    console.LocalWrite(field);
    console.LocalWrite(std::string(std::min(entry.typed, kColourEntryCells), ' '));
  }
}

void ShowAnswerDots(LocalConsole& console) {
  console.LocalWrite(kAnswerField);
  console.LocalWrite("..");
  console.LocalWrite(kAnswerField);
}

// What Q saved and where, for the sysop.
std::string SavedLine(platform::Files& files, const EditorValues& v) {
  const std::string name =
      files.Find(config_file::kWrittenName).value_or(config_file::kWrittenName);
  std::string folder = v.doorSysDir.empty() ? "no DOOR.SYS folder (the door then needs /F)"
                                            : "DOOR.SYS folder " + v.doorSysDir.str();
  return "Saved " + files.AbsolutePath(name) + ": " + folder + ", colours " +
         std::to_string(v.authorColour) + " (names) and " + std::to_string(v.messageColour) +
         " (messages).";
}

// The whole edit; the lines that say what was saved (and what became of the
// web page, whose colours are the file's).
Result<std::vector<std::string>> Edit(LocalConsole& console, platform::Files& files) {
  // Ctrl-C needs no switch here: the keyboard and every wait report it.
  console.keyboard().Start();
  Editor editor(console);
  editor.files = &files;
  // The file's values, as the door reads them; a file that the door could
  // not read either, or a link in its place, ends the tool before anything
  // is drawn.
  SCRIV_ASSIGN(std::optional<config_file::Configuration> found,
               config_file::ReadConfigurationToReplace(files));
  if (found) editor.values = {found->doorSysDir, found->authorColour, found->messageColour};
  DrawMenuScreen(console);
  ShowValues(console, editor.values);
  SCRIV_TRY(ShowExample(console, editor.values.authorColour, editor.values.messageColour));
  bool quit = false;
  while (!quit) {
    SCRIV_ASSIGN(quit, MenuStep(editor));
  }
  const EditorValues& v = editor.values;
  SCRIV_TRY(config_file::WriteConfiguration(files, v.doorSysDir, v.authorColour, v.messageColour));
  std::vector<std::string> lines = {SavedLine(files, v)};
  web_wall::WriteWebWallAfterChange(
      files, [&lines](const std::string& line) { lines.push_back(line); },
      web_wall::WebColours{v.authorColour, v.messageColour});
  return lines;
}

// The one way out: attributes reset and the cursor on the bottom row, so
// that the shell's prompt is readable, then what was saved or the report
// of an error.
int Finish(LocalConsole& console, const Result<std::vector<std::string>>& saved) {
  console.LocalWrite("\x1b[0m\x1b[25;1H");
  if (saved.ok()) {
    for (const std::string& line : *saved) console.LocalWriteLine(terminal::PrintableText(line));
  } else if (!saved.status().ending().report.empty()) {
    console.LocalWriteLine(saved.status().ending().report);
  }
  console.Flush();
  return ConfigExitCode(saved.status());
}

// One menu key's step, given the key; true when the sysop quits.
using KeyStep = Result<bool> (*)(Editor& editor, uint8_t key);

Result<bool> ChangeFolder(Editor& editor, uint8_t) {
  LocalConsole& console = editor.console;
  console.LocalWrite("1");
  console.LocalWrite(kDirectoryField);
  console.LocalWrite(std::string(kDirectoryCells, '.'));
  console.LocalWrite(kDirectoryField);
  SCRIV_ASSIGN(editor.values.doorSysDir, terminal::ReadConsoleLine(console, editor.line));
  ShowAnswerDots(console);
  return false;
}

Result<bool> ChangeColour(Editor& editor, uint8_t key) {
  LocalConsole& console = editor.console;
  bool author = key == '2';
  console.LocalWrite(author ? "2" : "3");
  SCRIV_ASSIGN(int16_t colour, ReadColour(editor, author ? kAuthorField : kMessageField));
  (author ? editor.values.authorColour : editor.values.messageColour) = colour;
  ShowAnswerDots(console);
  SCRIV_TRY(ShowExample(console, editor.values.authorColour, editor.values.messageColour));
  return false;
}

// The wall's entries, listed and one removed (config_tool/moderation.h);
// then the menu as it was.
Result<bool> Moderate(Editor& editor, uint8_t) {
  LocalConsole& console = editor.console;
  if (!editor.files) return false;
  SCRIV_TRY(ModerateWall(console, editor.line, *editor.files));
  DrawMenuScreen(console);
  ShowValues(console, editor.values);
  SCRIV_TRY(ShowExample(console, editor.values.authorColour, editor.values.messageColour));
  return false;
}

Result<bool> Quit(Editor& editor, uint8_t) {
  editor.console.LocalWrite("Quit");
  return true;
}

struct MenuKey {
  char key;          // a letter stands for both cases
  const char* help;  // its line on the help screen
  KeyStep step;
};

// Every key of the menu, in the help screen's order.
constexpr MenuKey kMenuKeys[] = {
    {'1', "    1 The folder in which the BBS writes DOOR.SYS (the door uses it without /F).",
     ChangeFolder},
    {'2', "    2 The colour of the names on the wall, 1 to 15.", ChangeColour},
    {'3', "    3 The colour of the messages on the wall, 1 to 15.", ChangeColour},
    {'M', "    M Lists the wall's entries, and removes one you choose.", Moderate},
    {'Q', "    Q Writes Scrivlet.cfg and ends (Ctrl-C ends without writing).", Quit},
};

}  // namespace

Editor::Editor(LocalConsole& c) : console(c) {
  line.echoColour = terminal::AnsiColourTable(kEchoColour);
  line.textColour = terminal::AnsiColourTable(kMenuTextColour);
}

int ConfigExitCode(const Status& status) {
  if (status.ok()) return 0;
  const platform::Ending& ending = status.ending();
  switch (ending.reason) {
    case platform::EndReason::kFileError:
      return platform::ToInt(ending.error);
    case platform::EndReason::kDeclined:
    case platform::EndReason::kNothingSaid:
    case platform::EndReason::kBanned:
    case platform::EndReason::kNoConfiguration:
    case platform::EndReason::kNoDropFile:
    case platform::EndReason::kNoDriver:
    case platform::EndReason::kHungUp:
    case platform::EndReason::kEndOfInput:
    case platform::EndReason::kTimeUp:
    case platform::EndReason::kIdle:
    case platform::EndReason::kInterrupted:
    case platform::EndReason::kInternalError:
      return 255;
  }
  return 255;
}

int RunConfigEditor(platform::Platform& platform) {
  LocalConsole console(platform.screen, platform.keyboard, platform.clock);
  return Finish(console, Edit(console, platform.files));
}

void ShowHelp(LocalConsole& console) {
  std::vector<const char*> lines = {
      "SCRIVCFG - the configuration tool of the Scrivlet door",
      "Run it in the door's folder: it shows the values of Scrivlet.cfg there",
      "(no folder, 14 and 10 when there is none) and writes the file on Q.", "Keys at the menu:"};
  for (const MenuKey& row : kMenuKeys) lines.push_back(row.help);
  lines.push_back("For scripts: scrivcfg --list lists the wall's entries, scrivcfg --remove N");
  lines.push_back("removes entry N (see scrivcfg(1)).");
  lines.push_back("Scrivcfg version " SCRIV_VERSION);
  // Each line after the first follows an empty one, but for the second
  // lines of the two sentences that take two.
  const std::size_t commands = lines.size() - 2;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0 && i != 2 && i != commands) console.LocalWriteLine("");
    console.LocalWriteLine(lines[i]);
  }
}

void ShowValues(LocalConsole& console, const EditorValues& values) {
  console.LocalWrite(terminal::AnsiColourTable(kEchoColour));
  std::string folder = terminal::PrintableText(values.doorSysDir.view()).str();
  if (folder.size() > kDirectoryCells) folder.resize(kDirectoryCells);
  LocalWriteJoined(console, kDirectoryField, folder, "", "");
  LocalWriteJoined(console, kAuthorField, std::to_string(values.authorColour), "", "");
  LocalWriteJoined(console, kMessageField, std::to_string(values.messageColour), "", "");
}

Result<bool> MenuStep(Editor& editor) {
  LocalConsole& console = editor.console;
  console.LocalWrite(kAnswerField);
  SCRIV_ASSIGN(uint8_t key, console.WaitKey());
  // A cursor or function key comes as 0 and its scan code, each a step of
  // its own; a scan code that happens to be "Q" (Page Down) or a digit is
  // no choice.
  if (editor.scanCodeNext) {
    editor.scanCodeNext = false;
    return false;
  }
  if (key == 0) {
    editor.scanCodeNext = true;
    return false;
  }
  for (const MenuKey& row : kMenuKeys) {
    if (row.key == platform::UpperCase(static_cast<char>(key))) return row.step(editor, key);
  }
  return false;
}

Status ShowExample(LocalConsole& console, int16_t authorColour, int16_t messageColour) {
  using terminal::AnsiColourTable;
  LocalWriteJoined(console, "\x1b[18;9H", std::string(18, ' '), "", "");
  LocalWriteJoined(console, "\x1b[19;9H", std::string(33, ' '), "", "");
  LocalWriteJoined(console, "\x1b[18;9H", AnsiColourTable(authorColour), "Joe Blow", "");
  LocalWriteJoined(console, "\x1b[19;9H", AnsiColourTable(messageColour),
                   "Get stoned, drink wet cement!", "");
  for (int colour = 1; colour <= 15; ++colour) {
    LocalWriteJoined(console, "\x1b[15;35H", AnsiColourTable(colour), "\x19 EXAMPLE \x19", "");
    SCRIV_TRY(console.Wait(kSweepMs));
  }
  LocalWriteJoined(console, AnsiColourTable(kMenuTextColour), "", "", "");
  return Status::Ok();
}

void LocalWriteJoined(LocalConsole& console, const LineString& first, const LineString& second,
                      const LineString& third, const LineString& fourth) {
  LineString joined = text::Join(first, second, third, fourth);
  for (std::size_t i = 0; i < joined.size(); ++i) console.LocalWriteChar(joined[i]);
}

Result<NumberEntry> ReadWholeNumber(LocalConsole& console, terminal::ConsoleLineState& line) {
  while (true) {
    SCRIV_ASSIGN(LineString typed, terminal::ReadConsoleLine(console, line));
    std::string_view rest = typed.view();
    while (!rest.empty() && IsBlank(rest.front())) rest.remove_prefix(1);
    if (rest.empty()) continue;  // an empty line: the number comes on the next
    std::size_t length = 0;
    while (length < rest.size() && !IsBlank(rest[length])) ++length;
    NumberEntry entry;
    entry.word = rest.substr(0, length);
    entry.value = ParseWholeNumber(entry.word.view());
    entry.typed = typed.size();
    return entry;
  }
}

}  // namespace config_tool
