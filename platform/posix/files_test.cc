#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "platform/posix/posix_platform.h"
#include "tests/support/temp_dir.h"

namespace platform::posix {
namespace {

using testing_support::TempDir;

class PosixFilesTest : public testing::Test {
 protected:
  std::string Read(ReadableFile& file) {
    std::string all;
    char buffer[7];
    while (true) {
      auto got = file.Read(buffer, sizeof buffer);
      EXPECT_TRUE(got.ok());
      if (!got.ok() || *got == 0) return all;
      all.append(buffer, *got);
    }
  }
  int ErrorOf(const std::string& path) {
    auto file = files->OpenForReading(path);
    return file.ok() ? 0 : platform::ToInt(file.status().ending().error);
  }

  testing_support::TempDir dir;
  std::unique_ptr<Files> files = NewPosixFiles();
};

TEST_F(PosixFilesTest, FindMatchesTheLastPartWithoutRegardToCase) {
  dir.Write("ScrivLet.CFG", "x");
  EXPECT_EQ(files->Find(dir / "scrivlet.cfg"), dir / "ScrivLet.CFG");
  EXPECT_EQ(files->Find(dir / "SCRIVLET.CFG"), dir / "ScrivLet.CFG");
  EXPECT_EQ(files->Find(dir / "scrivlet.cf"), std::nullopt);
  EXPECT_EQ(files->Find(dir.path() + "/NO-SUCH-FOLDER/scrivlet.cfg"), std::nullopt);
  dir.Write("scrivlet.cfg", "y");
  EXPECT_EQ(files->Find(dir / "scrivlet.cfg"), dir / "scrivlet.cfg");  // the exact name wins
}

TEST_F(PosixFilesTest, ReadsAFileUnderAnyCaseOfItsName) {
  dir.Write("door.sys", "COM1:\r\nline 2\r\n");
  auto file = files->OpenForReading(dir / "DOOR.SYS");
  ASSERT_TRUE(file.ok());
  EXPECT_EQ(Read(**file), "COM1:\r\nline 2\r\n");
}

TEST_F(PosixFilesTest, OpenFailuresGiveTheirErrorNumbers) {
  std::filesystem::create_directory(dir / "folder");
  mkfifo((dir / "fifo").c_str(), 0600);
  EXPECT_EQ(ErrorOf(dir / "missing.txt"), 2);
  EXPECT_EQ(ErrorOf(dir / "missing-folder/file.txt"), 3);
  EXPECT_EQ(ErrorOf(dir / "folder"), 5);
  EXPECT_EQ(ErrorOf(dir / "fifo"), 5);  // and it does not wait for a writer
  auto report = files->OpenForReading(dir / "missing.txt").status().ending().report;
  EXPECT_EQ(report, "Run-time error 2: file not found: " + (dir / "missing.txt"));
}

TEST_F(PosixFilesTest, CreateTruncatesTheFileWhoseNameDiffersInCase) {
  dir.Write("SCRIVLET.CFG", "old contents");
  auto file = files->Create(dir / "Scrivlet.cfg");
  ASSERT_TRUE(file.ok());
  ASSERT_TRUE((*file)->Write("new").ok());
  ASSERT_TRUE((*file)->Close().ok());
  EXPECT_EQ(dir.Read("SCRIVLET.CFG"), "new");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST_F(PosixFilesTest, AppendCreatesThenGrows) {
  for (const char* part : {"one\r\n", "two\r\n"}) {
    auto file = files->OpenForAppending(dir / "Scrivlet.Log");
    ASSERT_TRUE(file.ok());
    ASSERT_TRUE((*file)->Write(part).ok());
    ASSERT_TRUE((*file)->Close().ok());
  }
  EXPECT_EQ(dir.Read("Scrivlet.Log"), "one\r\ntwo\r\n");
}

TEST_F(PosixFilesTest, ReplacementTakesEffectOnlyOnCommit) {
  dir.Write("scrivlet.IDX", "old wall");
  chmod((dir / "scrivlet.IDX").c_str(), 0640);
  {
    auto dropped = files->Replace(dir / "Scrivlet.idx");
    ASSERT_TRUE(dropped.ok());
    ASSERT_TRUE((*dropped)->Write("half a wa").ok());
  }
  EXPECT_EQ(dir.Read("scrivlet.IDX"), "old wall");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);

  auto file = files->Replace(dir / "Scrivlet.idx");
  ASSERT_TRUE(file.ok());
  ASSERT_TRUE((*file)->Write("new wall").ok());
  ASSERT_TRUE((*file)->Commit().ok());
  EXPECT_EQ(dir.Read("scrivlet.IDX"), "new wall");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
  struct stat st {};
  ASSERT_EQ(stat((dir / "scrivlet.IDX").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

// The holder renames the log away while it holds the lock, as log rotation
// does: a second program must still wait for it.
TEST_F(PosixFilesTest, FolderLockIsExclusiveBetweenProcessesWhateverMovesInIt) {
  dir.Write("Scrivlet.Log", "records\r\n");
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t child = fork();
  if (child == 0) {
    auto lock = NewPosixFiles()->LockFolderOf(dir / "Scrivlet.Log");
    if (!lock.ok()) _exit(1);
    (void)!write(ready[1], "x", 1);
    usleep(200 * 1000);
    // Still holding the lock: record that the holder finished first.
    int fd = open((dir / "order").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    (void)!write(fd, "child ", 6);
    close(fd);
    _exit(0);
  }
  char byte;
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  std::filesystem::rename(dir / "Scrivlet.Log", dir / "Scrivlet.Log.1");
  {
    auto lock = files->LockFolderOf(dir / "Scrivlet.idx");
    ASSERT_TRUE(lock.ok());
    int fd = open((dir / "order").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    (void)!write(fd, "parent", 6);
    close(fd);
  }
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_EQ(dir.Read("order"), "child parent");
  close(ready[0]);
  close(ready[1]);
}

TEST_F(PosixFilesTest, FolderLockFailureNamesTheFileToBeSaved) {
  auto lock = files->LockFolderOf(dir / "missing/Scrivlet.idx");
  ASSERT_FALSE(lock.ok());
  EXPECT_EQ(lock.status().ending().report,
            "Run-time error 3: path not found: " + (dir / "missing/Scrivlet.idx"));
}

// A FIFO (with or without a reader), device or folder in a written file's
// place is refused at once, and nothing is truncated or replaced.
TEST_F(PosixFilesTest, WritingRefusesWhatIsNoRegularFile) {
  std::filesystem::create_directory(dir / "folder");
  mkfifo((dir / "fifo").c_str(), 0600);
  int reader = open((dir / "fifo").c_str(), O_RDONLY | O_NONBLOCK);
  mkfifo((dir / "lonely-fifo").c_str(), 0600);
  dir.Write("frozen", "old");
  chmod((dir / "frozen").c_str(), 0444);
  auto error = [](const auto& result) {
    return result.ok() ? 0 : platform::ToInt(result.status().ending().error);
  };
  for (std::string name : {"folder", "fifo", "lonely-fifo"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(error(files->Create(dir / name)), 5);
    EXPECT_EQ(error(files->OpenForAppending(dir / name)), 5);
    EXPECT_EQ(error(files->Replace(dir / name)), 5);
  }
  EXPECT_EQ(error(files->Create("/dev/null")), 5);
  EXPECT_EQ(error(files->Replace(dir / "frozen")), 5);
  EXPECT_EQ(dir.Read("frozen"), "old");
  EXPECT_TRUE(std::filesystem::is_fifo(dir / "fifo"));
  close(reader);
}

// Another user of a shared folder may plant a link at any name: nothing is
// ever written through one, dangling or not, nor is a file the programs
// write read through one. Only files that are just read follow links.
TEST_F(PosixFilesTest, LinksAreNeitherWrittenThroughNorReadAsOwnFiles) {
  TempDir elsewhere;
  elsewhere.Write("target", "precious");
  const std::string target = elsewhere / "target";
  const std::string nowhere = elsewhere / "nowhere";
  auto error = [](const auto& result) {
    return result.ok() ? 0 : platform::ToInt(result.status().ending().error);
  };
  struct Case {
    const char* name;
    std::function<int(Files&, const std::string&)> use;
    bool anyCase;  // whether the operation takes the name in another case
  } cases[] = {
      {"create", [&](Files& f, const std::string& p) { return error(f.Create(p)); }, true},
      {"append", [&](Files& f, const std::string& p) { return error(f.OpenForAppending(p)); },
       true},
      {"replace", [&](Files& f, const std::string& p) { return error(f.Replace(p)); }, true},
      {"read own", [&](Files& f, const std::string& p) { return error(f.OpenOwnForReading(p)); },
       true},
      {"create new", [&](Files& f, const std::string& p) { return error(f.CreateNew(p)); }, false},
      {"read if there", [&](Files& f, const std::string& p) { return error(f.OpenIfThere(p)); },
       false},
  };
  for (const Case& c : cases) {
    for (const std::string& to : {target, nowhere}) {
      SCOPED_TRACE(std::string(c.name) + " through a link to " + to);
      ASSERT_EQ(symlink(to.c_str(), (dir / "Scrivlet.Log").c_str()), 0);
      EXPECT_EQ(c.use(*files, dir / "Scrivlet.Log"), 5);
      // Asked for in another case too, as the programs ask for their files.
      if (c.anyCase) {
        EXPECT_EQ(c.use(*files, dir / "SCRIVLET.LOG"), 5);
      }
      EXPECT_EQ(elsewhere.Read("target"), "precious");
      EXPECT_FALSE(elsewhere.Exists("nowhere"));
      EXPECT_TRUE(std::filesystem::is_symlink(dir / "Scrivlet.Log"));
      std::filesystem::remove(dir / "Scrivlet.Log");
      EXPECT_TRUE(dir.Names().empty()) << "no new file is left beside the link";
    }
  }
  ASSERT_EQ(symlink(target.c_str(), (dir / "Scrivlet.Log").c_str()), 0);
  EXPECT_EQ(files->OpenForAppending(dir / "Scrivlet.Log").status().ending().report,
            "Run-time error 5: file access denied: " + (dir / "Scrivlet.Log"));
  // A file that is only read, a display file say, may be a link.
  auto display = files->OpenForReading(dir / "Scrivlet.Log");
  ASSERT_TRUE(display.ok());
  EXPECT_EQ(Read(**display), "precious");
}

// Taking away every write bit freezes a file, and a folder, even for root:
// nothing is appended, replaced or made there.
TEST_F(PosixFilesTest, AFrozenFileOrFolderIsNotWrittenEvenByRoot) {
  auto error = [](const auto& result) {
    return result.ok() ? 0 : platform::ToInt(result.status().ending().error);
  };
  dir.Write("Scrivlet.Log", "old");
  chmod((dir / "Scrivlet.Log").c_str(), 0444);
  EXPECT_EQ(error(files->OpenForAppending(dir / "Scrivlet.Log")), 5);
  EXPECT_EQ(error(files->Create(dir / "Scrivlet.Log")), 5);
  EXPECT_EQ(error(files->Replace(dir / "Scrivlet.Log")), 5);
  EXPECT_EQ(dir.Read("Scrivlet.Log"), "old");

  TempDir frozen;
  frozen.Write("Scrivlet.idx", "wall");
  chmod(frozen.path().c_str(), 0555);
  EXPECT_EQ(error(files->OpenForAppending(frozen / "Scrivlet.Log")), 5);
  EXPECT_EQ(error(files->Replace(frozen / "Scrivlet.idx")), 5);
  EXPECT_EQ(error(files->CreateNew(frozen / ".Scrivlet.save")), 5);
  // A file already there may still be written: only new names are refused.
  EXPECT_EQ(error(files->OpenForAppending(frozen / "Scrivlet.idx")), 0);
  chmod(frozen.path().c_str(), 0755);
  EXPECT_EQ(frozen.Names(), std::vector<std::string>{"Scrivlet.idx"});
}

// The check before a save: what the writes would meet, changing nothing,
// with the folder named when it is the cause.
TEST_F(PosixFilesTest, CheckWritableSaysWhatAWriteWouldMeet) {
  struct Case {
    const char* name;
    std::function<void(TempDir&)> setUp;
    std::string checked;
    int error;
    std::string cause;  // "" for the folder itself
  } cases[] = {
      {"a missing file in a writable folder", [](TempDir&) {}, "Scrivlet.idx", 0, ""},
      {"a writable file in another case", [](TempDir& d) { d.Write("SCRIVLET.LOG", "x"); },
       "Scrivlet.Log", 0, ""},
      {"a frozen folder, even for root", [](TempDir& d) { chmod(d.path().c_str(), 0555); },
       "Scrivlet.idx", 5, ""},
      {"a frozen file in another case",
       [](TempDir& d) {
         d.Write("scrivlet.IDX", "x");
         chmod((d / "scrivlet.IDX").c_str(), 0444);
       },
       "Scrivlet.idx", 5, "scrivlet.IDX"},
      {"a link, dangling", [](TempDir& d) { symlink("nowhere", (d / "Scrivlet.Log").c_str()); },
       "Scrivlet.Log", 5, "Scrivlet.Log"},
      {"a folder in the file's place",
       [](TempDir& d) { std::filesystem::create_directory(d / "Scrivlet.idx"); }, "Scrivlet.idx", 5,
       "Scrivlet.idx"},
      {"a folder that is not there", [](TempDir&) {}, "gone/Scrivlet.idx", 3, "gone/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir d;
    c.setUp(d);
    std::vector<std::string> before = d.Names();
    Status checked = files->CheckWritable(d / c.checked);
    chmod(d.path().c_str(), 0755);
    EXPECT_EQ(checked.ok() ? 0 : ToInt(checked.ending().error), c.error);
    if (!checked.ok()) {
      const std::string cause = c.cause.empty() ? d.path() + "/" : d / c.cause;
      EXPECT_EQ(checked.ending().report.substr(checked.ending().report.rfind(' ') + 1), cause);
    }
    EXPECT_EQ(d.Names(), before);
  }
}

// A working file is made only under its exact name, so only that name is
// checked: what the folder holds in another case is no obstacle, and
// looking for it would read the whole folder.
TEST_F(PosixFilesTest, CheckWritableAsNamedLooksAtTheExactNameOnly) {
  struct Case {
    const char* name;
    std::function<void(TempDir&)> setUp;
    int anyCase;  // CheckWritable's error
    int asNamed;  // CheckWritableAsNamed's
  } cases[] = {
      {"nothing of the name", [](TempDir&) {}, 0, 0},
      {"a folder of the name in another case",
       [](TempDir& d) { std::filesystem::create_directory(d / ".SCRIVLET.SAVE"); }, 5, 0},
      {"a folder of the exact name",
       [](TempDir& d) { std::filesystem::create_directory(d / ".Scrivlet.save"); }, 5, 5},
      {"a link of the exact name",
       [](TempDir& d) { symlink("nowhere", (d / ".Scrivlet.save").c_str()); }, 5, 5},
      {"a frozen folder", [](TempDir& d) { chmod(d.path().c_str(), 0555); }, 5, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir d;
    c.setUp(d);
    Status anyCase = files->CheckWritable(d / ".Scrivlet.save");
    Status asNamed = files->CheckWritableAsNamed(d / ".Scrivlet.save");
    chmod(d.path().c_str(), 0755);
    EXPECT_EQ(anyCase.ok() ? 0 : ToInt(anyCase.ending().error), c.anyCase);
    EXPECT_EQ(asNamed.ok() ? 0 : ToInt(asNamed.ending().error), c.asNamed);
  }
}

// A file's version changes with every change of what it holds, and only
// then: a rename over it, or a write in place of the same size.
TEST_F(PosixFilesTest, VersionTellsAChangedFileFromAnUnchangedOne) {
  dir.Write("Scrivlet.idx", "first\r\n");
  auto version = [this] {
    auto file = files->OpenForReading(dir / "Scrivlet.idx");
    EXPECT_TRUE(file.ok());
    return file.ok() ? (*file)->Version() : std::nullopt;
  };
  const std::optional<FileVersion> first = version();
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(version(), first);  // read again, opened again: the same

  // The file system's clock may step only every few milliseconds.
  usleep(20 * 1000);
  {
    int fd = open((dir / "Scrivlet.idx").c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, "FIRST", 5), 5);
    close(fd);
  }
  const std::optional<FileVersion> edited = version();
  EXPECT_NE(edited, first);
  EXPECT_EQ(edited->size, first->size);

  usleep(20 * 1000);
  dir.Write("new", "first\r\n");
  ASSERT_EQ(rename((dir / "new").c_str(), (dir / "Scrivlet.idx").c_str()), 0);
  EXPECT_NE(version(), edited);
}

// The current folder is named by its full path: "." says nothing to a sysop.
TEST_F(PosixFilesTest, CheckWritableNamesTheCurrentFolderInFull) {
  char* was = getcwd(nullptr, 0);
  ASSERT_NE(was, nullptr);
  ASSERT_EQ(chdir(dir.path().c_str()), 0);
  chmod(dir.path().c_str(), 0555);
  Status checked = files->CheckWritable("Scrivlet.idx");
  chmod(dir.path().c_str(), 0755);
  EXPECT_EQ(chdir(was), 0);
  free(was);
  ASSERT_FALSE(checked.ok());
  EXPECT_EQ(checked.ending().report, "Run-time error 5: file access denied: " +
                                         std::filesystem::canonical(dir.path()).string() + "/");
}

// A user who may not write the folder (another's, mode 755) is refused:
// the check asks the kernel, not only the frozen mark.
TEST_F(PosixFilesTest, CheckWritableRefusesAFolderOfAnotherUser) {
  const passwd* other = geteuid() == 0 ? getpwnam("nobody") : nullptr;
  if (other == nullptr) GTEST_SKIP() << "needs root and the user nobody";
  chmod(dir.path().c_str(), 0755);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    if (setgid(other->pw_gid) != 0 || setuid(other->pw_uid) != 0) _exit(90);
    Status checked = NewPosixFiles()->CheckWritable(dir / "Scrivlet.idx");
    _exit(checked.ok() ? 0 : ToInt(checked.ending().error));
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 5);
}

TEST_F(PosixFilesTest, SizeTruncateAndSeek) {
  auto log = files->OpenForAppending(dir / "Scrivlet.Log");
  ASSERT_TRUE(log.ok());
  ASSERT_TRUE((*log)->Write("first\r\nsecond").ok());
  EXPECT_EQ(*(*log)->Size(), 13u);
  ASSERT_TRUE((*log)->Truncate(7).ok());
  ASSERT_TRUE((*log)->Write("third").ok());  // appended at the new end
  EXPECT_EQ(dir.Read("Scrivlet.Log"), "first\r\nthird");
  auto read = files->OpenForReading(dir / "Scrivlet.Log");
  ASSERT_TRUE(read.ok());
  ASSERT_TRUE((*read)->Seek(7).ok());
  EXPECT_EQ(Read(**read), "third");
}

TEST_F(PosixFilesTest, RemoveLeftoversTakesOnlyTheNewFilesOfThatName) {
  for (const char* name : {"Scrivlet.idx", ".Scrivlet.idx.a1B2c3", ".SCRIVLET.IDX.zzzzzz",
                           ".Scrivlet.idx.short", ".Scrivlet.cfg.a1B2c3", ".Scrivlet.save"}) {
    dir.Write(name, "x");
  }
  ASSERT_TRUE(files->RemoveLeftovers(dir / "scrivlet.idx").ok());
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    names.insert(entry.path().filename().string());
  }
  EXPECT_EQ(names, (std::set<std::string>{"Scrivlet.idx", ".Scrivlet.idx.short",
                                          ".Scrivlet.cfg.a1B2c3", ".Scrivlet.save"}));
  ASSERT_TRUE(files->Remove(dir / "SCRIVLET.IDX").ok());
  ASSERT_TRUE(files->Remove(dir / "Scrivlet.idx").ok());  // missing: no error
  EXPECT_FALSE(std::filesystem::exists(dir / "Scrivlet.idx"));
}

// Each operation takes the file of the exact name when there is one, even
// a link to nothing, and otherwise the one whose name differs only in case.
TEST_F(PosixFilesTest, EveryOperationTakesTheExactNameFirstThenAnotherCase) {
  auto names = [this] {
    std::set<std::string> all;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
      all.insert(entry.path().filename().string() + "=" +
                 (entry.is_symlink() ? "link" : dir.Read(entry.path().filename().string())));
    }
    return all;
  };
  dir.Write("SCRIVLET.LOG", "upper\r\n");
  {
    auto log = files->OpenForAppending(dir / "Scrivlet.Log");
    ASSERT_TRUE(log.ok());
    ASSERT_TRUE((*log)->Write("more\r\n").ok());
  }
  EXPECT_EQ(names(), (std::set<std::string>{"SCRIVLET.LOG=upper\r\nmore\r\n"}));

  // A link to nothing under the exact name is that name: appending is
  // refused there, as every write through a link is, and the other case is
  // left alone.
  ASSERT_EQ(symlink("target.log", (dir / "Scrivlet.Log").c_str()), 0);
  auto linked = files->OpenForAppending(dir / "Scrivlet.Log");
  ASSERT_FALSE(linked.ok());
  EXPECT_EQ(linked.status().ending().report,
            "Run-time error 5: file access denied: " + (dir / "Scrivlet.Log"));
  EXPECT_FALSE(dir.Exists("target.log"));
  EXPECT_EQ(dir.Read("SCRIVLET.LOG"), "upper\r\nmore\r\n");
  dir.Write("target.log", "linked");

  ASSERT_TRUE(files->Remove(dir / "scrivlet.log").ok());
  EXPECT_TRUE(std::filesystem::exists(dir / "Scrivlet.Log"));
  EXPECT_EQ(std::filesystem::exists(dir / "SCRIVLET.LOG"), false);
  ASSERT_TRUE(files->Remove(dir / "scrivlet.log").ok());  // now the link
  EXPECT_EQ(names(), (std::set<std::string>{"target.log=linked"}));
}

// The journal of a save is looked for and made under its exact name only:
// one call when it is missing, and nothing of that name is ever written
// through.
TEST_F(PosixFilesTest, OwnFilesAreTakenByTheirExactNameOnly) {
  const std::string journal = dir / ".Scrivlet.save";
  auto missing = files->OpenIfThere(journal);
  ASSERT_TRUE(missing.ok());
  EXPECT_EQ(*missing, nullptr);
  dir.Write(".SCRIVLET.SAVE", "other case");
  missing = files->OpenIfThere(journal);
  ASSERT_TRUE(missing.ok());
  EXPECT_EQ(*missing, nullptr);

  auto made = files->CreateNew(journal);
  ASSERT_TRUE(made.ok());
  ASSERT_TRUE((*made)->Write("journal").ok());
  ASSERT_TRUE((*made)->Sync().ok());
  auto found = files->OpenIfThere(journal);
  ASSERT_TRUE(found.ok());
  ASSERT_NE(*found, nullptr);
  EXPECT_EQ(Read(**found), "journal");
  EXPECT_TRUE((*found)->Sync().ok());
  EXPECT_EQ(dir.Read(".SCRIVLET.SAVE"), "other case");

  auto error = [](const auto& result) {
    return result.ok() ? 0 : platform::ToInt(result.status().ending().error);
  };
  // Already there, as a file, a link (even to nothing) or a folder.
  ASSERT_EQ(symlink("elsewhere", (dir / "link").c_str()), 0);
  std::filesystem::create_directory(dir / "folder");
  mkfifo((dir / "fifo").c_str(), 0600);
  for (std::string name : {".Scrivlet.save", "link", "folder", "fifo"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(error(files->CreateNew(dir / name)), 5);
  }
  EXPECT_EQ(dir.Read(".Scrivlet.save"), "journal");
  EXPECT_FALSE(std::filesystem::exists(dir / "elsewhere"));
  // What is no regular file is refused for reading too, without waiting.
  EXPECT_EQ(error(files->OpenIfThere(dir / "folder")), 5);
  EXPECT_EQ(error(files->OpenIfThere(dir / "fifo")), 5);
}

// Under the folder's lock the folder is read once for the names missing in
// it; what that read found answers the lookups after it. A name there in
// another case is still found by every operation, and so is one made since
// under its exact name, by another program or by this one, and one that
// this process made differs from the names asked for only in case.
TEST_F(PosixFilesTest, UnderTheLockOneFolderReadStillFindsEveryNameInAnyCase) {
  dir.Write("SCRIVLET.IDX", "upper wall\r\n");
  dir.Write("scrivlet.LOG", "mixed log\r\n");
  auto lock = files->LockFolderOf(dir / "Scrivlet.idx");
  ASSERT_TRUE(lock.ok());
  EXPECT_EQ(files->Find(dir / "Scrivlet.cfg"), std::nullopt);  // the folder read
  EXPECT_EQ(files->Find(dir / "Scrivlet.idx"), dir / "SCRIVLET.IDX");
  auto wall = files->OpenOwnForReading(dir / "Scrivlet.idx");
  ASSERT_TRUE(wall.ok());
  EXPECT_EQ(Read(**wall), "upper wall\r\n");
  EXPECT_TRUE(files->CheckWritable(dir / "scrivlet.log").ok());
  {
    auto log = files->OpenForAppending(dir / "Scrivlet.Log");
    ASSERT_TRUE(log.ok());
    ASSERT_TRUE((*log)->Write("more\r\n").ok());
  }
  auto replacement = files->Replace(dir / "scrivlet.idx");
  ASSERT_TRUE(replacement.ok());
  ASSERT_TRUE((*replacement)->Write("new wall\r\n").ok());
  ASSERT_TRUE((*replacement)->Commit().ok());
  EXPECT_EQ(dir.Read("SCRIVLET.IDX"), "new wall\r\n");
  EXPECT_EQ(dir.Read("scrivlet.LOG"), "mixed log\r\nmore\r\n");

  // Made since the read: by another program under the exact name (a node
  // whose own lock this one cannot see, as the test shares the process) ...
  dir.Write("Bad.wds", "word\r\n");
  EXPECT_EQ(files->Find(dir / "Bad.wds"), dir / "Bad.wds");
  // ... and by this one, each then asked for in another case.
  ASSERT_TRUE(files->Create(dir / "Notes.txt").ok());
  ASSERT_TRUE(files->CreateNew(dir / ".Scrivlet.save").ok());
  auto made = files->Replace(dir / "Scrivlet.cfg");
  ASSERT_TRUE(made.ok());
  ASSERT_TRUE((*made)->Commit().ok());
  EXPECT_EQ(files->Find(dir / "NOTES.TXT"), dir / "Notes.txt");
  EXPECT_EQ(files->Find(dir / ".SCRIVLET.SAVE"), dir / ".Scrivlet.save");
  EXPECT_EQ(files->Find(dir / "SCRIVLET.CFG"), dir / "Scrivlet.cfg");
  EXPECT_EQ(files->Find(dir / "scrivlet.ban"), std::nullopt);
}

// What a folder read under the lock found holds only while the lock is
// held: a name another program makes in another case after the lock is
// released is found, and so is one made before the next lock.
TEST_F(PosixFilesTest, WhatTheLockedFolderHeldIsForgottenWithTheLock) {
  {
    auto lock = files->LockFolderOf(dir / "Scrivlet.idx");
    ASSERT_TRUE(lock.ok());
    EXPECT_EQ(files->Find(dir / "Scrivlet.Log"), std::nullopt);
  }
  dir.Write("SCRIVLET.LOG", "sysop's copy\r\n");
  EXPECT_EQ(files->Find(dir / "Scrivlet.Log"), dir / "SCRIVLET.LOG");
  dir.Write("scrivlet.IDX", "wall\r\n");
  auto lock = files->LockFolderOf(dir / "Scrivlet.idx");
  ASSERT_TRUE(lock.ok());
  EXPECT_EQ(files->Find(dir / "Scrivlet.idx"), dir / "scrivlet.IDX");
  // A lock of another folder does not make this one's names kept.
  std::filesystem::create_directory(dir / "other");
  auto elsewhere = files->LockFolderOf(dir / "other/Scrivlet.idx");
  ASSERT_TRUE(elsewhere.ok());
  EXPECT_EQ(files->Find(dir / "other/Scrivlet.Log"), std::nullopt);
  lock->reset();
  EXPECT_EQ(files->Find(dir / "Scrivlet.Ban"), std::nullopt);
  dir.Write("SCRIVLET.BAN", "x");
  EXPECT_EQ(files->Find(dir / "Scrivlet.Ban"), dir / "SCRIVLET.BAN");
}

TEST_F(PosixFilesTest, TheFolderLockSyncsItsFolder) {
  auto lock = files->LockFolderOf(dir / "Scrivlet.idx");
  ASSERT_TRUE(lock.ok());
  EXPECT_TRUE((*lock)->SyncFolder().ok());
}

// Out of descriptors, a search of the folder cannot say "missing": the
// open that follows reports error 4.
TEST_F(PosixFilesTest, NoDescriptorsLeftIsErrorFourNotAMissingFile) {
  dir.Write("Scrivlet.cfg", "x");
  pid_t child = fork();
  if (child == 0) {
    rlimit none{0, 0};
    setrlimit(RLIMIT_NOFILE, &none);
    auto posix = NewPosixFiles();
    std::string name = dir / "SCRIVLET.CFG";
    if (posix->Find(name) != name) _exit(1);
    auto file = posix->OpenForReading(name);
    _exit(file.ok() ? 2 : platform::ToInt(file.status().ending().error));
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 4);
}

// The mail folders: what is there, each entry as itself (a link is a
// link), and the errors of a folder that is missing or is not one.
TEST_F(PosixFilesTest, ListFolderTellsEachEntryAsItIs) {
  dir.Write("a.pkt", "12345");
  std::filesystem::create_directory(dir / "sub.pkt");
  ASSERT_EQ(symlink((dir / "a.pkt").c_str(), (dir / "link.pkt").c_str()), 0);
  ASSERT_EQ(symlink((dir / "nowhere").c_str(), (dir / "dangling.pkt").c_str()), 0);
  mkfifo((dir / "fifo.pkt").c_str(), 0600);
  timespec times[2] = {{0, UTIME_OMIT}, {1700000000, 5}};
  ASSERT_EQ(utimensat(AT_FDCWD, (dir / "a.pkt").c_str(), times, 0), 0);
  auto listed = files->ListFolder(dir.path());
  ASSERT_TRUE(listed.ok());
  std::map<std::string, FolderEntry> byName;
  for (const FolderEntry& e : *listed) byName[e.name] = e;
  using Kind = FolderEntry::Kind;
  ASSERT_EQ(byName.size(), 5u);
  EXPECT_EQ(byName["a.pkt"].kind, Kind::kRegular);
  EXPECT_EQ(byName["a.pkt"].size, 5u);
  EXPECT_EQ(byName["a.pkt"].modifiedNs, int64_t{1700000000} * 1000000000 + 5);
  EXPECT_EQ(byName["sub.pkt"].kind, Kind::kFolder);
  EXPECT_EQ(byName["link.pkt"].kind, Kind::kLink);
  EXPECT_EQ(byName["dangling.pkt"].kind, Kind::kLink);
  EXPECT_EQ(byName["fifo.pkt"].kind, Kind::kOther);

  auto errorOf = [&](const std::string& path) {
    auto r = files->ListFolder(path);
    return r.ok() ? 0 : platform::ToInt(r.status().ending().error);
  };
  std::filesystem::create_directory(dir / "real");
  ASSERT_EQ(symlink((dir / "real").c_str(), (dir / "linked").c_str()), 0);
  EXPECT_EQ(errorOf(dir / "missing"), 3);
  EXPECT_EQ(errorOf(dir / "a.pkt"), 5);
  EXPECT_EQ(errorOf(dir / "linked"), 5);  // never listed through a link
  EXPECT_EQ(errorOf(dir / "real"), 0);
}

// A rename never replaces: whatever holds the new name stays, and only a
// regular file moves.
TEST_F(PosixFilesTest, RenameMovesARegularFileOnlyToAFreeName) {
  struct Case {
    const char* name;
    std::function<void()> setUp;
    std::string from;
    std::string to;
    int error;  // 0: renamed
  };
  const Case cases[] = {
      {"free name", [] {}, "p.pkt", "p.pkt.bad", 0},
      {"into another folder", [this] { std::filesystem::create_directory(dir / "out"); }, "p.pkt",
       "out/q.pkt", 0},
      {"a file there", [this] { dir.Write("p.pkt.bad", "older"); }, "p.pkt", "p.pkt.bad", 5},
      {"a dangling link there",
       [this] { ASSERT_EQ(symlink((dir / "nowhere").c_str(), (dir / "p.bad").c_str()), 0); },
       "p.pkt", "p.bad", 5},
      {"a folder there", [this] { std::filesystem::create_directory(dir / "p.bad"); }, "p.pkt",
       "p.bad", 5},
      {"a link moved",
       [this] { ASSERT_EQ(symlink((dir / "p.pkt").c_str(), (dir / "l.pkt").c_str()), 0); }, "l.pkt",
       "l.bad", 5},
      {"missing", [] {}, "none.pkt", "none.bad", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(dir / "out");
    std::filesystem::remove_all(dir / "p.bad");
    for (const std::string& n : dir.Names()) std::filesystem::remove(dir / n);
    dir.Write("p.pkt", "packet");
    c.setUp();
    std::vector<std::string> before = dir.Names();
    std::string oldTo = dir.Exists(c.to) ? dir.Read(c.to) : "";
    Status renamed = files->Rename(dir / c.from, dir / c.to);
    if (c.error == 0) {
      ASSERT_TRUE(renamed.ok()) << renamed.ending().report;
      EXPECT_EQ(dir.Read(c.to), "packet");
      EXPECT_FALSE(dir.Exists(c.from));
    } else {
      ASSERT_FALSE(renamed.ok());
      EXPECT_EQ(platform::ToInt(renamed.ending().error), c.error);
      EXPECT_EQ(dir.Names(), before);
      if (std::filesystem::is_regular_file(dir / c.to)) {
        EXPECT_EQ(dir.Read(c.to), oldTo);
      }
    }
  }
}

TEST_F(PosixFilesTest, MakeFolderMakesOnlyWhatIsMissing) {
  dir.Write("file", "x");
  std::filesystem::create_directory(dir / "there");
  ASSERT_EQ(symlink((dir / "there").c_str(), (dir / "link").c_str()), 0);
  struct Case {
    std::string name;
    int error;
  };
  const Case cases[] = {{"new", 0}, {"there", 0}, {"file", 5}, {"link", 5}, {"no/such", 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Status made = files->MakeFolder(dir / c.name);
    EXPECT_EQ(made.ok() ? 0 : platform::ToInt(made.ending().error), c.error);
  }
  EXPECT_TRUE(std::filesystem::is_directory(dir / "new"));
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "link"));
  EXPECT_EQ(dir.Read("file"), "x");
}

TEST_F(PosixFilesTest, AnOpenFileTellsItsPermissions) {
  dir.Write("Echomail.cfg", "area X\n");
  for (mode_t mode : {0600, 0640, 0604, 0444}) {
    SCOPED_TRACE(mode);
    ASSERT_EQ(chmod((dir / "Echomail.cfg").c_str(), mode), 0);
    auto file = files->OpenForReading(dir / "Echomail.cfg");
    ASSERT_TRUE(file.ok());
    EXPECT_EQ((*file)->Permissions(), std::optional<uint32_t>(mode));
  }
}

}  // namespace
}  // namespace platform::posix
