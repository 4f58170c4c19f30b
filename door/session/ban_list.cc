#include "door/session/ban_list.h"

#include "shared/text/text_reader.h"

namespace session {
namespace {

constexpr char kTestedName[] = "badusers.dat";
constexpr char kOpenedName[] = "Badusers.dat";

}  // namespace

platform::Result<bool> CheckBanList(platform::Files& files, const text::LineString& userName) {
  if (!files.Find(kTestedName)) return false;
  SCRIV_ASSIGN(text::TextReader reader,
               text::TextReader::Open(files, kOpenedName, text::TextReader::LineEnds::kCrOrLf));
  while (!reader.AtEnd()) {
    // Whole lines, byte for byte: no trimming, case counts.
    if (reader.ReadLine() == userName) return true;
  }
  SCRIV_TRY(reader.status());
  return false;
}

}  // namespace session
