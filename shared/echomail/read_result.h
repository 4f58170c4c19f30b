// What the echomail readers give: the value read, or why the bytes could
// not be taken as one. Every byte they read came from elsewhere (another
// board's packet, a file cut short or edited by hand), so failing is an
// answer, not an exception.
#pragma once

#include <utility>
#include <variant>

namespace echomail {

template <typename T, typename Error>
class [[nodiscard]] ReadResult {
 public:
  ReadResult(T value) : v_(std::move(value)) {}      // NOLINT: implicit on purpose
  ReadResult(Error error) : v_(std::move(error)) {}  // NOLINT
  bool ok() const { return std::holds_alternative<T>(v_); }
  const Error& error() const { return std::get<Error>(v_); }
  T& value() { return std::get<T>(v_); }
  const T& value() const { return std::get<T>(v_); }
  T& operator*() { return value(); }
  const T& operator*() const { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

 private:
  std::variant<T, Error> v_;
};

}  // namespace echomail
