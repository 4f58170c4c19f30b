// The word censor: every occurrence of a word from the sysop's list
// "BadWords.txt" in a posting becomes "<BEEP>", pass after pass, until no
// listed word is left. The posting is searched in upper case (code page
// 437's letters too, where it has their capitals); the words are
// compared as they stand in the file, so only words in capitals take effect.
#pragma once

#include <vector>

#include "platform/files.h"
#include "platform/status.h"
#include "shared/text/line_string.h"

namespace wall {

using text::LineString;

inline constexpr char kBadWordsFileName[] = "BadWords.txt";
inline constexpr char kBeepText[] = "<BEEP>";
inline constexpr std::size_t kBadWordLength = 10;
inline constexpr std::size_t kBadWordCount = 50;

// The words of the list: the first 10 bytes of each of its first 50 lines
// (CR LF, CR or a lone LF ends a line, since sysops write the list with any
// editor).
using BadWordTable = std::vector<LineString>;

// Reads the list; a missing file ends the run with run-time error 2.
platform::Result<BadWordTable> ReadBadWords(platform::Files& files);

// Replaces the words of `words` in `text`. Each pass replaces, for every
// word in turn, its leftmost occurrence; passes repeat until one changes
// nothing. A match made only of bytes of "<BEEP>"s the censor inserted is
// not taken, so that the passes always end; a match across the edge of one
// is. The text is cut at 255 bytes as it grows.
LineString CensorWords(const LineString& text, const BadWordTable& words);

// Reads the list and censors `text` with it.
platform::Result<LineString> CensorLine(platform::Files& files, const LineString& text);

}  // namespace wall
