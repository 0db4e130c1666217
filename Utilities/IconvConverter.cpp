/*
 * Converts bytes between charsets through one iconv descriptor, whose shift state lasts from call
 * to call. The QByteArray form of convert supplies a growing buffer to the Grow form, which loops:
 * call iconv, enlarge the output on E2BIG, continue, and flush once the input is used up. Both
 * start from a reset, whereas step does not, so its caller must reset between texts. Because the
 * state is shared, an object can serve only one conversion at a time.
 */
#include "Utilities/IconvConverter.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include <iconv.h>
#include <sys/mman.h>

namespace vantry {

namespace {

iconv_t handle(void* descriptor) { return descriptor; }

const iconv_t kInvalid = reinterpret_cast<iconv_t>(-1);

// Large outputs are written once from start to end; huge pages spare the
// hundreds of thousands of page faults that small pages would cost them.
void adviseHugePages(QByteArray& buffer) {
  constexpr std::uintptr_t kHugePage = 2 * 1024 * 1024;
  if (buffer.size() < qsizetype(4 * kHugePage)) return;
  // The start is rounded up and the end down, so that the advice covers only whole huge pages
  // inside the buffer: one spanning 3 to 13 MiB is advised from 4 to 12 MiB.
  const auto begin = (reinterpret_cast<std::uintptr_t>(buffer.data()) + kHugePage - 1) & ~(kHugePage - 1);
  const auto end =
      (reinterpret_cast<std::uintptr_t>(buffer.data()) + std::uintptr_t(buffer.size())) & ~(kHugePage - 1);
  if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

}  // namespace

IconvConverter::IconvConverter(const QByteArray& to, const QByteArray& from)
    : m_descriptor(iconv_open(to.constData(), from.constData())) {}

IconvConverter::~IconvConverter() {
  // A failed iconv_open leaves the invalid value, which must not be closed.
  if (isOpen()) iconv_close(handle(m_descriptor));
}

bool IconvConverter::isOpen() const { return handle(m_descriptor) != kInvalid; }

void IconvConverter::reset() { iconv(handle(m_descriptor), nullptr, nullptr, nullptr, nullptr); }

IconvConverter::Outcome IconvConverter::convert(const char* input, std::size_t length, QByteArray& output,
                                                const Hooks& hooks) {
  std::size_t produced = 0;
  const Grow grow = [&output](std::size_t kept, std::size_t& capacity) {
    // Twice the input holds most conversions in one call; the floor leaves
    // room for one wide character and a closing shift sequence.
    capacity = std::max<std::size_t>(capacity, 32);
    // With nothing to keep, a fresh buffer spares the copying that a resize may do.
    if (output.size() == 0 || kept == 0) {
      output = QByteArray(qsizetype(capacity), Qt::Uninitialized);
    } else {
      output.resize(qsizetype(capacity));
    }
    adviseHugePages(output);
    return output.data();
  };
  const Outcome outcome = convert(input, length, grow, produced, hooks);
  if (outcome.status == Outcome::Status::cancelled) {
    output.clear();
  } else {
    // Cuts the unused, uninitialized tail, after a failure too.
    output.truncate(qsizetype(produced));
  }
  return outcome;
}

IconvConverter::Outcome IconvConverter::convert(const char* input, std::size_t length, const Grow& grow,
                                                std::size_t& produced, const Hooks& hooks) {
  Outcome outcome;
  reset();
  produced = 0;
  if (hooks.isCancelled && hooks.isCancelled()) {
    outcome.status = Outcome::Status::cancelled;
    return outcome;
  }
  std::size_t capacity = length * 2;
  char* buffer = grow(0, capacity);
  char* in = const_cast<char*>(input);
  std::size_t inLeft = length;
  bool flushing = false;
  for (;;) {
    char* out = buffer + produced;
    std::size_t outLeft = capacity - produced;
    const std::size_t result = flushing ? iconv(handle(m_descriptor), nullptr, nullptr, &out, &outLeft)
                                        : iconv(handle(m_descriptor), &in, &inLeft, &out, &outLeft);
    // Saved at once, because later calls such as the hooks may overwrite errno.
    const int error = errno;
    // iconv advances its pointers even when it fails, so the bytes written before the error count,
    // and after E2BIG the next call resumes at the first unconverted input.
    produced = std::size_t(out - buffer);
    if (result != std::size_t(-1)) {
      if (!flushing) {
        outcome.irreversibleCount = result;
        // Stays set if the flush itself finds the output full, so the next round repeats the flush
        // and not the conversion.
        flushing = true;
        continue;
      }
      break;
    }
    // Invalid input, or a sequence cut off at the end of the input, stops here; more room would
    // not help.
    if (error != E2BIG) {
      outcome.status = Outcome::Status::failed;
      outcome.error = error;
      return outcome;
    }
    if (hooks.onBufferFull) hooks.onBufferFull();
    if (hooks.isCancelled && hooks.isCancelled()) {
      outcome.status = Outcome::Status::cancelled;
      return outcome;
    }
    // The minimum matters when the capacity is 0, which doubling would never raise. Ten input
    // bytes ask for 20, which the QByteArray form raises to 32; the next sizes are 64 and 128.
    capacity = std::max<std::size_t>(capacity * 2, 64);
    buffer = grow(produced, capacity);
  }
  return outcome;
}

int IconvConverter::step(const char** input, std::size_t* inputLeft, char** output, std::size_t* outputLeft) {
  const std::size_t result =
      input ? iconv(handle(m_descriptor), const_cast<char**>(input), inputLeft, output, outputLeft)
            : iconv(handle(m_descriptor), nullptr, nullptr, output, outputLeft);
  return result == std::size_t(-1) ? errno : 0;
}

}  // namespace vantry
