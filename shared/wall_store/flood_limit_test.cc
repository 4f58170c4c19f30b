/*
 * Runs CheckFlood against a fake log, wall and clock that SetUp fills alike for each test. The
 * table varies the caller and the limits, and the last two tests take the log away or make it fail
 * to open.
 */
#include "shared/wall_store/flood_limit.h"

#include <gtest/gtest.h>

#include "platform/fake/fake_platform.h"

namespace wall {
namespace {

std::string Record(const std::string& name, const std::string& line, const std::string& time) {
  return name + " on 03/07/2026 at " + time + " entered:\r\n" + line + "\r\r\n";
}

// Joe's two entries (one anonymous) among Ann's; the last posting, Ann's, at
// 09:50:00, Joe's last at 09:40:00; the clock at 10:00:00.
class FloodTest : public testing::Test {
 protected:
  void SetUp() override {
    // The logged lines end in a CR that the wall's entries lack, and must still be matched to
    // them.
    fake.files.Put("Scrivlet.Log", Record("Joe", "one of Joe's\r", "09:30:00") +
                                       Record("Ann", "Ann's\r", "09:35:00") +
                                       Record("Joe", "another of Joe's\r", "09:40:00") +
                                       Record("Ann", "Ann again\r", "09:50:00"));
    store.entries[6] = {"Joe", "one of Joe's"};
    store.entries[7] = {"Ann", "Ann's"};
    // The log names Joe as its poster, which brings his count to two.
    store.entries[8] = {kAnonymousAuthor, "another of Joe's"};
    store.entries[9] = {"Ann", "Ann again"};
    fake.clock.now = {2026, 3, 7, 10, 0, 0};
  }

  FloodVerdict Verdict(const std::string& caller, FloodLimit limit) {
    platform::Result<FloodVerdict> verdict =
        CheckFlood(fake.files, fake.clock, store, LineString(caller), limit);
    EXPECT_TRUE(verdict.ok());
    // A failed result holds no verdict to read; the test is already marked as failed by then.
    return verdict.ok() ? *verdict : FloodVerdict::kMayPost;
  }

  platform::fake::FakePlatform fake;
  WallStore store;
};

// Joe's last posting is 1200 seconds old: inside 30 minutes, but not inside 20, as the age must be
// below the limit.
TEST_F(FloodTest, Table) {
  struct Case {
    const char* name;
    std::string caller;
    FloodLimit limit;
    FloodVerdict verdict;
  } cases[] = {
      {"off by default", "Joe", {}, FloodVerdict::kMayPost},
      {"holds two, the anonymous one counted", "Joe", {2, 0}, FloodVerdict::kHoldsEntries},
      {"holds two, three allowed", "Joe", {3, 0}, FloodVerdict::kMayPost},
      {"holds none", "Bob", {1, 0}, FloodVerdict::kMayPost},
      {"posted 20 minutes ago, 30 asked", "Joe", {0, 30}, FloodVerdict::kPostedRecently},
      {"posted 20 minutes ago, 20 asked", "Joe", {0, 20}, FloodVerdict::kMayPost},
      {"posted 10 minutes ago, behind a newer posting of another",
       "Ann",
       {0, 11},
       FloodVerdict::kPostedRecently},
      {"never posted", "Bob", {5, 1440}, FloodVerdict::kMayPost},
      {"both limits, the entries first", "Joe", {1, 30}, FloodVerdict::kHoldsEntries},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Verdict(c.caller, c.limit), c.verdict);
  }
}

TEST_F(FloodTest, NoLogLetsEveryonePost) {
  // The wall still holds Joe's entries, but without records none can be counted as his.
  fake.files.files.clear();
  EXPECT_EQ(Verdict("Joe", {1, 1440}), FloodVerdict::kMayPost);
}

TEST_F(FloodTest, ALogThatCannotBeReadStopsWithItsError) {
  platform::fake::FaultyFiles faulty(fake.files);
  faulty.FailOpen("Scrivlet.Log", platform::ErrorNumber::kAccessDenied);
  // One limit must be set, since with both at 0 CheckFlood returns before it opens the log.
  platform::Result<FloodVerdict> verdict =
      CheckFlood(faulty, fake.clock, store, LineString("Joe"), {1, 0});
  ASSERT_FALSE(verdict.ok());
  EXPECT_EQ(platform::ToInt(verdict.status().ending().error), 5);
}

}  // namespace
}  // namespace wall
