// The door's command line. Every parameter is one option, chosen by its
// second character (a to z folded to upper case); the first is not looked
// at, so "/l", "-L" and "xL" all select local mode. Unknown letters and
// one-character parameters select nothing; the run names them to the sysop. The two long words of
// Linux programs are taken whole: "--help" (the help screen) and "--version".
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "door/wall/mode_table.h"
#include "shared/wall_store/flood_limit.h"

namespace session {

// Option U: whether the caller's terminal speaks UTF-8 rather than code
// page 437 ("/U"), or is asked ("/UA").
enum class Utf8Caller { kNo, kYes, kDetect };

// Everything the command line says, read once.
struct Options {
  bool showHelp = false;          // "?" was met; the parameters after it were not examined
  bool showVersion = false;       // "--version" was met, with the same effect on the rest
  bool toss = false;              // "--toss": the wall's echomail inbound tossed, nothing else
  bool web = false;               // "--web": the wall's web page and JSON written, nothing else
  bool localMode = false;         // L
  bool allowAnonymous = false;    // A
  bool censorOn = false;          // C
  bool trustDropFileRip = false;  // D: the drop file's RIP flag, in place of the probe
  wall::ScreenChoice screens = wall::ScreenChoice::kBuiltIn;  // N and G
  // T: the line is a bare telnet connection, whose client the door
  // negotiates with.
  bool telnetListener = false;
  // I: minutes without a key from the caller before the session ends; 0
  // turns the limit off.
  int idleMinutes = 5;
  Utf8Caller utf8Caller = Utf8Caller::kNo;  // U
  // E<entries> and W<minutes>: the flood limit, off unless given.
  wall::FloodLimit floodLimit;
  // The /P option's value: the caller's device or FIFO, or "-" for
  // standard input and output. Empty when not given.
  std::string portPath;
  // The /F option's value: this run's drop file, or the folder that holds
  // it, in place of the configuration's folder. Empty when not given.
  std::string dropFile;
  // The /I option's value when it is not a number of minutes from 0 to
  // kLongestIdleMinutes (the run keeps the default and says so).
  std::optional<std::string> badIdleValue;
  // The parameters that are no option: a letter the table does not list,
  // or a single character. Each is named to the sysop, and ignored.
  std::vector<std::string> unknown;
};

// The most minutes /I accepts: a day.
constexpr long kLongestIdleMinutes = 24 * 60;

Options ReadOptions(const std::vector<std::string>& parameters);

// The help screen's line of each option, in the screen's order.
std::vector<const char*> OptionHelpLines();

}  // namespace session
