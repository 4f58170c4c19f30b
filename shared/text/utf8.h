// UTF-8 characters among bytes that are not known to be UTF-8: a terminal
// that sends UTF-8 into a session that was not told so sends each letter
// as two bytes (é as C3 A9 hex) where a code page 437 terminal sends one
// (82 hex). Only well-formed, shortest forms count as characters; any
// other byte is a character of its own.
#pragma once

#include <cstddef>
#include <string_view>

namespace text {

// The length of the well-formed UTF-8 character at the start of `bytes`
// (2 to 4), or 0 when none starts there or it is cut short.
std::size_t Utf8Length(std::string_view bytes);

// Whether `bytes` are UTF-8 through and through: ASCII and well-formed,
// shortest-form characters only.
bool IsUtf8(std::string_view bytes);

// The keys of a typed line: each UTF-8 character is one key, also one
// whose last bytes have not come yet at the line's end; every other byte
// is a key of its own.
std::size_t KeyCount(std::string_view line);

// The bytes of the line's last key (0 for an empty line).
std::size_t LastKeyLength(std::string_view line);

}  // namespace text
