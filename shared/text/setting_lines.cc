/*
 * Reads settings files and parses their keyword and value lines. ReadSettingsFile only fetches the
 * bytes, the name and the permissions; ReadSettingLines then walks the bytes once, checks each
 * line before handing it to the take callback, and stops at the first problem, which it returns as
 * text. Values and words are views into the bytes passed in, so those bytes must outlive them.
 */
#include "shared/text/setting_lines.h"

#include <algorithm>
#include <map>
#include <memory>

namespace text {
namespace {

bool Blank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view text) {
  while (!text.empty() && Blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && Blank(text.back())) text.remove_suffix(1);
  return text;
}

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    // Only A to Z change, by the fixed ASCII distance of 32 ('A' 65 to 'a' 97); bytes from 80 hex
    // up stay as they are, whatever the locale.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  return out;
}

bool Listed(std::initializer_list<std::string_view> list, std::string_view word) {
  return std::find(list.begin(), list.end(), word) != list.end();
}

}  // namespace

std::string AtSettingLine(std::string_view fileName, std::size_t number, std::string_view what) {
  return std::string(fileName) + " line " + std::to_string(number) + ": " + std::string(what);
}

std::vector<std::string_view> SettingWords(std::string_view text) {
  std::vector<std::string_view> words;
  while (true) {
    text = Trim(text);
    if (text.empty()) return words;
    std::size_t end = 0;
    while (end < text.size() && !Blank(text[end])) ++end;
    words.push_back(text.substr(0, end));
    text.remove_prefix(end);
  }
}

// Lines ahead of a faulty one have already gone to `take` when the error comes back, so a caller
// has to expect settings that are only partly taken.
std::optional<std::string> ReadSettingLines(std::string_view bytes, std::string_view fileName,
                                            std::initializer_list<std::string_view> keywords,
                                            std::initializer_list<std::string_view> repeatable,
                                            const TakeSetting& take) {
  if (bytes.size() > kMaxSettingsBytes) {
    return std::string(fileName) + ": longer than " + std::to_string(kMaxSettingsBytes) + " bytes";
  }
  std::string known;
  for (std::string_view k : keywords) known += (known.empty() ? "" : ", ") + std::string(k);
  std::map<std::string, std::size_t, std::less<>> firstLines;
  std::size_t number = 0;
  while (!bytes.empty()) {
    ++number;
    std::size_t end = bytes.find('\n');
    std::string_view line = bytes.substr(0, end);
    // The last line may lack its LF; the rest is then consumed whole, which ends the loop.
    bytes.remove_prefix(end == std::string_view::npos ? bytes.size() : end + 1);
    // A CR is dropped only in front of an LF. One that ends the file without an LF stays in the
    // line and fails below as a control byte.
    if (end != std::string_view::npos && !line.empty() && line.back() == '\r') {
      line.remove_suffix(1);
    }
    auto fail = [&](std::string_view what) { return AtSettingLine(fileName, number, what); };
    if (number > kMaxSettingsLines) {
      return fail("more than " + std::to_string(kMaxSettingsLines) + " lines");
    }
    // Runs before comments are removed, so a control byte inside a comment is an error as well.
    for (char c : line) {
      auto u = static_cast<unsigned char>(c);
      if ((u < 0x20 && c != '\t') || u == 0x7F) return fail("a control byte");
    }
    line = Trim(line);
    if (line.empty() || line.front() == '#') continue;
    for (std::size_t i = 1; i < line.size(); ++i) {
      // A "#" inside a word is part of the value: "key a#b # note" keeps "a#b" and loses only the
      // note. The trimmed line starts with a non-blank byte, so a keyword is always left over.
      if (line[i] == '#' && Blank(line[i - 1])) {
        line = Trim(line.substr(0, i));
        break;
      }
    }
    std::size_t split = 0;
    while (split < line.size() && !Blank(line[split])) ++split;
    SettingLine setting{number, Lower(line.substr(0, split)), Trim(line.substr(split))};
    if (!Listed(keywords, setting.keyword)) {
      // Quotes the keyword as the file spells it, not the lower-case form used for matching.
      return fail("\"" + std::string(line.substr(0, split)) + "\" is not a keyword (" + known +
                  ")");
    }
    if (!Listed(repeatable, setting.keyword)) {
      // try_emplace leaves an existing entry alone, so the map still holds the first line's number
      // for the message.
      auto [seen, first] = firstLines.try_emplace(setting.keyword, number);
      if (!first) {
        return fail("a second " + setting.keyword + " line (the first is line " +
                    std::to_string(seen->second) + ")");
      }
    }
    // Checked ahead of `take`, which may therefore rely on a value that is not empty.
    if (setting.value.empty()) return fail(setting.keyword + " without a value");
    if (std::optional<std::string> problem = take(setting)) return fail(*problem);
  }
  return std::nullopt;
}

platform::Result<std::optional<SettingsFile>> ReadSettingsFile(platform::Files& files,
                                                               const std::string& path) {
  // The exact look refuses a link; a link is then opened and followed the
  // usual way.
  auto exact = files.OpenIfThere(path);
  // Success with a null file inside means that nothing is there, which is not an error.
  if (exact.ok() && !*exact) return std::optional<SettingsFile>();
  // Whatever made the exact look fail, the ordinary open gets its try, and its status is the one
  // reported.
  auto opened = exact.ok() ? std::move(exact) : files.OpenForReading(path);
  if (!opened.ok()) {
    if (platform::IsMissingFile(opened.status())) return std::optional<SettingsFile>();
    return opened.status();
  }
  platform::ReadableFile& file = **opened;
  SettingsFile read;
  // One byte past the limit tells a file that is too long.
  SCRIV_ASSIGN(read.bytes, file.ReadUpTo(kMaxSettingsBytes + 1));
  read.name = file.name();
  read.permissions = file.Permissions();
  return std::optional<SettingsFile>(std::move(read));
}

}  // namespace text
