// What the tests of programs killed at chosen system calls share: strace's
// arguments for the kill, a door folder with a full wall, and a run of the
// programs in it.
#pragma once

#include <string>
#include <vector>

#include "tests/e2e/remote_door.h"
#include "tests/support/process.h"
#include "tests/support/temp_dir.h"

namespace killed_runs {

inline constexpr char kStrace[] = "/usr/bin/strace";

// strace's arguments that kill the program (SIGKILL) on entering its `nth`
// call of `syscall`, counting only the calls on `path` when one is given.
inline std::vector<std::string> KilledAt(const std::string& syscall, int nth,
                                         const std::string& path = "") {
  std::vector<std::string> args = {
      kStrace, "-o", "/dev/null", "-e",
      "inject=" + syscall + ":signal=KILL:when=" + std::to_string(nth)};
  if (!path.empty()) args.insert(args.end(), {"-P", path});
  return args;
}

// Writes Scrivlet.cfg, a wall of ten old entries ("author N", "old") and a
// log of one old record in `dir`; gives the wall's bytes.
inline std::string WriteFullWall(const testing_support::TempDir& dir) {
  std::string wall;
  for (int i = 0; i < 10; ++i) wall += "author " + std::to_string(i) + "\r\nold\r\n";
  dir.Write("Scrivlet.cfg", "\r\n14\r\n10\r\n");
  dir.Write("Scrivlet.idx", wall);
  dir.Write("Scrivlet.Log", "an old record\r\n");
  return wall;
}

// `args` (the program first) run in `dir` with `keys` on standard input.
inline testing_support::RunResult RunIn(const testing_support::TempDir& dir,
                                        std::vector<std::string> args, const std::string& keys = "",
                                        std::vector<std::string> env = {}) {
  testing_support::RunOptions options;
  options.folder = dir.path();
  options.input = keys;
  options.env = std::move(env);
  options.timeoutMs = remote_door::kLimitMs;
  return testing_support::RunProgram(args.front(), {args.begin() + 1, args.end()}, options);
}

}  // namespace killed_runs
