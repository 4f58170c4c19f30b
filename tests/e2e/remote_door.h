// Runs the built door for a remote caller: a folder with its configuration
// and DOOR.SYS, the caller's line (a pty given by /P, or a socket as
// standard input and output with /P-), and the caller's terminal played by
// the test.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>

#include <cctype>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/crlf_lines.h"
#include "tests/support/drop_files.h"
#include "tests/support/pty.h"
#include "tests/support/rip_query.h"
#include "tests/support/running_program.h"
#include "tests/support/temp_dir.h"

namespace remote_door {

using testing_support::kRipDetected;
using testing_support::kRipQuery;

// The ANSI posting question, up to where the cursor waits for the answer.
// Where the entry screen puts the cursor for the caller's line, on an ANSI
// terminal.
inline constexpr char kAnsiPrompt[] = "\x1b[4;8H\x1b[0;1;33;40m>";
// The same on a RIP terminal: the text field's window.
inline constexpr char kRipField[] = "!|W00\r\n";
inline const std::string kQuestion = "Do ya wanna put something on the wall? (y/n) :\x1b[24;51H";
// Generous limits: they only keep a broken door from hanging the test.
constexpr int kLimitMs = 10000;

// The caller's line: a pty, a stream socket, or a socket of records (each
// of the door's writes one record).
enum class Channel { kPty, kSocket, kRecords };

inline const char* NameOf(Channel channel) { return channel == Channel::kPty ? "pty" : "socket"; }

// A GoogleTest name for a parameter whose `name` describes it: its letters
// and digits.
template <typename Param>
std::string ParamName(const testing::TestParamInfo<Param>& info) {
  std::string name;
  for (const char* p = info.param.name; *p != '\0'; ++p) {
    if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
  }
  return name;
}

// The wall file's lines, CR LF ends taken off.
inline std::vector<std::string> WallLines(const testing_support::TempDir& dir) {
  return testing_support::CrLfLines(dir.Read("Scrivlet.idx"));
}

// Every file of a folder with its contents.
inline std::map<std::string, std::string> Snapshot(const testing_support::TempDir& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path())) {
    if (entry.is_regular_file()) {
      std::string name = entry.path().string().substr(dir.path().size());
      files[name] = dir.Read(name.substr(1));
    }
  }
  return files;
}

// A DOOR.SYS of 52 lines with the given port, name and graphics lines.
inline std::string DoorSys(const std::string& port, const std::string& name,
                           const std::string& graphics) {
  return testing_support::DoorSysWith({{1, port}, {10, name}, {20, graphics}}, "1");
}

class RemoteDoor {
 public:
  RemoteDoor() {
    std::filesystem::create_directory(dir / "node1");
    dir.Write("Scrivlet.cfg", dir.path() + "/node1\r\n14\r\n10\r\n");
  }

  void Caller(const std::string& port, const std::string& name, const std::string& graphics) {
    dir.Write("node1/DOOR.SYS", DoorSys(port, name, graphics));
  }

  // Starts the door, with `options` but for its folder and its standard
  // input and output; the line is a pty (its slave's path follows /P) or a
  // socket (standard input and output, with /P-).
  void Start(Channel channel, std::vector<std::string> args,
             testing_support::StartOptions options = {}) {
    options.folder = dir.path();
    if (channel == Channel::kPty) {
      if (!pty) pty = std::make_unique<testing_support::PtyPair>();
      args.push_back("/P" + pty->slavePath());
      line = pty.get();
    } else {
      socket = std::make_unique<testing_support::SocketPair>(
          channel == Channel::kRecords ? SOCK_SEQPACKET : SOCK_STREAM);
      args.push_back("/P-");
      options.stdinFd = options.stdoutFd = socket->doorFd();
      line = socket.get();
    }
    door = std::make_unique<testing_support::RunningProgram>(SCRIVLET_BIN, args, options);
    if (socket) socket->CloseDoorEnd();
  }

  // Reads until `text` has come or the door has ended; true when it came.
  bool Await(const std::string& text) {
    for (int waited = 0; waited < kLimitMs; waited += 50) {
      if (line->ReadUntil(text, 50)) return true;
      if (!door->running()) return line->ReadUntil(text, 200);
    }
    return false;
  }

  // Waits for the door's end and reads all it sent; its exit code.
  int Finish() {
    int code = door->WaitForExit(kLimitMs);
    if (pty) pty->CloseSlave();
    EXPECT_TRUE(line->ReadToEnd(kLimitMs));
    return code;
  }

  testing_support::TempDir dir;
  std::unique_ptr<testing_support::PtyPair> pty;
  std::unique_ptr<testing_support::SocketPair> socket;
  testing_support::CallerEnd* line = nullptr;
  std::unique_ptr<testing_support::RunningProgram> door;
};

}  // namespace remote_door
