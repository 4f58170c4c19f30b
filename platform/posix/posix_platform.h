// The real platform on Linux. The programs' main files build one
// PosixPlatform and hand its record down; nothing else sees these classes.
#pragma once

#include <memory>

#include "platform/platform.h"
#include "platform/posix/system.h"

namespace platform::posix {

std::unique_ptr<Console> NewPosixConsole(int fd);
std::unique_ptr<Keyboard> NewPosixKeyboard(int fd);
std::unique_ptr<Keyboard> NewNoKeyboard();
std::unique_ptr<Clock> NewPosixClock();
std::unique_ptr<Speaker> NewPosixSpeaker(int consoleFd);
std::unique_ptr<Files> NewPosixFiles();
// Standard input and output make no caller's line when the program was
// started with either closed (`closed`), nor does a closed descriptor that
// a drop file names. The lines' output limits are timed on `clock`, which
// outlives the opener and its channels.
std::unique_ptr<ChannelOpener> NewPosixChannelOpener(Clock& clock, ClosedStreams closed = {});

// Owns one of each service, wired to standard input, output and error,
// which it first makes sure are open. Installs the signal handlers when
// built. Holds the foreground of its controlling terminal from before the
// first service is built until after the last one has put the terminal's
// modes back.
class PosixPlatform {
 public:
  PosixPlatform();
  ~PosixPlatform();
  Platform& platform() { return *platform_; }

 private:
  ClosedStreams closed_;        // first: before anything is opened
  ForegroundGuard foreground_;  // the first service built, the last destroyed
  std::unique_ptr<Console> screen_;
  std::unique_ptr<Console> errors_;
  std::unique_ptr<Keyboard> keyboard_;
  std::unique_ptr<Keyboard> noKeyboard_;
  std::unique_ptr<Clock> clock_;
  std::unique_ptr<Speaker> speaker_;
  std::unique_ptr<Files> files_;
  std::unique_ptr<ChannelOpener> channels_;
  std::unique_ptr<Platform> platform_;
};

}  // namespace platform::posix
