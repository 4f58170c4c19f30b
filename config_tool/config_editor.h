// The configuration tool's editor: draws the menu, lets the sysop change
// the DOOR.SYS folder and the two wall colours one at a time (keys 1, 2 and
// 3), previews the colours on a sample entry, and writes "Scrivlet.cfg"
// when Q is pressed. It starts from the values of the "Scrivlet.cfg" it
// finds (its start values when there is none) and shows them in the
// fields. It talks to the local console and keyboard only.
//
// Exit codes: 0 after the file is written; 106 when the file it finds
// holds a colour that is not a number; 255 after Ctrl-C, SIGINT, SIGTERM, a
// hang-up or the end of the input before Q (nothing is written then);
// otherwise the error number of the failing file operation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "platform/platform.h"
#include "platform/status.h"
#include "shared/terminal/console_line_input.h"
#include "shared/terminal/local_console.h"
#include "shared/text/line_string.h"

namespace config_tool {

using text::LineString;

// The three values being edited, as the configuration file holds them.
struct EditorValues {
  LineString doorSysDir;
  int16_t authorColour = 14;
  int16_t messageColour = 10;
};

// What the editor's steps share: the console, the values and the line
// input's memory of the previous line.
struct Editor {
  explicit Editor(terminal::LocalConsole& c);

  terminal::LocalConsole& console;
  EditorValues values;
  terminal::ConsoleLineState line;
  // The last key was 0: the next one is the scan code of a cursor or
  // function key, not a menu choice.
  bool scanCodeNext = false;
  // The door folder's files, for the moderation screen (key M); none: the
  // key does nothing.
  platform::Files* files = nullptr;
};

// Runs the whole tool on `platform`'s console, keyboard, clock and files
// (it has no caller); returns the exit code (ConfigExitCode).
int RunConfigEditor(platform::Platform& platform);

// The help screen: the menu's keys, from the table that MenuStep follows.
void ShowHelp(terminal::LocalConsole& console);

// Writes the three values into their fields on the menu, in the colour
// that typed values are echoed in; the folder cut to its 43 cells, its
// control bytes as blanks.
void ShowValues(terminal::LocalConsole& console, const EditorValues& values);

// The tool's exit codes, the one place where the way a run ended becomes a
// number: 0 once the file is written (an ok status), the error number of a
// failing file or of a colour that is not a number, and 255 for every
// other end before Q (Ctrl-C, a signal, a hang-up, the end of input):
// nothing was written, which 0 would claim.
int ConfigExitCode(const platform::Status& status);

// Handles one key at the menu prompt. True when the sysop quits.
platform::Result<bool> MenuStep(Editor& editor);

// Redraws the sample entry in the two colours and sweeps the example label
// through the 15 colours, 50 ms each; leaves the console in colour 10.
platform::Status ShowExample(terminal::LocalConsole& console, int16_t authorColour,
                             int16_t messageColour);

// The four texts joined (cut at 255 bytes) to the local console, one byte
// at a time, without a line end.
void LocalWriteJoined(terminal::LocalConsole& console, const LineString& first,
                      const LineString& second, const LineString& third, const LineString& fourth);

// One word typed for a whole number.
struct NumberEntry {
  std::optional<int16_t> value;  // nullopt: the word is not a whole number
  LineString word;
  // The length of the line the word was typed on, as it was echoed.
  std::size_t typed = 0;
};

// Reads a whole number from the console's line input: blanks and control
// characters are skipped across lines, then a word of at most 32
// characters must be "+" or "-" and decimal digits, or "$" and hexadecimal
// digits; the rest of its line is dropped. The value is kept in 16 bits.
platform::Result<NumberEntry> ReadWholeNumber(terminal::LocalConsole& console,
                                              terminal::ConsoleLineState& line);

}  // namespace config_tool
