// Any bytes as Echomail.dup or Echomail.que: each decoder fails with a
// reason or gives a record within its bounds, never reading outside the
// bytes (a copy of their own size, for the sanitizer); what it gives,
// encoded again, decodes to the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "shared/echomail/dupe_record.h"
#include "shared/echomail/export_queue.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  auto bytes = std::make_unique<char[]>(size == 0 ? 1 : size);
  std::copy(data, data + size, bytes.get());
  const std::string_view text(bytes.get(), size);

  auto dupes = echomail::DupeRecord::Decode(text);
  if (!dupes.ok()) {
    if (dupes.error().what.empty()) std::abort();
  } else {
    if (dupes->keys().size() > echomail::kMaxDupes) std::abort();
    for (const std::string& key : dupes->keys()) {
      if (key.empty() || key.size() > echomail::kMaxDupeKeyBytes || !dupes->Contains(key)) {
        std::abort();
      }
    }
    auto again = echomail::DupeRecord::Decode(dupes->Encode());
    if (!again.ok() || again->keys() != dupes->keys() ||
        again->lastSerial() != dupes->lastSerial()) {
      std::abort();
    }
    const uint32_t last = dupes->lastSerial();
    const uint32_t next = dupes->NextSerial(0);
    if (next == last || (last != 0xFFFFFFFFu && next != last + 1)) std::abort();
  }

  auto queue = echomail::ExportQueue::Decode(text);
  if (!queue.ok()) {
    if (queue.error().what.empty()) std::abort();
  } else {
    if (queue->items().size() > echomail::kMaxQueuedPackets ||
        queue->packetBytes() > echomail::kMaxQueuedBytes) {
      std::abort();
    }
    auto again = echomail::ExportQueue::Decode(queue->Encode());
    if (!again.ok() || again->items() != queue->items()) std::abort();
  }
  return 0;
}
