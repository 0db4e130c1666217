/*
 * Owns one uchardet handle from construction to destruction: regions go in through add, then
 * encoding closes the input and maps the reported charset name to an Encoding.
 */
#include "Utilities/CharacterEncodingDetector.h"

#include <QtGlobal>

#include <uchardet/uchardet.h>

namespace vantry {

CharacterEncodingDetector::CharacterEncodingDetector() : m_handle(uchardet_new()) {
  if (!m_handle) qFatal("Could not create a charset detector");
}

CharacterEncodingDetector::~CharacterEncodingDetector() { uchardet_delete(m_handle); }

bool CharacterEncodingDetector::add(const char* bytes, std::size_t length) {
  if (m_isFinished) qFatal("CharacterEncodingDetector fed after its detection ended");
  // Tested after the finished check, so even an empty region stops the program once detection has
  // ended.
  if (!bytes || length == 0) return true;
  return uchardet_handle_data(m_handle, bytes, length) == 0;
}

Encoding CharacterEncodingDetector::encoding() {
  // Ending the data makes uchardet settle its answer, so this precedes reading the charset.
  uchardet_data_end(m_handle);
  m_isFinished = true;
  const char* charset = uchardet_get_charset(m_handle);
  const QString name = QString::fromUtf8(charset ? charset : "");
  const QString lower = name.toLower();
  // No answer is not an answer of UTF-8: the bytes may be anything.
  if (name.isEmpty()) return Encoding::unknown();
  if (lower == QLatin1String("ascii") || lower == QLatin1String("utf-8")) return Encoding::utf8();
  return Encoding::detected(name);
}

}  // namespace vantry
