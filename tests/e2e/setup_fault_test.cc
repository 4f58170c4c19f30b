// A door folder set up so that no posting can be saved (the BBS's user may
// not write it, the wall or the log; the word list of /C is missing) ends
// the run at its start, with the run-time error that names the file or
// folder at fault, before the caller has seen or typed anything. Run as
// root, the frozen marks (no write bit at all) still hold.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/e2e/remote_door.h"
#include "tests/support/process.h"
#include "tests/support/temp_dir.h"

namespace {

using testing_support::RunOptions;
using testing_support::RunProgram;
using testing_support::RunResult;
using testing_support::TempDir;

TEST(SetUpFault, EndsTheRunBeforeTheCallerSeesAnything) {
  struct Case {
    const char* name;
    std::vector<std::string> options;
    std::function<void(TempDir&)> setUp;  // after the folder's files are written
    int exitCode;
    std::string cause;  // the report's last part; "FOLDER" for the door folder
  } cases[] = {
      {"a folder the door cannot write, and no wall yet",
       {},
       [](TempDir& d) { ASSERT_EQ(chmod(d.path().c_str(), 0555), 0); },
       5,
       "FOLDER"},
      {"a read-only wall",
       {},
       [](TempDir& d) {
         d.Write("Scrivlet.idx", "Old Author\r\nold line\r\n");
         ASSERT_EQ(chmod((d / "Scrivlet.idx").c_str(), 0444), 0);
       },
       5,
       "Scrivlet.idx"},
      {"a read-only log",
       {},
       [](TempDir& d) {
         d.Write("scrivlet.log", "");
         ASSERT_EQ(chmod((d / "scrivlet.log").c_str(), 0444), 0);
       },
       5,
       "scrivlet.log"},
      {"a folder in the wall's place",
       {},
       [](TempDir& d) { std::filesystem::create_directory(d / "Scrivlet.idx"); },
       5,
       "Scrivlet.idx"},
      {"no word list for /C", {"/C"}, [](TempDir&) {}, 2, "BadWords.txt"},
  };
  const std::string prefix[] = {"Run-time error 2: file not found: ",
                                "Run-time error 5: file access denied: "};
  for (const Case& c : cases) {
    for (bool stdioCaller : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (stdioCaller ? ", a caller on /P-" : ", local"));
      TempDir dir;
      dir.Write("Scrivlet.cfg", "\r\n14\r\n10\r\n");
      std::filesystem::create_directory(dir / "node");
      dir.Write("node/DOOR.SYS", remote_door::DoorSys("COM1:", "Joe Caller", "GR"));
      c.setUp(dir);
      const std::string cause =
          c.cause == "FOLDER" ? std::filesystem::canonical(dir.path()).string() + "/" : c.cause;
      const std::string report = prefix[c.exitCode == 2 ? 0 : 1] + cause + "\r\n";

      std::vector<std::string> options = c.options;
      if (stdioCaller) {
        options.insert(options.end(), {"/D", "/P-", "/Fnode"});
      } else {
        options.push_back("/L");
      }
      RunOptions run;
      run.folder = dir.path();
      run.input = "yhello\r";
      RunResult result = RunProgram(SCRIVLET_BIN, options, run);
      chmod(dir.path().c_str(), 0755);

      EXPECT_EQ(result.exitCode, c.exitCode);
      // The report alone: no wall, no question, no posting screen.
      EXPECT_EQ(stdioCaller ? result.err : result.out, report);
      if (stdioCaller) {
        EXPECT_EQ(result.out, "");
      }
      for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        const std::string name = entry.path().filename().string();
        EXPECT_NE(name.front(), '.') << "a working file is left: " << name;
        if (entry.is_regular_file()) {
          EXPECT_EQ(dir.Read(name).find("hello"), std::string::npos) << name;
        }
      }
    }
  }
}

}  // namespace
