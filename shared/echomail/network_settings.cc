/*
 * Reads the wall's echomail settings and checks them in two stages. text::ReadSettingLines splits
 * the bytes and calls Parser::Line for each setting, which checks that value by itself and stores
 * it; Finish then checks what depends on several lines, once all are in. The line numbers noted on
 * the way let those late errors still point at a line. ReadNetworkSettings adds the file access
 * and the check of its permissions.
 */
#include "shared/echomail/network_settings.h"

#include <algorithm>
#include <map>
#include <memory>

#include "platform/ascii.h"
#include "shared/text/setting_lines.h"

namespace echomail {
namespace {

bool AreaByte(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
         c == '_' || c == '-';
}

// Changes ASCII letters only, so the result does not depend on the locale.
std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  return out;
}

// A mail folder's path as kept: absolute, no trailing slash, not the root.
std::optional<std::string> MailFolder(std::string_view value) {
  // The length is judged before the slashes are trimmed, so a path of 1024 bytes with one more
  // slash after it is refused.
  if (value.empty() || value.front() != '/' || value.size() > kMaxMailFolderBytes) {
    return std::nullopt;
  }
  while (value.size() > 1 && value.back() == '/') value.remove_suffix(1);
  if (value == "/") return std::nullopt;
  return std::string(value);
}

// Serves one parse: the settings and line numbers pile up in its members, and Finish moves the
// settings out. It keeps only a view of the file name, which must outlive it.
class Parser {
 public:
  explicit Parser(std::string_view fileName) : file_(fileName) {}

  SettingsRead Parse(std::string_view bytes) {
    // The first list holds the keywords known, the second those that may be repeated. The
    // callback's text is the bare complaint; the file and line are put before it on the way out.
    std::optional<std::string> problem = text::ReadSettingLines(
        bytes, file_, {"area", "address", "board", "link", "outbound", "inbound", "censor"},
        {"link"}, [this](const text::SettingLine& line) { return Line(line); });
    if (problem) return Fail(std::move(*problem));
    return Finish();
  }

 private:
  static SettingsRead Fail(std::string error) {
    SettingsRead read;
    read.error = std::move(error);
    return read;
  }

  // What is wrong with the line; nullopt when nothing is.
  std::optional<std::string> Line(const text::SettingLine& line) {
    const std::string& keyword = line.keyword;
    const std::string_view value = line.value;
    // Keeps the first line of a keyword, so for the repeatable link a later one changes nothing
    // here; linkLines_ has the line of each.
    lines_.try_emplace(keyword, line.number);
    if (keyword == "area") return Area(value);
    if (keyword == "address") {
      auto address = ParseAddress(value);
      if (!address)
        return "\"" + std::string(value) + "\" is not an address (zone:net/node[.point])";
      s_.address = *address;
      return std::nullopt;
    }
    if (keyword == "board") {
      if (value.size() > kMaxBoardBytes) {
        return "a board name longer than " + std::to_string(kMaxBoardBytes) + " bytes";
      }
      s_.board = std::string(value);
      return std::nullopt;
    }
    if (keyword == "link") return Link(line.number, value);
    if (keyword == "censor") {
      std::string answer = Lower(value);
      if (answer != "yes" && answer != "no") return "censor is yes or no";
      s_.censor = answer == "yes";
      return std::nullopt;
    }
    // Only outbound and inbound are left by now, as ReadSettingLines refuses unknown keywords. A
    // new keyword needs its own branch above, or it would be taken for the inbound.
    auto folder = MailFolder(value);
    if (!folder) {
      return keyword + " is not a folder's absolute path (up to " +
             std::to_string(kMaxMailFolderBytes) + " bytes)";
    }
    (keyword == "outbound" ? s_.outbound : s_.inbound) = *folder;
    return std::nullopt;
  }

  std::optional<std::string> Area(std::string_view value) {
    if (value.size() > kMaxAreaBytes || !std::all_of(value.begin(), value.end(), AreaByte)) {
      return "an area tag is 1 to " + std::to_string(kMaxAreaBytes) + " of A-Z 0-9 . _ -";
    }
    s_.area.clear();
    for (char c : value) s_.area += platform::UpperCase(c);
    return std::nullopt;
  }

  std::optional<std::string> Link(std::size_t number, std::string_view value) {
    std::vector<std::string_view> words = text::SettingWords(value);
    if (words.size() > 2) return "a link is an address and at most a password";
    // There is a first word, because a keyword without a value is refused before Line is called.
    auto address = ParseAddress(words[0]);
    if (!address)
      return "\"" + std::string(words[0]) + "\" is not an address (zone:net/node[.point])";
    NetworkLink link{*address, words.size() == 2 ? std::string(words[1]) : std::string()};
    if (link.password.size() > kMaxLinkPasswordBytes) {
      return "a packet password longer than " + std::to_string(kMaxLinkPasswordBytes) + " bytes";
    }
    // Compares addresses only, so the same address with another password is still a repeat. It
    // runs before the count check, so a repeat in a full list is reported as a repeat.
    for (std::size_t k = 0; k < s_.links.size(); ++k) {
      if (s_.links[k].address == link.address) {
        return "the link " + FormatAddress(link.address) + " again (the first is line " +
               std::to_string(linkLines_[k]) + ")";
      }
    }
    if (s_.links.size() == kMaxLinks) return "more than " + std::to_string(kMaxLinks) + " links";
    s_.links.push_back(std::move(link));
    linkLines_.push_back(number);
    return std::nullopt;
  }

  SettingsRead Finish() {
    SettingsRead read;
    // Returns neither error nor settings, which callers read as no echomail.
    if (lines_.count("area") == 0) return read;
    for (const char* needed : {"address", "board", "outbound", "inbound"}) {
      if (lines_.count(needed) == 0) {
        return Fail(std::string(file_) + ": no " + needed + " line (needed with the area, line " +
                    std::to_string(lines_["area"]) + ")");
      }
    }
    if (s_.links.empty()) {
      return Fail(std::string(file_) + ": no link line (needed with the area, line " +
                  std::to_string(lines_["area"]) + ")");
    }
    // Has to wait until here because a link line may come before the address line.
    for (std::size_t k = 0; k < s_.links.size(); ++k) {
      if (s_.links[k].address == s_.address) {
        return Fail(
            text::AtSettingLine(file_, linkLines_[k], "the link is this wall's own address"));
      }
    }
    // Both paths have lost their trailing slashes, so "/o/" and "/o" count as the same folder.
    if (s_.inbound == s_.outbound) {
      return Fail(
          text::AtSettingLine(file_, lines_["inbound"], "the inbound is the outbound's folder"));
    }
    read.settings = std::move(s_);
    return read;
  }

  std::string_view file_;
  NetworkSettings s_;
  std::map<std::string, std::size_t> lines_;  // each keyword's line (link aside)
  // Runs parallel to s_.links: entry k is the line of link k, so both must grow together.
  std::vector<std::size_t> linkLines_;
};

}  // namespace

SettingsRead ParseNetworkSettings(std::string_view bytes, std::string_view fileName) {
  return Parser(fileName).Parse(bytes);
}

platform::Result<SettingsRead> ReadNetworkSettings(platform::Files& files,
                                                   const std::string& path) {
  // A failed read leaves here as a failed Result, while a malformed file comes back as an ok
  // Result with `error` set.
  SCRIV_ASSIGN(std::optional<text::SettingsFile> file, text::ReadSettingsFile(files, path));
  if (!file) return SettingsRead{};
  SettingsRead read = ParseNetworkSettings(file->bytes, file->name);
  if (read.settings) {
    bool passwords = std::any_of(read.settings->links.begin(), read.settings->links.end(),
                                 [](const NetworkLink& l) { return !l.password.empty(); });
    // 044 is the read bit of the group (040) and of others (004): 0640 & 044 gives 040 and warns,
    // 0600 gives 0 and does not. Unknown permissions give no warning.
    read.passwordsReadable = passwords && file->permissions && (*file->permissions & 044) != 0;
  }
  return read;
}

std::string WarningOfReadableFile(std::string_view fileName) {
  return "Warning: " + std::string(fileName) +
         " holds packet passwords and may be read by other users (chmod go-r)";
}

}  // namespace echomail
