// What the decoders of the door's own echomail files give: the value, or
// why the bytes could not be taken as one. Those files are replaced whole
// by the programs, but may still be cut short by a full disk or edited by
// hand; nothing read from them is trusted.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace echomail {

struct DecodeError {
  std::string what;  // "line 3: ..." or "offset 120: ..."
  // "<file>: <what>", one line for the sysop's report.
  std::string Describe(std::string_view file) const { return std::string(file) + ": " + what; }
};

template <typename T>
class [[nodiscard]] Decoded {
 public:
  Decoded(T value) : v_(std::move(value)) {}            // NOLINT: implicit on purpose
  Decoded(DecodeError error) : v_(std::move(error)) {}  // NOLINT
  bool ok() const { return std::holds_alternative<T>(v_); }
  const DecodeError& error() const { return std::get<DecodeError>(v_); }
  T& value() { return std::get<T>(v_); }
  const T& value() const { return std::get<T>(v_); }
  T& operator*() { return value(); }
  const T& operator*() const { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

 private:
  std::variant<T, DecodeError> v_;
};

}  // namespace echomail
