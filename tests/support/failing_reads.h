// A Files wrapper whose file reads fail with a read fault once a given
// number of bytes has been read: for the read errors of existing files.
#pragma once

#include <algorithm>
#include <memory>
#include <string>

#include "platform/files.h"

namespace testing_support {

// The count of good bytes holds for each opened file separately: a second opening starts again
// with the full number.
class FailingReads final : public platform::FilesWrapper {
 public:
  FailingReads(platform::Files& inner, std::size_t goodBytes)
      : FilesWrapper(inner), goodBytes_(goodBytes) {}

  platform::Result<std::unique_ptr<platform::ReadableFile>> OpenForReading(
      const std::string& path) override {
    SCRIV_ASSIGN(auto file, target().OpenForReading(path));
    return std::unique_ptr<platform::ReadableFile>(new Readable(std::move(file), goodBytes_));
  }
  // Overridden as well, so that files opened this way fail in the same manner.
  platform::Result<std::unique_ptr<platform::ReadableFile>> OpenOwnForReading(
      const std::string& path) override {
    SCRIV_ASSIGN(auto file, target().OpenOwnForReading(path));
    return std::unique_ptr<platform::ReadableFile>(new Readable(std::move(file), goodBytes_));
  }

 private:
  class Readable final : public platform::ReadableFileWrapper {
   public:
    Readable(std::unique_ptr<platform::ReadableFile> inner, std::size_t left)
        : ReadableFileWrapper(std::move(inner)), left_(left) {}
    platform::Result<std::size_t> Read(char* buffer, std::size_t n) override {
      // With 0 good bytes the very first read fails. A file of exactly `goodBytes_` bytes also
      // ends in the fault, once its content has been read.
      if (left_ == 0) return platform::Status::Failure(platform::ErrorNumber::kReadFault, name());
      // Asking for no more than is left makes the fault fall on the exact byte: with 10 good
      // bytes, full reads of 8 give 8, then 2, then the fault.
      SCRIV_ASSIGN(std::size_t got, target().Read(buffer, std::min(n, left_)));
      left_ -= got;
      return got;
    }

   private:
    std::size_t left_;
  };

  std::size_t goodBytes_;
};

}  // namespace testing_support
