#include "door/wall/wall_store.h"

#include <string>

#include "shared/terminal/printable_text.h"
#include "shared/text/text_reader.h"

namespace wall {
namespace {

platform::Status ReadEntries(platform::Files& files, std::array<WallEntry, kEntries>& entries) {
  entries = {};
  if (!files.Find(kWallFileName)) return platform::Status::Ok();
  SCRIV_ASSIGN(text::TextReader reader, text::TextReader::Open(files, kWallFileName));
  for (std::size_t k = 0; k < kEntries && !reader.AtEnd(); ++k) {
    entries[k].author = reader.ReadLine();
    entries[k].message = reader.ReadLine();
  }
  return reader.status();
}

std::string LogRecord(const LineString& userName, const platform::LocalTime& t,
                      const LineString& rawLine) {
  auto two = [](int value) { return TwoDigits(static_cast<uint16_t>(value)).str(); };
  std::string record = userName.str();
  record += " on " + two(t.month) + "/" + two(t.day) + "/" + two(t.year);
  record += " at " + two(t.hour) + ":" + two(t.minute) + ":" + two(t.second) + " entered:\r\n";
  record += rawLine.view();
  record += "\r\n";
  return record;
}

}  // namespace

platform::Status LoadWall(platform::Files& files, WallStore& store) {
  return ReadEntries(files, store.entries);
}

platform::Status SaveWallAndLog(platform::Files& files, platform::Clock& clock, WallStore& store,
                                const Posting& posting, const LineString& userName,
                                bool allowAnonymous) {
  WallEntry entry = posting.entry;
  entry.message.Truncate(kMessageLimit);
  if (!allowAnonymous) entry.author = userName;
  // The name as the drop file gave it may hold control bytes, which would
  // act on every later caller's terminal; the log keeps it as given.
  entry.author = terminal::PrintableText(entry.author.view());

  SCRIV_ASSIGN(auto lock, files.Lock(kLogFileName));
  // Another node may have posted since this run loaded the wall.
  SCRIV_TRY(ReadEntries(files, store.entries));
  for (std::size_t i = 0; i + 1 < kEntries; ++i) store.entries[i] = store.entries[i + 1];
  store.entries[kEntries - 1] = entry;

  std::string contents;
  for (const WallEntry& entry : store.entries) {
    contents += entry.author.view();
    contents += "\r\n";
    contents += entry.message.view();
    contents += "\r\n";
  }
  SCRIV_ASSIGN(auto wallFile, files.Replace(kWallFileName));
  SCRIV_TRY(wallFile->Write(contents));
  SCRIV_TRY(wallFile->Commit());

  SCRIV_ASSIGN(auto log, files.OpenForAppending(kLogFileName));
  SCRIV_TRY(log->Write(LogRecord(userName, clock.Now(), posting.rawLine)));
  SCRIV_TRY(log->Sync());
  return log->Close();
}

LineString TwoDigits(uint16_t value) {
  std::string digits = std::to_string(value);
  return LineString(digits.size() == 1 ? "0" + digits : digits);
}

}  // namespace wall
