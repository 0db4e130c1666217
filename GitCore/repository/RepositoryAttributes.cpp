#include "GitCore/repository/RepositoryAttributes.h"

#include "GitCore/git/LibGitError.h"
#include "GitCore/git/Repository.h"
#include "Utilities/Breadcrumbs.h"

#include <QDir>
#include <QFile>

#include <iterator>

namespace vantry {

namespace {

constexpr qint64 kBinaryTestLength = 8000;

void breadcrumb(const QString& message) {
  BreadcrumbProxy::addBreadcrumb(message, BreadcrumbLevel::info, BreadcrumbCategory::encoding(),
                                 BreadcrumbType::defaultType());
}

// The two attributes that decide without reading the file: "diff" set or
// unset (none when unspecified or unread), and whether
// "working-tree-encoding" names an encoding. One look-up for both, as each
// look-up walks the path's folders for attribute files: that walk is most
// of the time a long conflict list waits for.
struct DecidingAttributes {
  std::optional<bool> diff;
  bool hasWorkingTreeEncoding = false;
};

DecidingAttributes decidingAttributes(const Repository& repository, const QString& path) {
  const QByteArray pathBytes = path.toUtf8();
  const char* names[] = {"diff", "working-tree-encoding"};
  const char* values[] = {nullptr, nullptr};
  return repository.withLock([&] {
    DecidingAttributes found;
    if (!LibGitError::succeeded(git_attr_get_many(values, repository.handle(), GIT_ATTR_CHECK_FILE_THEN_INDEX,
                                                  pathBytes.constData(), std::size(names), names)))
      return found;
    switch (git_attr_value(values[0])) {
      case GIT_ATTR_VALUE_TRUE:
        found.diff = true;
        break;
      case GIT_ATTR_VALUE_FALSE:
        found.diff = false;
        break;
      default:
        break;
    }
    found.hasWorkingTreeEncoding = git_attr_value(values[1]) == GIT_ATTR_VALUE_STRING;
    return found;
  });
}

bool hasUnicodeByteOrderMark(const QByteArray& bytes) {
  return bytes.startsWith("\xFE\xFF") || bytes.startsWith("\xFF\xFE") ||
         bytes.startsWith(QByteArray::fromRawData("\x00\x00\xFE\xFF", 4));
}

}  // namespace

bool isBinary(const Repository& repository, const QString& path) {
  const DecidingAttributes attributes = decidingAttributes(repository, path);
  if (const std::optional<bool> diff = attributes.diff) {
    breadcrumb(QStringLiteral("'diff' attribute set to ") +
               (*diff ? QStringLiteral("true") : QStringLiteral("false")));
    return !*diff;
  }
  if (attributes.hasWorkingTreeEncoding) {
    breadcrumb(QStringLiteral("Assuming not binary."));
    return false;
  }

  // Joined as a file-system path and kept inside the working tree: index
  // paths are outside input.
  const QString workdir = repository.workdirPath();
  const QString cleaned = QDir::cleanPath(path);
  if (workdir.isEmpty() || path.isEmpty() || QDir::isAbsolutePath(cleaned) ||
      cleaned == QLatin1String("..") || cleaned.startsWith(QLatin1String("../"))) {
    breadcrumb(QStringLiteral("Assume not binary because cannot read file."));
    return false;
  }
  QFile file(workdir + cleaned);
  if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
    breadcrumb(QStringLiteral("Assume not binary because cannot read file."));
    return false;
  }
  const QByteArray head = file.read(kBinaryTestLength);
  if (hasUnicodeByteOrderMark(head)) {
    breadcrumb(QStringLiteral("Assuming not binary."));
    return false;
  }
  const bool binary = head.contains('\0');
  breadcrumb(QStringLiteral("git_blob_data_is_binary: ") +
             (binary ? QStringLiteral("true") : QStringLiteral("false")));
  return binary;
}

}  // namespace vantry
