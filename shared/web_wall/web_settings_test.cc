/*
 * Pins down what the settings file may hold and how each outcome is reported. The parser's tests
 * pass text straight to ParseWebSettings and compare whole settings or exact error lines; the last
 * test goes through ReadWebSettings with in-memory files. It separates a missing file, a malformed
 * one and one that cannot be opened, since these reach the caller in different ways.
 */
#include "shared/web_wall/web_settings.h"

#include <gtest/gtest.h>

#include "platform/fake/fake_platform.h"

namespace web_wall {
namespace {

TEST(WebSettings, AFullFileGivesEverySetting) {
  // One input mixes what the format tolerates: an upper-case keyword and extension, a tab as
  // separator, a trailing comment, blanks at the end and CR LF line ends. The path keeps its case.
  WebSettingsRead read = ParseWebSettings(
      "# the board's web page\r\n"
      "PAGE  /var/www/html/bbs/Wall.HTM   # served by nginx\r\n"
      "json\t/var/www/html/bbs/wall.json\r\n"
      "title Caf\xc3\xa9 Nightowl   \r\n",
      "Webwall.cfg");
  ASSERT_FALSE(read.error) << *read.error;
  ASSERT_TRUE(read.settings);
  EXPECT_EQ(*read.settings, (WebSettings{"/var/www/html/bbs/Wall.HTM",
                                         "/var/www/html/bbs/wall.json", "Caf\xc3\xa9 Nightowl"}));
}

// Without a page or a json line there is no web wall; one of them is
// enough, and the title has its default.
TEST(WebSettings, APageOrAJsonFileIsAWebWall) {
  for (const char* text : {"", "# later\n", "title Nightowl\n"}) {
    WebSettingsRead read = ParseWebSettings(text, "W.cfg");
    EXPECT_FALSE(read.error) << text;
    EXPECT_FALSE(read.settings) << text;
  }
  WebSettingsRead page = ParseWebSettings("page /w/a.html\n", "W.cfg");
  ASSERT_TRUE(page.settings);
  EXPECT_EQ(*page.settings, (WebSettings{"/w/a.html", "", "Graffiti wall"}));
  WebSettingsRead json = ParseWebSettings("json /w/a.json\n", "W.cfg");
  ASSERT_TRUE(json.settings);
  EXPECT_EQ(*json.settings, (WebSettings{"", "/w/a.json", "Graffiti wall"}));
}

TEST(WebSettings, MalformedFilesAreOneLineErrors) {
  // The 1020-letter path is 1 + 1020 + 5 = 1026 bytes, two over the limit. The expected texts are
  // exact, so rewording an error in the parser means changing it here too.
  const std::pair<std::string, std::string> cases[] = {
      {"pgae /w/a.html\n", "W.cfg line 1: \"pgae\" is not a keyword (page, json, title)"},
      {"page wall.html\n", "W.cfg line 1: page is not a file's absolute path (up to 1024 bytes)"},
      {"page /" + std::string(1020, 'a') + ".html\n",
       "W.cfg line 1: page is not a file's absolute path (up to 1024 bytes)"},
      // A page line naming the wall, the log or any other file of the door
      // would have it overwritten.
      {"page /door/Scrivlet.idx\n",
       "W.cfg line 1: the page is a file whose name ends in .html or .htm"},
      {"page /www/\n", "W.cfg line 1: the page is a file whose name ends in .html or .htm"},
      {"page /www/.html\n", "W.cfg line 1: the page is a file whose name ends in .html or .htm"},
      {"json /www/wall.html\n", "W.cfg line 1: the json is a file whose name ends in .json"},
      {"json /www/.json\n", "W.cfg line 1: the json is a file whose name ends in .json"},
      {"page /w/a.html\npage /w/b.html\n",
       "W.cfg line 2: a second page line (the first is line 1)"},
      {"title\n", "W.cfg line 1: title without a value"},
      {"title " + std::string(61, 't') + "\n", "W.cfg line 1: a title longer than 60 bytes"},
      {"title Caf\x82\n", "W.cfg line 1: the title is not UTF-8"},
      {"title <b>\x1b[5m\n", "W.cfg line 1: a control byte"},
      {std::string(201, '\n'), "W.cfg line 201: more than 200 lines"},
  };
  for (const auto& [text, error] : cases) {
    // Cut to 40 characters because one case is over a thousand bytes long.
    SCOPED_TRACE(text.substr(0, 40));
    WebSettingsRead read = ParseWebSettings(text, "W.cfg");
    EXPECT_EQ(read.error.value_or("no error"), error);
    EXPECT_FALSE(read.settings);
  }
  // The limits themselves.
  WebSettingsRead longest = ParseWebSettings(
      "page /" + std::string(1018, 'a') + ".html\ntitle " + std::string(60, 't') + "\n", "W.cfg");
  // 1 + 1018 + 5 is exactly 1024 bytes, and the title exactly 60, so both limits are inclusive.
  EXPECT_FALSE(longest.error) << *longest.error;
}

TEST(WebSettings, ReadingTheFile) {
  platform::fake::MemFiles files;
  // With no path given, the default name Webwall.cfg is read.
  auto none = ReadWebSettings(files);
  ASSERT_TRUE(none.ok());
  EXPECT_FALSE(none->settings);
  EXPECT_FALSE(none->error);

  files.Put("Webwall.cfg", "page /www/wall.html\n");
  auto read = ReadWebSettings(files);
  ASSERT_TRUE(read.ok());
  ASSERT_TRUE(read->settings);
  EXPECT_EQ(read->settings->page, "/www/wall.html");

  // 71680 bytes. Excess length is an error for the sysop inside an ok result, not a failed read.
  files.Put("Webwall.cfg", std::string(70 * 1024, '#'));
  auto longer = ReadWebSettings(files);
  ASSERT_TRUE(longer.ok());
  EXPECT_EQ(longer->error, "Webwall.cfg: longer than 65536 bytes");

  // The file exists here but its opening fails, which must not pass for a missing file and so for
  // no web wall.
  platform::fake::FaultyFiles faulty(files);
  faulty.FailOpen("Webwall.cfg", platform::ErrorNumber::kAccessDenied);
  auto refused = ReadWebSettings(faulty);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.status().ending().report, "Run-time error 5: file access denied: Webwall.cfg");
}

}  // namespace
}  // namespace web_wall
