// The wall's web page and JSON (Webwall.cfg) under SIGKILL at each system
// call of their writing, by "scrivlet --web", by a door after its posting's
// save and by "scrivcfg --remove": each file is left whole, the old one or
// the new one, the wall's change stands, and the next run brings both up to
// date.
#include <gtest/gtest.h>
#include <unistd.h>

#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/killed_runs.h"
#include "tests/e2e/remote_door.h"
#include "tests/support/ftn_network.h"
#include "tests/support/process.h"
#include "tests/support/temp_dir.h"

namespace {

using testing_support::FilesIn;
using testing_support::RunResult;
using testing_support::TempDir;

using killed_runs::kStrace;
const std::string kPosting = "posted before the kill";

enum class Writer { kWeb, kPosting, kRemoval };
enum class Held { kOld, kNew };

struct KillPoint {
  const char* name;
  Writer run;
  // Killed on entering the `k`th call of `syscall` counted from the first
  // line of a normal run's trace that holds `from` (that line included).
  const char* syscall;
  const char* from;
  int k;
  Held page;
  Held json;
};

// Each file is written as: openat of its temporary ".NAME.XXXXXX" in the web
// folder, fchmod, write, fsync (the temporary's: k 1), close, rename over
// the file, openat of the folder, fsync (the folder's: k 2). The page is
// written first, then the JSON, so counting from each temporary's openat
// names the same call in every run whatever came before it (the door's
// screen, the wall's save, a sanitizer's start). In a release build's
// "scrivlet --web" these are openat 8 and 11 (the temporaries), write 1
// and 2, fsync 1 to 4, rename 1 and 2; the door's posting comes after the
// save's five syncs and its rename.
constexpr char kPageTemporary[] = "/.wall.html.";
constexpr char kJsonTemporary[] = "/.wall.json.";
const KillPoint kPoints[] = {
    {"web at the page temporary's creation", Writer::kWeb, "openat", kPageTemporary, 1, Held::kOld,
     Held::kOld},
    {"web at the page's write", Writer::kWeb, "write", kPageTemporary, 1, Held::kOld, Held::kOld},
    {"web at the page's sync", Writer::kWeb, "fsync", kPageTemporary, 1, Held::kOld, Held::kOld},
    {"web at the page's rename", Writer::kWeb, "rename", kPageTemporary, 1, Held::kOld, Held::kOld},
    {"web at the page folder's open", Writer::kWeb, "openat", kPageTemporary, 2, Held::kNew,
     Held::kOld},
    {"web at the page folder's sync", Writer::kWeb, "fsync", kPageTemporary, 2, Held::kNew,
     Held::kOld},
    {"web at the JSON temporary's creation", Writer::kWeb, "openat", kJsonTemporary, 1, Held::kNew,
     Held::kOld},
    {"web at the JSON's write", Writer::kWeb, "write", kJsonTemporary, 1, Held::kNew, Held::kOld},
    {"web at the JSON's sync", Writer::kWeb, "fsync", kJsonTemporary, 1, Held::kNew, Held::kOld},
    {"web at the JSON's rename", Writer::kWeb, "rename", kJsonTemporary, 1, Held::kNew, Held::kOld},
    {"web at the JSON folder's sync", Writer::kWeb, "fsync", kJsonTemporary, 2, Held::kNew,
     Held::kNew},
    {"posting at the page temporary's creation", Writer::kPosting, "openat", kPageTemporary, 1,
     Held::kOld, Held::kOld},
    {"posting at the page's write", Writer::kPosting, "write", kPageTemporary, 1, Held::kOld,
     Held::kOld},
    {"posting at the page's rename", Writer::kPosting, "rename", kPageTemporary, 1, Held::kOld,
     Held::kOld},
    {"posting at the page folder's sync", Writer::kPosting, "fsync", kPageTemporary, 2, Held::kNew,
     Held::kOld},
    {"posting at the JSON's rename", Writer::kPosting, "rename", kJsonTemporary, 1, Held::kNew,
     Held::kOld},
    {"removal at the page's write", Writer::kRemoval, "write", kPageTemporary, 1, Held::kOld,
     Held::kOld},
    {"removal at the page's rename", Writer::kRemoval, "rename", kPageTemporary, 1, Held::kOld,
     Held::kOld},
    {"removal at the JSON's rename", Writer::kRemoval, "rename", kJsonTemporary, 1, Held::kNew,
     Held::kOld},
};

// The number among all calls of `syscall` in `trace` (an strace -f log) of
// the `k`th counted from the first line holding `from`; 0 when there is
// none.
int NthCall(const std::string& trace, const std::string& syscall, const std::string& from, int k) {
  std::istringstream lines(trace);
  std::string line;
  int calls = 0;
  bool counting = false;
  while (std::getline(lines, line)) {
    std::size_t call = line.find_first_not_of("0123456789 ");
    counting = counting || line.find(from) != std::string::npos;
    if (call == std::string::npos || line.compare(call, syscall.size() + 1, syscall + "(") != 0) {
      continue;
    }
    ++calls;
    if (counting && --k == 0) return calls;
  }
  return 0;
}

// A door folder whose wall has a web page and JSON written for it, and a
// change of the wall for `run` to make.
struct Board {
  explicit Board(Writer run) : run(run) {
    wall = killed_runs::WriteFullWall(door);
    door.Write("Webwall.cfg", "page " + (web / "wall.html") + "\njson " + (web / "wall.json") +
                                  "\ntitle Killed midway\n");
    EXPECT_EQ(Program({SCRIVLET_BIN, "--web"}).exitCode, 0);
    oldPage = web.Read("wall.html");
    oldJson = web.Read("wall.json");
    // "scrivlet --web" writes only a changed wall: the change it finds is
    // made beside it.
    if (run == Writer::kWeb)
      door.Write("Scrivlet.idx", wall = "changed\r\nby hand\r\n" + wall.substr(15));
  }

  // The change, under `wrapper` (strace's arguments); a sanitizer's leak
  // check, which cannot run under a tracer, is left out.
  RunResult Change(std::vector<std::string> wrapper) {
    switch (run) {
      case Writer::kWeb:
        wrapper.push_back(SCRIVLET_BIN);
        wrapper.push_back("--web");
        break;
      case Writer::kPosting:
        wrapper.push_back(SCRIVLET_BIN);
        wrapper.push_back("/L");
        break;
      case Writer::kRemoval:
        wrapper.push_back(SCRIVCFG_BIN);
        wrapper.insert(wrapper.end(), {"--remove", "1"});
        break;
    }
    return Program(wrapper, run == Writer::kPosting ? "y" + kPosting + "\r" : "",
                   {"LSAN_OPTIONS=detect_leaks=0"});
  }

  RunResult Program(std::vector<std::string> args, const std::string& keys = "",
                    std::vector<std::string> env = {}) {
    return killed_runs::RunIn(door, std::move(args), keys, std::move(env));
  }

  Writer run;
  TempDir door;
  TempDir web;
  std::string wall;
  std::string oldPage;
  std::string oldJson;
  std::string trace;  // of the change, when traced
};

class KilledWebPage : public testing::TestWithParam<KillPoint> {
 protected:
  void SetUp() override {
    if (access(kStrace, X_OK) != 0) GTEST_SKIP() << "strace is not installed";
  }

  // The change of `run` made whole under strace, once for all its kill
  // points: where each kill goes, and the wall the change leaves.
  static const Board& Traced(Writer run) {
    static std::map<Writer, std::unique_ptr<Board>> traced;
    std::unique_ptr<Board>& board = traced[run];
    if (!board) {
      board = std::make_unique<Board>(run);
      const std::string traceFile = board->door / "trace";
      EXPECT_EQ(board->Change({kStrace, "-f", "-o", traceFile}).exitCode, 0);
      board->trace = testing_support::ReadWhole(traceFile);
    }
    return *board;
  }
};

TEST_P(KilledWebPage, LeavesEachFileWholeAndTheChangeStanding) {
  const KillPoint& point = GetParam();

  const Board& traced = Traced(point.run);
  const int nth = NthCall(traced.trace, point.syscall, point.from, point.k);
  ASSERT_GT(nth, 0) << "no such call in the trace";

  Board board(point.run);
  const std::map<std::string, std::string> before = remote_door::Snapshot(board.door);
  RunResult killed = board.Change(killed_runs::KilledAt(point.syscall, nth));
  ASSERT_NE(killed.exitCode, 0) << "not killed";
  const std::string pageAfterKill = board.web.Read("wall.html");
  const std::string jsonAfterKill = board.web.Read("wall.json");

  // The change stands as a whole run leaves it.
  EXPECT_EQ(board.door.Read("Scrivlet.idx"), traced.door.Read("Scrivlet.idx"));
  const std::string log = board.door.Read("Scrivlet.Log");
  switch (point.run) {
    case Writer::kWeb:
      EXPECT_EQ(remote_door::Snapshot(board.door), before);
      break;
    case Writer::kPosting:
      EXPECT_EQ(remote_door::WallLines(board.door)[19], kPosting + "\r");
      EXPECT_EQ(log.rfind("an old record\r\nSYSOP on ", 0), 0u) << log;
      EXPECT_TRUE(log.ends_with(" entered:\r\n" + kPosting + "\r\r\n")) << log;
      break;
    case Writer::kRemoval:
      EXPECT_EQ(log, "an old record\r\n");
      EXPECT_TRUE(board.door.Exists("Removals.Log"));
      break;
  }

  // A kill before a file's rename may leave its temporary behind, a dot
  // file in the web folder holding nothing or the whole new file.
  for (const std::string& name : FilesIn(board.web.path())) {
    if (name == "wall.html" || name == "wall.json") continue;
    EXPECT_TRUE(name.starts_with(".wall.html.") || name.starts_with(".wall.json.")) << name;
  }

  // The next run writes both files anew.
  RunResult again = board.Program({SCRIVLET_BIN, "--web"});
  EXPECT_EQ(again.exitCode, 0) << again.err;
  // and takes away what the killed write left.
  EXPECT_EQ(FilesIn(board.web.path()), (std::vector<std::string>{"wall.html", "wall.json"}));
  const std::string newPage = board.web.Read("wall.html");
  const std::string newJson = board.web.Read("wall.json");
  ASSERT_NE(newPage, board.oldPage);
  ASSERT_NE(newJson, board.oldJson);
  EXPECT_EQ(pageAfterKill, point.page == Held::kOld ? board.oldPage : newPage);
  EXPECT_EQ(jsonAfterKill, point.json == Held::kOld ? board.oldJson : newJson);
  if (point.run == Writer::kPosting) {
    EXPECT_NE(newPage.find(kPosting), std::string::npos);
  } else {
    // Nothing in either file depends on when the change ran.
    EXPECT_EQ(newPage, traced.web.Read("wall.html"));
    EXPECT_EQ(newJson, traced.web.Read("wall.json"));
  }
  for (const std::string& name : FilesIn(board.web.path())) {
    if (name == "wall.html" || name == "wall.json") continue;
    const std::string left = board.web.Read(name);
    EXPECT_TRUE(left.empty() || left == newPage || left == newJson) << name;
  }
}

INSTANTIATE_TEST_SUITE_P(WebKilled, KilledWebPage, testing::ValuesIn(kPoints),
                         remote_door::ParamName<KillPoint>);

}  // namespace
