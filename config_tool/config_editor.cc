#include "config_tool/config_editor.h"

#include <optional>
#include <string>
#include <string_view>

#include "config_tool/menu_screen.h"
#include "config_tool/moderation.h"
#include "shared/config_file/config_file.h"
#include "shared/terminal/colour_tables.h"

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
// Named in the report of a colour that is not a number.
constexpr char kNumberSource[] = "keyboard";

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

// The field of one colour: shows its two dots and reads numbers until one
// lies in 1 to 15 (the only numbers the colour tables have entries for).
Result<int16_t> ReadColour(Editor& editor, const char* field) {
  while (true) {
    editor.console.LocalWrite(field);
    editor.console.LocalWrite("..");
    editor.console.LocalWrite(field);
    SCRIV_ASSIGN(int16_t colour, ReadWholeNumber(editor.console, editor.line));
    if (colour >= kFirstColour && colour <= kLastColour) return colour;
  }
}

void ShowAnswerDots(LocalConsole& console) {
  console.LocalWrite(kAnswerField);
  console.LocalWrite("..");
  console.LocalWrite(kAnswerField);
}

Status Edit(LocalConsole& console, platform::Files& files) {
  // Ctrl-C needs no switch here: the keyboard and every wait report it.
  console.keyboard().Start();
  Editor editor(console);
  editor.files = &files;
  DrawMenuScreen(console);
  SCRIV_TRY(ShowExample(console, editor.values.authorColour, editor.values.messageColour));
  bool quit = false;
  while (!quit) {
    SCRIV_ASSIGN(quit, MenuStep(editor));
  }
  const EditorValues& v = editor.values;
  return config_file::WriteConfiguration(files, v.doorSysDir, v.authorColour, v.messageColour);
}

// The one way out: attributes reset and the cursor on the bottom row, so
// that the shell's prompt is readable, then the report of an error.
int Finish(LocalConsole& console, const Status& status) {
  console.LocalWrite("\x1b[0m\x1b[25;1H");
  if (!status.ok() && !status.ending().report.empty()) {
    console.LocalWriteLine(status.ending().report);
  }
  console.Flush();
  return ConfigExitCode(status);
}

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
  switch (key) {
    case 0:
      editor.scanCodeNext = true;
      return false;
    case '1': {
      console.LocalWrite("1");
      console.LocalWrite(kDirectoryField);
      console.LocalWrite(std::string(kDirectoryCells, '.'));
      console.LocalWrite(kDirectoryField);
      SCRIV_ASSIGN(editor.values.doorSysDir, terminal::ReadConsoleLine(console, editor.line));
      ShowAnswerDots(console);
      return false;
    }
    case '2':
    case '3': {
      bool author = key == '2';
      console.LocalWrite(author ? "2" : "3");
      SCRIV_ASSIGN(int16_t colour, ReadColour(editor, author ? kAuthorField : kMessageField));
      (author ? editor.values.authorColour : editor.values.messageColour) = colour;
      ShowAnswerDots(console);
      SCRIV_TRY(ShowExample(console, editor.values.authorColour, editor.values.messageColour));
      return false;
    }
    case 'M':
    case 'm':
      if (!editor.files) return false;
      SCRIV_TRY(ModerateWall(console, editor.line, *editor.files));
      DrawMenuScreen(console);
      SCRIV_TRY(ShowExample(console, editor.values.authorColour, editor.values.messageColour));
      return false;
    case 'Q':
    case 'q':
      console.LocalWrite("Quit");
      return true;
    default:
      return false;
  }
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

Result<int16_t> ReadWholeNumber(LocalConsole& console, terminal::ConsoleLineState& line) {
  while (true) {
    SCRIV_ASSIGN(LineString typed, terminal::ReadConsoleLine(console, line));
    std::string_view rest = typed.view();
    while (!rest.empty() && IsBlank(rest.front())) rest.remove_prefix(1);
    if (rest.empty()) continue;  // an empty line: the number comes on the next
    std::size_t length = 0;
    while (length < rest.size() && !IsBlank(rest[length])) ++length;
    std::optional<int16_t> value = ParseWholeNumber(rest.substr(0, length));
    if (!value) return Status::Failure(platform::ErrorNumber::kInvalidNumber, kNumberSource);
    return *value;
  }
}

}  // namespace config_tool
