// For the POSIX console and keyboard tests: a pty pair whose slave side plays the
// sysop's terminal, passing output bytes unchanged.
#pragma once

#include <termios.h>

#include <string>
#include <string_view>

#include "tests/support/pty.h"

namespace testing_support {

class SysopPty {
 public:
  SysopPty() {
    termios modes{};
    tcgetattr(pair_.slaveFd(), &modes);
    modes.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    tcsetattr(pair_.slaveFd(), TCSANOW, &modes);
  }
  int slave() const { return pair_.slaveFd(); }
  bool Write(std::string_view keys) { return pair_.Write(keys); }
  std::string Received() {
    pair_.ReadFor(100);
    return pair_.received();
  }

 private:
  PtyPair pair_;
};

}  // namespace testing_support
