/*
 * Runs removals against in-memory files and compares the wall, the log and Removals.Log byte for
 * byte. The helpers build a full wall, its log and the wall expected after a removal; the fixture
 * loads the first two and sets the clock. Later tests cut a removal off after each change, or
 * plant a journal, and let the next load or save finish the work.
 */
#include "shared/wall_store/removal.h"

#include <gtest/gtest.h>

#include "platform/fake/fake_platform.h"
#include "shared/wall_store/save_journal.h"

namespace wall {
namespace {

std::string CrLf(std::initializer_list<std::string> lines) {
  std::string out;
  for (const std::string& line : lines) out += line + "\r\n";
  return out;
}

// Ten entries "author K" / "message K", each made by a log record of
// "poster K".
std::string TenEntries() {
  // Entry k stands in slot k, so the sysop's number for it is k + 1: "author 0" is entry 1, the
  // oldest.
  std::string wall;
  for (int k = 0; k < 10; ++k) {
    wall += CrLf({"author " + std::to_string(k), "message " + std::to_string(k)});
  }
  return wall;
}

std::string TenRecords() {
  std::string log;
  for (int k = 0; k < 10; ++k) {
    // One digit of k fills the minute, "09:00" to "09:09", which keeps the records in the wall's
    // order.
    log += "author " + std::to_string(k) + " on 03/07/2026 at 09:0" + std::to_string(k) +
           ":00 entered:\r\nmessage " + std::to_string(k) + "\r\r\n";
  }
  return log;
}

// TenEntries without entry `number` (1 the oldest), the older ones moved up.
std::string WithoutEntry(int number) {
  // The two blank lines are the emptied oldest slot; they keep the wall at twenty lines.
  std::string wall = "\r\n\r\n";
  for (int k = 0; k < 10; ++k) {
    // WithoutEntry(4) leaves out "author 3", as numbers start at 1 and k at 0.
    if (k + 1 == number) continue;
    wall += CrLf({"author " + std::to_string(k), "message " + std::to_string(k)});
  }
  return wall;
}

constexpr char kCommand[] = "scrivcfg --remove";

class RemovalTest : public testing::Test {
 protected:
  // The clock stands a day after the postings, so a record that confused the time of removal with
  // that of posting would fail the comparison.
  void SetUp() override {
    fake.files.Put("Scrivlet.idx", TenEntries());
    fake.files.Put("Scrivlet.Log", TenRecords());
    fake.clock.now = {2026, 3, 8, 10, 0, 1};
  }

  platform::fake::FakePlatform fake;
};

TEST_F(RemovalTest, TheOlderEntriesMoveUpAndTheRemovalIsRecordedBesideTheLog) {
  // The oldest, where nothing has to move, one in the middle, and the newest, where all the others
  // move.
  for (int number : {1, 4, 10}) {
    SCOPED_TRACE("entry " + std::to_string(number));
    SetUp();
    // SetUp does not touch this file, so the record of the previous round would otherwise still be
    // in it.
    fake.files.files.erase("Removals.Log");
    platform::Result<RemovalResult> removed =
        RemoveEntry(fake.files, fake.clock, number, std::nullopt, kCommand);
    ASSERT_TRUE(removed.ok());
    EXPECT_EQ(removed->outcome, RemovalOutcome::kRemoved);
    const std::string k = std::to_string(number - 1);
    EXPECT_EQ(removed->entry.message.str(), "message " + k);
    EXPECT_EQ(fake.files.files["Scrivlet.idx"], WithoutEntry(number));
    // The log keeps postings only.
    EXPECT_EQ(fake.files.files["Scrivlet.Log"], TenRecords());
    EXPECT_EQ(fake.files.files["Removals.Log"],
              "03/08/2026 10:00:01 entry " + std::to_string(number) +
                  " removed by scrivcfg --remove; posted by author " + k +
                  " on 03/07/2026 at 09:0" + k + ":00\r\nauthor " + k + "\r\nmessage " + k +
                  "\r\n");
    EXPECT_EQ(fake.files.locksHeld, 0);
  }
}

TEST_F(RemovalTest, ARemovalOfAnEntryNoRecordMadeSaysUnknown) {
  // Without a log no entry can be matched, yet the removal goes through, and it must not create a
  // log either.
  fake.files.files.erase("Scrivlet.Log");
  platform::Result<RemovalResult> removed =
      RemoveEntry(fake.files, fake.clock, 10, std::nullopt, kCommand);
  ASSERT_TRUE(removed.ok());
  EXPECT_FALSE(removed->record);
  EXPECT_EQ(fake.files.files["Removals.Log"],
            "03/08/2026 10:00:01 entry 10 removed by scrivcfg --remove; posted by unknown\r\n"
            "author 9\r\nmessage 9\r\n");
  EXPECT_FALSE(fake.files.Contents("Scrivlet.Log"));
}

// Nothing is removed from an empty slot, nor from a slot whose entry moved
// since the sysop's list (a door posted in between).
TEST_F(RemovalTest, AnEmptyOrChangedSlotIsLeftAsItIs) {
  // The slots now hold nothing, then authors 0, 1, 3, 4, 5 and so on. Entry 5 is therefore "author
  // 4": expecting "author 5" there is refused, and expecting "author 4" at the end of the test
  // succeeds.
  fake.files.Put("Scrivlet.idx", WithoutEntry(3));
  const auto before = fake.files.files;
  struct Case {
    const char* name;
    std::size_t number;
    std::optional<WallEntry> expected;
    RemovalOutcome outcome;
  } cases[] = {
      {"empty slot", 1, std::nullopt, RemovalOutcome::kEmptySlot},
      {"out of range", 11, std::nullopt, RemovalOutcome::kEmptySlot},
      {"moved since listed", 5, WallEntry{"author 5", "message 5"}, RemovalOutcome::kChanged},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::Result<RemovalResult> removed =
        RemoveEntry(fake.files, fake.clock, c.number, c.expected, kCommand);
    ASSERT_TRUE(removed.ok());
    EXPECT_EQ(removed->outcome, c.outcome);
    // Compares the whole set of files, so a journal or a removal record left by a refusal would
    // show too.
    EXPECT_EQ(fake.files.files, before);
  }
  platform::Result<RemovalResult> removed =
      RemoveEntry(fake.files, fake.clock, 5, WallEntry{"author 4", "message 4"}, kCommand);
  ASSERT_TRUE(removed.ok());
  EXPECT_EQ(removed->outcome, RemovalOutcome::kRemoved);
}

// A kill after each single change of the files: the next run's load finds
// the old wall and no removal record, or the new wall and the record, and
// once it saves nothing else is left behind.
TEST_F(RemovalTest, AKillAtAnyMomentLeavesTheOldWallOrTheNew) {
  const auto before = fake.files.files;
  // An uninterrupted removal gives the record to compare with and the number of kill points to
  // try.
  ASSERT_TRUE(RemoveEntry(fake.files, fake.clock, 4, std::nullopt, kCommand).ok());
  const std::string record = fake.files.files["Removals.Log"];
  const int changes = fake.files.changes;
  ASSERT_GT(changes, 4);
  int removed = 0;
  for (int kill = 0; kill <= changes; ++kill) {
    SCOPED_TRACE("killed after change " + std::to_string(kill));
    platform::fake::FakePlatform run;
    run.files.files = before;
    // The same time as in the full run, or the records could not be compared as text.
    run.clock.now = fake.clock.now;
    auto left = before;
    // The removal itself runs to its end; `left` stops being updated after change `kill`, and so
    // holds what a program killed there would leave on disk.
    run.files.onChange = [&] {
      if (run.files.changes <= kill) left = run.files.files;
    };
    ASSERT_TRUE(RemoveEntry(run.files, run.clock, 4, std::nullopt, kCommand).ok());

    platform::fake::MemFiles next;
    next.files = left;
    WallStore loaded;
    ASSERT_TRUE(LoadWall(next, loaded).ok());
    // Whatever wall the load settles on decides which record is expected, so a new wall without
    // its record fails, as does an old wall with one.
    const bool done = next.files["Scrivlet.idx"] != TenEntries();
    if (done) {
      ++removed;
      EXPECT_EQ(next.files["Scrivlet.idx"], WithoutEntry(4));
      EXPECT_EQ(next.files["Removals.Log"], record);
    } else {
      // A file that is missing and one that is still empty both count as no record.
      EXPECT_EQ(next.files.count("Removals.Log") ? next.files["Removals.Log"] : "", "");
    }
    EXPECT_EQ(next.files["Scrivlet.Log"], TenRecords());
    // The next save cleans up whatever was left.
    platform::fake::FakeClock clock;
    ASSERT_TRUE(SaveWallAndLog(next, clock, loaded, {{"Next", "next"}, "next", "Next"}).ok());
    for (const auto& [name, contents] : next.files) {
      // Looks for leftovers by their leading dot, which neither the wall nor the two logs have.
      EXPECT_NE(name.front(), '.') << name << " left behind";
    }
  }
  // Guards against a load that drops the journal too readily: more than half of the kill points
  // must end with the removal done.
  EXPECT_GT(removed, changes / 2);
}

// A removal's journal left behind is completed into the removals file, and
// a posting saved after it keeps both.
TEST_F(RemovalTest, ALeftRemovalJournalIsCompletedBeforeTheNextPosting) {
  SaveJournal journal;
  journal.kind = JournalKind::kRemoval;
  journal.record = "03/08/2026 10:00:01 entry 10 removed by test; posted by unknown\r\nx\r\ny\r\n";
  // Here the newest slot holds "author 8" and the oldest is empty. The posting moves them up by
  // one, which puts message 0 in slot 0, message 8 in slot 8 and the new one in slot 9.
  journal.wall = WithoutEntry(10);
  fake.files.Put(kJournalFileName, EncodeJournal(journal));
  WallStore store;
  ASSERT_TRUE(
      SaveWallAndLog(fake.files, fake.clock, store, {{"Joe", "new one"}, "new one\r", "Joe"}).ok());
  EXPECT_EQ(fake.files.files["Removals.Log"], journal.record);
  EXPECT_EQ(store.entries[8].message.str(), "message 8");
  EXPECT_EQ(store.entries[9].message.str(), "new one");
  EXPECT_EQ(store.entries[0].message.str(), "message 0");
  // rfind from position 0 asks whether the log still begins with the ten old records; the new
  // posting may only follow them.
  EXPECT_EQ(fake.files.files["Scrivlet.Log"].rfind(TenRecords(), 0), 0u);
  EXPECT_FALSE(fake.files.Contents(kJournalFileName));
}

}  // namespace
}  // namespace wall
