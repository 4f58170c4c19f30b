// The caller's screen for one run of the door: every text for the caller
// goes out here, to the local console and, in a remote session, to the
// caller, byte for byte in both copies. It is built once, when the caller
// is known, over the local console and the port driver, and holds what
// every output, key and line operation needs: whether the session is local,
// whether the console mirrors the caller's output, and (once the run's mode
// is chosen) where its own notices go.
//
// The output operations are in caller_screen.cc; key reading (GetKey) in
// key_input.cc; the line readers of the modes in line_input.h. The limits on
// the waits are kept by CallLimits, the attribute watch by AttributeWatch.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "door/terminal/attribute_watch.h"
#include "door/terminal/call_limits.h"
#include "door/terminal/port_driver.h"
#include "platform/status.h"
#include "shared/terminal/local_console.h"
#include "shared/text/line_string.h"

namespace terminal {

using text::LineString;

// One key: its character byte, or for a cursor or function key (which has
// no character) byte 0 and the key's PC scan code.
struct Key {
  uint8_t byte = 0;
  uint8_t scanCode = 0;

  bool operator==(const Key&) const = default;
};

// How long the rest of a caller's key sequence may take after its ESC. An
// ESC that nothing follows within this time is the Escape key; one whose
// sequence breaks off is dropped with it.
inline constexpr int kCallerSequenceWaitMs = 500;

inline constexpr char kTimeUpNotice[] = "Your time is up. Back to the BBS!";

// Where the screen's own notices (the idle warning, time up) reach the
// caller: on the free bottom row, for terminals that take escape sequences,
// or on lines of their own, for plain text.
enum class NoticePlace { kBottomRow, kOwnLines };

class CallerScreen {
 public:
  // `localMode`: nothing is sent to the caller. `mirror`: the caller's
  // output is copied to the local console (off when standard output is the
  // caller itself).
  CallerScreen(LocalConsole& local, PortDriver& port, bool localMode, bool mirror);
  CallerScreen(const CallerScreen&) = delete;
  CallerScreen& operator=(const CallerScreen&) = delete;

  bool localMode() const { return localMode_; }
  bool mirror() const { return mirror_; }
  // Where the screen's notices go; set once the run's mode is chosen.
  void SetNoticePlace(NoticePlace place) { noticePlace_ = place; }

  // To the local console and, unless the session is local, to the caller;
  // no line end.
  void SendText(const LineString& text);
  // As SendText, then CR LF on both copies.
  void SendLine(const LineString& text);
  // The three texts joined (cut at 255 bytes), then as SendText.
  void SendJoinedText(const LineString& first, const LineString& second, const LineString& third);
  // The three texts joined (cut at 255 bytes), then as SendLine.
  void SendJoinedLine(const LineString& first, const LineString& second, const LineString& third);
  // Any number of bytes, as SendText sends its text.
  void SendBytes(std::string_view bytes);
  // CR LF straight to the caller, and to the local console when it mirrors
  // the caller's output: the line end after a typed line.
  void EndTypedLine();

  // To the local console only.
  void LocalWrite(const LineString& text) { local_.LocalWrite(text); }
  void LocalWriteLine(const LineString& text) { local_.LocalWriteLine(text); }
  void LocalWriteChar(uint8_t byte) { local_.LocalWriteChar(byte); }

  // The next key for the door's questions and for line input: from the
  // local keyboard, or in a remote session from the caller (a key already
  // waiting at the local keyboard is taken first). The local keyboard's
  // 0 and scan code, and the caller's key sequences (ESC [ ... and ESC O ...
  // up to their final byte, which may arrive in pieces), are one key each;
  // a caller's sequence that names no key is dropped. The caller's "#"
  // bytes are dropped (a "#" typed locally is a key). The caller's line
  // ends are the Enter key, CR: CR, a lone LF (what a terminal in cooked
  // mode makes of CR) and CR LF each give one CR, so an LF right after the
  // caller's CR is no key. No other byte is translated. Nothing is echoed.
  // Everything queued is written out before the wait (a local key held
  // already, the rest of a burst, needs none); a hang-up or Ctrl-C ends the
  // run through the returned status.
  platform::Result<Key> GetKey();
  // In a remote session: true when the caller has sent a whole key that
  // GetKey has not taken yet (read already or waiting on the line), so a
  // burst of keys is seen as one. Never waits; what it looks at stays for
  // GetKey. False in a local session: the sysop's keys come as typed.
  platform::Result<bool> CallerKeyWaiting();

  // Waits `ms` milliseconds, everything written out first. In a remote
  // session a hang-up ends the wait and the run.
  platform::Status Pause(int ms);
  // Writes out the local console and the caller's output.
  platform::Status Flush() { return port_.FossilFlushOutput(); }

  // After a one-key answer: a line end the caller's terminal sent with it
  // (already waiting, as a line-mode telnet client sends "y" CR LF) is no
  // key. Any other waiting byte stays for the next GetKey.
  platform::Status SkipLineEndSentWithAnswer();

  // Ok, or the hang-up once the caller's line is known to be gone (it has
  // stopped taking output, or hung up): whatever is sent then is dropped,
  // so a long output stops there. Always Ok in a local session.
  platform::Status LineStatus();

  // For the probes, which ask the caller's terminal a question and read its
  // answer before any key is read. The answer is taken byte for byte as it
  // comes: no key decoding, no byte dropped or translated, and the limits
  // on the waits for keys neither apply nor count it. In a local session
  // there is no terminal to ask: nothing is sent and no answer comes.
  //
  // Bytes for the caller's terminal alone, never on the local console
  // (whose own terminal would act on them, and answer a question as if its
  // keys were typed); they set no attributes.
  void SendToTerminalOnly(std::string_view bytes) { ToCaller(bytes); }
  // True when a byte of the answer waits.
  bool AnswerWaiting() { return !localMode_ && port_.FossilDataReady(); }
  // One byte of the answer, waiting at most `ms` for it; nullopt if none
  // came. A hang-up ends the run.
  platform::Result<std::optional<uint8_t>> AnswerByteWithin(int ms);

  // Sets the limits on the waits for the caller's keys (GetKey), counted
  // from now. When the time left runs out, the caller gets kTimeUpNotice
  // and the run ends for EndReason::kTimeUp. After the idle time without a
  // byte from the caller, it ends for kIdle; a bell and a notice warn first.
  // Pauses and output are never cut short by them, so a posting whose save
  // has begun completes.
  void SetLimits(const CallerLimits& limits);

  // Ends whatever text attributes the last attribute setting sent left
  // on (ESC[0m), unless it was a reset: the caller's terminal is never left
  // coloured when the run ends.
  void ResetAttributes();

  LocalConsole& local() { return local_; }

 private:
  platform::Result<Key> LocalKey();
  platform::Result<Key> CallerKey();
  // The next key the caller's bytes make, a line end's LF as it came.
  platform::Result<Key> DecodedCallerKey();
  platform::Result<uint8_t> CallerByte();
  platform::Result<std::optional<uint8_t>> CallerByteWithin(int ms);
  // A byte the caller has sent already, without waiting; the byte that is
  // never a key is dropped here too.
  platform::Result<std::optional<uint8_t>> WaitingCallerByte();
  // Any byte from the caller shows someone is there: the idle limit starts
  // again.
  void CallerSeen();
  // One byte from the caller, waiting at most `ms` (for ever when nullopt)
  // and keeping the limits.
  platform::Result<std::optional<uint8_t>> ReceiveWithinLimits(std::optional<int> ms);
  // The idle warning, `seconds` before the idle end.
  void WarnIdle(int64_t seconds);
  platform::Status EndForTime();

  // The local copy of what the caller gets.
  void Mirror(std::string_view bytes);
  void ToCaller(std::string_view bytes);

  LocalConsole& local_;
  PortDriver& port_;
  bool localMode_;
  bool mirror_;
  NoticePlace noticePlace_ = NoticePlace::kBottomRow;
  // The caller's bytes read but not yet taken as keys.
  std::string callerBytes_;
  // The caller's last key was CR: an LF now is the rest of its line end.
  bool afterCr_ = false;
  // Whether what has been sent left attributes on.
  AttributeWatch attributes_;
  // The limits on the waits for the caller's keys.
  CallLimits limits_;
};

}  // namespace terminal
