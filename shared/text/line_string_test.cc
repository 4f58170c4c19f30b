/*
 * Checks that TwoDigits pads a single digit with a zero and leaves longer numbers, up to 65535,
 * whole.
 */
#include "shared/text/line_string.h"

#include <gtest/gtest.h>

namespace text {
namespace {

TEST(TwoDigits, Table) {
  EXPECT_EQ(TwoDigits(0).str(), "00");
  EXPECT_EQ(TwoDigits(7).str(), "07");
  EXPECT_EQ(TwoDigits(12).str(), "12");
  EXPECT_EQ(TwoDigits(2026).str(), "2026");
  EXPECT_EQ(TwoDigits(65535).str(), "65535");
}

}  // namespace
}  // namespace text
