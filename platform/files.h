// The file system as the programs see it: bytes, no newline translation,
// and every file name matched without regard to case in its folder.
//
// A path's folders are taken as given; only its last part is matched. An
// existing file whose name differs from the one asked for only in case is
// that file: it is read, replaced or appended to under its own name. A file
// that does not exist yet is created under the name asked for.
//
// Failures come back as run-time error statuses naming the error number
// (2 not found, 3 no folder, 4 too many files, 5 access denied, 100 read,
// 101 write) and the file. Only regular files are read or written: a
// folder, FIFO or device in a file's place is refused (error 5) without
// waiting on it.
//
// The files the programs write (the wall, the log, the configuration, their
// working files) are never reached through a symbolic link: another user of
// a shared folder could plant one to make the program write, or show, a
// file of theirs choosing. Every operation that writes refuses a link in
// the file's place, dangling or not (error 5), and OpenOwnForReading reads
// such a file the same way. Files that are only read (display files, lists,
// drop files) may be links, as sysops keep them so.
//
// A sysop freezes a file or the folder by taking away every write
// permission bit: that refuses writing (error 5) even to root, who could
// write anyway.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/status.h"

namespace platform {

// One state of a file as the file system tells it, without reading it:
// which file it is (device and inode), its size and when its data and its
// inode last changed. Replacing the file (a rename over it), writing to it
// or truncating it gives another version. The times are the file system's,
// which may step only every few milliseconds: two same-sized writes within
// one such step may leave one version.
struct FileVersion {
  uint64_t device = 0;
  uint64_t inode = 0;
  uint64_t size = 0;
  int64_t modifiedNs = 0;
  int64_t changedNs = 0;

  friend bool operator==(const FileVersion&, const FileVersion&) = default;
};

class ReadableFile {
 public:
  virtual ~ReadableFile() = default;
  // Reads up to `n` bytes into `buffer`; 0 at the end of the file.
  virtual Result<std::size_t> Read(char* buffer, std::size_t n) = 0;
  // Moves to `offset` bytes from the start; reads there give what follows.
  virtual Status Seek(uint64_t offset) = 0;
  // The file's size now (for reading a file from its end).
  virtual Result<uint64_t> Size() = 0;
  // Writes what earlier writers left of the file's data through to the disk.
  virtual Status Sync() = 0;
  // The name the file was opened under, as it stands in its folder.
  virtual const std::string& name() const = 0;
  // The open file's version now; nullopt where it cannot be told, and then
  // only reading the file again tells what it holds.
  virtual std::optional<FileVersion> Version() { return std::nullopt; }
  // The file's permission bits (07777 of its mode) now; nullopt where the
  // file system has none to tell.
  virtual std::optional<uint32_t> Permissions() { return std::nullopt; }

  // Up to `limit` bytes from where the file stands: fewer only at its end.
  // The memory taken follows what is read, not the limit.
  Result<std::string> ReadUpTo(std::size_t limit) {
    std::string bytes;
    char buffer[16384];
    while (bytes.size() < limit) {
      SCRIV_ASSIGN(std::size_t got, Read(buffer, std::min(sizeof buffer, limit - bytes.size())));
      if (got == 0) break;
      bytes.append(buffer, got);
    }
    return bytes;
  }
};

class WritableFile {
 public:
  virtual ~WritableFile() = default;
  virtual Status Write(std::string_view bytes) = 0;
  // Writes the file's data through to the disk.
  virtual Status Sync() = 0;
  virtual Status Close() = 0;
  // The file's size now.
  virtual Result<uint64_t> Size() = 0;
  // Cuts the file back to `size` bytes, undoing later writes.
  virtual Status Truncate(uint64_t size) = 0;
};

// A new file that takes the place of another only when committed. Until
// then the file it replaces is untouched; dropped uncommitted, the new file
// is removed.
class ReplacementFile {
 public:
  virtual ~ReplacementFile() = default;
  virtual Status Write(std::string_view bytes) = 0;
  // Syncs the new file to disk and renames it over the old one.
  virtual Status Commit() = 0;
};

// One entry of a folder as the folder holds it: a symbolic link is a link,
// whatever it names (or whether it names anything).
struct FolderEntry {
  enum class Kind : uint8_t { kRegular, kFolder, kLink, kOther };
  std::string name;
  Kind kind = Kind::kOther;
  uint64_t size = 0;       // of a regular file; 0 for the rest
  int64_t modifiedNs = 0;  // when its data last changed
  friend bool operator==(const FolderEntry&, const FolderEntry&) = default;
};

// An exclusive lock, held until the object is destroyed.
class FileLock {
 public:
  virtual ~FileLock() = default;
  // Writes the locked folder's names (files created, renamed or removed in
  // it) through to the disk.
  virtual Status SyncFolder() = 0;
};

class Files {
 public:
  virtual ~Files() = default;
  // The path of the existing file that `path` names (its last part matched
  // without regard to case); nullopt when there is none. When the folder
  // cannot be searched for want of descriptors, `path` itself, so that
  // opening it reports that error rather than a missing file.
  virtual std::optional<std::string> Find(const std::string& path) = 0;
  // `path` as it is named to the sysop: a relative path joined to the
  // current folder ("." is the current folder itself), nothing resolved;
  // `path` unchanged where the current folder cannot be known.
  virtual std::string AbsolutePath(const std::string& path) { return path; }
  // Opens an existing regular file for reading.
  virtual Result<std::unique_ptr<ReadableFile>> OpenForReading(const std::string& path) = 0;
  // Opens an existing regular file that the programs write themselves for
  // reading, as OpenForReading does, but refuses a symbolic link in its
  // place (error 5).
  virtual Result<std::unique_ptr<ReadableFile>> OpenOwnForReading(const std::string& path) = 0;
  // Creates the file, or truncates the existing one (never through a link).
  virtual Result<std::unique_ptr<WritableFile>> Create(const std::string& path) = 0;
  // Opens the file for appending, creating it when missing (never through
  // a link).
  virtual Result<std::unique_ptr<WritableFile>> OpenForAppending(const std::string& path) = 0;
  // Starts a new file in the same folder that will replace `path` (or
  // create it) on commit; it keeps the old file's permissions. An existing
  // `path` that grants no write permission, or a link, is refused (error 5),
  // and so is a frozen folder.
  virtual Result<std::unique_ptr<ReplacementFile>> Replace(const std::string& path) = 0;
  // Removes what replacements of `path` that never ended (the program was
  // killed) left in its folder. Only safe while no other program may be
  // replacing `path`, that is under the folder's lock.
  virtual Status RemoveLeftovers(const std::string& path) = 0;
  // Removes the file; a missing file is no error.
  virtual Status Remove(const std::string& path) = 0;
  // The programs' own working files (a save's journal) are made only by
  // them and only under their exact names; these two take the name as
  // given, without searching the folder for it in another case.
  // Opens the regular file for reading, never through a link; nullptr when
  // there is none.
  virtual Result<std::unique_ptr<ReadableFile>> OpenIfThere(const std::string& path) = 0;
  // Creates the file, which must not exist yet (anything of that name, a
  // link included, is refused with error 5).
  virtual Result<std::unique_ptr<WritableFile>> CreateNew(const std::string& path) = 0;
  // Replace for such a file: the file of exactly that name is replaced (or
  // made), never one whose name differs only in case.
  virtual Result<std::unique_ptr<ReplacementFile>> ReplaceAsNamed(const std::string& path) {
    return Replace(path);
  }
  // Waits for, then takes, the exclusive lock of the folder that holds
  // `path`, which every program saving into that folder takes. The folder
  // is locked, not a file in it, so that moving a file away (rotating the
  // log) cannot leave two programs each holding a lock of its own.
  virtual Result<std::unique_ptr<FileLock>> LockFolderOf(const std::string& path) = 0;
  // Whether the writing operations above could write `path` now, changing
  // nothing: its folder lets new files be made in it (a replacement, a
  // working file), and an existing `path` (in any case) is a regular file,
  // no link, that this program may write and that is not frozen. Ok, or the
  // error a write would meet, naming the file, or the folder when the
  // folder is the cause (the current folder by its full path). A frozen
  // folder or file is refused for root too.
  virtual Status CheckWritable(const std::string& path) = 0;
  // CheckWritable for one of the programs' own working files, taken by its
  // exact name as CreateNew takes it: no file in another case is looked for.
  virtual Status CheckWritableAsNamed(const std::string& path) { return CheckWritable(path); }
  // The folders and files these three take are named exactly, as the
  // working files are: the mail folders another program (the mailer)
  // shares with this one, where no name is matched in another case.
  // Everything in the folder `path` ("." and ".." left out), in no
  // particular order. A missing folder is error 3; a link in its place is
  // refused (error 5), as is anything that is not a folder.
  virtual Result<std::vector<FolderEntry>> ListFolder(const std::string& path) {
    return Status::Failure(ErrorNumber::kAccessDenied, path);
  }
  // The regular file `from` (no link) takes the name `to`, which must be
  // free: anything already named `to`, a dangling link included, is
  // refused (error 5) and left as it was, so that a rename never replaces
  // a file. The folder's names are synced to the disk after.
  virtual Status Rename(const std::string& from, const std::string& to) {
    (void)to;
    return Status::Failure(ErrorNumber::kAccessDenied, from);
  }
  // Makes the folder `path` when it is missing (the one above it must
  // exist: error 3 otherwise). An existing folder is no error; anything
  // else in its place, a link to a folder too, is refused (error 5).
  virtual Status MakeFolder(const std::string& path) {
    return Status::Failure(ErrorNumber::kAccessDenied, path);
  }
};

// Forwards every operation to another ReadableFile, which it owns. A test
// double derives from it and overrides only what it changes (failing or
// counting the reads).
class ReadableFileWrapper : public ReadableFile {
 public:
  explicit ReadableFileWrapper(std::unique_ptr<ReadableFile> target) : target_(std::move(target)) {}

  ReadableFile& target() const { return *target_; }

  Result<std::size_t> Read(char* buffer, std::size_t n) override {
    return target_->Read(buffer, n);
  }
  Status Seek(uint64_t offset) override { return target_->Seek(offset); }
  Result<uint64_t> Size() override { return target_->Size(); }
  Status Sync() override { return target_->Sync(); }
  const std::string& name() const override { return target_->name(); }
  std::optional<FileVersion> Version() override { return target_->Version(); }
  std::optional<uint32_t> Permissions() override { return target_->Permissions(); }

 private:
  std::unique_ptr<ReadableFile> target_;
};

// Forwards every operation to another Files, its target. A test double
// derives from it and overrides only the operations it changes ("disk full
// on the second write"); the rest reach the target untouched.
class FilesWrapper : public Files {
 public:
  explicit FilesWrapper(Files& target) : target_(target) {}

  Files& target() const { return target_; }

  std::optional<std::string> Find(const std::string& path) override { return target_.Find(path); }
  std::string AbsolutePath(const std::string& path) override { return target_.AbsolutePath(path); }
  Result<std::unique_ptr<ReadableFile>> OpenForReading(const std::string& path) override {
    return target_.OpenForReading(path);
  }
  Result<std::unique_ptr<ReadableFile>> OpenOwnForReading(const std::string& path) override {
    return target_.OpenOwnForReading(path);
  }
  Result<std::unique_ptr<WritableFile>> Create(const std::string& path) override {
    return target_.Create(path);
  }
  Result<std::unique_ptr<WritableFile>> OpenForAppending(const std::string& path) override {
    return target_.OpenForAppending(path);
  }
  Result<std::unique_ptr<ReplacementFile>> Replace(const std::string& path) override {
    return target_.Replace(path);
  }
  Status RemoveLeftovers(const std::string& path) override { return target_.RemoveLeftovers(path); }
  Status Remove(const std::string& path) override { return target_.Remove(path); }
  Result<std::unique_ptr<ReadableFile>> OpenIfThere(const std::string& path) override {
    return target_.OpenIfThere(path);
  }
  Result<std::unique_ptr<WritableFile>> CreateNew(const std::string& path) override {
    return target_.CreateNew(path);
  }
  Result<std::unique_ptr<ReplacementFile>> ReplaceAsNamed(const std::string& path) override {
    return target_.ReplaceAsNamed(path);
  }
  Result<std::unique_ptr<FileLock>> LockFolderOf(const std::string& path) override {
    return target_.LockFolderOf(path);
  }
  Status CheckWritable(const std::string& path) override { return target_.CheckWritable(path); }
  Result<std::vector<FolderEntry>> ListFolder(const std::string& path) override {
    return target_.ListFolder(path);
  }
  Status Rename(const std::string& from, const std::string& to) override {
    return target_.Rename(from, to);
  }
  Status MakeFolder(const std::string& path) override { return target_.MakeFolder(path); }

 private:
  Files& target_;
};

}  // namespace platform
