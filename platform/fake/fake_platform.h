// Test doubles for every platform service: recording consoles, scripted
// keyboards and caller lines, an in-memory file system, and a wrapper that
// injects file faults. FakePlatform bundles one of each.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace platform::fake {

class FakeConsole final : public Console {
 public:
  void Write(std::string_view bytes) override { written += bytes; }
  void Flush() override { ++flushes; }

  std::string written;
  int flushes = 0;
};

// Keys typed in advance; once they run out the keyboard behaves as at the
// end of input (a read then ends the run for the end of input).
class FakeKeyboard final : public Keyboard {
 public:
  void Type(std::string_view keys) { keys_.insert(keys_.end(), keys.begin(), keys.end()); }
  void Start() override { started = true; }
  bool KeyWaiting() override { return !keys_.empty(); }
  Result<uint8_t> ReadKey() override;

  bool started = false;
  // When set, a read past the typed keys ends the run with this status.
  std::optional<Status> atEnd;

 private:
  std::deque<uint8_t> keys_;
};

class FakeClock final : public Clock {
 public:
  LocalTime Now() override { return now; }
  int UtcOffsetMinutes() override { return utcOffsetMinutes; }
  Status Sleep(int ms) override;
  int64_t MonotonicMs() override { return monotonicMs; }

  LocalTime now{2026, 3, 7, 9, 5, 2};
  int utcOffsetMinutes = 60;
  // Moved on by every sleep, and by the fake line's receives that time out.
  int64_t monotonicMs = 0;
  std::vector<int> sleeps;
  // Called for every sleep, so that a test can see where in the output it came.
  std::function<void(int)> onSleep;
  // When set, every sleep ends the run with this status.
  std::optional<Status> interruptWith;
};

class FakeSpeaker final : public Speaker {
 public:
  void Tone(unsigned hertz) override { events.push_back("tone " + std::to_string(hertz)); }
  void Silence() override { events.push_back("silence"); }
  std::vector<std::string> events;
};

// The far end of a scripted caller line, shared by the opener and the
// channels it opens.
struct FakeLine {
  std::string sent;           // every byte written out to the caller
  std::string queued;         // sent but not yet flushed
  std::deque<uint8_t> input;  // bytes the caller has typed, in order
  // Bytes the caller types later, a burst at a time: the next burst arrives
  // when a receive finds `input` empty (so it is never waiting before).
  std::deque<std::string> laterBursts;
  std::vector<uint8_t> lineSettings;
  // (bytes sent before it, ms) for every pause.
  std::vector<std::pair<std::size_t, int>> pauses;
  // The caller hangs up during the pause that makes `pauses` this long: it
  // ends at once with a hang-up. 0: never.
  std::size_t hangUpInPause = 0;
  int flushes = 0;
  // A receive with no limit on an empty input hangs up (the caller left).
  bool hungUp = false;
  // When set, the caller stops reading once this many bytes have been sent
  // to them: the line takes no more, and (its output limit passed at once)
  // has hung up.
  std::optional<std::size_t> takesAtMost;
  // Each receive's limit in ms (-1 for none), in order.
  std::vector<int> receiveLimits;
  // When set, a receive (or a look with DataReady) that finds the channel
  // holding nothing takes all of `input` at once, as the real line reads a
  // burst: the receives after it give those bytes without writing out first
  // (the channel is Buffered()). Off, every receive writes out first.
  bool readsBursts = false;
  // How many times `input` was taken so (with readsBursts).
  int burstReads = 0;
};

class FakeChannelOpener final : public ChannelOpener {
 public:
  std::unique_ptr<CallerChannel> Open(const ChannelSpec& wanted) override;

  FakeLine line;
  std::vector<ChannelSpec> opened;
  bool present = true;  // false: every open fails
  // When set, the channels' pauses, and their receives with a limit that
  // find no input, move it on by the time they would have taken.
  FakeClock* clock = nullptr;
};

// One step that decides what a power loss leaves of the files: a change of
// a name or of a file's bytes, or a sync.
struct DiskEvent {
  enum class Kind {
    kBytes,       // `name` now holds `bytes`
    kCreate,      // `name` is a new, empty file
    kRename,      // the file `name` takes the name `to`, replacing any there
    kRemove,      // `name` is gone
    kSyncFile,    // the bytes of the file `name` are on the disk
    kSyncFolder,  // the folder's names are on the disk
  };
  Kind kind;
  std::string name;
  std::string to;
  std::string bytes;
};

// Every state of the files that a power loss after `events` may leave, when
// `before` was on the disk, by the rules file systems promise and no more:
// a file's bytes last synced survive, later ones may (whole or, when
// appended, in part) or may not; the folder's names last synced survive,
// and any of the later changes of names may or may not, in any mix.
std::vector<std::map<std::string, std::string>> AfterPowerLoss(
    const std::map<std::string, std::string>& before, const std::vector<DiskEvent>& events);

// Files kept in memory. Names are matched without regard to case, as on the
// real platform; a folder is just part of the name. A path that ends in a
// slash names a folder, which is found when a file lies in it.
class MemFiles final : public Files {
 public:
  std::optional<std::string> Find(const std::string& path) override;
  // Joined to `currentFolder`.
  std::string AbsolutePath(const std::string& path) override;
  Result<std::unique_ptr<ReadableFile>> OpenForReading(const std::string& path) override;
  // Memory holds no links: the same as OpenForReading.
  Result<std::unique_ptr<ReadableFile>> OpenOwnForReading(const std::string& path) override;
  Result<std::unique_ptr<WritableFile>> Create(const std::string& path) override;
  Result<std::unique_ptr<WritableFile>> OpenForAppending(const std::string& path) override;
  Result<std::unique_ptr<ReplacementFile>> Replace(const std::string& path) override;
  Status RemoveLeftovers(const std::string& path) override;
  Status Remove(const std::string& path) override;
  Result<std::unique_ptr<ReadableFile>> OpenIfThere(const std::string& path) override;
  Result<std::unique_ptr<WritableFile>> CreateNew(const std::string& path) override;
  Result<std::unique_ptr<ReplacementFile>> ReplaceAsNamed(const std::string& path) override;
  Result<std::unique_ptr<FileLock>> LockFolderOf(const std::string& path) override;
  Status CheckWritable(const std::string& path) override;
  // The files of `files` directly in the folder, and as folders the
  // `folders` in it and those that the names of `files` and `links` pass
  // through, and the `links`.
  Result<std::vector<FolderEntry>> ListFolder(const std::string& path) override;
  Status Rename(const std::string& from, const std::string& to) override;
  Status MakeFolder(const std::string& path) override;

  // The contents of the file `path` names (matched ignoring case), if any.
  std::optional<std::string> Contents(const std::string& path) const;
  void Put(const std::string& name, std::string contents) { files[name] = std::move(contents); }
  // Counts a change of the files and tells `onChange`.
  void Changed();
  // Adds `event` to `diskEvents` when they are recorded.
  void Record(DiskEvent event);

  std::map<std::string, std::string> files;
  // The folder that relative names are in, as AbsolutePath names it.
  std::string currentFolder = "/door";
  // Files that refuse to be written or replaced (error 5), as a read-only
  // file does.
  std::set<std::string> readOnly;
  // Folders where no file can be made, as a folder without write
  // permission: their names with the trailing slash, "" for the current
  // one (which is reported as "./").
  std::set<std::string> readOnlyFolders;
  // Folders made (without a trailing slash), beside those that hold files.
  std::set<std::string> folders;
  // Names that are symbolic links: listed as links, refused by Rename and
  // MakeFolder; the other operations do not know of them.
  std::set<std::string> links;
  // What ListFolder and the open file tell of a file: its modification
  // time (0 when not given) and its permission bits (none when not given).
  std::map<std::string, int64_t> modifiedNs;
  std::map<std::string, uint32_t> permissions;
  int locksHeld = 0;
  int locksTaken = 0;
  // Every change of a file (a write, a truncation, a rename, a removal) in
  // order, each one system call on the real platform. A test that copies
  // `files` in `onChange` sees the files as a kill at that moment leaves them.
  int changes = 0;
  std::function<void()> onChange;
  // When set, every change and sync is recorded in `diskEvents` (each
  // change before `onChange` hears of it), for AfterPowerLoss.
  bool recordDisk = false;
  std::vector<DiskEvent> diskEvents;

 private:
  std::string Resolve(const std::string& path) const;
  std::optional<Status> Refused(const std::string& name) const;
  // The refusal of a new file `name` in a read-only folder, if it is one.
  std::optional<Status> FolderRefused(const std::string& name) const;
  // The start of the names of `name`'s new files: "folder/.name.".
  static std::string TemporaryOf(const std::string& name);
  Result<std::unique_ptr<ReplacementFile>> ReplaceNamed(const std::string& name);

  int replacements = 0;
};

// Forwards to another Files and fails one chosen operation with an error
// number: "disk full on the second write".
class FaultyFiles final : public FilesWrapper {
 public:
  explicit FaultyFiles(Files& inner) : FilesWrapper(inner) {}

  Result<std::unique_ptr<ReadableFile>> OpenForReading(const std::string& path) override;
  Result<std::unique_ptr<ReadableFile>> OpenOwnForReading(const std::string& path) override;
  Result<std::unique_ptr<WritableFile>> Create(const std::string& path) override;
  Result<std::unique_ptr<WritableFile>> OpenForAppending(const std::string& path) override;
  Result<std::unique_ptr<ReplacementFile>> Replace(const std::string& path) override;
  Result<std::unique_ptr<ReadableFile>> OpenIfThere(const std::string& path) override;
  Result<std::unique_ptr<WritableFile>> CreateNew(const std::string& path) override;
  Result<std::unique_ptr<ReplacementFile>> ReplaceAsNamed(const std::string& path) override;

  // The n-th write (from 1, counted over every file) fails with `number`.
  void FailWrite(int n, ErrorNumber number) {
    failWrite_ = n;
    writeError_ = number;
  }
  // Every open of a file whose name contains `part` fails with `number`.
  void FailOpen(std::string part, ErrorNumber number) {
    failOpen_ = std::move(part);
    openError_ = number;
  }
  // Called by the wrappers: the status the next write gets.
  Status NextWrite(const std::string& name);

 private:
  std::optional<Status> OpenFault(const std::string& path) const;

  int writes_ = 0;
  int failWrite_ = 0;
  ErrorNumber writeError_ = ErrorNumber::kWriteFault;
  std::string failOpen_;
  ErrorNumber openError_ = ErrorNumber::kAccessDenied;
};

// One of each double, with a Platform record over them.
struct FakePlatform {
  FakeConsole screen;
  FakeConsole errors;
  FakeKeyboard keyboard;
  FakeKeyboard noKeyboard;
  FakeClock clock;
  FakeSpeaker speaker;
  MemFiles files;
  FakeChannelOpener channels;
  Platform platform{screen, errors, keyboard, noKeyboard, clock, speaker, files, channels};

  FakePlatform() { channels.clock = &clock; }
};

}  // namespace platform::fake
