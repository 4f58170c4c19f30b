/*
 * Checks that a wall comes out as a page and as JSON with its text intact and without that text
 * turning into markup. Postings are built by Posting and WallOf, rendered, and then searched for
 * exact fragments, compared by their list of tags, or read back with JsonReader. The same
 * HostileCases feed the page and the JSON tests. The last test covers the step before rendering,
 * where WebWallOf decides from the log's records which postings belong to another board.
 */
#include "shared/web_wall/web_wall.h"

#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <string>
#include <vector>

#include "shared/text/utf8.h"
#include "shared/web_wall/sha256.h"

namespace web_wall {
namespace {

// Leaves board and time unset; tests that need them set them on the result.
WebPosting Posting(std::string_view author, std::string_view message) {
  WebPosting posting;
  posting.author = text::LineString(author);
  posting.message = text::LineString(message);
  return posting;
}

// A wall of one posting, in the newest slot.
WebWall WallOf(const WebPosting& posting) {
  WebWall wall;
  // The other slots stay empty and are left out, so a page of this wall has a single list item.
  wall[wall::kEntries - 1] = posting;
  return wall;
}

std::size_t CodePoints(std::string_view utf8) {
  std::size_t n = 0;
  // Counts the bytes that do not continue a character, those not of the form 10xxxxxx. For C3 A9,
  // C3 & C0 is C0 and counts, A9 & C0 is 80 and does not: one character.
  for (char c : utf8) n += (static_cast<uint8_t>(c) & 0xc0) != 0x80;
  return n;
}

// Every tag of `page`, in order: a posting that made markup would add one.
std::vector<std::string> TagsOf(std::string_view page) {
  std::vector<std::string> tags;
  for (std::size_t at = page.find('<'); at != std::string_view::npos; at = page.find('<', at)) {
    std::size_t end = page.find('>', at);
    // An unclosed '<' takes the rest of the page as its tag. The next search then starts at
    // page.size(), finds nothing and ends the loop.
    if (end == std::string_view::npos) end = page.size() - 1;
    tags.emplace_back(page.substr(at, end - at + 1));
    at = end + 1;
  }
  return tags;
}

std::string Lower(std::string_view text) {
  std::string out(text);
  // tolower is undefined for negative values other than EOF, and UTF-8 bytes above 7F are negative
  // where char is signed, hence the cast.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// A strict reader of JSON's grammar that keeps each string it decodes (the
// object keys too), so that the JSON is checked to parse and to give the
// postings' text back.
class JsonReader {
 public:
  // Keeps a view, so the text must outlive the reader.
  explicit JsonReader(std::string_view json) : json_(json) {}

  // Whether the whole text is one JSON value.
  bool Parse() {
    // Reading one value is not enough: text left over after it, other than white space, also makes
    // the parse fail.
    if (!Value()) return false;
    Space();
    return at_ == json_.size();
  }
  const std::vector<std::string>& strings() const { return strings_; }

 private:
  void Space() {
    while (at_ < json_.size() &&
           std::string_view(" \t\r\n").find(json_[at_]) != std::string_view::npos)
      ++at_;
  }
  // Skips white space and then consumes `c` if it is next. On a mismatch `at_` stays at the
  // character found, so the caller can try another.
  bool Take(char c) {
    Space();
    if (at_ < json_.size() && json_[at_] == c) {
      ++at_;
      return true;
    }
    return false;
  }
  bool Word(std::string_view word) {
    Space();
    // substr shortens itself at the end of the text, so a word cut off there compares unequal
    // instead of reading past the end.
    if (json_.substr(at_, word.size()) != word) return false;
    at_ += word.size();
    return true;
  }
  bool Value() {
    Space();
    if (at_ >= json_.size()) return false;
    // The first character picks the reader and is not consumed; each reader takes its own opening
    // character.
    char c = json_[at_];
    if (c == '{') return Object();
    if (c == '[') return Array();
    if (c == '"') return String();
    if (c == '-' || std::isdigit(static_cast<unsigned char>(c))) return Number();
    return Word("null") || Word("true") || Word("false");
  }
  bool Object() {
    // The result can be ignored, as Value has already seen the brace.
    Take('{');
    if (Take('}')) return true;
    do {
      Space();
      // String does not skip white space itself, so Space has to come first. After a comma a key
      // must follow: in {"a":1,} String meets the brace and the parse fails.
      if (!String() || !Take(':') || !Value()) return false;
    } while (Take(','));
    return Take('}');
  }
  bool Array() {
    Take('[');
    if (Take(']')) return true;
    do {
      // Value fails on a closing bracket, so a comma after the last element is refused here as
      // well.
      if (!Value()) return false;
    } while (Take(','));
    return Take(']');
  }
  // Takes an optional minus sign and digits, without fraction or exponent; the integers that
  // WallJson writes need no more.
  bool Number() {
    std::size_t start = at_;
    if (json_[at_] == '-') ++at_;
    while (at_ < json_.size() && std::isdigit(static_cast<unsigned char>(json_[at_]))) ++at_;
    return at_ > start;
  }
  bool String() {
    if (at_ >= json_.size() || json_[at_] != '"') return false;
    ++at_;
    std::string decoded;
    while (at_ < json_.size()) {
      auto c = static_cast<uint8_t>(json_[at_++]);
      if (c == '"') {
        // Keys and values land in one list in the order of the text, which the test reading them
        // back relies on.
        strings_.push_back(decoded);
        return true;
      }
      if (c < 0x20) return false;  // a raw control character
      if (c != '\\') {
        decoded += static_cast<char>(c);
        continue;
      }
      if (at_ >= json_.size()) return false;
      char e = json_[at_++];
      if (e == '"' || e == '\\' || e == '/') {
        decoded += e;
      } else if (e == 'u') {
        if (at_ + 4 > json_.size()) return false;
        unsigned code = std::stoul(std::string(json_.substr(at_, 4)), nullptr, 16);
        at_ += 4;
        if (code >= 0x80) return false;  // the renderer writes these as UTF-8
        decoded += static_cast<char>(code);
      } else {
        return false;
      }
    }
    // The text ended before the closing quote.
    return false;
  }

  std::string_view json_;
  // Index of the next unread character. It stays at or below json_.size(), which the substr calls
  // need in order not to throw.
  std::size_t at_ = 0;
  std::vector<std::string> strings_;
};

struct HostileCase {
  std::string bytes;    // code page 437, as a wall line holds it
  std::string escaped;  // the page's text of it
};

// The JSON test gives each case a slot of its own. These ten fill the wall, so an eleventh would
// stop that test.
std::vector<HostileCase> HostileCases() {
  return {
      {"<script>alert(1)</script>", "&lt;script&gt;alert(1)&lt;/script&gt;"},
      {"<SCRIPT src=//x>", "&lt;SCRIPT src=//x&gt;"},
      {"say \"hi\" & 'bye'", "say &quot;hi&quot; &amp; &#39;bye&#39;"},
      {"</p></li></ol><img src=x onerror=alert(1)>",
       "&lt;/p&gt;&lt;/li&gt;&lt;/ol&gt;&lt;img src=x onerror=alert(1)&gt;"},
      {"&lt;b&gt; &#60;", "&amp;lt;b&amp;gt; &amp;#60;"},
      // ESC and the other bytes a terminal obeys, as the console's glyphs.
      {"\x1b[2J\x07\x08\x09\x0a\x0d\x7f",
       "\xe2\x86\x90[2J\xe2\x80\xa2\xe2\x97\x98\xe2\x97\x8b\xe2\x97\x99\xe2\x99\xaa\xe2\x8c\x82"},
      {"\x01\x02\x1a\x1f", "\xe2\x98\xba\xe2\x98\xbb\xe2\x86\x92\xe2\x96\xbc"},
      // Box drawing and shades; the letters.
      {"\xc9\xcd\xbb\xb0\xb1\xb2\xdb",
       "\xe2\x95\x94\xe2\x95\x90\xe2\x95\x97\xe2\x96\x91\xe2\x96\x92"
       "\xe2\x96\x93\xe2\x96\x88"},
      {"caf\x82 ni\xa4o \x9b", "caf\xc3\xa9 ni\xc3\xb1o \xc2\xa2"},
      {std::string(255, '<'),
       [] {
         std::string s;
         // Each '<' grows to four bytes, so the 255-byte line becomes 1020 bytes on the page.
         for (int i = 0; i < 255; ++i) s += "&lt;";
         return s;
       }()},
  };
}

TEST(WallPage, AHostileLineIsOnlyText) {
  const WebColours colours;
  // The tags of a harmless posting are the measure for the hostile ones. Both pages need the same
  // colours, because the policy's meta tag holds the hash of the style and the colours are part of
  // it.
  const std::vector<std::string> plainTags = TagsOf(WallPage(WallOf(Posting("x", "y")), colours));
  for (const HostileCase& c : HostileCases()) {
    WebPosting posting = Posting(c.bytes, c.bytes);
    posting.board = text::LineString(c.bytes);
    std::string page = WallPage(WallOf(posting), colours);
    EXPECT_NE(page.find("<p class=\"message\">" + c.escaped + "</p>"), std::string::npos)
        << c.bytes;
    // The board is joined on with a plain '@' and adds no tag, and the posting has no time, so
    // "</p>" follows directly.
    EXPECT_NE(page.find("<p class=\"author\">" + c.escaped + "@" + c.escaped + "</p>"),
              std::string::npos)
        << c.bytes;
    EXPECT_EQ(TagsOf(page), plainTags) << c.bytes;
    // Lower-cased first, so that "<SCRIPT" would be found as well.
    EXPECT_EQ(Lower(page).find("<script"), std::string::npos) << c.bytes;
    EXPECT_TRUE(text::IsUtf8(page)) << c.bytes;
  }
  // The sysop's title is UTF-8 text, escaped the same way.
  std::string titled = WallPage(WallOf(Posting("x", "y")), colours, "Caf\xc3\xa9 </title><b>&'\"");
  const std::string escaped = "Caf\xc3\xa9 &lt;/title&gt;&lt;b&gt;&amp;&#39;&quot;";
  EXPECT_NE(titled.find("<title>" + escaped + "</title>"), std::string::npos);
  EXPECT_NE(titled.find("<h1>" + escaped + "</h1>"), std::string::npos);
  EXPECT_EQ(TagsOf(titled), plainTags);
}

TEST(WallPage, EachByteIsOneCharacterOfValidUtf8) {
  std::string every;
  // Starts at 1, so the 00 byte is not covered: 255 bytes that must give 255 characters.
  for (int b = 1; b <= 255; ++b) every += static_cast<char>(b);
  std::string glyphs = Cp437Glyphs(every);
  EXPECT_TRUE(text::IsUtf8(glyphs));
  EXPECT_EQ(CodePoints(glyphs), every.size());
  // Checked on the glyphs alone, since the page and the JSON contain line feeds of their own.
  for (char c : glyphs) EXPECT_FALSE(static_cast<uint8_t>(c) < 0x20 || c == 0x7f) << int{c};
  std::string page = WallPage(WallOf(Posting(every, every)), WebColours{});
  EXPECT_TRUE(text::IsUtf8(page));
  std::string json = WallJson(WallOf(Posting(every, every)), WebColours{});
  EXPECT_TRUE(text::IsUtf8(json));
}

TEST(WallPage, ThePolicyAllowsOnlyItsOwnStyle) {
  std::string page = WallPage(WallOf(Posting("Ann", "hello")), WebColours{12, 6});
  std::size_t open = page.find("<style>");
  std::size_t close = page.find("</style>");
  ASSERT_NE(open, std::string::npos);
  ASSERT_NE(close, std::string::npos);
  // 7 is the length of "<style>". The hash must cover exactly the text between the tags: with one
  // byte more or less a browser would find no match and drop the style.
  std::string style = page.substr(open + 7, close - open - 7);
  Sha256Digest digest = Sha256(style);
  std::string hash =
      Base64(std::string_view(reinterpret_cast<const char*>(digest.data()), digest.size()));
  EXPECT_NE(page.find("content=\"default-src 'none'; style-src 'sha256-" + hash +
                      "'; base-uri 'none'; form-action 'none'\""),
            std::string::npos);
  EXPECT_EQ(page.find("unsafe"), std::string::npos);
  EXPECT_EQ(page.find(" style="), std::string::npos);  // the policy would block it
  EXPECT_EQ(Lower(page).find("<script"), std::string::npos);
  // Colours 12 and 6 from above; the author's colour is shared with the heading.
  EXPECT_NE(style.find(".author,h1{color:#ff5555}"), std::string::npos);
  EXPECT_NE(style.find(".message{color:#aa5500}"), std::string::npos);
  EXPECT_NE(style.find("background:#000"), std::string::npos);
  // Read by phones and screen readers.
  for (const char* part : {"<!DOCTYPE html>", "<html lang=\"en\">", "<meta charset=\"utf-8\">",
                           "name=\"viewport\" content=\"width=device-width, initial-scale=1\"",
                           "<h1>", "<ol role=\"list\">", "monospace"}) {
    EXPECT_NE(page.find(part), std::string::npos) << part;
  }
}

TEST(CssColour, IsTheDosPaletteAndLightGreyOutsideIt) {
  // 0 has an entry in the palette, black, but still gives light grey, as do 16 and -3.
  const std::pair<int, const char*> cases[] = {
      {1, "#0000aa"},  {6, "#aa5500"}, {7, "#aaaaaa"},  {8, "#555555"},  {14, "#ffff55"},
      {15, "#ffffff"}, {0, "#aaaaaa"}, {16, "#aaaaaa"}, {-3, "#aaaaaa"},
  };
  for (const auto& [number, css] : cases) EXPECT_EQ(CssColour(number), css) << number;
}

TEST(WallPage, EmptySlotsAreLeftOutAndTheOrderKept) {
  WebWall wall;
  wall[0] = Posting("Oldest", "first");
  // A posting without an author still counts; a slot is empty when both of its lines are.
  wall[4] = Posting("", "no name");
  wall[9] = Posting("Newest", "last");
  std::string page = WallPage(wall, WebColours{});
  std::size_t items = 0;
  for (std::size_t at = page.find("<li>"); at != std::string::npos; at = page.find("<li>", at + 1))
    ++items;
  EXPECT_EQ(items, 3u);
  std::size_t oldest = page.find("Oldest");
  std::size_t middle = page.find("no name");
  std::size_t newest = page.find("Newest");
  EXPECT_LT(oldest, middle);
  EXPECT_LT(middle, newest);

  std::string empty = WallPage(WebWall{}, WebColours{});
  EXPECT_EQ(empty.find("<ol"), std::string::npos);
  EXPECT_NE(empty.find("<p>Nothing is written on the wall yet.</p>"), std::string::npos);
  // Without entries the bracket closes at once, with no line feed inside it.
  EXPECT_EQ(WallJson(WebWall{}, WebColours{}),
            "{\"version\":1,\n\"title\":\"Graffiti wall\",\n"
            "\"colours\":{\"author\":{\"number\":14,\"css\":\"#ffff55\"},"
            "\"message\":{\"number\":11,\"css\":\"#55ffff\"}},\n\"entries\":[]}\n");
}

TEST(WallPage, ShowsAValidTimeAndLeavesOutAnotherOne) {
  WebPosting posting = Posting("Ann", "hello");
  // The fields run from year to second. The datetime attribute has all six, padded with zeros,
  // while the visible text puts the month first and drops the seconds.
  posting.time = platform::LocalTime{2026, 12, 25, 9, 5, 3};
  std::string page = WallPage(WallOf(posting), WebColours{});
  EXPECT_NE(page.find("<p class=\"author\">Ann <time datetime=\"2026-12-25T09:05:03\">12/25/2026 "
                      "09:05</time></p>"),
            std::string::npos);
  // Each of these has one field out of range: month 13, day 0, hour 24, minute 60, year 0 and a
  // year of more than four digits.
  const platform::LocalTime bad[] = {
      {2026, 13, 1, 0, 0, 0}, {2026, 1, 0, 0, 0, 0}, {2026, 1, 1, 24, 0, 0},
      {2026, 1, 1, 0, 60, 0}, {0, 1, 1, 0, 0, 0},    {123456, 1, 1, 0, 0, 0},
  };
  for (const platform::LocalTime& t : bad) {
    posting.time = t;
    // The page leaves the time element out, whereas the JSON keeps its field and gives null.
    EXPECT_EQ(WallPage(WallOf(posting), WebColours{}).find("<time"), std::string::npos);
    EXPECT_NE(WallJson(WallOf(posting), WebColours{}).find("\"time\":null"), std::string::npos);
  }
}

TEST(WallJson, IsTheDocumentedShape) {
  WebWall wall;
  wall[2] = Posting("Ann", "caf\x82 \"ok\" \\ <b>&");
  wall[2].time = platform::LocalTime{2026, 1, 2, 3, 4, 5};
  wall[7] = Posting("Bob", "\xc9\xcd\x1b[0m");
  wall[7].board = text::LineString("Far Board");
  // The message colour 99 is outside the palette, so both its number and its CSS colour are those
  // of 7. The entries in slots 2 and 7 follow each other without a trace of the empty slots
  // between them.
  EXPECT_EQ(
      WallJson(wall, WebColours{12, 99}, "Caf\xc3\xa9 <BBS> & \"wall\""),
      "{\"version\":1,\n"
      "\"title\":\"Caf\xc3\xa9 \\u003cBBS\\u003e \\u0026 \\\"wall\\\"\",\n"
      "\"colours\":{\"author\":{\"number\":12,\"css\":\"#ff5555\"},"
      "\"message\":{\"number\":7,\"css\":\"#aaaaaa\"}},\n"
      "\"entries\":[\n"
      "{\"author\":\"Ann\",\"message\":\"caf\xc3\xa9 \\\"ok\\\" \\\\ \\u003cb\\u003e\\u0026\","
      "\"board\":null,\"time\":\"2026-01-02T03:04:05\"},\n"
      "{\"author\":\"Bob\",\"message\":\"\xe2\x95\x94\xe2\x95\x90\xe2\x86\x90[0m\","
      "\"board\":\"Far Board\",\"time\":null}\n"
      "]}\n");
}

TEST(WallJson, AHostileWallParsesBackToItsText) {
  WebWall wall;
  std::vector<HostileCase> cases = HostileCases();
  // An ASSERT, because the loop below would index past the end of the wall if there were more
  // cases than slots.
  ASSERT_LE(cases.size(), wall.size());
  for (std::size_t k = 0; k < cases.size(); ++k) {
    wall[k] = Posting(cases[k].bytes, cases[k].bytes);
    wall[k].board = text::LineString(cases[k].bytes);
  }
  std::string json = WallJson(wall, WebColours{});
  EXPECT_TRUE(text::IsUtf8(json));
  EXPECT_EQ(Lower(json).find("<script"), std::string::npos);
  JsonReader reader(json);
  ASSERT_TRUE(reader.Parse()) << json;
  std::vector<std::string> texts;
  for (const std::string& s : reader.strings()) {
    // Drops the keys, the default title and the two CSS colours, leaving the postings' text. A new
    // case must not equal one of these words or start with '#', or it would be dropped too and the
    // count below would be short.
    if (s != "version" && s != "title" && s != kDefaultPageTitle && s != "colours" &&
        s != "author" && s != "message" && s != "number" && s != "css" && s != "entries" &&
        s != "board" && s != "time" && s[0] != '#') {
      texts.push_back(s);
    }
  }
  ASSERT_EQ(texts.size(), 3 * cases.size());
  for (std::size_t k = 0; k < cases.size(); ++k) {
    for (std::size_t j = 0; j < 3; ++j) {
      // Author, message and board of case k are strings 3k to 3k + 2, so case 2 has 6, 7 and 8.
      // They must equal the glyphs themselves, with the escapes undone.
      EXPECT_EQ(texts[3 * k + j], Cp437Glyphs(cases[k].bytes)) << k;
    }
  }
}

struct SplitCase {
  const char* what;
  std::string author;                 // as the wall holds it
  std::optional<std::string> poster;  // the record's, if one made the entry
  std::string shownAuthor;
  std::optional<std::string> board;
};

TEST(WebWallOf, TellsAnotherBoardsPostingsByTheirRecord) {
  // "a@b@Far" splits at the last '@'. The record with 07 hex matches because WebWallOf compares
  // the printable form of its name, and the blank stays in the author shown. The anonymous entry
  // differs from its record's name, so the board is not given away. Its literal is in pieces
  // because \xfe would otherwise take the 'A' as a further hex digit.
  const SplitCase cases[] = {
      {"remote", "Ann@Far Board", "Ann@Far Board (1:2/3)", "Ann", "Far Board"},
      {"remote point", "Ann@Far", "Ann@Far (1:2/3.4)", "Ann", "Far"},
      {"an '@' in the name", "a@b@Far", "a@b@Far (1:2/3)", "a@b", "Far"},
      {"control byte in the name", "Ann @X", "Ann\x07@X (1:2/3)", "Ann ", "X"},
      {"local name with '@'", "Ann@Home", "Ann@Home", "Ann@Home", std::nullopt},
      {"no address", "Ann@Home", "Ann@Home (not one)", "Ann@Home", std::nullopt},
      {"no record", "Ann@Far", std::nullopt, "Ann@Far", std::nullopt},
      {"anonymous",
       "[\xfe"
       "Anonymous\xfe]",
       "Bob@Far (1:2/3)",
       "[\xfe"
       "Anonymous\xfe]",
       std::nullopt},
  };
  for (const SplitCase& c : cases) {
    std::array<wall::WallEntry, wall::kEntries> entries{};
    wall::EntryRecords records{};
    // The message keeps the slot from being empty; WebWallOf passes over the record of an empty
    // slot.
    entries[5] = {text::LineString(c.author), "hello"};
    if (c.poster) {
      wall::PostingRecord record;
      record.poster = text::LineString(*c.poster);
      record.time = {2026, 3, 4, 5, 6, 7};
      records[5] = record;
    }
    WebWall wall = WebWallOf(entries, records);
    EXPECT_EQ(wall[5].author.view(), c.shownAuthor) << c.what;
    EXPECT_EQ(wall[5].message.view(), "hello") << c.what;
    EXPECT_EQ(wall[5].board.has_value(), c.board.has_value()) << c.what;
    // The EXPECT above does not stop the test, so both are checked before they are dereferenced.
    if (wall[5].board && c.board) {
      EXPECT_EQ(wall[5].board->view(), *c.board) << c.what;
    }
    // The time comes with the record, whether or not the entry is another board's.
    EXPECT_EQ(wall[5].time.has_value(), c.poster.has_value()) << c.what;
    for (std::size_t k = 0; k < wall::kEntries; ++k) {
      if (k != 5) {
        EXPECT_TRUE(wall[k].author.empty() && wall[k].message.empty()) << k;
      }
    }
  }
}

}  // namespace
}  // namespace web_wall
