/*
 * Walks a picture's bytes once, from the fixed opening to one of two fixed endings, and keeps the
 * cursor, the saved cursor and the current colours as it goes. ParseCsi splits an escape into
 * numbers and a final byte; CheckAnsiPicture judges it, applies it, and stores glyphs with the pen
 * of that moment. The first broken rule stays in `error`, and most breaches do not stop the walk,
 * so cells and cursor count only when `error` is empty.
 */
#include "tests/support/ansi_picture_check.h"

#include <algorithm>
#include <vector>

namespace testing_support {
namespace {

constexpr std::string_view kStart = "\x1b[?7h\x1b[40m\x1b[2J";
constexpr std::string_view kEnd = "\x1b[0m";
constexpr std::string_view kEndOnBlack = "\x1b[0;40m";

struct Parsed {
  std::vector<int> numbers;
  bool emptyField = false;
  char final = 0;
  std::size_t length = 0;
};

// One CSI sequence at the start of `bytes` ("ESC[" numbers ";" ... final).
bool ParseCsi(std::string_view bytes, Parsed& out) {
  // `out` must be fresh, as numbers are appended to it. "ESC[1;33m" gives {1, 33}, final 'm' and
  // length 7.
  if (bytes.size() < 3 || bytes[0] != '\x1b' || bytes[1] != '[') return false;
  std::size_t i = 2;
  bool inNumber = false;
  int value = 0;
  for (; i < bytes.size(); ++i) {
    char c = bytes[i];
    if (c >= '0' && c <= '9') {
      value = value * 10 + (c - '0');
      inNumber = true;
      // The limit also keeps a long run of digits from overflowing `value`.
      if (value > 999) return false;
    } else if (c == ';') {
      // An empty field still pushes 0, so the later numbers keep their places: "ESC[;33m" gives
      // {0, 33} and is marked.
      if (!inNumber) out.emptyField = true;
      out.numbers.push_back(value);
      value = 0;
      inNumber = false;
    } else {
      break;
    }
  }
  if (i >= bytes.size()) return false;
  if (inNumber) {
    out.numbers.push_back(value);
  } else if (!out.numbers.empty()) {
    // The last field was empty, as in "ESC[1;m". With no numbers at all, as in "ESC[s", nothing is
    // marked.
    out.emptyField = true;
  }
  out.final = bytes[i];
  out.length = i + 1;
  return true;
}

}  // namespace

DosCheck CheckAnsiPicture(std::string_view bytes, bool cursorLeft) {
  DosCheck check;
  auto fail = [&](std::string message, std::size_t at) {
    if (check.error.empty()) check.error = message + " at byte " + std::to_string(at);
  };
  if (bytes.substr(0, kStart.size()) != kStart) fail("does not start with the fixed start", 0);
  auto endsWith = [&](std::string_view end) {
    // The length test keeps the opening and the ending from sharing bytes, and the subtraction
    // below from going under zero.
    return bytes.size() >= kStart.size() + end.size() &&
           bytes.substr(bytes.size() - end.size()) == end;
  };
  check.endsOnBlack = endsWith(kEndOnBlack);
  if (!check.endsOnBlack && !endsWith(kEnd)) {
    fail("does not end with ESC[0m or ESC[0;40m", bytes.size());
    return check;
  }
  const std::string_view endSequence = check.endsOnBlack ? kEndOnBlack : kEnd;
  DosCell pen;  // the clear: black background, what came before not known
  pen.fg = -1;
  pen.bold = -1;
  int row = 0, col = 0;  // 0: not placed yet
  int savedRow = 0, savedCol = 0;
  bool justWrapped = false;  // the last thing drawn was a glyph in column 80
  std::size_t i = kStart.size();
  const std::size_t end = bytes.size() - endSequence.size();
  while (i < end) {
    unsigned char c = static_cast<unsigned char>(bytes[i]);
    if (c != 0x1b) {
      if (c == '\r' || c == '\n' || c == '\b' || c == '\t' || c == 7 || c == 0) {
        fail("control byte", i);
      }
      // Row 0 belongs to no cell, so such a glyph is reported and not stored.
      if (row == 0) fail("glyph before the cursor is placed", i);
      if (row > 25) fail("glyph below the screen (the console scrolls)", i);
      if (row >= 1 && row <= 25) {
        DosCell& cell = check.cells[static_cast<std::size_t>((row - 1) * 80 + col - 1)];
        cell = pen;
        cell.glyph = c;
      }
      // The wrap happens at once: a glyph at 3,80 leaves the cursor at 4,1, while the flag
      // remembers that a VT terminal still stands in column 80.
      justWrapped = col == 80;
      if (justWrapped && row == 25) fail("glyph in the last cell (the console scrolls)", i);
      if (++col > 80) {
        col = 1;
        ++row;
      }
      ++i;
      continue;
    }
    Parsed csi;
    // The view stops at `end`, so a cut-off escape cannot borrow bytes from the ending. Without a
    // parsed length there is no next position, hence the break.
    if (!ParseCsi(bytes.substr(i, end - i), csi)) {
      fail("escape that is not a permitted sequence", i);
      break;
    }
    const auto& n = csi.numbers;
    bool moves = csi.final == 'H' || csi.final == 'C' || csi.final == 'D' || csi.final == 's' ||
                 csi.final == 'u';
    // H and u go to a fixed place whatever the cursor's position is. C, D and s start from it, and
    // there the two kinds of terminal disagree.
    if (justWrapped && moves && csi.final != 'H' && csi.final != 'u') {
      fail("cursor move right after a glyph in column 80", i);
    }
    if (csi.emptyField) fail("empty parameter", i);
    switch (csi.final) {
      case 'H':
        if (n.size() != 2 || n[0] < 1 || n[0] > 25 || n[1] < 1 || n[1] > 80) {
          fail("cursor placement without row and column", i);
        } else {
          row = n[0];
          col = n[1];
        }
        break;
      case 'C':
        if (n.size() != 1 || n[0] < 1) fail("cursor right without a count", i);
        if (row == 0) fail("cursor right before the cursor is placed", i);
        // From column 75 a count of 5 reaches column 80 and passes; 6 fails, and the clamp below
        // keeps the column inside the row.
        if (!n.empty() && col + n[0] > 80) fail("cursor right across column 80", i);
        if (!n.empty()) col = std::min(80, col + n[0]);
        break;
      case 'D':
        if (!cursorLeft || !n.empty()) fail("cursor left", i);
        if (row == 0) fail("cursor left before the cursor is placed", i);
        if (col > 1) --col;
        break;
      case 's':
        if (!n.empty()) fail("cursor save with parameters", i);
        savedRow = row;
        savedCol = col;
        break;
      case 'u':
        if (!n.empty()) fail("cursor restore with parameters", i);
        // A DOS console restores the position only; a VT terminal also the
        // attributes, so the pen is not known afterwards.
        row = savedRow;
        col = savedCol;
        pen.fg = -1;
        pen.bold = -1;
        break;
      case 'm':
        if (n.empty()) fail("attribute setting without numbers", i);
        // Numbers apply from left to right: "0;1;33" resets, then leaves bold yellow on the
        // default background. A 0 placed last would undo the others.
        for (int v : n) {
          if (v == 0) {
            pen.fg = 7;
            pen.bg = -1;  // the terminal's default background
            pen.bold = 0;
          } else if (v == 1) {
            pen.bold = 1;
          } else if (v >= 30 && v <= 37) {
            pen.fg = v - 30;
          } else if (v >= 40 && v <= 47) {
            pen.bg = v - 40;
          } else {
            fail("attribute number " + std::to_string(v), i);
          }
        }
        break;
      default:
        fail("sequence that is not permitted", i);
    }
    // An attribute setting leaves the flag alone, so column 80, ESC[1m, ESC[2C is still reported.
    if (csi.final == 'H' || csi.final == 'u' || moves) justWrapped = false;
    i += csi.length;
  }
  if (justWrapped) fail("ends right after a glyph in column 80", end);
  check.cursorRow = row;
  check.cursorCol = col;
  return check;
}

}  // namespace testing_support
