// Files on a POSIX file system, with case-insensitive names.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <vector>

#include "platform/ascii.h"
#include "platform/posix/posix_platform.h"
#include "platform/posix/system.h"

namespace platform::posix {
namespace {

struct PathParts {
  std::string folder;  // with its trailing slash, or empty for "."
  std::string name;

  // The folder as opendir and open take it.
  const char* Folder() const { return folder.empty() ? "." : folder.c_str(); }
};

PathParts Split(const std::string& path) {
  auto slash = path.rfind('/');
  if (slash == std::string::npos) return {"", path};
  return {path.substr(0, slash + 1), path.substr(slash + 1)};
}

// A name's hash without regard to case: equal for two names that differ
// only in case.
uint64_t NameHash(std::string_view name) {
  uint64_t hash = 14695981039346656037u;
  for (char c : name) hash = (hash ^ static_cast<unsigned char>(UpperCase(c))) * 1099511628211u;
  return hash;
}

// The folders whose lock this process holds, each with what the first
// search of it under the lock found: the hashes of its names, sorted
// (nullopt until that search). Every program makes the files it saves (the
// wall, the log, the configuration, their working files) only under their
// folder's lock, and a missing one only under the name looked for; so
// while the lock is held no other program adds a name that one of those
// lookups could match in another case, and the one search answers every
// later lookup of a missing name without reading the folder again. A name
// whose hash is there is searched for anew; the names this process makes
// under the lock are added as they are made.
struct HeldFolders {
  std::map<std::string, std::optional<std::vector<uint64_t>>> folders;

  // The listing of `folder` when its lock is held; nullptr otherwise.
  std::optional<std::vector<uint64_t>>* Of(const std::string& folder) {
    auto held = folders.find(folder);
    return held == folders.end() ? nullptr : &held->second;
  }

  // `path` is about to be made (or renamed to) by this process.
  void Adding(const std::string& path) {
    PathParts parts = Split(path);
    std::optional<std::vector<uint64_t>>* listing = Of(parts.folder);
    if (listing == nullptr || !*listing) return;
    uint64_t hash = NameHash(parts.name);
    (*listing)->insert(std::lower_bound((*listing)->begin(), (*listing)->end(), hash), hash);
  }
};

// The entry of `parts.folder` whose name is `parts.name` but for case: the
// exact name when the folder holds it (a link to nothing, say), else the
// first match in byte order. nullopt when there is none; `path` itself
// when the folder cannot be searched for want of descriptors. In a folder
// of `held` the first search keeps the folder's names (hashed) for the
// searches after it.
std::optional<std::string> SearchFolder(const std::string& path, HeldFolders* held = nullptr) {
  PathParts parts = Split(path);
  if (parts.name.empty()) return std::nullopt;
  std::optional<std::vector<uint64_t>>* listing =
      held == nullptr ? nullptr : held->Of(parts.folder);
  if (listing != nullptr && *listing &&
      !std::binary_search((*listing)->begin(), (*listing)->end(), NameHash(parts.name))) {
    return std::nullopt;
  }
  bool keep = listing != nullptr && !*listing;
  DIR* dir = opendir(parts.Folder());
  if (dir == nullptr) {
    // Out of descriptors: let the open that follows report it.
    if (errno == EMFILE || errno == ENFILE) return path;
    return std::nullopt;
  }
  std::optional<std::string> best;
  bool exact = false;
  std::vector<uint64_t> hashes;
  while (true) {
    errno = 0;
    dirent* entry = readdir(dir);
    if (entry == nullptr) {
      keep = keep && errno == 0;  // a listing cut short by an error is not kept
      break;
    }
    std::string_view name = entry->d_name;
    if (keep) hashes.push_back(NameHash(name));
    if (exact || !SameIgnoringCase(name, parts.name)) continue;
    if (name == parts.name) {
      best = std::string(name);
      exact = true;
      if (!keep) break;
    } else if (!best || name < *best) {
      best = std::string(name);
    }
  }
  closedir(dir);
  if (keep) {
    std::sort(hashes.begin(), hashes.end());
    *listing = std::move(hashes);
  }
  if (!best) return std::nullopt;
  return parts.folder + *best;
}

// The existing entry that `path` names, its last part matched without regard
// to case; an exact match wins, else the first match in byte order.
std::optional<std::string> FindExisting(const std::string& path, HeldFolders* held) {
  struct stat st {};
  if (lstat(path.c_str(), &st) == 0) return path;
  return SearchFolder(path, held);
}

// The name to try after an operation on `path` as given found nothing: the
// entry in another case, if the folder holds one. Most files exist under
// the name asked for, so most operations take one system call and search
// no folder.
std::optional<std::string> OtherCaseOf(const std::string& path, HeldFolders* held) {
  std::optional<std::string> other = SearchFolder(path, held);
  if (other == path) return std::nullopt;
  return other;
}

// Whether every write permission bit is gone: how a sysop freezes a file
// or a folder. It counts even for root, who may write anyway.
bool Frozen(const struct stat& st) { return (st.st_mode & 0222) == 0; }

// Refuses (EACCES, -1) a new file in the folder of `parts` when the folder
// is frozen; 0 otherwise. A folder that cannot be looked at is left to the
// creation to report.
int RefuseFrozenFolder(const PathParts& parts) {
  struct stat st {};
  if (stat(parts.Folder(), &st) == 0 && Frozen(st)) {
    errno = EACCES;
    return -1;
  }
  return 0;
}

// Opens `name` with `flags` (O_NONBLOCK added, so that a FIFO cannot hang
// the open) and keeps it only when it is a regular file; one opened for
// writing must not be frozen either. With O_NOFOLLOW in `flags` a symbolic
// link in its place is refused. -1 with errno set on a failure; EACCES for
// what is no regular file, a link refused or a frozen file.
int OpenRegularFd(const std::string& name, int flags) {
  int fd = open(name.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
  if (fd < 0) {
    // ENXIO: a FIFO without a reader, or a device that is not there.
    // ELOOP: a link where O_NOFOLLOW refuses one.
    if (errno == ENXIO || errno == ELOOP) errno = EACCES;
    return -1;
  }
  struct stat st {};
  bool writing = (flags & O_ACCMODE) != O_RDONLY;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || (writing && Frozen(st))) {
    close(fd);
    errno = EACCES;
    return -1;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

// Runs `op` (a system call's wrapper: -1 with errno on a failure) on
// `path`, then on its name in another case when `path` is missing. `name`
// is set to the name it ran on last.
template <typename Op>
int AnyCase(const std::string& path, std::string& name, HeldFolders* held, Op op) {
  name = path;
  int result = op(name);
  if (result >= 0 || errno != ENOENT) return result;
  std::optional<std::string> other = OtherCaseOf(path, held);
  if (!other) {
    errno = ENOENT;
    return -1;
  }
  name = *other;
  return op(name);
}

// OpenRegularFd of `path` in any case; `name` is the name opened (or tried).
int OpenRegularAnyCase(const std::string& path, int flags, std::string& name, HeldFolders* held) {
  return AnyCase(path, name, held,
                 [flags](const std::string& n) { return OpenRegularFd(n, flags); });
}

// fsync that tolerates what cannot be synced (EINVAL: a special file).
Status SyncFd(int fd, const std::string& name) {
  if (fsync(fd) != 0 && errno != EINVAL) return ErrnoStatus(errno, Operation::kWrite, name);
  return Status::Ok();
}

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

  Status Seek(uint64_t offset) override {
    if (lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0) {
      return ErrnoStatus(errno, Operation::kRead, name_);
    }
    return Status::Ok();
  }

  Result<uint64_t> Size() override {
    struct stat info {};
    if (fstat(fd_, &info) != 0) return ErrnoStatus(errno, Operation::kRead, name_);
    return static_cast<uint64_t>(info.st_size);
  }

  Status Sync() override { return SyncFd(fd_, name_); }
  const std::string& name() const override { return name_; }

  std::optional<uint32_t> Permissions() override {
    struct stat info {};
    if (fstat(fd_, &info) != 0) return std::nullopt;
    return static_cast<uint32_t>(info.st_mode & 07777);
  }

  std::optional<FileVersion> Version() override {
    struct stat info {};
    if (fstat(fd_, &info) != 0) return std::nullopt;
    auto ns = [](const timespec& t) { return int64_t{t.tv_sec} * 1000000000 + t.tv_nsec; };
    return FileVersion{static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino),
                       static_cast<uint64_t>(info.st_size), ns(info.st_mtim), ns(info.st_ctim)};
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

  Status Sync() override { return SyncFd(fd_, name_); }

  Status Close() override {
    int fd = fd_;
    fd_ = -1;
    if (close(fd) != 0 && errno != EINTR) return ErrnoStatus(errno, Operation::kWrite, name_);
    return Status::Ok();
  }

  Result<uint64_t> Size() override {
    struct stat st {};
    if (fstat(fd_, &st) != 0) return ErrnoStatus(errno, Operation::kRead, name_);
    return static_cast<uint64_t>(st.st_size);
  }

  Status Truncate(uint64_t size) override {
    while (ftruncate(fd_, static_cast<off_t>(size)) != 0) {
      if (errno != EINTR) return ErrnoStatus(errno, Operation::kWrite, name_);
    }
    return Status::Ok();
  }

 private:
  int fd_;
  std::string name_;
};

// Writes the names of the folder that holds `path` through to the disk;
// a folder that cannot be opened is left as it is.
void SyncFolderOf(const std::string& path) {
  std::string folder = path;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  int dir = open(Split(folder).Folder(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    fsync(dir);
    close(dir);
  }
}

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
    SyncFolderOf(target_);
    return Status::Ok();
  }

 private:
  int fd_;
  std::string temporary_;
  std::string target_;
  bool committed_ = false;
};

// The lock is taken on a descriptor of the folder itself, which also
// serves to sync the folder.
// The folder's listing kept under it goes before the lock does.
class PosixFileLock final : public FileLock {
 public:
  PosixFileLock(int fd, std::string path, std::shared_ptr<HeldFolders> held)
      : fd_(fd), path_(std::move(path)), held_(std::move(held)) {
    held_->folders[Split(path_).folder].reset();
  }
  ~PosixFileLock() override {
    held_->folders.erase(Split(path_).folder);
    close(fd_);
  }

  Status SyncFolder() override { return SyncFd(fd_, path_); }

 private:
  int fd_;
  std::string path_;
  std::shared_ptr<HeldFolders> held_;
};

class PosixFiles final : public Files {
 public:
  std::optional<std::string> Find(const std::string& path) override {
    return FindExisting(path, held_.get());
  }

  std::string AbsolutePath(const std::string& path) override {
    if (!path.empty() && path[0] == '/') return path;
    std::vector<char> folder(4096);
    if (getcwd(folder.data(), folder.size()) == nullptr) return path;
    std::string absolute = folder.data();
    if (path.empty() || path == ".") return absolute;
    if (absolute != "/") absolute += '/';
    return absolute + (path.rfind("./", 0) == 0 ? path.substr(2) : path);
  }

  Result<std::unique_ptr<ReadableFile>> OpenForReading(const std::string& path) override {
    return OpenReadable(path, O_RDONLY);
  }

  Result<std::unique_ptr<ReadableFile>> OpenOwnForReading(const std::string& path) override {
    return OpenReadable(path, O_RDONLY | O_NOFOLLOW);
  }

  Result<std::unique_ptr<WritableFile>> Create(const std::string& path) override {
    return OpenForWriting(path, O_TRUNC);
  }

  Result<std::unique_ptr<WritableFile>> OpenForAppending(const std::string& path) override {
    return OpenForWriting(path, O_APPEND);
  }

  Result<std::unique_ptr<ReplacementFile>> Replace(const std::string& path) override {
    return ReplaceIn(path, true);
  }

  Result<std::unique_ptr<ReplacementFile>> ReplaceAsNamed(const std::string& path) override {
    return ReplaceIn(path, false);
  }

  Status RemoveLeftovers(const std::string& path) override {
    // One scan: it matches the name without regard to case, so `path`
    // needs no resolving (a scan of its own) first.
    PathParts parts = Split(path);
    DIR* dir = opendir(parts.Folder());
    if (dir == nullptr) return ErrnoStatus(errno, Operation::kWrite, path);
    std::vector<std::string> leftovers;
    while (dirent* entry = readdir(dir)) {
      if (IsReplacementOf(entry->d_name, parts.name)) leftovers.push_back(entry->d_name);
    }
    closedir(dir);
    for (const std::string& name : leftovers) unlink((parts.folder + name).c_str());
    return Status::Ok();
  }

  Status Remove(const std::string& path) override {
    std::string name;
    if (AnyCase(path, name, held_.get(), [](const std::string& n) { return unlink(n.c_str()); }) ==
            0 ||
        errno == ENOENT) {
      return Status::Ok();
    }
    return ErrnoStatus(errno, Operation::kWrite, name);
  }

  Result<std::unique_ptr<ReadableFile>> OpenIfThere(const std::string& path) override {
    int fd = OpenRegularFd(path, O_RDONLY | O_NOFOLLOW);
    if (fd < 0) {
      if (errno == ENOENT) return std::unique_ptr<ReadableFile>();
      return ErrnoStatus(errno, Operation::kRead, path);
    }
    return std::unique_ptr<ReadableFile>(new PosixReadableFile(fd, path));
  }

  Result<std::unique_ptr<WritableFile>> CreateNew(const std::string& path) override {
    // O_EXCL: what is made is a new regular file, whatever had the name.
    int fd = RefuseFrozenFolder(Split(path));
    held_->Adding(path);
    if (fd == 0) fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) return ErrnoStatus(errno == EEXIST ? EACCES : errno, Operation::kWrite, path);
    return std::unique_ptr<WritableFile>(new PosixWritableFile(fd, path));
  }

  Result<std::unique_ptr<FileLock>> LockFolderOf(const std::string& path) override {
    // A failure names the file to be saved, which a sysop knows.
    int fd = open(Split(path).Folder(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return ErrnoStatus(errno, Operation::kWrite, path);
    while (flock(fd, LOCK_EX) != 0) {
      if (errno != EINTR) {
        int err = errno;
        close(fd);
        return ErrnoStatus(err, Operation::kWrite, path);
      }
    }
    return std::unique_ptr<FileLock>(new PosixFileLock(fd, path, held_));
  }

  Status CheckWritable(const std::string& path) override { return CheckWritableIn(path, true); }

  Status CheckWritableAsNamed(const std::string& path) override {
    return CheckWritableIn(path, false);
  }

  Result<std::vector<FolderEntry>> ListFolder(const std::string& path) override {
    // O_NOFOLLOW: a link in the folder's place is not listed through.
    int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
      int err = errno == ELOOP || errno == ENOTDIR ? EACCES : errno;
      if (err == ENOENT) return Status::Failure(ErrorNumber::kPathNotFound, path);
      return ErrnoStatus(err, Operation::kRead, path);
    }
    DIR* dir = fdopendir(fd);
    if (dir == nullptr) {
      int err = errno;
      close(fd);
      return ErrnoStatus(err, Operation::kRead, path);
    }
    std::vector<FolderEntry> entries;
    while (true) {
      errno = 0;
      dirent* entry = readdir(dir);
      if (entry == nullptr) break;
      std::string_view name = entry->d_name;
      if (name == "." || name == "..") continue;
      struct stat st {};
      // An entry removed since the folder was read is left out.
      if (fstatat(dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
      FolderEntry e;
      e.name = std::string(name);
      if (S_ISREG(st.st_mode)) {
        e.kind = FolderEntry::Kind::kRegular;
        e.size = static_cast<uint64_t>(st.st_size);
      } else if (S_ISDIR(st.st_mode)) {
        e.kind = FolderEntry::Kind::kFolder;
      } else if (S_ISLNK(st.st_mode)) {
        e.kind = FolderEntry::Kind::kLink;
      }
      e.modifiedNs = int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec;
      entries.push_back(std::move(e));
    }
    int err = errno;
    closedir(dir);
    if (err != 0) return ErrnoStatus(err, Operation::kRead, path);
    return entries;
  }

  Status Rename(const std::string& from, const std::string& to) override {
    struct stat st {};
    if (lstat(from.c_str(), &st) != 0) return ErrnoStatus(errno, Operation::kWrite, from);
    if (!S_ISREG(st.st_mode)) return ErrnoStatus(EACCES, Operation::kWrite, from);
    held_->Adding(to);
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0) {
      if (errno == EEXIST) return ErrnoStatus(EACCES, Operation::kWrite, to);
      // A file system without the no-replace rename: a new link, which
      // fails on any name there, then the old name goes.
      if (errno != EINVAL && errno != ENOSYS) return ErrnoStatus(errno, Operation::kWrite, from);
      if (link(from.c_str(), to.c_str()) != 0) {
        return ErrnoStatus(errno == EEXIST ? EACCES : errno, Operation::kWrite, to);
      }
      if (unlink(from.c_str()) != 0) return ErrnoStatus(errno, Operation::kWrite, from);
    }
    SyncFolderOf(to);
    if (Split(from).folder != Split(to).folder) SyncFolderOf(from);
    return Status::Ok();
  }

  Status MakeFolder(const std::string& path) override {
    if (mkdir(path.c_str(), 0777) == 0) {
      SyncFolderOf(path);
      return Status::Ok();
    }
    int err = errno;
    if (err == EEXIST) {
      struct stat st {};
      if (lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return Status::Ok();
      err = EACCES;
    }
    if (err == ENOENT) return Status::Failure(ErrorNumber::kPathNotFound, path);
    return ErrnoStatus(err, Operation::kWrite, path);
  }

 private:
  Result<std::unique_ptr<ReplacementFile>> ReplaceIn(const std::string& path, bool anyCase) {
    // The new file is renamed over the entry itself, so a link there would
    // not be followed; it is refused all the same, as every write refuses
    // one.
    std::string target = path;
    struct stat st {};
    auto look = [&st](const std::string& n) { return lstat(n.c_str(), &st); };
    bool exists = (anyCase ? AnyCase(path, target, held_.get(), look) : look(path)) == 0;
    if (exists && (!S_ISREG(st.st_mode) || !Writable(target, st))) {
      return ErrnoStatus(EACCES, Operation::kWrite, target);
    }
    PathParts parts = Split(target);
    if (RefuseFrozenFolder(parts) != 0) return ErrnoStatus(errno, Operation::kWrite, target);
    std::string temporary = parts.folder + "." + parts.name + ".XXXXXX";
    held_->Adding(target);  // made on commit, when missing
    int fd = mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) return ErrnoStatus(errno, Operation::kWrite, target);
    held_->Adding(temporary);
    mode_t mode = 0666;
    if (exists) {
      mode = st.st_mode & 07777;
    } else {
      mode_t mask = umask(0);
      umask(mask);
      mode &= ~mask;
    }
    fchmod(fd, mode);
    return std::unique_ptr<ReplacementFile>(new PosixReplacementFile(fd, temporary, target));
  }

  Status CheckWritableIn(const std::string& path, bool anyCase) {
    // The folder: searched for names, locked (opened for reading), and
    // given the new files of a save. access(2) passes root, so the frozen
    // mark is asked for apart.
    PathParts parts = Split(path);
    struct stat st {};
    int err = 0;
    if (stat(parts.Folder(), &st) != 0) {
      err = errno;
    } else if (!S_ISDIR(st.st_mode)) {
      err = ENOTDIR;
    } else if (Frozen(st)) {
      err = EACCES;
    } else if (faccessat(AT_FDCWD, parts.Folder(), R_OK | W_OK | X_OK, AT_EACCESS) != 0) {
      err = errno;
    }
    if (err != 0) return ErrnoStatus(err, Operation::kWrite, FolderName(parts));
    std::string name = path;
    auto look = [&st](const std::string& n) { return lstat(n.c_str(), &st); };
    if ((anyCase ? AnyCase(path, name, held_.get(), look) : look(path)) != 0) {
      return errno == ENOENT ? Status::Ok() : ErrnoStatus(errno, Operation::kWrite, name);
    }
    if (!S_ISREG(st.st_mode) || !Writable(name, st)) {
      return ErrnoStatus(EACCES, Operation::kWrite, name);
    }
    return Status::Ok();
  }

  Result<std::unique_ptr<ReadableFile>> OpenReadable(const std::string& path, int flags) {
    std::string name;
    int fd = OpenRegularAnyCase(path, flags, name, held_.get());
    if (fd < 0) return ErrnoStatus(errno, Operation::kRead, name);
    return std::unique_ptr<ReadableFile>(new PosixReadableFile(fd, name));
  }

  Result<std::unique_ptr<WritableFile>> OpenForWriting(const std::string& path, int how) {
    // Truncation waits until the file is known to be a regular one.
    int flags = O_WRONLY | O_NOFOLLOW | (how & ~O_TRUNC);
    std::string name;
    int fd = OpenRegularAnyCase(path, flags, name, held_.get());
    // Missing in every case: made under the name asked for, unless the
    // folder is frozen.
    if (fd < 0 && errno == ENOENT) {
      name = path;
      fd = RefuseFrozenFolder(Split(path));
      held_->Adding(name);
      if (fd == 0) fd = OpenRegularFd(name, flags | O_CREAT);
    }
    if (fd < 0) return ErrnoStatus(errno, Operation::kWrite, name);
    if ((how & O_TRUNC) != 0 && ftruncate(fd, 0) != 0) {
      int err = errno;
      close(fd);
      return ErrnoStatus(err, Operation::kWrite, name);
    }
    return std::unique_ptr<WritableFile>(new PosixWritableFile(fd, name));
  }

  // The folder of `parts` as a sysop finds it: as given, or the current
  // folder's full path (a bare "." says nothing in a BBS's log).
  static std::string FolderName(const PathParts& parts) {
    if (!parts.folder.empty()) return parts.folder;
    char* cwd = getcwd(nullptr, 0);
    if (cwd == nullptr) return ".";
    std::string name = cwd;
    free(cwd);
    return name == "/" ? name : name + "/";
  }

  // The sysop's read-only mark counts even for root, who may write anyway.
  static bool Writable(const std::string& name, const struct stat& st) {
    return !Frozen(st) && faccessat(AT_FDCWD, name.c_str(), W_OK, AT_EACCESS) == 0;
  }

  std::shared_ptr<HeldFolders> held_ = std::make_shared<HeldFolders>();

  // Whether `entry` is a new file that Replace made for `name`: a dot, the
  // name (in any case), a dot and six more characters.
  static bool IsReplacementOf(std::string_view entry, std::string_view name) {
    if (entry.size() != name.size() + 8 || entry[0] != '.' || entry[name.size() + 1] != '.') {
      return false;
    }
    return SameIgnoringCase(entry.substr(1, name.size()), name);
  }
};

}  // namespace

std::unique_ptr<Files> NewPosixFiles() { return std::make_unique<PosixFiles>(); }

}  // namespace platform::posix
