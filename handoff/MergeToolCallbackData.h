#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace vantry {

// Where to send the user back when a merge started by another application
// ends: the "callback" and "bundleID" query items of a merge link. Apply it
// only to links that arrived through HandoffListener (this user's own
// tool); the record itself does not know where its link came from.
class MergeToolCallbackData {
 public:
  // Absent when the link carries neither a usable callback URL nor a
  // bundle identifier. A callback needs a scheme and is never a file URL.
  static std::optional<MergeToolCallbackData> fromUrl(const QUrl& url);

  const std::optional<QUrl>& url() const { return m_url; }
  const QString& bundleID() const { return m_bundleID; }

  bool operator==(const MergeToolCallbackData& other) const = default;

 private:
  MergeToolCallbackData(std::optional<QUrl> url, QString bundleID)
      : m_url(std::move(url)), m_bundleID(std::move(bundleID)) {}

  std::optional<QUrl> m_url;
  QString m_bundleID;
};

}  // namespace vantry
