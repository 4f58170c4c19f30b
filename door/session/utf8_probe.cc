#include "door/session/utf8_probe.h"

#include <algorithm>
#include <optional>
#include <string_view>

namespace session {
namespace {

constexpr std::string_view kQuery =
    "\r\xc3\xa9"
    "\x1b[6n";
constexpr std::string_view kErase = "\r\x1b[K";
constexpr std::size_t kMostDigits = 4;

// True when `s` can begin a cursor position report, ESC [ row ; column R
// with one to kMostDigits digits in each number.
bool BeginsReport(std::string_view s) {
  constexpr std::string_view kStart = "\x1b[";
  if (s.size() <= kStart.size()) return kStart.substr(0, s.size()) == s;
  if (s.substr(0, kStart.size()) != kStart) return false;
  bool column = false;
  std::size_t digits = 0;
  for (std::size_t i = kStart.size(); i < s.size(); ++i) {
    char c = s[i];
    if (c >= '0' && c <= '9') {
      if (++digits > kMostDigits) return false;
    } else if (digits > 0 && c == ';' && !column) {
      column = true;
      digits = 0;
    } else if (digits > 0 && c == 'R' && column) {
      return i + 1 == s.size();
    } else {
      return false;
    }
  }
  return true;
}

// The column of a whole report.
int ColumnOf(std::string_view report) {
  int column = 0;
  for (std::size_t i = report.find(';') + 1; report[i] != 'R'; ++i) {
    column = column * 10 + (report[i] - '0');
  }
  return column;
}

}  // namespace

platform::Result<Utf8ProbeResult> ProbeUtf8(terminal::CallerScreen& screen) {
  platform::Clock& clock = screen.local().clock();
  screen.SendToTerminalOnly(kQuery);
  SCRIV_TRY(screen.Flush());
  const int64_t end = clock.MonotonicMs() + kUtf8AnswerWaitMs;
  Utf8ProbeResult result;
  std::string report;  // bytes that may still be the answer
  for (std::size_t n = 0; n < kUtf8ProbeBytes; ++n) {
    // Once the time is up, only what has already come is taken.
    int64_t left = std::max<int64_t>(end - clock.MonotonicMs(), 0);
    if (left == 0 && !screen.AnswerWaiting()) break;
    SCRIV_ASSIGN(std::optional<uint8_t> byte, screen.AnswerByteWithin(static_cast<int>(left)));
    if (!byte) break;
    char c = static_cast<char>(*byte);
    if (!BeginsReport(report + c)) {
      result.typed += report;
      report.clear();
    }
    if (BeginsReport(report + c)) {
      report += c;
    } else {
      result.typed += c;
    }
    if (c == 'R' && report.size() > 1) {
      result.utf8 = ColumnOf(report) == 2;
      report.clear();
      break;
    }
  }
  // A lone ESC is a key; a longer beginning of the answer is the terminal's,
  // cut off by the wait.
  if (report == "\x1b") result.typed += report;
  screen.SendToTerminalOnly(kErase);
  return result;
}

}  // namespace session
