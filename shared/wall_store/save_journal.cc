/*
 * Turns a save's journal into bytes and back. The text opens with a line naming kind and format,
 * then gives the sizes and a checksum, one to a line, and ends with the contents in the same
 * order. Decoding reads the sizes first, cuts the contents by them and recomputes the checksum
 * over the result. A journal that fails at any step gives nullopt, never a partly filled one.
 */
#include "shared/wall_store/save_journal.h"

#include <charconv>

namespace wall {
namespace {

// The first line of each kind's journal: the first format, without
// companions, and the second, with them.
constexpr std::string_view kPostingMagic = "Scrivlet save 1\r\n";
constexpr std::string_view kRemovalMagic = "Scrivlet removal 1\r\n";
constexpr std::string_view kPostingMagic2 = "Scrivlet save 2\r\n";
constexpr std::string_view kRemovalMagic2 = "Scrivlet removal 2\r\n";

constexpr std::size_t kCompanionNameLimit = 64;

// Encoding, decoding and the checksum all take the first line from here, so they agree on it.
std::string_view MagicOf(JournalKind kind, bool withCompanions) {
  if (kind == JournalKind::kRemoval) return withCompanions ? kRemovalMagic2 : kRemovalMagic;
  return withCompanions ? kPostingMagic2 : kPostingMagic;
}

// FNV-1a: enough to tell a complete journal from one whose blocks never
// reached the disk.
uint64_t Checksum(const SaveJournal& journal) {
  uint64_t hash = 0xcbf29ce484222325ULL;
  auto add = [&hash](std::string_view bytes) {
    // The bytes must be unsigned: a signed char of 0x80 or more would be sign-extended and change
    // the upper bits of the hash.
    for (unsigned char c : bytes) hash = (hash ^ c) * 0x100000001b3ULL;
  };
  // A posting's sum without companions is as it always was, so that a
  // journal an earlier version left is still completed.
  const bool second = !journal.companions.empty();
  // For these journals the first line is part of the sum, so one whose kind was altered no longer
  // matches.
  if (journal.kind == JournalKind::kRemoval || second) add(MagicOf(journal.kind, second));
  add(std::to_string(journal.logSize));
  add(journal.record);
  add(journal.wall);
  for (const CompanionFile& companion : journal.companions) {
    add(companion.name);
    // The size between name and contents marks where one ends and the other begins, so moving
    // bytes across that border changes what is summed.
    add("\r\n" + std::to_string(companion.contents.size()) + "\r\n");
    add(companion.contents);
  }
  return hash;
}

// Takes one number and its CR LF from the front of `bytes`.
std::optional<uint64_t> TakeNumber(std::string_view& bytes, int base = 10) {
  uint64_t value = 0;
  // from_chars takes no blanks or plus sign, and for an unsigned value no minus; a number too
  // large for 64 bits is an error. From "12\r\n34" this gives 12 and leaves "34"; on failure
  // `bytes` is unchanged.
  auto [end, error] = std::from_chars(bytes.data(), bytes.data() + bytes.size(), value, base);
  std::size_t used = static_cast<std::size_t>(end - bytes.data());
  if (error != std::errc() || used == 0 || bytes.substr(used, 2) != "\r\n") return std::nullopt;
  bytes.remove_prefix(used + 2);
  return value;
}

// Takes a companion's name line from the front of `bytes`.
std::optional<std::string_view> TakeName(std::string_view& bytes) {
  std::size_t end = bytes.find("\r\n");
  if (end == std::string_view::npos || !IsCompanionName(bytes.substr(0, end))) return std::nullopt;
  // The view points into the journal's own bytes, and remains valid only as long as they do.
  std::string_view name = bytes.substr(0, end);
  bytes.remove_prefix(end + 2);
  return name;
}

}  // namespace

bool IsCompanionName(std::string_view name) {
  // With the leading dot refused here and slashes, backslashes and colons below, neither ".." nor
  // a path through another folder is accepted.
  if (name.empty() || name.size() > kCompanionNameLimit || name.front() == '.') return false;
  for (char c : name) {
    bool allowed = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                   c == '.' || c == '_' || c == '-';
    if (!allowed) return false;
  }
  return true;
}

std::string EncodeJournal(const SaveJournal& journal) {
  // A 64-bit value needs at most 16 hex digits, so to_chars cannot run out of room. It writes no
  // terminating zero, hence the pointer pair when the string is built.
  char checksum[17];
  auto end = std::to_chars(checksum, checksum + 16, Checksum(journal), 16).ptr;
  // Without companions the first format is written, which has no count line at all.
  const bool second = !journal.companions.empty();
  std::string out(MagicOf(journal.kind, second));
  out += std::to_string(journal.logSize) + "\r\n";
  out += std::to_string(journal.record.size()) + "\r\n";
  out += std::to_string(journal.wall.size()) + "\r\n";
  if (second) {
    out += std::to_string(journal.companions.size()) + "\r\n";
    for (const CompanionFile& companion : journal.companions) {
      out += companion.name + "\r\n" + std::to_string(companion.contents.size()) + "\r\n";
    }
  }
  out += std::string(checksum, end) + "\r\n";
  out += journal.record;
  out += journal.wall;
  for (const CompanionFile& companion : journal.companions) out += companion.contents;
  return out;
}

std::optional<SaveJournal> DecodeJournal(std::string_view bytes) {
  SaveJournal journal;
  bool second = false;
  // The two formats differ in the digit before the CR LF, so at most one of the four lines can
  // match.
  if (bytes.starts_with(kPostingMagic) || bytes.starts_with(kPostingMagic2)) {
    journal.kind = JournalKind::kPosting;
    second = bytes.starts_with(kPostingMagic2);
  } else if (bytes.starts_with(kRemovalMagic) || bytes.starts_with(kRemovalMagic2)) {
    journal.kind = JournalKind::kRemoval;
    second = bytes.starts_with(kRemovalMagic2);
  } else {
    return std::nullopt;
  }
  bytes.remove_prefix(MagicOf(journal.kind, second).size());
  std::optional<uint64_t> logSize = TakeNumber(bytes);
  // Each number is read only if the one before it was, so testing wallSize covers all three.
  std::optional<uint64_t> recordSize = logSize ? TakeNumber(bytes) : std::nullopt;
  std::optional<uint64_t> wallSize = recordSize ? TakeNumber(bytes) : std::nullopt;
  if (!wallSize) return std::nullopt;
  // The companions' names and sizes; their contents come last, in order.
  std::vector<std::pair<std::string_view, uint64_t>> companions;
  if (second) {
    std::optional<uint64_t> count = TakeNumber(bytes);
    // A count of zero is never written, since such a journal takes the first format. The upper
    // limit bounds the loop before any name is read.
    if (!count || *count == 0 || *count > kCompanionLimit) return std::nullopt;
    for (uint64_t k = 0; k < *count; ++k) {
      std::optional<std::string_view> name = TakeName(bytes);
      std::optional<uint64_t> size = name ? TakeNumber(bytes) : std::nullopt;
      if (!size) return std::nullopt;
      companions.emplace_back(*name, *size);
    }
  }
  std::optional<uint64_t> checksum = TakeNumber(bytes, 16);
  if (!checksum) return std::nullopt;
  // Each part within what is left, so that no sum of sizes can overflow.
  auto take = [&bytes](uint64_t size, std::string& into) {
    // A journal cut short ends here: with 5 bytes left and a size of 9, nothing is taken and
    // decoding fails.
    if (size > bytes.size()) return false;
    into = bytes.substr(0, size);
    bytes.remove_prefix(size);
    return true;
  };
  journal.logSize = *logSize;
  // The order must be the one EncodeJournal writes: record, wall, then the companions.
  if (!take(*recordSize, journal.record) || !take(*wallSize, journal.wall)) return std::nullopt;
  for (const auto& [name, size] : companions) {
    CompanionFile companion{std::string(name), {}};
    if (!take(size, companion.contents)) return std::nullopt;
    journal.companions.push_back(std::move(companion));
  }
  // Bytes left over are refused as well, so the sizes must account for the whole input. The sum
  // then catches contents of the right length but with other bytes.
  if (!bytes.empty() || Checksum(journal) != *checksum) return std::nullopt;
  return journal;
}

}  // namespace wall
