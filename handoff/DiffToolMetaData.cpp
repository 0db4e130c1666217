/*
 * Turns git difftool runs into a session record and stores it as JSON in the session folder. A
 * run's options become an entry, copying outside side files on the way; that entry starts a new
 * record or is appended to an existing one, and writeToSessionFolder saves the result. Reading
 * goes through decode, whose failures become either an exception (load, fromJson) or an absent
 * value (tryLoad, existing). newOptions then compares two records and turns the pairs that were
 * added back into options.
 */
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

#include <cstdio>

namespace vantry {

namespace {

const QString kMetadataFileName = QStringLiteral(".vantry-difftool");

}  // namespace

// Hashes the same three fields that the defaulted operator== compares. The sets in newOptions rely
// on this: equal entries must have equal hashes, so a field added to Entry that should count must
// be added here too.
size_t qHash(const DiffToolMetaData::Entry& entry, size_t seed) {
  return qHashMulti(seed, entry.local, entry.remote, entry.merged);
}

// Decides by the resolved location but returns the path as it was given, unless it makes a copy.
// The repository path in the options has its links resolved as well, so both sides of the inside
// test are in the same form.
QString preserveDifftoolSideFile(const QString& path, const DifftoolOptions& session) {
  if (path.isEmpty() || path == QLatin1String("/dev/null")) return path;
  const QString absolute = QDir::current().absoluteFilePath(path);
  const QString canonical = QFileInfo(absolute).canonicalFilePath();
  // canonicalFilePath is empty for a file that does not exist, for example one side of a deleted
  // file, so the cleaned absolute path stands in for it.
  const QString resolved = canonical.isEmpty() ? QDir::cleanPath(absolute) : canonical;
  if (isPathInside(resolved, session.repo())) return path;
  // A missing relative path is not returned here; it goes on to the copy, which fails and throws.
  if (path.startsWith(QLatin1Char('/')) && !QFileInfo::exists(path)) return path;

  const QString folder = session.sessionFolderPath();
  // The UUID keeps files of the same name apart: "/tmp/a.txt" becomes "a.txt-" plus the UUID in
  // the session folder. QFile::copy does not overwrite, so a fixed name would fail on the second
  // run.
  const QString target = folder + QLatin1Char('/') + QFileInfo(path).fileName() + QLatin1Char('-') +
                         QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
  // QFile::copy does not create folders, so the session folder must exist first.
  PrivateFolder::ensureSubfolder(folder);
  QFile source(path);
  if (!source.copy(target)) {
    throw HandoffError(QStringLiteral("Could not copy %1 to %2: %3").arg(path, target, source.errorString()));
  }
  return target;
}

// May copy up to three files. Each copy gets a new name, so two entries built from the same
// options are unequal once something was copied; build the entry once for each run.
DiffToolMetaData::Entry::Entry(const DifftoolOptions& options)
    : local(preserveDifftoolSideFile(options.local(), options)),
      remote(preserveDifftoolSideFile(options.remote(), options)),
      merged(preserveDifftoolSideFile(options.merged(), options)) {}

// The entry is made here, so constructing a record can already create the session folder and write
// copies into it, before writeToSessionFolder is called.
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

// The file is found through the session key of the options, so it is the record of an earlier run
// with the same process, repository and revisions. The flags and the file pair play no part in the
// lookup.
std::optional<DiffToolMetaData> DiffToolMetaData::existing(const DifftoolOptions& options) {
  // A file in a folder that is not private to this user is no session.
  if (!PrivateFolder::tryEnsure()) return std::nullopt;
  const auto object = MetadataFile::tryRead(options.metadataFilePath());
  if (!object) return std::nullopt;
  return decode(*object);
}

bool DiffToolMetaData::exists(const QUrl& folder) {
  return MetadataFile::existsInFolder(folder, kMetadataFileName);
}

DiffToolMetaData DiffToolMetaData::load(const QUrl& folder) {
  const QString filePath = MetadataFile::pathInFolder(folder, kMetadataFileName);
  return fromJson(MetadataFile::read(filePath), filePath);
}

std::optional<DiffToolMetaData> DiffToolMetaData::tryLoad(const QUrl& folder) {
  const auto object = MetadataFile::tryRead(MetadataFile::pathInFolder(folder, kMetadataFileName));
  if (!object) return std::nullopt;
  return decode(*object);
}

DiffToolMetaData DiffToolMetaData::fromJson(const QJsonObject& object, const QString& filePath) {
  QString failedKey;
  // Passing failedKey is what lets the exception name the key as well as the file.
  auto record = decode(object, &failedKey);
  if (!record) throw MetadataFile::decodingError(filePath, failedKey);
  return *std::move(record);
}

// The reads are not checked one by one: the reader remembers a failure and is asked once at the
// end, so whatever was read after a failure is thrown away with the record.
std::optional<DiffToolMetaData> DiffToolMetaData::decode(const QJsonObject& object, QString* failedKey) {
  MetadataReader reader(object);
  DiffToolMetaData record;
  record.m_repo = reader.string(QStringLiteral("repo"));
  record.m_pid = reader.optionalInt32(QStringLiteral("pid"));
  record.m_revspecA = reader.optionalString(QStringLiteral("revspecA"));
  record.m_revspecB = reader.optionalString(QStringLiteral("revspecB"));
  record.m_useMergeBase = reader.boolean(QStringLiteral("useMergeBase"));
  record.m_unstaged = reader.boolean(QStringLiteral("unstaged"));
  record.m_staged = reader.boolean(QStringLiteral("staged"));
  record.m_isMerge = reader.boolean(QStringLiteral("isMerge"));
  const QJsonArray entries = reader.array(QStringLiteral("entries"));
  record.m_entries.reserve(size_t(entries.size()));
  for (const QJsonValue& value : entries) {
    if (!value.isObject()) {
      // One bad entry rejects the whole record; no shortened list of pairs is returned.
      reader.fail(QStringLiteral("entries"));
      break;
    }
    MetadataReader entry(value.toObject());
    QString local = entry.string(QStringLiteral("local"));
    QString remote = entry.string(QStringLiteral("remote"));
    QString merged = entry.string(QStringLiteral("merged"));
    if (entry.failed()) {
      // Hands the inner key to the outer reader, so an entry without "merged" is reported as
      // "merged" and not as "entries".
      reader.fail(entry.failedKey());
      break;
    }
    // Uses the constructor that takes plain paths. The stored paths have already been through
    // preserveDifftoolSideFile, and reading a record must not copy files again.
    record.m_entries.emplace_back(std::move(local), std::move(remote), std::move(merged));
  }
  if (reader.failed()) {
    if (failedKey) *failedKey = reader.failedKey();
    return std::nullopt;
  }
  return record;
}

// The keys must stay the same as those in decode. Absent optional values are left out instead of
// being written as null.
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
  // Takes only the three paths from the options; their flags are ignored in favour of those of the
  // first run. Side files may be copied here, so this can throw.
  copy.m_entries.emplace_back(options);
  return copy;
}

void DiffToolMetaData::writeToSessionFolder() const {
  // Encoding comes before any change on disk, and the folder is made before the file that goes
  // into it.
  const QByteArray bytes = MetadataFile::encode(toJson());
  PrivateFolder::ensureSubfolder(sessionFolderPath());
  std::printf("Writing to: %s\n", metadataFilePath().toUtf8().constData());
  // Standard output is usually buffered when it is not a terminal; flushing makes the line visible
  // before the write starts, even if the write then throws.
  std::fflush(stdout);
  MetadataFile::writeAtomically(metadataFilePath(), bytes);
}

// With A in the earlier record and A, B, B in this one, the result is B once. Without an earlier
// record every distinct pair is returned.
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
    // The constructor normalises its arguments again, which leaves absolute side paths as they
    // are.
    result.emplace_back(m_repo, m_pid, m_revspecA, m_revspecB, entry.local, entry.remote, entry.merged,
                        m_useMergeBase, m_unstaged, m_staged, m_isMerge);
  }
  return result;
}

}  // namespace vantry
