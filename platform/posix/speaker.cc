// The PC speaker of the local console.
#include <linux/kd.h>
#include <sys/ioctl.h>

#include "platform/posix/posix_platform.h"

namespace platform::posix {
namespace {

// Sounds through KIOCSOUND when the console is a Linux virtual console.
class PosixSpeaker final : public Speaker {
 public:
  explicit PosixSpeaker(int fd) : fd_(fd) {
    int mode = 0;
    available_ = ioctl(fd_, KDGETMODE, &mode) == 0;
  }
  void Tone(unsigned hertz) override {
    if (available_ && hertz > 0) ioctl(fd_, KIOCSOUND, 1193180 / hertz);
  }
  void Silence() override {
    if (available_) ioctl(fd_, KIOCSOUND, 0);
  }

 private:
  int fd_;
  bool available_ = false;
};

}  // namespace

std::unique_ptr<Speaker> NewPosixSpeaker(int consoleFd) {
  return std::make_unique<PosixSpeaker>(consoleFd);
}

}  // namespace platform::posix
