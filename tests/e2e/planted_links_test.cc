// Door folders are often shared by a group (the BBS, its nodes, the sysop),
// and any member can plant a symbolic link at a name the door uses. The
// built programs must never write a file through one, nor show a caller a
// file read through one: the run ends with error 5 naming the link, and the
// file it points to is untouched. Run as root, the links are planted by
// another user, "nobody", as on a real board; otherwise by the test's own
// user, which the door cannot tell apart.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "tests/e2e/remote_door.h"
#include "tests/support/process.h"
#include "tests/support/temp_dir.h"

namespace {

using testing_support::RunOptions;
using testing_support::RunProgram;
using testing_support::RunResult;
using testing_support::TempDir;

// Makes `link` point to `target`, as another user when the test is root.
void Plant(const std::string& target, const std::string& link) {
  const passwd* other = geteuid() == 0 ? getpwnam("nobody") : nullptr;
  if (other == nullptr) {
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    return;
  }
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    if (setgid(other->pw_gid) != 0 || setuid(other->pw_uid) != 0) _exit(90);
    _exit(symlink(target.c_str(), link.c_str()) == 0 ? 0 : 91);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "planting " << link;
}

class PlantedLinks : public testing::Test {
 protected:
  void SetUp() override {
    // Writable by every user, and not sticky: the kernel's guard for links
    // in sticky folders does not apply, as in a group's shared folder.
    ASSERT_EQ(chmod(door.path().c_str(), 02777), 0);
    std::filesystem::create_directory(door / "node");
    door.Write("Scrivlet.cfg", "\r\n14\r\n10\r\n");
    door.Write("node/DOOR.SYS", remote_door::DoorSys("COM1:", "Joe Caller", "GR"));
    // A file only the door's user may read or write.
    secret.Write("target", "precious\r\nsecret line\r\n");
    ASSERT_EQ(chmod((secret / "target").c_str(), 0600), 0);
  }

  // A caller on standard input and output who posts "hello".
  RunResult Post(std::vector<std::string> options = {}) {
    options.insert(options.end(), {"/D", "/P-", "/Fnode"});
    RunOptions run;
    run.folder = door.path();
    run.input = "yhello\r";
    return RunProgram(SCRIVLET_BIN, options, run);
  }

  void ExpectTargetsUntouched() {
    EXPECT_EQ(secret.Read("target"), "precious\r\nsecret line\r\n");
    EXPECT_FALSE(secret.Exists("nowhere"));
  }

  TempDir door;
  TempDir secret;
};

TEST_F(PlantedLinks, NoFileTheDoorKeepsIsWrittenOrShownThroughALink) {
  const struct {
    const char* name;  // the link's name in the door folder
    bool wallToo;      // whether a wall is there beside it
  } names[] = {
      {"Scrivlet.Log", true},   {"SCRIVLET.LOG", true},  // the log in another case is the log
      {"Scrivlet.idx", false},  {"scrivlet.IDX", false},
      {".Scrivlet.save", true},  // a save's journal
  };
  for (const auto& each : names) {
    for (const char* to : {"target", "nowhere"}) {
      SCOPED_TRACE(std::string(each.name) + " -> " + to);
      std::filesystem::remove(door / "Scrivlet.idx");
      std::filesystem::remove(door / "Scrivlet.Log");
      if (each.wallToo) door.Write("Scrivlet.idx", "Old Author\r\nold line\r\n");
      Plant(secret / to, door / each.name);

      RunResult run = Post();
      EXPECT_EQ(run.exitCode, 5);
      EXPECT_NE(run.err.find(std::string("Run-time error 5: file access denied: ") + each.name),
                std::string::npos)
          << run.err;
      // Found at the start: the caller saw nothing and typed nothing in vain.
      EXPECT_EQ(run.out, "") << "the caller was shown something";
      ExpectTargetsUntouched();
      EXPECT_TRUE(std::filesystem::is_symlink(door / each.name));
      // Nothing of the posting was kept anywhere, and no working file is left.
      for (const auto& entry : std::filesystem::directory_iterator(door.path())) {
        std::string name = entry.path().filename().string();
        if (!entry.is_regular_file() || entry.is_symlink()) continue;
        EXPECT_EQ(door.Read(name).find("hello"), std::string::npos) << name;
        EXPECT_NE(name.front(), '.') << name;
      }
      std::filesystem::remove(door / each.name);
    }
  }
}

TEST_F(PlantedLinks, TheConfigurationToolDoesNotSaveThroughALink) {
  std::filesystem::remove(door / "Scrivlet.cfg");
  for (const char* to : {"target", "nowhere"}) {
    SCOPED_TRACE(to);
    Plant(secret / to, door / "Scrivlet.cfg");
    RunOptions run;
    run.folder = door.path();
    run.input = "Q";
    RunResult result = RunProgram(SCRIVCFG_BIN, {}, run);
    EXPECT_EQ(result.exitCode, 5);
    EXPECT_NE((result.out + result.err).find("Run-time error 5: file access denied: Scrivlet.cfg"),
              std::string::npos)
        << result.out << result.err;
    ExpectTargetsUntouched();
    EXPECT_EQ(door.Names(), (std::vector<std::string>{"Scrivlet.cfg", "node"}));
    std::filesystem::remove(door / "Scrivlet.cfg");
  }
}

// The sysop's own content, only ever read, may live elsewhere behind links.
TEST_F(PlantedLinks, TheSysopsDisplayFilesAndListsMayBeLinks) {
  secret.Write("words", "HELLO\r\n");
  secret.Write("ansi", "MY OWN WALL\r\n");
  secret.Write("enter", "MY OWN ENTRY\r\n");
  std::filesystem::create_symlink(secret / "words", door / "BadWords.txt");
  std::filesystem::create_symlink(secret / "ansi", door / "SCRIVLET.ANS");
  std::filesystem::create_symlink(secret / "enter", door / "Enter.ans");
  RunResult run = Post({"/C", "/G"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("MY OWN WALL"), std::string::npos);
  EXPECT_NE(run.out.find("MY OWN ENTRY"), std::string::npos);
  EXPECT_NE(door.Read("Scrivlet.idx").find("<BEEP>"), std::string::npos);
  EXPECT_NE(door.Read("Scrivlet.Log").find("hello"), std::string::npos);
}

}  // namespace
