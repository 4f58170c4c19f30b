// The wall's side of the echomail network: the packets the mailer left in
// the wall's inbound tossed onto the wall, the wall's own postings (and
// those it passes on) queued for its links, and the queue put into the
// mailer's outbound.
//
// Everything that changes the wall, the log, the duplicate record or the
// queue goes through the wall's crash-safe save, under the folder's lock, so
// a toss killed at any moment either made a packet's postings or did not;
// a packet is removed only once its save is made, and a message seen twice
// (the packet tossed again after a kill, or the same message by another
// path) is known by its MSGID and dropped.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "door/interbbs/outgoing.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/status.h"
#include "shared/echomail/network_settings.h"
#include "shared/echomail/outbound.h"
#include "shared/text/line_string.h"
#include "shared/wall_store/wall_store.h"

namespace interbbs {

// One line for the sysop (standard error; never the caller's screen).
using Report = std::function<void(const std::string& line)>;
// Whether a poster's name is on this board's ban list.
using BanCheck = std::function<platform::Result<bool>(const text::LineString& name)>;

struct Network {
  platform::Files& files;
  platform::Clock& clock;
  const echomail::NetworkSettings& settings;
  Report report;
  BanCheck banned;
  int pid = 0;
  int busyWaitMs = 2000;  // how long a link's busy flag is waited for
  // Whether a busy flag's process is gone (the flag left by a kill).
  echomail::ProcessGone processGone;

  WallIdentity identity() const;
};

struct TossCount {
  int packets = 0;     // tossed and removed
  int setAside = 0;    // renamed .bad for the sysop
  int postings = 0;    // that came onto the wall (or its log)
  int duplicates = 0;  // seen before, dropped
  int dropped = 0;     // banned posters, empty lines
  int passedOn = 0;    // messages queued for further links
};

// Tosses every packet of the inbound, oldest first, then puts the queue
// into the outbound. A packet not for this wall (not addressed to it, not
// from one of its links with that link's packet password, unreadable, or
// holding mail of another area) is set aside as "<name>.bad", and said.
// Fails only on what stops the wall's own files (their run-time error).
platform::Result<TossCount> TossInbound(Network& network);

// The save's companions for a posting saved here: the duplicate record
// with the posting's MSGID, and the queue with its packet for every link.
// Read and made under the save's lock.
platform::Result<std::vector<wall::CompanionFile>> PostingCompanions(
    Network& network, const wall::WallEntry& saved, const platform::LocalTime& when);

// Ok when the duplicate record and the queue read as they are (or are not
// there yet): a damaged one, which every save then refuses, said and its
// error, so that a run can end before a caller types. Changes nothing.
platform::Status CheckWorkingFiles(Network& network);

// Puts the queued packets into the outbound, each on its link's flow file,
// and takes them off the queue; a link whose busy flag stays held keeps
// its packets for the next time. How many are left.
platform::Result<std::size_t> FlushQueue(Network& network);

}  // namespace interbbs
