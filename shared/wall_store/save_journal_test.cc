#include "shared/wall_store/save_journal.h"

#include <gtest/gtest.h>

namespace wall {
namespace {

SaveJournal Sample() {
  SaveJournal journal;
  journal.logSize = 1234567;
  journal.record = "Joe on 03/07/2026 at 09:05:02 entered:\r\nhello\r\r\n";
  journal.wall = std::string(18 * 2, '\r') + "Joe\r\nhello\r\r\n";
  return journal;
}

SaveJournal SampleRemoval() {
  SaveJournal journal = Sample();
  journal.kind = JournalKind::kRemoval;
  journal.record = "03/07/2026 09:10:00 removed entry 10 (scrivcfg --remove)\r\nJoe\r\nhello\r\n";
  return journal;
}

bool Same(const SaveJournal& a, const SaveJournal& b) {
  return a.kind == b.kind && a.logSize == b.logSize && a.record == b.record && a.wall == b.wall;
}

TEST(SaveJournal, ReadsBackWhatWasWritten) {
  for (SaveJournal journal : {Sample(), SampleRemoval(), SaveJournal{},
                              SaveJournal{JournalKind::kPosting, 0, "", "\r\n\x1a\xff"}}) {
    std::optional<SaveJournal> read = DecodeJournal(EncodeJournal(journal));
    ASSERT_TRUE(read.has_value());
    EXPECT_TRUE(Same(*read, journal));
  }
}

// A journal whose writer was killed is any prefix of it; one whose blocks
// never reached the disk has bytes changed. Neither may pass for a save.
TEST(SaveJournal, NoCutOrChangedJournalIsTakenForOne) {
  for (const SaveJournal& sample : {Sample(), SampleRemoval()}) {
    const std::string whole = EncodeJournal(sample);
    for (std::size_t size = 0; size < whole.size(); ++size) {
      EXPECT_FALSE(DecodeJournal(whole.substr(0, size))) << "cut to " << size;
    }
    for (std::size_t at = 0; at < whole.size(); ++at) {
      std::string changed = whole;
      changed[at] = static_cast<char>(changed[at] ^ 0x01);
      EXPECT_FALSE(DecodeJournal(changed)) << "byte " << at;
    }
    EXPECT_FALSE(DecodeJournal(whole + "x"));
  }
}

// A removal's journal must never complete as a posting (its record would
// land in the log) nor the other way round.
TEST(SaveJournal, ItsKindCannotBeSwapped) {
  for (const SaveJournal& sample : {Sample(), SampleRemoval()}) {
    std::string bytes = EncodeJournal(sample);
    const bool removal = sample.kind == JournalKind::kRemoval;
    std::string_view from = removal ? "Scrivlet removal 1\r\n" : "Scrivlet save 1\r\n";
    std::string_view to = removal ? "Scrivlet save 1\r\n" : "Scrivlet removal 1\r\n";
    bytes.replace(0, from.size(), to);
    EXPECT_FALSE(DecodeJournal(bytes)) << bytes;
  }
}

TEST(SaveJournal, ForeignFilesAreNoJournal) {
  const char* cases[] = {
      "",
      "Scrivlet save 1\r\n",
      "Scrivlet save 1\r\n0\r\n0\r\n0\r\n",
      // Sizes past the file, and past what 64 bits hold.
      "Scrivlet save 1\r\n0\r\n99999999999999999999\r\n0\r\n0\r\n",
      "Scrivlet save 1\r\n0\r\n18446744073709551615\r\n1\r\n0\r\nx",
      "Scrivlet save 1\r\n-1\r\n0\r\n0\r\n0\r\n",
      "Scrivlet save 1\r\n 0\r\n0\r\n0\r\n0\r\n",
      "Scrivlet save 1\n0\n0\n0\n0\n",
      "Joe\r\nhello\r\n",
  };
  for (const char* bytes : cases) EXPECT_FALSE(DecodeJournal(bytes)) << bytes;
}

SaveJournal WithCompanions(JournalKind kind) {
  SaveJournal journal = kind == JournalKind::kRemoval ? SampleRemoval() : Sample();
  // Any bytes at all: a queue of packets holds NULs, CR LF and 8-bit bytes.
  journal.companions = {{"Echomail.dup", "ABCD1234 1:2/3\r\n"},
                        {"Echomail.que", std::string("\0\r\n\x1a\xff pkt", 9)},
                        {"empty-one_1", ""}};
  return journal;
}

bool SameWithCompanions(const SaveJournal& a, const SaveJournal& b) {
  return Same(a, b) && a.companions == b.companions;
}

// A journal an earlier version wrote, byte for byte: it still decodes, and
// a save without companions still writes exactly that.
TEST(SaveJournal, WithoutCompanionsItIsTheFirstFormatByteForByte) {
  const std::string wall = std::string(36, '\r') + "Joe\r\nhello\r\r\n";
  struct Case {
    const char* name;
    SaveJournal journal;
    std::string bytes;
  } cases[] = {
      {"posting", Sample(),
       "Scrivlet save 1\r\n1234567\r\n48\r\n49\r\n628cd8453a9b6c14\r\n"
       "Joe on 03/07/2026 at 09:05:02 entered:\r\nhello\r\r\n" +
           wall},
      {"removal", SampleRemoval(),
       "Scrivlet removal 1\r\n1234567\r\n70\r\n49\r\n8b06343e30cf28fa\r\n"
       "03/07/2026 09:10:00 removed entry 10 (scrivcfg --remove)\r\nJoe\r\nhello\r\n" +
           wall},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(EncodeJournal(c.journal), c.bytes);
    std::optional<SaveJournal> read = DecodeJournal(c.bytes);
    ASSERT_TRUE(read.has_value());
    EXPECT_TRUE(SameWithCompanions(*read, c.journal));
  }
}

TEST(SaveJournal, CompanionsReadBackAsWritten) {
  for (JournalKind kind : {JournalKind::kPosting, JournalKind::kRemoval}) {
    SaveJournal journal = WithCompanions(kind);
    std::optional<SaveJournal> read = DecodeJournal(EncodeJournal(journal));
    ASSERT_TRUE(read.has_value());
    EXPECT_TRUE(SameWithCompanions(*read, journal));
    // A big companion, as a full queue is.
    journal.companions[1].contents = std::string(1024 * 1024, '\xfe');
    read = DecodeJournal(EncodeJournal(journal));
    ASSERT_TRUE(read.has_value());
    EXPECT_TRUE(SameWithCompanions(*read, journal));
  }
}

// As for the first format: no prefix of a journal with companions, and no
// journal with one byte changed, passes for one; nor does one whose
// companions' contents were moved from one to the other.
TEST(SaveJournal, NoCutOrChangedJournalWithCompanionsIsTakenForOne) {
  for (JournalKind kind : {JournalKind::kPosting, JournalKind::kRemoval}) {
    const std::string whole = EncodeJournal(WithCompanions(kind));
    for (std::size_t size = 0; size < whole.size(); ++size) {
      EXPECT_FALSE(DecodeJournal(whole.substr(0, size))) << "cut to " << size;
    }
    for (std::size_t at = 0; at < whole.size(); ++at) {
      std::string changed = whole;
      changed[at] = static_cast<char>(changed[at] ^ 0x01);
      EXPECT_FALSE(DecodeJournal(changed)) << "byte " << at;
    }
    EXPECT_FALSE(DecodeJournal(whole + "x"));
    SaveJournal moved = WithCompanions(kind);
    std::string shifted = EncodeJournal(moved);
    moved.companions[0].contents += moved.companions[1].contents.substr(0, 1);
    moved.companions[1].contents.erase(0, 1);
    std::string header = EncodeJournal(moved);
    // The sizes of the other journal with this one's sum and bytes.
    std::string forged = header.substr(0, header.find("\r\n", header.find("Echomail.que")));
    forged += shifted.substr(shifted.find("\r\n", shifted.find("Echomail.que")));
    EXPECT_FALSE(DecodeJournal(forged));
  }
}

// A journal is any bytes left in the folder. One that would name a file
// outside the folder, a hidden one, or hold more companions than a save
// makes is no journal, however its sum came out.
TEST(SaveJournal, HostileCompanionHeadersAreNoJournal) {
  auto withNames = [](std::vector<std::string> names) {
    SaveJournal journal = Sample();
    for (const std::string& name : names) journal.companions.push_back({name, "x"});
    return EncodeJournal(journal);
  };
  auto withCount = [](const std::string& count) {
    std::string bytes = EncodeJournal(WithCompanions(JournalKind::kPosting));
    std::size_t at = bytes.find("\r\n3\r\n") + 2;
    return bytes.replace(at, 1, count);
  };
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"a path", withNames({"../Scrivlet.cfg"})},
      {"an absolute path", withNames({"/etc/passwd"})},
      {"a hidden name (the journal's own)", withNames({".Scrivlet.save"})},
      {"an empty name", withNames({""})},
      {"a name with a blank", withNames({"Echo mail.dup"})},
      {"a name of 65 bytes", withNames({std::string(65, 'a')})},
      {"a CR in the name", withNames({"Echo\rmail"})},
      {"more companions than a save makes",
       withNames({"a1", "a2", "a3", "a4", "a5", "a6", "a7", "a8", "a9"})},
      {"a count of none in the second format", withCount("0")},
      {"a count past what 64 bits hold", withCount("99999999999999999999")},
      {"a count larger than the names given", withCount("4")},
      {"a count smaller than the names given", withCount("2")},
      {"a second format without companions",
       "Scrivlet save 2\r\n0\r\n0\r\n0\r\n0\r\ncbf29ce484222325\r\n"},
      {"a size past the file",
       "Scrivlet save 2\r\n0\r\n0\r\n0\r\n1\r\nEchomail.dup\r\n18446744073709551615\r\n0\r\n"},
  };
  for (const Case& c : cases) EXPECT_FALSE(DecodeJournal(c.bytes)) << c.name;
  // The names a save may give.
  for (const char* name : {"Echomail.dup", "Echomail.que", "a", "A-b_c.9"}) {
    EXPECT_TRUE(IsCompanionName(name)) << name;
    EXPECT_TRUE(DecodeJournal(withNames({name}))) << name;
  }
}

}  // namespace
}  // namespace wall
