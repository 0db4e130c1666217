#include "app/shelf/ShelfData.h"

#include "app/shelf/Shelf.h"
#include "app/shelf/ShelfPackage.h"
#include "platform/RegularFileReader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringDecoder>

#include <climits>
#include <map>
#include <stdexcept>

#include <unistd.h>

namespace vantry::app {

namespace {

std::optional<std::int64_t> indexOf(const Shelf& shelf, const std::optional<ShelfEntry>& side) {
  if (!side) return std::nullopt;
  const qsizetype index = shelf.entries().indexOf(*side);
  if (index < 0) return std::nullopt;
  return std::int64_t(index);
}

// A signed 64-bit integer: a JSON number without a fraction, in range. A
// number beyond it (1e300) is the wrong type, as the record's decoder
// takes it, and is never cast.
std::optional<std::int64_t> integer(const QJsonValue& value) {
  if (!value.isDouble()) return std::nullopt;
  // toInteger() answers its default for a fraction or a number out of
  // range; two defaults tell a genuine 0 or 1 from that answer.
  const qint64 whole = value.toInteger(0);
  if (whole == 0 && value.toInteger(1) == 1) return std::nullopt;
  return std::int64_t(whole);
}

// The number of a child named "entry_" and a decimal without leading zeros.
std::optional<std::int64_t> entryNumber(const QString& name) {
  if (!name.startsWith(ShelfData::kEntryPrefix)) return std::nullopt;
  const QString digits = name.mid(ShelfData::kEntryPrefix.size());
  if (digits.isEmpty() || (digits.size() > 1 && digits.front() == QLatin1Char('0'))) return std::nullopt;
  for (const QChar c : digits)
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return std::nullopt;
  bool ok = false;
  const qlonglong number = digits.toLongLong(&ok);
  if (!ok) return std::nullopt;
  return std::int64_t(number);
}

// The destination a package link holds, or none when it has none or one
// that a path cannot spell back to the same bytes: writing that entry back
// would link to another file.
std::optional<QString> linkDestination(const QString& path) {
  const QByteArray name = QFile::encodeName(path);
  QByteArray destination(PATH_MAX, Qt::Uninitialized);
  const ssize_t length = ::readlink(name.constData(), destination.data(), std::size_t(destination.size()));
  if (length <= 0 || length >= destination.size()) return std::nullopt;
  destination.resize(length);
  if (QFile::encodeName(QFile::decodeName(destination)) != destination) return std::nullopt;
  return QFile::symLinkTarget(path);
}

}  // namespace

ShelfMetadata ShelfMetadata::fromShelf(const Shelf& shelf) {
  ShelfMetadata metadata;
  metadata.aEntryIndex = indexOf(shelf, shelf.aEntry());
  metadata.bEntryIndex = indexOf(shelf, shelf.bEntry());
  return metadata;
}

QByteArray ShelfMetadata::encoded() const {
  // QJsonObject sorts its keys; the record is written by hand to keep the
  // order, and holds only integers and Base64 text.
  QByteArray json = "{\"version\":" + QByteArray::number(qlonglong(version));
  if (aEntryIndex) json += ",\"aEntryIndex\":" + QByteArray::number(qlonglong(*aEntryIndex));
  if (bEntryIndex) json += ",\"bEntryIndex\":" + QByteArray::number(qlonglong(*bEntryIndex));
  json += ",\"bookmarks\":[";
  for (qsizetype i = 0; i < bookmarks.size(); ++i) {
    if (i) json += ',';
    json += '"' + bookmarks[i].toBase64() + '"';
  }
  return json + "]}";
}

std::optional<ShelfMetadata> ShelfMetadata::decoded(const QByteArray& json) {
  QJsonParseError error;
  const QJsonDocument document = QJsonDocument::fromJson(json, &error);
  if (error.error != QJsonParseError::NoError || !document.isObject()) return std::nullopt;
  const QJsonObject object = document.object();
  ShelfMetadata metadata;
  const std::optional<std::int64_t> version = integer(object.value(QLatin1String("version")));
  if (!version) return std::nullopt;
  metadata.version = *version;
  for (const auto& [key, side] : {std::pair{QLatin1String("aEntryIndex"), &metadata.aEntryIndex},
                                  std::pair{QLatin1String("bEntryIndex"), &metadata.bEntryIndex}}) {
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull()) continue;
    *side = integer(value);
    if (!*side) return std::nullopt;
  }
  const QJsonValue bookmarks = object.value(QLatin1String("bookmarks"));
  if (!bookmarks.isArray()) return std::nullopt;
  for (const QJsonValue& bookmark : bookmarks.toArray()) {
    if (!bookmark.isString()) return std::nullopt;
    const auto decoded = QByteArray::fromBase64Encoding(bookmark.toString().toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) return std::nullopt;
    metadata.bookmarks.append(*decoded);
  }
  return metadata;
}

std::optional<ShelfEntry> shelfEntryFromPackageChild(const QString& path) {
  const QFileInfo info(path);
  if (info.isSymLink()) {
    const std::optional<QString> target = linkDestination(path);
    if (!target || target->isEmpty() || !QFileInfo::exists(*target)) return std::nullopt;
    return ShelfEntry::file(QUrl::fromLocalFile(*target));
  }
  const platform::RegularFileReader::Result read = platform::RegularFileReader::read(path);
  const auto* bytes = std::get_if<QByteArray>(&read);
  if (!bytes) return std::nullopt;
  // The writer stores a clipping's text as it is: a leading U+FEFF is the
  // text's own, never a mark to drop.
  QStringDecoder decoder(QStringDecoder::Utf8,
                         QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
  const QString text = decoder.decode(*bytes);
  if (decoder.hasError()) return std::nullopt;
  return ShelfEntry::clipping(text);
}

std::optional<ShelfData> ShelfData::read(const QString& folder) {
  const QDir dir(folder);
  const QFileInfo metadataInfo(dir.filePath(kMetadataName));
  if (!QFileInfo(folder).isDir() || metadataInfo.isSymLink() || !metadataInfo.isFile()) return std::nullopt;
  const platform::RegularFileReader::Result record =
      platform::RegularFileReader::read(metadataInfo.filePath());
  const auto* recordBytes = std::get_if<QByteArray>(&record);
  if (!recordBytes) return std::nullopt;
  std::optional<ShelfMetadata> metadata = ShelfMetadata::decoded(*recordBytes);
  if (!metadata) return std::nullopt;

  std::map<std::int64_t, QString> children;
  for (const QString& name :
       dir.entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot))
    if (const std::optional<std::int64_t> number = entryNumber(name)) children.emplace(*number, name);

  ShelfData data;
  data.metadata = *metadata;
  for (const auto& [number, name] : children) {
    const std::optional<ShelfEntry> entry = shelfEntryFromPackageChild(dir.filePath(name));
    if (!entry) {
      data.unreadableNumbers.append(number);
      continue;
    }
    data.entries.append(*entry);
    data.entryNumbers.append(number);
    if (metadata->aEntryIndex == number) data.aEntry = entry;
    if (metadata->bEntryIndex == number) data.bEntry = entry;
  }
  return data;
}

void ShelfData::write(const Shelf& shelf, const QString& folder) {
  if (!QDir().mkdir(folder)) throw std::runtime_error("cannot create " + folder.toStdString());
  try {
    ShelfPackage().save(shelf, folder);
  } catch (...) {
    // The folder is new: all it holds was written here.
    QDir(folder).removeRecursively();
    throw;
  }
}

bool ShelfData::operator==(const ShelfData& other) const {
  return metadata == other.metadata && entries == other.entries && aEntry == other.aEntry &&
         bEntry == other.bEntry;
}

QString ShelfData::id() const {
  QString id;
  for (const ShelfEntry& entry : entries) id += entry.id();
  return id;
}

}  // namespace vantry::app
