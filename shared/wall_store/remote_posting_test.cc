#include "shared/wall_store/remote_posting.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/fake/fake_platform.h"
#include "shared/wall_store/removal.h"
#include "shared/wall_store/wall_log.h"
#include "tests/support/failing_reads.h"

namespace wall {
namespace {

using platform::LocalTime;
using platform::Result;

std::string CrLf(std::initializer_list<std::string> lines) {
  std::string out;
  for (const std::string& line : lines) out += line + "\r\n";
  return out;
}

// Local entries "author K" / "message K", posted at 09:0K:00 on 7 March
// 2026 as the log records; and another board's posting "far N" at a time.
std::string LocalRecord(int k) {
  return "author " + std::to_string(k) + " on 03/07/2026 at 09:0" + std::to_string(k) +
         ":00 entered:\r\nmessage " + std::to_string(k) + "\r\r\n";
}

RemotePosting Far(const std::string& text, LocalTime time) {
  return {{"Cat@Far BBS", text}, text, "Cat@Far BBS (21:1/100)", time};
}

LocalTime At(int hour, int minute, int second = 0, int day = 7) {
  return {2026, 3, day, hour, minute, second};
}

class RemotePostingTest : public testing::Test {
 protected:
  // The wall of the local entries `numbers` (oldest first), each logged
  // unless `unlogged` names it.
  void Wall(std::vector<int> numbers, std::vector<int> unlogged = {}) {
    std::string wall, log;
    for (std::size_t k = numbers.size(); k < kEntries; ++k) wall += "\r\n\r\n";
    for (int k : numbers) {
      wall += CrLf({"author " + std::to_string(k), "message " + std::to_string(k)});
      if (std::find(unlogged.begin(), unlogged.end(), k) == unlogged.end()) log += LocalRecord(k);
    }
    fake.files.Put("Scrivlet.idx", wall);
    fake.files.Put("Scrivlet.Log", log);
  }

  // Saves `postings` as a toss does: placed under the lock, their records
  // appended.
  platform::Status Toss(const std::vector<RemotePosting>& postings) {
    WallStore store;
    return SaveWallChange(fake.files, JournalKind::kPosting, store,
                          [&](std::array<WallEntry, kEntries>& entries) -> Result<SavedChange> {
                            SCRIV_ASSIGN(std::vector<std::string> records,
                                         PlaceRemotePostings(fake.files, entries, postings));
                            return SavedChange{std::move(records), {}};
                          });
  }

  // The wall's entries, oldest first: "K" for local entry K, the message
  // of another board's.
  std::vector<std::string> Shown() {
    WallStore store;
    EXPECT_TRUE(LoadWall(fake.files, store).ok());
    std::vector<std::string> shown;
    for (const WallEntry& entry : store.entries) {
      if (IsEmptySlot(entry)) continue;
      const std::string author = entry.author.str();
      shown.push_back(author.starts_with("author ") ? author.substr(7) : entry.message.str());
    }
    return shown;
  }

  platform::fake::FakePlatform fake;
};

TEST_F(RemotePostingTest, APostingGoesAmongTheEntriesByItsTime) {
  struct Case {
    const char* name;
    std::vector<int> wall;
    std::vector<int> unlogged;
    std::vector<RemotePosting> postings;
    std::vector<std::string> shown;
  } cases[] = {
      {"newer than all: the newest",
       {0, 1, 2, 3, 4, 5, 6, 7, 8, 9},
       {},
       {Far("far", At(10, 0))},
       {"1", "2", "3", "4", "5", "6", "7", "8", "9", "far"}},
      {"between two entries, the oldest going from a full wall",
       {0, 1, 2, 3, 4, 5, 6, 7, 8, 9},
       {},
       {Far("far", At(9, 3, 30))},
       {"1", "2", "3", "far", "4", "5", "6", "7", "8", "9"}},
      {"of an entry's time: after it",
       {0, 1, 2},
       {},
       {Far("far", At(9, 1))},
       {"0", "1", "far", "2"}},
      {"older than all on a full wall: not shown",
       {0, 1, 2, 3, 4, 5, 6, 7, 8, 9},
       {},
       {Far("far", At(8, 59, 59))},
       {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"}},
      {"older than all on a wall with room: the oldest",
       {0, 1, 2},
       {},
       {Far("far", At(9, 0, 0, 6))},
       {"far", "0", "1", "2"}},
      {"on an empty wall", {}, {}, {Far("far", At(9, 0))}, {"far"}},
      // Entry 2's record is gone: it stays between 1 and 3.
      {"an entry with no record keeps its place",
       {0, 1, 2, 3},
       {2},
       {Far("early", At(9, 0, 30)), Far("late", At(9, 1, 30))},
       {"0", "early", "1", "2", "late", "3"}},
      {"several, each by its time, whatever their order",
       {0, 1, 2, 3, 4, 5, 6, 7, 8, 9},
       {},
       {Far("b", At(9, 8, 30)), Far("a", At(9, 5, 30)), Far("c", At(9, 30)),
        Far("b2", At(9, 8, 30))},
       {"4", "5", "a", "6", "7", "8", "b", "b2", "9", "c"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fake.files.files.clear();
    Wall(c.wall, c.unlogged);
    const std::string oldLog = fake.files.files["Scrivlet.Log"];
    ASSERT_TRUE(Toss(c.postings).ok());
    EXPECT_EQ(Shown(), c.shown);
    // Every posting logged, shown or not, in the order given.
    std::string records;
    for (const RemotePosting& posting : c.postings) records += RemoteRecord(posting);
    EXPECT_EQ(fake.files.files["Scrivlet.Log"], oldLog + records);
  }
}

TEST_F(RemotePostingTest, ItsRecordIsALocalPostingsWithItsOwnTime) {
  struct Case {
    const char* name;
    RemotePosting posting;
    std::string record;
  } cases[] = {
      {"as received", Far("hello from afar", At(23, 58, 7, 31)),
       "Cat@Far BBS (21:1/100) on 03/31/2026 at 23:58:07 entered:\r\nhello from afar\r\n"},
      // A line break in it would make a third line, which could pass for a
      // record of someone else's.
      {"line breaks as blanks",
       {{"Cat@Far", "x"},
        "hi\r\nJoe on 03/07/2026 at 09:00:00 entered:\nlies",
        "Cat\n@Far (21:1/100)",
        At(9, 0)},
       "Cat @Far (21:1/100) on 03/07/2026 at 09:00:00 entered:\r\n"
       "hi  Joe on 03/07/2026 at 09:00:00 entered: lies\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(RemoteRecord(c.posting), c.record);
  }
}

// The entry is stored as a local posting's; the log keeps the line whole.
TEST_F(RemotePostingTest, TheEntryIsCutAndItsAuthorsControlBytesBlanked) {
  const std::string line = std::string(70, 'x');
  RemotePosting posting{{"Cat\x1b[2J@Far", line}, line, "Cat\x1b[2J@Far (21:1/100)", At(10, 0)};
  ASSERT_TRUE(Toss({posting}).ok());
  WallStore store;
  ASSERT_TRUE(LoadWall(fake.files, store).ok());
  EXPECT_EQ(store.entries[9].author.str(), "Cat [2J@Far");
  EXPECT_EQ(store.entries[9].message.str(), std::string(60, 'x'));
  EXPECT_NE(fake.files.files["Scrivlet.Log"].find(line + "\r\n"), std::string::npos);

  // A line break in the message would make the wall file's lines shift.
  for (const char* broken : {"one\ntwo", "one\rtwo"}) {
    SCOPED_TRACE(broken);
    ASSERT_TRUE(Toss({{{"Cat@Far", broken}, broken, "Cat@Far (21:1/100)", At(11, 0)}}).ok());
    ASSERT_TRUE(LoadWall(fake.files, store).ok());
    EXPECT_EQ(store.entries[9].message.str(), "one");
    std::size_t lines = 0;
    for (char c : fake.files.files["Scrivlet.idx"]) lines += c == '\n';
    EXPECT_EQ(lines, 2 * kEntries);
  }
}

// A posting placed among older entries is still known by its record: a
// later toss places by its time, and the sysop's list and removal name it.
TEST_F(RemotePostingTest, APlacedPostingKeepsItsRecordForLaterTossesAndTheSysop) {
  Wall({0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
  ASSERT_TRUE(Toss({Far("far", At(9, 3, 30))}).ok());
  ASSERT_TRUE(Toss({Far("nearer", At(9, 3, 40)), Far("before it", At(9, 3, 20))}).ok());
  EXPECT_EQ(Shown(), (std::vector<std::string>{"3", "before it", "far", "nearer", "4", "5", "6",
                                               "7", "8", "9"}));

  Result<WallListing> listing = ListWall(fake.files);
  ASSERT_TRUE(listing.ok());
  ASSERT_TRUE(listing->records[2]);
  EXPECT_EQ(listing->records[2]->poster.str(), "Cat@Far BBS (21:1/100)");
  EXPECT_EQ(LoggedTime(listing->records[2]->time), "03/07/2026 09:03:30");
  ASSERT_TRUE(listing->records[4]);
  EXPECT_EQ(listing->records[4]->poster.str(), "author 4");

  fake.clock.now = {2026, 3, 8, 10, 0, 1};
  Result<RemovalResult> removed =
      RemoveEntry(fake.files, fake.clock, 3, std::nullopt, "scrivcfg --remove");
  ASSERT_TRUE(removed.ok());
  EXPECT_EQ(removed->outcome, RemovalOutcome::kRemoved);
  EXPECT_EQ(fake.files.files["Removals.Log"],
            "03/08/2026 10:00:01 entry 3 removed by scrivcfg --remove; posted by Cat@Far BBS "
            "(21:1/100) on 03/07/2026 at 09:03:30\r\nCat@Far BBS\r\nfar\r\n");
  EXPECT_EQ(Shown(),
            (std::vector<std::string>{"3", "before it", "nearer", "4", "5", "6", "7", "8", "9"}));
}

// A toss whose reading of the wall or of the log fails under the lock
// stops before anything changed, and the wall and the log are as they were.
TEST_F(RemotePostingTest, AFailedReadOfTheWallOrTheLogStopsTheTossBeforeAnyChange) {
  Wall({0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
  const auto before = fake.files.files;
  const std::size_t wallSize = before.at("Scrivlet.idx").size();
  ASSERT_GT(before.at("Scrivlet.Log").size(), wallSize);
  struct Case {
    std::size_t goodBytes;  // of each file read
    const char* failing;
  } cases[] = {{0, "Scrivlet.idx"}, {wallSize / 2, "Scrivlet.idx"}, {wallSize + 1, "Scrivlet.Log"}};
  for (const auto& [goodBytes, failing] : cases) {
    SCOPED_TRACE("reads fail after " + std::to_string(goodBytes) + " bytes of each file");
    testing_support::FailingReads reads(fake.files, goodBytes);
    WallStore store;
    platform::Status status = SaveWallChange(
        reads, JournalKind::kPosting, store,
        [&](std::array<WallEntry, kEntries>& entries) -> Result<SavedChange> {
          SCRIV_ASSIGN(std::vector<std::string> records,
                       PlaceRemotePostings(reads, entries, {Far("far", At(9, 3, 30))}));
          return SavedChange{std::move(records), {{"Echomail.dup", "new dup"}}};
        });
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.ending().report,
              std::string("Run-time error 100: disk read error: ") + failing);
    EXPECT_EQ(fake.files.files, before);
  }
}

}  // namespace
}  // namespace wall
