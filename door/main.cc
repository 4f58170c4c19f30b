// scrivlet: the graffiti wall door.
#include <string>
#include <vector>

#include "door/session/run_door.h"
#include "platform/posix/posix_platform.h"

// argv[0], the program name, is dropped, and the session's result becomes the process exit status.
int main(int argc, char** argv) {
  platform::posix::PosixPlatform posix;
  std::vector<std::string> parameters(argv + 1, argv + argc);
  return session::RunDoor(posix.platform(), parameters);
}
