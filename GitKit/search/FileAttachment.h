#pragma once

#include "GitKit/search/Attachment.h"

#include <QString>
#include <QUrl>

#include <memory>

namespace vantry {

// A token for a file of the repository: its label is the file's name, its
// tooltip the path the results menu showed.
class FileAttachment final : public Attachment {
 public:
  static std::shared_ptr<const FileAttachment> make(const QUrl& url, const QString& relativePath);

  const QUrl& url() const { return m_url; }
  const QString& relativePath() const { return m_relativePath; }
  AttachmentIdentity hashableToken() const override { return m_url; }

 private:
  FileAttachment(QUrl url, QString relativePath);

  const QUrl m_url;
  const QString m_relativePath;
};

}  // namespace vantry
