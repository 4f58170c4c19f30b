// A door killed (SIGKILL) in the middle of its save, at chosen system calls
// of the save, then the next caller's run: the wall and the log agree, the
// posting is in both or in neither, and nothing is left behind.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/e2e/killed_runs.h"
#include "tests/e2e/remote_door.h"
#include "tests/support/temp_dir.h"

namespace {

using killed_runs::kStrace;
using testing_support::TempDir;

struct KillPoint {
  const char* name;
  const char* syscall;  // killed on entering its `nth` call
  int nth;
  bool saved;  // whether the posting survives
  // When set, only the calls on this path count.
  const char* path = nullptr;
};

// The save's calls in order: the folder lock, the journal's creation (the
// third open of its name in the run, after the looks of the load and of
// the save), its sync and its folder's sync, the log's sync, the new
// wall's sync and rename, the folder's sync and the journal's removal.
const KillPoint kPoints[] = {
    {"at the lock", "flock", 1, false},
    {"before the journal", "openat", 3, false, ".Scrivlet.save"},
    {"before the journal sync", "fsync", 1, true},
    {"before the journal's folder sync", "fsync", 2, true},
    {"before the log sync", "fsync", 3, true},
    {"before the wall sync", "fsync", 4, true},
    {"before the rename", "rename", 1, true},
    {"before the folder sync", "fsync", 5, true},
    {"before the journal removal", "unlink", 1, true},
};

class KilledSave : public testing::TestWithParam<KillPoint> {
 protected:
  void SetUp() override {
    if (access(kStrace, X_OK) != 0) GTEST_SKIP() << "strace is not installed";
    wall = killed_runs::WriteFullWall(dir);
  }

  // A local run with `keys` typed.
  testing_support::RunResult Local(std::vector<std::string> args, const std::string& keys) {
    return killed_runs::RunIn(dir, std::move(args), keys);
  }

  TempDir dir;
  std::string wall;
};

TEST_P(KilledSave, TheNextRunFindsTheWallAndTheLogAgreeing) {
  const KillPoint& point = GetParam();
  std::vector<std::string> args =
      killed_runs::KilledAt(point.syscall, point.nth, point.path ? point.path : "");
  args.insert(args.end(), {SCRIVLET_BIN, "/L"});
  auto killed = Local(args, "yKilled midway\r");
  ASSERT_NE(killed.exitCode, 0) << "the door was not killed";
  // Every kill after the journal was written leaves it for the next run.
  if (point.saved) {
    EXPECT_TRUE(std::filesystem::exists(dir / ".Scrivlet.save"));
  }
  // The next caller only looks and leaves.
  EXPECT_EQ(Local({SCRIVLET_BIN, "/L"}, "n").exitCode, 0);

  std::vector<std::string> lines = remote_door::WallLines(dir);
  ASSERT_EQ(lines.size(), 20u);
  std::string log = dir.Read("Scrivlet.Log");
  if (point.saved) {
    EXPECT_EQ(lines[18], "SYSOP");
    EXPECT_EQ(lines[19], "Killed midway\r");
    EXPECT_EQ(lines[0], "author 1");
    ASSERT_EQ(log.rfind("an old record\r\nSYSOP on ", 0), 0u) << log;
    // One whole record, once.
    EXPECT_TRUE(log.ends_with(" entered:\r\nKilled midway\r\r\n")) << log;
    EXPECT_EQ(log.find("entered:"), log.rfind("entered:")) << log;
  } else {
    EXPECT_EQ(dir.Read("Scrivlet.idx"), wall);
    EXPECT_EQ(log, "an old record\r\n");
  }

  // A later save removes whatever the kill left.
  EXPECT_EQ(Local({SCRIVLET_BIN, "/L"}, "yAfter the kill\r").exitCode, 0);
  EXPECT_EQ(dir.Names(),
            (std::vector<std::string>{"Scrivlet.Log", "Scrivlet.cfg", "Scrivlet.idx"}));
  EXPECT_EQ(remote_door::WallLines(dir)[19], "After the kill\r");
}

INSTANTIATE_TEST_SUITE_P(SaveKilled, KilledSave, testing::ValuesIn(kPoints),
                         remote_door::ParamName<KillPoint>);

}  // namespace
