/*
 * Turns the command line into an Options value by looking up each parameter's second character in
 * one table, whose rows hold both the help text and the function that applies the option.
 * ReadOptions goes from left to right, so a later option can overwrite an earlier one, and it
 * stops at a help or whole-word parameter with the fields set so far kept. OptionHelpLines reads
 * the same table, which keeps the help screen in step with the options accepted.
 */
#include "door/session/options.h"

#include "platform/ascii.h"
#include "shared/text/line_string.h"

namespace session {
namespace {

// 0 to kLongestIdleMinutes, in decimal digits only.
std::optional<long> Minutes(const std::string& text) {
  std::optional<long> value = text::DecimalValue(text, 4);
  // The limit itself is accepted: 1440 passes and 1441 does not.
  if (!value || *value > kLongestIdleMinutes) return std::nullopt;
  return value;
}

// A flood limit's value: 1 to `most`, in decimal digits only; 0 (no
// limit) for anything else.
int FloodValue(const std::string& text, long most) {
  std::optional<long> value = text::DecimalValue(text, 4);
  // The range check comes before the cast, so the value fits an int. With `most` at 1440, "1440"
  // gives 1440, while "0" and "1441" both give 0.
  return value && *value >= 1 && *value <= most ? static_cast<int>(*value) : 0;
}

// What one option letter does with its whole parameter (a value follows
// the letter).
using ApplyOption = void (*)(const std::string& parameter, Options&);

// A null `apply` marks the row that ends the reading, so it must be tested before the call.
struct OptionRow {
  char letter;
  const char* help;  // its line on the help screen
  ApplyOption apply;
};

// Every option, in the help screen's order. "?" ends the reading, which
// ReadOptions does itself.
constexpr OptionRow kOptionTable[] = {
    {'?', "    /? Displays this screen (Duh!)", nullptr},
    {'D', "    /D For new DOOR.SYS that supports RIP. Refer to docs.",
     [](const std::string&, Options& o) { o.trustDropFileRip = true; }},
    {'A', "    /A Allow users to post anonymously.",
     [](const std::string&, Options& o) { o.allowAnonymous = true; }},
    {'C', "    /C Turns censoring on.", [](const std::string&, Options& o) { o.censorOn = true; }},
    {'L', "    /L Run in Local mode.", [](const std::string&, Options& o) { o.localMode = true; }},
    {'N', "    /N Use NORM graphics.",
     [](const std::string&, Options& o) {
       // The sysop's files have no colours of ours to choose.
       if (o.screens != wall::ScreenChoice::kDisplayFiles) {
         // /G wins in either order: after it this branch is skipped, and before it /G overwrites
         // the choice made here.
         o.screens = wall::ScreenChoice::kBuiltInNorm;
       }
     }},
    {'F', "    /F<path> The drop file (DOOR.SYS, DOOR32.SYS) or its folder.",
     [](const std::string& p, Options& o) { o.dropFile = p.substr(2); }},
    {'I', "    /I<minutes> Ends the call after that long without a key (0: never; 5).",
     [](const std::string& p, Options& o) {
       if (std::optional<long> minutes = Minutes(p.substr(2))) {
         o.idleMinutes = static_cast<int>(*minutes);
       } else {
         // Keeps the whole parameter, "/I1441" and not "1441"; idleMinutes stays as it was.
         o.badIdleValue = p;
       }
     }},
    {'T', "    /T The caller is a telnet client on a bare TCP listener.",
     [](const std::string&, Options& o) { o.telnetListener = true; }},
    {'U', "    /U The caller's terminal speaks UTF-8 (/UA: ask the terminal).",
     [](const std::string& p, Options& o) {
       // Only a lone A asks the terminal, so "/ua" detects while "/U" and "/UTF8" both mean yes.
       // The size is tested first because "/U" has no third character.
       o.utf8Caller = p.size() == 3 && platform::UpperCase(p[2]) == 'A' ? Utf8Caller::kDetect
                                                                        : Utf8Caller::kYes;
     }},
    {'E', "    /E<entries> A caller holding that many wall entries may not post again.",
     [](const std::string& p, Options& o) {
       o.floodLimit.entries = FloodValue(p.substr(2), static_cast<long>(wall::kEntries));
     }},
    {'W', "    /W<minutes> A caller who posted that recently may not post again.",
     [](const std::string& p, Options& o) {
       o.floodLimit.minutes = FloodValue(p.substr(2), kLongestIdleMinutes);
     }},
    {'G', "    /G Sends your own display files in place of the built-in screens.",
     [](const std::string&, Options& o) { o.screens = wall::ScreenChoice::kDisplayFiles; }},
    {'P', "    /P<path> The caller's line: a device, pty or FIFO (/P-: stdin and stdout).",
     [](const std::string& p, Options& o) { o.portPath = p.substr(2); }},
};

}  // namespace

Options ReadOptions(const std::vector<std::string>& parameters) {
  Options options;
  for (const std::string& parameter : parameters) {
    // The whole words are compared before the table is searched: their second character is "-",
    // which no row lists, so they would end up among the unknown ones.
    if (parameter == "--version") {
      options.showVersion = true;
      return options;
    }
    if (parameter == "--toss") {
      options.toss = true;
      return options;
    }
    if (parameter == "--web") {
      options.web = true;
      return options;
    }
    if (parameter == "--help") {
      options.showHelp = true;
      return options;
    }
    // An empty parameter (a BBS's blank placeholder) says nothing.
    if (parameter.empty()) continue;
    // From here on a parameter has at least two characters, which the rows rely on: substr(2) of a
    // bare "/F" is an empty string, but on a shorter text it would throw.
    if (parameter.size() < 2) {
      options.unknown.push_back(parameter);
      continue;
    }
    const char letter = platform::UpperCase(parameter[1]);
    const OptionRow* found = nullptr;
    // The letters in the table differ, so at most one row matches and the search needs no early
    // exit.
    for (const OptionRow& row : kOptionTable) {
      if (row.letter == letter) found = &row;
    }
    if (found == nullptr) {
      options.unknown.push_back(parameter);
    } else if (found->apply == nullptr) {
      options.showHelp = true;
      return options;
    } else {
      found->apply(parameter, options);
    }
  }
  return options;
}

std::vector<const char*> OptionHelpLines() {
  std::vector<const char*> lines;
  // The pointers refer to string literals, so they stay valid for the whole run.
  for (const OptionRow& row : kOptionTable) lines.push_back(row.help);
  return lines;
}

}  // namespace session
