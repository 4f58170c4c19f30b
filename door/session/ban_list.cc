#include "door/session/ban_list.h"

#include "shared/text/text_reader.h"

namespace session {
namespace {

// "badusers.dat" too: names are matched in any case.
constexpr char kOpenedName[] = "Badusers.dat";

}  // namespace

platform::Result<bool> CheckBanList(platform::Files& files, const text::LineString& userName) {
  // One file under either name; looked for under the one it mostly has, so
  // that finding it takes no search of the folder.
  std::optional<std::string> found = files.Find(kOpenedName);
  if (!found) return false;
  SCRIV_ASSIGN(text::TextReader reader,
               text::TextReader::Open(files, *found, text::TextReader::LineEnds::kCrOrLf));
  while (!reader.AtEnd()) {
    // Whole lines, byte for byte: no trimming, case counts.
    if (reader.ReadLine() == userName) return true;
  }
  SCRIV_TRY(reader.status());
  return false;
}

}  // namespace session
