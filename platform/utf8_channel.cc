#include "platform/utf8_channel.h"

#include <deque>
#include <string_view>

#include "platform/cp437.h"
#include "platform/wait_limit.h"

namespace platform {
namespace {

// Turns UTF-8 bytes into one byte per character. It does no I/O: it is fed
// bytes, and told when the time for the rest of a character has run out.
class Utf8Decoder {
 public:
  // Appends what `byte` completes to `out`: nothing while a character is
  // still incomplete, two bytes when it cuts off the one before it.
  void Feed(uint8_t byte, std::deque<uint8_t>& out) {
    const bool continuation = (byte & 0xc0) == 0x80;
    if (continuation && orphans_ > 0) {
      --orphans_;  // the late rest of a character already given up on
      return;
    }
    orphans_ = 0;
    if (have_ > 0) {
      if (continuation) {
        bytes_[have_++] = byte;
        if (have_ == need_) {
          out.push_back(Finished());
          have_ = 0;
        }
        return;
      }
      out.push_back(kNoCp437Form);
      have_ = 0;
    }
    if (byte < 0x80) {
      out.push_back(byte);
      return;
    }
    need_ = byte >= 0xf8 ? 0 : byte >= 0xf0 ? 4 : byte >= 0xe0 ? 3 : byte >= 0xc0 ? 2 : 0;
    if (need_ == 0) {
      out.push_back(kNoCp437Form);  // a stray continuation byte, or F8-FF
      return;
    }
    bytes_[0] = byte;
    have_ = 1;
  }

  // The part of a character held so far gives kNoCp437Form; false when none
  // was held.
  bool Abandon(std::deque<uint8_t>& out) {
    if (have_ == 0) return false;
    out.push_back(kNoCp437Form);
    orphans_ = need_ - have_;
    have_ = 0;
    return true;
  }

 private:
  uint8_t Finished() const {
    std::string_view character(reinterpret_cast<const char*>(bytes_), have_);
    return Utf8ToCp437(character).value_or(kNoCp437Form);
  }

  uint8_t bytes_[4] = {};
  std::size_t have_ = 0;
  std::size_t need_ = 0;
  std::size_t orphans_ = 0;
};

class Utf8Channel final : public CallerChannel {
 public:
  Utf8Channel(std::unique_ptr<CallerChannel> inner, Clock& clock)
      : inner_(std::move(inner)), clock_(clock) {}

  void SetLine(uint8_t settings) override { inner_->SetLine(settings); }

  void Send(uint8_t byte) override {
    const char c = static_cast<char>(byte);
    SendBytes(std::string_view(&c, 1));
  }

  // Runs of bytes that stand for themselves go on as they are, each other
  // byte as its character.
  void SendBytes(std::string_view bytes) override {
    Cp437ToUtf8Pieces(bytes, [this](std::string_view piece) { inner_->SendBytes(piece); });
  }

  Status Flush() override { return inner_->Flush(); }

  // Takes only what is already there: a character whose rest has not come
  // yet stays held, and nothing is ready.
  bool DataReady() override {
    return Decode([this] { return inner_->DataReady(); });
  }
  bool Buffered() override {
    return Decode([this] { return inner_->Buffered(); });
  }

  Result<std::optional<uint8_t>> Receive(int timeoutMs) override {
    const WaitLimit limit(clock_, timeoutMs);
    for (;;) {
      if (!decoded_.empty()) {
        uint8_t byte = decoded_.front();
        decoded_.pop_front();
        return std::optional<uint8_t>(byte);
      }
      if (failure_) {
        Status failure = *failure_;
        failure_.reset();
        return failure;
      }
      SCRIV_ASSIGN(std::optional<uint8_t> byte, inner_->Receive(limit.LeftMs()));
      if (byte) {
        decoder_.Feed(*byte, decoded_);
      } else if (!decoder_.Abandon(decoded_)) {
        return std::optional<uint8_t>();
      }
    }
  }

  Status Pause(int ms) override { return inner_->Pause(ms); }

 private:
  // Decodes what the line below gives at once while `more` says it has
  // some; true when a character (or a failure) is ready.
  template <typename More>
  bool Decode(More more) {
    while (decoded_.empty() && !failure_ && more()) {
      Result<std::optional<uint8_t>> byte = inner_->Receive(0);
      if (!byte.ok()) {
        failure_ = byte.status();  // given to the next Receive
        break;
      }
      if (!*byte) break;
      decoder_.Feed(**byte, decoded_);
    }
    return !decoded_.empty() || failure_.has_value();
  }

  std::unique_ptr<CallerChannel> inner_;
  Clock& clock_;
  Utf8Decoder decoder_;
  std::deque<uint8_t> decoded_;
  std::optional<Status> failure_;
};

}  // namespace

std::unique_ptr<CallerChannel> NewUtf8Channel(std::unique_ptr<CallerChannel> inner, Clock& clock) {
  return std::make_unique<Utf8Channel>(std::move(inner), clock);
}

}  // namespace platform
