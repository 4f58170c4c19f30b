// Any bytes as the terminal's answer to the probe: it reads at most 14 of
// them, stops after a CR or blank, and says RIP exactly when the answer
// begins with "RIPSCRIP".
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "door/session/rip_probe.h"
#include "platform/fake/fake_platform.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  platform::fake::FakePlatform fake;
  terminal::LocalConsole local{fake.screen, fake.keyboard, fake.clock};
  terminal::PortDriver port{local, fake.channels};
  if (!port.FossilInit({.portNumber = 1})) std::abort();
  terminal::CallerScreen screen{local, port, false, true};
  fake.channels.line.input.assign(data, data + size);
  auto rip = session::ProbeRip(screen);
  if (!rip.ok()) std::abort();

  std::string_view answer(reinterpret_cast<const char*>(data), size);
  std::size_t expected = std::min<std::size_t>(size, 14);
  std::size_t end = answer.find_first_of("\r ");
  if (end != std::string_view::npos && end + 1 < expected) expected = end + 1;
  if (fake.channels.line.input.size() != size - expected) std::abort();
  if (*rip != (answer.substr(0, 8) == "RIPSCRIP")) std::abort();
  return 0;
}
