/*
 * Stores a shelf as a folder and reads it back: a JSON record beside one numbered child per entry,
 * a UTF-8 file for a clipping and a symbolic link for a file. The record names the A and B sides
 * by the numbers the children carry, so both must be written from the same shelf order. Reading
 * gives up on a bad record but merely skips a child it cannot use.
 */
#include "app/comparison/ShelfData.h"

#include "app/comparison/Shelf.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringDecoder>

#include <map>
#include <stdexcept>

namespace vantry::app {

namespace {

// Empty both for a side that is not set and for one that is not among the shelf's entries. Of
// equal entries the first one's index is given.
std::optional<std::int64_t> indexOf(const Shelf& shelf, const std::optional<ShelfEntry>& side) {
  if (!side) return std::nullopt;
  const qsizetype index = shelf.entries().indexOf(*side);
  if (index < 0) return std::nullopt;
  return std::int64_t(index);
}

// JSON numbers are doubles: an integer is one without a fraction.
std::optional<std::int64_t> integer(const QJsonValue& value) {
  if (!value.isDouble()) return std::nullopt;
  const double number = value.toDouble();
  const auto whole = static_cast<std::int64_t>(number);
  // 2.0 comes back as 2 and passes; 2.5 is cut to 2, differs and is refused.
  if (double(whole) != number) return std::nullopt;
  return whole;
}

// The number of a child named "entry_" and a decimal without leading zeros.
std::optional<std::int64_t> entryNumber(const QString& name) {
  if (!name.startsWith(ShelfData::kEntryPrefix)) return std::nullopt;
  const QString digits = name.mid(ShelfData::kEntryPrefix.size());
  // "entry_0" and "entry_12" pass, "entry_" and "entry_012" do not. With one spelling per number,
  // two names in a folder cannot claim the same place.
  if (digits.isEmpty() || (digits.size() > 1 && digits.front() == QLatin1Char('0'))) return std::nullopt;
  for (const QChar c : digits)
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return std::nullopt;
  bool ok = false;
  const qlonglong number = digits.toLongLong(&ok);
  if (!ok) return std::nullopt;
  return std::int64_t(number);
}

void writeFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  // NewOnly fails on an existing file instead of replacing it. The flush brings out errors of
  // buffered bytes here, where they can still be thrown.
  if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly) || file.write(bytes) != bytes.size() ||
      !file.flush())
    throw std::runtime_error(file.errorString().toStdString());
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
  // A side that is not set is left out, not written as null. With version 1, A at 0, no B and no
  // bookmarks the record is {"version":1,"aEntryIndex":0,"bookmarks":[]}.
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
    // A missing key and a null both mean that the side is not set. Any other value that is not a
    // whole number spoils the whole record.
    if (value.isUndefined() || value.isNull()) continue;
    *side = integer(value);
    if (!*side) return std::nullopt;
  }
  const QJsonValue bookmarks = object.value(QLatin1String("bookmarks"));
  // The array is required, even when it is empty.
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
  // Asked before isFile(), which follows links and would turn a link to a text file into a
  // clipping.
  if (info.isSymLink()) {
    const QString target = info.symLinkTarget();
    // A link whose target is gone gives no entry.
    if (target.isEmpty() || !QFileInfo::exists(target)) return std::nullopt;
    return ShelfEntry::file(QUrl::fromLocalFile(QFile::symLinkTarget(path)));
  }
  if (!info.isFile()) return std::nullopt;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  // Stateless, so a UTF-8 sequence cut off at the end of the file counts as an error instead of
  // waiting for more bytes.
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  const QString text = decoder.decode(file.readAll());
  if (decoder.hasError()) return std::nullopt;
  return ShelfEntry::clipping(text);
}

std::optional<ShelfData> ShelfData::read(const QString& folder) {
  const QDir dir(folder);
  const QFileInfo metadataInfo(dir.filePath(kMetadataName));
  if (!QFileInfo(folder).isDir() || metadataInfo.isSymLink() || !metadataInfo.isFile()) return std::nullopt;
  QFile metadataFile(metadataInfo.filePath());
  if (!metadataFile.open(QIODevice::ReadOnly)) return std::nullopt;
  std::optional<ShelfMetadata> metadata = ShelfMetadata::decoded(metadataFile.readAll());
  if (!metadata) return std::nullopt;

  // Ordered by number, so that entry_2 comes before entry_10, which a listing by name would put
  // first.
  std::map<std::int64_t, QString> children;
  for (const QString& name :
       dir.entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot))
    if (const std::optional<std::int64_t> number = entryNumber(name)) children.emplace(*number, name);

  ShelfData data;
  data.metadata = *metadata;
  for (const auto& [number, name] : children) {
    const std::optional<ShelfEntry> entry = shelfEntryFromPackageChild(dir.filePath(name));
    if (!entry) continue;
    data.entries.append(*entry);
    // Compared with the number in the child's name, not with the place in data.entries. If entry_1
    // cannot be used, an index of 2 still finds entry_2, though it is now second in the list.
    if (metadata->aEntryIndex == number) data.aEntry = entry;
    if (metadata->bEntryIndex == number) data.bEntry = entry;
  }
  return data;
}

void ShelfData::write(const Shelf& shelf, const QString& folder) {
  // mkdir() fails on a folder that exists, so the clean-up below removes only a folder made by
  // this call. The parent folder must exist already.
  if (!QDir().mkdir(folder)) throw std::runtime_error("cannot create " + folder.toStdString());
  const QDir dir(folder);
  try {
    writeFile(dir.filePath(kMetadataName), ShelfMetadata::fromShelf(shelf).encoded());
    for (qsizetype i = 0; i < shelf.entries().size(); ++i) {
      const ShelfEntry& entry = shelf.entries()[i];
      const QString child = dir.filePath(kEntryPrefix + QString::number(i));
      if (const std::optional<QString> text = entry.text()) {
        writeFile(child, text->toUtf8());
      } else if (!QFile::link(entry.url()->toLocalFile(), child)) {
        throw std::runtime_error("cannot link " + child.toStdString());
      }
    }
  } catch (...) {
    QDir(folder).removeRecursively();
    throw;
  }
}

// Joins the entries' ids in shelf order, so reordering entries can change the result, while the
// choice of A and B does not enter into it.
QString ShelfData::id() const {
  QString id;
  for (const ShelfEntry& entry : entries) id += entry.id();
  return id;
}

}  // namespace vantry::app
