#pragma once

#include <QJsonObject>
#include <QString>
#include <QUrl>

#include <optional>
#include <stdexcept>
#include <variant>

namespace vantry::app {

// One thing a comparison can compare: a clipping of text held in memory, or
// a file named by its URL (never opened when the entry is made). Equal
// entries are the same case with equal payloads; URLs compare as written, so
// one file reached by two paths gives two entries.
class ShelfEntry {
 public:
  static ShelfEntry clipping(QString text) { return ShelfEntry(Clipping{std::move(text)}); }
  static ShelfEntry file(QUrl url) { return ShelfEntry(File{std::move(url)}); }

  bool isClipping() const { return std::holds_alternative<Clipping>(m_payload); }
  // The file's URL; absent for a clipping.
  std::optional<QUrl> url() const;
  // The clipping's text, untrimmed; absent for a file.
  std::optional<QString> text() const;

  bool isTemporaryItem() const;
  // "Text Clipping", "Temporary Item" or the file's name.
  QString title() const;
  // What a window names the entry by: a file's name, or "Text" and the
  // first 12 characters of a clipping in quotes with an ellipsis.
  QString windowTitle() const;
  // A clipping's trimmed text cut to 200 characters; a file's folder with
  // the home folder shown as "~"; empty for a temporary item.
  QString subtitle() const;
  // "clip:" and the text, or "url:" and the path.
  QString id() const;

  // {"clipping":{"_0":text}} or {"file":{"_0":"file:///..."}}.
  QJsonObject encode() const;
  // Throws DecodingError unless exactly one case key is present with a
  // payload of the right kind.
  static ShelfEntry decode(const QJsonObject& object);

  bool operator==(const ShelfEntry& other) const = default;

  class DecodingError : public std::runtime_error {
   public:
    using std::runtime_error::runtime_error;
  };

  static constexpr int kSubtitleLength = 200;  // user-perceived characters

 private:
  struct Clipping {
    QString text;
    bool operator==(const Clipping&) const = default;
  };
  struct File {
    QUrl url;
    bool operator==(const File&) const = default;
  };
  explicit ShelfEntry(std::variant<Clipping, File> payload) : m_payload(std::move(payload)) {}

  std::variant<Clipping, File> m_payload;
};

// Whether `url` names something inside the application's own temporary
// folder (PrivateFolder), its symbolic links resolved. A folder contains a
// path only by whole components.
bool isTemporaryItem(const QUrl& url);
// Whether `path` is `folder` or lies below it, by whole path components.
bool pathIsInside(const QString& path, const QString& folder);
// `path` with the home folder shown as "~"; a path outside it unchanged.
QString abbreviatingWithTilde(const QString& path);

}  // namespace vantry::app
