#include "shared/terminal/colour_tables.h"

#include <array>
#include <string_view>

namespace terminal {
namespace {

constexpr std::array<std::string_view, 15> kAnsiColours = {
    "\x1b[0;34m", "\x1b[0;32m", "\x1b[0;36m", "\x1b[0;31m", "\x1b[0;35m",
    "\x1b[0;33m", "\x1b[0;0m",  "\x1b[1;30m", "\x1b[1;34m", "\x1b[1;32m",
    "\x1b[1;36m", "\x1b[1;31m", "\x1b[1;35m", "\x1b[1;33m", "\x1b[0;1m",
};

// The same colours for text on a black field (the ANSI wall's), so that
// the text looks the same on a terminal whose default colours are not light
// grey on black: a setting that resets the attributes sets the black
// background again, and the console's own light grey of 7 and 15 is named
// (37). Bright white needs no reset: like the other bright colours it sets
// boldness and foreground and keeps the field's background. The settings
// that keep the background are unchanged.
constexpr std::array<std::string_view, 15> kAnsiColoursOnBlack = {
    "\x1b[0;34;40m", "\x1b[0;32;40m", "\x1b[0;36;40m", "\x1b[0;31;40m", "\x1b[0;35;40m",
    "\x1b[0;33;40m", "\x1b[0;37;40m", "\x1b[1;30m",    "\x1b[1;34m",    "\x1b[1;32m",
    "\x1b[1;36m",    "\x1b[1;31m",    "\x1b[1;35m",    "\x1b[1;33m",    "\x1b[1;37m",
};

constexpr std::array<std::string_view, 15> kRipColours = {
    "!|c01", "!|c02", "!|c03", "!|c04", "!|c05", "!|c06", "!|c07", "!|c08",
    "!|c09", "!|c0A", "!|c0B", "!|c0C", "!|c0D", "!|c0E", "!|c0F",
};

// Colour `number` (1 to 15) of `table`; nothing for any other number.
text::LineString ColourOf(const std::array<std::string_view, 15>& table, int number) {
  if (number < 1 || number > 15) return {};
  return table[static_cast<std::size_t>(number - 1)];
}

}  // namespace

text::LineString AnsiColourTable(int number) { return ColourOf(kAnsiColours, number); }

text::LineString AnsiColourOnBlack(int number) { return ColourOf(kAnsiColoursOnBlack, number); }

text::LineString RipColourTable(int number) { return ColourOf(kRipColours, number); }

}  // namespace terminal
