#include "shared/terminal/colour_tables.h"

#include <gtest/gtest.h>

#include <string>

namespace terminal {
namespace {

// On black: a setting that resets sets black again, and names light grey
// where the table leaves the terminal's own colour; bright white keeps the
// background as the other bright colours do; one that keeps the background
// is the same.
TEST(ColourTables, AnsiColoursOnBlack) {
  const char* const resets[][2] = {
      {"\x1b[0;34m", "\x1b[0;34;40m"},
      {"\x1b[0;33m", "\x1b[0;33;40m"},
      {"\x1b[0;0m", "\x1b[0;37;40m"},
      {"\x1b[0;1m", "\x1b[1;37m"},
  };
  for (int number = 1; number <= 15; ++number) {
    std::string plain = AnsiColourTable(number).str();
    std::string onBlack = AnsiColourOnBlack(number).str();
    SCOPED_TRACE(plain);
    if (plain.rfind("\x1b[0;", 0) != 0) {
      EXPECT_EQ(onBlack, plain);
      continue;
    }
    std::string want = plain.substr(0, plain.size() - 1) + ";40m";
    for (const auto& [from, to] : resets) {
      if (plain == from) want = to;
    }
    EXPECT_EQ(onBlack, want);
  }
}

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
    EXPECT_TRUE(AnsiColourOnBlack(outside).empty()) << outside;
    EXPECT_TRUE(RipColourTable(outside).empty()) << outside;
  }
}

}  // namespace
}  // namespace terminal
