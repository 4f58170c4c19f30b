/*
 * Sends a table of calls through a FilesWrapper to a recording target and checks both directions:
 * the target's log shows which operation and path arrived, and the returned text shows that the
 * answer came back unchanged. The target's answers differ by error number or by a prefix on the
 * path, so a call forwarded to the wrong operation is noticed even when both take the same
 * arguments. Each case has its own target and wrapper, so no log carries over.
 */
#include "platform/files.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {
namespace {

// Records every call and answers each with something only it gives.
class RecordingFiles final : public Files {
 public:
  // Find has no status to fail with, so its answer is marked by a prefix instead: a.txt comes back
  // as FOUND/a.txt.
  std::optional<std::string> Find(const std::string& path) override {
    calls.push_back("Find " + path);
    return "FOUND/" + path;
  }
  // The failed Status converts to the declared Result, so the target never has to make a file
  // object.
  Result<std::unique_ptr<ReadableFile>> OpenForReading(const std::string& path) override {
    calls.push_back("OpenForReading " + path);
    return Status::Failure(ErrorNumber::kFileNotFound, path);
  }
  // This fails with the same error number as OpenForReading; the "own/" prefix is what tells the
  // two answers apart.
  Result<std::unique_ptr<ReadableFile>> OpenOwnForReading(const std::string& path) override {
    calls.push_back("OpenOwnForReading " + path);
    return Status::Failure(ErrorNumber::kFileNotFound, "own/" + path);
  }
  Result<std::unique_ptr<WritableFile>> Create(const std::string& path) override {
    calls.push_back("Create " + path);
    return Status::Failure(ErrorNumber::kPathNotFound, path);
  }
  Result<std::unique_ptr<WritableFile>> OpenForAppending(const std::string& path) override {
    calls.push_back("OpenForAppending " + path);
    return Status::Failure(ErrorNumber::kTooManyOpenFiles, path);
  }
  Result<std::unique_ptr<ReplacementFile>> Replace(const std::string& path) override {
    calls.push_back("Replace " + path);
    return Status::Failure(ErrorNumber::kAccessDenied, path);
  }
  // Error 100 is shared with OpenIfThere, which marks its path with "if there/" while this one
  // leaves it plain.
  Status RemoveLeftovers(const std::string& path) override {
    calls.push_back("RemoveLeftovers " + path);
    return Status::Failure(ErrorNumber::kReadFault, path);
  }
  // No other method here fails with kInvalidNumber, so the number alone identifies this answer.
  Status Remove(const std::string& path) override {
    calls.push_back("Remove " + path);
    return Status::Failure(ErrorNumber::kInvalidNumber, path);
  }
  Result<std::unique_ptr<FileLock>> LockFolderOf(const std::string& path) override {
    calls.push_back("LockFolderOf " + path);
    return Status::Failure(ErrorNumber::kWriteFault, path);
  }
  Result<std::unique_ptr<ReadableFile>> OpenIfThere(const std::string& path) override {
    calls.push_back("OpenIfThere " + path);
    return Status::Failure(ErrorNumber::kReadFault, "if there/" + path);
  }
  // Replace, CreateNew and Rename all answer error 5; the plain path, "new/" and "rename/" keep
  // them distinct.
  Result<std::unique_ptr<WritableFile>> CreateNew(const std::string& path) override {
    calls.push_back("CreateNew " + path);
    return Status::Failure(ErrorNumber::kAccessDenied, "new/" + path);
  }
  // Error 3 is also the answer of Create and ListFolder, hence a prefix of its own.
  Status CheckWritable(const std::string& path) override {
    calls.push_back("CheckWritable " + path);
    return Status::Failure(ErrorNumber::kPathNotFound, "check/" + path);
  }

  Result<std::vector<FolderEntry>> ListFolder(const std::string& path) override {
    calls.push_back("ListFolder " + path);
    return Status::Failure(ErrorNumber::kPathNotFound, "list/" + path);
  }
  // Both names are logged in the order received, so swapped arguments would show; the answer
  // carries only the second.
  Status Rename(const std::string& from, const std::string& to) override {
    calls.push_back("Rename " + from + " " + to);
    return Status::Failure(ErrorNumber::kAccessDenied, "rename/" + to);
  }
  Status MakeFolder(const std::string& path) override {
    calls.push_back("MakeFolder " + path);
    return Status::Failure(ErrorNumber::kWriteFault, "folder/" + path);
  }

  // The calls in the order they arrived, public so that the test can compare the whole list.
  std::vector<std::string> calls;
};

// The report a call failed with; the target fails every call but Find.
template <typename T>
std::string Report(const Result<T>& result) {
  // The text for success matches none of the expected reports, so a call that wrongly succeeds
  // fails its case.
  return result.ok() ? "no failure" : result.status().ending().report;
}
// Serves the operations that return a bare Status, such as Remove and Rename, so that the table
// can treat both return types alike.
std::string Report(const Status& status) {
  return status.ok() ? "no failure" : status.ending().report;
}

TEST(FilesWrapper, EveryOperationReachesTheTargetAndBringsBackItsAnswer) {
  struct Case {
    const char* name;
    // Takes the base class, so the call goes through the virtual functions as it does for a
    // program that knows only Files.
    std::function<std::string(Files&)> call;
    std::string reached;
    std::string answer;
  };
  // An expected answer is the error's number and text followed by the path as the target marked
  // it. ListFolder of /in therefore ends in list//in: the prefix "list/" is put before a path that
  // already starts with a slash.
  const Case cases[] = {
      {"find", [](Files& f) { return f.Find("a.txt").value_or("none"); }, "Find a.txt",
       "FOUND/a.txt"},
      {"open for reading", [](Files& f) { return Report(f.OpenForReading("b.txt")); },
       "OpenForReading b.txt", "Run-time error 2: file not found: b.txt"},
      {"open own for reading", [](Files& f) { return Report(f.OpenOwnForReading("k.txt")); },
       "OpenOwnForReading k.txt", "Run-time error 2: file not found: own/k.txt"},
      {"create", [](Files& f) { return Report(f.Create("c.txt")); }, "Create c.txt",
       "Run-time error 3: path not found: c.txt"},
      {"open for appending", [](Files& f) { return Report(f.OpenForAppending("d.txt")); },
       "OpenForAppending d.txt", "Run-time error 4: too many open files: d.txt"},
      {"replace", [](Files& f) { return Report(f.Replace("e.txt")); }, "Replace e.txt",
       "Run-time error 5: file access denied: e.txt"},
      {"lock", [](Files& f) { return Report(f.LockFolderOf("f.txt")); }, "LockFolderOf f.txt",
       "Run-time error 101: disk write error: f.txt"},
      {"remove leftovers", [](Files& f) { return Report(f.RemoveLeftovers("g.txt")); },
       "RemoveLeftovers g.txt", "Run-time error 100: disk read error: g.txt"},
      {"remove", [](Files& f) { return Report(f.Remove("h.txt")); }, "Remove h.txt",
       "Run-time error 106: invalid numeric format: h.txt"},
      {"open if there", [](Files& f) { return Report(f.OpenIfThere("i.txt")); },
       "OpenIfThere i.txt", "Run-time error 100: disk read error: if there/i.txt"},
      {"create new", [](Files& f) { return Report(f.CreateNew("j.txt")); }, "CreateNew j.txt",
       "Run-time error 5: file access denied: new/j.txt"},
      {"check writable", [](Files& f) { return Report(f.CheckWritable("l.txt")); },
       "CheckWritable l.txt", "Run-time error 3: path not found: check/l.txt"},
      {"list folder", [](Files& f) { return Report(f.ListFolder("/in")); }, "ListFolder /in",
       "Run-time error 3: path not found: list//in"},
      {"rename", [](Files& f) { return Report(f.Rename("m.pkt", "m.bad")); }, "Rename m.pkt m.bad",
       "Run-time error 5: file access denied: rename/m.bad"},
      {"make folder", [](Files& f) { return Report(f.MakeFolder("/out.002")); },
       "MakeFolder /out.002", "Run-time error 101: disk write error: folder//out.002"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingFiles target;
    FilesWrapper wrapper(target);
    // Addresses are compared because the wrapper must refer to the very object it was given; it
    // does not own it, so the target is declared first and outlives it.
    EXPECT_EQ(&wrapper.target(), &target);
    // This runs the call, so it has to come before the check of the log.
    EXPECT_EQ(c.call(wrapper), c.answer);
    // Comparing with a list of exactly one entry also catches an operation forwarded twice or one
    // that makes an extra call on the target.
    EXPECT_EQ(target.calls, std::vector<std::string>{c.reached});
  }
}

}  // namespace
}  // namespace platform
