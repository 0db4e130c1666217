#pragma once

#include "platform/FileWriter.h"

#include <cerrno>

namespace vantry::test {

// While one lives, every save of the calling thread fails as on a full disk.
class FullDisk {
 public:
  FullDisk() : m_scope(calls()) {}

 private:
  static platform::FileWriter::SystemCalls calls() {
    platform::FileWriter::SystemCalls full;
    full.write = [](int, const void*, size_t) {
      errno = ENOSPC;
      return ssize_t(-1);
    };
    return full;
  }

  platform::FileWriter::ScopedSystemCalls m_scope;
};

}  // namespace vantry::test
