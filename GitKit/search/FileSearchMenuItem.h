#pragma once

#include "GitKit/search/SearchMenuItem.h"

#include <QUrl>

namespace vantry {

// The row of a repository file whose name matched: its name over "in" and
// its folder.
class FileSearchMenuItem final : public SearchMenuItem {
 public:
  // None unless `repositoryURL` is a local folder and `relativePath` a path
  // inside it (not empty, not absolute, no "." or ".." component): the
  // paths come from the index file on disk.
  static std::shared_ptr<const FileSearchMenuItem> make(const QString& relativePath,
                                                        const QUrl& repositoryURL);

  const QIcon& image() const override { return m_image; }
  const QString& title() const override { return m_title; }
  const std::optional<QString>& subtitle() const override { return m_subtitle; }
  std::shared_ptr<const Attachment> attachment() const override;

  const QUrl& fullURL() const { return m_fullURL; }
  const QString& relativePath() const { return m_relativePath; }

 private:
  FileSearchMenuItem(QString relativePath, QUrl fullURL);

  const QString m_relativePath;
  const QUrl m_fullURL;
  const QIcon m_image;
  const QString m_title;
  const std::optional<QString> m_subtitle;
};

}  // namespace vantry
