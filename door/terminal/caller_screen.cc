/*
 * Sends a text along one path: the attribute watch reads it, Mirror copies it to the console if
 * mirroring is on, and ToCaller hands it to the port unless the session is local. Waits and line
 * checks choose between console and port by the same local flag.
 */
#include "door/terminal/caller_screen.h"

#include <algorithm>
#include <array>

namespace terminal {
namespace {

constexpr std::string_view kLineEnd = "\r\n";

}  // namespace

CallerScreen::CallerScreen(LocalConsole& local, PortDriver& port, bool localMode, bool mirror)
    : local_(local), port_(port), localMode_(localMode), mirror_(mirror) {}

void CallerScreen::Mirror(std::string_view bytes) {
  if (mirror_) local_.LocalWriteBytes(bytes);
}

void CallerScreen::ToCaller(std::string_view bytes) {
  // Tested here, so the output methods need no check of their own.
  if (localMode_) return;
  port_.SendBytes(bytes);
}

void CallerScreen::SendText(const LineString& text) {
  attributes_.Feed(text.view());
  Mirror(text.view());
  ToCaller(text.view());
}

void CallerScreen::SendLine(const LineString& text) {
  attributes_.Feed(text.view());
  // The text and its line end in one piece: one copy each way.
  std::array<char, LineString::kCapacity + kLineEnd.size()> line;
  // The array has room for a text of full capacity plus the line end, so neither copy can overrun
  // it.
  std::copy_n(text.view().data(), text.size(), line.data());
  std::copy_n(kLineEnd.data(), kLineEnd.size(), line.data() + text.size());
  const std::string_view bytes(line.data(), text.size() + kLineEnd.size());
  Mirror(bytes);
  ToCaller(bytes);
}

void CallerScreen::SendJoinedText(const LineString& first, const LineString& second,
                                  const LineString& third) {
  SendText(text::Join(first, second, third));
}

void CallerScreen::SendJoinedLine(const LineString& first, const LineString& second,
                                  const LineString& third) {
  SendLine(text::Join(first, second, third));
}

void CallerScreen::SendBytes(std::string_view bytes) {
  attributes_.Feed(bytes);
  Mirror(bytes);
  ToCaller(bytes);
}

void CallerScreen::EndTypedLine() {
  ToCaller(kLineEnd);
  Mirror(kLineEnd);
}

void CallerScreen::ResetAttributes() {
  // Sent through SendText so that the watch sees the reset too; a second call then finds the
  // attributes off and sends nothing.
  if (attributes_.AttributesOn()) SendText("\x1b[0m");
}

platform::Status CallerScreen::LineStatus() {
  if (!localMode_ && port_.LineGone()) return platform::Status::Hangup();
  return platform::Status::Ok();
}

platform::Result<std::optional<uint8_t>> CallerScreen::AnswerByteWithin(int ms) {
  // An empty optional is a success, meaning no byte came, not an error.
  if (localMode_) return std::optional<uint8_t>();
  return port_.ReceiveCharWithin(ms);
}

platform::Status CallerScreen::Pause(int ms) {
  if (localMode_) return local_.Wait(ms);
  return port_.Wait(ms);
}

}  // namespace terminal
