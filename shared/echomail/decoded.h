// What the decoders of the door's own echomail files give: the value, or
// why the bytes could not be taken as one. Those files are replaced whole
// by the programs, but may still be cut short by a full disk or edited by
// hand; nothing read from them is trusted.
#pragma once

#include <string>
#include <string_view>

#include "shared/echomail/read_result.h"

namespace echomail {

struct DecodeError {
  std::string what;  // "line 3: ..." or "offset 120: ..."
  // "<file>: <what>", one line for the sysop's report.
  std::string Describe(std::string_view file) const { return std::string(file) + ": " + what; }
};

template <typename T>
using Decoded = ReadResult<T, DecodeError>;

}  // namespace echomail
