#include "shared/wall_store/wall_store.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/ascii.h"
#include "shared/terminal/printable_text.h"
#include "shared/text/text_reader.h"
#include "shared/wall_store/save_journal.h"

namespace wall {
namespace {

using platform::FileLock;
using platform::Files;
using platform::ReadableFile;
using platform::Result;
using platform::Status;
using platform::WritableFile;

// Fills the entries from the wall file `name`; a missing file leaves them
// empty. A sysop takes postings off with an editor, which may leave LF line
// ends: a lone LF ends a line too. `reader` keeps the file open for as long
// as the caller keeps it. With `keepUnchanged`, a file still at the version
// the entries were read from is not read again: a line of megabytes costs
// its reading once per run, and not under the lock.
Status ReadEntries(Files& files, const std::string& name, WallStore& store,
                   std::optional<text::TextReader>& reader, bool keepUnchanged = false) {
  Result<std::unique_ptr<ReadableFile>> opened = files.OpenOwnForReading(name);
  if (!opened.ok()) {
    store.entries = {};
    store.version.reset();
    return platform::IsMissingFile(opened.status()) ? Status::Ok() : opened.status();
  }
  // Taken before the reading: a write that the reading may half see comes
  // after it, and so gives the file another version.
  std::optional<platform::FileVersion> version = (*opened)->Version();
  reader.emplace(std::move(*opened), name, text::TextReader::LineEnds::kCrOrLf);
  if (keepUnchanged && version && version == store.version) return Status::Ok();
  store.entries = {};
  store.version.reset();
  for (std::size_t k = 0; k < kEntries && !reader->AtEnd(); ++k) {
    store.entries[k].author = reader->ReadLine();
    store.entries[k].message = reader->ReadLine();
  }
  if (reader->status().ok()) store.version = version;
  return reader->status();
}

bool IsEmpty(const WallEntry& entry) { return entry.author.empty() && entry.message.empty(); }

// Puts `entry` in as the newest. A full wall loses its oldest entry; a wall
// with room loses none: its postings keep their order and close up behind
// the new one, and the empty entries, wherever an editor left them (a wall
// cut short, a posting's lines blanked), go before the oldest posting.
void ShiftIn(std::array<WallEntry, kEntries>& entries, const WallEntry& entry) {
  std::array<WallEntry, kEntries> shifted{};
  std::size_t to = kEntries - 1;
  shifted[to] = entry;
  for (std::size_t from = kEntries; from-- > 0 && to > 0;) {
    if (!IsEmpty(entries[from])) shifted[--to] = entries[from];
  }
  entries = shifted;
}

void AddEntry(std::string& contents, const WallEntry& entry) {
  contents += entry.author.view();
  contents += "\r\n";
  contents += entry.message.view();
  contents += "\r\n";
}

// Up to `limit` bytes of `file` from `offset` on.
Result<std::string> ReadPart(ReadableFile& file, uint64_t offset, std::size_t limit) {
  if (offset != 0) SCRIV_TRY(file.Seek(offset));
  return file.ReadUpTo(limit);
}

// Writes the journal and makes it durable, its name in the folder included,
// before anything else of the save reaches the disk. The file is handed to
// `file` still open.
Status WriteJournal(Files& files, FileLock& lock, const std::string& encoded,
                    std::unique_ptr<WritableFile>& file) {
  Status written = [&]() -> Status {
    SCRIV_ASSIGN(file, files.CreateNew(kJournalFileName));
    SCRIV_TRY(file->Write(encoded));
    SCRIV_TRY(file->Sync());
    return lock.SyncFolder();
  }();
  // A journal cut short would be ignored, but leave none behind.
  if (!written.ok()) (void)files.Remove(kJournalFileName);
  return written;
}

Status AppendRecord(WritableFile& log, const std::string& record) {
  SCRIV_TRY(log.Write(record));
  return log.Sync();
}

// Appends the journal's record to the log, unless a save cut off after the
// append put it there already; a torn copy (the writer was killed or the
// disk filled midway) is cut away first. Either way the record is synced:
// the save cut off may not have got that far.
Status PutRecordInLog(Files& files, const SaveJournal& journal, WritableFile& log) {
  SCRIV_ASSIGN(uint64_t size, log.Size());
  if (size > journal.logSize) {
    SCRIV_ASSIGN(auto file, files.OpenOwnForReading(RecordFileOf(journal.kind)));
    SCRIV_ASSIGN(std::string tail, ReadPart(*file, journal.logSize, journal.record.size()));
    if (tail == journal.record) return log.Sync();
    if (size - journal.logSize < journal.record.size() && journal.record.starts_with(tail)) {
      SCRIV_TRY(log.Truncate(journal.logSize));
    }
  }
  // Anything else (a log rotated away since) takes the record at its end.
  return AppendRecord(log, journal.record);
}

Status PutWall(platform::ReplacementFile& wall, const SaveJournal& journal) {
  SCRIV_TRY(wall.Write(journal.wall));
  return wall.Commit();
}

// Starts the replacement of the companion, its new contents written.
Result<std::unique_ptr<platform::ReplacementFile>> StartCompanion(Files& files,
                                                                  const CompanionFile& companion) {
  SCRIV_ASSIGN(std::unique_ptr<platform::ReplacementFile> file,
               files.ReplaceAsNamed(companion.name));
  SCRIV_TRY(file->Write(companion.contents));
  return file;
}

// The first of `companions` that may not go with a save (see
// CompanionsAllowed); their count when there is none.
std::size_t FirstRefused(const std::vector<CompanionFile>& companions) {
  for (std::size_t k = 0; k < companions.size(); ++k) {
    const std::string& name = companions[k].name;
    bool refused = k >= kCompanionLimit || !IsCompanionName(name);
    for (std::string_view taken : {kWallFileName, kLogFileName, kRemovalsFileName}) {
      refused = refused || platform::SameIgnoringCase(name, taken);
    }
    for (std::size_t j = 0; j < k; ++j)
      refused = refused || platform::SameIgnoringCase(name, companions[j].name);
    if (refused) return k;
  }
  return companions.size();
}

// Completes the save whose journal is left, if any, and removes what
// replacements of the wall that never ended left. A save makes its new
// wall file only while its journal is there, so without a journal there is
// nothing to look for. Under the folder's lock.
Status CompleteInterruptedSave(Files& files, FileLock& lock) {
  SCRIV_ASSIGN(std::unique_ptr<ReadableFile> file, files.OpenIfThere(kJournalFileName));
  if (!file) return Status::Ok();
  SCRIV_ASSIGN(std::string bytes, ReadPart(*file, 0, kJournalLimit + 1));
  std::optional<SaveJournal> journal = DecodeJournal(bytes);
  // One naming a file no save replaces is no journal of ours.
  if (journal && !CompanionsAllowed(journal->companions)) journal.reset();
  if (journal) {
    // The save may have been killed before it synced the journal: it is
    // made durable before the log or the wall change, as that save would
    // have.
    SCRIV_TRY(file->Sync());
    SCRIV_TRY(lock.SyncFolder());
    SCRIV_ASSIGN(auto wall, files.Replace(kWallFileName));
    if (!journal->record.empty()) {
      SCRIV_ASSIGN(auto log, files.OpenForAppending(RecordFileOf(journal->kind)));
      SCRIV_TRY(PutRecordInLog(files, *journal, *log));
    }
    // Each companion replaced again whole: the same bytes whether or not
    // the save cut off had got that far.
    for (const CompanionFile& companion : journal->companions) {
      SCRIV_ASSIGN(auto replacement, StartCompanion(files, companion));
      SCRIV_TRY(replacement->Commit());
    }
    SCRIV_TRY(PutWall(*wall, *journal));
  }
  // The leftovers go for good before the journal does, which is all that
  // tells a later run to look for them. A journal that is not whole was cut
  // off before its save began.
  SCRIV_TRY(files.RemoveLeftovers(kWallFileName));
  if (journal) {
    for (const CompanionFile& companion : journal->companions) {
      SCRIV_TRY(files.RemoveLeftovers(companion.name));
    }
  }
  SCRIV_TRY(lock.SyncFolder());
  return files.Remove(kJournalFileName);
}

}  // namespace

Status LoadWall(Files& files, WallStore& store) {
  // Most loads find no journal, with one look by its exact name.
  bool journalLeft = [&] {
    Result<std::unique_ptr<ReadableFile>> journal = files.OpenIfThere(kJournalFileName);
    return !journal.ok() || *journal != nullptr;
  }();
  if (journalLeft) {
    // A save was cut off: complete it, so that this caller sees the wall
    // the log agrees with. Should that fail, the next save reports why.
    auto lock = files.LockFolderOf(kWallFileName);
    if (lock.ok()) (void)CompleteInterruptedSave(files, **lock);
  }
  std::optional<text::TextReader> reader;
  return ReadEntries(files, kWallFileName, store, reader);
}

Status WithWallLocked(Files& files, const LockedLook& look) {
  SCRIV_ASSIGN(auto lock, files.LockFolderOf(kWallFileName));
  SCRIV_TRY(CompleteInterruptedSave(files, *lock));
  WallStore store;
  std::optional<text::TextReader> reader;
  SCRIV_TRY(ReadEntries(files, kWallFileName, store, reader));
  return look(store);
}

Status SaveWallAndLog(Files& files, platform::Clock& clock, WallStore& store,
                      const Posting& posting) {
  return SaveWallAndLog(files, clock, store, posting, PostingCompanions());
}

Status SaveWallAndLog(Files& files, platform::Clock& clock, WallStore& store,
                      const Posting& posting, const PostingCompanions& companions) {
  WallEntry entry = posting.entry;
  entry.message.Truncate(kMessageLimit);
  // The name as the drop file gave it may hold control bytes, which would
  // act on every later caller's terminal; the log keeps it as given.
  entry.author = terminal::PrintableText(entry.author.view());

  // The record (with the time the caller entered the line) does not depend
  // on the wall as it stands now: it is made before the lock, which is then
  // held for the save alone.
  const platform::LocalTime when = clock.Now();
  const std::string record = PostingLogRecord(posting.poster, when, posting.rawLine);
  if (!companions) {
    return SaveWallChange(files, JournalKind::kPosting, store,
                          [&](std::array<WallEntry, kEntries>& entries) -> Result<std::string> {
                            ShiftIn(entries, entry);
                            return record;
                          });
  }
  return SaveWallChange(files, JournalKind::kPosting, store,
                        [&](std::array<WallEntry, kEntries>& entries) -> Result<SavedChange> {
                          ShiftIn(entries, entry);
                          SavedChange change;
                          change.records = {record};
                          SCRIV_ASSIGN(change.companions, companions(entry, when));
                          return change;
                        });
}

Status SaveWallChange(Files& files, JournalKind kind, WallStore& store, const WallChange& change) {
  return SaveWallChange(files, kind, store,
                        [&](std::array<WallEntry, kEntries>& entries) -> Result<SavedChange> {
                          SCRIV_ASSIGN(std::string record, change(entries));
                          return SavedChange{{std::move(record)}, {}};
                        });
}

Status SaveWallChange(Files& files, JournalKind kind, WallStore& store,
                      const CompanionWallChange& change) {
  SaveJournal journal;
  journal.kind = kind;
  const char* recordFile = RecordFileOf(kind);

  // The wall this save replaces and the journal are closed only once the
  // lock is released: the last close of a removed file frees its blocks,
  // which takes longer than some of the syncs.
  std::optional<text::TextReader> oldWall;
  std::unique_ptr<WritableFile> journalFile;
  SCRIV_ASSIGN(auto lock, files.LockFolderOf(kWallFileName));
  SCRIV_TRY(CompleteInterruptedSave(files, *lock));
  // The wall's name as it is on disk, looked up once for the whole save.
  // Under the lock, where no other program makes a wall or a log, the
  // folder is read once for every name of the save that is missing.
  const std::string wallName = files.Find(kWallFileName).value_or(kWallFileName);
  // Another node may have posted since this run loaded the wall: unless the
  // file is still as it was loaded, it is read again.
  SCRIV_TRY(ReadEntries(files, wallName, store, oldWall, true));
  store.version.reset();  // the entries are to change
  SCRIV_ASSIGN(SavedChange made, change(store.entries));
  if (std::size_t refused = FirstRefused(made.companions); refused < made.companions.size()) {
    return Status::Failure(platform::ErrorNumber::kAccessDenied, made.companions[refused].name);
  }
  for (const std::string& record : made.records) journal.record += record;
  journal.companions = std::move(made.companions);
  for (const WallEntry& each : store.entries) AddEntry(journal.wall, each);
  const bool hasRecords = !journal.record.empty();

  // The log is opened before anything changes, so that one that cannot be
  // written (frozen read-only, or no regular file) stops the save with the
  // wall and the log as they were. A save without records leaves it alone.
  std::optional<std::string> logName;
  std::unique_ptr<WritableFile> log;
  if (hasRecords) {
    logName = files.Find(recordFile);
    SCRIV_ASSIGN(log, files.OpenForAppending(logName.value_or(recordFile)));
    SCRIV_ASSIGN(journal.logSize, log->Size());
  }
  const std::string encoded = EncodeJournal(journal);
  if (encoded.size() > kJournalLimit) {
    Status tooLong = Status::Failure(platform::ErrorNumber::kWriteFault, kJournalFileName);
    if (hasRecords && !logName) (void)files.Remove(recordFile);
    return tooLong;
  }

  // Once the journal is durable the save is made: should this run stop or
  // the power go anywhere after, the next run completes the save from it.
  // So the record and the new wall are both durable before the journal is
  // removed. The removal itself need not be: a journal that comes back
  // after a power loss is the last save's (every save completes any journal
  // before it writes its own), and completing it again changes nothing.
  // The new wall file is made only once the journal is there, and gone
  // before it is removed: a run killed with one left leaves its journal
  // too, and only then need the folder be searched for it. The same holds
  // for the companions' new files, which are written whole before the
  // record, so that a full disk stops the save while it can be undone:
  // once one has taken its place, only a failing sync or rename remains.
  std::unique_ptr<platform::ReplacementFile> wall;
  std::vector<std::unique_ptr<platform::ReplacementFile>> companions;
  Status saved = WriteJournal(files, *lock, encoded, journalFile);
  if (saved.ok()) {
    // A wall that cannot be replaced stops the save here, before the log
    // changed; the journal goes again below.
    Result<std::unique_ptr<platform::ReplacementFile>> replacement = files.Replace(wallName);
    saved = replacement.status();
    if (replacement.ok()) wall = std::move(*replacement);
  }
  for (std::size_t k = 0; saved.ok() && k < journal.companions.size(); ++k) {
    Result<std::unique_ptr<platform::ReplacementFile>> started =
        StartCompanion(files, journal.companions[k]);
    saved = started.status();
    if (started.ok()) companions.push_back(std::move(*started));
  }
  // With companions the new wall is written before any of them takes its
  // place too; without, its bytes follow the record as they always did.
  const bool wallWrittenEarly = !journal.companions.empty();
  if (saved.ok() && wallWrittenEarly) saved = wall->Write(journal.wall);
  if (saved.ok() && hasRecords) saved = AppendRecord(*log, journal.record);
  // Once a companion took its place the save can no longer be undone.
  bool replacedAny = false;
  for (std::size_t k = 0; saved.ok() && k < companions.size(); ++k) {
    saved = companions[k]->Commit();
    replacedAny = replacedAny || saved.ok();
  }
  if (saved.ok()) saved = wallWrittenEarly ? wall->Commit() : PutWall(*wall, journal);
  if (!saved.ok()) {
    // Undo the record (or the log this save made), then the journal; a log
    // that cannot be put back keeps the journal, and the next save
    // completes this one instead.
    if (wall || !companions.empty()) {
      // Their removal is made durable before the journal's, as above.
      wall.reset();
      companions.clear();
      (void)lock->SyncFolder();
    }
    if (replacedAny) return saved;
    Status undone = Status::Ok();
    if (hasRecords) {
      undone = logName ? log->Truncate(journal.logSize) : files.Remove(recordFile);
      if (undone.ok() && logName) undone = log->Sync();
    }
    if (undone.ok()) (void)files.Remove(kJournalFileName);
    return saved;
  }
  (void)files.Remove(kJournalFileName);
  return Status::Ok();
}

bool CompanionsAllowed(const std::vector<CompanionFile>& companions) {
  return FirstRefused(companions) == companions.size();
}

std::string PostingLogRecord(const LineString& userName, const platform::LocalTime& t,
                             const LineString& rawLine) {
  auto two = [](int value) { return text::TwoDigits(static_cast<uint16_t>(value)).str(); };
  std::string record = userName.str();
  record += " on " + two(t.month) + "/" + two(t.day) + "/" + two(t.year);
  record += " at " + two(t.hour) + ":" + two(t.minute) + ":" + two(t.second) + " entered:\r\n";
  record += rawLine.view();
  record += "\r\n";
  return record;
}

Status UpdateCompanion(Files& files, const std::string& name, const CompanionUpdate& update) {
  if (!CompanionsAllowed({CompanionFile{name, {}}})) {
    return Status::Failure(platform::ErrorNumber::kAccessDenied, name);
  }
  SCRIV_ASSIGN(auto lock, files.LockFolderOf(kWallFileName));
  SCRIV_TRY(CompleteInterruptedSave(files, *lock));
  SCRIV_ASSIGN(std::unique_ptr<ReadableFile> file, files.OpenIfThere(name));
  std::optional<std::string> contents;
  if (file) {
    SCRIV_ASSIGN(contents, ReadPart(*file, 0, kJournalLimit + 1));
  }
  file.reset();
  SCRIV_ASSIGN(std::optional<std::string> changed, update(contents));
  if (!changed || changed == contents) return Status::Ok();
  SCRIV_ASSIGN(auto replacement, StartCompanion(files, CompanionFile{name, *changed}));
  SCRIV_TRY(replacement->Commit());
  return lock->SyncFolder();
}

const char* RecordFileOf(JournalKind kind) {
  return kind == JournalKind::kRemoval ? kRemovalsFileName : kLogFileName;
}

}  // namespace wall
