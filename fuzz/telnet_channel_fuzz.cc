// Any bytes from a telnet client: the channel never crashes or hangs, gives
// the door no more bytes than came, and answers within bounds.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/fake/fake_platform.h"
#include "platform/telnet_channel.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  for (auto start : {platform::TelnetStart::kFilterOnly, platform::TelnetStart::kNegotiate}) {
    platform::fake::FakeChannelOpener opener;
    platform::fake::FakeClock clock;
    opener.clock = &clock;
    opener.line.input.assign(data, data + size);
    auto channel = platform::NewTelnetChannel(
        opener.Open({platform::ChannelSpec::Kind::kStdio, ""}), start, clock);
    std::size_t received = 0;
    for (;;) {
      auto byte = channel->Receive(0);
      if (!byte.ok() || !*byte) break;
      channel->Send(**byte);
      if (++received > size) std::abort();
    }
    (void)channel->Flush();
    // Every byte echoed at most doubled, plus a bounded number of answers.
    if (opener.line.sent.size() > 2 * received + 3 * size + 64) std::abort();
  }
  return 0;
}
