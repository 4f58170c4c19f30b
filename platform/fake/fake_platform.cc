/*
 * Plays the platform's services from plain public state that a test fills in beforehand and reads
 * back afterwards. Channels and file handles keep references to the FakeLine or MemFiles that made
 * them, so that owner must outlive them. In MemFiles each write goes to the map, then to Record,
 * then to Changed, so onChange sees both the new contents and the event. The recorded events can
 * be given to AfterPowerLoss, which works out what a power cut could leave. FaultyFiles sits in
 * front of another Files and decides on a failure before the call reaches it.
 */
#include "platform/fake/fake_platform.h"

#include <algorithm>

#include "platform/ascii.h"

namespace platform::fake {
namespace {

// The caller checks that `bytes` is not empty, since front() on an empty deque is undefined. The
// byte comes back as an optional because an empty one is how Receive reports a timeout.
std::optional<uint8_t> PopFront(std::deque<uint8_t>& bytes) {
  uint8_t byte = bytes.front();
  bytes.pop_front();
  return byte;
}

class FakeCallerChannel final : public CallerChannel {
 public:
  FakeCallerChannel(FakeLine& line, FakeClock* clock) : line_(line), clock_(clock) {}
  // Bytes still queued reach `sent` even when the channel is dropped without a Flush. A destructor
  // cannot return the status, so a hang-up is ignored here.
  ~FakeCallerChannel() override { (void)Flush(); }

  void SetLine(uint8_t settings) override { line_.lineSettings.push_back(settings); }
  void Send(uint8_t byte) override {
    // Queued bytes count against the limit too, so the hang-up does not wait for a flush. With
    // takesAtMost 10, the first ten bytes are accepted; the eleventh sets hungUp and is dropped,
    // as is each byte after it.
    if (line_.takesAtMost && line_.sent.size() + line_.queued.size() >= *line_.takesAtMost) {
      line_.hungUp = true;
    }
    if (!line_.hungUp) line_.queued += static_cast<char>(byte);
  }
  Status Flush() override {
    ++line_.flushes;
    // The queue is written out even on a line that has hung up: those bytes were accepted before
    // the hang-up, and only the status tells of it.
    line_.sent += line_.queued;
    line_.queued.clear();
    return line_.hungUp ? Status::Hangup() : Status::Ok();
  }
  // With readsBursts a look at the line takes what it holds, as the real
  // one does.
  bool DataReady() override {
    if (line_.readsBursts && taken_.empty() && !line_.input.empty()) TakeBurst();
    return !taken_.empty() || !line_.input.empty();
  }
  bool Buffered() override { return !taken_.empty(); }
  Result<std::optional<uint8_t>> Receive(int timeoutMs) override {
    // Bytes left from a burst are handed out without a flush and without moving the clock. The
    // limit is still noted, so receiveLimits has an entry for this receive as well.
    if (!taken_.empty()) {
      line_.receiveLimits.push_back(timeoutMs);
      return PopFront(taken_);
    }
    // Output goes out before the wait, so a prompt is in `sent` before its answer is read. On a
    // line that has hung up this returns the hang-up, and the limit is not noted.
    SCRIV_TRY(Flush());
    line_.receiveLimits.push_back(timeoutMs);
    // Only one burst arrives per receive, and it counts as arriving at once: the clock does not
    // move even when there is a limit. The bytes are copied before pop_front, which destroys the
    // string that `burst` refers to.
    if (line_.input.empty() && !line_.laterBursts.empty()) {
      const std::string& burst = line_.laterBursts.front();
      line_.input.assign(burst.begin(), burst.end());
      line_.laterBursts.pop_front();
    }
    if (line_.input.empty()) {
      // A limit of 0 or more times out with an empty optional and moves the clock by the full
      // limit. A negative limit would wait for ever on a script that has run out, so it becomes a
      // hang-up instead.
      if (timeoutMs >= 0) {
        if (clock_ != nullptr) clock_->monotonicMs += timeoutMs;
        return std::optional<uint8_t>();
      }
      line_.hungUp = true;
      return Status::Hangup();
    }
    if (!line_.readsBursts) return PopFront(line_.input);
    TakeBurst();
    return PopFront(taken_);
  }
  bool HungUp() override { return line_.hungUp; }
  Status Pause(int ms) override {
    SCRIV_TRY(Flush());
    // The position is taken after the flush, so it counts everything sent before the pause. If 5
    // bytes were out and 3 queued, a pause of 200 ms is noted as (8, 200).
    line_.pauses.emplace_back(line_.sent.size(), ms);
    // The pause just added makes the size at least 1, so a hangUpInPause of 0 never matches. The
    // pause that hangs up is in the list, but the clock does not move for it.
    if (line_.pauses.size() == line_.hangUpInPause) {
      line_.hungUp = true;
      return Status::Hangup();
    }
    if (clock_ != nullptr) clock_->monotonicMs += ms;
    return Status::Ok();
  }

 private:
  // `taken_` must be empty here, as both callers make sure: after the swap its old contents would
  // be in `input` and be cleared.
  void TakeBurst() {
    ++line_.burstReads;
    taken_.swap(line_.input);
    line_.input.clear();
  }

  FakeLine& line_;
  FakeClock* clock_;
  std::deque<uint8_t> taken_;  // taken from `input` in one burst, not yet received
};

class MemReadable final : public ReadableFile {
 public:
  // The reader owns a copy of the contents as they were at opening, so later writes, renames or
  // removals in the map do not change what it reads. Only Permissions looks at the live state, by
  // name.
  MemReadable(MemFiles& files, std::string name, std::string data)
      : files_(files), name_(std::move(name)), data_(std::move(data)) {}
  Result<std::size_t> Read(char* buffer, std::size_t n) override {
    // position_ never passes data_.size(), so the subtraction cannot wrap. At the end of the data
    // the count is 0, which is how the end of the file shows.
    std::size_t count = std::min(n, data_.size() - position_);
    std::copy_n(data_.data() + position_, count, buffer);
    position_ += count;
    return count;
  }
  Status Seek(uint64_t offset) override {
    // The offset is limited while still 64 bits wide, so narrowing it to size_t loses nothing.
    // Seeking past the end stops at the end.
    position_ = static_cast<std::size_t>(std::min<uint64_t>(offset, data_.size()));
    return Status::Ok();
  }
  Result<uint64_t> Size() override { return uint64_t{data_.size()}; }
  Status Sync() override {
    files_.Record({DiskEvent::Kind::kSyncFile, name_, {}, {}});
    return Status::Ok();
  }
  const std::string& name() const override { return name_; }
  std::optional<uint32_t> Permissions() override {
    auto it = files_.permissions.find(name_);
    if (it == files_.permissions.end()) return std::nullopt;
    return it->second;
  }

 private:
  MemFiles& files_;
  std::string name_;
  std::string data_;
  std::size_t position_ = 0;
};

// Each operation is one change of the file in the map, as each is one
// system call on the real platform.
class MemWritable final : public WritableFile {
 public:
  // Holds the file's name, not a reference to its contents, and looks it up at each operation.
  // Several writers of one name therefore append to the same string.
  MemWritable(MemFiles& files, std::string name) : files_(files), name_(std::move(name)) {}
  Status Write(std::string_view bytes) override {
    files_.files[name_] += bytes;
    // The event carries the whole contents, not just the added bytes, because AfterPowerLoss
    // replaces a file's bytes with those of the event.
    files_.Record({DiskEvent::Kind::kBytes, name_, {}, files_.files[name_]});
    files_.Changed();
    return Status::Ok();
  }
  Status Sync() override {
    files_.Record({DiskEvent::Kind::kSyncFile, name_, {}, {}});
    return Status::Ok();
  }
  Status Close() override { return Status::Ok(); }
  Result<uint64_t> Size() override { return files_.files[name_].size(); }
  Status Truncate(uint64_t size) override {
    std::string& data = files_.files[name_];
    // Only ever shortens: a 10-byte file stays at 10 bytes after Truncate(20), where a plain
    // resize would pad it with zero bytes. Such a call is still recorded and counted as a change.
    data.resize(std::min<uint64_t>(size, data.size()));
    files_.Record({DiskEvent::Kind::kBytes, name_, {}, data});
    files_.Changed();
    return Status::Ok();
  }

 private:
  MemFiles& files_;
  std::string name_;
};

// The new file is in the map under a name of its own until the commit
// moves it over the old one.
class MemReplacement final : public ReplacementFile {
 public:
  MemReplacement(MemFiles& files, std::string name, std::string temporary)
      : files_(files), name_(std::move(name)), temporary_(std::move(temporary)) {}
  // A replacement dropped without Commit takes its temporary file away and leaves the old file as
  // it was. Nothing is recorded when the temporary is already gone.
  ~MemReplacement() override {
    if (!committed_ && files_.files.erase(temporary_) != 0) {
      files_.Record({DiskEvent::Kind::kRemove, temporary_, {}, {}});
      files_.Changed();
    }
  }
  Status Write(std::string_view bytes) override {
    files_.files[temporary_] += bytes;
    files_.Record({DiskEvent::Kind::kBytes, temporary_, {}, files_.files[temporary_]});
    files_.Changed();
    return Status::Ok();
  }
  // As on the real platform: the new file synced, renamed, the folder synced.
  Status Commit() override {
    files_.Record({DiskEvent::Kind::kSyncFile, temporary_, {}, {}});
    // Works only once, while the temporary is in the map: a second extract would give an empty
    // node with no contents to move. Changed comes after both steps, so onChange never sees the
    // target missing or both names present.
    auto node = files_.files.extract(temporary_);
    files_.files[name_] = std::move(node.mapped());
    committed_ = true;
    files_.Record({DiskEvent::Kind::kRename, temporary_, name_, {}});
    files_.Changed();
    // A sync is recorded without calling Changed, since the contents of the map stay the same.
    files_.Record({DiskEvent::Kind::kSyncFolder, {}, {}, {}});
    return Status::Ok();
  }

 private:
  MemFiles& files_;
  std::string name_;
  std::string temporary_;
  bool committed_ = false;
};

class MemLock final : public FileLock {
 public:
  // Counts locks but excludes nobody: a second lock is granted while the first is held. A test
  // checks locksHeld and locksTaken to see that locks were taken and let go.
  explicit MemLock(MemFiles& files) : files_(files) {
    ++files_.locksHeld;
    ++files_.locksTaken;
  }
  ~MemLock() override { --files_.locksHeld; }
  Status SyncFolder() override {
    files_.Record({DiskEvent::Kind::kSyncFolder, {}, {}, {}});
    return Status::Ok();
  }

 private:
  MemFiles& files_;
};

// Wrappers that ask FaultyFiles whether each write fails.
class FaultyWritable final : public WritableFile {
 public:
  // `name` is the path as the caller gave it, and is what a failed write reports. The owner is
  // asked at each write because its count runs across all the files opened through it.
  FaultyWritable(FaultyFiles& owner, std::unique_ptr<WritableFile> inner, std::string name)
      : owner_(owner), inner_(std::move(inner)), name_(std::move(name)) {}
  Status Write(std::string_view bytes) override {
    // The fault is decided before the inner file is touched, so a failed write leaves none of its
    // bytes behind. Sync, Close, Size and Truncate pass straight through and are not counted.
    SCRIV_TRY(owner_.NextWrite(name_));
    return inner_->Write(bytes);
  }
  Status Sync() override { return inner_->Sync(); }
  Status Close() override { return inner_->Close(); }
  Result<uint64_t> Size() override { return inner_->Size(); }
  Status Truncate(uint64_t size) override { return inner_->Truncate(size); }

 private:
  FaultyFiles& owner_;
  std::unique_ptr<WritableFile> inner_;
  std::string name_;
};

class FaultyReplacement final : public ReplacementFile {
 public:
  FaultyReplacement(FaultyFiles& owner, std::unique_ptr<ReplacementFile> inner, std::string name)
      : owner_(owner), inner_(std::move(inner)), name_(std::move(name)) {}
  Status Write(std::string_view bytes) override {
    SCRIV_TRY(owner_.NextWrite(name_));
    return inner_->Write(bytes);
  }
  // Not counted as a write, so FailWrite cannot make a commit fail.
  Status Commit() override { return inner_->Commit(); }

 private:
  FaultyFiles& owner_;
  std::unique_ptr<ReplacementFile> inner_;
  std::string name_;
};

}  // namespace

Result<uint8_t> FakeKeyboard::ReadKey() {
  // `atEnd` is not used up: each read after the typed keys gives the same status again.
  if (keys_.empty()) return atEnd.value_or(Status::End(EndReason::kEndOfInput));
  uint8_t key = keys_.front();
  keys_.pop_front();
  return key;
}

Status FakeClock::Sleep(int ms) {
  sleeps.push_back(ms);
  // Time moves on before onSleep is called, so the callback sees the clock as it is after the
  // sleep. A sleep that interruptWith ends is still listed and still takes its full time.
  monotonicMs += ms;
  if (onSleep) onSleep(ms);
  if (interruptWith) return *interruptWith;
  return Status::Ok();
}

std::unique_ptr<CallerChannel> FakeChannelOpener::Open(const ChannelSpec& wanted) {
  // Noted before the check of `present`, so failed attempts are listed as well. Channels that do
  // open all share the one `line`, including its hang-up and any input left over.
  opened.push_back(wanted);
  if (!present) return nullptr;
  return std::make_unique<FakeCallerChannel>(line, clock);
}

std::string MemFiles::Resolve(const std::string& path) const {
  // An exact match wins over one that differs in case. After that only the last part of the path
  // may differ: "data/USER.DAT" finds "data/user.dat", but "DATA/user.dat" does not. With no match
  // the path comes back unchanged, so callers must still look it up in `files`.
  if (files.count(path) != 0) return path;
  auto slash = path.rfind('/');
  std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  for (const auto& [name, contents] : files) {
    if (name.size() == path.size() && name.compare(0, folder.size(), folder) == 0 &&
        SameIgnoringCase(name, path)) {
      return name;
    }
  }
  return path;
}

// Replays the events on a small model in which names point to numbered files, then builds each mix
// of surviving names and bytes. The events must be complete and in order from `before` on:
// names.at throws for a name that the model does not hold.
std::vector<std::map<std::string, std::string>> AfterPowerLoss(
    const std::map<std::string, std::string>& before, const std::vector<DiskEvent>& events) {
  using Kind = DiskEvent::Kind;
  struct File {
    std::string synced, now;
  };
  // A file keeps its index here through renames and even after removal, because a lost change of
  // names may bring it back under an old name.
  std::vector<File> inodes;
  std::map<std::string, std::size_t> names;  // as they are now
  for (const auto& [name, bytes] : before) {
    names[name] = inodes.size();
    inodes.push_back({bytes, bytes});
  }
  // The names as they are on the disk. They start equal to the current ones, since `before` counts
  // as fully synced, and catch up only at a kSyncFolder.
  std::map<std::string, std::size_t> syncedNames = names;
  // The changes of names since the folder was last synced.
  struct NameChange {
    Kind kind;
    std::string name, to;
    std::size_t inode;
  };
  std::vector<NameChange> later;
  for (const DiskEvent& e : events) {
    switch (e.kind) {
      case Kind::kBytes:
        inodes[names.at(e.name)].now = e.bytes;
        break;
      case Kind::kCreate:
        names[e.name] = inodes.size();
        inodes.push_back({});
        later.push_back({e.kind, e.name, {}, names[e.name]});
        break;
      case Kind::kRename:
      case Kind::kRemove:
        // The file's index is looked up before the name is erased, and the rename then reads it
        // back from the entry just added.
        later.push_back({e.kind, e.name, e.to, names.at(e.name)});
        names.erase(e.name);
        if (e.kind == Kind::kRename) names[e.to] = later.back().inode;
        break;
      case Kind::kSyncFile: {
        File& file = inodes[names.at(e.name)];
        // Syncs the bytes only. A file whose creation is still in `later` can lose its name even
        // though its bytes are on the disk.
        file.synced = file.now;
        break;
      }
      case Kind::kSyncFolder:
        syncedNames = names;
        later.clear();
        break;
    }
  }

  // Different mixes often give the same files; the set keeps one of each and puts them in order.
  std::set<std::map<std::string, std::string>> outcomes;
  // Each bit of `mix` says whether one change in `later` survived, so n changes give 2^n mixes.
  // Take an old file a, with t created, synced and renamed to a. Mix 0 leaves the old a, mix 1 the
  // old a and t, and mixes 2 and 3 both leave only the new a.
  for (uint64_t mix = 0; mix < (uint64_t{1} << later.size()); ++mix) {
    std::map<std::string, std::size_t> kept = syncedNames;
    for (std::size_t k = 0; k < later.size(); ++k) {
      if ((mix & (uint64_t{1} << k)) == 0) continue;
      const NameChange& c = later[k];
      auto it = kept.find(c.name);
      // The name is dropped only while it still points to the file that the change was about. If t
      // was renamed to a and then a removed, and only the removal survived, a still names the old
      // file, which stays.
      if (c.kind != Kind::kCreate && it != kept.end() && it->second == c.inode) kept.erase(it);
      if (c.kind == Kind::kCreate) kept[c.name] = c.inode;
      if (c.kind == Kind::kRename) kept[c.to] = c.inode;
    }
    // The bytes each kept file may hold: those last synced, those written
    // since, or (for an append) part of the appended bytes.
    std::vector<std::pair<std::string, std::vector<std::string>>> choices;
    for (const auto& [name, inode] : kept) {
      const File& file = inodes[inode];
      std::vector<std::string> bytes{file.synced};
      if (file.now != file.synced) bytes.push_back(file.now);
      // Half of an append stands for a partly written one: synced "ab" and now "abcdef" also give
      // "abcd". An append of one byte is left out, as its half rounds down to nothing and equals
      // the synced bytes.
      if (file.now.size() > file.synced.size() + 1 && file.now.starts_with(file.synced)) {
        bytes.push_back(
            file.now.substr(0, file.synced.size() + (file.now.size() - file.synced.size()) / 2));
      }
      choices.emplace_back(name, std::move(bytes));
    }
    // Counts through every combination like an odometer: the first file's choice turns fastest and
    // carries into the next. Files with 2 and 3 choices give 6 outcomes. With no files at all the
    // loop runs once and adds the empty outcome.
    std::vector<std::size_t> pick(choices.size(), 0);
    while (true) {
      std::map<std::string, std::string> outcome;
      for (std::size_t k = 0; k < choices.size(); ++k) {
        outcome[choices[k].first] = choices[k].second[pick[k]];
      }
      outcomes.insert(std::move(outcome));
      std::size_t k = 0;
      while (k < pick.size() && ++pick[k] == choices[k].second.size()) pick[k++] = 0;
      if (k == pick.size()) break;
    }
  }
  return {outcomes.begin(), outcomes.end()};
}

std::optional<std::string> MemFiles::Find(const std::string& path) {
  if (!path.empty() && path.back() == '/') {
    for (const auto& [name, contents] : files) {
      // The name must be longer than the path, so something has to lie in the folder. Here the
      // whole path is matched ignoring case, and it is returned as given: "DATA/" is found through
      // "data/user.dat" and comes back as "DATA/".
      if (name.size() > path.size() && SameIgnoringCase(name.substr(0, path.size()), path)) {
        return path;
      }
    }
    return std::nullopt;
  }
  std::string name = Resolve(path);
  // Resolve hands back the path itself when nothing matches, so its answer alone does not show
  // that the file exists.
  if (files.count(name) == 0) return std::nullopt;
  return name;
}

std::string MemFiles::AbsolutePath(const std::string& path) {
  if (!path.empty() && path[0] == '/') return path;
  if (path.empty() || path == ".") return currentFolder;
  return currentFolder + "/" + path;
}

std::optional<std::string> MemFiles::Contents(const std::string& path) const {
  auto it = files.find(Resolve(path));
  if (it == files.end()) return std::nullopt;
  return it->second;
}

Result<std::unique_ptr<ReadableFile>> MemFiles::OpenForReading(const std::string& path) {
  auto it = files.find(Resolve(path));
  if (it == files.end()) return Status::Failure(ErrorNumber::kFileNotFound, path);
  // The reader gets the name as the map spells it, not as the caller did, because `permissions` is
  // looked up by exact name.
  return std::unique_ptr<ReadableFile>(new MemReadable(*this, it->first, it->second));
}

Result<std::unique_ptr<ReadableFile>> MemFiles::OpenOwnForReading(const std::string& path) {
  return OpenForReading(path);
}

// Compares exactly, so callers that accept any case must resolve the name first.
std::optional<Status> MemFiles::Refused(const std::string& name) const {
  if (readOnly.count(name) != 0) return Status::Failure(ErrorNumber::kAccessDenied, name);
  return std::nullopt;
}

std::optional<Status> MemFiles::FolderRefused(const std::string& name) const {
  // Looks only at the folder directly holding the name: "data/msgs/1.txt" is checked against
  // "data/msgs/", not against "data/".
  auto slash = name.rfind('/');
  std::string folder = slash == std::string::npos ? "" : name.substr(0, slash + 1);
  if (readOnlyFolders.count(folder) == 0) return std::nullopt;
  return Status::Failure(ErrorNumber::kAccessDenied, folder.empty() ? "./" : folder);
}

Status MemFiles::CheckWritable(const std::string& path) {
  // The folder counts even when the file exists, as it does in ReplaceNamed, where a new file is
  // made beside the old one. Nothing is changed by asking.
  if (auto refused = FolderRefused(path)) return *refused;
  if (auto refused = Refused(Resolve(path))) return *refused;
  return Status::Ok();
}

void MemFiles::Changed() {
  ++changes;
  if (onChange) onChange();
}

void MemFiles::Record(DiskEvent event) {
  if (recordDisk) diskEvents.push_back(std::move(event));
}

Result<std::unique_ptr<WritableFile>> MemFiles::Create(const std::string& path) {
  std::string name = Resolve(path);
  if (auto refused = Refused(name)) return *refused;
  // Only a new name needs a writable folder; an existing file can be emptied and rewritten in a
  // read-only one.
  if (files.count(name) == 0) {
    if (auto refused = FolderRefused(name)) return *refused;
    Record({DiskEvent::Kind::kCreate, name, {}, {}});
  }
  files[name].clear();
  Record({DiskEvent::Kind::kBytes, name, {}, {}});
  Changed();
  return std::unique_ptr<WritableFile>(new MemWritable(*this, name));
}

Result<std::unique_ptr<WritableFile>> MemFiles::OpenForAppending(const std::string& path) {
  std::string name = Resolve(path);
  if (auto refused = Refused(name)) return *refused;
  if (files.count(name) == 0) {
    if (auto refused = FolderRefused(name)) return *refused;
  }
  // try_emplace leaves an existing file's contents alone, so opening it is no change. Only a file
  // that was really made is recorded and counted.
  if (files.try_emplace(name).second) {
    Record({DiskEvent::Kind::kCreate, name, {}, {}});
    Changed();
  }
  return std::unique_ptr<WritableFile>(new MemWritable(*this, name));
}

Result<std::unique_ptr<ReplacementFile>> MemFiles::Replace(const std::string& path) {
  return ReplaceNamed(Resolve(path));
}

Result<std::unique_ptr<ReplacementFile>> MemFiles::ReplaceAsNamed(const std::string& path) {
  // Skips Resolve, so the spelling given is the one that results. With "user.dat" there, replacing
  // "USER.DAT" this way adds a second file, while Replace would overwrite "user.dat".
  return ReplaceNamed(path);
}

Result<std::unique_ptr<ReplacementFile>> MemFiles::ReplaceNamed(const std::string& name) {
  if (auto refused = Refused(name)) return *refused;
  if (auto refused = FolderRefused(name)) return *refused;
  // A name of its own, as mkstemp picks one.
  std::string temporary;
  do {
    // The counter is never set back, so successive replacements get different names. The first
    // one, for "data/user.dat", is "data/.user.dat.100000".
    temporary = TemporaryOf(name) + std::to_string(100000 + replacements++);
  } while (files.count(temporary) != 0);
  files[temporary];
  Record({DiskEvent::Kind::kCreate, temporary, {}, {}});
  Changed();
  return std::unique_ptr<ReplacementFile>(new MemReplacement(*this, name, temporary));
}

std::string MemFiles::TemporaryOf(const std::string& name) {
  auto slash = name.rfind('/');
  std::size_t base = slash == std::string::npos ? 0 : slash + 1;
  return name.substr(0, base) + "." + name.substr(base) + ".";
}

Status MemFiles::RemoveLeftovers(const std::string& path) {
  std::string prefix = TemporaryOf(Resolve(path));
  for (auto it = files.begin(); it != files.end();) {
    // Matches the prefix followed by exactly six characters, the length of the numbers that
    // ReplaceNamed adds. A replacement still open has such a name too, so this must not run
    // between Replace and its Commit.
    bool leftover = it->first.size() == prefix.size() + 6 &&
                    SameIgnoringCase(std::string_view(it->first).substr(0, prefix.size()), prefix);
    if (leftover) {
      // Recorded before the erase, which destroys the name that `it` points to. onChange then runs
      // in the middle of the walk, so it may copy `files` but must not remove entries.
      Record({DiskEvent::Kind::kRemove, it->first, {}, {}});
      it = files.erase(it);
      Changed();
    } else {
      ++it;
    }
  }
  return Status::Ok();
}

Status MemFiles::Remove(const std::string& path) {
  std::string name = Resolve(path);
  // Removing a file that is not there succeeds and leaves no event or count.
  if (files.erase(name) != 0) {
    Record({DiskEvent::Kind::kRemove, name, {}, {}});
    Changed();
  }
  return Status::Ok();
}

Result<std::unique_ptr<ReadableFile>> MemFiles::OpenIfThere(const std::string& path) {
  auto it = files.find(path);
  // A missing file is a success holding a null pointer, so callers must test the pointer as well
  // as the result. The name has to match exactly, case included.
  if (it == files.end()) return std::unique_ptr<ReadableFile>();
  return std::unique_ptr<ReadableFile>(new MemReadable(*this, it->first, it->second));
}

Result<std::unique_ptr<WritableFile>> MemFiles::CreateNew(const std::string& path) {
  // An existing file is refused, never emptied. Only the exact spelling counts as existing, since
  // the path is not resolved.
  if (files.count(path) != 0) return Status::Failure(ErrorNumber::kAccessDenied, path);
  if (auto refused = Refused(path)) return *refused;
  if (auto refused = FolderRefused(path)) return *refused;
  files[path];
  Record({DiskEvent::Kind::kCreate, path, {}, {}});
  Changed();
  return std::unique_ptr<WritableFile>(new MemWritable(*this, path));
}

Result<std::unique_ptr<FileLock>> MemFiles::LockFolderOf(const std::string&) {
  return std::unique_ptr<FileLock>(new MemLock(*this));
}

Result<std::vector<FolderEntry>> MemFiles::ListFolder(const std::string& path) {
  std::string folder = path;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  if (links.count(folder) != 0 || files.count(folder) != 0) {
    return Status::Failure(ErrorNumber::kAccessDenied, path);
  }
  const std::string prefix = folder + "/";
  // Keyed by entry name, so a subfolder holding many files is listed once, and the result comes
  // out sorted by name.
  std::map<std::string, FolderEntry> found;
  bool exists = folders.count(folder) != 0;
  auto take = [&](const std::string& name, FolderEntry::Kind kind) {
    // Skips names outside the folder and the folder itself. The folder's own part of a name must
    // match in case.
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) return;
    exists = true;
    std::string rest = name.substr(prefix.size());
    auto slash = rest.find('/');
    FolderEntry entry;
    // A slash in the rest means the name lies deeper, so only the first part is listed, as a
    // folder: in "data", the file "data/msgs/1.txt" gives "msgs".
    if (slash != std::string::npos) {
      entry.name = rest.substr(0, slash);
      entry.kind = FolderEntry::Kind::kFolder;
    } else {
      entry.name = rest;
      entry.kind = kind;
      if (kind == FolderEntry::Kind::kRegular) entry.size = files.at(name).size();
      auto modified = modifiedNs.find(name);
      if (modified != modifiedNs.end()) entry.modifiedNs = modified->second;
    }
    // The first entry under a name stays, so the order of the three loops below decides: a file
    // comes before a link, and a link before a made folder.
    found.try_emplace(entry.name, entry);
  };
  for (const auto& [name, contents] : files) take(name, FolderEntry::Kind::kRegular);
  for (const std::string& name : links) take(name, FolderEntry::Kind::kLink);
  for (const std::string& name : folders) take(name, FolderEntry::Kind::kFolder);
  // A folder made by MakeFolder but still empty gives an empty list; only one that is neither made
  // nor part of some name fails.
  if (!exists) return Status::Failure(ErrorNumber::kPathNotFound, path);
  std::vector<FolderEntry> entries;
  for (auto& [name, entry] : found) entries.push_back(std::move(entry));
  return entries;
}

Status MemFiles::Rename(const std::string& from, const std::string& to) {
  if (files.count(from) == 0) {
    if (links.count(from) != 0 || folders.count(from) != 0) {
      return Status::Failure(ErrorNumber::kAccessDenied, from);
    }
    return Status::Failure(ErrorNumber::kFileNotFound, from);
  }
  // Unlike a commit, a rename never replaces anything. Renaming a file to its own name is refused
  // here too, as the target exists.
  if (files.count(to) != 0 || links.count(to) != 0 || folders.count(to) != 0) {
    return Status::Failure(ErrorNumber::kAccessDenied, to);
  }
  if (auto refused = FolderRefused(to)) return *refused;
  auto node = files.extract(from);
  files[to] = std::move(node.mapped());
  // The modification time follows the file to its new name. The extract gives an empty node when
  // no time was set, and then nothing is added.
  auto modified = modifiedNs.extract(from);
  if (modified) modifiedNs[to] = modified.mapped();
  Record({DiskEvent::Kind::kRename, from, to, {}});
  Changed();
  // The folder counts as synced when Rename returns, so AfterPowerLoss can undo the rename only
  // for events cut off before this one.
  Record({DiskEvent::Kind::kSyncFolder, {}, {}, {}});
  return Status::Ok();
}

Status MemFiles::MakeFolder(const std::string& path) {
  std::string folder = path;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  if (files.count(folder) != 0 || links.count(folder) != 0) {
    return Status::Failure(ErrorNumber::kAccessDenied, path);
  }
  if (auto refused = FolderRefused(folder)) return *refused;
  // Making a folder that is already there succeeds and changes nothing. Folders are not part of
  // the disk events, and onChange is not called for them.
  folders.insert(folder);
  return Status::Ok();
}

std::optional<Status> FaultyFiles::OpenFault(const std::string& path) const {
  // An empty failOpen_ means that no fault is set. Without that test find would match it in every
  // path and each open would fail.
  if (!failOpen_.empty() && path.find(failOpen_) != std::string::npos) {
    return Status::Failure(openError_, path);
  }
  return std::nullopt;
}

Status FaultyFiles::NextWrite(const std::string& name) {
  ++writes_;
  // Counting starts at 1, so the initial failWrite_ of 0 never matches. After FailWrite(2, ...)
  // the first write passes, the second fails and the third passes again. FailWrite does not reset
  // the count, so writes made before it are included.
  if (writes_ == failWrite_) return Status::Failure(writeError_, name);
  return Status::Ok();
}

Result<std::unique_ptr<ReadableFile>> FaultyFiles::OpenForReading(const std::string& path) {
  if (auto fault = OpenFault(path)) return *fault;
  return target().OpenForReading(path);
}

Result<std::unique_ptr<ReadableFile>> FaultyFiles::OpenOwnForReading(const std::string& path) {
  if (auto fault = OpenFault(path)) return *fault;
  return target().OpenOwnForReading(path);
}

Result<std::unique_ptr<WritableFile>> FaultyFiles::Create(const std::string& path) {
  // Checked before the inner Create, which would already have emptied an existing file.
  if (auto fault = OpenFault(path)) return *fault;
  SCRIV_ASSIGN(auto inner, target().Create(path));
  // The wrapper keeps a reference to this FaultyFiles for its count, so it must not outlive it.
  return std::unique_ptr<WritableFile>(new FaultyWritable(*this, std::move(inner), path));
}

Result<std::unique_ptr<WritableFile>> FaultyFiles::OpenForAppending(const std::string& path) {
  if (auto fault = OpenFault(path)) return *fault;
  SCRIV_ASSIGN(auto inner, target().OpenForAppending(path));
  return std::unique_ptr<WritableFile>(new FaultyWritable(*this, std::move(inner), path));
}

Result<std::unique_ptr<ReadableFile>> FaultyFiles::OpenIfThere(const std::string& path) {
  if (auto fault = OpenFault(path)) return *fault;
  return target().OpenIfThere(path);
}

Result<std::unique_ptr<WritableFile>> FaultyFiles::CreateNew(const std::string& path) {
  if (auto fault = OpenFault(path)) return *fault;
  SCRIV_ASSIGN(auto inner, target().CreateNew(path));
  return std::unique_ptr<WritableFile>(new FaultyWritable(*this, std::move(inner), path));
}

Result<std::unique_ptr<ReplacementFile>> FaultyFiles::Replace(const std::string& path) {
  // Matched against the path asked for, not the temporary name the inner Files picks, so FailOpen
  // takes the target's name.
  if (auto fault = OpenFault(path)) return *fault;
  SCRIV_ASSIGN(auto inner, target().Replace(path));
  return std::unique_ptr<ReplacementFile>(new FaultyReplacement(*this, std::move(inner), path));
}

Result<std::unique_ptr<ReplacementFile>> FaultyFiles::ReplaceAsNamed(const std::string& path) {
  if (auto fault = OpenFault(path)) return *fault;
  SCRIV_ASSIGN(auto inner, target().ReplaceAsNamed(path));
  return std::unique_ptr<ReplacementFile>(new FaultyReplacement(*this, std::move(inner), path));
}

}  // namespace platform::fake
