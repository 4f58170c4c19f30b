// The built door with every file a sysop writes ended in LF alone, as a
// Linux editor leaves them: the configuration, DOOR.SYS, the ban list, the
// word list, the plain-text opening screen and the wall. The caller is on
// standard input and output; the wall and the log come out with CR LF all
// the same.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/drop_files.h"
#include "tests/support/process.h"
#include "tests/support/temp_dir.h"

namespace {

using testing_support::RunOptions;
using testing_support::RunProgram;
using testing_support::RunResult;
using testing_support::TempDir;

class LfEndedFiles : public testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directory(dir / "node1");
    dir.Write("Scrivlet.cfg", dir.path() + "/node1\n12\n9\n");
    dir.Write("Scrivlet.asc", "The wall,\nin plain text.\n");
  }

  // DOOR.SYS with the caller's name on line 10 and the graphics on line 20.
  void Caller(const std::string& name, const std::string& graphics) {
    dir.Write("node1/DOOR.SYS", testing_support::DoorSysWith(
                                    {{1, "COM1:"}, {10, name}, {20, graphics}}, "1", 52, "\n"));
  }

  // The caller's bytes; the line stays open after them.
  RunResult Call(std::vector<std::string> options, std::string bytes) {
    options.push_back("/P-");
    RunOptions run;
    run.folder = dir.path();
    run.input = std::move(bytes);
    run.keepInputOpen = true;
    return RunProgram(SCRIVLET_BIN, options, run);
  }

  TempDir dir;
};

TEST_F(LfEndedFiles, BanListTurnsAListedCallerAway) {
  struct Case {
    const char* name;
    bool banned;
  } cases[] = {
      {"Karl Kroot", true},
      {"Zed", true},  // the last line
      {"Karl", false},
      {"Ann Ly", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Caller(c.name, "NG");
    dir.Write("Badusers.dat", "Joe\nKarl Kroot\nZed\n");
    RunResult run = Call({}, "n");
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.err, "");
    if (c.banned) {
      EXPECT_EQ(run.out, "") << "a banned caller gets nothing at all";
    } else {
      EXPECT_EQ(run.out.rfind("The wall,\r\nin plain text.\r\n", 0), 0u) << run.out;
      EXPECT_NE(run.out.find("Fine! Then Don't"), std::string::npos) << run.out;
    }
  }
}

TEST_F(LfEndedFiles, WordListCensorsThePosting) {
  Caller("Jane Caller", "NG");
  dir.Write("BadWords.txt", "DARN\nHECK\n");
  RunResult run = Call({"/C"}, "ydarn it, Heck!\r");
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.err, "");
  std::string wall = dir.Read("Scrivlet.idx");
  std::string ending = "Jane Caller\r\n<BEEP> it, <BEEP>!\r\r\n";
  ASSERT_GE(wall.size(), ending.size());
  EXPECT_EQ(wall.substr(wall.size() - ending.size()), ending);
  std::string log = dir.Read("Scrivlet.Log");
  EXPECT_EQ(log.rfind("Jane Caller on ", 0), 0u) << log;
  EXPECT_NE(log.find(" entered:\r\ndarn it, Heck!\r\r\n"), std::string::npos) << log;
}

// The sysop took the two oldest of ten postings off with
// `sed -i '1,2d' Scrivlet.idx; sed -i 's/\r$//' Scrivlet.idx`: the caller
// sees the eight left, and a posting keeps them all, written back in CR LF.
TEST_F(LfEndedFiles, WallEditedWithSedKeepsEveryPostingThroughAPosting) {
  std::string edited;
  for (int i = 3; i <= 10; ++i) {
    edited += "Poster " + std::to_string(i) + "\nposting number " + std::to_string(i) + "\n";
  }
  dir.Write("Scrivlet.idx", edited);
  Caller("Jane Caller", "NG");
  RunResult run = Call({}, "yafter the edit\r");
  EXPECT_EQ(run.exitCode, 0) << run.err;
  for (int i = 3; i <= 10; ++i) {
    EXPECT_NE(run.out.find("Poster " + std::to_string(i) + "\r\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("posting number " + std::to_string(i) + "\r\n"), std::string::npos);
  }
  std::string expected = "\r\n\r\n";
  for (int i = 3; i <= 10; ++i) {
    expected += "Poster " + std::to_string(i) + "\r\nposting number " + std::to_string(i) + "\r\n";
  }
  expected += "Jane Caller\r\nafter the edit\r\r\n";
  EXPECT_EQ(dir.Read("Scrivlet.idx"), expected);
}

TEST_F(LfEndedFiles, ConfigurationColoursReachTheAnsiWall) {
  Caller("Jane Caller", "GR");
  RunResult run = Call({"/D"}, "n");
  EXPECT_EQ(run.exitCode, 0);
  // Colour 12 (light red) for the authors, 9 (light blue) for the messages.
  EXPECT_NE(run.out.find("\x1b[2;9H\x1b[1;31m\r\n\x1b[3;9H\x1b[1;34m\r\n"), std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("Do ya wanna put something on the wall? (y/n) :"), std::string::npos);
}

}  // namespace
