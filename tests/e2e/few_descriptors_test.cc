// Both programs under a small limit of open descriptors (`ulimit -n`): each
// either runs as usual or ends with error 4 naming the file it could not
// open, and never takes a file it could not look for as missing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/remote_door.h"
#include "tests/support/process.h"
#include "tests/support/temp_dir.h"

namespace {

using testing_support::RunOptions;
using testing_support::RunProgram;
using testing_support::TempDir;

constexpr char kTooMany[] = "Run-time error 4: too many open files: ";

// The sanitizers' checks need descriptors of their own (UndefinedBehavior-
// Sanitizer probes memory through a pipe), which a program at its limit
// does not leave them: their reports there are about themselves.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
constexpr bool kSanitized = __has_feature(address_sanitizer);
#else
constexpr bool kSanitized = false;
#endif

struct Scenario {
  const char* name;
  const char* program;
  std::vector<std::string> args;
  std::string input;
  bool keepInputOpen = false;
  bool reportOnError = false;  // the report goes to standard error, else output
};

// The door in a folder with every file it may read, posting a line; the
// tool saving over an old configuration.
const std::vector<Scenario> kScenarios = {
    {"local posting", SCRIVLET_BIN, {"/L", "/C"}, "yHello wall\r"},
    {"stdio caller posting", SCRIVLET_BIN, {"/D", "/C", "/P-"}, "yHello wall\r", true, true},
    {"configuration tool", SCRIVCFG_BIN, {}, "1/new\rq"},
};

TEST(FewDescriptors, EachProgramRunsOrReportsError4) {
  if (kSanitized) GTEST_SKIP() << "the sanitizers need descriptors the limit leaves none of";
  for (long limit : {4, 5, 6, 8, 10}) {
    for (const Scenario& s : kScenarios) {
      SCOPED_TRACE(std::string(s.name) + " with " + std::to_string(limit) + " descriptors");
      TempDir dir;
      const std::string config = dir.path() + "\r\n14\r\n10\r\n";
      dir.Write("scrivlet.CFG", config);
      dir.Write("door.sys", remote_door::DoorSys("COM1:", "Ann Ly", "GR"));
      dir.Write("BADUSERS.DAT", "Bad Bob\r\n");
      dir.Write("badwords.TXT", "DARN\r\n");
      dir.Write("Scrivlet.idx", "Old\r\nold line\r\n");
      RunOptions options;
      options.folder = dir.path();
      options.input = s.input;
      options.keepInputOpen = s.keepInputOpen;
      options.openFileLimit = limit;
      // Only a hung program meets this limit; its exit code is then -1.
      options.timeoutMs = remote_door::kLimitMs;
      auto run = RunProgram(s.program, s.args, options);
      const std::string& console = s.reportOnError ? run.err : run.out;
      EXPECT_EQ(console.find("not found"), std::string::npos) << console;
      const bool tool = std::string(s.program) == SCRIVCFG_BIN;
      if (run.exitCode == 0) {
        // It had enough: the run went as it always does.
        if (tool) {
          EXPECT_EQ(dir.Read("scrivlet.CFG"), "/new\r\n14\r\n10\r\n");
        } else {
          EXPECT_NE(dir.Read("Scrivlet.idx").find("Hello wall\r\r\n"), std::string::npos);
          EXPECT_NE(dir.Read("Scrivlet.Log").find("Hello wall"), std::string::npos);
        }
        continue;
      }
      EXPECT_EQ(run.exitCode, 4) << console;
      std::size_t report = console.rfind(kTooMany);
      ASSERT_NE(report, std::string::npos) << console;
      EXPECT_EQ(console.substr(console.size() - 2), "\r\n") << "the report is the last line";
      if (tool) {
        EXPECT_EQ(dir.Read("scrivlet.CFG"), config) << "the old file is kept";
      }
    }
  }
}

}  // namespace
