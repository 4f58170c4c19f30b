#include "platform/status.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(Status, FailureEndsWithTheErrorNumberAndItsReport) {
  Status status = Status::Failure(ErrorNumber::kWriteFault, "Scrivlet.idx");
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(ToInt(status.ending().exitCode), 101);
  EXPECT_EQ(status.ending().report, "Run-time error 101: disk write error: Scrivlet.idx");
  EXPECT_EQ(RunTimeErrorReport(ErrorNumber::kPathNotFound, ""), "Run-time error 3: path not found");
}

TEST(Result, HoldsAValueOrAnEnding) {
  Result<int> value = 7;
  ASSERT_TRUE(value.ok());
  EXPECT_EQ(*value, 7);
  EXPECT_TRUE(value.status().ok());

  Result<int> ended = Status::Hangup();
  ASSERT_FALSE(ended.ok());
  EXPECT_EQ(ended.status().ending().exitCode, ExitCode::kNormal);
}

// A result made from an ok status has neither a value nor an ending: a
// programming error, which must never let the caller go on as if all were
// well.
TEST(ResultDeathTest, FromAnOkStatusIsAProgrammingError) {
  EXPECT_DEBUG_DEATH(
      {
        Result<int> broken = Status::Ok();
        ASSERT_FALSE(broken.ok());
        EXPECT_FALSE(broken.status().ok());
        EXPECT_EQ(broken.status().ending().exitCode, ExitCode::kInterrupted);
      },
      "a Result needs a value or an ending");
}

}  // namespace
}  // namespace platform
