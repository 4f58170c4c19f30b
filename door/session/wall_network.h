// The door's runs on an echomail network: the packets the mailer left
// tossed at the door's start and by "scrivlet --toss", and each posting
// queued for the wall's links with its save and put into the outbound
// after it. Echomail.cfg says whether the wall is on one; its problems are
// the sysop's, on standard error, and never stop a caller's session.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "door/interbbs/toss.h"
#include "platform/platform.h"
#include "shared/echomail/network_settings.h"
#include "shared/wall_store/wall_store.h"

namespace session {

class WallNetwork {
 public:
  // The network of the door's folder; nullopt when Echomail.cfg sets none.
  // A malformed file, or one that cannot be read, is said on standard error
  // and the wall runs on its own (`malformed` set); with `readFailure`
  // given, a file that cannot be read is not said but set there.
  static std::optional<WallNetwork> Open(platform::Platform& platform, bool* malformed = nullptr,
                                         platform::Status* readFailure = nullptr);

  WallNetwork(WallNetwork&&) = default;

  // The working files a posting's save replaces besides the wall and the
  // log: the duplicate record and the queue.
  static std::vector<std::string> WorkingFiles();

  // See interbbs::CheckWorkingFiles.
  platform::Status CheckWorkingFiles();
  // The packets waiting in the inbound tossed, the queue flushed; every
  // problem said on standard error.
  platform::Result<interbbs::TossCount> Toss();
  // What a posting's save takes along (see interbbs::PostingCompanions).
  wall::PostingCompanions CompanionsOfPostings();
  // The queue put into the outbound; a failure is said, not returned.
  void Flush();

 private:
  WallNetwork(platform::Platform& platform, echomail::NetworkSettings settings);

  platform::Platform* platform_;
  std::unique_ptr<echomail::NetworkSettings> settings_;
  std::unique_ptr<interbbs::Network> network_;
};

// "scrivlet --toss": tosses the inbound of the folder's wall and flushes
// its queue. 0 when every packet was tossed (or there was none, or the wall
// is on no network), 1 when any packet was set aside, 106 for a malformed
// Echomail.cfg, else a failing file's error number (Echomail.cfg's too).
int RunToss(platform::Platform& platform);

}  // namespace session
