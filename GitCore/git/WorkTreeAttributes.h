#pragma once

#include "GitCore/git/EncodingDetectable.h"
#include "Utilities/Encoding.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

#include <cstdint>
#include <memory>
#include <optional>

namespace vantry {

class Repository;

// How a working-tree file is to be read and written back, gitattributes
// first and the file's bytes after. Paths are relative to the working tree;
// a path that would lead outside it counts as a file that cannot be read.
// Every decision leaves an "encoding" breadcrumb. Nothing here throws.
class WorkTreeAttributes {
 public:
  // "working-tree-encoding" when set (as written), else the first fallback
  // source (null entries are skipped) that answers something other than
  // UTF-8, else the encoding detected in the file, else UTF-8.
  static Encoding textEncoding(const Repository& repository, const QString& path,
                               const QList<std::shared_ptr<const EncodingDetectable>>& fallbackSources = {});
  // "eol" set to "crlf" or "lf" decides; otherwise the line ending that most
  // of the file's lines end with (CR LF only when more lines end with CR LF
  // than with a bare LF). False for a file that cannot be read or decoded.
  // With a marker length, the lines of git's conflict markers of that length
  // do not count.
  static bool usesCRLFLineEndings(const Repository& repository, const QString& path,
                                  std::int64_t conflictMarkerLength = 0);
  // The working-tree location of `path`; none when it would lie outside.
  static std::optional<QUrl> fileURL(const Repository& repository, const QString& path);
  // The whole file. Throws std::filesystem::filesystem_error.
  static QByteArray readFileData(const QUrl& url);

  // Gitattribute look-ups (working-tree files first, then the index). A
  // libgit2 failure is logged and answers nothing (false).
  // The value as text; for a set, unset or explicitly unspecified attribute
  // libgit2's marker text of that state. None when not specified.
  static std::optional<QString> attribute(const Repository& repository, const QString& name,
                                          const QString& path);
  static std::optional<QString> unlockedAttribute(const Repository& repository, const QString& name,
                                                  const QString& path);
  // True when set, false when unset; none when unspecified or with a value.
  static std::optional<bool> attributeValue(const Repository& repository, const QString& name,
                                            const QString& path);
  static std::optional<bool> unlockedAttributeValue(const Repository& repository, const QString& name,
                                                    const QString& path);
  // True only for an attribute made explicitly unspecified ("!name").
  static bool isAttributeUnspecified(const Repository& repository, const QString& name, const QString& path);
  static bool unlockedIsAttributeUnspecified(const Repository& repository, const QString& name,
                                             const QString& path);
};

}  // namespace vantry
