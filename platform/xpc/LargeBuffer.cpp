#include "platform/xpc/LargeBuffer.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace xpc {

namespace {

// Below this the faults are few and the advice is not worth a system call.
constexpr qsizetype kAdvisedSize = 4 * 1024 * 1024;

}  // namespace

void resizeFrameBuffer(QByteArray& buffer, qsizetype size) {
  buffer.resize(size);
  if (size < kAdvisedSize) return;
  static const std::uintptr_t page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  const auto begin = reinterpret_cast<std::uintptr_t>(buffer.data());
  const std::uintptr_t first = (begin + page - 1) & ~(page - 1);
  const std::uintptr_t last = (begin + static_cast<std::uintptr_t>(size)) & ~(page - 1);
  // Advice only: a kernel without huge pages answers an error, and the
  // buffer works as before.
  if (last > first) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

void populateFrameBuffer(char* begin, std::size_t length) {
  static const std::uintptr_t page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  const auto start = reinterpret_cast<std::uintptr_t>(begin);
  // Every page the bytes touch: populating leaves what a page holds alone,
  // and the pages around a buffer belong to its writable allocation.
  const std::uintptr_t first = start & ~(page - 1);
  const std::uintptr_t last = (start + length + page - 1) & ~(page - 1);
  // Advice only as well: without it the writer takes the pages itself.
  if (last > first) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_POPULATE_WRITE);
}

}  // namespace xpc
