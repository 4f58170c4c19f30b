// Any bytes from a caller's terminal through the UTF-8 channel: every
// character gives exactly one byte, however the bytes are split between
// reads, and a byte said to be ready is given without a wait.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/cp437.h"
#include "platform/fake/fake_platform.h"
#include "platform/utf8_channel.h"

namespace {

using platform::fake::FakeChannelOpener;

std::unique_ptr<platform::CallerChannel> Open(FakeChannelOpener& opener,
                                              platform::fake::FakeClock& clock) {
  opener.clock = &clock;
  return platform::NewUtf8Channel(opener.Open({platform::ChannelSpec::Kind::kStdio, ""}), clock);
}

// What the channel gives while DataReady says so; a receive then must not
// wait (on the fake line a wait without a limit on no input hangs up).
void TakeReady(platform::CallerChannel& channel, FakeChannelOpener& opener, std::string& out) {
  while (channel.DataReady()) {
    auto byte = channel.Receive(-1);
    if (!byte.ok() || !*byte || opener.line.hungUp) std::abort();
    out += static_cast<char>(**byte);
  }
}

// The rest, with a timed receive that ends a cut-off character.
void TakeRest(platform::CallerChannel& channel, std::string& out) {
  for (;;) {
    auto byte = channel.Receive(0);
    if (!byte.ok()) std::abort();
    if (!*byte) return;
    out += static_cast<char>(**byte);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The first byte chooses the sizes of the reads the rest arrives in.
  if (size == 0) return 0;
  const std::size_t step = data[0] % 7 + 1;
  const uint8_t* bytes = data + 1;
  const std::size_t count = size - 1;

  FakeChannelOpener whole;
  platform::fake::FakeClock wholeClock;
  auto once = Open(whole, wholeClock);
  whole.line.input.assign(bytes, bytes + count);
  std::string together;
  TakeReady(*once, whole, together);
  TakeRest(*once, together);

  FakeChannelOpener pieces;
  platform::fake::FakeClock piecesClock;
  auto split = Open(pieces, piecesClock);
  std::string apart;
  for (std::size_t at = 0; at < count; at += step) {
    pieces.line.input.insert(pieces.line.input.end(), bytes + at,
                             bytes + std::min(count, at + step));
    TakeReady(*split, pieces, apart);
  }
  TakeRest(*split, apart);
  if (apart != together) std::abort();

  // Each byte that starts a character (any but 80-BF) starts exactly one
  // output byte; stray continuation bytes may add one each.
  std::size_t starts = 0;
  for (std::size_t i = 0; i < count; ++i) {
    if ((bytes[i] & 0xc0) != 0x80) ++starts;
  }
  if (together.size() < starts || together.size() > count) std::abort();
  // Every byte but the mark is a character the caller sent, in order: its
  // UTF-8 form stands in the input after the one before it.
  std::string_view input(reinterpret_cast<const char*>(bytes), count);
  std::size_t from = 0;
  for (char c : together) {
    auto b = static_cast<uint8_t>(c);
    if (b == platform::kNoCp437Form) continue;
    std::string_view form = b < 0x80 ? std::string_view(&c, 1) : platform::kCp437Utf8[b];
    std::size_t at = input.find(form, from);
    if (at == std::string_view::npos) std::abort();
    from = at + form.size();
  }
  return 0;
}
