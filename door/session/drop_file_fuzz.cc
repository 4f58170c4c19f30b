// Any bytes as DOOR.SYS: the reader never fails on content, and what it
// gives is always in range.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "door/session/drop_file.h"
#include "platform/fake/fake_platform.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  platform::fake::MemFiles files;
  files.Put("/bbs/DOOR.SYS", std::string(reinterpret_cast<const char*>(data), size));
  auto read = session::ReadDropFile(files, "/bbs/door.sys");
  if (!read.ok()) std::abort();
  const session::DropFileInfo& info = *read;
  if (info.portNumber.value_or(0) > 4) std::abort();
  if (info.ripCapable && !info.ansiCapable) std::abort();
  if (info.localMode && info.portNumber != 0u) std::abort();
  if (info.userName.size() > text::LineString::kCapacity) std::abort();
  return 0;
}
