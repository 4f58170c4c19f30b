#include "door/session/wall_network.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "door/session/ban_list.h"
#include "door/session/exit_code.h"
#include "shared/echomail/dupe_record.h"
#include "shared/echomail/export_queue.h"
#include "shared/terminal/printable_text.h"

namespace session {
namespace {

// One report line on standard error. Its words may come from a stranger
// (a packet's name, a poster's), so control bytes are drawn as blanks.
void Say(platform::Platform& platform, const std::string& line) {
  std::string shown = "scrivlet: " + line;
  for (char& c : shown) {
    if (terminal::IsControlByte(static_cast<uint8_t>(c))) c = ' ';
  }
  platform.errors.Write(shown + "\n");
  platform.errors.Flush();
}

}  // namespace

WallNetwork::WallNetwork(platform::Platform& platform, echomail::NetworkSettings settings)
    : platform_(&platform),
      settings_(std::make_unique<echomail::NetworkSettings>(std::move(settings))) {
  network_ = std::make_unique<interbbs::Network>(interbbs::Network{
      platform.files, platform.clock, *settings_,
      [p = &platform](const std::string& line) { Say(*p, line); },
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
  if (!read.ok() && readFailure) {
    *readFailure = read.status();
    return std::nullopt;
  }
  if (!read.ok()) {
    Say(platform, read.status().ending().report + " (the wall runs on its own)");
    if (malformed) *malformed = true;
    return std::nullopt;
  }
  if (read->error) {
    Say(platform, *read->error + " (the wall runs on its own)");
    if (malformed) *malformed = true;
    return std::nullopt;
  }
  if (!read->settings) return std::nullopt;
  if (read->passwordsReadable) {
    Say(platform, echomail::WarningOfReadableFile(echomail::kSettingsFileName));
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
  return [network = network_.get()](const wall::WallEntry& saved, const platform::LocalTime& when) {
    return interbbs::PostingCompanions(*network, saved, when);
  };
}

void WallNetwork::Flush() {
  platform::Result<std::size_t> left = interbbs::FlushQueue(*network_);
  if (!left.ok()) Say(*platform_, left.status().ending().report);
}

int RunToss(platform::Platform& platform) {
  bool malformed = false;
  platform::Status readFailure = platform::Status::Ok();
  std::optional<WallNetwork> network = WallNetwork::Open(platform, &malformed, &readFailure);
  if (!readFailure.ok()) {
    Say(platform, readFailure.ending().report);
    return DoorExitCode(readFailure);
  }
  if (malformed) return 106;
  if (!network) {
    Say(platform, "Echomail.cfg sets no area here: nothing to toss");
    return 0;
  }
  platform::Result<interbbs::TossCount> count = network->Toss();
  if (!count.ok()) {
    Say(platform, count.status().ending().report);
    return DoorExitCode(count.status());
  }
  Say(platform, "tossed " + std::to_string(count->packets) +
                    " packet(s): " + std::to_string(count->postings) + " posting(s), " +
                    std::to_string(count->duplicates) + " duplicate(s), " +
                    std::to_string(count->dropped) + " dropped, " +
                    std::to_string(count->passedOn) + " passed on, " +
                    std::to_string(count->setAside) + " packet(s) set aside");
  return count->setAside > 0 ? 1 : 0;
}

}  // namespace session
