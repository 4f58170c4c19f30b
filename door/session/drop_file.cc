#include "door/session/drop_file.h"

#include <string_view>

#include "platform/ascii.h"
#include "shared/terminal/printable_text.h"
#include "shared/text/text_reader.h"

namespace session {
namespace {

using text::LineString;
using text::TextReader;

// Longer runs of digits are no time or descriptor a BBS writes.
constexpr std::size_t kMostDigits = 9;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view WithoutTrailingBlanks(std::string_view text) {
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

std::string_view Trimmed(const LineString& line) {
  std::string_view text = WithoutTrailingBlanks(line.view());
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  return text;
}

// A whole line that is a non-negative decimal number (blanks around it
// allowed); nullopt for anything else.
std::optional<long> WholeNumber(const LineString& line) {
  return text::DecimalValue(Trimmed(line), kMostDigits);
}

// Line 1 of DOOR.SYS: COM0 to COM4, with or without the colon (WWIV
// writes none), in any case, trailing blanks allowed.
std::optional<unsigned> PortOf(const LineString& line) {
  std::string_view text = WithoutTrailingBlanks(line.view());
  if (!text.empty() && text.back() == ':') text.remove_suffix(1);
  if (text.size() != 4 || !platform::SameIgnoringCase(text.substr(0, 3), "COM") || text[3] < '0' ||
      text[3] > '4') {
    return std::nullopt;
  }
  return static_cast<unsigned>(text[3] - '0');
}

platform::Result<DropFileInfo> ReadDoorSys(TextReader& reader) {
  DropFileInfo info;
  info.portLine = reader.ReadLine();
  for (int line = 2; line <= 9; ++line) reader.SkipLine();
  info.userName = reader.ReadLine();
  for (int line = 11; line <= 17; ++line) reader.SkipLine();
  LineString seconds = reader.ReadLine();
  LineString minutes = reader.ReadLine();
  LineString graphics = reader.ReadLine();
  SCRIV_TRY(reader.status());

  info.portNumber = PortOf(info.portLine);
  info.localMode = info.portNumber == 0u;
  info.ansiCapable = graphics == "GR" || graphics == "RIP";
  info.ripCapable = graphics == "RIP";
  // Minutes when the file gives them, else seconds; 0 or no number is no
  // limit (some packages write 0 for callers without one).
  if (std::optional<long> left = WholeNumber(minutes)) {
    if (*left > 0) info.secondsLeft = *left * 60;
  } else if (std::optional<long> leftSeconds = WholeNumber(seconds)) {
    if (*leftSeconds > 0) info.secondsLeft = *leftSeconds;
  }
  return info;
}

// Run-time error 106 for a DOOR32.SYS line that is not what it must be.
// Its control bytes are shown as blanks: sent as they are, they would act
// on the sysop's terminal.
platform::Status Malformed(const std::string& path, int line, std::string_view what,
                           const LineString& text) {
  std::string report = platform::RunTimeErrorReport(platform::ErrorNumber::kInvalidNumber, path);
  report += " (line " + std::to_string(line) + ", " + std::string(what) + ": \"" +
            terminal::PrintableText(text.view()).str() + "\")";
  return platform::Ending{platform::EndReason::kFileError, platform::ErrorNumber::kInvalidNumber,
                          report};
}

platform::Result<DropFileInfo> ReadDoor32(TextReader& reader, const std::string& path,
                                          bool lineNamed) {
  LineString lines[11];
  for (LineString& line : lines) line = reader.ReadLine();
  SCRIV_TRY(reader.status());

  DropFileInfo info;
  info.portLine = lines[0];
  std::optional<long> type = WholeNumber(lines[0]);
  if (!type || *type > 2) return Malformed(path, 1, "comm type 0, 1 or 2", lines[0]);
  info.localMode = *type == 0;
  info.portNumber = info.localMode ? 0u : 1u;
  if (!info.localMode) {
    // -1 is "no descriptor" (a BBS that hands the caller on standard input
    // and output writes it): the caller is then on the line that /P names,
    // and no telnet the BBS spoke is on it.
    if (!lineNamed || Trimmed(lines[1]) != "-1") {
      std::optional<long> handle = WholeNumber(lines[1]);
      if (!handle) return Malformed(path, 2, "comm handle", lines[1]);
      info.descriptor = static_cast<int>(*handle);
      info.telnet = *type == 2;
    }
  }
  info.userName = Trimmed(lines[6]).empty() ? lines[5] : lines[6];

  // Packages that know no time left or emulation leave the line empty or
  // end the file before it: that reads as 0, no limit and plain text.
  if (!Trimmed(lines[8]).empty()) {
    std::optional<long> minutes = WholeNumber(lines[8]);
    if (!minutes) return Malformed(path, 9, "minutes left", lines[8]);
    if (*minutes > 0) info.secondsLeft = *minutes * 60;
  }
  long emulation = 0;
  if (!Trimmed(lines[9]).empty()) {
    std::optional<long> value = WholeNumber(lines[9]);
    if (!value || *value > 4) return Malformed(path, 10, "emulation 0 to 4", lines[9]);
    emulation = *value;
  }
  info.ansiCapable = emulation >= 1;
  info.ripCapable = emulation >= 3;
  return info;
}

}  // namespace

bool IsDoor32Name(const std::string& path) {
  std::string_view name = path;
  if (std::size_t slash = name.rfind('/'); slash != std::string_view::npos) {
    name.remove_prefix(slash + 1);
  }
  return platform::SameIgnoringCase(name, "DOOR32.SYS");
}

platform::Result<DropFileInfo> ReadDropFile(platform::Files& files, const std::string& path,
                                            bool lineNamed) {
  // Linux BBS software writes drop files with LF line ends as often as CR LF.
  SCRIV_ASSIGN(TextReader reader, TextReader::Open(files, path, TextReader::LineEnds::kCrOrLf));
  if (IsDoor32Name(path)) return ReadDoor32(reader, path, lineNamed);
  return ReadDoorSys(reader);
}

}  // namespace session
