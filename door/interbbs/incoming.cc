#include "door/interbbs/incoming.h"

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/calendar.h"
#include "platform/cp437.h"
#include "shared/echomail/packet_time.h"
#include "shared/terminal/printable_text.h"
#include "shared/text/utf8.h"

namespace interbbs {
namespace {

using echomail::EchoText;

// Whether the CHRS kludge says the text is UTF-8.
bool SaysUtf8(const EchoText& text) {
  for (const echomail::Kludge& kludge : text.kludges) {
    if (kludge.name != "CHRS" && kludge.name != "CHARSET") continue;
    std::string_view value = kludge.value;
    return value.size() >= 5 && (value.substr(0, 5) == "UTF-8" || value.substr(0, 5) == "utf-8");
  }
  return false;
}

// UTF-8 text as code page 437: each character its byte there, '?' where it
// has none; bytes that are no UTF-8 character stay as they are.
std::string Cp437OfUtf8(std::string_view bytes) {
  std::string out;
  while (!bytes.empty()) {
    const std::size_t length = text::Utf8Length(bytes);
    if (length == 0) {
      out += bytes.front();
      bytes.remove_prefix(1);
      continue;
    }
    const std::optional<uint8_t> byte = platform::Utf8ToCp437(bytes.substr(0, length));
    out += byte ? static_cast<char>(*byte) : '?';
    bytes.remove_prefix(length);
  }
  return out;
}

// A name for the wall: drawn, never obeyed, blanks at the ends dropped,
// cut to `limit` bytes.
LineString ShownName(std::string_view bytes, std::size_t limit) {
  std::string name = terminal::PrintableText(bytes).str();
  const std::size_t first = name.find_first_not_of(' ');
  if (first == std::string::npos) return LineString();
  name = name.substr(first, name.find_last_not_of(' ') - first + 1);
  if (name.size() > limit) name.resize(limit);
  while (!name.empty() && name.back() == ' ') name.pop_back();
  return LineString(name);
}

// The Origin line's text: " * Origin: Nightowl BBS (21:1/101)" gives
// "Nightowl BBS".
std::string_view OriginText(std::string_view line) {
  constexpr std::string_view kLead = " * Origin:";
  if (line.substr(0, kLead.size()) == kLead) line.remove_prefix(kLead.size());
  const std::size_t open = line.rfind('(');
  if (open != std::string_view::npos && line.find(')', open) != std::string_view::npos) {
    line = line.substr(0, open);
  }
  return line;
}

// FNV-1a, 64 bits: a digest that tells messages apart, not a secret.
std::string Digest(std::string_view bytes) {
  uint64_t hash = 14695981039346656037ull;
  for (unsigned char c : bytes) {
    hash ^= c;
    hash *= 1099511628211ull;
  }
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text(16, '0');
  for (int i = 15; i >= 0; --i, hash >>= 4) text[static_cast<std::size_t>(i)] = kDigits[hash & 0xF];
  return text;
}

// A message's text without its SEEN-BY and PATH lines, which each board
// it passes through changes: the same message by two paths is the same.
std::string WithoutRoute(std::string_view text) {
  std::string kept;
  while (!text.empty()) {
    const std::size_t end = text.find('\r');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (!line.empty() && line.front() == '\n') line.remove_prefix(1);
    if (line.starts_with("SEEN-BY:") || line.starts_with("\x01PATH:")) continue;
    kept.append(line);
    kept += '\r';
  }
  return kept;
}

}  // namespace

Incoming ReadIncoming(const echomail::PackedMessage& message, const EchoText& text,
                      const echomail::FidoAddress& packetOrigin, int localOffsetMinutes,
                      const platform::LocalTime& now) {
  Incoming in;
  const bool utf8 = SaysUtf8(text);
  auto asCp437 = [&](std::string_view bytes) {
    return utf8 ? Cp437OfUtf8(bytes) : std::string(bytes);
  };

  echomail::FidoAddress origin = packetOrigin;
  if (text.msgidAddress) {
    origin = *text.msgidAddress;
  } else if (text.originAddress) {
    origin = *text.originAddress;
  }
  if (text.msgidAddress && text.originAddress && !(*text.msgidAddress == *text.originAddress)) {
    in.problems.push_back("its MSGID names " + echomail::FormatAddress(*text.msgidAddress) +
                          " and its Origin line " + echomail::FormatAddress(*text.originAddress));
  }
  in.originAddress = echomail::FormatAddress(origin);

  in.from = ShownName(asCp437(message.from), kFromLimit);
  if (text.originLine) in.board = ShownName(asCp437(OriginText(*text.originLine)), kBoardLimit);
  if (in.board.empty()) in.board = LineString(in.originAddress);

  for (const std::string& bodyLine : text.body) {
    if (bodyLine.find_first_not_of(" \t") == std::string::npos) continue;
    // Read as a caller's line is: UTF-8 characters as one byte each.
    // A backspace, which a caller's own line editing takes but the wall's
    // cleaning keeps, would draw over what the wall shows before it.
    std::string line = bodyLine;
    std::erase(line, '\b');
    in.line = LineString(line);
    in.letters = utf8 ? wall::Letters::kFromTerminal : wall::Letters::kCp437;
    break;
  }

  if (text.msgid) {
    in.dupeKey = *text.msgid;
  } else {
    in.dupeKey = "digest " + Digest(in.originAddress + '\0' + message.dateTime + '\0' +
                                    message.from + '\0' + WithoutRoute(message.text));
    in.problems.push_back("it has no MSGID");
  }

  std::optional<int> offset;
  for (const echomail::Kludge& kludge : text.kludges) {
    if (kludge.name == "TZUTC") {
      offset = echomail::ParseTzutc(kludge.value);
      if (!offset) in.problems.push_back("its TZUTC is not understood");
      break;
    }
  }
  if (message.written) {
    const int64_t utc =
        echomail::SecondsOf(*message.written) - int64_t{offset.value_or(localOffsetMinutes)} * 60;
    in.time = platform::CalendarTimeOf(utc + int64_t{localOffsetMinutes} * 60);
  } else {
    in.time = now;
    in.problems.push_back("its date is not understood; taken as now");
  }
  // A date to come would keep the posting newest on the wall for as long.
  if (platform::CalendarSeconds(in.time) > platform::CalendarSeconds(now)) {
    in.time = now;
    in.problems.push_back("it is dated later than now; taken as now");
  }
  return in;
}

}  // namespace interbbs
