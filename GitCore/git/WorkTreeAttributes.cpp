/*
 * Decides how a working-tree file is decoded and which line ending it uses, asking gitattributes
 * first and the file's own bytes only when those settle nothing. The attribute look-ups come in
 * pairs: the plain method takes the repository lock and runs its unlocked twin, which expects the
 * caller to hold that lock. File reads go through the working-tree path check and happen outside
 * the lock. Failures on the way become empty answers, so the two deciding methods fall through to
 * their next source and finally to a default.
 */
#include "GitCore/git/WorkTreeAttributes.h"

#include "GitCore/git/LibGitError.h"
#include "GitCore/git/Repository.h"
#include "GitCore/git/WorkTreePath.h"
#include "Utilities/Breadcrumbs.h"
#include "Utilities/TextEncoding.h"
#include "platform/FileUrl.h"

#include <QFile>

#include <filesystem>
#include <system_error>

namespace vantry {

namespace {

void breadcrumb(const QString& message) {
  BreadcrumbProxy::addBreadcrumb(message, BreadcrumbLevel::info, BreadcrumbCategory::encoding(),
                                 BreadcrumbType::defaultType());
}

// The raw value libgit2 hands out (it points into libgit2's attribute
// cache and must be copied at once); `found` false when the look-up failed.
const char* lookUp(const Repository& repository, const QString& name, const QString& path, bool& found) {
  // Named locals, because the pointers passed to libgit2 must stay valid for the whole call.
  const QByteArray nameBytes = name.toUtf8();
  const QByteArray pathBytes = path.toUtf8();
  const char* value = nullptr;
  // Success with `value` still null means that no rule mentions the attribute; callers must tell
  // that apart from a failed look-up.
  found = LibGitError::succeeded(git_attr_get(&value, repository.handle(), GIT_ATTR_CHECK_FILE_THEN_INDEX,
                                              pathBytes.constData(), nameBytes.constData()));
  return value;
}

// Folds a path outside the tree and a failed read into one empty answer, so that the callers need
// not handle exceptions from readFileData. An empty file still gives a value, an empty array.
std::optional<QByteArray> readWorkTreeFile(const Repository& repository, const QString& path) {
  const std::optional<QUrl> url = WorkTreeAttributes::fileURL(repository, path);
  if (!url) return std::nullopt;
  try {
    return WorkTreeAttributes::readFileData(*url);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// A line of git's conflict markers of `length`: the run of one marker
// character, then the end of the line or, but for the divider, a label.
bool isConflictMarkerLine(const QString& text, qsizetype start, qsizetype end, std::int64_t length) {
  // Also guards the access to the first character below: with a length of at least 1 and a line no
  // shorter than that, `start` is a valid index. The default marker length of 0 ends here, so then
  // no line counts as a marker.
  if (length < 1 || end - start < length) return false;
  const QChar mark = text.at(start);
  if (mark != QLatin1Char('<') && mark != QLatin1Char('>') && mark != QLatin1Char('|') &&
      mark != QLatin1Char('='))
    return false;
  for (qsizetype i = start + 1; i < start + length; ++i) {
    if (text.at(i) != mark) return false;
  }
  // For length 7, "=======" ends exactly here and "=======\r" has only the CR left, so both match.
  // "<<<<<<< ours" matches through the space, while "======= x" and a run of eight "<" do not.
  const qsizetype after = start + qsizetype(length);
  if (after == end || (after + 1 == end && text.at(after) == QLatin1Char('\r'))) return true;
  return mark != QLatin1Char('=') && text.at(after) == QLatin1Char(' ');
}

}  // namespace

// Only the location is checked: the file itself need not exist for a URL to be returned.
std::optional<QUrl> WorkTreeAttributes::fileURL(const Repository& repository, const QString& path) {
  const std::optional<QString> location = workTreeLocation(repository, path);
  if (!location) return std::nullopt;
  return platform::fileUrl(*location);
}

QByteArray WorkTreeAttributes::readFileData(const QUrl& url) {
  const QString path = url.toLocalFile();
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
    throw std::filesystem::filesystem_error(file.errorString().toStdString(), path.toStdString(),
                                            std::make_error_code(std::errc::io_error));
  }
  // Read, not mapped: a mapping of a file that another program truncates
  // meanwhile would end this process with SIGBUS.
  const QByteArray bytes = file.readAll();
  // readAll() reports no failure itself and may return only the bytes read before an error, so
  // without this check a broken read would pass for a shorter file.
  if (file.error() != QFileDevice::NoError) {
    throw std::filesystem::filesystem_error(file.errorString().toStdString(), path.toStdString(),
                                            std::make_error_code(std::errc::io_error));
  }
  return bytes;
}

Encoding WorkTreeAttributes::textEncoding(
    const Repository& repository, const QString& path,
    const QList<std::shared_ptr<const EncodingDetectable>>& fallbackSources) {
  // The attribute wins outright: neither the fallback sources nor the file are consulted once it
  // has a value.
  if (const std::optional<QString> value =
          attribute(repository, QStringLiteral("working-tree-encoding"), path)) {
    breadcrumb(QStringLiteral("working-tree-encoding: ") + *value);
    return Encoding::attribute(*value);
  }
  for (const std::shared_ptr<const EncodingDetectable>& source : fallbackSources) {
    breadcrumb(QStringLiteral("Trying fallback encoding detection source."));
    if (!source) continue;
    // A plain UTF-8 answer does not end the search: later sources, and then the file's bytes, may
    // still show another encoding.
    const Encoding found = source->encoding();
    // A UTF-8 source with a mark is taken too: its save must write the mark back.
    if (!found.isUtf8() || (found.byteOrderMark() && !found.byteOrderMark()->isEmpty())) {
      breadcrumb(QStringLiteral("Fallback detected ") + found.breadcrumbText());
      return found;
    }
  }
  const std::optional<QByteArray> bytes = readWorkTreeFile(repository, path);
  // An empty file offers nothing to detect from, so it takes the UTF-8 default like an unreadable
  // one.
  if (bytes && !bytes->isEmpty()) {
    const Encoding detected = encoding(*bytes);
    breadcrumb(QStringLiteral("Detected encoding at path: ") + detected.breadcrumbText());
    return detected;
  }
  breadcrumb(QStringLiteral("Defaulting to UTF-8"));
  return Encoding::utf8();
}

bool WorkTreeAttributes::usesCRLFLineEndings(const Repository& repository, const QString& path,
                                             std::int64_t conflictMarkerLength) {
  // Values other than "crlf" and "lf" leave the decision to the file's content.
  if (const std::optional<QString> eol = attribute(repository, QStringLiteral("eol"), path)) {
    breadcrumb(QStringLiteral("eol: ") + *eol);
    if (*eol == QLatin1String("crlf")) return true;
    if (*eol == QLatin1String("lf")) return false;
  }
  const std::optional<QByteArray> bytes = readWorkTreeFile(repository, path);
  std::optional<QString> text;
  // The bytes are decoded before counting, since in an encoding such as UTF-16 a line feed is not
  // a single byte.
  if (bytes) text = string(*bytes, encoding(*bytes));
  if (!text) {
    breadcrumb(QStringLiteral("Assuming not CRLF"));
    return false;
  }
  qsizetype crlfLines = 0;
  qsizetype lfLines = 0;
  qsizetype lineStart = 0;
  // Counts terminated lines only; text after the last line feed has no ending to count. The step
  // moves `lineStart` before it searches again, and `continue` runs it too, so a skipped marker
  // line still advances both.
  for (qsizetype i = text->indexOf(QLatin1Char('\n')); i >= 0;
       lineStart = i + 1, i = text->indexOf(QLatin1Char('\n'), i + 1)) {
    // git writes its markers with a bare LF where the sides' lines before
    // them give it no CR LF to follow, as in a file added on both sides.
    if (isConflictMarkerLine(*text, lineStart, i, conflictMarkerLength)) continue;
    if (i > 0 && text->at(i - 1) == QLatin1Char('\r')) {
      ++crlfLines;
    } else {
      ++lfLines;
    }
  }
  // A tie counts as LF: "a\r\nb\n" has one line of each kind and gives false, as does a text
  // without line feeds.
  const bool crlf = crlfLines > lfLines;
  breadcrumb(QStringLiteral("Found \r\n: ") + (crlf ? QStringLiteral("true") : QStringLiteral("false")));
  return crlf;
}

std::optional<QString> WorkTreeAttributes::attribute(const Repository& repository, const QString& name,
                                                     const QString& path) {
  // The text is copied by the unlocked method before the lock is released; the pointer from
  // libgit2 must not leave the lock section.
  return repository.withLock([&] { return unlockedAttribute(repository, name, path); });
}

std::optional<QString> WorkTreeAttributes::unlockedAttribute(const Repository& repository,
                                                             const QString& name, const QString& path) {
  bool found = false;
  const char* value = lookUp(repository, name, path, found);
  if (!found || !value) return std::nullopt;
  return QString::fromUtf8(value);
}

std::optional<bool> WorkTreeAttributes::attributeValue(const Repository& repository, const QString& name,
                                                       const QString& path) {
  return repository.withLock([&] { return unlockedAttributeValue(repository, name, path); });
}

std::optional<bool> WorkTreeAttributes::unlockedAttributeValue(const Repository& repository,
                                                               const QString& name, const QString& path) {
  bool found = false;
  const char* value = lookUp(repository, name, path, found);
  if (!found) return std::nullopt;
  // A null value is classified by libgit2 as unspecified, so it needs no check of its own and ends
  // in the default case, together with attributes that carry a string.
  switch (git_attr_value(value)) {
    case GIT_ATTR_VALUE_TRUE:
      return true;
    case GIT_ATTR_VALUE_FALSE:
      return false;
    default:
      return std::nullopt;
  }
}

bool WorkTreeAttributes::isAttributeUnspecified(const Repository& repository, const QString& name,
                                                const QString& path) {
  return repository.withLock([&] { return unlockedIsAttributeUnspecified(repository, name, path); });
}

bool WorkTreeAttributes::unlockedIsAttributeUnspecified(const Repository& repository, const QString& name,
                                                        const QString& path) {
  bool found = false;
  const char* value = lookUp(repository, name, path, found);
  // The null test matters: git_attr_value() reports unspecified for null as well, and that would
  // make an attribute which no rule mentions look like one reset with "!name".
  return found && value && git_attr_value(value) == GIT_ATTR_VALUE_UNSPECIFIED;
}

}  // namespace vantry
