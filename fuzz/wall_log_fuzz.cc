// The log read from its end and matched to a wall, and a removal, with an
// arbitrary wall file and log: no crash, no overrun, every match one that
// the record's save would have made, and a removal that leaves a wall of
// ten slots with the older entries moved up.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/fake/fake_platform.h"
#include "shared/wall_store/flood_limit.h"
#include "shared/wall_store/removal.h"
#include "shared/wall_store/wall_log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  // The first byte chooses the entry to remove (and the flood limit), the
  // second splits the rest: that many bytes times 8 are the wall file, the
  // rest is the log.
  if (size < 2) return 0;
  const std::size_t number = data[0] % 11;
  std::size_t wallLength = std::size_t{data[1]} * 8;
  const char* rest = reinterpret_cast<const char*>(data + 2);
  std::size_t restSize = size - 2;
  if (wallLength > restSize) wallLength = restSize;

  platform::fake::FakePlatform fake;
  fake.files.Put("Scrivlet.idx", std::string(rest, wallLength));
  fake.files.Put("Scrivlet.Log", std::string(rest + wallLength, restSize - wallLength));

  platform::Result<wall::WallListing> listing = wall::ListWall(fake.files);
  if (!listing.ok()) std::abort();
  for (std::size_t k = 0; k < wall::kEntries; ++k) {
    const std::optional<wall::PostingRecord>& record = listing->records[k];
    if (record && !wall::RecordMadeEntry(*record, listing->store.entries[k])) std::abort();
    if (record && wall::IsEmptySlot(listing->store.entries[k])) std::abort();
  }
  const wall::FloodLimit limit{data[0] % 4, data[0] % 3 * 30};
  if (!wall::CheckFlood(fake.files, fake.clock, listing->store, "SYSOP", limit).ok()) std::abort();

  platform::Result<wall::RemovalResult> removed =
      wall::RemoveEntry(fake.files, fake.clock, number, std::nullopt, "fuzz");
  if (!removed.ok()) std::abort();
  if (removed->outcome == wall::RemovalOutcome::kRemoved) {
    wall::WallStore after;
    if (!wall::LoadWall(fake.files, after).ok()) std::abort();
    if (!wall::IsEmptySlot(after.entries[0])) std::abort();
    if (!fake.files.Contents("Removals.Log")) std::abort();
  }
  return 0;
}
