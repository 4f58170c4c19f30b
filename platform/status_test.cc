#include "platform/status.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(Status, FailureEndsWithTheErrorNumberAndItsReport) {
  Status status = Status::Failure(ErrorNumber::kWriteFault, "Scrivlet.idx");
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.ending().reason, EndReason::kFileError);
  EXPECT_EQ(ToInt(status.ending().error), 101);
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
  EXPECT_EQ(ended.status().ending().reason, EndReason::kHungUp);
}

// Each way to build an ending names its own reason, and only a file error
// carries an error number or a report.
TEST(Status, EachEndingNamesItsReason) {
  struct Case {
    const char* what;
    Status status;
    EndReason reason;
  } cases[] = {
      {"hang-up", Status::Hangup(), EndReason::kHungUp},
      {"interrupt", Status::Interrupted(), EndReason::kInterrupted},
      {"time up", Status::End(EndReason::kTimeUp), EndReason::kTimeUp},
      {"banned", Status::End(EndReason::kBanned), EndReason::kBanned},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_FALSE(c.status.ok());
    EXPECT_EQ(c.status.ending().reason, c.reason);
    EXPECT_EQ(ToInt(c.status.ending().error), 0);
    EXPECT_EQ(c.status.ending().report, "");
  }
}

// A missing file is told by its error number, never by the reason alone:
// every other failure, and every other end, is not "missing".
TEST(Status, IsMissingFileOnlyForFileAndPathNotFound) {
  struct Case {
    Status status;
    bool missing;
  } cases[] = {
      {Status::Failure(ErrorNumber::kFileNotFound, "a"), true},
      {Status::Failure(ErrorNumber::kPathNotFound, "a"), true},
      {Status::Failure(ErrorNumber::kAccessDenied, "a"), false},
      {Status::Failure(ErrorNumber::kTooManyOpenFiles, "a"), false},
      {Status::Failure(ErrorNumber::kReadFault, "a"), false},
      {Status::Hangup(), false},
      {Status::Interrupted(), false},
      {Status::Ok(), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsMissingFile(c.status), c.missing)
        << (c.status.ok() ? "ok" : c.status.ending().report);
  }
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
        EXPECT_EQ(broken.status().ending().reason, EndReason::kInternalError);
      },
      "a Result needs a value or an ending");
}

}  // namespace
}  // namespace platform
