/*
 * Builds an immutable shared token, looking up the file's icon once, at construction.
 */
#include "GitKit/search/FileAttachment.h"

#include "GitKit/search/FileIcons.h"

namespace vantry {

std::shared_ptr<const FileAttachment> FileAttachment::make(const QUrl& url, const QString& relativePath) {
  return std::shared_ptr<const FileAttachment>(new FileAttachment(url, relativePath));
}

// The base is initialised before the members, so it reads both parameters before they are moved
// from.
FileAttachment::FileAttachment(QUrl url, QString relativePath)
    : Attachment(url.fileName(), FileIcons::icon(url.toLocalFile(), FileIcons::Fallback::data), false,
                 relativePath),
      m_url(std::move(url)),
      m_relativePath(std::move(relativePath)) {}

}  // namespace vantry
