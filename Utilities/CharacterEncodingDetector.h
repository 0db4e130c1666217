#pragma once

#include "Utilities/Encoding.h"

#include <QByteArray>

#include <cstddef>

struct uchardet;

namespace vantry {

// One statistical charset detection over uchardet. Feed it any number of
// byte regions, then ask `encoding()` once; one thread at a time.
class CharacterEncodingDetector {
 public:
  CharacterEncodingDetector();
  ~CharacterEncodingDetector();
  CharacterEncodingDetector(const CharacterEncodingDetector&) = delete;
  CharacterEncodingDetector& operator=(const CharacterEncodingDetector&) = delete;

  // Hands one contiguous region to the detector. True when it was consumed,
  // false when the detector reported an error. An empty region is a success.
  // Feeding after `encoding()` stops the program.
  bool add(const char* bytes, std::size_t length);
  bool add(const QByteArray& bytes) { return add(bytes.constData(), std::size_t(bytes.size())); }

  // Ends detection: ASCII and UTF-8 give utf8 (an answer drawn from the
  // bytes fed, which the caller confirms on the whole buffer), no answer
  // gives unknown, any other answer a detected encoding under uchardet's
  // own name.
  Encoding encoding();

  bool isFinished() const { return m_isFinished; }

 private:
  struct uchardet* m_handle;
  bool m_isFinished = false;
};

}  // namespace vantry
