#include "door/wall/wall_store.h"

#include <string>

#include "door/wall/save_journal.h"
#include "shared/terminal/printable_text.h"
#include "shared/text/text_reader.h"

namespace wall {
namespace {

using platform::Files;
using platform::Result;
using platform::Status;

Status ReadEntries(Files& files, std::array<WallEntry, kEntries>& entries) {
  entries = {};
  if (!files.Find(kWallFileName)) return Status::Ok();
  SCRIV_ASSIGN(text::TextReader reader, text::TextReader::Open(files, kWallFileName));
  for (std::size_t k = 0; k < kEntries && !reader.AtEnd(); ++k) {
    entries[k].author = reader.ReadLine();
    entries[k].message = reader.ReadLine();
  }
  return reader.status();
}

std::string WallContents(const WallStore& store) {
  std::string contents;
  for (const WallEntry& entry : store.entries) {
    contents += entry.author.view();
    contents += "\r\n";
    contents += entry.message.view();
    contents += "\r\n";
  }
  return contents;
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

// Up to `limit` bytes of `path` from `offset` on.
Result<std::string> ReadPart(Files& files, const char* path, uint64_t offset, std::size_t limit) {
  SCRIV_ASSIGN(auto file, files.OpenForReading(path));
  SCRIV_TRY(file->Seek(offset));
  std::string bytes(limit, '\0');
  std::size_t filled = 0;
  while (filled < limit) {
    SCRIV_ASSIGN(std::size_t got, file->Read(bytes.data() + filled, limit - filled));
    if (got == 0) break;
    filled += got;
  }
  bytes.resize(filled);
  return bytes;
}

Status WriteJournal(Files& files, const SaveJournal& journal) {
  Status written = [&]() -> Status {
    SCRIV_ASSIGN(auto file, files.Create(kJournalFileName));
    SCRIV_TRY(file->Write(EncodeJournal(journal)));
    SCRIV_TRY(file->Sync());
    return file->Close();
  }();
  // A journal cut short would be ignored, but leave none behind.
  if (!written.ok()) (void)files.Remove(kJournalFileName);
  return written;
}

// Appends the journal's record to the log, unless a save cut off after the
// append put it there already; a torn copy (the writer was killed or the
// disk filled midway) is cut away first.
Status PutRecordInLog(Files& files, const SaveJournal& journal, platform::WritableFile& log) {
  SCRIV_ASSIGN(uint64_t size, log.Size());
  if (size > journal.logSize) {
    SCRIV_ASSIGN(std::string tail,
                 ReadPart(files, kLogFileName, journal.logSize, journal.record.size()));
    if (tail == journal.record) return Status::Ok();
    if (size - journal.logSize < journal.record.size() && journal.record.starts_with(tail)) {
      SCRIV_TRY(log.Truncate(journal.logSize));
    }
  }
  // Anything else (a log rotated away since) takes the record at its end.
  SCRIV_TRY(log.Write(journal.record));
  return log.Sync();
}

Status PutWall(platform::ReplacementFile& wall, const SaveJournal& journal) {
  SCRIV_TRY(wall.Write(journal.wall));
  return wall.Commit();
}

// Completes the save whose journal is left, if any, and removes what
// replacements of the wall that never ended left. Under the folder's lock.
Status CompleteInterruptedSave(Files& files) {
  if (files.Find(kJournalFileName)) {
    SCRIV_ASSIGN(std::string bytes, ReadPart(files, kJournalFileName, 0, kJournalLimit + 1));
    if (std::optional<SaveJournal> journal = DecodeJournal(bytes)) {
      SCRIV_ASSIGN(auto wall, files.Replace(kWallFileName));
      SCRIV_ASSIGN(auto log, files.OpenForAppending(kLogFileName));
      SCRIV_TRY(PutRecordInLog(files, *journal, *log));
      SCRIV_TRY(PutWall(*wall, *journal));
    }
    // A journal that is not whole was cut off before its save began.
    SCRIV_TRY(files.Remove(kJournalFileName));
  }
  return files.RemoveLeftovers(kWallFileName);
}

}  // namespace

Status LoadWall(Files& files, WallStore& store) {
  if (files.Find(kJournalFileName)) {
    // A save was cut off: complete it, so that this caller sees the wall
    // the log agrees with. Should that fail, the next save reports why.
    auto lock = files.LockFolderOf(kWallFileName);
    if (lock.ok()) (void)CompleteInterruptedSave(files);
  }
  return ReadEntries(files, store.entries);
}

Status SaveWallAndLog(Files& files, platform::Clock& clock, WallStore& store,
                      const Posting& posting, const LineString& userName, bool allowAnonymous) {
  WallEntry entry = posting.entry;
  entry.message.Truncate(kMessageLimit);
  if (!allowAnonymous) entry.author = userName;
  // The name as the drop file gave it may hold control bytes, which would
  // act on every later caller's terminal; the log keeps it as given.
  entry.author = terminal::PrintableText(entry.author.view());

  SCRIV_ASSIGN(auto lock, files.LockFolderOf(kWallFileName));
  SCRIV_TRY(CompleteInterruptedSave(files));
  // Another node may have posted since this run loaded the wall.
  SCRIV_TRY(ReadEntries(files, store.entries));
  for (std::size_t i = 0; i + 1 < kEntries; ++i) store.entries[i] = store.entries[i + 1];
  store.entries[kEntries - 1] = entry;

  SaveJournal journal;
  journal.record = LogRecord(userName, clock.Now(), posting.rawLine);
  journal.wall = WallContents(store);
  // Both files are opened before anything changes, so that one that cannot
  // be written (frozen read-only, or no regular file) stops the save with
  // the wall and the log as they were.
  SCRIV_ASSIGN(auto wall, files.Replace(kWallFileName));
  bool hadLog = files.Find(kLogFileName).has_value();
  SCRIV_ASSIGN(auto log, files.OpenForAppending(kLogFileName));
  SCRIV_ASSIGN(journal.logSize, log->Size());

  Status saved = WriteJournal(files, journal);
  if (saved.ok()) saved = PutRecordInLog(files, journal, *log);
  if (saved.ok()) saved = PutWall(*wall, journal);
  if (!saved.ok()) {
    // Undo the record (or the log this save made), then the journal; a log
    // that cannot be put back keeps the journal, and the next save
    // completes this one instead.
    Status undone = hadLog ? log->Truncate(journal.logSize) : files.Remove(kLogFileName);
    if (undone.ok() && hadLog) undone = log->Sync();
    if (undone.ok()) (void)files.Remove(kJournalFileName);
    return saved;
  }
  // Left behind, the journal would only be completed again to the same end.
  (void)files.Remove(kJournalFileName);
  return Status::Ok();
}

LineString TwoDigits(uint16_t value) {
  std::string digits = std::to_string(value);
  return LineString(digits.size() == 1 ? "0" + digits : digits);
}

}  // namespace wall
