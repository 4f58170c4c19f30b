#include "shared/echomail/network_settings.h"

#include <algorithm>
#include <map>
#include <memory>

#include "platform/ascii.h"

namespace echomail {
namespace {

bool Blank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view text) {
  while (!text.empty() && Blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && Blank(text.back())) text.remove_suffix(1);
  return text;
}

// The words of `text`, split at runs of blanks.
std::vector<std::string_view> Words(std::string_view text) {
  std::vector<std::string_view> words;
  while (true) {
    text = Trim(text);
    if (text.empty()) return words;
    std::size_t end = 0;
    while (end < text.size() && !Blank(text[end])) ++end;
    words.push_back(text.substr(0, end));
    text.remove_prefix(end);
  }
}

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  return out;
}

bool AreaByte(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
         c == '_' || c == '-';
}

// A mail folder's path as kept: absolute, no trailing slash, not the root.
std::optional<std::string> MailFolder(std::string_view value) {
  if (value.empty() || value.front() != '/' || value.size() > kMaxMailFolderBytes) {
    return std::nullopt;
  }
  while (value.size() > 1 && value.back() == '/') value.remove_suffix(1);
  if (value == "/") return std::nullopt;
  return std::string(value);
}

class Parser {
 public:
  explicit Parser(std::string_view fileName) : file_(fileName) {}

  SettingsRead Parse(std::string_view bytes) {
    if (bytes.size() > kMaxSettingsBytes) {
      return Fail(std::string(file_) + ": longer than " + std::to_string(kMaxSettingsBytes) +
                  " bytes");
    }
    std::size_t number = 0;
    while (!bytes.empty()) {
      ++number;
      std::size_t end = bytes.find('\n');
      std::string_view line = bytes.substr(0, end);
      bytes.remove_prefix(end == std::string_view::npos ? bytes.size() : end + 1);
      if (end != std::string_view::npos && !line.empty() && line.back() == '\r') {
        line.remove_suffix(1);
      }
      if (number > kMaxSettingsLines) {
        return Fail(AtLine(number, "more than " + std::to_string(kMaxSettingsLines) + " lines"));
      }
      if (auto problem = Line(number, line)) return Fail(AtLine(number, *problem));
    }
    return Finish();
  }

 private:
  static SettingsRead Fail(std::string error) {
    SettingsRead read;
    read.error = std::move(error);
    return read;
  }

  std::string AtLine(std::size_t number, std::string_view what) const {
    return std::string(file_) + " line " + std::to_string(number) + ": " + std::string(what);
  }

  // What is wrong with the line; nullopt when nothing is.
  std::optional<std::string> Line(std::size_t number, std::string_view line) {
    for (char c : line) {
      auto u = static_cast<unsigned char>(c);
      if ((u < 0x20 && c != '\t') || u == 0x7F) return "a control byte";
    }
    line = Trim(line);
    if (line.empty() || line.front() == '#') return std::nullopt;
    for (std::size_t i = 1; i < line.size(); ++i) {
      if (line[i] == '#' && Blank(line[i - 1])) {
        line = Trim(line.substr(0, i));
        break;
      }
    }
    std::size_t split = 0;
    while (split < line.size() && !Blank(line[split])) ++split;
    const std::string keyword = Lower(line.substr(0, split));
    const std::string_view value = Trim(line.substr(split));
    static constexpr std::string_view kKeywords[] = {"area",     "address", "board", "link",
                                                     "outbound", "inbound", "censor"};
    if (std::find(std::begin(kKeywords), std::end(kKeywords), keyword) == std::end(kKeywords)) {
      return "\"" + std::string(line.substr(0, split)) +
             "\" is not a keyword (area, address, board, link, outbound, inbound, censor)";
    }
    if (keyword != "link") {
      auto [seen, first] = lines_.try_emplace(keyword, number);
      if (!first) {
        return "a second " + keyword + " line (the first is line " + std::to_string(seen->second) +
               ")";
      }
    }
    if (value.empty()) return keyword + " without a value";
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
    if (keyword == "link") return Link(number, value);
    if (keyword == "censor") {
      std::string answer = Lower(value);
      if (answer != "yes" && answer != "no") return "censor is yes or no";
      s_.censor = answer == "yes";
      return std::nullopt;
    }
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
    std::vector<std::string_view> words = Words(value);
    if (words.size() > 2) return "a link is an address and at most a password";
    auto address = ParseAddress(words[0]);
    if (!address)
      return "\"" + std::string(words[0]) + "\" is not an address (zone:net/node[.point])";
    NetworkLink link{*address, words.size() == 2 ? std::string(words[1]) : std::string()};
    if (link.password.size() > kMaxLinkPasswordBytes) {
      return "a packet password longer than " + std::to_string(kMaxLinkPasswordBytes) + " bytes";
    }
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
    for (std::size_t k = 0; k < s_.links.size(); ++k) {
      if (s_.links[k].address == s_.address) {
        return Fail(AtLine(linkLines_[k], "the link is this wall's own address"));
      }
    }
    if (s_.inbound == s_.outbound) {
      return Fail(AtLine(lines_["inbound"], "the inbound is the outbound's folder"));
    }
    read.settings = std::move(s_);
    return read;
  }

  std::string_view file_;
  NetworkSettings s_;
  std::map<std::string, std::size_t> lines_;  // each keyword's line (link aside)
  std::vector<std::size_t> linkLines_;
};

}  // namespace

SettingsRead ParseNetworkSettings(std::string_view bytes, std::string_view fileName) {
  return Parser(fileName).Parse(bytes);
}

platform::Result<SettingsRead> ReadNetworkSettings(platform::Files& files,
                                                   const std::string& path) {
  // Taken under its exact name, as the guide names it: a door start in a
  // folder without one then reads no listing of the folder to prove that
  // no copy in another case is there either. A link (which the exact look
  // refuses) is opened and followed the usual way.
  auto exact = files.OpenIfThere(path);
  if (exact.ok() && !*exact) return SettingsRead{};
  auto opened = exact.ok() ? std::move(exact) : files.OpenForReading(path);
  if (!opened.ok()) {
    if (platform::IsMissingFile(opened.status())) return SettingsRead{};
    return opened.status();
  }
  platform::ReadableFile& file = **opened;
  // One byte past the limit tells a file that is too long.
  std::string bytes(kMaxSettingsBytes + 1, '\0');
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    SCRIV_ASSIGN(std::size_t got, file.Read(bytes.data() + filled, bytes.size() - filled));
    if (got == 0) break;
    filled += got;
  }
  bytes.resize(filled);
  SettingsRead read = ParseNetworkSettings(bytes, file.name());
  if (read.settings) {
    bool passwords = std::any_of(read.settings->links.begin(), read.settings->links.end(),
                                 [](const NetworkLink& l) { return !l.password.empty(); });
    std::optional<uint32_t> mode = file.Permissions();
    read.passwordsReadable = passwords && mode && (*mode & 044) != 0;
  }
  return read;
}

std::string WarningOfReadableFile(std::string_view fileName) {
  return "Warning: " + std::string(fileName) +
         " holds packet passwords and may be read by other users (chmod go-r)";
}

}  // namespace echomail
