// The one way both programs read a text file. A line is the bytes up to the
// next CR, at most 255 of them (the rest of a longer line is skipped); an LF
// right after the CR goes with it. Files that people write or edit with any
// editor, the wall among them, are read with a lone LF ending a line too
// (LineEnds::kCrOrLf). A Ctrl-Z byte or the physical end ends the file, and a read at the end gives
// an empty line. A number is the next run of bytes above 20 hex, after skipping bytes up to 20 hex
// (across line ends too), read as a signed decimal integer kept in 16 bits; at the end of the file
// it is 0.
//
// Read failures are kept: once one happens the file reads as ended, and
// status() tells the run-time error. A run that is not a number is kept the
// same way, as run-time error 106.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/files.h"
#include "shared/text/line_string.h"

namespace text {

class TextReader {
 public:
  enum class LineEnds {
    kCr,      // CR ends a line (an LF after it is dropped)
    kCrOrLf,  // CR, CR LF or a lone LF ends a line
  };

  TextReader(std::unique_ptr<platform::ReadableFile> file, std::string name,
             LineEnds ends = LineEnds::kCr);

  // Opens `path` for reading.
  static platform::Result<TextReader> Open(platform::Files& files, const std::string& path,
                                           LineEnds ends = LineEnds::kCr);

  bool AtEnd();
  LineString ReadLine();
  // Skips the rest of the current line, its line end included.
  void SkipLine();
  int16_t ReadNumber();
  // Ok, or the first failure met so far.
  platform::Status status() const { return status_; }

 private:
  static constexpr int kEnd = -1;
  int Peek();
  void Advance() { ++position_; }
  // Consumes the line end that `Peek()` shows, if it is one.
  bool TakeLineEnd();
  // Reads to the end of the current line, its line end included, keeping
  // what fits of its text in `line` (nothing when it is null).
  void ScanLine(LineString* line);

  std::unique_ptr<platform::ReadableFile> file_;
  std::string name_;
  LineEnds ends_;
  platform::Status status_;
  bool ended_ = false;
  std::size_t position_ = 0;
  std::size_t filled_ = 0;
  // Enough for a whole wall, and most other files, in one read.
  char buffer_[4096];
};

}  // namespace text
