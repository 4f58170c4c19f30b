// DOOR.SYS files for tests: the lines a test cares about, filler elsewhere.
#pragma once

#include <map>
#include <string>

namespace testing_support {

// A DOOR.SYS of `count` lines, each ended by `end` (CR LF unless given): line
// n is `lines[n]` where given, else `filler`.
inline std::string DoorSysWith(const std::map<int, std::string>& lines,
                               const std::string& filler = "", int count = 52,
                               const std::string& end = "\r\n") {
  std::string text;
  for (int line = 1; line <= count; ++line) {
    auto given = lines.find(line);
    text += given != lines.end() ? given->second : filler;
    text += end;
  }
  return text;
}

}  // namespace testing_support
