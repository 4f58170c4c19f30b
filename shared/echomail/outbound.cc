/*
 * Stores a finished packet in the outbound and names it in the link's flow file, taking the packet
 * away again when a later step fails. QueuePacket leads: it makes the folders, has WritePacketFile
 * store the packet under a free name, takes the link's busy flag through TakeBusyFlag and has
 * AppendFlowLine add the line while the flag is held. The packet comes first, so a flow line does
 * not name a file still to be written. FlowBase builds the stem of both paths, which keeps a flow
 * file and its flag side by side.
 */
#include "shared/echomail/outbound.h"

#include <memory>

namespace echomail {
namespace {

constexpr char kHex[] = "0123456789abcdef";

// Fills the digits from the right, so a small value keeps its leading zeros: Hex(100, 4) gives
// "0064". Digits beyond the width are dropped.
std::string Hex(uint32_t value, int digits) {
  std::string out(static_cast<std::size_t>(digits), '0');
  for (int i = digits - 1; i >= 0; --i, value >>= 4) {
    out[static_cast<std::size_t>(i)] = kHex[value & 15];
  }
  return out;
}

std::string NetNode(const FidoAddress& link) { return Hex(link.net, 4) + Hex(link.node, 4); }

std::string ZoneFolder(const Outbound& outbound, const FidoAddress& link) {
  if (link.zone == outbound.zone) return outbound.root;
  // Zone 2 gives "<root>.002" and zone 1000 "<root>.3e8": a sibling of the root, not a folder
  // inside it.
  return outbound.root + "." + Hex(link.zone, 3);
}

// The flow file's path without its extension.
std::string FlowBase(const Outbound& outbound, const FidoAddress& link) {
  std::string base = ZoneFolder(outbound, link) + "/" + NetNode(link);
  if (link.point != 0) base += ".pnt/0000" + Hex(link.point, 4);
  return base;
}

bool Exists(platform::Files& files, const std::string& path) {
  return files.Find(path).has_value();
}

// Writes `packet` whole under a temporary name, then gives it a free
// "<8 hex>.pkt" name in the root; the name's path.
platform::Result<std::string> WritePacketFile(QueueContext& context, const Outbound& outbound,
                                              std::string_view packet) {
  platform::Files& files = context.files;
  constexpr uint32_t kTries = 64;
  std::string temporary;
  std::unique_ptr<platform::WritableFile> file;
  for (uint32_t k = 0;; ++k) {
    temporary = outbound.root + "/.scrivlet-" + Hex(context.nameSeed + k, 8) + ".tmp";
    auto made = files.CreateNew(temporary);
    if (made.ok()) {
      file = std::move(*made);
      break;
    }
    // A temporary name already there, perhaps a leftover, moves the search on to the next number;
    // any other failure, or the 64th try, ends it with that status.
    if (k + 1 == kTries || !Exists(files, temporary)) return made.status();
  }
  // Each step runs only after the one before it succeeded, and the sync comes before the rename,
  // so the .pkt name does not stand for a half-written packet.
  platform::Status written = file->Write(packet);
  if (written.ok()) written = file->Sync();
  if (written.ok()) written = file->Close();
  if (!written.ok()) {
    (void)files.Remove(temporary);
    return written;
  }
  for (uint32_t k = 0;; ++k) {
    std::string name = outbound.root + "/" + Hex(context.nameSeed + k, 8) + ".pkt";
    if (Exists(files, name) && k + 1 < kTries) continue;
    platform::Status renamed = files.Rename(temporary, name);
    if (renamed.ok()) return name;
    // A name that turned up between the check and the rename counts as taken, and the next number
    // is tried.
    if (k + 1 == kTries || !Exists(files, name)) {
      (void)files.Remove(temporary);
      return renamed;
    }
  }
}

// Appends `line` to the flow file, after a line end when its last line
// lacks one. A flow file this made and could not fill is removed again.
platform::Status AppendFlowLine(platform::Files& files, const std::string& flow,
                                const std::string& line) {
  // Opened before the append, which may create the file: whether it was there decides if a failure
  // may remove it.
  SCRIV_ASSIGN(std::unique_ptr<platform::ReadableFile> before, files.OpenIfThere(flow));
  bool lacksEnd = false;
  if (before) {
    SCRIV_ASSIGN(uint64_t size, before->Size());
    if (size > 0) {
      SCRIV_TRY(before->Seek(size - 1));
      char last = 0;
      SCRIV_ASSIGN(std::size_t got, before->Read(&last, 1));
      lacksEnd = got == 1 && last != '\n';
    }
  }
  SCRIV_ASSIGN(std::unique_ptr<platform::WritableFile> file, files.OpenForAppending(flow));
  platform::Status appended = file->Write((lacksEnd ? "\r\n" : "") + line + "\r\n");
  if (appended.ok()) appended = file->Sync();
  if (appended.ok()) appended = file->Close();
  if (!appended.ok() && !before) (void)files.Remove(flow);
  return appended;
}

// What a busy flag says of its holder: empty, or a process id in decimal
// (blanks and a line end around it allowed).
struct FlagHolder {
  bool empty = false;
  std::optional<int> pid;
};

// The holder of the flag at `path`; nullopt when it cannot be read (gone
// meanwhile) or says anything else.
std::optional<FlagHolder> HolderOf(platform::Files& files, const std::string& path) {
  auto opened = files.OpenIfThere(path);
  if (!opened.ok() || !*opened) return std::nullopt;
  char bytes[32];
  auto got = (*opened)->Read(bytes, sizeof bytes);
  // A full buffer may hold only part of the text, so it is refused rather than read as a cut
  // number.
  if (!got.ok() || *got == sizeof bytes) return std::nullopt;
  std::string_view text(bytes, *got);
  FlagHolder holder;
  if (text.empty()) {
    holder.empty = true;
    return holder;
  }
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) {
    text.remove_suffix(1);
  }
  int value = 0;
  // Nine digits at most keep the value within a 32-bit int: 999999999 still fits.
  if (text.empty() || text.size() > 9) return std::nullopt;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (value <= 0) return std::nullopt;
  holder.pid = value;
  return holder;
}

}  // namespace

std::string FlowFolder(const Outbound& outbound, const FidoAddress& link) {
  std::string base = FlowBase(outbound, link);
  return base.substr(0, base.rfind('/'));
}

std::string FlowFilePath(const Outbound& outbound, const FidoAddress& link) {
  return FlowBase(outbound, link) + ".flo";
}

std::string BusyFlagPath(const Outbound& outbound, const FidoAddress& link) {
  return FlowBase(outbound, link) + ".bsy";
}

BusyFlag::~BusyFlag() {
  // A moved-from flag has a null files_, so the file is removed once, by the last owner.
  if (files_ != nullptr) (void)files_->Remove(path_);
}

platform::Result<std::optional<BusyFlag>> TakeBusyFlag(platform::Files& files,
                                                       platform::Clock& clock,
                                                       const std::string& path, int pid, int waitMs,
                                                       const ProcessGone& gone) {
  const int64_t deadline = clock.MonotonicMs() + waitMs;
  bool takeOver = false;
  while (true) {
    if (takeOver) {
      SCRIV_TRY(files.Remove(path));
      takeOver = false;
    }
    auto made = files.CreateNew(path);
    if (made.ok()) {
      // The flag object exists before the id is written, so an early return on a failed write
      // removes the file again.
      BusyFlag flag(files, path);
      SCRIV_TRY((*made)->Write(std::to_string(pid) + "\n"));
      SCRIV_TRY((*made)->Close());
      return std::optional<BusyFlag>(std::move(flag));
    }
    if (!Exists(files, path)) return made.status();
    const std::optional<FlagHolder> holder = HolderOf(files, path);
    const bool expired = clock.MonotonicMs() >= deadline;
    // A holder known to be gone loses its flag at once. An empty flag may be one whose maker is
    // just about to write its id, so it is taken only after the deadline.
    if (holder && ((holder->pid && gone && gone(*holder->pid)) || (holder->empty && expired))) {
      takeOver = true;
      continue;
    }
    // With waitMs 0 the deadline is the starting time, so the first look at a held flag ends here.
    if (expired) return std::optional<BusyFlag>();
    SCRIV_TRY(clock.Sleep(100));
  }
}

platform::Result<QueueOutcome> QueuePacket(QueueContext& context, const Outbound& outbound,
                                           const FidoAddress& link, std::string_view packet) {
  platform::Files& files = context.files;
  const std::string zoneFolder = ZoneFolder(outbound, link);
  // Folders come first, so a failure here returns before there is a packet file to remove.
  if (zoneFolder != outbound.root) SCRIV_TRY(files.MakeFolder(zoneFolder));
  if (link.point != 0) SCRIV_TRY(files.MakeFolder(FlowFolder(outbound, link)));
  SCRIV_ASSIGN(std::string packetPath, WritePacketFile(context, outbound, packet));
  // From here on a failure takes the packet away again.
  auto taken = TakeBusyFlag(files, context.clock, BusyFlagPath(outbound, link), context.pid,
                            context.busyWaitMs, context.processGone);
  platform::Status appended = taken.status();
  // An ok result that holds no flag leaves `appended` ok and so ends as kBusy below. A flag that
  // was taken lives in `taken` until the return, after the flow line is synced.
  if (taken.ok() && *taken) {
    appended =
        AppendFlowLine(files, FlowFilePath(outbound, link), "^" + files.AbsolutePath(packetPath));
    if (appended.ok()) return QueueOutcome::kQueued;
  }
  (void)files.Remove(packetPath);
  if (!appended.ok()) return appended;
  return QueueOutcome::kBusy;
}

}  // namespace echomail
