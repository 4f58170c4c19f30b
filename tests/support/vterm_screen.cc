/*
 * Runs program output through libvterm and reads the result back in code page 437 terms. Feed
 * turns each byte into UTF-8 before the emulator sees it, and Cell maps the code point it finds
 * back to a byte through a reverse table. Cells come from the emulator's screen layer, the cursor
 * and pen from its state layer; both belong to the one terminal made in the constructor.
 */
#include "tests/support/vterm_screen.h"

#ifdef SCRIV_HAVE_VTERM
#include <vterm.h>

#include <map>
#include <stdexcept>

#include "platform/cp437.h"

namespace testing_support {
namespace {

// Unicode code point of each code page 437 byte, to map cells back.
const std::map<uint32_t, uint8_t>& ReverseCp437() {
  static const std::map<uint32_t, uint8_t> table = [] {
    std::map<uint32_t, uint8_t> t;
    for (int b = 0; b < 256; ++b) {
      std::string_view utf8 = platform::Cp437ToUtf8(static_cast<uint8_t>(b));
      if (utf8.empty()) {
        // Printable ASCII without a table entry stands for itself; other bytes without one get no
        // reverse mapping.
        if (b >= 0x20 && b < 0x7f) t[static_cast<uint32_t>(b)] = static_cast<uint8_t>(b);
        continue;
      }
      uint32_t cp = 0;
      auto u = [&](std::size_t i) { return static_cast<uint32_t>(static_cast<uint8_t>(utf8[i])); };
      if (utf8.size() == 1) cp = u(0);
      if (utf8.size() == 2) cp = ((u(0) & 0x1f) << 6) | (u(1) & 0x3f);
      // For example, E2 96 88 gives 2000 + 580 + 8 = 2588 hex, the full block.
      if (utf8.size() == 3) cp = ((u(0) & 0x0f) << 12) | ((u(1) & 0x3f) << 6) | (u(2) & 0x3f);
      // emplace keeps the first byte found if two share a code point.
      if (b != 0) t.emplace(cp, static_cast<uint8_t>(b));
    }
    return t;
  }();
  return table;
}

}  // namespace

struct VtermScreen::Impl {
  VTerm* vt = nullptr;
  VTermScreen* screen = nullptr;
  VTermState* state = nullptr;
  DefaultColours defaults;
};

namespace {

// Colour 0-7 as the terminal's own colour (xterm's black and white, or the
// palette's).
VTermColor Rgb(int colour) {
  // Bit 1 is red, 2 green and 4 blue, so colour 3 becomes cd, cd, 0.
  VTermColor c;
  const uint8_t on = colour == 7 ? 0xff : 0xcd;
  vterm_color_rgb(&c, (colour & 1) ? on : 0, (colour & 2) ? on : 0, (colour & 4) ? on : 0);
  return c;
}

}  // namespace

VtermScreen::VtermScreen(int rows, int cols, DefaultColours defaults, bool utf8) : impl_(new Impl) {
  impl_->vt = vterm_new(rows, cols);
  if (impl_->vt == nullptr) throw std::runtime_error("vterm_new failed");
  vterm_set_utf8(impl_->vt, utf8 ? 1 : 0);
  impl_->screen = vterm_obtain_screen(impl_->vt);
  impl_->state = vterm_obtain_state(impl_->vt);
  impl_->defaults = defaults;
  VTermColor fg = Rgb(defaults.fg), bg = Rgb(defaults.bg);
  vterm_state_set_default_colors(impl_->state, &fg, &bg);
  // The reset comes after the default colours are set, so that the pen and the cleared cells start
  // out with them.
  vterm_screen_reset(impl_->screen, 1);
}

// This also frees the screen and state, which the terminal owns.
VtermScreen::~VtermScreen() { vterm_free(impl_->vt); }

void VtermScreen::Feed(std::string_view bytes) {
  std::string utf8;
  for (char c : bytes) {
    std::string_view glyph = platform::Cp437ToUtf8(static_cast<uint8_t>(c));
    // Bytes without a glyph, and 0, go through unchanged so that controls still act as controls.
    if (glyph.empty() || c == 0) {
      utf8 += c;
    } else {
      utf8 += glyph;
    }
  }
  FeedUtf8(utf8);
}

void VtermScreen::FeedUtf8(std::string_view utf8) {
  vterm_input_write(impl_->vt, utf8.data(), utf8.size());
}

void VtermScreen::FeedBytes(std::string_view bytes) {
  vterm_input_write(impl_->vt, bytes.data(), bytes.size());
}

static ScreenCell FromAttrs(const VTermColor& fg, const VTermColor& bg, bool bold,
                            const DefaultColours& defaults) {
  ScreenCell out;
  out.bold = bold;
  out.fgDefault = VTERM_COLOR_IS_DEFAULT_FG(&fg);
  out.bgDefault = VTERM_COLOR_IS_DEFAULT_BG(&bg);
  out.fg = defaults.fg;
  out.bg = defaults.bg;
  // The mask folds the bright colours 8-15 onto 0-7, so index 11 reads as 3. A colour given as RGB
  // keeps the default's number, though its default flag is false.
  if (!out.fgDefault && VTERM_COLOR_IS_INDEXED(&fg)) out.fg = fg.indexed.idx & 7;
  if (!out.bgDefault && VTERM_COLOR_IS_INDEXED(&bg)) out.bg = bg.indexed.idx & 7;
  return out;
}

ScreenCell VtermScreen::Cell(int row, int col) const {
  // libvterm counts rows and columns from 0, callers from 1.
  VTermPos pos{row - 1, col - 1};
  VTermScreenCell cell{};
  vterm_screen_get_cell(impl_->screen, pos, &cell);
  ScreenCell out = FromAttrs(cell.fg, cell.bg, cell.attrs.bold, impl_->defaults);
  uint32_t ch = cell.chars[0];
  if (ch == 0) {
    out.glyph = ' ';
  } else {
    auto it = ReverseCp437().find(ch);
    // A character outside code page 437 shows as '?', which a real question mark also gives.
    out.glyph = it == ReverseCp437().end() ? '?' : it->second;
  }
  return out;
}

std::string VtermScreen::Text(int row, int col, int count) const {
  std::string text;
  for (int i = 0; i < count; ++i) text += static_cast<char>(Cell(row, col + i).glyph);
  return text;
}

int VtermScreen::CursorRow() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(impl_->state, &pos);
  return pos.row + 1;
}

int VtermScreen::CursorCol() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(impl_->state, &pos);
  return pos.col + 1;
}

// Asks the state layer, so a colour change shows here before any text is written with it.
ScreenCell VtermScreen::Pen() const {
  VTermValue fg{}, bg{}, bold{};
  vterm_state_get_penattr(impl_->state, VTERM_ATTR_FOREGROUND, &fg);
  vterm_state_get_penattr(impl_->state, VTERM_ATTR_BACKGROUND, &bg);
  vterm_state_get_penattr(impl_->state, VTERM_ATTR_BOLD, &bold);
  return FromAttrs(fg.color, bg.color, bold.boolean != 0, impl_->defaults);
}

}  // namespace testing_support
#endif  // SCRIV_HAVE_VTERM
