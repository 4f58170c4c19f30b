// Files on a POSIX file system, with case-insensitive names.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/ascii.h"
#include "platform/posix/posix_platform.h"
#include "platform/posix/system.h"

namespace platform::posix {
namespace {

struct PathParts {
  std::string folder;  // with its trailing slash, or empty for "."
  std::string name;
};

PathParts Split(const std::string& path) {
  auto slash = path.rfind('/');
  if (slash == std::string::npos) return {"", path};
  return {path.substr(0, slash + 1), path.substr(slash + 1)};
}

// The existing entry that `path` names, its last part matched without regard
// to case; an exact match wins, else the first match in byte order.
std::optional<std::string> FindExisting(const std::string& path) {
  struct stat st {};
  if (lstat(path.c_str(), &st) == 0) return path;
  PathParts parts = Split(path);
  if (parts.name.empty()) return std::nullopt;
  DIR* dir = opendir(parts.folder.empty() ? "." : parts.folder.c_str());
  if (dir == nullptr) return std::nullopt;
  std::optional<std::string> best;
  while (dirent* entry = readdir(dir)) {
    std::string_view name = entry->d_name;
    if (SameIgnoringCase(name, parts.name) && (!best || name < *best)) best = std::string(name);
  }
  closedir(dir);
  if (!best) return std::nullopt;
  return parts.folder + *best;
}

// The name to use for `path`: the existing file's, or `path` as given.
std::string Resolve(const std::string& path) { return FindExisting(path).value_or(path); }

class PosixReadableFile final : public ReadableFile {
 public:
  PosixReadableFile(int fd, std::string name) : fd_(fd), name_(std::move(name)) {}
  ~PosixReadableFile() override { close(fd_); }

  Result<std::size_t> Read(char* buffer, std::size_t n) override {
    while (true) {
      ssize_t got = read(fd_, buffer, n);
      if (got >= 0) return static_cast<std::size_t>(got);
      if (errno != EINTR) return ErrnoStatus(errno, Operation::kRead, name_);
    }
  }

 private:
  int fd_;
  std::string name_;
};

Status WriteAll(int fd, std::string_view bytes, const std::string& name) {
  while (!bytes.empty()) {
    ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return ErrnoStatus(errno, Operation::kWrite, name);
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return Status::Ok();
}

class PosixWritableFile final : public WritableFile {
 public:
  PosixWritableFile(int fd, std::string name) : fd_(fd), name_(std::move(name)) {}
  ~PosixWritableFile() override {
    if (fd_ >= 0) close(fd_);
  }

  Status Write(std::string_view bytes) override { return WriteAll(fd_, bytes, name_); }

  Status Sync() override {
    if (fsync(fd_) != 0 && errno != EINVAL) return ErrnoStatus(errno, Operation::kWrite, name_);
    return Status::Ok();
  }

  Status Close() override {
    int fd = fd_;
    fd_ = -1;
    if (close(fd) != 0 && errno != EINTR) return ErrnoStatus(errno, Operation::kWrite, name_);
    return Status::Ok();
  }

 private:
  int fd_;
  std::string name_;
};

class PosixReplacementFile final : public ReplacementFile {
 public:
  PosixReplacementFile(int fd, std::string temporary, std::string target)
      : fd_(fd), temporary_(std::move(temporary)), target_(std::move(target)) {}
  ~PosixReplacementFile() override {
    if (fd_ >= 0) close(fd_);
    if (!committed_) unlink(temporary_.c_str());
  }

  Status Write(std::string_view bytes) override { return WriteAll(fd_, bytes, target_); }

  Status Commit() override {
    if (fsync(fd_) != 0) return ErrnoStatus(errno, Operation::kWrite, target_);
    int fd = fd_;
    fd_ = -1;
    if (close(fd) != 0 && errno != EINTR) return ErrnoStatus(errno, Operation::kWrite, target_);
    if (rename(temporary_.c_str(), target_.c_str()) != 0) {
      return ErrnoStatus(errno, Operation::kWrite, target_);
    }
    committed_ = true;
    // Make the rename itself durable.
    std::string folder = Split(target_).folder;
    int dir = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
      fsync(dir);
      close(dir);
    }
    return Status::Ok();
  }

 private:
  int fd_;
  std::string temporary_;
  std::string target_;
  bool committed_ = false;
};

class PosixFileLock final : public FileLock {
 public:
  explicit PosixFileLock(int fd) : fd_(fd) {}
  ~PosixFileLock() override { close(fd_); }

 private:
  int fd_;
};

class PosixFiles final : public Files {
 public:
  std::optional<std::string> Find(const std::string& path) override { return FindExisting(path); }

  Result<std::unique_ptr<ReadableFile>> OpenForReading(const std::string& path) override {
    std::string name = Resolve(path);
    // Non-blocking so that a FIFO in a file's place cannot hang the open.
    int fd = open(name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return ErrnoStatus(errno, Operation::kRead, name);
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      close(fd);
      return ErrnoStatus(S_ISDIR(st.st_mode) ? EISDIR : EACCES, Operation::kRead, name);
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return std::unique_ptr<ReadableFile>(new PosixReadableFile(fd, name));
  }

  Result<std::unique_ptr<WritableFile>> Create(const std::string& path) override {
    return OpenForWriting(path, O_TRUNC);
  }

  Result<std::unique_ptr<WritableFile>> OpenForAppending(const std::string& path) override {
    return OpenForWriting(path, O_APPEND);
  }

  Result<std::unique_ptr<ReplacementFile>> Replace(const std::string& path) override {
    std::string target = Resolve(path);
    PathParts parts = Split(target);
    std::string temporary = parts.folder + "." + parts.name + ".XXXXXX";
    int fd = mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) return ErrnoStatus(errno, Operation::kWrite, target);
    struct stat st {};
    mode_t mode = 0666;
    if (stat(target.c_str(), &st) == 0) {
      mode = st.st_mode & 07777;
    } else {
      mode_t mask = umask(0);
      umask(mask);
      mode &= ~mask;
    }
    fchmod(fd, mode);
    return std::unique_ptr<ReplacementFile>(new PosixReplacementFile(fd, temporary, target));
  }

  Result<std::unique_ptr<FileLock>> Lock(const std::string& path) override {
    std::string name = Resolve(path);
    int fd = open(name.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) return ErrnoStatus(errno, Operation::kWrite, name);
    while (flock(fd, LOCK_EX) != 0) {
      if (errno != EINTR) {
        int err = errno;
        close(fd);
        return ErrnoStatus(err, Operation::kWrite, name);
      }
    }
    return std::unique_ptr<FileLock>(new PosixFileLock(fd));
  }

 private:
  Result<std::unique_ptr<WritableFile>> OpenForWriting(const std::string& path, int how) {
    std::string name = Resolve(path);
    int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_NOCTTY | O_CLOEXEC | how, 0666);
    if (fd < 0) return ErrnoStatus(errno, Operation::kWrite, name);
    return std::unique_ptr<WritableFile>(new PosixWritableFile(fd, name));
  }
};

}  // namespace

std::unique_ptr<Files> NewPosixFiles() { return std::make_unique<PosixFiles>(); }

}  // namespace platform::posix
