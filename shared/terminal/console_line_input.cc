/*
 * Reads one line from the local keyboard, key by key, until Enter. ReadConsoleLine turns each key
 * byte, or the scan code after a 0, into an Edit, and LineEditor carries it out on the line and on
 * the screen together. The caller's state outlives the read: it supplies the limit, the colours
 * and the line to recall from, and it is changed only in Finish, so a read ended by the keyboard's
 * status leaves `previous` as it was.
 */
#include "shared/terminal/console_line_input.h"

#include <algorithm>
#include <string_view>

#include "platform/control_bytes.h"

namespace terminal {
namespace {

constexpr uint8_t kCtrlA = 0x01;
constexpr uint8_t kCtrlD = 0x04;
constexpr uint8_t kCtrlF = 0x06;
using platform::kBackspace;
using platform::kDelete;
using platform::kEsc;
constexpr uint8_t kEnter = 0x0d;
constexpr uint8_t kCtrlS = 0x13;

enum class Edit { kNone, kAdd, kRemoveOne, kRemoveAll, kRecallOne, kRecallAll, kEnd };

class LineEditor {
 public:
  LineEditor(LocalConsole& console, ConsoleLineState& state) : console_(console), state_(state) {}

  void Apply(Edit edit, uint8_t key) {
    switch (edit) {
      case Edit::kAdd:
        // The bell bypasses Echo, so it does not switch to the echo colour; recalls that meet the
        // limit stay silent.
        if (!Add(static_cast<char>(key)) && state_.bellWhenFull) {
          const char bell = static_cast<char>(platform::kBell);
          console_.LocalWriteBytes(std::string_view(&bell, 1));
        }
        break;
      case Edit::kRemoveOne:
        RemoveLast();
        break;
      case Edit::kRemoveAll:
        while (!line_.empty()) RemoveLast();
        break;
      case Edit::kRecallOne:
        RecallNext();
        break;
      case Edit::kRecallAll:
        while (RecallNext()) {
        }
        break;
      case Edit::kNone:
      case Edit::kEnd:
        break;
    }
  }

  text::LineString Finish() {
    if (coloured_) console_.LocalWrite(state_.textColour);
    console_.LocalWrite("\r\n");
    state_.previous = line_;
    return line_;
  }

 private:
  void Echo(std::string_view bytes) {
    // Sent just before the first echoed bytes, so a line without echo leaves the console's colour
    // alone.
    if (!coloured_ && !state_.echoColour.empty()) {
      console_.LocalWrite(state_.echoColour);
      coloured_ = true;
    }
    console_.LocalWriteBytes(bytes);
  }

  bool Add(char c) {
    if (line_.size() >= std::min(state_.maxLength, kMaxConsoleLine)) return false;
    line_.Append(c);
    Echo(std::string_view(&c, 1));
    return true;
  }

  void RemoveLast() {
    if (line_.empty()) return;
    line_.PopBack();
    Echo("\b \b");
  }

  bool RecallNext() {
    // The typed length is the index into the previous line: after "ab" with "hello" kept, index 2
    // gives "l". False here or from Add at the limit is what ends the kRecallAll loop.
    if (line_.size() >= state_.previous.size()) return false;
    return Add(static_cast<char>(state_.previous[line_.size()]));
  }

  LocalConsole& console_;
  ConsoleLineState& state_;
  text::LineString line_;
  bool coloured_ = false;  // the echo colour has been set
};

Edit EditFor(uint8_t key) {
  switch (key) {
    case kEnter:
      return Edit::kEnd;
    case kBackspace:
    case kCtrlS:
    case kDelete:
      return Edit::kRemoveOne;
    case kEsc:
    case kCtrlA:
      return Edit::kRemoveAll;
    case kCtrlD:
      return Edit::kRecallOne;
    case kCtrlF:
      return Edit::kRecallAll;
    default:
      return key < 0x20 ? Edit::kNone : Edit::kAdd;
  }
}

// The arrows move over the line as Ctrl-S and Ctrl-D do; other keys with a
// scan code have no part in a line.
Edit EditForScanCode(uint8_t scanCode) {
  if (scanCode == platform::kLeft) return Edit::kRemoveOne;
  if (scanCode == platform::kRight) return Edit::kRecallOne;
  return Edit::kNone;
}

}  // namespace

platform::Result<text::LineString> ReadConsoleLine(LocalConsole& console, ConsoleLineState& state) {
  LineEditor editor(console, state);
  while (true) {
    SCRIV_ASSIGN(uint8_t key, console.WaitKey());
    Edit edit = EditFor(key);
    // The scan code is taken even when it has no use here, or the K of a left arrow would be typed
    // as a letter.
    if (key == 0) {
      SCRIV_ASSIGN(uint8_t scanCode, console.WaitKey());
      edit = EditForScanCode(scanCode);
    }
    if (edit == Edit::kEnd) return editor.Finish();
    editor.Apply(edit, key);
  }
}

}  // namespace terminal
