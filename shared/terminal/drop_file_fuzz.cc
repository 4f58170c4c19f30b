// Any bytes as DOOR.SYS: the reader never fails on content, and what it
// gives is always in range.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/fake/fake_platform.h"
#include "shared/terminal/drop_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  platform::fake::MemFiles files;
  files.Put("/bbs/DOOR.SYS", std::string(reinterpret_cast<const char*>(data), size));
  terminal::DropFileInfo info;
  info.portNumber = 3;
  if (!terminal::ReadDropFile(files, "/bbs/door.sys", info).ok()) std::abort();
  if (info.portNumber > 4) std::abort();
  if (info.ripCapable && !info.ansiCapable) std::abort();
  if (info.localMode && info.portNumber != 0) std::abort();
  if (info.userName.size() > text::LineString::kCapacity) std::abort();
  return 0;
}
