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
  TelnetChannel(std::unique_ptr<CallerChannel> inner, Clock& clock)
      : inner_(std::move(inner)),
        clock_(clock),
        telnet_(telnet_init(kOptions, &OnEvent, 0, this)) {}
  ~TelnetChannel() override {
    (void)inner_->Flush();
    if (telnet_ != nullptr) telnet_free(telnet_);
  }
  TelnetChannel(const TelnetChannel&) = delete;
  TelnetChannel& operator=(const TelnetChannel&) = delete;

  // Sends the three requests and reads until each has its answer, or the
  // wait is over. Bytes the caller typed meanwhile are kept, and the wait
  // ends with the burst that brought them: a client answers before its
  // user types, and reading on would hold a flood of keys here.
  void Negotiate() {
    if (telnet_ == nullptr) return;
    pendingAnswers_ = 3;
    telnet_negotiate(telnet_, TELNET_WILL, TELNET_TELOPT_ECHO);
    telnet_negotiate(telnet_, TELNET_WILL, TELNET_TELOPT_SGA);
    telnet_negotiate(telnet_, TELNET_DO, TELNET_TELOPT_SGA);
    WaitLimit limit(clock_, kTelnetAnswerWaitMs);
    while (pendingAnswers_ > 0 && (received_.empty() || inner_->Buffered())) {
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
    const char c = static_cast<char>(byte);
    SendBytes(std::string_view(&c, 1));
  }

  void SendBytes(std::string_view bytes) override {
    if (telnet_ == nullptr) {
      inner_->SendBytes(bytes);
      return;
    }
    telnet_send(telnet_, bytes.data(), bytes.size());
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
    WaitLimit limit(clock_, timeoutMs);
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
  // One byte from the caller. Subnegotiations are dropped here, whole up
  // to their IAC SE, and never reach libtelnet: the door needs nothing
  // from them, and libtelnet's buffer for a body ends at 16 KiB, after
  // which it would hand the rest of the body on as data. An IAC is held
  // until the byte after it shows whether a subnegotiation starts; every
  // other byte goes on to libtelnet as it came.
  void Feed(uint8_t byte) {
    if (telnet_ == nullptr) {
      Keep(byte);
      return;
    }
    switch (incoming_) {
      case Incoming::kData:
        if (byte == TELNET_IAC) {
          incoming_ = Incoming::kIac;
        } else {
          Pass(byte);
        }
        break;
      case Incoming::kIac:
        Command(byte);
        break;
      case Incoming::kOption:
        Pass(byte);
        incoming_ = Incoming::kData;
        break;
      case Incoming::kSbOption:
        incoming_ = Incoming::kSb;
        break;
      case Incoming::kSb:
        if (byte == TELNET_IAC) incoming_ = Incoming::kSbIac;
        break;
      case Incoming::kSbIac:
        if (byte == TELNET_SE) {
          incoming_ = Incoming::kData;
        } else if (byte == TELNET_IAC) {
          incoming_ = Incoming::kSb;  // an FF byte of the body
        } else {
          Command(byte);  // a command cuts the subnegotiation short
        }
        break;
    }
  }

  // The byte after an IAC, outside a subnegotiation or ending one.
  void Command(uint8_t byte) {
    if (byte == TELNET_SB) {
      incoming_ = Incoming::kSbOption;
      return;
    }
    const char command[] = {static_cast<char>(TELNET_IAC), static_cast<char>(byte)};
    telnet_recv(telnet_, command, sizeof command);
    bool negotiation =
        byte == TELNET_WILL || byte == TELNET_WONT || byte == TELNET_DO || byte == TELNET_DONT;
    incoming_ = negotiation ? Incoming::kOption : Incoming::kData;
  }

  void Pass(uint8_t byte) {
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
        channel.inner_->SendBytes(std::string_view(event->data.buffer, event->data.size));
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
        // Commands and protocol errors carry nothing for the door (nor
        // would subnegotiations, which Feed keeps from libtelnet).
        break;
    }
  }

  // Where the caller's bytes stand, as far as Feed needs to know: data,
  // after an IAC, at a negotiation's option byte, or in a subnegotiation
  // (at its option byte, in its body, after an IAC in its body).
  enum class Incoming { kData, kIac, kOption, kSbOption, kSb, kSbIac };

  std::unique_ptr<CallerChannel> inner_;
  Clock& clock_;
  telnet_t* telnet_;
  Incoming incoming_ = Incoming::kData;
  std::deque<uint8_t> received_;
  bool afterCr_ = false;
  int pendingAnswers_ = 0;
};

}  // namespace

std::unique_ptr<CallerChannel> NewTelnetChannel(std::unique_ptr<CallerChannel> inner,
                                                TelnetStart start, Clock& clock) {
  auto channel = std::make_unique<TelnetChannel>(std::move(inner), clock);
  if (start == TelnetStart::kNegotiate) channel->Negotiate();
  return channel;
}

}  // namespace platform
