#include "platform/telnet_channel.h"

#include <libtelnet.h>

#include <deque>

#include "platform/wait_limit.h"

namespace platform {
namespace {

// What the door does and lets the client do; libtelnet refuses the rest.
const telnet_telopt_t kOptions[] = {
    {TELNET_TELOPT_ECHO, TELNET_WILL, TELNET_DONT},
    {TELNET_TELOPT_SGA, TELNET_WILL, TELNET_DO},
    {-1, 0, 0},
};

class TelnetChannel final : public CallerChannel {
 public:
  explicit TelnetChannel(std::unique_ptr<CallerChannel> inner)
      : inner_(std::move(inner)), telnet_(telnet_init(kOptions, &OnEvent, 0, this)) {}
  ~TelnetChannel() override {
    (void)inner_->Flush();
    if (telnet_ != nullptr) telnet_free(telnet_);
  }
  TelnetChannel(const TelnetChannel&) = delete;
  TelnetChannel& operator=(const TelnetChannel&) = delete;

  // Sends the three requests and reads until each has its answer, or the
  // wait is over; bytes the caller typed meanwhile are kept.
  void Negotiate() {
    if (telnet_ == nullptr) return;
    pendingAnswers_ = 3;
    telnet_negotiate(telnet_, TELNET_WILL, TELNET_TELOPT_ECHO);
    telnet_negotiate(telnet_, TELNET_WILL, TELNET_TELOPT_SGA);
    telnet_negotiate(telnet_, TELNET_DO, TELNET_TELOPT_SGA);
    WaitLimit limit(kTelnetAnswerWaitMs);
    while (pendingAnswers_ > 0) {
      int wait = limit.LeftMs();
      if (wait == 0) break;
      auto byte = inner_->Receive(wait);
      if (!byte.ok() || !*byte) break;
      Feed(**byte);
    }
    pendingAnswers_ = 0;
  }

  void SetLine(uint8_t settings) override { inner_->SetLine(settings); }

  void Send(uint8_t byte) override {
    if (telnet_ == nullptr) {
      inner_->Send(byte);
      return;
    }
    char c = static_cast<char>(byte);
    telnet_send(telnet_, &c, 1);
  }

  Status Flush() override { return inner_->Flush(); }

  bool DataReady() override { return Buffered() || inner_->DataReady(); }

  // What the line below already holds is decoded first: it may be
  // negotiation alone. (A signal's stop that a receive here meets stays
  // pending for the next wait.)
  bool Buffered() override {
    while (received_.empty() && inner_->Buffered()) {
      Result<std::optional<uint8_t>> byte = inner_->Receive(0);
      if (!byte.ok() || !*byte) break;
      Feed(**byte);
    }
    return !received_.empty();
  }

  Result<std::optional<uint8_t>> Receive(int timeoutMs) override {
    // After bytes that held nothing for the door, the line gets what is
    // left of the limit.
    WaitLimit limit(timeoutMs);
    while (received_.empty()) {
      SCRIV_ASSIGN(std::optional<uint8_t> byte, inner_->Receive(limit.LeftMs()));
      if (!byte) return std::optional<uint8_t>();
      Feed(*byte);
      // The rest of a burst at once: a negotiation is seldom one byte.
      while (inner_->Buffered()) {
        SCRIV_ASSIGN(std::optional<uint8_t> more, inner_->Receive(0));
        if (!more) break;
        Feed(*more);
      }
    }
    uint8_t byte = received_.front();
    received_.pop_front();
    return std::optional<uint8_t>(byte);
  }

  Status Pause(int ms) override { return inner_->Pause(ms); }

 private:
  void Feed(uint8_t byte) {
    if (telnet_ == nullptr) {
      Keep(byte);
      return;
    }
    char c = static_cast<char>(byte);
    telnet_recv(telnet_, &c, 1);
  }

  // One byte of the caller's data: the LF or NUL that follows a CR in the
  // network's line end is dropped.
  void Keep(uint8_t byte) {
    bool lineEnd = afterCr_ && (byte == '\n' || byte == '\0');
    afterCr_ = byte == '\r';
    if (!lineEnd) received_.push_back(byte);
  }

  static void OnEvent(telnet_t*, telnet_event_t* event, void* self) {
    auto& channel = *static_cast<TelnetChannel*>(self);
    switch (event->type) {
      case TELNET_EV_DATA:
        for (std::size_t i = 0; i < event->data.size; ++i) {
          channel.Keep(static_cast<uint8_t>(event->data.buffer[i]));
        }
        break;
      case TELNET_EV_SEND:
        for (std::size_t i = 0; i < event->data.size; ++i) {
          channel.inner_->Send(static_cast<uint8_t>(event->data.buffer[i]));
        }
        break;
      case TELNET_EV_WILL:
      case TELNET_EV_WONT:
      case TELNET_EV_DO:
      case TELNET_EV_DONT:
        if (channel.pendingAnswers_ > 0 &&
            (event->neg.telopt == TELNET_TELOPT_ECHO || event->neg.telopt == TELNET_TELOPT_SGA)) {
          --channel.pendingAnswers_;
        }
        break;
      default:
        // Subnegotiations (window size, terminal type), commands and
        // protocol errors carry nothing for the door.
        break;
    }
  }

  std::unique_ptr<CallerChannel> inner_;
  telnet_t* telnet_;
  std::deque<uint8_t> received_;
  bool afterCr_ = false;
  int pendingAnswers_ = 0;
};

}  // namespace

std::unique_ptr<CallerChannel> NewTelnetChannel(std::unique_ptr<CallerChannel> inner,
                                                TelnetStart start) {
  auto channel = std::make_unique<TelnetChannel>(std::move(inner));
  if (start == TelnetStart::kNegotiate) channel->Negotiate();
  return channel;
}

}  // namespace platform
