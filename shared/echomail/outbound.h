// The BinkleyTerm-style outbound that the mailer (binkd) sends from: for
// each link a flow file naming the files to send, under a busy flag while
// anyone changes it.
//
//   <outbound>/0001006f.flo               21:1/111 of the outbound's zone
//   <outbound>/0001006f.pnt/00000007.flo  its point 7
//   <outbound>.002/...                    the same in zone 2
//   <outbound>/0001006f.bsy               beside each flow file, its busy flag
//
// A flow line "^<path>" sends the file and removes it once sent.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "platform/files.h"
#include "shared/echomail/fido_address.h"

namespace echomail {

// Where the outbound root is, and for which zone (the wall's own).
struct Outbound {
  std::string root;  // absolute, no trailing slash
  uint16_t zone = 0;
};

// The folder of the link's flow file: the root, its zone's folder or the
// node's point folder.
std::string FlowFolder(const Outbound& outbound, const FidoAddress& link);
// The link's flow file (normal flavour, lower-case hex).
std::string FlowFilePath(const Outbound& outbound, const FidoAddress& link);
// The link's busy flag: the flow file's name with ".bsy".
std::string BusyFlagPath(const Outbound& outbound, const FidoAddress& link);

// A busy flag this program made; removed when destroyed.
class BusyFlag {
 public:
  BusyFlag(platform::Files& files, std::string path) : files_(&files), path_(std::move(path)) {}
  BusyFlag(BusyFlag&& other) noexcept : files_(other.files_), path_(std::move(other.path_)) {
    other.files_ = nullptr;
  }
  BusyFlag& operator=(BusyFlag&&) = delete;
  ~BusyFlag();
  const std::string& path() const { return path_; }

 private:
  platform::Files* files_;
  std::string path_;
};

// Whether no process of this machine has the id `pid`: then a busy flag
// holding it was left by a program killed while it held it.
using ProcessGone = std::function<bool(int pid)>;

// Makes the busy flag `path` (only when nothing has that name: the mailer
// and other programs make theirs the same way), holding `pid` in decimal.
// While another holds it, waits for it up to `waitMs`, looking again every
// 100 ms: nullopt when it is still held then. A flag left behind by a
// program killed while holding it is removed and taken: one naming a
// process that `gone` says is no more (at once), or one still empty after
// the wait (its maker never wrote its id, which every holder does at once).
// Any other failure is its run-time error.
platform::Result<std::optional<BusyFlag>> TakeBusyFlag(platform::Files& files,
                                                       platform::Clock& clock,
                                                       const std::string& path, int pid, int waitMs,
                                                       const ProcessGone& gone = {});

// How QueuePacket takes a link's busy flag and names its packets.
struct QueueContext {
  platform::Files& files;
  platform::Clock& clock;
  int pid = 0;
  // The first of the 8 hex digits tried for the packet's name; a name in
  // use takes the next.
  uint32_t nameSeed = 0;
  int busyWaitMs = 2000;
  ProcessGone processGone;  // empty: every flag's holder is taken as alive
};

enum class QueueOutcome {
  kQueued,  // the packet is in the outbound and on the link's flow file
  kBusy,    // the busy flag was held throughout: nothing was changed
};

// Puts `packet` into the outbound for `link`. The packet is written whole
// under a hidden temporary name in the root, synced, then renamed to
// "<8 hex>.pkt" (a name no file has: none is ever replaced); then, under
// the link's busy flag, "^<its absolute path>" and CR LF are appended to
// the link's flow file (after a line end, should the file lack its last),
// which is synced. A missing zone or point folder is made. When the flag
// stays busy, or anything fails, the new packet is removed again, so a
// later try leaves no second copy.
platform::Result<QueueOutcome> QueuePacket(QueueContext& context, const Outbound& outbound,
                                           const FidoAddress& link, std::string_view packet);

}  // namespace echomail
