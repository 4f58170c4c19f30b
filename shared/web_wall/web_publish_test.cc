/*
 * Drives the web files' writing on an in-memory platform. A Board holds the configuration files
 * and saves postings through the wall's own save; the tests then call WriteWebWall or
 * WriteWebWallAfterChange and look at the contents left behind. The fake's count of changes tells
 * whether anything was written, and its onChange hook lets a test copy the files in mid-write, as
 * a kill would leave them. A second FakePlatform started from such a copy plays the next program
 * to run.
 */
#include "shared/web_wall/web_publish.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/fake/fake_platform.h"
#include "shared/wall_store/save_journal.h"
#include "shared/wall_store/wall_store.h"

namespace web_wall {
namespace {

using platform::fake::FakePlatform;

constexpr char kPage[] = "/www/wall.html";
constexpr char kJson[] = "/www/wall.json";
// The paths here must match kPage and kJson, which the tests use to look the files up.
constexpr char kSettings[] = "page /www/wall.html\njson /www/wall.json\ntitle Nightowl BBS\n";

// A board with both web files configured and their folder in place. In its Scrivlet.cfg the second
// line is the author's colour, 12, and the third the message's, 6; the first test looks for both
// in the JSON.
struct Board {
  Board() {
    fake.files.folders.insert("/www");
    fake.files.Put("Webwall.cfg", kSettings);
    fake.files.Put("Scrivlet.cfg", "/bbs\r\n12\r\n6\r\n");
  }
  // A posting's save at `time`, as the door makes it.
  void Post(const std::string& poster, const std::string& author, const std::string& line,
            platform::LocalTime time) {
    fake.clock.now = time;
    // The store starts empty at each call, yet earlier postings stay on the wall, since the save
    // works from the fake's files.
    wall::WallStore store;
    // The author is the name shown on the wall; the poster, given last, is the one for the log, so
    // the two can differ for an anonymous entry. A failed ASSERT leaves Post but not the test that
    // called it.
    ASSERT_TRUE(wall::SaveWallAndLog(fake.files, fake.clock, store,
                                     {{text::LineString(author), text::LineString(line)},
                                      text::LineString(line),
                                      text::LineString(poster)})
                    .ok());
  }
  // A missing file reads as "none", so a test can compare or search without unwrapping an
  // optional.
  std::string Page() const { return fake.files.Contents(kPage).value_or("none"); }
  std::string Json() const { return fake.files.Contents(kJson).value_or("none"); }
  FakePlatform fake;
};

// The files hold the wall as the log tells of it: each entry's time, the
// board a remote posting came from, the sysop's colours and title.
TEST(PublishWall, TheFilesAreTheWallWithItsLog) {
  Board board;
  board.Post("Ann Caller", "Ann Caller", "first <b>", {2026, 12, 24, 20, 15, 7});
  board.Post("Dora@Fox Den (21:1/102)", "Dora@Fox Den", "from afar", {2026, 12, 25, 8, 0, 0});
  board.Post("Bob", wall::kAnonymousAuthor, "who am I", {2026, 12, 25, 9, 30, 1});
  auto write = WriteWebWall(board.fake.files);
  ASSERT_TRUE(write.ok()) << write.status().ending().report;
  EXPECT_TRUE(write->written);

  const std::string json = board.Json();
  for (const char* part :
       {"\"title\":\"Nightowl BBS\"", "\"author\":{\"number\":12,\"css\":\"#ff5555\"}",
        "\"message\":{\"number\":6,\"css\":\"#aa5500\"}",
        "{\"author\":\"Ann Caller\",\"message\":\"first \\u003cb\\u003e\",\"board\":null,"
        "\"time\":\"2026-12-24T20:15:07\"},\n"
        "{\"author\":\"Dora\",\"message\":\"from afar\",\"board\":\"Fox Den\","
        "\"time\":\"2026-12-25T08:00:00\"},\n"
        "{\"author\":\"[\xe2\x96\xa0"
        "Anonymous\xe2\x96\xa0]\",\"message\":\"who am I\","
        "\"board\":null,\"time\":\"2026-12-25T09:30:01\"}\n]}\n"}) {
    EXPECT_NE(json.find(part), std::string::npos) << part << "\n" << json;
  }
  const std::string page = board.Page();
  // The page keeps "Dora@Fox Den" whole and escapes '<' as &lt;. Its visible time stops at the
  // minute (20:15), while the datetime attribute keeps the seconds (20:15:07).
  for (const char* part :
       {"<title>Nightowl BBS</title>",
        "<p class=\"author\">Ann Caller <time datetime=\"2026-12-24T20:15:07\">12/24/2026 "
        "20:15</time></p>\n<p class=\"message\">first &lt;b&gt;</p>",
        "<p class=\"author\">Dora@Fox Den <time", ".author,h1{color:#ff5555}"}) {
    EXPECT_NE(page.find(part), std::string::npos) << part << "\n" << page;
  }
  // Never the anonymous poster's name.
  EXPECT_EQ(page.find("Bob"), std::string::npos);
  EXPECT_EQ(json.find("Bob"), std::string::npos);
  EXPECT_EQ(board.fake.files.locksHeld, 0);
}

// Only the files the settings name are written; with no settings nothing
// is, and without Scrivlet.cfg the colours are the door's usual ones.
TEST(PublishWall, WritesWhatTheSettingsNameOnly) {
  // A null `settings` means no Webwall.cfg at all; `page` and `json` say which files must exist
  // afterwards.
  struct Case {
    const char* settings;
    bool page, json;
  } cases[] = {
      {nullptr, false, false},
      {"title Only a title\n", false, false},
      {"page /www/wall.html\n", true, false},
      {"json /www/wall.json\n", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.settings ? c.settings : "no Webwall.cfg");
    Board board;
    board.fake.files.files.erase("Scrivlet.cfg");
    board.fake.files.files.erase("Webwall.cfg");
    if (c.settings) board.fake.files.Put("Webwall.cfg", c.settings);
    board.Post("Ann", "Ann", "hi", {2026, 12, 24, 20, 15, 7});
    // Both counts are taken after the posting, so what its save did is not put down to
    // WriteWebWall.
    const int changes = board.fake.files.changes;
    const int locks = board.fake.files.locksTaken;
    auto write = WriteWebWall(board.fake.files);
    ASSERT_TRUE(write.ok());
    EXPECT_EQ(write->written, c.page || c.json);
    EXPECT_EQ(board.fake.files.Contents(kPage).has_value(), c.page);
    EXPECT_EQ(board.fake.files.Contents(kJson).has_value(), c.json);
    if (c.json) {
      // With no Scrivlet.cfg the author's colour falls back to 14.
      EXPECT_NE(board.Json().find("\"number\":14"), std::string::npos);
    }
    // A file with a title alone must behave like no file: nothing changed and no lock taken.
    if (!c.page && !c.json) {
      EXPECT_EQ(board.fake.files.changes, changes);
      EXPECT_EQ(board.fake.files.locksTaken, locks) << "no lock taken for nothing";
    }
  }
}

// A file that already holds the wall is not written again.
TEST(PublishWall, AFileAlreadyUpToDateIsLeftAlone) {
  Board board;
  board.Post("Ann", "Ann", "hi", {2026, 12, 24, 20, 15, 7});
  ASSERT_TRUE(WriteWebWall(board.fake.files).ok());
  const int changes = board.fake.files.changes;
  ASSERT_TRUE(WriteWebWall(board.fake.files).ok());
  EXPECT_EQ(board.fake.files.changes, changes);
  board.Post("Bob", "Bob", "again", {2026, 12, 24, 20, 16, 0});
  // Counted again after the second posting, whose save also changes files; measured from the
  // earlier count, the check below could pass without any web file being written.
  const int afterPost = board.fake.files.changes;
  ASSERT_TRUE(WriteWebWall(board.fake.files).ok());
  EXPECT_GT(board.fake.files.changes, afterPost);
  EXPECT_NE(board.Page().find("again"), std::string::npos);
}

// A kill at any change of a write leaves each file as it was or as it is
// written, never part of either; the next write completes it.
TEST(PublishWall, AKillAtAnyMomentLeavesTheOldFileOrTheNew) {
  Board board;
  board.Post("Ann", "Ann", "old", {2026, 12, 24, 20, 15, 7});
  ASSERT_TRUE(WriteWebWall(board.fake.files).ok());
  board.Post("Bob", "Bob", "new", {2026, 12, 24, 20, 16, 0});
  // The starting point for each run below: the second posting is saved, but the web files still
  // show the first alone.
  const auto before = board.fake.files.files;
  const std::string oldPage = board.Page(), oldJson = board.Json();
  const int start = board.fake.files.changes;
  ASSERT_TRUE(WriteWebWall(board.fake.files).ok());
  const std::string newPage = board.Page(), newJson = board.Json();
  ASSERT_NE(oldPage, newPage);
  // An uninterrupted write gives the new contents and the number of changes, which sets how many
  // kill points the loop tries.
  const int changes = board.fake.files.changes - start;
  ASSERT_GE(changes, 4);

  std::vector<std::string> seen;
  // Both ends are included: 0 is a kill before the first change, `changes` one after the last.
  for (int kill = 0; kill <= changes; ++kill) {
    SCOPED_TRACE("killed after change " + std::to_string(kill));
    FakePlatform run;
    run.files.files = before;
    run.files.folders = board.fake.files.folders;
    auto left = before;
    // The run is not really stopped. The files are copied after each change up to the kill point
    // and no later, so with kill at 2 `left` holds the state after change 2 while the write goes
    // on to its end.
    run.files.onChange = [&] {
      if (run.files.changes <= kill) left = run.files.files;
    };
    ASSERT_TRUE(WriteWebWall(run.files).ok());
    const std::string page = left.at(kPage), json = left.at(kJson);
    EXPECT_TRUE(page == oldPage || page == newPage);
    EXPECT_TRUE(json == oldJson || json == newJson);
    // Page first, then JSON. A kill between the two replacements gives "newold", which is allowed,
    // as each file is whole by itself.
    seen.push_back(std::string(page == newPage ? "new" : "old") +
                   (json == newJson ? "new" : "old"));
  }
  // The two ends show that the kill points spanned the whole write; without them the loop would
  // also pass if nothing had ever changed.
  EXPECT_EQ(seen.front(), "oldold");
  EXPECT_EQ(seen.back(), "newnew");
}

// A save cut off before the page was written is completed first: the page
// shows the wall the log agrees with, not the one the kill left.
TEST(PublishWall, ASaveCutOffIsCompletedBeforeThePage) {
  Board board;
  board.Post("Ann", "Ann", "kept", {2026, 12, 24, 20, 15, 7});
  auto left = board.fake.files.files;
  bool journalSeen = false;
  // Keeps the files at the first change where the log already has the second posting but the
  // journal is still there, so the save is unfinished. The flag stops later changes from
  // overwriting that copy. The log is looked at only once a journal exists, and by then the first
  // posting has created it.
  board.fake.files.onChange = [&] {
    if (!journalSeen && board.fake.files.Contents(wall::kJournalFileName) &&
        board.fake.files.Contents("Scrivlet.Log")->find("cut off") != std::string::npos) {
      journalSeen = true;
      left = board.fake.files.files;
    }
  };
  board.Post("Bob", "Bob", "cut off", {2026, 12, 24, 20, 16, 0});
  ASSERT_TRUE(journalSeen);
  // The next program starts from the interrupted files, Webwall.cfg among them. Folders are kept
  // apart from files in the fake, so /www has to be added again.
  FakePlatform next;
  next.files.files = left;
  next.files.folders.insert("/www");
  ASSERT_TRUE(WriteWebWall(next.files).ok());
  const std::string page = next.files.Contents(kPage).value_or("");
  EXPECT_NE(page.find("<p class=\"message\">cut off</p>"), std::string::npos) << page;
  // The journal is gone because taking the wall's lock in PublishWall finished the save before the
  // page was made.
  EXPECT_FALSE(next.files.Contents(wall::kJournalFileName));
}

// What goes wrong is one line for the sysop, and the files stay as they
// were.
TEST(PublishWall, AProblemIsOneLineAndLeavesTheFiles) {
  // `readOnly` is the path to be refused, or null for none; `said` is the whole line expected,
  // with the ending that WriteWebWallAfterChange adds.
  struct Case {
    const char* name;
    std::string settings;
    const char* readOnly;
    const char* said;
  } cases[] = {
      {"malformed", "page wall.html\n", nullptr,
       "Webwall.cfg line 1: page is not a file's absolute path (up to 1024 bytes) (no web page "
       "is written)"},
      {"read-only page", kSettings, kPage,
       "Run-time error 5: file access denied: /www/wall.html (the web page is left as it was)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Board board;
    board.fake.files.Put("Webwall.cfg", c.settings);
    // Differs from what would be written, so an up-to-date file cannot hide the refusal.
    board.fake.files.Put(kPage, "the old page");
    if (c.readOnly) board.fake.files.readOnly.insert(c.readOnly);
    board.Post("Ann", "Ann", "hi", {2026, 12, 24, 20, 15, 7});
    std::vector<std::string> said;
    WriteWebWallAfterChange(board.fake.files,
                            [&said](const std::string& line) { said.push_back(line); });
    // Comparing the whole list also catches a second line or none.
    EXPECT_EQ(said, std::vector<std::string>{c.said});
    EXPECT_EQ(board.Page(), "the old page");
    EXPECT_EQ(board.fake.files.locksHeld, 0);
  }
  // A Scrivlet.cfg the door could not read either is its run-time error.
  Board board;
  // The web settings are valid here, so the read gets as far as Scrivlet.cfg, where "yellow"
  // stands in place of the author's colour number. The error returns before PublishWall is called.
  board.fake.files.Put("Scrivlet.cfg", "/bbs\r\nyellow\r\n6\r\n");
  auto write = WriteWebWall(board.fake.files);
  ASSERT_FALSE(write.ok());
  EXPECT_EQ(write.status().ending().error, platform::ErrorNumber::kInvalidNumber);
}

}  // namespace
}  // namespace web_wall
