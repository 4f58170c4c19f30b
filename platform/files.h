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
// 101 write) and the file.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/status.h"

namespace platform {

class ReadableFile {
 public:
  virtual ~ReadableFile() = default;
  // Reads up to `n` bytes into `buffer`; 0 at the end of the file.
  virtual Result<std::size_t> Read(char* buffer, std::size_t n) = 0;
};

class WritableFile {
 public:
  virtual ~WritableFile() = default;
  virtual Status Write(std::string_view bytes) = 0;
  // Writes the file's data through to the disk.
  virtual Status Sync() = 0;
  virtual Status Close() = 0;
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

// An exclusive lock, held until the object is destroyed.
class FileLock {
 public:
  virtual ~FileLock() = default;
};

class Files {
 public:
  virtual ~Files() = default;
  // The path of the existing file that `path` names (its last part matched
  // without regard to case); nullopt when there is none.
  virtual std::optional<std::string> Find(const std::string& path) = 0;
  // Opens an existing regular file for reading.
  virtual Result<std::unique_ptr<ReadableFile>> OpenForReading(const std::string& path) = 0;
  // Creates the file, or truncates the existing one.
  virtual Result<std::unique_ptr<WritableFile>> Create(const std::string& path) = 0;
  // Opens the file for appending, creating it when missing.
  virtual Result<std::unique_ptr<WritableFile>> OpenForAppending(const std::string& path) = 0;
  // Starts a new file in the same folder that will replace `path` (or
  // create it) on commit; it keeps the old file's permissions.
  virtual Result<std::unique_ptr<ReplacementFile>> Replace(const std::string& path) = 0;
  // Waits for, then takes, the exclusive lock that belongs to `path`. The
  // file is created when missing.
  virtual Result<std::unique_ptr<FileLock>> Lock(const std::string& path) = 0;
};

// Forwards every operation to another Files, its target. A test double
// derives from it and overrides only the operations it changes ("disk full
// on the second write"); the rest reach the target untouched.
class FilesWrapper : public Files {
 public:
  explicit FilesWrapper(Files& target) : target_(target) {}

  Files& target() const { return target_; }

  std::optional<std::string> Find(const std::string& path) override { return target_.Find(path); }
  Result<std::unique_ptr<ReadableFile>> OpenForReading(const std::string& path) override {
    return target_.OpenForReading(path);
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
  Result<std::unique_ptr<FileLock>> Lock(const std::string& path) override {
    return target_.Lock(path);
  }

 private:
  Files& target_;
};

}  // namespace platform
