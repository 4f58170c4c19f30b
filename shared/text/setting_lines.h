// The settings files of this system's own (not the DOS-era files a board
// brings): lines of a keyword and its value, keywords in any case, a line
// beginning with "#" (or a "#" after a blank) starting a comment, blank
// lines skipped, CR LF or LF ending lines. Every line is checked, and the
// first problem is one line for the sysop that names the file and the line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"
#include "platform/status.h"

namespace text {

inline constexpr std::size_t kMaxSettingsBytes = 64 * 1024;
inline constexpr std::size_t kMaxSettingsLines = 200;

struct SettingLine {
  std::size_t number = 0;  // from 1
  std::string keyword;     // lower case
  std::string_view value;  // its blanks trimmed; never empty
};

// What the caller makes of one line: nullopt when it is right, else what is
// wrong with it (the reader adds the file and the line).
using TakeSetting = std::function<std::optional<std::string>(const SettingLine& line)>;

// Reads `bytes` as the file `fileName`, giving each line of a keyword in
// `keywords` to `take` in the file's order. The errors: more than
// kMaxSettingsBytes or kMaxSettingsLines, a control byte (a tab aside), a
// keyword not in the list, a keyword twice (those in `repeatable` aside), a
// keyword without a value, and whatever `take` says.
std::optional<std::string> ReadSettingLines(std::string_view bytes, std::string_view fileName,
                                            std::initializer_list<std::string_view> keywords,
                                            std::initializer_list<std::string_view> repeatable,
                                            const TakeSetting& take);

// "FILE line N: WHAT"
std::string AtSettingLine(std::string_view fileName, std::size_t number, std::string_view what);

// The words of `text`, split at runs of blanks.
std::vector<std::string_view> SettingWords(std::string_view text);

// A settings file as read: its bytes (at most kMaxSettingsBytes + 1, which
// ReadSettingLines refuses), its name and its permission bits.
struct SettingsFile {
  std::string bytes;
  std::string name;
  std::optional<uint32_t> permissions;
};

// Reads `path` under its exact name (a file of this system's, so no copy in
// another case is looked for, and a door start in a folder without one
// reads no listing of the folder; a link is followed, as the sysop may keep
// the file elsewhere). nullopt for a missing file; a read failure is its
// run-time error.
platform::Result<std::optional<SettingsFile>> ReadSettingsFile(platform::Files& files,
                                                               const std::string& path);

}  // namespace text
