#include "door/session/drop_file.h"

#include "shared/text/text_reader.h"

namespace session {

platform::Result<DropFileInfo> ReadDropFile(platform::Files& files, const std::string& path) {
  // Linux BBS software writes drop files with LF line ends as often as CR LF.
  SCRIV_ASSIGN(text::TextReader reader,
               text::TextReader::Open(files, path, text::TextReader::LineEnds::kCrOrLf));
  text::LineString port = reader.ReadLine();
  for (int line = 2; line <= 9; ++line) reader.SkipLine();
  DropFileInfo info;
  info.userName = reader.ReadLine();
  for (int line = 11; line <= 19; ++line) reader.SkipLine();
  text::LineString graphics = reader.ReadLine();
  SCRIV_TRY(reader.status());

  info.localMode = port == "COM0:";
  for (unsigned n = 0; n <= 4; ++n) {
    if (port == text::LineString("COM" + std::to_string(n) + ":")) info.portNumber = n;
  }
  info.ansiCapable = graphics == "GR" || graphics == "RIP";
  info.ripCapable = graphics == "RIP";
  return info;
}

}  // namespace session
