#include "shared/wall_store/wall_log.h"

#include <string.h>

#include <algorithm>
#include <vector>

#include "platform/calendar.h"
#include "shared/terminal/printable_text.h"
#include "shared/wall_store/clean_text.h"

namespace wall {
namespace {

using platform::Result;
using platform::Status;

constexpr std::size_t kBlockSize = 4096;
// Longer than a record's header (a name of at most 255 bytes and the
// time) or its line (at most 255 bytes and a CR).
constexpr std::size_t kLongestRecordLine = 320;
constexpr std::string_view kBeep = "<BEEP>";

Result<std::optional<std::string>> NoLine() { return std::optional<std::string>(); }
Result<std::optional<PostingRecord>> NoRecord() { return std::optional<PostingRecord>(); }

std::optional<int> Digits(std::string_view text) {
  if (text.empty() || text.size() > 5) return std::nullopt;
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

std::string_view WithoutCr(std::string_view line) {
  if (line.ends_with('\r')) line.remove_suffix(1);
  return line;
}

// Whether the entry's message `shown` (as the wall file gives it back) is
// what the save made of the cleaned line `cleaned`: the text, with any
// "<BEEP>" standing for one or more bytes, then cut to 60 bytes and at its
// first CR. `done[e][t]` marks the states already tried.
class MessageMatch {
 public:
  MessageMatch(std::string_view shown, std::string_view cleaned)
      : shown_(shown), cleaned_(cleaned), tried_((shown.size() + 1) * (cleaned.size() + 1)) {}

  bool From(std::size_t e, std::size_t t) {
    std::vector<bool>::reference tried = tried_[e * (cleaned_.size() + 1) + t];
    if (tried) return false;
    tried = true;
    const bool cut = shown_.size() == kMessageLimit;
    if (e == shown_.size()) {
      // The rest was cut off at the 60th byte or at a CR, or there is none.
      return t == cleaned_.size() || cleaned_[t] == '\r' || cut;
    }
    std::string_view rest = shown_.substr(e);
    if (rest.starts_with(kBeep)) {
      for (std::size_t k = t + 1; k <= cleaned_.size(); ++k) {
        if (From(e + kBeep.size(), k)) return true;
      }
    }
    // A "<BEEP>" cut at the 60th byte: some censored word was there.
    if (cut && rest.size() < kBeep.size() && kBeep.starts_with(rest) && t < cleaned_.size()) {
      return true;
    }
    return t < cleaned_.size() && shown_[e] == cleaned_[t] && From(e + 1, t + 1);
  }

 private:
  std::string_view shown_;
  std::string_view cleaned_;
  std::vector<bool> tried_;
};

// Takes 1 to 5 digits from the front of `text`.
bool TakeDigits(std::string_view& text) {
  std::size_t digits = 0;
  while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') ++digits;
  text.remove_prefix(digits);
  return digits >= 1 && digits <= 5;
}

bool TakeSeparator(std::string_view& text, char separator) {
  if (!text.starts_with(separator)) return false;
  text.remove_prefix(1);
  return true;
}

// ZONE:NET/NODE or ZONE:NET/NODE.POINT, as another board's poster ends.
bool IsAddress(std::string_view text) {
  if (!TakeDigits(text) || !TakeSeparator(text, ':') || !TakeDigits(text) ||
      !TakeSeparator(text, '/') || !TakeDigits(text)) {
    return false;
  }
  return text.empty() || (TakeSeparator(text, '.') && TakeDigits(text) && text.empty());
}

}  // namespace

LogWalk::LogWalk(std::unique_ptr<platform::ReadableFile> file) : file_(std::move(file)) {}

Result<LogWalk> LogWalk::Open(platform::Files& files) {
  std::optional<std::string> name = files.Find(kLogFileName);
  if (!name) return LogWalk(nullptr);
  Result<std::unique_ptr<platform::ReadableFile>> file = files.OpenOwnForReading(*name);
  if (!file.ok()) {
    if (platform::IsMissingFile(file.status())) return LogWalk(nullptr);
    return file.status();
  }
  return LogWalk(std::move(*file));
}

Result<int> LogWalk::ByteAt(uint64_t offset) {
  if (offset < blockStart_ || offset >= blockStart_ + block_.size()) {
    blockStart_ = offset - offset % kBlockSize;
    SCRIV_TRY(file_->Seek(blockStart_));
    SCRIV_ASSIGN(block_, file_->ReadUpTo(kBlockSize));
    bytesRead_ += block_.size();
    // The log shrank under the walk (truncated by hand): it ends here.
    if (offset >= blockStart_ + block_.size()) return -1;
  }
  return static_cast<unsigned char>(block_[offset - blockStart_]);
}

Result<std::optional<std::string>> LogWalk::PreviousLine(bool& tooLong) {
  tooLong = false;
  if (!file_) return NoLine();
  if (!sized_) {
    SCRIV_ASSIGN(size_, file_->Size());
    end_ = size_;
    floor_ = size_ > kLogWindow ? size_ - kLogWindow : 0;
    sized_ = true;
  }
  if (end_ <= floor_) return NoLine();
  uint64_t at = end_;
  SCRIV_ASSIGN(int last, ByteAt(at - 1));
  if (last < 0) return NoLine();
  if (last == '\n') --at;
  // The line's bytes are taken a block at a time, back to its start; of a
  // line too long to be a record's only the length counts.
  std::string kept;
  uint64_t length = 0;
  while (at > floor_) {
    SCRIV_ASSIGN(int byte, ByteAt(at - 1));  // brings in the block that holds it
    if (byte < 0) return NoLine();
    const uint64_t from = std::max(blockStart_, floor_);
    const char* start = block_.data() + (from - blockStart_);
    const std::size_t span = static_cast<std::size_t>(at - from);
    const void* newline = memrchr(start, '\n', span);
    const std::size_t taken =
        newline ? span - static_cast<std::size_t>(static_cast<const char*>(newline) - start) - 1
                : span;
    if (kept.size() <= kLongestRecordLine) {
      std::size_t keep = std::min(taken, kLongestRecordLine + 1 - kept.size());
      kept.insert(0, start + span - keep, keep);
    }
    length += taken;
    at -= taken;
    if (newline) break;
  }
  // A line that runs on before the window is not whole.
  if (at == floor_ && floor_ > 0) return NoLine();
  end_ = at;
  tooLong = length > kLongestRecordLine;
  return std::optional<std::string>(std::move(kept));
}

Result<std::optional<PostingRecord>> LogWalk::Older() {
  // The record's line comes first from the end, then its header; a line
  // that is no header makes the line before it the next candidate.
  bool tooLong = false;
  SCRIV_ASSIGN(std::optional<std::string> line, PreviousLine(tooLong));
  while (line) {
    const bool lineUsable = !tooLong;
    SCRIV_ASSIGN(std::optional<std::string> header, PreviousLine(tooLong));
    if (!header) return NoRecord();
    if (lineUsable && !tooLong) {
      if (std::optional<PostingRecord> record = ParseRecord(*header, *line)) {
        record->offset = end_;
        return std::optional<PostingRecord>(std::move(record));
      }
    }
    line = std::move(header);
  }
  return NoRecord();
}

std::optional<PostingRecord> ParseRecord(std::string_view header, std::string_view line) {
  header = WithoutCr(header);
  line = WithoutCr(line);
  constexpr std::string_view kEntered = " entered:";
  constexpr std::string_view kAt = " at ";
  constexpr std::string_view kOn = " on ";
  // " at HH:MM:SS entered:", then " on MM/DD/" and the year before it.
  constexpr std::size_t kClock = 8;
  if (!header.ends_with(kEntered) || line.size() > LineString::kCapacity) return std::nullopt;
  header.remove_suffix(kEntered.size());
  if (header.size() < kClock + kAt.size()) return std::nullopt;
  std::string_view clock = header.substr(header.size() - kClock);
  header.remove_suffix(kClock);
  if (!header.ends_with(kAt)) return std::nullopt;
  header.remove_suffix(kAt.size());
  std::size_t on = header.rfind(kOn);
  if (on == std::string_view::npos) return std::nullopt;
  std::string_view date = header.substr(on + kOn.size());
  std::string_view name = header.substr(0, on);
  if (name.size() > LineString::kCapacity || date.size() < 7 || date[2] != '/' || date[5] != '/' ||
      clock[2] != ':' || clock[5] != ':') {
    return std::nullopt;
  }
  std::optional<int> month = Digits(date.substr(0, 2));
  std::optional<int> day = Digits(date.substr(3, 2));
  std::optional<int> year = Digits(date.substr(6));
  std::optional<int> hour = Digits(clock.substr(0, 2));
  std::optional<int> minute = Digits(clock.substr(3, 2));
  std::optional<int> second = Digits(clock.substr(6, 2));
  if (!month || !day || !year || !hour || !minute || !second || *month < 1 || *month > 12 ||
      *day < 1 || *day > 31 || *hour > 23 || *minute > 59 || *second > 60) {
    return std::nullopt;
  }
  PostingRecord record;
  record.poster = LineString(name);
  record.rawLine = LineString(line);
  record.time = {*year, *month, *day, *hour, *minute, *second};
  return record;
}

bool IsEmptySlot(const WallEntry& entry) { return entry.author.empty() && entry.message.empty(); }

std::optional<std::string_view> RemoteAuthorOf(std::string_view poster) {
  if (!poster.ends_with(')')) return std::nullopt;
  std::size_t open = poster.rfind(" (");
  if (open == std::string_view::npos) return std::nullopt;
  std::string_view author = poster.substr(0, open);
  if (author.find('@') == std::string_view::npos ||
      !IsAddress(poster.substr(open + 2, poster.size() - open - 3))) {
    return std::nullopt;
  }
  return author;
}

bool RecordMadeEntry(const PostingRecord& record, const WallEntry& entry) {
  if (entry.author.view() != kAnonymousAuthor &&
      entry.author.view() != terminal::PrintableText(record.poster.view()).view()) {
    std::optional<std::string_view> remote = RemoteAuthorOf(record.poster.view());
    if (!remote || entry.author.view() != terminal::PrintableText(*remote).view()) return false;
  }
  // The log does not say whether the caller's line spoke UTF-8; an entry
  // saved before the wall kept letters has them dropped.
  for (Letters letters : {Letters::kFromTerminal, Letters::kCp437, Letters::kDropped}) {
    std::optional<LineString> cleaned = CleanText(record.rawLine, letters);
    if (!cleaned) continue;
    if (MessageMatch(entry.message.view(), cleaned->view()).From(0, 0)) return true;
  }
  return false;
}

Result<EntryRecords> MatchEntries(LogWalk& walk, const WallStore& store) {
  EntryRecords found;
  // Where the walk goes on from: just before the last record matched.
  std::optional<uint64_t> resume;
  for (std::size_t k = kEntries; k-- > 0;) {
    const WallEntry& entry = store.entries[k];
    if (IsEmptySlot(entry)) continue;
    // After an entry no record made, the next older one is looked for
    // from the last match (from the log's end when there was none).
    if (resume) {
      walk.ResumeBefore(*resume);
    } else {
      walk.Restart();
    }
    for (;;) {
      SCRIV_ASSIGN(std::optional<PostingRecord> record, walk.Older());
      if (!record) break;
      if (RecordMadeEntry(*record, entry)) {
        resume = record->offset;
        found[k] = std::move(record);
        break;
      }
    }
  }
  // Another board's postings left without a record: one more walk, from
  // the end, over the records of that form no entry took.
  auto waiting = [&](std::size_t k) {
    return !found[k] && !IsEmptySlot(store.entries[k]) &&
           store.entries[k].author.view().find('@') != std::string_view::npos;
  };
  bool anyWaiting = false;
  for (std::size_t k = 0; k < kEntries; ++k) anyWaiting = anyWaiting || waiting(k);
  if (!anyWaiting) return found;
  walk.Restart();
  for (;;) {
    SCRIV_ASSIGN(std::optional<PostingRecord> record, walk.Older());
    if (!record) break;
    std::optional<std::string_view> remote = RemoteAuthorOf(record->poster.view());
    if (!remote) continue;
    bool taken = false;
    for (const std::optional<PostingRecord>& each : found) {
      taken = taken || (each && each->offset == record->offset);
    }
    if (taken) continue;
    for (std::size_t k = kEntries; k-- > 0;) {
      if (waiting(k) && store.entries[k].author.view() == terminal::PrintableText(*remote).view() &&
          RecordMadeEntry(*record, store.entries[k])) {
        found[k] = std::move(record);
        break;
      }
    }
  }
  return found;
}

Result<EntryRecords> MatchEntries(platform::Files& files, const WallStore& store) {
  SCRIV_ASSIGN(LogWalk walk, LogWalk::Open(files));
  return MatchEntries(walk, store);
}

int64_t SecondsBetween(const platform::LocalTime& earlier, const platform::LocalTime& later) {
  return platform::CalendarSeconds(later) - platform::CalendarSeconds(earlier);
}

}  // namespace wall
