#include "shared/wall_store/save_journal.h"

#include <charconv>

namespace wall {
namespace {

// The first line of each kind's journal.
constexpr std::string_view kPostingMagic = "Scrivlet save 1\r\n";
constexpr std::string_view kRemovalMagic = "Scrivlet removal 1\r\n";

std::string_view MagicOf(JournalKind kind) {
  return kind == JournalKind::kRemoval ? kRemovalMagic : kPostingMagic;
}

// FNV-1a: enough to tell a complete journal from one whose blocks never
// reached the disk.
uint64_t Checksum(const SaveJournal& journal) {
  uint64_t hash = 0xcbf29ce484222325ULL;
  auto add = [&hash](std::string_view bytes) {
    for (unsigned char c : bytes) hash = (hash ^ c) * 0x100000001b3ULL;
  };
  // A posting's sum is as it always was, so that a journal an earlier
  // version left is still completed.
  if (journal.kind == JournalKind::kRemoval) add(kRemovalMagic);
  add(std::to_string(journal.logSize));
  add(journal.record);
  add(journal.wall);
  return hash;
}

// Takes one decimal number and its CR LF from the front of `bytes`.
std::optional<uint64_t> TakeNumber(std::string_view& bytes, int base = 10) {
  uint64_t value = 0;
  auto [end, error] = std::from_chars(bytes.data(), bytes.data() + bytes.size(), value, base);
  std::size_t used = static_cast<std::size_t>(end - bytes.data());
  if (error != std::errc() || used == 0 || bytes.substr(used, 2) != "\r\n") return std::nullopt;
  bytes.remove_prefix(used + 2);
  return value;
}

}  // namespace

std::string EncodeJournal(const SaveJournal& journal) {
  char checksum[17];
  auto end = std::to_chars(checksum, checksum + 16, Checksum(journal), 16).ptr;
  std::string out(MagicOf(journal.kind));
  out += std::to_string(journal.logSize) + "\r\n";
  out += std::to_string(journal.record.size()) + "\r\n";
  out += std::to_string(journal.wall.size()) + "\r\n";
  out += std::string(checksum, end) + "\r\n";
  out += journal.record;
  out += journal.wall;
  return out;
}

std::optional<SaveJournal> DecodeJournal(std::string_view bytes) {
  SaveJournal journal;
  if (bytes.starts_with(kPostingMagic)) {
    journal.kind = JournalKind::kPosting;
  } else if (bytes.starts_with(kRemovalMagic)) {
    journal.kind = JournalKind::kRemoval;
  } else {
    return std::nullopt;
  }
  bytes.remove_prefix(MagicOf(journal.kind).size());
  std::optional<uint64_t> logSize = TakeNumber(bytes);
  std::optional<uint64_t> recordSize = logSize ? TakeNumber(bytes) : std::nullopt;
  std::optional<uint64_t> wallSize = recordSize ? TakeNumber(bytes) : std::nullopt;
  std::optional<uint64_t> checksum = wallSize ? TakeNumber(bytes, 16) : std::nullopt;
  if (!checksum || *recordSize > bytes.size() || *wallSize != bytes.size() - *recordSize) {
    return std::nullopt;
  }
  journal.logSize = *logSize;
  journal.record = bytes.substr(0, *recordSize);
  journal.wall = bytes.substr(*recordSize);
  if (Checksum(journal) != *checksum) return std::nullopt;
  return journal;
}

}  // namespace wall
