/*
 * Feeds tables of output to AttributeWatch and checks what AttributesOn answers at the end. A case
 * goes to three separate watches, cut in three ways, so the parser state kept between Feed calls
 * is tried at every byte boundary as well as within one call. All three must give the same answer.
 */
#include "door/terminal/attribute_watch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace terminal {
namespace {

// Whether attributes are on after `sent`, fed whole, in the given pieces,
// and one byte at a time: the answer never depends on how it was cut.
TEST(AttributeWatchTest, FollowsTheLastSettingHoweverItIsCut) {
  struct Case {
    const char* name;
    std::vector<std::string> pieces;
    bool on;
  } cases[] = {
      {"nothing sent", {}, false},
      {"plain text", {"hello, wall"}, false},
      {"ESC[0m resets", {"\x1b[1m", "\x1b[0m"}, false},
      {"ESC[m resets", {"\x1b[35m\x1b[m"}, false},
      {"zeros only reset", {"\x1b[45m\x1b[00;0m"}, false},
      {"ESC[1;33m sets", {"\x1b[1;33m"}, true},
      {"a zero before a setting", {"\x1b[0;1;33;40m"}, true},
      {"a setting split after ESC", {"\x1b", "[1;33m"}, true},
      {"a setting split in its parameters", {"\x1b[", "1;3", "3m"}, true},
      {"a reset split before m", {"\x1b[1m\x1b[0", "m"}, false},
      {"an unrelated CSI keeps a setting", {"\x1b[1m", "\x1b[2J\x1b[12;18H"}, true},
      {"an unrelated CSI is no setting", {"\x1b[10;1H"}, false},
      {"ESC ESC [ still opens a sequence", {"\x1b\x1b[1m"}, true},
      {"an ESC inside a sequence starts a new one", {"\x1b[1m\x1b[3\x1b[0m"}, false},
      {"ESC then a non-[ byte is no sequence", {"\x1bm1m"}, false},
      {"a sequence not finished yet changes nothing", {"\x1b[1m", "\x1b[0"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Collected while the pieces are fed, so it is complete only after the loop. With no pieces it
    // stays empty, and the answer is then the watch's initial one.
    std::string whole;
    AttributeWatch pieces;
    for (const std::string& piece : c.pieces) {
      pieces.Feed(piece);
      whole += piece;
    }
    AttributeWatch once;
    once.Feed(whole);
    AttributeWatch bytes;
    // The view points at the loop's own copy of the byte and is good only for this call, which is
    // enough because Feed keeps a state and no view.
    for (char b : whole) bytes.Feed(std::string_view(&b, 1));
    EXPECT_EQ(once.AttributesOn(), c.on) << "fed whole";
    EXPECT_EQ(pieces.AttributesOn(), c.on) << "fed in pieces";
    EXPECT_EQ(bytes.AttributesOn(), c.on) << "fed a byte at a time";
  }
}

}  // namespace
}  // namespace terminal
