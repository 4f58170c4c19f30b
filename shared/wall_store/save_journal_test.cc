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

}  // namespace
}  // namespace wall
