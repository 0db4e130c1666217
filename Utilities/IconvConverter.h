#pragma once

#include <QByteArray>

#include <cstddef>
#include <functional>

namespace vantry {

// One iconv conversion descriptor, open for the lifetime of the object.
class IconvConverter {
 public:
  // Opens the conversion from `from` to `to` (iconv names, such as "UTF-8").
  IconvConverter(const QByteArray& to, const QByteArray& from);
  ~IconvConverter();
  IconvConverter(const IconvConverter&) = delete;
  IconvConverter& operator=(const IconvConverter&) = delete;

  bool isOpen() const;

  struct Outcome {
    enum class Status { ok, failed, cancelled };
    Status status = Status::ok;
    int error = 0;                      // errno of a failed call
    std::size_t irreversibleCount = 0;  // characters iconv converted non-reversibly
    bool ok() const { return status == Status::ok; }
  };

  struct Hooks {
    std::function<void()> onBufferFull;  // each time the output had to grow
    std::function<bool()> isCancelled;   // tested before the call and after each growth
  };

  // Converts all of `input` into `output` (replacing its contents), growing
  // the output while iconv reports it full, and flushes the shift state at
  // the end. On failure `output` holds what was produced before the error.
  Outcome convert(const char* input, std::size_t length, QByteArray& output, const Hooks& hooks = {});

  // Whether all of `input` converts without error; the output is discarded,
  // so memory stays bounded whatever the input size.
  bool converts(const char* input, std::size_t length);

 private:
  void reset();

  void* m_descriptor;
};

}  // namespace vantry
