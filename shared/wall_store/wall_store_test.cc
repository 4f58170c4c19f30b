#include "shared/wall_store/wall_store.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <set>
#include <sstream>
#include <vector>

#include "door/session/exit_code.h"
#include "platform/fake/fake_platform.h"
#include "platform/posix/posix_platform.h"
#include "shared/wall_store/save_journal.h"
#include "tests/support/temp_dir.h"

namespace wall {
namespace {

using testing_support::TempDir;

std::string CrLf(std::initializer_list<std::string> lines) {
  std::string out;
  for (const std::string& line : lines) out += line + "\r\n";
  return out;
}

class WallStoreTest : public testing::Test {
 protected:
  platform::Status Post(const std::string& author, const std::string& message,
                        const std::string& raw, bool anonymous = false) {
    // As the dialogue makes it: the caller's own name unless anonymous.
    Posting posting{{anonymous ? author : "Joe Caller", message}, raw, "Joe Caller"};
    return SaveWallAndLog(fake.files, fake.clock, store, posting);
  }

  platform::fake::FakePlatform fake;
  WallStore store;
};

TEST_F(WallStoreTest, LoadsEntriesInOrder) {
  fake.files.Put("scrivlet.IDX", CrLf({"a1", "m1", "a2", "m2", "a3", "m3"}));
  ASSERT_TRUE(LoadWall(fake.files, store).ok());
  EXPECT_EQ(store.entries[0].author.str(), "a1");
  EXPECT_EQ(store.entries[2].message.str(), "m3");
  EXPECT_TRUE(store.entries[3].author.empty());
}

TEST_F(WallStoreTest, LoadEdgeCases) {
  struct Case {
    const char* name;
    std::string contents;
    std::size_t entry;
    std::string author;
    std::string message;
  } cases[] = {
      {"odd line count: last message empty", CrLf({"a1", "m1", "a2"}), 1, "a2", ""},
      {"Ctrl-Z ends the loading",
       "a1\r\nm1\r\na2\x1a"
       "m2\r\n",
       1, "a2", ""},
      {"a CR inside the newest message ends it", "a\r\nmsg\r   \r\n", 0, "a", "msg"},
      {"lines after the 20th are ignored",
       [] {
         std::string s;
         for (int i = 1; i <= 11; ++i) s += CrLf({"a" + std::to_string(i), "m"});
         return s;
       }(),
       9, "a10", "m"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    store = {};
    fake.files.Put("Scrivlet.idx", c.contents);
    ASSERT_TRUE(LoadWall(fake.files, store).ok());
    EXPECT_EQ(store.entries[c.entry].author.str(), c.author);
    EXPECT_EQ(store.entries[c.entry].message.str(), c.message);
  }
}

// A wall a sysop edited: a Linux editor leaves LF line ends (or mixes them
// with the CR LF ones it kept), fewer than 20 lines, and no end after the
// last line.
TEST_F(WallStoreTest, EditedWallLoadsWithEveryLineEnd) {
  struct Case {
    const char* name;
    std::string contents;
    std::vector<std::string> lines;  // the entries' lines, oldest first
  } cases[] = {
      {"LF", "a1\nm1\na2\nm2\n", {"a1", "m1", "a2", "m2"}},
      {"CR LF", "a1\r\nm1\r\na2\r\nm2\r\n", {"a1", "m1", "a2", "m2"}},
      {"CR", "a1\rm1\ra2\rm2\r", {"a1", "m1", "a2", "m2"}},
      {"mixed", "a1\r\nm1\na2\rm2\n\na4\r\n", {"a1", "m1", "a2", "m2", "", "a4"}},
      {"an empty line is an empty author or message", "\n\na2\nm2\n", {"", "", "a2", "m2"}},
      {"the last line without its end", "a1\nm1\na2\nm2", {"a1", "m1", "a2", "m2"}},
      {"LF CR is two line ends", "a1\n\rm2\n", {"a1", "", "m2"}},
      {"a CR LF split between two reads is one line end",
       std::string(4095, 'x') + "\r\nm1\na2\n",
       {std::string(255, 'x'), "m1", "a2"}},
      {"no more than 20 lines",
       [] {
         std::string s;
         for (int i = 1; i <= 11; ++i) s += "a" + std::to_string(i) + "\nm\n";
         return s;
       }(),
       {"a1", "m", "a2", "m", "a3", "m", "a4", "m", "a5",  "m",
        "a6", "m", "a7", "m", "a8", "m", "a9", "m", "a10", "m"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    store = {};
    fake.files.Put("Scrivlet.idx", c.contents);
    ASSERT_TRUE(LoadWall(fake.files, store).ok());
    std::vector<std::string> lines;
    for (const WallEntry& entry : store.entries) {
      lines.push_back(entry.author.str());
      lines.push_back(entry.message.str());
    }
    std::vector<std::string> expected = c.lines;
    expected.resize(2 * kEntries);
    EXPECT_EQ(lines, expected);
  }
}

TEST_F(WallStoreTest, MissingWallIsEmpty) {
  ASSERT_TRUE(LoadWall(fake.files, store).ok());
  for (const WallEntry& entry : store.entries) EXPECT_TRUE(entry.author.empty());
}

TEST_F(WallStoreTest, FirstPostingMakesEighteenEmptyLinesThenTheEntry) {
  ASSERT_TRUE(Post("", "Hello wall\r", "Hello wall\r").ok());
  std::string expected;
  for (int i = 0; i < 18; ++i) expected += "\r\n";
  expected += "Joe Caller\r\nHello wall\r\r\n";
  EXPECT_EQ(*fake.files.Contents("Scrivlet.idx"), expected);
  EXPECT_EQ(*fake.files.Contents("Scrivlet.log"),
            "Joe Caller on 03/07/2026 at 09:05:02 entered:\r\nHello wall\r\r\n");
}

// The oldest posting goes only from a full wall. A wall with room keeps all
// it holds, wherever its empty entries are (an editor may leave them after
// the postings or between them), and the save writes it as the door always
// does: 20 lines, CR LF, the empty entries first.
TEST_F(WallStoreTest, ShiftDropsTheOldestEntryOnlyFromAFullWall) {
  struct Case {
    const char* name;
    std::string contents;
    std::vector<std::string> saved;  // the 20 lines written, "" for empty
  } cases[] = {
      {"a full wall loses its oldest",
       [] {
         std::string s;
         for (int i = 1; i <= 10; ++i) s += CrLf({"a" + std::to_string(i), "m"});
         return s;
       }(),
       {"a2", "m", "a3", "m", "a4", "m", "a5",  "m", "a6",         "m",
        "a7", "m", "a8", "m", "a9", "m", "a10", "m", "Joe Caller", "new"}},
      {"empty entries first, as the door writes it",
       CrLf({"", "", "", "", "",   "",   "",   "",   "",   "",
             "", "", "", "", "a1", "m1", "a2", "m2", "a3", "m3"}),
       {"", "", "",   "",   "",   "",   "",   "",   "",           "",
        "", "", "a1", "m1", "a2", "m2", "a3", "m3", "Joe Caller", "new"}},
      {"a wall cut short keeps all",
       CrLf({"a1", "m1", "a2", "m2", "a3", "m3"}),
       {"", "", "",   "",   "",   "",   "",   "",   "",           "",
        "", "", "a1", "m1", "a2", "m2", "a3", "m3", "Joe Caller", "new"}},
      {"an entry blanked in between",
       CrLf({"a1", "m1", "",   "",   "a3", "m3", "a4", "m4", "a5",  "m5",
             "a6", "m6", "a7", "m7", "a8", "m8", "a9", "m9", "a10", "m10"}),
       {"a1", "m1", "a3", "m3", "a4", "m4", "a5",  "m5",  "a6",         "m6",
        "a7", "m7", "a8", "m8", "a9", "m9", "a10", "m10", "Joe Caller", "new"}},
      {"an author or a message alone is a posting",
       CrLf({"", "m1", "a2", ""}),
       {"", "", "", "", "", "",   "",   "", "",           "",
        "", "", "", "", "", "m1", "a2", "", "Joe Caller", "new"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    store = {};
    fake.files.Put("Scrivlet.idx", c.contents);
    ASSERT_TRUE(LoadWall(fake.files, store).ok());
    ASSERT_TRUE(Post("", "new", "new").ok());
    std::string expected;
    for (const std::string& line : c.saved) expected += line + "\r\n";
    EXPECT_EQ(*fake.files.Contents("Scrivlet.idx"), expected);
  }
}

// The sysop's repro: ten postings, the oldest taken off and the CRs
// stripped with sed. The wall shows the eight left, and the next posting
// keeps them all.
TEST_F(WallStoreTest, WallEditedToLfKeepsEveryPostingThroughASave) {
  std::string edited;
  for (int i = 3; i <= 10; ++i)
    edited += "a" + std::to_string(i) + "\nm" + std::to_string(i) + "\n";
  fake.files.Put("Scrivlet.idx", edited);
  ASSERT_TRUE(LoadWall(fake.files, store).ok());
  EXPECT_EQ(store.entries[0].author.str(), "a3");
  EXPECT_EQ(store.entries[7].message.str(), "m10");
  ASSERT_TRUE(Post("", "new", "new").ok());
  std::string expected = CrLf({"", ""});
  for (int i = 3; i <= 10; ++i)
    expected += CrLf({"a" + std::to_string(i), "m" + std::to_string(i)});
  expected += CrLf({"Joe Caller", "new"});
  EXPECT_EQ(*fake.files.Contents("Scrivlet.idx"), expected);
}

TEST_F(WallStoreTest, MessageIsCutTo60WhileTheLogKeepsTheLine) {
  std::string sixty(60, 'x');
  std::string longer = sixty + "yz\r";
  ASSERT_TRUE(Post("", longer, longer).ok());
  EXPECT_EQ(store.entries[9].message.str(), sixty);
  EXPECT_NE(fake.files.Contents("Scrivlet.log")->find(longer + "\r\n"), std::string::npos);

  ASSERT_TRUE(Post("", sixty, sixty).ok());
  EXPECT_EQ(store.entries[9].message.str(), sixty);
}

TEST_F(WallStoreTest, AnonymousAuthorIsKeptOnlyWithTheOption) {
  ASSERT_TRUE(Post(kAnonymousAuthor, "hi there", "hi there", true).ok());
  EXPECT_EQ(store.entries[9].author.str(),
            "[\xfe"
            "Anonymous\xfe]");
  EXPECT_EQ(fake.files.Contents("Scrivlet.log")->rfind("Joe Caller on ", 0), 0u);

  ASSERT_TRUE(Post(kAnonymousAuthor, "again", "again", false).ok());
  EXPECT_EQ(store.entries[9].author.str(), "Joe Caller");
}

TEST_F(WallStoreTest, SavePicksUpPostingsOfOtherNodes) {
  ASSERT_TRUE(LoadWall(fake.files, store).ok());
  // Another node posts after this run loaded the wall.
  std::string other;
  for (int i = 0; i < 18; ++i) other += "\r\n";
  other += CrLf({"Other", "from node 2"});
  fake.files.Put("Scrivlet.idx", other);
  ASSERT_TRUE(Post("", "from node 1", "from node 1").ok());
  EXPECT_EQ(store.entries[8].author.str(), "Other");
  EXPECT_EQ(store.entries[9].message.str(), "from node 1");
  EXPECT_EQ(fake.files.locksHeld, 0);
  EXPECT_EQ(fake.files.locksTaken, 1);
}

TEST_F(WallStoreTest, LogGrowsAndUsesTheExistingFileName) {
  fake.files.Put("SCRIVLET.LOG", "old record\r\n");
  fake.clock.now = {1999, 12, 31, 0, 0, 9};
  ASSERT_TRUE(Post("", "x", "x").ok());
  EXPECT_EQ(fake.files.files["SCRIVLET.LOG"],
            "old record\r\nJoe Caller on 12/31/1999 at 00:00:09 entered:\r\nx\r\n");
}

TEST_F(WallStoreTest, FailedWallWriteKeepsTheOldWallAndWritesNoLog) {
  std::string old = CrLf({"a1", "m1"});
  fake.files.Put("Scrivlet.idx", old);
  platform::fake::FaultyFiles faulty(fake.files);
  faulty.FailWrite(1, platform::ErrorNumber::kWriteFault);
  Posting posting{{"Joe", "lost"}, "", "Joe"};
  platform::Status status = SaveWallAndLog(faulty, fake.clock, store, posting);
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(session::DoorExitCode(status.ending()), 101);
  EXPECT_EQ(*fake.files.Contents("Scrivlet.idx"), old);
  EXPECT_EQ(fake.files.Contents("Scrivlet.log").value_or(""), "");
}

// The wall of ten entries the interrupted-save tests start from.
std::string TenEntries() {
  std::string wall;
  for (int i = 0; i < 10; ++i) wall += CrLf({"author " + std::to_string(i), "message"});
  return wall;
}

// Names the door writes besides the wall and the log: a save's journal and
// the wall's new files. None may be left once a save or load has ended.
std::vector<std::string> Leftovers(const platform::fake::MemFiles& files) {
  std::vector<std::string> names;
  for (const auto& [name, contents] : files.files) {
    if (name.rfind(".", 0) == 0) names.push_back(name);
  }
  return names;
}

constexpr char kRecord[] = "Joe Caller on 03/07/2026 at 09:05:02 entered:\r\nkilled\r\n";

// The wall of TenEntries once "killed" is posted.
std::string SavedWall() {
  return TenEntries().substr(CrLf({"author 0", "message"}).size()) + CrLf({"Joe Caller", "killed"});
}

// The next run after a save of "killed" to TenEntries and "old record" was
// cut off, leaving `left`: its load finds the wall and the log agreeing,
// both with the posting or both without (with it when `mustBeSaved`), and
// its own save leaves nothing behind. True when the posting was kept.
bool NextRunAgrees(const std::map<std::string, std::string>& left, bool mustBeSaved) {
  platform::fake::MemFiles next;
  next.files = left;
  WallStore loaded;
  EXPECT_TRUE(LoadWall(next, loaded).ok());
  const std::string wall = next.files["Scrivlet.idx"];
  const std::string log = next.files["Scrivlet.Log"];
  const bool kept = mustBeSaved || wall != TenEntries();
  if (kept) {
    EXPECT_EQ(wall, SavedWall());
    EXPECT_EQ(log, std::string("old record\r\n") + kRecord);
  } else {
    EXPECT_EQ(log, "old record\r\n");
  }
  EXPECT_EQ(loaded.entries[9].message.str(), kept ? "killed" : "message");

  // The next save cleans up whatever was left.
  platform::fake::FakeClock clock;
  EXPECT_TRUE(SaveWallAndLog(next, clock, loaded, {{"Next", "next"}, "next", "Next"}).ok());
  EXPECT_EQ(Leftovers(next), std::vector<std::string>{});
  EXPECT_EQ(next.files["Scrivlet.Log"].rfind(log, 0), 0u);
  return kept;
}

// A kill after each single change of the files (each one system call on
// the real platform): the files as that moment leaves them, then the next
// run's load. The wall and the log agree, and nothing is left behind.
TEST_F(WallStoreTest, AKillAtAnyMomentLeavesTheWallAndTheLogAgreeing) {
  fake.files.Put("Scrivlet.idx", TenEntries());
  fake.files.Put("Scrivlet.Log", "old record\r\n");
  const auto before = fake.files.files;
  ASSERT_TRUE(Post("", "killed", "killed").ok());
  const int changes = fake.files.changes;
  ASSERT_EQ(fake.files.files["Scrivlet.idx"], SavedWall());
  ASSERT_GT(changes, 4);

  int saved = 0;
  for (int kill = 0; kill <= changes; ++kill) {
    SCOPED_TRACE("killed after change " + std::to_string(kill));
    platform::fake::FakePlatform run;
    run.files.files = before;
    auto left = before;
    run.files.onChange = [&] {
      if (run.files.changes <= kill) left = run.files.files;
    };
    WallStore runStore;
    ASSERT_TRUE(SaveWallAndLog(run.files, run.clock, runStore,
                               {{"Joe Caller", "killed"}, "killed", "Joe Caller"})
                    .ok());
    if (NextRunAgrees(left, false)) ++saved;
  }
  // Only kills before the journal was whole lose the posting.
  EXPECT_GT(saved, changes / 2);
}

// What a power loss leaves depends on what the save synced, and when. The
// files after the next run's load, for every state the loss may leave (see
// AfterPowerLoss): the wall and the log agree, and a posting whose save
// ended is kept. The next save then leaves nothing behind.
class PowerLoss : public testing::Test {
 protected:
  using Files = std::map<std::string, std::string>;

  void SetUp() override {
    before = {{"Scrivlet.idx", TenEntries()}, {"Scrivlet.Log", "old record\r\n"}};
  }

  // The save of "killed" in `files`, its disk events recorded, and how many
  // of them each change (from the first) had made.
  std::vector<std::size_t> Save(platform::fake::MemFiles& files) {
    std::vector<std::size_t> points;
    files.recordDisk = true;
    files.onChange = [&] { points.push_back(files.diskEvents.size()); };
    WallStore store;
    platform::fake::FakeClock clock;
    EXPECT_TRUE(
        SaveWallAndLog(files, clock, store, {{"Joe Caller", "killed"}, "killed", "Joe Caller"})
            .ok());
    files.onChange = nullptr;
    return points;
  }

  // Loads, checks, then saves once more in every state a power loss after
  // `events` may leave.
  void CheckEveryLoss(const std::vector<platform::fake::DiskEvent>& events, bool saveEnded) {
    for (const Files& left : platform::fake::AfterPowerLoss(before, events)) {
      NextRunAgrees(left, saveEnded);
      if (testing::Test::HasFailure()) {
        ADD_FAILURE() << "the power loss left " << testing::PrintToString(left);
        return;
      }
    }
  }

  Files before;
};

TEST_F(PowerLoss, DuringASaveOrAfterItLeavesTheWallAndTheLogAgreeing) {
  platform::fake::MemFiles files;
  files.files = before;
  std::vector<std::size_t> points = Save(files);
  ASSERT_EQ(files.files["Scrivlet.idx"], SavedWall());
  points.insert(points.begin(), 0);
  for (std::size_t point : points) {
    SCOPED_TRACE("power lost after disk event " + std::to_string(point));
    CheckEveryLoss({files.diskEvents.begin(), files.diskEvents.begin() + point}, false);
    if (HasFailure()) return;
  }
  SCOPED_TRACE("power lost after the save ended");
  CheckEveryLoss(files.diskEvents, true);
}

// A save killed at some change, then the next run's load completes it and
// the power goes during that: the completion makes durable what the killed
// save had not, before it relies on it.
TEST_F(PowerLoss, DuringTheCompletionOfAKilledSaveLeavesTheWallAndTheLogAgreeing) {
  platform::fake::MemFiles whole;
  whole.files = before;
  const std::size_t changes = Save(whole).size();
  for (std::size_t kill = 1; kill <= changes; ++kill) {
    SCOPED_TRACE("killed after change " + std::to_string(kill));
    platform::fake::MemFiles killed;
    killed.files = before;
    Files left;
    std::size_t eventsLeft = 0;
    killed.recordDisk = true;
    killed.onChange = [&] {
      if (killed.changes == static_cast<int>(kill)) {
        left = killed.files;
        eventsLeft = killed.diskEvents.size();
      }
    };
    WallStore store;
    platform::fake::FakeClock clock;
    ASSERT_TRUE(
        SaveWallAndLog(killed, clock, store, {{"Joe Caller", "killed"}, "killed", "Joe Caller"})
            .ok());
    std::vector<platform::fake::DiskEvent> events(killed.diskEvents.begin(),
                                                  killed.diskEvents.begin() + eventsLeft);

    platform::fake::MemFiles next;
    next.files = left;
    next.recordDisk = true;
    std::vector<std::size_t> points{0};
    next.onChange = [&] { points.push_back(next.diskEvents.size()); };
    WallStore loaded;
    ASSERT_TRUE(LoadWall(next, loaded).ok());
    points.push_back(next.diskEvents.size());
    for (std::size_t point : points) {
      SCOPED_TRACE("power lost after disk event " + std::to_string(point) + " of the load");
      std::vector<platform::fake::DiskEvent> all = events;
      all.insert(all.end(), next.diskEvents.begin(), next.diskEvents.begin() + point);
      CheckEveryLoss(all, false);
      if (HasFailure()) return;
    }
  }
}

// A write that fails anywhere in a save (a full disk, a size limit) leaves
// the wall and the log as they were, and nothing else behind.
TEST_F(WallStoreTest, AFailedWriteAnywhereLeavesBothFilesAsTheyWere) {
  for (bool hadLog : {true, false}) {
    for (int failing = 1; failing <= 3; ++failing) {
      SCOPED_TRACE((hadLog ? "log there, write " : "no log, write ") + std::to_string(failing));
      platform::fake::FakePlatform run;
      run.files.Put("Scrivlet.idx", TenEntries());
      if (hadLog) run.files.Put("Scrivlet.Log", "old record\r\n");
      const auto before = run.files.files;
      platform::fake::FaultyFiles faulty(run.files);
      faulty.FailWrite(failing, platform::ErrorNumber::kWriteFault);
      platform::Status status =
          SaveWallAndLog(faulty, run.clock, store, {{"Joe Caller", "lost"}, "lost", "Joe Caller"});
      ASSERT_FALSE(status.ok());
      EXPECT_EQ(session::DoorExitCode(status.ending()), 101);
      EXPECT_EQ(run.files.files, before);
    }
  }
}

// What a save cut off at some point left, and what the next load makes of it.
TEST_F(WallStoreTest, TheNextLoadCompletesAnInterruptedSave) {
  SaveJournal journal;
  journal.logSize = std::string("old record\r\n").size();
  journal.record = kRecord;
  journal.wall =
      TenEntries().substr(CrLf({"author 0", "message"}).size()) + CrLf({"Joe Caller", "killed"});
  const std::string whole = std::string("old record\r\n") + kRecord;
  struct Case {
    const char* name;
    std::string journal;
    std::string log;
    std::string expectedLog;
    bool expectSaved;
  } cases[] = {
      {"killed before the log was written", EncodeJournal(journal), "old record\r\n", whole, true},
      {"killed after the log was written", EncodeJournal(journal), whole, whole, true},
      {"killed midway through the log record", EncodeJournal(journal),
       "old record\r\nJoe Caller on 03/0", whole, true},
      {"the log rotated away since", EncodeJournal(journal), "", kRecord, true},
      {"the journal itself cut short", EncodeJournal(journal).substr(0, 40), "old record\r\n",
       "old record\r\n", false},
      {"no journal but a stray file", "not a journal", "old record\r\n", "old record\r\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::fake::MemFiles files;
    files.Put("Scrivlet.idx", TenEntries());
    files.Put("Scrivlet.Log", c.log);
    files.Put(kJournalFileName, c.journal);
    files.Put(".Scrivlet.idx.Ab3dE9", "half a new wall");
    WallStore loaded;
    ASSERT_TRUE(LoadWall(files, loaded).ok());
    EXPECT_EQ(files.files["Scrivlet.Log"], c.expectedLog);
    EXPECT_EQ(files.files["Scrivlet.idx"], c.expectSaved ? journal.wall : TenEntries());
    EXPECT_EQ(loaded.entries[9].message.str(), c.expectSaved ? "killed" : "message");
    EXPECT_EQ(Leftovers(files), std::vector<std::string>{});
    EXPECT_EQ(files.locksHeld, 0);
  }
}

TEST_F(WallStoreTest, AWallOrLogThatRefusesWritingStopsTheSaveBeforeAnyChange) {
  for (const char* refusing : {"Scrivlet.idx", "Scrivlet.Log"}) {
    SCOPED_TRACE(refusing);
    platform::fake::FakePlatform run;
    run.files.Put("Scrivlet.idx", TenEntries());
    run.files.Put("Scrivlet.Log", "old record\r\n");
    run.files.readOnly.insert(refusing);
    const auto before = run.files.files;
    platform::Status status =
        SaveWallAndLog(run.files, run.clock, store, {{"Joe Caller", "no"}, "no", "Joe Caller"});
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.ending().report,
              std::string("Run-time error 5: file access denied: ") + refusing);
    EXPECT_EQ(run.files.files, before);
  }
}

// Real processes in one folder, each saving one posting at the same time.
class ConcurrentSaves : public testing::Test {
 protected:
  static int SaveIn(const std::string& folder, const std::string& who, long sizeLimit = -1) {
    pid_t pid = fork();
    if (pid == 0) {
      // No controlling terminal: a PosixPlatform built in a test run as a
      // background job must not take the terminal's foreground, and _exit
      // would not give it back.
      setsid();
      if (chdir(folder.c_str()) != 0) _exit(90);
      if (sizeLimit >= 0) {
        rlimit limit{static_cast<rlim_t>(sizeLimit), static_cast<rlim_t>(sizeLimit)};
        setrlimit(RLIMIT_FSIZE, &limit);
      }
      platform::posix::PosixPlatform posix;
      WallStore store;
      platform::Status loaded = LoadWall(posix.platform().files, store);
      if (!loaded.ok()) _exit(session::DoorExitCode(loaded.ending()));
      Posting posting{{who, "posting by " + who}, "posting by " + who, who};
      platform::Status status =
          SaveWallAndLog(posix.platform().files, posix.platform().clock, store, posting);
      _exit(status.ok() ? 0 : session::DoorExitCode(status.ending()));
    }
    return pid;
  }
  static int Wait(int pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  testing_support::TempDir dir;
};

TEST_F(ConcurrentSaves, NoPostingIsLost) {
  constexpr int kDoors = 24;
  std::vector<int> pids;
  for (int i = 0; i < kDoors; ++i) pids.push_back(SaveIn(dir.path(), "node" + std::to_string(i)));
  for (int pid : pids) EXPECT_EQ(Wait(pid), 0);

  // The log holds every record whole, in some order.
  std::istringstream log(dir.Read("Scrivlet.Log"));
  std::vector<std::string> order;
  std::string header, posting;
  while (std::getline(log, header) && std::getline(log, posting)) {
    std::string who = header.substr(0, header.find(" on "));
    EXPECT_EQ(posting, "posting by " + who + "\r");
    order.push_back(who);
  }
  EXPECT_EQ(order.size(), static_cast<std::size_t>(kDoors));
  EXPECT_EQ(std::set<std::string>(order.begin(), order.end()).size(), order.size());

  // The wall holds the last ten in the log's order.
  std::string expected;
  for (std::size_t i = order.size() - 10; i < order.size(); ++i) {
    expected += order[i] + "\r\nposting by " + order[i] + "\r\n";
  }
  EXPECT_EQ(dir.Read("Scrivlet.idx"), expected);
}

TEST_F(ConcurrentSaves, SaveThatCannotBeWrittenLeavesTheOldWall) {
  std::string old;
  for (int i = 0; i < 10; ++i) old += "author " + std::to_string(i) + "\r\nmessage\r\n";
  dir.Write("Scrivlet.idx", old);
  EXPECT_EQ(Wait(SaveIn(dir.path(), "Big Writer", 16)), 101);
  EXPECT_EQ(dir.Read("Scrivlet.idx"), old);
  // No half-written new file, journal or empty log is left behind either.
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"Scrivlet.idx"});
}

// What a sysop's machine may hold in the wall's or the log's place, and how
// a save by a real process ends there: promptly, with its error, and with
// the wall and the log as they were.
TEST_F(ConcurrentSaves, FilesThatCannotTakeTheSaveStopItWithBothAsTheyWere) {
  const std::string oldLog = "old record\r\n";
  struct Case {
    const char* name;
    std::function<void(TempDir&)> prepare;
    long sizeLimit;
    int exitCode;
  } cases[] = {
      // A file or the folder without write bits is frozen, for root too.
      {"read-only wall", [](TempDir& d) { chmod((d / "Scrivlet.idx").c_str(), 0444); }, -1, 5},
      {"read-only log", [](TempDir& d) { chmod((d / "Scrivlet.Log").c_str(), 0444); }, -1, 5},
      {"read-only folder", [](TempDir& d) { chmod(d.path().c_str(), 0555); }, -1, 5},
      // Planted by another user of the folder: neither is written through,
      // and the wall is not even read through one.
      {"link as the wall",
       [](TempDir& d) {
         std::filesystem::rename(d / "Scrivlet.idx", d / "elsewhere");
         std::filesystem::create_symlink("elsewhere", d / "Scrivlet.idx");
       },
       -1, 5},
      {"link as the log",
       [](TempDir& d) {
         std::filesystem::rename(d / "Scrivlet.Log", d / "elsewhere");
         std::filesystem::create_symlink("elsewhere", d / "Scrivlet.Log");
       },
       -1, 5},
      {"FIFO as the log",
       [](TempDir& d) {
         std::filesystem::remove(d / "Scrivlet.Log");
         mkfifo((d / "Scrivlet.Log").c_str(), 0600);
       },
       -1, 5},
      {"folder as the log",
       [](TempDir& d) {
         std::filesystem::remove(d / "Scrivlet.Log");
         std::filesystem::create_directory(d / "Scrivlet.Log");
       },
       -1, 5},
      // The record would take the log past the size limit that the wall and
      // the journal stay under.
      {"log at its size limit", [](TempDir&) {}, 400, 101},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir folder;
    folder.Write("Scrivlet.idx", TenEntries());
    std::string log = oldLog + std::string(390 - oldLog.size(), 'x');
    folder.Write("Scrivlet.Log", log);
    c.prepare(folder);
    EXPECT_EQ(Wait(SaveIn(folder.path(), "Tester", c.sizeLimit)), c.exitCode);
    chmod(folder.path().c_str(), 0755);
    EXPECT_EQ(folder.Read("Scrivlet.idx"), TenEntries());
    if (std::filesystem::is_regular_file(folder / "Scrivlet.Log")) {
      EXPECT_EQ(folder.Read("Scrivlet.Log"), log);
    }
    std::vector<std::string> names = folder.Names();
    std::erase(names, "elsewhere");
    EXPECT_EQ(names, (std::vector<std::string>{"Scrivlet.Log", "Scrivlet.idx"}));
  }
}

// Counts the reads of the files a save opens of its own once it holds the
// folder's lock, and the searches for leftovers.
class UnderTheLock final : public platform::FilesWrapper {
 public:
  using FilesWrapper::FilesWrapper;
  platform::Result<std::unique_ptr<platform::ReadableFile>> OpenOwnForReading(
      const std::string& path) override {
    SCRIV_ASSIGN(auto file, target().OpenOwnForReading(path));
    return std::unique_ptr<platform::ReadableFile>(new Counted(std::move(file), *this));
  }
  platform::Result<std::unique_ptr<platform::FileLock>> LockFolderOf(
      const std::string& path) override {
    locked = true;
    return target().LockFolderOf(path);
  }
  platform::Status RemoveLeftovers(const std::string& path) override {
    ++leftoverSearches;
    return target().RemoveLeftovers(path);
  }

  bool locked = false;
  int reads = 0;
  int leftoverSearches = 0;

 private:
  class Counted final : public platform::ReadableFileWrapper {
   public:
    Counted(std::unique_ptr<platform::ReadableFile> file, UnderTheLock& owner)
        : ReadableFileWrapper(std::move(file)), owner_(owner) {}
    platform::Result<std::size_t> Read(char* buffer, std::size_t n) override {
      if (owner_.locked) ++owner_.reads;
      return target().Read(buffer, n);
    }

   private:
    UnderTheLock& owner_;
  };
};

// The folder of a run: the tests' own current folder, as the door's.
class InFolder : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(getcwd(cwd_, sizeof cwd_), nullptr);
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
  }
  void TearDown() override { ASSERT_EQ(chdir(cwd_), 0); }

  TempDir dir;

 private:
  char cwd_[4096] = {};
};

// Another node's posting, saved meanwhile through the same folder.
void OtherNodePosts(platform::Files& files) {
  platform::fake::FakeClock clock;
  WallStore other;
  ASSERT_TRUE(LoadWall(files, other).ok());
  ASSERT_TRUE(SaveWallAndLog(files, clock, other, {{"Other", "theirs"}, "theirs", "Other"}).ok());
}

// A save under the lock reads the wall again only when the file changed
// since this run loaded it: a first line of megabytes is read once, before
// the lock, and no change made meanwhile (an edit in place, another node's
// save) is lost.
TEST_F(InFolder, ASaveReadsTheWallAgainOnlyWhenItChangedSinceTheLoad) {
  auto entries = [](int from, int to) {
    std::string wall;
    for (int i = from; i <= to; ++i) wall += CrLf({"author " + std::to_string(i), "m"});
    return wall;
  };
  const std::string longFirst = std::string(100000, 'x') + "\r\nm\r\n" + entries(1, 9);
  struct Case {
    const char* name;
    std::function<void(platform::Files&)> meanwhile;
    bool readAgain;
    std::string wall;  // after this run's save
  } cases[] = {
      {"unchanged", [](platform::Files&) {}, false, entries(1, 9) + CrLf({"Joe Caller", "mine"})},
      {"edited in place, its size kept",
       [](platform::Files&) {
         int fd = open("Scrivlet.idx", O_WRONLY);
         ASSERT_GE(fd, 0);
         ASSERT_EQ(pwrite(fd, "AUTHOR", 6, 100000 + 5), 6);  // the second entry's author
         close(fd);
       },
       true, CrLf({"AUTHOR 1", "m"}) + entries(2, 9) + CrLf({"Joe Caller", "mine"})},
      {"replaced by another node's save", OtherNodePosts, true,
       entries(2, 9) + CrLf({"Other", "theirs", "Joe Caller", "mine"})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dir.Write("Scrivlet.idx", longFirst);
    dir.Write("Scrivlet.Log", "");
    std::unique_ptr<platform::Files> posix = platform::posix::NewPosixFiles();
    UnderTheLock files(*posix);
    WallStore store;
    ASSERT_TRUE(LoadWall(files, store).ok());
    EXPECT_EQ(store.entries[0].author.str(), std::string(255, 'x'));
    // The file system's clock may step only every few milliseconds.
    usleep(20 * 1000);
    c.meanwhile(*posix);
    files.locked = false;
    platform::fake::FakeClock clock;
    ASSERT_TRUE(SaveWallAndLog(files, clock, store, {{"Joe Caller", "mine"}, "mine", "J"}).ok());
    EXPECT_EQ(files.reads > 0, c.readAgain);
    EXPECT_EQ(dir.Read("Scrivlet.idx"), c.wall);
    // No save was cut off: no search for what one would leave.
    EXPECT_EQ(files.leftoverSearches, 0);
  }
}

// A first post, the wall and the log missing when the run loaded: what
// appeared since, another node's save under the names asked for or the
// sysop's files in another case, is what the save finds and keeps.
TEST_F(InFolder, AFirstPostFindsTheWallAndLogMadeSinceTheLoad) {
  // A wall of `posts` after the empty entries that fill it to ten.
  auto wall = [](std::initializer_list<std::string> posts) {
    std::string empty;
    for (std::size_t i = posts.size(); i < 2 * kEntries; ++i) empty += "\r\n";
    return empty + CrLf(posts);
  };
  struct Case {
    const char* name;
    std::function<void(platform::Files&)> meanwhile;
    const char* wallName;
    std::string wall;
    const char* logName;
    std::string log;  // what precedes this run's record
  } cases[] = {
      {"nothing", [](platform::Files&) {}, "Scrivlet.idx", wall({"Joe Caller", "mine"}),
       "Scrivlet.Log", ""},
      {"another node's first post", OtherNodePosts, "Scrivlet.idx",
       wall({"Other", "theirs", "Joe Caller", "mine"}), "Scrivlet.Log", "Other on "},
      {"the sysop's copies in upper case",
       [this](platform::Files&) {
         dir.Write("SCRIVLET.IDX", CrLf({"Old", "kept"}));
         dir.Write("SCRIVLET.LOG", "old record\r\n");
       },
       "SCRIVLET.IDX", wall({"Old", "kept", "Joe Caller", "mine"}), "SCRIVLET.LOG",
       "old record\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const char* name : {"Scrivlet.idx", "Scrivlet.Log", "SCRIVLET.IDX", "SCRIVLET.LOG"}) {
      std::filesystem::remove(dir / name);
    }
    std::unique_ptr<platform::Files> files = platform::posix::NewPosixFiles();
    WallStore store;
    ASSERT_TRUE(LoadWall(*files, store).ok());
    std::unique_ptr<platform::Files> otherNode = platform::posix::NewPosixFiles();
    c.meanwhile(*otherNode);
    platform::fake::FakeClock clock;
    ASSERT_TRUE(SaveWallAndLog(*files, clock, store, {{"Joe Caller", "mine"}, "mine", "J"}).ok());
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
      names.insert(entry.path().filename().string());
    }
    EXPECT_EQ(names, (std::set<std::string>{c.wallName, c.logName}));
    EXPECT_EQ(dir.Read(c.wallName), std::string(c.wall));
    EXPECT_TRUE(dir.Read(c.logName).starts_with(c.log)) << dir.Read(c.logName);
    EXPECT_TRUE(dir.Read(c.logName).ends_with("mine\r\n")) << dir.Read(c.logName);
  }
}

// A save killed after it made its new wall file leaves its journal; the
// next run completes the save and removes the file, found only because the
// journal was there.
TEST_F(InFolder, TheNewWallFileOfAKilledSaveGoesWithItsJournal) {
  dir.Write("Scrivlet.idx", TenEntries());
  dir.Write("Scrivlet.Log", "old record\r\n");
  SaveJournal journal;
  journal.logSize = 12;
  journal.record = kRecord;
  journal.wall = SavedWall();
  dir.Write(kJournalFileName, EncodeJournal(journal));
  dir.Write(".Scrivlet.idx.k1LLed", "half a new wall");
  std::unique_ptr<platform::Files> posix = platform::posix::NewPosixFiles();
  UnderTheLock files(*posix);
  WallStore store;
  ASSERT_TRUE(LoadWall(files, store).ok());
  EXPECT_EQ(files.leftoverSearches, 1);
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{"Scrivlet.Log", "Scrivlet.idx"}));
  EXPECT_EQ(dir.Read("Scrivlet.idx"), SavedWall());
  EXPECT_EQ(dir.Read("Scrivlet.Log"), std::string("old record\r\n") + kRecord);
}

// A save with companions, as a toss makes one: "killed" posted as the
// newest entry, two records, and both echomail files replaced.
constexpr char kSecondRecord[] = "Ann@Far (21:1/100) on 03/07/2026 at 09:01:00 entered:\r\nfar\r\n";

std::map<std::string, std::string> BeforeCompanions() {
  return {{"Scrivlet.idx", TenEntries()},
          {"Scrivlet.Log", "old record\r\n"},
          {"Echomail.dup", "old dup\r\n"},
          {"Echomail.que", "old queue"}};
}

std::map<std::string, std::string> AfterCompanions() {
  return {{"Scrivlet.idx", SavedWall()},
          {"Scrivlet.Log", std::string("old record\r\n") + kRecord + kSecondRecord},
          {"Echomail.dup", "new dup\r\n"},
          {"Echomail.que", std::string("new\0queue\r\n", 11)}};
}

SavedChange CompanionChange(std::array<WallEntry, kEntries>& entries) {
  for (std::size_t k = 0; k + 1 < kEntries; ++k) entries[k] = entries[k + 1];
  entries[kEntries - 1] = {"Joe Caller", "killed"};
  return {{kRecord, kSecondRecord},
          {{"Echomail.dup", "new dup\r\n"}, {"Echomail.que", std::string("new\0queue\r\n", 11)}}};
}

platform::Status SaveWithCompanions(platform::Files& files, WallStore& store) {
  return SaveWallChange(
      files, JournalKind::kPosting, store,
      [](std::array<WallEntry, kEntries>& entries) -> platform::Result<SavedChange> {
        return CompanionChange(entries);
      });
}

// The next run after a save with companions was cut off, leaving `left`:
// once its load has completed or dropped that save, the wall, the log and
// both companions are all as before or all as after (after when
// `mustBeSaved`), and its own save leaves nothing behind. True when saved.
bool NextRunFindsAllOrNothing(const std::map<std::string, std::string>& left, bool mustBeSaved) {
  platform::fake::MemFiles next;
  next.files = left;
  WallStore loaded;
  EXPECT_TRUE(LoadWall(next, loaded).ok());
  std::map<std::string, std::string> found;
  for (const auto& [name, contents] : next.files) {
    if (!name.starts_with(".")) found[name] = contents;
  }
  const bool kept = mustBeSaved || found != BeforeCompanions();
  EXPECT_EQ(found, kept ? AfterCompanions() : BeforeCompanions());
  EXPECT_EQ(loaded.entries[9].message.str(), kept ? "killed" : "message");
  platform::fake::FakeClock clock;
  EXPECT_TRUE(SaveWallAndLog(next, clock, loaded, {{"Next", "next"}, "next", "Next"}).ok());
  EXPECT_EQ(Leftovers(next), std::vector<std::string>{});
  return kept;
}

// What a save with companions writes, and the syncs it takes: five for a
// save as every posting's, and two more for each companion (its new file,
// then the folder for its rename), one fewer without records.
TEST_F(WallStoreTest, ASaveWithCompanionsReplacesEachWholeUnderItsExactName) {
  using Change = std::function<platform::Result<SavedChange>(std::array<WallEntry, kEntries>&)>;
  struct Case {
    const char* name;
    Change change;
    std::map<std::string, std::string> after;
    int syncs;
  } cases[] = {
      {"a posting's save",
       [](auto& entries) -> platform::Result<SavedChange> {
         SavedChange change = CompanionChange(entries);
         change.records.pop_back();
         change.companions.clear();
         return change;
       },
       {{"Scrivlet.idx", SavedWall()},
        {"Scrivlet.Log", std::string("old record\r\n") + kRecord},
        {"Echomail.dup", "old dup\r\n"},
        {"Echomail.que", "old queue"}},
       5},
      {"two records and two companions", CompanionChange, AfterCompanions(), 9},
      {"a companion and no record",
       [](auto& entries) -> platform::Result<SavedChange> {
         return SavedChange{{}, {{"Echomail.que", ""}}};
         (void)entries;
       },
       {{"Scrivlet.idx", TenEntries()},
        {"Scrivlet.Log", "old record\r\n"},
        {"Echomail.dup", "old dup\r\n"},
        {"Echomail.que", ""}},
       6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::fake::MemFiles files;
    files.files = BeforeCompanions();
    // A file of the same name in another case is not the companion.
    files.files["ECHOMAIL.DUP"] = "not ours";
    files.recordDisk = true;
    WallStore saved;
    ASSERT_TRUE(SaveWallChange(files, JournalKind::kPosting, saved, c.change).ok());
    std::map<std::string, std::string> after = c.after;
    after["ECHOMAIL.DUP"] = "not ours";
    EXPECT_EQ(files.files, after);
    int syncs = 0;
    for (const platform::fake::DiskEvent& event : files.diskEvents) {
      syncs += event.kind == platform::fake::DiskEvent::Kind::kSyncFile ||
               event.kind == platform::fake::DiskEvent::Kind::kSyncFolder;
    }
    EXPECT_EQ(syncs, c.syncs);
  }
}

TEST_F(WallStoreTest, ACompanionThatMayNotGoWithASaveStopsItBeforeAnyChange) {
  struct Case {
    const char* name;
    std::vector<CompanionFile> companions;
    int error;
  } cases[] = {
      {"the wall", {{"scrivlet.IDX", "x"}}, 5},
      {"the log", {{"Scrivlet.Log", "x"}}, 5},
      {"the removals file", {{"REMOVALS.LOG", "x"}}, 5},
      {"the journal", {{kJournalFileName, "x"}}, 5},
      {"another folder's file", {{"../Echomail.dup", "x"}}, 5},
      {"named twice", {{"Echomail.que", "a"}, {"ECHOMAIL.QUE", "b"}}, 5},
      {"a journal past its limit", {{"Echomail.que", std::string(kJournalLimit, 'q')}}, 101},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::fake::MemFiles files;
    files.files = BeforeCompanions();
    WallStore saved;
    platform::Status status = SaveWallChange(
        files, JournalKind::kPosting, saved,
        [&](std::array<WallEntry, kEntries>& entries) -> platform::Result<SavedChange> {
          SavedChange change = CompanionChange(entries);
          change.companions = c.companions;
          return change;
        });
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(platform::ToInt(status.ending().error), c.error);
    EXPECT_EQ(files.files, BeforeCompanions());
  }
}

// A kill after each single change of a save with companions: the next run
// finds everything saved or nothing.
TEST_F(WallStoreTest, AKillAtAnyMomentOfASaveWithCompanionsLeavesAllOrNothing) {
  platform::fake::MemFiles whole;
  whole.files = BeforeCompanions();
  WallStore saved;
  ASSERT_TRUE(SaveWithCompanions(whole, saved).ok());
  ASSERT_EQ(whole.files, AfterCompanions());
  const int changes = whole.changes;
  int kept = 0;
  for (int kill = 0; kill <= changes; ++kill) {
    SCOPED_TRACE("killed after change " + std::to_string(kill));
    platform::fake::MemFiles run;
    run.files = BeforeCompanions();
    auto left = run.files;
    run.onChange = [&] {
      if (run.changes <= kill) left = run.files;
    };
    WallStore runStore;
    ASSERT_TRUE(SaveWithCompanions(run, runStore).ok());
    if (NextRunFindsAllOrNothing(left, false)) ++kept;
    if (HasFailure()) return;
  }
  EXPECT_GT(kept, changes / 2);
}

// Every state a power loss during or after a save with companions may
// leave, then the next run's load.
TEST_F(WallStoreTest, APowerLossDuringASaveWithCompanionsLeavesAllOrNothing) {
  platform::fake::MemFiles files;
  files.files = BeforeCompanions();
  files.recordDisk = true;
  std::vector<std::size_t> points{0};
  files.onChange = [&] { points.push_back(files.diskEvents.size()); };
  WallStore saved;
  ASSERT_TRUE(SaveWithCompanions(files, saved).ok());
  points.push_back(files.diskEvents.size());
  for (std::size_t k = 0; k < points.size(); ++k) {
    SCOPED_TRACE("power lost after disk event " + std::to_string(points[k]));
    const bool ended = k + 1 == points.size();
    std::vector<platform::fake::DiskEvent> events(files.diskEvents.begin(),
                                                  files.diskEvents.begin() + points[k]);
    for (const auto& left : platform::fake::AfterPowerLoss(BeforeCompanions(), events)) {
      NextRunFindsAllOrNothing(left, ended);
      if (HasFailure()) {
        ADD_FAILURE() << "the power loss left " << testing::PrintToString(left);
        return;
      }
    }
  }
}

// A write that fails anywhere in a save with companions (the journal, each
// companion's new file, the wall's, the log) leaves every file as it was.
TEST_F(WallStoreTest, AFailedWriteAnywhereInASaveWithCompanionsLeavesEveryFileAsItWas) {
  for (int failing = 1; failing <= 5; ++failing) {
    SCOPED_TRACE("write " + std::to_string(failing));
    platform::fake::MemFiles files;
    files.files = BeforeCompanions();
    platform::fake::FaultyFiles faulty(files);
    faulty.FailWrite(failing, platform::ErrorNumber::kWriteFault);
    WallStore saved;
    platform::Status status = SaveWithCompanions(faulty, saved);
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(platform::ToInt(status.ending().error), 101);
    EXPECT_EQ(files.files, BeforeCompanions());
  }
}

// What a save with companions cut off at some point left, and what the
// next load makes of it; a journal that names a file no save replaces is
// dropped, that file untouched.
TEST_F(WallStoreTest, TheNextLoadCompletesAnInterruptedSaveWithCompanions) {
  SaveJournal journal;
  journal.logSize = std::string("old record\r\n").size();
  journal.record = std::string(kRecord) + kSecondRecord;
  journal.wall = SavedWall();
  journal.companions = {{"Echomail.dup", "new dup\r\n"},
                        {"Echomail.que", std::string("new\0queue\r\n", 11)}};
  SaveJournal hostile = journal;
  hostile.companions[0].name = "Scrivlet.Log";
  const std::string log = std::string("old record\r\n") + kRecord + kSecondRecord;
  struct Case {
    const char* name;
    std::string journal;
    std::map<std::string, std::string> left;  // besides the journal and leftovers
    bool expectSaved;
  } cases[] = {
      {"killed before the log was written", EncodeJournal(journal), BeforeCompanions(), true},
      {"killed midway through the second record", EncodeJournal(journal),
       [&] {
         auto files = BeforeCompanions();
         files["Scrivlet.Log"] = log.substr(0, log.size() - 10);
         return files;
       }(),
       true},
      {"killed after the first companion took its place", EncodeJournal(journal),
       [&] {
         auto files = BeforeCompanions();
         files["Scrivlet.Log"] = log;
         files["Echomail.dup"] = "new dup\r\n";
         return files;
       }(),
       true},
      {"killed before the journal's removal", EncodeJournal(journal), AfterCompanions(), true},
      {"the journal cut short", EncodeJournal(journal).substr(0, 60), BeforeCompanions(), false},
      {"a journal naming the log as a companion", EncodeJournal(hostile), BeforeCompanions(),
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::fake::MemFiles files;
    files.files = c.left;
    files.Put(kJournalFileName, c.journal);
    files.Put(".Scrivlet.idx.Ab3dE9", "half a new wall");
    files.Put(".Echomail.que.k1LLed", "half a new queue");
    WallStore loaded;
    ASSERT_TRUE(LoadWall(files, loaded).ok());
    std::map<std::string, std::string> expected = c.expectSaved ? AfterCompanions() : c.left;
    // A journal that is none says nothing of the companions' new files.
    if (!c.expectSaved) expected[".Echomail.que.k1LLed"] = "half a new queue";
    EXPECT_EQ(files.files, expected);
  }
}

// On the real file system: a companion is never written through a link
// planted in its place, and a file of its name in another case is not it.
TEST_F(InFolder, ACompanionIsReplacedUnderItsExactNameAndNeverThroughALink) {
  dir.Write("Scrivlet.idx", TenEntries());
  dir.Write("Scrivlet.Log", "old record\r\n");
  dir.Write("ECHOMAIL.DUP", "the sysop's own");
  dir.Write("elsewhere", "not to be written");
  std::filesystem::create_symlink("elsewhere", dir / "Echomail.que");
  std::unique_ptr<platform::Files> posix = platform::posix::NewPosixFiles();
  WallStore store;
  platform::Status status = SaveWithCompanions(*posix, store);
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(platform::ToInt(status.ending().error), 5);
  EXPECT_EQ(dir.Read("Scrivlet.idx"), TenEntries());
  EXPECT_EQ(dir.Read("Scrivlet.Log"), "old record\r\n");
  EXPECT_EQ(dir.Read("elsewhere"), "not to be written");
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{"ECHOMAIL.DUP", "Echomail.que", "Scrivlet.Log",
                                                   "Scrivlet.idx", "elsewhere"}));

  std::filesystem::remove(dir / "Echomail.que");
  ASSERT_TRUE(SaveWithCompanions(*posix, store).ok());
  EXPECT_EQ(dir.Read("ECHOMAIL.DUP"), "the sysop's own");
  EXPECT_EQ(dir.Read("Echomail.dup"), "new dup\r\n");
  EXPECT_EQ(dir.Read("Echomail.que"), std::string("new\0queue\r\n", 11));
  EXPECT_EQ(dir.Read("Scrivlet.idx"), SavedWall());
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{"ECHOMAIL.DUP", "Echomail.dup", "Echomail.que",
                                                   "Scrivlet.Log", "Scrivlet.idx", "elsewhere"}));
}

}  // namespace
}  // namespace wall
