#include "tests/support/remote_caller.h"

#include <cstdlib>

namespace testing_support {

RemoteCaller::RemoteCaller(terminal::TerminalMode mode) {
  // The fake line is always there; without it no test could run.
  if (!port.FossilInit({.portNumber = 1})) std::abort();
  Rebuild(false, true);
  screen_->SetMode(mode);
}

void RemoteCaller::Rebuild(bool localMode, bool mirror) {
  terminal::TerminalMode mode = screen_ ? screen_->mode() : terminal::TerminalMode::kAnsi;
  screen_.emplace(local, port, localMode, mirror);
  screen_->SetMode(mode);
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
