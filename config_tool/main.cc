// scrivcfg: the sysop's configuration tool for the door.
#include "config_tool/config_editor.h"
#include "platform/posix/posix_platform.h"

int main() {
  platform::posix::PosixPlatform posix;
  return platform::ToInt(config_tool::RunConfigEditor(posix.platform()));
}
