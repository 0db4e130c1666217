#include "handoff/DiffToolMetaData.h"

#include "handoff/HandoffError.h"
#include "handoff/MetadataFile.h"
#include "handoff/PathComponents.h"
#include "handoff/PrivateFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QSet>
#include <QUuid>

#include <cmath>
#include <cstdio>
#include <limits>

namespace vantry {

namespace {

const QString kMetadataFileName = QStringLiteral(".vantry-difftool");

std::optional<QString> optionalString(const QJsonObject& object, const QString& key,
                                      const QString& filePath) {
  const QJsonValue value = object.value(key);
  if (value.isUndefined() || value.isNull()) return std::nullopt;
  if (!value.isString()) {
    throw HandoffError(QStringLiteral("The session file %1 has no valid \"%2\"").arg(filePath, key));
  }
  return value.toString();
}

std::optional<int32_t> optionalPid(const QJsonObject& object, const QString& filePath) {
  const QJsonValue value = object.value(QLatin1String("pid"));
  if (value.isUndefined() || value.isNull()) return std::nullopt;
  const double number = value.toDouble(std::nan(""));
  if (!value.isDouble() || std::trunc(number) != number || number < std::numeric_limits<int32_t>::min() ||
      number > std::numeric_limits<int32_t>::max()) {
    throw HandoffError(QStringLiteral("The session file %1 has no valid \"pid\"").arg(filePath));
  }
  return static_cast<int32_t>(number);
}

}  // namespace

size_t qHash(const DiffToolMetaData::Entry& entry, size_t seed) {
  return qHashMulti(seed, entry.local, entry.remote, entry.merged);
}

QString preserveDifftoolSideFile(const QString& path, const DifftoolOptions& session) {
  if (path.isEmpty() || path == QLatin1String("/dev/null")) return path;
  const QString absolute = QDir::current().absoluteFilePath(path);
  const QString canonical = QFileInfo(absolute).canonicalFilePath();
  const QString resolved = canonical.isEmpty() ? QDir::cleanPath(absolute) : canonical;
  if (isPathInside(resolved, session.repo())) return path;
  if (path.startsWith(QLatin1Char('/')) && !QFileInfo::exists(path)) return path;

  const QString folder = session.sessionFolderPath();
  const QString target = folder + QLatin1Char('/') + QFileInfo(path).fileName() + QLatin1Char('-') +
                         QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
  PrivateFolder::ensureSubfolder(folder);
  QFile source(path);
  if (!source.copy(target)) {
    throw HandoffError(QStringLiteral("Could not copy %1 to %2: %3").arg(path, target, source.errorString()));
  }
  return target;
}

DiffToolMetaData::Entry::Entry(const DifftoolOptions& options)
    : local(preserveDifftoolSideFile(options.local(), options)),
      remote(preserveDifftoolSideFile(options.remote(), options)),
      merged(preserveDifftoolSideFile(options.merged(), options)) {}

DiffToolMetaData::DiffToolMetaData(const DifftoolOptions& options)
    : m_repo(options.repo()),
      m_pid(options.pid()),
      m_revspecA(options.revspecA()),
      m_revspecB(options.revspecB()),
      m_useMergeBase(options.useMergeBase()),
      m_unstaged(options.unstaged()),
      m_staged(options.staged()),
      m_isMerge(options.isMerge()),
      m_entries{Entry(options)} {}

std::optional<DiffToolMetaData> DiffToolMetaData::existing(const DifftoolOptions& options) {
  try {
    PrivateFolder::ensure();
    const QString filePath = options.metadataFilePath();
    if (!QFileInfo::exists(filePath)) return std::nullopt;
    return fromJson(MetadataFile::read(filePath), filePath);
  } catch (const HandoffError&) {
    return std::nullopt;
  }
}

bool DiffToolMetaData::exists(const QUrl& folder) {
  return folder.isLocalFile() &&
         QFileInfo::exists(folder.toLocalFile() + QLatin1Char('/') + kMetadataFileName);
}

DiffToolMetaData DiffToolMetaData::load(const QUrl& folder) {
  const QString filePath = folder.path(QUrl::FullyDecoded) + QLatin1Char('/') + kMetadataFileName;
  return fromJson(MetadataFile::read(filePath), filePath);
}

DiffToolMetaData DiffToolMetaData::fromJson(const QJsonObject& object, const QString& filePath) {
  DiffToolMetaData record;
  record.m_repo = MetadataFile::requiredString(object, QStringLiteral("repo"), filePath);
  record.m_pid = optionalPid(object, filePath);
  record.m_revspecA = optionalString(object, QStringLiteral("revspecA"), filePath);
  record.m_revspecB = optionalString(object, QStringLiteral("revspecB"), filePath);
  record.m_useMergeBase = MetadataFile::requiredBool(object, QStringLiteral("useMergeBase"), filePath);
  record.m_unstaged = MetadataFile::requiredBool(object, QStringLiteral("unstaged"), filePath);
  record.m_staged = MetadataFile::requiredBool(object, QStringLiteral("staged"), filePath);
  record.m_isMerge = MetadataFile::requiredBool(object, QStringLiteral("isMerge"), filePath);
  const QJsonValue entries = object.value(QLatin1String("entries"));
  if (!entries.isArray()) {
    throw HandoffError(QStringLiteral("The session file %1 has no valid \"entries\"").arg(filePath));
  }
  for (const QJsonValue& value : entries.toArray()) {
    if (!value.isObject()) {
      throw HandoffError(QStringLiteral("The session file %1 has no valid \"entries\"").arg(filePath));
    }
    const QJsonObject entry = value.toObject();
    record.m_entries.emplace_back(MetadataFile::requiredString(entry, QStringLiteral("local"), filePath),
                                  MetadataFile::requiredString(entry, QStringLiteral("remote"), filePath),
                                  MetadataFile::requiredString(entry, QStringLiteral("merged"), filePath));
  }
  return record;
}

QJsonObject DiffToolMetaData::toJson() const {
  QJsonObject object;
  object.insert(QStringLiteral("repo"), m_repo);
  if (m_pid) object.insert(QStringLiteral("pid"), *m_pid);
  if (m_revspecA) object.insert(QStringLiteral("revspecA"), *m_revspecA);
  if (m_revspecB) object.insert(QStringLiteral("revspecB"), *m_revspecB);
  object.insert(QStringLiteral("useMergeBase"), m_useMergeBase);
  object.insert(QStringLiteral("unstaged"), m_unstaged);
  object.insert(QStringLiteral("staged"), m_staged);
  object.insert(QStringLiteral("isMerge"), m_isMerge);
  QJsonArray entries;
  for (const Entry& entry : m_entries) {
    entries.append(QJsonObject{{QStringLiteral("local"), entry.local},
                               {QStringLiteral("remote"), entry.remote},
                               {QStringLiteral("merged"), entry.merged}});
  }
  object.insert(QStringLiteral("entries"), entries);
  return object;
}

DiffToolMetaData DiffToolMetaData::appending(const DifftoolOptions& options) const {
  DiffToolMetaData copy = *this;
  copy.m_entries.emplace_back(options);
  return copy;
}

void DiffToolMetaData::writeToSessionFolder() const {
  const QByteArray bytes = MetadataFile::encode(toJson());
  PrivateFolder::ensureSubfolder(sessionFolderPath());
  std::printf("Writing to: %s\n", metadataFilePath().toUtf8().constData());
  std::fflush(stdout);
  MetadataFile::writeAtomically(metadataFilePath(), bytes);
}

std::vector<DifftoolOptions> DiffToolMetaData::newOptions(
    const std::optional<DiffToolMetaData>& earlier) const {
  // Sets, so that a session with many pairs is not quadratic.
  QSet<Entry> known;
  if (earlier) known = QSet<Entry>(earlier->m_entries.begin(), earlier->m_entries.end());
  QSet<Entry> seen;
  std::vector<DifftoolOptions> result;
  for (const Entry& entry : m_entries) {
    if (seen.contains(entry)) continue;
    seen.insert(entry);
    if (known.contains(entry)) continue;
    result.emplace_back(m_repo, m_pid, m_revspecA, m_revspecB, entry.local, entry.remote, entry.merged,
                        m_useMergeBase, m_unstaged, m_staged, m_isMerge);
  }
  return result;
}

}  // namespace vantry
