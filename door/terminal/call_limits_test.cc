/*
 * Replays short calls against CallLimits with times written in the tables, so nothing here waits
 * on a real clock. A case sets its limits once and then runs its events in order on the same
 * object, so what an earlier key or warning did carries over to later checks. The second test
 * drives the object by hand, to leave a warning unacknowledged and to call Set a second time.
 */
#include "door/terminal/call_limits.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace terminal {
namespace {

using Step = CallLimits::Step;
using Kind = Step::Kind;

constexpr int64_t kMinute = 60 * 1000;

// Equal to what Next returns when it falls through to its empty result.
const Step kNothing{};
const Step kIdleEnd{Kind::kIdleEnd};
const Step kTimeUp{Kind::kTimeUp};
Step Warn(int64_t seconds) { return {Kind::kWarn, seconds}; }

// One moment of a call: a byte from the caller, or a look at what is due
// (a warning answered is taken as given) and at how long a receive may wait.
struct Event {
  // On the same clock as setAtMs, not counted from it: a case set at 1000 has its 5-minute idle
  // end at 1000 + 5 * kMinute.
  int64_t atMs;
  bool key;
  Step due = {};
  // What NextDeadline must answer after the look, with a warning found by that look already marked
  // as given.
  std::optional<int64_t> deadline = {};
};

Event Key(int64_t atMs) { return {atMs, true}; }
Event Check(int64_t atMs, Step due, std::optional<int64_t> deadline) {
  return {atMs, false, due, deadline};
}

TEST(CallLimitsTest, AnswersWhatIsDueAndHowLongToWait) {
  struct Case {
    const char* name;
    CallerLimits limits;
    int64_t setAtMs;
    std::vector<Event> events;
  } cases[] = {
      {"the warning a minute before the idle end",
       {std::nullopt, 5 * kMinute},
       1000,
       {Check(1000, kNothing, 1000 + 4 * kMinute),
        Check(1000 + 4 * kMinute - 1, kNothing, 1000 + 4 * kMinute),
        Check(1000 + 4 * kMinute, Warn(60), 1000 + 5 * kMinute),
        Check(1000 + 5 * kMinute - 1, kNothing, 1000 + 5 * kMinute),
        Check(1000 + 5 * kMinute, kIdleEnd, 1000 + 5 * kMinute)}},
      {"a late look gives the seconds left, rounded up",
       {std::nullopt, 5 * kMinute},
       0,
       {Check(4 * kMinute + 30500, Warn(30), 5 * kMinute)}},
      {"a key before the warning moves it",
       {std::nullopt, 5 * kMinute},
       0,
       {Key(100 * 1000), Check(4 * kMinute, kNothing, 100 * 1000 + 4 * kMinute),
        Check(100 * 1000 + 4 * kMinute, Warn(60), 100 * 1000 + 5 * kMinute)}},
      {"a key after the warning starts the idle time again, and the warning with it",
       {std::nullopt, 5 * kMinute},
       0,
       {Check(4 * kMinute, Warn(60), 5 * kMinute), Key(4 * kMinute + 10 * 1000),
        Check(5 * kMinute, kNothing, 8 * kMinute + 10 * 1000),
        Check(8 * kMinute + 10 * 1000, Warn(60), 9 * kMinute + 10 * 1000)}},
      {"no idle limit (/I0)",
       {std::nullopt, 0},
       0,
       {Check(0, kNothing, std::nullopt), Check(1000 * kMinute, kNothing, std::nullopt)}},
      {"a negative idle limit or no time left is no limit",
       {0, -5},
       0,
       {Check(1000 * kMinute, kNothing, std::nullopt)}},
      {"a one-minute idle limit (/I1) warns halfway",
       {std::nullopt, kMinute},
       0,
       {Check(0, kNothing, 30 * 1000), Check(30 * 1000, Warn(30), kMinute),
        Check(kMinute, kIdleEnd, kMinute)}},
      {"time left shorter than the idle limit",
       {2 * kMinute, 5 * kMinute},
       0,
       {Check(0, kNothing, 2 * kMinute), Key(kMinute),
        Check(2 * kMinute - 1, kNothing, 2 * kMinute), Check(2 * kMinute, kTimeUp, 2 * kMinute)}},
      {"time left alone",
       {3 * kMinute, 0},
       500,
       {Check(500 + 3 * kMinute, kTimeUp, 500 + 3 * kMinute)}},
      {"the time up comes before an idle end due with it",
       {5 * kMinute, 5 * kMinute},
       0,
       {Check(4 * kMinute, Warn(60), 5 * kMinute), Check(5 * kMinute, kTimeUp, 5 * kMinute)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CallLimits limits;
    limits.Set(c.limits, c.setAtMs);
    for (const Event& e : c.events) {
      SCOPED_TRACE(e.atMs);
      if (e.key) {
        limits.KeyArrived(e.atMs);
        // A key has no expectations of its own; its effect shows in the checks that follow it.
        continue;
      }
      Step due = limits.Next(e.atMs);
      EXPECT_EQ(due.kind, e.due.kind);
      EXPECT_EQ(due.seconds, e.due.seconds);
      // This has to come before the deadline is read. With a 5-minute limit looked at after 4
      // minutes, the deadline then moves from the warning at 4 minutes to the idle end at 5;
      // without the call it would stay at 4.
      if (due.kind == Kind::kWarn) limits.Warned();
      EXPECT_EQ(limits.NextDeadline(), e.deadline);
    }
  }
}

// Until a warning is given it stays due; setting the limits again starts
// them over from the new time.
TEST(CallLimitsTest, AWarningNotGivenStaysDueAndSetStartsOver) {
  CallLimits limits;
  EXPECT_EQ(limits.Next(0), kNothing) << "no limits before Set";
  EXPECT_EQ(limits.NextDeadline(), std::nullopt);
  limits.Set({std::nullopt, 5 * kMinute}, 0);
  EXPECT_EQ(limits.Next(4 * kMinute), Warn(60));
  // The deadline equals the time of the look, so a receive bounded by it would not wait at all
  // until the warning is marked as given.
  EXPECT_EQ(limits.NextDeadline(), 4 * kMinute) << "the warning is still to come";
  // 59000 ms are left of the 300000, and (59000 + 999) / 1000 gives 59.
  EXPECT_EQ(limits.Next(4 * kMinute + 1000), Warn(59));
  limits.Warned();
  // Warned comes first so that Set has a flag to clear. The new idle end is 241000 + 300000 =
  // 541000 and its warning is due at 481000, which is 8 minutes and 1 second. The time up, at
  // 841000, is later and does not decide the deadline.
  limits.Set({10 * kMinute, 5 * kMinute}, 4 * kMinute + 1000);
  EXPECT_EQ(limits.Next(4 * kMinute + 1000), kNothing);
  EXPECT_EQ(limits.NextDeadline(), 8 * kMinute + 1000);
  EXPECT_EQ(limits.Next(8 * kMinute + 1000), Warn(60)) << "the warning is due again";
}

}  // namespace
}  // namespace terminal
