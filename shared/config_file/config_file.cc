#include "shared/config_file/config_file.h"

#include <algorithm>

#include "shared/text/text_reader.h"

namespace config_file {
namespace {

// The run-time error of a colour that is not a number, with the line that
// should hold it; any other failure as it is.
platform::Status NamingTheLine(const platform::Status& status, int line, const char* what) {
  if (status.ok() || status.ending().error != platform::ErrorNumber::kInvalidNumber) {
    return status;
  }
  platform::Ending ending = status.ending();
  ending.report += " (line " + std::to_string(line) + ", " + what + ": not a number)";
  return ending;
}

// The three lines, from the start of the file.
platform::Result<std::optional<Configuration>> ReadLines(text::TextReader& reader) {
  Configuration config;
  config.doorSysDir = reader.ReadLine();
  config.authorColour = reader.ReadNumber();
  reader.SkipLine();
  SCRIV_TRY(NamingTheLine(reader.status(), 2, "the author colour"));
  config.messageColour = reader.ReadNumber();
  reader.SkipLine();
  SCRIV_TRY(NamingTheLine(reader.status(), 3, "the message colour"));
  return std::optional<Configuration>(config);
}

}  // namespace

std::string HostPath(const LineString& dosPath) {
  std::string path = dosPath.str();
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

platform::Result<std::optional<Configuration>> ReadConfiguration(platform::Files& files) {
  // The three names are one file. It is looked for first under the name the
  // tool gives it, which a folder holds as a rule: found so, it costs one
  // look and no search of the folder.
  std::optional<std::string> found = files.Find(kWrittenName);
  if (!found) return std::optional<Configuration>();
  SCRIV_ASSIGN(text::TextReader reader,
               text::TextReader::Open(files, *found, text::TextReader::LineEnds::kCrOrLf));
  return ReadLines(reader);
}

platform::Result<std::optional<Configuration>> ReadConfigurationToReplace(platform::Files& files) {
  std::optional<std::string> found = files.Find(kWrittenName);
  if (!found) return std::optional<Configuration>();
  SCRIV_ASSIGN(std::unique_ptr<platform::ReadableFile> file, files.OpenOwnForReading(*found));
  const std::string name = file->name();
  text::TextReader reader(std::move(file), name, text::TextReader::LineEnds::kCrOrLf);
  return ReadLines(reader);
}

platform::Status WriteConfiguration(platform::Files& files, const LineString& doorSysDir,
                                    int16_t authorColour, int16_t messageColour) {
  // The file the door reads at every start is never seen half written: a
  // new file takes its place whole, synced first. Under the folder's lock,
  // no other save is under way, so what earlier saves that were killed
  // left behind can go.
  SCRIV_ASSIGN(auto lock, files.LockFolderOf(kWrittenName));
  SCRIV_TRY(files.RemoveLeftovers(kWrittenName));
  SCRIV_ASSIGN(auto file, files.Replace(kWrittenName));
  std::string contents = doorSysDir.str() + "\r\n" + std::to_string(authorColour) + "\r\n" +
                         std::to_string(messageColour) + "\r\n";
  SCRIV_TRY(file->Write(contents));
  return file->Commit();
}

}  // namespace config_file
