#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

namespace vantry {

// The location of bookmark data sent with a request, with scoped access held
// for the wrapper's lifetime.
class BookmarkWrapper {
 public:
  // None for data that does not resolve or whose access is refused. Stale
  // data is refreshed for this use only; the new data is not kept.
  static std::shared_ptr<BookmarkWrapper> create(const QByteArray& data);

  ~BookmarkWrapper();
  BookmarkWrapper(const BookmarkWrapper&) = delete;
  BookmarkWrapper& operator=(const BookmarkWrapper&) = delete;

  // The resolved path.
  const QString& url() const { return m_url; }

  // Does nothing; called inside a closure so that the closure keeps the
  // wrapper, and with it the access, alive until it runs.
  void justifyCapture() const {}

 private:
  explicit BookmarkWrapper(QString url) : m_url(std::move(url)) {}
  QString m_url;
};

}  // namespace vantry
