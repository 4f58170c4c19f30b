// A Files wrapper that counts the reads of the files it opens for reading
// and the bytes they gave: for what a run reads of a file it sends.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "platform/files.h"

namespace testing_support {

class CountingReads final : public platform::FilesWrapper {
 public:
  explicit CountingReads(platform::Files& inner) : FilesWrapper(inner) {}

  platform::Result<std::unique_ptr<platform::ReadableFile>> OpenForReading(
      const std::string& path) override {
    SCRIV_ASSIGN(auto file, target().OpenForReading(path));
    return std::unique_ptr<platform::ReadableFile>(new Readable(std::move(file), *this));
  }

  int reads = 0;
  std::size_t bytesRead = 0;

 private:
  class Readable final : public platform::ReadableFileWrapper {
   public:
    Readable(std::unique_ptr<platform::ReadableFile> inner, CountingReads& counts)
        : ReadableFileWrapper(std::move(inner)), counts_(counts) {}
    platform::Result<std::size_t> Read(char* buffer, std::size_t n) override {
      SCRIV_ASSIGN(std::size_t got, target().Read(buffer, n));
      ++counts_.reads;
      counts_.bytesRead += got;
      return got;
    }

   private:
    CountingReads& counts_;
  };
};

}  // namespace testing_support
