// Echomail.cfg in the door folder: whether this wall shares its postings
// over an echomail area, and how. Lines of a keyword and its value,
// keywords in any case, a line beginning with "#" (or a "#" after a blank)
// starts a comment, blank lines are skipped, CR LF or LF end lines:
//
//   area      SCRIVLET               the echo's tag (1-60 of A-Z 0-9 . _ -)
//   address   21:1/101               this wall's own address
//   board     Nightowl BBS           the board's name (1-30 printable bytes)
//   link      21:1/100 secret        a board the area goes to and comes from,
//                                    with its packet password (up to 8 bytes);
//                                    1 to 32 of them
//   outbound  /var/spool/ftn/outb    the outbound of the address's zone
//   inbound   /var/spool/ftn/wall    where the mailer leaves this wall's packets
//   censor    yes                    remote postings censored (yes or no)
//
// No file, or a file without an area line, is no echomail: the wall is
// on its own. Every line is checked all the same, so that a mistyped
// "area" is an error rather than the network silently off.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"
#include "shared/echomail/fido_address.h"
#include "shared/text/setting_lines.h"

namespace echomail {

inline constexpr char kSettingsFileName[] = "Echomail.cfg";
inline constexpr std::size_t kMaxSettingsBytes = text::kMaxSettingsBytes;
inline constexpr std::size_t kMaxSettingsLines = text::kMaxSettingsLines;
inline constexpr std::size_t kMaxAreaBytes = 60;
inline constexpr std::size_t kMaxBoardBytes = 30;
inline constexpr std::size_t kMaxLinks = 32;
inline constexpr std::size_t kMaxLinkPasswordBytes = 8;
inline constexpr std::size_t kMaxMailFolderBytes = 1024;

struct NetworkLink {
  FidoAddress address;
  std::string password;  // empty: none
  friend bool operator==(const NetworkLink&, const NetworkLink&) = default;
};

struct NetworkSettings {
  std::string area;  // upper case
  FidoAddress address;
  std::string board;
  std::vector<NetworkLink> links;  // in the file's order, no two alike
  std::string outbound;            // absolute, without a trailing slash
  std::string inbound;             // absolute, without a trailing slash
  bool censor = true;
  friend bool operator==(const NetworkSettings&, const NetworkSettings&) = default;
};

struct SettingsRead {
  // Set: the file is malformed, and this is the one line for the sysop
  // ("Echomail.cfg line 4: ..."); `settings` is then nullopt.
  std::optional<std::string> error;
  // nullopt (and no error): no echomail.
  std::optional<NetworkSettings> settings;
  // The file gives a packet password and group or others may read it: the
  // door warns the sysop (WarningOfReadableFile), then runs all the same.
  bool passwordsReadable = false;
};

// The settings in `bytes`, read as the file `fileName` (which the error
// names). Errors: a line of no keyword known, a missing or bad value, a
// keyword twice (link aside), a link equal to the address or given twice,
// more than kMaxLinks links, more than kMaxSettingsBytes or
// kMaxSettingsLines, a control byte; with an area line, no address,
// board, link, outbound or inbound line, or the same folder for both.
SettingsRead ParseNetworkSettings(std::string_view bytes, std::string_view fileName);

// Reads `path` as text::ReadSettingsFile does. A missing file is no
// echomail; a read failure is its run-time error.
platform::Result<SettingsRead> ReadNetworkSettings(platform::Files& files,
                                                   const std::string& path = kSettingsFileName);

// "Warning: <file> holds packet passwords and is readable by others"
std::string WarningOfReadableFile(std::string_view fileName);

}  // namespace echomail
