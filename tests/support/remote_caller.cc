/*
 * Keeps a caller screen over the fake line and rebuilds it whenever the session turns local or
 * loses its mirror; the mode's row outlives each rebuild and sets the new screen's notice place
 * again.
 */
#include "tests/support/remote_caller.h"

#include <cstdlib>

namespace testing_support {

RemoteCaller::RemoteCaller(terminal::TerminalMode mode) {
  // The fake line is always there; without it no test could run.
  if (!port.FossilInit({.portNumber = 1})) std::abort();
  // row_ is still null here, so UseMode, which needs the screen to exist, sets the notice place.
  Rebuild(false, true);
  UseMode(mode);
}

void RemoteCaller::UseMode(terminal::TerminalMode mode) {
  row_ = &wall::ModeRowOf(mode);
  screen_->SetNoticePlace(row_->noticePlace);
}

void RemoteCaller::Rebuild(bool localMode, bool mirror) {
  screen_.emplace(local, port, localMode, mirror);
  if (row_) screen_->SetNoticePlace(row_->noticePlace);
}

void RemoteCaller::UseLocalMode(bool localMode) { Rebuild(localMode, screen_->mirror()); }

void RemoteCaller::WithoutMirror() { Rebuild(screen_->localMode(), false); }

void RemoteCaller::CallerTypes(std::string_view bytes) {
  fake.channels.line.input.insert(fake.channels.line.input.end(), bytes.begin(), bytes.end());
}

std::string RemoteCaller::Received() {
  (void)port.FossilFlushOutput();
  return fake.channels.line.sent;
}

}  // namespace testing_support
