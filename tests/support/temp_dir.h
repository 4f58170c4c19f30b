// A fresh folder for one test, removed with everything in it afterwards.
#pragma once

#include <string>
#include <vector>

namespace testing_support {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }
  // Writes `contents` to `name` in the folder.
  void Write(const std::string& name, const std::string& contents) const;
  // The contents of `name`, or "<missing>".
  std::string Read(const std::string& name) const;
  bool Exists(const std::string& name) const;
  // The names of everything in the folder, sorted.
  std::vector<std::string> Names() const;

 private:
  std::string path_;
};

}  // namespace testing_support
