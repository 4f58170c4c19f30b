// The wall's own inbound, where the mailer leaves the packets for it:
// which are there to toss, and setting aside one that is not to be tossed
// (renamed, never removed, so no mail is lost).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/files.h"

namespace echomail {

struct InboundPacket {
  std::string name;  // in the inbound
  std::string path;  // the inbound's path and the name
  uint64_t size = 0;
  int64_t modifiedNs = 0;
  friend bool operator==(const InboundPacket&, const InboundPacket&) = default;
};

// The regular files of the folder named "<something>.pkt" (".pkt" in any
// case), oldest first by modification time, then by name; links, folders
// and everything else are left where they are.
platform::Result<std::vector<InboundPacket>> ListInboundPackets(platform::Files& files,
                                                                const std::string& inbound);

// Renames the packet `name` of the inbound to "<name>.bad", or when that
// is taken "<name>.bad.1", "<name>.bad.2" and so on up to .bad.999; the
// new name. Nothing is ever removed or replaced.
platform::Result<std::string> SetAside(platform::Files& files, const std::string& inbound,
                                       const std::string& name);

}  // namespace echomail
