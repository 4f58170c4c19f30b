// The PC speaker. Where there is none, both calls do nothing.
#pragma once

namespace platform {

class Speaker {
 public:
  virtual ~Speaker() = default;
  virtual void Tone(unsigned hertz) = 0;
  virtual void Silence() = 0;
};

}  // namespace platform
