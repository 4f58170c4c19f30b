/*
 * Turns Echomail.cfg into a network the wall can toss from and post to, and runs the toss command.
 * Open sorts the outcomes of reading the settings and gives an object only for usable ones; that
 * object passes its one interbbs::Network to the interbbs functions. RunToss opens, tosses,
 * reports and turns the result into an exit code.
 */
#include "door/session/wall_network.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "door/session/ban_list.h"
#include "door/session/exit_code.h"
#include "door/session/sysop_report.h"
#include "door/session/web_page.h"
#include "shared/echomail/dupe_record.h"
#include "shared/echomail/export_queue.h"

namespace session {

// Settings and network live on the heap, so their addresses stay the same when Open returns this
// object by value and it is moved.
WallNetwork::WallNetwork(platform::Platform& platform, echomail::NetworkSettings settings)
    : platform_(&platform),
      settings_(std::make_unique<echomail::NetworkSettings>(std::move(settings))) {
  // The callbacks capture the platform and not `this`, which a move would leave pointing at the
  // old object; the platform must therefore outlive the network. Signal 0 only asks whether the
  // process exists: ESRCH alone counts as dead, so another user's process (EPERM) counts as live.
  network_ = std::make_unique<interbbs::Network>(interbbs::Network{
      platform.files, platform.clock, *settings_,
      [p = &platform](const std::string& line) { SayToSysop(*p, line); },
      [p = &platform](const text::LineString& name) { return CheckBanList(p->files, name); },
      static_cast<int>(getpid()), 2000,
      // A flag naming no live process was left by a program killed while
      // it held it (binkd's flags hold its pid too).
      [](int pid) { return kill(pid, 0) != 0 && errno == ESRCH; }});
}

std::optional<WallNetwork> WallNetwork::Open(platform::Platform& platform, bool* malformed,
                                             platform::Status* readFailure) {
  if (malformed) *malformed = false;
  platform::Result<echomail::SettingsRead> read = echomail::ReadNetworkSettings(platform.files);
  // `malformed` stays false here, which lets the caller tell a file error from bad contents.
  // `readFailure` is written only here, so the caller must start it as Ok.
  if (!read.ok() && readFailure) {
    *readFailure = read.status();
    return std::nullopt;
  }
  if (!read.ok()) {
    SayToSysop(platform, read.status().ending().report + " (the wall runs on its own)");
    if (malformed) *malformed = true;
    return std::nullopt;
  }
  if (read->error) {
    SayToSysop(platform, *read->error + " (the wall runs on its own)");
    if (malformed) *malformed = true;
    return std::nullopt;
  }
  if (!read->settings) return std::nullopt;
  if (read->passwordsReadable) {
    SayToSysop(platform, echomail::WarningOfReadableFile(echomail::kSettingsFileName));
  }
  return WallNetwork(platform, std::move(*read->settings));
}

std::vector<std::string> WallNetwork::WorkingFiles() {
  return {echomail::kDupeFileName, echomail::kQueueFileName};
}

platform::Status WallNetwork::CheckWorkingFiles() { return interbbs::CheckWorkingFiles(*network_); }

platform::Result<interbbs::TossCount> WallNetwork::Toss() {
  return interbbs::TossInbound(*network_);
}

wall::PostingCompanions WallNetwork::CompanionsOfPostings() {
  // The callback holds a plain pointer to the network, so it must not be called once the
  // WallNetwork owning it is gone.
  return [network = network_.get()](const wall::WallEntry& saved, const platform::LocalTime& when) {
    return interbbs::PostingCompanions(*network, saved, when);
  };
}

void WallNetwork::Flush() {
  platform::Result<std::size_t> left = interbbs::FlushQueue(*network_);
  if (!left.ok()) SayToSysop(*platform_, left.status().ending().report);
}

int RunToss(platform::Platform& platform) {
  bool malformed = false;
  platform::Status readFailure = platform::Status::Ok();
  std::optional<WallNetwork> network = WallNetwork::Open(platform, &malformed, &readFailure);
  if (!readFailure.ok()) {
    SayToSysop(platform, readFailure.ending().report);
    return DoorExitCode(readFailure);
  }
  // Open has already told the sysop what is wrong.
  if (malformed) return 106;
  if (!network) {
    SayToSysop(platform, "Echomail.cfg sets no area here: nothing to toss");
    return 0;
  }
  platform::Result<interbbs::TossCount> count = network->Toss();
  if (!count.ok()) {
    SayToSysop(platform, count.status().ending().report);
    return DoorExitCode(count.status());
  }
  SayToSysop(platform, "tossed " + std::to_string(count->packets) +
                           " packet(s): " + std::to_string(count->postings) + " posting(s), " +
                           std::to_string(count->duplicates) + " duplicate(s), " +
                           std::to_string(count->dropped) + " dropped, " +
                           std::to_string(count->passedOn) + " passed on, " +
                           std::to_string(count->setAside) + " packet(s) set aside");
  if (count->postings > 0) RefreshWebPage(platform);
  // One packet set aside is enough for 1, even when others were tossed and the page was refreshed.
  return count->setAside > 0 ? 1 : 0;
}

}  // namespace session
