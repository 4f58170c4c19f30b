/*
 * Reads a text file by lines or by numbers through one buffer. Peek refills the buffer and decides
 * where the text ends: at a Ctrl-Z, when no bytes are left, or on a read error; ended_ then makes
 * that final. The other readers look at bytes through Peek first, so the buffer's borders do not
 * show in their results. Errors are not returned by the read calls but kept in status_, where the
 * first one stays.
 */
#include "shared/text/text_reader.h"

#include <cstring>
#include <utility>

#include "platform/control_bytes.h"

namespace text {
namespace {

using platform::kBlank;
using platform::kCr;
using platform::kCtrlZ;
using platform::kLf;

}  // namespace

TextReader::TextReader(std::unique_ptr<platform::ReadableFile> file, std::string name,
                       LineEnds ends)
    : file_(std::move(file)), name_(std::move(name)), ends_(ends) {}

platform::Result<TextReader> TextReader::Open(platform::Files& files, const std::string& path,
                                              LineEnds ends) {
  SCRIV_ASSIGN(auto file, files.OpenForReading(path));
  // Fetched before the move below, which leaves `file` null.
  std::string name = file->name();
  return TextReader(std::move(file), std::move(name), ends);
}

int TextReader::Peek() {
  if (ended_) return kEnd;
  if (position_ == filled_) {
    auto got = file_->Read(buffer_, sizeof buffer_);
    if (!got.ok()) {
      if (status_.ok()) status_ = got.status();
      ended_ = true;
      return kEnd;
    }
    position_ = 0;
    filled_ = *got;
    if (filled_ == 0) {
      ended_ = true;
      return kEnd;
    }
  }
  // The cast keeps bytes from 80 hex up from turning into negative numbers.
  int byte = static_cast<unsigned char>(buffer_[position_]);
  if (byte == kCtrlZ) {
    ended_ = true;
    return kEnd;
  }
  return byte;
}

bool TextReader::AtEnd() { return Peek() == kEnd; }

bool TextReader::TakeLineEnd() {
  int byte = Peek();
  if (byte == kCr) {
    Advance();
    // This Peek may refill the buffer, so a CR LF split between two reads still counts as one line
    // end.
    if (Peek() == kLf) Advance();
    return true;
  }
  if (byte == kLf && ends_ == LineEnds::kCrOrLf) {
    Advance();
    return true;
  }
  return false;
}

void TextReader::ScanLine(LineString* line) {
  while (Peek() != kEnd) {
    if (TakeLineEnd()) return;
    // The run of text bytes from here, as far as the buffer holds them: up
    // to the first byte that may end the line or the file. The first byte
    // is text whatever it is (an LF that ends nothing). Each search is
    // bounded by what the one before found.
    const char* start = buffer_ + position_;
    // The loop's Peek has just seen a byte at `start`, so at least one byte lies before `stop` and
    // the search length cannot go below zero.
    const char* stop = buffer_ + filled_;
    auto before = [&](char byte) {
      const void* found = std::memchr(start + 1, byte, static_cast<std::size_t>(stop - start - 1));
      if (found) stop = static_cast<const char*>(found);
    };
    before(static_cast<char>(kCr));
    before(static_cast<char>(kCtrlZ));
    if (ends_ == LineEnds::kCrOrLf) before(static_cast<char>(kLf));
    // Bytes past the 255th are dropped by Append, but the scan still runs to the line end, so the
    // next read starts on the next line.
    if (line) line->Append(std::string_view(start, static_cast<std::size_t>(stop - start)));
    position_ = static_cast<std::size_t>(stop - buffer_);
  }
}

LineString TextReader::ReadLine() {
  LineString line;
  ScanLine(&line);
  return line;
}

void TextReader::SkipLine() { ScanLine(nullptr); }

// Skips blanks, control bytes and line ends, then takes the run of bytes up to the next of these.
// That closing byte is left unread, so a ReadLine afterwards gets the rest of the same line.
int16_t TextReader::ReadNumber() {
  while (Peek() != kEnd && Peek() <= kBlank) Advance();
  // Reaching the end gives 0 without an error, whereas a malformed word such as "12x" gives 0 and
  // sets status_.
  if (Peek() == kEnd) return 0;
  bool negative = false;
  bool digits = false;
  bool valid = true;
  bool first = true;
  uint16_t value = 0;
  for (int byte = Peek(); byte != kEnd && byte > kBlank; byte = Peek()) {
    Advance();
    // A sign counts only as the first byte, so "1-2" is invalid, and a sign alone fails for want
    // of digits.
    if (first && (byte == '+' || byte == '-')) {
      negative = byte == '-';
    } else if (byte >= '0' && byte <= '9') {
      // Wraps at 65536 instead of failing: "65535" comes back as -1 and "70000" as 4464.
      value = static_cast<uint16_t>(value * 10 + (byte - '0'));
      digits = true;
    } else {
      // The loop goes on after a bad byte, so the whole word is consumed and the next call starts
      // behind it.
      valid = false;
    }
    first = false;
  }
  if (!valid || !digits) {
    if (status_.ok())
      status_ = platform::Status::Failure(platform::ErrorNumber::kInvalidNumber, name_);
    return 0;
  }
  if (negative) value = static_cast<uint16_t>(-value);
  return static_cast<int16_t>(value);
}

}  // namespace text
