/*
 * Checks the reading rule of TextReader through tables of file contents and the lines or numbers
 * each must give. Most contents go into an in-memory file and are opened by ReaderOf, and AllLines
 * drains the reader until its end. The boundary tests build the reader by hand instead, around a
 * ShortReads that limits each read, so that the same contents arrive in pieces of different sizes
 * and must still give the same lines. FailingFile stands in for a disk that breaks after one byte.
 * Number and skip tests use one reader for several calls, since each call must leave the position
 * where the next one expects it.
 */
#include "shared/text/text_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/fake/fake_platform.h"

namespace text {
namespace {

// The reader outlives the local `files`, so a file opened from a MemFiles has to stay readable
// after the MemFiles is gone.
TextReader ReaderOf(const std::string& contents,
                    TextReader::LineEnds ends = TextReader::LineEnds::kCr) {
  platform::fake::MemFiles files;
  files.Put("f.txt", contents);
  auto reader = TextReader::Open(files, "f.txt", ends);
  return std::move(*reader);
}

// Takes the reader by value and uses it up. AtEnd is asked before each ReadLine because a read at
// the end gives an empty line, which could not be told from a real empty line in the file.
std::vector<std::string> AllLines(TextReader reader) {
  std::vector<std::string> lines;
  while (!reader.AtEnd()) lines.push_back(reader.ReadLine().str());
  return lines;
}

TEST(TextReader, LinesFollowTheReadingRule) {
  struct Case {
    const char* name;
    // Literals with a Ctrl-Z are split after it because a hex escape takes in every hex digit that
    // follows: "\x1aef" would be one escape, not Ctrl-Z and "ef".
    std::string contents;
    std::vector<std::string> lines;
  } cases[] = {
      {"CR LF lines", "ab\r\ncd\r\n", {"ab", "cd"}},
      {"CR alone ends a line", "ab\rcd", {"ab", "cd"}},
      {"LF alone does not", "ab\ncd\n", {"ab\ncd\n"}},
      {"LF before CR stays in the line", "ab\n\r\ncd", {"ab\n", "cd"}},
      {"empty lines count", "\r\n\r\nx\r\n", {"", "", "x"}},
      {"last line without line end", "ab\r\ncd", {"ab", "cd"}},
      {"Ctrl-Z ends the file",
       "ab\r\ncd\x1a"
       "ef\r\n",
       {"ab", "cd"}},
      {"Ctrl-Z at the start",
       "\x1a"
       "ab",
       {}},
      {"empty file", "", {}},
      {"one CR LF LF: the second LF is a line", "a\r\n\nb", {"a", "\nb"}},
      {"long line cut at 255, rest skipped",
       std::string(300, 'x') + "\r\nnext",
       {std::string(255, 'x'), "next"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(AllLines(ReaderOf(c.contents)), c.lines);
  }
}

// Only the pair CR LF counts as one line end. In "ab\n\rcd" the LF ends "ab" and the CR then ends
// an empty line, so three lines come out.
TEST(TextReader, LoneLfEndsLinesWhenAsked) {
  struct Case {
    const char* name;
    std::string contents;
    std::vector<std::string> lines;
  } cases[] = {
      {"mixed line ends", "ab\ncd\r\nef\rgh", {"ab", "cd", "ef", "gh"}},
      {"LF lines", "ab\ncd\n", {"ab", "cd"}},
      {"CR LF is one line end", "ab\r\ncd\r\n", {"ab", "cd"}},
      {"LF CR is two", "ab\n\rcd", {"ab", "", "cd"}},
      {"CR LF LF: the second LF ends an empty line", "a\r\n\nb", {"a", "", "b"}},
      {"empty LF lines count", "\n\nx\n", {"", "", "x"}},
      {"long line cut at 255, rest skipped up to its LF",
       std::string(300, 'x') + "\nnext",
       {std::string(255, 'x'), "next"}},
      {"Ctrl-Z still ends the file",
       "ab\n\x1a"
       "cd\n",
       {"ab"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(AllLines(ReaderOf(c.contents, TextReader::LineEnds::kCrOrLf)), c.lines);
  }
}

// Reads that give at most `most` bytes each, as a pipe or a slow disk may:
// the reader's buffer then ends anywhere in a line.
class ShortReads final : public platform::ReadableFileWrapper {
 public:
  ShortReads(std::unique_ptr<platform::ReadableFile> file, std::size_t most)
      : ReadableFileWrapper(std::move(file)), most_(most) {}
  platform::Result<std::size_t> Read(char* buffer, std::size_t n) override {
    // The smaller of the two keeps the read inside the caller's buffer. The limit has to be at
    // least 1, or no read would make progress.
    return target().Read(buffer, std::min(n, most_));
  }

 private:
  std::size_t most_;
};

// Lines longer than the reader's 4 KB buffer, and line ends on either side
// of a buffer's edge: the first 255 bytes are kept whole and in order, the
// rest of the line is skipped up to its end and no further.
TEST(TextReader, LongLinesAndLineEndsAtBufferEdges) {
  using Ends = TextReader::LineEnds;
  std::string letters;  // bytes that show a part read twice or out of order
  // The letters repeat every 26 bytes, so a shift by any other amount changes the text. In the
  // case that uses them, 3999 bytes and a CR LF come first, so the string starts at offset 4001
  // and the 4096-byte edge falls after its first 95 letters.
  for (int i = 0; i < 300; ++i) letters += static_cast<char>('a' + i % 26);
  const std::string a255(255, 'a');
  struct Case {
    const char* name;
    std::string contents;
    Ends ends;
    std::vector<std::string> lines;
  } cases[] = {
      {"CR the buffer's last byte, its LF the next's first",
       std::string(4095, 'a') + "\r\nnext",
       Ends::kCr,
       {a255, "next"}},
      {"CR LF the buffer's last two bytes",
       std::string(4094, 'a') + "\r\nnext",
       Ends::kCr,
       {a255, "next"}},
      {"line end the next buffer's first byte",
       std::string(4096, 'a') + "\r\nnext",
       Ends::kCr,
       {a255, "next"}},
      {"lone LF the buffer's last byte",
       std::string(4095, 'a') + "\nnext",
       Ends::kCrOrLf,
       {a255, "next"}},
      {"lone LF kept in the line under CR alone",
       std::string(4095, 'a') + "\nnext\r",
       Ends::kCr,
       {a255}},
      {"Ctrl-Z the third buffer's first byte",
       std::string(8192, 'a') + "\x1a" + "more\r\n",
       Ends::kCr,
       {a255}},
      {"Ctrl-Z after a CR at the edge",
       std::string(4095, 'a') + "\r\x1a\nnext",
       Ends::kCrOrLf,
       {a255}},
      {"a line's kept part across the edge",
       std::string(3999, 'p') + "\r\n" + letters + "\r\n",
       Ends::kCr,
       {std::string(255, 'p'), letters.substr(0, 255)}},
      {"255 and 256 bytes",
       std::string(255, 'x') + "\r\n" + std::string(256, 'y') + "\r\n",
       Ends::kCr,
       {std::string(255, 'x'), std::string(255, 'y')}},
      {"a 100 KB line, then short lines",
       std::string(100000, 'q') + "\r\nb\rc\n",
       Ends::kCrOrLf,
       {std::string(255, 'q'), "b", "c"}},
      {"a 100 KB last line without an end",
       "first\n" + std::string(100000, 'q'),
       Ends::kCrOrLf,
       {"first", std::string(255, 'q')}},
  };
  for (const Case& c : cases) {
    // Full reads put the edge at 4096, where the cases aim it. Reads of 7 end at 4095 instead (585
    // times 7), and reads of 1 put an edge between every two bytes, CR and LF included.
    for (std::size_t most : {std::size_t{4096}, std::size_t{7}, std::size_t{1}}) {
      SCOPED_TRACE(std::string(c.name) + ", reads of " + std::to_string(most));
      platform::fake::MemFiles files;
      files.Put("f.txt", c.contents);
      auto file = files.OpenForReading("f.txt");
      ASSERT_TRUE(file.ok());
      TextReader reader(std::make_unique<ShortReads>(std::move(*file), most), "f.txt", c.ends);
      EXPECT_EQ(AllLines(std::move(reader)), c.lines);
    }
  }
}

TEST(TextReader, SkipLinePassesALongLineAcrossBuffers) {
  // The number ends at the blank, leaving 10000 bytes to skip, which takes the reader past the
  // edges at 4096 and 8192.
  TextReader reader = ReaderOf("7 " + std::string(10000, 'z') + "\r\n8\r\n");
  EXPECT_EQ(reader.ReadNumber(), 7);
  reader.SkipLine();
  EXPECT_EQ(reader.ReadNumber(), 8);
  // Had the skip stopped early, the second ReadNumber would have met a run of z and kept error
  // 106.
  EXPECT_TRUE(reader.status().ok());
}

TEST(TextReader, ReadAtTheEndGivesAnEmptyLine) {
  TextReader reader = ReaderOf("only\r\n");
  EXPECT_EQ(reader.ReadLine().str(), "only");
  EXPECT_TRUE(reader.AtEnd());
  EXPECT_EQ(reader.ReadLine().str(), "");
  // Finding no number at the end is no error, unlike a run that is not a number: it gives 0 and
  // the status stays ok.
  EXPECT_EQ(reader.ReadNumber(), 0);
  EXPECT_TRUE(reader.status().ok());
}

// Values wrap to 16 bits: 65551 less 65536 is 15, and -32769 plus 65536 is 32767. Ctrl-Z is 1A
// hex, inside the range skipped before a number, so the reader must test for the end before it
// skips; otherwise "\x1a 5" would give 5.
TEST(TextReader, Numbers) {
  struct Case {
    const char* name;
    std::string contents;
    // A trailing 0 in a list is a read made at the end of the file.
    std::vector<int> numbers;
  } cases[] = {
      {"plain", "14\r\n10\r\n", {14, 10}},
      {"blanks and tabs first", "  \t12\r\n", {12}},
      {"across empty lines", "\r\n\r\n7", {7, 0}},
      {"signs", "-3 +4", {-3, 4}},
      {"kept in 16 bits", "65551 -32769", {15, 32767}},
      {"Ctrl-Z before a number", "\x1a 5", {0}},
      {"run ends at Ctrl-Z",
       "12\x1a"
       "34",
       {12, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TextReader reader = ReaderOf(c.contents);
    for (int expected : c.numbers) EXPECT_EQ(reader.ReadNumber(), expected);
    EXPECT_TRUE(reader.status().ok());
  }
}

TEST(TextReader, NotANumberIsError106) {
  // The whole run up to a blank or the end has to be a number: "12abc" does not give 12, "1-2" is
  // not two numbers, and a sign needs a digit.
  for (const char* contents : {"x", "12abc", "-", "+", "1-2", "$E"}) {
    SCOPED_TRACE(contents);
    TextReader reader = ReaderOf(contents);
    // The returned value is ignored; the status alone tells that the run was bad.
    reader.ReadNumber();
    ASSERT_FALSE(reader.status().ok());
    EXPECT_EQ(platform::ToInt(reader.status().ending().error), 106);
    EXPECT_EQ(reader.status().ending().report, "Run-time error 106: invalid numeric format: f.txt");
  }
}

TEST(TextReader, SkipLineTakesTheLineEnd) {
  TextReader reader = ReaderOf("12 rest of line\r\nnext\r\n");
  EXPECT_EQ(reader.ReadNumber(), 12);
  // ReadNumber stops at the blank after 12, still on the first line. If the skip left the LF
  // behind, the next line would read as "\nnext".
  reader.SkipLine();
  EXPECT_EQ(reader.ReadLine().str(), "next");
}

TEST(TextReader, SkipLineTakesALoneLfWhenAsked) {
  TextReader lf = ReaderOf("12 rest\nnext\n", TextReader::LineEnds::kCrOrLf);
  EXPECT_EQ(lf.ReadNumber(), 12);
  // A skip that stopped before the LF would make the next ReadLine give an empty line.
  lf.SkipLine();
  EXPECT_EQ(lf.ReadLine().str(), "next");
  // Under CR alone the LF is part of the line, and the skip runs to the end.
  TextReader cr = ReaderOf("12 rest\nnext\n");
  EXPECT_EQ(cr.ReadNumber(), 12);
  cr.SkipLine();
  EXPECT_TRUE(cr.AtEnd());
}

// A read failure ends the file and is kept as the reader's status.
class FailingFile final : public platform::ReadableFile {
 public:
  platform::Result<std::size_t> Read(char* buffer, std::size_t n) override {
    // The first call hands over one good byte and later calls fail, so the failure comes in the
    // middle of a line.
    if (calls_++ == 0) {
      buffer[0] = 'a';
      return std::size_t{n > 0 ? 1u : 0u};
    }
    return platform::Status::Failure(platform::ErrorNumber::kReadFault, "bad.txt");
  }
  platform::Status Seek(uint64_t) override { return platform::Status::Ok(); }
  platform::Result<uint64_t> Size() override { return uint64_t{1}; }
  platform::Status Sync() override { return platform::Status::Ok(); }
  const std::string& name() const override { return name_; }

 private:
  std::string name_ = "bad.txt";
  int calls_ = 0;
};

TEST(TextReader, ReadFailureEndsTheFileAndIsKept) {
  TextReader reader(std::make_unique<FailingFile>(), "bad.txt");
  // The failure acts as the end of the file, so the byte read before it is still given as a line;
  // only the status tells this from a normal end.
  EXPECT_EQ(reader.ReadLine().str(), "a");
  EXPECT_TRUE(reader.AtEnd());
  ASSERT_FALSE(reader.status().ok());
  EXPECT_EQ(platform::ToInt(reader.status().ending().error), 100);
}

// Lines and line ends that straddle the end of a read: a full 4096-byte
// read (the reader's buffer) and reads of a few bytes put the boundary
// inside a 255- or 256-byte line, between CR and LF, and on a Ctrl-Z.
TEST(TextReader, LinesAcrossReadsReadAsInOne) {
  // Has to equal the size of the reader's buffer, or full reads would no longer end where the
  // cases place the boundary.
  constexpr std::size_t kRead = 4096;
  // Fills the file up to `at` bytes before the boundary with short lines.
  auto lead = [](std::size_t at) {
    // With `at` 100 the text must be 3996 bytes: 398 short lines make 3980, and a line of 14 p
    // with its CR LF fills the last 16.
    std::string text;
    while (text.size() + 20 <= kRead - at) text += "12345678\r\n";
    // The loop leaves 10 to 19 bytes to fill, so this line has 8 to 17 p and the subtraction
    // cannot go below zero.
    text += std::string(kRead - at - text.size() - 2, 'p') + "\r\n";
    return text;
  };
  struct Case {
    const char* name;
    // With 100, a 255-byte line has 100 bytes in the first full read and 155 in the next.
    std::size_t before;  // bytes of the tail that come before the boundary
    std::string tail;
    TextReader::LineEnds ends;
    std::vector<std::string> lines;  // the lines of the tail
  } cases[] = {
      {"255 bytes, split",
       100,
       std::string(255, 'a') + "\r\nz",
       TextReader::LineEnds::kCr,
       {std::string(255, 'a'), "z"}},
      {"256 bytes, split, the last one cut",
       200,
       std::string(255, 'a') + "b\r\nz",
       TextReader::LineEnds::kCr,
       {std::string(255, 'a'), "z"}},
      {"256 bytes, the cut byte after the boundary",
       255,
       std::string(255, 'a') + "b\r\nz",
       TextReader::LineEnds::kCr,
       {std::string(255, 'a'), "z"}},
      {"CR before the boundary, LF after", 4, "abc\r\nz", TextReader::LineEnds::kCr, {"abc", "z"}},
      {"CR before, LF after, LF lines", 4, "abc\r\nz", TextReader::LineEnds::kCrOrLf, {"abc", "z"}},
      {"lone LF after the boundary is text", 3, "abc\nz\r", TextReader::LineEnds::kCr, {"abc\nz"}},
      {"lone LF after the boundary ends a line",
       3,
       "abc\nz\r",
       TextReader::LineEnds::kCrOrLf,
       {"abc", "z"}},
      {"Ctrl-Z first after the boundary",
       4,
       "abc\n\x1a"
       "z\r\n",
       TextReader::LineEnds::kCrOrLf,
       {"abc"}},
      {"Ctrl-Z last before the boundary",
       4,
       "abc\x1a"
       "z\r\n",
       TextReader::LineEnds::kCr,
       {"abc"}},
      {"long line skipped across the boundary",
       10,
       std::string(600, 'x') + "\r\nz",
       TextReader::LineEnds::kCr,
       {std::string(255, 'x'), "z"}},
  };
  for (const Case& c : cases) {
    const std::string head = lead(c.before);
    // The last line of the head takes 10 to 19 bytes and the others 10 each, so dividing by 10
    // counts them all: 3996 gives 399.
    std::vector<std::string> expected(head.size() / 10, "12345678");
    // Works the p count back from the size: 3996 less 398 lines of 10 and less the CR LF is 14.
    expected.back() = std::string(head.size() - 10 * (expected.size() - 1) - 2, 'p');
    expected.insert(expected.end(), c.lines.begin(), c.lines.end());
    for (std::size_t most : {kRead, std::size_t{7}, std::size_t{1}}) {
      SCOPED_TRACE(std::string(c.name) + ", reads of " + std::to_string(most));
      platform::fake::MemFiles files;
      files.Put("f.txt", head + c.tail);
      auto file = files.OpenForReading("f.txt");
      ASSERT_TRUE(file.ok());
      TextReader reader(std::make_unique<ShortReads>(std::move(*file), most), "f.txt", c.ends);
      EXPECT_EQ(AllLines(std::move(reader)), expected);
    }
  }
}

}  // namespace

}  // namespace text
