// The web page and JSON made from any wall file and any log, with any
// colours and title: valid UTF-8 both, no script element anywhere in the
// page, no raw control byte of a posting in either, and never a crash or
// an overrun.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/fake/fake_platform.h"
#include "shared/text/utf8.h"
#include "shared/wall_store/wall_store.h"
#include "shared/web_wall/web_publish.h"

namespace {

bool HoldsScript(std::string page) {
  for (char& c : page) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return page.find("<script") != std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  // The first two bytes are the colours (any number, also outside 1 to
  // 15); the third the title's length (at most 60, its bytes taken only
  // when the settings reader takes them); the fourth splits the
  // rest: that many bytes times 8 are the wall file, the rest the log.
  if (size < 4) return 0;
  const web_wall::WebColours colours{static_cast<int8_t>(data[0]), static_cast<int8_t>(data[1])};
  const char* rest = reinterpret_cast<const char*>(data + 4);
  std::size_t restSize = size - 4;
  const std::size_t titleLength = std::min<std::size_t>({data[2] % 61u, restSize});
  web_wall::WebSettings settings{"/web/wall.html", "/web/wall.json"};
  const web_wall::WebSettingsRead read = web_wall::ParseWebSettings(
      "page /web/wall.html\ntitle " + std::string(rest, titleLength) + "\n", "Webwall.cfg");
  if (read.settings) settings.title = read.settings->title;
  rest += titleLength;
  restSize -= titleLength;
  const std::size_t wallLength = std::min(std::size_t{data[3]} * 8, restSize);

  platform::fake::FakePlatform fake;
  fake.files.Put("Scrivlet.idx", std::string(rest, wallLength));
  fake.files.Put("Scrivlet.Log", std::string(rest + wallLength, restSize - wallLength));
  wall::WallStore store;
  if (!wall::LoadWall(fake.files, store).ok()) std::abort();
  platform::Result<web_wall::WebFiles> made =
      web_wall::MakeWebFiles(fake.files, store, settings, colours);
  if (!made.ok()) std::abort();
  if (!text::IsUtf8(made->page) || !text::IsUtf8(made->json)) std::abort();
  if (HoldsScript(made->page)) std::abort();
  // Every control byte of a posting is drawn as its glyph: none but the
  // files' own line ends (and a tab the title may hold) is left raw.
  for (char c : made->page) {
    if (static_cast<unsigned char>(c) < 0x20 && c != '\n' && c != '\t') std::abort();
  }
  for (char c : made->json) {
    if (static_cast<unsigned char>(c) < 0x20 && c != '\n') std::abort();
  }
  // Written through the publisher too, to the fake files.
  if (!web_wall::PublishWall(fake.files, settings, colours).ok()) std::abort();
  if (fake.files.Contents("/web/wall.html") != made->page) std::abort();
  if (fake.files.Contents("/web/wall.json") != made->json) std::abort();
  return 0;
}
