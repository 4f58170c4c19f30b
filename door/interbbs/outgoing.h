// The wall's postings as echomail messages for the boards it shares the
// wall with: a posting made here, and one from elsewhere passed on.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "shared/echomail/echo_text.h"
#include "shared/echomail/fido_address.h"
#include "shared/echomail/packet.h"
#include "shared/wall_store/wall_store.h"

namespace interbbs {

// Who the wall is on the network.
struct WallIdentity {
  std::string area;                          // the echo's tag
  echomail::FidoAddress address;             // this wall's own
  std::string board;                         // the board's name, for the Origin line
  std::vector<echomail::FidoAddress> links;  // the boards the echo goes to
};

// The PID and tear line's program.
std::string ProgramName();

// A posting saved here: from its author as the wall shows it (so an
// anonymous poster's real name never leaves), its message as the wall
// keeps it, one line; MSGID with `serial`; SEEN-BY this wall and every link,
// PATH this wall.
echomail::EchoMessage PostingMessage(const WallIdentity& wall, const wall::WallEntry& entry,
                                     const platform::LocalTime& when, int utcOffsetMinutes,
                                     uint32_t serial);

// The links a message that came from `from` goes on to: those not in its
// SEEN-BY, nor `from`, nor this wall.
std::vector<echomail::FidoAddress> OnwardLinks(const WallIdentity& wall,
                                               const echomail::EchoText& text,
                                               const echomail::FidoAddress& from);

// `message` (whose text `text` split) passed on to `onward`: its text as it
// came, this wall and `onward` added to its SEEN-BY, this wall to its PATH.
echomail::EchoMessage PassedOn(const WallIdentity& wall, const echomail::PackedMessage& message,
                               const echomail::EchoText& text,
                               const std::vector<echomail::FidoAddress>& onward);

// A packet of `messages` from this wall to `link`, made at `when`.
std::string PacketFor(const WallIdentity& wall, const echomail::FidoAddress& link,
                      const std::string& password, const platform::LocalTime& when,
                      const std::vector<echomail::EchoMessage>& messages);

}  // namespace interbbs
