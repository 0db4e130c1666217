#include "GitCore/repository/RepositoryAttributes.h"

#include "GitCore/git/LibGitError.h"
#include "GitCore/git/Repository.h"
#include "GitCore/git/WorkTreeAttributes.h"
#include "Utilities/Breadcrumbs.h"

#include <QDir>
#include <QFile>

namespace vantry {

namespace {

constexpr qint64 kBinaryTestLength = 8000;

void breadcrumb(const QString& message) {
  BreadcrumbProxy::addBreadcrumb(message, BreadcrumbLevel::info, BreadcrumbCategory::encoding(),
                                 BreadcrumbType::defaultType());
}

// libgit2's value for the attribute; null for unspecified. Inside the lock.
std::optional<const char*> rawAttribute(const Repository& repository, const QString& name,
                                        const QString& path) {
  const char* value = nullptr;
  const QByteArray nameBytes = name.toUtf8();
  const QByteArray pathBytes = path.toUtf8();
  const int status =
      git_attr_get(&value, repository.handle(), 0, pathBytes.constData(), nameBytes.constData());
  if (!LibGitError::succeeded(status)) return std::nullopt;
  return value;
}

bool hasUnicodeByteOrderMark(const QByteArray& bytes) {
  return bytes.startsWith("\xFE\xFF") || bytes.startsWith("\xFF\xFE") ||
         bytes.startsWith(QByteArray::fromRawData("\x00\x00\xFE\xFF", 4));
}

std::optional<QString> attributeString(const Repository& repository, const QString& name,
                                       const QString& path) {
  return repository.withLock([&]() -> std::optional<QString> {
    const std::optional<const char*> value = rawAttribute(repository, name, path);
    if (!value || git_attr_value(*value) != GIT_ATTR_VALUE_STRING) return std::nullopt;
    return QString::fromUtf8(*value);
  });
}

}  // namespace

bool isBinary(const Repository& repository, const QString& path) {
  if (const std::optional<bool> diff =
          WorkTreeAttributes::attributeValue(repository, QStringLiteral("diff"), path)) {
    breadcrumb(QStringLiteral("'diff' attribute set to ") +
               (*diff ? QStringLiteral("true") : QStringLiteral("false")));
    return !*diff;
  }
  if (attributeString(repository, QStringLiteral("working-tree-encoding"), path)) {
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
