#include "GitCore/git/PackedReferences.h"

#include "GitCore/git/OID.h"
#include "GitCore/git/Repository.h"
#include "platform/RegularFileReader.h"

#include <QUrl>

#include <variant>

namespace vantry {

namespace {

constexpr qsizetype kHexDigits = 40;

bool isObjectID(QByteArrayView text) {
  return text.size() >= kHexDigits &&
         OID::fromRawValue(QString::fromLatin1(text.first(kHexDigits))).has_value();
}

}  // namespace

bool PackedReferences::isWellFormed(QByteArrayView bytes) {
  qsizetype at = 0;
  const qsizetype end = bytes.size();
  const auto lineEnd = [&](qsizetype from) { return bytes.indexOf('\n', from); };
  while (at < end && bytes[at] == '#') {
    const qsizetype eol = lineEnd(at);
    if (eol < 0) return false;
    at = eol + 1;
  }
  while (at < end) {
    if (!isObjectID(bytes.sliced(at))) return false;
    at += kHexDigits;
    if (at >= end || bytes[at] != ' ') return false;
    const qsizetype eol = lineEnd(++at);
    if (eol < 0) return false;
    at = eol + 1;
    if (at < end && bytes[at] == '^') {
      if (!isObjectID(bytes.sliced(at + 1))) return false;
      at += kHexDigits + 1;
      if (at < end) {
        const qsizetype peeledEnd = lineEnd(at);
        if (peeledEnd < 0) return false;
        at = peeledEnd + 1;
      }
    }
  }
  return true;
}

bool PackedReferences::isDamaged(const Repository& repository) {
  const std::optional<QUrl> common = repository.commonDirURL();
  if (!common) return false;
  const QString path = common->toLocalFile() + QStringLiteral("/packed-refs");
  const platform::RegularFileReader::Result read = platform::RegularFileReader::read(path);
  const auto* bytes = std::get_if<QByteArray>(&read);
  return bytes && !isWellFormed(*bytes);
}

}  // namespace vantry
