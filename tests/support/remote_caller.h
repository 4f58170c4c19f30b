// A caller's session on the fake platform, wired as the door wires it: the
// local console, the port driver with port 1 open, and the caller screen
// over them. The caller's bytes are queued on the fake line; what the
// caller and the local console received is read back from the fakes.
//
// Derive a test fixture from it (with testing::Test) to use `fake`,
// `local`, `port` and `screen()` directly.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "door/terminal/caller_screen.h"
#include "door/terminal/port_driver.h"
#include "door/wall/mode_table.h"
#include "platform/fake/fake_platform.h"
#include "shared/terminal/local_console.h"

namespace testing_support {

class RemoteCaller {
 public:
  // A remote session in `mode`.
  explicit RemoteCaller(terminal::TerminalMode mode = terminal::TerminalMode::kAnsi);

  // The session goes on in `mode`, as a run does once its mode is chosen.
  void UseMode(terminal::TerminalMode mode);
  // The row of the session's mode.
  const wall::ModeRow& row() const { return *row_; }
  // One line typed by the caller, read as the mode reads it.
  platform::Result<text::LineString> ReadLine() { return row_->readLine(*screen_); }
  RemoteCaller(const RemoteCaller&) = delete;
  RemoteCaller& operator=(const RemoteCaller&) = delete;

  // Makes the session local (or remote again), keeping its mode. The port
  // stays open, so that a test sees anything that would leak to it.
  void UseLocalMode(bool localMode);
  // The screen as a session with standard output as the caller has it:
  // nothing mirrored on the local console.
  void WithoutMirror();

  // Bytes the caller types, after those queued before.
  void CallerTypes(std::string_view bytes);
  // Everything the caller received, all output written out first.
  std::string Received();

  terminal::CallerScreen& screen() { return *screen_; }

  platform::fake::FakePlatform fake;
  terminal::LocalConsole local{fake.screen, fake.keyboard, fake.clock};
  terminal::PortDriver port{local, fake.channels};

 private:
  void Rebuild(bool localMode, bool mirror);

  std::optional<terminal::CallerScreen> screen_;
  const wall::ModeRow* row_ = nullptr;
};

}  // namespace testing_support
