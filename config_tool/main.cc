// scrivcfg: the sysop's configuration tool for the door.
#include <string_view>

#include "config_tool/config_editor.h"
#include "config_tool/moderation.h"
#include "platform/posix/posix_platform.h"

int main(int argc, char** argv) {
  platform::posix::PosixPlatform posix;
  // Asked by scripts and package tools; any other argument is not looked at.
  if (argc == 2 && std::string_view(argv[1]) == "--version") {
    posix.platform().screen.Write("scrivcfg " SCRIV_VERSION "\n");
    posix.platform().screen.Flush();
    return 0;
  }
  // The moderation commands for scripts (config_tool/moderation.h).
  if (argc == 2 && std::string_view(argv[1]) == "--list") {
    return config_tool::RunListCommand(posix.platform());
  }
  if (argc == 3 && std::string_view(argv[1]) == "--remove") {
    return config_tool::RunRemoveCommand(posix.platform(), argv[2]);
  }
  if (argc == 2 && std::string_view(argv[1]) == "--help") {
    platform::Platform& p = posix.platform();
    terminal::LocalConsole console(p.screen, p.keyboard, p.clock);
    config_tool::ShowHelp(console);
    return 0;
  }
  return config_tool::RunConfigEditor(posix.platform());
}
