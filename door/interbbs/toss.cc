#include "door/interbbs/toss.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "door/interbbs/incoming.h"
#include "door/wall/censor.h"
#include "platform/ascii.h"
#include "platform/calendar.h"
#include "shared/echomail/dupe_record.h"
#include "shared/echomail/echo_text.h"
#include "shared/echomail/export_queue.h"
#include "shared/echomail/inbound.h"
#include "shared/echomail/outbound.h"
#include "shared/echomail/packet.h"
#include "shared/echomail/packet_time.h"
#include "shared/terminal/printable_text.h"
#include "shared/wall_store/clean_text.h"
#include "shared/wall_store/remote_posting.h"

namespace interbbs {
namespace {

using echomail::DupeRecord;
using echomail::ExportQueue;
using echomail::FidoAddress;
using platform::ErrorNumber;
using platform::Files;
using platform::Result;
using platform::Status;

// The largest packet the toss reads: far more than a day of any wall's
// postings.
constexpr std::size_t kPacketLimit = 1024 * 1024;

// The bytes of the file at `path`, at most `limit` of them plus one (so that
// a longer file is told). With `own`, a file of the door's under its exact
// name, never through a link, and nullopt when there is none.
Result<std::optional<std::string>> ReadWhole(Files& files, const std::string& path,
                                             std::size_t limit, bool own) {
  std::unique_ptr<platform::ReadableFile> file;
  if (own) {
    SCRIV_ASSIGN(file, files.OpenIfThere(path));
    if (!file) return std::optional<std::string>();
  } else {
    SCRIV_ASSIGN(file, files.OpenForReading(path));
  }
  SCRIV_ASSIGN(std::string bytes, file->ReadUpTo(limit + 1));
  return std::optional<std::string>(std::move(bytes));
}

// The duplicate record and the queue as they stand in the folder (under the
// lock); a damaged one stops the save, said to the sysop, rather than being
// taken for an empty one and losing what it held.
struct WorkingFiles {
  DupeRecord dupes;
  ExportQueue queue;
};

// One of them decoded from `bytes`; a damaged one is said and is error 100.
template <typename T>
Result<T> DecodeWorkingFile(Network& network, const char* name, const std::string& bytes) {
  auto decoded = T::Decode(bytes);
  if (!decoded.ok()) {
    network.report(decoded.error().Describe(name));
    return Status::Failure(ErrorNumber::kReadFault, name);
  }
  return std::move(*decoded);
}

// One of them as the folder holds it; a missing one is empty.
template <typename T>
Result<T> ReadWorkingFile(Network& network, const char* name, std::size_t limit) {
  SCRIV_ASSIGN(auto bytes, ReadWhole(network.files, name, limit, true));
  if (!bytes) return T();
  return DecodeWorkingFile<T>(network, name, *bytes);
}

Result<WorkingFiles> ReadWorkingFiles(Network& network) {
  WorkingFiles working;
  SCRIV_ASSIGN(working.dupes, ReadWorkingFile<DupeRecord>(network, echomail::kDupeFileName,
                                                          echomail::kMaxDupeFileBytes));
  SCRIV_ASSIGN(working.queue, ReadWorkingFile<ExportQueue>(network, echomail::kQueueFileName,
                                                           echomail::kMaxQueueFileBytes));
  return working;
}

std::vector<wall::CompanionFile> CompanionsOf(const WorkingFiles& working) {
  return {{echomail::kDupeFileName, working.dupes.Encode()},
          {echomail::kQueueFileName, working.queue.Encode()}};
}

const echomail::NetworkLink* LinkOf(const echomail::NetworkSettings& settings,
                                    const FidoAddress& address) {
  for (const echomail::NetworkLink& link : settings.links) {
    if (link.address == address) return &link;
  }
  return nullptr;
}

int64_t NowUnixSeconds(platform::Clock& clock) {
  return platform::CalendarSeconds(clock.Now()) - int64_t{clock.UtcOffsetMinutes()} * 60;
}

// Queues `message` for each of `links`, one packet each; false when the
// queue is full (said, and the message is not passed on).
bool QueueFor(Network& network, ExportQueue& queue, const std::vector<FidoAddress>& links,
              const echomail::EchoMessage& message) {
  const WallIdentity wall = network.identity();
  for (const FidoAddress& address : links) {
    const echomail::NetworkLink* link = LinkOf(network.settings, address);
    const std::string packet = PacketFor(wall, address, link ? link->password : std::string(),
                                         network.clock.Now(), {message});
    if (!queue.Add({address, packet})) {
      network.report("Echomail.que is full: a message for " + echomail::FormatAddress(address) +
                     " was not queued (is the mailer running?)");
      return false;
    }
  }
  return true;
}

// Why a packet is not this wall's to toss; nullopt when it is.
std::optional<std::string> NotOurs(const echomail::NetworkSettings& settings,
                                   const echomail::Packet& packet) {
  const echomail::PacketHeader& h = packet.header;
  if (!(h.destination == settings.address)) {
    return "it is addressed to " + echomail::FormatAddress(h.destination) + ", not " +
           echomail::FormatAddress(settings.address);
  }
  const echomail::NetworkLink* link = LinkOf(settings, h.origin);
  if (link == nullptr) {
    return "it is from " + echomail::FormatAddress(h.origin) + ", which is no link of the wall";
  }
  if (!platform::SameIgnoringCase(h.password, link->password)) {
    return "its packet password is not the one Echomail.cfg gives for " +
           echomail::FormatAddress(h.origin);
  }
  return std::nullopt;
}

struct PacketToss {
  std::vector<wall::RemotePosting> postings;
  int duplicates = 0;
  int dropped = 0;
  int passedOn = 0;
};

// A message of the wall's area, its text taken apart.
struct AreaMessage {
  const echomail::PackedMessage* message;
  echomail::EchoText text;
};

// The wall's part of a packet, made under the save's lock into the
// postings, the duplicate record and the queue.
Result<PacketToss> TossMessages(Network& network, const std::string& name,
                                const FidoAddress& packetOrigin,
                                const std::vector<AreaMessage>& messages, WorkingFiles& working) {
  PacketToss toss;
  const platform::LocalTime now = network.clock.Now();
  const int offset = network.clock.UtcOffsetMinutes();
  std::optional<wall::BadWordTable> words;
  if (network.settings.censor && network.files.Find(wall::kBadWordsFileName)) {
    SCRIV_ASSIGN(words, wall::ReadBadWords(network.files));
  }
  const WallIdentity wall = network.identity();
  for (const AreaMessage& each : messages) {
    const echomail::PackedMessage& message = *each.message;
    const echomail::EchoText& text = each.text;
    const Incoming in = ReadIncoming(message, text, packetOrigin, offset, now);
    auto say = [&](const std::string& what) {
      network.report(name + ": the message from " + in.from.str() + " (" + in.originAddress + ") " +
                     what);
    };
    if (working.dupes.Contains(in.dupeKey)) {
      ++toss.duplicates;
      continue;
    }
    working.dupes.Add(in.dupeKey);
    for (const std::string& problem : in.problems) say("was taken with a fault: " + problem);

    // Passed on whatever this board makes of it: the other boards keep
    // their own lists.
    const std::vector<FidoAddress> onward = OnwardLinks(wall, text, packetOrigin);
    if (!onward.empty() &&
        QueueFor(network, working.queue, onward, PassedOn(wall, message, text, onward))) {
      ++toss.passedOn;
    }

    SCRIV_ASSIGN(bool banned, network.banned(in.from));
    if (banned) {
      say("was dropped: the poster is on the ban list");
      ++toss.dropped;
      continue;
    }
    std::optional<LineString> cleaned = wall::CleanText(in.line, in.letters);
    if (!cleaned) {
      say("was dropped: it says too little the wall can show");
      ++toss.dropped;
      continue;
    }
    if (words) cleaned = wall::CensorWords(*cleaned, *words);
    wall::RemotePosting posting;
    const std::string author = in.from.str() + "@" + in.board.str();
    posting.entry = {LineString(author), *cleaned};
    posting.rawLine = in.line;
    posting.poster = LineString(author + " (" + in.originAddress + ")");
    posting.time = in.time;
    toss.postings.push_back(std::move(posting));
  }
  return toss;
}

// Tosses one packet read from the inbound; whether it was removed (false:
// set aside).
Result<bool> TossPacket(Network& network, const echomail::InboundPacket& file, TossCount& count) {
  const std::string& name = file.name;
  // A packet gone since the inbound was listed was taken by another toss
  // running at the same time (another node's door start, the mailer's
  // run): it is that one's to toss or set aside.
  auto gone = [&] { return !network.files.Find(file.path); };
  auto setAside = [&](const std::string& why) -> Result<bool> {
    Result<std::string> kept = echomail::SetAside(network.files, network.settings.inbound, name);
    if (!kept.ok()) {
      if (gone()) return false;
      return kept.status();
    }
    network.report("Packet " + name + " set aside as " + *kept + ": " + why);
    ++count.setAside;
    return false;
  };
  if (file.size > kPacketLimit) return setAside("it is larger than 1 MB");
  // One the mailer left that the door may not read holds up no other: set
  // aside too (a rename, which the folder allows), for the sysop.
  Result<std::optional<std::string>> bytes =
      ReadWhole(network.files, file.path, kPacketLimit, false);
  if (!bytes.ok()) {
    if (gone()) return false;
    return setAside("it cannot be read: " + bytes.status().ending().report);
  }
  if ((*bytes)->size() > kPacketLimit) return setAside("it is larger than 1 MB");
  auto packet = echomail::ReadPacket(**bytes);
  if (!packet.ok())
    return setAside("it is no packet that can be read: " + packet.error().Describe());
  if (auto why = NotOurs(network.settings, *packet)) return setAside(*why);

  std::optional<std::string> otherArea;
  std::vector<AreaMessage> ours;
  for (const echomail::PackedMessage& message : packet->messages) {
    echomail::EchoText text = echomail::SplitEchoText(message.text);
    if (text.area && platform::SameIgnoringCase(*text.area, network.settings.area)) {
      ours.push_back({&message, std::move(text)});
    } else {
      otherArea =
          text.area ? "AREA:" + terminal::PrintableText(*text.area).str() : std::string("netmail");
    }
  }

  if (!ours.empty()) {
    PacketToss toss;
    wall::WallStore store;
    SCRIV_TRY(wall::SaveWallChange(
        network.files, wall::JournalKind::kPosting, store,
        [&](std::array<wall::WallEntry, wall::kEntries>& entries) -> Result<wall::SavedChange> {
          SCRIV_ASSIGN(WorkingFiles working, ReadWorkingFiles(network));
          SCRIV_ASSIGN(toss, TossMessages(network, name, packet->header.origin, ours, working));
          wall::SavedChange change;
          SCRIV_ASSIGN(change.records,
                       wall::PlaceRemotePostings(network.files, entries, toss.postings));
          change.companions = CompanionsOf(working);
          return change;
        }));
    count.postings += static_cast<int>(toss.postings.size());
    count.duplicates += toss.duplicates;
    count.dropped += toss.dropped;
    count.passedOn += toss.passedOn;
  }
  // The wall holds the packet's postings now: a kill from here on tosses it
  // again, and every message is then a duplicate. Mail of another kind is
  // kept for the sysop.
  if (otherArea) {
    return setAside(ours.empty()
                        ? "it holds no mail of " + network.settings.area + " (" + *otherArea +
                              "), kept for the sysop"
                        : "it holds mail of another kind (" + *otherArea + "), kept for the sysop");
  }
  SCRIV_TRY(network.files.Remove(file.path));
  ++count.packets;
  return true;
}

}  // namespace

WallIdentity Network::identity() const {
  WallIdentity wall{settings.area, settings.address, settings.board, {}};
  for (const echomail::NetworkLink& link : settings.links) wall.links.push_back(link.address);
  return wall;
}

Result<TossCount> TossInbound(Network& network) {
  TossCount count;
  SCRIV_ASSIGN(auto packets, echomail::ListInboundPackets(network.files, network.settings.inbound));
  for (const echomail::InboundPacket& packet : packets) {
    SCRIV_TRY(TossPacket(network, packet, count).status());
  }
  SCRIV_TRY(FlushQueue(network).status());
  return count;
}

Result<std::vector<wall::CompanionFile>> PostingCompanions(Network& network,
                                                           const wall::WallEntry& saved,
                                                           const platform::LocalTime& when) {
  SCRIV_ASSIGN(WorkingFiles working, ReadWorkingFiles(network));
  const uint32_t serial = working.dupes.NextSerial(NowUnixSeconds(network.clock));
  const echomail::EchoMessage message =
      PostingMessage(network.identity(), saved, when, network.clock.UtcOffsetMinutes(), serial);
  working.dupes.Add(echomail::MsgidValue(network.settings.address, serial));
  (void)QueueFor(network, working.queue, network.identity().links, message);
  return CompanionsOf(working);
}

Status CheckWorkingFiles(Network& network) { return ReadWorkingFiles(network).status(); }

Result<std::size_t> FlushQueue(Network& network) {
  std::size_t left = 0;
  echomail::Outbound outbound{network.settings.outbound, network.settings.address.zone};
  SCRIV_TRY(wall::UpdateCompanion(
      network.files, echomail::kQueueFileName,
      [&](const std::optional<std::string>& contents) -> Result<std::optional<std::string>> {
        if (!contents) return std::optional<std::string>();
        SCRIV_ASSIGN(ExportQueue waiting,
                     DecodeWorkingFile<ExportQueue>(network, echomail::kQueueFileName, *contents));
        ExportQueue kept;
        echomail::QueueContext context{
            network.files,      network.clock,
            network.pid,        static_cast<uint32_t>(NowUnixSeconds(network.clock)),
            network.busyWaitMs, network.processGone};
        // A link found busy, or whose packet failed, keeps the rest of its
        // packets too: waited for once, and sent in order next time.
        std::vector<FidoAddress> held;
        for (const echomail::QueuedPacket& item : waiting.items()) {
          if (std::find(held.begin(), held.end(), item.link) != held.end()) {
            (void)kept.Add(item);
            continue;
          }
          Result<echomail::QueueOutcome> queued =
              echomail::QueuePacket(context, outbound, item.link, item.packet);
          if (!queued.ok() || *queued == echomail::QueueOutcome::kBusy) {
            if (!queued.ok()) {
              network.report("A packet for " + echomail::FormatAddress(item.link) +
                             " could not go into the outbound: " + queued.status().ending().report);
            }
            held.push_back(item.link);
            (void)kept.Add(item);
          }
        }
        left = kept.items().size();
        return std::optional<std::string>(kept.Encode());
      }));
  return left;
}

}  // namespace interbbs
