#include "GitCore/git/PackedReferences.h"

#include "GitCore/git/OID.h"
#include "GitCore/git/Repository.h"
#include "platform/RegularFileReader.h"

#include <QDir>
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

std::optional<QByteArray> PackedReferences::firstUnexpectedLine(QByteArrayView bytes) {
  qsizetype at = 0;
  const qsizetype end = bytes.size();
  const auto lineEnd = [&](qsizetype from) { return bytes.indexOf('\n', from); };
  // The line that begins at `start`, read up to `at` or beyond.
  const auto unexpected = [&](qsizetype start) {
    const qsizetype eol = lineEnd(start);
    return bytes.sliced(start, (eol < 0 ? end : eol) - start).toByteArray();
  };
  while (at < end && bytes[at] == '#') {
    const qsizetype eol = lineEnd(at);
    if (eol < 0) return unexpected(at);
    at = eol + 1;
  }
  while (at < end) {
    const qsizetype start = at;
    if (!isObjectID(bytes.sliced(at))) return unexpected(start);
    at += kHexDigits;
    if (at >= end || bytes[at] != ' ') return unexpected(start);
    const qsizetype eol = lineEnd(++at);
    if (eol < 0) return unexpected(start);
    at = eol + 1;
    if (at < end && bytes[at] == '^') {
      const qsizetype peeledStart = at;
      if (!isObjectID(bytes.sliced(at + 1))) return unexpected(peeledStart);
      at += kHexDigits + 1;
      if (at < end) {
        const qsizetype peeledEnd = lineEnd(at);
        if (peeledEnd < 0) return unexpected(peeledStart);
        at = peeledEnd + 1;
      }
    }
  }
  return std::nullopt;
}

std::optional<LibGitError> PackedReferences::damage(const Repository& repository) {
  const std::optional<QUrl> common = repository.commonDirURL();
  if (!common) return std::nullopt;
  const QString path = QDir::cleanPath(common->toLocalFile() + QStringLiteral("/packed-refs"));
  const platform::RegularFileReader::Result read = platform::RegularFileReader::read(path);
  const auto* bytes = std::get_if<QByteArray>(&read);
  if (!bytes) return std::nullopt;
  const std::optional<QByteArray> line = firstUnexpectedLine(*bytes);
  if (!line) return std::nullopt;
  // A line of binary garbage is shown as far as it is text.
  return LibGitError(
      GIT_ERROR,
      QStringLiteral("unexpected line in %1: %2").arg(path, QString::fromUtf8(line->left(200)).trimmed()));
}

}  // namespace vantry
