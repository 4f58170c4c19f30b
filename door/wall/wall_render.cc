#include "door/wall/wall_render.h"

namespace wall {

void PrepareRipText(terminal::PortDriver& port, bool localMode, unsigned portNumber) {
  (void)port;
  (void)localMode;
  (void)portNumber;
}

platform::Status DrawWall(terminal::PortDriver& port, const session::SessionSettings& settings,
                          const WallStore& store, session::TerminalMode mode) {
  (void)port;
  (void)settings;
  (void)store;
  (void)mode;
  return platform::Status::Ok();
}

platform::Status SendDisplayFile(platform::Files& files, terminal::PortDriver& port, bool localMode,
                                 unsigned portNumber, const std::string& name) {
  (void)files;
  (void)port;
  (void)localMode;
  (void)portNumber;
  (void)name;
  return platform::Status::Ok();
}

}  // namespace wall
