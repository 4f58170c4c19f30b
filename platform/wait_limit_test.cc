#include "platform/wait_limit.h"

#include <gtest/gtest.h>

#include "platform/fake/fake_platform.h"

namespace platform {
namespace {

// The limit runs on the clock it is given, and on nothing else: what is
// left follows that clock as it moves on, from wherever it stood.
TEST(WaitLimit, WhatIsLeftFollowsTheGivenClock) {
  struct Case {
    const char* name;
    int ms;
    int moveMs;  // how far the clock moves on after the limit is set
    int left;
  } cases[] = {
      {"just set", 500, 0, 500},
      {"part passed", 500, 200, 300},
      {"one millisecond left", 500, 499, 1},
      {"just passed", 500, 500, 0},
      {"long passed", 500, 60000, 0},
      {"a limit of nothing", 0, 0, 0},
      {"no limit", -1, 0, -1},
      {"no limit, however long", -1, 60000, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fake::FakeClock clock;
    clock.monotonicMs = 123456;
    WaitLimit limit(clock, c.ms);
    clock.monotonicMs += c.moveMs;
    EXPECT_EQ(limit.LeftMs(), c.left);
  }
}

// A limit set anew (as after the line takes a byte) counts from then.
TEST(WaitLimit, ALimitSetAnewCountsFromThen) {
  fake::FakeClock clock;
  WaitLimit limit(clock, 1000);
  clock.monotonicMs += 800;
  limit = WaitLimit(clock, 1000);
  clock.monotonicMs += 300;
  EXPECT_EQ(limit.LeftMs(), 700);
}

}  // namespace
}  // namespace platform
