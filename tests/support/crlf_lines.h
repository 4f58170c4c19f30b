// The lines of a file or of output the programs end with CR LF.
#pragma once

#include <string>
#include <vector>

namespace testing_support {

// The CR LF-ended lines of `text`, their line ends taken off; a rest
// without CR LF is no line.
inline std::vector<std::string> CrLfLines(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t at = 0, end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2) {
    lines.push_back(text.substr(at, end - at));
  }
  return lines;
}

}  // namespace testing_support
