// LineString: the one text type of both programs, a byte string of 0 to
// 255 bytes. Whatever would make it longer is cut off without notice.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace text {

class LineString {
 public:
  static constexpr std::size_t kCapacity = 255;

  constexpr LineString() = default;
  // Takes the first 255 bytes of `bytes`.
  constexpr LineString(std::string_view bytes) {  // NOLINT: implicit on purpose
    Append(bytes);
  }
  constexpr LineString(const char* bytes) : LineString(std::string_view(bytes)) {}  // NOLINT
  LineString(const std::string& bytes) : LineString(std::string_view(bytes)) {}     // NOLINT

  constexpr std::size_t size() const { return size_; }
  constexpr bool empty() const { return size_ == 0; }
  constexpr std::string_view view() const { return {bytes_.data(), size_}; }
  std::string str() const { return std::string(view()); }
  constexpr uint8_t operator[](std::size_t i) const { return static_cast<uint8_t>(bytes_[i]); }

  // Appends what fits.
  constexpr LineString& Append(std::string_view more) {
    const std::size_t n = std::min(more.size(), kCapacity - size_);
    std::copy_n(more.data(), n, bytes_.data() + size_);
    size_ = static_cast<uint8_t>(size_ + n);
    return *this;
  }
  constexpr LineString& Append(char c) { return Append(std::string_view(&c, 1)); }
  // Cuts the text to its first `n` bytes (no change when it is shorter).
  constexpr void Truncate(std::size_t n) {
    if (n < size_) size_ = static_cast<uint8_t>(n);
  }
  constexpr void PopBack() {
    if (size_ > 0) --size_;
  }

  friend constexpr bool operator==(const LineString& a, const LineString& b) {
    return a.view() == b.view();
  }

 private:
  std::array<char, kCapacity> bytes_{};
  uint8_t size_ = 0;
};

// The texts joined in order, cut at 255 bytes.
LineString Join(const LineString& first, const LineString& second, const LineString& third = {},
                const LineString& fourth = {});

// Decimal text of a number without leading zeros or blanks.
LineString IntToText(int32_t value);

// Decimal text with at least two digits.
LineString TwoDigits(uint16_t value);

// The value of `text` when it is one to `mostDigits` (at most 9) decimal
// digits and nothing else; nullopt for anything else.
std::optional<long> DecimalValue(std::string_view text, std::size_t mostDigits);

}  // namespace text
