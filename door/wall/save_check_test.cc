/*
 * Puts one obstacle at a time into an in-memory file system, runs the check made before a posting,
 * and compares its report with the run-time error expected. Each run also compares the files
 * before and after, since the check may look but not write. The last test pins down how the fake
 * treats a read-only folder, which the folder case relies on.
 */
#include "door/wall/save_check.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/fake/fake_platform.h"

namespace wall {
namespace {

using platform::fake::MemFiles;

// The wall and the log are stored here under other spellings than the program's own, and the
// report gives the name as it stands in the folder. The journal is looked up by its exact name.
TEST(CheckPostingNeeds, RefusesWhatASaveOrTheCensorWouldMeet) {
  struct Case {
    const char* name;
    std::function<void(MemFiles&)> setUp;
    bool censorOn;
    std::string report;  // "" for none
  } cases[] = {
      {"a fresh folder", [](MemFiles&) {}, false, ""},
      {"a read-only folder", [](MemFiles& f) { f.readOnlyFolders.insert(""); }, false,
       "Run-time error 5: file access denied: ./"},
      {"a read-only wall",
       [](MemFiles& f) {
         f.Put("SCRIVLET.IDX", "");
         f.readOnly.insert("SCRIVLET.IDX");
       },
       false, "Run-time error 5: file access denied: SCRIVLET.IDX"},
      {"a read-only log",
       [](MemFiles& f) {
         f.Put("Scrivlet.Log", "");
         f.readOnly.insert("Scrivlet.Log");
       },
       false, "Run-time error 5: file access denied: Scrivlet.Log"},
      {"a journal that cannot be replaced",
       [](MemFiles& f) {
         f.Put(".Scrivlet.save", "");
         f.readOnly.insert(".Scrivlet.save");
       },
       false, "Run-time error 5: file access denied: .Scrivlet.save"},
      {"no word list, censoring", [](MemFiles&) {}, true,
       "Run-time error 2: file not found: BadWords.txt"},
      {"no word list, no censoring", [](MemFiles&) {}, false, ""},
      {"a word list, censoring", [](MemFiles& f) { f.Put("badwords.txt", "DARN\n"); }, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemFiles files;
    c.setUp(files);
    // A copy of the names and contents, taken after the set-up, so that a file created, removed or
    // rewritten by the check shows up as a difference.
    const auto before = files.files;
    platform::Status checked = CheckPostingNeeds(files, c.censorOn);
    EXPECT_EQ(checked.ok() ? "" : checked.ending().report, c.report);
    EXPECT_EQ(files.files, before) << "the check changed the files";
  }
}

// A wall on an echomail network also replaces its working files with a
// save: each is asked by its exact name, as the save takes it.
TEST(CheckPostingNeeds, RefusesWorkingFilesASaveCouldNotReplace) {
  const std::vector<std::string> working = {"Echomail.dup", "Echomail.que"};
  struct Case {
    const char* name;
    std::function<void(MemFiles&)> setUp;
    // An empty list stands for a wall without a network: the read-only queue in the last case is
    // then never asked about and must not stop the run.
    std::vector<std::string> companions;
    std::string report;  // "" for none
  } cases[] = {
      {"none there yet", [](MemFiles&) {}, working, ""},
      {"both writable",
       [](MemFiles& f) {
         f.Put("Echomail.dup", "");
         f.Put("Echomail.que", "");
       },
       working, ""},
      {"a read-only queue",
       [](MemFiles& f) {
         f.Put("Echomail.que", "");
         f.readOnly.insert("Echomail.que");
       },
       working, "Run-time error 5: file access denied: Echomail.que"},
      {"a read-only duplicate record",
       [](MemFiles& f) {
         f.Put("Echomail.dup", "");
         f.readOnly.insert("Echomail.dup");
       },
       working, "Run-time error 5: file access denied: Echomail.dup"},
      {"a read-only queue, no network",
       [](MemFiles& f) {
         f.Put("Echomail.que", "");
         f.readOnly.insert("Echomail.que");
       },
       {},
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemFiles files;
    c.setUp(files);
    const auto before = files.files;
    platform::Status checked = CheckPostingNeeds(files, false, c.companions);
    EXPECT_EQ(checked.ok() ? "" : checked.ending().report, c.report);
    EXPECT_EQ(files.files, before) << "the check changed the files";
  }
}

// The fake's read-only folder refuses every new name, as a folder without
// write permission does, and leaves the files already there writable.
TEST(MemFilesReadOnlyFolder, RefusesNewNamesOnly) {
  MemFiles files;
  files.Put("door/Scrivlet.Log", "old");
  files.readOnlyFolders.insert("door/");
  // The wall is not in the folder yet, so replacing it means a new name and is refused; the log is
  // there and still opens for appending. The last check replaces a file outside "door/", where the
  // restriction does not reach.
  EXPECT_FALSE(files.Replace("door/Scrivlet.idx").ok());
  EXPECT_FALSE(files.CreateNew("door/.Scrivlet.save").ok());
  EXPECT_FALSE(files.Create("door/new").ok());
  EXPECT_TRUE(files.OpenForAppending("door/Scrivlet.Log").ok());
  EXPECT_TRUE(files.Replace("Scrivlet.idx").ok());
}

}  // namespace
}  // namespace wall
