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

  // The same into memory of the caller's: `grow(produced, capacity)` is
  // called before the first call (produced 0) and each time iconv reports
  // the output full; it keeps the first `produced` bytes and returns the
  // start of a buffer of `capacity` bytes (which it may raise, never lower
  // below what it was asked for). `produced` ends as the bytes written.
  using Grow = std::function<char*(std::size_t produced, std::size_t& capacity)>;
  Outcome convert(const char* input, std::size_t length, const Grow& grow, std::size_t& produced,
                  const Hooks& hooks = {});

  // One iconv call: converts from `*input` (none: writes the closing shift
  // sequence) into `*output`, advancing both. Returns 0 on success, else the
  // errno of the failure (E2BIG when the output is full).
  int step(const char** input, std::size_t* inputLeft, char** output, std::size_t* outputLeft);

  // Back to the initial shift state.
  void reset();

 private:
  void* m_descriptor;
};

}  // namespace vantry
