// Any bytes as Echomail.cfg: the reader gives no echomail, settings within
// every limit, or one line of error naming the file; never both, never a
// crash. Read through the fake files too, with the file's permissions
// taken from the first byte.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/fake/fake_platform.h"
#include "shared/echomail/network_settings.h"

namespace {

bool WithinLimits(const echomail::NetworkSettings& s) {
  if (s.area.empty() || s.area.size() > echomail::kMaxAreaBytes) return false;
  for (char c : s.area) {
    if (c >= 'a' && c <= 'z') return false;
  }
  if (s.board.empty() || s.board.size() > echomail::kMaxBoardBytes) return false;
  if (s.links.empty() || s.links.size() > echomail::kMaxLinks) return false;
  for (std::size_t i = 0; i < s.links.size(); ++i) {
    if (s.links[i].address == s.address) return false;
    if (s.links[i].password.size() > echomail::kMaxLinkPasswordBytes) return false;
    for (std::size_t j = 0; j < i; ++j) {
      if (s.links[j].address == s.links[i].address) return false;
    }
  }
  for (const std::string* folder : {&s.outbound, &s.inbound}) {
    if (folder->size() < 2 || (*folder)[0] != '/' || folder->back() == '/') return false;
  }
  return s.outbound != s.inbound;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  auto bytes = std::make_unique<char[]>(size == 0 ? 1 : size);
  std::copy(data, data + size, bytes.get());
  const std::string_view text(bytes.get(), size);
  echomail::SettingsRead read = echomail::ParseNetworkSettings(text, "Echomail.cfg");
  if (read.error) {
    if (read.settings || !read.error->starts_with("Echomail.cfg") ||
        read.error->find('\n') != std::string::npos) {
      std::abort();
    }
  } else if (read.settings && !WithinLimits(*read.settings)) {
    std::abort();
  }
  if (read.passwordsReadable) std::abort();  // only a file read tells

  platform::fake::MemFiles files;
  files.Put("Echomail.cfg", std::string(text));
  if (size > 0) files.permissions["Echomail.cfg"] = data[0] & 0777u;
  auto fromFile = echomail::ReadNetworkSettings(files);
  if (!fromFile.ok() || fromFile->settings != read.settings) std::abort();
  if (fromFile->error.has_value() != read.error.has_value()) std::abort();
  return 0;
}
