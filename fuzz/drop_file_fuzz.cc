// Any bytes as DOOR.SYS and as DOOR32.SYS: the DOOR.SYS reader never fails
// on content, the DOOR32.SYS reader fails only with run-time error 106, and
// what either gives is always in range.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "door/session/drop_file.h"
#include "door/session/exit_code.h"
#include "platform/fake/fake_platform.h"

namespace {

void CheckInfo(const session::DropFileInfo& info) {
  if (info.portNumber.value_or(0) > 4) std::abort();
  if (info.ripCapable && !info.ansiCapable) std::abort();
  if (info.localMode != (info.portNumber == 0u)) std::abort();
  if (info.descriptor && (*info.descriptor < 0 || info.localMode)) std::abort();
  if (info.secondsLeft && *info.secondsLeft <= 0) std::abort();
  if (info.userName.size() > text::LineString::kCapacity) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  platform::fake::MemFiles files;
  files.Put("/bbs/DOOR.SYS", bytes);
  files.Put("/bbs/door32.sys", bytes);

  auto doorSys = session::ReadDropFile(files, "/bbs/door.sys");
  if (!doorSys.ok()) std::abort();
  CheckInfo(*doorSys);

  // Without /P and with it (a handle of -1 taken).
  for (bool lineNamed : {false, true}) {
    auto door32 = session::ReadDropFile(files, "/bbs/DOOR32.SYS", lineNamed);
    if (door32.ok()) {
      CheckInfo(*door32);
    } else if (session::DoorExitCode(door32.status()) != 106) {
      std::abort();
    }
  }
  return 0;
}
