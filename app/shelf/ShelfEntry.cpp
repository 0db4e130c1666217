/*
 * The variant's case decides what the accessors answer: url() and text() are each present for one
 * case only, so once a clipping is ruled out, url() can be dereferenced. Whether a file is
 * temporary is worked out anew on each call, and title() and subtitle() then withhold its name and
 * folder. encode() and decode() share the key strings, which must stay the same for saved JSON to
 * load.
 */
#include "app/shelf/ShelfEntry.h"

#include "handoff/PrivateFolder.h"
#include "platform/ui/Localized.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTextBoundaryFinder>

namespace vantry::app {

namespace {

const QString kPayloadKey = QStringLiteral("_0");
const QString kClippingKey = QStringLiteral("clipping");
const QString kFileKey = QStringLiteral("file");

// The path with symbolic links resolved as far as the path exists, so that
// a missing file in a linked folder is still placed correctly.
QString resolvedPath(const QString& path) {
  // A trailing slash would leave fileName() empty further down; cleanPath() drops it.
  const QFileInfo info(
      QDir::cleanPath(QDir::isAbsolutePath(path) ? path : QDir::current().absoluteFilePath(path)));
  const QString canonical = info.canonicalFilePath();
  if (!canonical.isEmpty()) return canonical;
  // canonicalFilePath() is empty for a missing path, so the nearest existing ancestor is resolved
  // and the rest is put back. With /link pointing to /real and no x in it, /link/x/y becomes
  // /real/x/y. The root, its own parent, ends the recursion.
  const QString parent = info.absolutePath();
  if (parent == info.absoluteFilePath()) return parent;
  return QDir(resolvedPath(parent)).filePath(info.fileName());
}

QString truncatedToCharacters(const QString& text, int count) {
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  int characters = 0;
  while (finder.toNextBoundary() != -1) {
    if (++characters == count) {
      const qsizetype end = finder.position();
      // A text of exactly `count` characters comes back without an ellipsis; one of `count` + 1 is
      // cut.
      if (end == text.size()) return text;
      return text.left(end) + QChar(0x2026);
    }
  }
  return text;
}

// The first `count` user-perceived characters of `text`.
QString firstCharacters(const QString& text, int count) {
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  for (int characters = 0; characters < count; ++characters)
    if (finder.toNextBoundary() == -1) return text;
  return text.left(finder.position());
}

}  // namespace

bool pathIsInside(const QString& path, const QString& folder) {
  if (folder.isEmpty()) return false;
  const QString base = folder.endsWith(QLatin1Char('/')) ? folder.chopped(1) : folder;
  if (base.isEmpty()) return true;  // the root folder holds every absolute path
  // The added slash keeps /a/bc out of /a/b. The test is purely textual, so links must be resolved
  // beforehand where they matter.
  return path == base || path.startsWith(base + QLatin1Char('/'));
}

bool isTemporaryItem(const QUrl& url) {
  if (!url.isLocalFile()) return false;
  // Only the application's own scratch folder: /tmp and $TMPDIR hold the
  // user's scratch files and the ones git's difftool writes, whose names
  // are what the user knows them by.
  return pathIsInside(resolvedPath(url.toLocalFile()), resolvedPath(PrivateFolder::path()));
}

std::optional<QUrl> ShelfEntry::url() const {
  if (const File* file = std::get_if<File>(&m_payload)) return file->url;
  return std::nullopt;
}

std::optional<QString> ShelfEntry::text() const {
  if (const Clipping* clipping = std::get_if<Clipping>(&m_payload)) return clipping->text;
  return std::nullopt;
}

bool ShelfEntry::isTemporaryItem() const {
  const std::optional<QUrl> fileUrl = url();
  // The qualifier is needed because the member of the same name hides the free function.
  return fileUrl && app::isTemporaryItem(*fileUrl);
}

QString ShelfEntry::title() const {
  if (isClipping()) return platform::ui::L("shelf-entry.text-clipping", "Text Clipping");
  if (isTemporaryItem()) return platform::ui::L("shelf-entry.temporary-item", "Temporary Item");
  return url()->fileName();
}

QString ShelfEntry::windowTitle() const {
  const std::optional<QString> clipping = text();
  if (!clipping) return url()->fileName();
  static const QRegularExpression kWhiteSpace(QStringLiteral("\\s+"));
  // The cut comes before white space is collapsed, so the snippet can be shorter than 12
  // characters: "one", four newlines and "two three" give "one two t".
  const QString snippet = firstCharacters(clipping->trimmed(), 12).replace(kWhiteSpace, QStringLiteral(" "));
  return platform::ui::L("text-clipping.title.prefix", "Text") + QStringLiteral(" \"") + snippet +
         QStringLiteral("\u2026\"");
}

QString ShelfEntry::subtitle() const {
  if (const std::optional<QString> clipping = text())
    return truncatedToCharacters(clipping->trimmed(), kSubtitleLength);
  if (isTemporaryItem()) return QString();
  return abbreviatingWithTilde(QFileInfo(url()->toLocalFile()).absolutePath());
}

QString abbreviatingWithTilde(const QString& path) {
  const QString home = QDir::homePath();
  // With /home/u as the home folder, /home/u/docs becomes ~/docs.
  if (pathIsInside(path, home)) return QStringLiteral("~") + path.mid(home.size());
  return path;
}

QString ShelfEntry::id() const {
  if (const std::optional<QString> clipping = text()) return QStringLiteral("clip:") + *clipping;
  // Only the path enters the id, while operator== compares the whole URL.
  return QStringLiteral("url:") + url()->path();
}

QJsonObject ShelfEntry::encode() const {
  if (const std::optional<QString> clipping = text())
    return {{kClippingKey, QJsonObject{{kPayloadKey, *clipping}}}};
  return {{kFileKey, QJsonObject{{kPayloadKey, url()->toString(QUrl::FullyEncoded)}}}};
}

ShelfEntry ShelfEntry::decode(const QJsonObject& object) {
  const bool hasClipping = object.contains(kClippingKey);
  // Equal answers mean that both keys are present or neither is; other keys are ignored.
  if (hasClipping == object.contains(kFileKey))
    throw DecodingError("Invalid number of keys found, expected one.");
  const QJsonValue payload =
      object.value(hasClipping ? kClippingKey : kFileKey).toObject().value(kPayloadKey);
  if (!payload.isString()) throw DecodingError("The payload \"_0\" is missing or not a string.");
  if (hasClipping) return clipping(payload.toString());
  // Strict parsing accepts what encode() writes because that is fully encoded, with a space as
  // %20.
  const QUrl fileUrl(payload.toString(), QUrl::StrictMode);
  if (!fileUrl.isValid()) throw DecodingError("The payload \"_0\" is not a URL.");
  return file(fileUrl);
}

}  // namespace vantry::app
