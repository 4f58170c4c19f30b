/*
 * Wraps a caller channel so that a string of earlier bytes is received first. next_ walks through
 * that string; once it reaches the end, receiving and both readiness checks fall through to the
 * inner channel, while everything else goes straight there throughout.
 */
#include "platform/replay_channel.h"

namespace platform {
namespace {

class ReplayChannel final : public CallerChannel {
 public:
  ReplayChannel(std::unique_ptr<CallerChannel> inner, std::string first)
      : inner_(std::move(inner)), first_(std::move(first)) {}

  void SetLine(uint8_t settings) override { inner_->SetLine(settings); }
  void Send(uint8_t byte) override { inner_->Send(byte); }
  void SendBytes(std::string_view bytes) override { inner_->SendBytes(bytes); }
  Status Flush() override { return inner_->Flush(); }
  bool DataReady() override { return next_ < first_.size() || inner_->DataReady(); }
  bool Buffered() override { return next_ < first_.size() || inner_->Buffered(); }
  // A byte held here is given at once, as a channel gives what it holds:
  // nothing waits, so nothing needs writing out.
  Result<std::optional<uint8_t>> Receive(int timeoutMs) override {
    // With "ab" in first_, two calls return a and b whatever timeoutMs says; the third waits on
    // inner_.
    if (next_ < first_.size()) return std::optional<uint8_t>(static_cast<uint8_t>(first_[next_++]));
    return inner_->Receive(timeoutMs);
  }
  Status Pause(int ms) override { return inner_->Pause(ms); }

 private:
  std::unique_ptr<CallerChannel> inner_;
  std::string first_;
  // Only grows, so no byte is replayed twice.
  std::size_t next_ = 0;
};

}  // namespace

std::unique_ptr<CallerChannel> NewReplayChannel(std::unique_ptr<CallerChannel> inner,
                                                std::string first) {
  return std::make_unique<ReplayChannel>(std::move(inner), std::move(first));
}

}  // namespace platform
