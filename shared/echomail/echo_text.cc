/*
 * Sorts a message's text into its control lines and its body in two passes over the same list of
 * lines. The first pass looks for the last Origin line and a tear line right before it; this must
 * come first, because the second pass uses their places to decide where the body ends and whether
 * SEEN-BY and PATH lines count. The second pass takes the lines in order and hands MSGID, SEEN-BY
 * and PATH values to helpers that fill the same result. A line that cannot be understood adds an
 * entry to the problems and the work goes on, so a caller always gets a result.
 */
#include "shared/echomail/echo_text.h"

namespace echomail {
namespace {

constexpr std::string_view kOriginLead = " * Origin: ";
constexpr std::string_view kSeenByLead = "SEEN-BY:";
constexpr std::string_view kAreaLead = "AREA:";

// The views point into `text` and hold only as long as it does. One LF at the start of a line is
// dropped, so "a\r\nb" gives "a" and "b"; a LF elsewhere stays in its line. A last line without a
// CR is kept too.
std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    if (text[start] == '\n') ++start;
    std::size_t cr = text.find('\r', start);
    if (cr == std::string_view::npos) {
      if (start < text.size()) lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, cr - start));
    start = cr + 1;
  }
  return lines;
}

bool IsTear(std::string_view line) { return line == "---" || line.starts_with("--- "); }

// "2:5020/1042.7" or "2:5020/1042.7@fidonet".
std::optional<FidoAddress> AddressWithDomain(std::string_view text) {
  return ParseAddress(text.substr(0, text.find('@')));
}

void TakeMsgid(EchoText& out, std::string_view value) {
  // Kept before any check, so that a MSGID of an odd form can still be compared for duplicates.
  out.msgid = std::string(value);
  const std::size_t space = value.find(' ');
  if (space == std::string_view::npos) {
    out.problems.push_back("MSGID without a serial number");
    return;
  }
  auto address = AddressWithDomain(value.substr(0, space));
  std::string_view serial = value.substr(space + 1);
  uint32_t n = 0;
  bool hex = serial.size() == 8;
  for (char c : serial) {
    const int d = c >= '0' && c <= '9'   ? c - '0'
                  : c >= 'a' && c <= 'f' ? c - 'a' + 10
                  : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                         : -1;
    if (d < 0) hex = false;
    // A bad digit counts as 0 here only to let the loop run on; `n` is used only when the serial
    // had exactly 8 hex digits.
    n = (n << 4) | static_cast<uint32_t>(d < 0 ? 0 : d);
  }
  if (!address || !hex) {
    out.problems.push_back("MSGID not of the form <address> <8 hex digits>");
    return;
  }
  out.msgidAddress = address;
  out.msgidSerial = n;
}

void TakeNetNodes(EchoText& out, std::vector<NetNode>& list, std::string_view text,
                  const char* what) {
  std::optional<uint16_t> net;
  // A line may go on with the net of the line before: after one that ends in 3/110, a line that
  // starts with 111 means 3/111.
  if (!list.empty()) net = list.back().net;
  auto parsed = ParseNetNodes(text, net);
  if (!parsed) {
    out.problems.push_back(std::string(what) + " line not understood");
    return;
  }
  // Reached only when the whole line parsed, so one bad token leaves out its line but not those
  // taken before.
  list.insert(list.end(), parsed->begin(), parsed->end());
}

}  // namespace

std::optional<std::vector<NetNode>> ParseNetNodes(std::string_view text,
                                                  std::optional<uint16_t> net) {
  std::vector<NetNode> list;
  std::size_t pos = 0;
  while (pos < text.size()) {
    if (text[pos] == ' ') {
      ++pos;
      continue;
    }
    std::size_t end = text.find(' ', pos);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view token = text.substr(pos, end - pos);
    const std::size_t slash = token.find('/');
    if (slash != std::string_view::npos) {
      // The net stays set for the tokens that follow: "1/100 101 3/110" gives 1/100, 1/101 and
      // 3/110.
      net = ParseAddressNumber(token.substr(0, slash));
      if (!net) return std::nullopt;
    }
    auto node =
        ParseAddressNumber(slash == std::string_view::npos ? token : token.substr(slash + 1));
    if (!node || !net) return std::nullopt;
    list.push_back({*net, *node});
    pos = end;
  }
  return list;
}

EchoText SplitEchoText(std::string_view text) {
  EchoText out;
  const std::vector<std::string_view> lines = Lines(text);
  // The Origin line is the last one; the tear line, when there is one,
  // comes right before it.
  std::size_t origin = lines.size();
  // Searches from the end, so that an Origin line quoted in the body is passed over. If none is
  // found, `origin` stays at lines.size(), which the code below reads as "no Origin line".
  for (std::size_t i = lines.size(); i-- > 0;) {
    if (lines[i].starts_with(kOriginLead)) {
      origin = i;
      break;
    }
  }
  std::size_t bodyEnd = origin;
  if (origin < lines.size()) {
    out.originLine = std::string(lines[origin]);
    const std::string_view line = lines[origin];
    const std::size_t open = line.rfind('(');
    const std::size_t close = line.rfind(')');
    // With ")" before "(" the length taken below would wrap to a huge number, so that order counts
    // as no address.
    if (open != std::string_view::npos && close != std::string_view::npos && close > open) {
      out.originAddress = AddressWithDomain(line.substr(open + 1, close - open - 1));
    }
    if (!out.originAddress) out.problems.push_back("Origin line without an address");
    if (origin > 0 && IsTear(lines[origin - 1])) {
      bodyEnd = origin - 1;
      // IsTear has made sure that what follows the dashes is nothing or a space. A bare "---"
      // gives an empty tear line, which is still a tear line that was found.
      std::string_view tear = lines[bodyEnd].substr(3);
      if (!tear.empty()) tear.remove_prefix(1);
      out.tearLine = std::string(tear);
    }
  }

  // Despite its name, this also turns true at the first ordinary line of another kind, so that a
  // later "AREA:" is left to the body. Kludges before the AREA line do not set it.
  bool areaSeen = false;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string_view line = lines[i];
    // Without an Origin line, SEEN-BY and PATH are taken wherever they are.
    const bool afterOrigin = i > origin || origin == lines.size();
    if (i == origin || (out.tearLine && i == bodyEnd)) continue;
    if (!line.empty() && line[0] == '\x01') {
      const std::string_view kludge = line.substr(1);
      const std::size_t colon = kludge.find(':');
      const std::size_t space = kludge.find(' ');
      // The earlier of the two ends the name; npos is the largest value, so one that is missing
      // loses. "INTL 21:1/100" is cut at the space (4), not at the colon (7).
      const std::size_t cut = colon < space ? colon : space;
      Kludge k{std::string(kludge.substr(0, cut)), ""};
      if (cut != std::string_view::npos) {
        std::string_view value = kludge.substr(cut + 1);
        while (!value.empty() && value[0] == ' ') value.remove_prefix(1);
        k.value = std::string(value);
      }
      // Only the first MSGID counts. This and the PATH step must come before the kludge is moved
      // into the list below.
      if (k.name == "MSGID" && !out.msgid) TakeMsgid(out, k.value);
      if (k.name == "PATH" && afterOrigin) TakeNetNodes(out, out.path, k.value, "PATH");
      out.kludges.push_back(std::move(k));
      continue;
    }
    if (!areaSeen && line.starts_with(kAreaLead)) {
      out.area = std::string(line.substr(kAreaLead.size()));
      areaSeen = true;
      continue;
    }
    areaSeen = true;
    if (afterOrigin && line.starts_with(kSeenByLead)) {
      TakeNetNodes(out, out.seenBy, line.substr(kSeenByLead.size()), "SEEN-BY");
      continue;
    }
    // After the Origin line, lines that are neither kludges nor SEEN-BY are dropped. A SEEN-BY
    // line before it gets here and stays in the body.
    if (i < bodyEnd) out.body.emplace_back(line);
  }
  return out;
}

}  // namespace echomail
