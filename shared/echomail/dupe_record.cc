/*
 * Keeps the latest MSGIDs, up to kMaxDupes, hands out serial numbers, and turns both into text and
 * back. A MSGID goes through KeyOf before it is added or looked up; keys_ holds the keys oldest
 * first and held_ the same keys for the lookup, so the two must change together. Encode writes the
 * serial and key count, then one escaped key a line; Decode reads that form and refuses the whole
 * file at the first fault.
 */
#include "shared/echomail/dupe_record.h"

#include <algorithm>
#include <optional>

namespace echomail {
namespace {

constexpr char kHex[] = "0123456789abcdef";

std::string Hex(uint64_t value, int digits) {
  std::string out(static_cast<std::size_t>(digits), '0');
  for (int i = digits - 1; i >= 0; --i, value >>= 4)
    out[static_cast<std::size_t>(i)] = kHex[value & 15];
  return out;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The percent sign is escaped too, or a key with a literal "%41" would come back as "A". Line
// feeds are below 0x20, so a key never breaks its line.
bool Escaped(unsigned char c) { return c < 0x20 || c == 0x7F || c == '%'; }

std::optional<uint32_t> ParseSerial(std::string_view text) {
  if (text.size() != 8) return std::nullopt;
  uint32_t value = 0;
  for (char c : text) {
    int d = HexDigit(c);
    if (d < 0) return std::nullopt;
    value = (value << 4) | static_cast<uint32_t>(d);
  }
  return value;
}

DecodeError AtLine(std::size_t line, std::string what) {
  return {"line " + std::to_string(line) + ": " + std::move(what)};
}

}  // namespace

std::string DupeRecord::KeyOf(std::string_view msgid) {
  if (msgid.size() <= kMaxDupeKeyBytes) return std::string(msgid);
  uint64_t hash = 14695981039346656037u;
  // The cast keeps bytes from 80 up from being sign-extended where char is signed, which would
  // change the hash.
  for (char c : msgid) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211u;
  return "~" + Hex(hash, 16);
}

bool DupeRecord::Contains(std::string_view msgid) const { return held_.count(KeyOf(msgid)) != 0; }

void DupeRecord::Add(std::string_view msgid) { AddKey(KeyOf(msgid)); }

void DupeRecord::AddKey(std::string key) {
  // A key seen again moves to the back: a, b, then a again leaves b, a. The erase relies on held_
  // and keys_ agreeing, as find must not return end() here.
  if (!held_.insert(key).second) keys_.erase(std::find(keys_.begin(), keys_.end(), key));
  keys_.push_back(std::move(key));
  while (keys_.size() > kMaxDupes) {
    held_.erase(keys_.front());
    keys_.pop_front();
  }
}

uint32_t DupeRecord::NextSerial(int64_t nowUnixSeconds) {
  // Serials are 32 bits: past the last one, they start again from 1.
  uint64_t now = nowUnixSeconds <= 0 ? 0 : static_cast<uint64_t>(nowUnixSeconds) & 0xFFFFFFFFu;
  // Added in 64 bits, so that a step past 0xFFFFFFFF shows. With the clock and the last serial
  // both at 1000 the result is 1001, so calls within one second still differ.
  uint64_t next = std::max<uint64_t>(now, uint64_t{lastSerial_} + 1);
  if (next > 0xFFFFFFFFu) next = 1;
  lastSerial_ = static_cast<uint32_t>(next);
  return lastSerial_;
}

std::string DupeRecord::Encode() const {
  std::string out =
      "serial " + Hex(lastSerial_, 8) + " msgids " + std::to_string(keys_.size()) + "\n";
  for (const std::string& key : keys_) {
    for (char c : key) {
      auto u = static_cast<unsigned char>(c);
      if (Escaped(u)) {
        out += '%';
        out += kHex[u >> 4];
        out += kHex[u & 15];
      } else {
        out += c;
      }
    }
    out += '\n';
  }
  return out;
}

Decoded<DupeRecord> DupeRecord::Decode(std::string_view bytes) {
  DupeRecord record;
  if (bytes.empty()) return record;
  if (bytes.size() > kMaxDupeFileBytes) {
    return DecodeError{"more than " + std::to_string(kMaxDupeFileBytes) + " bytes"};
  }
  std::size_t lineNumber = 0;
  std::size_t count = 0;
  while (!bytes.empty()) {
    ++lineNumber;
    std::size_t end = bytes.find('\n');
    if (end == std::string_view::npos) return AtLine(lineNumber, "the line has no end");
    std::string_view line = bytes.substr(0, end);
    bytes.remove_prefix(end + 1);
    if (lineNumber == 1) {
      std::optional<uint32_t> serial;
      std::optional<std::size_t> msgids;
      // The fixed parts take 7 + 8 + 8 characters, so a line longer than 23 has at least one
      // character of count, and the substr calls stay in range.
      if (line.size() > 23 && line.starts_with("serial ") && line.substr(15, 8) == " msgids ") {
        serial = ParseSerial(line.substr(7, 8));
        msgids = DecimalUpTo(line.substr(23), kMaxDupes);
      }
      if (!serial || !msgids) return AtLine(1, "not \"serial <8 hex digits> msgids <count>\"");
      record.lastSerial_ = *serial;
      count = *msgids;
      continue;
    }
    if (line.empty()) return AtLine(lineNumber, "an empty line");
    std::string key;
    for (std::size_t i = 0; i < line.size(); ++i) {
      auto u = static_cast<unsigned char>(line[i]);
      if (u == '%') {
        // Both digits must lie within the line: for "%4" at its end, i + 2 equals the size and the
        // escape is refused.
        int high = i + 2 < line.size() ? HexDigit(line[i + 1]) : -1;
        int low = high >= 0 ? HexDigit(line[i + 2]) : -1;
        if (low < 0) return AtLine(lineNumber, "a \"%\" without two hex digits");
        key += static_cast<char>(high * 16 + low);
        i += 2;
      } else if (Escaped(u)) {
        return AtLine(lineNumber, "a control byte not written as %XX");
      } else {
        key += line[i];
      }
    }
    if (key.size() > kMaxDupeKeyBytes) {
      return AtLine(lineNumber,
                    "a MSGID longer than " + std::to_string(kMaxDupeKeyBytes) + " bytes");
    }
    // Checked before the key is added: count is at most kMaxDupes, so a file never pushes out its
    // own older keys.
    if (lineNumber - 1 > count) {
      return AtLine(lineNumber, "more MSGIDs than the first line gives");
    }
    record.AddKey(std::move(key));
  }
  // The count tells a file cut between two lines.
  if (lineNumber == 0 || lineNumber - 1 != count) {
    return AtLine(lineNumber + 1, "fewer MSGIDs than the first line gives");
  }
  return record;
}

}  // namespace echomail
