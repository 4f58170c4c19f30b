// Echomail.dup: the MSGIDs of the last echomail messages tossed or sent,
// so that a message that comes back by another path is dropped, and the
// last MSGID serial this wall gave, so that every message it sends has a
// serial of its own. Text, one MSGID a line, so a sysop can read it,
// after a line with the serial and how many MSGIDs follow (so that a file
// cut short is told):
//
//   serial 6770a1b2 msgids 2
//   21:1/100 6770a000
//   21:1/102 0000002a
//
// A MSGID's bytes below 20 hex, 7F hex and "%" are written "%XX"; a MSGID
// longer than kMaxDupeKeyBytes is kept as "~" and 16 hex digits of a hash
// of it, so that each line is short and the file bounded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_set>

#include "shared/echomail/decoded.h"

namespace echomail {

inline constexpr char kDupeFileName[] = "Echomail.dup";
inline constexpr std::size_t kMaxDupes = 4096;
inline constexpr std::size_t kMaxDupeKeyBytes = 100;
// What a whole record takes at most, with room for edits by hand.
inline constexpr std::size_t kMaxDupeFileBytes = 2 * 1024 * 1024;

class DupeRecord {
 public:
  // Whether `msgid` (as the message carries it) is held.
  bool Contains(std::string_view msgid) const;
  // Holds `msgid` as the newest, the oldest dropped beyond kMaxDupes. One
  // already held is held again as the newest.
  void Add(std::string_view msgid);
  // The serial for a new MSGID: the current time as Unix seconds, or one
  // after the last given when that is later (two sends in one second, or
  // the clock set back), recorded as the last given.
  uint32_t NextSerial(int64_t nowUnixSeconds);

  uint32_t lastSerial() const { return lastSerial_; }
  // Held MSGIDs (their kept form: hashed when long), oldest first.
  const std::deque<std::string>& keys() const { return keys_; }

  std::string Encode() const;
  // Never reads outside `bytes` and fails on anything the encoder does not
  // write: no "serial" line first, a bad escape, an empty or overlong
  // line, another number of MSGIDs than the first line gives (at most
  // kMaxDupes), more than kMaxDupeFileBytes. Zero
  // bytes (a new file) are an empty record; anything else malformed is an
  // error, never an empty record, so that no record is silently forgotten.
  static Decoded<DupeRecord> Decode(std::string_view bytes);

  // The form a MSGID is held in.
  static std::string KeyOf(std::string_view msgid);

 private:
  void AddKey(std::string key);

  std::deque<std::string> keys_;
  std::unordered_set<std::string> held_;  // the keys of keys_, each held once
  uint32_t lastSerial_ = 0;
};

}  // namespace echomail
