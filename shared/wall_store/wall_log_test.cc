/*
 * Checks how wall entries find the log records that made them, from single comparisons up to whole
 * walks of a log. The table tests call the matching and parsing functions directly with hand-made
 * strings. The fixture tests put a log into fake in-memory files, set up a wall, and let
 * MatchEntries pair the two. Log and wall must both be in place before the pairing runs, since it
 * opens the log anew each time. Results are mostly compared by poster name, and by record offset
 * where names cannot tell two records apart.
 */
#include "shared/wall_store/wall_log.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/fake/fake_platform.h"

namespace wall {
namespace {

// `line` brings its own CR, as a typed line does, so "first!\r" is stored as "first!\r\r\n". The
// walk takes off the LF and ParseRecord one CR, which leaves "first!\r" as the raw line. `time`
// holds the " at " between date and clock, because only " on " and " entered:" are added around
// it.
std::string Record(const std::string& name, const std::string& line,
                   const std::string& time = "03/07/2026 at 09:05:02") {
  return name + " on " + time + " entered:\r\n" + line + "\r\n";
}

// Time and offset keep their defaults: RecordMadeEntry looks at the poster and the raw line alone.
PostingRecord RecordOf(const std::string& name, const std::string& raw) {
  PostingRecord record;
  record.poster = LineString(name);
  record.rawLine = LineString(raw);
  return record;
}

// Which records make which entries, as the save makes them and the wall
// file gives them back.
TEST(RecordMadeEntry, Table) {
  // An entry of exactly 60 bytes counts as cut, so whatever follows in the typed line is ignored.
  // A shorter entry must use up the line or stop at a CR, which is why "hello" does not match
  // "hello there".
  const std::string sixty(60, 'x');
  struct Case {
    const char* name;
    std::string poster, raw, author, message;
    bool made;
  } cases[] = {
      {"as typed, its CR dropped by the wall's reading", "Joe", "hello\r", "Joe", "hello", true},
      {"an older entry, saved again without the CR", "Joe", "hello\r", "Joe", "hello", true},
      {"anonymous", "Joe", "hello\r", kAnonymousAuthor, "hello", true},
      {"another caller", "Ann", "hello\r", "Joe", "hello", false},
      {"another message", "Joe", "hullo\r", "Joe", "hello", false},
      {"the message longer than the entry", "Joe", "hello there\r", "Joe", "hello", false},
      {"cut to 60", "Joe", sixty + "more\r", "Joe", sixty, true},
      {"cleaned as the wall reads it", "Joe", "he\x01llo\r", "Joe", "hello", true},
      {"a censored word", "Joe", "you DARN fool\r", "Joe", "you <BEEP> fool", true},
      {"two censored words", "Joe", "DARN and HECK\r", "Joe", "<BEEP> and <BEEP>", true},
      {"a censored word stands for no empty text", "Joe", "you  fool\r", "Joe", "you <BEEP> fool",
       false},
      {"a <BEEP> cut at the 60th byte", "Joe", std::string(57, 'a') + "DARN\r", "Joe",
       std::string(57, 'a') + "<BE", true},
      {"the name's control bytes as blanks", "Jo\x1b[31m", "hi!\r", "Jo [31m", "hi!", true},
      {"a line too short to post", "Joe", "h\r", "Joe", "h", false},
      {"the letters kept", "Joe", "caf\x82 cr\x8ame\r", "Joe", "caf\x82 cr\x8ame", true},
      {"the letters typed in UTF-8", "Joe", "caf\xc3\xa9!\r", "Joe", "caf\x82!", true},
      {"an older entry, its letters dropped", "Joe", "caf\x82 cr\x8ame\r", "Joe", "caf crme", true},
      {"graphics are still dropped", "Joe",
       "a\xb0\xdb"
       "b\r",
       "Joe",
       "a\xb0\xdb"
       "b",
       false},
  };
  // A "<BEEP>" must stand for at least one byte. With "you  fool" it has to take the second blank,
  // which leaves "fool" where the entry still wants " fool", so there is no match. At the limit,
  // 57 letters and "<BE" make 60 bytes, and that piece matches because some typed text is left for
  // it to stand for.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(RecordMadeEntry(RecordOf(c.poster, c.raw), {c.author, c.message}), c.made);
  }
}

// The header is taken apart from its end, so a name may itself hold " on ": the last one starts
// the date, and "Don on Mars" stays whole. A clock without seconds fails because the last eight
// bytes are then "at 09:05", and what is left before them no longer ends in " at ". An empty name
// parses, but the blank before "on" is required.
TEST(ParseRecord, Table) {
  struct Case {
    std::string header;
    bool parses;
    std::string poster;
  } cases[] = {
      {"Joe Caller on 03/07/2026 at 09:05:02 entered:\r", true, "Joe Caller"},
      {"Don on Mars on 12/31/1999 at 23:59:59 entered:\r", true, "Don on Mars"},
      {"Joe on 03/07/2026 at 09:05:02 entered:", true, "Joe"},
      {" on 03/07/2026 at 09:05:02 entered:\r", true, ""},
      {"Joe on 13/07/2026 at 09:05:02 entered:\r", false, ""},
      {"Joe on 03/07/2026 at 25:05:02 entered:\r", false, ""},
      {"Joe on 03/07/2026 at 09:05 entered:\r", false, ""},
      {"Joe at 09:05:02 entered:\r", false, ""},
      {"Joe on 03/07/ at 09:05:02 entered:\r", false, ""},
      {"on 03/07/2026 at 09:05:02 entered:\r", false, ""},
      {"hello\r", false, ""},
      {"", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.header);
    std::optional<PostingRecord> record = ParseRecord(c.header, "line\r");
    ASSERT_EQ(record.has_value(), c.parses);
    if (record) {
      EXPECT_EQ(record->poster.str(), c.poster);
    }
  }
  // One CR comes off the line and no more; the second belongs to what was typed and must survive
  // in the raw line.
  std::optional<PostingRecord> record =
      ParseRecord("Joe on 12/31/1999 at 23:58:07 entered:\r", "typed\r\r");
  ASSERT_TRUE(record);
  EXPECT_EQ(record->rawLine.str(), "typed\r");
  EXPECT_EQ(record->time.year, 1999);
  EXPECT_EQ(record->time.minute, 58);
}

// Holds a fake platform and a wall for the tests that pair a whole wall with a log. The test
// framework builds a new one for each TEST_F, so tests share nothing, but the cases of a table
// inside one test do and must reset the files and the wall themselves.
class MatchTest : public testing::Test {
 protected:
  // The wall of `entries` (oldest first), slots before them empty.
  void Wall(std::initializer_list<WallEntry> entries) {
    // Entries are set against the end because the last slot is the newest: two entries go to slots
    // 8 and 9. Clearing first keeps an earlier case's entries out of the slots before them. No
    // more than kEntries may be given, as k is unsigned.
    store = {};
    std::size_t k = kEntries - entries.size();
    for (const WallEntry& e : entries) store.entries[k++] = e;
  }
  // Gives one name per filled slot, oldest first, with "unknown" for an entry that got no record.
  // The name comes from the record and not from the entry, so an anonymous entry shows which
  // caller's record it took.
  std::vector<std::string> Posters() {
    platform::Result<EntryRecords> found = MatchEntries(fake.files, store);
    EXPECT_TRUE(found.ok());
    std::vector<std::string> names;
    for (std::size_t k = 0; k < kEntries; ++k) {
      if (IsEmptySlot(store.entries[k])) continue;
      names.push_back((*found)[k] ? (*found)[k]->poster.str() : "unknown");
    }
    return names;
  }

  platform::fake::FakePlatform fake;
  WallStore store;
};

// The same two entries meet a different log in each case. For the torn end, "Eve on 03/0" is first
// tried as a posting's line with "second\r" as its header. That does not parse, so "second\r"
// becomes the line, and Bob's header before it completes the record. The 5000-byte line is longer
// than any record's and is passed over the same way.
TEST_F(MatchTest, EntriesTakeTheirRecordsInTheLogsOrder) {
  struct Case {
    const char* name;
    std::string log;
    std::vector<std::string> posters;
  } cases[] = {
      {"one record each", Record("Ann", "first!\r") + Record("Bob", "second\r"), {"Ann", "Bob"}},
      // Ann said "first!" twice; the wall holds her newer one, Bob's older.
      {"the same text twice: the newest record before the next match",
       Record("Bob", "first!\r") + Record("Ann", "first!\r") + Record("Bob", "second\r"),
       {"Ann", "Bob"}},
      {"a removed posting's record between them",
       Record("Ann", "first!\r") + Record("Eve", "abuse\r") + Record("Bob", "second\r"),
       {"Ann", "Bob"}},
      {"the log rotated since the older entry", Record("Bob", "second\r"), {"unknown", "Bob"}},
      {"an edited entry between two known ones",
       Record("Ann", "first!\r") + Record("Eve", "typo\r") + Record("Bob", "second\r"),
       {"Ann", "Bob"}},
      {"no log", "", {"unknown", "unknown"}},
      {"a torn record at the end",
       Record("Ann", "first!\r") + Record("Bob", "second\r") + "Eve on 03/0",
       {"Ann", "Bob"}},
      {"lines that are no records",
       Record("Ann", "first!\r") + "garbage\r\n" + std::string(5000, 'x') + "\r\n" +
           Record("Bob", "second\r"),
       {"Ann", "Bob"}},
      {"an LF-only log, as an editor leaves it",
       "Ann on 03/07/2026 at 09:05:02 entered:\nfirst!\r\nBob on 03/07/2026 at 09:06:02 "
       "entered:\nsecond\r\n",
       {"Ann", "Bob"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The case with an empty log puts no file at all, so a log left by the case before it would be
    // matched instead.
    fake.files.files.clear();
    if (!c.log.empty()) fake.files.Put("Scrivlet.Log", c.log);
    Wall({{"Ann", "first!"}, {"Bob", "second"}});
    EXPECT_EQ(Posters(), c.posters);
  }
}

// Cat's "first!" came after Bob's posting and was removed: the anonymous
// entry before Bob's is Ann's.
TEST_F(MatchTest, AnOlderEntryIsNeverMatchedToANewerRecord) {
  // The anonymous author fits any poster, so Cat's record would match on its text alone. Bob's
  // entry is placed first, and the search for the older entry goes on from before Bob's record,
  // which leaves Cat's out of reach.
  fake.files.Put("Scrivlet.Log",
                 Record("Ann", "first!\r") + Record("Bob", "second\r") + Record("Cat", "first!\r"));
  Wall({{kAnonymousAuthor, "first!"}, {"Bob", "second"}});
  EXPECT_EQ(Posters(), (std::vector<std::string>{"Ann", "Bob"}));
}

// The search for the edited entry runs to the start of the log without a match. The walk must then
// go back to just before Bob's record, or nothing would be left to read for Ann's entry.
TEST_F(MatchTest, AnUnknownEntryLeavesTheOlderOnesTheirRecords) {
  fake.files.Put("Scrivlet.Log", Record("Ann", "first!\r") + Record("Bob", "second\r"));
  Wall({{"Ann", "first!"}, {"Sysop", "edited by hand"}, {"Bob", "second"}});
  EXPECT_EQ(Posters(), (std::vector<std::string>{"Ann", "unknown", "Bob"}));
}

// A big log is read from its end, only as far as the oldest entry's record.
TEST_F(MatchTest, ABigLogIsReadFromItsEndOnly) {
  std::string log;
  // Each old record takes 56 to 60 bytes, about 2.39 million in all, which is more than twice the
  // window of 1,048,576.
  for (int i = 0; i < 40000; ++i) log += Record("Old", "old posting " + std::to_string(i) + "\r");
  log += Record("Ann", "first!\r") + Record("Bob", "second\r");
  platform::fake::MemFiles files;
  files.Put("Scrivlet.Log", log);
  Wall({{"Ann", "first!"}, {"Bob", "second"}});
  platform::Result<LogWalk> walk = LogWalk::Open(files);
  ASSERT_TRUE(walk.ok());
  platform::Result<EntryRecords> found = MatchEntries(*walk, store);
  ASSERT_TRUE(found.ok());
  EXPECT_EQ((*found)[9]->poster.str(), "Bob");
  // Two blocks of 4096 bytes, which leaves room for records that lie across a block boundary.
  EXPECT_LE(walk->bytesRead(), 8192u);

  // An entry no record makes: the walk ends at the window, not the start.
  Wall({{"Sysop", "edited by hand"}});
  // A new walk, because the count of bytes read adds up over a walk's life and Restart does not
  // reset it.
  platform::Result<LogWalk> whole = LogWalk::Open(files);
  ASSERT_TRUE(whole.ok());
  // Without a log well past the window, reading it whole would also pass the limit below.
  ASSERT_GT(log.size(), 2 * kLogWindow);
  found = MatchEntries(*whole, store);
  ASSERT_TRUE(found.ok());
  EXPECT_FALSE((*found)[9]);
  // Blocks start at multiples of 4096 and the window need not, so the first block may reach back
  // before it. The author has no '@'; one would bring a second walk from the end and read the
  // window again.
  EXPECT_LE(whole->bytesRead(), kLogWindow + 8192);
}

TEST(SecondsBetween, AcrossDaysMonthsAndYears) {
  EXPECT_EQ(SecondsBetween({2026, 3, 7, 9, 5, 2}, {2026, 3, 7, 9, 6, 2}), 60);
  EXPECT_EQ(SecondsBetween({2026, 2, 28, 23, 59, 0}, {2026, 3, 1, 0, 1, 0}), 120);
  // 2024 has a February 29 between these dates, a whole day more than the same dates in 2026
  // above.
  EXPECT_EQ(SecondsBetween({2024, 2, 28, 23, 59, 0}, {2024, 3, 1, 0, 1, 0}), 86400 + 120);
  EXPECT_EQ(SecondsBetween({1999, 12, 31, 23, 59, 59}, {2000, 1, 1, 0, 0, 0}), 1);
  // The sign is kept when the times are given in reverse order.
  EXPECT_EQ(SecondsBetween({2026, 3, 7, 9, 6, 2}, {2026, 3, 7, 9, 5, 2}), -60);
}

// The last " (" opens the address, so "Ann@Far (1)" keeps its own brackets. Each number of the
// address is checked by its length, one to five digits: 65535 passes and 123456 does not. A dot
// must be followed by a point number, and nothing may come after the closing bracket.
TEST(RemoteAuthorOf, Table) {
  struct Case {
    std::string poster;
    std::optional<std::string> author;
  } cases[] = {
      {"Ann@Far BBS (21:1/100)", "Ann@Far BBS"},
      {"Ann@Far BBS (21:1/100.5)", "Ann@Far BBS"},
      {"Ann@Far (1) (2:250/0)", "Ann@Far (1)"},
      {"Ann@ (65535:65535/65535.65535)", "Ann@"},
      {"Ann (21:1/100)", std::nullopt},  // no board: a local caller's name
      {"Ann@Far (21:1)", std::nullopt},
      {"Ann@Far (21:1/100.)", std::nullopt},
      {"Ann@Far (21:1/100.5.6)", std::nullopt},
      {"Ann@Far (21:1/x)", std::nullopt},
      {"Ann@Far (123456:1/1)", std::nullopt},
      {"Ann@Far (21:1/100) ", std::nullopt},
      {"Ann@Far(21:1/100)", std::nullopt},
      {"Ann@Far ()", std::nullopt},
      {"Ann@Far", std::nullopt},
      {")", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.poster);
    // The result is a view into c.poster, which outlives it here; a temporary string would not.
    std::optional<std::string_view> author = RemoteAuthorOf(c.poster);
    ASSERT_EQ(author.has_value(), c.author.has_value());
    if (author) {
      EXPECT_EQ(std::string(*author), *c.author);
    }
  }
}

// Another board's poster makes its entry under the name without the
// address, and a local caller named like one still makes theirs.
TEST(RecordMadeEntry, AnotherBoardsPoster) {
  struct Case {
    const char* name;
    std::string poster, author;
    bool made;
  } cases[] = {
      {"shown without its address", "Ann@Far (21:1/100)", "Ann@Far", true},
      {"a point's address", "Ann@Far (21:1/100.1)", "Ann@Far", true},
      {"a local caller so named", "Ann@Far (21:1/100)", "Ann@Far (21:1/100)", true},
      {"another board's Ann", "Ann@Near (21:1/100)", "Ann@Far", false},
      {"no board in the name: nothing taken off", "Ann (21:1/100)", "Ann", false},
      {"no address: nothing taken off", "Ann@Far (the hub)", "Ann@Far", false},
      {"control bytes as blanks", "Ann\x1b@Far (21:1/100)", "Ann @Far", true},
  };
  // The message is the same in each case, so the author alone decides.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(RecordMadeEntry(RecordOf(c.poster, "hello there\r"), {c.author, "hello there"}),
              c.made);
  }
}

// Another board's posting goes on the wall by its time, so its record may
// follow those of newer entries: it is still found, and takes no record
// another entry took.
TEST_F(MatchTest, AnotherBoardsPostingPlacedBeforeNewerEntriesFindsItsRecord) {
  const std::string far = "Cat@Far (21:1/100)";
  struct Case {
    const char* name;
    std::string log;
    std::vector<WallEntry> wall;
    std::vector<std::string> posters;
  } cases[] = {
      {"logged after a newer local posting",
       Record("Ann", "first!\r") + Record("Bob", "second\r") + Record(far, "from afar"),
       {{"Ann", "first!"}, {"Cat@Far", "from afar"}, {"Bob", "second"}},
       {"Ann", far, "Bob"}},
      {"two of them, the same text",
       Record("Bob", "second\r") + Record(far, "from afar") + Record(far, "from afar"),
       {{"Cat@Far", "from afar"}, {"Cat@Far", "from afar"}, {"Bob", "second"}},
       {far, far, "Bob"}},
      {"its record rotated away",
       Record("Ann", "first!\r") + Record("Bob", "second\r"),
       {{"Ann", "first!"}, {"Cat@Far", "from afar"}, {"Bob", "second"}},
       {"Ann", "unknown", "Bob"}},
      // A local entry is matched in the log's order only, as always.
      {"a local entry never takes a record out of order",
       Record("Bob", "second\r") + Record("Ann", "first!\r"),
       {{"Ann", "first!"}, {"Bob", "second"}},
       {"unknown", "Bob"}},
  };
  // The walk in log order leaves Cat's entries without a record when theirs come after Bob's. A
  // second walk from the end then hands out the unused records of that form, the newest record to
  // the newest waiting entry. Ann's entry has no '@', so in the last case it gets no second try.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fake.files.files.clear();
    fake.files.Put("Scrivlet.Log", c.log);
    store = {};
    // Set against the end as Wall does it; Wall takes an initializer list and cannot be given the
    // case's vector.
    std::copy(c.wall.begin(), c.wall.end(), store.entries.end() - c.wall.size());
    EXPECT_EQ(Posters(), c.posters);
  }
  // The two postings of the same text took two records.
  fake.files.Put("Scrivlet.Log", Record("Bob", "second\r") + Record(far, "from afar") +
                                     Record(far, "from afar", "03/07/2026 at 09:06:00"));
  Wall({{"Cat@Far", "from afar"}, {"Cat@Far", "from afar"}, {"Bob", "second"}});
  platform::Result<EntryRecords> found = MatchEntries(fake.files, store);
  ASSERT_TRUE(found.ok());
  // Three entries fill slots 7 to 9, so the two from Cat are in 7 and 8.
  ASSERT_TRUE((*found)[7] && (*found)[8]);
  // Poster and text are equal in both records, so a list of names would look the same if one
  // record had been used twice. The offset tells them apart.
  EXPECT_NE((*found)[7]->offset, (*found)[8]->offset);
}

}  // namespace
}  // namespace wall
