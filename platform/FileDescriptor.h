/*
 * Ownership of the descriptor passes on by move alone: the source is left at -1, so a moved-from
 * object closes nothing.
 */
#pragma once

#include <unistd.h>

namespace platform {

// An open file descriptor, closed when it goes; -1 holds none.
class FileDescriptor {
 public:
  FileDescriptor() = default;
  explicit FileDescriptor(int fd) : m_fd(fd) {}
  ~FileDescriptor() { reset(); }
  FileDescriptor(FileDescriptor&& other) noexcept : m_fd(other.release()) {}
  FileDescriptor& operator=(FileDescriptor&& other) noexcept {
    // Without this test a self-assignment would close the descriptor and end up holding -1.
    if (this != &other) {
      reset();
      m_fd = other.release();
    }
    return *this;
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;

  int get() const { return m_fd; }
  bool isValid() const { return m_fd >= 0; }
  // The caller takes over the closing.
  int release() {
    const int fd = m_fd;
    m_fd = -1;
    return fd;
  }
  void reset() {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
  }

 private:
  int m_fd = -1;
};

}  // namespace platform
