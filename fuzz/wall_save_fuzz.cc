// A save's journal as any bytes left in the folder, and other boards'
// postings with any times, beside an arbitrary wall and log: the next load
// completes the journal or drops it, never writing a file a save does not
// replace, and the postings' save keeps the wall at ten slots and logs
// each posting once.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/fake/fake_platform.h"
#include "shared/wall_store/remote_posting.h"
#include "shared/wall_store/save_journal.h"
#include "shared/wall_store/wall_store.h"

namespace {

// Takes the next piece of the input: its first byte times 4 is its length.
std::string Piece(const uint8_t*& data, std::size_t& size) {
  if (size == 0) return {};
  std::size_t length = std::size_t{data[0]} * 4;
  ++data;
  --size;
  if (length > size) length = size;
  std::string piece(reinterpret_cast<const char*>(data), length);
  data += length;
  size -= length;
  return piece;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const uint8_t mode = data[0];
  ++data;
  --size;
  platform::fake::FakePlatform fake;
  fake.files.Put("Scrivlet.idx", Piece(data, size));
  fake.files.Put("Scrivlet.Log", Piece(data, size));
  fake.files.Put("Other.txt", "not a companion");
  // A raw journal, or one encoded whole from the input's pieces (so that
  // its sum passes and the companions' completion is reached).
  std::string journalBytes = Piece(data, size);
  if ((mode & 1) != 0) {
    wall::SaveJournal journal;
    journal.kind = (mode & 2) != 0 ? wall::JournalKind::kRemoval : wall::JournalKind::kPosting;
    journal.logSize = mode;
    journal.record = journalBytes;
    journal.wall = Piece(data, size);
    for (int k = 0; k < (mode >> 2) % 4; ++k) {
      std::string name = Piece(data, size);
      journal.companions.push_back({name, Piece(data, size)});
    }
    journalBytes = wall::EncodeJournal(journal);
  }
  fake.files.Put(wall::kJournalFileName, journalBytes);
  std::optional<wall::SaveJournal> decoded = wall::DecodeJournal(journalBytes);

  wall::WallStore store;
  if (!wall::LoadWall(fake.files, store).ok()) std::abort();
  if (fake.files.Contents(wall::kJournalFileName)) std::abort();
  if (*fake.files.Contents("Other.txt") != "not a companion") std::abort();
  if (decoded && wall::CompanionsAllowed(decoded->companions)) {
    for (const wall::CompanionFile& companion : decoded->companions) {
      if (fake.files.files[companion.name] != companion.contents) std::abort();
    }
    if (*fake.files.Contents("Scrivlet.idx") != decoded->wall) std::abort();
  }
  for (const auto& [name, contents] : fake.files.files) {
    if (name.starts_with(".")) std::abort();
  }

  // Postings whose times are any bytes, a month of 0 or a day of 200.
  std::vector<wall::RemotePosting> postings;
  while (size >= 6 && postings.size() < 12) {
    platform::LocalTime time{1990 + data[0], data[1] % 14, data[2] % 40,
                             data[3] % 26,   data[4] % 62, data[5] % 62};
    data += 6;
    size -= 6;
    std::string text = Piece(data, size);
    postings.push_back({{"Cat@Far", text}, text, "Cat@Far (1:2/3)", time});
  }
  const std::string logBefore = fake.files.Contents("Scrivlet.Log").value_or("");
  platform::Status status = wall::SaveWallChange(
      fake.files, wall::JournalKind::kPosting, store,
      [&](std::array<wall::WallEntry, wall::kEntries>& entries)
          -> platform::Result<wall::SavedChange> {
        SCRIV_ASSIGN(std::vector<std::string> records,
                     wall::PlaceRemotePostings(fake.files, entries, postings));
        if (records.size() != postings.size()) std::abort();
        return wall::SavedChange{std::move(records), {{"Echomail.dup", "dup"}}};
      });
  if (!status.ok()) std::abort();
  std::string records;
  for (const wall::RemotePosting& posting : postings) records += wall::RemoteRecord(posting);
  if (fake.files.Contents("Scrivlet.Log").value_or("") != logBefore + records) std::abort();
  std::size_t lines = 0;
  const std::string saved = fake.files.files["Scrivlet.idx"];
  for (char c : saved) lines += c == '\n';
  if (lines != 2 * wall::kEntries) std::abort();
  return 0;
}
