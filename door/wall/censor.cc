#include "door/wall/censor.h"

#include <array>
#include <string_view>

#include "platform/ascii.h"
#include "shared/text/text_reader.h"

namespace wall {
namespace {

// Upper case for the search: ASCII, and code page 437's letters that have
// an upper-case form in it (the others match only themselves).
char SearchCase(char c) {
  switch (static_cast<uint8_t>(c)) {
    case 0x87:
      return '\x80';  // c cedilla
    case 0x81:
      return '\x9a';  // u diaeresis
    case 0x82:
      return '\x90';  // e acute
    case 0x84:
      return '\x8e';  // a diaeresis
    case 0x86:
      return '\x8f';  // a ring
    case 0x91:
      return '\x92';  // ae
    case 0x94:
      return '\x99';  // o diaeresis
    case 0xa4:
      return '\xa5';  // n tilde
    default:
      return platform::UpperCase(c);
  }
}

// The text being censored, its upper-case twin, and which of its bytes the
// censor inserted.
class WorkingText {
 public:
  explicit WorkingText(const LineString& text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
      bytes_.Append(static_cast<char>(text[i]));
      twin_.Append(SearchCase(static_cast<char>(text[i])));
      inserted_[i] = false;
    }
  }

  // Replaces the leftmost occurrence of `word` that holds at least one byte
  // of the posting itself; false when there is none.
  bool ReplaceFirst(const LineString& word) {
    std::string_view twin = twin_.view();
    std::string_view w = word.view();
    if (w.empty() || w.size() > twin.size()) return false;
    for (std::size_t p = twin.find(w); p != std::string_view::npos; p = twin.find(w, p + 1)) {
      if (!AllInserted(p, w.size())) {
        Replace(p, w.size());
        return true;
      }
    }
    return false;
  }

  const LineString& bytes() const { return bytes_; }

 private:
  bool AllInserted(std::size_t p, std::size_t n) const {
    for (std::size_t i = p; i < p + n; ++i) {
      if (!inserted_[i]) return false;
    }
    return true;
  }

  void Replace(std::size_t p, std::size_t n) {
    std::string_view beep = kBeepText;
    std::string_view old = bytes_.view();
    LineString bytes(old.substr(0, p));
    std::array<bool, LineString::kCapacity> inserted{};
    for (std::size_t i = 0; i < p; ++i) inserted[i] = inserted_[i];
    for (char c : beep) {
      if (bytes.size() == LineString::kCapacity) break;
      inserted[bytes.size()] = true;
      bytes.Append(c);
    }
    for (std::size_t i = p + n; i < old.size() && bytes.size() < LineString::kCapacity; ++i) {
      inserted[bytes.size()] = inserted_[i];
      bytes.Append(old[i]);
    }
    bytes_ = bytes;
    inserted_ = inserted;
    twin_ = LineString();
    for (char c : bytes_.view()) twin_.Append(SearchCase(c));
  }

  LineString bytes_;
  LineString twin_;
  std::array<bool, LineString::kCapacity> inserted_{};
};

}  // namespace

platform::Result<BadWordTable> ReadBadWords(platform::Files& files) {
  SCRIV_ASSIGN(
      text::TextReader reader,
      text::TextReader::Open(files, kBadWordsFileName, text::TextReader::LineEnds::kCrOrLf));
  BadWordTable words;
  while (words.size() < kBadWordCount && !reader.AtEnd()) {
    LineString word = reader.ReadLine();
    word.Truncate(kBadWordLength);
    words.push_back(word);
  }
  SCRIV_TRY(reader.status());
  return words;
}

LineString CensorWords(const LineString& text, const BadWordTable& words) {
  WorkingText working(text);
  bool changed = true;
  while (changed) {
    changed = false;
    for (const LineString& word : words) {
      if (working.ReplaceFirst(word)) changed = true;
    }
  }
  return working.bytes();
}

platform::Result<LineString> CensorLine(platform::Files& files, const LineString& text) {
  SCRIV_ASSIGN(BadWordTable words, ReadBadWords(files));
  return CensorWords(text, words);
}

}  // namespace wall
