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
    if (Peek() == kLf) Advance();
    return true;
  }
  if (byte == kLf && ends_ == LineEnds::kCrOrLf) {
    Advance();
    return true;
  }
  return false;
}

std::size_t TextReader::RunInBuffer() const {
  const char* start = buffer_ + position_;
  std::size_t run = filled_ - position_;
  // Each search stops where an earlier one found its byte.
  auto cut = [&](char stop) {
    if (const void* found = std::memchr(start, stop, run)) {
      run = static_cast<std::size_t>(static_cast<const char*>(found) - start);
    }
  };
  cut(static_cast<char>(kCr));
  if (ends_ == LineEnds::kCrOrLf) cut(static_cast<char>(kLf));
  cut(static_cast<char>(kCtrlZ));
  return run;
}

template <typename Take>
void TextReader::PassLine(Take take) {
  // Peek fills the buffer when it is used up and stops at the file's end.
  while (Peek() != kEnd && !TakeLineEnd()) {
    std::size_t run = RunInBuffer();
    take(std::string_view(buffer_ + position_, run));
    position_ += run;
  }
}

LineString TextReader::ReadLine() {
  LineString line;
  PassLine([&line](std::string_view run) {
    if (line.size() < LineString::kCapacity) line.Append(run);
  });
  return line;
}

void TextReader::SkipLine() {
  PassLine([](std::string_view) {});
}

int16_t TextReader::ReadNumber() {
  while (Peek() != kEnd && Peek() <= kBlank) Advance();
  if (Peek() == kEnd) return 0;
  bool negative = false;
  bool digits = false;
  bool valid = true;
  bool first = true;
  uint16_t value = 0;
  for (int byte = Peek(); byte != kEnd && byte > kBlank; byte = Peek()) {
    Advance();
    if (first && (byte == '+' || byte == '-')) {
      negative = byte == '-';
    } else if (byte >= '0' && byte <= '9') {
      value = static_cast<uint16_t>(value * 10 + (byte - '0'));
      digits = true;
    } else {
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
