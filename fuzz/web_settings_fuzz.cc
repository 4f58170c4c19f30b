// Any bytes as Webwall.cfg: the reader gives no web wall, settings within
// every limit, or one line of error naming the file; never both, never a
// crash. Read through the fake files too, which must agree.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/fake/fake_platform.h"
#include "shared/text/utf8.h"
#include "shared/web_wall/web_settings.h"

namespace {

bool IsWebPath(const std::string& path, std::initializer_list<std::string_view> ends) {
  if (path.empty()) return true;
  if (path[0] != '/' || path.size() > web_wall::kMaxWebPathBytes) return false;
  const std::string name = path.substr(path.rfind('/') + 1);
  for (std::string_view end : ends) {
    if (name.size() <= end.size()) continue;
    std::string tail = name.substr(name.size() - end.size());
    for (char& c : tail) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (tail == end) return true;
  }
  return false;
}

bool WithinLimits(const web_wall::WebSettings& s) {
  if (s.page.empty() && s.json.empty()) return false;
  if (!IsWebPath(s.page, {".html", ".htm"}) || !IsWebPath(s.json, {".json"})) return false;
  if (s.title.size() > web_wall::kMaxTitleBytes || !text::IsUtf8(s.title)) return false;
  // No control byte but a tab, and no blank left at either end.
  for (const std::string* field : {&s.page, &s.json, &s.title}) {
    for (char c : *field) {
      if (static_cast<unsigned char>(c) < 0x20 && c != '\t') return false;
    }
    if (!field->empty() && (field->front() == ' ' || field->back() == ' ')) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  auto bytes = std::make_unique<char[]>(size == 0 ? 1 : size);
  std::copy(data, data + size, bytes.get());
  const std::string_view text(bytes.get(), size);
  web_wall::WebSettingsRead read = web_wall::ParseWebSettings(text, "Webwall.cfg");
  if (read.error) {
    if (read.settings || !read.error->starts_with("Webwall.cfg") ||
        read.error->find('\n') != std::string::npos) {
      std::abort();
    }
  } else if (read.settings && !WithinLimits(*read.settings)) {
    std::abort();
  }

  platform::fake::MemFiles files;
  files.Put("Webwall.cfg", std::string(text));
  auto fromFile = web_wall::ReadWebSettings(files);
  if (!fromFile.ok() || fromFile->settings != read.settings) std::abort();
  if (fromFile->error != read.error) std::abort();
  return 0;
}
