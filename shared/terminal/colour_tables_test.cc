#include "shared/terminal/colour_tables.h"

#include <gtest/gtest.h>

namespace terminal {
namespace {

TEST(ColourTables, EntriesAndNumbersOutsideTheTables) {
  EXPECT_EQ(AnsiColourTable(1).str(), "\x1b[0;34m");
  EXPECT_EQ(AnsiColourTable(7).str(), "\x1b[0;0m");
  EXPECT_EQ(AnsiColourTable(8).str(), "\x1b[1;30m");
  EXPECT_EQ(AnsiColourTable(14).str(), "\x1b[1;33m");
  EXPECT_EQ(AnsiColourTable(15).str(), "\x1b[0;1m");
  EXPECT_EQ(RipColourTable(1).str(), "!|c01");
  EXPECT_EQ(RipColourTable(10).str(), "!|c0A");
  EXPECT_EQ(RipColourTable(15).str(), "!|c0F");
  for (int outside : {0, -1, 16, 32767, -32768}) {
    EXPECT_TRUE(AnsiColourTable(outside).empty()) << outside;
    EXPECT_TRUE(RipColourTable(outside).empty()) << outside;
  }
}

}  // namespace
}  // namespace terminal
