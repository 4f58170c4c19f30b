/*
 * Finds the packets waiting in the inbound and renames those to be set aside. Both work through
 * platform::Files, and a name that SetAside has given ends in .bad or a number, so the listing no
 * longer picks it up.
 */
#include "shared/echomail/inbound.h"

#include <algorithm>
#include <tuple>

#include "platform/ascii.h"

namespace echomail {

platform::Result<std::vector<InboundPacket>> ListInboundPackets(platform::Files& files,
                                                                const std::string& inbound) {
  SCRIV_ASSIGN(std::vector<platform::FolderEntry> entries, files.ListFolder(inbound));
  std::vector<InboundPacket> packets;
  for (const platform::FolderEntry& e : entries) {
    // The length test comes first: it keeps the subtraction from wrapping on short names, and
    // drops a bare ".pkt".
    if (e.kind != platform::FolderEntry::Kind::kRegular || e.name.size() <= 4 ||
        !platform::SameIgnoringCase(std::string_view(e.name).substr(e.name.size() - 4), ".pkt")) {
      continue;
    }
    packets.push_back({e.name, inbound + "/" + e.name, e.size, e.modifiedNs});
  }
  std::sort(packets.begin(), packets.end(), [](const InboundPacket& a, const InboundPacket& b) {
    return std::tie(a.modifiedNs, a.name) < std::tie(b.modifiedNs, b.name);
  });
  return packets;
}

platform::Result<std::string> SetAside(platform::Files& files, const std::string& inbound,
                                       const std::string& name) {
  constexpr int kLastSuffix = 999;
  for (int k = 0;; ++k) {
    std::string aside = name + ".bad";
    if (k > 0) aside += "." + std::to_string(k);
    const std::string to = inbound + "/" + aside;
    if (files.Find(to) && k < kLastSuffix) continue;
    platform::Status renamed = files.Rename(inbound + "/" + name, to);
    if (renamed.ok()) return aside;
    // A failed rename whose target now exists means the name was taken after Find looked, so the
    // next suffix is tried; otherwise the failure has another cause and is returned.
    if (k == kLastSuffix || !files.Find(to)) return renamed;
  }
}

}  // namespace echomail
