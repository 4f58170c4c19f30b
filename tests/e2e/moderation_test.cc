// scrivcfg's moderation commands on real processes: the list and a removal
// while doors post at once in the same folder.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/fake/fake_platform.h"
#include "shared/wall_store/remote_posting.h"
#include "shared/wall_store/wall_log.h"
#include "tests/support/process.h"
#include "tests/support/running_program.h"
#include "tests/support/temp_dir.h"

namespace {

using testing_support::RunningProgram;
using testing_support::RunOptions;
using testing_support::RunProgram;
using testing_support::RunResult;
using testing_support::StartOptions;
using testing_support::TempDir;

std::vector<std::string> Split(const std::string& text, char at) {
  std::vector<std::string> parts;
  std::istringstream in(text);
  for (std::string part; std::getline(in, part, at);) parts.push_back(part);
  return parts;
}

// The log's records in order: (poster, line as typed).
std::vector<std::pair<std::string, std::string>> Records(const std::string& log) {
  std::vector<std::pair<std::string, std::string>> records;
  std::size_t at = 0;
  for (;;) {
    std::size_t headerEnd = log.find("\r\n", at);
    if (headerEnd == std::string::npos) break;
    std::size_t lineEnd = log.find("\r\n", headerEnd + 2);
    if (lineEnd == std::string::npos) break;
    std::string header = log.substr(at, headerEnd - at);
    std::optional<wall::PostingRecord> record =
        wall::ParseRecord(header, log.substr(headerEnd + 2, lineEnd - headerEnd - 2));
    EXPECT_TRUE(record) << header;
    if (record) records.emplace_back(record->poster.str(), record->rawLine.str());
    at = lineEnd + 2;
  }
  EXPECT_EQ(at, log.size()) << "a torn record";
  return records;
}

class Moderation : public testing::Test {
 protected:
  void SetUp() override {
    dir.Write("Scrivlet.cfg", "\r\n14\r\n10\r\n");
    std::string wall, log;
    for (int k = 0; k < 10; ++k) {
      const std::string name = "Seed " + std::to_string(k);
      const std::string message = "seeded posting " + std::to_string(k);
      wall += name + "\r\n" + message + "\r\n";
      log += name + " on 03/07/2026 at 09:0" + std::to_string(k) + ":00 entered:\r\n" + message +
             "\r\r\n";
    }
    dir.Write("Scrivlet.idx", wall);
    dir.Write("Scrivlet.Log", log);
  }

  RunResult Scrivcfg(std::vector<std::string> args) {
    RunOptions options;
    options.folder = dir.path();
    return RunProgram(SCRIVCFG_BIN, args, options);
  }

  TempDir dir;
};

TEST_F(Moderation, ListAndRemoveWhileDoorsPost) {
  constexpr int kDoors = 12;
  std::vector<std::unique_ptr<RunningProgram>> doors;
  StartOptions start;
  start.folder = dir.path();
  for (int i = 0; i < kDoors; ++i) {
    doors.push_back(
        std::make_unique<RunningProgram>(SCRIVLET_BIN, std::vector<std::string>{"/L"}, start));
    doors.back()->Type("ydoor posting " + std::to_string(i) + "\r");
    doors.back()->CloseInput();
  }
  // The removal once the first door has saved, while the others save; the
  // list again and again until the last door has ended.
  const std::size_t seeded = dir.Read("Scrivlet.Log").size();
  for (int waited = 0; dir.Read("Scrivlet.Log").size() == seeded && waited < 20000; ++waited) {
    usleep(1000);
  }
  RunResult removed = Scrivcfg({"--remove", "10"});
  int lists = 0;
  for (bool running = true; running; ++lists) {
    RunResult listed = Scrivcfg({"--list"});
    // Ten slots, every entry with its poster and time; one empty at most.
    EXPECT_EQ(listed.exitCode, 0) << listed.err;
    std::vector<std::string> lines = Split(listed.out, '\n');
    ASSERT_EQ(lines.size(), 10u) << listed.out;
    for (std::size_t k = 0; k < lines.size(); ++k) {
      std::vector<std::string> fields = Split(lines[k], '\t');
      EXPECT_EQ(fields[0], std::to_string(k + 1));
      if (fields.size() == 2 && fields[1] == "empty") continue;
      ASSERT_EQ(fields.size(), 5u) << lines[k];
      EXPECT_NE(fields[1], "unknown") << lines[k];
      EXPECT_EQ(fields[2], fields[3]) << lines[k];
    }
    running = false;
    for (auto& door : doors) running = running || door->running();
  }
  for (auto& door : doors) EXPECT_EQ(door->WaitForExit(20000), 0) << door->err();
  EXPECT_GE(lists, 1);

  // The removal names what it removed, and the removals file records it.
  ASSERT_EQ(removed.exitCode, 0) << removed.err;
  std::vector<std::string> fields = Split(removed.out.substr(0, removed.out.size() - 1), '\t');
  ASSERT_EQ(fields.size(), 5u) << removed.out;
  EXPECT_EQ(fields[0], "Removed 10");
  const std::string gone = fields[4];
  const std::string record = dir.Read("Removals.Log");
  EXPECT_NE(record.find(" entry 10 removed by scrivcfg --remove; posted by " + fields[2] + " on "),
            std::string::npos)
      << record;
  EXPECT_NE(record.find("\r\n" + fields[3] + "\r\n" + gone + "\r\n"), std::string::npos);

  // Nothing else is lost: the log holds every posting once, whole; the
  // removal is not among them.
  std::vector<std::pair<std::string, std::string>> log = Records(dir.Read("Scrivlet.Log"));
  ASSERT_EQ(log.size(), 10u + kDoors);
  std::set<std::string> typed;
  for (const auto& [poster, line] : log) typed.insert(line);
  EXPECT_EQ(typed.size(), log.size());

  // The wall and the log agree: the wall holds the newest postings of the
  // log but the removed one, in the log's order; one slot is empty when no
  // posting came after the removal.
  std::vector<std::string> expected;
  for (const auto& [poster, line] : log) {
    std::string message = line.substr(0, line.find('\r'));
    if (message != gone) expected.push_back(poster + "|" + message);
  }
  ASSERT_EQ(expected.size(), log.size() - 1) << "the removed entry was a posting of the log";
  std::vector<std::string> wallLines = Split(dir.Read("Scrivlet.idx"), '\n');
  ASSERT_EQ(wallLines.size(), 20u);
  std::vector<std::string> onWall;
  for (std::size_t i = 0; i < 20; i += 2) {
    std::string author = wallLines[i].substr(0, wallLines[i].find('\r'));
    std::string message = wallLines[i + 1].substr(0, wallLines[i + 1].find('\r'));
    if (!author.empty() || !message.empty()) onWall.push_back(author + "|" + message);
  }
  ASSERT_GE(onWall.size(), 9u);
  EXPECT_EQ(onWall, std::vector<std::string>(expected.end() - static_cast<long>(onWall.size()),
                                             expected.end()));
  // Only the wall, the log, the removals file and the configuration are left.
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{"Removals.Log", "Scrivlet.Log", "Scrivlet.cfg",
                                                   "Scrivlet.idx"}));
}

// The flood limit on the built door: a second posting within the minutes
// of /W, or with /E1 while the first is on the wall, is not asked for.
TEST_F(Moderation, TheFloodLimitKeepsARepeatPosterFromPosting) {
  const std::pair<const char*, const char*> cases[] = {
      {"/W60", "You were just here! Come back later for another go."},
      {"/E1", "You've got enough on the wall already. Let the others talk!"},
  };
  for (const auto& [option, reason] : cases) {
    SCOPED_TRACE(option);
    SetUp();
    RunOptions run;
    run.folder = dir.path();
    run.input = "yfirst of mine\r";
    ASSERT_EQ(RunProgram(SCRIVLET_BIN, {"/L", option}, run).exitCode, 0);
    const std::string wall = dir.Read("Scrivlet.idx");
    const std::string log = dir.Read("Scrivlet.Log");
    run.input = "ysecond of mine\r";
    RunResult again = RunProgram(SCRIVLET_BIN, {"/L", option}, run);
    EXPECT_EQ(again.exitCode, 0);
    EXPECT_NE(again.out.find(reason), std::string::npos) << again.out;
    EXPECT_GT(again.out.find("Fine! Then Don't"), again.out.find(reason));
    EXPECT_NE(again.out.find("Fine! Then Don't"), std::string::npos);
    EXPECT_EQ(again.out.find("Do ya wanna put something on the wall?"), std::string::npos);
    EXPECT_EQ(dir.Read("Scrivlet.idx"), wall);
    EXPECT_EQ(dir.Read("Scrivlet.Log"), log);
    // Without the option, the caller is asked as before.
    run.input = "n";
    RunResult unlimited = RunProgram(SCRIVLET_BIN, {"/L"}, run);
    EXPECT_NE(unlimited.out.find("Do ya wanna put something on the wall?"), std::string::npos);
  }
}

TEST_F(Moderation, CommandsExitCodes) {
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    const char* err;
  } cases[] = {
      {{"--remove", "0"}, 106, "scrivcfg --remove takes the number of an entry, 1 to 10"},
      {{"--remove", "11"}, 106, "scrivcfg --remove takes the number of an entry, 1 to 10"},
      {{"--remove", "x"}, 106, "scrivcfg --remove takes the number of an entry, 1 to 10"},
  };
  for (const Case& c : cases) {
    RunResult run = Scrivcfg(c.args);
    EXPECT_EQ(run.exitCode, c.exitCode);
    EXPECT_EQ(run.err.find(c.err), 0u) << run.err;
  }
  const std::string wall = dir.Read("Scrivlet.idx");
  EXPECT_FALSE(dir.Exists("Removals.Log"));

  // An empty slot: nothing removed, exit 1.
  ASSERT_EQ(Scrivcfg({"--remove", "1"}).exitCode, 0);
  RunResult again = Scrivcfg({"--remove", "1"});
  EXPECT_EQ(again.exitCode, 1);
  EXPECT_EQ(again.err, "Entry 1 is empty: nothing was removed.\n");

  // A wall that cannot be written: error 5, the wall as it was.
  dir.Write("Scrivlet.idx", wall);
  chmod((dir / "Scrivlet.idx").c_str(), 0444);
  RunResult frozen = Scrivcfg({"--remove", "3"});
  EXPECT_EQ(frozen.exitCode, 5);
  EXPECT_EQ(frozen.err, "Run-time error 5: file access denied: Scrivlet.idx\n");
  EXPECT_EQ(dir.Read("Scrivlet.idx"), wall);
}

// Another board's posting, tossed in between the seeded ones (its record
// after theirs in the log), is listed with its poster and removed and
// recorded like any other.
TEST_F(Moderation, ARemoteEntryIsListedRemovedAndRecordedLikeAnyOther) {
  // The toss's save, made on the folder's files in memory.
  platform::fake::FakePlatform fake;
  for (const char* name : {"Scrivlet.idx", "Scrivlet.Log"}) fake.files.Put(name, dir.Read(name));
  wall::RemotePosting posting{
      {"Cat@Far BBS", "from afar"}, "from afar", "Cat@Far BBS (21:1/100)", {2026, 3, 7, 9, 3, 30}};
  wall::WallStore store;
  ASSERT_TRUE(wall::SaveWallChange(fake.files, wall::JournalKind::kPosting, store,
                                   [&](std::array<wall::WallEntry, wall::kEntries>& entries)
                                       -> platform::Result<wall::SavedChange> {
                                     SCRIV_ASSIGN(
                                         std::vector<std::string> records,
                                         wall::PlaceRemotePostings(fake.files, entries, {posting}));
                                     return wall::SavedChange{std::move(records), {}};
                                   })
                  .ok());
  for (const char* name : {"Scrivlet.idx", "Scrivlet.Log"}) dir.Write(name, fake.files.files[name]);

  const std::string entry = "03/07/2026 09:03:30\tCat@Far BBS (21:1/100)\tCat@Far BBS\tfrom afar";
  RunResult listed = Scrivcfg({"--list"});
  ASSERT_EQ(listed.exitCode, 0) << listed.err;
  std::vector<std::string> lines = Split(listed.out, '\n');
  ASSERT_EQ(lines.size(), 10u);
  EXPECT_EQ(lines[2], "3\t03/07/2026 09:03:00\tSeed 3\tSeed 3\tseeded posting 3");
  EXPECT_EQ(lines[3], "4\t" + entry);
  EXPECT_EQ(lines[4].substr(0, 22), "5\t03/07/2026 09:04:00\t");

  RunResult removed = Scrivcfg({"--remove", "4"});
  ASSERT_EQ(removed.exitCode, 0) << removed.err;
  EXPECT_EQ(removed.out, "Removed 4\t" + entry + "\n");
  const std::string record = dir.Read("Removals.Log");
  EXPECT_NE(record.find(" entry 4 removed by scrivcfg --remove; posted by Cat@Far BBS "
                        "(21:1/100) on 03/07/2026 at 09:03:30\r\nCat@Far BBS\r\nfrom afar\r\n"),
            std::string::npos)
      << record;
  RunResult after = Scrivcfg({"--list"});
  EXPECT_EQ(after.out.find("Cat@Far"), std::string::npos) << after.out;
  EXPECT_EQ(after.out.find("unknown"), std::string::npos) << after.out;
}

}  // namespace
