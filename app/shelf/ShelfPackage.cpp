/*
 * Writes a shelf into a package folder as numbered entry children plus one metadata record, and
 * remembers between saves which numbers are its own and which must be left alone. The constructor
 * takes that memory from the data that was read; sideWasChosen and swapSides adjust it. A save
 * goes in a fixed order: entries, then the record that names them, then removal of the children no
 * longer filled.
 */
#include "app/shelf/ShelfPackage.h"

#include "app/shelf/PackageFileWriter.h"
#include "app/shelf/Shelf.h"
#include "app/shelf/ShelfData.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

namespace vantry::app {

namespace {

QString childName(std::int64_t number) {
  return ShelfData::kEntryPrefix + QString::number(qlonglong(number));
}

// Removes a stale entry child, a file or a link as such; anything else
// that has taken its name since is left alone.
void removeStaleChild(const QString& path) {
  const QByteArray name = QFile::encodeName(path);
  struct stat status {};
  // lstat judges a link itself, not its target; a name that is already gone needs no removal.
  if (::lstat(name.constData(), &status) != 0) return;
  if (!S_ISREG(status.st_mode) && !S_ISLNK(status.st_mode)) return;
  if (::unlink(name.constData()) != 0 && errno != ENOENT)
    throw PackageWriteError(QStringLiteral("cannot remove %1: %2")
                                .arg(path, QString::fromLocal8Bit(std::strerror(errno)))
                                .toStdString());
}

}  // namespace

ShelfPackage::ShelfPackage(const ShelfData& data)
    : m_unreadable(data.unreadableNumbers.begin(), data.unreadableNumbers.end()),
      m_written(data.entryNumbers.begin(), data.entryNumbers.end()) {
  // A side whose child was not read keeps its number.
  const auto kept = [&](const std::optional<std::int64_t>& number) -> std::optional<std::int64_t> {
    if (!number || data.entryNumbers.contains(*number)) return std::nullopt;
    return number;
  };
  m_keptSides = {kept(data.metadata.aEntryIndex), kept(data.metadata.bEntryIndex)};
}

void ShelfPackage::sideWasChosen(ComparisonSide side) { m_keptSides[index(side)].reset(); }

void ShelfPackage::swapSides() { std::swap(m_keptSides[0], m_keptSides[1]); }

std::optional<std::int64_t> ShelfPackage::keptSide(ComparisonSide side) const {
  return m_keptSides[index(side)];
}

bool ShelfPackage::isKept(std::int64_t number) const {
  // An empty optional equals no number, so a side without a kept number reserves nothing.
  return m_unreadable.contains(number) || m_keptSides[0] == number || m_keptSides[1] == number;
}

QList<std::int64_t> ShelfPackage::entryNumbers(qsizetype count) const {
  QList<std::int64_t> numbers;
  // With 1 kept and three entries this gives 0, 2, 3: a kept number is skipped without using up
  // the count.
  for (std::int64_t number = 0; numbers.size() < count; ++number)
    if (!isKept(number)) numbers.append(number);
  return numbers;
}

void ShelfPackage::save(const Shelf& shelf, const QString& folder) {
  const QDir dir(folder);
  const QList<ShelfEntry>& entries = shelf.entries();
  const QList<std::int64_t> numbers = entryNumbers(entries.size());
  for (qsizetype i = 0; i < entries.size(); ++i) {
    const QString child = dir.filePath(childName(numbers[i]));
    if (const std::optional<QString> text = entries[i].text())
      writePackageFile(child, text->toUtf8());
    else
      writePackageFile(child, PackageLink{entries[i].url()->toLocalFile()});
    // Noted right after each write, so that if a later one throws, the next save still knows this
    // child as its own.
    m_written.insert(numbers[i]);
  }

  // The record names children, so it follows the entries it points at.
  ShelfMetadata metadata = ShelfMetadata::fromShelf(shelf);
  for (const auto& [side, field] : {std::pair{ComparisonSide::a, &metadata.aEntryIndex},
                                    std::pair{ComparisonSide::b, &metadata.bEntryIndex}}) {
    // A kept number wins over the shelf's entry. Otherwise the field is a position in the shelf
    // and becomes a child number: with numbers 0, 2, 3, position 1 is saved as 2.
    if (m_keptSides[index(side)])
      *field = m_keptSides[index(side)];
    else if (*field)
      *field = numbers[qsizetype(**field)];
  }
  writePackageFile(dir.filePath(ShelfData::kMetadataName), metadata.encoded());

  const std::set<std::int64_t> live(numbers.begin(), numbers.end());
  for (auto it = m_written.begin(); it != m_written.end();) {
    if (live.contains(*it)) {
      ++it;
      continue;
    }
    removeStaleChild(dir.filePath(childName(*it)));
    // Reached only when the removal did not throw; otherwise the number stays for a later save.
    it = m_written.erase(it);
  }
}

}  // namespace vantry::app
