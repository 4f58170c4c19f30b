/*
 * Turns the text of the settings file into one error line, the settings of a web wall, or neither.
 * ReadWebSettings fetches the file and passes its bytes and name to ParseWebSettings, whose
 * callback gets the lines from text::ReadSettingLines and answers each with a problem or nullopt.
 * Paths go through PathProblem before they are stored.
 */
#include "shared/web_wall/web_settings.h"

#include "platform/ascii.h"
#include "shared/text/setting_lines.h"
#include "shared/text/utf8.h"

namespace web_wall {
namespace {

bool EndsWithIgnoringCase(std::string_view text, std::string_view end) {
  return text.size() >= end.size() &&
         platform::SameIgnoringCase(text.substr(text.size() - end.size()), end);
}

// What is wrong with `path` as the file a `kind` line names.
std::optional<std::string> PathProblem(std::string_view keyword, std::string_view path) {
  // front() needs a non-empty path, so a keyword without a value has to be refused before this
  // runs.
  if (path.front() != '/' || path.size() > kMaxWebPathBytes) {
    return std::string(keyword) + " is not a file's absolute path (up to " +
           std::to_string(kMaxWebPathBytes) + " bytes)";
  }
  bool page = keyword == "page";
  // The path starts with '/', so rfind finds one. "/www/" leaves an empty name, which fails the
  // tests below.
  std::string_view name = path.substr(path.rfind('/') + 1);
  // The size tests refuse a bare extension: ".html" is 5 characters long, "a.html" 6.
  bool named = page ? (EndsWithIgnoringCase(name, ".html") && name.size() > 5) ||
                          (EndsWithIgnoringCase(name, ".htm") && name.size() > 4)
                    : EndsWithIgnoringCase(name, ".json") && name.size() > 5;
  if (!named) {
    return page ? "the page is a file whose name ends in .html or .htm"
                : "the json is a file whose name ends in .json";
  }
  return std::nullopt;
}

}  // namespace

WebSettingsRead ParseWebSettings(std::string_view bytes, std::string_view fileName) {
  WebSettings settings;
  std::optional<std::string> problem = text::ReadSettingLines(
      bytes, fileName, {"page", "json", "title"}, {},
      [&](const text::SettingLine& line) -> std::optional<std::string> {
        if (line.keyword == "title") {
          if (line.value.size() > kMaxTitleBytes) {
            return "a title longer than " + std::to_string(kMaxTitleBytes) + " bytes";
          }
          if (!text::IsUtf8(line.value)) return "the title is not UTF-8";
          settings.title = std::string(line.value);
          return std::nullopt;
        }
        if (auto wrong = PathProblem(line.keyword, line.value)) return wrong;
        (line.keyword == "page" ? settings.page : settings.json) = std::string(line.value);
        return std::nullopt;
      });
  WebSettingsRead read;
  if (problem) {
    read.error = std::move(problem);
    return read;
  }
  // A title alone makes no wall, but its line has been checked by now.
  if (settings.page.empty() && settings.json.empty()) return read;
  read.settings = std::move(settings);
  return read;
}

platform::Result<WebSettingsRead> ReadWebSettings(platform::Files& files, const std::string& path) {
  SCRIV_ASSIGN(std::optional<text::SettingsFile> file, text::ReadSettingsFile(files, path));
  if (!file) return WebSettingsRead{};
  return ParseWebSettings(file->bytes, file->name);
}

}  // namespace web_wall
