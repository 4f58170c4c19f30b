#include "shared/web_wall/web_wall.h"

#include <array>
#include <cstdio>

#include "platform/cp437.h"
#include "shared/terminal/printable_text.h"
#include "shared/web_wall/sha256.h"

namespace web_wall {
namespace {

// The DOS palette of colours 0 to 15.
constexpr std::array<std::string_view, 16> kDosPalette = {
    "#000000", "#0000aa", "#00aa00", "#00aaaa", "#aa0000", "#aa00aa", "#aa5500", "#aaaaaa",
    "#555555", "#5555ff", "#55ff55", "#55ffff", "#ff5555", "#ff55ff", "#ffff55", "#ffffff",
};

// The glyphs of the bytes code page 437's table passes through unchanged
// because a terminal obeys them: BEL, BS, TAB, LF, CR, ESC and DEL.
std::string_view ControlGlyph(uint8_t byte) {
  switch (byte) {
    case 0x07:
      return "\xe2\x80\xa2";  // bullet
    case 0x08:
      return "\xe2\x97\x98";  // inverse bullet
    case 0x09:
      return "\xe2\x97\x8b";  // white circle
    case 0x0a:
      return "\xe2\x97\x99";  // inverse white circle
    case 0x0d:
      return "\xe2\x99\xaa";  // eighth note
    case 0x1b:
      return "\xe2\x86\x90";  // left arrow
    case 0x7f:
      return "\xe2\x8c\x82";  // house
    default:
      return {};
  }
}

// `utf8` with the characters that HTML gives meaning to as references.
std::string HtmlEscaped(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (char c : utf8) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string HtmlText(std::string_view cp437) { return HtmlEscaped(Cp437Glyphs(cp437)); }

// `utf8` as a JSON string, quotes included.
std::string JsonString(std::string_view utf8) {
  std::string out = "\"";
  for (char c : utf8) {
    auto byte = static_cast<uint8_t>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20 || byte == 0x7f || c == '<' || c == '>' || c == '&') {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", byte);
      out += escape;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

bool IsEmpty(const WebPosting& posting) {
  return posting.author.empty() && posting.message.empty();
}

// Whether `time` is a time of day on a calendar date (as far as the day of
// the month can be told without the calendar): a log that says otherwise
// gives no time.
bool IsValidTime(const platform::LocalTime& t) {
  return t.year >= 1 && t.year <= 9999 && t.month >= 1 && t.month <= 12 && t.day >= 1 &&
         t.day <= 31 && t.hour >= 0 && t.hour <= 23 && t.minute >= 0 && t.minute <= 59 &&
         t.second >= 0 && t.second <= 59;
}

std::optional<platform::LocalTime> ValidTime(const std::optional<platform::LocalTime>& time) {
  if (!time || !IsValidTime(*time)) return std::nullopt;
  return time;
}

std::string IsoTime(const platform::LocalTime& t) {
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", t.year, t.month, t.day, t.hour,
                t.minute, t.second);
  return text;
}

// As the log writes it, without the seconds.
std::string ShownTime(const platform::LocalTime& t) {
  char text[32];
  std::snprintf(text, sizeof text, "%02d/%02d/%04d %02d:%02d", t.month, t.day, t.year, t.hour,
                t.minute);
  return text;
}

// The door's wall screen drawn in CSS alone: the black panel in its grey
// frame (light, dark, light), between two columns of magenta and yellow
// blocks a line high that fade out at the edges, over a dark magenta bar.
// Narrower columns on a phone, where the width is for the postings.
std::string Style(const WebColours& colours) {
  std::string style =
      "html{background:#000;color:#aaaaaa}"
      "body{--s:2.5em;margin:0 auto;max-width:84ch;"
      "padding:.45em calc(var(--s) + .45em) 1.7em;"
      "font-family:\"Perfect DOS VGA 437\",\"DejaVu Sans Mono\",Consolas,monospace;"
      "line-height:1.3;background:"
      "linear-gradient(90deg,#000 15%,transparent) left/calc(var(--s)/2) 100% no-repeat,"
      "linear-gradient(270deg,#000 15%,transparent) right/calc(var(--s)/2) 100% no-repeat,"
      "linear-gradient(#aa00aa,#aa00aa) left var(--s) bottom .5em/"
      "calc(100% - 2*var(--s)) .75em no-repeat,"
      "repeating-linear-gradient(#ff55ff 0 1.3em,#ffff55 0 2.6em) left/var(--s) 100% no-repeat,"
      "repeating-linear-gradient(#ff55ff 0 1.3em,#ffff55 0 2.6em) right/var(--s) 100% no-repeat,"
      "#000}"
      "main{background:#000;padding:1em 1.25em;border:.3em solid #555555;"
      "box-shadow:0 0 0 .45em #aaaaaa,inset 0 0 0 .2em #aaaaaa}"
      "@media (max-width:36em){body{--s:.75em}main{padding:.75em .5em}}"
      "h1{font-size:1.2em;margin:0 0 1em}"
      "ol{list-style:none;margin:0;padding:0}"
      "li{margin:0 0 .8em}"
      "p{margin:0;white-space:pre-wrap;overflow-wrap:anywhere}"
      "time{color:#aaaaaa}";
  style += ".author,h1{color:" + std::string(CssColour(colours.author)) + "}";
  style += ".message{color:" + std::string(CssColour(colours.message)) + "}";
  return style;
}

void AppendPosting(std::string& page, const WebPosting& posting) {
  page += "<li><p class=\"author\">";
  page += HtmlText(posting.author.view());
  if (posting.board) page += "@" + HtmlText(posting.board->view());
  if (std::optional<platform::LocalTime> time = ValidTime(posting.time)) {
    page += " <time datetime=\"" + IsoTime(*time) + "\">" + ShownTime(*time) + "</time>";
  }
  page += "</p>\n<p class=\"message\">";
  page += HtmlText(posting.message.view());
  page += "</p></li>\n";
}

std::string JsonColour(int number) {
  int shown = number >= 1 && number <= 15 ? number : 7;
  return "{\"number\":" + std::to_string(shown) + ",\"css\":\"" + std::string(CssColour(shown)) +
         "\"}";
}

}  // namespace

std::string_view CssColour(int number) {
  if (number < 1 || number > 15) number = 7;
  return kDosPalette[static_cast<std::size_t>(number)];
}

std::string Cp437Glyphs(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() * 2);
  for (char c : bytes) {
    auto byte = static_cast<uint8_t>(c);
    std::string_view glyph = platform::Cp437ToUtf8(byte);
    if (glyph.empty()) glyph = ControlGlyph(byte);
    if (glyph.empty()) {
      out += c;
    } else {
      out += glyph;
    }
  }
  return out;
}

WebWall WebWallOf(const std::array<wall::WallEntry, wall::kEntries>& entries,
                  const wall::EntryRecords& records) {
  WebWall wall;
  for (std::size_t k = 0; k < wall::kEntries; ++k) {
    const wall::WallEntry& entry = entries[k];
    WebPosting& posting = wall[k];
    posting.author = entry.author;
    posting.message = entry.message;
    if (wall::IsEmptySlot(entry) || !records[k]) continue;
    posting.time = records[k]->time;
    std::optional<std::string_view> remote = wall::RemoteAuthorOf(records[k]->poster.view());
    if (!remote || entry.author.view() != terminal::PrintableText(*remote).view()) continue;
    std::string_view author = entry.author.view();
    std::size_t at = author.rfind('@');
    posting.author = author.substr(0, at);
    posting.board = text::LineString(author.substr(at + 1));
  }
  return wall;
}

std::string WallPage(const WebWall& wall, const WebColours& colours, std::string_view title) {
  std::string style = Style(colours);
  const Sha256Digest digest = Sha256(style);
  std::string hash =
      Base64(std::string_view(reinterpret_cast<const char*>(digest.data()), digest.size()));
  std::string page =
      "<!DOCTYPE html>\n"
      "<html lang=\"en\">\n"
      "<head>\n"
      "<meta charset=\"utf-8\">\n"
      "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
      "style-src 'sha256-" +
      hash +
      "'; base-uri 'none'; form-action 'none'\">\n"
      "<meta name=\"referrer\" content=\"no-referrer\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
      "<title>" +
      HtmlEscaped(title) +
      "</title>\n"
      "<style>" +
      style +
      "</style>\n"
      "</head>\n"
      "<body>\n"
      "<main>\n"
      "<h1>" +
      HtmlEscaped(title) + "</h1>\n";
  bool any = false;
  for (const WebPosting& posting : wall) any = any || !IsEmpty(posting);
  if (!any) {
    page += "<p>Nothing is written on the wall yet.</p>\n";
  } else {
    // A list without its markers is no list to some screen readers unless
    // it says so.
    page += "<ol role=\"list\">\n";
    for (const WebPosting& posting : wall) {
      if (!IsEmpty(posting)) AppendPosting(page, posting);
    }
    page += "</ol>\n";
  }
  page += "</main>\n</body>\n</html>\n";
  return page;
}

std::string WallJson(const WebWall& wall, const WebColours& colours, std::string_view title) {
  std::string json = "{\"version\":1,\n\"title\":" + JsonString(title) +
                     ",\n\"colours\":{\"author\":" + JsonColour(colours.author) +
                     ",\"message\":" + JsonColour(colours.message) + "},\n\"entries\":[";
  bool first = true;
  for (const WebPosting& posting : wall) {
    if (IsEmpty(posting)) continue;
    json += first ? "\n" : ",\n";
    first = false;
    json += "{\"author\":" + JsonString(Cp437Glyphs(posting.author.view()));
    json += ",\"message\":" + JsonString(Cp437Glyphs(posting.message.view()));
    json += ",\"board\":";
    json += posting.board ? JsonString(Cp437Glyphs(posting.board->view())) : "null";
    json += ",\"time\":";
    std::optional<platform::LocalTime> time = ValidTime(posting.time);
    json += time ? "\"" + IsoTime(*time) + "\"" : "null";
    json += "}";
  }
  json += first ? "]}\n" : "\n]}\n";
  return json;
}

}  // namespace web_wall
