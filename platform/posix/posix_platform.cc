// The real platform's services wired to standard input, output and error.
#include "platform/posix/posix_platform.h"

#include <unistd.h>

#include "platform/posix/system.h"

namespace platform::posix {

// Members are built in declaration order, so foreground_, though not listed, comes right after
// closed_, and clock_ exists before channels_ borrows it.
PosixPlatform::PosixPlatform()
    : closed_(OpenClosedStandardStreams()),
      screen_(NewPosixConsole(STDOUT_FILENO)),
      errors_(NewPosixConsole(STDERR_FILENO)),
      keyboard_(NewPosixKeyboard(STDIN_FILENO)),
      noKeyboard_(NewNoKeyboard()),
      clock_(NewPosixClock()),
      speaker_(NewPosixSpeaker(STDOUT_FILENO)),
      files_(NewPosixFiles()),
      channels_(NewPosixChannelOpener(*clock_, closed_)) {
  InstallSignalHandlers();
  platform_.reset(new Platform{*screen_, *errors_, *keyboard_, *noKeyboard_, *clock_, *speaker_,
                               *files_, *channels_});
}

// The body runs before any member is destroyed, so both consoles are flushed before keyboard_
// restores the terminal modes.
PosixPlatform::~PosixPlatform() {
  screen_->Flush();
  errors_->Flush();
}

}  // namespace platform::posix
